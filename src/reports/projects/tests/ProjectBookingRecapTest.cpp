// The recapitulation of the bookings of the projects' invoices on an
// embedded database: billed invoices only unless open ones are asked for,
// the booking document's date in the period, bookings without account left
// out, the groups per account with their totals, credits negative, and the
// page as a PDF.
#include "reports/projects/ProjectBookingRecap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/tests/ProjectReportSpace.h"
#include "reports/tests/RunText.h"

namespace kalmor::test {
namespace {

// Runs the booking recapitulation over a few invoices and compares its bands, line by line, with
// the expected accounts, rows and totals. The fixture's Run supplies the answers to the prompts
// and the root folder, lets BeforeRun decide whether the report goes ahead, and then generates it.
// The same invoices are listed with and without the open ones, first from the form itself and then
// by report name through the report service. A separate test covers the period label on its own.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

TEST(BookingRecapPeriod, LeavesAnAbsentStartOrOpenEndEmpty) {
    // The expected texts have Swiss dates, so the format has to be set before the first label is
    // made.
    SetFormatSettings(SwissGermanFormatSettings());
    EXPECT_EQ(PeriodLabel(D(2026, 3, 1), D(2026, 3, 31)), "01.03.2026 - 31.03.2026");
    // A start of 0 counts as absent, and the end of 30.12.2899 as open. The dash stays while one
    // side is given; with both missing the label is empty, dash included.
    EXPECT_EQ(PeriodLabel(0, D(2026, 3, 31)), " - 31.03.2026");
    EXPECT_EQ(PeriodLabel(D(2026, 3, 1), D(2899, 12, 30)), "01.03.2026 - ");
    EXPECT_EQ(PeriodLabel(0, D(2899, 12, 30)), "");
}

class BookingRecap : public ProjectReportSpace {
protected:
    BookingRecap() { PostingProject(); }
    // Returns null when the report was cancelled. The prompts and the root are set before
    // BeforeRun, which is where the prompts are answered.
    std::shared_ptr<TReportRun> Run(TrepProjRekapBuchung& form, bool withOpen, bool answer = true) {
        form.SetPrompts(std::make_shared<ChargedPeriodPrompts>(D(2026, 3, 1), D(2026, 3, 31), withOpen, answer));
        form.SetRootObject(folder);
        // Starts as true, so the report goes ahead only if BeforeRun clears the flag.
        bool cancel = true;
        form.BeforeRun(nullptr, cancel);
        return cancel ? nullptr : form.Generate();
    }
};

const std::vector<std::string> kRow{"lblDatum", "lblProjekt", "lblNummer", "lblVerrechnet", "lblNetto", "lblBrutto"};

TEST_F(BookingRecap, ListsTheBookingsWithAccountOfBilledInvoicesPerAccountOpenOnesOnlyWhenAsked) {
    Invoice("2026001", D(2026, 3, 10), 400, true);                    // 800.00
    TRechnung* open = Invoice("2026002", D(2026, 3, 20), 100, false);  // 200.00, open
    Invoice("2026003", D(2026, 4, 2), 50, true);                       // after the period
    // A billed invoice of a project without income account: its service
    // booking has no account and is left out, its debtor booking is listed.
    TProjekt* q = Project("Q");
    q->xDebitorKontoMember()->SetAsString("1100");
    // One service of 30 minutes at 120 an hour makes this invoice 60.00.
    TRechnung* other = NewInvoice(q);
    other->NummerMember()->SetAsString("2026004");
    other->DatumMember()->SetAsDate(D(2026, 3, 5));
    TOffeneLeistung* s = NewService(q);
    s->AnsatzExtMember()->SetAsCurrency(Amount("120"));
    s->AnsatzIntMember()->SetAsCurrency(Amount("120"));
    s->MinutenIntMember()->SetAsInteger(30);
    s->DatumMember()->SetAsDate(D(2026, 3, 5));
    Bill(s, other);
    other->TotaleLeistungenMember()->Count();
    other->VerrechnetMember()->SetAsBoolean(true);
    // Makes sure that the open invoice has a booking document, so that its absence from the first
    // case comes from the flag and not from a missing document.
    ASSERT_TRUE(dynamic_cast<TBeleg*>(open->buchungsbelegMember()->GetKernObject())) << "an open invoice has one too";

    struct Case {
        bool withOpen;
        std::vector<std::string> accounts, rows, accountTotals, total;
    };
    // The income account is credited: its amounts print negative.
    const Case cases[] = {
        {false,
         {"1100", "3000"},
         {"05.03.2026 | Q | 2026004 | x | 60.00 | 60.00", "10.03.2026 | P | 2026001 | x | 800.00 | 800.00",
          "10.03.2026 | P | 2026001 | x | -800.00 | -800.00"},
         {"860.00 | 860.00", "-800.00 | -800.00"},
         {"60.00 | 60.00"}},
        {true,
         {"1100", "3000"},
         {"05.03.2026 | Q | 2026004 | x | 60.00 | 60.00", "10.03.2026 | P | 2026001 | x | 800.00 | 800.00",
          "20.03.2026 | P | 2026002 |  | 200.00 | 200.00", "10.03.2026 | P | 2026001 | x | -800.00 | -800.00",
          "20.03.2026 | P | 2026002 |  | -200.00 | -200.00"},
         {"1'060.00 | 1'060.00", "-1'000.00 | -1'000.00"},
         {"60.00 | 60.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withOpen);
        TrepProjRekapBuchung form;
        std::shared_ptr<TReportRun> run = Run(form, c.withOpen);
        ASSERT_TRUE(run);
        EXPECT_EQ(BandLines(*run, "grpKonto", {"lblKonto"}), c.accounts);
        EXPECT_EQ(BandLines(*run, "detailBand", kRow), c.rows) << run->Stream.Text();
        EXPECT_EQ(BandLines(*run, "bndKontoFooter", {"lblNettoKonto", "lblBruttoKonto"}), c.accountTotals);
        EXPECT_EQ(BandLines(*run, "bndSummary", {"lblNettoTotal", "lblBruttoTotal"}), c.total);
        // The page is checked for the fuller case, whose credit total of -1'000.00 also shows the
        // sign and the thousands separator.
        if (c.withOpen) {
            const std::string text = Pdf(form, "RekapitulationBuchungen");
            for (const char* expected : {"Rekapitulation Buchungen", "Periode:", "01.03.2026 - 31.03.2026", "Konto :",
                                         "Rechnungsnr.:", "Verrechnet :", "MwSt Code:", "Total :", "-1'000.00"})
                EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        }
    }
    // Has to come before RunReport, which finds the report by its name.
    InstallReportService();
    ChargedPeriodPrompts billedOnly(D(2026, 3, 1), D(2026, 3, 31), false);
    std::unique_ptr<TReportRun> byName = RunReport("REPPROJREKAPBUCHUNG", nullptr, folder, billedOnly);
    ASSERT_TRUE(byName);
    EXPECT_EQ(BandLines(*byName, "detailBand", kRow), cases[0].rows) << "registered under its name";
    // A caller without a dialog (a script) gives the period and the flag.
    TValuePrompts batch({{promptvalues::kStart, Variant::FromDateTime(D(2026, 3, 1))},
                         {promptvalues::kEnd, Variant::FromDateTime(D(2026, 3, 31))},
                         {promptvalues::kOpenInvoices, Variant(true)}});
    std::unique_ptr<TReportRun> fromValues = RunReport("REPPROJREKAPBUCHUNG", nullptr, folder, batch);
    ASSERT_TRUE(fromValues);
    EXPECT_EQ(BandLines(*fromValues, "detailBand", kRow), cases[1].rows) << "the open invoices too";
    TrepProjRekapBuchung declined;
    // The last argument makes the prompts decline, so BeforeRun leaves the report cancelled and
    // Run returns null without generating.
    EXPECT_FALSE(Run(declined, true, false)) << "a declined prompt cancels the report";
}

}  // namespace
}  // namespace kalmor::test
