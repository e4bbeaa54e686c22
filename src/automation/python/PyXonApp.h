#pragma once
// The module xonapp: how every script reaches the program (docs/Python.md,
// "The module xonapp"). Its functions create, find and fetch business
// objects, evaluate expressions, prepare SQL fragments, save, switch the
// system context and the event scripts, run XML requests (PyXonApp.cpp);
// ask the user through the GUI helper, run reports, open files, compute
// dates and minutes, read and write settings and ini values, log, and draw
// invoice numbers and resource plans (PyXonAppSystem.cpp).
//
// Every function runs in one frame: the main-thread check where the
// function touches the object space ("Calling Kalmor API (xonapp.<name>)
// from thread is not allowed"), Python's argument parser (its TypeError
// unchanged), the work, and program errors as Python exceptions (refused
// rights and read checks xonkern.AccessDeniedError, expression errors
// xonkern.OclError, ValueError, AttributeError, IndexError, else
// RuntimeError). A function without a result answers None.
//
// The system context and the events switch: a script may raise them only
// where the program allows elevation (super-user mode, a script run with
// extended rights). What the scripts raised they give back, never more: an
// end or enable without a begin or disable of the scripts is a no-op with a
// warning in the log, and no counter goes below 0.
#include <pybind11/pybind11.h>

#include <vector>

#include "automation/python/PyAdapter.h"
#include "base/Variant.h"

namespace kalmor {

// Fills the module xonapp: its doc string and every function in the order
// of registration (the engine's set-up calls it when it makes the module).
void RegisterXonAppFunctions(pybind11::module_& xonapp);

namespace PyXonApp {

// A date-time value and whether it came as a date-time (else as a date).
struct TPyDate {
    TDateTime Value = 0;
    bool IsDateTime = false;
};
// A datetime (its time to the millisecond) or a date (midnight); ValueError
// "date or datetime value expected" for anything else.
TPyDate PyToDateTime(PyObject* value);
// A xontypes.date of the value's day, or a datetime.datetime.
pybind11::object DateTimeToPy(const TPyDate& value);

// The functions of the second half, appended in their order of
// registration (PyXonAppSystem.cpp).
void AddSystemFunctions(std::vector<PyMethodDef>& table);

// The two-column list dialog through the GUI helper (xonapp and the
// extension host).
PyObject* SelectFromList(PyObject* self, PyObject* args);

// The frame of a function: the main-thread check with the tag (none: no
// check), the work, a program error as the pending Python exception.
template <class Work>
PyObject* Run(const char* tag, Work&& work) noexcept {
    return PyAdapter::Guard([&]() -> PyObject* {
        if (tag) PyAdapter::CheckMainThread(tag);
        return work();
    });
}

}  // namespace PyXonApp
}  // namespace kalmor
