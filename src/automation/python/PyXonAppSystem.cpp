// The second half of the module xonapp: dialogs through the GUI helper,
// reports, files, dates and minutes, settings, ini values, logging, system
// information, invoice numbers and resource plans.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "automation/python/PyJson.h"
#include "automation/python/PyXonApp.h"
#include "automation/python/PyXonKern.h"
#include "automation/python/dmPython.h"
#include "automation/rpc/SessionServices.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/Environment.h"
#include "business/common/ReportsInterface.h"
#include "business/common/glbProjekt.h"
#include "kern/KernObjectId.h"
#include "business/resources/ResourcePlan.h"
#include "business/users/RightKinds.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace py = pybind11;

namespace kalmor {

namespace {

using PyXonApp::DateTimeToPy;
using PyXonApp::PyToDateTime;
using PyXonApp::Run;
using PyXonApp::TPyDate;

// Gives up the wrapper's reference, so the interpreter receives the one new reference it expects
// from a C function. Returning ptr() without release() would hand back an object whose count drops
// as value goes out of scope.
PyObject* Result(py::object value) { return value.release().ptr(); }
// Wraps program text as a Python string; the string results in this part of the module go back to
// the script through it.
PyObject* Text(const std::string& text) { return Result(PyXonKern::PyText(text)); }

// The text of any Python value (str()).
std::string StrOf(PyObject* value) {
    // PyObject_Str answers a new reference, hence the steal, which drops it when the function
    // ends. It runs the value's own __str__, so it can fail with whatever exception that raises;
    // null means such an exception is pending.
    auto text = py::reinterpret_steal<py::object>(PyObject_Str(value));
    // error_already_set takes over the pending Python exception and carries it through the C++
    // frames up to Guard, so the script sees its own error.
    if (!text) throw py::error_already_set();
    return PyXonKern::TextOf(text.ptr());
}

// An object argument as the GUI helper takes it: Null for None, else the
// object's automation interface (ValueError for a value that is no wrapper).
Variant ObjectArgument(PyObject* value) {
    // Accepts both a missing argument (nullptr) and Python's None, so callers can pass an optional
    // argument on without a test of their own.
    if (!value || value == Py_None) return Variant::Null();
    // PythonToObject serves two ends here: it refuses a value that is no wrapper, and it tells
    // when there is no object behind the value. Only a value with an object goes on to the
    // conversion.
    if (!PyXonKern::PythonToObject(value)) return Variant::Null();
    return PyXonKern::PythonToVariant(value);
}

// ------------------------------------------------ dialogs

PyObject* MsgBox(PyObject*, PyObject* args) {
    // The lambda copies only the args pointer. That tuple is borrowed from the interpreter, which
    // keeps it alive for the length of the call, so the char pointers parsed out of it stay valid
    // just as long and must not be stored.
    return Run("xonapp.msgbox", [args]() -> PyObject* {
        LogDebug("pyxonapp", "msgbox method called");
        try {
            const char* text = nullptr;
            int flags = 64;
            const char* caption = nullptr;
            // On failure the parser has already set Python's TypeError; ELeaveToPythonException
            // tells the frame to leave that exception as it is and only unwind. The other
            // functions use the same pattern.
            if (!PyArg_ParseTuple(args, "s|is:xonapp.msgbox", &text, &flags, &caption)) throw ELeaveToPythonException();
            // Scripts speak in integer codes, the GUI helper in its own types: MsgStyleFromCode
            // maps the flags on the way in, MsgAnswerCode the answer on the way out. A caption
            // left out stays nullptr and becomes the translated "Information", looked up at the
            // call so that it follows the current language.
            const int answer = MsgAnswerCode(GetGuiHelper()->MsgBox(
                text, caption ? std::string(caption) : Translate("Information"), MsgStyleFromCode(flags)));
            LogDebug("pyxonapp", "msgbox: after set result");
            return PyLong_FromLong(answer);
        } catch (...) {
            // Only logs; the rethrow matters, because the surrounding frame must still see the
            // error to make a Python exception of it.
            LogDebug("pyxonapp", "msgbox: exception handler");
            throw;
        }
    });
}

// Asks the user for one line of text through the GUI helper and answers what the helper returns,
// with no sign of its own for a cancelled dialog.
PyObject* InputBox(PyObject*, PyObject* args) {
    return Run("xonapp.inputbox", [args]() -> PyObject* {
        // defaultText starts as "" and not as nullptr, since the parser leaves an omitted optional
        // argument untouched and a std::string must not be built from a null pointer.
        const char *caption = nullptr, *prompt = nullptr, *defaultText = "";
        if (!PyArg_ParseTuple(args, "ss|s:xonapp.inputbox", &caption, &prompt, &defaultText))
            throw ELeaveToPythonException();
        return Text(GetGuiHelper()->InputBox(caption, prompt, defaultText));
    });
}

// Opens the form for a wrapped object. The result is None in either case, so a script cannot tell
// from it whether a form was opened.
PyObject* ShowDetailForm(PyObject*, PyObject* args) {
    return Run("xonapp.showdetailform", [args]() -> PyObject* {
        PyObject* value = nullptr;
        if (!PyArg_ParseTuple(args, "O:xonapp.showdetailform", &value)) throw ELeaveToPythonException();
        // When PythonToObject finds no object, the helper is not called at all and the call ends
        // quietly.
        if (TObject* object = PyXonKern::PythonToObject(value)) GetGuiHelper()->ShowDetailForm(object);
        Py_RETURN_NONE;
    });
}

// Sends the start values to the GUI helper as JSON text and reads its answer back as JSON, which
// must be a list such as [true, {"name": "x"}]. The script gets the first two elements as a tuple
// (bool, dict).
PyObject* ShowCustomDialog(PyObject*, PyObject* args) {
    return Run("xonapp.showcustomdialog", [args]() -> PyObject* {
        const char* definition = nullptr;
        PyObject* values = nullptr;
        if (!PyArg_ParseTuple(args, "sO:xonapp.showcustomdialog", &definition, &values))
            throw ELeaveToPythonException();
        // Checked before encoding, because the encoder is handed whatever the script passed and
        // the dialog needs named values.
        if (!PyDict_Check(values)) throw Exception("showcustomdialog: second argument must be a dictionary");
        TPyJson json;
        const Variant answer = GetGuiHelper()->ShowCustomDialog(definition, {Variant(json.Encode(values))});
        // An empty or Null answer is decoded as empty text instead of being read as a string
        // value. A null result from Decode means that a Python exception is already pending, so it
        // is passed on unchanged.
        py::object decoded = json.Decode(answer.IsEmptyOrNull() ? std::string() : answer.AsString());
        if (!decoded) throw ELeaveToPythonException();
        if (!PyList_Check(decoded.ptr())) throw Exception("internal error: result from GuiHelper is not a python list");
        // The size is tested before the element is read, since PyList_GET_ITEM does no bounds
        // check. The same holds for the second element below; elements after the second are
        // ignored.
        if (PyList_GET_SIZE(decoded.ptr()) < 1 || !PyBool_Check(PyList_GET_ITEM(decoded.ptr(), 0)))
            throw Exception("internal error: result[0] is not a boolean");
        if (PyList_GET_SIZE(decoded.ptr()) < 2 || !PyDict_Check(PyList_GET_ITEM(decoded.ptr(), 1)))
            throw Exception("internal error: result[1] is not a dict");
        // The list owns its elements and dies with decoded at the end of this function. Borrowing
        // them into new objects takes references of their own, so the tuple stays valid after the
        // list is gone.
        return Result(py::make_tuple(py::reinterpret_borrow<py::object>(PyList_GET_ITEM(decoded.ptr(), 0)),
                                     py::reinterpret_borrow<py::object>(PyList_GET_ITEM(decoded.ptr(), 1))));
    });
}

// ------------------------------------------------ reports

// The option at its position, else the keyword of its name; nil when
// neither is there.
PyObject* Option(PyObject* positional, PyObject* kwargs, const char* name) {
    // A positional value wins over a keyword of the same name, even when it is None, because None
    // is an object and not nullptr. The answer is a borrowed reference in both cases; callers must
    // not release it.
    if (positional) return positional;
    return kwargs ? PyDict_GetItemString(kwargs, name) : nullptr;
}

// Python truth of an option, with absent standing in for an option that was not given. None counts
// as given and is false: with absent = true, leaving the option out answers true, while passing
// None answers false.
bool Truth(PyObject* value, bool absent) {
    if (!value) return absent;
    // Answers -1 when the value's own __bool__ or __len__ raises; without the test below, the
    // pending exception would be lost behind a plain false.
    const int truth = PyObject_IsTrue(value);
    if (truth < 0) throw py::error_already_set();
    return truth == 1;
}

// The prompt values among the keywords (business/common/ReportsInterface.h,
// promptvalues), None as not given; a project type may be given as its
// object. The report service checks them before the run.
void TakePromptValues(PyObject* kwargs, std::map<std::string, Variant>& values) {
    using namespace promptvalues;
    // Python passes nullptr for kwargs, not an empty dictionary, when the call has no keywords.
    if (!kwargs) return;
    for (const char* key : {kStart, kEnd, kReferenceDate, kMonth, kYear, kProjectType, kOpenInvoices}) {
        PyObject* value = PyDict_GetItemString(kwargs, key);
        if (!value || value == Py_None) continue;
        if (std::string_view(key) == kProjectType)
            if (auto* type = dynamic_cast<TKernObject*>(PyXonKern::WrappedObject(value))) {
                // The report request carries the id as text, not the object. An object without an
                // id gives an empty string, which still counts as given.
                values[key] = Variant(type->GetId() ? type->GetId()->AsString() : std::string());
                continue;
            }
        // Also reached by a project type that is not wrapped as a TKernObject, such as an id given
        // as text.
        values[key] = PyXonKern::PythonToVariant(value);
    }
}

// Collects the script's arguments in a TReportRequest and hands it to the report service. The
// parser sees only the positional tuple, so the first three arguments must be given by position;
// the four options and the prompt values may come as keywords.
PyObject* ExecuteReport(PyObject*, PyObject* args, PyObject* kwargs) {
    return Run("xonapp.executereport", [args, kwargs]() -> PyObject* {
        PyObject *object = nullptr, *optarg = nullptr, *templateValue = nullptr;
        PyObject *saveAs = nullptr, *showDialog = nullptr, *doPrint = nullptr, *showApp = nullptr;
        if (!PyArg_ParseTuple(args, "OOO|OOOO:xonapp.executereport", &object, &optarg, &templateValue, &saveAs,
                              &showDialog, &doPrint, &showApp))
            throw ELeaveToPythonException();
        // From here on each option pointer is either the positional value, the keyword's value or
        // nullptr; the code below no longer cares which way it came.
        saveAs = Option(saveAs, kwargs, "saveAs");
        showDialog = Option(showDialog, kwargs, "showDialog");
        doPrint = Option(doPrint, kwargs, "doPrint");
        showApp = Option(showApp, kwargs, "showApp");
        TReportRequest request;
        // None is sorted out first and becomes a null object. The cast also gives null for a
        // wrapped object that is no TKernObject, so such an argument reaches the service like
        // None.
        request.Object = dynamic_cast<TKernObject*>(object == Py_None ? nullptr : PyXonKern::PythonToObject(object));
        request.OptArg = dynamic_cast<TKernObject*>(optarg == Py_None ? nullptr : PyXonKern::PythonToObject(optarg));
        // The template comes in three forms: text names it, a wrapped TBericht is the definition
        // itself, and None leaves both fields unset for the report service to deal with.
        if (PyXonKern::IsText(templateValue)) {
            request.TemplateName = PyXonKern::TextOf(templateValue);
        } else if (templateValue != Py_None) {
            // The cast accepts TBericht and its subclasses; for other wrapped objects it gives
            // null, which the next lines turn into an error before the report starts.
            request.Definition = dynamic_cast<TBericht*>(PyXonKern::WrappedObject(templateValue));
            if (!request.Definition)
                throw Exception("executereport python function: template argument must be subclass of Bericht or string");
        }
        // Goes through str(), so a pathlib.Path works as well as plain text. Without the test for
        // None the report would be saved under the name "None".
        if (saveAs && saveAs != Py_None) request.SaveAs = StrOf(saveAs);
        // Written only when the script gave the option, so that otherwise the default in
        // TReportRequest stands. The two options below have their defaults here instead.
        if (showDialog) request.ShowDialog = Truth(showDialog, false);
        request.DoPrint = Truth(doPrint, false);
        request.ShowApp = Truth(showApp, true);
        TakePromptValues(kwargs, request.PromptValues);
        // The report service runs it; without an installed engine it raises.
        ReportsInterface::ExecuteReport(request);
        Py_RETURN_NONE;
    });
}

// Hands a report on a Word template to the GUI helper instead of the report service. Objects
// travel as Variants made by ObjectArgument, and the template as a path.
PyObject* ExecuteServerWordReport(PyObject*, PyObject* args, PyObject* kwargs) {
    return Run("xonapp.executeserverwordreport", [args, kwargs]() -> PyObject* {
        PyObject *object = nullptr, *optarg = nullptr, *showDialog = nullptr, *showApp = nullptr;
        const char *templatePath = nullptr, *outputFormat = "", *saveAs = "";
        if (!PyArg_ParseTuple(args, "OOs|ssOO:xonapp.executeserverwordreport", &object, &optarg, &templatePath,
                              &outputFormat, &saveAs, &showDialog, &showApp))
            throw ELeaveToPythonException();
        // Only these two options are looked up among the keywords; outputFormat and saveAs are
        // taken from their positions and are empty text when left out.
        showDialog = Option(showDialog, kwargs, "showDialog");
        showApp = Option(showApp, kwargs, "showApp");
        // The helper takes one flat list, so the order is the contract: object, optarg, template
        // path, output format, save path, show dialog, show application. A value put in between
        // would shift the meaning of those after it.
        GetGuiHelper()->ExecuteServerWordReport({ObjectArgument(object), ObjectArgument(optarg),
                                                 Variant(templatePath), Variant(outputFormat), Variant(saveAs),
                                                 Variant(Truth(showDialog, false)), Variant(Truth(showApp, true))});
        Py_RETURN_NONE;
    });
}

// The shared body of the three functions below. The helper's method is a template argument, so
// each of them gets its own instance and differs only in that method, the thread-check tag and the
// parser format.
template <void (IGuiHelper::*Open)(const std::string&)>
PyObject* OpenOnClient(PyObject* args, const char* tag, const char* format) {
    // The format is captured by value next to args; the part after its colon is the name Python
    // puts into a TypeError.
    return Run(tag, [args, format]() -> PyObject* {
        const char* path = nullptr;
        if (!PyArg_ParseTuple(args, format, &path)) throw ELeaveToPythonException();
        (GetGuiHelper().get()->*Open)(path);
        Py_RETURN_NONE;
    });
}

PyObject* ExecuteFile(PyObject*, PyObject* args) {
    return OpenOnClient<&IGuiHelper::ExecuteFile>(args, "xonapp.executefile", "s:xonapp.executefile");
}
PyObject* ExecuteFolder(PyObject*, PyObject* args) {
    return OpenOnClient<&IGuiHelper::ExecuteFolder>(args, "xonapp.executefolder", "s:xonapp.executefolder");
}
PyObject* ExecuteUrl(PyObject*, PyObject* args) {
    return OpenOnClient<&IGuiHelper::ExecuteUrl>(args, "xonapp.executeurl", "s:xonapp.executeurl");
}

// ------------------------------------------------ dates and minutes

PyObject* CurrentDate(PyObject*, PyObject*) {
    // A null tag skips the main-thread check: the value comes from the clock and touches no
    // business object, so a script may ask from another thread. The date functions built on Shift
    // and Day do the same.
    return Run(nullptr, []() -> PyObject* { return Result(DateTimeToPy({Today(), false})); });
}

PyObject* CurrentDateTime(PyObject*, PyObject*) {
    return Run(nullptr, []() -> PyObject* { return Result(DateTimeToPy({Now(), true})); });
}

// A date function of (value, n): the same kind of value back.
template <class Step>
PyObject* Shift(PyObject* args, const char* format, Step&& step) {
    // Capturing by reference is fine here because Run calls the lambda before it returns; step and
    // format outlive it.
    return Run(nullptr, [&]() -> PyObject* {
        PyObject* value = nullptr;
        int n = 0;
        // The "i" format reads a C int: a float raises TypeError, and a number beyond the int
        // range raises OverflowError before a date is touched. Negative n is allowed and steps
        // back.
        if (!PyArg_ParseTuple(args, format, &value, &n)) throw ELeaveToPythonException();
        TPyDate date = PyToDateTime(value);
        // Only Value changes; IsDateTime stays as read, so a date comes back as a date and a
        // datetime as a datetime. The step gets the whole TPyDate so that it can refuse one of the
        // two kinds.
        date.Value = step(date, n);
        return Result(DateTimeToPy(date));
    });
}

// A date function of (value): the found day at midnight, the same kind back.
template <class Find>
PyObject* Day(PyObject* args, const char* format, Find&& find) {
    return Run(nullptr, [&]() -> PyObject* {
        PyObject* value = nullptr;
        if (!PyArg_ParseTuple(args, format, &value)) throw ELeaveToPythonException();
        TPyDate date = PyToDateTime(value);
        // DateOf drops the time the finder may have kept. For firstdayofmonth, the datetime
        // 2024-05-17 14:30 gives the datetime 2024-05-01 00:00, and the date 2024-05-17 gives the
        // date 2024-05-01.
        date.Value = DateOf(find(date.Value));
        return Result(DateTimeToPy(date));
    });
}

PyObject* IncDay(PyObject*, PyObject* args) {
    return Shift(args, "Oi:xonapp.incday", [](const TPyDate& d, int n) { return AddDays(n, d.Value); });
}
PyObject* IncMinute(PyObject*, PyObject* args) {
    return Shift(args, "Oi:xonapp.incminute", [](const TPyDate& d, int n) {
        // A date has no time of day to carry the minutes: 30 minutes added to it would be lost
        // again when DateTimeToPy turns the value back into a date.
        if (!d.IsDateTime) throw EPyValueError("incminute expects datetime not date");
        return AddMinutes(n, d.Value);
    });
}
PyObject* IncMonth(PyObject*, PyObject* args) {
    // The qualified name is needed: inside this namespace the plain name IncMonth finds the Python
    // function around this line and hides the date routine. The functions with the ending Fn avoid
    // the same clash by their names.
    return Shift(args, "Oi:xonapp.incmonth", [](const TPyDate& d, int n) { return kalmor::IncMonth(d.Value, n); });
}
PyObject* IncYear(PyObject*, PyObject* args) {
    return Shift(args, "Oi:xonapp.incyear", [](const TPyDate& d, int n) { return AddYears(n, d.Value); });
}
PyObject* FirstDayOfMonthFn(PyObject*, PyObject* args) {
    return Day(args, "O:xonapp.firstdayofmonth", [](TDateTime d) { return FirstDayOfMonth(d); });
}
PyObject* LastDayOfMonthFn(PyObject*, PyObject* args) {
    return Day(args, "O:xonapp.lastdayofmonth", [](TDateTime d) { return LastDayOfMonth(d); });
}
PyObject* FirstDayOfYearFn(PyObject*, PyObject* args) {
    return Day(args, "O:xonapp.firstdayofyear", [](TDateTime d) { return FirstDayOfYear(d); });
}
PyObject* LastDayOfYearFn(PyObject*, PyObject* args) {
    return Day(args, "O:xonapp.lasdayofyear", [](TDateTime d) { return LastDayOfYear(d); });
}
PyObject* ThisMonday(PyObject*, PyObject* args) {
    // Which weekday a week starts on is decided by FirstDayOfWeek alone; Day only adds the parsing
    // and drops the time.
    return Day(args, "O:xonapp.thismonday", [](TDateTime d) { return FirstDayOfWeek(d); });
}

PyObject* StrToDateFn(PyObject*, PyObject* args) {
    return Run("xonapp.strtodate", [args]() -> PyObject* {
        const char* text = nullptr;
        if (!PyArg_ParseTuple(args, "s:xonapp.strtodate", &text)) throw ELeaveToPythonException();
        // DateOf and the false flag make the result a plain date even if the parsed text carried a
        // time.
        return Result(DateTimeToPy({DateOf(StrToDate(text)), false}));
    });
}

PyObject* DateToStrFn(PyObject*, PyObject* args) {
    return Run("xonapp.datetostr", [args]() -> PyObject* {
        PyObject* value = nullptr;
        if (!PyArg_ParseTuple(args, "O:xonapp.datetostr", &value)) throw ELeaveToPythonException();
        TDateTime d = 0;
        // Uses the converter that answers false instead of PyToDateTime, so that the ValueError
        // can name this function.
        if (!PyXonKern::PythonToDateTime(value, d)) throw EPyValueError("datetostr(date): date or datetime value expected");
        // The time of a datetime is cut off first, so only the day is formatted.
        return Text(DateToStr(DateOf(d)));
    });
}

// Builds the text of a date literal for use inside an OCL expression, independent of the locale.
// The numbers are not padded: 2024-05-07 09:15 gives encodedate(2024,5,7), and the time is lost.
PyObject* OclDate(PyObject*, PyObject* args) {
    return Run(nullptr, [args]() -> PyObject* {
        PyObject* value = nullptr;
        if (!PyArg_ParseTuple(args, "O:xonapp.ocldate", &value)) throw ELeaveToPythonException();
        const DateParts parts = DecodeDate(PyToDateTime(value).Value);
        return Text(Format("encodedate(%d,%d,%d)", {parts.Year, parts.Month, parts.Day}));
    });
}

// Takes whole minutes only: the parser raises TypeError for a float and OverflowError for a number
// that does not fit a C int.
PyObject* FormatMinutesFn(PyObject*, PyObject* args) {
    return Run(nullptr, [args]() -> PyObject* {
        int minutes = 0;
        if (!PyArg_ParseTuple(args, "i:xonapp.formatminutes", &minutes)) throw ELeaveToPythonException();
        return Text(FormatMinutes(1, minutes));
    });
}

// The counterpart of formatminutes, from text to a number of minutes as a Python int.
PyObject* StrToMinutesFn(PyObject*, PyObject* args) {
    return Run(nullptr, [args]() -> PyObject* {
        const char* text = nullptr;
        if (!PyArg_ParseTuple(args, "s:xonapp.strtominutes", &text)) throw ELeaveToPythonException();
        return PyLong_FromLong(StrToMinutes(text, 1, -1, 0));
    });
}

// ------------------------------------------------ settings

TKernMember* PropertyValueMember(TProperty* property) { return property->FindMemberByName("PropertyValue"); }

// Reads in a fixed order: find the property by name, move on to the user's property, check the
// read right on that one, then convert its value. The default stands in only for an unknown name;
// a refused right raises even when a default was given.
PyObject* GetPropertyValue(PyObject*, PyObject* args) {
    return Run("xonapp.getpropertyvalue", [args]() -> PyObject* {
        const char* name = nullptr;
        PyObject* defaultValue = nullptr;
        if (!PyArg_ParseTuple(args, "s|O:xonapp.getpropertyvalue", &name, &defaultValue))
            throw ELeaveToPythonException();
        TProperty* property = TProperty::PropertyByName(name);
        if (!property) {
            // The default is borrowed from the argument tuple, so it needs a new reference before
            // it can be returned. None is a valid default, because only a missing argument leaves
            // the pointer null.
            if (defaultValue) return Py_NewRef(defaultValue);
            throw EPyValueError(
                Format("xonapp.getpropertyvalue: no property \"%s\" found and no default value", {std::string(name)}));
        }
        // The property is replaced before the right is checked, so the check concerns the object
        // whose value is really read. The write function keeps the same order but passes true as
        // the first argument.
        property = property->GetUserProperty(false, nullptr);
        if (!property->CheckRight(glbProjekt::Session(), kRightRead, "PropertyValue"))
            throw ExonMemberRightError(property, "Get", property, "PropertyValue",
                                       Format("not allowed to read property %s", {std::string(name)}));
        // A property that has a PropertyValue member gives a typed Python value; one without falls
        // back to its text form below.
        if (TKernMember* member = PropertyValueMember(property))
            return Result(PyXonKern::ElementToPython(member, false));
        return Text(property->GetStringRepresentation(1));
    });
}

// The writing twin of getpropertyvalue. An unknown name is an error, since there is no default to
// fall back on and no property is made for it here.
PyObject* SetPropertyValue(PyObject*, PyObject* args) {
    return Run("xonapp.setpropertyvalue", [args]() -> PyObject* {
        const char* name = nullptr;
        PyObject* value = nullptr;
        if (!PyArg_ParseTuple(args, "sO:xonapp.setpropertyvalue", &name, &value)) throw ELeaveToPythonException();
        TProperty* property = TProperty::PropertyByName(name);
        if (!property) throw EPyValueError(Format("xonapp.setpropertyvalue: no property \"%s\" found", {std::string(name)}));
        property = property->GetUserProperty(true, nullptr);
        // Must come before the member is touched: the assignments below are made directly on the
        // member, with no further check in this function.
        if (!property->CheckRight(glbProjekt::Session(), kRightWrite, "PropertyValue"))
            throw ExonMemberRightError(property, "Set", property, "PropertyValue",
                                       Format("not allowed to write property %s", {std::string(name)}));
        // May be null when the property has no such member. Both casts below then give null as
        // well, so that case ends in the ValueError of the last branch.
        TKernMember* member = PropertyValueMember(property);
        // The kind of the member decides how the value is stored: a reference takes the wrapped
        // object itself, an attribute takes the value converted to a Variant.
        if (auto* link = dynamic_cast<TKernObjectReference*>(member)) {
            link->SetKernObject(static_cast<TBusinessClassesRoot*>(PyXonKern::PythonToObject(value)));
        } else if (auto* attribute = dynamic_cast<TKernAttribute*>(member)) {
            attribute->SetAsVariant(PyXonKern::PythonToVariant(value));
        } else {
            // repr() shows the kind of the refused value in the message: the text '5' appears with
            // its quotes, the number 5 without.
            auto repr = py::reinterpret_steal<py::object>(PyObject_Repr(value));
            if (!repr) throw py::error_already_set();
            throw EPyValueError(Format("xonapp.setpropertyvalue: cannot set value <%s> for property \"%s\"",
                                       {PyXonKern::TextOf(repr.ptr()), std::string(name)}));
        }
        Py_RETURN_NONE;
    });
}

PyObject* ReadIniValue(PyObject*, PyObject* args) {
    return Run(nullptr, [args]() -> PyObject* {
        const char *section = nullptr, *key = nullptr, *defaultValue = "";
        if (!PyArg_ParseTuple(args, "ss|s:xonapp.readinivalue", &section, &key, &defaultValue))
            throw ELeaveToPythonException();
        // The limit applies only while a data module exists and is in restricted mode;
        // DataModuleExists is asked first so that DataModule() is not called without one. The
        // refusal comes before the value is read.
        if (dmPythonU::DataModuleExists() && dmPythonU::DataModule().GetRestricted() &&
            !IsScriptReadableIniValue(section, key))
            throw EPyValueError(Format("Reading %s of [%s] is not allowed due to scripting restrictions",
                                       {std::string(key), std::string(section)}));
        const std::string value = ReadIniString(section, key, defaultValue);
        // Secrets (passwords, keys, tokens, also inside connection texts)
        // stay masked as in the system information.
        const std::string line = MaskSecretText(std::string(key) + "=" + value);
        // Cuts the key and the equals sign off again: for the key "Timeout" and the value "30" the
        // line is "Timeout=30", and the text from position 8 is "30". This relies on
        // MaskSecretText leaving the start of the line as it was.
        return Text(line.substr(std::string(key).size() + 1));
    });
}

// Has no main-thread check, so scripts may log from their own threads.
PyObject* Log(PyObject*, PyObject* args) {
    return Run(nullptr, [args]() -> PyObject* {
        const char* category = nullptr;
        long level = 0;
        const char* message = nullptr;
        if (!PyArg_ParseTuple(args, "sls:xonapp.log", &category, &level, &message)) throw ELeaveToPythonException();
        // Line feeds become carriage return plus line feed for the log: "a\nb" is written as
        // "a\r\nb".
        std::string text;
        for (const char* c = message; *c; ++c) {
            if (*c == '\n') text += '\r';
            text += *c;
        }
        // The numbers are those of Python's logging module, from DEBUG (10) to CRITICAL (50). Only
        // exact values match: a custom level such as 25 is dropped without an error.
        switch (level) {
            case 10: LogDebug(category, text); break;
            case 20: LogInfo(category, text); break;
            case 30: LogWarn(category, text); break;
            case 40: LogError(category, text); break;
            case 50: LogFatal(category, text); break;
            default: break;
        }
        Py_RETURN_NONE;
    });
}

PyObject* TranslateFn(PyObject*, PyObject* args) {
    return Run(nullptr, [args]() -> PyObject* {
        const char* text = nullptr;
        if (!PyArg_ParseTuple(args, "s:xonapp.translate", &text)) throw ELeaveToPythonException();
        return Text(Translate(text));
    });
}

PyObject* CompareText(PyObject*, PyObject* args) {
    return Run(nullptr, [args]() -> PyObject* {
        const char *a = nullptr, *b = nullptr;
        if (!PyArg_ParseTuple(args, "ss:xonapp.comparetext", &a, &b)) throw ELeaveToPythonException();
        return PyLong_FromLong(CompareTextLocale(a, b));
    });
}

PyObject* AppDataPath(PyObject*, PyObject*) {
    return Run(nullptr, []() -> PyObject* {
        // In service mode the path is the common data directory instead of the one from
        // GetAppDataDir.
        const std::string path = glbProjekt::IsServiceMode() ? GetCommonAppDataDir() : GetAppDataDir();
        std::error_code error;
        // Creates missing parent directories too; one that already exists is no error. The
        // error_code overload keeps a failure from throwing, and the code is not looked at: the
        // path is returned even if the directory could not be made, and the script meets the
        // problem when it writes there.
        std::filesystem::create_directories(path, error);
        return Text(path);
    });
}

PyObject* VersionToInteger(PyObject*, PyObject* args) {
    return Run(nullptr, [args]() -> PyObject* {
        const char* text = nullptr;
        if (!PyArg_ParseTuple(args, "s:xonapp.versiontointeger", &text)) throw ELeaveToPythonException();
        // The long long variant keeps 64 bits; a plain long has only 32 on Windows, too few for a
        // large packed version number.
        return PyLong_FromLongLong(VersionStringToInt(text));
    });
}

PyObject* GetSystemInfo(PyObject*, PyObject*) {
    return Run("xonapp.getsysteminfo", []() -> PyObject* {
        std::string text;
        // A restricted script gets the text made for scripts, any other caller the full one. Like
        // readinivalue, it asks whether the data module exists before using it.
        if (dmPythonU::DataModuleExists() && dmPythonU::DataModule().GetRestricted()) GetScriptSystemInfoText(text);
        else GetSystemInfoText("", text);
        return Text(text);
    });
}

PyObject* GenerateInvoiceNumber(PyObject*, PyObject*) {
    return Run("xonapp.generateinvoicenumber", []() -> PyObject* {
        // Each call asks the generator anew, so a script that needs the number twice must keep it
        // in a variable.
        return Text(TNumberGenerator::GetInstance()->GetNumber());
    });
}

// ------------------------------------------------ resource plans

template <class T>
T* Typed(PyObject* value, bool noneAllowed, const char* refusal) {
    // With noneAllowed, None becomes a null pointer, which callers pass on as "not given". For
    // other values null is never returned: an object of the wrong class raises ValueError with the
    // caller's text, while subclasses of T are accepted.
    if (noneAllowed && value == Py_None) return nullptr;
    auto* typed = dynamic_cast<T*>(PyXonKern::WrappedObject(value));
    if (!typed) throw EPyValueError(refusal);
    return typed;
}

// Writes one value of a user's resource plan. All arguments are checked and the write right is
// tested before SetResourcePlanMinutes runs, so a refused call leaves the plan as it was.
PyObject* SetResourcePlanValue(PyObject*, PyObject* args) {
    return Run("xonapp.setresourceplanvalue", [args]() -> PyObject* {
        PyObject *usr = nullptr, *project = nullptr, *phase = nullptr, *date = nullptr, *value = nullptr;
        int interval = 0;
        if (!PyArg_ParseTuple(args, "OOOOiO:xonapp.setresourceplanvalues", &usr, &project, &phase, &date, &interval,
                              &value))
            throw ELeaveToPythonException();
        // The user is required, while project and phase may be None and then arrive as null
        // pointers.
        auto* user = Typed<TProjektbearbeiter>(usr, false, "bearbeiter argument is not a Projektbearbeiter");
        auto* projekt = Typed<TProjekt>(project, true, "project argument is not a Project");
        auto* projektPhase = Typed<TProjektPhase>(phase, true, "phase argument is not a Projektphase");
        // A datetime is cut to its day; the part of the day is given by interval alone.
        const TDateTime day = DateOf(PyToDateTime(date).Value);
        // Valid intervals are 0, 1 and 2; the parser has only made sure that the number fits an
        // int.
        if (interval < 0 || interval > 2) throw EPyValueError("interval out of range");
        // Its result is not used here, so it can stop the write only by throwing.
        CheckResourcePlanWrite(user, projekt, projektPhase);
        // Every value that is false in Python, such as None, 0 or "", is passed as empty text, so
        // 0 and None have the same effect. Others are converted: 90 arrives as the number 90.
        const Variant minutes = Truth(value, false) ? PyXonKern::PythonToVariant(value) : Variant(std::string());
        SetResourcePlanMinutes(user, projekt, projektPhase, day, interval, minutes, nullptr, nullptr);
        Py_RETURN_NONE;
    });
}

// The entry holds the name and doc pointers without copying them, so both must live as long as the
// module; string literals do. With METH_VARARGS alone, Python itself refuses keyword arguments
// with a TypeError.
PyMethodDef Def(const char* name, PyCFunction function, const char* doc) {
    return PyMethodDef{name, function, METH_VARARGS, doc};
}

// For functions with a third parameter for the keywords. METH_KEYWORDS makes the interpreter pass
// it; without the flag the function would be called with too few arguments. The cast goes through
// void (*)() because the two function types differ and compilers warn about a direct cast.
PyMethodDef KeywordDef(const char* name, PyCFunctionWithKeywords function, const char* doc) {
    return PyMethodDef{name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function)),
                       METH_VARARGS | METH_KEYWORDS, doc};
}

}  // namespace

// The two-column list dialog of xonapp and of the extension host:
// (caption, text, column captions, default key, a list of tuples (column 1,
// column 2[, key])); answers the chosen key, empty when cancelled.
PyObject* PyXonApp::SelectFromList(PyObject*, PyObject* args) {
    return Run("xonapp.selectfromlist", [args]() -> PyObject* {
        const char *caption = nullptr, *text = nullptr, *col1Caption = nullptr, *col2Caption = nullptr,
                   *defaultKey = nullptr;
        PyObject* rows = nullptr;
        if (!PyArg_ParseTuple(args, "sssssO:xonapp.SelectFromList", &caption, &text, &col1Caption, &col2Caption,
                              &defaultKey, &rows))
            throw ELeaveToPythonException();
        // The "O" format lets any object through, and the list macros below do no type check, so
        // this test must come first.
        if (!PyList_Check(rows)) throw EPyValueError("SelectFromList(): list argument is not a list");
        std::vector<std::string> col1, col2, keys;
        bool withKeys = false;
        const Py_ssize_t count = PyList_GET_SIZE(rows);
        for (Py_ssize_t i = 0; i < count; ++i) {
            PyObject* row = PyList_GET_ITEM(rows, i);
            // The same holds for each row: PyTuple_GET_SIZE and PyTuple_GET_ITEM need a real
            // tuple, so a list as a row is refused.
            if (!PyTuple_Check(row)) throw EPyValueError("SelectFromList(): list elements must be tuples");
            const Py_ssize_t size = PyTuple_GET_SIZE(row);
            // Missing elements become empty text instead of an error, and others go through str(),
            // so numbers may be used as columns or keys.
            auto element = [&](Py_ssize_t n) { return n < size ? StrOf(PyTuple_GET_ITEM(row, n)) : std::string(); };
            col1.push_back(element(0));
            col2.push_back(element(1));
            // Filled for every row, also without a key, so that the three vectors keep the same
            // length and index i means the same row in each.
            keys.push_back(element(2));
            // One row with a key is enough to switch keys on. For ("a", "b") and ("c", "d", "k")
            // the keys are "" and "k", and the helper gets both; if no row has a third element it
            // gets nullptr.
            if (size >= 3) withKeys = true;
        }
        return Text(GetGuiHelper()->SelectFromList(caption, text, col1Caption, col2Caption, defaultKey, col1, col2,
                                                    withKeys ? &keys : nullptr));
    });
}

// Appends to the table the caller has begun and adds no closing null entry. The vector may move
// its entries while it grows, so pointers to them should be taken only once it is complete.
void PyXonApp::AddSystemFunctions(std::vector<PyMethodDef>& t) {
    const char* const listDoc = "Shows a list selection dialog with 2 columms";
    // Registered under both spellings with the same function and doc text, because Python names
    // are case-sensitive.
    t.push_back(Def("SelectFromList", &PyXonApp::SelectFromList, listDoc));
    t.push_back(Def("selectfromlist", &PyXonApp::SelectFromList, listDoc));
    t.push_back(Def("msgbox", &MsgBox, "shows a messagebox"));
    t.push_back(Def("inputbox", &InputBox, "inputbox(caption, prompt, default)"));
    t.push_back(Def("showdetailform", &ShowDetailForm, "showdetailform(obj), displays detail form for a kalmor object"));
    t.push_back(Def("showcustomdialog", &ShowCustomDialog,
                    "showcustomdialog(definition, initialvalues), show a custom dialog on the client"));
    // The two report functions need KeywordDef, as their C++ functions take the keyword dictionary
    // as a third parameter; the other entries use Def.
    t.push_back(KeywordDef("executereport", &ExecuteReport,
                           "executereport(obj, optarg, template, saveAs=null, showDialog=null, doPrint=true), execute "
                           "a report based on report definition"));
    t.push_back(KeywordDef("executeserverwordreport", &ExecuteServerWordReport,
                           "executeserverwordreport(obj, optarg, templatePath, outputFormat=null, saveAs=null, "
                           "showDialog=null, showApp=true), execute a kalmor generated report based on a word template"));
    t.push_back(Def("executefile", &ExecuteFile, "executefile(filepath), open a file on the client"));
    t.push_back(Def("executefolder", &ExecuteFolder, "executefolder(folderpath), open a folder on the client"));
    t.push_back(Def("executeurl", &ExecuteUrl, "executeurl(url), open a url on the client"));
    t.push_back(Def("currentdate", &CurrentDate, "get actual date as date"));
    t.push_back(Def("currentdatetime", &CurrentDateTime, "get actual date as datetime"));
    t.push_back(Def("incday", &IncDay, "get new date/datetime with day incremented"));
    t.push_back(Def("incminute", &IncMinute, "get datetime with minute incremented"));
    t.push_back(Def("incmonth", &IncMonth, "get new date/datetime with month incremented"));
    t.push_back(Def("incyear", &IncYear, "get new date/datetime with year incremented"));
    t.push_back(Def("firstdayofmonth", &FirstDayOfMonthFn, "get new date/datetime for first day of month"));
    t.push_back(Def("lastdayofmonth", &LastDayOfMonthFn, "get new date/datetime for last day of month"));
    t.push_back(Def("firstdayofyear", &FirstDayOfYearFn, "get new date/datetime for first day of year"));
    t.push_back(Def("lastdayofyear", &LastDayOfYearFn, "get new date/datetime for last day of year"));
    t.push_back(Def("thismonday", &ThisMonday, "get new date/datetime for monday of same week"));
    t.push_back(Def("strtodate", &StrToDateFn, "convert a string to date, using locale information"));
    t.push_back(Def("datetostr", &DateToStrFn, "convert a date to string, using locale information"));
    t.push_back(Def("ocldate", &OclDate, "returns a string with ocl encodedate operator for a given datetime value"));
    t.push_back(Def("formatminutes", &FormatMinutesFn, "format minutes integer value as time string"));
    t.push_back(Def("strtominutes", &StrToMinutesFn, "parse time string to a minutes integer value"));
    t.push_back(Def("getpropertyvalue", &GetPropertyValue,
                    "getpropertyvalue(propertyname, default), gets a property value by name. returns defaultvalue is "
                    "property not found. if no default, ValueError is raised"));
    t.push_back(Def("setpropertyvalue", &SetPropertyValue,
                    "setpropertyvalue(propertyname, value), sets a property value by name. Raises error if property "
                    "does not exist."));
    t.push_back(Def("readinivalue", &ReadIniValue,
                    "readinivalue(section, value, default), reads a value from the kalmor configuration file"));
    t.push_back(Def("log", &Log,
                    "log(category, level, msg), logs a message to the kalmor logging system. Level corresponds to the "
                    "python logging levels."));
    t.push_back(Def("translate", &TranslateFn, "translate(txt), translate a GUI string into current language"));
    t.push_back(Def("comparetext", &CompareText, "compare two string, ignoring case und using the current locale"));
    t.push_back(Def("appdatapath", &AppDataPath, "get path for kalmor application data directory"));
    t.push_back(Def("versiontointeger", &VersionToInteger, "convert a kalmor version numer to integer for comparison"));
    t.push_back(Def("getsysteminfo", &GetSystemInfo, "get systeminfo text (ini file, loadedobjects) from kalmor"));
    t.push_back(Def("generateinvoicenumber", &GenerateInvoiceNumber, "returns a new invoice number"));
    t.push_back(Def("setresourceplanvalue", &SetResourcePlanValue,
                    "setresourceplanvalue(usr, project, phase, date, interval, value), set resourceplan value for a "
                    "given date and interval"));
}

}  // namespace kalmor
