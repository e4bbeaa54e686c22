/*
 * Connects a telephone line with the program: line events go to handler methods of an extension,
 * and numbers are dialled through the line or a dial extension. Every event is queued first and
 * delivered from a one-shot timer, so no extension code runs inside the line's own callback. Phone
 * texts are split into country code and remaining number, the form shared by the caller search,
 * the display text and dialling. Call records come from a process-wide getter that has to be set
 * before a call is created or changed. A module registers itself and its telephony hooks on
 * creation and withdraws them on destruction.
 */
#include "app/dmTapi.h"

#include <cctype>
#include <chrono>
#include <utility>

#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/addresses/BAdressen.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/common/SettingsByName.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

constexpr const char* kCategory = "dmtapi";
// The length of the stored normalised number (the column normalizedziel).
constexpr std::size_t kStoredNumberLength = 255;

// Holds nothing until SetCallItemGetter is called; CallItem and NewCall raise an exception until
// then.
constinit ProcessValue<TCallItemGetter> callItemGetter{"dmTapi.CallItemGetter"};
constinit ProcessValue<TdmTapi*> current{"dmTapi.Current"};
// The handles of the program's run: counted from 0, never given twice.
constinit ProcessValue<int32_t> nextHandle{"dmTapi.NextHandle"};

// DebugLine takes the call handle, ErrorLine the error text, and Method is the name under which
// Deliver calls the extension.
struct LineEventTexts {
    const char* DebugLine;
    const char* Method;
    const char* ErrorLine;
};

// The event's numeric value is the index, without a range check, so the rows must stay in the
// order of TTapiLineEvent and a new event needs its row at the same position.
const LineEventTexts& TextsOf(TTapiLineEvent event) {
    static const LineEventTexts texts[] = {
        {"LineOffering [%8.8X]", "OnLineOffering", "Error in TAPI LineOffering handler. %s"},
        {"LineCallerID [%8.8X]", "OnLineCallerID", "Error in TAPI LineCallerID handler. %s"},
        {"LineConnected [%8.8X]", "OnLineConnected", "Error in TAPI LineConnected handler. %s"},
        {"LineCallBegin [%8.8X]", "OnLineCallBegin", "Error in TAPI LineCallBegin handler. %s"},
        {"LineCallEnd [%8.8X]", "OnLineCallEnd", "Error in TAPI LineCallEnd handler. %s"},
        {"OnDisconnected [%8.8X]", "OnLineDisconnected", "Error in TAPI LineDisconnected handler. %s"},
        {"LineIdle [%8.8X]", "OnLineIdle", "Error in TAPI LineIdle handler. %s"},
    };
    return texts[static_cast<int>(event)];
}

// The cast to unsigned makes a negative handle print as its bit pattern: 42 gives 0000002A, -1
// gives FFFFFFFF.
std::string HandleText(const char* pattern, int32_t handle) {
    return Format(pattern, {static_cast<unsigned>(static_cast<uint32_t>(handle))});
}

// The home country code, trimmed because it is compared with parsed codes and put in front of
// numbers.
std::string Setting() { return text::Trim(GetPropertyAsString("TeleCountryCode")); }

const char* BoolText(bool value) { return value ? "True" : "False"; }

void LogValue(const std::string& name, const std::string& value) {
    LogDebug(kCategory, Format("    %s = %s", {name, value}));
}

}  // namespace

// Decides from the first two digits alone how many digits the country code has: 4 and 1 give 2
// (41), 4 and 2 give 3 (42x), and a leading 1 or 7 gives 1 whatever follows. A first character
// outside 1 to 9 falls back to 2.
int CountryCodeLength(char d1, char d2) {
    auto among = [d2](const char* digits) { return std::string_view(digits).find(d2) != std::string_view::npos; };
    switch (d1) {
        case '1':
        case '7': return 1;
        case '2': return among("078") ? 2 : 3;
        case '3': return among("578") ? 3 : 2;
        case '4': return among("2") ? 3 : 2;
        case '5': return among("09") ? 3 : 2;
        case '6': return among("789") ? 3 : 2;
        case '8': return among("0578") ? 3 : 2;
        case '9': return among("679") ? 3 : 2;
        default: return 2;
    }
}

TNumberRec NormalizeNumber(const std::string& text) { return NormalizeNumber(text, text.empty() ? "" : Setting()); }

// Splits a phone text into country code and number without the leading zero. With "0041 (0)44 123
// 45 67" the 00 becomes +, the separators go, 41 is cut off as the code, and the 0 left in front
// is dropped, giving 41 and 441234567. "044 123 45 67" has no prefix and takes the given
// countryCode. Empty text gives an empty record, without a country code.
TNumberRec NormalizeNumber(const std::string& text, const std::string& countryCode) {
    TNumberRec result;
    if (text.empty()) return result;
    std::string s = text.rfind("00", 0) == 0 ? "+" + text.substr(2) : text;
    std::erase_if(s, [](char c) { return c == ' ' || c == '-' || c == '(' || c == ')'; });
    // The minimum of three characters guarantees two after the plus, which CountryCodeLength needs
    // below.
    if (s.empty() || s[0] != '+' || s.size() < 3) {
        result.CountryCode = countryCode;
    } else {
        s.erase(0, 1);
        const auto length = static_cast<std::size_t>(CountryCodeLength(s[0], s[1]));
        result.CountryCode = s.substr(0, length);
        s = s.size() > length ? s.substr(length) : std::string();
    }
    if (!s.empty() && s[0] == '0') s.erase(0, 1);
    result.Number = s;
    return result;
}

std::string NormalizedNumberText(const std::string& text) {
    const TNumberRec number = NormalizeNumber(text);
    return number.CountryCode + number.Number;
}

// A foreign number shows as "+49 301234"; one with the home code, or with none, gets the national
// zero instead, as in "0441234567".
std::string FormatNumber(const TNumberRec& number) {
    if (!number.CountryCode.empty() && number.CountryCode != Setting())
        return text::Trim(Format("+%s %s", {number.CountryCode, number.Number}));
    return text::Trim("0" + number.Number);
}

// Matches the stored number with and without a leading plus, since either spelling may be in the
// column.
std::string CallerCondition(const TNumberRec& number) {
    const TSqlHelper& sql = SqlHelper();
    const std::string stored = number.CountryCode + number.Number;
    return sql.PrepareUserSql("(normalizedziel=" + sql.QuotedString(stored) + " or normalizedziel=" +
                              sql.QuotedString("+" + stored) + ")");
}

// The list is cleared before the checks, so a rejected number leaves it empty. At most 254
// characters are searched, which leaves room for the plus that CallerCondition adds within the 255
// of the column.
void FindCaller(const TNumberRec& number, TKernObjectList* found) {
    found->Clear();
    // An unknown number (blocked caller id) matches nobody, not every means
    // without a number.
    if (number.Number.empty() || (number.CountryCode + number.Number).size() >= kStoredNumberLength) return;
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClassRTInfo* info = system->GetSystemRTInfo()->GetClasses().FindByClass(TKommMittel::StaticClass());
    system->FetchObjectsBySQLCondition(found, info, CallerCondition(number), "");
}

void SetCallItemGetter(TCallItemGetter getter) { *callItemGetter = std::move(getter); }

// Without a real line, Initialize ends here with this exception.
void TNoTapiLine::SelectDevice(const std::string& name) {
    throw Exception(Format(Translate("TAPI-Gerät %s nicht gefunden."), {name}));
}

void TNoTapiLine::Dial(const std::string&) { throw Exception(Translate("Keine Telefonie-Leitung vorhanden.")); }

const char* LineEventMethod(TTapiLineEvent event) { return TextsOf(event).Method; }

// ------------------------------------------------------------------ TdmTapi

TdmTapi::TdmTapi(IEventLoop& loop, std::unique_ptr<ITapiLine> line) : loop_(loop), line_(std::move(line)) {
    if (!line_) line_ = std::make_unique<TNoTapiLine>();
    // The handler captures this, so the destructor has to take it off the line again.
    line_->SetEventHandler([this](TTapiLineEvent event, int32_t handle) { LineEvent(event, handle); });
    *current = this;
    TTelephony telephony;
    telephony.NormalizeNumber = NormalizedNumberText;
    // Looks the module up at the time of the call instead of capturing it; without a current
    // module, dialling does nothing.
    telephony.DialKommMittel = [](TKommMittel* means) {
        if (TdmTapi* module = TdmTapi::Current()) module->DialKommMittel(means);
    };
    SetTelephony(std::move(telephony));
}

TdmTapi::~TdmTapi() {
    *alive_ = false;
    if (timer_) loop_.StopTimer(timer_);
    line_->SetEventHandler(nullptr);
    // A module created later has replaced this one as current, and its registration and hooks must
    // survive this destructor.
    if (*current == this) {
        *current = nullptr;
        SetTelephony({});
    }
}

TdmTapi* TdmTapi::Current() { return *current; }

// Remembers the extension that Deliver will activate, then switches the device off, selects it and
// switches it on again. The provider is an expression text, expanded for the current login before
// it names the device. Returns the line's current call.
TTapiLineCall TdmTapi::Initialize(const std::string& extensionId, const std::string& provider) {
    extensionId_ = extensionId;
    line_->SetEnabled(true);
    line_->SetDeviceActive(false);
    line_->SelectDevice(ExpandExpressionText(provider, CurrentLogin(), nullptr));
    line_->SetDeviceActive(true);
    const TTapiDevice device = line_->Device();
    LogDebug(kCategory, "Initialize TAPI");
    LogValue("Device.Count", std::to_string(device.DeviceCount));
    LogValue("Device.ID", std::to_string(device.DeviceID));
    LogValue("Device.Name", device.DeviceName);
    LogValue("Address.Count", std::to_string(device.AddressCount));
    LogValue("Address.Name", device.AddressName);
    return line_->CurrentCall();
}

TTapiLineCall TdmTapi::GetTapiCall() {
    const TTapiLineCall call = line_->CurrentCall();
    LogDebug(kCategory, Format("GetTapiCall call.count=%d, call.handle=%d", {line_->CallCount(), call.Handle}));
    return call;
}

void TdmTapi::TapiDial(const std::string& number) { line_->Dial(number); }

ICallItem* TdmTapi::CallItem(int32_t handle) {
    if (!*callItemGetter) throw Exception("Error on getting TAPI call-item, not getter assigned");
    return (*callItemGetter)(handle);
}

int32_t TdmTapi::NewCall(bool incoming, const std::string& number, const std::string& name) {
    // Checked before a handle is taken, so a failed attempt uses up no number.
    if (!*callItemGetter) throw Exception("Error on getting TAPI call-item, not getter assigned");
    const int32_t handle = (*nextHandle)++;
    ICallItem* item = CallItem(handle);
    item->SetIncoming(incoming);
    const TNumberRec normalized = NormalizeNumber(number);
    // The found list is filled before Refresh, and the name passed in is used only if the item
    // still has none afterwards.
    FindCaller(normalized, item->GetFoundList());
    item->SetNumber(normalized);
    item->Refresh();
    if (item->GetName().empty()) item->SetName(name);
    item->SetState(1);
    item->SetStartTime(Now());
    return handle;
}

// State 2 sets the start time anew, replacing the one from NewCall: a call created at 10:00:00 and
// set to 2 at 10:00:08 starts at 10:00:08. State 0 sets the end time; other states change nothing.
void TdmTapi::SetCallState(int32_t handle, int32_t state) {
    ICallItem* item = CallItem(handle);
    if (state == 0) {
        item->SetState(0);
        item->SetEndTime(Now());
    } else if (state == 2) {
        item->SetState(2);
        item->SetStartTime(Now());
    }
}

// Returns silently for a non-classic client in server mode, and when there is no dial extension to
// call.
void TdmTapi::Dial(const TNumberRec& number) {
    if (glbProjekt::IsServerMode() && glbProjekt::IsNonClassicClient()) return;
    const Variant extension = ExtensionManager::GetDial();
    if (!DispatchOf(extension)) return;
    CallExtension(extension, "Dial", {Variant(number.CountryCode), Variant(std::string()), Variant(number.Number)});
}

void TdmTapi::DialText(const std::string& text) { Dial(NormalizeNumber(text)); }

void TdmTapi::DialKommMittel(TKommMittel* means) { DialText(means->ZieladresseMember()->GetAsString()); }

// Queues the event and starts the timer unless one is already running, so events arriving close
// together share one timer and keep their order. The caller's data is read here only for the log;
// the extension receives just the handle.
void TdmTapi::LineEvent(TTapiLineEvent event, int32_t handle) {
    LogDebug(kCategory, HandleText(TextsOf(event).DebugLine, handle));
    if (event == TTapiLineEvent::CallerID) {
        const TTapiCallerID id = line_->CurrentCall().CallerID;
        LogValue("Call.CallerID.Blocked", BoolText(id.Blocked));
        LogValue("Call.CallerID.Name", id.Name);
        LogValue("Call.CallerID.Number", id.Number);
        LogValue("Call.CallerID.OutOfArea", BoolText(id.OutOfArea));
        LogValue("Call.CallerID.Flags", std::to_string(id.Flags));
    }
    // When the queue is full the new event is dropped and logged as an error; those already
    // waiting stay.
    if (pending_.size() >= kMaxPendingEvents) {
        LogError(kCategory, Format(TextsOf(event).ErrorLine, {HandleText("event [%8.8X] lost: too many events wait", handle)}));
        return;
    }
    pending_.push_back({event, handle});
    if (timer_) return;
    // The callback checks this flag before it touches the module, because the destructor sets it
    // to false.
    std::weak_ptr<bool> alive = alive_;
    timer_ = loop_.StartTimer(std::chrono::milliseconds(kEventDelayMs), [this, alive] {
        if (auto held = alive.lock(); held && *held) TimerFired();
    });
}

// The timer is cleared and the queue swapped out before delivery. An event raised by a handler
// then lands in the fresh queue with its own timer and does not disturb the loop.
void TdmTapi::TimerFired() {
    loop_.StopTimer(timer_);
    timer_ = 0;
    std::deque<Pending> due;
    due.swap(pending_);
    for (const Pending& event : due) Deliver(event.Event, event.Handle);
}

// A failure is logged per event and goes no further, so the remaining events of the batch are
// still delivered.
void TdmTapi::Deliver(TTapiLineEvent event, int32_t handle) {
    try {
        const Variant extension = ExtensionManager::ActivateExtension(extensionId_);
        CallExtension(extension, TextsOf(event).Method, {Variant(handle)});
    } catch (const std::exception& error) {
        LogError(kCategory, Format(TextsOf(event).ErrorLine, {error.what()}));
    }
}

}  // namespace kalmor
