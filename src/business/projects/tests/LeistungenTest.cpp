// Services: minutes from times, values from minutes and rates, piece
// services, validity and link rules, on an embedded database; the order in
// which a new service is linked also in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/projects/tests/ProjectTestSupport.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/SystemSpace.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Every test starts from one open service that has an employee and a project but no phase, no
// minutes and no rates. Tests that need a rate set it themselves on the service, the project or a
// phase, so each expected value can be worked out from the lines of the test.
class Leistungen : public ::testing::Test {
protected:
    // The employee is made active and logged in before any project data is created. No line here
    // links a currency to the project; the currency test still expects to get chf through it, so
    // the currency is created ahead of the project.
    Leistungen() : space(AnsweredUserInstaller()) {
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        user->AktivMember()->SetAsBoolean(true);
        space.Session()->SetLoginObject(user);
        GrantKinds({6, 7});
        chf = space.New<TWaehrung>("Waehrung");  // rounds to 0.05, with a general rate table
        space.New<TTarifstufe>("Tarifstufe");
        user->SetStufeObject(space.New<TBearbeiterStufe>("BearbeiterStufe"));
        projekt = space.New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString("P");
        service = space.New<TOffeneLeistung>("OffeneLeistung");
        service->SetBearbeiterObject(user);
        service->SetProjektObject(projekt);
    }
    // This only switches the setting. A caller then has to change the minutes, so that the value
    // is worked out again under the new rule.
    void RatesNotRounded() {
        space.Setting<TBooleanProperty>("AnsaetzeNichtRunden")->PropertyValueMember()->SetAsBoolean(true);
    }

    // Declared first, so it is built before the constructor body fills the pointers below. Those
    // pointers refer to objects made through the space, and the fixture never deletes them.
    SystemSpace space;
    TProjektbearbeiter* user = nullptr;
    TWaehrung* chf = nullptr;
    TProjekt* projekt = nullptr;
    TOffeneLeistung* service = nullptr;
};

TEST_F(Leistungen, TimesGiveRoundedMinutesAndOtherMinutesClearTheTimes) {
    EXPECT_TRUE(service->MinutenIntVonMember()->IsNull());
    EXPECT_EQ(service->DatumMember()->GetAsDateTime(), Today());
    space.Setting<TIntegerProperty>("RundenMinuten")->PropertyValueMember()->SetAsInteger(15);
    auto* roundUp = space.Setting<TBooleanProperty>("TimerRoundUp");
    // One pass of the loop: the rounding direction, the break in minutes and the minutes expected
    // for a service from 480 to 545, which is 65 minutes.
    struct Case {
        bool up;
        int32_t pause, minutes;
    };
    // On a grid of 15, 65 minutes become 75 rounded up and 60 rounded down. A break of 10 leaves
    // 55, rounded up to 60. A break of 100 is longer than the service and gives 0, not a negative
    // number.
    for (const Case& c : std::vector<Case>{{true, 0, 75}, {false, 0, 60}, {true, 10, 60}, {true, 100, 0}}) {
        roundUp->PropertyValueMember()->SetAsBoolean(c.up);
        // Clearing the start makes the 480 set below a real change in every pass. The start comes
        // last, when the end and the break are already in place, so the minutes checked are those
        // of the complete set.
        service->MinutenIntVonMember()->SetToNull();
        service->MinutenPauseMember()->SetAsInteger(c.pause);
        service->MinutenIntBisMember()->SetAsInteger(545);
        service->MinutenIntVonMember()->SetAsInteger(480);
        EXPECT_EQ(service->MinutenIntMember()->GetAsInteger(), c.minutes) << c.up << " pause " << c.pause;
    }
    roundUp->PropertyValueMember()->SetAsBoolean(true);
    // The last pass left 0 minutes. Taking the break away is enough to bring back 75, without
    // setting either time again.
    service->MinutenPauseMember()->SetAsInteger(0);
    ASSERT_EQ(service->MinutenIntMember()->GetAsInteger(), 75);
    // Minutes entered by hand no longer match 480 to 545, so start, end and break are all emptied,
    // while the external minutes follow to 90.
    service->MinutenIntMember()->SetAsInteger(90);
    EXPECT_TRUE(service->MinutenIntVonMember()->IsNull());
    EXPECT_TRUE(service->MinutenIntBisMember()->IsNull());
    EXPECT_TRUE(service->MinutenPauseMember()->IsNull());
    EXPECT_EQ(service->xMinutenExtMember()->GetAsInteger(), 90);
}

TEST_F(Leistungen, ValuesFollowMinutesAndRatesRoundedOnceToTheCurrency) {
    // Currency amounts count in ten-thousandths, so 1000000 is a rate of 100 an hour. All three
    // rates are set before the minutes, and the one change of minutes then gives all the values.
    service->AnsatzIntMember()->SetAsCurrency(C(1000000));
    service->AnsatzKostenMember()->SetAsCurrency(C(1000000));
    service->AnsatzBearbeiterMember()->SetAsCurrency(C(1000000));
    service->MinutenIntMember()->SetAsInteger(7);
    // 7 minutes at 100 an hour are 11.6667, which the currency's step of 0.05 turns into 11.65.
    // The external rate was never set; it was carried over from the internal one, hence the same
    // value outside.
    EXPECT_EQ(service->WertIntMember()->GetAsCurrency(), C(116500));
    EXPECT_EQ(service->AnsatzExtMember()->GetAsCurrency(), C(1000000));
    EXPECT_EQ(service->xMinutenExtMember()->GetAsInteger(), 7);
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(116500));
    RatesNotRounded();
    // Going to 8 and back to 7 makes two real changes, so the value is calculated anew with the
    // setting on. It now keeps four decimals: 11.6667 instead of 11.65.
    service->MinutenIntMember()->SetAsInteger(8);
    service->MinutenIntMember()->SetAsInteger(7);
    EXPECT_EQ(service->WertIntMember()->GetAsCurrency(), C(116667));
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(116667));
    // The values at cost and at the employee's rate are always rounded.
    EXPECT_EQ(service->WertKostenMember()->GetAsCurrency(), C(116500));
    EXPECT_EQ(service->WertBearbeiterMember()->GetAsCurrency(), C(116500));
    EXPECT_TRUE(service->ManipulierbarMember()->GetAsBoolean());

    // Fixed external minutes stay when the minutes change.
    service->SetMinutenExt(20);
    EXPECT_TRUE(service->ExtFixiertMember()->GetAsBoolean());
    // Fixing the external minutes also ends the state in which the service may be manipulated,
    // which was still true just before.
    EXPECT_FALSE(service->ManipulierbarMember()->GetAsBoolean());
    service->MinutenIntMember()->SetAsInteger(30);
    EXPECT_EQ(service->xMinutenExtMember()->GetAsInteger(), 20);
    // The value follows the fixed 20 minutes, not the 30 internal ones: 100 * 20 / 60 = 33.3333,
    // unrounded because the setting is still on.
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(333333));

    // Values set through minutes at the internal rate.
    service->SetWertInt(C(750000));
    // The value is turned back into minutes: 75 at 100 an hour is 45 minutes.
    EXPECT_EQ(service->MinutenIntMember()->GetAsInteger(), 45);
    service->SetWertExt(C(250000), true);
    // 25 at 100 an hour is 15 minutes, which replace the 20 fixed earlier.
    EXPECT_EQ(service->xMinutenExtMember()->GetAsInteger(), 15);
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(250000));
    // With a rate of zero no minutes can be derived from a value, so setting one must leave the 45
    // minutes alone rather than divide by zero.
    service->AnsatzIntMember()->SetAsCurrency(C(0));
    service->SetWertInt(C(100000));
    EXPECT_EQ(service->MinutenIntMember()->GetAsInteger(), 45);
}

TEST_F(Leistungen, APieceServiceValuesItsPiecesExactlyOnACountAndRoundedOnAPrice) {
    service->IsStueckLeistungMember()->SetAsBoolean(true);
    service->AnsatzExtMember()->SetAsCurrency(C(123450));
    // The count is the last thing to change here, and this path does not round: 3 * 12.3450 =
    // 37.0350.
    service->StueckZahlMember()->SetAsFloat(3);
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(370350));
    // The price is moved by the smallest unit and back, so that it changes while ending at the
    // same amount. This path rounds to 0.05, and the same three pieces are now worth 37.05.
    service->AnsatzExtMember()->SetAsCurrency(C(123451));
    service->AnsatzExtMember()->SetAsCurrency(C(123450));
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(370500));
    // The internal rate no longer carries over, nor do the minutes.
    service->AnsatzIntMember()->SetAsCurrency(C(1000000));
    service->MinutenIntMember()->SetAsInteger(60);
    EXPECT_EQ(service->AnsatzExtMember()->GetAsCurrency(), C(123450));
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(370500));

    // An activity's piece price, or its phase link's.
    auto* activity = space.New<TTaetigkeit>("Taetigkeit");
    // Linking an activity with a piece price of 5 replaces the service's own price, and the three
    // pieces come to 15.
    activity->StueckwertMember()->SetAsCurrency(C(50000));
    service->SettypObject(activity);
    EXPECT_EQ(service->AnsatzExtMember()->GetAsCurrency(), C(50000));
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(150000));
    activity->StueckwertMember()->SetToNull();
    // An activity that has no piece price turns the service back into an ordinary one.
    auto* plain = space.New<TTaetigkeit>("Taetigkeit");
    service->SettypObject(plain);
    EXPECT_FALSE(service->IsStueckLeistungMember()->GetAsBoolean());
}

TEST_F(Leistungen, AServiceNamesWhatIsMissingAndRefusesBadLinks) {
    // Collects all the messages of a validity check. Each call starts with an empty list, so a
    // message from an earlier state cannot satisfy a later check.
    auto messages = [](TLeistung* s) {
        std::vector<std::string> m;
        s->CheckIsValid(m, nullptr, false);
        return m;
    };
    auto has = [](const std::vector<std::string>& list, const std::string& text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    };
    auto* loose = space.New<TOffeneLeistung>("OffeneLeistung");
    // Emptied explicitly, so the message about the employee does not depend on what a new service
    // is given at the start.
    loose->SetBearbeiterObject(nullptr);
    std::vector<std::string> m = messages(loose);
    EXPECT_TRUE(has(m, "Projekt nicht zugeordnet"));
    EXPECT_TRUE(has(m, "Bearbeiter nicht zugeordnet"));
    // As long as the project has no phase, a missing one is not reported. The same service is
    // reported further down, once the project has a phase and the service has been taken off it.
    EXPECT_FALSE(has(messages(service), "Keine Phase angegeben"));
    auto* phase = space.New<TProjektPhase>("ProjektPhase");
    phase->SetProjektObject(projekt);  // takes the phase-less service
    service->SetphaseObject(nullptr);
    EXPECT_TRUE(has(messages(service), "Keine Phase angegeben"));
    // The phase now accepts only employees assigned to it, and the user is not. The link itself
    // still goes through; it is the validity check that reports the employee.
    phase->BearbeiterZuordnungMember()->SetAsBoolean(true);
    service->SetphaseObject(phase);
    m = messages(service);
    EXPECT_FALSE(has(m, "Keine Phase angegeben"));
    EXPECT_TRUE(has(m, "Bearbeiter ist dieser Phase nicht zugeordnet"));

    // The last argument decides how a refusal is reported: true raises the business rule error
    // with its text, false just returns false.
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { service->CheckLinkMember("Projekt", nullptr, 0, true); })),
              "Leistung ohne Projekt ist unzulässig.");
    EXPECT_FALSE(service->CheckLinkMember("Projekt", nullptr, 0, false));
    auto* other = space.New<TProjektbearbeiter>("Projektbearbeiter");
    // The same change of employee is allowed here and refused below; the timer linked in between
    // is the only difference.
    EXPECT_TRUE(service->CheckLinkMember("Bearbeiter", other, 0, false));
    auto* timer = space.New<TLeistungTimer>("LeistungTimer");
    timer->SetleistungObject(service);
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { service->CheckLinkMember("Bearbeiter", other, 0, true); })),
              "User may not be changed when timer is running.");

    // A billed service stays on its project.
    auto* billed = space.New<TVerrechneteLeistung>("VerrechneteLeistung");
    billed->SetProjektObject(projekt);
    auto* second = space.New<TProjekt>("Projekt");
    EXPECT_FALSE(billed->CheckLinkMember("Projekt", second, 0, false));
}

TEST_F(Leistungen, ADateAloneDoesNotReRateButTheProjectDoes) {
    projekt->xAnsatzExtMember()->SetAsCurrency(C(1000000));
    // The rate is fetched from the project on request and then kept in the service. Raising the
    // project's rate to 200 afterwards does not reach it, nor does a new date.
    service->UpdateSatz();
    ASSERT_EQ(service->AnsatzIntMember()->GetAsCurrency(), C(1000000));
    projekt->xAnsatzExtMember()->SetAsCurrency(C(2000000));
    service->DatumMember()->SetAsDate(EncodeDate(2026, 1, 5));
    EXPECT_EQ(service->AnsatzIntMember()->GetAsCurrency(), C(1000000));
    auto* second = space.New<TProjekt>("Projekt");
    second->xAnsatzExtMember()->SetAsCurrency(C(1500000));
    // Moving to another project does fetch the rate again, here 150.
    service->SetProjektObject(second);
    EXPECT_EQ(service->AnsatzIntMember()->GetAsCurrency(), C(1500000));
    EXPECT_TRUE(space.Session()->LeistSumsOutOfDateMember()->GetAsBoolean());
}

// A service of 60 minutes at 100 an hour on a phase of the project.
class LeistungenAufPhase : public Leistungen {
protected:
    // The base constructor has already built the project and the service. The phase gets its rate
    // before it is linked to the project, because that link takes the service and rates it. The 60
    // minutes come last and give a value of 100.
    LeistungenAufPhase() {
        service->DatumMember()->SetAsDate(EncodeDate(2026, 3, 2));
        phase = space.New<TProjektPhase>("ProjektPhase");
        phase->AnsatzExtMember()->SetAsCurrency(C(1000000));
        phase->SetProjektObject(projekt);  // takes the service, which is re-rated at the phase's rate
        service->MinutenIntMember()->SetAsInteger(60);
    }
    // Saved, the space is closed without discarding new objects one by one
    // (which would make the services react to losing their phase).
    void TearDown() override { space.Save(); }
    // Reads the minutes as they count outside, after the rules of the phase. The members with an x
    // in front, which the tests read directly, hold the amount before those rules.
    int32_t MinutenExt(TLeistung* s) { return s->MinutenExtMember()->GetAsInteger(); }
    Currency WertExt(TLeistung* s) { return s->WertExtMember()->GetAsCurrency(); }
    // The phase is a closed flat-rate phase with a plan of 80 for the
    // service's 100: its scale is 0.8.
    void CloseAsFlatRate() {
        // Closing comes last, when the flat rate and the plan are already set. Services linked to
        // the phase before this call share the plan; one linked afterwards counts as recorded
        // late.
        phase->PauschalMember()->SetAsBoolean(true);
        phase->xPlanWertExtMember()->SetAsCurrency(C(800000));
        phase->AbgeschlossenMember()->SetAsBoolean(true);
    }

    TProjektPhase* phase = nullptr;
};

TEST_F(LeistungenAufPhase, NonBillableAndFlatRatePhasesDecideTheExternalValueAndMinutes) {
    ASSERT_EQ(service->phaseObject(), phase);
    ASSERT_EQ(service->AnsatzIntMember()->GetAsCurrency(), C(1000000));
    EXPECT_EQ(WertExt(service), C(1000000));
    EXPECT_EQ(MinutenExt(service), 60);
    EXPECT_TRUE(service->IsVerrechenbar());

    // What does not bill is worth nothing outside, and its minutes follow
    // that value.
    phase->verrechenbarMember()->SetAsBoolean(false);
    EXPECT_EQ(WertExt(service), C(0));
    EXPECT_EQ(MinutenExt(service), 0);
    EXPECT_EQ(service->sqlWertExtMember()->GetAsCurrency(), C(0));
    // The amount before the phase's rules is untouched, which is why the value of 100 returns as
    // soon as the phase bills again.
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(1000000));
    EXPECT_EQ(service->WertExtReasonMember()->GetAsString(), "nicht verrechenbare Phase");
    phase->verrechenbarMember()->SetAsBoolean(true);
    EXPECT_EQ(WertExt(service), C(1000000));

    // An open flat-rate phase keeps the value; a closed one shares its plan
    // among the free services, and the minutes follow the value.
    phase->PauschalMember()->SetAsBoolean(true);
    EXPECT_EQ(WertExt(service), C(1000000));
    EXPECT_EQ(MinutenExt(service), 60);
    EXPECT_FALSE(service->IsVerrechenbar());
    CloseAsFlatRate();
    EXPECT_EQ(WertExt(service), C(800000));
    // The minutes are scaled like the value: 80 of 100 is 0.8, and 0.8 * 60 = 48. The sql members
    // have to show the same scaled figures.
    EXPECT_EQ(MinutenExt(service), 48);
    EXPECT_EQ(service->xMinutenExtMember()->GetAsInteger(), 60);
    EXPECT_EQ(service->sqlMinutenExtMember()->GetAsInteger(), 48);
    // A service with fixed external figures takes no part in sharing the plan, so it shows its own
    // 100 and 60 minutes again.
    service->ExtFixiertMember()->SetAsBoolean(true);
    EXPECT_EQ(WertExt(service), C(1000000));
    EXPECT_EQ(MinutenExt(service), 60);

    // A service recorded after closing is worth nothing outside and bills
    // on its own.
    auto* late = space.New<TOffeneLeistung>("OffeneLeistung");
    late->SetBearbeiterObject(user);
    late->SetProjektObject(projekt);
    late->SetphaseObject(phase);
    // At 100 an hour these 30 minutes would be worth something, so the 0 below comes from the late
    // recording and not from missing minutes.
    late->MinutenIntMember()->SetAsInteger(30);
    EXPECT_TRUE(late->nacherfasstMember()->GetAsBoolean());
    EXPECT_EQ(WertExt(late), C(0));
    EXPECT_EQ(MinutenExt(late), 0);
    EXPECT_EQ(late->WertExtReasonMember()->GetAsString(), "nacherfasst");
    EXPECT_TRUE(late->IsVerrechenbar());
    EXPECT_FALSE(service->IsVerrechenbar());
}

TEST_F(LeistungenAufPhase, BillingFreezesTheValueAndMinutesTheServiceShowed) {
    CloseAsFlatRate();
    ASSERT_EQ(WertExt(service), C(800000));
    // From here on the test works with the returned billed object and no longer with the open
    // service.
    auto* billed = dynamic_cast<TVerrechneteLeistung*>(service->MakeVerrechnet());
    ASSERT_NE(billed, nullptr);
    EXPECT_EQ(billed->verrWertExtMember()->GetAsCurrency(), C(800000));
    EXPECT_EQ(billed->verrMinutenExtMember()->GetAsInteger(), 48);
    // Only the frozen members take the scaled 80 and 48 minutes; the amount before scaling stays
    // 100.
    EXPECT_EQ(billed->xWertExtMember()->GetAsCurrency(), C(1000000));
    EXPECT_FALSE(billed->IsVerrechenbar());

    // What changes around a billed service leaves its value, minutes and
    // rates as they were.
    phase->xPlanWertExtMember()->SetAsCurrency(C(400000));
    phase->AnsatzExtMember()->SetAsCurrency(C(2000000));
    // Even an explicit request for the rate must leave 100 in place, although the phase now
    // charges 200.
    billed->UpdateSatz();
    EXPECT_EQ(billed->AnsatzIntMember()->GetAsCurrency(), C(1000000));
    EXPECT_EQ(WertExt(billed), C(800000));
    EXPECT_EQ(MinutenExt(billed), 48);
    // The queries below read the table, so the frozen figures have to be stored first. They need
    // no condition because this test bills just one service.
    space.Save();
    EXPECT_EQ(space.Scalar("select sqlwertext from verrechneteleistung").AsCurrency(), C(800000));
    EXPECT_EQ(space.Scalar("select sqlminutenext from verrechneteleistung").AsString(), "48");

    // Reopened, the service follows the phase again.
    TProjektEintrag* open = billed->MakeOffen();
    ASSERT_NE(open, nullptr);
    // The plan is now 40 and this is the only service sharing it, so it receives the whole 40
    // instead of the frozen 80.
    EXPECT_EQ(WertExt(static_cast<TLeistung*>(open)), C(400000));
}

TEST_F(LeistungenAufPhase, ABilledServiceTakesTheCurrencyAndDateOfItsInvoice) {
    service->SetxMWSTTypObject(space.New<TMWSTTyp>("MWSTTyp"));  // billing freezes the service's own
    // A second currency, different from the project's, shows whether the invoice or the project
    // was asked.
    auto* eur = space.New<TWaehrung>("Waehrung");
    auto* invoice = space.New<TRechnung>("Rechnung");
    invoice->SetProjektObject(projekt);
    invoice->SetWaehrungObject(eur);
    invoice->DatumMember()->SetAsDate(EncodeDate(2026, 4, 5));
    invoice->BisMember()->SetAsDate(EncodeDate(2026, 3, 31));
    // The invoice is linked while the service is still open, to show that the link alone changes
    // neither currency nor date; billing does.
    service->SetRechnungObject(invoice);
    // Open, the project gives the currency and the service its own date.
    EXPECT_EQ(service->WaehrungMember()->GetKernObject(), chf);
    EXPECT_EQ(service->UmrechnungsDatumMember()->GetAsDate(), EncodeDate(2026, 3, 2));

    auto* billed = dynamic_cast<TVerrechneteLeistung*>(service->MakeVerrechnet());
    ASSERT_NE(billed, nullptr);
    EXPECT_EQ(billed->WaehrungMember()->GetKernObject(), eur);
    EXPECT_EQ(billed->UmrechnungsDatumMember()->GetAsDate(), EncodeDate(2026, 3, 31));
    // The end of the invoice period, 31 March, takes precedence. Without it the invoice's own
    // date, 5 April, is used.
    invoice->BisMember()->SetToNull();
    EXPECT_EQ(billed->UmrechnungsDatumMember()->GetAsDate(), EncodeDate(2026, 4, 5));
    // Without an invoice even a billed service falls back on the project's currency and its own
    // date.
    billed->SetRechnungObject(nullptr);
    EXPECT_EQ(billed->WaehrungMember()->GetKernObject(), chf);
    EXPECT_EQ(billed->UmrechnungsDatumMember()->GetAsDate(), EncodeDate(2026, 3, 2));
}

// The employee, the activity and the phase of a new service, linked in any
// order, are all kept: an activity that no project type links may be
// recorded on every open phase, before anything is stored and in a space
// without a database.
template <class Space>
void LinkEmployeeActivityAndPhaseInEveryOrder(Space& space) {
    auto* user = space.template New<TProjektbearbeiter>("Projektbearbeiter");
    user->AktivMember()->SetAsBoolean(true);
    space.Session()->SetLoginObject(user);
    GrantKinds({6, 7});
    auto* projekt = space.template New<TProjekt>("Projekt");
    projekt->CodeMember()->SetAsString("P");
    // Two phases are needed: with a single one, a service that lost its phase and was given
    // another would go unnoticed.
    for (const char* code : {"A", "B"}) {
        auto* phase = space.template New<TProjektPhase>("ProjektPhase");
        phase->CodeMember()->SetAsString(code);
        phase->SetProjektObject(projekt);
    }
    auto* second = static_cast<TProjektPhase*>(projekt->PhasenMember()->GetKernObject(1));
    auto* activity = space.template New<TTaetigkeit>("Taetigkeit");
    activity->CodeMember()->SetAsString("BER");
    // The order has to start sorted, because next_permutation stops after the last arrangement in
    // ascending order. Starting from 0, 1, 2 it runs through all six.
    std::array<int, 3> order{0, 1, 2};
    do {
        // A fresh service for each order, so no link is left over from the previous pass. The
        // project is linked first every time and is not part of what varies.
        auto* service = space.template New<TOffeneLeistung>("OffeneLeistung");
        service->SetProjektObject(projekt);
        // Records the order of the links, so that a failed check names the sequence that dropped
        // one.
        std::string steps;
        for (int step : order) {
            if (step == 0) service->SetBearbeiterObject(user);
            if (step == 1) service->SettypObject(activity);
            if (step == 2) service->SetphaseObject(second);
            steps += std::string(step == 0 ? "Bearbeiter " : step == 1 ? "typ " : "phase ");
        }
        EXPECT_EQ(service->BearbeiterObject(), user) << steps;
        EXPECT_EQ(service->typObject(), activity) << steps;
        EXPECT_EQ(service->phaseObject(), second) << steps;
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(LeistungenVerknuepfen, InMemoryNothingLinkedIsDropped) {
    BusinessSpace space(AnsweredUserInstaller());
    LinkEmployeeActivityAndPhaseInEveryOrder(space);
}

// The save comes only after all six orders have been checked, so the activity is still new to the
// database while it is being linked. Storing the six services must then succeed as well.
TEST(LeistungenVerknuepfen, OnADatabaseANewActivityIsKeptBeforeTheSave) {
    SystemSpace space(AnsweredUserInstaller());
    LinkEmployeeActivityAndPhaseInEveryOrder(space);
    space.Save();
}

}  // namespace
}  // namespace kalmor::test
