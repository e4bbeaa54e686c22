// The stored sums of an evaluation period on an embedded database: open and
// billed work of one key in one row, rows kept or deleted across
// calculations, the automatic calculation, flat-rate work without services
// and the spread of salary and overhead.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/evaluations/AuswertProcessor.h"
#include "business/evaluations/tests/NamedInvoice.h"
#include "business/evaluations/tests/EvaluationValues.h"
#include "business/common/SystemDatabase.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "business/users/RightKinds.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernClassFactory.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "kerncore/KernExceptions.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

TKernGeneratedClassInstaller DiscountedInvoices() {
    RegisterKernClassFactory(KernObjectClassFactory<TNamedInvoice>());
    return AnsweredUserInstaller(ReplacedClasses({{"Rechnung", TNamedInvoice::StaticClass()}}));
}

// Each test starts with the period of March 2024, a logged-in user who does the work and a second
// employee who leads the projects. The helpers only create objects; a test saves them itself, runs
// the processor and then reads the rows back through the period.
class AuswertPeriode : public ::testing::Test {
protected:
    // The order of the steps matters: the first Employee() call runs while level is still null, so
    // the user gets his level by hand once it exists, while the leader gets it inside Employee().
    AuswertPeriode() : space(DiscountedInvoices()) {
        TKernOcl::RegisterAsSystemEvaluator();
        user = Employee();
        space.Session()->SetLoginObject(user);
        // Rights of the kinds up to 5 are granted; for a higher kind the answer is the bool that
        // was passed in, so those checks keep their own default.
        SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool d) {
            return kind <= 5 ? true : d;
        });
        lead = space.New<TWaehrung>("Waehrung");
        // The lead currency names itself as its lead currency, so projects kept in it need no
        // second currency.
        lead->SetLeitwaehrungObject(lead);
        space.New<TTarifstufe>("Tarifstufe");
        level = space.New<TBearbeiterStufe>("BearbeiterStufe");
        user->SetStufeObject(level);
        leader = Employee();
        periode = space.New<TAuswertPeriode>("AuswertPeriode");
        periode->vonDatumMember()->SetAsDate(EncodeDate(2024, 3, 1));
        periode->bisDatumMember()->SetAsDate(EncodeDate(2024, 3, 31));
    }
    // The entry date lies years before the period, so the employee is in service for the whole of
    // it. A level is set only once the fixture has one.
    TProjektbearbeiter* Employee() {
        auto* e = space.New<TProjektbearbeiter>("Projektbearbeiter");
        e->AktivMember()->SetAsBoolean(true);
        e->EintrittPerMember()->SetAsDate(EncodeDate(2020, 1, 1));
        if (level) e->SetStufeObject(level);
        return e;
    }
    TProjekt* NewProjekt(const std::string& code) {
        auto* p = space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->SetWaehrungObject(lead);
        // The leader is set explicitly and is someone other than the user who does the work, so a
        // row that mixed up employee and project leader would show.
        p->SetprojektleiterObject(leader);
        return p;
    }
    // T and cls must name the same class: a caller that passes TVerrechneteLeistung also passes
    // "VerrechneteLeistung". One amount and one number of minutes go into both the internal and
    // the external members, so a test can expect the same figure on both sides. The day is a day
    // of March 2024.
    template <class T = TOffeneLeistung>
    T* NewService(TProjekt* projekt, int day, int minutes, const char* wertExt, TRechnung* invoice = nullptr,
                  const char* cls = "OffeneLeistung") {
        auto* s = space.New<T>(cls);
        SetReference(s, "Projekt", projekt);
        SetReference(s, "Bearbeiter", user);
        if (invoice) SetReference(s, "Rechnung", invoice);
        s->DatumMember()->SetAsDate(EncodeDate(2024, 3, day));
        s->MinutenIntMember()->SetAsInteger(minutes);
        s->sqlMinutenExtMember()->SetAsInteger(minutes);
        s->WertIntMember()->SetAsCurrency(AmountOfText(wertExt));
        s->sqlWertExtMember()->SetAsCurrency(AmountOfText(wertExt));
        // The value and minutes an open service derives its stored copies
        // from at the save.
        s->xWertExtMember()->SetAsCurrency(AmountOfText(wertExt));
        s->xMinutenExtMember()->SetAsInteger(minutes);
        // At 60 an hour one minute costs 1, so the direct costs of a row equal its minutes as long
        // as the cost rates are summed.
        s->AnsatzKostenMember()->SetAsCurrency(AmountOfText("60"));
        return s;
    }
    TNamedInvoice* NewInvoice(TProjekt* projekt, bool billed) {
        auto* r = space.New<TNamedInvoice>("Rechnung");
        r->SetProjektObject(projekt);
        r->VerrechnetMember()->SetAsBoolean(billed);
        // With -1 the invoice has no project leader of its own, and the row takes the leader of
        // the project. The first test later puts an employee's id here to split the row.
        r->verrProjektleiterMember()->SetAsInteger(-1);
        r->verrHBMember()->SetAsInteger(-1);
        return r;
    }
    // The link is read anew at each call because a calculation may add or delete rows. A pointer
    // from an earlier call is good only for a row that is still needed.
    std::vector<TAuswertSumme*> Rows() {
        std::vector<TAuswertSumme*> rows;
        TKernMultiLink* summen = periode->summenMember();
        for (int i = 0; i < summen->Count(); ++i) rows.push_back(static_cast<TAuswertSumme*>(summen->GetKernObject(i)));
        return rows;
    }
    // Gives the first row of the project, or null when there is none. It fits tests in which a
    // project has one row; the caller checks the number of rows before using the result.
    TAuswertSumme* RowOf(TProjekt* p) {
        for (TAuswertSumme* row : Rows())
            if (row->ProjektMember()->GetAsInteger() == SystemSpace::IdOf(p)) return row;
        return nullptr;
    }
    // Counts the whole table, not just the rows of this period. The tests call it straight after
    // Calculate without a Save between, so it shows that the calculation itself writes its rows.
    int64_t StoredRows() { return ExecuteSqlScalar("SELECT COUNT(*) FROM AUSWERTSUMME").AsInt64(); }

    SystemSpace space;
    // Must start as null: Employee() tests it, and the first call comes before the level is made.
    TBearbeiterStufe* level = nullptr;
    TProjektbearbeiter* user = nullptr;
    TProjektbearbeiter* leader = nullptr;
    TWaehrung* lead = nullptr;
    TAuswertPeriode* periode = nullptr;
};

TEST_F(AuswertPeriode, OpenAndBilledWorkOfOneKeyShareARowThatLaterCalculationsKeep) {
    TProjekt* a = NewProjekt("A");
    TNamedInvoice* invoice = NewInvoice(a, true);
    // The three services share project, employee and leader and so fall into one row. The list is
    // kept because the last part of the test deletes exactly these.
    const std::vector<TLeistung*> services = {
        NewService(a, 4, 90, "150"), NewService<TVerrechneteLeistung>(a, 5, 60, "100", invoice, "VerrechneteLeistung"),
        NewService(a, 20, 30, "999")};
    space.Save();
    // Work outside the period does not count.
    NewService(NewProjekt("Later"), 1, 30, "50")->DatumMember()->SetAsDate(EncodeDate(2024, 4, 1));
    TAuswertProcessor(periode).Calculate(false);

    // Stops the test here if the number is wrong, since the next line takes the first row
    // unchecked.
    ASSERT_EQ(Rows().size(), 1u);
    TAuswertSumme* row = Rows()[0];
    EXPECT_EQ(row->ProjektMember()->GetAsInteger(), SystemSpace::IdOf(a));
    EXPECT_EQ(row->BearbeiterMember()->GetAsInteger(), SystemSpace::IdOf(user));
    EXPECT_EQ(row->ProjektleiterMember()->GetAsInteger(), SystemSpace::IdOf(leader));
    // A part of the key for which the work names nothing holds -1. These services have neither a
    // phase nor a type, and the project has no HB.
    EXPECT_EQ(row->HBMember()->GetAsInteger(), -1);
    EXPECT_EQ(row->TypMember()->GetAsInteger(), -1);
    EXPECT_EQ(row->PhaseMember()->GetAsInteger(), -1);
    // The open services give 90 + 30 = 120 minutes and 150 + 999 = 1149 in value; the billed one
    // gives its 60 minutes and 100 to the other pair of members.
    EXPECT_EQ(row->MinutenIntOffenMember()->GetAsInteger(), 120);
    EXPECT_EQ(row->MinutenIntVerrechnetMember()->GetAsInteger(), 60);
    EXPECT_EQ(TextOfAmount(row->WertExtOffenMember()->GetAsCurrency()), "1149");
    EXPECT_EQ(TextOfAmount(row->WertExtVerrechnetMember()->GetAsCurrency()), "100");
    EXPECT_EQ(TextOfAmount(row->KostenDirektMember()->GetAsCurrency()), "180");  // 180 minutes at 60
    EXPECT_EQ(row->LeistungCountMember()->GetAsInteger(), 3);
    EXPECT_FALSE(periode->lastCalcMember()->IsNull());
    const std::string log = periode->CalcLogMember()->GetStringRepresentation(1);
    // The messages are searched for as fragments starting at " - ", because each line of the log
    // has something in front of the dash.
    EXPECT_NE(log.find(" - manual calculation started.\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" - summation completed. 1 sums created.\n"), std::string::npos) << log;
    // The text "database updated." and its line break are 18 characters, so this compares the very
    // end of the log. On a log shorter than that the subtraction would wrap round and substr would
    // throw.
    EXPECT_EQ(log.substr(log.size() - 18), "database updated.\n");

    // A frozen project leader on the invoice makes a row of its own; the
    // first row is the same object as before.
    invoice->verrProjektleiterMember()->SetAsInteger(SystemSpace::IdOf(user));
    // The third row comes from here: the open work on A under its leader, the billed work on A
    // under the user, and the work on B.
    TProjekt* b = NewProjekt("B");
    NewService(b, 6, 30, "50");
    space.Save();
    TAuswertProcessor(periode).Calculate(false);
    const std::vector<TAuswertSumme*> three = Rows();
    EXPECT_EQ(three.size(), 3u);
    EXPECT_NE(std::find(three.begin(), three.end(), row), three.end()) << "a row still needed keeps its identity";
    EXPECT_EQ(row->ProjektleiterMember()->GetAsInteger(), SystemSpace::IdOf(leader));
    // The 60 billed minutes have moved to the new row. The kept row is summed afresh, not added
    // to, or it would still show them.
    EXPECT_EQ(row->MinutenIntVerrechnetMember()->GetAsInteger(), 0);
    EXPECT_EQ(StoredRows(), 3);

    // Rows no longer needed are deleted.
    for (TLeistung* service : services) service->Delete();
    // With its services gone, project A needs neither of its two rows. The object behind the
    // variable row goes with them, so from here on the test reads only what Rows() gives.
    space.Save();
    TAuswertProcessor(periode).Calculate(false);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0]->ProjektMember()->GetAsInteger(), SystemSpace::IdOf(b));
    EXPECT_EQ(StoredRows(), 1);
}

// A plain TEST without the fixture: there is no database and no session here, and both kinds of
// calculation must raise the error on the null period alone.
TEST(AuswertProcessor, WithoutAPeriodNothingIsCalculatedAndTheInternalErrorIsRaised) {
    for (bool autoCalc : {false, true})
        EXPECT_EQ(MessageOf<EKernInternal>([&] { TAuswertProcessor(nullptr).Calculate(autoCalc); }),
                  "TAuswertProcessor.Calculate: no period");
}

TEST_F(AuswertPeriode, TheAutomaticCalculationRunsOnlyWhileMarkedAndStopsAtItsEnd) {
    NewService(NewProjekt("A"), 4, 90, "150");
    // The end has already passed when the calculation runs. That does not stop the one run that is
    // due; it only takes the mark off afterwards.
    periode->calcUntilMember()->SetAsDate(Today() - 1);
    space.Save();
    // Not marked: nothing happens.
    TAuswertProcessor(periode).Calculate(true);
    // A null time and a null log together show that the call ended before it wrote even its first
    // message.
    EXPECT_TRUE(periode->lastCalcMember()->IsNull());
    EXPECT_TRUE(periode->CalcLogMember()->IsNull());

    periode->doAutocalcMember()->SetAsBoolean(true);
    AutoCalcAllPeriods(space.System());
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_FALSE(periode->doAutocalcMember()->GetAsBoolean()) << "calcUntil was yesterday";
    const std::string log = periode->CalcLogMember()->GetStringRepresentation(1);
    EXPECT_NE(log.find(" - auto calculation started.\n"), std::string::npos) << log;
    // The first pass took the mark off, so the second pass skips the period and leaves the time of
    // the calculation as it was.
    const TDateTime calculated = periode->lastCalcMember()->GetAsDateTime();
    AutoCalcAllPeriods(space.System());
    EXPECT_EQ(periode->lastCalcMember()->GetAsDateTime(), calculated) << "computed once";

    // Without an end it stays on.
    periode->doAutocalcMember()->SetAsBoolean(true);
    periode->calcUntilMember()->SetToNull();
    TAuswertProcessor(periode).Calculate(true);
    // A null end counts as no end, not as one that has passed, so the period would be calculated
    // again at the next pass.
    EXPECT_TRUE(periode->doAutocalcMember()->GetAsBoolean());
}

// Two kinds of work without services are set up. A closed phase is worth its planned value less
// its share of the invoice's discount; a billed flat-rate invoice is worth its fixed amount less
// its own discount.
TEST_F(AuswertPeriode, FlatRateWorkWithoutServicesAddsItsPlannedValueLessTheDiscount) {
    TProjekt* p = NewProjekt("P");
    TNamedInvoice* invoice = NewInvoice(p, false);
    invoice->RabattMember()->SetAsBoolean(true);
    // The discount of 100 on services worth 1000 is a tenth, and the phase's planned value is cut
    // by that same tenth.
    invoice->LeistWertExt = AmountOfText("1000");
    invoice->TotalRabatt = AmountOfText("100");
    auto* phase = space.New<TProjektPhase>("ProjektPhase");
    phase->SetProjektObject(p);
    phase->PauschalMember()->SetAsBoolean(true);
    phase->AbgeschlossenMember()->SetAsBoolean(true);
    // This day lies within March, as the phase needs to count in the period.
    phase->AbschlussDatumMember()->SetAsDate(EncodeDate(2024, 3, 10));
    phase->xPlanWertExtMember()->SetAsCurrency(AmountOfText("500"));
    phase->SetRechnungObject(invoice);
    // A billed flat-rate invoice without services, and one valued later.
    for (const int month : {3, 4}) {
        TNamedInvoice* flat = NewInvoice(p, true);
        flat->PauschalMember()->SetAsBoolean(true);
        flat->PauschalBetragMember()->SetAsCurrency(AmountOfText("700"));
        flat->TotalRabatt = AmountOfText("50");
        const TDateTime day = EncodeDate(2024, month, 15);
        // Both members of the value date get the same day, so the result does not hang on which of
        // them the calculation reads.
        flat->xValutaDatumMember()->SetAsDate(day);
        flat->sqlValutaDatumMember()->SetAsDate(day);
    }
    space.Save();
    TAuswertProcessor(periode).Calculate(false);

    std::vector<TAuswertSumme*> rows = Rows();
    // Two rows and not three: the invoice valued on 15 April falls outside the period.
    ASSERT_EQ(rows.size(), 2u);
    const int32_t leaderId = SystemSpace::IdOf(leader);
    for (TAuswertSumme* row : rows) {
        // No service names an employee here, so the project leader stands in as the employee of
        // the row. Count and minutes stay at 0 for the same reason.
        EXPECT_EQ(row->BearbeiterMember()->GetAsInteger(), leaderId);
        EXPECT_EQ(row->ProjektleiterMember()->GetAsInteger(), leaderId);
        EXPECT_EQ(row->TypMember()->GetAsInteger(), -1);
        EXPECT_EQ(row->LeistungCountMember()->GetAsInteger(), 0);
        EXPECT_EQ(row->MinutenIntOffenMember()->GetAsInteger(), 0);
    }
    // The order of the rows is not relied on. The row of the invoice has no phase and holds -1,
    // which tells the two apart.
    TAuswertSumme* planned = rows[0]->PhaseMember()->GetAsInteger() == -1 ? rows[1] : rows[0];
    TAuswertSumme* billed = planned == rows[0] ? rows[1] : rows[0];
    EXPECT_EQ(planned->PhaseMember()->GetAsInteger(), SystemSpace::IdOf(phase));
    EXPECT_EQ(TextOfAmount(planned->WertIntOffenMember()->GetAsCurrency()), "500");
    // 500 less a tenth is 450. The internal value above keeps the full 500, as the discount
    // touches only the external side.
    EXPECT_EQ(TextOfAmount(planned->WertExtOffenMember()->GetAsCurrency()), "450");
    EXPECT_EQ(TextOfAmount(planned->WertExtOffenUnprodMember()->GetAsCurrency()), "0");
    EXPECT_EQ(TextOfAmount(billed->WertIntVerrechnetMember()->GetAsCurrency()), "700");
    // The invoice's own discount is taken off whole: 700 - 50 = 650, while the internal value
    // stays at 700.
    EXPECT_EQ(TextOfAmount(billed->WertExtVerrechnetMember()->GetAsCurrency()), "650");
    EXPECT_EQ(TextOfAmount(billed->WertExtOffenMember()->GetAsCurrency()), "0");
}

// A closed flat-rate phase without services of its own: on a flat-rate
// invoice that holds no service it counts with that invoice, not as a row
// of its own.
TEST_F(AuswertPeriode, AFlatRatePhaseOnAFlatRateInvoiceWithoutServicesHasNoRowOfItsOwn) {
    // The phase is left out of the table and starts as null. The first loop fills it, so the last
    // loop can look for its row after the one calculation that serves both cases.
    struct Case {
        const char* what;
        bool flatInvoice;
        bool phaseRow;
        TProjektPhase* phase = nullptr;
    };
    Case cases[] = {
        {"an invoice that is no flat-rate invoice", false, true},
        {"a flat-rate invoice without services", true, false},
    };
    for (Case& c : cases) {
        TProjekt* p = NewProjekt(c.what);
        TNamedInvoice* invoice = NewInvoice(p, false);
        // The only difference between the cases; phase, dates and amounts are the same, so the
        // flag alone decides whether the phase gets a row.
        invoice->PauschalMember()->SetAsBoolean(c.flatInvoice);
        c.phase = space.New<TProjektPhase>("ProjektPhase");
        c.phase->SetProjektObject(p);
        c.phase->PauschalMember()->SetAsBoolean(true);
        c.phase->AbgeschlossenMember()->SetAsBoolean(true);
        c.phase->AbschlussDatumMember()->SetAsDate(EncodeDate(2024, 3, 10));
        c.phase->xPlanWertExtMember()->SetAsCurrency(AmountOfText("500"));
        c.phase->SetRechnungObject(invoice);
    }
    space.Save();
    TAuswertProcessor(periode).Calculate(false);
    for (const Case& c : cases) {
        // The rows are searched by the id of the phase. Their number is not checked, since the
        // invoice may have a row as well.
        bool phaseRow = false;
        for (TAuswertSumme* row : Rows())
            if (row->PhaseMember()->GetAsInteger() == SystemSpace::IdOf(c.phase)) phaseRow = true;
        EXPECT_EQ(phaseRow, c.phaseRow) << c.what;
    }
}

TEST_F(AuswertPeriode, SalaryAndOverheadAreSpreadOverTheRowsOfTheEmployeeByTheirMinutes) {
    auto* setting = space.Setting<TAuswahlProperty>("Kostenberechnung");
    setting->AuswahllisteMember()->SetAsString("Normkosten,Lohn-/Gemeinkosten");
    // The value is the position in the list above, counted from 0: 1 picks "Lohn-/Gemeinkosten",
    // and the 0 set further down picks "Normkosten".
    setting->PropertyValueMember()->SetAsInteger(1);
    auto* vorgabe = space.New<TBearbeiterVorgabe>("BearbeiterVorgabe");
    vorgabe->SetbearbeiterObject(user);
    vorgabe->datumMember()->SetAsDate(EncodeDate(2024, 1, 1));
    vorgabe->WTageMember()->SetAsString("480,480,480,480,480,0,0");
    // The amounts count per month, and the period is exactly one month, so 6000 + 4000 = 10000 is
    // to be spread.
    vorgabe->IsMonthMember()->SetAsBoolean(true);
    vorgabe->LohnMember()->SetAsCurrency(AmountOfText("6000"));
    vorgabe->GemeinkostenMember()->SetAsCurrency(AmountOfText("4000"));
    TProjekt* a = NewProjekt("A");
    TProjekt* b = NewProjekt("B");
    NewService(a, 4, 600, "1000");
    NewService(b, 5, 1200, "2000");
    // Billed minutes count in the spread like open ones, and this service joins the row of B. Its
    // low value of 100 makes sure that a spread by value would give other figures.
    NewService<TVerrechneteLeistung>(b, 6, 600, "100", NewInvoice(b, true), "VerrechneteLeistung");
    space.Save();
    TAuswertProcessor(periode).Calculate(false);

    ASSERT_EQ(Rows().size(), 2u);
    // A has 600 of the employee's 2400 minutes, a quarter of 10000. B has 1200 + 600 = 1800
    // minutes and gets the other 7500.
    EXPECT_EQ(TextOfAmount(RowOf(a)->KostenDirektMember()->GetAsCurrency()), "2500");
    EXPECT_EQ(TextOfAmount(RowOf(b)->KostenDirektMember()->GetAsCurrency()), "7500");
    const std::string log = periode->CalcLogMember()->GetStringRepresentation(1);
    EXPECT_NE(log.find(" - Berechne Lohn-/Gemeinkosten Anteile.\n"), std::string::npos) << log;

    // The standard costs keep the summed cost rates.
    setting->PropertyValueMember()->SetAsInteger(0);
    TAuswertProcessor(periode).Calculate(false);
    // 600 minutes at 60 an hour. The second calculation replaces the spread share of 2500 instead
    // of adding to it.
    EXPECT_EQ(TextOfAmount(RowOf(a)->KostenDirektMember()->GetAsCurrency()), "600");
}

TEST_F(AuswertPeriode, ANewPeriodCoversThePreviousMonth) {
    // A day is 1 in a TDateTime, so 0.5 is noon. The clock is pinned before the period is made,
    // because the period takes its dates at creation.
    PinClock(EncodeDate(2024, 3, 12) + 0.5);
    auto* fresh = space.New<TAuswertPeriode>("AuswertPeriode");
    EXPECT_EQ(fresh->vonDatumMember()->GetAsDateTime(), EncodeDate(2024, 2, 1));
    // February 2024 has 29 days, so the end must come from the calendar and not from a fixed
    // length.
    EXPECT_EQ(fresh->bisDatumMember()->GetAsDateTime(), EncodeDate(2024, 2, 29));
    EXPECT_TRUE(fresh->lastCalcMember()->IsNull());
    EXPECT_TRUE(fresh->calcUntilMember()->IsNull());
    EXPECT_TRUE(fresh->CheckDelete(false, nullptr));
    // Only the right to delete is refused and the other kinds keep their default, so the changed
    // answer of CheckDelete comes from this right alone.
    SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool d) {
        return kind == kRightDelete ? false : d;
    });
    EXPECT_FALSE(fresh->CheckDelete(false, nullptr));
}

}  // namespace
}  // namespace kalmor::test
