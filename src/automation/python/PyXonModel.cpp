/*
 * Builds the Python module xonmodel, through which scripts read the model's run-time type
 * information. A script starts with gettypeinfo on a business object and gets a wrapper of its
 * class; from there it reaches the members through members or memberbyname, and from a role its
 * link class and other end. Attribute reads run up a chain of GetAttrEx overrides, from the most
 * derived wrapper to TPyTypeInfo, until one knows the name. The wrappers come from a factory of
 * the module's own, which the module's set-up fills with one wrapper type for each kind of type
 * information.
 */
#include "automation/python/PyXonModel.h"

#include "automation/python/PyAdapter.h"
#include "automation/python/PyXonKern.h"
#include "automation/python/dmPython.h"
#include "base/ProcessValue.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"

namespace py = pybind11;

namespace kalmor {

namespace {

// The state behind the module: whether it has been registered and the factory that all its
// wrappers come from.
struct TModelModule {
    bool registered = false;
    TPyAdapterFactory* factory = nullptr;  // lives as long as the interpreter
};
// Kept on a reset together with its flag, so that a later CreateXonModelModule does not register
// the module a second time and the wrapper types stay in the same factory.
constinit ProcessValue<TModelModule> modelModule{"automation.XonModel", kKeptOnReset};

// Creates the factory on first use, so it does not matter whether the module set-up or a wrapper
// request comes first.
TPyAdapterFactory& ModelFactory() {
    TModelModule& module = *modelModule;
    if (!module.factory) module.factory = new TPyAdapterFactory;
    return *module.factory;
}

PyObject* Bool(bool value) { return PyBool_FromLong(value ? 1 : 0); }
// Hands the caller a new reference: release() gives up the holder's count, which would otherwise
// drop the wrapper on return.
PyObject* Wrapper(TObject* info) { return ModelFactory().GetAdapter(info).release().ptr(); }

// The end of the lookup chain. It answers the names common to classes and members and reports any
// other name through handled = false rather than by raising an error itself.
class TPyTypeInfo : public TPyAdapter {
    KERN_CLASS(TPyTypeInfo, TPyAdapter)
public:
    static void SetupType(TPyTypeSetup& setup, const std::string& typeName) {
        TPyAdapter::SetupType(setup);
        setup.doc = "Kalmor model information " + typeName + " wrapper";
    }
    // The unchecked cast relies on the registration in CreateXonModelModule, which ties each
    // wrapper type to its own type information class. A wrapper registered for an unrelated class
    // would read the wrong object here.
    PyObject* GetAttrEx(std::string_view name, bool& handled) override {
        auto* element = static_cast<TKernElementRTInfo*>(RequireAdaptedObject());
        handled = true;
        if (name == "name") return PyXonKern::PyText(element->GetExpressionName()).release().ptr();
        if (name == "persistent") return Bool(element->GetPersistent());
        handled = false;
        return nullptr;
    }
    int SetAttrEx(std::string_view, PyObject*, bool& handled) override {
        handled = false;  // read-only: every assignment is an unknown attribute
        return -1;
    }
};

// The step shared by attribute and role wrappers; it is not registered as a Python type itself.
// Reading persistent on an attribute, for example, passes TPyAttributeTypeInfo and this class
// before TPyTypeInfo answers it.
class TPyMemberTypeInfo : public TPyTypeInfo {
    KERN_CLASS(TPyMemberTypeInfo, TPyTypeInfo)
public:
    PyObject* GetAttrEx(std::string_view name, bool& handled) override {
        auto* member = static_cast<TKernMemberRTInfo*>(RequireAdaptedObject());
        handled = true;
        if (name == "allownull") return Bool(member->GetAllowNull());
        if (name == "isattribute") return Bool(member->IsAttribute());
        if (name == "isrole") return Bool(member->IsRole());
        if (name == "ismultirole") return Bool(member->IsMultiRole());
        if (name == "issinglerole") return Bool(member->IsSingleRole());
        if (name == "columnname") return PyXonKern::PyText(member->GetColumnName()).release().ptr();
        if (name == "classinfo") return Wrapper(member->GetClassRTInfo());
        return TPyTypeInfo::GetAttrEx(name, handled);
    }
};

class TPyAttributeTypeInfo : public TPyMemberTypeInfo {
    KERN_CLASS(TPyAttributeTypeInfo, TPyMemberTypeInfo)
public:
    static void SetupType(TPyTypeSetup& setup) { TPyTypeInfo::SetupType(setup, "AttributeTypeInfo"); }
    PyObject* GetAttrEx(std::string_view name, bool& handled) override {
        auto* attribute = static_cast<TKernAttributeRTInfo*>(RequireAdaptedObject());
        // Set ahead of the comparisons so that each match can return at once; for a name not found
        // here the base class sets the flag anew.
        handled = true;
        if (name == "derived") return Bool(attribute->GetIsDerived());
        if (name == "length") return PyLong_FromLong(attribute->GetLength());
        // An attribute without type information gives an empty str, not None, so scripts can treat
        // the result as text in either case.
        if (name == "valuetype") {
            TKernAttributeTypeInfo* type = attribute->GetAttributeTypeInfo();
            return PyXonKern::PyText(type ? type->GetExpressionName() : std::string()).release().ptr();
        }
        return TPyMemberTypeInfo::GetAttrEx(name, handled);
    }
};

class TPyRoleTypeInfo : public TPyMemberTypeInfo {
    KERN_CLASS(TPyRoleTypeInfo, TPyMemberTypeInfo)
public:
    static void SetupType(TPyTypeSetup& setup) { TPyTypeInfo::SetupType(setup, "RoleTypeInfo"); }
    PyObject* GetAttrEx(std::string_view name, bool& handled) override {
        auto* role = static_cast<TKernRoleRTInfo*>(RequireAdaptedObject());
        handled = true;
        if (name == "isindirect") return Bool(role->GetIsIndirect());
        if (name == "linkclass") return Wrapper(role->GetLinkClass());
        if (name == "ordered") return Bool(role->GetIsOrdered());
        if (name == "otherend") return Wrapper(role->GetRoleRTInfoOfOtherEnd());
        return TPyMemberTypeInfo::GetAttrEx(name, handled);
    }
};

class TPyClassTypeInfo : public TPyTypeInfo {
    KERN_CLASS(TPyClassTypeInfo, TPyTypeInfo)
public:
    static void SetupType(TPyTypeSetup& setup);
    // Leaves handled to the base class for every name but members. The list is built anew on each
    // read, so a script that changes it does not change the model.
    PyObject* GetAttrEx(std::string_view name, bool& handled) override {
        auto* cls = static_cast<TKernClassRTInfo*>(RequireAdaptedObject());
        if (name != "members") return TPyTypeInfo::GetAttrEx(name, handled);
        handled = true;
        const TKernMemberRTInfoList& members = cls->GetMembers();
        py::list result;
        for (int32_t i = 0; i < members.Count(); ++i)
            result.append(ModelFactory().GetAdapter(members.GetItem(i)));
        return result.release().ptr();
    }
};

// Python calls this through a plain C function pointer, so no C++ exception may leave it: the
// catch turns each one into a Python error and returns null. Argument parsing stays outside the
// try because it sets its own Python error. An unknown member name gives None, not an error.
PyObject* MemberByName(PyObject* self, PyObject* args) {
    const char* name = nullptr;
    if (!PyArg_ParseTuple(args, "s:ClassTypeInfo.memberbyname", &name)) return nullptr;
    auto* adapter = static_cast<TPyClassTypeInfo*>(reinterpret_cast<TPyProgramObject*>(self)->body);
    try {
        auto* cls = static_cast<TKernClassRTInfo*>(adapter->RequireAdaptedObject());
        TKernMemberRTInfo* member = cls->FindMemberByExpressionName(name);
        if (!member) Py_RETURN_NONE;
        return Wrapper(member);
    } catch (...) {
        adapter->HandleException(std::current_exception());
        return nullptr;
    }
}

// The method goes into this type's table only, which is why MemberByName may cast the body of self
// to TPyClassTypeInfo. Python keeps the pointers to the name and the doc text, so both must
// outlive the type, as string literals do.
void TPyClassTypeInfo::SetupType(TPyTypeSetup& setup) {
    TPyTypeInfo::SetupType(setup, "ClassTypeInfo");
    setup.methods.push_back(PyMethodDef{
        "memberbyname", &MemberByName, METH_VARARGS,
        "ClassTypeInfo.memberbyname(membname)\ngets the member typeinfo object for a certain member by its name"});
}

PyObject* GetTypeInfo(PyObject*, PyObject* args) {
    PyObject* value = nullptr;
    if (!PyArg_ParseTuple(args, "O:gettypeinfo", &value)) return nullptr;
    return PyAdapter::Guard([&]() -> PyObject* {
        // The argument is looked up in the general adapter factory, not in ModelFactory(), because
        // it wraps a business object and not type information. The dynamic_cast gives nil both for
        // a nil object and for one of another class, so both end in the same ValueError.
        auto* object = dynamic_cast<TKernObject*>(PyAdapterFactory().GetAdaptedObject(value));
        if (!object) throw EPyValueError("xonmodel.gettypeinfo: argument is not a kalmor element");
        return Wrapper(object->GetKernClassRTInfo());
    });
}

// Each function object keeps a pointer to its entry, so the table must be static. The null entry
// ends the loop in CreateXonModelModule; new functions go before it.
PyMethodDef kModelFunctions[] = {
    {"gettypeinfo", &GetTypeInfo, METH_VARARGS, "Gets a Typeinfo object for a Kalmor Business Object"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Further calls do nothing. The wrapper types must be registered before a script asks for type
// information, so this happens in the module's set-up along with the functions.
void CreateXonModelModule() {
    if (modelModule->registered) return;
    modelModule->registered = true;
    RegisterPythonModule("xonmodel", [](py::module_& module) {
        module.doc() = "Interface module to Kalmor model information ";
        TPyAdapterFactory& factory = ModelFactory();
        RegisterAdapterType<TPyClassTypeInfo>(module, TKernClassRTInfo::StaticClass(), "ClassTypeInfo", factory);
        RegisterAdapterType<TPyAttributeTypeInfo>(module, TKernAttributeRTInfo::StaticClass(), "AttributeTypeInfo",
                                                  factory);
        RegisterAdapterType<TPyRoleTypeInfo>(module, TKernRoleRTInfo::StaticClass(), "RoleTypeInfo", factory);
        for (PyMethodDef* def = kModelFunctions; def->ml_name; ++def) {
            // Returns a new reference, which reinterpret_steal takes over without counting it
            // again. Null means that Python has already set an error, which error_already_set
            // carries on as a C++ exception.
            PyObject* function = PyCFunction_NewEx(def, nullptr, module.ptr());
            if (!function) throw py::error_already_set();
            module.add_object(def->ml_name, py::reinterpret_steal<py::object>(function));
        }
    });
}

}  // namespace kalmor
