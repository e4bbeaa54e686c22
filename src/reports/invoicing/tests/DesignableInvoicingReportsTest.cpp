// The designable invoicing reports over projects on an embedded database:
// what the invoice proposal lists per project and phase and its totals, the
// bookings of the period's invoices by account with credits negative, and
// the advances with what stays open of them; each also as a PDF.
#include "reports/invoicing/DesignableInvoicingReports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/invoicing/tests/AdvanceSupport.h"
#include "business/invoicing/tests/InvoicingFixture.h"
#include "business/tests/EntryTestSupport.h"
#include "kern/KernMultiLink.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/forms/DesignableReports.h"
#include "reports/tests/ProjectReportSpace.h"
#include "reports/tests/RecordLines.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// Fills an embedded database with projects, phases, open entries, advances and invoices, runs
// three invoicing reports over them and compares the recorded band lines, and in most tests the
// printed PDF text, with literal expectations. The fixture's helpers create the records, and
// amounts go in as cents, so that 18000 is printed as 180.00. Prompts and root object are set on a
// form before it generates. The result stays in a shared member, from which the tests read the
// stream. A derived fixture adds a posting project for the tests on bookings and advances.
Currency M(int64_t cents) { return Currency::FromScaled(cents * 100); }
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

class InvoicingReports : public ProjectReportSpace {
protected:
    // An open service with its value given.
    TOffeneLeistung* Work(TProjekt* p, TProjektPhase* on, TDateTime day, int minutes, int64_t cents,
                          const std::string& text) {
        TOffeneLeistung* s = NewService(p, on);
        s->DatumMember()->SetAsDate(day);
        s->TextMember()->SetAsString(text);
        // One figure for the minutes is enough: the expected lines show the same time under MinInt
        // and MinExt, 90 giving 1:30 in both.
        s->MinutenIntMember()->SetAsInteger(minutes);
        // The value is entered directly and not worked out from a rate, which is why the expected
        // lines pair LeistungenAnsatz=0.00 with a value such as 180.00.
        s->xWertExtMember()->SetAsCurrency(M(cents));
        return s;
    }
    // Creates an expense or outlay of quantity one. The class name and T must stand for the same
    // entry class, as in "OffeneSpesen" with TOffeneSpesen; this template does not compare them.
    template <class T>
    T* Cost(const char* cls, TProjekt* p, TProjektPhase* on, TDateTime day, int64_t cents, const std::string& text) {
        T* e = NewEntry<T>(cls, p, on);
        e->DatumMember()->SetAsDate(day);
        e->TextMember()->SetAsString(text);
        // The quantity takes the same hundredths as the amounts, so 100 is 1.00.
        // SpesenSumAnzahl=1.00 therefore means one entry was summed.
        e->AnzahlMember()->SetAsCurrency(M(100));
        e->xWertExtMember()->SetAsCurrency(M(cents));
        return e;
    }
    // An advance of the project, its own advance invoice charged or not.
    TVorschuss* Advance(TProjekt* p, TDateTime day, int64_t cents, bool invoiceCharged, const std::string& text) {
        TVorschuss* v = NewDetachedAdvance(space, p, true, M(cents), Currency{});
        v->DatumMember()->SetAsDate(day);
        v->BezeichnungMember()->SetAsString(text);
        // The advance gets an invoice of its own, dated the same day. Its charged flag decides the
        // list: charged advances are expected under Vorschuesse and deducted, the others under
        // VorschuesseOP and added.
        TRechnung* own = NewInvoice(p);
        own->DatumMember()->SetAsDate(day);
        if (invoiceCharged) own->VerrechnetMember()->SetAsBoolean(true);
        v->SetvorschussRechnungObject(own);
        return v;
    }
    // Generates the form over the folder, so that one run covers several projects, and returns the
    // recorded stream as text. When Generate yields nothing the text is empty, and the caller's
    // comparisons fail instead of following a null pointer.
    std::string Run(TrbQorBase& form, std::map<std::string, Variant> answers) {
        form.SetPrompts(std::make_shared<TValuePrompts>(std::move(answers)));
        form.SetRootObject(folder);
        run = form.Generate();
        return run ? run->Stream.Text() : std::string();
    }
    // Both ends belong to the period: an entry of 31.03.2026 is listed and one of 01.04.2026 is
    // not. The keys are the prompt names under which the proposal gets its answers.
    static std::map<std::string, Variant> March() {
        return {{"PeriodeFrom", Variant(D(2026, 3, 1))}, {"PeriodeTo", Variant(D(2026, 3, 31))}};
    }

    // Holds the latest run beyond the helper that made it, so a test can still read its stream.
    // The next run replaces it.
    std::shared_ptr<TReportRun> run;
};

// The total of A100 can be followed by hand: services 240.55 + 5'000.00 flat, expenses 42.10 +
// 123.45 flat and outlays 150.05 make 5'556.15; less the charged advance of 1'000.00 and plus the
// 300.00 still to invoice, that leaves 4'856.15.
TEST_F(InvoicingReports, TheProposalListsWhatIsOpenInThePeriodPerPhaseWithFlatRatesAndAdvances) {
    // A100: phase 10 with services (one after the period), an expense and an
    // outlay; phase 20 flat-rate with its plan values and no entries; phase
    // 30 flat-rate but invoiced, which is left out; an advance whose own
    // invoice is charged (deducted) and one still to invoice (added).
    TProjekt* a = Project("A100");
    TProjektPhase* p10 = NewPhase(a, nullptr, "10");
    p10->BeschreibungMember()->SetAsString("Konzept");
    // This phase gets no description, so the expected lines show its code 20 where phase 10 shows
    // "Konzept".
    TProjektPhase* p20 = NewPhase(a, nullptr, "20");
    p20->PauschalMember()->SetAsBoolean(true);
    // Services and expenses have separate flat-rate flags. With both set, the two plan values make
    // up the phase total: 5'000.00 + 123.45 = 5'123.45.
    p20->PauschalSpesenMember()->SetAsBoolean(true);
    p20->xPlanWertExtMember()->SetAsCurrency(M(500000));
    p20->xPlanSpesenWertMember()->SetAsCurrency(M(12345));
    TProjektPhase* p30 = NewPhase(a, nullptr, "30");
    p30->PauschalMember()->SetAsBoolean(true);
    TRechnung* flatInvoice = NewInvoice(a);
    flatInvoice->DatumMember()->SetAsDate(D(2026, 2, 28));
    flatInvoice->VerrechnetMember()->SetAsBoolean(true);
    // The link to the charged invoice is what sets phase 30 apart from phase 20. Were the phase
    // listed, its 999.00 would raise the services total above 5'240.55.
    p30->SetRechnungObject(flatInvoice);
    p30->xPlanWertExtMember()->SetAsCurrency(M(99900));
    Work(a, p10, D(2026, 3, 2), 90, 18000, "Beratung");
    // Dated on the last day of the period to pin the inclusive end. Its 35 minutes and the 90
    // before make 125, printed as 2:05.
    Work(a, p10, D(2026, 3, 31), 35, 6055, "Entwurf");
    // One day too late: if it slipped in, LeistungenSumWert would be 310.55 instead of 240.55.
    Work(a, p10, D(2026, 4, 1), 30, 7000, "April");
    Cost<TOffeneSpesen>("OffeneSpesen", a, p10, D(2026, 3, 10), 4210, "Bahn");
    Cost<TOffeneAuslage>("OffeneAuslage", a, p10, D(2026, 3, 11), 15005, "Druck");
    Advance(a, D(2026, 2, 1), 100000, true, "Anzahlung");
    Advance(a, D(2026, 3, 15), 30000, false, "Zweite Rate");
    // The end of the period limits the advances but its start does not. This one is missing from
    // VorschuesseOP, while those of 01.02. and 05.01.2026 are listed although they precede March.
    Advance(a, D(2026, 4, 15), 70000, false, "Nach der Periode");
    // B200 without phases; C300 with a service after the period only; D400
    // with nothing but an advance to invoice.
    TProjekt* b = Project("B200");
    Work(b, nullptr, D(2026, 3, 5), 60, 12000, "Ohne Phase");
    TProjekt* c = Project("C300");
    // Being its one entry and outside the period, this service leaves C300 without a project head,
    // hence three heads for four projects.
    Work(c, nullptr, D(2026, 4, 5), 60, 12000, "Später");
    TProjekt* d = Project("D400");
    Advance(d, D(2026, 1, 5), 25000, false, "Vorschuss D");

    TrbFaktVorschlag form;
    const std::string text = Run(form, March());
    const std::vector<std::string> heads = Lines(text, "ProjektKopf");
    // Stops the test here, because the loop below indexes the first three heads.
    ASSERT_EQ(heads.size(), 3u) << text;
    // The separator after the code is part of the text sought, so a longer code that merely begins
    // with A100 would not match.
    for (const auto& [line, code] : {std::pair{0, "A100"}, std::pair{1, "B200"}, std::pair{2, "D400"}})
        EXPECT_NE(heads[line].find(std::string("code=") + code + " |"), std::string::npos) << heads[line];
    EXPECT_NE(heads[0].find("periode=01.03.2026 - 31.03.2026"), std::string::npos) << heads[0];

    // A band name with the lines expected of it over the whole run, in printed order. Since the
    // full list is compared, a surplus or missing line fails as well as a wrong one.
    struct Expected {
        const char* band;
        std::vector<std::string> lines;
    };
    // Lines of several projects can share a band: the second VorschuesseOP line belongs to D400.
    // B200 has no phases, so its service appears under LeistungenOP and not under Leistungen. Sums
    // that are zero are left out of Zusammenfassung, which is why B200 shows just services,
    // minutes and total. RekaptotalTotal adds services, expenses and outlays without the advances.
    const Expected cases[] = {
        {"Phasen",
         {"Phasen: beschreibung=Konzept | Phaseaktiv=Ja | Phaseverrechenbar=Ja | Phasepauschal=Nein | Phaseabgeschlossen=Nein",
          "Phasen: beschreibung=20 | Phaseaktiv=Ja | Phaseverrechenbar=Ja | Phasepauschal=Ja | Phaseabgeschlossen=Nein"}},
        {"Leistungen",
         {"Leistungen: LeistungenDatum=02.03.2026 | LeistungenBearbeiter=Meier | LeistungenText=Beratung | "
          "LeistungenMinInt=1:30 | LeistungenMinExt=1:30 | LeistungenAnsatz=0.00 | LeistungenWert=180.00",
          "Leistungen: LeistungenDatum=31.03.2026 | LeistungenBearbeiter=Meier | LeistungenText=Entwurf | "
          "LeistungenMinInt=0:35 | LeistungenMinExt=0:35 | LeistungenAnsatz=0.00 | LeistungenWert=60.55"}},
        {"LeistungenFuss", {"LeistungenFuss: LeistungenSumMinInt=2:05 | LeistungenSumMinExt=2:05 | LeistungenSumWert=240.55"}},
        {"SpesenFuss", {"SpesenFuss: SpesenSumAnzahl=1.00 | SpesenSumWert=42.10"}},
        {"AuslagenFuss", {"AuslagenFuss: AuslagenSumAnzahl=1.00 | AuslagenSumWert=150.05"}},
        {"PhaseFuss", {"PhaseFuss: PhaseTotalText=Konzept | PhaseTotal=432.70",
                       "PhaseFuss: PhaseTotalText=20 | PhaseTotal=5'123.45"}},
        {"Vorschuesse", {"Vorschuesse: VorschuesseDatum=01.02.2026 | VorschuesseBezeichnung=Anzahlung | VorschuesseBetrag=1'000.00"}},
        {"VorschuesseOP",
         {"VorschuesseOP: VorschuesseOPDatum=15.03.2026 | VorschuesseOPBezeichnung=Zweite Rate | VorschuesseOPBetrag=300.00",
          "VorschuesseOP: VorschuesseOPDatum=05.01.2026 | VorschuesseOPBezeichnung=Vorschuss D | VorschuesseOPBetrag=250.00"}},
        {"RekapitulationFuss",
         {"RekapitulationFuss: RekapleistminutenintTotal=2:05 | RekapleistminutenextTotal=2:05 | "
          "RekapleistungenTotal=5'240.55 | RekapspesenTotal=165.55 | RekapauslagenTotal=150.05 | "
          "RekaptotalTotal=5'556.15 | RekapVorschuesse=-2'000.00"}},
        {"LeistungenOP",
         {"LeistungenOP: LeistungenOPDatum=05.03.2026 | LeistungenOPBearbeiter=Meier | LeistungenOPText=Ohne Phase | "
          "LeistungenOPMinInt=1:00 | LeistungenOPMinExt=1:00 | LeistungenOPAnsatz=0.00 | LeistungenOPWert=120.00"}},
        {"LeistungenOPFuss", {"LeistungenOPFuss: LeistungenOPSumMinInt=1:00 | LeistungenOPSumMinExt=1:00 | LeistungenOPSumWert=120.00"}},
        // The totals: services, expenses and outlays with the flat rates,
        // less the charged advance, plus the advance still to invoice.
        {"Zusammenfassung",
         {"Zusammenfassung: WertExt=5'240.55 | minutenext=125 | SpesenWert=165.55 | AuslagenWert=150.05 | "
          "vorschussOPsumme=300.00 | vorschusssumme=-1'000.00 | Gesamttotal=4'856.15",
          "Zusammenfassung: WertExt=120.00 | minutenext=60 | Gesamttotal=120.00",
          "Zusammenfassung: vorschussOPsumme=250.00 | Gesamttotal=250.00"}},
    };
    for (const Expected& e : cases) EXPECT_EQ(Lines(text, e.band), e.lines) << e.band << "\n" << text;

    // The printed form is checked for headings and for the grand total. "Seite 1 von 4" also fixes
    // the number of pages, so a layout change that moves a page break shows up here.
    const std::string printed = Pdf(form, "Fakturavorschlag");
    for (const char* expected : {"Fakturavorschlag", "Muster AG", "Projekt:", "A100", "nicht fakturieren",
                                 "Korrektur bearbeiten", "Geleistete Vorschüsse", "Rekapitulation", "Zu-/Abschlag:",
                                 "In Rechnung zu stellende Vorschüsse", "Gesamttotal:", "4'856.15", "Seite 1 von 4"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
}

TEST_F(InvoicingReports, AnOpenPeriodPrintsItsOpenEndsEmpty) {
    TProjekt* a = Project("A100");
    Work(a, nullptr, D(2026, 3, 2), 60, 10000, "Beratung");
    // The open end is the zero date plus 12,000 months.
    const TDateTime openEnd = EncodeDate(2899, 12, 30);
    struct Case {
        TDateTime from, to;
        const char* period;
    };
    // The three cases leave open both ends, the end and the start. The text sought runs up to the
    // field separator, so a date printed for an open end would break the match.
    for (const Case& c : {Case{0, openEnd, "periode= -  |"}, Case{D(2026, 3, 1), openEnd, "periode=01.03.2026 -  |"},
                          Case{0, D(2026, 3, 31), "periode= - 31.03.2026 |"}}) {
        TrbFaktVorschlag form;
        const std::string text = Run(form, {{"PeriodeFrom", Variant(c.from)}, {"PeriodeTo", Variant(c.to)}});
        EXPECT_NE(text.find(c.period), std::string::npos) << c.period << "\n" << text;
    }
}

// Starts its tests with the posting project, which the expected lines show with code P and with
// bookings on accounts 1100 and 3000.
class BookingReports : public InvoicingReports {
protected:
    // The base constructors have run by the time this body does, so the fixture's members can be
    // used to set up the project.
    BookingReports() { PostingProject(); }
};

// An invoice yields two bookings of the same amount, positive on account 1100 and negative with
// istHaben=X on 3000. The accounts therefore cancel out, and the grand total is 0.00 in both
// cases.
TEST_F(BookingReports, TheBookingsOfThePeriodsInvoicesAreSummedByAccountWithCreditsNegative) {
    // The third argument is worth 2.00 a unit: 400 give 800.00 and 100 give 200.00.
    Invoice("2026001", D(2026, 3, 10), 400, true);   // 800.00
    Invoice("2026002", D(2026, 3, 20), 100, false);  // 200.00, not charged
    Invoice("2026003", D(2026, 4, 2), 50, true);     // after the period
    // The answer to the prompt about open invoices, with the lines it must lead to. With them,
    // account 1100 comes to 800.00 + 200.00 = 1'000.00.
    struct Case {
        bool withOpen;
        std::vector<std::string> lines;
    };
    for (const Case& c : {
             Case{false,
                  {"KontoKopf: Konto=1100",
                   "Buchungen: RechDatum=10.03.2026 | ProjektCode=P | RechungNr=2026001 | Verrechnet=X | betrag=800.00 | mWSTCode= | betragSteuer=0.00 | betragBrutto=800.00 | istHaben=",
                   "KontoFuss: Kontobetrag=800.00 | KontobetragSteuer=0.00 | KontobetragBrutto=800.00",
                   "KontoKopf: Konto=3000",
                   "Buchungen: RechDatum=10.03.2026 | ProjektCode=P | RechungNr=2026001 | Verrechnet=X | betrag=-800.00 | mWSTCode= | betragSteuer=0.00 | betragBrutto=-800.00 | istHaben=X",
                   "KontoFuss: Kontobetrag=-800.00 | KontobetragSteuer=0.00 | KontobetragBrutto=-800.00",
                   "Zusammenfassung: Totalbetrag=0.00 | TotalbetragSteuer=0.00 | TotalbetragBrutto=0.00"}},
             Case{true,
                  {"KontoKopf: Konto=1100",
                   "Buchungen: RechDatum=10.03.2026 | ProjektCode=P | RechungNr=2026001 | Verrechnet=X | betrag=800.00 | mWSTCode= | betragSteuer=0.00 | betragBrutto=800.00 | istHaben=",
                   "Buchungen: RechDatum=20.03.2026 | ProjektCode=P | RechungNr=2026002 | Verrechnet= | betrag=200.00 | mWSTCode= | betragSteuer=0.00 | betragBrutto=200.00 | istHaben=",
                   "KontoFuss: Kontobetrag=1'000.00 | KontobetragSteuer=0.00 | KontobetragBrutto=1'000.00",
                   "KontoKopf: Konto=3000",
                   "Buchungen: RechDatum=10.03.2026 | ProjektCode=P | RechungNr=2026001 | Verrechnet=X | betrag=-800.00 | mWSTCode= | betragSteuer=0.00 | betragBrutto=-800.00 | istHaben=X",
                   "Buchungen: RechDatum=20.03.2026 | ProjektCode=P | RechungNr=2026002 | Verrechnet= | betrag=-200.00 | mWSTCode= | betragSteuer=0.00 | betragBrutto=-200.00 | istHaben=X",
                   "KontoFuss: Kontobetrag=-1'000.00 | KontobetragSteuer=0.00 | KontobetragBrutto=-1'000.00",
                   "Zusammenfassung: Totalbetrag=0.00 | TotalbetragSteuer=0.00 | TotalbetragBrutto=0.00"}}}) {
        SCOPED_TRACE(c.withOpen);
        TrbProjRekapBuchungen form;
        // The period and the choice about open invoices come from one prompts object, so the form
        // is set up here by hand and not through Run, which takes a map of values.
        form.SetPrompts(std::make_shared<ChargedPeriodPrompts>(D(2026, 3, 1), D(2026, 3, 31), c.withOpen));
        form.SetRootObject(folder);
        run = form.Generate();
        ASSERT_TRUE(run);
        EXPECT_EQ(form.OffeneRechnungen(), c.withOpen);
        // Collects the lines of four bands in stream order. Picking them band by band would lose
        // which account a booking stands under.
        std::vector<std::string> inOrder;
        std::string text = run->Stream.Text();
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            // For a last line without a line break, end is npos; the length is then larger than
            // the text, and substr stops at its end.
            std::string line = text.substr(at, end - at);
            for (const char* band : {"KontoKopf:", "Buchungen:", "KontoFuss:", "Zusammenfassung:"})
                if (line.rfind(band, 0) == 0) inOrder.push_back(line);
            // Has to come before the step forward: npos + 1 wraps to 0, and the loop would start
            // again at the first line.
            if (end == std::string::npos) break;
            at = end + 1;
        }
        EXPECT_EQ(inOrder, c.lines) << text;
        const std::string title = Lines(text, "Titel").front();
        EXPECT_NE(title.find(std::string("OffeneRechnungen=") + (c.withOpen ? "X" : "")), std::string::npos) << title;
        // Printed just for the case with open invoices, since 2026002 and the sum -1'000.00 do not
        // occur in the other.
        if (c.withOpen) {
            const std::string printed = Pdf(form, "RekapBuchungen");
            for (const char* expected : {"Rekapitulation Buchungen", "Periode:", "01.03.2026 - 31.03.2026", "Konto:",
                                         "Rechnungs-Nr.:", "2026002", "-1'000.00", "Seite 1 von 1"})
                EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
        }
    }
}

TEST_F(BookingReports, AdvancesShowTheirDeductionsAndWhatStaysOpenAfterInvoicesNotYetCharged) {
    // 1'000.00 net without VAT: 300.00 deducted on a charged invoice, the
    // rest on one not yet charged; a second advance of 500.00 not deducted.
    TVorschuss* first = NewDetachedAdvance(space, projekt, true, M(100000), Currency{});
    first->DatumMember()->SetAsDate(D(2026, 1, 10));
    first->BezeichnungMember()->SetAsString("Anzahlung");
    TVorschuss* second = NewDetachedAdvance(space, projekt, true, M(50000), Currency{});
    second->DatumMember()->SetAsDate(D(2026, 2, 10));
    second->BezeichnungMember()->SetAsString("Zweite Rate");
    // Created uncharged, then given its deduction, and charged last, so the 300.00 is already in
    // place when the flag is set.
    TRechnung* charged = Invoice("2026010", D(2026, 3, 10), 400, false);
    DeductAdvance(charged, first)->BetragMember()->SetAsCurrency(M(30000));
    charged->VerrechnetMember()->SetAsBoolean(true);
    TRechnung* pending = Invoice("2026011", D(2026, 3, 20), 400, false);
    // The list is not expected to show the 200.00 entered here. For the uncharged invoice it
    // prints the rest of the advance: 1'000.00 - 300.00 = 700.00.
    DeductAdvance(pending, first)->BetragMember()->SetAsCurrency(M(20000));
    Project("OHNE");  // a project without advances is left out

    TrbProjVorschuesse form;
    // The root is the single project here; the next test runs the same report on the folder. No
    // prompts are set for this report.
    form.SetRootObject(projekt);
    run = form.Generate();
    const std::string text = run->Stream.Text();
    struct Expected {
        const char* band;
        std::vector<std::string> lines;
    };
    // The first advance ends at 1'000.00 - 300.00 - 700.00 = 0.00 and the second keeps its 500.00,
    // so project and grand total are both 500.00. VorschussRechnung stays empty because the test
    // gives neither advance an invoice of its own.
    const Expected cases[] = {
        {"Vorschuss",
         {"Vorschuss: datum=10.01.2026 | bezeichnung=Anzahlung | nettobetrag=1'000.00 | mwst=0.00 % | bruttobetrag=1'000.00",
          "Vorschuss: datum=10.02.2026 | bezeichnung=Zweite Rate | nettobetrag=500.00 | mwst=0.00 % | bruttobetrag=500.00"}},
        {"Abzug",
         {"Abzug: rechdatum=10.03.2026 | betragBrutto=-300.00 | rechverrechnet=Ja | AbzugRechnung=2026010",
          "Abzug: rechdatum=20.03.2026 | betragBrutto=-700.00 | rechverrechnet=Nein | AbzugRechnung=2026011"}},
        // What the uncharged invoice will deduct is no longer open.
        {"VorschussOffen",
         {"VorschussOffen: VorschussBetragOffen=0.00 | VorschussRechnung=",
          "VorschussOffen: VorschussBetragOffen=500.00 | VorschussRechnung="}},
        {"ProjektOffen", {"ProjektOffen: projektzeile=Betrag offen P | prBruttobetragoffen=500.00"}},
        {"Zusammenfassung", {"Zusammenfassung: BruttoBetragOffenTotal=500.00"}},
    };
    for (const Expected& e : cases) EXPECT_EQ(Lines(text, e.band), e.lines) << e.band << "\n" << text;
    EXPECT_EQ(Lines(text, "Projekt"), std::vector<std::string>{"Projekt: projektcode=P"});

    const std::string printed = Pdf(form, "Vorschuesse");
    for (const char* expected : {"Vorschüsse", "MWSt-Satz:", "Verrechnet:", "Rechnung:", "Abzüge auf Rechnungen",
                                 "2026011", "Betrag offen P", "Betrag offen Total", "Seite 1 von 1"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
}

// No invoice deducts anything here, so both advances stay open in full, although their own
// invoices are charged: 1'000.00 for P and 500.00 for Q make 1'500.00.
TEST_F(BookingReports, TheOpenAdvancesOfAFolderAreTotalledOverAllItsProjects) {
    Advance(projekt, D(2026, 1, 10), 100000, true, "Anzahlung");
    Advance(Project("Q"), D(2026, 2, 10), 50000, true, "Rate");
    TrbProjVorschuesse form;
    form.SetRootObject(folder);
    run = form.Generate();
    const std::string text = run->Stream.Text();
    EXPECT_EQ(Lines(text, "ProjektOffen"),
              (std::vector<std::string>{"ProjektOffen: projektzeile=Betrag offen P | prBruttobetragoffen=1'000.00",
                                        "ProjektOffen: projektzeile=Betrag offen Q | prBruttobetragoffen=500.00"}));
    EXPECT_EQ(Lines(text, "Zusammenfassung"), std::vector<std::string>{"Zusammenfassung: BruttoBetragOffenTotal=1'500.00"});
}

}  // namespace
}  // namespace kalmor::test
