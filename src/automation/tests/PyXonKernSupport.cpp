/*
 * Sets up and takes down what the wrapper tests share, and runs their Python code. SetUp logs an
 * active user in, allows the rights, starts the engine and only then makes the namespace. Exec and
 * Eval use that one dictionary as globals and locals, so a name bound by one call is there for the
 * next.
 */
#include "automation/tests/PyXonKernSupport.h"

#include <pybind11/eval.h>

#include "automation/python/PyAdapter.h"
#include "automation/python/dmPython.h"
#include "automation/tests/PyTestSupport.h"
#include "base/Text.h"

namespace py = pybind11;

namespace kalmor::test {

void XonKernSpace::SetUp() {
    space = std::make_unique<SystemSpace>(AnsweredUserInstaller());
    user = space->New<TProjektbearbeiter>("Projektbearbeiter");
    user->AktivMember()->SetAsBoolean(true);
    space->Session()->SetLoginObject(user);
    Refuse(0, "");
    dmPythonU::PythonEngine();
    UseProgramAdapterTypes();
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    scope_ = scope.release().ptr();
}

void XonKernSpace::TearDown() {
    // The namespace holds wrappers of business objects: it goes while the interpreter still runs,
    // and the space goes last.
    Py_CLEAR(scope_);
    dmPythonU::FreeDataModule();
    space.reset();
}

void XonKernSpace::Refuse(int right, const std::string& memberName) {
    // Replaces the previous answer, so only the latest refusal holds. Member names are compared
    // without regard to case.
    SetAnsweredRights([right, memberName](TProjektbearbeiter*, int kind, TClass, TKernObject*,
                                          const std::string& member, bool) {
        if (kind == right && text::SameText(member, memberName)) return false;
        return kind <= 7;
    });
}

void XonKernSpace::Exec(const std::string& code) {
    py::dict scope = Scope();
    py::exec(code, scope, scope);
}

std::string XonKernSpace::ErrorOf(const std::string& code) {
    try {
        Exec(code);
    } catch (py::error_already_set& e) {
        return e.type().attr("__name__").cast<std::string>() + ": " + py::str(e.value()).cast<std::string>();
    }
    return "(no error)";
}

py::object XonKernSpace::Eval(const std::string& expression) {
    py::dict scope = Scope();
    return py::eval(expression, scope, scope);
}

void XonKernSpace::Bind(const std::string& name, TObject* object) {
    Scope()[name.c_str()] = PyAdapterFactory().GetAdapter(object);
}

}  // namespace kalmor::test
