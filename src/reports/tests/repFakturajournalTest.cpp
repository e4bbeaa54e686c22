// The invoice journal over a folder of projects on an embedded database:
// discounts with the sign turned and rounded to 0.05, the sections, the
// order of the open invoices by project, and the period, which the date
// decides, not the value date.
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
#include "reports/tests/StoredReports.h"

namespace kalmor::test {
namespace {

// The scaled value counts ten-thousandths, so hundredths are multiplied by 100: 1234 becomes
// 123400, which is 12.34.
Currency Chf(int64_t hundredths) { return Currency::FromScaled(hundredths * 100); }

class Journal : public StoredReports {
protected:
    // Makes an invoice dated in 2026 and leaves the billed and posted flags alone, so the journal
    // counts it as open until a test sets them.
    TRechnung* Invoice(TProjekt* p, const std::string& number, int month, int day) {
        auto* i = space.New<TRechnung>("Rechnung");
        i->SetProjektObject(p);
        i->NummerMember()->SetAsString(number);
        i->DatumMember()->SetAsDate(EncodeDate(2026, month, day));
        return i;
    }
    // Saves, and lets the journal collect what it lists of March 2026 on the root.
    void CollectMarch(TrepFakturajournal& form, TKernObject* root) {
        space.Save();
        form.SetRootObject(root);
        form.SetPrompts(std::make_shared<TValuePrompts>(std::map<std::string, Variant>{
            {"DatumsintervallFrom", Variant(EncodeDate(2026, 3, 1))},
            {"DatumsintervallTo", Variant(EncodeDate(2026, 3, 31))}}));
        // It starts as true so that the assertion proves BeforeRun cleared it. A failed assertion
        // leaves only this helper, which is why the callers wrap it in ASSERT_NO_FATAL_FAILURE.
        bool cancel = true;
        form.BeforeRun(nullptr, cancel);
        ASSERT_FALSE(cancel);
    }
    // Keeps the order of the list, which the tests compare. The cast is unchecked, so the list may
    // hold invoices only.
    std::vector<std::string> Numbers(TKernObjectList* list) {
        std::vector<std::string> numbers;
        for (int i = 0; i < list->GetCount(); ++i)
            numbers.push_back(static_cast<TRechnung*>(list->GetKernObject(i))->NummerMember()->GetAsString());
        return numbers;
    }
};

TEST_F(Journal, DiscountsTurnTheirSignAndRoundToFiveCents) {
    // 12.34 lies nearest to 12.35 and 12.32 to 12.30, each then shown with a minus. A negative
    // discount of 2.52 comes out as a positive 2.50, zero gets no sign, and thousands are parted
    // by an apostrophe.
    for (const auto& [hundredths, text] : std::vector<std::pair<int64_t, std::string>>{
             {1234, "-12.35"}, {1232, "-12.30"}, {0, "0.00"}, {-252, "2.50"}, {123456, "-1'234.55"}})
        EXPECT_EQ(JournalDiscountText(Chf(hundredths)), text) << hundredths;
}

TEST_F(Journal, ListsTheInvoicesOfThePeriodTheOpenOnesByProject) {
    // The project that sorts last is created and added first, so the expected order cannot come
    // from the order of creation.
    TProjekt* zebra = Project("Z-9");
    TProjekt* alpha = Project("A-1");
    auto* folder = space.New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Projekt");
    folder->Add(zebra);
    folder->Add(alpha);
    // R-4 has neither the lowest number nor the earliest date of the three March invoices. Only
    // sorting by project can bring it to the front.
    Invoice(zebra, "R-3", 3, 2);
    Invoice(alpha, "R-4", 3, 20);
    Invoice(zebra, "R-5", 3, 10);
    Invoice(alpha, "R-1", 1, 15);  // outside the period
    TrepFakturajournal form;
    ASSERT_NO_FATAL_FAILURE(CollectMarch(form, folder));
    // None of these invoices is marked as billed, so the first two sections stay empty and
    // everything lands in the third.
    EXPECT_TRUE(Numbers(form.Section(0)).empty());
    EXPECT_TRUE(Numbers(form.Section(1)).empty());
    const std::vector<std::string> open = Numbers(form.Section(2));
    // The size is asserted first because the next lines take the first element and the range
    // behind it.
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open[0], "R-4") << "the project A-1 first";
    EXPECT_EQ(std::vector<std::string>(open.begin() + 1, open.end()), (std::vector<std::string>{"R-3", "R-5"}));
    std::shared_ptr<TReportRun> run = form.Generate();
    // The generated stream is searched as text, where a label appears as its name, an equals sign
    // and its caption.
    const std::string text = run->Stream.Text();
    EXPECT_NE(text.find("lblSection=Offen:"), std::string::npos) << text;
    EXPECT_NE(text.find("lblPeriode=Periode: 01.03.2026 - 31.03.2026"), std::string::npos) << text;
    WritePdf(run->Pages, dir.File("Fakturajournal.pdf"), run->Title);
    // When the variable names a directory, the PDF is copied there and replaces the one of an
    // earlier run. Otherwise it stays in the test's own directory.
    if (const char* keep = std::getenv("KALMOR_REPORT_PDF_DIR"))
        std::filesystem::copy_file(dir.File("Fakturajournal.pdf"), std::string(keep) + "/Fakturajournal.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
}

// Billed invoices dated just outside the period with a value date inside,
// and the other way round, with the period's first and last day.
TEST_F(Journal, TheDateDecidesThePeriodNotTheValueDate) {
    TProjekt* p = Project("P-1");
    // Makes a billed invoice. The date given to Invoice is only a filler and is replaced at once;
    // posted chooses between the first section (true) and the second (false).
    const auto billed = [&](const std::string& number, TDateTime date, TDateTime value, bool posted) {
        TRechnung* r = Invoice(p, number, 1, 1);
        r->DatumMember()->SetAsDate(date);
        r->xValutaDatumMember()->SetAsDate(value);
        r->VerrechnetMember()->SetAsBoolean(true);
        r->GebuchtMember()->SetAsBoolean(posted);
    };
    // R-10 is dated one day before the period and R-13 one day after it, both with a value date in
    // March, and both must be missing. R-11 and R-12 sit on the first and last day, so both ends
    // count as inside, even with R-11's value date in April.
    billed("R-10", EncodeDate(2026, 2, 28), EncodeDate(2026, 3, 10), false);
    billed("R-11", EncodeDate(2026, 3, 1), EncodeDate(2026, 4, 5), false);
    billed("R-12", EncodeDate(2026, 3, 31), EncodeDate(2026, 3, 31), true);
    billed("R-13", EncodeDate(2026, 4, 1), EncodeDate(2026, 3, 20), true);
    // Being neither billed nor in March, it shows that the period limits the open section too.
    Invoice(p, "R-14", 4, 1);  // open, after the period
    // The advances follow the same rule: of the three days only 1 March lies in the period, so
    // exactly one advance is expected.
    for (const auto& [day, amount] : std::vector<std::pair<TDateTime, int64_t>>{
             {EncodeDate(2026, 2, 28), 100}, {EncodeDate(2026, 3, 1), 200}, {EncodeDate(2026, 4, 1), 300}}) {
        auto* v = space.New<TVorschuss>("Vorschuss");
        v->SetProjektObject(p);
        v->DatumMember()->SetAsDate(day);
        v->BezeichnungMember()->SetAsString("Akonto");
        v->BetragMember()->SetAsCurrency(Chf(amount * 100));
    }
    TrepFakturajournal form;
    ASSERT_NO_FATAL_FAILURE(CollectMarch(form, p));
    EXPECT_EQ(Numbers(form.Section(0)), std::vector<std::string>{"R-12"});
    EXPECT_EQ(Numbers(form.Section(1)), std::vector<std::string>{"R-11"});
    EXPECT_TRUE(Numbers(form.Section(2)).empty());
    // Asserted before the first element is taken, which would not exist in an empty list.
    ASSERT_EQ(form.Advances()->GetCount(), 1);
    EXPECT_EQ(static_cast<TVorschuss*>(form.Advances()->GetKernObject(0))->DatumMember()->GetAsDateTime(),
              EncodeDate(2026, 3, 1));
}

}  // namespace
}  // namespace kalmor::test
