// The designable report classes: their registered names and bases, the
// default report's layout over its data view, and what it prints.
#include "reports/forms/DesignableReports.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>
#include <memory>

#include "business/tests/EntryTestSupport.h"
#include "platform/DateTime.h"
#include "reports/employees/DesignableEmployeeReports.h"
#include "reports/employees/DesignableMonthOverviews.h"
#include "reports/invoicing/DesignableInvoiceDocuments.h"
#include "reports/invoicing/DesignableInvoiceLists.h"
#include "reports/invoicing/DesignableInvoicingReports.h"
#include "reports/projects/DesignableProjectReports.h"
#include "reports/projects/DesignableProjectSums.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/tests/CommandOutput.h"
#include "reports/tests/ReportSpace.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

TEST(rbDesignableReports, EveryClassIsRegisteredUnderItsNameOnItsBase) {
    ReportSpace r;
    RegisterDesignableReports();
    // Registering twice is deliberate: the second call must neither fail nor disturb the names,
    // the count and the classes checked below.
    RegisterDesignableReports();
    // Each row gives the registered name, the class behind it and its direct base. The base
    // matters because parameters are inherited: RBANGEFARB sits on TrbProjektSum, which itself
    // sits on TrbVonBisBase and so carries a from and a to date.
    const std::tuple<const char*, TClass, TClass> cases[] = {
        {"RBQORDEFAULT", TrbQorDefault::StaticClass(), TrbQorBase::StaticClass()},
        {"RBVONBISBASE", TrbVonBisBase::StaticClass(), TrbQorBase::StaticClass()},
        {"RBVONBISJAHR", TrbVonBisJahr::StaticClass(), TrbVonBisBase::StaticClass()},
        {"RBVONBISLASTMONTH", TrbVonBisLastMonth::StaticClass(), TrbVonBisBase::StaticClass()},
        {"RBVONBISNOMONTH", TrbVonBisNoMonth::StaticClass(), TrbVonBisBase::StaticClass()},
        {"RBFAKTVORSCHBASE", TrbFaktVorschBase::StaticClass(), TrbVonBisBase::StaticClass()},
        {"RBSTICHDATUMBASE", TrbStichdatumBase::StaticClass(), TrbQorBase::StaticClass()},
        {"RBKREUZTABELLEBASE", TrbKreuztabelleBase::StaticClass(), TrbQorBase::StaticClass()},
        {"RBPROJEKTSUM", TrbProjektSum::StaticClass(), TrbVonBisBase::StaticClass()},
        {"RBANGEFARB", TrbAngefArb::StaticClass(), TrbProjektSum::StaticClass()},
        {"RBRECHNUNGRECHTS", TrbRechnungRechts::StaticClass(), TrbQorBase::StaticClass()},
        {"RBRECHNUNGLINKS", TrbRechnungLinks::StaticClass(), TrbQorBase::StaticClass()},
        {"RBVESRBASE", TrbVesrBase::StaticClass(), TrbQorBase::StaticClass()},
        {"RBRECHLEISTLIST", TrbRechLeistList::StaticClass(), TrbQorBase::StaticClass()},
        {"RBRECHLEISTLISTBEARB", TrbRechLeistListBearb::StaticClass(), TrbQorBase::StaticClass()},
        {"RBRECHAUSLAGENLIST", TrbRechAuslagenList::StaticClass(), TrbQorBase::StaticClass()},
        {"RBRECHSPESENLIST", TrbRechSpesenList::StaticClass(), TrbQorBase::StaticClass()},
        {"RBFAKTVORSCHLAG", TrbFaktVorschlag::StaticClass(), TrbFaktVorschBase::StaticClass()},
        {"RBPROJREKAPBUCHUNGEN", TrbProjRekapBuchungen::StaticClass(), TrbVonBisLastMonth::StaticClass()},
        {"RBPROJVORSCHUESSE", TrbProjVorschuesse::StaticClass(), TrbQorBase::StaticClass()},
        {"RBBEARBMONAT", TrbBearbMonat::StaticClass(), TrbVonBisBase::StaticClass()},
        {"RBBEARBAUSWERTUNG", TrbBearbAuswertung::StaticClass(), TrbVonBisBase::StaticClass()},
        {"RBBEARBSPESTYP", TrbBearbSpesTyp::StaticClass(), TrbVonBisBase::StaticClass()},
        {"RBBEARBZEITABRECHNUNG", TrbBearbZeitabrechnung::StaticClass(), TrbVonBisBase::StaticClass()},
        {"RBBEARBUEBERSTUNDEN", TrbBearbUeberstunden::StaticClass(), TrbVonBisJahr::StaticClass()},
        {"RBBEARBUEBERZEIT", TrbBearbUeberzeit::StaticClass(), TrbQorBase::StaticClass()},
        {"RBBEARBFERIEN", TrbBearbFerien::StaticClass(), TrbStichdatumBase::StaticClass()},
        {"RBPROJEKTAUSWERTUNG", TrbProjektAuswertung::StaticClass(), TrbVonBisBase::StaticClass()},
        {"RBVERKAUFSUEBERSICHT", TrbVerkaufsUebersicht::StaticClass(), TrbVonBisBase::StaticClass()},
        {"RBPROJEKTBUDGETEASY", TrbProjektBudgetEasy::StaticClass(), TrbQorBase::StaticClass()},
        {"RBPROJEKTANZEIGE", TrbProjektanzeige::StaticClass(), TrbQorBase::StaticClass()},
        {"RBPROJMONATSUEBERSICHT", TrbProjMonatsuebersicht::StaticClass(), TrbKreuztabelleBase::StaticClass()},
        {"RBBEARBMONATSUEBERSICHT", TrbBearbMonatsuebersicht::StaticClass(), TrbKreuztabelleBase::StaticClass()},
    };
    // The size ties the table to the registered names, so a new report class needs a row here
    // before the test passes again.
    EXPECT_EQ(DesignableReportNames().size(), std::size(cases));
    for (const auto& [name, cls, base] : cases) {
        std::unique_ptr<TIntReport> report = GetReportManager().CreateReportByName(name, r.user);
        ASSERT_NE(report, nullptr) << name;
        EXPECT_EQ(report->ReportForm->ClassType(), cls) << name;
        // Parent is the immediate base, so a class inserted between the two fails here although
        // the inheritance would still hold.
        EXPECT_EQ(cls->Parent, base) << name;
        EXPECT_TRUE(report->ReportForm->IsDesignable()) << name;
    }
}

TEST(rbDesignableReports, TheDefaultReportListsTheEntriesOfItsRootThroughItsDataView) {
    ReportSpace r;
    TestDir dir;
    SetStringSetting(r.space.System(), "Firma", "Muster AG");
    auto* folder = r.space.New<TOrdner>("Ordner");
    folder->BezeichnungMember()->SetAsString("Offene Leistungen");
    folder->EintraegeMember()->AddKernObject(r.Service("Beratung", "A", 1));
    folder->EintraegeMember()->AddKernObject(r.Service("Entwurf", "B", 2));

    TrbQorDefault form;
    // The constructor alone has built this layout: neither a definition nor a root has been set
    // yet. The view reads Eintraege with the expression self, so its rows are the entries
    // themselves.
    const TReportLayout& layout = form.GetReport();
    ASSERT_EQ(layout.DataViews.size(), 1u);
    EXPECT_EQ(layout.DataViews[0].Name, "Liste");
    EXPECT_EQ(layout.DataViews[0].Root, "Eintraege");
    EXPECT_EQ(layout.DataViews[0].Expression, "self");
    EXPECT_EQ(layout.Page.Left, 6.35);
    EXPECT_EQ(layout.Page.Bottom, 6.35);
    EXPECT_EQ(layout.Details.front()->PipelineName, "Liste");

    form.SetRootObject(folder);
    std::shared_ptr<TReportRun> run = form.Generate();
    const std::string text = run->Stream.Text();
    EXPECT_NE(text.find("Titel: Firma=Muster AG | Titel=Offene Leistungen"), std::string::npos) << text;
    // Both rows are searched as one string, so they must follow each other directly and in the
    // order of the folder's entries. Each shows the date and the text of its entry.
    EXPECT_NE(text.find("Liste: Eintrag=01.03.2026, Beratung\nListe: Eintrag=01.03.2026, Entwurf"), std::string::npos) << text;

    const std::string pdf = dir.File("Standard.pdf");
    form.SavePdf(pdf);
    // The PDF is turned back into text by pdftotext, which has to be installed where the test
    // runs. The closing dash sends the text to standard output, where Command collects it.
    const std::string printed = Command("pdftotext -layout " + pdf + " -");
    // The strings are sought one by one, so the spacing between them in the extracted text does
    // not matter. Seite 1 von 1 also proves that the total page count is known when the page
    // number is printed.
    for (const char* expected : {"Muster AG", "Offene Leistungen", "Eintrag", "Beratung", "Entwurf", "Seite 1 von 1"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
    // With KALMOR_REPORT_PDF set to a path, a copy of the PDF is kept there for looking at it by
    // eye; unset, the step is skipped. Without overwrite_existing, copy_file would fail when an
    // earlier run had left a file.
    if (const char* keep = std::getenv("KALMOR_REPORT_PDF")) std::filesystem::copy_file(pdf, keep, std::filesystem::copy_options::overwrite_existing);
}

TEST(rbDesignableReports, WorkInProgressRunsUpToTheEndOfThePreviousMonthAndOvertimeAsksForAYear) {
    ReportSpace r;
    // On 31 January 2027 the previous month ends on 31 December 2026. The start is expected to
    // stay 0, so the period has no lower bound.
    SetClock([] { return EncodeDate(2027, 1, 31) + 0.5; });
    TrbAngefArb work;
    work.SetDefaultParameters();
    EXPECT_EQ(work.VonDatum(), 0);
    EXPECT_EQ(work.BisDatum(), EncodeDate(2026, 12, 31));

    TrbBearbUeberzeit overtime;
    overtime.SetPrompts(std::make_shared<TValuePrompts>(std::map<std::string, Variant>{{"Jahr", Variant(int32_t{2025})}}));
    // The single answer Jahr is enough, as this form asks for a year and not for a period.
    overtime.ReportBeforePrint(TReportDevice::Screen);
    EXPECT_FALSE(overtime.Cancelled());
    EXPECT_EQ(overtime.Year(), 2025);
    // The test has no fixture that would do this in TearDown. The checks above are EXPECTs, which
    // carry on after a failure, so the clock is put back in that case too.
    SetClock({});
}

}  // namespace
}  // namespace kalmor::test
