// Budgets on an embedded database: plan values rolled up the phase tree, the
// logged changes of plan values and the plan as of a date, employee-phase
// links, flat-rate scales and the checks of entry-type phase links.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/projects/tests/ProjectsFixture.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Adds to the project fixture the two things these tests build over and over: whole amounts and
// employee-phase links.
class Budgets : public ProjectsFixture {
protected:
    // The scaled form counts ten-thousandths, so `Amount(500)` passes 5000000.
    static Currency Amount(int64_t whole) { return Currency::FromScaled(whole * 10000); }
    // A null employee leaves the link without one, which the validity test needs; the phase is set
    // in either case.
    TBearbeiterPhaseLink* NewLink(TProjektPhase* phase, TProjektbearbeiter* employee) {
        auto* link = space.New<TBearbeiterPhaseLink>("BearbeiterPhaseLink");
        link->SetPhaseObject(phase);
        if (employee) link->SetBearbeiterObject(employee);
        return link;
    }
};

// Walks down the sources of a phase's plan value by switching them off or on one at a time:
// granted sub-phases, employee links, activity links, and last the override on the phase itself.
TEST_F(Budgets, PlanValuesRollUpFromGrantedSubPhasesThenEmployeeLinksThenActivityLinks) {
    auto* p = NewProjekt("X100");
    TProjektPhase* top = NewPhase(p, nullptr, "P1");
    TProjektPhase* offered = NewPhase(p, top, "A");
    TProjektPhase* granted = NewPhase(p, top, "E");
    // Status 0 is offered and 1 ordered; only the ordered sub-phase counts as granted here.
    offered->StatusMember()->SetAsInteger(0);
    granted->StatusMember()->SetAsInteger(1);
    // The members with an `x` prefix hold the entered override; the ones without it give the value
    // in force, entered or rolled up.
    offered->xPlanWertExtMember()->SetAsCurrency(Amount(1000));
    granted->xPlanWertExtMember()->SetAsCurrency(Amount(500));
    offered->xMaxPlanWertLeistMember()->SetAsCurrency(Amount(1200));
    granted->xMaxPlanWertLeistMember()->SetAsCurrency(Amount(600));
    // The 1000 of the offered sub-phase is left out. The maximum below treats status differently:
    // 1200 + 600 = 1800.
    EXPECT_EQ(top->PlanWertExtMember()->GetAsCurrency(), Amount(500));
    EXPECT_EQ(top->maxPlanWertLeistMember()->GetAsCurrency(), Amount(1800));  // over all sub-phases

    // With no granted sub-phase plan the employee links count, then the
    // activity links.
    granted->StatusMember()->SetAsInteger(0);
    auto* employee = space.New<TProjektbearbeiter>("Projektbearbeiter");
    // This link has no plan value yet, so it must not hide the activity link created next.
    TBearbeiterPhaseLink* link = NewLink(top, employee);
    EXPECT_EQ(link->PlanWertExtMember()->GetAsCurrency(), Currency{});
    EXPECT_TRUE(link->PlanAuslagenWertMember()->IsNull());
    auto* activity = space.New<TTaetigkeit>("Taetigkeit");
    auto* typeLink = space.New<TTaetigkeitPhaseLink>("TaetigkeitPhaseLink");
    typeLink->SetPhasenObject(top);
    typeLink->SetTaetigkeitenObject(activity);
    typeLink->planWertLeistMember()->SetAsCurrency(Amount(300));
    typeLink->PlanMinutenIntMember()->SetAsInteger(90);
    // The employee link exists but plans nothing, so the 300 and the 90 minutes of the activity
    // link come through.
    EXPECT_EQ(top->PlanWertExtMember()->GetAsCurrency(), Amount(300));
    EXPECT_EQ(top->PlanMinutenIntMember()->GetAsInteger(), 90);
    link->xPlanWertExtMember()->SetAsCurrency(Amount(250));
    // The employee link's 250 replaces the 300 of the activity link; the two are not added up to
    // 550.
    EXPECT_EQ(top->PlanWertExtMember()->GetAsCurrency(), Amount(250));

    // An override wins, also when it is 0.
    top->xPlanWertExtMember()->SetAsCurrency(Currency{});
    // The override is zero but not null, which is why the 250 does not show through.
    EXPECT_EQ(top->PlanWertExtMember()->GetAsCurrency(), Currency{});
    // The project sums its granted top-level phases.
    top->xPlanWertExtMember()->SetAsCurrency(Amount(700));
    // The project leaves out top-level phases that are not granted, so the phase has to be ordered
    // before its 700 counts.
    top->StatusMember()->SetAsInteger(1);
    EXPECT_EQ(p->PlanWertExtMember()->GetAsCurrency(), Amount(700));
}

TEST_F(Budgets, LoggedChangesGiveThePlanAsOfADate) {
    // The amounts are typed as text, and "1'500" further down needs the Swiss apostrophe as
    // thousands separator.
    SetFormatSettings(SwissGermanFormatSettings());
    auto* p = NewProjekt("X100");
    // The clock is pinned before the phase is ordered, so the grant is dated 10 January; the
    // lookup for 5 January depends on that.
    PinClock(EncodeDate(2026, 1, 10));
    TProjektPhase* phase = NewPhase(p, nullptr, "P1");
    phase->StatusMember()->SetAsInteger(1);
    // Sets 1000 while logging is still off. This value later survives only as the old value of the
    // first logged change.
    phase->ChangePlanWert("PlanWertExt", "1000");
    EXPECT_EQ(phase->budgetchangesMember()->Count(), 0);  // nothing logged without the setting

    Setting<TBooleanProperty>("BooleanProperty", "LogBudgetChanges")->PropertyValueMember()->SetAsBoolean(true);
    PinClock(EncodeDate(2026, 2, 1));
    phase->ChangePlanWert("PlanWertExt", "1200");
    PinClock(EncodeDate(2026, 3, 1));
    phase->ChangePlanWert("PlanWertExt", "1'500");
    EXPECT_EQ(phase->PlanWertExtMember()->GetAsCurrency(), Amount(1500));
    TKernObjectList* changes = phase->changesPlanWertExtMember();
    // The list runs from newest to oldest, so index 0 is the change of 1 March and index 1 that of
    // 1 February.
    ASSERT_EQ(changes->Count(), 2);
    auto* newer = static_cast<TBudgetChange*>(changes->GetKernObject(0));
    auto* older = static_cast<TBudgetChange*>(changes->GetKernObject(1));
    EXPECT_EQ(older->oldWertMember()->GetAsCurrency(), Amount(1000));
    EXPECT_EQ(older->newWertMember()->GetAsCurrency(), Amount(1200));
    EXPECT_EQ(newer->oldWertMember()->GetAsCurrency(), Amount(1200));
    EXPECT_EQ(newer->newWertMember()->GetAsCurrency(), Amount(1500));
    EXPECT_EQ(newer->shadowNewWertMember()->GetAsCurrency(), Amount(1500));

    // A plan as of a date is read from the log. 20 January lies before the first change and gets
    // its old value, 1000; 15 February lies between the two and gets 1200; 5 March gets 1500. The
    // status names the phase date that must have been reached: for 1 that is 10 January, so 5
    // January gives 0. A phase without that date also gives 0, and 9 is no phase status, so no
    // date is checked.
    struct Row {
        TDateTime date;
        int status;
        int64_t value;
    } rows[] = {{EncodeDate(2026, 1, 5), 1, 0},       // before it was granted
                {EncodeDate(2026, 1, 20), 1, 1000},   // before the first change
                {EncodeDate(2026, 2, 15), 1, 1200},   // between the changes
                {EncodeDate(2026, 3, 5), 1, 1500},    // after the last
                {EncodeDate(2026, 3, 5), 2, 0},       // never closed
                {EncodeDate(2026, 1, 20), 9, 1000}};  // no reference date
    for (const Row& r : rows)
        EXPECT_EQ(phase->GetPlanWert("PlanWertExt", r.date, r.status), Amount(r.value)) << r.status << " " << r.date;

    // Minutes come back as amounts; clearing an override logs what the
    // roll-up gives afterwards.
    phase->ChangePlanWert("PlanMinutenInt", "90");
    // The lookup returns a currency for every plan value, so 90 minutes arrive as the amount 90.
    EXPECT_EQ(phase->GetPlanWert("PlanMinutenInt", EncodeDate(2026, 3, 5), 1), Amount(90));
    TProjektPhase* sub = NewPhase(p, phase, "S");
    sub->StatusMember()->SetAsInteger(1);
    // The sub-phase's 800 has no effect yet, because the phase still has its own 1500.
    sub->xPlanWertExtMember()->SetAsCurrency(Amount(800));
    PinClock(EncodeDate(2026, 4, 1));
    // Empty text removes the override. The 800 of the ordered sub-phase comes into force, and that
    // is what gets logged as the new value, not zero.
    phase->ChangePlanWert("PlanWertExt", "");
    ASSERT_EQ(changes->Count(), 3);
    auto* cleared = static_cast<TBudgetChange*>(changes->GetKernObject(0));
    EXPECT_EQ(cleared->oldWertMember()->GetAsCurrency(), Amount(1500));
    EXPECT_EQ(cleared->newWertMember()->GetAsCurrency(), Amount(800));
    // Text that is no number raises an error and leaves the value in force as it was.
    EXPECT_NE(MessageOf<Exception>([&] { phase->ChangePlanWert("PlanWertExt", "zwölf"); }), "(no error)");
    EXPECT_EQ(phase->PlanWertExtMember()->GetAsCurrency(), Amount(800));
    // The count below reads the database table, so the changes have to be saved first.
    space.Save();
    EXPECT_EQ(space.Scalar("select count(*) from budgetchange where shadownewwert = 800").AsString(), "1");
}

TEST_F(Budgets, AnEmployeePhaseLinkNamesItsPathAndSumsTheEmployeesEntries) {
    auto* p = NewProjekt("X100");
    TProjektPhase* p1 = NewPhase(p, nullptr, "P1");
    TProjektPhase* p2 = NewPhase(p, p1, "P2");
    auto* mue = space.New<TProjektbearbeiter>("Projektbearbeiter");
    mue->KuerzelMember()->SetAsString("MUE");
    Setting<TBooleanProperty>("BooleanProperty", "UseInitialsInt")->PropertyValueMember()->SetAsBoolean(true);
    TBearbeiterPhaseLink* named = NewLink(p2, mue);
    TBearbeiterPhaseLink* anonymous = NewLink(p1, nullptr);
    // The path runs from the project through the outer phases to the link's own phase. A link
    // without an employee starts with the project and has no leading comma.
    EXPECT_EQ(named->GetStringRepresentation(1), "MUE,X100,P1,P2");
    EXPECT_EQ(anonymous->GetStringRepresentation(1), "X100,P1");
    EXPECT_TRUE(p->ProjektbearbeiterIsAssigned(mue));
    EXPECT_NE(p->FindBearbeiterLink(mue), nullptr);  // setting the employee assigns him

    // The employee's services on the phase and below; with the invoice
    // filter only those on an invoice.
    TBearbeiterPhaseLink* own = NewLink(p1, user);
    TOffeneLeistung* onTop = NewService(p, p1);
    TOffeneLeistung* below = NewService(p, p2);
    onTop->MinutenIntMember()->SetAsInteger(60);
    below->MinutenIntMember()->SetAsInteger(30);
    below->SetRechnungObject(NewInvoice(p));
    EXPECT_EQ(own->SumMinutenIntMember()->GetAsInteger(), 90);
    Currency invoiced{};
    // The sum holds only the 30 minutes of the invoiced service, while the answer is 2. The return
    // value is therefore not the number of entries summed. Minutes again come back as an amount.
    EXPECT_EQ(p1->SumCurrencyListForBearbeiter(user, "leistungen", "minutenint", true, invoiced), 2);
    EXPECT_EQ(invoiced, Amount(30));
    // The first text must name a known list of entries; any other raises this error.
    EXPECT_EQ(MessageOf<Exception>([&] { p1->SumCurrencyListForBearbeiter(user, "Text", "x", false, invoiced); }),
              "SumCurrencyListForBearbeiter: invalid Listmember.");

    // Links stay on their project and keep their employee.
    auto* q = NewProjekt("Y200");
    TProjektPhase* foreign = NewPhase(q, nullptr, "Q1");
    // With `true` as last argument a refused change raises a business rule error. Only the first
    // line of its message is compared.
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { named->CheckLinkMember("Phase", foreign, 0, true); })),
              "Eine Bearbeiterphase kann nicht auf eine Phase eines anderen Projekts gewechselt werden.");
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { named->CheckLinkMember("Bearbeiter", nullptr, 0, true); })),
              "Die Referenz eines BearbeiterPhasen kann nicht gelöscht werden.");
    // Moving to another phase is accepted as long as the project stays the same.
    EXPECT_TRUE(named->CheckLinkMember("Phase", p1, 0, true));
    std::vector<std::string> messages;
    // This link has a phase but no employee, so the first message must be there and the second
    // must not.
    EXPECT_FALSE(anonymous->CheckIsValid(messages, nullptr, false));
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Bearbeiter nicht zugeordnet"), messages.end());
    EXPECT_EQ(std::find(messages.begin(), messages.end(), "Phase nicht zugeordnet"), messages.end());

    // Entry types stay on phases of their project.
    auto* activity = space.New<TTaetigkeit>("Taetigkeit");
    auto* typeLink = space.New<TTaetigkeitPhaseLink>("TaetigkeitPhaseLink");
    typeLink->SetPhasenObject(p1);
    typeLink->SetTaetigkeitenObject(activity);
    // Type links follow the same two rules as employee links: no phase of another project, and no
    // removal of the type.
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { typeLink->CheckLinkMember("Phasen", foreign, 0, true); })),
              "Typzuordnung kann nicht auf eine Phase eines anderen Projekts gewechselt werden.");
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { typeLink->CheckLinkMember("Taetigkeiten", nullptr, 0, true); })),
              "Tätigkeit darf nicht entfernt werden");
    EXPECT_TRUE(typeLink->CheckLinkMember("Phasen", p2, 0, true));
}

// The typed changes set or clear the override and log the value in force
// before, an amount as an amount and minutes as minutes.
TEST_F(Budgets, ChangingAnAmountOrMinutesPlanLogsTheValueInForceBefore) {
    // The phase has no plan of its own, so its values in force at the start are the sub-phase's
    // 400 and 45 minutes. These must appear as old values in the first change of each kind.
    auto* p = NewProjekt("X100");
    TProjektPhase* phase = NewPhase(p, nullptr, "P1");
    TProjektPhase* sub = NewPhase(p, phase, "S");
    sub->StatusMember()->SetAsInteger(1);
    sub->xPlanKostenLeistungMember()->SetAsCurrency(Amount(400));
    sub->xPlanMinutenIntMember()->SetAsInteger(45);
    Setting<TBooleanProperty>("BooleanProperty", "LogBudgetChanges")->PropertyValueMember()->SetAsBoolean(true);
    PinClock(EncodeDate(2026, 2, 1));
    // Checks with `EXPECT` and answers null on an empty list, because googletest's `ASSERT` macros
    // cannot be used in a function that returns a value. Callers that go on to use the result
    // several times assert that it is not null.
    auto newest = [&](TKernObjectList* changes) {
        EXPECT_GT(changes->Count(), 0);
        return changes->Count() > 0 ? static_cast<TBudgetChange*>(changes->GetKernObject(0)) : nullptr;
    };

    // With `false` the amount is entered as the override.
    phase->ChangePlanCurrency("PlanKostenLeistung", Amount(250), false);
    EXPECT_EQ(phase->xPlanKostenLeistungMember()->GetAsCurrency(), Amount(250));
    TBudgetChange* set = newest(phase->changesPlanKostenLeistungMember());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->membernameMember()->GetAsString(), "PlanKostenLeistung");
    EXPECT_EQ(set->datumMember()->GetAsDateTime(), EncodeDate(2026, 2, 1));
    EXPECT_EQ(set->oldWertMember()->GetAsCurrency(), Amount(400));  // the sub-phase's, rolled up
    // An amount change leaves the minutes at 0, and a minutes change further down leaves the
    // amount at 0.
    EXPECT_EQ(set->oldMinutenMember()->GetAsInteger(), 0);
    EXPECT_EQ(set->shadowNewWertMember()->GetAsCurrency(), Amount(250));
    PinClock(EncodeDate(2026, 3, 1));
    // With `true` the override is cleared and the 999 is ignored: the member becomes null and the
    // sub-phase's 400 is back in force.
    phase->ChangePlanCurrency("PlanKostenLeistung", Amount(999), true);
    EXPECT_TRUE(phase->xPlanKostenLeistungMember()->IsNull());
    EXPECT_EQ(phase->PlanKostenLeistungMember()->GetAsCurrency(), Amount(400));
    // The second change records the 250 it removed, not the rolled-up 400.
    EXPECT_EQ(newest(phase->changesPlanKostenLeistungMember())->oldWertMember()->GetAsCurrency(), Amount(250));

    phase->ChangePlanMinutes("PlanMinutenInt", 120, false);
    EXPECT_EQ(phase->PlanMinutenIntMember()->GetAsInteger(), 120);
    TBudgetChange* minutes = newest(phase->changesPlanMinutenIntMember());
    ASSERT_NE(minutes, nullptr);
    EXPECT_EQ(minutes->oldMinutenMember()->GetAsInteger(), 45);
    EXPECT_EQ(minutes->oldWertMember()->GetAsCurrency(), Currency{});
    EXPECT_EQ(minutes->shadowNewMinutenMember()->GetAsInteger(), 120);
    // The minutes first changed on 1 March, so for 15 February the old value of that change holds:
    // the 45 that came from the sub-phase.
    EXPECT_EQ(phase->GetPlanWert("PlanMinutenInt", EncodeDate(2026, 2, 15), 9), Amount(45));
    phase->ChangePlanMinutes("PlanMinutenInt", 0, true);
    EXPECT_TRUE(phase->xPlanMinutenIntMember()->IsNull());
    EXPECT_EQ(phase->PlanMinutenIntMember()->GetAsInteger(), 45);
    // Two changes of the amount and two of the minutes, each logged once, clearing included.
    EXPECT_EQ(phase->budgetchangesMember()->Count(), 4);

    // A plan value of the other kind, or a name that is none, changes and
    // logs nothing.
    EXPECT_NE(MessageOf<Exception>([&] { phase->ChangePlanCurrency("PlanMinutenInt", Amount(1), false); }), "(no error)");
    EXPECT_NE(MessageOf<Exception>([&] { phase->ChangePlanMinutes("PlanWertExt", 1, false); }), "(no error)");
    EXPECT_TRUE(phase->xPlanMinutenIntMember()->IsNull());
    EXPECT_TRUE(phase->xPlanWertExtMember()->IsNull());
    EXPECT_EQ(phase->budgetchangesMember()->Count(), 4);
    // The log is looked up as a member named "changes" plus the plan value's name, so a name
    // without such a list fails with this message.
    EXPECT_EQ(MessageOf<Exception>([&] { phase->GetPlanWert("Beschreibung", EncodeDate(2026, 3, 5), 9); }),
              "TProjektPhase: No member named changesBeschreibung");
}

// Checks that a link which has its phase or type cannot lose it, for employee, expense and outlay
// links.
TEST_F(Budgets, LinksOfEmployeesAndEntryTypesKeepTheirPhaseAndType) {
    auto* p = NewProjekt("X100");
    TProjektPhase* phase = NewPhase(p, nullptr, "P1");
    auto* employeeLink = space.New<TBearbeiterPhaseLink>("BearbeiterPhaseLink");
    // A link that has no phase yet has nothing to lose, so null is accepted; after the next line
    // the same call is refused.
    EXPECT_TRUE(employeeLink->CheckLinkMember("Phase", nullptr, 0, true));  // no phase yet
    employeeLink->SetPhaseObject(phase);
    auto* expenseLink = space.New<TSpesenTypPhaseLink>("SpesenTypPhaseLink");
    expenseLink->SetPhasenObject(phase);
    expenseLink->SetSpesentypenObject(space.New<TSpesentyp>("Spesentyp"));
    auto* outlayLink = space.New<TAuslageTypPhaseLink>("AuslageTypPhaseLink");
    outlayLink->SetPhasenObject(phase);
    outlayLink->SetAuslagetypenObject(space.New<TAuslageTyp>("AuslageTyp"));
    // The links have different classes and are held through their common base, so one loop can
    // check them all.
    struct Case {
        TBusinessClassesRoot* link;
        const char* member;
        const char* refusal;
    } cases[] = {
        {employeeLink, "Phase", "Die Referenz eines BearbeiterPhasen kann nicht gelöscht werden."},
        {expenseLink, "Phasen", "Phase darf nicht entfernt werden"},
        {expenseLink, "Spesentypen", "Spesentyp darf nicht entfernt werden"},
        {outlayLink, "Auslagetypen", "Auslagentyp darf nicht entfernt werden"},
    };
    for (const Case& c : cases) {
        // Adds the member name to a failure message, since every case fails on the same line.
        SCOPED_TRACE(c.member);
        EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { c.link->CheckLinkMember(c.member, nullptr, 0, true); })),
                  c.refusal);
        // The same refused change with `false` as last argument answers false and raises nothing.
        EXPECT_FALSE(c.link->CheckLinkMember(c.member, nullptr, 0, false));
    }
}

// The scale is the factor by which the services that are not fixed are stretched to use up the
// rest of the plan. The services are added step by step to show which of them enter the
// calculation.
TEST_F(Budgets, TheFlatRateScaleSharesThePlanAmongTheFreeServices) {
    auto* p = NewProjekt("X100");
    TProjektPhase* phase = NewPhase(p, nullptr, "P1");
    TProjektPhase* sub = NewPhase(p, phase, "P2");
    phase->PauschalMember()->SetAsBoolean(true);
    phase->xPlanWertExtMember()->SetAsCurrency(Amount(1000));
    auto service = [&](TProjektPhase* on, int64_t value, bool fixed) {
        TOffeneLeistung* s = NewService(p, on);
        s->xWertExtMember()->SetAsCurrency(Amount(value));
        s->ExtFixiertMember()->SetAsBoolean(fixed);
        return s;
    };
    // Fixed services of 500 leave half of the plan, but there is no free service to share it. The
    // scale stays at 1 and nothing is divided by zero.
    service(phase, 200, true);
    service(sub, 300, true);
    EXPECT_DOUBLE_EQ(phase->PauschalScaleMember()->GetAsFloat(), 1.0);  // all fixed
    // A service on the sub-phase counts towards the scale of the flat-rate phase above it.
    service(sub, 400, false);
    EXPECT_DOUBLE_EQ(phase->PauschalScaleMember()->GetAsFloat(), 1.25);  // (1000 - 500) / 400
    TOffeneLeistung* late = service(phase, 100, false);
    // A service marked this way stays out of the calculation. Counted as free, it would bring the
    // scale down to (1000 - 500) / 500 = 1.
    late->nacherfasstMember()->SetAsBoolean(true);
    EXPECT_DOUBLE_EQ(phase->PauschalScaleMember()->GetAsFloat(), 1.25);  // recorded after closing
    // The phase has no expenses, and the expense scale is 1, untouched by the 1.25 of the
    // services.
    EXPECT_DOUBLE_EQ(phase->PauschalSpesenScaleMember()->GetAsFloat(), 1.0);

    // An invoiced flat-rate phase bills its plan.
    EXPECT_EQ(phase->SumWertExtRechMember()->GetAsCurrency(), Currency{});
    // Before the phase is closed and on an invoice, its invoiced sum is 0, even with services
    // recorded on it.
    phase->AbgeschlossenMember()->SetAsBoolean(true);
    phase->SetRechnungObject(NewInvoice(p));
    EXPECT_EQ(phase->SumWertExtRechMember()->GetAsCurrency(), Amount(1000));
}

}  // namespace
}  // namespace kalmor::test
