// Currencies and exchange rates: the rate at a date, factors and conversions
// through the lead currency, the change of the lead currency, creation,
// delete refusals, validity, link rule and rights.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/LoggedInSpace.h"
#include "business/tests/SystemSpace.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Amounts count in ten-thousandths, so 10000 stands for 1.00 and 500 for 0.05. Written this way,
// expected amounts compare exactly, down to the last digit the conversions round to.
Currency Scaled(int64_t tenThousandths) { return Currency::FromScaled(tenThousandths); }

// The maker is passed in because the two fixtures below create objects through different spaces.
// It gets the class name and must return an object of that class, since the cast is not checked.
TWaehrung* NewCurrency(const std::function<TKernObject*(const std::string&)>& make, const std::string& name) {
    auto* w = static_cast<TWaehrung*>(make("Waehrung"));
    w->BezeichnungMember()->SetAsString(name);
    return w;
}

// A rate of the currency from the date, referring to the currency's lead
// currency unless another is given.
TKurs* AddRate(TWaehrung* w, TDateTime from, double value, TWaehrung* lead = nullptr) {
    // The rate is made in the currency's own system, so the helper works for both fixtures without
    // knowing their space.
    auto* rate = static_cast<TKurs*>(w->GetKernSystem()->CreateNewObjectByExpressionName("Kurs"));
    rate->DatumVonMember()->SetAsDate(from);
    rate->KursMember()->SetAsFloat(value);
    // Passing a lead explicitly is how a test builds a rate that does not fit the currency's
    // present lead currency.
    rate->SetLeitwaehrungObject(lead ? lead : w->LeitwaehrungObject());
    // Linked last, so the currency receives a rate that already has its date, value and lead
    // currency.
    w->KurseMember()->AddKernObject(rate);
    return rate;
}

// Relies on a new currency being created with one rate, dated 1 January 1980 and with the value
// 1.0. Rates added later stand behind it. After the list has been cleared there is no first rate
// to fetch.
TKurs* FirstRate(TWaehrung* w) { return static_cast<TKurs*>(w->KurseMember()->GetKernObject(0)); }

// Fixture for rules that can be checked on objects in memory. The space and the logged-in user
// come from the base class, and this class only adds the short way to a named currency.
class Currencies : public LoggedInSpace {
protected:
    TWaehrung* New(const std::string& name) {
        return NewCurrency([this](const std::string& cls) { return space_->New(cls); }, name);
    }
};

}  // namespace

TEST_F(Currencies, TheRateWithTheLatestDateNotAfterTheDateIsUsedAndOfOneDateTheLaterInTheList) {
    TWaehrung* chf = New("CHF");
    TWaehrung* eur = New("EUR");
    // Dates are day numbers with the time as a fraction, so d + 1 is 2 March, d + 0.5 is noon and
    // d - 10 is 20 February 2024.
    const TDateTime d = EncodeDate(2024, 3, 1);
    TKurs* first = FirstRate(eur);  // 1 January 1980
    TKurs* onTheDay = AddRate(eur, d, 0.9);
    TKurs* dayLater = AddRate(eur, d + 1, 0.8);
    // The two rates of 20 February are added after the later dates, so the list is not in date
    // order and the lookup cannot simply take the last entry.
    TKurs* sameDayBefore = AddRate(eur, d - 10, 0.95);
    TKurs* sameDayAfter = AddRate(eur, d - 10, 0.96);
    struct Case {
        TDateTime date;
        TKurs* expected;
    };
    // At d - 1 the candidates are the rate of 1980 and the two of 20 February. The latest date
    // wins, and between the two equal dates the one added second. On 31 December 1979 no rate has
    // begun yet, so the answer is null.
    for (const Case& c : std::vector<Case>{{d, onTheDay},
                                           {d + 0.5, onTheDay},  // a time of day
                                           {d + 1, dayLater},
                                           {d - 1, sameDayAfter},
                                           {EncodeDate(1980, 1, 1), first},
                                           {EncodeDate(1979, 12, 31), nullptr}})
        EXPECT_EQ(eur->GetKurs(c.date), c.expected) << c.date;
    (void)sameDayBefore;
    // The factor is the target's rate divided by the source's: 0.9 / 1.0 from CHF to EUR.
    EXPECT_DOUBLE_EQ(chf->GetKursTo(eur, d), 0.9);
    // One day later the rate 0.8 applies, and the opposite direction gives 1.0 / 0.8 = 1.25.
    EXPECT_DOUBLE_EQ(eur->GetKursTo(chf, d + 1), 1 / 0.8);
    EXPECT_EQ(eur->ConvertTo(chf, d, Scaled(900000)), Scaled(1000000));  // 90.00 EUR are 100.00 CHF
}

// The rates of 3, 4 and 0 are chosen for what they do to the arithmetic: a quotient that does not
// end, exact halves of the last digit, and a zero divisor.
TEST_F(Currencies, FactorsAndConversionsThroughTheLeadCurrency) {
    TWaehrung* chf = New("CHF");
    TWaehrung* three = New("DREI");
    TWaehrung* zero = New("NULL");
    FirstRate(three)->KursMember()->SetAsFloat(3.0);
    FirstRate(zero)->KursMember()->SetAsFloat(0.0);
    const TDateTime d = EncodeDate(2024, 6, 30);

    // To itself the factor is 1 without any rate; a conversion to itself
    // still goes through the lead currency.
    EXPECT_DOUBLE_EQ(three->GetKursTo(three, d), 1.0);
    // The amount in the lead currency is rounded to four places before it is multiplied again:
    // 1.0000 / 3 = 0.3333, and 0.3333 * 3 = 0.9999.
    EXPECT_EQ(three->ConvertTo(three, d, Scaled(10000)), Scaled(9999));
    // No digit is lost in this direction, because the division is by CHF's own rate of 1: 1.0000 /
    // 1 * 3 = 3.0000.
    EXPECT_EQ(chf->ConvertTo(three, d, Scaled(10000)), Scaled(30000));
    EXPECT_EQ(three->ConvertTo(chf, d, Scaled(10000)), Scaled(3333));
    // Halves of the last digit go to the even neighbour.
    FirstRate(three)->KursMember()->SetAsFloat(4.0);
    // 0.0002 / 4 lies exactly between 0.0000 and 0.0001, and the even last digit is 0.
    EXPECT_EQ(three->ConvertTo(chf, d, Scaled(2)), Scaled(0));   // 0.00005 -> 0.0000
    // 0.0006 / 4 lies exactly between 0.0001 and 0.0002, and here the even digit is the upper one.
    // Together with the line before, this tells even rounding from always rounding up or down.
    EXPECT_EQ(three->ConvertTo(chf, d, Scaled(6)), Scaled(2));   // 0.00015 -> 0.0002
    // A rate of 0 gives a factor and an amount of 0.
    EXPECT_DOUBLE_EQ(zero->GetKursTo(chf, d), 0.0);
    // The source's rate is the divisor, so a rate of 0 has to be caught before the division.
    EXPECT_EQ(zero->ConvertTo(chf, d, Scaled(1000000)), Scaled(0));

    // Without rates the two methods differ for a conversion to itself: the factor needs no lookup
    // and stays 1, while the amount needs a rate and fails.
    zero->KurseMember()->Clear();
    EXPECT_DOUBLE_EQ(zero->GetKursTo(zero, d), 1.0);
    EXPECT_EQ(MessageOf([&] { zero->ConvertTo(zero, d, Scaled(10000)); }),
              "TWaehrung.ConvertTo: Für mind. eine Währung kein Kurs gefunden.");
    EXPECT_EQ(MessageOf([&] { chf->GetKursTo(zero, d); }),
              "TWaehrung.GetKursTo: Für mind. eine Währung kein Kurs gefunden.");
    // Both currencies have a rate, but the earliest starts in 1980, so a date in 1979 fails like a
    // currency without rates.
    EXPECT_EQ(MessageOf([&] { chf->ConvertTo(three, EncodeDate(1979, 1, 1), Scaled(10000)); }),
              "TWaehrung.ConvertTo: Für mind. eine Währung kein Kurs gefunden.");
    EXPECT_EQ(MessageOf([&] { chf->GetKursTo(nullptr, d); }), "TWaehrung.GetKursTo: Zielwaehrung = nil");
    EXPECT_EQ(MessageOf([&] { chf->ConvertTo(nullptr, d, Scaled(1)); }), "TWaehrung.ConvertTo: Zielwaehrung = nil");
    // Rates of different lead currencies.
    AddRate(three, d, 2.0, three);
    // On d the rate of DREI now refers to DREI itself, while that of CHF refers to CHF. The two
    // numbers have no common base, so no factor can be formed from them.
    EXPECT_EQ(MessageOf([&] { chf->GetKursTo(three, d); }),
              "TWaehrung.GetKursTo: Kurse haben nicht die gleiche Leitwährung.");
}

// Starts with CHF as lead and the rates CHF 1, EUR 0.5 and USD 2, then makes EUR the lead from 1
// March 2024. Amounts must come out the same on both sides of that date.
TEST_F(Currencies, AfterALeadChangeConversionsAgreeWithTheDayBeforeAndOlderRatesKeepTheirLead) {
    TWaehrung* chf = New("CHF");
    TWaehrung* eur = New("EUR");
    TWaehrung* usd = New("USD");
    const TDateTime old = EncodeDate(2020, 1, 1);
    AddRate(eur, old, 0.5);
    AddRate(usd, old, 2.0);
    const TDateTime d = EncodeDate(2024, 3, 1);
    const std::vector<TWaehrung*> all = {chf, eur, usd};
    // Holds the nine conversions of 100.00 on the day before the change, by source and then by
    // target. The loops further down must walk in the same order, because they find their expected
    // value by counting.
    std::vector<Currency> before;
    for (TWaehrung* a : all)
        for (TWaehrung* b : all) before.push_back(a->ConvertTo(b, d - 1, Scaled(1000000)));

    eur->ChangeToLeitwaehrung(d);

    EXPECT_EQ(TWaehrung::GetLeitwaehrung(), eur);
    for (TWaehrung* w : all) EXPECT_EQ(w->LeitwaehrungObject(), eur) << w->GetStringRepresentation(1);
    // The lead currency lists the currencies that refer to it, and it counts among them.
    EXPECT_EQ(eur->WaehrungenMember()->Count(), 3);
    // Each new rate is the old one divided by the old rate of the new lead: CHF 1 / 0.5 = 2, EUR
    // 0.5 / 0.5 = 1, USD 2 / 0.5 = 4.
    EXPECT_DOUBLE_EQ(chf->GetKurs(d)->KursMember()->GetAsFloat(), 2.0);
    EXPECT_DOUBLE_EQ(eur->GetKurs(d)->KursMember()->GetAsFloat(), 1.0);
    EXPECT_DOUBLE_EQ(usd->GetKurs(d)->KursMember()->GetAsFloat(), 4.0);
    EXPECT_EQ(usd->GetKurs(d)->LeitwaehrungObject(), eur);
    // The old rate is kept with its old lead currency, so a conversion dated before the change
    // still finds rates with a common base.
    EXPECT_EQ(usd->GetKurs(d - 1)->LeitwaehrungObject(), chf);
    size_t i = 0;
    for (TWaehrung* a : all)
        for (TWaehrung* b : all) {
            // For example, 100.00 CHF in USD was 100 / 1 * 2 = 200.00 before, and is 100 / 2 * 4 =
            // 200.00 after the change.
            EXPECT_EQ(a->ConvertTo(b, d, Scaled(1000000)), before[i]);
            EXPECT_EQ(a->ConvertTo(b, d - 1, Scaled(1000000)), before[i]);
            ++i;
        }

    // A currency made afterwards refers to the new lead currency from 1980
    // on, so before the change it meets rates of the old one.
    TWaehrung* gbp = New("GBP");
    EXPECT_EQ(FirstRate(gbp)->LeitwaehrungObject(), eur);
    // On d both rates are 1.0 and refer to EUR, so the conversion goes through.
    EXPECT_EQ(gbp->ConvertTo(eur, d, Scaled(10000)), Scaled(10000));
    // On the day before, GBP's rate refers to EUR and that of CHF still to CHF.
    EXPECT_EQ(MessageOf([&] { gbp->ConvertTo(chf, d - 1, Scaled(10000)); }),
              "TWaehrung.ConvertTo: Kurse haben nicht die gleiche Leitwährung.");
}

TEST_F(Currencies, ALeadChangeThatCannotBeMadeChangesNothing) {
    TWaehrung* chf = New("CHF");
    TWaehrung* eur = New("EUR");
    TWaehrung* usd = New("USD");
    const TDateTime d = EncodeDate(2024, 3, 1);
    // USD's only rate now begins on the day of the change, so the day before, from which its new
    // rate would be computed, has none.
    FirstRate(usd)->DatumVonMember()->SetAsDate(d);  // no rate before the change
    // A change that failed halfway would leave additional rates behind, so comparing the counts
    // shows whether anything was written.
    auto rateCounts = [&] {
        return std::vector<int>{chf->KurseMember()->Count(), eur->KurseMember()->Count(), usd->KurseMember()->Count()};
    };
    const std::vector<int> counts = rateCounts();
    EXPECT_EQ(MessageOf([&] { eur->ChangeToLeitwaehrung(d); }),
              "Die Währung 'USD' hat keinen Kurs vor Datum '01.03.2024'.");
    EXPECT_EQ(rateCounts(), counts);
    EXPECT_EQ(TWaehrung::GetLeitwaehrung(), chf);

    // The rates of the day before refer to different lead currencies: the
    // failure comes before the first new rate, also where the currencies
    // walked first (the new lead currency itself, last in the list) would
    // pass.
    FirstRate(usd)->DatumVonMember()->SetAsDate(EncodeDate(1980, 1, 1));
    // This change succeeds and sets up the second case: up to 29 February 2024 the rates of the
    // three currencies refer to CHF, and from 1 March on to EUR.
    eur->ChangeToLeitwaehrung(d);
    TWaehrung* gbp = New("GBP");  // from 1980 under EUR
    const std::vector<int> later = rateCounts();
    const int gbpRates = gbp->KurseMember()->Count();
    // The day before is 31 December 2022. GBP's rate of that day refers to EUR, the rates of the
    // others to CHF.
    EXPECT_EQ(MessageOf([&] { gbp->ChangeToLeitwaehrung(EncodeDate(2023, 1, 1)); }),
              "TWaehrung.GetKursTo: Kurse haben nicht die gleiche Leitwährung.");
    EXPECT_EQ(rateCounts(), later);
    EXPECT_EQ(gbp->KurseMember()->Count(), gbpRates);
    // The link to the lead currency has to stay untouched as well, not only the lists of rates.
    for (TWaehrung* w : {chf, eur, usd, gbp}) EXPECT_EQ(w->LeitwaehrungObject(), eur);
}

// The clock stands at noon of 1 March 2024, because the derived rate depends on the current day.
// Each step then changes one thing it is derived from and reads it again without any explicit
// refresh.
TEST_F(Currencies, TheCurrentRateIsDerivedAndFollowsTheRates) {
    PinClock(EncodeDate(2024, 3, 1) + 0.5);
    TWaehrung* chf = New("CHF");
    TWaehrung* eur = New("EUR");
    (void)chf;
    EXPECT_DOUBLE_EQ(eur->KursMember()->GetAsFloat(), 1.0);
    // A new rate in the list is noticed, and it applies on the very day it starts.
    TKurs* rate = AddRate(eur, EncodeDate(2024, 3, 1), 0.9);
    EXPECT_DOUBLE_EQ(eur->KursMember()->GetAsFloat(), 0.9);
    rate->KursMember()->SetAsFloat(0.95);
    EXPECT_DOUBLE_EQ(eur->KursMember()->GetAsFloat(), 0.95);
    // Moved to tomorrow, the rate no longer applies today, and the one of 1980 with 1.0 takes over
    // again.
    rate->DatumVonMember()->SetAsDate(EncodeDate(2024, 3, 2));
    EXPECT_DOUBLE_EQ(eur->KursMember()->GetAsFloat(), 1.0);
    FirstRate(eur)->DatumVonMember()->SetAsDate(EncodeDate(2024, 3, 2));
    // With both rates starting tomorrow there is none for today, and the derived value is null
    // rather than 0 or the last known rate.
    EXPECT_TRUE(eur->KursMember()->IsNull());
}

TEST_F(Currencies, ACurrencyIsFoundByDesignationOrSymbolExactly) {
    TWaehrung* chf = New("CHF");
    chf->ZeichenMember()->SetAsString("Fr.");
    TWaehrung* eur = New("EUR");
    eur->ZeichenMember()->SetAsString("€");
    TWaehrung* fr = New("Fr.");  // its designation is the symbol of the first
    EXPECT_EQ(TWaehrung::GetWaehrung("EUR"), eur);
    EXPECT_EQ(TWaehrung::GetWaehrung("€"), eur);
    // The text fits two currencies, the first by its symbol and the third by its designation. The
    // answer is the first currency.
    EXPECT_EQ(TWaehrung::GetWaehrung("Fr."), chf);
    EXPECT_EQ(TWaehrung::GetWaehrung("eur"), nullptr);
    // The text is compared as it stands: neither case nor a trailing blank is evened out.
    EXPECT_EQ(TWaehrung::GetWaehrung("EUR "), nullptr);
    (void)fr;
}

TEST_F(Currencies, ValidityLinkRuleAndDisplay) {
    TWaehrung* chf = New("CHF");
    TWaehrung* eur = New("EUR");
    std::vector<std::string> messages;
    EXPECT_TRUE(eur->CheckIsValid(messages, nullptr, false));
    EXPECT_TRUE(messages.empty());
    // A designation made only of blanks counts as empty.
    eur->BezeichnungMember()->SetAsString("  ");
    eur->SetLeitwaehrungObject(nullptr);
    // Fetched before the list is cleared, because the rate is checked further down and could not
    // be reached through the currency any more.
    TKurs* rate = FirstRate(eur);
    eur->KurseMember()->Clear();
    EXPECT_FALSE(eur->CheckIsValid(messages, nullptr, false));
    // The check does not stop at the first violation but collects all three, in this order.
    EXPECT_EQ(messages, (std::vector<std::string>{"Leitwaehrung nicht zugeordnet", "Bezeichnung ist leer",
                                                   "Keine Kurse zugeordnet"}));
    // Emptied so that the comparison below sees only what the rate itself reports.
    messages.clear();
    rate->KursMember()->SetAsFloat(0);
    EXPECT_FALSE(rate->CheckIsValid(messages, nullptr, false));
    EXPECT_EQ(messages, (std::vector<std::string>{"Kurs ist ungültig"}));

    // A rate gets its currency once and keeps it.
    EXPECT_TRUE(rate->CheckLinkMember("Waehrung", chf, 0, false));
    // This rate already belongs to CHF. It accepts CHF again but neither another currency nor
    // none, and the member's name is matched in any case.
    TKurs* own = FirstRate(chf);
    EXPECT_TRUE(own->CheckLinkMember("waehrung", chf, 0, false));
    EXPECT_FALSE(own->CheckLinkMember("WAEHRUNG", eur, 0, false));
    EXPECT_FALSE(own->CheckLinkMember("Waehrung", nullptr, 0, false));
    // The rule binds the currency link alone, so null for another member is no violation.
    EXPECT_TRUE(own->CheckLinkMember("DatumVon", nullptr, 0, false));
    EXPECT_EQ(own->ModifOwner(), chf);

    EXPECT_EQ(chf->GetStringRepresentation(1), "CHF");
    EXPECT_EQ(TEintrag::GetClassIconIndexOf(TWaehrung::StaticClass()), 13);
}

TEST_F(Currencies, SupervisorsMayChangeCreateAndDeleteEveryoneMayRead) {
    TWaehrung* chf = New("CHF");
    TKurs* rate = FirstRate(chf);
    // Runs the same questions with the answer for right kind 7 once refused and once granted.
    // Right 1 must hold both times, while 2, 4 and the creation of both classes must follow that
    // answer.
    for (const bool supervisor : {false, true}) {
        // The rights entries keep the hook's default.
        SetAnsweredRights([supervisor](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&,
                                       bool defaultResult) { return kind == 7 ? supervisor : defaultResult; });
        TQorSession* session = space_->Session();
        // The casts give the braces one common element type, as a currency and a rate cannot be
        // deduced to the same pointer type.
        for (TBusinessClassesRoot* object : {static_cast<TBusinessClassesRoot*>(chf), static_cast<TBusinessClassesRoot*>(rate)}) {
            EXPECT_TRUE(object->CheckRight(session, 1, "Bezeichnung"));
            EXPECT_EQ(object->CheckRight(session, 2, "RoundStep"), supervisor);
            EXPECT_EQ(object->CheckRight(session, 4), supervisor);
        }
        EXPECT_EQ(TBusinessClassesRoot::CheckCreate(TWaehrung::StaticClass(), session), supervisor);
        EXPECT_EQ(TBusinessClassesRoot::CheckCreate(TKurs::StaticClass(), session), supervisor);
    }
    // Without a login the question itself is an internal error: it throws instead of answering no.
    space_->Session()->SetLoginObject(nullptr);
    bool isFinal = false;
    EXPECT_THROW(TWaehrung::DoCheckCreate(space_->Session(), nullptr, isFinal), EKernInternal);
}

// ------------------------------------------------------------ stored

namespace {

// Fixture for rules that need the database: what remains after reopening, and what is counted
// there. All rights are granted, so a refusal in these tests comes from the delete rules.
class StoredCurrencies : public ::testing::Test {
protected:
    void SetUp() override {
        space_ = std::make_unique<SystemSpace>(AnsweredUserInstaller());
        auto* user = space_->New<TProjektbearbeiter>("Projektbearbeiter");
        space_->Session()->SetLoginObject(user);
        SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
    }
    void TearDown() override {
        // The space goes first, while the rights hook is still in place for whatever closing it
        // may ask. The hook lives outside the fixture and would otherwise reach into the next
        // test.
        space_.reset();
        SetAnsweredRights(nullptr);
    }
    TWaehrung* New(const std::string& name) {
        return NewCurrency([this](const std::string& cls) { return space_->New<TKernObject>(cls); }, name);
    }

    std::unique_ptr<SystemSpace> space_;
};

}  // namespace

TEST_F(StoredCurrencies, TheFirstCurrencyIsItsOwnLeadWithOneRateAndARateTableAndASecondRefersToIt) {
    TWaehrung* chf = New("CHF");
    TWaehrung* eur = New("EUR");
    // Saved and opened again, so the checks below see what was stored and not what the creation
    // left in memory.
    space_->ReopenWith(chf, eur);
    EXPECT_EQ(TWaehrung::GetLeitwaehrung(), chf);
    for (TWaehrung* w : {chf, eur}) {
        SCOPED_TRACE(w->GetStringRepresentation(1));
        EXPECT_EQ(w->LeitwaehrungObject(), chf);
        EXPECT_TRUE(w->AktivMember()->GetAsBoolean());
        EXPECT_EQ(w->RoundStepMember()->GetAsCurrency(), Scaled(500));
        EXPECT_EQ(w->TarifeMember()->Count(), 1);
        // Asserted and not merely expected, because the next lines read the first rate and need
        // one to be there.
        ASSERT_EQ(w->KurseMember()->Count(), 1);
        TKurs* rate = FirstRate(w);
        EXPECT_DOUBLE_EQ(rate->KursMember()->GetAsFloat(), 1.0);
        EXPECT_EQ(rate->DatumVonMember()->GetAsDateTime(), EncodeDate(1980, 1, 1));
        EXPECT_EQ(rate->LeitwaehrungObject(), chf);
        EXPECT_EQ(rate->WaehrungObject(), w);
    }
    EXPECT_EQ(chf->WaehrungenMember()->Count(), 2);
    // One rate of each currency refers to the lead currency, its own included.
    EXPECT_EQ(chf->OwnedKurseMember()->Count(), 2);
}

TEST_F(StoredCurrencies, ACurrencyInUseOrTheLeadCurrencyIsNotDeleted) {
    TWaehrung* chf = New("CHF");
    // Asked with false the check only answers. The deletion itself throws with the reason.
    EXPECT_FALSE(chf->CheckDelete(false, nullptr));
    EXPECT_EQ(MessageOf([&] { chf->DeleteEintrag(); }), "Leitwährung darf nicht gelöscht werden.");

    const std::string used = "Verwendete Währung kann nicht gelöscht werden.\r\n";
    // One row for each way in which a currency can be in use: the class that refers to it, how the
    // link is set, and the full text of the refusal.
    struct Case {
        const char* referrer;
        std::function<void(TKernObject*, TWaehrung*)> refer;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"ProjektTyp", [](TKernObject* o, TWaehrung* w) { static_cast<TProjektTyp*>(o)->waehrungMember()->SetKernObject(w); },
         used + "Verknüpfung zum Projekttyp ist noch vorhanden."},
        {"Projekt", [](TKernObject* o, TWaehrung* w) { static_cast<TProjekt*>(o)->WaehrungMember()->SetKernObject(w); },
         used + "Verknüpfung zum Projekt ist noch vorhanden."},
        {"Rechnung", [](TKernObject* o, TWaehrung* w) { static_cast<TRechnung*>(o)->SetWaehrungObject(w); },
         used + "Verknüpfung zur Rechnung ist noch vorhanden."},
        {"Projektbearbeiter",
         [](TKernObject* o, TWaehrung* w) { static_cast<TProjektbearbeiter*>(o)->xwaehrungMember()->SetKernObject(w); },
         used + "Verknüpfung zum Projektbearbeiter ist noch vorhanden."},
        {"OffeneSpesen",
         [](TKernObject* o, TWaehrung* w) { static_cast<TAuslageBase*>(o)->EingabeWaehrungMember()->SetKernObject(w); },
         used + "Verknüpfung zu Leistungen, Spesen oder Auslagen ist noch vorhanden."},
        {"VerrechneteAuslage",
         [](TKernObject* o, TWaehrung* w) { static_cast<TAuslageBase*>(o)->EingabeWaehrungMember()->SetKernObject(w); },
         used + "Verknüpfung zu Leistungen, Spesen oder Auslagen ist noch vorhanden."},
        {"Kreditor", [](TKernObject* o, TWaehrung* w) { static_cast<TKreditor*>(o)->waehrungMember()->SetKernObject(w); },
         used + "Verknüpfung zum Kreditor ist noch vorhanden."},
        {"AuswertPeriode",
         [](TKernObject* o, TWaehrung* w) { static_cast<TAuswertPeriode*>(o)->waehrungMember()->SetKernObject(w); },
         used + "Verknüpfung zur Benchmarking-Auswertperiode ist noch vorhanden."},
        {"AuswertPeriode",
         [](TKernObject* o, TWaehrung* w) { static_cast<TAuswertPeriode*>(o)->displayWaehrungMember()->SetKernObject(w); },
         used + "Währung wird als Anzeigewährung in Benchmarking verwendet."},
    };
    // Each row gets a currency of its own, so exactly one reference stands in the way and decides
    // the message. The index in this list is the index of the row.
    std::vector<TWaehrung*> currencies;
    for (const Case& c : cases) {
        currencies.push_back(New(std::string("X-") + c.referrer));
        c.refer(space_->New<TKernObject>(c.referrer), currencies.back());
    }
    // Stands behind the rows, without any referrer, as the counterpart that can be deleted.
    currencies.push_back(New("FREI"));
    // Counted in the database: the referring objects are not loaded.
    space_->ReopenWith(currencies);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].referrer);
        EXPECT_FALSE(currencies[i]->CheckDelete(false, nullptr));
        EXPECT_EQ(MessageOf([&] { currencies[i]->DeleteEintrag(); }), cases[i].message);
    }

    // An unused currency goes with its rates.
    TWaehrung* free = currencies.back();
    // The id is taken before the deletion because the queries below need it when the object is
    // gone.
    const int32_t id = SystemSpace::IdOf(free);
    free->DeleteEintrag();
    // The deletion reaches the tables with the save, so the counts are taken after it.
    space_->Save();
    const std::string rates = "SELECT COUNT(*) FROM Kurs WHERE Waehrung = " + std::to_string(id);
    EXPECT_EQ(space_->Scalar(rates).AsInteger(), 0);
    EXPECT_EQ(space_->Scalar("SELECT COUNT(*) FROM Waehrung WHERE KERN_ID = " + std::to_string(id)).AsInteger(), 0);
}

}  // namespace kalmor::test
