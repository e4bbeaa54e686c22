/*
 * Checks the telephony module: splitting and writing numbers, passing line events to an extension,
 * keeping journal entries, finding callers and dialling. A fake line fires events at the module,
 * which queues them and delivers them when the test advances the event loop; recording extensions
 * put each call into calls_, which the tests compare. NewCall and SetCallState work on journal
 * items that come from a getter installed by the fixture. Timers move with the loop and the clock
 * is pinned, so delays and times can be checked exactly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/dmTapi.h"
#include "app/tests/TapiTestSupport.h"
#include "binding/ManualToolkit.h"
#include "business/BusinessClasses.h"
#include "business/addresses/BAdressen.h"
#include "business/common/ObjectValues.h"
#include "business/core/SystemContext.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/BusinessStoredSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// ------------------------------------------------------------ numbers

class TapiNumbers : public ::testing::Test {
protected:
    void SetCountryCode(const std::string& code) { SetStringSetting(space_.System(), "TeleCountryCode", code); }
    BusinessSpace space_;
};

TEST_F(TapiNumbers, NormalizeSplitsCountryCodeAndNationalNumber) {
    SetCountryCode("41");
    struct Case {
        const char* text;
        TNumberRec expected;
    };
    // A leading "+" or "00" starts a country code, whose length depends on the code: "1", "49" and
    // "420" are each split off whole. A "(0)" after it is dropped, so "0041 (0)12 345-67-89" gives
    // 41 and 123456789. A number with a single leading 0 loses it and gets the configured 41. "+4"
    // is no complete code and stays as it is under 41, while an empty text gets no country code at
    // all.
    const Case cases[] = {
        {"0041 (0)12 345-67-89", {"41", "123456789"}},
        {"+1 212 555 0100", {"1", "2125550100"}},
        {"+420 123", {"420", "123"}},
        {"012 345 67 89", {"41", "123456789"}},
        {"+4", {"41", "+4"}},
        {"", {"", ""}},
        {"+7 495 123", {"7", "495123"}},
        {"+351 21 000", {"351", "21000"}},
        {"+49 (0)30 1234", {"49", "301234"}},
        {"+880 2 55", {"880", "255"}},
        {"+86 10 5", {"86", "105"}},
        {"+297 58", {"297", "58"}},
        {"+20 2 1", {"20", "21"}},
        {"+x1 23", {"x1", "23"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeNumber(c.text), c.expected) << c.text;
        // The text form joins both parts without a "+", such as "41123456789".
        EXPECT_EQ(NormalizedNumberText(c.text), c.expected.CountryCode + c.expected.Number) << c.text;
    }
}

TEST_F(TapiNumbers, FormatWritesForeignNumbersWithTheirCountryCode) {
    SetCountryCode("41");
    EXPECT_EQ(FormatNumber({"41", "123456789"}), "0123456789");
    // An empty country code counts as the own country.
    EXPECT_EQ(FormatNumber({"", "123456789"}), "0123456789");
    EXPECT_EQ(FormatNumber({"49", "301234"}), "+49 301234");
    // Takes the first StringProperty of the space, which is the country code as long as the test
    // sets no other before it.
    auto* setting = static_cast<TStringProperty*>(space_.System()->GetClassByExpressionName("StringProperty")->GetKernObject(0));
    setting->PropertyValueMember()->SetAsString("49");
    // The same number is foreign once the own code is 49, so the setting is read anew for each
    // call and not remembered.
    EXPECT_EQ(FormatNumber({"41", "123456789"}), "+41 123456789");
}

// ------------------------------------------------------------ the module

class TapiModule : public TapiStoredTest {
protected:
    // The base setup comes first, since the settings and the extension entry need its space. The
    // recording hook stands before the module exists, so extensions created later on report into
    // calls_.
    void SetUp() override {
        TapiStoredTest::SetUp();
        SetStringSetting(space_->System(), "TeleCountryCode", "41");
        InstallRecordingExtensions(calls_);
        ExtensionEntry(space_->System(), "tel.Leitung", "TELETAPI");
        auto line = std::make_unique<TFakeTapiLine>();
        // The module takes over the line in the next statement. This pointer is kept to fire
        // events and is valid only as long as tapi_ lives.
        line_ = line.get();
        tapi_ = std::make_unique<TdmTapi>(loop_, std::move(line));
        // Gives the entry of a handle and creates it when there is none. The entries are held by
        // pointer, so one already handed out stays valid when the vector grows.
        SetCallItemGetter([this](int32_t handle) -> ICallItem* {
            for (auto& item : items_)
                if (item->GetHandle() == handle) return item.get();
            items_.push_back(std::make_unique<Item>(handle));
            return items_.back().get();
        });
    }
    // The module goes first, as it may still use the entries. These own object lists of the
    // system, so they have to go before the base class takes down the space.
    void TearDown() override {
        tapi_.reset();
        items_.clear();
        TapiStoredTest::TearDown();
    }

    // A stored person with one telephone number.
    TKommMittel* StoredMeans(const std::string& name, const std::string& number) {
        auto* person = New<TAdresseintrag>("Person");
        person->NameMember()->SetAsString(name);
        auto* means = New<TKommMittel>("KommMittel");
        means->SetEintragObject(person);
        means->ZieladresseMember()->SetAsString(number);
        // Person and number are saved before a test searches for them.
        GetUpdateDbTracker().UpdateDatabase();
        return means;
    }
    // The methods delivered to the extension other than its activation.
    std::vector<TExtensionCall> Delivered() const {
        // Activation brings calls of its own, depending on when an extension is first used.
        // Leaving them out keeps the expected lists down to the calls under test.
        std::vector<TExtensionCall> delivered;
        for (const TExtensionCall& call : calls_)
            if (call.Method != "Activate" && call.Method != "LogLevel") delivered.push_back(call);
        return delivered;
    }

    // A journal entry as the journal keeps it; Refresh names the found
    // address.
    class Item final : public ICallItem {
    public:
        // The list is typed to KommMittel, which the cast in GetAddress relies on.
        explicit Item(int32_t handle)
            : handle_(handle),
              found_(TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TKommMittel::StaticClass())) {}
        std::string GetName() override { return name_; }
        void SetUserFlag(bool flag) override { flag_ = flag; }
        void SetName(const std::string& name) override { name_ = name; }
        void SetNumber(const TNumberRec& number) override { number_ = number; }
        TNumberRec GetNumber() override { return number_; }
        void SetIncoming(bool incoming) override { incoming_ = incoming; }
        TDateTime GetStartTime() override { return start_; }
        void SetStartTime(TDateTime time) override { start_ = time; }
        TDateTime GetEndTime() override { return end_; }
        void SetEndTime(TDateTime time) override { end_ = time; }
        void SetState(int32_t state) override { state_ = state; }
        std::string GetHint() override { return ""; }
        void SetHint(const std::string&) override {}
        // The address is the owner of the first means found, or null when the lookup found none.
        TAdresseintrag* GetAddress() override {
            return found_->Count() ? static_cast<TKommMittel*>(found_->GetKernObject(0))->EintragObject() : nullptr;
        }
        bool GetUserFlag() override { return flag_; }
        int32_t GetHandle() override { return handle_; }
        bool GetIncoming() override { return incoming_; }
        int32_t GetState() override { return state_; }
        // The entry keeps the ownership; the caller fills or reads the list in place.
        TKernObjectList* GetFoundList() override { return found_.get(); }
        void SetHandle(int32_t handle) override { handle_ = handle; }
        // Without a found address the name is emptied. A name from the caller id therefore
        // survives only if it is not refreshed away afterwards.
        void Refresh() override { name_ = GetAddress() ? TextOf(GetAddress()->NameMember()) : ""; }
        void SetVisible(bool) override {}

    private:
        int32_t handle_;
        std::unique_ptr<TKernObjectList> found_;
        std::string name_;
        TNumberRec number_;
        bool flag_ = false, incoming_ = false;
        TDateTime start_ = 0, end_ = 0;
        int32_t state_ = 0;
    };

    TSteppedEventLoop loop_;
    TFakeTapiLine* line_ = nullptr;
    std::unique_ptr<TdmTapi> tapi_;
    // The recording extensions hold a reference to this list, so tests clear it but do not replace
    // it.
    std::vector<TExtensionCall> calls_;
    std::vector<std::unique_ptr<Item>> items_;
};

TEST_F(TapiModule, LineEventsReachTheExtensionInOrderAtMostHalfASecondAfterTheFirst) {
    tapi_->Initialize("tel.Leitung", "Amt 1");
    // The handle 0x2A reaches the extension as the decimal text "42".
    line_->Fire(TTapiLineEvent::Offering, 0x2A);
    loop_.Advance(std::chrono::milliseconds(300));
    line_->Fire(TTapiLineEvent::CallerID, 0x2A);
    EXPECT_EQ(Delivered(), std::vector<TExtensionCall>{});
    // The second event does not restart the timer: both are due 500 ms after
    // the first, the offering first.
    loop_.Advance(std::chrono::milliseconds(200));
    EXPECT_EQ(Delivered(), (std::vector<TExtensionCall>{{"OnLineOffering", {"42"}}, {"OnLineCallerID", {"42"}}}));
    // With the queue empty no timer keeps running.
    EXPECT_EQ(loop_.TimerCount(), 0);
    // Each kind of event has its method.
    calls_.clear();
    // The five kinds not fired above, all for one handle, so only the method names and their order
    // differ.
    for (TTapiLineEvent event : {TTapiLineEvent::Connected, TTapiLineEvent::CallBegin, TTapiLineEvent::CallEnd,
                                 TTapiLineEvent::Disconnected, TTapiLineEvent::Idle})
        line_->Fire(event, 7);
    loop_.Advance(std::chrono::milliseconds(500));
    EXPECT_EQ(Delivered(), (std::vector<TExtensionCall>{{"OnLineConnected", {"7"}},
                                                        {"OnLineCallBegin", {"7"}},
                                                        {"OnLineCallEnd", {"7"}},
                                                        {"OnLineDisconnected", {"7"}},
                                                        {"OnLineIdle", {"7"}}}));
}

TEST_F(TapiModule, TheQueueIsBoundedAndAFailingDeliveryReachesNobody) {
    tapi_->Initialize("tel.Leitung", "Amt 1");
    // Five events more than the queue holds, each with its index as the handle.
    for (size_t i = 0; i < TdmTapi::kMaxPendingEvents + 5; ++i) line_->Fire(TTapiLineEvent::Offering, static_cast<int32_t>(i));
    EXPECT_EQ(tapi_->PendingCount(), TdmTapi::kMaxPendingEvents);
    loop_.Advance(std::chrono::milliseconds(500));
    const std::vector<TExtensionCall> delivered = Delivered();
    ASSERT_EQ(delivered.size(), TdmTapi::kMaxPendingEvents);
    // The last handle delivered is the limit minus one, so a full queue drops the newest events
    // and keeps the oldest.
    EXPECT_EQ(delivered.back().Args, std::vector<std::string>{std::to_string(TdmTapi::kMaxPendingEvents - 1)});

    calls_.clear();
    InstallRecordingExtensions(calls_, "OnLineOffering");
    // The extension in use came from the old hook and would not fail. After this the next delivery
    // creates one through the new hook.
    ExtensionManager::DeactivateAll();
    line_->Fire(TTapiLineEvent::Offering, 1);
    line_->Fire(TTapiLineEvent::Idle, 1);
    EXPECT_NO_THROW(loop_.Advance(std::chrono::milliseconds(500)));
    // The extension records a call before it raises, so the failed method is listed too. The
    // second event shows that the failure does not hold up the rest of the queue.
    EXPECT_EQ(Delivered(), (std::vector<TExtensionCall>{{"OnLineOffering", {"1"}}, {"OnLineIdle", {"1"}}}));
}

TEST_F(TapiModule, InitializeSelectsTheProviderExpandedOnTheUser) {
    line_->Device_.DeviceName = "Amt 2";
    line_->Call.Handle = 9;
    // The part between the percent signs is evaluated, so "Amt %1+1%" selects "Amt 2". The result
    // is the current call of the line, here the one with handle 9.
    EXPECT_EQ(tapi_->Initialize("tel.Leitung", "Amt %1+1%").Handle, 9);
    EXPECT_EQ(line_->Selected, "Amt 2");
    EXPECT_TRUE(line_->Enabled);
    EXPECT_TRUE(line_->Active);
    EXPECT_EQ(tapi_->ExtensionID(), "tel.Leitung");
    // The error of the line is passed on to the caller.
    EXPECT_EQ(MessageOf<Exception>([&] { tapi_->Initialize("tel.Leitung", "Amt 3"); }), "no device Amt 3");
}

TEST_F(TapiModule, NewCallFindsTheCallerAndSetCallStateMovesTheEntry) {
    TKommMittel* means = StoredMeans("Keller", "+41 31 111 22 33");
    // The test sets only the number as typed; the normalized form, which the lookup compares, is
    // filled in by the program.
    EXPECT_EQ(means->NormalizedZielMember()->GetAsString(), "41311112233");
    PinClock(EncodeDate(2026, 12, 17) + EncodeTime(9, 15, 30, 0));
    // "031 111 22 33" becomes 41 and 311112233, and joined it equals the stored "41311112233".
    const int32_t first = tapi_->NewCall(true, "031 111 22 33", "Anrufer");
    ASSERT_EQ(items_.size(), 1u);
    Item& item = *items_[0];
    EXPECT_EQ(item.GetAddress(), means->EintragObject());
    // The name of the found address replaces "Anrufer" from the caller id.
    EXPECT_EQ(item.GetName(), "Keller");
    EXPECT_EQ(item.GetNumber(), (TNumberRec{"41", "311112233"}));
    EXPECT_TRUE(item.GetIncoming());
    EXPECT_EQ(item.GetState(), 1);
    EXPECT_EQ(item.GetStartTime(), Now());

    // No match: the caller id's name stays; handles count up.
    const int32_t second = tapi_->NewCall(false, "+49 30 1234", "Unbekannt");
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(items_[1]->GetAddress(), nullptr);
    EXPECT_EQ(items_[1]->GetName(), "Unbekannt");

    PinClock(EncodeDate(2026, 12, 17) + EncodeTime(9, 16, 0, 0));
    // State 2 sets the start time again, so 9:15:30 gives way to 9:16.
    tapi_->SetCallState(first, 2);
    EXPECT_EQ(item.GetState(), 2);
    EXPECT_EQ(item.GetStartTime(), Now());
    // Going back from 2 to 1 is ignored: the state stays and no end time is set.
    tapi_->SetCallState(first, 1);
    EXPECT_EQ(item.GetState(), 2);
    EXPECT_EQ(item.GetEndTime(), 0);
    PinClock(EncodeDate(2026, 12, 17) + EncodeTime(9, 40, 10, 0));
    // State 0 ends the call and sets the end time.
    tapi_->SetCallState(first, 0);
    EXPECT_EQ(item.GetState(), 0);
    EXPECT_EQ(item.GetEndTime(), Now());
    // A handle without an entry gets a fresh one.
    tapi_->SetCallState(77, 1);
    EXPECT_EQ(items_.size(), 3u);

    // Without a getter there is no place for an entry, and both methods refuse with the same
    // message.
    SetCallItemGetter(nullptr);
    EXPECT_EQ(MessageOf<Exception>([&] { tapi_->NewCall(true, "1", ""); }),
              "Error on getting TAPI call-item, not getter assigned");
    EXPECT_EQ(MessageOf<Exception>([&] { tapi_->SetCallState(first, 0); }),
              "Error on getting TAPI call-item, not getter assigned");
}

TEST_F(TapiModule, TheCallerLookupQuotesTheNumberAndMatchesNoEmptyNumber) {
    // A number is outside input: a quote stays inside the literal.
    TKommMittel* quoted = StoredMeans("Quote", "+41 12'3");
    EXPECT_EQ(quoted->NormalizedZielMember()->GetAsString(), "4112'3");
    auto found = std::unique_ptr<TKernObjectList>(
        TKernObjectList::CreateTypedList(space_->System(), TKommMittel::StaticClass()));
    // The lookup joins both parts to "4112'3", the form stored with the means.
    FindCaller({"41", "12'3"}, found.get());
    ASSERT_EQ(found->Count(), 1);
    EXPECT_EQ(found->GetKernObject(0), quoted);
    // If its quotes ended the literal, the condition would hold for every means; taken as text, it
    // matches none.
    FindCaller({"41", "1' or '1'='1"}, found.get());
    EXPECT_EQ(found->Count(), 0);

    // A number stored with a leading "+" (by a program without telephony).
    TKommMittel* plus = StoredMeans("Plus", "044 555 66 77");
    // Overwrites the normalized form and saves again. The search for 41445556677 must find the
    // number with the "+" as well.
    plus->NormalizedZielMember()->SetAsString("+41445556677");
    GetUpdateDbTracker().UpdateDatabase();
    FindCaller({"41", "445556677"}, found.get());
    ASSERT_EQ(found->Count(), 1);
    EXPECT_EQ(found->GetKernObject(0), plus);

    // A blocked caller id finds nobody, not the means without a number.
    StoredMeans("Leer", "");
    FindCaller(NormalizeNumber(""), found.get());
    EXPECT_EQ(found->Count(), 0);
    // A country code alone counts as an empty number too.
    FindCaller({"41", ""}, found.get());
    EXPECT_EQ(found->Count(), 0);
    // A number far longer than the stored ones finds nothing and raises no error.
    FindCaller({"41", std::string(300, '1')}, found.get());
    EXPECT_EQ(found->Count(), 0);
}

TEST_F(TapiModule, DiallingGoesThroughTheDialExtension) {
    tapi_->DialText("0041 (0)31 111 22 33");
    // The extension gets the country code and the national number as separate arguments, with an
    // empty text between them.
    EXPECT_EQ(Delivered(), (std::vector<TExtensionCall>{{"Dial", {"41", "", "311112233"}}}));
    // A communication means dials its number through the module.
    calls_.clear();
    auto* typ = New<TKommMittelTyp>("KommMittelTyp");
    typ->InternerTypMember()->SetAsString("T");
    TKommMittel* means = StoredMeans("Keller", "+1 212 555 0100");
    means->SetTypObject(typ);
    {
        TSystemContext context;
        // The means is not told about tapi_; it finds the module through the program-wide
        // telephony.
        means->Call();
    }
    EXPECT_EQ(Delivered(), (std::vector<TExtensionCall>{{"Dial", {"1", "", "2125550100"}}}));
    // The scripts' own dialling uses the line.
    tapi_->TapiDial("0313334455");
    // The text goes to the line unchanged, without being split or normalized.
    EXPECT_EQ(line_->Dialled, std::vector<std::string>{"0313334455"});
}

TEST_F(TapiModule, TheModuleIsTheProgramsTelephonyWhileItLives) {
    EXPECT_EQ(TdmTapi::Current(), tapi_.get());
    EXPECT_EQ(Telephony().NormalizeNumber("0041 (0)12 345-67-89"), "41123456789");
    tapi_.reset();
    EXPECT_EQ(TdmTapi::Current(), nullptr);
    // Once the module is gone, the program's fallback normalizes numbers itself and writes them
    // with a leading "+". This is the second stored form that the caller lookup has to match.
    EXPECT_EQ(Telephony().NormalizeNumber("031 111 22 33"), "+41311112233");
}

TEST(TapiNoLine, WithoutATelephonyLineDevicesAndDiallingAreRefused) {
    BusinessSpace space;
    TSteppedEventLoop loop;
    // A null line is allowed: the module can be built, and only the actions that need a line fail.
    TdmTapi tapi(loop, nullptr);
    // DialText fails for want of a dial extension, TapiDial for want of a line, hence the two
    // messages.
    EXPECT_EQ(MessageOf<Exception>([&] { tapi.DialText("031"); }),
              "Die Aktion kann nicht durchgeführt werden, da keine Wähl-Schnittstelle installiert ist.");
    EXPECT_EQ(MessageOf<Exception>([&] { tapi.TapiDial("031"); }), "Keine Telefonie-Leitung vorhanden.");
    TNoTapiLine line;
    EXPECT_EQ(line.DeviceNames(), std::vector<std::string>{});
    EXPECT_EQ(MessageOf<Exception>([&] { line.SelectDevice("Amt 1"); }), "TAPI-Gerät Amt 1 nicht gefunden.");
    EXPECT_EQ(MessageOf<Exception>([&] { line.Dial("031"); }), "Keine Telefonie-Leitung vorhanden.");
}

}  // namespace
