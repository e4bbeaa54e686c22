/*
 * Builds the layouts of three invoicing reports in code: a proposal of what to invoice per
 * project, a recapitulation of invoice bookings per account, and a list of advances with what
 * remains open of them. Each layout function declares views, which pick model objects by OCL-like
 * expressions, then the fields computed on their rows, and then the bands that print those fields.
 * Views, fields and labels are tied together by name alone, so a renamed string has to change
 * wherever it is repeated. Constructors hand the finished layout to the report, and the booking
 * report also defines a variable that its prompt fills before the expressions use it. A static
 * initialiser at the end registers the three classes.
 */
#include "reports/invoicing/DesignableInvoicingReports.h"

#include "foundation/TranslationManager.h"
#include "kern/KernValueSet.h"
#include "reports/forms/DesignableReports.h"
#include "reports/service/ReportService.h"
#include "reports/forms/DesignableLayoutBuilder.h"

#include <utility>

namespace kalmor {

namespace {

// The projects among the entries of the root.
constexpr const char* kProjects = "self->select(oclIsKindOf(Projekt))->collect(oclAsType(Projekt))";

// Open entries of the project in the period.
const std::string kInPeriod = "->select((datum>=varVonDatum) and (datum<=varBisDatum))";
// There is no lower date limit: an advance from before the period still counts while something of
// it is open. Unlike kInPeriod this is a whole path starting at the project, not a suffix to
// append to a collection.
const std::string kAdvancesToEnd = "vorschuesse->select((datum<=varBisDatum) and (betragoffen > 0))";
// An advance counts as charged once at least one of its invoices is marked verrechnet. One without
// an invoice has size 0 and falls under kNotCharged, so the two filters split the advances without
// overlap or remainder.
const std::string kCharged = "->select(vorschussrechnung->select(verrechnet)->size > 0)";
const std::string kNotCharged = "->select(vorschussrechnung->select(verrechnet)->size = 0)";

// The value of a project's open entries of one kind in the period: with
// phases, the plan value of every flat-rate phase not yet invoiced, and the
// open entries of its other phases; without phases, the open entries.
std::string ProjectValue(const std::string& entries, const std::string& value, const std::string& flag,
                         const std::string& plan) {
    // A flat-rate phase drops out of the plan sum once it is invoiced, and its open entries then
    // count at their own value like those of an ordinary phase.
    const std::string flat = "(" + flag + " and not verrechnet)";
    // Say phase A is flat-rate, not invoiced, with a plan value of 1000 and entries worth 400, and
    // phase B has entries worth 300 and 200. The result is 1000 + 500 = 1500, since A's entries
    // are replaced by its plan. The notEmpty test comes before the access to phase.verrechnet and
    // leaves out entries without a phase.
    return "if allePhasen->size > 0 then allePhasen->select(" + flat + ")." + plan + "->sum + " + entries +
           kInPeriod + "->select(phase->notEmpty)->select(not (phase." + flag + " and not phase.verrechnet))." +
           value + "->sum else " + entries + kInPeriod + "." + value + "->sum endif";
}

// The value of a phase: its plan value when it is flat-rate, else the
// external value of the project's open entries of the phase in the period.
std::string PhaseValue(const std::string& entries, const std::string& value, const std::string& flag,
                       const std::string& plan) {
    // This expression is evaluated on a phase, so self is the phase and the project's entries have
    // to be reached through varProjekte. The entry path passed in must therefore be relative to
    // the project, while flag and plan are members of the phase.
    return "if " + flag + " then " + plan + " else varProjekte." + entries + kInPeriod +
           "->select(phase=self)." + value + "->sum endif";
}

// Declares the fields that EntryBlock prints, so a view needs this call with the same services
// value as its block. With true the view gets minutes, rate and the flat-rate test, which the
// expense and outlay blocks do not use.
void AddEntryFields(TLayoutBuilder& b, const std::string& view, bool services) {
    b.Field(view, "datum");
    b.Field(view, "bearbeiter", "bearbeiter.asstring");
    b.Field(view, "text");
    b.Field(view, "wertext");
    b.Field(view, "anzahl");
    b.Field(view, "phase");
    if (services) {
        b.Field(view, "minutenint");
        b.Field(view, "minutenext");
        b.Field(view, "ansatzext");
        b.Field(view, "typ", "typ.code");
        // Both branches define the field under the same name, so EntryBlock can print it without
        // knowing the kind of entry. A service takes the type's text from its own typtext, an
        // expense or outlay from typ.text; with type text 'Reise' and text 'Bern' the line reads
        // 'Reise Bern'.
        b.Field(view, "Kombinierter Text", "if typ->size>0 then typtext + ' ' + text else text endif");
        // EntryBlock uses this field as the condition of the minutes and rate labels.
        b.Field(view, "nichtPauschal", "not pauschal");
    } else {
        b.Field(view, "Kombinierter Text", "if typ->size>0 then typ.text + ' ' + text else text endif");
    }
}

// The entries of a phase or of a project without phases: captions in the
// header, one line per entry, the totals in the footer. Label names carry
// the prefix, so that each block sums its own lines.
void EntryBlock(TLayoutBuilder& b, TReportBand& master, const std::string& view, const std::string& title, const std::string& totalCaption, bool services) {
    const std::string& prefix = view;
    // The view's name also serves as the band's name, so a view can be given to this function only
    // once per layout if band names are to stay distinct.
    TReportBand& lines = b.SubDetail(master, view, view, 4.5);
    TReportBand& head = b.Header(lines, 10);
    b.Caption(head, title, At(0, 0.5, 60, TLabelAlign::Left, true, 9));
    b.Caption(head, "Datum:", At(0, 5, 18, TLabelAlign::Left, true));
    b.Caption(head, "Bearbeiter:", At(19, 5, 24, TLabelAlign::Left, true));
    b.Caption(head, "Text:", At(44, 5, 60, TLabelAlign::Left, true));
    if (services) {
        b.Caption(head, "Aufwand", At(110, 1, 30, TLabelAlign::Center, true));
        b.Caption(head, "erfasst:", Right(110, 5, 14, true));
        b.Caption(head, "verrechnet:", Right(125, 5, 16, true));
        b.Caption(head, "Ansatz:", Right(142, 5, 16, true));
    } else {
        b.Caption(head, "Anzahl/Kosten:", Right(125, 5, 33, true));
    }
    b.Caption(head, "Betrag:", Right(159, 5, 21, true));
    b.Rule(head, 0, 9.5, b.Width());

    b.Value(lines, view, "datum", At(0, 0, 18)).Name = prefix + "Datum";
    b.Value(lines, view, "bearbeiter", At(19, 0, 24)).Name = prefix + "Bearbeiter";
    // The text may use the space up to the next column. For services it ends at 44 + 65 = 109,
    // just before the minutes at 110; otherwise at 44 + 80 = 124, before the quantity at 125.
    b.Value(lines, view, "Kombinierter Text", At(44, 0, services ? 65 : 80)).Name = prefix + "Text";
    if (services) {
        // Minutes and rate only for services that are not flat-rate.
        const auto notFlat = [&](const char* field, double x, double w, const char* format, const char* name) {
            TReportLabel& l = b.Value(lines, view, field, Right(x, 0, w), format);
            // The name matters beyond this line: the footer's sums find the minutes through prefix
            // + "MinInt" and prefix + "MinExt".
            l.Name = prefix + name;
            b.Condition(l, view, "nichtPauschal");
        };
        notFlat("minutenint", 110, 14, kHoursMinutes, "MinInt");
        notFlat("minutenext", 125, 16, kHoursMinutes, "MinExt");
        notFlat("ansatzext", 142, 16, kAmount, "Ansatz");
    } else {
        b.Value(lines, view, "anzahl", Right(125, 0, 33)).Name = prefix + "Anzahl";
    }
    // The amount has no flat-rate condition, unlike minutes and rate. The block's total therefore
    // adds the entries' own values and can differ from the phase total: with entries of 700 in a
    // flat-rate phase planned at 1000, the block shows 700 and the phase counts 1000.
    b.Value(lines, view, "wertext", Right(159, 0, 21), kAmount).Name = prefix + "Wert";

    TReportBand& foot = b.Footer(lines, 7);
    b.Rule(foot, 0, 0.5, b.Width());
    b.Caption(foot, totalCaption, At(0, 1.5, 50, TLabelAlign::Left, true));
    if (services) {
        // Sum takes its own name first and then the name of the label to add up. In the view
        // LeistungenOP these are LeistungenOPSumMinInt and LeistungenOPMinInt, which keeps it
        // apart from the block of the view Leistungen.
        b.Sum(foot, prefix + "SumMinInt", prefix + "MinInt", Right(110, 1.5, 14, true), kHoursMinutes, true);
        b.Sum(foot, prefix + "SumMinExt", prefix + "MinExt", Right(125, 1.5, 16, true), kHoursMinutes, true);
    } else {
        b.Sum(foot, prefix + "SumAnzahl", prefix + "Anzahl", Right(125, 1.5, 33, true), "", true);
    }
    b.Sum(foot, prefix + "SumWert", prefix + "Wert", Right(159, 1.5, 21, true), kAmount, true);
}

// The advances already invoiced or still to invoice.
void AdvanceBlock(TLayoutBuilder& b, TReportBand& master, const std::string& view, const std::string& title,
                  const std::string& totalCaption) {
    // The function serves both advance views of the proposal. Which advances appear is decided by
    // the view's expression alone; the block only lays out the rows and adds up their open
    // amounts.
    TReportBand& lines = b.SubDetail(master, view, view, 4.5);
    TReportBand& head = b.Header(lines, 11);
    b.Caption(head, title, At(0, 0.5, 100, TLabelAlign::Left, true, 9));
    b.Caption(head, "Datum:", At(0, 5.5, 18, TLabelAlign::Left, true));
    b.Caption(head, "Bezeichnung:", At(19, 5.5, 100, TLabelAlign::Left, true));
    b.Caption(head, "Betrag:", Right(159, 5.5, 21, true));
    b.Rule(head, 0, 10, b.Width());
    b.Value(lines, view, "datum", At(0, 0, 18)).Name = view + "Datum";
    b.Value(lines, view, "bezeichnung", At(19, 0, 120)).Name = view + "Bezeichnung";
    b.Value(lines, view, "betragOffen", Right(159, 0, 21), kAmount).Name = view + "Betrag";
    TReportBand& foot = b.Footer(lines, 8);
    b.Rule(foot, 0, 0.5, b.Width());
    b.Caption(foot, totalCaption, At(0, 1.5, 100, TLabelAlign::Left, true));
    b.Sum(foot, view + "Summe", view + "Betrag", Right(159, 1.5, 21, true), kAmount, true);
}

// These are the three fields AdvanceBlock prints, so a view passed to that function has to go
// through here as well.
void AdvanceFields(TLayoutBuilder& b, const std::string& view) {
    b.Field(view, "datum");
    b.Field(view, "bezeichnung");
    b.Field(view, "betragOffen");
}

}  // namespace

// ------------------------------------------------------------- invoice proposal

std::unique_ptr<TReportLayout> FaktVorschlagLayout() {
    TLayoutBuilder b("RBFAKTVORSCHLAG");
    // One open entry of one kind in the period, or one advance still open at its end, is enough to
    // list a project. A flat-rate phase not yet invoiced does not bring a project in by itself;
    // its plan value shows only when one of these four tests holds.
    const std::string openInPeriod = "(offeneLeistungen" + kInPeriod + "->size>0) or (offeneSpesen" + kInPeriod +
                                     "->size>0) or (offeneAuslagen" + kInPeriod + "->size>0) or (" +
                                     kAdvancesToEnd + "->size>0)";
    // An empty varProjekttyp means no restriction by type. The emptiness test stands first in the
    // or, ahead of the cast and comparison.
    b.View("Projekte", "Eintraege", "",
           std::string(kProjects) + "->select(varProjekttyp->isEmpty or (projekttyp=varProjekttyp->oclAsType(Projekttyp)))->select(" +
               openInPeriod + ")->orderby(code)");
    // A phase is listed when an open entry of the period belongs to it, or when it has a flat-rate
    // part and is not yet invoiced, even without entries, because its plan value counts in the
    // project's total. The same phase can come from several of the united collections, so asSet
    // removes the repeats; the sort has to follow, as a set has no order.
    b.View("Phasen", "", "Projekte",
           "offeneLeistungen" + kInPeriod + ".phase->union(offeneSpesen" + kInPeriod +
               ".phase)->union(offeneAuslagen" + kInPeriod +
               ".phase)->union(allephasen->select(pauschal or pauschalspesen or pauschalauslagen)->select(not "
               "verrechnet))->asSet->orderby(code)");
    // The view hangs below Phasen, so self is the current phase and the project is reached through
    // varProjekte. The next two views work the same way.
    b.View("Leistungen", "", "Phasen",
           "varProjekte.offeneLeistungen" + kInPeriod + "->select(phase=self)->orderby(datum)");
    b.View("Spesen", "", "Phasen", "varProjekte.offeneSpesen" + kInPeriod + "->select(phase=self)->orderby(datum)");
    b.View("Auslagen", "", "Phasen", "varProjekte.offeneAuslagen" + kInPeriod + "->select(phase=self)");
    // Charged advances go here and are deducted in the project's total, while those not yet
    // charged go to VorschuesseOP and are added to it.
    b.View("Vorschuesse", "", "Projekte", kAdvancesToEnd + kCharged + "->orderby(datum)");
    // The entries of a project without phases.
    const std::string noPhases = "->select(varProjekte.allePhasen->size = 0)";
    // The phase test does not depend on the single entry: if the project has any phase, it empties
    // the whole list. A project thus prints its entries either below its phases or in these three
    // lists, not in both.
    b.View("LeistungenOP", "", "Projekte", "varProjekte.offeneLeistungen" + kInPeriod + noPhases + "->orderby(datum)");
    b.View("SpesenOP", "", "Projekte", "varProjekte.offeneSpesen" + kInPeriod + noPhases + "->orderby(datum)");
    b.View("AuslagenOP", "", "Projekte", "varProjekte.offeneAuslagen" + kInPeriod + noPhases + "->orderby(datum)");
    b.View("VorschuesseOP", "", "Projekte", kAdvancesToEnd + kNotCharged + "->orderby(datum)");
    // The view yields the project itself as a single row, which gives the summary a band of its
    // own after the project's other blocks.
    b.View("Zusammenfassung", "", "Projekte", "self");

    // The three calls differ in the flag and plan member they pass, because a phase can be
    // flat-rate for services, expenses and outlays independently.
    const std::string wertExt = ProjectValue("offeneLeistungen", "wertext", "pauschal", "planwertext");
    const std::string spesen = ProjectValue("offeneSpesen", "wertext", "pauschalspesen", "planspesenwert");
    const std::string auslagen = ProjectValue("offeneAuslagen", "wertext", "pauschalauslagen", "planauslagenwert");
    const std::string advanceSum = "vorschuesse->select(datum<=varBisDatum)" + kCharged + ".betragoffen->sum";
    const std::string advanceOPSum = "vorschuesse->select(datum<=varBisDatum)" + kNotCharged + ".betragOffen->sum";
    // Both views stand on the same project, so they get identical fields: Projekte feeds the page
    // head and Zusammenfassung the closing summary. A field added for the summary belongs in this
    // loop.
    for (const char* view : {"Projekte", "Zusammenfassung"}) {
        for (const char* member : {"code", "kernid", "beschrieb", "betreffend", "bemerkung"}) b.Field(view, member);
        b.Field(view, "WertExt", wertExt);
        b.Field(view, "SpesenWert", spesen);
        b.Field(view, "AuslagenWert", auslagen);
        b.Field(view, "vorschusssumme", advanceSum);
        b.Field(view, "vorschussOPsumme", advanceOPSum);
        // Charged advances are subtracted and those still to invoice are added. With services
        // 1500, expenses 100, outlays 50, charged advances 400 and uncharged 200, the total is
        // 1500 + 100 + 50 - 400 + 200 = 1450.
        b.Field(view, "Total",
                "(" + wertExt + ") + (" + spesen + ") + (" + auslagen + ") - " + advanceSum + " + " + advanceOPSum);
        // The minutes cover all open services of the period, those of flat-rate phases included,
        // although the value of such phases comes from the plan and not from these services.
        b.Field(view, "MinutenInt", "offeneLeistungen" + kInPeriod + ".minutenint->sum");
        b.Field(view, "minutenext", "offeneLeistungen" + kInPeriod + ".minutenext->sum");
        b.Field(view, "vorschussCount", kAdvancesToEnd + "->orderby(datum)" + kCharged + "->size");
        b.Field(view, "vorschussOPCount", kAdvancesToEnd + "->orderby(datum)" + kNotCharged + "->size");
        // These counts, like the two for the advances, serve as conditions for the lines of the
        // summary below.
        b.Field(view, "leistungenCount", "offeneLeistungen" + kInPeriod + "->size");
        b.Field(view, "spesenCount", "offeneSpesen" + kInPeriod + "->size");
        b.Field(view, "auslagenCount", "offeneAuslagen" + kInPeriod + "->size");
        b.Field(view, "periode", kPeriodExpression);
        b.Field(view, "Projektleiter",
                "if projektleiter.kuerzel = '' then projektleiter.name else projektleiter.kuerzel endif");
        b.Field(view, "AnzahlPhasen", "allePhasen->size");
        b.Field(view, "Keine phasen", "allePhasen->size = 0");
        b.Field(view, "vorschusstotal", "vorschuesse.betragOffen->sum");
    }
    for (const char* member : {"code", "kernid", "aktiv", "verrechenbar", "abgeschlossen"}) b.Field("Phasen", member);
    b.Field("Phasen", "beschreibung", "if beschreibung = '' then code else beschreibung endif");
    // The flag shown for a phase is true when at least one of the three kinds is flat-rate. The
    // values below still test each kind's own flag: a phase with only pauschalspesen is marked as
    // flat-rate, yet its services are valued by their entries.
    b.Field("Phasen", "pauschal", "pauschal or pauschalspesen or pauschalauslagen");
    const std::string phaseServices = PhaseValue("offeneLeistungen", "wertext", "pauschal", "planwertext");
    const std::string phaseExpenses = PhaseValue("offeneSpesen", "wertext", "pauschalspesen", "planspesenwert");
    const std::string phaseOutlays = PhaseValue("offeneAuslagen", "wertext", "pauschalauslagen", "planauslagenwert");
    b.Field("Phasen", "leistungen", phaseServices);
    b.Field("Phasen", "spesen", phaseExpenses);
    b.Field("Phasen", "auslagen", phaseOutlays);
    // The total is put together from the same three expressions as the single columns, so a row of
    // the recapitulation adds up: 1000 planned for services, 80 for expenses and 0 for outlays
    // give 1080.
    b.Field("Phasen", "total", "(" + phaseServices + ") + (" + phaseExpenses + ") + (" + phaseOutlays + ")");
    b.Field("Phasen", "leistminutenext",
            "varProjekte.offeneLeistungen" + kInPeriod + "->select(phase=self).minutenext->sum");
    b.Field("Phasen", "leistminutenint",
            "varProjekte.offeneLeistungen" + kInPeriod + "->select(phase=self).minutenint->sum");
    AddEntryFields(b, "Leistungen", true);
    AddEntryFields(b, "Spesen", false);
    AddEntryFields(b, "Auslagen", false);
    AddEntryFields(b, "LeistungenOP", true);
    AddEntryFields(b, "SpesenOP", false);
    AddEntryFields(b, "AuslagenOP", false);
    for (const char* view : {"LeistungenOP", "SpesenOP", "AuslagenOP"}) b.Field(view, "const", "1");
    AdvanceFields(b, "Vorschuesse");
    AdvanceFields(b, "VorschuesseOP");

    // One project per page.
    TReportBand& project = b.Detail("Projekte", "Projekte", 0);
    // The project's detail band has height 0; what is printed sits in this group's header and in
    // the sub-details. The 66 of header height has to hold the processing form, whose closing rule
    // lies at 64.
    TReportGroup& group = b.Group(project, "Projekt", "code", true, 66, 0);
    TReportBand& head = *group.Header;
    b.Company(head);
    b.Caption(head, "Fakturavorschlag", At(0, 5, 100, TLabelAlign::Left, true, 14)).Style.Height = 7;
    const double captionWidth = 24;
    struct Line {
        const char* caption;
        const char* field;
        double y;
    };
    for (const Line& l : {Line{"Projekt:", "code", 14}, Line{"Betreffend:", "betreffend", 19},
                          Line{"Periode:", "periode", 24}, Line{"Projektleiter:", "Projektleiter", 29},
                          Line{"Bemerkung:", "bemerkung", 34}}) {
        b.Caption(head, l.caption, At(0, l.y, captionWidth, TLabelAlign::Left, true));
        b.Value(head, "Projekte", l.field, At(captionWidth, l.y, 60));
    }
    // The right-hand column starts at 86, clear of the values on the left, which end at 24 + 60 =
    // 84.
    b.Caption(head, "Beschrieb:", At(86, 14, 20, TLabelAlign::Left, true));
    b.Value(head, "Projekte", "beschrieb", At(106, 14, 74));
    // The processing form, always printed in full.
    b.Caption(head, "Bearbeitung:", At(0, 40, 40, TLabelAlign::Left, true, 9));
    // The last two texts are empty on purpose: their boxes get a line to write on instead of a
    // caption. The loop below runs to 9, so the array has to keep nine elements.
    const char* boxes[] = {"nicht fakturieren",       "Rechnung stellen",     "übertragen auf Phase",
                           "übertragen auf Projekt",  "Projekt inaktiv stellen", "Phase inaktiv stellen",
                           "Korrektur bearbeiten",    "",                     ""};
    for (int i = 0; i < 9; ++i) {
        // Three boxes per row, 60 apart, with rows 6 apart: i = 4 prints as number 5 in the second
        // column of the second row, at x = 60 and y = 45 + 6 = 51.
        const double x = (i % 3) * 60, y = 45 + (i / 3) * 6;
        b.Caption(head, std::to_string(i + 1), At(x, y, 5, TLabelAlign::Left, true));
        b.Rule(head, x + 5, y + 4, 4);
        b.Caption(head, boxes[i], At(x + 11, y, 47));
        if (!*boxes[i]) b.Rule(head, x + 11, y + 4, 45);
    }
    b.Rule(head, 0, 64, b.Width());

    AdvanceBlock(b, project, "Vorschuesse", "Geleistete Vorschüsse", "Total geleistete Vorschüsse");

    // Per phase: its flags, its entries and its total.
    TReportBand& phase = b.SubDetail(project, "Phasen", "Phasen", 6);
    b.Value(phase, "Phasen", "beschreibung", At(0, 1, 70, TLabelAlign::Left, true, 9));
    double x = 72;
    // The second name of each pair is both the field to print and part of the label's name below.
    for (const auto& [caption, field] : {std::pair{"aktiv =", "aktiv"}, std::pair{"verrechenbar =", "verrechenbar"},
                                         std::pair{"pauschal =", "pauschal"},
                                         std::pair{"abgeschlossen =", "abgeschlossen"}}) {
        // The caption's width is estimated from its length. "aktiv =" has 7 characters, so it
        // takes 11.2, its value starts at 72 + 11.2 = 83.2 and the next caption at 93.2. size()
        // counts bytes, which matches the characters only as long as the captions are plain ASCII.
        const double w = std::string(caption).size() * 1.6;
        b.Caption(phase, caption, At(x, 1.5, w));
        b.Value(phase, "Phasen", field, At(x + w, 1.5, 8), "Ja;Nein").Name = std::string("Phase") + field;
        x += w + 10;
    }
    // The group is keyed by kernid rather than code, so phases with equal codes stay apart. Its
    // header has no height because the phase band itself is the heading; the footer carries the
    // phase's total after its entries.
    TReportGroup& phaseGroup = b.Group(phase, "Phase", "kernid", false, 0, 8);
    EntryBlock(b, phase, "Leistungen", "Leistungen", "Total Leistungen:", true);
    EntryBlock(b, phase, "Spesen", "Spesen", "Total Spesen:", false);
    EntryBlock(b, phase, "Auslagen", "Auslagen", "Total Auslagen:", false);
    b.Rule(*phaseGroup.Footer, 0, 1, b.Width());
    b.Caption(*phaseGroup.Footer, "Total", At(0, 2, 10, TLabelAlign::Left, true, 9));
    b.Value(*phaseGroup.Footer, "Phasen", "beschreibung", At(11, 2, 100, TLabelAlign::Left, true, 9)).Name =
        "PhaseTotalText";
    b.Value(*phaseGroup.Footer, "Phasen", "total", Right(150, 2, 30, true), kAmount).Name = "PhaseTotal";

    // The recapitulation per phase.
    TReportBand& recap = b.SubDetail(project, "Rekapitulation", "Phasen", 4.5);
    // The recapitulation runs through the view Phasen a second time, now as one line per phase
    // directly below the project, and so repeats the figures of the phase totals without computing
    // them anew.
    TReportBand& recapHead = b.Header(recap, 16);
    b.Caption(recapHead, "Rekapitulation", At(0, 1, 60, TLabelAlign::Left, true, 10));
    b.Caption(recapHead, "A = aktiv   V = verrechenbar   P = pauschal   AB = abgeschlossen", At(60, 1.5, 120));
    struct Col {
        const char* caption;
        const char* field;
        double x, w;
        const char* format;
        bool right;
    };
    // Each row of the table gives the header caption, the line's value and, where the last member
    // is true, a total in the footer. The columns share the width without overlap, the last one
    // ending at 156 + 24 = 180.
    const Col cols[] = {{"Phase:", "code", 0, 24, "", false},
                        {"A", "aktiv", 25, 5, "J;N", false},
                        {"V", "verrechenbar", 31, 5, "J;N", false},
                        {"P", "pauschal", 37, 5, "J;N", false},
                        {"AB", "abgeschlossen", 43, 6, "J;N", false},
                        {"Std. erfasst:", "leistminutenint", 50, 20, kHoursMinutes, true},
                        {"verrechnet:", "leistminutenext", 71, 17, kHoursMinutes, true},
                        {"Honorar:", "leistungen", 89, 22, kAmount, true},
                        {"Spesen:", "spesen", 112, 21, kAmount, true},
                        {"Auslagen:", "auslagen", 134, 21, kAmount, true},
                        {"Total:", "total", 156, 24, kAmount, true}};
    // The footer has to exist before the loop, which places the totals in it. Its height of 30
    // leaves room below the totals for the lines on surcharge, total and advances.
    TReportBand& recapFoot = b.Footer(recap, 30);
    b.Rule(recapFoot, 0, 0.5, b.Width());
    b.Caption(recapFoot, "Total", At(0, 1.5, 24, TLabelAlign::Left, true));
    for (const Col& c : cols) {
        const TLabelAt at = c.right ? Right(c.x, 10.5, c.w, true) : At(c.x, 10.5, c.w, TLabelAlign::Left, true);
        b.Caption(recapHead, c.caption, at);
        // The prefix keeps these labels apart from those of the phase band, which show the same
        // fields. The field leistungen gives the label Rekapleistungen and the footer sum
        // RekapleistungenTotal.
        const std::string name = std::string("Rekap") + c.field;
        b.Value(recap, "Phasen", c.field, c.right ? Right(c.x, 0, c.w) : At(c.x, 0, c.w), c.format).Name = name;
        if (c.right) b.Sum(recapFoot, name + "Total", name, Right(c.x, 1.5, c.w, true), c.format, true);
    }
    b.Rule(recapHead, 0, 15, b.Width());
    // This line and the one below it have a rule but no value, leaving the surcharge or discount
    // and the resulting total to be filled in by hand.
    b.Caption(recapFoot, "Zu-/Abschlag:", At(112, 8, 40, TLabelAlign::Left, true));
    b.Rule(recapFoot, 156, 12, 24);
    b.Caption(recapFoot, "Total:", At(112, 14, 40, TLabelAlign::Left, true));
    b.Rule(recapFoot, 156, 18, 24);
    b.Caption(recapFoot, "Vorschüsse:", At(112, 20, 40, TLabelAlign::Left, true));
    // The format puts a minus before the number, so open advances of 400 print as -400.00 while
    // the value itself stays positive.
    b.Expression(recapFoot, "RekapVorschuesse", "varProjekte.vorschuesse.betragOffen->sum", Right(156, 20, 24),
                 "-#,0.00");

    // A project without phases: its entries as a whole.
    EntryBlock(b, project, "LeistungenOP", "Leistungen", "Total Leistungen:", true);
    EntryBlock(b, project, "SpesenOP", "Spesen", "Total Spesen", false);
    EntryBlock(b, project, "AuslagenOP", "Auslagen", "Total Auslagen", false);

    AdvanceBlock(b, project, "VorschuesseOP", "In Rechnung zu stellende Vorschüsse",
                 "Total in Rechnung zu stellende Vorschüsse");

    // The summary of the project.
    TReportBand& summary = b.SubDetail(project, "Zusammenfassung", "Zusammenfassung", 40);
    b.Rule(summary, 0, 2, b.Width());
    b.Caption(summary, "Zusammenfassung", At(0, 3, 60, TLabelAlign::Left, true, 10));
    struct Sum {
        const char* caption;
        const char* field;
        const char* format;
        const char* condition;
        double y;
    };
    // The charged advances carry the minus in their format because Total subtracts them;
    // vorschussOPsumme prints without one because it is added.
    for (const Sum& s : {Sum{"Total Leistungen:", "WertExt", kAmount, "leistungenCount", 9},
                         Sum{"Total Spesen:", "SpesenWert", kAmount, "spesenCount", 14},
                         Sum{"Total Auslagen:", "AuslagenWert", kAmount, "auslagenCount", 19},
                         Sum{"Total Vorschüsse:", "vorschussOPsumme", kAmount, "vorschussOPCount", 24},
                         Sum{"Total geleistete Vorschüsse:", "vorschusssumme", "-#,0.00", "vorschussCount", 29}}) {
        // Caption and value get the same condition, so a line appears or disappears as a whole.
        // The y positions are fixed, so the lines after a hidden one do not move up.
        b.Condition(b.Caption(summary, s.caption, At(0, s.y, 60, TLabelAlign::Left, true)), "Zusammenfassung",
                    s.condition);
        b.Condition(b.Value(summary, "Zusammenfassung", s.field, Right(150, s.y, 30), s.format), "Zusammenfassung",
                    s.condition);
        // Only the line of the services has a quantity worth showing beside its amount: the hours
        // to be charged.
        if (std::string(s.field) == "WertExt")
            b.Condition(b.Value(summary, "Zusammenfassung", "minutenext", Right(110, s.y, 30), kHours),
                        "Zusammenfassung", s.condition);
    }
    b.Rule(summary, 110, 34.5, 70);
    b.Caption(summary, "Gesamttotal:", At(0, 35, 60, TLabelAlign::Left, true, 9));
    b.Value(summary, "Zusammenfassung", "Total", Right(150, 35, 30, true), kAmount).Name = "Gesamttotal";

    b.PageFooter();
    return b.Take();
}

TrbFaktVorschlag::TrbFaktVorschlag() { SetReport(FaktVorschlagLayout()); }

// ------------------------------------------------------------- booking recapitulation

std::unique_ptr<TReportLayout> ProjRekapBuchungenLayout() {
    // The rows of the view Rechungen are bookings, not invoices: the path leads from the projects
    // over their invoices of the period to the voucher and its bookings. An invoice with several
    // bookings therefore takes several lines.
    TLayoutBuilder b("RBPROJREKAPBUCHUNGEN");
    // The bookings of the invoices of the period (only charged ones unless
    // open ones are asked for), by account and invoice date.
    b.View("Rechungen", "Eintraege", "",
           std::string(kProjects) +
               ".rechnungen->select((datum>=varvonDatum) and (datum<=varbisDatum))->select(varOffeneRechnungen or "
               "verrechnet).buchungsbeleg.oclastype(Beleg).buchungen->ordermulti('konto;beleg.rechnung.oclastype("
               "Rechnung).datum')");
    // Leads from a booking back to its invoice, from which number, date, project and charged mark
    // are read.
    const std::string invoice = "beleg.rechnung.oclastype(Rechnung)";
    b.Field("Rechungen", "RechungNr", invoice + ".nummer");
    b.Field("Rechungen", "konto");
    b.Field("Rechungen", "RechDatum", invoice + ".datum");
    b.Field("Rechungen", "ProjektCode", invoice + ".projekt.code");
    b.Field("Rechungen", "Verrechnet", "if " + invoice + ".verrechnet then 'X' else '' endif");
    b.Field("Rechungen", "mWSTCode");
    // Credit bookings turn negative so that plain sums give the balance: a debit of 500 and a
    // credit of 200 total 300. Gross and tax follow the same rule, and the Haben column marks the
    // rows whose sign was turned.
    b.Field("Rechungen", "betrag", "if isthaben then -betrag else betrag endif");
    b.Field("Rechungen", "betragBrutto", "if isthaben then -betragBrutto else betragBrutto endif");
    b.Field("Rechungen", "istHaben", "if istHaben then 'X' else '' endif");
    b.Field("Rechungen", "betragSteuer", "if isthaben then -betragSteuer else betragSteuer endif");
    b.Field("Rechungen", "varOffeneRechnungen", "if varOffeneRechnungen then 'X' else '' endif");
    b.Field("Rechungen", "Periode", kPeriodExpression);

    TReportBand& title = b.Title("Rekapitulation Buchungen", 26);
    b.Caption(title, "Periode:", At(0, 15, 30, TLabelAlign::Left, true));
    b.Expression(title, "Periode", kPeriodExpression, At(30, 15, 80));
    b.Caption(title, "offene Rechnungen:", At(0, 20, 30, TLabelAlign::Left, true));
    // The field's expression reads only the variable and nothing of a booking, so it can be
    // evaluated in the title, outside the rows.
    b.Expression(title, "OffeneRechnungen", b.FieldExpression("Rechungen", "varOffeneRechnungen"), At(30, 20, 10));

    const TColumn cols[] = {{"Datum:", "RechDatum", 0, 18, false, ""},
                            {"Projekt:", "ProjektCode", 19, 24, false, ""},
                            {"Rechnungs-Nr.:", "RechungNr", 44, 24, false, ""},
                            {"Verrechnet:", "Verrechnet", 69, 17, false, ""},
                            {"Netto:", "betrag", 87, 22, true, kAmount},
                            {"Code:", "mWSTCode", 111, 14, false, ""},
                            {"MwSt:", "betragSteuer", 127, 18, true, kAmount},
                            {"Brutto:", "betragBrutto", 146, 22, true, kAmount},
                            {"Haben:", "istHaben", 170, 10, false, ""}};
    TReportBand& lines = b.Detail("Buchungen", "Rechungen", 4.5);
    // The view sorts by konto first and by invoice date second. The group depends on that order:
    // sorted otherwise, an account could appear in several pieces, each with its own total.
    TReportGroup& account = b.Group(lines, "Konto", "konto", false, 12, 8);
    b.Caption(*account.Header, "Konto:", At(0, 0, 14, TLabelAlign::Left, true, 9));
    b.Value(*account.Header, "Rechungen", "konto", At(14, 0, 60, TLabelAlign::Left, true, 9)).Name = "Konto";
    b.Rule(*account.Footer, 0, 0.5, b.Width());
    b.Caption(*account.Footer, "Total:", At(0, 1.5, 30, TLabelAlign::Left, true));
    b.Summary(9);
    // Summary(9) has to run before this line, since the pointer dereferenced here is the band it
    // creates.
    TReportBand& summary = *b.Layout().Summary;
    b.Rule(summary, 0, 1, b.Width());
    b.Rule(summary, 0, 1.6, b.Width());
    b.Caption(summary, "Total:", At(0, 2.5, 30, TLabelAlign::Left, true, 9));
    b.Columns(*account.Header, 6.5, lines, "Rechungen", cols);
    // Only the right-aligned columns are amounts, so Right also decides what is totalled. Each is
    // summed twice from the same label, once per account and once for the whole report, and the
    // prefixes Konto and Total keep the results apart.
    for (const TColumn& c : cols)
        if (c.Right) {
            b.Sum(*account.Footer, std::string("Konto") + c.Field, c.Field, Right(c.X, 1.5, c.Width, true), c.Format, true);
            b.Sum(summary, std::string("Total") + c.Field, c.Field, Right(c.X, 2.5, c.Width, true), c.Format, false);
        }
    // This caption stands above the column heading "Code:" at the same x of 111, so that the two
    // read together as the VAT code.
    b.Caption(*account.Header, "MwSt", At(111, 3, 14, TLabelAlign::Left, true));
    b.Rule(*account.Header, 0, 11, b.Width());
    b.PageFooter();
    return b.Take();
}

// The report keeps the value object and passes on only a plain pointer, so the object has to live
// as long as the variable is in use. The variable is defined before the layout that names it in
// its expressions is set.
TrbProjRekapBuchungen::TrbProjRekapBuchungen() : offeneRechnungen_(NewTypedBoolean()) {
    DefineVariable("varOffeneRechnungen", offeneRechnungen_.get());
    SetReport(ProjRekapBuchungenLayout());
}

TrbProjRekapBuchungen::~TrbProjRekapBuchungen() = default;

bool TrbProjRekapBuchungen::OffeneRechnungen() const { return offeneRechnungen_->GetAsBoolean(); }

// Asks for the period, starting from the one currently set, and whether open invoices are wanted
// as well. The answers come back through the variables passed to the prompt.
void TrbProjRekapBuchungen::AskParameters() {
    TDateTime from = VonDatum(), to = BisDatum();
    // The flag starts unchecked at every prompt.
    bool withOpen = false;
    if (!Prompts().AskPeriodCharged("Periode", Translate(Caption()), from, to, withOpen)) {
        // On cancelling, the method returns before any setter runs, so the former period and flag
        // stay as they were.
        CancelReport();
        return;
    }
    SetPeriod(from, to);
    // Writes into the same object the constructor registered as varOffeneRechnungen; this is how
    // the answer reaches the view's filter without the layout being rebuilt.
    offeneRechnungen_->SetAsBoolean(withOpen);
}

// ------------------------------------------------------------- advances

std::unique_ptr<TReportLayout> ProjVorschuesseLayout() {
    TLayoutBuilder b("RBPROJVORSCHUESSE");
    // The part of an advance already set against invoices that are not yet charged. It is taken
    // off the open gross amount: with 1000 open and 300 on an uncharged invoice, 700 is shown. The
    // path starts at an advance, so on a project it has to follow "vorschuesse.".
    const std::string pending = "rechnungvorschusslink.rechnungen->select(not verrechnet).vorschusseffektivmitmwst->sum";
    // A project needs only one advance to be listed, whether or not anything of it is still open;
    // neither this view nor the next filters by date or open amount.
    b.View("Projekt", "Eintraege", "", std::string(kProjects) + "->select(vorschuesse->size>0)->orderby(code)");
    b.View("Vorschuss", "", "Projekt", "vorschuesse");
    b.View("VorschuessAufRechnung", "", "Vorschuss", "rechnungvorschusslink");
    b.Field("Projekt", "projektcode", "code.asString");
    // Applies the calculation of the single advance to all advances of the project, so this figure
    // matches the sum of their open amounts. The next total but one does the same over
    // varProjektList.
    b.Field("Projekt", "prBruttobetragoffen", "vorschuesse.bruttobetragoffen->sum - (self.vorschuesse." + pending + ")");
    b.Field("Projekt", "projektzeile", "'Betrag offen ' + code");
    b.Field("Projekt", "BruttoBetragOffenTotal",
            "varProjektList.vorschuesse.bruttobetragoffen->sum - (varProjektList.vorschuesse." + pending + ")");
    b.Field("Vorschuss", "datum", "datum.asString");
    b.Field("Vorschuss", "bezeichnung", "bezeichnung.asString");
    b.Field("Vorschuss", "mwst", "mwstsatz");
    b.Field("Vorschuss", "bruttobetrag");
    b.Field("Vorschuss", "nettobetrag");
    b.Field("Vorschuss", "bruttoBetragOffen", "bruttobetragOffen - (" + pending + ")");
    b.Field("Vorschuss", "rechnummer", "vorschussRechnung.nummer");
    b.Field("VorschuessAufRechnung", "betragNetto");
    b.Field("VorschuessAufRechnung", "betragBrutto");
    b.Field("VorschuessAufRechnung", "rechdatum", "rechnungen.datum");
    b.Field("VorschuessAufRechnung", "rechnummer", "rechnungen.nummer");
    b.Field("VorschuessAufRechnung", "rechverrechnet", "rechnungen.verrechnet");

    b.Title("Vorschüsse", 14);
    TReportBand& head = b.PageHeader(8);
    // Header and rows take their positions from these constants, which keeps the columns aligned.
    // Gross, deduction and open amounts all end at 124 + 20 = 144; the grand total starts 10
    // further left and is 10 wider, so it ends there too.
    const double xDatum = 22, xText = 42, xNetto = 84, xSatz = 106, xBrutto = 124, xVerr = 146, xRech = 163;
    b.Caption(head, "Projekt:", At(0, 1, 22, TLabelAlign::Left, true));
    b.Caption(head, "Datum:", At(xDatum, 1, 19, TLabelAlign::Left, true));
    b.Caption(head, "Bezeichnung:", At(xText, 1, 40, TLabelAlign::Left, true));
    b.Caption(head, "Betrag:", Right(xNetto, 1, 20, true));
    b.Caption(head, "MWSt-Satz:", Right(xSatz, 1, 18, true));
    b.Caption(head, "Brutto:", Right(xBrutto, 1, 20, true));
    b.Caption(head, "Verrechnet:", At(xVerr, 1, 17, TLabelAlign::Left, true));
    b.Caption(head, "Rechnung:", At(xRech, 1, 17, TLabelAlign::Left, true));
    b.Rule(head, 0, 6.5, b.Width());

    TReportBand& project = b.Detail("Projekt", "Projekt", 6);
    b.Value(project, "Projekt", "projektcode", At(0, 1, 40, TLabelAlign::Left, true, 9));
    TReportBand& advance = b.SubDetail(project, "Vorschuss", "Vorschuss", 5);
    b.Value(advance, "Vorschuss", "datum", At(xDatum, 0, 19));
    b.Value(advance, "Vorschuss", "bezeichnung", At(xText, 0, 40));
    b.Value(advance, "Vorschuss", "nettobetrag", Right(xNetto, 0, 20), kAmount);
    b.Value(advance, "Vorschuss", "mwst", Right(xSatz, 0, 18), kPercent);
    b.Value(advance, "Vorschuss", "bruttobetrag", Right(xBrutto, 0, 20), kAmount);
    // The deductions hang below their advance, making a third level under the project. Their
    // amounts print with a minus from the format, as they reduce the gross amount above them.
    TReportBand& deduction = b.SubDetail(advance, "Abzug", "VorschuessAufRechnung", 4.5);
    TReportBand& deductionHead = b.Header(deduction, 5);
    b.Caption(deductionHead, "Abzüge auf Rechnungen", At(xText, 0.5, 50, TLabelAlign::Left, false, 8)).Style.Bold = true;
    b.Value(deduction, "VorschuessAufRechnung", "rechdatum", At(xDatum, 0, 19));
    b.Value(deduction, "VorschuessAufRechnung", "betragBrutto", Right(xBrutto, 0, 20), "-#,0.00");
    b.Value(deduction, "VorschuessAufRechnung", "rechverrechnet", At(xVerr, 0, 16), "Ja;Nein");
    b.Value(deduction, "VorschuessAufRechnung", "rechnummer", At(xRech, 0, 14)).Name = "AbzugRechnung";
    // What stays open of the advance.
    TReportBand& open = b.SubDetail(advance, "VorschussOffen", "", 6);
    // Without a view, the expression self gives the band one row for each advance, placed after
    // its deductions. For the same reason its values are printed through FieldExpression instead
    // of being read from a row of its own.
    open.Expression = "self";
    b.Rule(open, xBrutto, 0.5, 20);
    b.Caption(open, "Betrag offen: ", At(xText, 1, 50, TLabelAlign::Left, true));
    b.Expression(open, "VorschussBetragOffen", b.FieldExpression("Vorschuss", "bruttoBetragOffen"),
                 Right(xBrutto, 1, 20, true), kAmount);
    b.Expression(open, "VorschussRechnung", b.FieldExpression("Vorschuss", "rechnummer"), At(xRech, 1, 14));
    TReportBand& projectOpen = b.SubDetail(project, "ProjektOffen", "", 8);
    // The same device one level up: a single closing line for each project, after all its
    // advances.
    projectOpen.Expression = "self";
    b.Rule(projectOpen, 0, 1, b.Width());
    b.Expression(projectOpen, "projektzeile", b.FieldExpression("Projekt", "projektzeile"),
                 At(0, 2, 80, TLabelAlign::Left, true));
    b.Expression(projectOpen, "prBruttobetragoffen", b.FieldExpression("Projekt", "prBruttobetragoffen"),
                 Right(xBrutto, 2, 20, true), kAmount);
    TReportBand& summary = b.Summary(10);
    b.Rule(summary, 0, 1, b.Width());
    b.Rule(summary, 0, 1.6, b.Width());
    b.Caption(summary, "Betrag offen Total", At(0, 3, 80, TLabelAlign::Left, true, 9));
    // Over all listed projects, whatever the root.
    b.Expression(summary, "BruttoBetragOffenTotal", b.FieldExpression("Projekt", "BruttoBetragOffenTotal"),
                 Right(xBrutto - 10, 3, 30, true), kAmount);
    b.PageFooter();
    return b.Take();
}

TrbProjVorschuesse::TrbProjVorschuesse() { SetReport(ProjVorschuesseLayout()); }

namespace {
// The variable exists only so that its initialiser runs and registers the reports. Within one
// source file such initialisers run in order of definition, so the expression strings at the top
// are ready by then. A new report class of this file needs an entry here.
const bool designable = AddDesignableReports([] {
    return std::vector{
        Designable<TrbFaktVorschlag>(),
        Designable<TrbProjRekapBuchungen>(),
        Designable<TrbProjVorschuesse>(),
    };
});
}  // namespace

}  // namespace kalmor
