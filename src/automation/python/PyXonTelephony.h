#pragma once
// The module xontelephony: telephony extensions written in Python report
// calls (newcall, call_state) and drive the telephony line of the desktop
// (init_tapi, get_tapidevices, get_tapicallerid, get_tapicallstate,
// get_tapicallhandle, tapi_dial). The functions work on the telephony line
// that the desktop installs (SetTelephonyLine); without one, newcall raises
// "Error on getting TAPI call-item, not getter assigned" and the others
// "Keine Telefonie-Leitung vorhanden.". They run on the caller's thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kalmor {

// The current call of the line.
struct TTapiCall {
    std::string Number;
    std::string Name;
    int32_t State = 0;
    int32_t Handle = 0;
};

// What the desktop's telephony module offers the scripts.
struct TTelephonyLine {
    // A new call item (direction, number, name; the matching address, state
    // 1 and the start time set); answers its handle.
    std::function<int32_t(bool incoming, const std::string& number, const std::string& name)> NewCallItem;
    // 0 idle (end time set), 1 ringing, 2 connected (start time set).
    std::function<void(int32_t handle, int32_t state)> SetCallItemState;
    // Opens the line for the current user and selects device and address.
    std::function<void(const std::string& lineName, const std::string& provider)> InitTapi;
    // Enables the line and answers its device names.
    std::function<std::vector<std::string>()> DeviceNames;
    std::function<TTapiCall()> CurrentCall;
    std::function<void(const std::string& number)> Dial;
};
// Installs the line (the process-state reset removes it).
void SetTelephonyLine(TTelephonyLine line);

// Registers the module xontelephony with the engine (once per process).
void CreateXonTelephonyModule();

}  // namespace kalmor
