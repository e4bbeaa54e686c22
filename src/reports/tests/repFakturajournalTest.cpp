// The invoice journal over a folder of projects: discounts with the sign
// turned and rounded to 0.05, the sections, the order of the open invoices
// by project, and the period.
#include "reports/repFakturajournal.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "reports/ReportPainter.h"
#include "reports/ReportRun.h"
#include "reports/ReportService.h"
#include "reports/tests/InvoiceSpace.h"

namespace kalmor::test {
namespace {

class Journal : public InvoiceSpace {
protected:
    TProjekt* Project(const std::string& code) {
        auto* p = r.space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->SetWaehrungObject(chf);
        return p;
    }
    TRechnung* Invoice(TProjekt* p, const std::string& number, int month, int day) {
        auto* i = r.space.New<TRechnung>("Rechnung");
        i->SetProjektObject(p);
        i->NummerMember()->SetAsString(number);
        i->DatumMember()->SetAsDate(EncodeDate(2026, month, day));
        return i;
    }
    std::vector<std::string> Numbers(TKernObjectList* list) {
        std::vector<std::string> numbers;
        for (int i = 0; i < list->GetCount(); ++i)
            numbers.push_back(static_cast<TRechnung*>(list->GetKernObject(i))->NummerMember()->GetAsString());
        return numbers;
    }
};

TEST_F(Journal, DiscountsTurnTheirSignAndRoundToFiveCents) {
    for (const auto& [hundredths, text] : std::vector<std::pair<int64_t, std::string>>{
             {1234, "-12.35"}, {1232, "-12.30"}, {0, "0.00"}, {-252, "2.50"}, {123456, "-1'234.55"}})
        EXPECT_EQ(JournalDiscountText(Chf(hundredths)), text) << hundredths;
}

TEST_F(Journal, ListsTheInvoicesOfThePeriodTheOpenOnesByProject) {
    TProjekt* zebra = Project("Z-9");
    TProjekt* alpha = Project("A-1");
    auto* folder = r.space.New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Projekt");
    folder->Add(zebra);
    folder->Add(alpha);
    Invoice(zebra, "R-3", 3, 2);
    Invoice(alpha, "R-4", 3, 20);
    Invoice(zebra, "R-5", 3, 10);
    Invoice(alpha, "R-1", 1, 15);  // outside the period
    TrepFakturajournal form;
    form.SetRootObject(folder);
    form.SetPrompts(std::make_shared<TValuePrompts>(std::map<std::string, Variant>{
        {"DatumsintervallFrom", Variant(EncodeDate(2026, 3, 1))}, {"DatumsintervallTo", Variant(EncodeDate(2026, 3, 31))}}));
    bool cancel = true;
    form.BeforeRun(nullptr, cancel);
    ASSERT_FALSE(cancel);
    EXPECT_TRUE(Numbers(form.Section(0)).empty());
    EXPECT_TRUE(Numbers(form.Section(1)).empty());
    const std::vector<std::string> open = Numbers(form.Section(2));
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open[0], "R-4") << "the project A-1 first";
    EXPECT_EQ(std::vector<std::string>(open.begin() + 1, open.end()), (std::vector<std::string>{"R-3", "R-5"}));
    std::shared_ptr<TReportRun> run = form.Generate();
    const std::string text = run->Stream.Text();
    EXPECT_NE(text.find("lblSection=Offen:"), std::string::npos) << text;
    EXPECT_NE(text.find("lblPeriode=Periode: 01.03.2026 - 31.03.2026"), std::string::npos) << text;
    WritePdf(run->Pages, dir.File("Fakturajournal.pdf"), run->Title);
    if (const char* keep = std::getenv("KALMOR_REPORT_PDF_DIR"))
        std::filesystem::copy_file(dir.File("Fakturajournal.pdf"), std::string(keep) + "/Fakturajournal.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace kalmor::test
