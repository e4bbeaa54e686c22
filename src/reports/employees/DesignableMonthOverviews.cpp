/*
 * Builds the layouts of two landscape month reports that spread minutes over 31 day columns and a
 * month column, with a new page per owner. A layout is plain data: its values are expression
 * strings for the report engine, so no figure is calculated here. The helpers assemble those
 * strings and the label lines, and the two layout functions combine them with data views and
 * bands. These refer to one another by name, so a renamed field or pipeline must be changed
 * wherever it is quoted. The form constructors pass a fresh layout to SetReport, and a static
 * initialiser at the end registers both forms.
 */
#include "reports/employees/DesignableMonthOverviews.h"

#include <string>

#include "reports/engine/LayoutBlocks.h"
#include "reports/forms/DesignableReports.h"

namespace kalmor {

namespace {

using namespace layoutparts;

// The columns on A4 landscape between margins of 8 mm: the line's text,
// 31 days and the month; totals of a day in a smaller bold type, so that
// "555:40" fits its column.
constexpr double kMargin = 8;
constexpr double kWidth = 297 - 2 * kMargin;
constexpr double kTextWidth = 33;
constexpr double kDayWidth = 7.5;
// The month column takes what the days leave: its left edge is 33 + 31 * 7.5 = 265.5 mm and its
// width 281 - 265.5 = 15.5 mm. Widening a day by only 0.5 mm would use up all of it.
constexpr double kSumX = kTextWidth + 31 * kDayWidth;
constexpr double kSumWidth = kWidth - kSumX;
constexpr double kSize = 7;
constexpr double kTotalSize = 6.5;
constexpr double kRow = 3.8;
constexpr const char* kMinutes = "hn";

// Days count from 1: day 1 starts at 33 mm, right after the text column, and day 31 at 33 + 30 *
// 7.5 = 258 mm, ending where the month column begins.
double DayX(int day) { return kTextWidth + (day - 1) * kDayWidth; }
std::string Day(int day) { return std::to_string(day); }

// The date of the day of the chosen month, its first and its last day.
std::string DateOfDay(const std::string& day) {
    // Only the year and month of varVonDatum count, so a start date in the middle of a month still
    // gives the whole month. The day is text, so that callers can pass the placeholder "%d" as
    // well as a number.
    return "encodedate(varVonDatum.year,varVonDatum.month," + day + ")";
}
// These strings are built at static initialisation in the order of their definition: kFirst must
// stay above kLast, and both above kOverlap, or the later ones would read strings not yet
// constructed.
const std::string kFirst = DateOfDay("1");
const std::string kLast = kFirst + ".lastofmonth";

// An absence (datum, bisdatum) that begins within the month, or begins on
// or before its first day and ends on or after it.
const std::string kOverlap = "((datum>=" + kFirst + ") and (datum<=" + kLast + ") and ((bisdatum>=" + kFirst +
                             ") or bisdatum.isnull)) or ((datum<=" + kFirst + ") and (bisdatum>=" + kFirst + "))";
// Yields a condition on the employee in context: whether an active absence of the given kinds,
// their own or through their groups, touches the month. For June, one from 28 May to 3 June passes
// by the second half of kOverlap, one starting on 10 June without an end by the first. The kinds
// get a select of their own, so an "or" in them needs no brackets.
std::string Absences(const std::string& kinds) {
    return "abwesenheiten->union(gruppen.abwesenheiten)->select(" + kinds + ")->select(aktiv)->select(" + kOverlap +
           ")->notEmpty";
}

// The data view field of day d: the expression with "%d" for the day.
std::string ForDay(std::string pattern, int day) {
    // Replaces every occurrence, as a pattern may name the day several times: for day 5, "(%d,%d)"
    // becomes "(5,5)". The inserted digits cannot form a new "%d", so the loop ends.
    for (size_t at; (at = pattern.find("%d")) != std::string::npos;) pattern.replace(at, 2, Day(day));
    return pattern;
}

// The caption line of the days: the first column's caption, "1." to "31."
// and "Summe:".
void AddDayCaptions(TReportBand& band, const std::string& first, double y) {
    band.Add(Caption("Spalte", first, 0, y, kTextWidth, TLabelAlign::Left, kSize, true));
    for (int d = 1; d <= 31; ++d)
        band.Add(Caption("Tag" + Day(d), Day(d) + ".", DayX(d), y, kDayWidth, TLabelAlign::Right, kSize, true));
    band.Add(Caption("Summe", "Summe:", kSumX, y, kSumWidth, TLabelAlign::Right, kSize, true));
}

// A line: its caption or text, then the labels of the days and the month
// made by the function.
template <class MakeCell>
void AddDayLine(TReportBand& band, TReportLabel first, MakeCell cell, bool bold = false) {
    first.Style.Size = kSize;
    first.Style.Height = kRow;
    first.Style.Width = kTextWidth - 1;
    first.Style.Bold = bold;
    band.Add(first);
    // Cell 32 is the month column. The function supplies name, expression, format and condition;
    // X, size, type and alignment are overwritten here, which is why callers pass zeros. Y stays
    // as it comes, so lines placed lower in a band are moved afterwards.
    for (int d = 1; d <= 32; ++d) {
        TReportLabel label = cell(d);
        label.Style.X = d <= 31 ? DayX(d) : kSumX;
        label.Style.Width = d <= 31 ? kDayWidth : kSumWidth;
        label.Style.Height = kRow;
        label.Style.Size = bold ? kTotalSize : kSize;
        label.Style.Bold = bold;
        label.Style.Align = TLabelAlign::Right;
        band.Add(std::move(label));
    }
}

// The head of an owner's page.
std::unique_ptr<TReportBand> OwnerHeader(const std::string& ownerCaption, const std::string& columnCaption) {
    auto header = MakeBand("Kopf", TBandKind::GroupHeader, 27);
    header->KeepTogether = true;
    AddCompany(*header, kWidth);
    header->Add(Caption("Titel", "Monats-Leistungsübersicht", 0, 5, kWidth, TLabelAlign::Left, 13, true));
    header->Add(Caption("OwnerCaption", ownerCaption, 0, 12, 22, TLabelAlign::Left, 9, true));
    // The expression stays empty because the two reports describe their owner differently; each
    // finds this label by the name "ownervalue" and fills it in.
    header->Add(Value("ownervalue", "", 22, 12, 120, TLabelAlign::Left, "", 9, true));
    header->Add(Caption("PeriodeCaption", "Periode:", 0, 16.5, 22, TLabelAlign::Left, 9));
    header->Add(Value("periode", "varVonDatum.formatdatetime('MMMM yyyy')", 22, 16.5, 80, TLabelAlign::Left, "", 9));
    AddDayCaptions(*header, columnCaption, 22);
    header->Add(Rule(0, 26, kWidth));
    return header;
}

// Labels that carry the minutes of a row into the sums without showing.
void AddCarriers(TReportBand& band, const std::string& pipeline, const std::string& field) {
    // Without height the single rows take no room on the page. What prints are the sums in the
    // group footers, formed over the same names "d1" to "d31" and "dsum".
    band.Height = 0;
    for (int d = 1; d <= 32; ++d) {
        TReportLabel& carrier = band.Add(Value(d <= 31 ? "d" + Day(d) : "dsum", d <= 31 ? "d" + Day(d) : "dsum", 0, 0, 0));
        carrier.Style.Height = 0;
        if (!pipeline.empty()) When(carrier, pipeline, field);
    }
}

// A line of the sums of the carriers.
void AddSumLine(TReportBand& band, const std::string& prefix, TReportLabel first, bool bold, const std::string& pipeline = "",
                const std::string& field = "") {
    // The prefix keeps the label names of different sum lines apart: day 1 is "Tag_d1" in the
    // daily totals and "Zeile_d1" in a row, while both sum "d1".
    AddDayLine(band, std::move(first),
               [&](int d) { return Sum(prefix + (d <= 31 ? "d" + Day(d) : "dsum"), d <= 31 ? "d" + Day(d) : "dsum", 0, 0, 0, kMinutes); },
               bold);
    // The condition goes to all labels the band holds by now, the caption included, so that a line
    // disappears as a whole; labels added to the band earlier would be covered too.
    if (!pipeline.empty())
        for (TReportLabel& label : band.Labels) When(label, pipeline, field);
}

void SetPage(TReportLayout& layout, const std::string& name) {
    layout.Name = name;
    layout.Page.Orientation = TPageOrientation::Landscape;
    layout.Page.Left = layout.Page.Right = kMargin;
    layout.Page.Top = layout.Page.Bottom = 10;
    AddPageFooter(layout, "Fuss",
                  Value("FussPeriode", "'Monats-Leistungsübersicht ' + varVonDatum.formatdatetime('MMMM yyyy')", 0, 0, 150));
}

// Both reports read the same container of rows. The project report takes owner and period from the
// row; the employee report adds "sichtbar" instead, true for rows whose parenteintrag is the
// current varBearbeiter, because the view has no Master to limit it to one employee.
TReportDataView CrossTableView(bool employees) {
    TReportDataView view;
    view.Name = "Kreuztabelle";
    view.Root = "hdlKreuztabellenContainer";
    view.Expression = "zeilen.list.oclastype(Kreuztabelleninfo)";
    view.Fields.push_back({"owningElement", "parenteintrag.kernid"});
    view.Fields.push_back(
        {"detailElement", employees ? "detail1.oclastype(Projekt).kernid + parenteintrag.kernid" : "detail1.kernid"});
    if (!employees) {
        view.Fields.push_back({"ownervalue",
                               "if parenteintrag.oclistypeof(Projekt) then parenteintrag.oclastype(Projekt).code else "
                               "parenteintrag.oclastype(Projektbearbeiter).name endif"});
        view.Fields.push_back({"periode", "varVonDatum.formatdatetime('MMMM yyyy')"});
    }
    view.Fields.push_back({"detailValue",
                           "if detail1.oclistypeof(Projekt) then detail1.oclastype(Projekt).code else "
                           "detail1.oclastype(Projektbearbeiter).name endif"});
    for (int d = 1; d <= 31; ++d) view.Fields.push_back({"d" + Day(d), "d" + Day(d)});
    view.Fields.push_back({"dsum", "dsum"});
    if (employees) view.Fields.push_back({"sichtbar", "parenteintrag.oclastype(Projektbearbeiter)=varBearbeiter"});
    return view;
}

// A name the view lacks yields an empty expression without any error, so names put together from
// prefix and day must match the pushed fields exactly.
std::string FieldExpression(const TReportDataView& view, const std::string& field) {
    for (const TDataViewField& f : view.Fields)
        if (f.Name == field) return f.Expression;
    return {};
}

// The groups of the cross-table rows: the owner (outer) and the detail; a
// change of the owner breaks the detail as well.
TReportGroup Group(const std::string& name, const std::string& expression) {
    TReportGroup group;
    group.Name = name;
    group.Expression = expression;
    return group;
}

}  // namespace

// The rows print nothing themselves. A change of detail1 prints one line through the inner group's
// footer; a change of parenteintrag prints the daily totals through the outer footer and starts a
// new page. The order in Groups sets this nesting, outer group first.
std::unique_ptr<TReportLayout> ProjMonatsuebersichtLayout() {
    auto layout = std::make_unique<TReportLayout>();
    SetPage(*layout, "RBPROJMONATSUEBERSICHT");
    layout->DataViews.push_back(CrossTableView(false));
    TReportBand& rows = layout->AddDetail("Kreuztabelle", "");
    rows.PipelineName = "Kreuztabelle";
    AddCarriers(rows, "", "");

    TReportGroup& owner = rows.Groups.emplace_back(Group("owningElement", "parenteintrag"));
    owner.NewPage = true;
    owner.Header = OwnerHeader("Projekt:", "Mitarbeiter:");
    for (TReportLabel& label : owner.Header->Labels)
        if (label.Name == "ownervalue")
            label.Expression = "if parenteintrag.oclistypeof(Projekt) then parenteintrag.oclastype(Projekt).code + ' ' + "
                               "parenteintrag.oclastype(Projekt).beschrieb else parenteintrag.oclastype(Projektbearbeiter).name endif";
    owner.Footer = MakeBand("Tagessummen", TBandKind::GroupFooter, kRow + 1.5);
    owner.Footer->Add(Rule(0, 0.5, kWidth));
    AddSumLine(*owner.Footer, "Tag_", Caption("TagessummenCaption", "Tagessummen", 0, 1, 0), true);
    // AddSumLine leaves the sums at Y 0, where they would run into the rule at 0.5 mm. From 1 mm
    // they end at 4.8 mm, within the band's 5.3 mm.
    for (TReportLabel& label : owner.Footer->Labels)
        if (!label.Style.Rule) label.Style.Y = 1;

    // The reference owner must not be used from here on, since adding a group may move those
    // already stored.
    TReportGroup& detail = rows.Groups.emplace_back(Group("detailElement", "detail1"));
    detail.Footer = MakeBand("Zeile", TBandKind::GroupFooter, kRow);
    AddSumLine(*detail.Footer, "Zeile_",
               Value("detailValue",
                     "if detail1.oclistypeof(Projekt) then detail1.oclastype(Projekt).code else "
                     "detail1.oclastype(Projektbearbeiter).name endif",
                     0, 0, 0),
               false);
    return layout;
}

// The employee band has no height and only opens the page; three sub-details fill it in order:
// project lines, the figures of the month, absence types. The compensation line and the heading of
// the absences are children of the month band, so they come before the types.
std::unique_ptr<TReportLayout> BearbMonatsuebersichtLayout() {
    auto layout = std::make_unique<TReportLayout>();
    SetPage(*layout, "RBBEARBMONATSUEBERSICHT");

    TReportDataView employees;
    employees.Name = "Bearbeiter";
    employees.Root = "Eintraege";
    // An employee is listed with working time in the month, or with target time together with an
    // absence of type 0 or 2. Target time alone is not enough.
    employees.Expression = "self->select(oclIsKindOf(Projektbearbeiter))->collect(oclAsType(Projektbearbeiter))"
                           "->select((getArbeitszeit(" + kFirst + "," + kLast + ")>0) or ((getsollzeitvorgabe(" + kFirst +
                           "," + kLast + ")>0) and " + Absences("(typ=0) or (typ=2)") + "))";
    const std::string day = DateOfDay("%d");
    // Marks only days with target time. An absence from the 10th to the 12th gives an 'X' on the
    // 10th by the "datum=" half and on the 11th and 12th by the "datum<" half, provided each has
    // target time.
    const std::string compensationDay =
        "if (self.getSollzeit(" + day + "," + day +
        ")>0) and self.abwesenheiten->union(self.gruppen.abwesenheiten)->select(typ=2)->select(aktiv)->select(((datum=" + day +
        ") and ((bisdatum>=" + day + ") or bisdatum.isnull)) or ((datum<" + day + ") and (bisdatum>=" + day +
        ")))->notEmpty then 'X' else '' endif";
    const std::string holidays = "self.getFerienbezug(" + day + "," + day + ")";
    const std::string target = "self->getSollzeit(" + day + "," + day + ")";
    const std::string working = "self.getArbeitszeit(" + day + "," + day + ")";
    for (int d = 1; d <= 31; ++d) employees.Fields.push_back({"F" + Day(d), ForDay(holidays, d)});
    // The month's figure is asked for over the whole range instead of being added up from the 31
    // day fields, so fields for days the month lacks cannot affect it.
    employees.Fields.push_back({"monatssumme", "self.getFerienbezug(" + kFirst + "," + kLast + ")"});
    for (int d = 1; d <= 31; ++d) employees.Fields.push_back({"S" + Day(d), ForDay(target, d)});
    employees.Fields.push_back({"sollzeitsumme", "self->getSollzeit(" + kFirst + "," + kLast + ")"});
    employees.Fields.push_back({"sollzeit", "self->getSollzeit(" + kFirst + "," + kLast + ")"});
    for (int d = 1; d <= 31; ++d) employees.Fields.push_back({"TS" + Day(d), ForDay(working, d)});
    employees.Fields.push_back({"TStotal", "self.getArbeitszeit(" + kFirst + "," + kLast + ")"});
    employees.Fields.push_back({"arbeitszeit", "self.getArbeitszeit(" + kFirst + "," + kLast + ")"});
    // The change within the month: a balance of 12:00 on the last day with 10:30 carried forward
    // to the first gives 1:30.
    employees.Fields.push_back({"ueberzeit", "self->getUeberzeitsaldo(" + kLast + ") - self->getUeberzeitVortrag(" + kFirst + ")"});
    for (int d = 1; d <= 31; ++d) employees.Fields.push_back({"K" + Day(d), ForDay(compensationDay, d)});
    // Marks have no total, but the field must exist so that cell 32 of the line finds its
    // expression.
    employees.Fields.push_back({"KSumme", "''"});
    employees.Fields.push_back({"ownervalue", "self.name"});
    employees.Fields.push_back({"periode", "varVonDatum.formatdatetime('MMMM yyyy')"});
    employees.Fields.push_back({"bearbId", "self.kernid"});
    employees.Fields.push_back({"bed_Abw", Absences("typ=0")});
    employees.Fields.push_back({"bed_Komp", Absences("typ=2")});
    employees.Fields.push_back({"bed_Abw_Komp", Absences("(typ=0) or (typ=2)")});
    // The days a shorter month lacks.
    for (int d = 29; d <= 31; ++d) {
        // In a February of 28 days all three are false, in June only the one for 31. "Komp" and
        // "Abw" repeat this test together with the absence test, since a label names a single
        // field as its condition.
        const std::string exists = "(" + kLast + ".day>=" + Day(d) + ")";
        employees.Fields.push_back({"Tag" + Day(d), exists});
        employees.Fields.push_back({"Komp" + Day(d), exists + " and " + Absences("typ=2")});
        employees.Fields.push_back({"Abw" + Day(d), exists + " and " + Absences("typ=0")});
    }
    // This stores a copy, so all fields must be in place by now. The local view stays in use
    // below, where the cells look up their expressions.
    layout->DataViews.push_back(employees);
    layout->DataViews.push_back(CrossTableView(true));

    TReportDataView absences;
    absences.Name = "Abwesenheiten";
    absences.Master = "Bearbeiter";
    // Here self is the employee of the master view, while the result is a set of absence types:
    // three absences of one type give one line.
    absences.Expression = "self.abwesenheiten->union(self.gruppen.abwesenheiten)->select(typ=0)->select(" + kOverlap +
                          ").typlink->asset->orderby(beschrieb)";
    // Within a row self is the absence type, so the employee has to come from varBearbeiter.
    const std::string freeTime = "varBearbeiter->getAbwesenheitFrei(self.code," + day + "," + day + ")";
    absences.Fields.push_back({"beschrieb", "beschrieb"});
    for (int d = 1; d <= 31; ++d) absences.Fields.push_back({"a" + Day(d), ForDay(freeTime, d)});
    absences.Fields.push_back({"aTotal", "varBearbeiter->getAbwesenheitFrei(self.code," + kFirst + "," + kLast + ")"});
    absences.Fields.push_back({"bearbeiter", "varBearbeiter.asstring"});
    layout->DataViews.push_back(absences);

    // A field of a data view in the cells of a line; the days a month lacks
    // stay empty.
    const auto fieldCell = [](const TReportDataView& view, const std::string& prefix, const std::string& total,
                              const std::string& format, const std::string& day = "Tag") {
        // The returned function refers to the view without copying it, so it may be called only
        // while that view exists; the texts are copied.
        return [&view, prefix, total, format, day](int d) {
            const std::string name = d <= 31 ? prefix + Day(d) : total;
            TReportLabel label = Value(name, FieldExpression(view, name), 0, 0, 0, TLabelAlign::Right, format);
            if (d >= 29 && d <= 31) When(label, "Bearbeiter", day + Day(d));
            return label;
        };
    };

    TReportBand& employee = layout->AddDetail("Bearbeiter", "");
    employee.PipelineName = "Bearbeiter";
    employee.Height = 0;
    TReportGroup& page = employee.Groups.emplace_back(Group("bearbId", "self"));
    page.NewPage = true;
    page.Header = OwnerHeader("Mitarbeiter:", "Projekt:");
    for (TReportLabel& label : page.Header->Labels)
        if (label.Name == "ownervalue") label.Expression = "self.name";

    // The employee's projects: the rows of every cross table, shown only for
    // the current employee.
    auto& rows = *employee.SubDetails.emplace_back(MakeBand("Kreuztabelle", TBandKind::Detail, 0));
    rows.PipelineName = "Kreuztabelle";
    AddCarriers(rows, "Kreuztabelle", "sichtbar");
    // Prints nothing, but is needed for the break: without it, the same project at the end of one
    // employee's rows and the start of the next one's would run into one sum.
    rows.Groups.push_back(Group("owningElement", "parenteintrag"));
    TReportGroup& project = rows.Groups.emplace_back(Group("detailElement", "detail1"));
    project.Footer = MakeBand("Projekt", TBandKind::GroupFooter, kRow);
    AddSumLine(*project.Footer, "Projekt_",
               Value("detailValue", "detail1.oclastype(Projekt).code", 0, 0, 0), false, "Kreuztabelle", "sichtbar");

    // The month of the employee.
    auto& month = *employee.SubDetails.emplace_back(MakeBand("Monat", TBandKind::Detail, 22));
    month.Add(Rule(0, 0.5, kWidth));
    const struct {
        const char* caption;
        const char* field;
        double at;
    } figures[] = {{"Soll-Stunden:", "sollzeit", 0}, {"Ist-Stunden:", "arbeitszeit", 50}, {"Überzeit:", "ueberzeit", 100}};
    for (const auto& [caption, field, at] : figures) {
        month.Add(Caption(std::string(field) + "Caption", caption, at, 2, 24, TLabelAlign::Left, 8, true));
        month.Add(Value(field, FieldExpression(employees, field), at + 22, 2, 18, TLabelAlign::Right, kMinutes, 8, true));
    }
    TReportBand lines;
    AddDayCaptions(lines, "", 0);
    for (TReportLabel& label : lines.Labels) label.Style.Y = 8;
    // Drops the empty column caption, relying on AddDayCaptions to add it first.
    lines.Labels.erase(lines.Labels.begin());
    for (TReportLabel& label : lines.Labels) month.Add(label);
    month.Add(Rule(0, 11.5, kWidth));
    TReportBand holidayLine, totalLine;
    AddDayLine(holidayLine, Caption("FerienCaption", "Ferien", 0, 0, 0), fieldCell(employees, "F", "monatssumme", kMinutes));
    AddDayLine(totalLine, Caption("TagessummenCaption", "Tagessummen", 0, 0, 0),
               fieldCell(employees, "TS", "TStotal", kMinutes), true);
    // The holidays start at 12 mm, just below the rule, and the totals at 12 + 3.8 + 0.5 = 16.3
    // mm, ending at 20.1 mm within the band's 22 mm.
    for (TReportLabel& label : holidayLine.Labels) month.Add(label).Style.Y = 12;
    for (TReportLabel& label : totalLine.Labels) month.Add(label).Style.Y = 12 + kRow + 0.5;

    auto& compensation = *month.Children.emplace_back(MakeBand("Kompensation", TBandKind::Child, kRow));
    AddDayLine(compensation, Caption("KompensationCaption", "Kompensation", 0, 0, 0),
               fieldCell(employees, "K", "KSumme", "", "Komp"));
    for (TReportLabel& label : compensation.Labels) {
        label.Style.Align = label.Name == "KompensationCaption" ? TLabelAlign::Left : TLabelAlign::Right;
        // Cells 29 to 31 already have a condition from fieldCell that includes the absence test;
        // replacing it with "bed_Komp" would lose the test that the day exists. The absence types
        // below follow the same rule.
        if (label.CondPipeline.empty()) When(label, "Bearbeiter", "bed_Komp");
    }
    auto& absenceHead = *month.Children.emplace_back(MakeBand("AbwesenheitenKopf", TBandKind::Child, kRow + 2));
    AddDayCaptions(absenceHead, "Abwesenheiten", 2);
    for (TReportLabel& label : absenceHead.Labels) When(label, "Bearbeiter", "bed_Abw_Komp");

    auto& types = *employee.SubDetails.emplace_back(MakeBand("Abwesenheiten", TBandKind::Detail, kRow));
    types.PipelineName = "Abwesenheiten";
    AddDayLine(types, Value("beschrieb", "beschrieb", 0, 0, 0), fieldCell(absences, "a", "aTotal", kMinutes, "Abw"));
    for (TReportLabel& label : types.Labels)
        if (label.CondPipeline.empty()) When(label, "Bearbeiter", "bed_Abw");
    return layout;
}

TrbProjMonatsuebersicht::TrbProjMonatsuebersicht() { SetReport(ProjMonatsuebersichtLayout()); }
TrbBearbMonatsuebersicht::TrbBearbMonatsuebersicht() { SetReport(BearbMonatsuebersichtLayout()); }

namespace {
// Initialised for its side effect, the registration of the listed forms; a further form of this
// kind has to be added to the list.
const bool designable = AddDesignableReports([] {
    return std::vector{
        Designable<TrbProjMonatsuebersicht>(),
        Designable<TrbBearbMonatsuebersicht>(),
    };
});
}  // namespace

}  // namespace kalmor
