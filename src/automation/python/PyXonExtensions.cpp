/*
 * Lets extensions written in Python run as objects of the program, and gives them a host object
 * through which they reach settings, scripts, VAT codes and the log. An id of the form
 * module.Class is checked, its module imported and its class called with a new host that carries
 * the id; the result is wrapped as a late-bound object inside a Variant. Later calls on that
 * wrapper convert arguments to Python and results back with the two value converters at the end.
 * One process-wide record holds the host type, which must exist before an extension object is
 * made.
 */
#include "automation/python/PyXonExtensions.h"
#include "automation/python/PyXonApp.h"

#include <pybind11/eval.h>

#include <unicode/uchar.h>

#include <limits>
#include <vector>

#include "app/ExtensionDispatch.h"
#include "automation/python/PyAdapter.h"
#include "automation/python/PyXonKern.h"
#include "automation/python/dmPython.h"
#include "automation/rpc/ExtensionProperties.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kerncore/KernInterfaced.h"

namespace py = pybind11;

namespace kalmor {

namespace {

inline const InterfaceId IID_IPythonObject = "{6E0B3C52-91A7-4F3D-8C25-3A9D7E41B6F0}";

// A Variant's Python object.
class IPythonObject : public virtual IInterface {
public:
    // Returns a borrowed pointer: it is good only while the wrapper that holds the reference is
    // alive, so a caller that keeps it must take a reference of its own.
    virtual PyObject* Object() const = 0;
};

// Holds the interpreter lock for one stretch on any thread.
class TGil {
public:
    // PyGILState_Ensure may be called by a thread that already holds the lock, so these scopes can
    // nest, as they do when one guarded operation calls another. Each state must go back to its
    // matching Release in reverse order, which the scope guarantees.
    TGil() : state_(PyGILState_Ensure()) {}
    ~TGil() { PyGILState_Release(state_); }
    // A copy would release the same state twice, so the lock scope cannot be copied.
    TGil(const TGil&) = delete;
    TGil& operator=(const TGil&) = delete;

private:
    PyGILState_STATE state_;
};

// "<type>: <message>" of the pending Python error (cleared).
std::string PendingErrorText(py::error_already_set& e) {
    // An error without a message yields the type name alone, so KeyError() becomes "KeyError"
    // while ValueError("bad id") becomes "ValueError: bad id". Reading the attributes runs Python
    // code, so the caller must still hold the interpreter lock.
    std::string text = py::cast<std::string>(e.type().attr("__name__"));
    const std::string message = py::cast<std::string>(py::str(e.value()));
    if (!message.empty()) text += ": " + message;
    return text;
}

// A Python object as a late-bound object of the program.
class TPyObjectDispatch final : public TKernRefCountedObject, public IExtensionDispatch, public IPythonObject {
public:
    // Takes a reference without acquiring the lock itself, so whoever creates a wrapper must
    // already hold it.
    explicit TPyObjectDispatch(PyObject* object) : object_(object) { Py_INCREF(object_); }
    ~TPyObjectDispatch() override {
        // The last Release can come after the interpreter has shut down. Taking the lock or
        // touching the count is no longer possible then, so the reference is simply abandoned.
        if (!Py_IsInitialized()) return;
        TGil gil;
        Py_DECREF(object_);
    }
    IInterface* QueryInterface(const InterfaceId& iid) override {
        // Each cast selects the base subobject that matches the requested id. No reference is
        // added here, so the caller has to keep the wrapper alive while it uses the pointer.
        if (iid == IID_IExtensionDispatch) return static_cast<IExtensionDispatch*>(this);
        if (iid == IID_IPythonObject) return static_cast<IPythonObject*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    PyObject* Object() const override { return object_; }

    // Runs a property read, a property write or a method call by name on the Python object. The
    // lock is taken before the try block, so the Python temporaries and the caught error are dealt
    // with while it is held, and Python errors leave as plain exceptions with their text.
    Variant Invoke(const std::string& name, TExtensionInvokeKind kind, const std::vector<Variant>& args) override {
        TGil gil;
        try {
            py::handle self(object_);
            py::str member(name);
            // A write is handled before the test for the member, so it can also create an
            // attribute that the object does not have yet.
            if (kind == TExtensionInvokeKind::PropertyPut) {
                if (args.size() != 1) throw Exception(Format("%s: a property takes one value", {name}));
                self.attr(member) = VariantToPython(args[0]);
                return Variant();
            }
            if (!py::hasattr(self, member)) {
                // An object without a HasMethod of its own answers it by its
                // callable attributes.
                if (name == "HasMethod" && kind == TExtensionInvokeKind::Method && args.size() == 1) {
                    const std::string asked = args[0].AsString();
                    return Variant(py::hasattr(self, asked.c_str()) &&
                                   PyCallable_Check(self.attr(asked.c_str()).ptr()) != 0);
                }
                // A missing member gets its own exception type, which lets a caller tell "no such
                // member" from an error raised inside the Python code.
                throw EExtensionNoMember(name);
            }
            py::object value = self.attr(member);
            if (kind == TExtensionInvokeKind::PropertyGet) return PythonToVariant(value.ptr());
            // Arguments are converted in order into a tuple and then unpacked, so Python sees them
            // as positional arguments. A method that returns None gives a Null variant.
            py::tuple arguments(args.size());
            for (size_t i = 0; i < args.size(); ++i) arguments[i] = VariantToPython(args[i]);
            py::object result = value(*arguments);
            return PythonToVariant(result.ptr());
        } catch (py::error_already_set& e) {
            throw Exception(PendingErrorText(e));
        }
    }

private:
    PyObject* object_;
};

// Whether a part of an id is a Python identifier: a letter or "_" first,
// then letters, digits and joining marks (the Unicode XID properties that
// Python's own rule reads). Checked without the interpreter: an id is
// checked before the engine starts and on threads that hold no lock.
bool IsIdentifierPart(const std::string& part) {
    // Decoding happens only after the UTF-8 check. An empty part is refused here, which is how ids
    // such as "a..B" or ".B" fail.
    if (part.empty() || !text::IsValidUtf8(part)) return false;
    const std::vector<char32_t> points = text::Decode(part);
    for (size_t i = 0; i < points.size(); ++i) {
        const auto c = static_cast<UChar32>(points[i]);
        // XID_Start does not contain the underscore, so it is admitted by hand for the first
        // character; XID_Continue already contains it.
        const bool ok = i == 0 ? (c == '_' || u_hasBinaryProperty(c, UCHAR_XID_START))
                               : u_hasBinaryProperty(c, UCHAR_XID_CONTINUE);
        if (!ok) return false;
    }
    return true;
}

[[noreturn]] void InvalidId(const std::string& id) { throw Exception(Format(Translate("Ungültige ExtensionId %s"), {id})); }

// Checks the id: every dotted part an identifier.
void CheckId(const std::string& id) {
    const size_t dot = id.rfind('.');
    // An id needs at least one dot, because the text before the last dot names the module and the
    // text after it names the class.
    if (dot == std::string::npos) InvalidId(id);
    size_t start = 0;
    // Walks from dot to dot. For "pkg.mod.MyExt" the parts are taken at 0 to 3, 4 to 7 and from 8
    // to the end; finding no further dot marks the last part, which is checked before the loop
    // ends.
    while (true) {
        const size_t next = id.find('.', start);
        const std::string part = id.substr(start, next == std::string::npos ? std::string::npos : next - start);
        if (!IsIdentifierPart(part)) InvalidId(id);
        if (next == std::string::npos) break;
        start = next + 1;
    }
}

py::module_ ImportModule(const std::string& moduleName) {
    // For a dotted name import_module returns the innermost module, so "pkg.mod" gives mod and not
    // pkg. The class lookup relies on that.
    return py::module_::import("importlib").attr("import_module")(py::str(moduleName));
}

// Needs the interpreter lock. A module without the class raises a Python AttributeError, which the
// surrounding Plain call turns into a plain exception.
py::object ExtensionClass(const std::string& id) {
    const std::string moduleName = PyXonExtensions::ExtensionModuleName(id);
    py::module_ module = ImportModule(moduleName);
    return py::getattr(module, py::str(PyXonExtensions::ExtensionClassName(id)));
}

// The extension manager's operations raise plain errors.
template <class Work>
auto Plain(Work&& work) -> decltype(work()) {
    // The order matters: the engine is requested before the lock, because PyGILState_Ensure needs
    // an initialized interpreter, and the lock is declared last so that it is released before the
    // interpreter scope ends. The error text is read inside the lock's scope. Calls may nest: an
    // inner one has already turned its Python error into a plain exception, which passes through
    // the outer one.
    dmPythonU::PythonEngine();
    TInterpreterScope scope(dmPythonU::DataModule());
    TGil gil;
    try {
        return work();
    } catch (py::error_already_set& e) {
        throw Exception(PendingErrorText(e));
    }
}

// ------------------------------------------------------------ the host type

struct TPyXonExtensionHost {
    // The id is held by pointer because Python allocates the host as zeroed memory and runs no C++
    // constructor. It stays null until HostInit has succeeded, and the host owns the string.
    PyObject_HEAD
    std::string* id;
};

std::string HostId(PyObject* self) {
    auto* host = reinterpret_cast<TPyXonExtensionHost*>(self);
    // A host whose initialization never ran, for instance in a subclass that does not call the
    // base __init__, reads as an empty id.
    return host->id ? *host->id : std::string();
}

int HostInit(PyObject* self, PyObject* args, PyObject* kwargs) {
    const char* id = nullptr;
    if (kwargs && PyDict_Size(kwargs) > 0) {
        PyErr_SetString(PyExc_TypeError, "XonExtensionHost() takes no keyword arguments");
        return -1;
    }
    if (!PyArg_ParseTuple(args, "s:XonExtensionHost(extensionId)", &id)) return -1;
    auto* host = reinterpret_cast<TPyXonExtensionHost*>(self);
    try {
        // Python code may call __init__ a second time, so the new string is built before the old
        // one is deleted; if the allocation fails, the host keeps its previous id. The catch keeps
        // C++ exceptions from crossing into the interpreter's C code.
        std::string* text = new std::string(id);
        delete host->id;
        host->id = text;
    } catch (const std::exception&) {
        PyErr_NoMemory();
        return -1;
    }
    return 0;
}

void HostDealloc(PyObject* self) {
    // The type is read first because tp_free releases the object's memory. An instance of a heap
    // type holds a reference to its type, and that reference is dropped last.
    PyTypeObject* type = Py_TYPE(self);
    // The host type itself is not tracked by the garbage collector, but a Python subclass can be,
    // and a tracked object must leave the collector's lists before it is torn down.
    if (PyType_IS_GC(type)) PyObject_GC_UnTrack(self);
    auto* host = reinterpret_cast<TPyXonExtensionHost*>(self);
    delete host->id;
    host->id = nullptr;
    type->tp_free(self);
    Py_DECREF(type);
}

PyObject* HostGetAttr(PyObject* self, PyObject* name) {
    Py_ssize_t length = 0;
    const char* text = PyUnicode_AsUTF8AndSize(name, &length);
    if (!text) return nullptr;
    const std::string attribute(text, static_cast<size_t>(length));
    // The id is matched without regard to case, so ExtensionId and extensionid both work. It is
    // computed here on each access, as it is not an entry in the type's tables.
    if (text::SameText(attribute, "extensionid")) return PyUnicode_FromString(HostId(self).c_str());
    if (attribute == "__members__" || attribute == "__properties__") return Py_BuildValue("[s]", "ExtensionId");
    // Methods are found by the normal lookup. Only an AttributeError is replaced by the host's own
    // wording; other errors pass through unchanged.
    PyObject* result = PyObject_GenericGetAttr(self, name);
    if (!result && PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
        PyErr_Format(PyExc_AttributeError, "Unknown attribute \"%U\"", name);
    }
    return result;
}

int HostSetAttr(PyObject*, PyObject* name, PyObject*) {
    // Python uses the same slot for deleting an attribute, so both assignment and del are refused
    // and the host stays read-only to scripts.
    PyErr_Format(PyExc_AttributeError, "Unknown attribute \"%U\"", name);
    return -1;
}

TQorSession* Session() {
    TQorSession* session = BusinessSession();
    // Rights are checked against a session, so without one the operation stops here instead of
    // passing null to the check.
    if (!session) throw Exception("no session");
    return session;
}

TKernSystem* System() { return TKernSystem::DefaultSystem(); }

// Changes ASCII letters only and leaves the bytes of other UTF-8 characters as they are. It
// supplies the lower-case method names and makes the words in a configuration independent of case.
std::string Lower(const std::string& value) {
    std::string result = value;
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

TProperty* RequireProperty(const std::string& name) {
    TProperty* property = TProperty::PropertyByName(name);
    if (!property) throw EPyAttributeError(Format("keine Property mit Namen %s gefunden", {name}));
    return property;
}

// The value member of a setting.
TKernMember* PropertyValueMember(TProperty* property) {
    // May yield null for a setting without such a member; the callers handle that case, reading by
    // falling back to text and writing by refusing.
    return property->GiveMemberByExpressionName("PropertyValue");
}

PyObject* GetPropertyValue(PyObject* self, PyObject* args) {
    const char* name = nullptr;
    if (!PyArg_ParseTuple(args, "s:XonExtensionHost.GetPropertyValue", &name)) return nullptr;
    (void)self;
    return PyAdapter::Guard([&]() -> PyObject* {
        // The right is checked on the object that GetUserProperty returns, not on the one found by
        // name, since the value is read from the former.
        TProperty* property = RequireProperty(name)->GetUserProperty(false, nullptr);
        if (!property->CheckRight(Session(), kRightRead, "PropertyValue"))
            throw Exception(Format("not allowed to read property %s", {std::string(name)}));
        TKernMember* member = PropertyValueMember(property);
        // release() hands the new reference to the interpreter. A smart object left to its
        // destructor would drop the reference the caller is about to receive.
        if (member) return PyXonKern::ElementToPython(member, false).release().ptr();
        return PyXonKern::PyText(property->GetStringRepresentation(1)).release().ptr();
    });
}

PyObject* SetPropertyValue(PyObject*, PyObject* args) {
    const char* name = nullptr;
    PyObject* value = nullptr;
    if (!PyArg_ParseTuple(args, "sO:XonExtensionHost.SetPropertyValue", &name, &value)) return nullptr;
    return PyAdapter::Guard([&]() -> PyObject* {
        TProperty* property = RequireProperty(name)->GetUserProperty(true, nullptr);
        if (!property->CheckRight(Session(), kRightWrite, "PropertyValue"))
            throw Exception(Format("not allowed to write property %s", {std::string(name)}));
        TKernMember* member = PropertyValueMember(property);
        // The cast also gives null for a null member, so a setting without a value member and one
        // whose member is not a plain attribute get the same error.
        if (!dynamic_cast<TKernAttribute*>(member))
            throw EPyValueError(Format("Wert von Property %s lässt sich nicht setzen", {std::string(name)}));
        TPyKernObjectAdapter::SetMemberValue(member, value, "PropertyValue");
        Py_RETURN_NONE;
    });
}

PyObject* HasProperty(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!PyArg_ParseTuple(args, "s:XonExtensionHost.HasProperty", &name)) return nullptr;
    return PyAdapter::Guard([&]() -> PyObject* { return PyBool_FromLong(TProperty::PropertyByName(name) != nullptr); });
}

// The configuration keys of a setting: checked first, then applied, so that
// a refused value changes nothing.
struct TPropertyConfig {
    // Holds its own reference to the caller's dictionary, so the entries stay alive through Check
    // and Apply.
    py::dict entries;
    // Refuses a caption or group that is not text, and masked on a setting that is not a string
    // property. Other keys with an unsuitable type are not refused; Apply just skips them.
    void Check(TProperty* property) const {
        for (const char* key : {"caption", "group"}) {
            if (entries.contains(key) && !PyUnicode_Check(entries[key].ptr()))
                throw py::type_error(Format("XonExtensionHost: %s muss ein Text sein", {std::string(key)}));
        }
        if (entries.contains("masked") && !dynamic_cast<TStringProperty*>(property))
            throw EPyValueError(Format("masked Eigenschaft nur bei String properties verfügbar. propertyname = %s",
                                       {property->PropertyNameMember()->GetAsString()}));
    }
    // Returns false and leaves the output untouched when the key is missing or is not text, so
    // optional keys need no separate test.
    bool TextOf(const char* key, std::string& value) const {
        if (!entries.contains(key) || !PyUnicode_Check(entries[key].ptr())) return false;
        value = py::cast<std::string>(entries[key]);
        return true;
    }
    void Apply(TProperty* property, const std::string& extensionId) const {
        // The calling extension becomes the owner on each application, even if the dictionary
        // holds nothing but the name.
        property->OwnerMember()->SetAsString(extensionId);
        std::string text;
        if (TextOf("caption", text)) property->PropertyCaptionMember()->SetAsString(text);
        if (TextOf("group", text)) {
            // An unknown group word leaves the group as it was: "Rechnung" is lowered to
            // "rechnung" and stores 3, while "foo" stores nothing.
            static const std::pair<const char*, int32_t> groups[] = {
                {"buchhaltung", 4}, {"allgemein", 0}, {"adressen", 1}, {"projekt", 2},   {"rechnung", 3},
                {"analyse", 5},     {"auftrag", 7},   {"crm", 9},      {"resource", 8}, {"telephony", 10},
                {"invisible", 99}};
            const std::string word = Lower(text);
            for (const auto& [name, code] : groups)
                if (word == name) property->GruppeMember()->SetAsInteger(code);
        }
        // Only a real True or False counts; a number such as 1 is ignored. The static cast is
        // valid because Check has already proved the type for this key, so Apply must not run
        // without it.
        if (entries.contains("masked") && PyBool_Check(entries["masked"].ptr()))
            static_cast<TStringProperty*>(property)->MaskedMember()->SetAsBoolean(entries["masked"].ptr() == Py_True);
        if (TextOf("auswahltyp", text)) {
            static const std::pair<const char*, int32_t> kinds[] = {
                {"extension", 6}, {"object", 1}, {"adresse", 2}, {"ordner", 3}, {"file", 4}, {"path", 5}};
            // Unlike the group, an unknown word here is written as 0 and replaces the earlier
            // choice.
            int32_t code = 0;
            const std::string word = Lower(text);
            for (const auto& [name, kind] : kinds)
                if (word == name) code = kind;
            property->AuswahlTypMember()->SetAsInteger(code);
        }
        if (TextOf("expression", text)) property->ExpressionMember()->SetAsString(text);
        // Runs after "expression" and writes the same member, so the method wins if both keys are
        // given. The id "pkg.mod.MyExt" and the method "Pick" give "pkg.mod.MyExt:Pick".
        if (TextOf("method", text)) property->ExpressionMember()->SetAsString(extensionId + ":" + text);
        if (TextOf("scope", text)) {
            const std::string word = Lower(text);
            if (word == "global") property->ScopeMember()->SetAsInteger(0);
            if (word == "user") property->ScopeMember()->SetAsInteger(1);
            if (word == "machine") property->ScopeMember()->SetAsInteger(2);
        }
        // The list of choices applies only to a selection setting; on other kinds the key is
        // ignored without an error.
        if (auto* choice = dynamic_cast<TAuswahlProperty*>(property); choice && TextOf("auswahlliste", text))
            choice->AuswahllisteMember()->SetAsString(text);
    }
};

PyObject* SetPropertyConfig(PyObject* self, PyObject* args) {
    PyObject* argument = nullptr;
    if (!PyArg_ParseTuple(args, "O:XonExtensionHost.SetPropertyConfig", &argument)) return nullptr;
    return PyAdapter::Guard([&]() -> PyObject* {
        if (!PyDict_Check(argument))
            throw EPyValueError("XonExtensionHost.SetPropertyConfig: argument muss dictionary sein");
        TPropertyConfig config{py::reinterpret_borrow<py::dict>(argument)};
        std::string name;
        if (!config.entries.contains("name")) throw EPyValueError("SetPropertyConfig ohne Namen aufgerufen");
        // The name is turned into text with str() and serves only to find the setting. It is never
        // written back, so a setting cannot be renamed this way.
        name = py::cast<std::string>(py::str(config.entries["name"]));
        TProperty* property = TProperty::PropertyByName(name);
        if (!property) throw EPyAttributeError(Format("keine Property namens %s vorhanden", {name}));
        config.Check(property);
        config.Apply(property, HostId(self));
        Py_RETURN_NONE;
    });
}

PyObject* CreateProperty(PyObject* self, PyObject* args) {
    PyObject* argument = nullptr;
    if (!PyArg_ParseTuple(args, "O:XonExtensionHost.CreateProperty", &argument)) return nullptr;
    return PyAdapter::Guard([&]() -> PyObject* {
        if (!PyDict_Check(argument)) throw EPyValueError("XonExtensionHost.CreateProperty: argument muss dictionary sein");
        TPropertyConfig config{py::reinterpret_borrow<py::dict>(argument)};
        std::string name, type;
        if (!config.TextOf("name", name) || !config.TextOf("type", type))
            throw EPyValueError("XonExtensionHost.CreateProperty: name und type müssen als Text angegeben sein");
        // The right to create, the duplicate name and the type are all tested before the object is
        // made, so these refusals leave nothing to undo.
        if (!TBusinessClassesRoot::CheckCreate(TProperty::StaticClass(), Session()))
            throw Exception(Format("not allowed to create property %s", {name}));
        if (TProperty::PropertyByName(name))
            throw Exception(Format("Eine Property mit Namen %s existiert bereits", {name}));
        // The type word is put in upper case and extended, so "string" asks for the class
        // "STRINGProperty". The ConformsTo test below then rejects a class that exists but is not
        // a kind of setting.
        const std::string className = text::UpperCase(type) + "Property";
        TKernClassRTInfo* settings = System()->GetSystemRTInfo()->FindClassByExpressionName("Property");
        TKernClassRTInfo* info = System()->GetSystemRTInfo()->FindClassByExpressionName(className);
        if (!info || !settings || !info->ConformsTo(settings))
            throw EPyValueError(Format("XonExtensionHost.CreateProperty: unbekannter Property-Typ %s", {type}));
        TKernObject* made = System()->CreateNewObjectByExpressionName(className);
        auto* property = dynamic_cast<TProperty*>(made);
        try {
            if (!property) throw EPyValueError(Format("XonExtensionHost.CreateProperty: unbekannter Property-Typ %s", {type}));
            // The name is set before Check because the error for a misplaced "masked" key quotes
            // it from the setting.
            property->PropertyNameMember()->SetAsString(name);
            config.Check(property);
            config.Apply(property, HostId(self));
        } catch (...) {
            // A setting that could not be configured is not left behind.
            made->Delete();
            throw;
        }
        Py_RETURN_NONE;
    });
}

PyObject* DeleteProperty(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!PyArg_ParseTuple(args, "s:XonExtensionHost.DeleteProperty", &name)) return nullptr;
    return PyAdapter::Guard([&]() -> PyObject* {
        RequireProperty(name)->DeleteEintrag();
        Py_RETURN_NONE;
    });
}

PyObject* SelectFile(PyObject*, PyObject* args) {
    const char *title = nullptr, *directory = nullptr, *fileName = nullptr;
    if (!PyArg_ParseTuple(args, "sss:XonExtensionHost.GetPropertyValue", &title, &directory, &fileName)) return nullptr;
    return PyAdapter::Guard([&]() -> PyObject* {
        // Starts as the suggested file name. If the dialog reports no selection the script
        // receives an empty text, not the suggestion and not None.
        std::string chosen = fileName;
        if (!GetGuiHelper()->SelectFile(title, directory, chosen, fileName)) chosen.clear();
        return PyXonKern::PyText(chosen).release().ptr();
    });
}

PyObject* LogText(PyObject* self, PyObject* args) {
    const char* text = nullptr;
    if (!PyArg_ParseTuple(args, "s:XonExtensionHost.LogText", &text)) return nullptr;
    return PyAdapter::Guard([&]() -> PyObject* {
        ExtensionManager::LogFromExtension(HostId(self), text);
        Py_RETURN_NONE;
    });
}

// Collects the objects of a class into a list of its own before the caller works on them. An
// unknown class name gives an empty list, and null entries are left out.
std::vector<TKernObject*> ObjectsOf(const std::string& className) {
    std::vector<TKernObject*> objects;
    TKernClass* extent = System()->FindClassByExpressionName(className);
    if (!extent) return objects;
    const int count = extent->GetCount();
    for (int i = 0; i < count; ++i)
        if (TKernObject* object = extent->GetKernObject(i)) objects.push_back(object);
    return objects;
}

PyObject* SetSteuerCodes(PyObject*, PyObject* args) {
    const char *normal = nullptr, *keine = nullptr, *exportCode = nullptr;
    if (!PyArg_ParseTuple(args, "sss:XonExtensionHost.SetSteuerCodes", &normal, &keine, &exportCode)) return nullptr;
    return PyAdapter::Guard([&]() -> PyObject* {
        std::vector<std::pair<TMWSTTyp*, std::string>> changes;
        for (TKernObject* object : ObjectsOf("MWSTTyp")) {
            auto* vat = dynamic_cast<TMWSTTyp*>(object);
            // Inactive VAT types keep their code.
            if (!vat || !vat->AktivMember()->GetAsBoolean()) continue;
            const std::string name = vat->BezeichnungMember()->GetAsString();
            std::string code;
            // Names must match exactly, and an empty code means no change. With ("N1", "", "X1"),
            // "Normalsatz" becomes N1, "Exportsatz" becomes X1 and "Keine" is left alone.
            if (name == "Normalsatz") code = normal;
            else if (name == "Exportsatz") code = exportCode;
            else if (name == "Keine") code = keine;
            if (!code.empty()) changes.emplace_back(vat, code);
        }
        // Every change is allowed before the first is made.
        for (const auto& [vat, code] : changes)
            if (!vat->CheckRight(Session(), kRightWrite, "Code"))
                throw Exception(Format("not allowed to change the VAT code of %s", {vat->BezeichnungMember()->GetAsString()}));
        for (const auto& [vat, code] : changes) vat->CodeMember()->SetAsString(code);
        Py_RETURN_NONE;
    });
}

PyObject* CreateScript(PyObject*, PyObject* args) {
    const char *id = nullptr, *name = nullptr, *classes = nullptr, *text = nullptr;
    int onObjects = 0, onContainers = 0;
    if (!PyArg_ParseTuple(args, "sssbbs:XonExtensionHost.CreateScript", &id, &name, &classes, &onObjects, &onContainers,
                          &text))
        return nullptr;
    return PyAdapter::Guard([&]() -> PyObject* {
        // An id that already exists ends the call quietly without touching the stored entry, so an
        // extension can ask for its scripts repeatedly without making duplicates or overwriting
        // changes.
        if (TBusinessClassesRoot::GetByAttr(TScriptEintrag::StaticClass(), "EintragId", id)) Py_RETURN_NONE;
        if (!TBusinessClassesRoot::CheckCreate(TScriptEintrag::StaticClass(), Session()))
            throw Exception(Format("not allowed to create script %s", {std::string(id)}));
        auto* script = dynamic_cast<TScriptEintrag*>(System()->CreateNewObjectByExpressionName("ScriptEintrag"));
        if (!script) throw Exception("CreateScript: no script entry class");
        try {
            script->EintragIDMember()->SetAsString(id);
            script->BezeichnungMember()->SetAsString(name);
            script->KlassenMember()->SetStringRepresentation(1, classes);
            script->ObjectScriptMember()->SetAsBoolean(onObjects != 0);
            script->ContainerScriptMember()->SetAsBoolean(onContainers != 0);
            script->ScriptTextMember()->SetStringRepresentation(1, text);
        } catch (...) {
            // A script that was only partly filled in is removed before the error goes on to the
            // caller.
            script->Delete();
            throw;
        }
        Py_RETURN_NONE;
    });
}

PyObject* DeleteScript(PyObject*, PyObject* args) {
    const char* id = nullptr;
    if (!PyArg_ParseTuple(args, "s:XonExtensionHost.DeleteScript", &id)) return nullptr;
    return PyAdapter::Guard([&]() -> PyObject* {
        // An unknown id is no error here, in contrast to DeleteProperty, which raises one for an
        // unknown name.
        if (auto* script = dynamic_cast<TScriptEintrag*>(TBusinessClassesRoot::GetByAttr(TScriptEintrag::StaticClass(), "EintragId", id)))
            script->DeleteEintrag();
        Py_RETURN_NONE;
    });
}

struct THostMethod {
    const char* name;
    PyCFunction function;
    const char* doc;
};

// One row per method is enough: MakeHostType registers each under this name and under its
// lower-case form. All rows are registered as METH_VARARGS, so a function receives the host and a
// tuple of positional arguments.
const THostMethod kHostMethods[] = {
    {"GetPropertyValue", &GetPropertyValue, "XonExtensionHost.GetPropertyValue(name) -> value"},
    {"SetPropertyValue", &SetPropertyValue, "XonExtensionHost.SetPropertyValue(name, value) -> None"},
    {"HasProperty", &HasProperty, "XonExtensionHost.HasProperty(name) -> boolean"},
    {"CreateProperty", &CreateProperty, "XonExtensionHost.CreatePropertyProperty(Dictionary) -> None"},
    {"SetPropertyConfig", &SetPropertyConfig, "XonExtensionHost.SetPropertyConfig(Dictionary) -> None"},
    {"DeleteProperty", &DeleteProperty, "XonExtensionHost.DeleteProperty(name) -> None"},
    {"SelectFromList", &PyXonApp::SelectFromList,
     "XonExtensionHost.SelectFromList(caption, text, col1caption, col2caption, default, list) -> string"},
    {"SelectFile", &SelectFile, "XonExtensionHost.SelectFile(directory, filename) -> string"},
    {"LogText", &LogText, "XonExtensionHost.LogText(text) -> None"},
    {"SetSteuerCodes", &SetSteuerCodes, "XonExtensionHost.SetSteuerCodes(steuerNormal, steuerKeine, steuerExport) -> None"},
    {"CreateScript", &CreateScript,
     "XonExtensionHost.CreateScript(id, bezeichn, klassen, onObjects, onContainers, text) -> None"},
    {"DeleteScript", &DeleteScript, "XonExtensionHost.DeleteScript(id) -> None"},
};

// The method table and the names it points to: made once, kept for the life
// of the interpreter.
struct THostTypeData {
    // Owns the characters that the method table points to, so it must not change once the table
    // has been built.
    std::vector<std::string> names;
    // The type's method descriptors keep pointing into this array, so it must neither grow nor be
    // freed while the type exists.
    std::vector<PyMethodDef> methods;
    // The reference from creating the type is kept here, so a later initialization of the module
    // uses the same type again.
    PyObject* type = nullptr;
    bool registered = false;
};
constinit ProcessValue<THostTypeData> hostType{"automation.XonExtensionHostType", kKeptOnReset};

PyObject* MakeHostType() {
    THostTypeData& data = *hostType;
    data.names.reserve(2 * std::size(kHostMethods));
    for (const THostMethod& method : kHostMethods) {
        data.names.emplace_back(method.name);
        data.names.emplace_back(Lower(method.name));
    }
    // Pointers are taken only after every name has been added, because a growing vector moves its
    // strings and short strings carry their characters with them. Each row uses two neighbouring
    // names: row 2, HasProperty, takes names[4] "HasProperty" and names[5] "hasproperty". The 12
    // rows thus give 24 entries.
    size_t i = 0;
    for (const THostMethod& method : kHostMethods) {
        for (int copy = 0; copy < 2; ++copy)
            data.methods.push_back(PyMethodDef{data.names[i++].c_str(), method.function, METH_VARARGS, method.doc});
    }
    // The all-null entry marks the end of the table, since Python receives no length.
    data.methods.push_back(PyMethodDef{nullptr, nullptr, 0, nullptr});
    static const char kDoc[] = "Extensionhost Objekt. Bildet Schnittstelle zu einem Extensionobjekt in Python";
    PyType_Slot slots[] = {
        {Py_tp_new, reinterpret_cast<void*>(&PyType_GenericNew)},
        {Py_tp_init, reinterpret_cast<void*>(&HostInit)},
        {Py_tp_dealloc, reinterpret_cast<void*>(&HostDealloc)},
        {Py_tp_getattro, reinterpret_cast<void*>(&HostGetAttr)},
        {Py_tp_setattro, reinterpret_cast<void*>(&HostSetAttr)},
        {Py_tp_methods, data.methods.data()},
        {Py_tp_doc, const_cast<char*>(kDoc)},
        {0, nullptr},
    };
    PyType_Spec spec{};
    spec.name = "xonextensions.XonExtensionHost";
    spec.basicsize = static_cast<int>(sizeof(TPyXonExtensionHost));
    // BASETYPE allows Python code to derive its own classes from the host.
    spec.flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    spec.slots = slots;
    PyObject* type = PyType_FromSpec(&spec);
    if (!type) throw py::error_already_set();
    data.type = type;
    return type;
}

// GetExtension(id): the Python object of the extension, or None.
PyObject* GetExtension(PyObject*, PyObject* args) {
    const char* id = nullptr;
    if (!PyArg_ParseTuple(args, "s:GetExtension(id) -> obj", &id)) return nullptr;
    return PyAdapter::Guard([&]() -> PyObject* {
        const Variant object = ExtensionManager::ActivateExtension(id);
        // The pointer is borrowed from the variant, which ends with this block, so Python gets a
        // new reference. An activated extension that is not a Python object gives None.
        if (PyObject* python = PythonObjectOf(object)) return Py_NewRef(python);
        Py_RETURN_NONE;
    });
}

PyMethodDef kModuleMethods[] = {
    {"GetExtension", &GetExtension, METH_VARARGS, "Referenz auf Python extension zurückgeben"},
    {"getextension", &GetExtension, METH_VARARGS, "Referenz auf Python extension zurückgeben"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// ------------------------------------------------------------ the operations

std::string PyXonExtensions::ExtensionModuleName(const std::string& id) {
    // Checking the id first ensures that a dot exists. "pkg.mod.MyExt" gives "pkg.mod" here and
    // "MyExt" from ExtensionClassName.
    CheckId(id);
    return id.substr(0, id.rfind('.'));
}

std::string PyXonExtensions::ExtensionClassName(const std::string& id) {
    CheckId(id);
    return id.substr(id.rfind('.') + 1);
}

void PyXonExtensions::ImportExtensionModule(const std::string& id) {
    // The id is checked outside Plain, so a malformed one is refused before the engine is
    // requested.
    const std::string moduleName = ExtensionModuleName(id);
    Plain([&] {
        // Imported ahead of the extension's own module, so a failure of the host interface shows
        // before any extension code has run.
        py::module_::import("xonextensions");
        ImportModule(moduleName);
        const std::string top = moduleName.substr(0, moduleName.find('.'));
        // Binds the top package in __main__, as an import statement there would. After loading
        // "pkg.mod.MyExt", code running in __main__ can write pkg.mod without importing it.
        py::module_::import("__main__").attr(py::str(top)) = py::module_::import("sys").attr("modules")[py::str(top)];
    });
}

std::vector<std::string> PyXonExtensions::GetExtensionClasses(const std::string& moduleName, const std::string& folder) {
    std::vector<std::string> ids;
    try {
        Plain([&] {
            // The folder has to be on the search path before the import below, or a module that
            // lives only there would not be found.
            if (!folder.empty()) dmPythonU::AddToSysPath(folder);
            // CheckId expects a class part, so one is appended: "pkg.mod" is checked as
            // "pkg.mod.XonExtensionClasses". A bad name throws and ends as an empty list.
            CheckId(moduleName + ".XonExtensionClasses");
            py::module_ module = ImportModule(moduleName);
            if (!py::hasattr(module, "XonExtensionClasses")) return;
            for (py::handle cls : module.attr("XonExtensionClasses")) {
                // The id is built from the module that defines the class, not the one that lists
                // it. A class from pkg.impl listed in pkg.mod is reported as "pkg.impl.MyExt".
                ids.push_back(py::cast<std::string>(py::str(cls.attr("__module__"))) + "." +
                              py::cast<std::string>(py::str(cls.attr("__qualname__"))));
            }
        });
    } catch (const std::exception&) {
        // A failure halfway through the list discards the ids already collected, so the caller
        // gets either the full list or none.
        ids.clear();
    }
    return ids;
}

TPythonClassInfo PyXonExtensions::GetExtensionClassInfo(const std::string& id) {
    return Plain([&] {
        ImportExtensionModule(id);
        py::object cls = ExtensionClass(id);
        TPythonClassInfo info;
        info.Category = py::cast<std::string>(py::str(cls.attr("__category__")));
        info.Description = py::cast<std::string>(py::str(cls.attr("__doc__")));
        // The version is optional: an error while reading it leaves it empty. The category and the
        // description are read outside this try, so an error there fails the whole call.
        try {
            info.Version = py::cast<std::string>(py::str(cls.attr("__version__")));
        } catch (py::error_already_set&) {
            info.Version.clear();
        }
        return info;
    });
}

Variant PyXonExtensions::CreateExtensionObject(const std::string& id) {
    ExtensionClassName(id);  // the id is checked before anything is imported
    return Plain([&] {
        ImportExtensionModule(id);
        py::object cls = ExtensionClass(id);
        // The host type is made when the module xonextensions is initialized; without it no host
        // can be built for the extension.
        if (!hostType->type) throw Exception("the module xonextensions is not registered");
        // Calling the type runs HostInit with the id. The extension class is then called with this
        // host as its only argument, so its constructor must accept one.
        py::object host = py::reinterpret_borrow<py::object>(hostType->type)(py::str(id));
        py::object object = cls(host);
        return PythonObjectVariant(object);
    });
}

void PyXonExtensions::UnloadExtensionModule(const std::string& moduleName) {
    if (!Py_IsInitialized()) return;
    try {
        TGil gil;
        // Removes only the entry with this exact name, so the next import runs the module's code
        // again, while existing objects keep using the old classes. The None default makes an
        // absent module no error, and other failures are swallowed so that unloading never throws.
        py::module_::import("sys").attr("modules").attr("pop")(py::str(moduleName), py::none());
    } catch (const std::exception&) {
    }
}

// ------------------------------------------------------------ registration

void CreateXonExtensionsModule() {
    // The flag is set before registering, so repeated calls do not register the module a second
    // time.
    if (hostType->registered) return;
    hostType->registered = true;
    RegisterPythonModule("xonextensions", [](py::module_& module) {
        module.doc() = "Interface module to host application fuer Exensions in Python. ";
        for (PyMethodDef* def = kModuleMethods; def->ml_name; ++def) {
            // Python keeps the pointer to the table entry, which is why the table is static data
            // and not a local.
            PyObject* function = PyCFunction_NewEx(def, nullptr, module.ptr());
            if (!function) throw py::error_already_set();
            module.add_object(def->ml_name, py::reinterpret_steal<py::object>(function));
        }
        // Reuses the type if the module is initialized again. Making a second one would append to
        // the name and method arrays that the first type still points into.
        PyObject* type = hostType->type ? hostType->type : MakeHostType();
        module.add_object("XonExtensionHost", py::reinterpret_borrow<py::object>(type));
    });
}

void InstallPythonExtensionHooks() {
    TExtensionAutomationHooks hooks;
    hooks.GetExtensionClasses = [](const std::string& moduleName, const std::string& folder) {
        return PyXonExtensions::GetExtensionClasses(moduleName, folder);
    };
    hooks.GetExtensionClassInfo = &PyXonExtensions::GetExtensionClassInfo;
    hooks.CreateExtensionObject = &PyXonExtensions::CreateExtensionObject;
    hooks.UnloadExtensionModule = &PyXonExtensions::UnloadExtensionModule;
    hooks.ExtensionProperties = [] { return Variant(InterfacePtr<IInterface>(GetExtensionProperties())); };
    hooks.ElementToVariant = [](TKernObject* object) -> Variant {
        // A null object becomes an empty variant without needing the interpreter at all.
        if (!object) return Variant();
        TInterpreterScope scope(dmPythonU::DataModule());
        TGil gil;
        return PythonObjectVariant(PyAdapterFactory().GetAdapter(object));
    };
    SetExtensionAutomationHooks(std::move(hooks));
}

// ------------------------------------------------------------ values

Variant PythonObjectVariant(py::handle object) {
    // The lock must be held, because the wrapper's constructor takes its reference without it.
    // That reference belongs to the wrapper, so the caller may drop its own afterwards.
    return Variant(InterfacePtr<IInterface>(static_cast<IExtensionDispatch*>(new TPyObjectDispatch(object.ptr()))));
}

// Gives back the Python object behind a variant, or null if the variant holds no interface, a null
// one or an object that is not a Python wrapper. The pointer is borrowed and depends on the
// variant staying alive.
PyObject* PythonObjectOf(const Variant& value) {
    if (value.Kind() != VarKind::Interface) return nullptr;
    InterfacePtr<IInterface> object = value.AsInterface();
    if (!object) return nullptr;
    auto* python = dynamic_cast<IPythonObject*>(object->QueryInterface(IID_IPythonObject));
    return python ? python->Object() : nullptr;
}

Variant PythonToVariant(PyObject* value) {
    if (!value || value == Py_None) return Variant::Null();
    // Must come before the integer test: bool is a subclass of int in Python, so True would
    // otherwise arrive as the number 1.
    if (PyBool_Check(value)) return Variant(value == Py_True);
    if (PyLong_Check(value)) {
        int overflow = 0;
        const long long number = PyLong_AsLongLongAndOverflow(value, &overflow);
        if (overflow != 0) throw EPyValueError("integer value out of range");
        // -1 is both a valid value and the error mark, so only a pending Python error makes it a
        // failure.
        if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
        // The smallest fitting type is chosen: 2147483647 stays 32-bit, 2147483648 becomes 64-bit,
        // and a value beyond 64 bits has already been refused above.
        if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())
            return Variant(static_cast<int32_t>(number));
        return Variant(static_cast<int64_t>(number));
    }
    if (PyFloat_Check(value)) return Variant(PyFloat_AsDouble(value));
    if (PyUnicode_Check(value)) return Variant(PyXonKern::TextOf(value));
    py::module_ decimal = py::module_::import("decimal");
    if (PyObject_IsInstance(value, decimal.attr("Decimal").ptr()) == 1) {
        // Currency is an integer count of ten-thousandths. Decimal("1.23456") becomes 12345.6 and
        // rounds to 12346; a tie goes to the even neighbour, so 0.00005 becomes 0 and 0.00015
        // becomes 2.
        py::object scaled = py::reinterpret_borrow<py::object>(value).attr("scaleb")(4).attr("to_integral_value")(
            decimal.attr("ROUND_HALF_EVEN"));
        int overflow = 0;
        const long long number = PyLong_AsLongLongAndOverflow(py::int_(scaled).ptr(), &overflow);
        if (overflow != 0) throw EPyValueError("Currency overflow");
        return Variant(Currency::FromScaled(number));
    }
    double dateTime = 0;
    if (PyXonKern::PythonToDateTime(value, dateTime)) return Variant::FromDateTime(dateTime);
    // Anything without a value form of its own, such as a list or a class instance, is passed by
    // reference as a late-bound object.
    return PythonObjectVariant(value);
}

py::object VariantToPython(const Variant& value) {
    switch (value.Kind()) {
        case VarKind::Empty:
        // Empty and Null both become None, and None comes back as Null, so the difference between
        // them does not survive a round trip.
        case VarKind::Null: return py::none();
        case VarKind::Boolean: return py::bool_(value.AsBoolean());
        case VarKind::Int32:
        case VarKind::Int64:
        case VarKind::UInt32: return py::int_(value.AsInt64());
        case VarKind::Double: return py::float_(value.AsDouble());
        case VarKind::Currency:
            // The reverse of the scaling in PythonToVariant: 12346 becomes Decimal("1.2346")
            // exactly, with no detour through a float.
            return py::module_::import("decimal").attr("Decimal")(value.AsCurrency().Scaled).attr("scaleb")(-4);
        case VarKind::DateTime: return PyXonKern::DateTimeToPython(value.AsDateTime());
        case VarKind::String: return PyXonKern::PyText(value.AsString());
        case VarKind::Interface:
            // A wrapped Python object is unwrapped, so Python gets back the very object it handed
            // out and not a wrapper around it. Borrowing adds the reference that the result needs.
            if (PyObject* python = PythonObjectOf(value)) return py::reinterpret_borrow<py::object>(python);
            throw EPyValueError("an object of a library cannot be handed to Python");
    }
    return py::none();
}

}  // namespace kalmor
