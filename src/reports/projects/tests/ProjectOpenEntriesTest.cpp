// The landscape list of what is open per project on an embedded database:
// which projects it lists, their columns with the total after advances, the
// sums, and the page as a PDF.
#include "reports/projects/ProjectOpenEntries.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/invoicing/tests/AdvanceSupport.h"
#include "foundation/CurrencyMath.h"
#include "platform/NumberFormat.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/tests/EuroCurrency.h"
#include "reports/tests/ProjectReportSpace.h"
#include "reports/tests/RunText.h"

namespace kalmor::test {
namespace {

class OpenEntriesList : public ProjectReportSpace {
protected:
    // The currency gets its name because the rows print it in lblWaehrung. The productive type is
    // shared by the projects that are meant to pass the report's filter.
    OpenEntriesList() {
        chf->BezeichnungMember()->SetAsString("CHF");
        productive = Type(true);
    }
    TProjektTyp* Type(bool isProductive) {
        auto* type = space.New<TProjektTyp>("ProjektTyp");
        type->ProduktivMember()->SetAsBoolean(isProductive);
        return type;
    }
    // The type may be null, which gives a project without a type. Being active is the default, so
    // a test names only what keeps a project off the list.
    TProjekt* Listed(const std::string& code, TProjektTyp* type, bool active = true) {
        TProjekt* p = Project(code);
        p->SettypObject(type);
        p->AktivMember()->SetAsBoolean(active);
        return p;
    }
    // An open service of an hour at 120.
    void Hour(TProjekt* p) {
        // Both the internal and the external rate are 120, so the hour is worth 120.00 whichever
        // of the two is used.
        TOffeneLeistung* s = NewService(p);
        s->AnsatzIntMember()->SetAsCurrency(Amount("120"));
        s->AnsatzExtMember()->SetAsCurrency(Amount("120"));
        s->MinutenIntMember()->SetAsInteger(60);
    }
    TProjektTyp* productive = nullptr;
};

TEST_F(OpenEntriesList, ListsActiveProductiveProjectsWithOpenEntriesOrAdvancesAndTheTotalAfterAdvances) {
    // B-2 is made before A-1, yet A-1 is expected first, so the order of the rows does not follow
    // that of creation. Having nothing but an advance is enough to be listed.
    TProjekt* onlyAdvance = Listed("B-2", productive);
    NewDetachedAdvance(space, onlyAdvance, true, Amount("300"), Currency{});
    TProjekt* open = Listed("A-1", productive);
    Hour(open);
    NewEntry<TOffeneSpesen>("OffeneSpesen", open)->AnzahlMember()->SetAsCurrency(Amount("42.10"));
    auto* outlay = NewEntry<TOffeneAuslage>("OffeneAuslage", open);
    outlay->StatusMember()->SetAsInteger(2);
    outlay->AnzahlMember()->SetAsCurrency(Amount("150.05"));
    NewDetachedAdvance(space, open, true, Amount("500"), Currency{});
    // Not listed: inactive, of a type that is not productive, without a
    // type, and with nothing open.
    Hour(Listed("C-3", productive, false));
    // Each of the four fails in a single point. C-3, D-4 and E-5 have an open hour like A-1, so
    // only the active flag or the type can keep them out. F-6 is active and productive and lacks
    // nothing but an open entry or advance.
    Hour(Listed("D-4", Type(false)));
    Hour(Listed("E-5", nullptr));
    Listed("F-6", productive);
    space.Save();

    TrepProjOffLSVList form;
    form.SetRootObject(folder);
    std::shared_ptr<TReportRun> run = form.Generate();
    ASSERT_TRUE(run);
    const std::vector<std::string> columns{"lblProjekt", "lblWaehrung", "lblLeistungen", "lblSpesen", "lblAuslagen",
                                           "lblTotal", "lblVorschuss", "lblTotalNachVorschuss"};
    // A-1 adds up to 120.00 + 42.10 + 150.05 = 312.15, and 500.00 of advances leave -187.85. The
    // total may go below zero, and amounts that are missing print as 0.00, as in the row of B-2.
    EXPECT_EQ(BandLines(*run, "detailBand", columns),
              (std::vector<std::string>{"A-1 | CHF | 120.00 | 42.10 | 150.05 | 312.15 | 500.00 | -187.85",
                                        "B-2 | CHF | 0.00 | 0.00 | 0.00 | 0.00 | 300.00 | -300.00"}))
        << run->Stream.Text();
    // The sums run over both rows: 312.15 open less 300.00 + 500.00 of advances gives -487.85,
    // which is also -187.85 - 300.00.
    EXPECT_EQ(BandLines(*run, "bndSummary",
                        {"lblLeistungenSumme", "lblSpesenSumme", "lblAuslagenSumme", "lblTotalSumme",
                         "lblVorschussSumme", "lblTotalNachVorschussSumme"}),
              std::vector<std::string>{"120.00 | 42.10 | 150.05 | 312.15 | 800.00 | -487.85"});

    InstallReportService();
    TValuePrompts none;
    std::unique_ptr<TReportRun> byName = RunReport("REPPROJOFFLSVLIST", nullptr, folder, none);
    ASSERT_TRUE(byName);
    // Compared with the lines of the direct run instead of fixed text, so the two ways of running
    // the report have to agree.
    EXPECT_EQ(BandLines(*byName, "detailBand", columns), BandLines(*run, "detailBand", columns))
        << "registered under its name";

    EXPECT_EQ(run->Pages.Page.Orientation, TPageOrientation::Landscape);
    const std::string text = PdfTextOf(*run, dir.Path(), "OffeneLeistungenSpesenVorschuesse");
    for (const char* expected : {"Offene Leistungen, Spesen und Vorschüsse nach Projekt", "Total nach Vorschuss:",
                                 "Verrechnen:", "Abrechnen:", "-187.85", "-487.85", "Seite"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // Looks for the codes on the whole page, so a project left out of the rows may not turn up in
    // any other band either.
    for (const char* absent : {"C-3", "D-4", "E-5", "F-6"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
}

// Totals over projects in francs and in euros: each row in its project's
// currency, the totals in francs, each amount converted at its own date as
// the business objects convert it (two euro rates in March: the 2nd at the
// first, the 20th at the second).
TEST_F(OpenEntriesList, TotalsConvertEachAmountIntoTheLeadCurrencyAtItsDate) {
    TWaehrung* eur = NewEuro(space, chf);
    const TDateTime early = EncodeDate(2026, 3, 2), late = EncodeDate(2026, 3, 20);
    TProjekt* francs = Listed("A-1", productive);
    TProjekt* euros = Listed("B-2", productive);
    euros->SetWaehrungObject(eur);
    std::vector<TProjektEintrag*> entries;
    // The euro project gets the same service at both dates. Converting its sum of 200 at a single
    // rate would miss the expected total, so the report has to convert entry by entry.
    for (auto [project, day] : {std::pair{francs, early}, std::pair{euros, early}, std::pair{euros, late}}) {
        TOffeneLeistung* service = NewService(project);
        service->AnsatzIntMember()->SetAsCurrency(Amount("100"));
        service->AnsatzExtMember()->SetAsCurrency(Amount("100"));
        service->MinutenIntMember()->SetAsInteger(60);
        service->DatumMember()->SetAsDate(day);
        entries.push_back(service);
    }
    auto* expense = NewEntry<TOffeneSpesen>("OffeneSpesen", euros);
    expense->AnzahlMember()->SetAsCurrency(Amount("33.33"));
    expense->DatumMember()->SetAsDate(late);
    entries.push_back(expense);
    auto* outlay = NewEntry<TOffeneAuslage>("OffeneAuslage", euros);
    outlay->StatusMember()->SetAsInteger(2);
    outlay->AnzahlMember()->SetAsCurrency(Amount("50.01"));
    outlay->DatumMember()->SetAsDate(early);
    entries.push_back(outlay);
    TVorschuss* advance = NewDetachedAdvance(space, euros, true, Amount("90"), Currency{});
    // Dated explicitly, since the date decides which of the two euro rates applies to the advance.
    advance->DatumMember()->SetAsDate(late);
    NewDetachedAdvance(space, francs, true, Amount("10"), Currency{})->DatumMember()->SetAsDate(early);
    space.Save();

    // What the business objects make of each amount in francs.
    Currency services, expenses, outlays, advances;
    for (TProjektEintrag* entry : entries) {
        // Sorts each entry into its column by comparing pointers: there is one expense and one
        // outlay, and the rest are services. The reference lets the next line add straight into
        // the chosen sum.
        Currency& into = entry == expense ? expenses : entry == outlay ? outlays : services;
        into = curr::Add(into, entry->WertExtLWMember()->GetAsCurrency());
    }
    // The advances are not among the entries above, so the euro one is converted here at its own
    // date. The 10 of the other project are francs already and are added as they are.
    advances = curr::Add(eur->ConvertTo(chf, late, advance->BetragOffenMember()->GetAsCurrency()), Amount("10"));
    const Currency open = curr::Add(curr::Add(services, expenses), outlays);
    // Three services of 100 would give 300 if nothing were converted. Should the rates ever make
    // it 300 after all, the comparison below would prove nothing, so the test stops.
    ASSERT_NE(services, Amount("300")) << "the euro services are converted";

    TrepProjOffLSVList form;
    form.SetRootObject(folder);
    std::shared_ptr<TReportRun> run = form.Generate();
    ASSERT_TRUE(run);
    // The rows stay unconverted: B-2 shows 200.00 + 33.33 + 50.01 = 283.34 in euros, and 193.34
    // after the advance of 90.00.
    EXPECT_EQ(BandLines(*run, "detailBand", {"lblProjekt", "lblWaehrung", "lblLeistungen", "lblSpesen", "lblAuslagen",
                                             "lblTotal", "lblVorschuss", "lblTotalNachVorschuss"}),
              (std::vector<std::string>{"A-1 | CHF | 100.00 | 0.00 | 0.00 | 100.00 | 10.00 | 90.00",
                                        "B-2 | EUR | 200.00 | 33.33 | 50.01 | 283.34 | 90.00 | 193.34"}))
        << "each row in its own currency\n"
        << run->Stream.Text();
    std::string expected = "CHF";
    // The amounts stand in the order of the summary labels below. The last one is the difference
    // of the two franc totals, not a conversion of the rows' own differences.
    for (Currency total : {services, expenses, outlays, open, advances, curr::Sub(open, advances)})
        expected += " | " + FormatFloat("#,##0.00", total);
    EXPECT_EQ(BandLines(*run, "bndSummary",
                        {"lblWaehrungSumme", "lblLeistungenSumme", "lblSpesenSumme", "lblAuslagenSumme",
                         "lblTotalSumme", "lblVorschussSumme", "lblTotalNachVorschussSumme"}),
              std::vector<std::string>{expected})
        << run->Stream.Text();
    const std::string text = PdfTextOf(*run, dir.Path(), "OffeneLeistungenZweiWaehrungen");
    EXPECT_NE(text.find(FormatFloat("#,##0.00", curr::Sub(open, advances))), std::string::npos) << text;
}

}  // namespace
}  // namespace kalmor::test
