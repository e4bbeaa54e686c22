/*
 * Builds the layouts of four lists that go with an invoice: its services by phase, its services by
 * employee, its outlays and its expenses. Frame comes first in each builder: it sets the page,
 * adds the view "Liste" of the invoices and answers the band of one invoice. The builder then adds
 * views that hang on "Liste" and walks them inside that band, with column heads, groups and
 * totals. Totals refer to labels by name, some of them labels of no size that print nothing. The
 * form constructors at the end pass the finished layouts to SetReport, and a static initializer
 * registers the forms.
 */
#include "reports/invoicing/DesignableInvoiceLists.h"

#include <string>
#include <vector>

#include "reports/engine/LayoutBlocks.h"
#include "reports/forms/DesignableLayoutParts.h"
#include "reports/forms/DesignableReports.h"

namespace kalmor {

namespace {

using namespace layout;

// The usable width: with the margins of 15 that Frame sets on both sides it makes 210, the width
// of an A4 sheet in millimetres. The last column of each list ends here, as 164 + 16 or 163 + 17.
constexpr double kWidth = 180;

// One column head. The caption is also part of the label's name, and Heads compares it to find the
// fee column, so changing its text changes more than what is printed.
struct Column {
    const char* Caption;
    double X, Width;
    TLabelAlign Align;
};

// The heads of the columns at y in the band, under a rule; with a field,
// the heads but the fee's show only when it says so.
void Heads(TReportBand& band, const std::string& prefix, const std::vector<Column>& columns, double y,
           const std::string& pipeline = "", const std::string& field = "") {
    // The prefix keeps the names apart when the same columns are used twice, in the page head
    // ("Seitenkopf") and in the head of the list ("Spalten").
    for (const Column& c : columns) {
        TReportLabel head = Caption(prefix + c.Caption, c.Caption, c.X, y, c.Width, c.Align, 8, true);
        // The fee's head is known by its exact caption, colon included. It stays without a
        // condition because flat phases still print amounts in that column when the service lines
        // are left out.
        if (!field.empty() && std::string(c.Caption) != "Honorar:") head = When(head, pipeline, field);
        band.Add(head);
    }
    // With y = 1, as the callers pass it, the rule lies at 6, inside the head bands of height 8.
    band.Add(Rule(0, y + 5, kWidth));
}

// Chooses the names and wording of the period fields in Frame: the services use "VonDatumEvBis"
// and "BisPrintFlag", the entries (outlays and expenses) "VonDatum".
enum class PeriodKind { Services, Entries };

// The list's frame: the invoices of the root, one per page with the list's
// title, project, subject, number and period; the page foot with the
// invoice date and the page number. Answers the band of an invoice.
TReportBand& Frame(TReportLayout& l, const std::string& name, const std::string& title, PeriodKind kind,
                   std::vector<std::pair<const char*, const char*>> moreFields) {
    // The band answered at the end is the one AddDetail made in l, not a copy, so what the callers
    // add to it becomes part of the layout.
    l.Name = name;
    l.Page.Left = l.Page.Right = 15;
    l.FirstPageHeader = false;
    TReportDataView liste;
    if (kind == PeriodKind::Services) {
        // The first date place takes the start date, or the end date when there is no start. With
        // both dates it reads "Von:" and the start, and BisPrintFlag is 1 for the second pair.
        // With an end date alone it reads "Bis:" and that date, and the flag is 0, so the date is
        // not printed twice. With neither, the texts are empty.
        liste = DataView(
            "Liste", "Eintraege", "", "self",
            {{"Rechnungsnummer", "nummer"},
             {"Projektnamen", "projekt.beschrieb"},
             {"Projektbetreff", "projekt.betreffend"},
             {"VonDatumEvBis",
              "if von.asstring<>'' then von.asstring else if bis.asstring<>'' then bis.asstring else ''endif endif"},
             {"BisDatum", "bis.asstring"},
             {"VonText", "if von.asstring<>'' then 'Von:' else if bis.asstring<>'' then 'Bis:' else '' endif endif"},
             {"BisPrintFlag", "if bis.asstring='' then 0 else if von.asstring='' then 0 else 1 endif endif"},
             {"datum", "datum"}});
    } else {
        // The entries' counterpart, where "VonDatum" plays the part of "VonDatumEvBis". The
        // conditions further down name these fields by text, so a field renamed here must be
        // renamed there too.
        liste = DataView(
            "Liste", "Eintraege", "", "self",
            {{"projekt.beschrieb", ""},
             {"projekt.betreffend", ""},
             {"nummer", ""},
             {"datum", ""},
             {"VonDatum",
              "if von.asstring<>'' then von.asstring else if bis.asstring<>'' then bis.asstring else '' endif endif"},
             {"VonText", "if von.asstring<>'' then 'von:' else if bis.asstring<>'' then 'bis:' else '' endif endif"},
             {"BisDatum", "if von.asstring<>'' then bis.asstring else '' endif"},
             {"BisText",
              "if (von.asstring<>'') and (bis.asstring<>'') then 'bis:' else if bis.asstring<>'' then 'bis:' else '' "
              "endif endif"}});
    }
    // The extra fields carry flags of the single list, such as "HasNoPauschalphasen", for
    // conditions on "Liste". They must be added before the next line, which puts a copy of the
    // view into the layout; later changes to the local one would be lost.
    for (const auto& [field, expression] : moreFields) liste.Fields.push_back({field, expression});
    l.DataViews.push_back(liste);

    // An empty title keeps the page head off the first page, where the
    // list's own heads stand.
    l.Title = MakeBand("Titel", TBandKind::Title, 0);
    TReportBand& detail = l.AddDetail("Liste", "");
    detail.PipelineName = "Liste";
    // Room for the title at 0, three lines from 10 on and the period at 25, in steps of 5: the
    // last line ends at 30, which leaves 2 to spare.
    detail.Height = 32;
    PagePerElement(detail);
    detail.Add(Caption("Titel", title, 0, 0, kWidth, TLabelAlign::Left, 14, true));
    const struct {
        const char* caption;
        const char* expression;
    } lines[] = {{"Projekt:", "projekt.beschrieb"}, {"Betreffend:", "projekt.betreffend"}, {"Rechnungsnummer:", "nummer"}};
    double y = 10;
    // After the three rounds y has gone from 10 to 25, where the period goes. A further line here
    // moves the period down and needs a greater band height.
    for (const auto& line : lines) {
        detail.Add(Caption(std::string("Kopf") + line.caption, line.caption, 0, y, 32, TLabelAlign::Left, 9, true));
        detail.Add(Value(std::string("Wert") + line.caption, line.expression, 32, y, kWidth - 32));
        y += 5;
    }
    // The period, when the invoice has dates.
    const std::string shown = kind == PeriodKind::Services ? "VonDatumEvBis" : "VonDatum";
    // The same choice as in the view's field: the label prints this expression, while the field
    // named by "shown" serves as its condition.
    const char* const from =
        "if von.asstring<>'' then von.asstring else if bis.asstring<>'' then bis.asstring else '' endif endif";
    // The condition is the date text itself: it is empty when the invoice has neither a start nor
    // an end date, and the caption then stays away with the values.
    detail.Add(When(Caption("KopfPeriode", "Rechnungsperiode:", 0, y, 32, TLabelAlign::Left, 9, true), "Liste", shown));
    if (kind == PeriodKind::Services) {
        detail.Add(When(Value("VonText", "if von.asstring<>'' then 'Von:' else if bis.asstring<>'' then 'Bis:' else '' endif endif",
                              32, y, 10),
                        "Liste", shown));
        detail.Add(When(Value("VonDatumEvBis", from, 42, y, 22), "Liste", shown));
        // The second pair needs both dates, since an end date without a start already stands in
        // the first place at 42.
        detail.Add(When(Caption("BisText", "Bis:", 66, y, 10), "Liste", "BisPrintFlag"));
        detail.Add(When(Value("BisDatum", "bis.asstring", 76, y, 22), "Liste", "BisPrintFlag"));
    } else {
        detail.Add(When(Value("VonText", "if von.asstring<>'' then 'von:' else if bis.asstring<>'' then 'bis:' else '' endif endif",
                              32, y, 10),
                        "Liste", shown));
        detail.Add(When(Value("VonDatum", from, 42, y, 22), "Liste", shown));
        detail.Add(When(Value("BisText",
                              "if (von.asstring<>'') and (bis.asstring<>'') then 'bis:' else if bis.asstring<>'' then "
                              "'bis:' else '' endif endif",
                              66, y, 10),
                        "Liste", shown));
        detail.Add(When(Value("BisDatum", "if von.asstring<>'' then bis.asstring else '' endif", 76, y, 22), "Liste",
                        shown));
    }

    // The foot is built apart and moved into the layout below. The local pointer is empty after
    // that move, so labels must be added before it.
    auto footer = blocks::PageFooterBand("Fuss", 8, kWidth);
    footer->Add(Caption("RechnungsdatumText", "Rechnungsdatum:", 0, 2, 28));
    // The page foot is not part of the invoice's band, so the date is reached through varListe,
    // cast to Rechnung, and not as a plain member.
    footer->Add(Value("Rechnungsdatum", "varListe->oclAsType(Rechnung).datum", 28, 2, 30, TLabelAlign::Left,
                      "dd.mm.yyyy"));
    footer->Add(blocks::PageOfPagesLabel("", blocks::Place(kWidth - 60, 2, 60, kLine, 9, false, TLabelAlign::Right)));
    l.PageFooter = std::move(footer);
    return detail;
}

// The page head of the following pages repeats the columns.
void PageHeads(TReportLayout& l, const std::vector<Column>& columns, const std::string& field = "") {
    // The conditions are always looked up in "Liste", so a field passed here must be one of that
    // view, usually given to Frame among the extra fields. Without a field the heads carry no
    // condition.
    l.PageHeader = MakeBand("Kopf", TBandKind::PageHeader, 8);
    Heads(*l.PageHeader, "Seitenkopf", columns, 1, "Liste", field);
}

// A label that feeds the sums of its column without printing (the entries
// of flat-rate phases, whose lines are hidden, count in the totals).
TReportLabel Source(const std::string& name, const std::string& expression) {
    // The name matters more than the place: Sum finds its source by it, as "GesamtPauschal" does
    // with "PhaseHonorar". Width and height are 0, so the label takes no room in a band of height
    // 0.
    TReportLabel l = Value(name, expression, 0, 0, 0);
    l.Style.Height = 0;
    return l;
}

}  // namespace

// ------------------------------------------------------------------ services

std::unique_ptr<TReportLayout> RechLeistListLayout() {
    // The list by phase. Services of flat-rate phases are walked as well, but show no lines: they
    // count through the hidden labels and appear as the total of their phase.
    auto l = std::make_unique<TReportLayout>();
    TReportBand& invoice = Frame(*l, "RBRECHLEISTLIST", "Leistungen", PeriodKind::Services,
                                 {{"HasNoPauschalphasen", "pauschalphasen->size = 0"}});
    // Three sets are joined: the invoice's own services, and the billed and the open ones of its
    // flat-rate phases. The test for a value or printleistungalways applies to the first set
    // alone, while hidden services (verdeckt) are dropped from the joined result. The order keeps
    // flat-rate phases apart from the others and ends with the date.
    l->DataViews.push_back(DataView(
        "Leistungen", "", "Liste",
        "leistungen->select((wertext<>0) or printleistungalways)->union(pauschalphasen->select(pauschal)."
        "verrechneteleistungen)->union(pauschalphasen->select(pauschal).offeneleistungen)->select(not "
        "verdeckt)->ordermulti('phase.pauschal;phase.beschreibung;datum')",
        {{"Phase", "phase.beschreibung"},
         {"Datum", "datum"},
         {"Bearbeiter", "bearbeiter.stringRepresentation(3)"},
         {"Tätigkeit", "textvoll"},
         {"Aufwand", "if pauschal then 0 else minutenext endif"},
         {"Phase nicht pauschal", "not phase.pauschal"},
         {"Ansatz", "ansatzext"},
         {"Honorar", "wertext"},
         {"Phasenlink", "phase->size"},
         {"PhaseCode", "phase.code"},
         {"Leistung nicht pauschal", "not pauschal"},
         {"stueckzahl", ""},
         {"printAufwand", "not (pauschal or isStueckleistung)"},
         {"printStueck", "(not pauschal) and isStueckleistung"}}));
    // The same positions are written out again in the labels of the line and of the totals below.
    // A column moved or widened here must be changed there too, or heads and figures no longer
    // line up.
    const std::vector<Column> columns = {{"Datum:", 0, 18, TLabelAlign::Left},    {"Bearbeiter:", 20, 28, TLabelAlign::Left},
                                         {"Text:", 50, 76, TLabelAlign::Left},    {"Aufwand:", 128, 16, TLabelAlign::Right},
                                         {"Ansatz:", 146, 16, TLabelAlign::Right}, {"Honorar:", 164, 16, TLabelAlign::Right}};
    PageHeads(*l, columns);
    // The walked band has height 0: the visible line is the region "Zeile" inside it. A service
    // whose region is left out thus leaves no gap but still reaches the sums.
    TReportBand& services = Walk(invoice, "Leistungen", "Leistungen", 0);
    services.Header = MakeBand("LeistungenKopf", TBandKind::Header, 8);
    services.Header->KeepTogether = true;
    Heads(*services.Header, "Spalten", columns, 1);
    // The fee is summed for every service walked, those of flat-rate phases included. The time is
    // treated differently: 90 minutes in an ordinary phase count as 90, or as 0 if the service
    // itself is flat, while in a flat-rate phase reject leaves an empty collection and first
    // yields no value.
    services.Add(Source("Honorar", "wertext"));
    // The time of a flat-rate phase is no part of its total: nothing to sum.
    services.Add(Source("Aufwand", "self->reject(phase.pauschal)->collect(if pauschal then 0 else minutenext endif)->first"));
    TReportGroup& phase = services.Groups.emplace_back();
    phase.Name = "PhaseCode";
    phase.Expression = "phase.code";
    phase.Header = MakeBand("PhaseKopf", TBandKind::GroupHeader, 7);
    phase.Header->KeepTogether = true;
    // "Phasenlink" is the number of phases linked to the service. It is 0 for a service without a
    // phase, and the head then prints no phase name.
    phase.Header->Add(When(Value("Phase", "phase.beschreibung", 0, 2, kWidth, TLabelAlign::Left, "", 9, true),
                           "Leistungen", "Phasenlink"));
    phase.Footer = MakeBand("PhaseFuss", TBandKind::GroupFooter, 7);
    phase.Footer->Add(Rule(128, 0.5, kWidth - 128));
    // The word is empty for services without a phase, so their footer shows the sums without
    // claiming to be the total of a phase.
    phase.Footer->Add(Value("PhaseTotalText", "if phase->size > 0 then 'Total' else '' endif", 50, 1, 20,
                            TLabelAlign::Left, "", 9, true));
    phase.Footer->Add(Value("PhaseTotalName", "phase.beschreibung", 62, 1, 64, TLabelAlign::Left, "", 9, true));
    phase.Footer->Add(Sum("PhaseAufwand", "Aufwand", 128, 1, 16, "hn"));
    phase.Footer->Add(Sum("PhaseHonorar", "Honorar", 164, 1, 16));
    // The line of a service outside flat-rate phases.
    TReportBand& line = Region(services, "Zeile", "not phase.pauschal", kLine);
    line.Add(Value("Datum", "datum", 0, 0, 18, TLabelAlign::Left, "dd.mm.yyyy", 8));
    // Representation 3 is the form of the employee that the view's field "Bearbeiter" also asks
    // for with stringRepresentation(3); keep the two alike.
    TReportLabel who = Value("Bearbeiter", "bearbeiter", 20, 0, 28, TLabelAlign::Left, "", 8);
    who.Representation = 3;
    line.Add(who);
    line.Add(Value("Tätigkeit", "textvoll", 50, 0, 76, TLabelAlign::Left, "", 8));
    // Time and number of pieces share the place at 128. Their flags exclude each other: an
    // ordinary service shows its time, a service by the piece its number, and a flat service
    // neither.
    line.Add(When(Value("AufwandZeile", "minutenext", 128, 0, 16, TLabelAlign::Right, "hn", 8), "Leistungen",
                  "printAufwand"));
    line.Add(When(Value("Stueck", "stueckzahl", 128, 0, 16, TLabelAlign::Right, "", 8), "Leistungen", "printStueck"));
    // A flat service has no rate to show, so the column stays empty; its fee in the next column
    // prints without a condition.
    line.Add(When(Value("Ansatz", "ansatzext", 146, 0, 16, TLabelAlign::Right, kAmount, 8), "Leistungen",
                  "Leistung nicht pauschal"));
    line.Add(Value("HonorarZeile", "wertext", 164, 0, 16, TLabelAlign::Right, kAmount, 8));
    services.Footer = MakeBand("LeistungenSumme", TBandKind::Footer, 9);
    services.Footer->Add(Rule(0, 1, kWidth));
    services.Footer->Add(Caption("Gesamttotal", "Gesamttotal:", 0, 2.5, 40, TLabelAlign::Left, 10, true));
    // The total time prints only for an invoice without flat-rate phases, because the time of such
    // phases is kept out of the sum and the figure would not cover the whole list.
    services.Footer->Add(When(Sum("GesamtAufwand", "Aufwand", 128, 2.5, 16, "hn", false), "Liste", "HasNoPauschalphasen"));
    // The sums over the whole list pass false as their last argument, while those in the group
    // footers leave it at its default. Keep that difference when adding totals.
    services.Footer->Add(Sum("GesamtHonorar", "Honorar", 164, 2.5, 16, kAmount, false));
    return l;
}

// The list by employee, in three blocks that depend on the phases: the services grouped by
// employee, the flat-rate phases with one amount each, and a common total when the invoice has
// both kinds of phases.
std::unique_ptr<TReportLayout> RechLeistListBearbLayout() {
    auto l = std::make_unique<TReportLayout>();
    // True unless every phase is flat. With 1 flat phase of 3 the sizes differ and it holds; with
    // 3 of 3 it fails. Without phases both sizes are 0 and the first part fails, which is why the
    // second part is needed.
    const char* notOnlyFlat =
        "((phasenaufrechnung.list.oclAsType(Projektphase)->select(pauschal)->size<>phasenaufrechnung.list->size)) or "
        "(phasenaufrechnung.list->size=0)";
    // True only when both kinds occur. With 1 flat phase of 3 the sizes 1 and 2 both differ from
    // 3. With 3 flat phases the first part fails, with none the second, and without phases 0
    // equals 0 in both.
    const char* mixed =
        "(phasenaufrechnung.list.oclAsType(Projektphase)->select(pauschal)->size<>phasenaufrechnung.list->size) and "
        "(phasenaufrechnung.list.oclAsType(Projektphase)->select( not pauschal)->size<>phasenaufrechnung.list->size)";
    // Both conditions are passed on as fields, for labels that test a field of "Liste", and are
    // used again as expressions for the regions below. Sharing one string keeps the heads and the
    // blocks in step.
    TReportBand& invoice = Frame(
        *l, "RBRECHLEISTLISTBEARB", "Leistungen nach Bearbeiter", PeriodKind::Services,
        {{"NichtPauschal",
          "(not pauschal) and (leistungen->select(pauschal)->size=0) and (pauschalphasen->select(pauschal)->size=0)"},
         {"NichtNurPauschalphasen", notOnlyFlat},
         {"Total Honorar", "leistwertext"},
         {"PhasenGemischt", mixed}});
    // No services are joined in from flat-rate phases here; those phases are reported from the
    // next view. Sorting by name and then by the employee keeps two people of the same name apart,
    // so that the dates do not mix their services and break up the groups.
    l->DataViews.push_back(DataView(
        "Leistungen", "", "Liste",
        "leistungen->select((wertext<>0) or printleistungalways)->select(not verdeckt)->ordermulti('bearbeiter.name; "
        "bearbeiter;datum')",
        {{"Phase", "phase.beschreibung"},
         {"Datum", "datum"},
         {"Bearbeiter", "bearbeiter->stringrepresentation(3)"},
         {"Tätigkeit", "textvoll"},
         {"Aufwand", "minutenext"},
         {"NichtPauschal", "not pauschal"},
         {"Ansatz", "ansatzext"},
         {"Honorar", "wertext"},
         {"Phasenlink", "phase->size"},
         {"BearbeiterId", "bearbeiter.kernid"},
         {"printAufwand", "not (pauschal or isStueckleistung)"},
         {"printStueck", "(not pauschal) and isStueckLeistung"},
         {"stueckzahl", ""},
         {"PauschalLeistung", "(pauschal and (not phase.pauschal)) or (not pauschal)"}}));
    // One element for each flat-rate phase, with the phase's total for services, not the single
    // services behind it.
    l->DataViews.push_back(DataView("Pauschalphasen", "", "Liste", "pauschalphasen->select(pauschal)",
                                    {{"Honorar", "phasentotal.totalWertExtLeist"},
                                     {"code", ""},
                                     {"beschreibung", ""},
                                     {"kernID", ""},
                                     {"pauschal", ""}}));
    // There is no column for the employee, who stands in the group head, so the text runs from 20
    // to 126.
    const std::vector<Column> columns = {{"Datum:", 0, 18, TLabelAlign::Left},     {"Tätigkeit:", 20, 106, TLabelAlign::Left},
                                         {"Aufwand:", 128, 16, TLabelAlign::Right}, {"Ansatz:", 146, 16, TLabelAlign::Right},
                                         {"Honorar:", 164, 16, TLabelAlign::Right}};
    // On an invoice with nothing but flat phases the page head keeps only "Honorar:", which still
    // fits the phase amounts at 164.
    PageHeads(*l, columns, "NichtNurPauschalphasen");
    // The region wraps the whole walk, so its head, groups and grand total depend on the condition
    // together, not just the lines.
    TReportBand& region = Region(invoice, "Leistungen", notOnlyFlat, 0);
    TReportBand& services = Walk(region, "LeistungenNachBearbeiter", "Leistungen", kLine);
    services.Header = MakeBand("LeistungenKopf", TBandKind::Header, 8);
    services.Header->KeepTogether = true;
    Heads(*services.Header, "Spalten", columns, 1);
    TReportGroup& employee = services.Groups.emplace_back();
    employee.Name = "BearbeiterId";
    // Groups by the employee object, in line with the second sort key; grouping by name would
    // merge people of the same name.
    employee.Expression = "bearbeiter";
    employee.Header = MakeBand("BearbeiterKopf", TBandKind::GroupHeader, 7);
    employee.Header->KeepTogether = true;
    TReportLabel who = Value("Bearbeiter", "bearbeiter", 0, 2, kWidth, TLabelAlign::Left, "", 9, true);
    who.Representation = 3;
    employee.Header->Add(who);
    employee.Footer = MakeBand("BearbeiterFuss", TBandKind::GroupFooter, 7);
    employee.Footer->Add(Rule(128, 0.5, kWidth - 128));
    employee.Footer->Add(Caption("BearbeiterTotalText", "Total", 20, 1, 12, TLabelAlign::Left, 9, true));
    TReportLabel whoTotal = Value("BearbeiterTotal", "bearbeiter", 32, 1, 90, TLabelAlign::Left, "", 9, true);
    whoTotal.Representation = 3;
    employee.Footer->Add(whoTotal);
    employee.Footer->Add(Sum("BearbeiterAufwand", "Aufwand", 128, 1, 16, "hn"));
    employee.Footer->Add(Sum("BearbeiterHonorar", "Honorar", 164, 1, 16));
    // These lines print for every service walked, so no hidden sources are needed: the sums below
    // refer to the printed labels "Aufwand" and "Honorar" by name, and renaming either label cuts
    // off its totals.
    services.Add(Value("Datum", "datum", 0, 0, 18, TLabelAlign::Left, "dd.mm.yyyy", 8));
    services.Add(Value("Tätigkeit", "textvoll", 20, 0, 106, TLabelAlign::Left, "", 8));
    services.Add(When(Value("Aufwand", "minutenext", 128, 0, 16, TLabelAlign::Right, "hn", 8), "Leistungen", "printAufwand"));
    services.Add(When(Value("Ansatz", "ansatzext", 146, 0, 16, TLabelAlign::Right, kAmount, 8), "Leistungen", "NichtPauschal"));
    // The fee is left out in one case only, a flat service within a flat phase, whose amount
    // belongs to the phase. A flat service in an ordinary phase keeps its own.
    services.Add(When(Value("Honorar", "wertext", 164, 0, 16, TLabelAlign::Right, kAmount, 8), "Leistungen",
                      "PauschalLeistung"));
    services.Footer = MakeBand("LeistungenSumme", TBandKind::Footer, 9);
    services.Footer->Add(Rule(0, 1, kWidth));
    services.Footer->Add(Caption("Gesamttotal", "Gesamttotal:", 0, 2.5, 40, TLabelAlign::Left, 10, true));
    services.Footer->Add(Sum("GesamtAufwand", "Aufwand", 128, 2.5, 16, "hn", false));
    services.Footer->Add(Sum("GesamtHonorar", "Honorar", 164, 2.5, 16, kAmount, false));

    // The band has height 0 and shows nothing itself: the name of a phase stands in the group
    // head, its amount in the group foot.
    TReportBand& flat = Walk(invoice, "Pauschalphasen", "Pauschalphasen", 0);
    flat.Header = MakeBand("PauschalphasenKopf", TBandKind::Header, 9);
    flat.Header->KeepTogether = true;
    flat.Header->Add(Caption("PauschalphasenTitel", "Pauschale Phasen", 0, 3, 60, TLabelAlign::Left, 10, true));
    flat.Add(Source("PhaseHonorar", "phasentotal.totalWertExtLeist"));
    TReportGroup& phase = flat.Groups.emplace_back();
    phase.Name = "kernID";
    // Grouping by the element itself gives every phase its own group. That is why the foot can
    // print the phase's amount directly instead of summing.
    phase.Expression = "self";
    phase.Header = MakeBand("PauschalphaseKopf", TBandKind::GroupHeader, 6);
    phase.Header->KeepTogether = true;
    phase.Header->Add(Value("beschreibung", "beschreibung", 0, 1, 120, TLabelAlign::Left, "", 9, true));
    phase.Footer = MakeBand("PauschalphaseFuss", TBandKind::GroupFooter, 6);
    phase.Footer->Add(Caption("PauschalphaseTotalText", "Total", 20, 0.5, 12, TLabelAlign::Left, 9, true));
    phase.Footer->Add(Value("PauschalphaseTotalName", "beschreibung", 32, 0.5, 90, TLabelAlign::Left, "", 9, true));
    phase.Footer->Add(Amount("PauschalphaseHonorar", "phasentotal.totalWertExtLeist", 164, 0.5, 16, true));
    flat.Footer = MakeBand("PauschalphasenSumme", TBandKind::Footer, 9);
    flat.Footer->Add(Rule(0, 1, kWidth));
    flat.Footer->Add(Caption("GesamttotalPauschal", "Gesamttotal pauschale Phasen:", 0, 2.5, 80, TLabelAlign::Left, 10, true));
    flat.Footer->Add(Sum("GesamtPauschal", "PhaseHonorar", 164, 2.5, 16, kAmount, false));

    // Printed only for mixed invoices, where the two totals above each cover one part. The amount
    // is read from the invoice (leistwertext), not added up from those two sums.
    TReportBand& both = Region(invoice, "PhasenGemischt", mixed, 9);
    both.Add(Rule(0, 1, kWidth));
    both.Add(Caption("GesamttotalGemischt", "Gesamttotal:", 0, 2.5, 40, TLabelAlign::Left, 10, true));
    both.Add(Amount("TotalHonorar", "leistwertext", 164, 2.5, 16, true));
    return l;
}

// ------------------------------------------------------- outlays and expenses

namespace {

// Shared by outlays and expenses, which have the same frame, grouping and totals. Outlays show net
// amount, VAT rate, VAT amount and gross; expenses show quantity, unit price and value.
std::unique_ptr<TReportLayout> EntryListLayout(bool outlays) {
    auto l = std::make_unique<TReportLayout>();
    // This text is the name of the view, of the walk and of the pipeline in the conditions, as
    // well as the start of two band names. It must equal the name given to DataView below.
    const std::string pipeline = outlays ? "Auslagen" : "Spesen";
    const char* flatMember = outlays ? "pauschalAuslagen" : "pauschalSpesen";
    // Only the chosen call of Frame runs, so the layout gets one frame. Both calls answer a
    // reference, so the result is still the band inside the layout.
    TReportBand& invoice =
        outlays ? Frame(*l, "RBRECHAUSLAGENLIST", "Auslagen", PeriodKind::Entries,
                        {{"auslagenext", ""},
                         {"auslagenmwst", ""},
                         {"auslagenextmitmwst", ""},
                         {"NichtNurPauschalphasen",
                          "pauschalphasen->select(pauschalAuslagen)->size<>phasenaufrechnung.list->size"}})
                : Frame(*l, "RBRECHSPESENLIST", "Spesen", PeriodKind::Entries,
                        {{"spesenext", ""},
                         {"spesenmwst", ""},
                         {"spesenextmitmwst", ""},
                         {"HasNoPauschalphasen", "pauschalphasen->select(pauschalSpesen)->size=0"}});
    if (outlays) {
        // Adds the open and the billed outlays of phases with flat outlays to those of the
        // invoice. The two kinds are different classes, so the employee is read after a cast to
        // the class the entry really has. The order by phase code matches the group below.
        l->DataViews.push_back(DataView(
            "Auslagen", "", "Liste",
            "auslagen->union(pauschalphasen->select(pauschalAuslagen).offeneauslagen)->union(pauschalphasen->select("
            "pauschalAuslagen).verrechneteAuslagen)->ordermulti('phase.code;datum')",
            {{"datum", ""},
             {"bearbeiter",
              "if oclIsTypeOf(OffeneAuslage) then oclAsType(OffeneAuslage).bearbeiter.stringrepresentation(3) else "
              "oclAsType(VerrechneteAuslage).bearbeiter.stringrepresentation(3) endif"},
             {"text", "if typtext <> '' then typtext + ', ' + text else text endif"},
             {"wertext", ""},
             {"mwstbetrag", ""},
             {"mwstsatz", ""},
             {"wertbrutto", "wertext+mwstbetrag"},
             {"rechnung", ""},
             {"Phasencode", "phase.code"},
             {"Phasenlink", "phase->size"},
             {"Phase nicht pauschal", "not phase.pauschalAuslagen"}}));
    } else {
        // Expenses without a value are dropped from the invoice's own set only; those joined in
        // from phases with flat expenses come in at any value.
        l->DataViews.push_back(DataView(
            "Spesen", "", "Liste",
            "spesen->select(wertext<>0)->union(pauschalphasen->select(pauschalSpesen).offeneSpesen)->union("
            "pauschalphasen->select(pauschalSpesen).verrechneteSpesen)->ordermulti('phase.code;datum')",
            {{"datum", ""},
             {"bearbeiter",
              "if oclIsTypeOf(OffeneSpesen) then oclAsType(OffeneSpesen).bearbeiter.stringrepresentation(3) else "
              "oclAsType(VerrechneteSpesen).bearbeiter.stringrepresentation(3) endif"},
             {"text", "if typtext <> '' then typtext + ' ' + text else text endif"},
             {"wertext", ""},
             {"mwstbetrag", ""},
             {"mwstsatz", ""},
             {"anzahl", ""},
             {"wertbrutto", "wertext+mwstbetrag"},
             {"rechnung", ""},
             {"Phasencode", "phase.code"},
             {"Phasenlink", "phase->size"},
             {"Preis", "typ.wertproeinheitext"},
             {"Phase nicht pauschal", "not phase.pauschalSpesen"},
             {"hasPreis", "margin.asstring=''"}}));
    }
    // "MWST:" stands over the rate and "-Betrag:" over the tax amount. As in the other lists, the
    // positions are repeated in the line and the totals and must be changed together.
    const std::vector<Column> columns =
        outlays ? std::vector<Column>{{"Datum:", 0, 18, TLabelAlign::Left},    {"Bearbeiter:", 20, 26, TLabelAlign::Left},
                                      {"Text:", 48, 60, TLabelAlign::Left},    {"Betrag:", 110, 17, TLabelAlign::Right},
                                      {"MWST:", 129, 14, TLabelAlign::Right},  {"-Betrag:", 145, 16, TLabelAlign::Right},
                                      {"Total:", 163, 17, TLabelAlign::Right}}
                : std::vector<Column>{{"Datum:", 0, 18, TLabelAlign::Left},    {"Bearbeiter:", 20, 26, TLabelAlign::Left},
                                      {"Text:", 48, 76, TLabelAlign::Left},    {"Menge:", 126, 16, TLabelAlign::Right},
                                      {"Preis:", 144, 17, TLabelAlign::Right}, {"Total:", 163, 17, TLabelAlign::Right}};
    PageHeads(*l, columns);
    // Height 0 once more: entries of phases with flat amounts pass through for the sums, and the
    // region "Zeile" shows the others.
    TReportBand& entries = Walk(invoice, pipeline, pipeline, 0);
    entries.Header = MakeBand(pipeline + "Kopf", TBandKind::Header, 8);
    entries.Header->KeepTogether = true;
    Heads(*entries.Header, "Spalten", columns, 1);
    // The summed columns with their left edges, used three times: for the hidden sources, the
    // phase totals and the grand totals. A column added here gets all three, but its head and its
    // line label must be added by hand.
    const std::vector<std::pair<std::string, double>> summed =
        outlays ? std::vector<std::pair<std::string, double>>{{"wertext", 110}, {"mwstbetrag", 145}, {"wertbrutto", 163}}
                : std::vector<std::pair<std::string, double>>{{"wertext", 163}};
    // The hidden label takes the field's name, which the sums refer to. The gross amount is worked
    // out instead of read: 100.00 net and 8.10 VAT give 108.10.
    for (const auto& [field, x] : summed)
        entries.Add(Source(field, field == "wertbrutto" ? "wertext+mwstbetrag" : field));
    TReportGroup& phase = entries.Groups.emplace_back();
    phase.Name = "Phasencode";
    phase.Expression = "phase.code";
    phase.Header = MakeBand("PhaseKopf", TBandKind::GroupHeader, 7);
    phase.Header->KeepTogether = true;
    // A phase without a description is shown by its code; an entry without a phase gets no text in
    // the head.
    phase.Header->Add(When(Value("Phase", "if phase.beschreibung = '' then phase.code else phase.beschreibung endif", 0, 2,
                                 kWidth, TLabelAlign::Left, "", 9, true),
                           pipeline, "Phasenlink"));
    phase.Footer = MakeBand("PhaseFuss", TBandKind::GroupFooter, 7);
    phase.Footer->Add(Rule(110, 0.5, kWidth - 110));
    phase.Footer->Add(Value("PhaseTotalText", outlays ? "if phase->size > 0 then 'Total:' else '' endif"
                                                      : "if phase->size > 0 then 'Total' else '' endif",
                            48, 1, 60, TLabelAlign::Left, "", 9, true));
    // The VAT amount at 145 is 16 wide, the others 17. The test goes by position, so moving that
    // column means changing the number here and in the grand totals.
    for (const auto& [field, x] : summed) phase.Footer->Add(Sum("Phase" + field, field, x, 1, x == 145 ? 16 : 17));
    TReportBand& line = Region(entries, "Zeile", std::string("not phase.") + flatMember, kLine);
    line.Add(Value("Datum", "datum", 0, 0, 18, TLabelAlign::Left, "dd.mm.yyyy", 8));
    // The class names differ from the pipeline for outlays: the expression needs OffeneAuslage and
    // VerrechneteAuslage, without the final n of "Auslagen". For expenses both words are the same.
    const std::string cls = outlays ? "Auslage" : "Spesen";
    line.Add(Value("Bearbeiter",
                   "if oclIsTypeOf(Offene" + cls + ") then oclAsType(Offene" + cls +
                       ").bearbeiter.asstring else oclAsType(Verrechnete" + cls + ").bearbeiter.asstring endif",
                   20, 0, 26, TLabelAlign::Left, "", 8));
    line.Add(Value("Text", outlays ? "if typtext <> '' then typtext + ', ' + text else text endif"
                                   : "if typtext <> '' then typtext + ' ' + text else text endif",
                   48, 0, outlays ? 60 : 76, TLabelAlign::Left, "", 8));
    if (outlays) {
        line.Add(Value("Betrag", "wertext", 110, 0, 17, TLabelAlign::Right, kAmount, 8));
        line.Add(Value("MWSTSatz", "mwstsatz", 129, 0, 14, TLabelAlign::Right, "0.00 %", 8));
        line.Add(Value("MWSTBetrag", "mwstbetrag", 145, 0, 16, TLabelAlign::Right, kAmount, 8));
        line.Add(Value("Brutto", "wertext+mwstbetrag", 163, 0, 17, TLabelAlign::Right, kAmount, 8));
    } else {
        // Quantity and unit price print together and only while the entry's margin is empty; an
        // entry with a margin shows its value alone.
        line.Add(When(Value("Menge", "anzahl", 126, 0, 16, TLabelAlign::Right, kAmount, 8), pipeline, "hasPreis"));
        line.Add(When(Value("Preis", "typ.wertproeinheitext", 144, 0, 17, TLabelAlign::Right, kAmount, 8), pipeline,
                      "hasPreis"));
        line.Add(Value("Wert", "wertext", 163, 0, 17, TLabelAlign::Right, kAmount, 8));
    }
    entries.Footer = MakeBand(pipeline + "Summe", TBandKind::Footer, 9);
    entries.Footer->Add(Rule(0, 1, kWidth));
    entries.Footer->Add(Caption("Gesamttotal", "Gesamttotal:", 0, 2.5, 40, TLabelAlign::Left, 10, true));
    // The same sources as for the phase totals, so the grand totals also take in entries whose
    // lines are not shown.
    for (const auto& [field, x] : summed)
        entries.Footer->Add(Sum("Gesamt" + field, field, x, 2.5, x == 145 ? 16 : 17, kAmount, false));
    return l;
}

}  // namespace

// The flag selects the kind: true for outlays, false for expenses.
std::unique_ptr<TReportLayout> RechAuslagenListLayout() { return EntryListLayout(true); }
std::unique_ptr<TReportLayout> RechSpesenListLayout() { return EntryListLayout(false); }

// Each form builds its own layout when it is made and hands it over to SetReport, so two forms of
// the same kind do not start from a shared object.
TrbRechLeistList::TrbRechLeistList() { SetReport(RechLeistListLayout()); }
TrbRechLeistListBearb::TrbRechLeistListBearb() { SetReport(RechLeistListBearbLayout()); }
TrbRechAuslagenList::TrbRechAuslagenList() { SetReport(RechAuslagenListLayout()); }
TrbRechSpesenList::TrbRechSpesenList() { SetReport(RechSpesenListLayout()); }

namespace {
// The variable exists for its initializer, which registers the forms while the program's static
// objects are set up. A new list needs an entry here as well as its form class. The vector's
// element type is deduced, so the entries must all have the same type.
const bool designable = AddDesignableReports([] {
    return std::vector{
        Designable<TrbRechLeistList>(),
        Designable<TrbRechLeistListBearb>(),
        Designable<TrbRechAuslagenList>(),
        Designable<TrbRechSpesenList>(),
    };
});
}  // namespace

}  // namespace kalmor
