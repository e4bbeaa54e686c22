// The designable project reports on an embedded database: the evaluation
// split into internal and external projects, the remaining budget, the
// project sheet and the offer overview in the lead currency.
#include "reports/projects/DesignableProjectReports.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/links/BLinks.h"
#include "kern/KernList.h"
#include "platform/DateTime.h"
#include "reports/engine/LayoutText.h"
#include "reports/service/ReportRun.h"
#include "reports/tests/StoredReports.h"

namespace kalmor::test {
namespace {

// Runs the designable project reports over a folder filled by the test and compares the fields of
// the layout stream with amounts worked out by hand. The fixture makes the folder that serves as
// root; a test adds projects to it, books services or dates phases, and starts a form through
// Period or RunOn. Lines then picks the stream lines of one name, and Field takes a single value
// out of such a line. The page texts in printed are searched after KeepPdf has been called for the
// same form. The last test needs no data and sends the layouts through their text form and back.
class ProjectReports : public StoredReports {
protected:
    ProjectReports() { folder = space.New<TOrdner>("Ordner"); }
    // Returns the project it was given, so that a test can create and file it in one expression. A
    // project that is not filed here lies outside the root of the run.
    TProjekt* InFolder(TProjekt* p) {
        folder->EintraegeMember()->AddKernObject(p);
        return p;
    }
    // The flag decides the side of the evaluation: a project of a productive type counts as
    // external, one of an unproductive type as internal.
    TProjektTyp* Type(bool productive) {
        auto* t = space.New<TProjektTyp>("ProjektTyp");
        t->ProduktivMember()->SetAsBoolean(productive);
        return t;
    }
    std::shared_ptr<TReportRun> Period(TrepXonKern& form, TDateTime from, TDateTime to) {
        return RunOn(form, folder, {{"PeriodeFrom", Variant::FromDateTime(from)}, {"PeriodeTo", Variant::FromDateTime(to)}});
    }
    TOrdner* folder = nullptr;
};

// A line's field values (names, with the texts printed).
std::string Field(const std::string& line, const std::string& name) {
    // The leading space and the trailing equals sign make the match exact. Looking for "Kosten"
    // therefore finds neither "KostenproStunde" nor "Extern_Kosten", which stand in the same
    // stream.
    const size_t at = line.find(" " + name + "=");
    // A missing field gives a text of its own, so that a failed check can tell it from a field
    // printed empty.
    if (at == std::string::npos) return "(none)";
    // Skips the space, the name and the equals sign: for "DB1" found at 10 the value starts at 10
    // + 3 + 2 = 15.
    const size_t from = at + name.size() + 2;
    // The last field of a line has no " |" after it. The search then gives npos, the length
    // becomes huge, and substr cuts it at the end of the line.
    return line.substr(from, line.find(" |", from) - from);
}

// The external project gets 120 open and 60 charged minutes, the internal one 90 open minutes. The
// service of 1 April falls one day after the period; if it counted, the internal hours would read
// 18:09 instead of 1:30.
TEST_F(ProjectReports, TheEvaluationCountsAnInternalProjectOnlyAmongTheInternalOnes) {
    TProjekt* ext = InFolder(Project("EXT"));
    ext->SettypObject(Type(true));
    TProjekt* in = InFolder(Project("INT"));
    in->SettypObject(Type(false));
    TProjektbearbeiter* anna = NewEmployee("Anna", "AA");
    ServiceOn(anna, ext, EncodeDate(2026, 3, 2), 120);
    ServiceOn<TVerrechneteLeistung>(anna, ext, EncodeDate(2026, 3, 3), 60);
    ServiceOn(anna, in, EncodeDate(2026, 3, 4), 90);
    ServiceOn(anna, in, EncodeDate(2026, 4, 1), 999);  // outside the period
    TrbProjektAuswertung form;
    const std::string text = Period(form, EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31))->Stream.Text();
    const std::vector<std::string> lines = Lines(text, "Projektsummen");
    // This has to be an ASSERT, because the loop below indexes both lines and relies on the
    // external project coming first.
    ASSERT_EQ(lines.size(), 2u) << text;
    ASSERT_EQ(Lines(text, "Total").size(), 1u) << text;
    const std::string total = Lines(text, "Total")[0];
    // Fees 60 an hour, costs 30 an hour: EXT 3 hours recorded, 1 charged.
    const struct {
        const char* field;
        const char* ext;
        const char* in;
    } cases[] = {
        {"sumWertInt", "180.00", "90.00"},     {"wertextoffen", "120.00", "90.00"},
        {"wertextverrechnet", "60.00", "0.00"}, {"Stunden", "3:00", "1:30"},
        {"StundenVerrechnet", "1:00", "0:00"}, {"Kosten", "90.00", "45.00"},
        {"DB1", "-30.00", "-45.00"},            {"KostenproverrStunde", "90.00", "0.00"},
        {"KostenproStunde", "30.00", "30.00"}, {"StundenAnteil", "100.00 %", "0.00 %"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Field(lines[0], c.field), c.ext) << c.field;
        EXPECT_EQ(Field(lines[1], c.field), c.in) << c.field;
        // With one project on either side, a side's total equals its project's line, so one
        // expected value serves both checks.
        EXPECT_EQ(Field(total, std::string("Extern_") + c.field), c.ext) << c.field;
        EXPECT_EQ(Field(total, std::string("Intern_") + c.field), c.in) << c.field;
    }
    EXPECT_EQ(Field(total, "Total_sumWertInt"), "270.00");
    EXPECT_EQ(Field(total, "Total_Stunden"), "4:30");
    // The plain mean of 100 % and 0 %. Weighted by hours it would be 3:00 of 4:30, or 66.67 %.
    EXPECT_EQ(Field(total, "Total_StundenAnteil"), "50.00 %") << "the average of the lines";
    EXPECT_EQ(Field(Lines(text, "Titel")[0], "periode"), "01.03.2026 - 31.03.2026");

    KeepPdf(form, "KALMOR_PROJECT_EVALUATION_PDF");
    for (const char* expected : {"Muster Ingenieure AG", "Projekt-Auswertung", "Zeitperiode:", "Honorar", "Kennzahlen",
                                 "je verrechnete", "- auf interne Projekte:", "- auf externe Projekte:", "Seite 1 von 1"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
}

// What is left may turn negative: without a plan, 30 minutes worth 30.00 leave -30.00 and -0:30.
// The percentage relates the rest to the plan, 880 / 1000 = 88 % and 480 / 600 minutes = 80 %, and
// shows zero where the plan is zero.
TEST_F(ProjectReports, TheBudgetLeftIsPlanLessActualAndZeroPercentWithoutAPlan) {
    TProjekt* planned = InFolder(Project("PLAN"));
    planned->xPlanWertExtMember()->SetAsCurrency(Money(1000));
    planned->xPlanMinutenIntMember()->SetAsInteger(600);
    TProjekt* unplanned = InFolder(Project("OHNE"));
    TProjektbearbeiter* anna = NewEmployee("Anna", "AA");
    ServiceOn(anna, planned, EncodeDate(2026, 3, 2), 120);
    ServiceOn(anna, unplanned, EncodeDate(2026, 3, 2), 30);
    TrbProjektBudgetEasy form;
    const std::string text = RunOn(form, folder, {})->Stream.Text();
    const std::vector<std::string> lines = Lines(text, "Liste");
    // The planned project is expected first although its code sorts after OHNE; it was the first
    // one put into the folder.
    ASSERT_EQ(lines.size(), 2u) << text;
    const struct {
        const char* field;
        const char* planned;
        const char* unplanned;
        const char* total;
    } cases[] = {
        {"planWertExt", "1'000.00", "0.00", "1'000.00"},    {"planMinutenInt", "10:00", "0:00", "10:00"},
        {"sumWertext", "120.00", "30.00", "150.00"},         {"sumMinutenInt", "2:00", "0:30", "2:30"},
        {"RestbudgetHonorar", "880.00", "-30.00", "850.00"}, {"RestbudgetAufwand", "8:00", "-0:30", "7:30"},
        {"%Honorar", "88.00 %", "0.00 %", ""},               {"%Aufwand", "80.00 %", "0.00 %", ""},
    };
    const std::string total = Lines(text, "Total").at(0);
    for (const auto& c : cases) {
        EXPECT_EQ(Field(lines[0], c.field), c.planned) << c.field;
        EXPECT_EQ(Field(lines[1], c.field), c.unplanned) << c.field;
        // An empty expected text means that the total is not checked; the two percentage rows use
        // this.
        if (*c.total) {
            EXPECT_EQ(Field(total, std::string("Total_") + c.field), c.total) << c.field;
        }
    }
    KeepPdf(form, "KALMOR_PROJECT_BUDGET_PDF");
    for (const char* expected : {"Budget-Auswertung Projekte", "Stand:", "Budget", "Effektiv", "Restbudget", "Aufwand",
                                 "Honorar", "Total:", "88.00 %"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
}

TEST_F(ProjectReports, APhaseOfferedAndOrderedInThePeriodIsInBothListsInTheLeadCurrency) {
    auto* euro = space.New<TWaehrung>("Waehrung");
    euro->BezeichnungMember()->SetAsString("EUR");
    auto* rate = space.New<TKurs>("Kurs");
    rate->SetWaehrungObject(euro);
    rate->SetLeitwaehrungObject(lead);
    rate->DatumVonMember()->SetAsDate(EncodeDate(2026, 1, 1));
    // The amount is divided by the rate: 800 / 0.8 = 1'000.00, while multiplying would give
    // 640.00. The rate is dated before the period, so it is already in force when the phases are
    // dated.
    rate->KursMember()->SetAsFloat(0.8);
    TProjekt* p = InFolder(Project("P-7", euro));
    // A phase starts without any date, and the caller sets those that should bring it into a list.
    // All phases share the planned value of 800, so a list's total shows how many phases went into
    // it.
    const auto phase = [&](const std::string& code, TProjektPhase* parent = nullptr) {
        auto* ph = space.New<TProjektPhase>("ProjektPhase");
        ph->SetProjektObject(p);
        if (parent) ph->SetParentPhaseObject(parent);
        ph->CodeMember()->SetAsString(code);
        ph->BeschreibungMember()->SetAsString("Phase " + code);
        ph->xPlanWertExtMember()->SetAsCurrency(Money(800));
        return ph;
    };
    TProjektPhase* both = phase("A");
    both->OffertDatumMember()->SetAsDate(EncodeDate(2026, 3, 5));
    both->ErteiltDatumMember()->SetAsDate(EncodeDate(2026, 3, 10));
    // Offered in February and ordered in March, so it belongs to the ordered phases but not to the
    // offered ones of the period.
    TProjektPhase* ordered = phase("B");
    ordered->OffertDatumMember()->SetAsDate(EncodeDate(2026, 2, 20));
    ordered->ErteiltDatumMember()->SetAsDate(EncodeDate(2026, 3, 15));
    // Closed on the last day of the period, which still counts; the phase after it is rejected one
    // day later and drops out.
    phase("C")->AbschlussDatumMember()->SetAsDate(EncodeDate(2026, 3, 31));
    phase("D")->AbgelehntDatumMember()->SetAsDate(EncodeDate(2026, 4, 1));
    // A sub-phase is listed in its own right, next to its parent A. It has no order date and so
    // stays out of the ordered list.
    phase("E", both)->OffertDatumMember()->SetAsDate(EncodeDate(2026, 3, 12));
    TrbVerkaufsUebersicht form;
    const std::string text = Period(form, EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31))->Stream.Text();
    const struct {
        const char* list;
        std::vector<std::string> phases;
    } cases[] = {{"Erteilt", {"A", "B"}}, {"Angebot", {"A", "E"}}, {"Abgeschlossen", {"C"}}, {"Abgelehnt", {}}};
    for (const auto& c : cases) {
        std::vector<std::string> phases;
        // The field names carry the name of their list as a prefix, for example
        // "ErteiltPhasencode". The codes are compared as a sequence, so their order is checked
        // too.
        for (const std::string& line : Lines(text, c.list)) phases.push_back(Field(line, std::string(c.list) + "Phasencode"));
        EXPECT_EQ(phases, c.phases) << c.list << "\n" << text;
    }
    const std::string first = Lines(text, "Erteilt").at(0);
    EXPECT_EQ(Field(first, "ErteiltPlanwertextLW"), "1'000.00") << "800 EUR at 0.8";
    EXPECT_EQ(Field(first, "ErteiltBudgetTotalLW"), "1'000.00");
    // A and B at 1'000.00 each.
    EXPECT_EQ(Field(Lines(text, "ErteiltProjektTotal").at(0), "ErteiltTotalPlanwertextLW"), "2'000.00");
    KeepPdf(form, "KALMOR_OFFER_OVERVIEW_PDF");
    for (const char* expected : {"Verkaufsübersicht", "Zeitperiode:", "Erteilte Phasen", "Offerierte Phasen",
                                 "Abgeschlossene Phasen", "Projektleiter:", "Währung:", "EUR", "Kurs:", "Leistungen",
                                 "Währungsumrechungen zum Tageskurs", "Leitwährung:", "CHF", "Seite 1 von 1"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
    EXPECT_EQ(printed.find("Abgelehnte Phasen"), std::string::npos) << "an empty list prints nothing";
}

TEST_F(ProjectReports, TheProjectSheetListsTheEmployeesCapitalsFirstAndTheCounterparties) {
    TProjekt* p = InFolder(Project("P-9"));
    p->BetreffendMember()->SetAsString("Neubau Schulhaus");
    p->BemerkungMember()->SetStringRepresentation(1, "Etappe 2 folgt");
    p->SetprojektleiterObject(NewEmployee("Lea Leiter", "LL"));
    // Added out of order on purpose of the check below, so that the expected sequence cannot come
    // from the order of adding.
    for (const char* code : {"mb", "Zb", "Ab", "ax"}) p->AddBearbeiter(NewEmployee(std::string("Person ") + code, code));
    const auto company = [&](const std::string& name) {
        auto* firma = space.New<TFirma>("Firma");
        firma->NameMember()->SetAsString(name);
        return firma;
    };
    p->SetKundeObject(company("Gemeinde Musterdorf"));
    for (const char* name : {"Gegen AG", "Zweite Partei GmbH"})
        LinkTypInstance<TProjektGegenparteiLinkTyp>()->MakeLink(p, company(name));
    TrbProjektanzeige form;
    const std::string text = RunOn(form, folder, {})->Stream.Text();
    const std::vector<std::string> sheet = Lines(text, "Liste");
    ASSERT_EQ(sheet.size(), 1u) << text;
    // The project's leader and its creator belong to its employees as well.
    EXPECT_EQ(Field(sheet[0], "Liste der Bearbeiter"), "Ab,ADM,LL,Zb,ax,mb");
    EXPECT_EQ(Field(sheet[0], "code"), "P-9");
    EXPECT_EQ(Field(sheet[0], "projektleiter.asstring"), "Lea Leiter");
    std::vector<std::string> parties;
    for (const std::string& line : Lines(text, "Gegenparteien")) parties.push_back(Field(line, "Gegenpartei"));
    // The customer is linked as a company too but is no counterparty, so it must not appear in
    // this list.
    EXPECT_EQ(parties, (std::vector<std::string>{"Gegen AG", "Zweite Partei GmbH"}));
    KeepPdf(form, "KALMOR_PROJECT_SHEET_PDF");
    for (const char* expected : {"Projektanzeige", "Code:", "P-9", "Erfassungsdatum:", "Betreffend:", "Neubau Schulhaus",
                                 "Projektleiter:", "Lea Leiter", "Bearbeiter:", "Ab,ADM,LL,Zb,ax,mb", "Gegenparteien:",
                                 "Gemeinde Musterdorf", "Zweite Partei GmbH", "Verflechtungen Gegenpartei:", "Bemerkung:",
                                 "Etappe 2 folgt", "Visum:"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
}

// Compares the text before and after reading, so anything the reader drops or changes shows up as
// a difference between the two texts.
TEST(ProjectReportLayouts, SurviveTheirLayoutText) {
    for (const auto& layout :
         {ProjektAuswertungLayout(), ProjektBudgetEasyLayout(), ProjektanzeigeLayout(), VerkaufsUebersichtLayout()}) {
        const std::string written = WriteLayoutText(*layout);
        EXPECT_EQ(WriteLayoutText(*ReadLayoutText(written)), written) << layout->Name;
    }
}

}  // namespace
}  // namespace kalmor::test
