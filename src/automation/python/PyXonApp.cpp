/*
 * Provides the functions of the Python module xonapp, through which scripts create, find and query
 * business objects, evaluate expressions, build SQL fragments and switch the system context or
 * events. The functions share a pattern: Run takes a tag and a lambda, the lambda parses the
 * arguments, checks names and, where needed, rights, calls the program and wraps the result as a
 * new Python reference. FunctionTable collects the definitions once, and RegisterXonAppFunctions
 * turns them into attributes of the module. Raised system context and event counters are
 * remembered in scriptHold, so the closing calls can be matched with the opening ones.
 */
#include "automation/python/PyXonApp.h"

#include <datetime.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Scripting.h"
#include "automation/python/PyXonKern.h"
#include "automation/rpc/SessionServices.h"
#include "automation/xml/XonObjectXml.h"
#include "automation/xml/XonXmlQuery.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/core/UpdateDbTracker.h"
#include "business/users/RightKinds.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace py = pybind11;

namespace kalmor {

// ------------------------------------------------------------ dates

PyXonApp::TPyDate PyXonApp::PyToDateTime(PyObject* value) {
    // The result keeps the kind of the Python value beside the moment itself, so DateTimeToPy can
    // give back the same kind.
    TPyDate result;
    if (!PyXonKern::PythonToDateTime(value, result.Value)) throw EPyValueError("date or datetime value expected");
    // The datetime macros work through a pointer that belongs to this source file and is null
    // until the import. If it is still null afterwards, the import has failed and left a Python
    // error pending.
    if (!PyDateTimeAPI) PyDateTime_IMPORT;
    if (!PyDateTimeAPI) throw py::error_already_set();
    // True for a datetime and false for a plain date, although Python derives the first from the
    // second.
    result.IsDateTime = PyDateTime_Check(value);
    return result;
}

py::object PyXonApp::DateTimeToPy(const TPyDate& value) {
    // A value that came in as the date 2020-05-01 goes back as a date, not as a datetime at
    // midnight.
    if (!value.IsDateTime) return TPyXonTypesHelper::Instance().MakeDate(value.Value);
    return PyXonKern::DateTimeToPython(value.Value);
}

namespace {

using PyXonApp::Run;

// Gives the reference away to Python. Without the release, the local object would drop it on
// return and the caller would receive a dangling pointer.
PyObject* Result(py::object value) { return value.release().ptr(); }
PyObject* Text(const std::string& text) { return Result(PyXonKern::PyText(text)); }

// Raises instead of returning null, so callers use the result without a test of their own.
TKernSystem* Space() {
    TKernSystem* system = TKernSystem::DefaultSystem();
    if (!system) throw Exception("xonapp: no object space");
    return system;
}

// The class of a business class name ("unknown class name %s" otherwise).
TKernClassRTInfo* BusinessClass(const std::string& name, bool byModelName) {
    TKernSystemRTInfo* info = Space()->GetSystemRTInfo();
    // The two names of a class are looked up separately: getwithsql passes a model name, while
    // createobject, createlist and checkcreate pass an expression name.
    TKernClassRTInfo* cls = byModelName ? info->FindClassByModelName(name) : info->FindClassByExpressionName(name);
    // A class that exists but does not descend from TBusinessClassesRoot is refused with the same
    // message as an unknown one. Callers can therefore use GetObjectClass() of the result without
    // a null test.
    if (!cls || !cls->GetObjectClass() || !cls->GetObjectClass()->InheritsFrom(TBusinessClassesRoot::StaticClass()))
        throw EPyValueError(Format("unknown class name %s", {name}));
    return cls;
}

// A Python list of the wrappers of the list's objects.
py::list WrappersOf(TKernObjectList* list) {
    // The result is a snapshot: later changes to the object list do not show in it. The wrappers
    // do not own their objects, so the temporary list can be freed once they are made.
    py::list result;
    const int count = list->GetCount();
    for (int i = 0; i < count; ++i) result.append(PyAdapterFactory().GetAdapter(list->GetKernObject(i), false));
    return result;
}

TKernElement* ContextOf(PyObject* value) {
    // Without an object the object space itself becomes the context, so an expression can still be
    // evaluated globally. The step through TBusinessClassesRoot is unchecked and relies on
    // PythonToObject giving business objects.
    TObject* object = PyXonKern::PythonToObject(value);
    return object ? static_cast<TKernElement*>(static_cast<TBusinessClassesRoot*>(object))
                  : static_cast<TKernElement*>(Space());
}

// ------------------------------------------------ objects

PyObject* CreateObject(PyObject*, PyObject* args) {
    return Run("xonapp.createobject", [args]() -> PyObject* {
        const char* name = nullptr;
        // The pointer leads into the Python string and stays valid while args lives, so no copy is
        // needed. The part after the colon is the function name Python puts into its message about
        // wrong arguments.
        if (!PyArg_ParseTuple(args, "s:xonapp.createobject", &name)) throw ELeaveToPythonException();
        TKernClassRTInfo* cls = BusinessClass(name, false);
        // The right is tested before anything is created, so a refusal leaves no half-made object
        // in the object space.
        if (!TBusinessClassesRoot::CheckCreate(cls->GetObjectClass(), glbProjekt::Session()))
            throw ExonMemberRightError(nullptr, "Create", nullptr, "",
                                       Format("not allowed to create object of class %s", {std::string(name)}));
        TKernObject* object = Space()->CreateNewObjectByExpressionName(name);
        return Result(PyAdapterFactory().GetAdapter(object, false));
    });
}

PyObject* CreateList(PyObject*, PyObject* args) {
    return Run("xonapp.createlist", [args]() -> PyObject* {
        const char* name = nullptr;
        PyObject* objects = nullptr;
        if (!PyArg_ParseTuple(args, "s|O:xonapp.createlist", &name, &objects)) throw ELeaveToPythonException();
        TKernClassRTInfo* cls = BusinessClass(name, false);
        // Held by a unique_ptr while it is filled, so an exception in the loop below frees it.
        std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(nullptr, cls->GetObjectClass()));
        // An argument that is no sequence, such as None or a set, is ignored and the new list
        // stays empty.
        if (objects && PySequence_Check(objects)) {
            const Py_ssize_t count = PySequence_Size(objects);
            if (count < 0) throw py::error_already_set();
            for (Py_ssize_t i = 0; i < count; ++i) {
                auto item = py::reinterpret_steal<py::object>(PySequence_GetItem(objects, i));
                if (!item) throw py::error_already_set();
                // Items for which no object is found are skipped, so the list can be shorter than
                // the sequence given.
                if (TObject* object = PyXonKern::PythonToObject(item.ptr()))
                    list->AddKernObject(static_cast<TBusinessClassesRoot*>(object));
            }
        }
        // Ownership changes hands in two steps: should GetAdapter throw, the unique_ptr still
        // frees the list, and only after it succeeded is the pointer released.
        py::object wrapper = PyAdapterFactory().GetAdapter(list.get(), true);
        list.release();  // the wrapper owns it now
        return Result(wrapper);
    });
}

PyObject* GetObjectById(PyObject*, PyObject* args) {
    return Run("xonapp.getobjectbyid", [args]() -> PyObject* {
        PyObject* value = nullptr;
        if (!PyArg_ParseTuple(args, "O:xonapp.objectbyid", &value)) throw ELeaveToPythonException();
        long long id = 0;
        // In Python bool is a subclass of int; without the second test True would be taken as the
        // id 1.
        if (PyLong_Check(value) && !PyBool_Check(value)) {
            int overflow = 0;
            id = PyLong_AsLongLongAndOverflow(value, &overflow);
            // The value -1 alone does not prove a failure, as it is also a valid number, so the
            // pending error decides. A number beyond 64 bits, such as 2**63, sets overflow without
            // a Python error and is refused by the next line.
            if (id == -1 && PyErr_Occurred()) throw py::error_already_set();
            if (overflow) throw EPyValueError("getobjectbyid: invalid objectid");
        } else if (PyXonKern::IsText(value)) {
            id = StrToInt(PyXonKern::TextOf(value));
        } else {
            throw EPyValueError("getobjectbyid: argument type not supported");
        }
        // Both argument forms end as the same decimal text: the int 42 and the string "42" look
        // for the same id.
        TKernObject* object = FindBusinessObject(std::to_string(id));
        if (!object) throw EPyValueError("getobjectbyid: invalid objectid " + std::to_string(id));
        return Result(PyAdapterFactory().GetAdapter(object, false));
    });
}

PyObject* CurrentLogin(PyObject*, PyObject*) {
    return Run("xonapp.currentlogin", []() -> PyObject* {
        TQorSession* session = glbProjekt::Session();
        // Having no session is no error here; the factory is then asked for a wrapper with no
        // object.
        return Result(PyAdapterFactory().GetAdapter(session ? session->LoginObject() : nullptr, false));
    });
}

PyObject* CheckCreate(PyObject*, PyObject* args) {
    return Run("xonapp.checkright", [args]() -> PyObject* {
        const char* name = nullptr;
        if (!PyArg_ParseTuple(args, "s:xonapp.checkright", &name)) throw ELeaveToPythonException();
        TKernClassRTInfo* cls = BusinessClass(name, false);
        // Answers 1 or 0, so a script can ask before it calls createobject, which raises when the
        // right is missing. An unknown class name raises here as well.
        return PyLong_FromLong(TBusinessClassesRoot::CheckCreate(cls->GetObjectClass(), glbProjekt::Session()) ? 1 : 0);
    });
}

// ------------------------------------------------ fetching by SQL

PyObject* GetWithSql(PyObject*, PyObject* args) {
    return Run("xonapp.getwithsql", [args]() -> PyObject* {
        const char* name = nullptr;
        const char* where = nullptr;
        const char* order = nullptr;
        if (!PyArg_ParseTuple(args, "sss:xonapp.getwithsql", &name, &where, &order)) throw ELeaveToPythonException();
        TKernClassRTInfo* cls = BusinessClass(name, true);
        // The list only collects the fetched objects and is freed on return; the script receives a
        // plain Python list of wrappers.
        std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(Space(), cls->GetObjectClass()));
        FetchWithUserSql(list.get(), cls, where, order, "getwithsql");
        return Result(WrappersOf(list.get()));
    });
}

PyObject* GetMemberWithSql(PyObject*, PyObject* args) {
    return Run("xonapp.getmemberwithsql", [args]() -> PyObject* {
        PyObject* value = nullptr;
        const char* memberName = nullptr;
        const char* where = nullptr;
        const char* order = nullptr;
        if (!PyArg_ParseTuple(args, "Osss:xonapp.getmemberwithsql", &value, &memberName, &where, &order))
            throw ELeaveToPythonException();
        auto* object = static_cast<TBusinessClassesRoot*>(PyXonKern::PythonToObject(value));
        if (!object) throw EPyValueError("getmemberwithsql: first argument must be a Kalmor object");
        TKernMember* member = object->MemberByName(memberName);
        const std::string pair = PyXonKern::ModelClassName(object) + "." + std::string(memberName);
        // A member of another kind gives null here and is refused by name, for example "member
        // Order.Number is not multilink".
        auto* link = dynamic_cast<TKernMultiLink*>(member);
        if (!link) throw EPyValueError(Format("member %s is not multilink", {pair}));
        // The read right is checked before the fetch, so a user without it causes no query.
        if (!object->CheckMemberRight(glbProjekt::Session(), kRightRead, member))
            throw ExonMemberRightError(object, "Get", object, memberName, Format("not allowed to access %s", {pair}));
        auto* role = dynamic_cast<TKernRoleRTInfo*>(member->GetKernMemberRTInfo());
        TKernClassRTInfo* target = role ? role->GetClassOfOtherEnd() : nullptr;
        // The list is typed by the class at the other end of the association. When that class
        // cannot be found, the root of all business classes is used, which fits any business
        // object.
        TClass elementClass = target && target->GetObjectClass() ? target->GetObjectClass()
                                                                   : TBusinessClassesRoot::StaticClass();
        std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(Space(), elementClass));
        // The objects are collected in the separate list, from which the wrappers are made.
        FetchLinkWithUserSql(link, list.get(), where, order, "getmemberwithsql");
        return Result(WrappersOf(list.get()));
    });
}

// ------------------------------------------------ expressions

PyObject* EvalOcl(PyObject*, PyObject* args) {
    return Run("xonapp.evalocl", [args]() -> PyObject* {
        const char* expression = nullptr;
        if (!PyArg_ParseTuple(args, "s:xonapp.eval", &expression)) throw ELeaveToPythonException();
        TKernIndirectElement holder;
        // The whole object space is the context, so the expression has to start from a class or
        // another global term; the eval method of a list wrapper starts from its list instead.
        EvaluateOclReadChecked(Space(), expression, &holder);
        return Result(PyXonKern::ElementToPython(&holder, false));
    });
}

PyObject* EvalToVariable(PyObject*, PyObject* args) {
    return Run("xonapp.evaltovariable", [args]() -> PyObject* {
        PyObject* value = nullptr;
        const char* expression = nullptr;
        const char* name = nullptr;
        if (!PyArg_ParseTuple(args, "Oss:xonapp.evaltovariable", &value, &expression, &name))
            throw ELeaveToPythonException();
        // Expression names ignore case: "Self" would rebind self as well.
        if (text::SameText(name, "self"))
            throw Exception(Format("EvalToVariable(%s): setting OCL self variable not allowed", {std::string(name)}));
        TObject* object = PyXonKern::PythonToObject(value);
        // Without an object a null context is passed on, unlike in evaloclstring, where ContextOf
        // puts the object space in its place.
        SetOclVariable(name, object ? static_cast<TBusinessClassesRoot*>(object) : nullptr, false, expression);
        Py_RETURN_NONE;
    });
}

PyObject* EvalOclString(PyObject*, PyObject* args) {
    return Run("xonapp.evaloclstring", [args]() -> PyObject* {
        PyObject* value = nullptr;
        const char* source = nullptr;
        if (!PyArg_ParseTuple(args, "Os:xonapp.evaloclstring", &value, &source)) throw ELeaveToPythonException();
        return Text(ExpandExpressionText(source, ContextOf(value), nullptr));
    });
}

PyObject* UpdateDatabase(PyObject*, PyObject*) {
    return Run("xonapp.updatedatabase", []() -> PyObject* {
        GetUpdateDbTracker().UpdateDatabase();
        Py_RETURN_NONE;
    });
}

PyObject* ScriptExecute(PyObject*, PyObject* args) {
    return Run("xonapp.scriptexecute", [args]() -> PyObject* {
        const char* source = nullptr;
        PyObject* value = nullptr;
        if (!PyArg_ParseTuple(args, "s|O:xonapp.scriptexecute", &source, &value)) throw ELeaveToPythonException();
        // The second argument is optional and its pointer stays null when it is left out, so it is
        // tested before the conversion.
        TObject* object = value ? PyXonKern::PythonToObject(value) : nullptr;
        ExecuteScript(source, object, nullptr, "", "", false);
        Py_RETURN_NONE;
    });
}

// ------------------------------------------------ SQL fragments

PyObject* SqlWhere(PyObject*, PyObject* args) {
    return Run("xonapp.sqlwhere", [args]() -> PyObject* {
        const char* where = nullptr;
        if (!PyArg_ParseTuple(args, "s:xonapp.sqlwhere", &where)) throw ELeaveToPythonException();
        return Text(SqlHelper().PrepareUserSql(where));
    });
}

// The day of a date or datetime; false for other values.
bool DayOf(PyObject* value, TDateTime& day) {
    if (!PyXonKern::PythonToDateTime(value, day)) return false;
    // Cuts off the time: 2020-05-01 17:30 becomes 2020-05-01. The SQL functions below therefore
    // treat a date and a datetime of the same day alike.
    day = DateOf(day);
    return true;
}

PyObject* SqlDateLiteral(PyObject*, PyObject* args) {
    return Run("xonapp.sqldateliteral", [args]() -> PyObject* {
        PyObject* value = nullptr;
        if (!PyArg_ParseTuple(args, "O:xonapp.sqldateliteral", &value)) throw ELeaveToPythonException();
        TDateTime day = 0;
        if (!DayOf(value, day)) throw EPyValueError("xonapp.sqldateliteral: datetime value expected");
        return Text(SqlHelper().QuotedDate(day));
    });
}

PyObject* SqlWhereBetweenDate(PyObject*, PyObject* args) {
    return Run("xonapp.sqlwherebetween", [args]() -> PyObject* {
        const char* field = nullptr;
        PyObject* from = nullptr;
        PyObject* till = nullptr;
        if (!PyArg_ParseTuple(args, "sOO:xonapp.sqlwherebetween", &field, &from, &till))
            throw ELeaveToPythonException();
        TDateTime fromDay = 0, tillDay = 0;
        // Both limits are reduced to days: from 1 May 08:00 till 3 May 17:00 is passed on as 1 May
        // and 3 May. One unusable value is enough to refuse the call.
        if (!DayOf(from, fromDay) || !DayOf(till, tillDay))
            throw EPyValueError("xonapp.sqlwherebetweendate: datetime values expected");
        return Text(SqlHelper().BetweenDates(field, fromDay, tillDay));
    });
}

// ------------------------------------------------ system context, events

// What the scripts raised of the counters.
constinit ProcessValue<TComCounterHold> scriptHold{"automation.XonAppCounters"};

PyObject* BeginSystemContext(PyObject*, PyObject*) {
    return Run("xonapp.beginsystemcontext", []() -> PyObject* {
        // Raised through scriptHold and not on the counter directly, so that endsystemcontext can
        // tell whether a script has something to take back.
        scriptHold->Raise(&TComCounterHold::SystemContext, kSystemContextSteps, "system context not allowed");
        Py_RETURN_NONE;
    });
}

PyObject* EndSystemContext(PyObject*, PyObject*) {
    return Run("xonapp.endsystemcontext", []() -> PyObject* {
        if (!glbProjekt::IsElevationAllowed()) throw Exception("system context not allowed");
        // False means that no raise by a script is outstanding. The context is then left alone and
        // a warning is logged, so a surplus call does not stop the script.
        if (!scriptHold->EndSystemContext())
            LogWarn("pyxonapp", "endsystemcontext without beginsystemcontext: the system context is left as it is");
        Py_RETURN_NONE;
    });
}

PyObject* DisableEvents(PyObject*, PyObject*) {
    return Run("xonapp.disableevents", []() -> PyObject* {
        // Follows the pattern of beginsystemcontext with the counter for disabled events, so each
        // call should be paired with enableevents.
        scriptHold->Raise(&TComCounterHold::EventsDisabled, kEventsDisabledSteps, "disabling events not allowed");
        Py_RETURN_NONE;
    });
}

PyObject* EnableEvents(PyObject*, PyObject*) {
    return Run("xonapp.enableevents", []() -> PyObject* {
        // The permission is tested before the hold is touched, so a refused call leaves the
        // counter as it was.
        if (!glbProjekt::IsElevationAllowed()) throw Exception("disabling events not allowed");
        if (!scriptHold->EnableEvents())
            LogWarn("pyxonapp", "enableevents without disableevents: the events are left as they are");
        Py_RETURN_NONE;
    });
}

PyObject* XmlQuery(PyObject*, PyObject* args) {
    return Run("xonapp.xmlquery", [args]() -> PyObject* {
        const char* document = nullptr;
        if (!PyArg_ParseTuple(args, "s:xonapp.xmlquery", &document)) throw ELeaveToPythonException();
        return Text(ProcessXmlQuery(std::string(document)));
    });
}

PyMethodDef Def(const char* name, PyCFunction function, int flags, const char* doc) {
    return PyMethodDef{name, function, flags, doc};
}

// The registered functions, in their order; made once (the definitions
// must outlive the module, which lives as long as the interpreter).
const std::vector<PyMethodDef>& FunctionTable() {
    // Built on the first call and constant from then on. Python keeps pointers to the single
    // entries, and a vector that grew later could move them.
    static const std::vector<PyMethodDef> table = [] {
        std::vector<PyMethodDef> t = {
            Def("createobject", &CreateObject, METH_VARARGS, "Creates a Kern Object from Classname"),
            Def("createlist", &CreateList, METH_VARARGS,
                "Creates a Kern Object list from Classname with object list as optional parameter"),
            Def("getobjectbyid", &GetObjectById, METH_VARARGS, "get an object by its id (id as int or string)"),
            Def("currentlogin", &CurrentLogin, METH_VARARGS,
                "currentlogin()->user, returns the currently logged in user in kalmor"),
            Def("checkcreate", &CheckCreate, METH_VARARGS, "check right to create object of specified class"),
            Def("getwithsql", &GetWithSql, METH_VARARGS,
                "getwithsql(class, where, order), gets a list of objects with sql"),
            Def("getmemberwithsql", &GetMemberWithSql, METH_VARARGS,
                "getmemberwithsql(obj, membername, where, order), gets a list of objects with sql by following an "
                "association role"),
            Def("evalocl", &EvalOcl, METH_VARARGS, "evaluates a global OCL expression"),
            Def("evaltovariable", &EvalToVariable, METH_VARARGS,
                "evaluates an OCL expression and puts result into an OCL variable"),
            Def("evaloclstring", &EvalOclString, METH_VARARGS,
                "evaluates OCL expression embedded in a string (delimited by %)"),
            Def("updatedatabase", &UpdateDatabase, METH_VARARGS,
                "updatedatabase(), writes changes form the kalmor object space to the database"),
            Def("scriptexecute", &ScriptExecute, METH_VARARGS,
                "executes a vb/python scripttext (scripttext as string, optional argobject)"),
            Def("sqlwhere", &SqlWhere, METH_VARARGS,
                "sqlwhere(whereclause), translates an sql where clause containing LIKE string comparisons according "
                "to the currently used database server"),
            Def("sqldateliteral", &SqlDateLiteral, METH_VARARGS,
                "sqldateliteral(datevalue), gives a date literal including delimiters according to the currently "
                "used database server"),
            Def("sqlwherebetweendate", &SqlWhereBetweenDate, METH_VARARGS,
                "sqlwherebetweendate(datefield, fromdate, tilldate), create a SQL between clause with date literals "
                "according to the currently used database server"),
            Def("beginsystemcontext", &BeginSystemContext, METH_VARARGS,
                "beginsystemcontext(), enable system context security. must be matched with endsystemcontext() "
                "call."),
            Def("endsystemcontext", &EndSystemContext, METH_VARARGS,
                "endsystemcontext(), reset system context security."),
            Def("disableevents", &DisableEvents, METH_VARARGS, "disableevents(), disable execution of change events."),
            Def("enableevents", &EnableEvents, METH_VARARGS, "enableevents(), re-enable change events."),
            Def("xmlquery", &XmlQuery, METH_VARARGS,
                "process kalmor xml query document string and return results document string"),
        };
        // Adds to the vector while it can still change, before its entries are handed to Python.
        PyXonApp::AddSystemFunctions(t);
        return t;
    }();
    return table;
}

}  // namespace

// Needs a running interpreter and fills a module that already exists. An exception in the loop
// leaves the functions set so far in place.
void RegisterXonAppFunctions(py::module_& xonapp) {
    xonapp.doc() = "Interface module to host application. ";
    // Passed to each function as its module name, which Python shows as __module__.
    py::str moduleName("xonapp");
    for (const PyMethodDef& def : FunctionTable()) {
        // The const_cast is needed because the C API takes a pointer to a non-const definition.
        auto function = py::reinterpret_steal<py::object>(
            PyCFunction_NewEx(const_cast<PyMethodDef*>(&def), nullptr, moduleName.ptr()));
        if (!function) throw py::error_already_set();
        // Setting the attribute replaces one of the same name, so of two entries with equal names
        // the later one counts.
        xonapp.attr(def.ml_name) = function;
    }
}

}  // namespace kalmor
