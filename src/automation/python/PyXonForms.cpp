/*
 * Registers the module xonforms with the Python engine once per process, with nothing in it but
 * its doc text, and answers None whenever a window should be wrapped.
 */
#include "automation/python/PyXonForms.h"

#include "automation/python/dmPython.h"
#include "base/ProcessValue.h"

namespace py = pybind11;

namespace kalmor {

namespace {
constinit ProcessValue<bool> registered{"automation.XonFormsRegistered", kKeptOnReset};
}  // namespace

void CreatePyFormsModule() {
    if (*registered) return;
    *registered = true;
    RegisterPythonModule("xonforms", [](py::module_& module) { module.doc() = "Dummy xonforms module (for cloud client)"; });
}

py::object PyForms::WrapForm(TObject*, bool) { return py::none(); }

}  // namespace kalmor
