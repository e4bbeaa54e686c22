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
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/tests/ProjectReportSpace.h"
#include "reports/tests/RunText.h"

namespace kalmor::test {
namespace {

class OpenEntriesList : public ProjectReportSpace {
protected:
    OpenEntriesList() {
        chf->BezeichnungMember()->SetAsString("CHF");
        productive = Type(true);
    }
    TProjektTyp* Type(bool isProductive) {
        auto* type = space.New<TProjektTyp>("ProjektTyp");
        type->ProduktivMember()->SetAsBoolean(isProductive);
        return type;
    }
    TProjekt* Listed(const std::string& code, TProjektTyp* type, bool active = true) {
        TProjekt* p = Project(code);
        p->SettypObject(type);
        p->AktivMember()->SetAsBoolean(active);
        return p;
    }
    // An open service of an hour at 120.
    void Hour(TProjekt* p) {
        TOffeneLeistung* s = NewService(p);
        s->AnsatzIntMember()->SetAsCurrency(Amount("120"));
        s->AnsatzExtMember()->SetAsCurrency(Amount("120"));
        s->MinutenIntMember()->SetAsInteger(60);
    }
    TProjektTyp* productive = nullptr;
};

TEST_F(OpenEntriesList, ListsActiveProductiveProjectsWithOpenEntriesOrAdvancesAndTheTotalAfterAdvances) {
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
    EXPECT_EQ(BandLines(*run, "detailBand", columns),
              (std::vector<std::string>{"A-1 | CHF | 120.00 | 42.10 | 150.05 | 312.15 | 500.00 | -187.85",
                                        "B-2 | CHF | 0.00 | 0.00 | 0.00 | 0.00 | 300.00 | -300.00"}))
        << run->Stream.Text();
    EXPECT_EQ(BandLines(*run, "bndSummary",
                        {"lblLeistungenSumme", "lblSpesenSumme", "lblAuslagenSumme", "lblTotalSumme",
                         "lblVorschussSumme", "lblTotalNachVorschussSumme"}),
              std::vector<std::string>{"120.00 | 42.10 | 150.05 | 312.15 | 800.00 | -487.85"});

    InstallReportService();
    TValuePrompts none;
    std::unique_ptr<TReportRun> byName = RunReport("REPPROJOFFLSVLIST", nullptr, folder, none);
    ASSERT_TRUE(byName);
    EXPECT_EQ(BandLines(*byName, "detailBand", columns), BandLines(*run, "detailBand", columns))
        << "registered under its name";

    EXPECT_EQ(run->Pages.Page.Orientation, TPageOrientation::Landscape);
    const std::string text = PdfTextOf(*run, dir.Path(), "OffeneLeistungenSpesenVorschuesse");
    for (const char* expected : {"Offene Leistungen, Spesen und Vorschüsse nach Projekt", "Total nach Vorschuss:",
                                 "Verrechnen:", "Abrechnen:", "-187.85", "-487.85", "Seite"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    for (const char* absent : {"C-3", "D-4", "E-5", "F-6"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
}

}  // namespace
}  // namespace kalmor::test
