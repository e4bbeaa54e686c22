// Rate tables, rate steps and employee levels, the rate lookup of services
// and their re-rating, on an embedded database.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/projects/tests/ProjectTestSupport.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Each test starts from the same small world: an active employee who is also the login, one
// currency with its general rate table, one rate step, one level held by the employee, and a
// project without a step. A test adds just the sources it wants to see, so a rate that turns up
// can be traced to the line that set it. Amounts go through C in ten-thousandths: C(125000) is
// 12.50.
class Tarife : public ::testing::Test {
protected:
    Tarife() : space(AnsweredUserInstaller()) {
        SetFormatSettings(SwissGermanFormatSettings());
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        user->AktivMember()->SetAsBoolean(true);
        // The user has to exist and be active before it becomes the login; the services and the
        // right checks below work with this session login.
        space.Session()->SetLoginObject(user);
        // Kind 7 is the one the rights test below grants for a supervisor, so the fixture itself
        // may create and change rates.
        GrantKinds({6, 7});
        chf = space.New<TWaehrung>("Waehrung");
        // No table is created here. The new currency already has one without an activity, and this
        // call fetches it; the first test asserts that it is not null.
        table = TTariftabelle::GetTabelle(chf, nullptr);
        step = space.New<TTarifstufe>("Tarifstufe");
        level = space.New<TBearbeiterStufe>("BearbeiterStufe");
        // This makes the level one that is in use, which the delete check of the second test
        // relies on.
        user->SetStufeObject(level);
        projekt = space.New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString("P");
    }
    // With this setting on, a looked-up rate keeps all its decimals (123.42 is not brought to
    // 123.40) and a shown rate has four of them. Tests that use rates off the 0.05 step call it
    // before they compare.
    void RatesNotRounded() {
        space.Setting<TBooleanProperty>("AnsaetzeNichtRunden")->PropertyValueMember()->SetAsBoolean(true);
    }
    // A child phase gets just its parent, and a top phase gets the project; the two are not set
    // together.
    TProjektPhase* NewPhase(TProjektPhase* parent = nullptr) {
        auto* phase = space.New<TProjektPhase>("ProjektPhase");
        if (parent) phase->SetParentPhaseObject(parent);
        else phase->SetProjektObject(projekt);
        return phase;
    }
    // A service of the login on the project, dated 1 March 2026.
    TOffeneLeistung* NewService(TProjektPhase* phase = nullptr, TTaetigkeit* activity = nullptr) {
        // The date matters to later steps: currency rates and the lock date are both compared with
        // it. Phase and activity stay unset when null, so the lookup then has neither to ask.
        auto* s = space.New<TOffeneLeistung>("OffeneLeistung");
        s->DatumMember()->SetAsDate(EncodeDate(2026, 3, 1));
        s->SetBearbeiterObject(user);
        s->SetProjektObject(projekt);
        if (phase) s->SetphaseObject(phase);
        if (activity) s->SettypObject(activity);
        return s;
    }

    // The space creates the objects behind the pointers below; the fixture does not delete them
    // itself.
    SystemSpace space;
    TProjektbearbeiter* user = nullptr;
    TWaehrung* chf = nullptr;
    TTariftabelle* table = nullptr;
    TTarifstufe* step = nullptr;
    TBearbeiterStufe* level = nullptr;
    TProjekt* projekt = nullptr;
};

TEST_F(Tarife, ATableFindsItsRowsCreatesThemOnceAndShowsRatesWithTheirDecimals) {
    ASSERT_NE(table, nullptr);  // a currency brings its general table
    auto* activity = space.New<TTaetigkeit>("Taetigkeit");
    // The activity has no table yet, so the lookup falls back to the general table of the
    // currency. Once such a table exists it wins for this activity, while a lookup without
    // activity still gives the general one.
    EXPECT_EQ(TTariftabelle::GetTabelle(chf, activity), table);
    auto* own = space.New<TTariftabelle>("Tariftabelle");
    own->SetWaehrungObject(chf);
    own->SetTaetigkeitObject(activity);
    EXPECT_EQ(TTariftabelle::GetTabelle(chf, activity), own);
    EXPECT_EQ(TTariftabelle::GetTabelle(chf, nullptr), table);
    // Without a currency there is no table to fall back to, and the result is null, not an
    // exception.
    EXPECT_EQ(TTariftabelle::GetTabelle(nullptr, nullptr), nullptr);

    EXPECT_EQ(MessageOf<Exception>([&] { table->GetAnsatz(nullptr, level); }), "Fehler bei Tariftabelle.GetSatz: Tarif = nil");
    EXPECT_EQ(MessageOf<Exception>([&] { table->GetAnsatz(step, nullptr); }),
              "Fehler bei Tariftabelle.GetSatz: BearbeiterStufe = nil");

    // Reading a rate that has no row gives an empty text. The row count further down shows that
    // this read leaves no extra row behind.
    EXPECT_EQ(table->GetAnsatzWithTypAsString(step, level, 0), "");
    table->SetAnsatz(step, level, 0, C(125000));
    // The number picks the field of the row: 0 is AnsatzExt, 1 AnsatzKosten, 2 AnsatzBearbeiter
    // and 3 TagespauschaleExt. Two kinds for the same step and level share one row, hence the
    // count of 1.
    table->SetAnsatz(step, level, 1, C(121250));
    ASSERT_EQ(table->AnsaetzeMember()->Count(), 1);
    TAnsatz* row = table->GetAnsatz(step, level);
    EXPECT_EQ(row->AnsatzExtMember()->GetAsCurrency(), C(125000));
    EXPECT_TRUE(row->AnsatzBearbeiterMember()->IsNull());
    EXPECT_EQ(table->GetAnsatzWithTypAsString(step, level, 0), "12.50");
    // 12.125 does not fit into two decimals, so four are shown, while 12.50 above gets two. After
    // RatesNotRounded even 12.50 is shown with four.
    EXPECT_EQ(table->GetAnsatzWithTypAsString(step, level, 1), "12.1250");
    EXPECT_EQ(table->GetAnsatzWithTypAsString(step, level, 2), "");
    RatesNotRounded();
    EXPECT_EQ(table->GetAnsatzWithTypAsString(step, level, 0), "12.5000");

    // A missing row set to null stays; one made for an unknown kind goes again.
    auto* other = space.New<TBearbeiterStufe>("BearbeiterStufe");
    // Setting null creates the row if the step and level have none, so a row with an empty rate
    // differs from no row at all.
    table->SetAnsatzToNull(step, other, 3);
    ASSERT_NE(table->GetAnsatz(step, other), nullptr);
    EXPECT_TRUE(table->GetAnsatz(step, other)->TagespauschaleExtMember()->IsNull());
    auto* third = space.New<TBearbeiterStufe>("BearbeiterStufe");
    table->SetAnsatz(step, third, 7, C(10000));
    EXPECT_EQ(table->GetAnsatz(step, third), nullptr);
    space.Save();
    // Two rows reach the database: the one for level and the empty one for other. The row for
    // third is gone before the save.
    EXPECT_EQ(space.Scalar("select count(*) from Ansatz").AsString(), "2");
}

TEST_F(Tarife, StepsAndLevelsNumberThemselvesAndOnlySupervisorsChangeRates) {
    EXPECT_TRUE(step->AktivMember()->GetAsBoolean());
    auto* second = space.New<TTarifstufe>("Tarifstufe");
    // A new step or level takes the number after the one created before it, without the test
    // setting anything.
    EXPECT_EQ(second->IdxMember()->GetAsInteger(), step->IdxMember()->GetAsInteger() + 1);
    auto* next = space.New<TBearbeiterStufe>("BearbeiterStufe");
    EXPECT_EQ(next->IdxMember()->GetAsInteger(), level->IdxMember()->GetAsInteger() + 1);
    EXPECT_TRUE(next->AktivMember()->GetAsBoolean());
    table->SetAnsatz(step, level, 0, C(1000000));
    TAnsatz* row = table->GetAnsatz(step, level);

    struct Case {
        TBusinessClassesRoot* object;
        int right;
        bool supervisor, expected;
    };
    // Tables and their rows refuse even right 1 to a user without kind 7. Steps and levels grant
    // right 1 to such a user and refuse right 2, so they can be seen in use by people who may not
    // change them.
    const std::vector<Case> cases = {
        {table, 1, true, true},   {table, 1, false, false}, {table, 4, true, true},
        {row, 1, false, false},   {row, 2, true, true},     {row, 2, false, false},
        {step, 1, false, true},   {step, 2, false, false},  {step, 4, true, true},
        {level, 1, false, true},  {level, 2, false, false}, {level, 2, true, true},
    };
    for (const Case& c : cases) {
        // Each call replaces the kinds granted before; otherwise a supervisor case would leak into
        // the next one.
        GrantKinds(c.supervisor ? std::vector<int>{7} : std::vector<int>{});
        // The result starts as the opposite of what is expected, so a check that leaves it
        // untouched fails the case instead of passing by luck.
        bool isFinal = false, result = !c.expected;
        c.object->DoCheckRight(space.Session(), c.right, "", nullptr, isFinal, result);
        EXPECT_EQ(result, c.expected) << c.object->ClassName() << " right " << c.right << " supervisor " << c.supervisor;
    }
    bool isFinal = false;
    GrantKinds({});
    EXPECT_FALSE(TTariftabelle::DoCheckCreate(space.Session(), nullptr, isFinal));
    EXPECT_FALSE(TTarifstufe::DoCheckCreate(space.Session(), nullptr, isFinal));
    EXPECT_FALSE(TBearbeiterStufe::DoCheckCreate(space.Session(), nullptr, isFinal));
    GrantKinds({7});
    EXPECT_TRUE(TTariftabelle::DoCheckCreate(space.Session(), nullptr, isFinal));
    EXPECT_TRUE(TTarifstufe::DoCheckCreate(space.Session(), nullptr, isFinal));
    EXPECT_TRUE(TBearbeiterStufe::DoCheckCreate(space.Session(), nullptr, isFinal));

    // A level in use stays.
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { level->CheckDelete(true, nullptr); })),
              "Die Bearbeiterstufe wird noch verwendet und kann nicht gelöscht werden.");
    // The flag decides how a refusal is reported: true raises the business rule error with its
    // text, false just returns false. The level next is held by no employee and may go.
    EXPECT_FALSE(level->CheckDelete(false, nullptr));
    EXPECT_TRUE(next->CheckDelete(false, nullptr));

    // Kind 7 is still granted here, yet without a login the creation is refused.
    space.Session()->SetLoginObject(nullptr);
    EXPECT_FALSE(TTariftabelle::DoCheckCreate(space.Session(), nullptr, isFinal));
}

// The sources are added from the weakest to the strongest, and after each one the result must move
// to it or, where the new source is to be skipped, stay. From first to last the order is: the
// activity's link on the phase, the employee's first active link on the phase with its rate or its
// level, the phase's own rate, the parent phase, the project's employee link. Adding them in
// another order would hide which source had won.
TEST_F(Tarife, TheLookupTakesTheFirstSourceThatGivesTheRate) {
    TProjektPhase* top = NewPhase();
    TProjektPhase* phase = NewPhase(top);
    auto* activity = space.New<TTaetigkeit>("Taetigkeit");
    space.Save();  // a project offers the stored activities
    // The test adds no employee link to the project; this call already finds one for the user.
    projekt->FindBearbeiterLink(user)->AnsatzExtMember()->SetAsCurrency(C(2000000));
    // A rate of 0 stands for no rate and is stored as null, which is how the test builds a link
    // that has nothing to offer. The level may be null too.
    auto phaseLink = [&](bool aktiv, int64_t rate, TBearbeiterStufe* linkLevel) {
        auto* link = space.New<TBearbeiterPhaseLink>("BearbeiterPhaseLink");
        link->SetBearbeiterObject(user);
        link->SetPhaseObject(phase);
        link->AktivMember()->SetAsBoolean(aktiv);
        if (rate) link->AnsatzExtMember()->SetAsCurrency(C(rate));
        else link->AnsatzExtMember()->SetToNull();
        link->SetbearbeiterstufeObject(linkLevel);
        return link;
    };
    TOffeneLeistung* service = NewService(phase, activity);
    EXPECT_EQ(service->CalculateRate("AnsatzExt"), C(2000000));  // the project's employee link

    // The rate sits on the parent while the service hangs on the child, whose own rate is still
    // unset, so the lookup has to climb.
    top->AnsatzExtMember()->SetAsCurrency(C(1500000));
    EXPECT_EQ(service->CalculateRate("AnsatzExt"), C(1500000));  // a parent phase beats the project

    phaseLink(false, 900000, nullptr);
    EXPECT_EQ(service->CalculateRate("AnsatzExt"), C(1500000));  // an inactive link is skipped

    TBearbeiterPhaseLink* active = phaseLink(true, 0, nullptr);
    // This 80.00 must not appear: the link before it is already the first active one. The phase's
    // own 140.00 is taken, ahead of the parent's 150.00.
    phaseLink(true, 800000, nullptr);
    phase->AnsatzExtMember()->SetAsCurrency(C(1400000));
    // The first active link without rate and level ends the links, not the phase.
    EXPECT_EQ(service->CalculateRate("AnsatzExt"), C(1400000));

    // Its level asks the tables: the activity's own table replaces the
    // general one.
    auto* other = space.New<TBearbeiterStufe>("BearbeiterStufe");
    active->SetbearbeiterstufeObject(other);
    // A table rate needs both keys, the level from the link and the step from the project, so the
    // step is set before the next lookup. 123.42 is 2468.4 steps of 0.05, rounded to 2468, which
    // is 123.40.
    table->SetAnsatz(step, other, 0, C(1234200));
    projekt->SetTarifstufeObject(step);
    EXPECT_EQ(service->CalculateRate("AnsatzExt"), C(1234000));  // 123.42 at the step 0.05
    auto* own = space.New<TTariftabelle>("Tariftabelle");
    own->SetWaehrungObject(chf);
    own->SetTaetigkeitObject(activity);
    // 111.10 is already a multiple of 0.05, so this comparison shows the change of table and not
    // the rounding.
    own->SetAnsatz(step, other, 0, C(1111000));
    EXPECT_EQ(service->CalculateRate("AnsatzExt"), C(1111000));
    RatesNotRounded();
    own->SetAnsatz(step, other, 0, C(1234200));
    EXPECT_EQ(service->CalculateRate("AnsatzExt"), C(1234200));

    // The activity's link on the phase comes first.
    auto* typeLink = space.New<TTaetigkeitPhaseLink>("TaetigkeitPhaseLink");
    typeLink->SetTaetigkeitenObject(activity);
    typeLink->SetPhasenObject(phase);
    typeLink->AnsatzExtMember()->SetAsCurrency(C(1000000));
    EXPECT_EQ(service->CalculateRate("AnsatzExt"), C(1000000));
    // A lookup that finds nothing in any source gives 0 and does not fail.
    EXPECT_EQ(service->CalculateRate("TagespauschaleExt"), C(0));  // no source gives it
}

TEST_F(Tarife, AReRatingStoresTheRatesOrFailsWithoutChangingThem) {
    // The callback holds a reference to this vector. It is declared before the Restore object, so
    // the callback is removed before the vector is destroyed.
    std::vector<std::string> events;
    TEventScriptService scripts;
    scripts.FireEvent = [&events](int kind, TKernObject*, const std::string& member) {
        if (kind == 5) events.push_back(member);
    };
    SetEventScriptService(std::move(scripts));
    // The script service is set outside this test, so the destructor puts back an empty one even
    // when the test is left early by an exception.
    struct Restore {
        ~Restore() { SetEventScriptService({}); }
    } restore;
    projekt->SetTarifstufeObject(step);
    table->SetAnsatz(step, level, 0, C(1000000));
    table->SetAnsatz(step, level, 1, C(400000));
    table->SetAnsatz(step, level, 2, C(600000));
    TOffeneLeistung* service = NewService();
    service->MinutenIntMember()->SetAsInteger(30);
    // Building the service may already have fired events; from here on just those of the one
    // re-rating are counted.
    events.clear();
    service->UpdateSatz();
    // Kind 0 fills both the internal and the external rate, kind 1 the cost rate and kind 2 the
    // employee rate. Half an hour at 100.00 gives the value 50.00. All of this fires a single
    // CalculateRate event.
    EXPECT_EQ(service->AnsatzIntMember()->GetAsCurrency(), C(1000000));
    EXPECT_EQ(service->AnsatzExtMember()->GetAsCurrency(), C(1000000));
    EXPECT_EQ(service->AnsatzKostenMember()->GetAsCurrency(), C(400000));
    EXPECT_EQ(service->AnsatzBearbeiterMember()->GetAsCurrency(), C(600000));
    EXPECT_EQ(service->WertIntMember()->GetAsCurrency(), C(500000));
    EXPECT_EQ(events, std::vector<std::string>{"CalculateRate"});

    // An employee rate in a foreign currency is converted at the service's
    // date; without a rate of that date the re-rating fails and changes
    // nothing.
    auto* employee = space.New<TProjektbearbeiter>("Projektbearbeiter");
    employee->AktivMember()->SetAsBoolean(true);
    auto* eur = space.New<TWaehrung>("Waehrung");
    employee->SetxwaehrungObject(eur);
    employee->AnsatzExtMember()->SetAsCurrency(C(1000000));
    // No table has a row for this level, so the employee's own 100.00 in the foreign currency is
    // what the lookup is left with.
    auto* rates = space.New<TBearbeiterStufe>("BearbeiterStufe");
    employee->SetStufeObject(rates);
    service->SetBearbeiterObject(employee);
    // The new currency brings a first rate record; the test does not add one but edits it.
    TKurs* rate = static_cast<TKurs*>(eur->KurseMember()->GetKernObject(0));
    rate->KursMember()->SetAsFloat(0.8);
    service->UpdateSatz();
    // The conversion divides by the rate: 100.00 / 0.8 = 125.00. The earlier cost rate of 40.00 is
    // replaced by 0, as no source gives one for this employee.
    EXPECT_EQ(service->AnsatzIntMember()->GetAsCurrency(), C(1250000));
    EXPECT_EQ(service->AnsatzKostenMember()->GetAsCurrency(), C(0));
    // The rate now starts on 2 March, one day after the service, so no rate covers the service's
    // date.
    rate->DatumVonMember()->SetAsDate(EncodeDate(2026, 3, 2));
    // The cost rate is made different from the stored 0; a re-rating that wrote some fields before
    // failing could otherwise go unnoticed.
    employee->AnsatzKostenMember()->SetAsCurrency(C(500000));
    EXPECT_NE(MessageOf<Exception>([&] { service->UpdateSatz(); }), "(no error)");
    EXPECT_EQ(service->AnsatzIntMember()->GetAsCurrency(), C(1250000));
    EXPECT_EQ(service->AnsatzKostenMember()->GetAsCurrency(), C(0));

    // A billed service is not re-rated and is never created directly.
    auto* billed = space.New<TVerrechneteLeistung>("VerrechneteLeistung");
    billed->SetProjektObject(projekt);
    billed->UpdateSatz();
    EXPECT_EQ(billed->AnsatzIntMember()->GetAsCurrency(), C(0));
    bool isFinal = false;
    EXPECT_FALSE(TVerrechneteLeistung::DoCheckCreate(space.Session(), nullptr, isFinal));
    EXPECT_TRUE(isFinal);
    // The flag is passed by reference and still holds true from the billed service, so it is
    // cleared before the next check.
    isFinal = false;
    EXPECT_TRUE(TOffeneLeistung::DoCheckCreate(space.Session(), nullptr, isFinal));
}

TEST_F(Tarife, ACurrencyChangeOfTheProjectReratesItsOpenServicesInTheNewCurrency) {
    // Without this, 170.12 would be rounded to 170.10 and the last comparison would fail.
    RatesNotRounded();
    projekt->SetWaehrungObject(chf);
    projekt->SetTarifstufeObject(step);
    table->SetAnsatz(step, level, 0, C(1900000));
    auto* eur = space.New<TWaehrung>("Waehrung");
    TTariftabelle::GetTabelle(eur, nullptr)->SetAnsatz(step, level, 0, C(1701200));
    TOffeneLeistung* service = NewService();
    service->UpdateSatz();
    EXPECT_EQ(service->WaehrungMember()->GetKernObject(), chf);
    EXPECT_EQ(service->AnsatzExtMember()->GetAsCurrency(), C(1900000));
    // Setting the currency is enough: the project re-rates the service itself, with no call to
    // UpdateSatz. The 170.12 is read from the other currency's table, not converted from 190.00.
    projekt->SetWaehrungObject(eur);
    EXPECT_EQ(service->WaehrungMember()->GetKernObject(), eur);
    EXPECT_EQ(service->AnsatzExtMember()->GetAsCurrency(), C(1701200));  // the EUR table's rate
}

TEST_F(Tarife, ADailyFlatRateActivityFixesTheValueAndTheLockDateStopsAutomaticReRatings) {
    auto* activity = space.New<TTaetigkeit>("Taetigkeit");
    // This flag of the activity makes the re-rating take the daily flat rate as a fixed value. The
    // external minutes are then worked back from the hourly rate, which is why the project gets
    // both rates.
    activity->UseTagespauschaleMember()->SetAsBoolean(true);
    projekt->xTagespauschaleExtMember()->SetAsCurrency(C(8000000));
    projekt->xAnsatzExtMember()->SetAsCurrency(C(1200000));
    TOffeneLeistung* service = NewService(nullptr, activity);
    service->UpdateSatz();
    EXPECT_TRUE(service->PauschalMember()->GetAsBoolean());
    EXPECT_TRUE(service->ExtFixiertMember()->GetAsBoolean());
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(8000000));
    EXPECT_EQ(service->xMinutenExtMember()->GetAsInteger(), 400);  // 800 at 120 an hour

    auto* lock = space.Setting<TDateTimeProperty>("SperrdatumUpdateSatz");
    // The lock date is the very day of the first service, so the test also shows that the day
    // itself is locked; the second service, one day later, is free.
    lock->PropertyValueMember()->SetAsDate(EncodeDate(2026, 3, 1));
    TOffeneLeistung* later = NewService();
    later->DatumMember()->SetAsDate(EncodeDate(2026, 3, 2));
    projekt->xAnsatzExtMember()->SetAsCurrency(C(1500000));
    auto* eur = space.New<TWaehrung>("Waehrung");
    projekt->SetWaehrungObject(eur);  // re-rates the open services after the lock date
    EXPECT_EQ(service->AnsatzIntMember()->GetAsCurrency(), C(1200000));
    // The project's own 150.00 is taken as it stands after the currency change, without
    // conversion.
    EXPECT_EQ(later->AnsatzIntMember()->GetAsCurrency(), C(1500000));
    service->UpdateSatz();  // a direct re-rating is not locked
    EXPECT_EQ(service->AnsatzIntMember()->GetAsCurrency(), C(1500000));
}

}  // namespace
}  // namespace kalmor::test
