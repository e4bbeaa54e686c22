// The advance list over a folder of projects: projects without advances
// left out, the rows per project, and the grand totals rounded to 0.05
// while the rows are not.
#include "reports/invoicing/AdvanceLists.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "kern/KernMember.h"
#include "reports/engine/ReportPainter.h"
#include "reports/service/ReportRun.h"
#include "reports/tests/InvoiceSpace.h"

namespace kalmor::test {
namespace {

// Fixture on top of InvoiceSpace that creates extra advances and projects in the same in-memory
// space, beside the inherited projekt and chf.
class AdvanceList : public InvoiceSpace {
protected:
    // The amount is in hundredths, so 10003 stands for 100.03, and day is a day of March 2026.
    TVorschuss* Advance(TProjekt* p, const std::string& what, int day, int64_t hundredths) {
        auto* a = r.space.New<TVorschuss>("Vorschuss");
        a->SetProjektObject(p);
        a->BezeichnungMember()->SetAsString(what);
        a->DatumMember()->SetAsDate(EncodeDate(2026, 3, day));
        a->BetragMember()->SetAsCurrency(Chf(hundredths));
        return a;
    }
    TProjekt* Project(const std::string& code) {
        auto* p = r.space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->SetWaehrungObject(chf);
        return p;
    }
};

TEST_F(AdvanceList, ListsProjectsWithAdvancesAndRoundsOnlyTheGrandTotals) {
    TProjekt* second = Project("P-200");
    TProjekt* none = Project("P-150");
    // 100.03 is no multiple of 0.05, so it tells rounded from unrounded output; 200.00 reads the
    // same either way.
    Advance(projekt, "Anzahlung", 5, 10003);
    Advance(second, "Akonto", 2, 20000);
    auto* folder = r.space.New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Projekt");
    // The folder holds P-200, P-150, P-100, and the advance of P-200 is the earlier one, so the
    // expected rows starting with P-100 follow neither the insertion order nor the dates.
    folder->Add(second);
    folder->Add(none);
    folder->Add(projekt);
    // The sum 300.03 rounds up to 300.05; the single 100.03 below becomes 100.05, and an empty
    // list gives zero.
    EXPECT_EQ(AdvanceGrandTotal({projekt, second}, "betrag"), Chf(30005));
    EXPECT_EQ(AdvanceGrandTotal({projekt}, "betrag"), Chf(10005));
    EXPECT_EQ(AdvanceGrandTotal({}, "betrag"), Chf(0));

    TrepVorschuesseList form;
    form.SetRootObject(folder);
    std::shared_ptr<TReportRun> run = form.Generate();
    std::vector<std::string> lines;
    std::map<std::string, std::string> total;
    for (const TReportRecord& record : run->Stream.Records) {
        for (const TReportField& f : record.Fields) {
            // A field can come without a label, and the name checks below dereference it.
            if (!f.Label) continue;
            if (f.Label->Name == "lblCode") lines.push_back(f.Text);
            if (f.Label->Name == "lblBetrag") lines.push_back(f.Text);
            if (record.Band->Name == "bndTotal") total[f.Label->Name] = f.Text;
        }
    }
    // P-150 has no advance and gives no row, and 100.03 stays unrounded in its row.
    EXPECT_EQ(lines, (std::vector<std::string>{"P-100", "100.03", "P-200", "200.00"})) << run->Stream.Text();
    EXPECT_EQ(total["lblTotalBetrag"], "300.05");
    WritePdf(run->Pages, dir.File("Vorschuesse.pdf"), run->Title);
    // With the variable set, a copy of the PDF is kept in that directory; an existing copy is
    // overwritten, as copy_file would otherwise throw on the second run.
    if (const char* keep = std::getenv("KALMOR_REPORT_PDF_DIR"))
        std::filesystem::copy_file(dir.File("Vorschuesse.pdf"), std::string(keep) + "/Vorschuesse.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace kalmor::test
