/*
 * Wraps business objects in a small Python type for the engine's tests and prepares the space
 * those tests run in. The factory's registrations are shared state with two snapshots, the
 * program's and the tests', and the last switch decides which one serves the classes. The
 * fixture's set-up logs in, installs the GUI helper, switches to the test types and then listens
 * to Python's output, which Run() clears before a script and returns after it. Restricted mode
 * swaps the data module and so attaches the listener again.
 */
#include "automation/tests/PyTestSupport.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <pybind11/eval.h>

#include "business/common/glbProjekt.h"
#include "foundation/xonErrors.h"
#include "foundation/xonIniFile.h"
#include "kern/KernList.h"
#include "kerncore/KernExceptions.h"
#include "ocl/KernOclError.h"

namespace py = pybind11;

namespace kalmor::test {

namespace {

PyObject* Text(PyObject* self, PyObject*) {
    return PyAdapter::RunMethod<TTestAdapter>(self, "testadapter.text", [](TTestAdapter& adapter) {
        return PyUnicode_FromString(adapter.GetAdaptedObject()->ClassName().c_str());
    });
}

// Throws the program error of the kind asked for, so that a test can see which Python exception
// comes out of RunMethod; an unlisted kind returns None.
PyObject* Fail(PyObject* self, PyObject* args) {
    return PyAdapter::RunMethod<TTestAdapter>(self, "testadapter.fail", [args](TTestAdapter&) -> PyObject* {
        const char* kind = nullptr;
        // A failed parse has already set Python's error, so the exception just has to leave the
        // C++ code.
        if (!PyArg_ParseTuple(args, "s", &kind)) throw ELeaveToPythonException();
        const std::string k = kind;
        if (k == "right") throw ExonMemberRightError(nullptr, "Get", nullptr, "Name");
        if (k == "readcheck") throw EXonReadCheckException("read-access check failed.", "Projekt");
        if (k == "ocl") throw EKernOCLError("Unknown identifier: x");
        if (k == "attribute") throw EPyAttributeError("no such member");
        if (k == "value") throw EPyValueError("bad value");
        if (k == "unicode") throw EPyUnicodeError("bad text");
        if (k == "index") throw EPyIndexError("index 7 out of range");
        if (k == "kern") throw EKern("object space error");
        if (k == "pending") {
            PyErr_SetString(PyExc_KeyError, "pending key");
            throw ELeaveToPythonException();
        }
        return Py_NewRef(Py_None);
    });
}

PyMethodDef MethodDef(const char* name, PyCFunction function, int flags) {
    return PyMethodDef{name, function, flags, nullptr};
}

}  // namespace

void TTestAdapter::SetupType(TPyTypeSetup& setup) {
    TPyAdapter::SetupType(setup);
    setup.methods.push_back(MethodDef("text", &Text, METH_NOARGS));
    setup.methods.push_back(MethodDef("fail", &Fail, METH_VARARGS));
}

PyObject* TTestAdapter::GetAttrEx(std::string_view name, bool& handled) {
    if (name != "name") return TPyAdapter::GetAttrEx(name, handled);
    PyAdapter::CheckMainThread("testadapter.getattr(", name);
    handled = true;
    return PyUnicode_FromString(GetAdaptedObject()->ClassName().c_str());
}

// An accepted value ends up as text in lastSet; a value that pybind11 cannot cast to a string
// throws before lastSet changes.
int TTestAdapter::SetAttrEx(std::string_view name, PyObject* value, bool& handled) {
    if (name != "name") return TPyAdapter::SetAttrEx(name, value, handled);
    handled = true;
    lastSet = py::cast<std::string>(py::handle(value));
    return 0;
}

namespace {
struct TTypeSets {
    bool made = false;
    TPyAdapterFactory::TRegistrations program;
    TPyAdapterFactory::TRegistrations test;
};
TTypeSets& TypeSets() {
    static TTypeSets sets;
    return sets;
}
}  // namespace

void EnsureTestAdapterTypes() {
    TTypeSets& sets = TypeSets();
    TPyAdapterFactory& factory = PyAdapterFactory();
    if (!sets.made) {
        dmPythonU::PythonEngine();
        sets.program = factory.Registrations();
        // Emptied so that the snapshot taken after the registrations holds the four test types
        // alone.
        factory.SetRegistrations({});
        py::module_ module = py::reinterpret_steal<py::module_>(PyModule_New("kalmortest"));
        // The entry in sys.modules lets scripts import the module although it has no file.
        py::module_::import("sys").attr("modules")["kalmortest"] = module;
        RegisterAdapterType<TTestAdapter>(module, TKernObject::StaticClass(), "TestObjectAdapter", factory);
        RegisterAdapterType<TTestAdapter>(module, TProjekt::StaticClass(), "TestProjektAdapter", factory);
        RegisterAdapterType<TTestAdapter>(module, TProbe::StaticClass(), "TestProbeAdapter", factory);
        RegisterAdapterType<TTestAdapter>(module, TKernObjectList::StaticClass(), "TestListAdapter", factory);
        sets.test = factory.Registrations();
        sets.made = true;
    }
    // Runs on every call, so a test that calls this after another one used the program's types
    // gets the test types back.
    factory.SetRegistrations(sets.test);
}

void UseProgramAdapterTypes() {
    EnsureTestAdapterTypes();
    PyAdapterFactory().SetRegistrations(TypeSets().program);
}

void PythonSpace::SetUp() {
    LoggedInSpace::SetUp();
    auto helper = InterfacePtr<TCurrentObjectGui>(new TCurrentObjectGui);
    gui = helper.get();
    SetGuiHelper(InterfacePtr<IGuiHelper>(helper.get()));
    EnsureTestAdapterTypes();
    dmPythonU::PythonEngine().SetOutputListener([this](const std::string& text, bool) { output += text; });
}

void PythonSpace::TearDown() {
    dmPythonU::FreeDataModule();
    if (!iniFile.empty()) {
        SetIniFileName("");
        std::filesystem::remove(iniFile);
    }
    LoggedInSpace::TearDown();
}

std::string PythonSpace::Run(const std::string& body, TObject* argObject) {
    output.clear();
    dmPythonU::RunScript("#\n" + body, argObject, nullptr, "", "");
    return output;
}

// One dict serves as globals and locals, so functions and lambdas defined in the code see its
// names, and later calls with the same dict find them again.
void PythonSpace::Exec(const std::string& code, py::dict& scope) {
    py::exec(code, scope, scope);
}

TKernObject* PythonSpace::NewScript(const std::string& name, const std::string& text) {
    auto* entry = space_->New<TScriptEintrag>("ScriptEintrag");
    entry->BezeichnungMember()->SetAsString(name);
    entry->ScriptTextMember()->SetStringRepresentation(1, text);
    return entry;
}

void PythonSpace::UseRestrictedMode() {
    // The process id keeps test processes that run side by side from sharing a file.
    iniFile = (std::filesystem::temp_directory_path() / ("kalmor-python-" + std::to_string(::getpid()) + ".ini"))
                  .string();
    std::ofstream(iniFile) << "[CloudServer]\nRestrict Scripting=True\n";
    SetIniFileName(iniFile);
    glbProjekt::ApplicationMode() = 1;
    // Freed after the settings have changed, so that DataModule() below starts afresh under them.
    dmPythonU::FreeDataModule();
    ASSERT_TRUE(dmPythonU::DataModule().GetRestricted());
    dmPythonU::PythonEngine().SetOutputListener([this](const std::string& text, bool) { output += text; });
}

}  // namespace kalmor::test
