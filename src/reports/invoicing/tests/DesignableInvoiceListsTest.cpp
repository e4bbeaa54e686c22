// The invoice entry lists over an invoice in memory: services grouped by
// phase with the lines of flat-rate phases hidden but counted, services of
// no value and hidden ones, the period region, the list by employee and
// the expense list.
#include "reports/invoicing/DesignableInvoiceLists.h"

#include <gtest/gtest.h>

#include <string>

#include "reports/engine/LayoutText.h"
#include "reports/service/ReportRun.h"
#include "reports/tests/InvoiceSpace.h"

namespace kalmor::test {
namespace {

using InvoiceLists = InvoiceSpace;

TEST_F(InvoiceLists, TheServicesListGroupsByPhaseAndHidesTheLinesOfFlatRatePhases) {
    TProjektPhase* design = Phase("A", "Entwurf", false);
    TProjektPhase* flat = Phase("B", "Bauleitung pauschal", true);
    // At 150.00 an hour, the 120, 60 and 30 minutes of phase A make 300.00, 150.00 and 75.00,
    // together 525.00.
    Service("Skizzen Variante 1", 3, 120, 15000, design);
    Service("Besprechung Bauherr", 4, 60, 15000, design);
    // A service without value is printed only because of this flag; the next one has no value
    // either, lacks the flag and stays off the list.
    Service("Telefonat ohne Wert", 5, 0, 15000, design)->PrintLeistungAlwaysMember()->SetAsBoolean(true);
    Service("Nicht gedruckt", 6, 0, 15000, design);
    // A hidden service prints no line, yet its 30 minutes and 75.00 still count in the totals of
    // the phase.
    Service("Intern verdeckt", 7, 30, 15000, design)->VerdecktMember()->SetAsBoolean(true);
    Service("Baustellenbesuch", 8, 90, 15000, flat);
    TrbRechLeistList list;
    const std::string text = Printed(list, "Leistungen.pdf");
    for (const char* expected : {"Leistungen", "Projekt:", "Betreffend:", "Umbau Lager Ost", "Rechnungsnummer:",
                                 "2026-017", "Entwurf", "Skizzen Variante 1", "Besprechung Bauherr",
                                 "Telefonat ohne Wert", "Bauleitung pauschal", "Gesamttotal:", "Seite 1 von 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The period label is absent because this invoice has no dates. The site visit is missing as a
    // line of a flat-rate phase, though its amount is counted below.
    for (const char* absent : {"Nicht gedruckt", "Intern verdeckt", "Baustellenbesuch", "Rechnungsperiode:"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
    // Phase A: 525.00 (the external minutes at 150.00 an hour); the flat-rate
    // phase's 225.00 only in its total and the grand total.
    const std::string stream = list.Generate()->Stream.Text();
    EXPECT_NE(stream.find("PhaseHonorar=525.00"), std::string::npos) << stream;
    EXPECT_NE(stream.find("PhaseHonorar=225.00"), std::string::npos) << stream;
    // 525.00 and 225.00 make 750.00, so the grand total takes in the hidden service and the
    // flat-rate phase.
    EXPECT_NE(stream.find("GesamtHonorar=750.00"), std::string::npos) << stream;
    // The flat-rate phase sums no time; the others theirs.
    EXPECT_NE(stream.find("PhaseAufwand=210 | PhaseHonorar=525.00"), std::string::npos) << stream;
    // The time of the flat-rate phase must be empty, not 0, although 90 minutes were recorded on
    // it.
    EXPECT_NE(stream.find("PhaseAufwand= | PhaseHonorar=225.00"), std::string::npos) << stream;
}

TEST_F(InvoiceLists, AnInvoiceWithDatesPrintsItsPeriod) {
    // The two dates make the period region appear, which the test above expects to be absent
    // without them; they print as day, month and year with dots.
    invoice->VonMember()->SetAsDate(EncodeDate(2026, 3, 1));
    invoice->BisMember()->SetAsDate(EncodeDate(2026, 3, 31));
    Service("Beratung", 3, 60, 15000);
    TrbRechLeistList list;
    const std::string text = Printed(list, "LeistungenPeriode.pdf");
    for (const char* expected : {"Rechnungsperiode:", "Von:", "01.03.2026", "Bis:", "31.03.2026"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(InvoiceLists, TheListByEmployeeTotalsEachEmployee) {
    auto* other = r.space.New<TProjektbearbeiter>("Projektbearbeiter");
    other->NameMember()->SetAsString("Zürcher");
    // The second employee takes over the level of the first; the different hourly rate comes from
    // the Service call below.
    other->SetStufeObject(r.user->StufeObject());
    Service("Aufnahme", 3, 60, 15000);
    Service("Offerte", 4, 120, 12000, nullptr, other);
    // This entry belongs to the first employee again, after one of the other by date, so the list
    // has to bring separated entries together under one employee.
    Service("Bericht", 5, 30, 15000);
    TrbRechLeistListBearb list;
    const std::string text = Printed(list, "LeistungenBearbeiter.pdf");
    for (const char* expected : {"Leistungen nach Bearbeiter", "Meier", "Zürcher", "Aufnahme", "Offerte", "Bericht",
                                 "Gesamttotal:"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    const std::string stream = list.Generate()->Stream.Text();
    // 60 and 30 minutes at 150.00 make 225.00, the other employee's 120 minutes at 120.00 make
    // 240.00, and both together 465.00.
    EXPECT_NE(stream.find("BearbeiterHonorar=225.00"), std::string::npos) << stream;
    EXPECT_NE(stream.find("BearbeiterHonorar=240.00"), std::string::npos) << stream;
    EXPECT_NE(stream.find("GesamtHonorar=465.00"), std::string::npos) << stream;
}

TEST_F(InvoiceLists, TheExpenseAndOutlayListsTotalTheirEntriesByPhase) {
    TProjektPhase* design = Phase("A", "Entwurf", false);
    // Creates an expense or an outlay from its class name, dated and tied to the same project,
    // employee, phase and invoice, so the two lists draw on one invoice holding both kinds.
    const auto entry = [&](const char* cls, const char* what, int64_t hundredths) {
        auto* e = static_cast<TProjektEintrag*>(r.space.New(cls));
        Set(e, "Projekt", projekt);
        Set(e, "Bearbeiter", r.user);
        Set(e, "Phase", design);
        e->DatumMember()->SetAsDate(EncodeDate(2026, 3, 9));
        // Text and amount are reached by member name, which lets one helper serve both classes.
        // The casts are unchecked: a class passed here must have a string member "Text" and a
        // currency member "Anzahl".
        static_cast<TBAString*>(e->MemberByName("Text"))->SetAsString(what);
        static_cast<TBACurrency*>(e->MemberByName("Anzahl"))->SetAsCurrency(Chf(hundredths));
        // The cast gives null for an expense, so only outlays get a status.
        if (auto* outlay = dynamic_cast<TOffeneAuslage*>(e)) outlay->StatusMember()->SetAsInteger(2);  // received
        Set(e, "Rechnung", invoice);
        return e;
    };
    // The two expenses of 88.00 and 12.50 make the 100.50 expected on the expense list; the outlay
    // of 45.00 is not in that sum.
    entry("OffeneSpesen", "Bahnbillett Bern-Zürich", 8800);
    entry("OffeneSpesen", "Parkgebühr", 1250);
    entry("OffeneAuslage", "Planplot A0", 4500);
    TrbRechSpesenList expenses;
    const std::string text = Printed(expenses, "Spesen.pdf");
    for (const char* expected : {"Spesen", "Entwurf", "Bahnbillett Bern-Zürich", "Parkgebühr", "Gesamttotal:", "100.50"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // Both kinds hang on the same invoice and phase, so each list has to pick its own: no outlay
    // here, and no expense on the outlay list below.
    EXPECT_EQ(text.find("Planplot"), std::string::npos) << text;
    TrbRechAuslagenList outlays;
    const std::string printed = Printed(outlays, "Auslagen.pdf");
    for (const char* expected : {"Auslagen", "Planplot A0", "MWST:", "Gesamttotal:", "45.00"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
    EXPECT_EQ(printed.find("Parkgebühr"), std::string::npos) << printed;
}

TEST(InvoiceListsLayout, TheCompiledLayoutsReadBackFromTheirText) {
    ReportSpace r;
    // The four layout functions share one signature, so their addresses can stand in one list
    // without wrappers.
    for (auto make : {&RechLeistListLayout, &RechLeistListBearbLayout, &RechAuslagenListLayout, &RechSpesenListLayout}) {
        std::unique_ptr<TReportLayout> layout = make();
        const std::string text = WriteLayoutText(*layout);
        // The text read back and written again must equal the first one, so a property that
        // reading loses or changes shows up as a difference.
        EXPECT_EQ(WriteLayoutText(*ReadLayoutText(text)), text) << layout->Name;
    }
}

}  // namespace
}  // namespace kalmor::test
