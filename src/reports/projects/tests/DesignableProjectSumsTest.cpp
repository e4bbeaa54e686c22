// The project summary: its rows by project, phase, fourth key and employee,
// the advances split between the invoices that deducted them and the
// project, the budget cap of flat-rate phases, the projects of its root,
// and the work-in-progress layout over the rows.
#include "reports/projects/DesignableProjectSums.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/tests/EntryTestSupport.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "reports/engine/LayoutText.h"
#include "reports/service/ReportRun.h"
#include "reports/tests/CommandOutput.h"
#include "reports/tests/ReportSpace.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// Checks how the project summary collects advances, services and expenses into rows, using
// hand-made objects in a fresh space. The fixture gives one project in its own lead currency and
// helpers for invoices, advances and flat-rate phases. A test passes these through a form's Add
// methods into a TProjektSumRows and reads the amounts from the rows' curr members; the choice of
// form, TrbProjektSum or TrbAngefArb, sets the grouping and the budget cap. To produce a report,
// the rows are handed on with TakeRows. Chf and Text convert between hundredths and currency, so
// that expected values can be written as printed.
Currency Chf(int64_t hundredths) { return Currency::FromScaled(hundredths * 100); }
// The amount with two decimals (the amounts here are whole hundredths).
std::string Text(Currency c) {
    // Scaled counts ten-thousandths, the inverse of Chf: 60000 hundredths are held as 6000000 and
    // come back as "600.00".
    const int64_t hundredths = c.Scaled / 100;
    const std::string cents = std::to_string(hundredths % 100);
    // The cents are padded to two digits, so 1005 hundredths read "10.05" and not "10.5".
    return std::to_string(hundredths / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
}
std::string Text(TBACurrency* m) { return Text(m->GetAsCurrency()); }

class ProjektSum : public ::testing::Test {
protected:
    // The currency is its own lead currency, so the tests need no exchange rate and amounts come
    // out as they were put in.
    ProjektSum() {
        chf = r.space.New<TWaehrung>("Waehrung");
        chf->SetLeitwaehrungObject(chf);
        projekt = r.space.New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString("P1");
        projekt->SetWaehrungObject(chf);
    }
    TRechnung* Invoice(bool charged) {
        auto* invoice = r.space.New<TRechnung>("Rechnung");
        invoice->SetProjektObject(projekt);
        invoice->VerrechnetMember()->SetAsBoolean(charged);
        return invoice;
    }
    // The amount is marked as net, so the net amount equals the figure given here; the advance
    // test asserts this before it relies on it.
    TVorschuss* Advance(int64_t hundredths) {
        auto* v = r.space.New<TVorschuss>("Vorschuss");
        v->AutoAufRechnungMember()->SetAsBoolean(false);
        v->SetProjektObject(projekt);
        v->IsNettoMember()->SetAsBoolean(true);
        v->BetragMember()->SetAsCurrency(Chf(hundredths));
        return v;
    }
    // Adding the advance creates a link object that holds the deducted amount. The new link is the
    // last one in the list, hence Count() - 1, and this must be read after the adding.
    static TRechnungVorschussLink* Deduct(TRechnung* invoice, TVorschuss* v, int64_t hundredths) {
        TKernMultiLink* links = invoice->VorschuesseMember();
        links->AddKernObject(v);
        auto* link = static_cast<TRechnungVorschussLink*>(links->GetLinkObject(links->Count() - 1));
        link->xBetragNettoMember()->SetAsCurrency(Chf(hundredths));
        return link;
    }
    // In the cases below, status 2 stands for a completed phase and 1 for a running one.
    TProjektPhase* FlatRatePhase(int64_t plannedHundredths, int32_t status) {
        auto* phase = r.space.New<TProjektPhase>("ProjektPhase");
        phase->SetProjektObject(projekt);
        phase->PauschalMember()->SetAsBoolean(true);
        phase->xPlanWertExtMember()->SetAsCurrency(Chf(plannedHundredths));
        phase->StatusMember()->SetAsInteger(status);
        return phase;
    }

    ReportSpace r;
    TWaehrung* chf = nullptr;
    TProjekt* projekt = nullptr;
};

TEST_F(ProjektSum, AnAdvanceGoesToTheChargedInvoicesThatDeductedItAndItsRestToTheProject) {
    TrbAngefArb work;  // groups by invoice
    TRechnung* charged = Invoice(true);
    TRechnung* open = Invoice(false);
    TVorschuss* advance = Advance(100000);
    Deduct(charged, advance, 60000);
    Deduct(open, advance, 25000);  // not charged: stays with the project
    ASSERT_EQ(Text(advance->NettoBetragMember()), "1000.00");
    TProjektSumRows rows(r.space.System());
    work.AddAdvance(rows, advance);
    // Hands the collected rows to the form, from which Details reads them; it has to come after
    // the last Add call.
    work.TakeRows(rows);

    const std::vector<TReportDetail*> details = work.Details();
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0]->obj3Member()->GetKernObject(), charged);
    EXPECT_EQ(Text(details[0]->curr11Member()), "600.00");
    EXPECT_EQ(details[1]->obj3Member()->GetKernObject(), nullptr);
    // The rest belongs to the project as a whole, so its row carries neither an invoice nor a
    // reference in obj2.
    EXPECT_EQ(details[1]->obj2Member()->GetKernObject(), nullptr);
    EXPECT_EQ(Text(details[1]->curr11Member()), "400.00");

    // Without invoice grouping both parts land on the one project row.
    TrbProjektSum sum;
    TProjektSumRows plain(r.space.System());
    sum.AddAdvance(plain, advance);
    ASSERT_EQ(plain.Rows().size(), 1u);
    EXPECT_EQ(Text(plain.Rows()[0]->curr11Member()), "1000.00");
}

// A completed flat-rate phase counts with its planned value whatever was worked. A running one
// counts with the worked value until that reaches the plan, and with the plan from then on.
TEST_F(ProjektSum, TheBudgetCapCountsThePlannedValueOfAFlatRatePhaseThatIsCompletedOrReached) {
    struct Case {
        const char* name;
        int32_t status;
        int64_t planned, first, second;
        bool cap;
        const char* expected;
    };
    // The services of a case add up before the cap is judged: 400.00 alone lies under the plan of
    // 500.00, but with the second 300.00 the sum is 700.00 and the row shows 500.00. For the
    // running phase under its budget, 100.00 + 200.00 stays 300.00.
    const Case cases[] = {
        {"completed, over the budget", 2, 50000, 40000, 30000, true, "500.00"},
        {"completed, under the budget: still the planned value", 2, 50000, 10000, 10000, true, "500.00"},
        {"running, the budget reached", 1, 50000, 40000, 30000, true, "500.00"},
        {"running, under the budget", 1, 50000, 10000, 20000, true, "300.00"},
        {"no cap", 2, 50000, 40000, 30000, false, "700.00"},
    };
    for (const Case& c : cases) {
        TProjektPhase* phase = FlatRatePhase(c.planned, c.status);
        TrbAngefArb capped;
        TrbProjektSum uncapped;
        // Binds to one of the two forms without copying it, so the capped form is still called as
        // a TrbAngefArb.
        const TrbProjektSum& report = c.cap ? static_cast<const TrbProjektSum&>(capped) : uncapped;
        TProjektSumRows rows(r.space.System());
        // Two separate calls with the same project and phase must meet in a single row, which the
        // size check below confirms.
        for (int64_t value : {c.first, c.second}) {
            TProjektSumServices s;
            s.Projekt = projekt;
            s.Phase = phase;
            s.WertExt = Chf(value);
            s.WertInt = Chf(value / 2);
            s.MinutenInt = 90;
            report.AddServices(rows, s);
        }
        ASSERT_EQ(rows.Rows().size(), 1u) << c.name;
        EXPECT_EQ(Text(rows.Rows()[0]->curr1Member()), c.expected) << c.name;
        // The cap touches curr1 alone. The internal value stays the plain sum, for example (400.00
        // + 300.00) / 2 = 350.00, and the minutes add up to 2 x 90 = 180.
        EXPECT_EQ(Text(rows.Rows()[0]->curr2Member()), Text(Chf((c.first + c.second) / 2))) << c.name;
        EXPECT_EQ(Text(rows.Rows()[0]->curr4Member()), "180.00") << c.name;
        // The rows are removed before the next case creates its own, so none are carried from case
        // to case.
        for (TReportDetail* row : rows.Rows()) row->Delete();
    }
}

// The four expenses combine two phases (one of them none) with two employees. Leaving out the
// employee merges them in pairs, while keeping the employee leaves four rows.
TEST_F(ProjektSum, RowsAreKeyedByProjectPhaseFourthKeyAndEmployeeAsTheGroupingSays) {
    auto* phase = r.space.New<TProjektPhase>("ProjektPhase");
    phase->SetProjektObject(projekt);
    // This flag sends the phase's expenses to the invoice of the phase, although each expense
    // names an invoice of its own.
    phase->PauschalSpesenMember()->SetAsBoolean(true);
    TRechnung* phaseInvoice = Invoice(false);
    phase->SetRechnungObject(phaseInvoice);
    TRechnung* own = Invoice(false);
    auto* other = r.space.New<TProjektbearbeiter>("Projektbearbeiter");
    // The references are reached by member name and cast, since MemberByName does not return the
    // reference type. No unit price is set; the quantity alone gives the amount, 1000 hundredths
    // being 10.00.
    const auto expense = [&](TProjektPhase* ph, TProjektbearbeiter* who, int64_t value) {
        auto* e = r.space.New<TOffeneSpesen>("OffeneSpesen");
        static_cast<TKernObjectReference*>(e->MemberByName("Projekt"))->SetKernObject(projekt);
        static_cast<TKernObjectReference*>(e->MemberByName("Bearbeiter"))->SetKernObject(who);
        static_cast<TKernObjectReference*>(e->MemberByName("Phase"))->SetKernObject(ph);
        static_cast<TKernObjectReference*>(e->MemberByName("Rechnung"))->SetKernObject(own);
        e->AnzahlMember()->SetAsCurrency(Chf(value));
        e->DatumMember()->SetAsDate(EncodeDate(2026, 3, 2));
        return e;
    };
    // Each amount is double the one before, so any sum reveals which expenses went into it: 30.00
    // can only be the first two, 120.00 only the last two.
    std::vector<TKernObject*> entries = {expense(phase, r.user, 1000), expense(phase, other, 2000),
                                         expense(nullptr, r.user, 4000), expense(nullptr, other, 8000)};
    // By invoice (a flat-rate phase's expenses under the phase's invoice),
    // not by employee: two rows; by employee, not by invoice: four.
    TrbAngefArb byInvoice;
    TProjektSumRows a(r.space.System());
    for (TKernObject* e : entries) byInvoice.AddEntry(a, e, false);
    ASSERT_EQ(a.Rows().size(), 2u);
    EXPECT_EQ(a.Rows()[0]->obj3Member()->GetKernObject(), phaseInvoice);
    EXPECT_EQ(a.Rows()[0]->obj4Member()->GetKernObject(), nullptr);
    EXPECT_EQ(Text(a.Rows()[0]->curr5Member()), "30.00");
    EXPECT_EQ(a.Rows()[1]->obj3Member()->GetKernObject(), own);
    EXPECT_EQ(Text(a.Rows()[1]->curr5Member()), "120.00");

    TrbProjektSum byEmployee;
    TProjektSumRows b(r.space.System());
    for (TKernObject* e : entries) byEmployee.AddEntry(b, e, true);
    ASSERT_EQ(b.Rows().size(), 4u);
    // The second row is the second expense: same phase as the first, but the other employee.
    EXPECT_EQ(b.Rows()[1]->obj4Member()->GetKernObject(), other);
    EXPECT_EQ(b.Rows()[1]->obj3Member()->GetKernObject(), nullptr);
    // Here the amount stands in curr8 and curr5 stays at zero. In the first run, with the other
    // form and false as last argument, it was summed in curr5.
    EXPECT_EQ(Text(b.Rows()[1]->curr8Member()), "20.00");
    EXPECT_EQ(Text(b.Rows()[1]->curr5Member()), "0.00");
    for (TProjektSumRows* rows : {&a, &b})
        for (TReportDetail* row : rows->Rows()) row->Delete();
}

// The work-in-progress form over rows given by the test instead of the
// database.
class GivenWork : public TrbAngefArb {
public:
    // Has to be set before the report runs, since calling an empty std::function throws. It
    // receives the form itself, so the rows are built by that form's own grouping.
    std::function<void(TrbProjektSum&, TProjektSumRows&)> fill;
    void DoCalcReport() override {
        TProjektSumRows rows(TKernSystem::FindDefaultSystem());
        fill(*this, rows);
        TakeRows(rows);
    }
};

// The single listed project has a phase row of 1'200.00 and an advance of 300.00. The advance has
// no phase and gets a row of its own, with the total 0 - 300 = -300.00; the project total is 1'200
// - 300 = 900.00, and the grand total is the same.
TEST_F(ProjektSum, TheWorkInProgressListsProductiveProjectsWithTheirSumsAndTotals) {
    // The report's end date follows from the clock: on 15 April it is 31 March, the last day of
    // the month before.
    SetClock([] { return EncodeDate(2026, 4, 15) + 0.5; });
    auto* productive = r.space.New<TProjektTyp>("ProjektTyp");
    productive->ProduktivMember()->SetAsBoolean(true);
    projekt->SettypObject(productive);
    projekt->BeschriebMember()->SetAsString("Umbau Lager Ost");
    auto* intern = r.space.New<TProjekt>("Projekt");
    intern->CodeMember()->SetAsString("INTERN");
    intern->SetWaehrungObject(chf);
    intern->SettypObject(r.space.New<TProjektTyp>("ProjektTyp"));
    auto* phase = r.space.New<TProjektPhase>("ProjektPhase");
    phase->SetProjektObject(projekt);
    phase->CodeMember()->SetAsString("A");
    GivenWork work;
    work.fill = [&](TrbProjektSum& form, TProjektSumRows& rows) {
        TProjektSumServices s;
        s.Projekt = projekt;
        s.Phase = phase;
        s.WertExt = Chf(120000);
        s.WertInt = Chf(90000);
        form.AddServices(rows, s);
        // The struct still holds the amounts of the first service, so listing this project would
        // double the grand sums as well as print its code.
        s.Projekt = intern;  // not productive: not listed
        s.Phase = nullptr;
        form.AddServices(rows, s);
        TVorschuss* advance = Advance(30000);
        form.AddAdvance(rows, advance);
    };
    work.SetRootObject(projekt);
    const std::string stream = work.Generate()->Stream.Text();
    for (const char* expected : {"Titel=Angefangene Arbeiten", "BisDatum=31.03.2026", "LeistWertExt=1'200.00",
                                 "LeistWertInt=900.00", "Vorschuss=300.00", "Total=-300.00",
                                 "ProjektTotalText=P1 - Total:", "ProjektLeistWertExt=1'200.00", "ProjektVorschuss=300.00",
                                 "ProjektTotal=900.00", "GesamtTotal=900.00"})
        EXPECT_NE(stream.find(expected), std::string::npos) << expected << "\n" << stream;
    EXPECT_EQ(stream.find("INTERN"), std::string::npos) << stream;
    TestDir dir;
    const std::string pdf = dir.File("AngefangeneArbeiten.pdf");
    work.SavePdf(pdf);
    // With the variable set, the page is also copied to that directory for looking at. Overwriting
    // is allowed because copy_file would otherwise fail on the second run.
    if (const char* keep = std::getenv("KALMOR_REPORT_PDF_DIR"))
        std::filesystem::copy_file(pdf, std::string(keep) + "/AngefangeneArbeiten.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    // Needs pdftotext on the machine; the final dash sends the text to standard output, where it
    // can be captured.
    const std::string text = Command("pdftotext -layout " + pdf + " -");
    for (const char* expected : {"Angefangene Arbeiten", "Periode:", "Projekt / Phase:", "Vorschüsse:", "Gesamttotal:",
                                 "(Alle Angaben in Leitwährung.", "Seite 1 von 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The clock is set outside the fixture and would outlast it, so it is given an empty function
    // at the end. The checks above are EXPECTs, which do not leave the test early.
    SetClock({});
}

// One form is given one root after another, so the projects must follow from the root set last. An
// invoice yields none, even though it belongs to a project.
TEST_F(ProjektSum, TheProjectsAreTheRootOrTheEntriesOfAContainerOfExactlyProjects) {
    TrbProjektSum sum;
    sum.SetRootObject(projekt);
    EXPECT_EQ(sum.ProjectsOfRoot(), std::vector<TProjekt*>{projekt});
    sum.SetRootObject(Invoice(false));
    EXPECT_TRUE(sum.ProjectsOfRoot().empty());
    // A folder of projects gives its entries; a folder of more general
    // entries gives none, even when it holds projects only.
    TKernSystemRTInfo* info = r.space.System()->GetSystemRTInfo();
    for (const char* type : {"Projekt", "UserEintrag"}) {
        auto* folder = r.space.New<TOrdner>("Ordner");
        // The declared entry type decides, not the content: both folders hold the same project,
        // but only the one declared for "Projekt" returns it.
        folder->TypesMember()->Add(info->FindClassByModelName(type));
        folder->EintraegeMember()->AddKernObject(projekt);
        sum.SetRootObject(folder);
        EXPECT_EQ(sum.ProjectsOfRoot().size(), std::string(type) == "Projekt" ? 1u : 0u) << type;
    }
}

}  // namespace
}  // namespace kalmor::test
