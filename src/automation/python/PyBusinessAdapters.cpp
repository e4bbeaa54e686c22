/*
 * Exposes business objects to Python scripts as methods of pybind11-based wrapper types. A call
 * from Python lands in a plain C function, which hands a lambda to Method; that finds the adapted
 * object, casts it to the class needed, runs the lambda and turns C++ exceptions into a Python
 * error. Tags and keys are comma texts that are read into item lists, changed and written back
 * whole through StoreItems. Handlers that set an attribute directly check write access first. The
 * SetupType functions collect the method tables along the class hierarchy, and
 * RegisterXonKernTypes binds the finished types to their business classes.
 */
#include "automation/python/PyBusinessAdapters.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "automation/python/PyKernListAdapter.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/xonErrors.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernStrings.h"
#include "kern/KernSystem.h"
#include "platform/LocaleText.h"

namespace py = pybind11;

namespace kalmor {

namespace {

// Fetched anew on each use, so a handler works with the session that is current at the time of the
// call.
TQorSession* Session() { return glbProjekt::Session(); }

// The entry keeps the name as a bare pointer, so the name has to outlive the Python type; the
// callers pass string literals. The last field is the doc string, left null.
PyMethodDef Def(const char* name, PyCFunction function, int flags) { return PyMethodDef{name, function, flags, nullptr}; }

// Hands the reference over to the interpreter. Without release() the py::object would drop its
// reference on return, and Python could be given an object that is already gone.
PyObject* Result(py::object value) { return value.release().ptr(); }

// The frame of a typed method: the thread check with the tag (none for the
// table wrappers), the object, program errors through the wrapper.
template <class TObjectClass, class Work>
PyObject* Method(PyObject* self, const char* tag, Work&& work) noexcept {
    // These casts are unchecked and rely on the function being called only on instances of the
    // wrapper types. The line stands outside the try because the handler below needs the adapter;
    // as the function is noexcept, an exception escaping here would end the program.
    auto* adapter = static_cast<TPyKernObjectAdapter*>(reinterpret_cast<TPyProgramObject*>(self)->body);
    try {
        // The check comes before the object is touched, so a call from a wrong thread fails
        // without reaching business data.
        if (tag) PyAdapter::CheckMainThread(tag);
        TKernObject* object = adapter->Object();
        // With TKernObject as the class the lambda gets the object without a cast. The project
        // methods use this and do their own cast in RequireProject, which gives them their own
        // message.
        if constexpr (std::is_same_v<TObjectClass, TKernObject>) {
            return work(*object);
        } else {
            // A mismatch is reported by the object's real class name. The lambda can therefore
            // rely on its reference being of the requested class.
            auto* typed = dynamic_cast<TObjectClass*>(object);
            if (!typed)
                throw Exception(Format("%s: adapted object of class %s does not serve it",
                                       {std::string(tag ? tag : "method"), object->ClassName()}));
            return work(*typed);
        }
    } catch (...) {
        // Catches everything, as no C++ exception may cross into the interpreter's C code. A null
        // result tells Python that an error is pending, so the handler has to leave one set.
        adapter->HandleException(std::current_exception());
        return nullptr;
    }
}

// Reads exactly one str argument as UTF-8. On a mismatch PyArg_ParseTuple has set the Python error
// already, which is why the exception carries no message. The buffer belongs to the Python object,
// so the text is copied into a std::string.
std::string ParseText(PyObject* args) {
    const char* text = nullptr;
    if (!PyArg_ParseTuple(args, "s", &text)) throw ELeaveToPythonException();
    return text;
}

// ---- comma texts of Tags and Keys

std::vector<std::string> Items(TBAString* member) { return KernCommaTextItems(member->GetStringRepresentation(1)); }

// Works on its own copy, so the attribute changes only if the caller stores the list again.
std::vector<std::string> Lowered(std::vector<std::string> items) {
    for (std::string& item : items) item = text::LowerCase(item);
    return items;
}

// Stores the comma text unless it exceeds the attribute's maximum length.
// Empty items are left out: the readers drop them.
void StoreItems(TBAString* member, std::vector<std::string> items) {
    items.erase(std::remove(items.begin(), items.end(), std::string()), items.end());
    const std::string text = KernCommaText(items);
    // An attribute without this kind of type information, or with length 0, has no limit.
    auto* info = dynamic_cast<TKernAttributeRTInfo*>(member->GetKernMemberRTInfo());
    const int32_t length = info ? info->GetLength() : 0;
    // The size counts bytes, so an umlaut in UTF-8 counts as two. With a length of 10, a text of
    // 10 bytes passes and one of 11 throws. The throw comes before the write, so the old text
    // stays in place.
    if (length > 0 && static_cast<int64_t>(text.size()) > length)
        throw EPyValueError(Format("Maximum length (%s) exceeded for member %s.%s",
                                   {std::to_string(length), PyXonKern::ModelClassName(member->GetOwningObject()),
                                    PyXonKern::ModelMemberName(member)}));
    member->SetStringRepresentation(1, text);
}

// The item "name=value" of the key, compared without regard to case; -1
// when absent.
int FindKey(const std::vector<std::string>& items, const std::string& key) {
    // The first match wins; a later item with the same name is not seen.
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string& item = items[i];
        const size_t eq = item.find('=');
        // An item without an equals sign is a name as a whole. The key "color" finds both
        // "Color=Red" and "COLOR", but not "Colors=2".
        if (KernAnsiSameText(eq == std::string::npos ? item : item.substr(0, eq), key)) return static_cast<int>(i);
    }
    return -1;
}

// The value behind a key, shared by the getkey methods. An absent key, a name without an equals
// sign and an empty value all give the empty string, so callers can't tell them apart.
std::string KeyString(TUserEintrag& entry, const std::string& key) {
    // Read access is checked before the search, so a refusal surfaces as an error and is not
    // mistaken for a missing key.
    TPyKernObjectAdapter::CheckReadAccess(entry.KeysMember());
    const std::vector<std::string> items = Items(entry.KeysMember());
    const int at = FindKey(items, key);
    if (at < 0) return {};
    const std::string& item = items[static_cast<size_t>(at)];
    const size_t eq = item.find('=');
    // Only the first equals sign separates, so "a=b=c" gives the value "b=c" for the key "a".
    return eq == std::string::npos ? std::string() : item.substr(eq + 1);
}

PyObject* HasTag(PyObject* self, PyObject* args) {
    return Method<TUserEintrag>(self, "usereintrag.hastag", [args](TUserEintrag& entry) -> PyObject* {
        // The argument is parsed before the access check, so a wrong argument is reported first.
        const std::string tag = text::LowerCase(ParseText(args));
        TPyKernObjectAdapter::CheckReadAccess(entry.TagsMember());
        // Both sides are in lower case, so "Urgent" finds a stored "URGENT". The answer is the
        // integer 1 or 0, not a Python bool.
        for (const std::string& item : Lowered(Items(entry.TagsMember())))
            if (item == tag) return PyLong_FromLong(1);
        return PyLong_FromLong(0);
    });
}

PyObject* AddTag(PyObject* self, PyObject* args) {
    return Method<TUserEintrag>(self, "usereintrag.addtag", [args](TUserEintrag& entry) -> PyObject* {
        const std::string tag = ParseText(args);
        TPyKernObjectAdapter::CheckWriteAccess(entry.TagsMember());
        std::vector<std::string> items = Lowered(Items(entry.TagsMember()));
        // A tag that is present in any case is not added again, and nothing is written then.
        // Otherwise the stored items go back in lower case while the new one keeps its spelling;
        // the readers here lower it before comparing.
        if (std::find(items.begin(), items.end(), text::LowerCase(tag)) == items.end()) {
            items.push_back(tag);
            StoreItems(entry.TagsMember(), items);
        }
        Py_RETURN_NONE;
    });
}

PyObject* RemoveTag(PyObject* self, PyObject* args) {
    return Method<TUserEintrag>(self, "usereintrag.removetag", [args](TUserEintrag& entry) -> PyObject* {
        const std::string tag = text::LowerCase(ParseText(args));
        TPyKernObjectAdapter::CheckWriteAccess(entry.TagsMember());
        std::vector<std::string> items = Lowered(Items(entry.TagsMember()));
        auto found = std::find(items.begin(), items.end(), tag);
        // erase() must not be given the end iterator, hence the test. One match is removed per
        // call, and an unknown tag is no error.
        if (found != items.end()) items.erase(found);
        // Written back even when nothing was found, which leaves the remaining tags in lower case.
        StoreItems(entry.TagsMember(), items);
        Py_RETURN_NONE;
    });
}

PyObject* GetKeyString(PyObject* self, PyObject* args) {
    return Method<TUserEintrag>(self, "usereintrag.getkeystring", [args](TUserEintrag& entry) -> PyObject* {
        // A missing key comes back as an empty str, not as None.
        return Result(PyXonKern::PyText(KeyString(entry, ParseText(args))));
    });
}

PyObject* GetKeyBool(PyObject* self, PyObject* args) {
    return Method<TUserEintrag>(self, "usereintrag.getkeybool", [args](TUserEintrag& entry) -> PyObject* {
        const std::string value = KeyString(entry, ParseText(args));
        double number = 0;
        // False are the empty text, "false" in any case and any text that reads as the number
        // zero, such as "0". Everything else is true, so "2" and "yes" both give True. A missing
        // key counts as False through its empty text.
        const bool isFalse = value.empty() || text::UpperCase(value) == "FALSE" ||
                             (TryStrToFloat(value, number) && number == 0);
        return PyBool_FromLong(isFalse ? 0 : 1);
    });
}

PyObject* GetKeyInt(PyObject* self, PyObject* args) {
    return Method<TUserEintrag>(self, "usereintrag.getkeyint", [args](TUserEintrag& entry) -> PyObject* {
        int32_t number = 0;
        // Text that is no integer gives 0, as does a missing key. The reset doesn't depend on what
        // a failed conversion leaves in the variable.
        if (!TryStrToInt(KeyString(entry, ParseText(args)), number)) number = 0;
        return PyLong_FromLong(number);
    });
}

PyObject* GetKeyCurr(PyObject* self, PyObject* args) {
    return Method<TUserEintrag>(self, "usereintrag.getkeycurr", [args](TUserEintrag& entry) -> PyObject* {
        // Read outside the try below, so a refused access or a wrong argument still reaches the
        // script and is not turned into 0.
        const std::string value = KeyString(entry, ParseText(args));
        double number = 0;
        try {
            // Expects a dot as decimal separator, whatever the locale. Text that can't be
            // converted, the empty text of a missing key included, falls back to 0.
            number = DotStrToFloat(value);
        } catch (const std::exception&) {
            number = 0;
        }
        return PyFloat_FromDouble(number);
    });
}

PyObject* GetKeyDate(PyObject* self, PyObject* args) {
    return Method<TUserEintrag>(self, "usereintrag.getkeydate", [args](TUserEintrag& entry) -> PyObject* {
        // As in GetKeyCurr, kept out of the try so that only a failed date conversion is
        // swallowed.
        const std::string value = KeyString(entry, ParseText(args));
        TDateTime date = 0;
        try {
            date = ISO8601ToDateTime(value);
        } catch (const std::exception&) {
            // None stands for "no usable date", so a script can tell it from a real one.
            Py_RETURN_NONE;
        }
        return Result(PyXonKern::DateTimeToPython(date));
    });
}

// Converts the Python value to text by its type, then replaces, appends or removes the item. The
// order of the type tests matters, and the conversion is finished before the items are read, so an
// unsuitable value leaves the keys as they were.
PyObject* SetKeyValue(PyObject* self, PyObject* args) {
    return Method<TUserEintrag>(self, "usereintrag.setkeyvalue", [args](TUserEintrag& entry) -> PyObject* {
        const char* keyText = nullptr;
        PyObject* value = nullptr;
        if (!PyArg_ParseTuple(args, "sO", &keyText, &value)) throw ELeaveToPythonException();
        const std::string key = keyText;
        TPyKernObjectAdapter::CheckWriteAccess(entry.KeysMember());
        std::string text;
        TDateTime date = 0;
        // None leaves the text empty, which removes the key further down.
        if (value == Py_None) {
        } else if (PyBool_Check(value)) {
            // Has to precede the integer test, because bool is a subclass of int in Python and
            // would be taken there. GetKeyBool reads "False" back as false.
            text = value == Py_True ? "True" : "False";
        } else if (PyLong_Check(value)) {
            // Goes through Python's own str(), so integers of any size are written without
            // overflow. GetKeyInt reads back into 32 bits only.
            text = PyXonKern::TextOf(py::str(value).ptr());
        } else if (PyFloat_Check(value)) {
            // Rounded as an amount; a float no amount can hold is written as it
            // is (it has no fraction left to round). NaN and infinity are no
            // value a key could give back.
            if (!std::isfinite(PyFloat_AS_DOUBLE(value)))
                throw EPyValueError(Format("setkeyvalue(): the value for key \"%s\" is not a finite number.", {key}));
            Currency amount;
            text = PyXonKern::FloatToCurrency(value, amount) ? Variant(amount).AsString()
                                                             : FloatToDotStr(PyFloat_AS_DOUBLE(value));
        } else if (PyXonKern::PythonToDateTime(value, date)) {
            // The ISO form is the one GetKeyDate parses.
            text = DateTimeToISO8601(date);
        } else if (PyXonKern::IsText(value)) {
            text = PyXonKern::TextOf(value);
        } else {
            throw EPyValueError(Format("setkeyvalue(): unsupported type of value for key \"%s\".", {key}));
        }
        std::vector<std::string> items = Items(entry.KeysMember());
        const int at = FindKey(items, key);
        if (text.empty()) {
            // An empty text, from None or from "", deletes the item; for an absent key there is
            // nothing to delete.
            if (at >= 0) items.erase(items.begin() + at);
        } else if (at >= 0) {
            // Replaces in place, so the item keeps its position but takes the key's new spelling:
            // "Color=Red" set with "color" and "Blue" becomes "color=Blue".
            items[static_cast<size_t>(at)] = key + "=" + text;
        } else {
            items.push_back(key + "=" + text);
        }
        StoreItems(entry.KeysMember(), items);
        Py_RETURN_NONE;
    });
}

// ---- projects

template <class T>
T* OptionalObject(PyObject* value) {
    // An omitted argument is a null pointer here. An object of another class also ends as null
    // through the cast, so the lookups treat it like an omitted one instead of raising an error.
    return value ? dynamic_cast<T*>(PyXonKern::PythonToObject(value)) : nullptr;
}

// Throws for a null object too, since the cast then yields null; callers can use the result
// without a test.
TProjekt* RequireProject(TKernObject* object, const char* what) {
    auto* project = dynamic_cast<TProjekt*>(object);
    if (!project) throw Exception(Format("ProjectAdapter.%s: adapted object is not a project", {std::string(what)}));
    return project;
}

py::list ListOf(TKernObjectList& list) {
    // The callers' kern lists are local and end with the call, so the elements are put into a
    // Python list of adapters, in the same order.
    py::list result;
    for (int i = 0; i < list.GetCount(); ++i) result.append(PyAdapterFactory().GetAdapter(list.GetKernObject(i)));
    return result;
}

PyObject* EntryTypesLookup(PyObject* self, PyObject* args) {
    return Method<TKernObject>(self, "project.entrytypeslookup", [args](TKernObject& object) -> PyObject* {
        long kind = 0;
        PyObject* phase = nullptr;
        PyObject* user = nullptr;
        // The kind is required, phase and user may be left out. Their pointers start as null
        // because PyArg_ParseTuple doesn't touch the variables of missing optional arguments.
        if (!PyArg_ParseTuple(args, "l|OO", &kind, &phase, &user)) throw ELeaveToPythonException();
        TProjekt* project = RequireProject(&object, "entrytypeslookup");
        // Created in the project's own kern system; the lookup fills it and ListOf turns it into
        // the Python result.
        TKernObjectList list(project->GetKernSystem());
        project->GetEntryTypeLookup(static_cast<int32_t>(kind), OptionalObject<TProjektPhase>(phase),
                                    OptionalObject<TProjektbearbeiter>(user), &list);
        return Result(ListOf(list));
    });
}

PyObject* PhasesLookup(PyObject* self, PyObject* args) {
    return Method<TKernObject>(self, "project.phaseslookup", [args](TKernObject& object) -> PyObject* {
        PyObject* user = nullptr;
        PyObject* type = nullptr;
        // Here the user is the required argument and the entry type the optional one.
        if (!PyArg_ParseTuple(args, "O|O", &user, &type)) throw ELeaveToPythonException();
        TProjekt* project = RequireProject(&object, "phaseslookup");
        TKernObjectList list(project->GetKernSystem());
        project->GetPhasenLookup(OptionalObject<TProjektbearbeiter>(user), OptionalObject<TProjektEintragsTyp>(type),
                                 &list, nullptr, true);
        return Result(ListOf(list));
    });
}

PyObject* ProjektbearbeiterIsAssigned(PyObject* self, PyObject* args) {
    return Method<TKernObject>(self, "project.projektbearbeiterisassigned", [args](TKernObject& object) -> PyObject* {
        TProjekt* project = RequireProject(&object, "projektbearbeiterisassigned");
        PyObject* value = nullptr;
        if (!PyArg_ParseTuple(args, "O", &value)) throw ELeaveToPythonException();
        auto* user = OptionalObject<TProjektbearbeiter>(value);
        // A value that is no user gives False rather than an error, and the project isn't asked at
        // all.
        return PyBool_FromLong(user && project->ProjektbearbeiterIsAssigned(user) ? 1 : 0);
    });
}

// ---- users

PyObject* ChangePassword(PyObject* self, PyObject* args) {
    return Method<TProjektbearbeiter>(self, "bearbeiter.changepassword", [args](TProjektbearbeiter& user) -> PyObject* {
        // The refusal arrives as a false return value, so it is turned into an error here.
        // Otherwise a script would take a refused change for a done one.
        if (!user.ChangePassword(ParseText(args)))
            throw ExonMemberRightError(&user, "Set", &user, "Passwort", "keine Berechtigung zum Setzen des Passworts.");
        Py_RETURN_NONE;
    });
}

PyObject* IsPasswordValid(PyObject* self, PyObject* args) {
    return Method<TProjektbearbeiter>(self, "bearbeiter.ispasswordvalid", [args](TProjektbearbeiter& user) -> PyObject* {
        // A wrong password is an ordinary False; only a bad argument or a failure inside raises an
        // error.
        return PyBool_FromLong(user.IsPasswordValid(ParseText(args)) ? 1 : 0);
    });
}

PyObject* ChangeOpenId(PyObject* self, PyObject* args) {
    return Method<TProjektbearbeiter>(self, "bearbeiter.changeopenid", [args](TProjektbearbeiter& user) -> PyObject* {
        const std::string openId = ParseText(args);
        // Has to stand before the assignment, so that a refused change leaves the member
        // untouched.
        TPyKernObjectAdapter::CheckWriteAccess(user.OpenIdMember());
        user.OpenIdMember()->SetAsString(openId);
        Py_RETURN_NONE;
    });
}

// ---- invoices

PyObject* InvoiceState(PyObject* self, bool open) {
    // One body serves both directions; the flag picks the tag, the message and the call.
    const char* tag = open ? "rechnung.makeoffen" : "rechnung.makeverrechnet";
    return Method<TRechnung>(self, tag, [open](TRechnung& invoice) -> PyObject* {
        // Both directions need the same right on the same member, and it is tested before the
        // state changes.
        if (!invoice.CheckRight(Session(), 2, "verrechnet"))
            throw Exception(open ? "makeoffen() not allowed" : "makeverrechnet() not allowed");
        if (open) invoice.MakeOffen();
        else invoice.MakeVerrechnet();
        Py_RETURN_NONE;
    });
}
// METH_NOARGS functions still get a second parameter, which is null and ignored.
PyObject* InvoiceMakeOffen(PyObject* self, PyObject*) { return InvoiceState(self, true); }
PyObject* InvoiceMakeVerrechnet(PyObject* self, PyObject*) { return InvoiceState(self, false); }

PyObject* ImportZahlungen(PyObject* self, PyObject*) {
    return Method<TRechnung>(self, "rechnung.importzahlungen", [](TRechnung& invoice) -> PyObject* {
        invoice.ImportZahlungen();
        Py_RETURN_NONE;
    });
}

// Reads one optional flag by Python truth: no argument means true, while 0, None or an empty
// string mean false.
bool FlagOf(PyObject* args) {
    PyObject* flag = nullptr;
    if (!PyArg_ParseTuple(args, "|O", &flag)) throw ELeaveToPythonException();
    if (!flag) return true;
    const int truth = PyObject_IsTrue(flag);
    // A negative result means that the object's own truth test raised, and that Python error is
    // already set.
    if (truth < 0) throw ELeaveToPythonException();
    return truth == 1;
}

PyObject* Buchen(PyObject* self, PyObject* args) {
    return Method<TRechnung>(self, "rechnung.buchen", [args](TRechnung& invoice) -> PyObject* {
        // The flag is evaluated before the call, so a bad argument leaves the invoice unposted.
        invoice.Buchen(FlagOf(args));
        Py_RETURN_NONE;
    });
}

PyObject* Stornieren(PyObject* self, PyObject* args) {
    return Method<TRechnung>(self, "rechnung.stornieren", [args](TRechnung& invoice) -> PyObject* {
        invoice.Stornieren(FlagOf(args));
        Py_RETURN_NONE;
    });
}

// ---- project entries and services

PyObject* EntryState(PyObject* self, bool open) {
    const char* tag = open ? "projekteintrag.makeoffen" : "projekteintrag.makeverrechnet";
    return Method<TProjektEintrag>(self, tag, [open](TProjektEintrag& entry) -> PyObject* {
        if (!entry.CheckRight(Session(), 4)) throw Exception(open ? "makeoffen() not allowed" : "makeverrechnet() not allowed");
        // The link is looked up by name, and an entry without such a member passes the test below.
        // A link that holds no invoice object doesn't block either.
        auto* invoiceLink = dynamic_cast<TKernObjectReference*>(entry.FindMemberByName("rechnung"));
        if (invoiceLink && dynamic_cast<TRechnung*>(invoiceLink->GetKernObject()))
            throw Exception(open ? "makeoffen() not allowed because entry is on invoice"
                                 : "makeverrechnet not allowed because entry is on invoice");
        const bool service = dynamic_cast<TLeistung*>(&entry) != nullptr;
        // Runs only after the right and the invoice link are tested. The returned entry matters
        // for a service alone; for other entries it is dropped and the script gets None.
        TProjektEintrag* result = open ? entry.MakeOffen() : entry.MakeVerrechnet();
        if (!service) Py_RETURN_NONE;
        // No replacement: the service is in that state already and stands
        // for itself.
        return Result(PyAdapterFactory().GetAdapter(result ? result : &entry));
    });
}
PyObject* EntryMakeOffen(PyObject* self, PyObject*) { return EntryState(self, true); }
PyObject* EntryMakeVerrechnet(PyObject* self, PyObject*) { return EntryState(self, false); }

PyObject* UpdateSatz(PyObject* self, PyObject*) {
    return Method<TLeistung>(self, "leistung.updatesatz", [](TLeistung& service) -> PyObject* {
        TQorSession* session = Session();
        TProjekt* project = service.GetProjekt();
        // Either right is enough. A service without a project can pass only by the first one, and
        // the null test keeps the second from being asked on nothing.
        const bool allowed = UserHasRight(SessionLogin(session), 6) ||
                             (project && project->HasProjektleiterRight(session, nullptr));
        if (!allowed) throw EXonReadCheckException("not allowed to perform UpdateSatz", "Leistung");
        service.UpdateSatz();
        Py_RETURN_NONE;
    });
}

// ---- activities and currencies

PyObject* SetPfad(PyObject* self, PyObject* args) {
    return Method<TAktivitaet>(self, "aktivitaet.setpfad", [args](TAktivitaet& activity) -> PyObject* {
        const std::string path = ParseText(args);
        // Checked on the path member before SetPfad runs, so a refusal changes nothing.
        TPyKernObjectAdapter::CheckWriteAccess(activity.PfadMember());
        activity.SetPfad(path);
        Py_RETURN_NONE;
    });
}

PyObject* GetKursTo(PyObject* self, PyObject* args) {
    return Method<TWaehrung>(self, "waehrung.getkursto", [args](TWaehrung& currency) -> PyObject* {
        PyObject* targetValue = nullptr;
        PyObject* dateValue = nullptr;
        if (!PyArg_ParseTuple(args, "OO", &targetValue, &dateValue)) throw ELeaveToPythonException();
        // The cast turns an object of another class into null, so one test covers each unsuitable
        // argument.
        auto* target = dynamic_cast<TWaehrung*>(PyXonKern::WrappedObject(targetValue));
        if (!target) throw EPyValueError("getkursto(waehrung, date): waehrung object expected");
        TDateTime date = 0;
        // The date is required and has no default; a value that can't be converted is an error
        // rather than a rate for some other day.
        if (!PyXonKern::PythonToDateTime(dateValue, date))
            throw EPyValueError("getkursto(waehrung, date): date or datetime value expected");
        return PyFloat_FromDouble(currency.GetKursTo(target, date));
    });
}

// ---- tables (no thread check: their callers hold the main thread)

PyObject* CreateZeile(PyObject* self, PyObject*) {
    return Method<TTabellenContainer>(self, nullptr, [](TTabellenContainer& table) -> PyObject* {
        // Without a detail object no row may come back; only a row that
        // exists is handed to Python.
        return Result(PyAdapterFactory().GetAdapter(table.CreateZeile(nullptr)));
    });
}

PyObject* GetBearbeiter(PyObject* self, PyObject*) {
    return Method<TTabellenContainer>(self, nullptr, [](TTabellenContainer& table) -> PyObject* {
        return Result(PyAdapterFactory().GetAdapter(table.GetBearbeiter()));
    });
}

PyObject* MayModifyWithExpression(PyObject* self, PyObject* args) {
    return Method<TTabellenZeile>(self, nullptr, [args](TTabellenZeile& row) -> PyObject* {
        return PyBool_FromLong(row.MayModifyWithExpression(ParseText(args)) ? 1 : 0);
    });
}

PyObject* SetWithExpression(PyObject* self, PyObject* args) {
    return Method<TTabellenZeile>(self, nullptr, [args](TTabellenZeile& row) -> PyObject* {
        const char* expression = nullptr;
        PyObject* value = nullptr;
        if (!PyArg_ParseTuple(args, "sO", &expression, &value)) throw ELeaveToPythonException();
        // The value travels as the text of Python's str(), so 2.5 arrives as "2.5" and None as
        // "None". An exception from the object's own str() is caught by Method.
        row.SetWithExpression(expression, PyXonKern::TextOf(py::str(value).ptr()));
        Py_RETURN_NONE;
    });
}

PyObject* SumWithExpression(PyObject* self, PyObject* args) {
    return Method<TTabellenZeile>(self, nullptr, [args](TTabellenZeile& row) -> PyObject* {
        // Receives the sum from the row. It lives only for this call, so it is converted to a
        // Python value before the return.
        TKernIndirectElement holder;
        row.SumWithExpression(ParseText(args), &holder);
        return Result(PyXonKern::ElementToPython(&holder, false));
    });
}

}  // namespace

// SetupType is static, so nothing calls the base version by itself. Each one calls its base first
// and then appends its own methods; without that call the inherited ones would be missing from the
// table. The flag must fit the function: METH_VARARGS hands over a tuple to parse, METH_NOARGS
// makes Python reject arguments itself.
void TPyUserEintragAdapter::SetupType(TPyTypeSetup& setup) {
    TPyKernObjectAdapter::SetupType(setup);
    setup.methods.push_back(Def("hastag", &HasTag, METH_VARARGS));
    setup.methods.push_back(Def("addtag", &AddTag, METH_VARARGS));
    setup.methods.push_back(Def("removetag", &RemoveTag, METH_VARARGS));
    setup.methods.push_back(Def("getkeystring", &GetKeyString, METH_VARARGS));
    setup.methods.push_back(Def("getkeybool", &GetKeyBool, METH_VARARGS));
    setup.methods.push_back(Def("getkeyint", &GetKeyInt, METH_VARARGS));
    setup.methods.push_back(Def("getkeycurr", &GetKeyCurr, METH_VARARGS));
    setup.methods.push_back(Def("getkeydate", &GetKeyDate, METH_VARARGS));
    setup.methods.push_back(Def("setkeyvalue", &SetKeyValue, METH_VARARGS));
}

// The base call also brings in the tag and key methods, so they work on a project as on any other
// entry.
void TPyProjectAdapter::SetupType(TPyTypeSetup& setup) {
    TPyUserEintragAdapter::SetupType(setup);
    setup.methods.push_back(Def("entrytypeslookup", &EntryTypesLookup, METH_VARARGS));
    setup.methods.push_back(Def("phaseslookup", &PhasesLookup, METH_VARARGS));
    setup.methods.push_back(Def("projektbearbeiterisassigned", &ProjektbearbeiterIsAssigned, METH_VARARGS));
}

void TPyProjektbearbeiterAdapter::SetupType(TPyTypeSetup& setup) {
    TPyUserEintragAdapter::SetupType(setup);
    setup.methods.push_back(Def("changepassword", &ChangePassword, METH_VARARGS));
    setup.methods.push_back(Def("ispasswordvalid", &IsPasswordValid, METH_VARARGS));
    setup.methods.push_back(Def("changeopenid", &ChangeOpenId, METH_VARARGS));
}

void TPyRechnungAdapter::SetupType(TPyTypeSetup& setup) {
    TPyUserEintragAdapter::SetupType(setup);
    setup.methods.push_back(Def("makeoffen", &InvoiceMakeOffen, METH_NOARGS));
    setup.methods.push_back(Def("makeverrechnet", &InvoiceMakeVerrechnet, METH_NOARGS));
    setup.methods.push_back(Def("importzahlungen", &ImportZahlungen, METH_NOARGS));
    setup.methods.push_back(Def("buchen", &Buchen, METH_VARARGS));
    setup.methods.push_back(Def("stornieren", &Stornieren, METH_VARARGS));
}

void TPyProjekteintragAdapter::SetupType(TPyTypeSetup& setup) {
    TPyUserEintragAdapter::SetupType(setup);
    setup.methods.push_back(Def("makeoffen", &EntryMakeOffen, METH_NOARGS));
    setup.methods.push_back(Def("makeverrechnet", &EntryMakeVerrechnet, METH_NOARGS));
}

// Builds on the project entry type, so a service also gets makeoffen and makeverrechnet, which for
// it return an adapter instead of None.
void TPyLeistungAdapter::SetupType(TPyTypeSetup& setup) {
    TPyProjekteintragAdapter::SetupType(setup);
    setup.methods.push_back(Def("updatesatz", &UpdateSatz, METH_NOARGS));
}

void TPyAktivitaetAdapter::SetupType(TPyTypeSetup& setup) {
    TPyUserEintragAdapter::SetupType(setup);
    setup.methods.push_back(Def("setpfad", &SetPfad, METH_VARARGS));
}

void TPyWaehrungAdapter::SetupType(TPyTypeSetup& setup) {
    TPyUserEintragAdapter::SetupType(setup);
    setup.methods.push_back(Def("getkursto", &GetKursTo, METH_VARARGS));
}

// Starts from the plain object adapter, so tables have no tag or key methods; the same holds for
// their rows.
void TPyTabellenContainerAdapter::SetupType(TPyTypeSetup& setup) {
    TPyKernObjectAdapter::SetupType(setup);
    setup.methods.push_back(Def("createzeile", &CreateZeile, METH_NOARGS));
    setup.methods.push_back(Def("getbearbeiter", &GetBearbeiter, METH_NOARGS));
}

void TPyTabellenZeileAdapter::SetupType(TPyTypeSetup& setup) {
    TPyKernObjectAdapter::SetupType(setup);
    setup.methods.push_back(Def("maymodifywithexpression", &MayModifyWithExpression, METH_VARARGS));
    setup.methods.push_back(Def("setwithexpression", &SetWithExpression, METH_VARARGS));
    setup.methods.push_back(Def("sumwithexpression", &SumWithExpression, METH_VARARGS));
}

void RegisterXonKernTypes(py::module_& xonkern, TPyAdapterFactory& factory) {
    xonkern.doc() = "Module contains adaptertypes for Kern objects";
    // The sequence doesn't run from base to derived: three derived types come before
    // TPyKernObjectAdapter, and the entry type they build on comes last. A new wrapper needs a
    // line here, or its class stays unbound in the factory.
    RegisterAdapterType<TPyProjectAdapter>(xonkern, TProjekt::StaticClass(), "ProjectAdapter", factory);
    RegisterAdapterType<TPyProjektbearbeiterAdapter>(xonkern, TProjektbearbeiter::StaticClass(),
                                                     "ProjektbearbeiterAdapter", factory);
    RegisterAdapterType<TPyRechnungAdapter>(xonkern, TRechnung::StaticClass(), "RechnungAdapter", factory);
    // The general object and list wrappers register through their own functions, which take no
    // class from here.
    TPyKernObjectAdapter::RegisterType(xonkern, factory);
    TPyKernListAdapter::RegisterType(xonkern, factory);
    RegisterAdapterType<TPyProjekteintragAdapter>(xonkern, TProjektEintrag::StaticClass(), "ProjekteintragAdapter",
                                                  factory);
    RegisterAdapterType<TPyLeistungAdapter>(xonkern, TLeistung::StaticClass(), "LeistungAdapter", factory);
    RegisterAdapterType<TPyAktivitaetAdapter>(xonkern, TAktivitaet::StaticClass(), "AktivitaetAdapter", factory);
    RegisterAdapterType<TPyWaehrungAdapter>(xonkern, TWaehrung::StaticClass(), "WaehrungAdapter", factory);
    RegisterAdapterType<TPyTabellenContainerAdapter>(xonkern, TTabellenContainer::StaticClass(),
                                                     "TabellenContainerAdapter", factory);
    RegisterAdapterType<TPyTabellenZeileAdapter>(xonkern, TTabellenZeile::StaticClass(), "TabellenZeileAdapter",
                                                 factory);
    RegisterAdapterType<TPyUserEintragAdapter>(xonkern, TUserEintrag::StaticClass(), "UserEintragAdapter", factory);
}

}  // namespace kalmor
