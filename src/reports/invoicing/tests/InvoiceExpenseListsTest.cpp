// The expense lists of an invoice: the flat-rate expenses with their VAT
// rounded to 0.05, the lines per VAT rate and per type, and the expenses
// without value left out.
#include "reports/invoicing/InvoiceExpenseLists.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "kern/KernMember.h"
#include "platform/NumberFormat.h"
#include "reports/engine/ReportPainter.h"
#include "reports/service/ReportRun.h"
#include "reports/tests/InvoiceSpace.h"

namespace kalmor::test {
namespace {

// Checks the VAT on flat-rate expenses as plain arithmetic, then runs the variants of the expense
// list on one shared invoice. A helper sets the invoice as root, generates the list and returns
// the records of one band as maps from label name to printed text. The run stays in the fixture,
// where the last test reads the label positions from it. Expected texts are computed with the same
// rounding function that the first test pins to fixed numbers.
TEST(FlatRateExpenses, RoundTheVatToFiveCents) {
    struct Case {
        int64_t net, rateTenths, vat, total;  // hundredths, tenths of a percent
    };
    // 12.50 at 2.6% is 0.325: a half of five cents goes to the even multiple.
    for (const Case& c : {Case{10000, 77, 770, 10770}, Case{12345, 77, 950, 13295}, Case{10000, 0, 0, 10000},
                          Case{3333, 81, 270, 3603}, Case{1250, 26, 30, 1280}}) {
        // Currency counts ten-thousandths, so a rate of 77 tenths becomes 77000, which is 7.7.
        const TFlatRateExpenses f = FlatRateExpenses(Chf(c.net), Currency::FromScaled(c.rateTenths * 1000));
        EXPECT_EQ(f.Vat, Chf(c.vat)) << c.net << " " << c.rateTenths;
        EXPECT_EQ(f.Total, Chf(c.total)) << c.net << " " << c.rateTenths;
    }
}

class ExpenseLists : public InvoiceSpace {
protected:
    // Returns a map for each record of the band. Fields without a label are dropped, and if a
    // label occurs twice in a record the later text wins.
    std::vector<std::map<std::string, std::string>> Rows(TrepRechSpesList& form, const std::string& band) {
        form.SetRootObject(invoice);
        bool cancel = false;
        // Called by hand between setting the root and generating, since the test drives the form
        // itself.
        form.BeforeRun(nullptr, cancel);
        run = form.Generate();
        std::vector<std::map<std::string, std::string>> rows;
        for (const TReportRecord& record : run->Stream.Records) {
            if (!record.Band || record.Band->Name != band) continue;
            auto& row = rows.emplace_back();
            for (const TReportField& f : record.Fields)
                if (f.Label) row[f.Label->Name] = f.Text;
        }
        return rows;
    }
    std::shared_ptr<TReportRun> run;
};

TEST_F(ExpenseLists, TheFlatRateBandPrintsOnlyForAnInvoiceWithFlatRateExpenses) {
    invoice->PauschalSpesenMember()->SetAsBoolean(true);
    invoice->PauschalSpesenBetragMember()->SetAsCurrency(Chf(10000));
    // The net amount and the rate are read back from the invoice, so the expectations do not
    // depend on the rate the fixture gives it.
    const Currency net = invoice->PauschalSpesenBetragEffMember()->GetAsCurrency();
    const TFlatRateExpenses f = FlatRateExpenses(net, invoice->SpesenMWSTSatzMember()->GetAsCurrency());
    {
        TrepRechSpesListG form;
        const auto rows = Rows(form, "bndPauschale");
        ASSERT_EQ(rows.size(), 1u) << run->Stream.Text();
        EXPECT_EQ(rows[0].at("lblPauschaleMWST"), FormatFloat("#,##0.00", f.Vat));
        EXPECT_EQ(rows[0].at("lblPauschaleTotal"), FormatFloat("#,##0.00", f.Total));
    }
    {
        TrepRechSpesListArt form;
        const auto rows = Rows(form, "bndSubDetail");
        ASSERT_EQ(rows.size(), 1u) << run->Stream.Text();
        EXPECT_EQ(rows[0].at("lblBetrag"), FormatFloat("#,##0.00", net));
        EXPECT_EQ(rows[0].at("lblTotal"), FormatFloat("#,##0.00", f.Total));
    }
    // The amount of 100.00 stays on the invoice, so the flag alone has to suppress the line.
    invoice->PauschalSpesenMember()->SetAsBoolean(false);
    TrepRechSpesListArt art;
    EXPECT_TRUE(Rows(art, "bndSubDetail").empty()) << "no flat-rate line";
    TrepRechSpesListG g;
    // This variant may still record the band, so the check is that the amount label is missing,
    // not that there are no rows.
    for (const auto& row : Rows(g, "bndPauschale")) EXPECT_EQ(row.count("lblPauschaleBetrag"), 0u) << run->Stream.Text();
}

}  // namespace
// In every variant the flat rate and the totals end where the amount
// columns of the rows end, however few columns the rows have.
TEST_F(ExpenseLists, TheTotalsStandUnderTheAmountColumns) {
    invoice->PauschalSpesenMember()->SetAsBoolean(true);
    invoice->PauschalSpesenBetragMember()->SetAsCurrency(Chf(10000));
    TrepRechSpesList plain;
    TrepRechSpesListCode code;
    TrepRechSpesListG g;
    TrepRechSpesListSatz satz;
    TrepRechSpesListArt art;
    for (TrepRechSpesList* form : std::vector<TrepRechSpesList*>{&plain, &code, &g, &satz, &art}) {
        SCOPED_TRACE(form->ClassName());
        // Called for the run it leaves behind; the returned rows are not used.
        Rows(*form, "");
        std::map<std::string, double> rightEdge;
        for (const TReportRecord& record : run->Stream.Records)
            for (const TReportField& f : record.Fields)
                if (f.Label) rightEdge[f.Label->Name] = f.Label->Style.X + f.Label->Style.Width;
        for (const auto& [column, total] : std::vector<std::pair<std::string, std::string>>{
                 {"lblBetragTitel", "lblSpesenExt"}, {"lblMWSTBetragTitel", "lblSpesenMWST"},
                 {"lblTotalTitel", "lblSpesenExtMitMWST"}, {"lblBetragTitel", "lblPauschaleBetrag"}}) {
            // Not every variant has each total, so a missing one is skipped. The presence checks
            // come before the lookups because operator[] would insert 0 for an unknown label.
            if (!rightEdge.count(total)) continue;
            ASSERT_TRUE(rightEdge.count(column)) << column;
            EXPECT_DOUBLE_EQ(rightEdge[total], rightEdge[column]) << total << " under " << column;
        }
    }
}

}  // namespace kalmor::test
