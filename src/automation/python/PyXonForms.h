#pragma once
// The module xonforms. There are no desktop forms on this platform yet, so
// the module is the dummy that has no functions (doc "Dummy xonforms module
// (for cloud client)"): scripts get no currentform, and WrapForm answers
// None.
#include <pybind11/pybind11.h>

namespace kalmor {

class TObject;

// Registers the module xonforms with the engine (once per process).
void CreatePyFormsModule();

namespace PyForms {
// The window wrapped for Python; None while the dummy module is in use.
pybind11::object WrapForm(TObject* form, bool owned);
}  // namespace PyForms

}  // namespace kalmor
