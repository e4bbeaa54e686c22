/*
 * Builds the layouts of four project reports in code: the evaluation of projects, their budgets, a
 * sheet per project and an overview of phases by date. Each builder first declares data views,
 * which are named fields with their expressions, and then places labels on bands tied to a view by
 * name. Totals find the labels they add up by name as well, so names have to agree between the
 * tables, the detail lines and the sums. The report constructors hand the finished layouts to
 * SetReport, and a static initialiser at the end registers the four classes as designable.
 */
#include "reports/projects/DesignableProjectReports.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/forms/DesignableReports.h"

namespace kalmor {

namespace {

using namespace layoutparts;

constexpr const char* kAmount = blocks::kSignedTwoDigitsFormat;
// Used for figures whose expressions are in minutes, such as minutenextverrechnet or
// planMinutenInt.
constexpr const char* kHours = "h:nn";
constexpr const char* kPercent = "0.00 %";

// The period of the parameters; open ends print empty.
const std::string kPeriode =
    "if varVonDatum->datetofloat > 0 then varVonDatum.asstring else '' endif + ' - ' + if varBisDatum->datetofloat < "
    "300000 then varBisDatum.asstring else '' endif";

// The margin applies to left and right, while top and bottom are fixed at 10. Data views and bands
// are left to the caller, who needs the orientation and margins set first to work out the usable
// width.
std::unique_ptr<TReportLayout> NewLayout(const std::string& name, TPageOrientation orientation, double margin) {
    auto layout = std::make_unique<TReportLayout>();
    layout->Name = name;
    layout->Page.Orientation = orientation;
    layout->Page.Left = layout->Page.Right = margin;
    layout->Page.Top = layout->Page.Bottom = 10;
    return layout;
}

// The width between the margins, on which the builders base their right-aligned columns: a page
// 297 wide with margins of 10 leaves 277.
double WidthOf(const TReportLayout& layout) { return layout.Page.PageWidth() - layout.Page.Left - layout.Page.Right; }

// The company and the title at the top of a band.
void AddTitle(TReportBand& band, const std::string& title, double width) {
    AddCompany(band, width);
    // Starts 5 below the top of the band, which leaves the strip above it to the company.
    band.Add(Caption("Titel", title, 0, 5, width, TLabelAlign::Left, 13, true));
}

// Without a master the view stands on its own. With one, as for Gegenparteien under Liste, its
// rows belong to the current element of the named view.
TReportDataView View(const std::string& name, const std::string& root, const std::string& expression,
                     std::vector<TDataViewField> fields, const std::string& master = "") {
    TReportDataView view;
    view.Name = name;
    view.Root = root;
    view.Master = master;
    view.Expression = expression;
    view.Fields = std::move(fields);
    return view;
}

// Looks a field up by name, so that a label prints the same expression the view declares. An
// unknown name gives an empty expression and no error, so a misspelt field shows only as an empty
// label. The reference points into the view, which must outlive its use.
const std::string& ExpressionOf(const TReportDataView& view, const std::string& field) {
    for (const TDataViewField& f : view.Fields)
        if (text::SameText(f.Name, field)) return f.Expression;
    // Static, so that the returned reference stays valid when no field matches.
    static const std::string none;
    return none;
}

// ------------------------------------------------------------ project evaluation

struct TFigure {
    // Serves as the field of the view, as the name of the detail label and as the name the grand
    // total adds up.
    const char* Name;        // the field
    const char* Expression;
    const char* Format;
    // Empty when the figure has no split pair, which is the case for sumWertInt alone; its split
    // totals use ProduktivErfasst and UnproduktivErfasst. Only this name is tested, so both have
    // to be filled or both left empty. View, carrier labels and sums read the names from here,
    // which keeps them in agreement.
    const char* Produktiv;   // the names of its split fields
    const char* Unproduktiv;
};

// The figures of a line in their columns.
const TFigure kFigures[] = {
    {"sumWertInt", "wertintoffen + wertintverrechnet", kAmount, "", ""},
    {"wertextoffen", "wertextoffen", kAmount, "wertextoffenProduktiv", "wertextoffenUnproduktiv"},
    {"wertextverrechnet", "wertextverrechnet", kAmount, "wertextverrechnetProduktiv", "wertextverrechentUnproduktiv"},
    {"wertintverrechnet", "wertintverrechnet", kAmount, "wertintverrechnetProduktiv", "wertintverrechnetUnproduktiv"},
    {"WertAbgeschrieben", "wertintverrechnet - wertextverrechnet", kAmount, "wertabgeschriebenProduktiv",
     "wertabgeschriebenUnproduktiv"},
    {"Stunden", "minutenintoffen + minutenIntVerrechnet", kHours, "StundenProduktiv", "StundenUnproduktiv"},
    {"StundenVerrechnet", "minutenextverrechnet", kHours, "StundenVerrechnetProduktiv", "StundenVerrechnetUnproduktiv"},
    {"Kosten", "wertkostenoffen + wertkostenverrechnet", kAmount, "KostenProduktiv", "KostenUnpdroduktiv"},
    {"DB1", "wertextverrechnet - (wertkostenoffen + wertkostenverrechnet)", kAmount, "DB1Produktiv", "DB1Unproduktiv"},
    {"KostenproverrStunde",
     "if minutenextverrechnet <> 0 then (wertKostenoffen + wertkostenverrechnet) / (minutenextverrechnet/60) else 0.00 endif",
     kAmount, "KostenproverrStundeProduktiv", "KostenproverrStundeUnproduktiv"},
    {"DB1proverrStunde",
     "if minutenextverrechnet <> 0 then (wertextverrechnet - (wertkostenoffen + wertkostenverrechnet))/(minutenextverrechnet/60) "
     "else 0.00 endif",
     kAmount, "DB1proverrStundeProduktiv", "DB1proverrStundeUnproduktiv"},
    {"KostenproStunde",
     "if (minutenintverrechnet+minutenintoffen)<>0 then (wertKostenOffen + wertKostenVerrechnet) / (minutenIntverrechnet + "
     "minutenintoffen)*60 else 0.00 endif",
     kAmount, "KostenproStundeProduktiv", "KostenproStundeUnproduktiv"},
    {"DB1proStunde",
     "if (minutenintoffen+minutenintverrechnet) <> 0 then (wertextverrechnet - (wertkostenoffen + "
     "wertkostenverrechnet))/(minutenintverrechnet + minutenintoffen)*60 else 0.00 endif",
     kAmount, "DB1proStundeProduktiv", "DB1proStundeUnproduktiv"},
    {"StundenAnteil", "if minutenintverrechnet <> 0 then minutenextverrechnet / minutenintverrechnet * 100 else 0.00 endif",
     kPercent, "StundenAnteilProduktiv", "StundenAnteilUnproduktiv"},
};

// A value of 1 marks the projects the totals call internal, whose figures go to the Unproduktiv
// fields. Every other value counts as external and goes to the Produktiv ones.
constexpr const char* kProjektTyp = "projekt.oclAsType(Projekt).projekttyp";

// Gives 0 for projects of the other kind, so that a plain sum over all lines yields the total of
// one kind. For Kosten and produktiv the result reads "if ...projekttyp <> 1 then wertkostenoffen
// + wertkostenverrechnet else 0 endif".
std::string Split(const TFigure& f, bool produktiv) {
    return std::string("if ") + kProjektTyp + (produktiv ? " <> 1" : " = 1") + " then " + f.Expression + " else 0 endif";
}

// The columns: code, five fees, two hours, costs, margin, four per hour and
// the share of hours.
struct TColumn {
    double X, Width;
};
std::vector<TColumn> EvaluationColumns() {
    std::vector<TColumn> columns;
    double x = 33;
    // One width per entry of kFigures, in the same order: the builder uses the index of a column
    // for the figure and the caption, too, so a fifteenth width would read past both tables.
    // Starting at 33, just right of the project code, the first column ends at 51, the second
    // begins at 51.5 and the last ends at 274.5.
    const double widths[] = {18, 18, 18, 18, 18, 14, 14, 18, 18, 16.5, 16.5, 16.5, 16.5, 15};
    for (double w : widths) {
        columns.push_back({x, w});
        x += w + 0.5;
    }
    return columns;
}

// The average share of hours over the lines of the project kind (all: none).
std::string AverageShare(const std::string& kind) {
    // Expects kind as a comparison with its leading blank, such as " = 1", because it is appended
    // directly to the project type. The result is the mean of the percentages per line: 60 of 120
    // minutes and a line without charged minutes give (50 + 0) / 2 = 25. The test on the size
    // keeps an empty selection from dividing by zero.
    const std::string lines = "varProjektsummenList" + (kind.empty() ? "" : "->select(" + std::string(kProjektTyp) + kind + ")");
    return "if " + lines + "->size > 0 then " + lines +
           "->collect(if minutenintverrechnet <> 0 then minutenextverrechnet / minutenintverrechnet * 100 else 0.00 "
           "endif)->sum / " + lines + "->size else 0.00 endif";
}

}  // namespace

// Prints one line per project with 14 figures, and three total lines at the end: all projects,
// internal and external ones. Since the sums work on labels, the split by kind needs hidden labels
// on the detail line.
std::unique_ptr<TReportLayout> ProjektAuswertungLayout() {
    auto layout = NewLayout("RBPROJEKTAUSWERTUNG", TPageOrientation::Landscape, 10);
    const double width = WidthOf(*layout);
    std::vector<TDataViewField> fields = {{"Code", "projekt.oclAsType(Projekt).code"},
                                          {"Beschrieb", "projekt.oclAsType(Projekt).beschrieb"}};
    for (const TFigure& f : kFigures) fields.push_back({f.Name, f.Expression});
    // These two stand in for the split pair that sumWertInt lacks in the table of figures.
    fields.push_back({"ProduktivErfasst", "if " + std::string(kProjektTyp) + " <> 1 then wertintoffen + wertintverrechnet else 0 endif"});
    fields.push_back({"UnproduktivErfasst", "if " + std::string(kProjektTyp) + " = 1 then wertintoffen + wertintverrechnet else 0 endif"});
    for (const TFigure& f : kFigures)
        if (*f.Produktiv) {
            fields.push_back({f.Produktiv, Split(f, true)});
            fields.push_back({f.Unproduktiv, Split(f, false)});
        }
    layout->DataViews.push_back(View("Projektsummen", "Eintraege",
                                     "self->oclAsType(Projekt)->groupLeistungenP(varVonDatum.asstring, varBisDatum.asstring,'PROJEKT')", fields));

    layout->Title = MakeBand("Titel", TBandKind::Title, 34);
    TReportBand& title = *layout->Title;
    AddTitle(title, "Projekt-Auswertung", width);
    title.Add(Caption("ZeitperiodeCaption", "Zeitperiode:", 0, 12, 22, TLabelAlign::Left, 9, true));
    title.Add(Value("periode", kPeriode, 22, 12, 80, TLabelAlign::Left, "", 9, true));
    const char* explanations[] = {"erfasst: Summe der erfassten internen Werte",
                                  "offen: Summe der noch offenen, externen Werte",
                                  "verrechnet: Summe der verrechneten, externen Werte",
                                  "vorgesehen: Summe der verrechneten, internen Werte",
                                  "abgeschrieben: vorgesehen - verrechnet",
                                  "Kosten: Summe Wert Kosten",
                                  "DB: Summe der verrechneten Werte - Summe der total aufgelaufenen Kosten",
                                  "pro erfasste Stunden: Kosten und DB pro erfasste Stunde"};
    // Two columns of four: i / 4 picks the column and i % 4 the row. The sixth text (i = 5) lands
    // at x = 110 and y = 18 + 3.5 = 21.5.
    for (int i = 0; i < 8; ++i)
        title.Add(Caption("Erklaerung" + std::to_string(i + 1), explanations[i], (i / 4) * 110.0, 18 + (i % 4) * 3.5, 108,
                          TLabelAlign::Left, 7));

    const std::vector<TColumn> columns = EvaluationColumns();
    layout->PageHeader = MakeBand("Kopf", TBandKind::PageHeader, 13);
    TReportBand& head = *layout->PageHeader;
    // Sets a heading centred over the columns first to last, both included, with a rule 1 shorter
    // on either side. For Honorar (0 to 4) that is x = 33 and a width of 107 + 18 - 33 = 92, with
    // the rule from 34 to 124.
    const auto span = [&](const std::string& name, const std::string& caption, size_t first, size_t last) {
        head.Add(Caption(name, caption, columns[first].X, 0.5, columns[last].X + columns[last].Width - columns[first].X,
                         TLabelAlign::Center, 7.5, true));
        head.Add(Rule(columns[first].X + 1, 4.3, columns[last].X + columns[last].Width - columns[first].X - 2));
    };
    // The five spans cover the columns 0 to 13 without gap or overlap; a column added or moved
    // changes the indexes here.
    span("Honorar", "Honorar", 0, 4);
    span("StundenKopf", "Stunden", 5, 6);
    span("KostenKopf", "Kosten", 7, 7);
    span("DBKopf", "DB", 8, 8);
    span("Kennzahlen", "Kennzahlen", 9, 13);
    head.Add(Caption("ProjektKopf", "Projekt", 0, 4.8, 32, TLabelAlign::Left, 7, true));
    // One pair per column, for an upper and a lower line. Empty texts add no label, so the columns
    // for costs and margin show only their group heading. Some texts read across neighbours, as
    // "je verrechnete" and "Stunde".
    const char* captions[][2] = {{"erfasst", ""},       {"offen", ""},        {"verrechnet", ""}, {"vorgesehen", ""},
                                 {"abgeschr.", ""},     {"erfasst", ""},      {"verrechnet", ""}, {"", ""},
                                 {"", ""},              {"Kosten /", "je verrechnete"}, {"DB /", "Stunde"},
                                 {"Kosten /", "pro erfasste"}, {"DB /", "Stunde"}, {"Verr. Anteil", "an Stunden"}};
    for (size_t i = 0; i < columns.size(); ++i) {
        if (*captions[i][0])
            head.Add(Caption("Spalte" + std::to_string(i + 1), captions[i][0], columns[i].X, 4.8, columns[i].Width,
                             TLabelAlign::Right, 7));
        if (*captions[i][1])
            head.Add(Caption("Spalte" + std::to_string(i + 1) + "b", captions[i][1], columns[i].X, 8, columns[i].Width,
                             TLabelAlign::Right, 7));
    }
    head.Add(Rule(0, 12, width));

    TReportBand& line = layout->AddDetail("Projektsummen", "");
    // Ties the band to the data view of this name, which supplies its lines.
    line.PipelineName = "Projektsummen";
    line.Height = 4;
    line.Add(Value("Code", "projekt.oclAsType(Projekt).code", 0, 0, 32, TLabelAlign::Left, "", 7.5));
    for (size_t i = 0; i < columns.size(); ++i) {
        const TFigure& f = kFigures[i];
        line.Add(Value(f.Name, f.Expression, columns[i].X, 0, columns[i].Width, TLabelAlign::Right, f.Format, 7.5));
    }
    // The split figures feed the totals of internal and external projects
    // without showing.
    for (const TFigure& f : kFigures)
        if (*f.Produktiv)
            for (bool produktiv : {true, false}) {
                // Takes part in the line under the split name, which the sums below refer to. The
                // width of 0 comes from the last argument; the height is not among the arguments
                // and is set to 0 separately.
                TReportLabel& carrier = line.Add(Value(produktiv ? f.Produktiv : f.Unproduktiv, Split(f, produktiv), 0, 0, 0));
                carrier.Style.Height = 0;
            }

    layout->Summary = MakeBand("Total", TBandKind::Summary, 16);
    TReportBand& total = *layout->Summary;
    total.Add(Rule(0, 0.5, width));
    // An empty kind stands for all projects. The text is used in two ways, appended to the project
    // type in the average and compared literally with " = 1" to tell internal from external, so
    // blanks and spelling have to match in both places.
    const struct {
        const char* prefix;
        const char* caption;
        const char* kind;
        double y;
    } lines[] = {{"Total_", "Total:", "", 1.5}, {"Intern_", "- auf interne Projekte:", " = 1", 6.5},
                 {"Extern_", "- auf externe Projekte:", " <> 1", 10.5}};
    for (const auto& l : lines) {
        const bool all = !*l.kind;
        total.Add(Caption(std::string(l.prefix) + "Caption", l.caption, 0, l.y, 32, TLabelAlign::Left, 7.5, all));
        for (size_t i = 0; i < columns.size(); ++i) {
            const TFigure& f = kFigures[i];
            const std::string name = std::string(l.prefix) + f.Name;
            // The share gets an average over the list in place of a sum: lines of 50 % and 100 %
            // give 75 %, not 150 %.
            if (std::string(f.Name) == "StundenAnteil") {
                total.Add(Value(name, AverageShare(all ? "" : l.kind), columns[i].X, l.y, columns[i].Width,
                                TLabelAlign::Right, kPercent, 7.5, all));
                continue;
            }
            // The fees recorded split into the productive and unproductive ones.
            const bool intern = std::string(l.kind) == " = 1";
            // Picks the label to add up. Total_Kosten takes Kosten, Intern_Kosten takes the name
            // under Unproduktiv and Extern_Kosten the one under Produktiv. For sumWertInt, which
            // has no pair, Intern_ takes UnproduktivErfasst and Extern_ takes ProduktivErfasst.
            std::string of = f.Name;
            if (!all) of = *f.Produktiv ? (intern ? f.Unproduktiv : f.Produktiv)
                                         : (intern ? "UnproduktivErfasst" : "ProduktivErfasst");
            TReportLabel sum = Sum(name, of, columns[i].X, l.y, columns[i].Width, f.Format, 7.5, all);
            // The grand total keeps its value after printing. The project footers of the phase
            // overview leave this setting as Sum makes it.
            sum.ResetAfterPrint = false;
            total.Add(sum);
        }
    }
    // The fees recorded per kind of project feed the split totals.
    for (const char* name : {"ProduktivErfasst", "UnproduktivErfasst"}) {
        // The expression is read back from the first and only view of this layout, so field and
        // carrier cannot differ. The sums above already name these labels; the link is the name,
        // not the order of creation.
        TReportLabel& carrier = line.Add(Value(name, ExpressionOf(layout->DataViews[0], name), 0, 0, 0));
        carrier.Style.Height = 0;
    }
    AddPageFooter(*layout, "Fuss", Value("FussPeriode", "'Projekt-Auswertung ' + " + kPeriode, 0, 0, 150));
    return layout;
}

// ------------------------------------------------------------ budget evaluation

std::unique_ptr<TReportLayout> ProjektBudgetEasyLayout() {
    // Compares plan and actual hours and fees per project, with the remaining budget as a figure
    // and in percent.
    auto layout = NewLayout("RBPROJEKTBUDGETEASY", TPageOrientation::Portrait, 12);
    const double width = WidthOf(*layout);
    // The percentages give what is left of the plan: 50 used of 200 gives 100 - 25 = 75, 300 used
    // of 200 gives -50, and a plan of 0 gives 0 instead of a division. The reference is used until
    // the detail line is filled, so no other view should be added before that, as growing the
    // container could invalidate it.
    const TReportDataView& view = layout->DataViews.emplace_back(View(
        "Liste", "Eintraege", "self",
        {{"code", "code"},
         {"beschrieb", "beschrieb"},
         {"betreffend", "betreffend"},
         {"sumWertext", "sumWertext"},
         {"sumMinutenInt", "sumMinutenInt"},
         {"planWertExt", "planWertExt"},
         {"planMinutenInt", "planMinutenInt"},
         {"RestbudgetHonorar", "planWertExt - sumWertExt"},
         {"RestbudgetAufwand", "planMinutenInt - sumMinutenInt"},
         {"%Honorar", "if planWertExt <> 0 then 100 - (100 * sumWertExt / planWertExt) else 0 endif"},
         {"%Aufwand", "if planMinutenInt <> 0 then 100 - (100 * sumMinutenInt/ planMinutenInt) else 0 endif"}}));

    layout->Title = MakeBand("Titel", TBandKind::Title, 17);
    AddTitle(*layout->Title, "Budget-Auswertung Projekte", width);
    layout->Title->Add(Caption("StandCaption", "Stand:", 0, 11.5, 14, TLabelAlign::Left, 9));
    // The text is empty on purpose: the label returned by Add is switched to the system date,
    // which supplies the content.
    layout->Title->Add(Caption("Stand", "", 14, 11.5, 40, TLabelAlign::Left, 9)).System = TSystemData::Date;

    struct TBudgetColumn {
        const char* field;
        const char* format;
        double x, width;
    };
    // The x of 0 is provisional and set by the loop below. The order matters elsewhere, too: the
    // group headings and captions go by index, and the totals take the first six.
    std::vector<TBudgetColumn> placed = {{"planMinutenInt", kHours, 0, 16},    {"planWertExt", kAmount, 0, 21},
                                         {"sumMinutenInt", kHours, 0, 16},     {"sumWertext", kAmount, 0, 21},
                                         {"RestbudgetAufwand", kHours, 0, 16}, {"RestbudgetHonorar", kAmount, 0, 21},
                                         {"%Aufwand", kPercent, 0, 17},        {"%Honorar", kPercent, 0, 17}};
    // The columns end at the right margin.
    double x = width;
    // Runs from the last column to the first with a gap of 1. %Honorar begins at width - 17, and
    // %Aufwand at width - 18 - 17 = width - 35. Widening one column therefore pushes those to its
    // left towards the project code.
    for (auto c = placed.rbegin(); c != placed.rend(); ++c) {
        c->x = x - c->width;
        x = c->x - 1;
    }

    layout->PageHeader = MakeBand("Kopf", TBandKind::PageHeader, 10.5);
    TReportBand& head = *layout->PageHeader;
    head.Add(Caption("ProjektKopf", "Projekt", 0, 4.5, 42, TLabelAlign::Left, 8, true));
    // Centres a heading over the placed columns first to last, both included, so it may only be
    // called once their x values are set.
    const auto group = [&](const std::string& caption, size_t first, size_t last) {
        const double x = placed[first].x, w = placed[last].x + placed[last].width - x;
        head.Add(Caption(caption + "Kopf", caption, x, 0.5, w, TLabelAlign::Center, 8, true));
        head.Add(Rule(x + 1, 4.3, w - 2));
    };
    group("Budget", 0, 1);
    group("Effektiv", 2, 3);
    group("Restbudget", 4, 7);
    const char* captions[] = {"Aufwand", "Honorar", "Aufwand", "Honorar", "Aufwand", "Honorar", "Aufwand", "Honorar"};
    for (size_t i = 0; i < placed.size(); ++i)
        head.Add(Caption("Spalte" + std::to_string(i + 1), captions[i], placed[i].x, 4.8, placed[i].width,
                         TLabelAlign::Right, 8, true));
    head.Add(Rule(0, 9.8, width));

    TReportBand& line = layout->AddDetail("Liste", "");
    line.PipelineName = "Liste";
    line.Height = 4.5;
    line.Add(Value("code", "code", 0, 0, 42, TLabelAlign::Left, "", 8));
    // The field names have to be found in the view; ExpressionOf would give an empty expression
    // for any other.
    for (const TBudgetColumn& c : placed)
        line.Add(Value(c.field, ExpressionOf(view, c.field), c.x, 0, c.width, TLabelAlign::Right, c.format, 8));

    layout->Summary = MakeBand("Total", TBandKind::Summary, 7);
    layout->Summary->Add(Rule(0, 0.5, width));
    layout->Summary->Add(Caption("TotalCaption", "Total:", 0, 1.5, 40, TLabelAlign::Left, 8, true));
    // Stops before the two percentage columns, which come last and get no total.
    for (size_t i = 0; i < 6; ++i) {
        TReportLabel sum = Sum("Total_" + std::string(placed[i].field), placed[i].field, placed[i].x, 1.5,
                               placed[i].width, placed[i].format, 8, true);
        sum.ResetAfterPrint = false;
        layout->Summary->Add(sum);
    }
    AddPageFooter(*layout, "Fuss", Caption("FussTitel", "Budget-Auswertung Projekte", 0, 0, 100));
    return layout;
}

// ------------------------------------------------------------ project sheet

std::unique_ptr<TReportLayout> ProjektanzeigeLayout() {
    // Prints a page per project in three parts: the sheet with its caption and value rows, the
    // list of opposing parties, and a closing band with the remark and the sign-off.
    auto layout = NewLayout("RBPROJEKTANZEIGE", TPageOrientation::Portrait, 15);
    const double width = WidthOf(*layout);
    const std::vector<TDataViewField> fields = {
        {"code", "code"},
        {"betreffend", "betreffend"},
        {"beschrieb", "beschrieb"},
        {"bemerkung", "bemerkung"},
        {"sprache.asString", "sprache.asString"},
        {"mWSTtyp", "mWSTtyp.asstring + ' (' + mWSTSatzLeistungen.asstring + '%)'"},
        {"kundenadresstext", "kundenadresstext"},
        {"kunde.asstring", "kunde.asstring"},
        {"rechnungsadresstext", "rechnungsadresstext"},
        {"rechPauschalSpesenProzent", "rechPauschalSpesenProzent"},
        {"Zahlungsfrist", "zusatzfeldasstring('Zahlungsfrist')"},
        {"Leistungsjournal", "zusatzfeldasstring('Leistungsjournal')"},
        {"projektleiter.asstring", "projektleiter.asstring"},
        {"hb.asstring", "hb.asstring"},
        {"hbstv.asstring", "hbstv.asstring"},
        {"creator.asstring", "creator.asstring"},
        {"creationdatetime", "creationdatetime"},
        {"gegenverflechtungen.asstring", "gegenverflechtungen.asstring"},
        {"Erfassungsdatum", "creationdatetime"},
        {"Verflechtungen", "verflechtungen.asstring"},
        {"Rechnungstel", "rechnungsadresse->oclAsType(Adresseintrag).standardtelefon"},
        {"Rechnungsfax", "rechnungsadresse->oclAsType(Adresseintrag).standardfax"},
        {"Rechnungsemail", "rechnungsadresse->oclAsType(Adresseintrag).standardemail"},
        {"Kundentel", "kunde->oclAsType(Adresseintrag).standardtelefon"},
        {"Kundenfax", "kunde->oclAsType(Adresseintrag).standardfax"},
        {"Kundenemail", "kunde->oclAsType(Adresseintrag).standardemail"},
        {"Rechnungsstellung", "rechnungsintervall.asstring"},
        {"Liste der Bearbeiter",
         "bearbeiter->select(kuerzel.regexpmatch('^[A-Z]'))->orderby(kuerzel)->union(bearbeiter->select(kuerzel."
         "regexpmatch('^[a-z]'))->orderby(kuerzel)).kuerzel->listToString(',')"},
    };
    // A copy of its own for the row helper to search. The layout gets a second view right after
    // this one, which could move the elements of its container, while this local stays in place.
    const TReportDataView liste = View("Liste", "Eintraege", "self", fields);
    layout->DataViews.push_back(liste);
    // Has Liste as its master and no root of its own, so it gives the parties of the project being
    // printed.
    layout->DataViews.push_back(
        View("Gegenparteien", "", "gegenparteien->oclAsType(Adresseintrag)", {{"self.asstring", "self.asstring"}}, "Liste"));

    // Two columns: captions in the first 48, values in the rest of the width.
    const double label = 48, value = width - label;
    TReportBand& sheet = layout->AddDetail("Liste", "");
    sheet.PipelineName = "Liste";
    TReportGroup& page = sheet.Groups.emplace_back();
    page.Name = "Projekt";
    page.Expression = "self";
    // With the project itself as the group expression, each project begins on a new page under its
    // own title.
    page.NewPage = true;
    page.Header = MakeBand("Kopf", TBandKind::GroupHeader, 14);
    AddTitle(*page.Header, "Projektanzeige", width);
    page.Header->Add(Rule(0, 12.5, width));

    // Caption and field rows, each a row below the last; a row of empty
    // caption continues the one above.
    double y = 0;
    // Adds a caption and its value at the current y, and moves y down by 5 unless next is false.
    // That lets several pairs share a line, after which the caller has to advance y. The label is
    // named after the field, and its caption after the field with "Caption" added.
    const auto row = [&](TReportBand& band, const std::string& caption, const std::string& field,
                         const std::string& format = "", double x = 0, double w = 0, bool next = true,
                         double captionWidth = 21) {
        // An x of 0 means the standard columns and cannot be used as a real position. Otherwise
        // the caption goes to the left of x: at x = 70 with the default width of 21 it begins at
        // 70 - 21 - 1 = 48, flush with the values above.
        const double at = x == 0 ? label : x;
        if (!caption.empty())
            band.Add(Caption(field + "Caption", caption, x == 0 ? 0 : x - captionWidth - 1, y,
                             x == 0 ? label - 1 : captionWidth, TLabelAlign::Left, 9, true));
        band.Add(Value(field, ExpressionOf(liste, field), at, y, w == 0 ? value : w, TLabelAlign::Left, format, 9));
        if (next) y += 5;
    };
    y = 1;
    row(sheet, "Code:", "code", "", 0, 40, false);
    // The wider caption of 30 begins at 135 - 31 = 104, clear of the code, whose value ends at 88.
    row(sheet, "Erfassungsdatum:", "Erfassungsdatum", "dd/mm/yyyy", 135, 30, false, 30);
    // Neither of the two calls before moved y, so the line is closed here.
    y += 5;
    row(sheet, "erstellt durch:", "creator.asstring");
    y += 2;
    row(sheet, "Kunde:", "kunde.asstring");
    row(sheet, "Kundenadresse:", "kundenadresstext");
    row(sheet, "Tel.:", "Kundentel", "", label + 22, 40, false);
    // The value of the telephone ends at 70 + 40 = 110, which is where the caption of the fax
    // begins (132 - 22).
    row(sheet, "Fax:", "Kundenfax", "", label + 84, 40, false);
    y += 5;
    // Narrowed by the same 22 it is shifted, so that its right edge stays at the margin.
    row(sheet, "E-Mail:", "Kundenemail", "", label + 22, value - 22);
    y += 2;
    sheet.Add(Caption("RechnungsCaption", "Rechnungs-", 0, y, label - 1, TLabelAlign::Left, 9, true));
    row(sheet, "", "rechnungsadresstext");
    // The row before has already moved y by 5. Taking that back and adding 4.2 sets the second
    // half of the caption directly under "Rechnungs-": with the first at 50, y is 55 and this one
    // stands at 54.2.
    sheet.Add(Caption("RechnungsCaption2", "adresse:", 0, y - 5 + 4.2, label - 1, TLabelAlign::Left, 9, true));
    row(sheet, "Tel.:", "Rechnungstel", "", label + 22, 40, false);
    row(sheet, "Fax:", "Rechnungsfax", "", label + 84, 40, false);
    y += 5;
    row(sheet, "E-Mail:", "Rechnungsemail", "", label + 22, value - 22);
    y += 2;
    row(sheet, "Betreffend:", "betreffend");
    row(sheet, "Beschrieb:", "beschrieb");
    row(sheet, "Sprache", "sprache.asString");
    row(sheet, "MwSt.:", "mWSTtyp");
    row(sheet, "Spesenpauschale:", "rechPauschalSpesenProzent", "0.00%");
    row(sheet, "Leistungsjournal:", "Leistungsjournal");
    row(sheet, "Zahlungsfrist:", "Zahlungsfrist");
    row(sheet, "Rechnungstellung:", "Rechnungsstellung");
    y += 2;
    row(sheet, "Projektleiter:", "projektleiter.asstring");
    row(sheet, "Hauptbearbeiter:", "hb.asstring");
    row(sheet, "Hauptbearbeiter Stv.:", "hbstv.asstring");
    row(sheet, "Bearbeiter:", "Liste der Bearbeiter");
    row(sheet, "Verflechtungen:", "Verflechtungen");
    y += 2;
    sheet.Add(Caption("GegenparteienCaption", "Gegenparteien:", 0, y, label - 1, TLabelAlign::Left, 9, true));
    // Derived from the last position once all rows are placed, so rows can be added above without
    // adjusting a number here.
    sheet.Height = y + 5;

    auto& parties = *sheet.SubDetails.emplace_back(MakeBand("Gegenparteien", TBandKind::Detail, 5));
    parties.PipelineName = "Gegenparteien";
    parties.Add(Value("Gegenpartei", "self.asstring", label, 0, value, TLabelAlign::Left, "", 9));

    // Has no pipeline name of its own; its rows take their expressions from Liste, like those of
    // the sheet. The height of 0 is replaced once the rows are placed.
    auto& end = *sheet.SubDetails.emplace_back(MakeBand("Abschluss", TBandKind::Detail, 0));
    // Positions count from the top of a band, so y starts again for the new one. The row helper
    // holds y by reference and follows.
    y = 2;
    row(end, "Verflechtungen Gegenpartei:", "gegenverflechtungen.asstring");
    row(end, "Bemerkung:", "bemerkung");
    y += 6;
    end.Add(Caption("VisumCaption", "Visum:", 0, y, label - 1, TLabelAlign::Left, 9, true));
    end.Add(Caption("Visum", "", label, y, 40, TLabelAlign::Left, 9)).System = TSystemData::Date;
    // The line to sign on, beside the date: it begins 2 after the date label ends.
    end.Add(Rule(label + 42, y + 4.5, 60));
    end.Height = y + 6;
    AddPageFooter(*layout, "Fuss", Caption("FussTitel", "Projektanzeige", 0, 0, 100));
    return layout;
}

// ------------------------------------------------------------ offer overview

std::unique_ptr<TReportLayout> VerkaufsUebersichtLayout() {
    // Prints four sections of the same build, one per date of a phase. Within each, phases are
    // grouped by project, with planned and actual values and a total per project.
    auto layout = NewLayout("RBVERKAUFSUEBERSICHT", TPageOrientation::Landscape, 10);
    const double width = WidthOf(*layout);
    // The fields are the same for the four sections except for the name of the currency, which the
    // caller gives and which has to match the name the project header looks up later.
    const auto phaseFields = [](const char* currencyName) {
        std::vector<TDataViewField> f = {{"Projektcode", "self.phaseGetProjekt.code"},
                                         {"Phasencode", "code"},
                                         {"Projektbeschrieb", "self.phaseGetProjekt.beschrieb"},
                                         {"Phasenbeschreibung", "beschreibung"},
                                         {"Projektleiter", "self.phaseGetProjekt.projektleiter.name"},
                                         {"Hauptbearbeiter", "self.phaseGetProjekt.hB.name"},
                                         {"Phasenverantwortlicher", "verantwortlicher.name"},
                                         {currencyName, "self.phaseGetProjekt.waehrung.bezeichnung"},
                                         {"Kurs", "self.phaseGetProjekt.waehrung.kurs"}};
        for (const char* v : {"Planwertext", "Planspesenwert", "Planauslagenwert", "Sumwertext", "Sumspesenwert", "Sumauslagenwert"})
            f.push_back({v, text::LowerCase(v)});
        // The same six values divided by the rate of the project's currency, under a name ending
        // in LW: 100 at a rate of 1.25 gives 80. The columns and project totals use these, so
        // projects in different currencies can be compared.
        for (const char* v : {"Planwertext", "Planspesenwert", "Planauslagenwert", "Sumwertext", "Sumspesenwert", "Sumauslagenwert"})
            f.push_back({std::string(v) + "LW", text::LowerCase(v) + "/self.phaseGetProjekt.waehrung.kurs"});
        f.push_back({"BudgetTotalLW", "(planwertext+planspesenwert+planauslagenwert)/self.phaseGetProjekt.waehrung.kurs"});
        f.push_back({"EffektivTotalLW", "(sumwertext+sumspesenwert+sumauslagenwert)/self.phaseGetProjekt.waehrung.kurs"});
        return f;
    };
    // The view name is also the pipeline and the prefix of the label names, and member is the date
    // the section selects by.
    const struct {
        const char* view;
        const char* member;
        const char* title;
    } sections[] = {{"Erteilt", "erteiltDatum", "Erteilte Phasen"},
                    {"Angebot", "offertdatum", "Offerierte Phasen"},
                    {"Abgeschlossen", "abschlussdatum", "Abgeschlossene Phasen"},
                    {"Abgelehnt", "abgelehntdatum", "Abgelehnte Phasen"}};
    // Both ends of the period are included. Each section tests only its own date, so a phase
    // offered and granted within the period appears in both; within one section, turning the
    // collection into a set keeps a phase from appearing twice.
    for (const auto& s : sections)
        layout->DataViews.push_back(View(s.view, "Eintraege",
                                         "self->oclAsType(Projekt)->collect(allephasen.list->oclAsType(Projektphase))->asset->select(" +
                                             std::string(s.member) + ">=varVonDatum)->select(" + s.member + "<=varBisDatum)",
                                         phaseFields(std::string(s.view) == "Abgelehnt" ? "Waehrung" : "Währung")));
    const std::string leitwaehrung = "Waehrung.allinstances->first.leitwaehrung.bezeichnung";
    // Its root "System" is answered by HandleValue of this report, which returns the session.
    layout->DataViews.push_back(
        View("Allgemein", "System", "self", {{"Leitwaehrung", leitwaehrung}, {"periode", kPeriode}}));

    // Left at height 0, since the title goes into the page header and so appears on every page.
    layout->Title = MakeBand("Titel", TBandKind::Title, 0);
    layout->PageHeader = MakeBand("Kopf", TBandKind::PageHeader, 19);
    AddTitle(*layout->PageHeader, "Verkaufsübersicht", width);
    layout->PageHeader->Add(Caption("ZeitperiodeCaption", "Zeitperiode:", 0, 12, 22, TLabelAlign::Left, 9, true));
    layout->PageHeader->Add(Value("periode", kPeriode, 22, 12, 80, TLabelAlign::Left, "", 9, true));
    layout->PageHeader->Add(Rule(0, 17.5, width));

    // A sub-phase's project is the one of its top phase.
    // Phase, description, responsible, three planned and three actual values
    // and the two totals.
    const double valueWidth = 20, gap = 0.8;
    // Eight columns of 20 with seven gaps of 0.8 take 165.6, so the last one ends exactly at the
    // right margin. With a width of 277 the first begins at 111.4.
    const double firstValue = width - 8 * valueWidth - 7 * gap;
    const auto valueX = [&](int i) { return firstValue + i * (valueWidth + gap); };
    // Entries 0 to 3 are the budget and 4 to 7 the actual values. The headings and the two group
    // captions rely on this order.
    const char* valueFields[] = {"PlanwertextLW", "PlanspesenwertLW", "PlanauslagenwertLW", "BudgetTotalLW",
                                 "SumwertextLW",  "SumspesenwertLW",  "SumauslagenwertLW",  "EffektivTotalLW"};
    for (const auto& s : sections) {
        // The result is used without a test for the end, which holds because the loop above added
        // a view for each section. No view is added from here on, so the reference stays valid.
        const TReportDataView& view = *std::find_if(layout->DataViews.begin(), layout->DataViews.end(),
                                                    [&](const TReportDataView& v) { return v.Name == s.view; });
        // Keeps the label names of the four sections apart, so that each total adds up the lines
        // of its own section.
        const std::string prefix = s.view;
        TReportBand& line = layout->AddDetail(prefix, "");
        line.PipelineName = s.view;
        line.Height = 4.2;
        line.Header = MakeBand(prefix + "Titel", TBandKind::Header, 9);
        line.Header->KeepTogether = true;
        line.Header->Add(Caption(prefix + "TitelText", s.title, 0, 3, width, TLabelAlign::Left, 11, true));

        TReportGroup& project = line.Groups.emplace_back();
        project.Name = prefix + "Projekt";
        // The project is the group key: a change of project closes the footer with its totals and
        // opens a new header.
        project.Expression = "self.phaseGetProjekt";
        project.Header = MakeBand(prefix + "Projekt", TBandKind::GroupHeader, 19);
        project.Header->KeepTogether = true;
        TReportBand& ph = *project.Header;
        ph.Add(Value(prefix + "Projektcode", "self.phaseGetProjekt.code + ' ' + self.phaseGetProjekt.beschrieb", 0, 1, width, TLabelAlign::Left, "", 9, true));
        // The currency field has to repeat the choice made when the views were built. With the
        // other spelling ExpressionOf would find nothing and the value would stay empty.
        const struct {
            const char* caption;
            const char* field;
            double x;
        } facts[] = {{"Projektleiter:", "Projektleiter", 0}, {"HB:", "Hauptbearbeiter", 70},
                     {"Währung:", std::string(s.view) == "Abgelehnt" ? "Waehrung" : "Währung", 140}, {"Kurs:", "Kurs", 200}};
        for (const auto& f : facts) {
            ph.Add(Caption(prefix + f.field + "Caption", f.caption, f.x, 6, 22, TLabelAlign::Left, 8));
            ph.Add(Value(prefix + f.field, ExpressionOf(view, f.field), f.x + 22, 6, 45, TLabelAlign::Left,
                         std::string(f.field) == "Kurs" ? "0.0000" : "", 8));
        }
        ph.Add(Caption(prefix + "PhaseKopf", "Phase", 0, 14, 20, TLabelAlign::Left, 7.5, true));
        ph.Add(Caption(prefix + "VerantwortlicherKopf", "Verantwortlicher", firstValue - 45, 14, 44, TLabelAlign::Left, 7.5, true));
        ph.Add(Caption(prefix + "BudgetKopf", "Budget", valueX(0), 10.5, 4 * valueWidth + 3 * gap, TLabelAlign::Center, 7.5, true));
        ph.Add(Caption(prefix + "EffektivKopf", "Effektiv", valueX(4), 10.5, 4 * valueWidth + 3 * gap, TLabelAlign::Center, 7.5, true));
        const char* heads[] = {"Leistungen", "Spesen", "Auslagen", "Total", "Leistungen", "Spesen", "Auslagen", "Total"};
        for (int i = 0; i < 8; ++i)
            ph.Add(Caption(prefix + "Spalte" + std::to_string(i + 1), heads[i], valueX(i), 14, valueWidth, TLabelAlign::Right, 7.5, true));
        ph.Add(Rule(0, 18.3, width));

        line.Add(Value(prefix + "Phasencode", "code", 0, 0, 20, TLabelAlign::Left, "", 7.5));
        // Begins at 21 and ends at firstValue - 46, leaving 1 before the person responsible, whose
        // label ends 1 before the first value.
        line.Add(Value(prefix + "Phasenbeschreibung", "beschreibung", 21, 0, firstValue - 67, TLabelAlign::Left, "", 7.5));
        line.Add(Value(prefix + "Phasenverantwortlicher", "verantwortlicher.name", firstValue - 45, 0, 44, TLabelAlign::Left, "", 7.5));
        for (int i = 0; i < 8; ++i)
            line.Add(Value(prefix + valueFields[i], ExpressionOf(view, valueFields[i]), valueX(i), 0, valueWidth,
                           TLabelAlign::Right, kAmount, 7.5));

        project.Footer = MakeBand(prefix + "ProjektTotal", TBandKind::GroupFooter, 7);
        project.Footer->Add(Rule(valueX(0), 0.5, width - valueX(0)));
        // Refers to the labels of the detail line by prefix and field, for example
        // ErteiltPlanwertextLW, so both loops have to form the names alike.
        for (int i = 0; i < 8; ++i)
            project.Footer->Add(Sum(prefix + "Total" + valueFields[i], prefix + valueFields[i], valueX(i), 1, valueWidth,
                                    kAmount, 7.5, true));
    }

    // Put together by hand instead of through AddPageFooter, as it also carries the note on
    // conversion and the main currency.
    layout->PageFooter = blocks::PageFooterBand("Fuss", 7, width);
    layout->PageFooter->Add(Caption("Umrechnung", "Währungsumrechungen zum Tageskurs", 0, 2, 70, TLabelAlign::Left, 8));
    layout->PageFooter->Add(Caption("LeitwaehrungCaption", "Leitwährung:", 80, 2, 22, TLabelAlign::Left, 8));
    layout->PageFooter->Add(Value("Leitwaehrung", leitwaehrung, 102, 2, 40, TLabelAlign::Left, "", 8));
    layout->PageFooter->Add(PageOfPages(width));
    return layout;
}

// Each report object gets a freshly built layout, so no two instances share one.
TrbProjektAuswertung::TrbProjektAuswertung() { SetReport(ProjektAuswertungLayout()); }
TrbProjektBudgetEasy::TrbProjektBudgetEasy() { SetReport(ProjektBudgetEasyLayout()); }
TrbProjektanzeige::TrbProjektanzeige() { SetReport(ProjektanzeigeLayout()); }
TrbVerkaufsUebersicht::TrbVerkaufsUebersicht() { SetReport(VerkaufsUebersichtLayout()); }

// Answers the root of the Allgemein view with the current session and leaves all other names to
// the base class.
TKernElement* TrbVerkaufsUebersicht::HandleValue(const std::string& name) const {
    if (text::SameText(name, "System")) return glbProjekt::Session();
    return TrbVonBisBase::HandleValue(name);
}

namespace {
// The constant exists for its initialiser, which registers the reports during static
// initialisation, without a call from elsewhere. The list is handed over as a function, so it is
// AddDesignableReports that decides when to build it.
const bool designable = AddDesignableReports([] {
    return std::vector{
        Designable<TrbProjektAuswertung>(),
        Designable<TrbVerkaufsUebersicht>(),
        Designable<TrbProjektBudgetEasy>(),
        Designable<TrbProjektanzeige>(),
    };
});
}  // namespace

}  // namespace kalmor
