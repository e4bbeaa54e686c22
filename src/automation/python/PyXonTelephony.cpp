/*
 * Binds Python functions to the telephony line that the desktop installs. Each function looks up
 * its callback in the shared line value when it is called, so a line installed or replaced after
 * registration takes effect at once. Errors pass through PyAdapter::GuardBound on their way to
 * Python.
 */
#include "automation/python/PyXonTelephony.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "automation/python/PyAdapter.h"
#include "automation/python/dmPython.h"
#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "foundation/TranslationManager.h"

namespace py = pybind11;

namespace kalmor {

namespace {

// Until SetTelephonyLine runs, every callback in it is empty.
constinit ProcessValue<TTelephonyLine> line{"automation.TelephonyLine"};
// Kept when the line is reset, because the module must not be registered a second time.
constinit ProcessValue<bool> registered{"automation.XonTelephonyRegistered", kKeptOnReset};

// Calling an empty std::function would throw std::bad_function_call, so the missing callback is
// reported in readable words instead. Callbacks are checked one by one: a line without Dial can
// still answer DeviceNames.
template <class F>
const F& Need(const F& function) {
    if (!function) throw Exception(Translate("Keine Telefonie-Leitung vorhanden."));
    return function;
}


}  // namespace

// Replaces the whole line, so a callback left empty in the new one is gone even if the old one had
// it.
void SetTelephonyLine(TTelephonyLine telephonyLine) { *line = std::move(telephonyLine); }

void CreateXonTelephonyModule() {
    if (*registered) return;
    *registered = true;
    RegisterPythonModule("xontelephony", [](py::module_& module) {
        module.doc() = "Interface module for Kalmor telephony extensions.";
        module.def(
            "newcall",
            [](bool incoming, const std::string& number, const std::string& name) {
                return PyAdapter::GuardBound([&] {
                    if (!line->NewCallItem) throw Exception("Error on getting TAPI call-item, not getter assigned");
                    return line->NewCallItem(incoming, number, name);
                });
            },
            "newcall(incoming, number, name), create a new call. if incoming true, it is an incoming call. returns "
            "new callhandle (integer)",
            py::arg("incoming"), py::arg("number"), py::arg("name"));
        module.def(
            "call_state",
            [](int32_t handle, int32_t state) { PyAdapter::GuardBound([&] { Need(line->SetCallItemState)(handle, state); }); },
            "call_state(handle, state), sets the state of a call. 0:idle, 1:ringing, 2:connected", py::arg("handle"),
            py::arg("state"));
        module.def(
            "init_tapi",
            [](const std::string& extensionId, const std::string& provider) {
                PyAdapter::GuardBound([&] { Need(line->InitTapi)(extensionId, provider); });
            },
            py::arg("extensionid"), py::arg("provider"));
        // The vector of names becomes a Python list through the converters of pybind11/stl.h.
        module.def(
            "get_tapidevices", [] { return PyAdapter::GuardBound([&] { return Need(line->DeviceNames)(); }); },
            "get_tapidevices, lists available TAPI device names.");
        module.def(
            "get_tapicallerid",
            [] {
                return PyAdapter::GuardBound([&] {
                    // Asked once, so number and name come from the same call. get_tapicallstate
                    // and get_tapicallhandle each ask anew and may already describe another one.
                    const TTapiCall call = Need(line->CurrentCall)();
                    return py::make_tuple(py::str(call.Number), py::str(call.Name));
                });
            },
            "get_tapicallerid, returns TAPI caller-ID (number, name) as tuple.");
        module.def(
            "get_tapicallstate", [] { return PyAdapter::GuardBound([&] { return Need(line->CurrentCall)().State; }); },
            "get_tapicallstate, returns state of TAPI call object");
        module.def(
            "get_tapicallhandle", [] { return PyAdapter::GuardBound([&] { return Need(line->CurrentCall)().Handle; }); },
            "get_tapicallhandle, returns handle of TAPI call object.");
        module.def(
            "tapi_dial", [](const std::string& number) { PyAdapter::GuardBound([&] { Need(line->Dial)(number); }); },
            "tapi_dial(number), Dial number via TAPI", py::arg("number"));
    });
}

}  // namespace kalmor
