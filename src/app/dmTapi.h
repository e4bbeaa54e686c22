#pragma once
// The telephony module of the desktop: it forwards the events of a telephony
// line to the telephony extension, normalises and formats phone numbers,
// finds the caller among the stored communication means, creates and updates
// the entries of the call journal through ICallItem, and dials numbers
// through the dial extension.
//
// The line is ITapiLine: this system has no telephony line of its own, so
// the program runs with TNoTapiLine (no devices; selecting a device or
// dialling on it raises). Tests drive a fake line.
//
// Line events: each event is logged (category "dmtapi", the call handle as
// eight hexadecimal digits) and queued; a 500 ms timer, started by the first
// event that finds the queue empty and not restarted by later ones, hands
// the queued events to the extension in the order they came (method
// "OnLineOffering", "OnLineCallerID", ... with the call handle). At most
// kMaxPendingEvents wait; a further event is logged as lost. A failing
// delivery is logged as an error and reaches nobody.
//
// The module installs itself while it lives as the program's telephony:
// TdmTapi::Current(), the business classes' SetTelephony (the stored
// normalised number of a communication means is NormalizedNumberText; its
// Call dials through Dial). Main thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "binding/ToolkitServices.h"

namespace kalmor {

class TAdresseintrag;
class TKernObjectList;
class TKommMittel;

// A phone number in normalised form: the digits of the country calling code
// without "+" (may be empty) and the national number without trunk "0" and
// separators.
struct TNumberRec {
    std::string CountryCode;
    std::string Number;
    friend bool operator==(const TNumberRec&, const TNumberRec&) = default;
};

// The length of the country calling code that begins with the digits d1 d2
// (the calling-code plan of ITU-T E.164).
int CountryCodeLength(char d1, char d2);
// "00" becomes "+", blanks, "-", "(" and ")" go; a number with "+" (at least
// three characters) splits into the country code and the rest, any other
// takes the setting "TeleCountryCode"; one leading "0" of the rest is
// dropped. An empty text gives two empty texts.
TNumberRec NormalizeNumber(const std::string& text);
// The same with the given country code in place of the setting.
TNumberRec NormalizeNumber(const std::string& text, const std::string& countryCode);
// CountryCode followed by Number of the normalised text: what a
// communication means stores as its normalised number.
std::string NormalizedNumberText(const std::string& text);
// "+<code> <number>" when the code is given and is not the setting
// "TeleCountryCode", else "0<number>"; trimmed.
std::string FormatNumber(const TNumberRec& number);

// The communication means whose stored normalised number is the number's
// (with or without a leading "+"), into the list (cleared first). The number
// is written as an SQL string literal through the dialect; a number longer
// than a stored one can be finds nothing.
void FindCaller(const TNumberRec& number, TKernObjectList* found);
// The condition FindCaller runs.
std::string CallerCondition(const TNumberRec& number);

// The journal entry of one call (the call journal's panel implements it).
// It is never freed through this interface.
class ICallItem {
public:
    virtual std::string GetName() = 0;
    virtual void SetUserFlag(bool flag) = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual void SetNumber(const TNumberRec& number) = 0;
    virtual TNumberRec GetNumber() = 0;
    virtual void SetIncoming(bool incoming) = 0;
    virtual TDateTime GetStartTime() = 0;
    virtual void SetStartTime(TDateTime time) = 0;
    virtual TDateTime GetEndTime() = 0;
    virtual void SetEndTime(TDateTime time) = 0;
    // 0 idle, 1 ringing, 2 connected.
    virtual void SetState(int32_t state) = 0;
    virtual std::string GetHint() = 0;
    virtual void SetHint(const std::string& hint) = 0;
    // The entry of the first found communication means, or nullptr.
    virtual TAdresseintrag* GetAddress() = 0;
    virtual bool GetUserFlag() = 0;
    virtual int32_t GetHandle() = 0;
    virtual bool GetIncoming() = 0;
    virtual int32_t GetState() = 0;
    // The communication means that matched the call (the item owns it).
    virtual TKernObjectList* GetFoundList() = 0;
    virtual void SetHandle(int32_t handle) = 0;
    // Shows the found address's name and hint (or clears them) and the
    // number.
    virtual void Refresh() = 0;
    virtual void SetVisible(bool visible) = 0;

protected:
    ~ICallItem() = default;
};

// The call item of a handle, made when there is none yet (the call journal
// registers it). The process-state reset removes it.
using TCallItemGetter = std::function<ICallItem*(int32_t handle)>;
void SetCallItemGetter(TCallItemGetter getter);

enum class TTapiLineEvent { Offering, CallerID, Connected, CallBegin, CallEnd, Disconnected, Idle };

struct TTapiCallerID {
    bool Blocked = false;
    std::string Name;
    std::string Number;
    bool OutOfArea = false;
    int32_t Flags = 0;
};

struct TTapiLineCall {
    TTapiCallerID CallerID;
    int32_t State = 0;
    int32_t Handle = 0;
};

struct TTapiDevice {
    int32_t DeviceCount = 0;
    int32_t DeviceID = -1;
    std::string DeviceName;
    int32_t AddressCount = 0;
    std::string AddressName;
};

// A telephony line.
class ITapiLine {
public:
    virtual ~ITapiLine() = default;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetDeviceActive(bool active) = 0;
    // Selects the device of that name; raises when there is none.
    virtual void SelectDevice(const std::string& name) = 0;
    virtual std::vector<std::string> DeviceNames() = 0;
    virtual TTapiDevice Device() = 0;
    virtual int32_t CallCount() = 0;
    virtual TTapiLineCall CurrentCall() = 0;
    // Sets the number as the call's phone number (with the line's address
    // translation) and dials it.
    virtual void Dial(const std::string& number) = 0;
    // Where the line delivers its events (on the main thread).
    virtual void SetEventHandler(std::function<void(TTapiLineEvent event, int32_t handle)> handler) = 0;
};

// The line of a system without telephony.
class TNoTapiLine : public ITapiLine {
public:
    void SetEnabled(bool) override {}
    void SetDeviceActive(bool) override {}
    // Raises "TAPI-Gerät %s nicht gefunden.".
    void SelectDevice(const std::string& name) override;
    std::vector<std::string> DeviceNames() override { return {}; }
    TTapiDevice Device() override { return {}; }
    int32_t CallCount() override { return 0; }
    TTapiLineCall CurrentCall() override { return {}; }
    // Raises "Keine Telefonie-Leitung vorhanden.".
    void Dial(const std::string& number) override;
    void SetEventHandler(std::function<void(TTapiLineEvent, int32_t)>) override {}
};

// The extension method of a line event ("OnLineOffering", ...).
const char* LineEventMethod(TTapiLineEvent event);

class TdmTapi {
public:
    static constexpr std::size_t kMaxPendingEvents = 64;
    static constexpr int kEventDelayMs = 500;

    // Takes the line over and installs the module as the program's
    // telephony.
    TdmTapi(IEventLoop& loop, std::unique_ptr<ITapiLine> line);
    ~TdmTapi();
    TdmTapi(const TdmTapi&) = delete;
    TdmTapi& operator=(const TdmTapi&) = delete;

    // The installed module, or nullptr.
    static TdmTapi* Current();

    ITapiLine& Line() { return *line_; }
    // Remembers the telephony extension, selects the device named by the
    // provider (its %expression% parts expanded on the logged-in user) and
    // answers the current call.
    TTapiLineCall Initialize(const std::string& extensionId, const std::string& provider);
    TTapiLineCall GetTapiCall();
    void TapiDial(const std::string& number);
    // A new journal entry (ringing, started now); answers its handle.
    // Raises "Error on getting TAPI call-item, not getter assigned" without a
    // call journal.
    int32_t NewCall(bool incoming, const std::string& number, const std::string& name);
    // 0: idle and ended now; 2: connected and started now; others change
    // nothing.
    void SetCallState(int32_t handle, int32_t state);
    // Through the dial extension's "Dial" (country code, "", number);
    // nothing in the server for a client that is not the classic one.
    void Dial(const TNumberRec& number);
    void DialText(const std::string& text);
    void DialKommMittel(TKommMittel* means);

    const std::string& ExtensionID() const { return extensionId_; }
    std::size_t PendingCount() const { return pending_.size(); }

private:
    void LineEvent(TTapiLineEvent event, int32_t handle);
    void TimerFired();
    void Deliver(TTapiLineEvent event, int32_t handle);
    ICallItem* CallItem(int32_t handle);

    IEventLoop& loop_;
    std::unique_ptr<ITapiLine> line_;
    std::string extensionId_;
    struct Pending {
        TTapiLineEvent Event;
        int32_t Handle;
    };
    std::deque<Pending> pending_;
    TTimerId timer_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kalmor
