// Expenses and outlays on an embedded database: their values per unit or
// with a margin, net or gross of purchase VAT, in a foreign input currency,
// rounded by the cent or the currency's step; forwarded outlays; values per
// unit from types and phase links and the sums of the phase links; billing
// and reopening; the link rule, creation, the creditor and billed locks and
// the reactions to discounts, approval and creditor invoices.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/core/SystemContext.h"
#include "business/core/UpdateDbTracker.h"
#include "business/common/ObjectValues.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "foundation/xonErrors.h"
#include "kern/KernDerivedElementQueue.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Amounts written as in the forms: "37.50".
Currency A(const char* text) {
    // The sign is taken off first and applied to the finished number, because the whole part of
    // "-0.50" is 0 and would lose it. Text without digits before the point, including "", makes
    // std::stoll throw, so the tables below test for "" before they call this.
    std::string s(text);
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) s = s.substr(1);
    const size_t dot = s.find('.');
    int64_t whole = std::stoll(s.substr(0, dot));
    std::string fraction = dot == std::string::npos ? "" : s.substr(dot + 1);
    // Four decimals are kept: shorter fractions are filled with zeros and longer ones cut. "37.50"
    // gives 37 * 10000 + 5000 = 375000, and "10.0149" gives 100149.
    fraction.resize(4, '0');
    int64_t scaled = whole * 10000 + std::stoll(fraction);
    return Currency::FromScaled(negative ? -scaled : scaled);
}

// Each test gets a new space with one currency, a logged-in employee and a project without phases.
// The helpers build entries on top of these, and the tests set members and read the derived
// amounts back. Rights are answered by Hold, so a test that depends on one names it there.
class Auslagen : public ::testing::Test {
protected:
    Auslagen() {
        // The evaluator is registered before the space exists. This is why the space is created in
        // the body and not in an initialiser.
        TKernOcl::RegisterAsSystemEvaluator();
        space = std::make_unique<SystemSpace>(AnsweredUserInstaller());
        chf = NewCurrency("CHF");
        user = space->New<TProjektbearbeiter>("Projektbearbeiter");
        user->AktivMember()->SetAsBoolean(true);
        user->KuerzelMember()->SetAsString("AM");
        user->NameMember()->SetAsString("Anna Muster");
        // The login is the same employee that the entries are recorded for. The tests on ordering
        // and approval compare the stamped names with this user.
        space->Session()->SetLoginObject(user);
        Hold({});
        projekt = space->New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString("P1");
    }
    // The named right kinds the user holds; the plain rights are granted.
    void Hold(std::set<int> kinds) {
        // The set is captured by value because the answer is asked for long after the argument of
        // Hold is gone. Kinds up to 5 are granted whatever the set holds, so Hold({}) still leaves
        // the plain rights.
        SetAnsweredRights([kinds](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool) {
            return kind <= 5 ? true : kinds.count(kind) > 0;
        });
    }
    TWaehrung* NewCurrency(const std::string& name) {
        auto* w = space->New<TWaehrung>("Waehrung");
        w->BezeichnungMember()->SetAsString(name);
        return w;
    }
    // The rate counts units of the currency for one unit of the lead currency, so an amount is
    // divided by it on the way there: at 0.9, 90 become 100. The lead currency is taken from the
    // currency itself, so both ends of the rate agree.
    void AddRate(TWaehrung* w, TDateTime from, double value) {
        auto* rate = space->New<TKurs>("Kurs");
        rate->DatumVonMember()->SetAsDate(from);
        rate->KursMember()->SetAsFloat(value);
        rate->SetLeitwaehrungObject(w->LeitwaehrungObject());
        w->KurseMember()->AddKernObject(rate);
    }
    TMWSTTyp* NewVat(const char* rate) {
        auto* vat = space->New<TMWSTTyp>("MWSTTyp");
        // The code is derived from the rate, "V8.1" for "8.1", so a test can tell by the code
        // which VAT type an entry took.
        vat->CodeMember()->SetAsString(std::string("V") + rate);
        vat->SatzMember()->SetAsCurrency(A(rate));
        return vat;
    }
    // The entry has a project and an employee but no type, so it starts in margin mode with a
    // margin of 1. Tests of per-unit values have to clear the margin or assign a type with such
    // values.
    TOffeneSpesen* NewSpesen() {
        auto* e = space->New<TOffeneSpesen>("OffeneSpesen");
        e->SetProjektObject(projekt);
        e->SetBearbeiterObject(user);
        return e;
    }
    // The outlay differs from the expense in the spelling of its employee link, which begins with
    // a small letter here.
    TOffeneAuslage* NewAuslage() {
        auto* e = space->New<TOffeneAuslage>("OffeneAuslage");
        e->SetProjektObject(projekt);
        e->SetbearbeiterObject(user);
        return e;
    }
    TKreditor* NewKreditor() { return space->New<TKreditor>("Kreditor"); }
    static Currency Of(TxonCurrency* m) { return m->GetAsCurrency(); }

    // The space owns the session and system that the tests work on. The pointers below it are
    // plain references, set in the constructor and not deleted by the fixture.
    std::unique_ptr<SystemSpace> space;
    TWaehrung* chf = nullptr;
    TProjektbearbeiter* user = nullptr;
    TProjekt* projekt = nullptr;
};

TEST_F(Auslagen, ANewExpenseWithoutTypeIsInMarginModeAndPassesItsAmountOnAtCost) {
    TOffeneSpesen* e = NewSpesen();
    EXPECT_EQ(Of(e->MarginMember()), A("1"));
    EXPECT_TRUE(e->HasMarginMember()->GetAsBoolean());
    EXPECT_TRUE(e->AnzahlMember()->IsNull());
    EXPECT_TRUE(e->RuckerstattenMember()->GetAsBoolean());
    EXPECT_EQ(e->DatumMember()->GetAsDateTime(), DateOf(Now()));
    EXPECT_EQ(TOffeneSpesen::GetClassIconIndexOf(TVerrechneteSpesen::StaticClass()), 8);
    EXPECT_EQ(TOffeneAuslage::GetClassIconIndexOf(TOffeneAuslage::StaticClass()), 48);
    // In margin mode the quantity is itself the amount. With a margin of 1 and no VAT, 100 passes
    // unchanged through the entered, internal, external and cost values.
    e->AnzahlMember()->SetAsCurrency(A("100"));
    EXPECT_EQ(Of(e->WertIntFWEingabeMember()), A("100"));
    EXPECT_EQ(Of(e->WertIntFWMember()), A("100"));
    EXPECT_EQ(Of(e->WertExtEingabeMember()), A("100"));
    EXPECT_EQ(Of(e->WertKostenMember()), A("100"));
    EXPECT_EQ(Of(e->WertIntMember()), A("100"));
    EXPECT_EQ(Of(e->WertExtMember()), A("100"));
    EXPECT_EQ(Of(e->MWSTBetragEKFWMember()), A("0"));
    // Switching the margin off and on again.
    e->HasMarginSetter(false);
    EXPECT_TRUE(e->MarginMember()->IsNull());
    EXPECT_FALSE(e->HasMarginMember()->GetAsBoolean());
    e->HasMarginSetter(true);
    EXPECT_EQ(Of(e->MarginMember()), A("1"));
}

// The rows cover both modes and the ways to state net and gross. The entered value is the gross
// one when IsBrutto is set and the net one otherwise; the VAT and the other value are derived from
// it unless they are fixed.
TEST_F(Auslagen, TheInternalValueAsEnteredGivesTheNetValueThePurchaseVatAndTheGrossValue) {
    struct Case {
        const char* name;
        bool margin;
        bool brutto;
        const char* vatRate;  // purchase VAT rate, "" none
        const char* anzahl;   // "" null
        const char* perUnitInt;
        const char* perUnitExt;
        const char* net;    // xWertIntFW, "" null
        const char* gross;  // xWertIntFWBrutto, "" null
        const char* eingabe;
        const char* vat;
        const char* wertIntFW;
        const char* brutto_;
        const char* extEingabe;
    };
    // Per unit, 3 * 12.50 = 37.50 inside and 3 * 15.00 = 45.00 outside. A gross 107.70 at 7.7 %
    // holds 107.70 / 1.077 = 100.00 net. With both values fixed the VAT is their difference, 110 -
    // 100 = 10.00, and not the 7.70 of the rate. On a net 200, 8.1 % adds 16.20, and a gross
    // 216.20 leads back to the same 200.00.
    const Case cases[] = {
        {"per unit", false, false, "", "3", "12.50", "15.00", "", "", "37.50", "0", "37.50", "37.50", "45.00"},
        {"gross override", true, true, "7.7", "", "1", "1", "", "107.70", "107.70", "7.70", "100.00", "107.70", "100.00"},
        {"both overrides", true, false, "7.7", "", "1", "1", "100", "110", "100.00", "10.00", "100.00", "110.00", "100.00"},
        {"net with VAT on top", true, false, "8.1", "200", "1", "1", "", "", "200.00", "16.20", "200.00", "216.20", "200.00"},
        {"gross quantity", true, true, "8.1", "216.20", "1", "1", "", "", "216.20", "16.20", "200.00", "216.20", "200.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOffeneSpesen* e = NewSpesen();
        e->IsBruttoMember()->SetAsBoolean(c.brutto);
        if (*c.vatRate) e->SetxMWSTTypEKObject(NewVat(c.vatRate));
        // A new entry already has a margin, so just the per-unit row has to change the mode. It
        // does so before the values per unit are set.
        if (!c.margin) e->MarginMember()->SetToNull();
        e->WertProEinheitIntMember()->SetAsCurrency(A(c.perUnitInt));
        e->WertProEinheitExtMember()->SetAsCurrency(A(c.perUnitExt));
        // An empty text means that the member stays null, which differs from 0: a null override
        // leaves the value to be derived, while a number would fix it.
        if (*c.anzahl) e->AnzahlMember()->SetAsCurrency(A(c.anzahl));
        if (*c.net) e->xWertIntFWMember()->SetAsCurrency(A(c.net));
        if (*c.gross) e->xWertIntFWBruttoMember()->SetAsCurrency(A(c.gross));
        EXPECT_EQ(Of(e->WertIntFWEingabeMember()), A(c.eingabe));
        EXPECT_EQ(Of(e->MWSTBetragEKFWMember()), A(c.vat));
        EXPECT_EQ(Of(e->WertIntFWMember()), A(c.wertIntFW));
        EXPECT_EQ(Of(e->WertIntFWBruttoMember()), A(c.brutto_));
        EXPECT_EQ(Of(e->WertExtEingabeMember()), A(c.extEingabe));
    }
}

TEST_F(Auslagen, InPerUnitModeTheCostIsTheQuantityAtTheCostPerUnit) {
    TOffeneSpesen* e = NewSpesen();
    e->MarginMember()->SetToNull();
    e->WertProEinheitIntMember()->SetAsCurrency(A("12.50"));
    // Without a margin the cost per unit follows the internal value per unit.
    EXPECT_EQ(Of(e->WertProEinheitKostenMember()), A("12.50"));
    // From here the cost per unit has a value of its own and no longer follows the 12.50. The cost
    // becomes 3 * 10.00 = 30.00 while the internal value per unit stays as it was.
    e->WertProEinheitKostenMember()->SetAsCurrency(A("10.00"));
    e->AnzahlMember()->SetAsCurrency(A("3"));
    EXPECT_EQ(Of(e->WertKostenMember()), A("30.00"));
    // A fixed cost gives the quantity back.
    e->AnzahlMember()->SetToNull();
    // The quantity is now null and is derived from the cost: 20.00 / 10.00 = 2. The internal value
    // is then 2 * 12.50 = 25.00. Without clearing the quantity, the 3 entered above would still be
    // there.
    e->xWertKostenMember()->SetAsCurrency(A("20.00"));
    EXPECT_EQ(Of(e->WertIntFWEingabeMember()), A("25.00"));
    EXPECT_EQ(Of(e->WertKostenMember()), A("20.00"));
    // Switching the margin on makes the cost per unit 1.0.
    e->HasMarginSetter(true);
    EXPECT_EQ(Of(e->WertProEinheitKostenMember()), A("1"));
}

TEST_F(Auslagen, TheExternalValueRoundsByTheCentHalvesToEvenOrByTheCurrencyStep) {
    auto* setting = space->Setting<TBooleanProperty>("SpesenMWSTRunden");
    // The step is set for all the rows, so the first three also show that it is ignored while the
    // setting is off: by the step, 10.015 would give 10.00 and not 10.02.
    chf->RoundStepMember()->SetAsCurrency(A("0.05"));
    struct Case {
        bool byCurrency;
        const char* amount;
        const char* wertExt;
    };
    // By the cent, 10.005 and 10.015 are exact halves and go to the even cent, 10.00 and 10.02,
    // while 10.0149 lies below the half. By the step of 0.05, 10.03 is 200.6 steps and becomes
    // 201, which is 10.05; 10.02 is 200.4 steps and becomes 200, which is 10.00.
    const Case cases[] = {
        {false, "10.005", "10.00"}, {false, "10.015", "10.02"}, {false, "10.0149", "10.01"},
        {true, "10.03", "10.05"},   {true, "10.02", "10.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        // The setting is changed before the entry is created, so no amount derived under the
        // previous row's rule is in play.
        setting->PropertyValueMember()->SetAsBoolean(c.byCurrency);
        TOffeneSpesen* e = NewSpesen();
        e->AnzahlMember()->SetAsCurrency(A(c.amount));
        EXPECT_EQ(Of(e->WertExtUnroundedMember()), A(c.amount));
        EXPECT_EQ(Of(e->WertExtMember()), A(c.wertExt));
        // The stored copy is compared right after the external value was read. Where nothing has
        // read it, the deferred queue has to run first, as the test of the discounts shows.
        EXPECT_EQ(Of(e->sqlWertExtMember()), A(c.wertExt));
    }
}

TEST_F(Auslagen, AForwardedOutlayPassesItsInternalValueOnOutsideTheInvoice) {
    TOffeneAuslage* e = NewAuslage();
    // The VAT type is there to show that forwarding removes the sales VAT too: 8.1 % of 100 is
    // 8.10 before and 0 after.
    e->xMWSTTypMember()->SetKernObject(NewVat("8.1"));
    e->AnzahlMember()->SetAsCurrency(A("100"));
    EXPECT_EQ(Of(e->WertExtMember()), A("100"));
    EXPECT_EQ(Of(e->MWSTBetragMember()), A("8.10"));
    EXPECT_EQ(Of(e->WertBudgetMember()), A("100"));
    // The result 0 means that nothing forces the external value to zero. Once the outlay is
    // forwarded the result is 4, and WertExtReason names the reason in words.
    EXPECT_EQ(e->GetWertExtZero(nullptr, RequestReevaluate), 0);

    e->xWeiterleitenMember()->SetAsBoolean(true);
    EXPECT_TRUE(e->WeiterleitenMember()->GetAsBoolean());
    EXPECT_EQ(Of(e->WertExtMember()), A("0"));
    EXPECT_EQ(Of(e->MWSTBetragMember()), A("0"));
    EXPECT_EQ(Of(e->WertKostenMember()), A("0"));
    // Forwarding takes the outlay out of the external value and the cost, but the money was still
    // spent: the internal value and the budget value stay at 100.
    EXPECT_EQ(Of(e->WertIntMember()), A("100"));
    EXPECT_EQ(Of(e->WertBudgetMember()), A("100"));
    EXPECT_EQ(e->GetWertExtZero(nullptr, RequestReevaluate), 4);
    EXPECT_EQ(e->WertExtReasonMember()->GetAsString(), "weiterleiten");

    // The creditor invoice's decision comes first, then the outlay's own,
    // then the phase's and the project's.
    TKreditor* creditor = NewKreditor();
    // The outlay's own flag is still true here, so the false answer can come just from the
    // creditor invoice. This proves the order of the two.
    creditor->xWeiterleitenMember()->SetAsBoolean(false);
    e->SetKreditorObject(creditor);
    EXPECT_FALSE(e->WeiterleitenMember()->GetAsBoolean());
    // Null means undecided and passes the question on. With both flags null and no phase on the
    // entry, the project's decision is reached.
    creditor->xWeiterleitenMember()->SetToNull();
    e->xWeiterleitenMember()->SetToNull();
    projekt->xAuslagenWeiterleitenMember()->SetAsBoolean(true);
    EXPECT_TRUE(e->WeiterleitenMember()->GetAsBoolean());
}

TEST_F(Auslagen, AForeignInputCurrencyConvertsAtTheEntryDateThroughTheLeadCurrency) {
    TWaehrung* eur = NewCurrency("EUR");
    const TDateTime d = EncodeDate(2026, 3, 1);
    AddRate(eur, d, 0.9);  // from then 90.00 EUR are 100.00 CHF
    TOffeneSpesen* e = NewSpesen();
    // The expected amounts are in the entry's own currency. If this were not the CHF of the
    // fixture, the figures below would compare the wrong currencies, so the test stops here.
    ASSERT_EQ(e->WaehrungMember()->GetKernObject(), chf);
    e->SetEingabeWaehrungObject(eur);
    e->SetxMWSTTypEKObject(NewVat("10"));
    e->DatumMember()->SetAsDate(d);
    e->AnzahlMember()->SetAsCurrency(A("90"));
    // The values marked FW stay in the input currency: 90.00 and 10 % of it, 9.00. The others are
    // converted at 0.9, 90.00 / 0.9 = 100.00 and 9.00 / 0.9 = 10.00.
    EXPECT_EQ(Of(e->WertIntFWMember()), A("90.00"));
    EXPECT_EQ(Of(e->MWSTBetragEKFWMember()), A("9.00"));
    EXPECT_EQ(Of(e->WertIntMember()), A("100.00"));
    EXPECT_EQ(Of(e->sqlWertIntMember()), A("100.00"));
    EXPECT_EQ(Of(e->MWSTBetragEKMember()), A("10.00"));
    EXPECT_EQ(Of(e->WertExtMember()), A("100.00"));
    EXPECT_EQ(Of(e->WertKostenMember()), A("100.00"));
    // The day before the rate of the currency's creation holds.
    e->DatumMember()->SetAsDate(d - 1);
    // The rate that applies on this day is 1, so the 90 come through unchanged. Moving the date
    // alone is enough to have the value derived again.
    EXPECT_EQ(Of(e->WertIntMember()), A("90.00"));
    // Before any rate the conversion fails.
    e->DatumMember()->SetAsDate(EncodeDate(1970, 1, 1));
    // The failure comes from reading the value and not from setting the date, so an entry can hold
    // a date without a rate until one of its converted amounts is needed.
    EXPECT_EQ(MessageOf<Exception>([&] { (void)e->WertIntMember()->GetAsCurrency(); }),
              "TWaehrung.ConvertTo: Für mind. eine Währung kein Kurs gefunden.");
}

TEST_F(Auslagen, BillingFreezesTheUnroundedExternalValueAndReopeningClearsIt) {
    TOffeneSpesen* open = NewSpesen();
    open->AnzahlMember()->SetAsCurrency(A("10.005"));
    ASSERT_EQ(Of(open->WertExtMember()), A("10.00"));
    // Billing gives back an object of the billed class and reopening one of the open class. The
    // test goes on with the returned object each time and no longer uses the earlier pointer.
    auto* billed = dynamic_cast<TVerrechneteSpesen*>(open->MakeVerrechnet());
    ASSERT_TRUE(billed);
    // The external value is frozen before rounding, 10.005, and rounded again at each reading,
    // which gives 10.00. The cost is frozen as 10.00.
    EXPECT_EQ(Of(billed->verrWertExtMember()), A("10.005"));
    EXPECT_EQ(Of(billed->verrWertKostenMember()), A("10.00"));
    EXPECT_EQ(Of(billed->WertExtMember()), A("10.00"));
    // The frozen value holds whatever changes around it.
    billed->AnzahlMember()->SetAsCurrency(A("50"));
    EXPECT_EQ(Of(billed->WertExtUnroundedMember()), A("10.005"));
    // An entry that is already billed cannot be billed again; the null result tells the caller so.
    EXPECT_EQ(billed->MakeVerrechnet(), nullptr);

    auto* reopened = dynamic_cast<TOffeneSpesen*>(billed->MakeOffen());
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->verrWertExtMember()->IsNull());
    EXPECT_TRUE(reopened->verrWertKostenMember()->IsNull());
    // The quantity written while the entry was billed was kept, though without effect. With the
    // frozen values cleared, the amount is derived from it, 50.
    EXPECT_EQ(Of(reopened->WertExtMember()), A("50"));
}

// Types and phase links that supply values per unit.
class AuslagenMitTyp : public Auslagen {
protected:
    // The type has values per unit but no margin, which decides the mode of the entries it is
    // given to. The sub phase reaches the project through its parent, so a search for links can
    // climb from sub to top.
    AuslagenMitTyp() {
        typ = space->New<TSpesentyp>("Spesentyp");
        typ->CodeMember()->SetAsString("KM");
        typ->WertProEinheitIntMember()->SetAsCurrency(A("0.70"));
        typ->WertProEinheitExtMember()->SetAsCurrency(A("0.90"));
        top = space->New<TProjektPhase>("ProjektPhase");
        top->CodeMember()->SetAsString("A");
        top->SetProjektObject(projekt);
        sub = space->New<TProjektPhase>("ProjektPhase");
        sub->CodeMember()->SetAsString("B");
        sub->SetParentPhaseObject(top);
    }
    // A new link joins the type and a phase and has no values of its own yet. Each value that a
    // test leaves null is looked for further up.
    TSpesenTypPhaseLink* Link(TProjektPhase* phase) {
        auto* link = space->New<TSpesenTypPhaseLink>("SpesenTypPhaseLink");
        link->SetSpesentypenObject(typ);
        link->SetPhasenObject(phase);
        return link;
    }
    TSpesentyp* typ = nullptr;
    TProjektPhase* top = nullptr;
    TProjektPhase* sub = nullptr;
};

TEST_F(AuslagenMitTyp, TheTypeAndTheNearestPhaseLinkSupplyTheValuesPerUnit) {
    TOffeneSpesen* e = NewSpesen();
    e->SettypObject(typ);
    // A type with values per unit but no margin switches to per-unit mode.
    EXPECT_TRUE(e->MarginMember()->IsNull());
    // The cost per unit was not set on the type, so it follows the internal value, 0.70. A
    // quantity of 100 then gives 70.00 inside and 90.00 outside.
    EXPECT_EQ(Of(e->WertProEinheitIntMember()), A("0.70"));
    EXPECT_EQ(Of(e->WertProEinheitExtMember()), A("0.90"));
    EXPECT_EQ(Of(e->WertProEinheitKostenMember()), A("0.70"));
    e->AnzahlMember()->SetAsCurrency(A("100"));
    EXPECT_EQ(Of(e->WertIntMember()), A("70.00"));
    EXPECT_EQ(Of(e->WertExtMember()), A("90.00"));

    TSpesenTypPhaseLink* onTop = Link(top);
    onTop->WertProEinheitExtMember()->SetAsCurrency(A("0"));  // a value of 0 wins
    // This 0.60 must not show up: the link on the sub phase is nearer and has its own 0.50. Each
    // value is searched for separately, so the entry takes 0.50 from the sub phase and the
    // external 0 from the top phase.
    onTop->WertProEinheitIntMember()->SetAsCurrency(A("0.60"));
    TSpesenTypPhaseLink* onSub = Link(sub);
    onSub->WertProEinheitIntMember()->SetAsCurrency(A("0.50"));  // external value left to the parent
    // Both links are complete before the phase is assigned, because the assignment is what brings
    // their values into the entry.
    e->SetphaseObject(sub);
    EXPECT_EQ(Of(e->WertProEinheitIntMember()), A("0.50"));
    EXPECT_EQ(Of(e->WertProEinheitExtMember()), A("0"));
    EXPECT_EQ(Of(e->WertExtMember()), A("0"));
    // A link with a margin puts the entry in margin mode.
    onSub->MarginMember()->SetAsCurrency(A("1.2"));
    // The link was changed after the entry had taken its values, so they are fetched again by an
    // explicit call. In margin mode the quantity is the amount, and 100 * 1.2 = 120.00.
    e->UpdateWerteProEinheit();
    EXPECT_EQ(Of(e->MarginMember()), A("1.2"));
    EXPECT_EQ(Of(e->WertExtMember()), A("120.00"));
}

// The amounts 10, 20, 40 and 80 are chosen so that each wrong selection gives its own sum: 70 with
// the sub phase, 110 with the entry without a type, 150 with both, against the expected 30.
TEST_F(AuslagenMitTyp, APhaseLinkSumsTheOpenAndBilledEntriesOfItsTypeOnItsOwnPhase) {
    TSpesenTypPhaseLink* link = Link(top);
    auto record = [&](TProjektPhase* phase, const char* anzahl, TSpesentyp* type) {
        TOffeneSpesen* e = NewSpesen();
        e->SettypObject(type);
        e->SetphaseObject(phase);
        // The type puts the entry in per-unit mode, so the margin is switched on after the type
        // and phase are set. Otherwise the quantity 10 would count as 10 * 0.70 = 7.
        e->HasMarginSetter(true);
        e->AnzahlMember()->SetAsCurrency(A(anzahl));
        return e;
    };
    record(top, "10", typ);
    TOffeneSpesen* toBill = record(top, "20", typ);
    record(sub, "40", typ);      // another phase
    record(top, "80", nullptr);  // another type
    // The sum is read once before billing. The second reading then shows that a sum already
    // derived neither loses the billed entry nor counts it twice.
    ASSERT_EQ(Of(link->SumWertIntMember()), A("30"));
    ASSERT_TRUE(toBill->MakeVerrechnet());
    EXPECT_EQ(Of(link->SumWertIntMember()), A("30"));
    EXPECT_EQ(Of(link->SumWertExtMember()), A("30"));
    EXPECT_EQ(Of(link->SumKostenMember()), A("30"));
}

// ------------------------------------------------------------ rules

TEST_F(Auslagen, AnEntryWithoutProjectEmployeeOrPhaseIsRefusedOrInvalid) {
    TOffeneAuslage* e = NewAuslage();
    // The last argument decides how a refusal is reported: false returns it, true throws it as a
    // business rule error. The member name is accepted with a capital or a small first letter.
    EXPECT_FALSE(e->CheckLinkMember("Projekt", nullptr, 0, false));
    const std::string message = MessageOf<ExonBusinessRuleError>([&] { e->CheckLinkMember("projekt", nullptr, 0, true); });
    // The search is limited to position 0, so the message has to begin with this sentence and may
    // go on with details.
    EXPECT_EQ(message.rfind("Auslage ohne Projekt ist unzulässig.", 0), 0u) << message;
    EXPECT_TRUE(e->CheckLinkMember("Projekt", space->New<TProjekt>("Projekt"), 0, false));

    // This entry is created without the helper, since the helper would assign the project and the
    // employee that have to be missing. Without a project nothing is said about a phase.
    auto* lonely = space->New<TOffeneSpesen>("OffeneSpesen");
    std::vector<std::string> messages;
    EXPECT_FALSE(lonely->CheckIsValid(messages, nullptr, false));
    EXPECT_EQ(messages, (std::vector<std::string>{"Projekt nicht zugeordnet", "Bearbeiter nicht zugeordnet"}));
    // Of two phases none is taken by itself.
    for (const char* code : {"A", "B"}) {
        auto* phase = space->New<TProjektPhase>("ProjektPhase");
        phase->CodeMember()->SetAsString(code);
        phase->SetProjektObject(projekt);
    }
    // The messages are collected in the caller's list, so it is emptied to leave just those of the
    // next check.
    messages.clear();
    EXPECT_FALSE(NewSpesen()->CheckIsValid(messages, nullptr, false));
    EXPECT_EQ(messages, std::vector<std::string>{"Keine Phase angegeben"});
}

TEST_F(Auslagen, BilledEntriesAreMadeOnlyByBillingEvenForAnAdministrator) {
    TQorSession* session = space->Session();
    // Both open and billed entries are asked for with the same rights, so the different answers
    // come from the class alone.
    Hold({6, 7});
    EXPECT_FALSE(TBusinessClassesRoot::CheckCreate(TVerrechneteSpesen::StaticClass(), session));
    EXPECT_FALSE(TBusinessClassesRoot::CheckCreate(TVerrechneteAuslage::StaticClass(), session));
    EXPECT_TRUE(TBusinessClassesRoot::CheckCreate(TOffeneSpesen::StaticClass(), session));
    {
        // The system context is in force until the end of the block and lifts the refusal for the
        // program's own work. The checks after the block run as the user again.
        TSystemContext context(*session);
        EXPECT_TRUE(TBusinessClassesRoot::CheckCreate(TVerrechneteSpesen::StaticClass(), session));
    }
    // Each of these kinds is held alone, which shows that any one of them is enough to create an
    // outlay.
    for (int kind : {7, 8, 9, 17}) {
        Hold({kind});
        EXPECT_TRUE(TBusinessClassesRoot::CheckCreate(TOffeneAuslage::StaticClass(), session)) << kind;
    }
    Hold({});
    bool isFinal = false;
    // The check of the class is called directly because CheckCreate does not show isFinal. Without
    // a suitable right the answer is no, but it is not final, unlike the locks tested further
    // down.
    EXPECT_FALSE(TOffeneAuslage::DoCheckCreateOf(TOffeneAuslage::StaticClass(), session, nullptr, isFinal));
    EXPECT_FALSE(isFinal);
}

// Each source gets its own account number, so the result tells where it came from: 4999 from the
// settings, 4000 from the type, 4100 from the entry itself and 4200 from the posting.
TEST_F(Auslagen, AccountsAndPurchaseVatFollowTheTypeUntilTheCreditorInvoiceIsPosted) {
    auto* typ = space->New<TAuslageTyp>("AuslageTyp");
    typ->CodeMember()->SetAsString("MAT");
    typ->AufwandKontoMember()->SetAsString("4000");
    typ->SetMWSTTypEKObject(NewVat("8.1"));
    space->Setting<TStringProperty>("AufwandkontoAuslagen")->PropertyValueMember()->SetAsString("4999");
    space->Setting<TStringProperty>("ErtragskontoAuslagen")->PropertyValueMember()->SetAsString("3200");
    TOffeneAuslage* e = NewAuslage();
    EXPECT_EQ(e->AufwandKontoMember()->GetAsString(), "4999");
    EXPECT_EQ(e->ErtragskontoMember()->GetAsString(), "3200");
    // There is no setting for the purchase VAT here, so without a type the rate is 0 and not null.
    EXPECT_EQ(Of(e->MWSTSatzEKMember()), A("0"));
    e->SettypObject(typ);
    EXPECT_EQ(e->AufwandKontoMember()->GetAsString(), "4000");
    EXPECT_EQ(e->MWSTCodeEKMember()->GetAsString(), "V8.1");
    EXPECT_EQ(Of(e->MWSTSatzEKMember()), A("8.1"));
    e->xAufwandkontoMember()->SetAsString("4100");
    EXPECT_EQ(e->AufwandKontoMember()->GetAsString(), "4100");
    // Posting freezes what the creditor invoice was posted with.
    TKreditor* creditor = NewKreditor();
    e->SetKreditorObject(creditor);
    // The test fills the frozen members itself and then posts the invoice. From that moment they
    // come before the type's VAT and even before the account entered on the outlay, 4100.
    e->krediAufwandKontoMember()->SetAsString("4200");
    e->verrMWSTCodeEKMember()->SetAsString("V7.7");
    e->verrMWSTSatzEKMember()->SetAsCurrency(A("7.7"));
    creditor->gebuchtMember()->SetAsBoolean(true);
    EXPECT_EQ(e->AufwandKontoMember()->GetAsString(), "4200");
    EXPECT_EQ(e->MWSTCodeEKMember()->GetAsString(), "V7.7");
    EXPECT_EQ(Of(e->MWSTSatzEKMember()), A("7.7"));
}

TEST_F(Auslagen, OnlyApprovedEntriesAndReceivedOutlaysAreBillableUnderTheApprovalSettings) {
    TOffeneSpesen* expense = NewSpesen();
    TOffeneAuslage* outlay = NewAuslage();
    EXPECT_TRUE(expense->IsVerrechenbar());
    EXPECT_TRUE(outlay->IsVerrechenbar());  // a new outlay is received
    // Status 2 is received and billable. Status 1 is not billable and stamps the login as the one
    // who ordered; going back to 0 removes that name again.
    outlay->StatusMember()->SetAsInteger(1);
    EXPECT_FALSE(outlay->IsVerrechenbar());
    EXPECT_EQ(outlay->BestellerMember()->GetAsString(), user->GetStringRepresentation(1));  // ordered by the login
    outlay->StatusMember()->SetAsInteger(0);
    EXPECT_TRUE(outlay->BestellerMember()->GetAsString().empty());
    // The outlay is made billable again before the approval setting is switched on. Its answer
    // below then depends on that setting alone, which concerns expenses and leaves outlays as they
    // are.
    outlay->StatusMember()->SetAsInteger(2);
    space->Setting<TBooleanProperty>("FreigabeSpesen")->PropertyValueMember()->SetAsBoolean(true);
    EXPECT_FALSE(expense->IsVerrechenbar());
    EXPECT_TRUE(outlay->IsVerrechenbar());
    expense->FreigabeMember()->SetAsBoolean(true);
    EXPECT_TRUE(expense->IsVerrechenbar());
}

// Whether the member may be written, and whether the answer is final.
struct Answer {
    bool result;
    bool isFinal;
    bool operator==(const Answer&) const = default;
};

Answer WriteRight(TAuslageBase* e, TQorSession* session, const char* member) {
    Answer a{false, false};
    // Kind 2 asks for writing. Both parts of the answer are returned through the last two
    // arguments, isFinal before the result.
    e->DoCheckRight(session, 2, member, nullptr, a.isFinal, a.result);
    return a;
}

TEST_F(Auslagen, APostedCreditorInvoiceLocksTheAmountsAndTheMarginSwitchOfItsOutlays) {
    Hold({6});
    TKreditor* creditor = NewKreditor();
    TOffeneAuslage* e = NewAuslage();
    e->SetKreditorObject(creditor);
    const Answer refused{false, true};
    // The same members are asked for before any lock is set. Without this, a refusal in the loop
    // could come from a missing right instead of the creditor invoice.
    EXPECT_EQ(WriteRight(e, space->Session(), "HasMargin"), (Answer{true, false}));
    EXPECT_TRUE(WriteRight(e, space->Session(), "Anzahl").result);
    // Posting and forwarding each lock the outlay by themselves. The flag is cleared at the end of
    // each round so that the second one is tested without the first.
    for (TBABoolean* lock : {creditor->gebuchtMember(), creditor->weitergeleitetMember()}) {
        SCOPED_TRACE(lock->GetKernMemberRTInfo()->GetExpressionName());
        lock->SetAsBoolean(true);
        // Nothing fixes the internal value: every amount it follows from is
        // locked, the margin switch as the margin.
        for (const char* member : {"Anzahl", "WertProEinheitInt", "xWertExt", "WertProEinheitExt", "Margin", "HasMargin",
                                   "xWertKosten", "WertProEinheitKosten", "IsBrutto", "EingabeWaehrung", "Kreditor"})
            EXPECT_EQ(WriteRight(e, space->Session(), member), refused) << member;
        // A text has no influence on the posted amounts, so it stays open.
        EXPECT_TRUE(WriteRight(e, space->Session(), "Text").result);
        Answer del{false, false};
        // Kind 4 asks for deletion, which concerns the whole entry, so the member name is empty.
        // WriteRight cannot be used for it because it asks for kind 2.
        e->DoCheckRight(space->Session(), 4, "", nullptr, del.isFinal, del.result);
        EXPECT_EQ(del, refused);
        lock->SetAsBoolean(false);
    }
    // A fixed internal value leaves the margin open.
    creditor->gebuchtMember()->SetAsBoolean(true);
    // With the internal value fixed at 50, the margin no longer changes what was posted and
    // affects just the external value, so its switch opens again. The quantity stays locked.
    e->xWertIntFWMember()->SetAsCurrency(A("50"));
    EXPECT_EQ(WriteRight(e, space->Session(), "HasMargin"), (Answer{true, false}));
    EXPECT_EQ(WriteRight(e, space->Session(), "Anzahl"), refused);
}

// HasMargin is a switch over the margin and not a stored amount of its own. It has to be refused
// along with Margin, since using it would clear or set the margin of a billed entry.
TEST_F(Auslagen, ABilledEntryRefusesItsMarginSwitchAsItsMargin) {
    Hold({6});
    TOffeneSpesen* open = NewSpesen();
    open->AnzahlMember()->SetAsCurrency(A("10"));
    // A static_cast of a null pointer stays null, so the assertion below still notices when
    // billing fails.
    auto* billed = static_cast<TAuslageBase*>(open->MakeVerrechnet());
    ASSERT_TRUE(billed);
    const Answer refused{false, true};
    for (const char* member : {"Margin", "HasMargin", "Anzahl", "WertProEinheitExt", "IsBrutto"})
        EXPECT_EQ(WriteRight(billed, space->Session(), member), refused) << member;
    // Approval stays open without the approval setting.
    EXPECT_EQ(WriteRight(billed, space->Session(), "Freigabe").isFinal, false);
    space->Setting<TBooleanProperty>("FreigabeSpesen")->PropertyValueMember()->SetAsBoolean(true);
    // Once approval is a condition for billing, it may no longer be changed on a billed entry.
    EXPECT_EQ(WriteRight(billed, space->Session(), "Freigabe"), refused);
}

TEST_F(Auslagen, DiscountsApprovalAndCreditorInvoicesReactOnTheEntry) {
    TOffeneAuslage* e = NewAuslage();
    e->AnzahlMember()->SetAsCurrency(A("200"));
    e->RabattProzentMember()->SetAsCurrency(A("10"));
    // The discount is taken from the external value: 10 % of 200 is 20.00, which leaves 180.00.
    EXPECT_EQ(Of(e->RabattBetragMember()), A("20.00"));
    EXPECT_EQ(Of(e->WertExtMember()), A("180.00"));
    // Percentage and fixed amount exclude each other, and the one set last clears the other. With
    // the fixed 5 the value is 200 - 5 = 195.00.
    e->xRabattBetragMember()->SetAsCurrency(A("5"));
    EXPECT_TRUE(e->RabattProzentMember()->IsNull());
    EXPECT_EQ(Of(e->WertExtMember()), A("195.00"));
    e->RabattProzentMember()->SetAsCurrency(A("50"));
    EXPECT_TRUE(e->xRabattBetragMember()->IsNull());
    // The copies for database queries follow through the deferred queue,
    // without anybody reading the values.
    EXPECT_EQ(Of(e->sqlRabattBetragMember()), A("5.00"));
    // Until the queue runs, the copy holds the 5.00 of the earlier discount. Reading RabattBetrag
    // or WertExt before this point would bring the copies up to date by another way and the test
    // would prove nothing about the queue. Afterwards 50 % of 200 gives 100.00 for both.
    TKernDerivedElementQueue::Flush();
    EXPECT_EQ(Of(e->sqlRabattBetragMember()), A("100.00"));
    EXPECT_EQ(Of(e->sqlWertExtMember()), A("100.00"));

    // Every change of the approval stamps who and when.
    ASSERT_FALSE(user->GetStringRepresentation(1).empty());
    e->FreigabeMember()->SetAsBoolean(true);
    EXPECT_EQ(e->FreigeberMember()->GetAsString(), user->GetStringRepresentation(1));
    // Name and time are cleared, so what is found after the approval is withdrawn must have been
    // written by that change and not left from the approval.
    e->FreigeberMember()->SetAsString("");
    e->FreigabeDateTimeMember()->SetToNull();
    e->FreigabeMember()->SetAsBoolean(false);
    EXPECT_EQ(e->FreigeberMember()->GetAsString(), user->GetStringRepresentation(1));
    EXPECT_FALSE(e->FreigabeDateTimeMember()->IsNull());

    // A creditor invoice makes the outlay received and gives it its
    // supplier; the invoice takes the outlay's text when it has none.
    e->StatusMember()->SetAsInteger(0);
    e->TextMember()->SetAsString("Papier");
    TKreditor* creditor = NewKreditor();
    auto* supplier = space->New<TAbstractAdresseintrag>("Firma");
    creditor->SetLieferantObject(supplier);
    e->SetKreditorObject(creditor);
    EXPECT_EQ(e->StatusMember()->GetAsInteger(), 2);
    EXPECT_EQ(e->LieferantObject(), supplier);
    EXPECT_EQ(creditor->textMember()->GetAsString(), "Papier");

    // The first creditor invoice of the navigation context is the default
    // of a new entry's creditor invoice, unless it is posted.
    TKernObjectList context(space->System());
    context.AddKernObject(creditor);
    context.AddKernObject(NewKreditor());
    // The default is worked out anew with each call, so the same question can be asked before and
    // after posting.
    auto defaultOf = [&] {
        return VariantToObject(TOffeneSpesen::GetMemberDefaultFromContextOf(TOffeneSpesen::StaticClass(), space->Session(),
                                                                            &context, "Kreditor", nullptr));
    };
    EXPECT_EQ(defaultOf(), creditor);
    creditor->gebuchtMember()->SetAsBoolean(true);
    // The first invoice alone is looked at. When it is posted there is no default, although the
    // second one in the list is still open.
    EXPECT_EQ(defaultOf(), nullptr);
}


// The amounts a form or a report reads of an entry loaded from the database
// leave it unchanged: the program's save wrote the stored copies that those
// derivations keep (sqlWertExt, sqlWertInt, sqlRabattBetrag) with the entry,
// whichever of its amounts had been read before.
TEST_F(Auslagen, ReadingTheAmountsOfASavedEntryChangesNothing) {
    TMWSTTyp* vat = NewVat("8.1");
    // Each row builds its entry with a function, so that it can decide which amounts are read
    // before the save. The texts are the values expected in the database and again after loading.
    struct Case {
        const char* name;
        std::function<TAuslageBase*()> make;
        const char* wertExt;
        const char* wertInt;
        const char* rabatt;
        const char* mwst;
    };
    // In the third row, 10 % of 70 is 7, which leaves 63 outside and 70 inside. In the fourth, 8.1
    // % of 44.40 is 3.5964 and rounds to 3.60; the fixed external value also supplies the internal
    // one. In the last, 20.005 is a half and goes to the even cent, 20.00.
    const Case cases[] = {
        {"expense entered in a form that showed its external value",
         [&]() -> TAuslageBase* {
             TOffeneSpesen* e = NewSpesen();
             e->xMWSTTypMember()->SetKernObject(vat);
             e->AnzahlMember()->SetAsCurrency(A("100"));
             (void)e->WertExtMember()->GetAsCurrency();
             return e;
         },
         "100", "100", "0", "8.10"},
        {"expense of a fixed external value, nothing read",
         [&]() -> TAuslageBase* {
             TOffeneSpesen* e = NewSpesen();
             e->xWertExtMember()->SetAsCurrency(A("55.55"));
             return e;
         },
         "55.55", "55.55", "0", "0"},
        {"outlay with a discount, nothing read",
         [&]() -> TAuslageBase* {
             TOffeneAuslage* e = NewAuslage();
             e->AnzahlMember()->SetAsCurrency(A("70"));
             e->RabattProzentMember()->SetAsCurrency(A("10"));
             return e;
         },
         "63", "70", "7", "0"},
        {"outlay of a fixed external value, nothing read",
         [&]() -> TAuslageBase* {
             TOffeneAuslage* e = NewAuslage();
             e->xMWSTTypMember()->SetKernObject(vat);
             e->xWertExtMember()->SetAsCurrency(A("44.40"));
             return e;
         },
         "44.40", "44.40", "0", "3.60"},
        {"billed expense",
         [&]() -> TAuslageBase* {
             TOffeneSpesen* e = NewSpesen();
             e->AnzahlMember()->SetAsCurrency(A("20.005"));
             return dynamic_cast<TAuslageBase*>(e->MakeVerrechnet());
         },
         "20.00", "20.00", "0", "0"},
    };
    std::vector<TAuslageBase*> entries;
    for (const Case& c : cases) entries.push_back(c.make());
    // All entries are saved together, and nothing may be left to write afterwards. Otherwise the
    // last check could not tell a change made by reading from one left over from the entry.
    GetUpdateDbTracker().UpdateDatabase();  // the program's save
    EXPECT_TRUE(space->System()->GetDirtyObjects().empty());

    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The billed entry comes from a cast and may be null, which has to be noticed before its
        // class and number are used.
        ASSERT_TRUE(entries[i]);
        // The table is named after the entry's actual class, so open and billed entries are looked
        // up in different ones.
        const std::string row = " FROM " + entries[i]->GetRTInfo()->GetExpressionName() +
                                " WHERE KERN_ID = " + std::to_string(SystemSpace::IdOf(entries[i]));
        // The columns are queried directly, before the loaded objects are asked for any amount. A
        // copy that was stale at the save shows here and cannot be corrected by a later reading.
        EXPECT_EQ(space->Scalar("SELECT SQLWERTEXT" + row).AsCurrency(), A(cases[i].wertExt));
        EXPECT_EQ(space->Scalar("SELECT SQLWERTINT" + row).AsCurrency(), A(cases[i].wertInt));
        EXPECT_EQ(space->Scalar("SELECT SQLRABATTBETRAG" + row).AsCurrency(), A(cases[i].rabatt));
    }
    space->ReopenWith(entries);
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The pointer is taken from the list again after reopening, so that the amounts are
        // derived from the loaded state.
        TAuslageBase* e = entries[i];
        EXPECT_EQ(Of(e->WertExtMember()), A(cases[i].wertExt));
        EXPECT_EQ(Of(e->WertIntMember()), A(cases[i].wertInt));
        EXPECT_EQ(Of(e->RabattBetragMember()), A(cases[i].rabatt));
        EXPECT_EQ(Of(e->MWSTBetragMember()), A(cases[i].mwst));
        (void)e->WertKostenMember()->GetAsCurrency();
        (void)e->WertExtLWMember()->GetAsCurrency();
        (void)e->WertIntBWBruttoMember()->GetAsCurrency();
    }
    // Reading a derived amount may renew its stored copy. If the saved copy differed, the entry
    // would now be marked as changed, and just opening a form or report would lead to a write.
    EXPECT_TRUE(space->System()->GetDirtyObjects().empty());
}

}  // namespace
}  // namespace kalmor::test
