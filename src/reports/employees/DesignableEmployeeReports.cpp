/*
 * Builds the layouts of seven employee reports and, for two of them, the rows to print. A builder
 * function declares views, which are object lists given as model expressions, and named fields on
 * them, then places bands, groups, labels and sums that refer to those fields by name; the
 * report's constructor installs the finished layout with SetReport. Most layouts read the handle
 * Eintraege and form variables such as varVonDatum. The monthly control and the overtime
 * evaluation own a list instead: HandleValue offers it under the name used by the layout's view,
 * and DoCalcReport refills it for a run. Static initialization at the end registers the reports.
 */
#include "reports/employees/DesignableEmployeeReports.h"

#include <cstdio>
#include <utility>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "foundation/TranslationManager.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"
#include "reports/forms/DesignableReports.h"
#include "reports/service/ReportService.h"
#include "reports/forms/DesignableLayoutBuilder.h"

namespace kalmor {

namespace {

// The employees among the entries of the root.
constexpr const char* kEmployees = "self->select(oclIsKindOf(Projektbearbeiter))->collect(oclAsType(Projektbearbeiter))";

// Indexed from zero, so month m is kMonths[m - 1]. In the yearly time statement these texts are
// also view names and field prefixes ("JanProd"), so changing a caption here renames those fields
// as well.
const char* const kMonths[12] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};

// A new list typed by the model class, so that expressions on it know its
// elements (untyped without an object space).
TKernObjectList* NewTypedList(const char* className) {
    // The list is created before any type lookup, so a failed lookup costs the type but still
    // gives the caller a list.
    auto* list = new TKernObjectList(nullptr);
    if (TKernSystem* system = TKernSystem::FindDefaultSystem())
        if (auto* type = system->GetSystemTypeInfo()->GetClassTypeInfoByExpressionName(className))
            if (TKernListTypeInfo* listType = system->GetSystemTypeInfo()->GetListTypeInfoByElement(type))
                list->SetKernType(listType);
    // The raw pointer passes to the caller; both constructors that use it hand it straight to
    // SetOwnedValue.
    return list;
}

// Pads a month number for field names and date expressions: 3 gives "03", 12 gives "12".
std::string Two(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

// A table of twelve month columns and a total: the captions of the rows on
// the left, the months as columns.
struct TMonthTable {
    // Widths and positions are layout millimetres; X0 is the left edge of the caption area, and
    // the month columns follow directly after it.
    double CaptionWidth, ColumnWidth, X0;
    // With captions of 45 and columns of 17.5 from X0 = 0, month 1 starts at 45, month 12 at 237.5
    // and the total at 255. Month 0 works too and gives 27.5, the last column's width inside the
    // caption area, where the overtime evaluation puts its carry-overs.
    double Column(int month) const { return X0 + CaptionWidth + (month - 1) * ColumnWidth; }  // 13: the total
};

// Writes the heads with the same Column positions and the same width that MonthRow gives its
// values, so heads and figures share their right edge as long as both get the same table.
void MonthHeads(TLayoutBuilder& b, TReportBand& band, const TMonthTable& t, double y, bool total,
                const std::string& first = "") {
    // This is the position of Column(0): the extra head sits right-aligned at the end of the
    // caption area. Labels are 1 narrower than their column, which keeps neighbouring texts apart.
    if (!first.empty()) b.Caption(band, first, Right(t.X0 + t.CaptionWidth - t.ColumnWidth, y, t.ColumnWidth - 1, true));
    for (int m = 1; m <= 12; ++m) b.Caption(band, kMonths[m - 1], Right(t.Column(m), y, t.ColumnWidth - 1, true));
    if (total) b.Caption(band, "Total", Right(t.Column(13), y, t.ColumnWidth - 1, true));
}

// A band's row of the table: its caption (a second caption continues the
// first on its right) and the fields of the view.
void MonthRow(TLayoutBuilder& b, TReportBand& band, const TMonthTable& t, double y, const std::string& caption,
              const std::string& view, const std::vector<std::string>& fields, const std::string& format,
              const std::string& continued = "") {
    // With a continuation the caption area is split: in a 45 wide area the first caption gets 9.0,
    // and the second starts at 9.5 and is 34.5 wide, ending at 44. A first caption longer than a
    // short word such as "Saldo" would not fit.
    constexpr double kFirstWidth = 9.5;
    b.Caption(band, caption, At(t.X0, y, (continued.empty() ? t.CaptionWidth : kFirstWidth) - 0.5, TLabelAlign::Left, true));
    if (!continued.empty())
        b.Caption(band, continued, At(t.X0 + kFirstWidth, y, t.CaptionWidth - kFirstWidth - 1, TLabelAlign::Left, true));
    // The index decides the column: entry 0 goes to January, entry 12 would go to the total. An
    // empty name leaves its cell blank without moving the later months.
    for (size_t i = 0; i < fields.size(); ++i)
        if (!fields[i].empty())
            b.Value(band, view, fields[i], Right(t.Column(static_cast<int>(i) + 1), y, t.ColumnWidth - 1), format);
}

// Produces the twelve field names that MonthRow expects. Names("istzeit", "", true) gives
// istzeit01 to istzeit12, Names("SaldoM") gives SaldoM1 to SaldoM12; the digit style has to match
// the one used when the view's fields were added.
std::vector<std::string> Names(const std::string& prefix, const std::string& suffix = "", bool twoDigits = false) {
    std::vector<std::string> names;
    for (int m = 1; m <= 12; ++m) names.push_back(prefix + (twoDigits ? Two(m) : std::to_string(m)) + suffix);
    return names;
}

}  // namespace

// ------------------------------------------------------------- monthly control

std::unique_ptr<TReportLayout> BearbMonatLayout() {
    TLayoutBuilder b("RBBEARBMONAT");
    // The groups below break on the employee's name and on datum, so the rows have to arrive in
    // exactly this order; otherwise one employee or day would fall apart into several groups with
    // partial totals.
    b.View("Leistungen", "hdlLeistungen", "", "self->ordermulti('bearbeiter.name;datum')");
    // The list mixes open and billed services, and the project is reached through the concrete
    // class. The type test is exact, so whatever is not itself an OffeneLeistung is read as a
    // VerrechneteLeistung.
    b.Field("Leistungen", "Projektcode",
            "if self.oclIsTypeOf(OffeneLeistung) then self.oclAsType(OffeneLeistung).projekt.code else "
            "self.oclAsType(VerrechneteLeistung).projekt.code endif");
    b.Field("Leistungen", "Bearbeitername",
            "if self.oclIsTypeOf(OffeneLeistung) then self.oclAsType(OffeneLeistung).bearbeiter.name else "
            "self.oclAsType(VerrechneteLeistung).bearbeiter.name endif");
    b.Field("Leistungen", "datum");
    b.Field("Leistungen", "typ.code");
    b.Field("Leistungen", "textvoll");
    b.Field("Leistungen", "verrechnet", "if verrechnet then 'X' else '' endif");
    b.Field("Leistungen", "minutenint");

    TReportBand& lines = b.Detail("Leistungen", "Leistungen", 4.5);
    // The group takes the expression of the field Bearbeitername instead of a second copy, so the
    // value that breaks the group is the one printed in its header and footer.
    TReportGroup& employee = b.Group(lines, "Bearbeiter", b.FieldExpression("Leistungen", "Bearbeitername"), true, 24, 9);
    TReportBand& head = *employee.Header;
    b.Company(head);
    TReportLabel& title = b.Caption(head, "Monatskontrolle", At(0, 5, b.Width(), TLabelAlign::Left, true, 14));
    // DoCalcReport finds this label, lblVonDatum and lblBisDatum by name. A label that has lost
    // its name keeps its static caption, and without lblTitel no title text is computed either.
    title.Name = "lblTitel";
    title.Style.Height = 7;
    b.Value(head, "Leistungen", "Bearbeitername", At(0, 13, 90, TLabelAlign::Left, true, 10));
    b.Caption(head, "vom:", At(100, 13.5, 10, TLabelAlign::Left, true));
    // The caption is empty because the text comes at run time: DoCalcReport binds the label to the
    // variable varVonText.
    b.Caption(head, "", At(110, 13.5, 25)).Name = "lblVonDatum";
    b.Caption(head, "bis:", At(140, 13.5, 10, TLabelAlign::Left, true));
    b.Caption(head, "", At(150, 13.5, 30)).Name = "lblBisDatum";
    TReportGroup& day = b.Group(lines, "Tag", "datum", false, 9, 7);
    // An entry holds caption, field, left edge, width, right alignment and format. The last column
    // runs from 162 to 180, and the day and employee totals use the same 162 and 18 so that they
    // stand under it.
    const TColumn cols[] = {{"Projekt:", "Projektcode", 0, 24, false, ""},   {"Datum:", "datum", 25, 18, false, "dd.mm.yyyy"},
                            {"Tätigkeit:", "typ.code", 44, 18, false, ""},   {"Text:", "textvoll", 63, 82, false, ""},
                            {"Verrechnet:", "verrechnet", 146, 16, false, ""}, {"Aufwand:", "minutenint", 162, 18, true, kHours}};
    // One column list serves two bands: the captions go to the day's header, the values to the
    // detail line, so moving a column moves both.
    b.Columns(*day.Header, 3, lines, "Leistungen", cols);
    b.Rule(*day.Header, 0, 8, b.Width());
    TReportBand& dayFoot = *day.Footer;
    b.Rule(dayFoot, 130, 0.5, 50);
    b.Caption(dayFoot, "Total dieses Tages", At(0, 1, 40, TLabelAlign::Left, true));
    // The date and the employee's name are printed in other bands as well; names of their own keep
    // these labels distinguishable.
    b.Value(dayFoot, "Leistungen", "datum", At(40, 1, 20, TLabelAlign::Left, true), "dd.mm.yyyy").Name = "TagDatum";
    b.Value(dayFoot, "Leistungen", "Bearbeitername", At(62, 1, 60, TLabelAlign::Left, true)).Name = "TagBearbeiter";
    // The minutes are summed twice from the same field, per day here and per employee in the outer
    // footer, so the day totals of an employee add up to his total.
    b.Sum(dayFoot, "TagTotal", "minutenint", Right(162, 1, 18, true), kHours, true);
    TReportBand& foot = *employee.Footer;
    b.Rule(foot, 0, 1, b.Width());
    b.Rule(foot, 0, 1.6, b.Width());
    b.Caption(foot, "Total für Bearbeiter", At(0, 2.5, 40, TLabelAlign::Left, true, 9));
    b.Value(foot, "Leistungen", "Bearbeitername", At(42, 2.5, 80, TLabelAlign::Left, true, 9)).Name = "TotalBearbeiter";
    b.Sum(foot, "BearbeiterTotal", "minutenint", Right(162, 2.5, 18, true), kHours, true);
    b.PageFooter();
    return b.Take();
}

TrbBearbMonat::TrbBearbMonat() : services_(std::make_unique<TKernIndirectElement>()) {
    // DoCalcReport dereferences the texts without a null check, so an entry has to exist here for
    // each variable name it uses. A new variable must be added in both places.
    for (const char* variable : {"varTitelText", "varVonText", "varBisText"})
        texts_[variable] = NewTypedString();
    // services_ owns the list for the life of the report; DoCalcReport empties and refills it but
    // does not replace it. The element type lets the layout's expressions know the features of
    // Leistung.
    services_->SetOwnedValue(NewTypedList("Leistung"));
    SetReport(BearbMonatLayout());
}

TrbBearbMonat::~TrbBearbMonat() = default;

// The unchecked cast relies on the constructor having put a TKernObjectList into services_ and on
// nothing else being stored there.
TKernObjectList* TrbBearbMonat::Services() const { return static_cast<TKernObjectList*>(services_->GetHeldValue()); }

// Connects layout and data: the view Leistungen names the handle hdlLeistungen, which is answered
// with the report's own list. Other names go on to the base class.
TKernElement* TrbBearbMonat::HandleValue(const std::string& name) const {
    if (text::SameText(name, "hdlLeistungen")) return Services();
    return TrbVonBisBase::HandleValue(name);
}

// Works in two parts: first the title and the period texts are bound to the labels, then the
// services of the chosen employees are fetched into the list behind hdlLeistungen.
void TrbBearbMonat::DoCalcReport() {
    const TDateTime from = VonDatum(), to = BisDatum();
    TReportLabel* title = FindLabel(GetReport(), "lblTitel");
    if (title) {
        const DateParts f = DecodeDate(from), t = DecodeDate(to);
        // True when the period runs from the first to the last day of one month. 1 to 29 February
        // 2024 qualifies and the month and year are added to the title; 1 to 28 February 2024 does
        // not, as that month has 29 days.
        const bool wholeMonth = from != 0 && f.Day == 1 && f.Year == t.Year && f.Month == t.Month &&
                                t.Day == DaysInMonth(t.Year, t.Month);
        // The month is added to a copy of the label's caption. The caption itself stays as it was,
        // so a second run does not append another month.
        title_ = wholeMonth ? title->Caption + " " + MonthName(f.Month) + " " +
                                  std::to_string(f.Year)
                            : title->Caption;
    }
    // Built once and used for both fetches, so open and billed services are limited to the same
    // period.
    const std::string condition = SqlHelper().BetweenDates("datum", from, to);
    // The date, and its time unless it is midnight.
    von_ = from == 0 ? std::string() : DateTimeToStr(from);
    // IncMonth(0, 12000) lies 1000 years after day zero. An end date from there on stands for an
    // open end and prints as an empty text, as a start date of 0 does.
    bis_ = to >= IncMonth(0, 12000) ? std::string() : DateTimeToStr(to);
    // The labels print the texts through variables of the form.
    const auto show = [this](const char* name, const char* variable, const std::string& text) {
        // The variable gets a bare pointer, so the text has to live in texts_, which outlasts this
        // function, and not in a local object.
        TBAString* value = texts_[variable].get();
        value->SetAsString(text);
        DefineVariable(variable, value);
        // A layout without this label still gets the variable, so other expressions in the layout
        // can use it.
        if (TReportLabel* label = FindLabel(GetReport(), name)) label->Expression = variable;
    };
    // title_ is set only when the label exists; without it there is no text from this run to show.
    if (title) show("lblTitel", "varTitelText", title_);
    show("lblVonDatum", "varVonText", von_);
    show("lblBisDatum", "varBisText", bis_);

    TKernObjectList* list = Services();
    // The list outlives a run and both fetches below use it as their target, so rows of an earlier
    // period have to go first.
    list->Clear();
    std::vector<TProjektbearbeiter*> employees;
    // The root may be a container of employees or a single employee. With any other root the
    // employee list stays empty and so does the report.
    if (auto* container = dynamic_cast<TContainer*>(GetRootObject())) {
        TKernObjectList* entries = container->EintraegeMember();
        auto* listType = dynamic_cast<TKernListTypeInfo*>(entries->GetKernType());
        TKernSystem* system = TKernSystem::FindDefaultSystem();
        TKernMetaElement* employeeType =
            system ? system->GetSystemTypeInfo()->GetClassTypeInfoByExpressionName("Projektbearbeiter") : nullptr;
        // The declared element type decides, not the entries found: it has to be Projektbearbeiter
        // or a class conforming to it. A container with a more general element type gives no
        // employees, even if some of its entries are employees. A missing type or system has the
        // same effect.
        if (listType && listType->GetElementType() && employeeType && listType->GetElementType()->ConformsTo(employeeType))
            for (int i = 0; i < entries->Count(); ++i)
                if (auto* e = dynamic_cast<TProjektbearbeiter*>(entries->GetKernObject(i))) employees.push_back(e);
    } else if (auto* e = dynamic_cast<TProjektbearbeiter*>(GetRootObject())) {
        employees.push_back(e);
    }
    for (TProjektbearbeiter* e : employees) {
        // Both kinds of service go into the one list, employee by employee. Their order here does
        // not matter, since the layout's view sorts by name and date.
        e->OffeneLeistungenMember()->FetchBySQLCondition(list, condition, "");
        e->VerrechneteLeistungenMember()->FetchBySQLCondition(list, condition, "");
    }
    // Requests the whole range at once instead of object by object during printing. The guard
    // keeps an empty list from asking for the range 0 to -1.
    if (list->Count() > 0) list->EnsureRange(0, list->Count() - 1);
}

// ------------------------------------------------------------- evaluation

std::unique_ptr<TReportLayout> BearbAuswertungLayout() {
    TLayoutBuilder b("RBBEARBAUSWERTUNG", TPageOrientation::Landscape, 10);
    // The rows are sums that groupLeistungenB returns per employee, not the employees themselves;
    // that is why the name is read through the sum's bearbeiter link. The period is passed as
    // text.
    b.View("LeistSummen", "Eintraege", "",
           std::string(kEmployees) + "->groupLeistungenB(varVonDatum.asstring, varBisDatum.asstring,'BEARBEITER')");
    // An empty expression means that the field's name is its expression. The ratios test their
    // divisor first, because someone without billed minutes or value would cause a division by
    // zero. Costs of 300 over 120 billed minutes give 300 / 120 * 60 = 150 per hour; 250
    // unproductive out of 1000 gives 100 - 25 = 75 percent productive.
    const std::pair<const char*, const char*> fields[] = {
        {"name", "bearbeiter->oclAsType(Projektbearbeiter).name"},
        {"sumWertInt", "wertintoffen + wertIntverrechnet"},
        {"wertextOffen", ""},
        {"wertExtVerrechnet", ""},
        {"wertIntVerrechnet", ""},
        {"WertAbgeschrieben", "wertintverrechnet - wertextverrechnet"},
        {"Kosten", "wertKostenOffen + wertKostenVerrechnet"},
        {"DB1", "wertExtVerrechnet - (wertKostenVerrechnet + wertKostenOffen)"},
        {"KostenproverrStunde", "if minutenextVerrechnet=0 then 0 else (wertKostenOffen + wertKostenVerrechnet) / (minutenextVerrechnet)*60 endif"},
        {"Stunden", "minutenintoffen + minutenintverrechnet"},
        {"StundenVerrechnet", "minutenIntVerrechnet"},
        {"DB1proverrStunde", "if minutenExtVerrechnet=0 then 0 else (wertExtVerrechnet - (wertKostenVerrechnet + wertKostenOffen))/(minutenExtVerrechnet) * 60 endif"},
        {"unproduktiv", "wertextoffenunprod+wertextverrechnetunprod"},
        {"produktiv", "wertextoffen+wertextverrechnet-wertextoffenunprod-wertextverrechnetunprod"},
        {"% produktiv", "if (wertextoffen+wertextverrechnet)=0 then 0 else 100-(100*(wertextoffenunprod+wertextverrechnetunprod) / (wertextoffen+wertextverrechnet)) endif"},
        {"periode", kPeriodExpression}};
    for (const auto& [name, expression] : fields) b.Field("LeistSummen", name, expression);

    TReportBand& title = b.Title("Bearbeiter-Auswertung", 56);
    b.Caption(title, "Zeitperiode:", At(0, 14, 24, TLabelAlign::Left, true));
    b.Expression(title, "Zeitperiode", kPeriodExpression, At(24, 14, 80));
    const char* legend[] = {"erfasst: Summe der erfassten internen Werte",
                            "offen: Summe der noch offenen, externen Werte",
                            "verrechnet: Summe der verrechneten, externen Werte",
                            "vorgesehen: Summe der verrechneten, internen Werte",
                            "abgeschrieben: vorgesehen - verrechnet",
                            "Produktiv: Summe der externen Werte auf produktive Projekte (projekttyp <> intern)",
                            "Unproduktiv: Summe der externen Werte auf unproduktive Projekte (projekttyp = intern)",
                            "Kosten: Summe Wert Kosten",
                            "DB1: Summe der verrechneten Werte - Summe der total aufgelaufenen Kosten",
                            "pro Stunden: Kosten und DB1 pro erfasste Stunde"};
    for (int i = 0; i < 10; ++i) b.Caption(title, legend[i], At(i < 5 ? 0 : 138, 20 + (i % 5) * 4.5, 138, TLabelAlign::Left, false, 7));

    struct Col {
        const char* caption;
        const char* field;
        const char* format;
        double x, w;
    };
    // The columns side by side from 30 mm on; the groups of the page header
    // span them.
    Col cols[] = {{"erfasst", "sumWertInt", kAmount, 0, 17},          {"offen", "wertextOffen", kAmount, 0, 17},
                  {"verrechnet", "wertExtVerrechnet", kAmount, 0, 17},  {"vorgesehen", "wertIntVerrechnet", kAmount, 0, 17},
                  {"abgeschr.", "WertAbgeschrieben", kAmount, 0, 17},   {"Produktiv", "produktiv", kAmount, 0, 17},
                  {"Unproduktiv", "unproduktiv", kAmount, 0, 17},      {"% Produktiv", "% produktiv", kPercent, 0, 16},
                  {"erfasst", "Stunden", kHoursMinutes, 0, 14},        {"verrechnet", "StundenVerrechnet", kHoursMinutes, 0, 15},
                  {"", "Kosten", kAmount, 0, 18},                     {"", "DB1", kAmount, 0, 18},
                  {"Kosten /", "KostenproverrStunde", kAmount, 0, 18}, {"DB1 /", "DB1proverrStunde", kAmount, 0, 18}};
    // The zeros in the x column of the table are replaced here: a column starts 1 after the end of
    // the one before, so the first stands at 30, the second at 30 + 17 + 1 = 48. Changing a width
    // shifts everything to its right.
    double x = 30;
    for (Col& c : cols) {
        c.x = x;
        x += c.w + 1;
    }
    TReportBand& head = b.PageHeader(15);
    b.Caption(head, "Name", At(0, 9, 29, TLabelAlign::Left, true, 7));
    struct GroupHead {
        const char* caption;
        int first, last;
    };
    // The heads refer to columns by index, so inserting or moving a column means adjusting these
    // pairs and the indexes 12 and 13 below.
    for (const GroupHead& g : {GroupHead{"Umsatz", 0, 4}, GroupHead{"Produktivität", 5, 7}, GroupHead{"Stunden", 8, 9},
                               GroupHead{"Kosten", 10, 10}, GroupHead{"DB 1", 11, 11}, GroupHead{"Kennzahlen", 12, 13}}) {
        // The span reaches from the left edge of the first column to the right edge of the last.
        // "Umsatz" covers columns 0 to 4: it starts at 30 and is 102 + 17 - 30 = 89 wide.
        const double gx = cols[g.first].x, gw = cols[g.last].x + cols[g.last].w - gx;
        b.Caption(head, g.caption, At(gx, 1, gw, TLabelAlign::Center, true, 7));
        b.Rule(head, gx, 5, gw);
    }
    // A second head line across the two per-hour columns, from the left edge of column 12 to the
    // right edge of column 13.
    b.Caption(head, "je verrechnete Stunde", At(cols[12].x, 5.5, cols[13].x + cols[13].w - cols[12].x, TLabelAlign::Center, false, 6));
    for (const Col& c : cols) b.Caption(head, c.caption, At(c.x, 9, c.w, TLabelAlign::Right, true, 7));
    b.Rule(head, 0, 13.5, b.Width());

    TReportBand& line = b.Detail("LeistSummen", "LeistSummen", 4.5);
    b.Value(line, "LeistSummen", "name", At(0, 0, 29, TLabelAlign::Left, false, 7));
    TReportBand& summary = b.Summary(8);
    b.Rule(summary, 0, 0.5, b.Width());
    b.Caption(summary, "Total:", At(0, 1.5, 29, TLabelAlign::Left, true, 7));
    // Detail value and total come from the same entry, so they share position, width and format.
    for (const Col& c : cols) {
        b.Value(line, "LeistSummen", c.field, At(c.x, 0, c.w, TLabelAlign::Right, false, 7), c.format);
        // Percentages of single employees cannot be added to a meaningful total, so this column
        // has none. The conversion to std::string makes the test compare the texts; two char
        // pointers would compare addresses.
        if (std::string(c.field) != "% produktiv")
            b.Sum(summary, std::string("Total") + c.field, c.field, At(c.x, 1.5, c.w, TLabelAlign::Right, true, 7), c.format,
                  false);
    }
    b.PageFooter();
    return b.Take();
}

TrbBearbAuswertung::TrbBearbAuswertung() { SetReport(BearbAuswertungLayout()); }

// ------------------------------------------------------------- expenses to reimburse

std::unique_ptr<TReportLayout> BearbSpesTypLayout() {
    TLayoutBuilder b("RBBEARBSPESTYP");
    // A suffix to append to a list expression. It serves both the choice of employees and the list
    // of expenses: if the two conditions differed, an employee could appear without expenses or be
    // left out despite having some. Both ends of the period are included.
    const std::string due =
        "->select(ruckerstatten)->select(not ausbezahlt)->select(datum>=varvondatum)->select(datum<=varbisdatum)";
    b.View("Liste", "Eintraege", "",
           std::string(kEmployees) + "->orderby(name)->select((offenespesen" + due +
               "->size > 0) or (verrechnetespesen" + due + "->size > 0))");
    // "self." names the employee's lists, not the classes of the same names.
    b.View("Spesen", "", "Liste",
           "self.offeneSpesen->union(self.verrechnetespesen)" + due + "->ordermulti('typ.code;datum;kernid')");
    // "Liste" fields are evaluated per employee, "Spesen" fields per expense of the employee that
    // is current in "Liste", since that view is named as the parent.
    b.Field("Liste", "Name", "name");
    b.Field("Liste", "Zeitraum", kPeriodExpression);
    b.Field("Liste", "leitwaehrung", "Waehrung.allinstances->first.leitwaehrung.bezeichnung");
    b.Field("Liste", "bearbeiterwaehrung", "waehrung->oclAsType(Waehrung).asString");
    // VAT in the employee's amounts is derived as gross minus net: 107.70 and 100.00 give 7.70.
    // ansatz falls back to 1.0 when no margin is entered.
    const std::pair<const char*, const char*> fields[] = {
        {"Datum", "datum"},
        {"ProjektCode", "projekt.code"},
        {"PhaseCode", "phase.code"},
        {"SpesenTyp", "typ.code"},
        {"SpesenText", "text"},
        {"SpesenAnzahl", "anzahl"},
        {"ansatz", "if margin.asstring <> '' then margin else 1.0 endif"},
        {"SpesenWertExtNetto", "wertExt"},
        {"mwst", "mWSTTyp.oclAsType(MWSTTyp).code"},
        {"WertProEinheitInt", "wertProEinheitInt"},
        {"SpesenWertIntNetto", "wertIntBW"},
        {"SpesenMwStBetragInt", "wertIntBWBrutto - wertIntBW"},
        {"SpesenMwStBetragExt", "mwstBetrag"},
        {"SpesenWertExtBrutto", "wertExt+mwstBetrag"},
        {"SpesenWertIntBrutto", "wertintBWBrutto"}};
    for (const auto& [name, expression] : fields) b.Field("Spesen", name, expression);

    // The height is 0 because the employee's own line prints nothing: his name stands in the group
    // header and his expenses in the band below it.
    TReportBand& employee = b.Detail("Liste", "Liste", 0);
    TReportGroup& group = b.Group(employee, "Mitarbeiter", "name", true, 22, 0);
    b.Company(*group.Header);
    b.Caption(*group.Header, "Rückzuerstattende Spesen nach Mitarbeiter und Typ",
              At(0, 5, b.Width(), TLabelAlign::Left, true, 13)).Style.Height = 7;
    b.Value(*group.Header, "Liste", "Name", At(0, 14, 90, TLabelAlign::Left, true, 10));
    b.Value(*group.Header, "Liste", "Zeitraum", At(100, 14.5, 80, TLabelAlign::Right));

    TReportBand& lines = b.SubDetail(employee, "Spesen", "Spesen", 4.5);
    // Breaks on typ.code, the first sort key of the view Spesen. Another sort order there would
    // print the same expense type in several groups.
    TReportGroup& type = b.Group(lines, "Spesentyp", "typ.code", false, 15, 8);
    b.Caption(*type.Header, "Spesentyp: ", At(0, 1, 20, TLabelAlign::Left, true, 9));
    b.Value(*type.Header, "Spesen", "SpesenTyp", At(20, 1, 60, TLabelAlign::Left, true, 9)).Name = "TypKopf";
    const TColumn cols[] = {{"Datum:", "Datum", 0, 15, false, "dd.mm.yy"},
                            {"Projekt:", "ProjektCode", 16, 20, false, ""},
                            {"Phase:", "PhaseCode", 37, 14, false, ""},
                            {"Text:", "SpesenText", 52, 50, false, ""},
                            {"Betrag/Anzahl:", "SpesenAnzahl", 103, 22, true, ""},
                            {"Netto:", "SpesenWertIntNetto", 126, 18, true, kAmount},
                            {"MwSt:", "SpesenMwStBetragInt", 145, 15, true, kAmount},
                            {"Total:", "SpesenWertIntBrutto", 161, 19, true, kAmount}};
    b.Columns(*type.Header, 9, lines, "Spesen", cols);
    b.Rule(*type.Header, 0, 14, b.Width());
    b.Rule(*type.Footer, 0, 0.5, b.Width());
    b.Caption(*type.Footer, "Total", At(0, 1.5, 12, TLabelAlign::Left, true));
    b.Value(*type.Footer, "Spesen", "SpesenTyp", At(12, 1.5, 60, TLabelAlign::Left, true)).Name = "TypFuss";
    b.Sum(*type.Footer, "TypTotal", "SpesenWertIntBrutto", Right(161, 1.5, 19, true), kAmount, true);
    // This footer belongs to the expense lines as a whole, not to a type group, so it closes the
    // employee's list after his last type.
    TReportBand& total = b.Footer(lines, 10);
    b.Rule(total, 0, 1, b.Width());
    b.Rule(total, 0, 1.6, b.Width());
    b.Caption(total, "Total ", At(0, 3, 12, TLabelAlign::Left, true, 9));
    // The footer prints on the last expense: the employee is the current one of Liste.
    b.Expression(total, "TotalName", "varListe.name", At(12, 3, 80, TLabelAlign::Left, true, 9));
    b.Expression(total, "TotalWaehrung", "varListe.waehrung->oclAsType(Waehrung).asString", Right(120, 3, 30, true));
    // Adds the same field as the type totals, so the employee's total equals the sum of his types.
    b.Sum(total, "MitarbeiterTotal", "SpesenWertIntBrutto", Right(155, 3, 25, true), kAmount, true);
    b.PageFooter();
    return b.Take();
}

TrbBearbSpesTyp::TrbBearbSpesTyp() { SetReport(BearbSpesTypLayout()); }

// ------------------------------------------------------------- holidays

std::unique_ptr<TReportLayout> BearbFerienLayout() {
    TLayoutBuilder b("RBBEARBFERIEN");
    b.View("Bearbeiter", "Eintraege", "", kEmployees);
    // Gives the years from the carry-over date to the earlier of leaving date and key date: with a
    // key date of 30 June and a leaving date of 31 March it ends on 31 March. A leaving date that
    // is not set has an empty asstring, and this is tested before the comparison.
    b.View("Jahre", "", "Bearbeiter",
           "getJahre(getFerienVortragDatum(varStichdatum), if (austrittper.asstring <> '') and (austrittper < "
           "varStichdatum) then austrittper else varStichdatum endif)");
    // periodestart is the later of entry and start of the holiday period, periodeend the earlier
    // of leaving and its end: an entry on 1 April in a period from 1 January prints 1 April. The
    // display fields are booleans for the conditions below. neuer_MA_ohne_FerienVortrag is true
    // when the carry-over is not zero, and so makes the carry-over line appear.
    const std::pair<const char*, const char*> fields[] = {
        {"name", ""},
        {"eintrittper", ""},
        {"austrittper", ""},
        {"vortrag", "getFerienvortrag(getFerienVortragDatum(varStichdatum))"},
        {"vortragdatum", "getFerienVortragDatum(varStichdatum)"},
        {"stichdatum", "varStichdatum"},
        {"periodestart", "if (eintrittper.asstring <> '') and (eintrittper > getFerienStart(varStichdatum)) then eintrittper else getFerienStart(varStichdatum) endif"},
        {"periodeend", "if (austrittper.asstring <> '') and (austrittper < getFerienEnd(varStichdatum)) then austrittper else getFerienEnd(varStichdatum) endif"},
        {"ferienguthaben", "getFerienVorgabe(getFerienStart(varStichdatum), getFerienEnd(varStichdatum))"},
        {"ferienbezug", "getferienbezug(getFerienVortragDatum(varStichdatum), varStichdatum)"},
        {"feriensaldo", "getFeriensaldo(varStichdatum)"},
        {"displayFerienbezug", "getFerienVortragDatum(varStichdatum) < varStichdatum"},
        {"displayAustritt", "austrittper.asstring <> ''"},
        {"bezugEnd", "if (austrittper.asstring <> '') and (austrittper < varStichdatum) then austrittper else varStichdatum endif"},
        {"neuer_MA_ohne_FerienVortrag", "getFerienvortrag(getFerienVortragDatum(varStichdatum)) <> 0"}};
    for (const auto& [name, expression] : fields) b.Field("Bearbeiter", name, expression);
    b.Field("Jahre", "jahr");
    // The month number has no leading zero here; the value labels further down build the same
    // names the same way.
    for (int m = 1; m <= 12; ++m) b.Field("Jahre", "ferien" + std::to_string(m));
    b.Field("Jahre", "feriensum");

    // The total column starts at 16 + 12 * 12.5 = 166 and its labels end at 177.5. Wider columns
    // would soon exceed the rule width used on portrait pages elsewhere here, which is 180.
    const TMonthTable t{16, 12.5, 0};
    TReportBand& employee = b.Detail("Bearbeiter", "Bearbeiter", 0);
    TReportGroup& group = b.Group(employee, "Mitarbeiter", "name", true, 28, 0);
    b.Company(*group.Header);
    b.Caption(*group.Header, "Ferienübersicht", At(0, 5, 100, TLabelAlign::Left, true, 14)).Style.Height = 7;
    b.Caption(*group.Header, "Mitarbeiter:", At(0, 14, 24, TLabelAlign::Left, true, 9));
    b.Value(*group.Header, "Bearbeiter", "name", At(24, 14, 90, TLabelAlign::Left, true, 9));
    b.Caption(*group.Header, "Jahr", At(0, 23, t.CaptionWidth, TLabelAlign::Left, true));
    MonthHeads(b, *group.Header, t, 23, true);
    b.Rule(*group.Header, 0, 27.5, b.Width());

    // First of two bands below the same employee: the table by years comes before the statement
    // because it is added first.
    TReportBand& years = b.SubDetail(employee, "Jahre", "Jahre", 4.5);
    b.Value(years, "Jahre", "jahr", At(0, 0, t.CaptionWidth - 1), "#0;-#0");
    for (int m = 1; m <= 12; ++m) b.Value(years, "Jahre", "ferien" + std::to_string(m), Right(t.Column(m), 0, t.ColumnWidth - 1), kHours);
    b.Value(years, "Jahre", "feriensum", Right(t.Column(13), 0, t.ColumnWidth - 1), kHours);
    TReportBand& yearsFoot = b.Footer(years, 7);
    b.Rule(yearsFoot, 0, 0.5, b.Width());
    b.Caption(yearsFoot, "Total", At(0, 1.5, 20, TLabelAlign::Left, true));
    b.Sum(yearsFoot, "FerienTotal", "feriensum", Right(t.Column(13), 1.5, t.ColumnWidth - 1, true), kHours, true);

    // No view stands behind this band. Its expression "self" yields the current employee, so the
    // statement prints once for him, and its labels use the fields of the view Bearbeiter.
    TReportBand& statement = b.SubDetail(employee, "Abrechnung", "", 62);
    statement.Expression = "self";
    b.Caption(statement, "Ferienabrechnung", At(0, 4, 60, TLabelAlign::Left, true, 10));
    b.Caption(statement, "Eintritt:", At(0, 11, 30, TLabelAlign::Left, true));
    b.Value(statement, "Bearbeiter", "eintrittper", At(30, 11, 30), "dd.mm.yyyy");
    // Caption and value are separate labels, so both need the condition; with one of them missing,
    // a caption without a date or a date without a caption would remain for employees who have not
    // left.
    b.Condition(b.Caption(statement, "Austritt:", At(70, 11, 20, TLabelAlign::Left, true)), "Bearbeiter", "displayAustritt");
    b.Condition(b.Value(statement, "Bearbeiter", "austrittper", At(90, 11, 30), "dd.mm.yyyy"), "Bearbeiter", "displayAustritt");
    b.Caption(statement, "Saldoberechnung", At(0, 20, 60, TLabelAlign::Left, true, 10));
    // The three labels of the carry-over line share one condition, so the line is either complete
    // or blank. Its space stays free, since the lines below have fixed heights.
    b.Condition(b.Caption(statement, "Vortrag", At(0, 27, 30, TLabelAlign::Left, true)), "Bearbeiter", "neuer_MA_ohne_FerienVortrag");
    b.Condition(b.Value(statement, "Bearbeiter", "vortragdatum", At(60, 27, 30), "dd.mm.yyyy"), "Bearbeiter", "neuer_MA_ohne_FerienVortrag");
    b.Condition(b.Value(statement, "Bearbeiter", "vortrag", Right(130, 27, 25), kHours), "Bearbeiter", "neuer_MA_ohne_FerienVortrag");
    b.Caption(statement, "Ferienguthaben", At(0, 32, 30, TLabelAlign::Left, true));
    b.Value(statement, "Bearbeiter", "periodestart", At(60, 32, 20), "dd.mm.yyyy");
    b.Caption(statement, "-", At(81, 32, 3));
    b.Value(statement, "Bearbeiter", "periodeend", At(85, 32, 20), "dd.mm.yyyy");
    b.Value(statement, "Bearbeiter", "ferienguthaben", Right(130, 32, 25), kHours);
    b.Condition(b.Caption(statement, "Ferienbezug", At(0, 37, 30, TLabelAlign::Left, true)), "Bearbeiter", "displayFerienbezug");
    // The carry-over date appears a second time, now as the start of the holidays taken, and gets
    // its own name to tell it from the label in the carry-over line.
    TReportLabel& from = b.Value(statement, "Bearbeiter", "vortragdatum", At(60, 37, 20), "dd.mm.yyyy");
    from.Name = "bezugVon";
    b.Condition(from, "Bearbeiter", "displayFerienbezug");
    b.Condition(b.Caption(statement, "-", At(81, 37, 3)), "Bearbeiter", "displayFerienbezug");
    b.Condition(b.Value(statement, "Bearbeiter", "bezugEnd", At(85, 37, 20), "dd.mm.yyyy"), "Bearbeiter", "displayFerienbezug");
    b.Condition(b.Value(statement, "Bearbeiter", "ferienbezug", Right(130, 37, 25), kHours), "Bearbeiter", "displayFerienbezug");
    b.Rule(statement, 130, 42.5, 25);
    b.Caption(statement, "Saldo per", At(0, 43.5, 30, TLabelAlign::Left, true));
    b.Value(statement, "Bearbeiter", "stichdatum", At(60, 43.5, 20, TLabelAlign::Left, true), "dd.mm.yyyy");
    // The balance is asked from getFeriensaldo and not added up from the lines above, so changing
    // one of those lines does not change it.
    b.Value(statement, "Bearbeiter", "feriensaldo", Right(130, 43.5, 25, true), kHours);
    b.Caption(statement, "Datum:", At(0, 55, 15, TLabelAlign::Left, true));
    // The caption is empty because the label prints a system value, the date.
    b.Caption(statement, "", At(15, 55, 30)).System = TSystemData::Date;
    b.PageFooter();
    return b.Take();
}

TrbBearbFerien::TrbBearbFerien() { SetReport(BearbFerienLayout()); }

// ------------------------------------------------------------- overtime control

std::unique_ptr<TReportLayout> BearbUeberstundenLayout() {
    TLayoutBuilder b("RBBEARBUEBERSTUNDEN", TPageOrientation::Landscape, 12);
    b.View("List", "Eintraege", "", kEmployees);
    for (int m = 1; m <= 12; ++m) {
        const std::string mm = Two(m);
        // Builds the first day of the month as expression text, for March
        // "encodedate(varVonDatum.year,03,01)"; .lastofmonth on it gives the end. Only the year of
        // varVonDatum counts, its month and day do not.
        const std::string first = "encodedate(varVonDatum.year," + mm + ",01)";
        b.Field("List", "istzeit" + mm, "self.getArbeitszeit(" + first + ", " + first + ".lastofmonth)");
        b.Field("List", "sollzeit" + mm, "self.getSollzeit(" + first + ", " + first + ".lastofmonth)");
        b.Field("List", "ueberzeit" + mm, "self.getArbeitszeit(" + first + ", " + first + ".lastofmonth) - self.getSollzeit(" +
                                              first + ", " + first + ".lastofmonth)");
        // A balance at the end of the month, unlike the three fields before it, which cover the
        // days of that month.
        b.Field("List", "ueberzeitsaldo" + mm, "self.getUeberzeitsaldo(" + first + ".lastOfMonth)");
    }
    // Two arguments in one text, comma included, to be pasted between the brackets of a call that
    // covers the whole year.
    const std::string year = "encodedate(varVonDatum.year,01,01), encodedate(varVonDatum.year,12,31)";
    b.Field("List", "jahr", "varVonDatum.year");
    b.Field("List", "bearbeiter", "self.asstring");
    b.Field("List", "ueberzeitvortrag", "self.getueberzeitvortrag(encodedate(varVonDatum.year,01,01))");
    b.Field("List", "istzeitTotal", "self.getArbeitszeit(" + year + ")");
    b.Field("List", "sollzeitTotal", "self.getSollzeit(" + year + ")");
    b.Field("List", "ueberzeitTotal", "self.getArbeitszeit(" + year + ") - self.getSollzeit(" + year + ")");
    b.Field("List", "VonDatum", "varVonDatum");
    b.Field("List", "bearbeiterID", "kernid");

    const TMonthTable t{45, 17.5, 0};
    TReportBand& employee = b.Detail("List", "List", 36);
    // Breaks on kernid instead of the name, so two employees with the same name keep separate
    // pages and headers.
    TReportGroup& group = b.Group(employee, "Mitarbeiter", "kernid", true, 24, 0);
    b.Company(*group.Header);
    b.Caption(*group.Header, "Überstundenkontrolle", At(0, 5, 80, TLabelAlign::Left, true, 14)).Style.Height = 7;
    b.Value(*group.Header, "List", "jahr", At(80, 5.5, 30, TLabelAlign::Left, true, 12), "#0;-#0");
    b.Value(*group.Header, "List", "bearbeiter", At(0, 14, 120, TLabelAlign::Left, true, 10));
    MonthHeads(b, *group.Header, t, 19.5, true);
    b.Rule(*group.Header, 0, 23.5, b.Width());
    // The fields of this view carry two-digit months, hence the last argument; without it the row
    // would ask for istzeit1, which the view does not have.
    MonthRow(b, employee, t, 1, "Ist-Zeit (Std.)", "List", Names("istzeit", "", true), kHours);
    // The yearly figure has its own field that covers 1 January to 31 December in one call; it is
    // not a sum of the printed cells.
    b.Value(employee, "List", "istzeitTotal", Right(t.Column(13), 1, t.ColumnWidth - 1, true), kHours);
    MonthRow(b, employee, t, 6, "Sollzeit (Std.)", "List", Names("sollzeit", "", true), kHours);
    b.Value(employee, "List", "sollzeitTotal", Right(t.Column(13), 6, t.ColumnWidth - 1, true), kHours);
    MonthRow(b, employee, t, 11, "Überzeit (Std.)", "List", Names("ueberzeit", "", true), kHours);
    b.Value(employee, "List", "ueberzeitTotal", Right(t.Column(13), 11, t.ColumnWidth - 1, true), kHours);
    b.Rule(employee, 0, 16, b.Width());
    // The balance row has no total: its December cell already is the balance at the end of the
    // year.
    MonthRow(b, employee, t, 17, "Überzeitsaldo (Std.)", "List", Names("ueberzeitsaldo", "", true), kHours);
    b.Caption(employee, "Überzeitvortrag per", At(0, 25, 29, TLabelAlign::Left, true));
    b.Expression(employee, "VortragDatum", "encodedate(varVonDatum.year,01,01)", At(29, 25, 16), "dd.mm.yyyy");
    b.Value(employee, "List", "ueberzeitvortrag", Right(t.Column(1), 25, t.ColumnWidth - 1), kHours);
    b.PageFooter();
    return b.Take();
}

TrbBearbUeberstunden::TrbBearbUeberstunden() { SetReport(BearbUeberstundenLayout()); }

// ------------------------------------------------------------- overtime evaluation

std::unique_ptr<TReportLayout> BearbUeberzeitLayout() {
    TLayoutBuilder b("RBBEARBUEBERZEIT", TPageOrientation::Landscape, 12);
    // The rows come from the handle AuswertJahre, which HandleValue answers with the list filled
    // by DoCalcReport; a row is one year of one employee.
    b.View("AuswertJahr", "AuswertJahre", "", "self");
    const std::string employee = "bearbeiter.oclAsType(Projektbearbeiter)";
    for (const char* own : {"jahr", "mehrzeitVortrag", "ueberzeitVortrag", "wochenSollZeit", "wochenUeberzeitSchwelle"})
        b.Field("AuswertJahr", own);
    // The balances are running sums written out as text. SaldoM3 becomes "mehrzeitVortrag +
    // mehrzeit1 + mehrzeit2 + mehrzeit3": a carry-over of 600 and months of 60, -30 and 90 give
    // 660, 630 and 720.
    std::string saldoM = "mehrzeitVortrag", saldoU = "ueberzeitVortrag";
    for (int m = 1; m <= 12; ++m) {
        const std::string n = std::to_string(m);
        for (const char* own : {"arbeitszeit", "sollzeit", "mehrzeit", "ueberzeit"}) b.Field("AuswertJahr", own + n);
        // The threshold turns the month's target into weeks and multiplies them by the weekly
        // threshold and the employment level on the first of the month: 168 / 42 * 45 * 1 = 180.
        // The division is why a weekly target of 0 has to be caught first.
        const std::string first = "encodeDate(jahr, " + n + ", 1)";
        // An employee without a weekly target has no threshold.
        b.Field("AuswertJahr", "Schwelle" + n,
                "if (wochenSollZeit = 0) then (0) else (sollzeit" + n + "/wochenSollZeit*wochenUeberzeitSchwelle* " +
                    employee + ".getBeschaeftigungsgrad(" + first + ")) endif");
        // Extended before the two balance fields are added, so a month's balance includes the
        // month itself.
        saldoM += " + mehrzeit" + n;
        saldoU += " + ueberzeit" + n;
        b.Field("AuswertJahr", "SaldoM" + n, saldoM);
        b.Field("AuswertJahr", "SaldoU" + n, saldoU);
        b.Field("AuswertJahr", "ferienSaldo" + n, employee + "->getFerienSaldo(" + first + ".lastOfMonth)");
        b.Field("AuswertJahr", "ferienbezug" + n, employee + "->getFerienbezug(" + first + ", " + first + "->lastOfMonth)");
    }
    b.Field("AuswertJahr", "BearbId", employee + ".kernid");
    b.Field("AuswertJahr", "bearbname", employee + ".name");
    // The balance on 1 January already contains what was taken on that day, so this is added back
    // to get the state before it: a balance of 152 with 8 taken gives a carry-over of 160.
    b.Field("AuswertJahr", "ferienvortrag", employee + "->getFerienSaldo(encodedate(jahr, 1, 1))+" + employee +
                                                "->getFerienbezug(encodedate(jahr,1,1),encodedate(jahr,1,1))");

    const TMonthTable t{45, 17.5, 0};
    TReportBand& year = b.Detail("AuswertJahr", "AuswertJahr", 46);
    // Outer group by the employee's kernid, inner group by year, so an employee with several years
    // keeps one header above them and namesakes stay apart.
    TReportGroup& person = b.Group(year, "Mitarbeiter", b.FieldExpression("AuswertJahr", "BearbId"), true, 20, 0);
    b.Company(*person.Header);
    b.Caption(*person.Header, "Überzeitauswertung", At(0, 5, 80, TLabelAlign::Left, true, 14)).Style.Height = 7;
    b.Value(*person.Header, "AuswertJahr", "bearbname", At(80, 5.5, 120, TLabelAlign::Left, true, 12));
    TReportGroup& jahr = b.Group(year, "Jahr", "jahr", false, 8, 0);
    b.Value(*jahr.Header, "AuswertJahr", "jahr", At(0, 2, 30, TLabelAlign::Left, true, 10), "#0;-#0");
    // No total column here; the fourth place for a figure beside the months is the carry-over
    // column in front of January, headed "Vortrag".
    MonthHeads(b, *jahr.Header, t, 2.5, false, "Vortrag");
    b.Rule(*jahr.Header, 0, 7, b.Width());
    const TMonthTable shifted{45, 17.5, 0};
    MonthRow(b, year, shifted, 1, "Ist-Zeit", "AuswertJahr", Names("arbeitszeit"), kHours);
    MonthRow(b, year, shifted, 6, "Sollzeit", "AuswertJahr", Names("sollzeit"), kHours);
    MonthRow(b, year, shifted, 11, "Überzeitschwelle", "AuswertJahr", Names("Schwelle"), kHours);
    MonthRow(b, year, shifted, 16, "Mehrarbeitszeit", "AuswertJahr", Names("mehrzeit"), kHours);
    MonthRow(b, year, shifted, 21, "Überzeit", "AuswertJahr", Names("ueberzeit"), kHours);
    // Column 0 is 45 - 17.5 = 27.5, the same place that MonthHeads uses for the head "Vortrag", so
    // the carry-overs stand under it.
    const double vortrag = t.Column(0);
    // The carry-over printed beside this row is the starting value of the running sum, so
    // January's cell is that value plus January's own.
    MonthRow(b, year, shifted, 26, "Saldo", "AuswertJahr", Names("SaldoM"), kHours, "-Mehrarbeitszeit");
    b.Value(year, "AuswertJahr", "mehrzeitVortrag", Right(vortrag, 26, t.ColumnWidth - 1), kHours);
    MonthRow(b, year, shifted, 31, "Saldo", "AuswertJahr", Names("SaldoU"), kHours, "-Überzeit");
    b.Value(year, "AuswertJahr", "ueberzeitVortrag", Right(vortrag, 31, t.ColumnWidth - 1), kHours);
    MonthRow(b, year, shifted, 36, "Feriensaldo", "AuswertJahr", Names("ferienSaldo"), kHours);
    b.Value(year, "AuswertJahr", "ferienvortrag", Right(vortrag, 36, t.ColumnWidth - 1), kHours);
    MonthRow(b, year, shifted, 41, "Ferienbezug", "AuswertJahr", Names("ferienbezug"), kHours);
    b.PageFooter();
    return b.Take();
}

TrbBearbUeberzeit::TrbBearbUeberzeit() : rows_(std::make_unique<TKernIndirectElement>()) {
    // rows_ owns the list, while the row objects in it are deleted separately by DeleteRows.
    rows_->SetOwnedValue(NewTypedList("BearbeiterAuswertJahr"));
    SetReport(BearbUeberzeitLayout());
}

// The body runs before the members are destroyed, so rows_ still holds the list through which the
// row objects are reached. Releasing the list alone would not call Delete on them.
TrbBearbUeberzeit::~TrbBearbUeberzeit() { DeleteRows(); }

TKernObjectList* TrbBearbUeberzeit::Rows() const { return static_cast<TKernObjectList*>(rows_->GetHeldValue()); }

// Offers the computed rows under the name used by the layout's view and passes other names on to
// the base class.
TKernElement* TrbBearbUeberzeit::HandleValue(const std::string& name) const {
    if (text::SameText(name, "AuswertJahre")) return Rows();
    return TrbQorBase::HandleValue(name);
}

void TrbBearbUeberzeit::AskParameters() {
    // Serves as the default in the prompt and receives the answer; year_ is written only after
    // confirmation, so a cancelled prompt leaves the earlier year in place.
    int32_t year = DecodeDate(Today()).Year;
    if (!Prompts().AskYear("Jahr", Translate("Jahr für Arbeitszeitauswertung"), year)) {
        CancelReport();
        return;
    }
    year_ = year;
}

// Used before a new calculation and on destruction. It deletes the row objects themselves and then
// empties the list, and does nothing if there is no list.
void TrbBearbUeberzeit::DeleteRows() {
    TKernObjectList* rows = Rows();
    if (!rows) return;
    // Runs from the end, so that indexes still to be visited stay valid if a deleted object drops
    // out of the list.
    for (int i = rows->Count() - 1; i >= 0; --i)
        if (TKernObject* row = rows->GetKernObject(i)) row->Delete();
    rows->Clear();
}

// Evaluates the employees from the root object, removes the rows of the previous run and has each
// employee add his rows for the chosen year.
void TrbBearbUeberzeit::DoCalcReport() {
    // Holds the evaluated list until the end of the function; list below points into it.
    TKernIndirectElement entries;
    ComputeEintraege(GetRootObject(), entries);
    auto* list = dynamic_cast<TKernObjectList*>(entries.GetHeldValue());
    // Leaves before DeleteRows, so without a list of entries the rows of the last run remain.
    if (!list) return;
    // Without this a second run would add its rows to those of the first and print the employees
    // twice.
    DeleteRows();
    // Entries that are not employees are skipped. Rows() is the target list, so the results land
    // directly where the layout's view reads them.
    for (int i = 0; i < list->Count(); ++i)
        if (auto* e = dynamic_cast<TProjektbearbeiter*>(list->GetKernObject(i)))
            e->CalcAuswertJahre(EncodeDate(year_, 1, 1), EncodeDate(year_, 12, 31), Rows(), nullptr);
}

// ------------------------------------------------------------- yearly time statement

std::unique_ptr<TReportLayout> BearbZeitabrechnungLayout() {
    TLayoutBuilder b("RBBEARBZEITABRECHNUNG", TPageOrientation::Landscape, 12);
    b.View("MA", "Eintraege", "", std::string(kEmployees) + "->orderby(name)");
    // The statement's year is that of the end date; the start date plays no part in these
    // expressions.
    const std::string y = "varbisdatum.year";
    b.Field("MA", "name");
    b.Field("MA", "Ferienvortrag", "getFerienvortrag(encodedate(" + y + ",1,1))");
    b.Field("MA", "Ferienbezug", "getFerienbezug(encodedate(" + y + ",1,1),encodedate(" + y + ",varBisDatum.month,1).lastofmonth)");
    b.Field("MA", "Ferienvorgabe", "getFerienvorgabe(encodedate(" + y + ",1,1),encodedate(" + y + ",12,31))");
    // Repeats the expressions of carry-over and yearly entitlement and adds them: 40 carried over
    // and 200 granted give 240.
    b.Field("MA", "GuthabenTotal", "getFerienvortrag(encodedate(" + y + ",1,1)) + getFerienvorgabe(encodedate(" + y +
                                       ",1,1),encodedate(" + y + ",12,31))");
    b.Field("MA", "AktFeriensaldo", "getFerienSaldo(varbisDatum.lastofmonth)");
    b.Field("MA", "AktFeriensaldoDatum", "varbisDatum.lastofmonth");
    b.Field("MA", "Jahr", "varbisdatum.year.asstring");
    // The arguments for the year to date, up to the end of the end date's month: an end date of 15
    // May 2024 gives 1 January to 31 May 2024.
    const std::string toDate = "encodedate(" + y + ",1,1), varbisDatum.lastofmonth";
    for (int m = 1; m <= 12; ++m) {
        const std::string first = "encodedate(" + y + "," + std::to_string(m) + ",1)";
        b.Field("MA", std::string(kMonths[m - 1]) + "Sollzeit", "getsollzeit(" + first + "," + first + ".lastofmonth)");
    }
    b.Field("MA", "TotalSollzeit", "getsollzeit(" + toDate + ")");
    b.Field("MA", "TotalFerienbezug", "getFerienbezug(" + toDate + ")");
    b.Field("MA", "TotalArbeitszeit", "getArbeitszeit(" + toDate + ")");
    b.Field("MA", "Periode", "varbisdatum.firstofyear.asstring + ' - ' + varbisDatum.lastofmonth.asstring");

    // The figures of a month (13: the year to the end date's month) on a
    // list of grouped sums and an employee.
    struct TFigures {
        // These are expression texts, not numbers; they are combined into longer expressions and
        // evaluated when the report runs.
        std::string Prod, Unprod, All, Soll, Ist;
    };
    // Writes the expressions for month m, or for the year to date when m is 13, and returns them
    // with the two date expressions so that the caller can build further calls on the same period.
    // sums and employee are expressions too, which lets one function serve both kinds of view.
    const auto figures = [&](int m, const std::string& sums, const std::string& employee) {
        const bool total = m == 13;
        const std::string first = "encodedate(" + y + "," + std::to_string(total ? 1 : m) + ",1)";
        const std::string last = total ? "varbisDatum.lastofmonth" : first + ".lastofmonth";
        TFigures f;
        // Productive time is everything recorded less the unproductive part: 9000 minutes in all
        // with 1500 unproductive give 7500. Open and billed minutes count alike.
        f.Prod = sums + "->collect(minutenIntoffen+minutenIntVerrechnet-minutenIntoffenUnprod-minutenIntVerrechnetUnprod)->sum";
        f.Unprod = sums + "->collect(minutenIntoffenUnprod+minutenIntVerrechnetUnprod)->sum";
        f.All = sums + "->collect(minutenIntoffen+minutenIntVerrechnet)->sum";
        f.Soll = employee + "->getsollzeit(" + first + "," + last + ")";
        f.Ist = employee + "->getArbeitszeit(" + first + "," + last + ")";
        return std::pair{f, std::pair{first, last}};
    };
    // Both arguments are bracketed because they may contain sums and differences. A whole of 0,
    // such as a month without target or services, yields 0 instead of a division by zero; 7500 of
    // 9000 gives about 83.3.
    const auto percentOf = [](const std::string& part, const std::string& whole) {
        return "if (" + whole + ") = 0 then 0 else (" + part + ") / (" + whole + ") * 100 endif";
    };
    // The figures of a view: the month pipelines on the grouped sums of the
    // month, and the employee's own fields that the compiled table prints
    // (a month without services still has its target and working time).
    const auto addFigures = [&](const std::string& view, const std::string& prefix, int m, const std::string& sums,
                                const std::string& employee) {
        // The year to date uses longer names for some fields ("Prod%Sollzeit" instead of
        // "Prod%Soll"). The row table below lists both spellings, so a change here has to be
        // repeated there.
        const bool total = m == 13;
        const auto [f, dates] = figures(m, sums, employee);
        const auto& [first, last] = dates;
        b.Field(view, prefix + "Prod", f.Prod);
        b.Field(view, prefix + "Unprod", f.Unprod);
        b.Field(view, prefix + "Prod%", percentOf(f.Prod, f.All));
        b.Field(view, prefix + "Unprod%", percentOf(f.Unprod, f.All));
        b.Field(view, prefix + (total ? "Prod%Sollzeit" : "Prod%Soll"), percentOf(f.Prod, f.Soll));
        b.Field(view, prefix + (total ? "Unprod%Sollzeit" : "Unprod%Soll"), percentOf(f.Unprod, f.Soll));
        if (total) b.Field(view, prefix + "Prod+Unprod%Sollzeit", percentOf(f.All, f.Soll));
        b.Field(view, prefix + "%Sollzeit", percentOf(f.Ist, f.Soll));
        b.Field(view, prefix + "Arbeitszeit", f.Ist);
        b.Field(view, prefix + "Sollzeit", f.Soll);
        b.Field(view, prefix + "diff", f.Ist + " - " + f.Soll);
        b.Field(view, prefix + "Ferienbezug", employee + ".getFerienbezug(" + first + "," + last + ")");
        if (!total) {
            // The carry-over is asked for the day after the month's end, for March on 1 April.
            b.Field(view, prefix + "Ueberzeitvotrag", employee + ".getUeberzeitvortrag(" + first + ".lastofmonth + 1)");
            // True once the end date has reached the last day of the month: an end date of 30 June
            // shows January to June, 15 June still hides June. The table uses it as condition for
            // the cells of that month.
            b.Field(view, prefix + "show", "varbisDatum>=" + first + ".lastofmonth");
        }
        b.Field(view, prefix + "UeberzeitSaldo", employee + ".getUeberzeitSaldo(" + last + ")");
    };
    // Thirteen rounds: the twelve months and the year to date. A round creates one view of grouped
    // sums and writes its figures twice, into that view and into the employee's view.
    for (int m = 1; m <= 13; ++m) {
        const bool total = m == 13;
        const std::string view = total ? "TotalLeistSums_BisDatum" : kMonths[m - 1];
        const std::string first = "encodedate(" + y + "," + std::to_string(total ? 1 : m) + ",1)";
        const std::string last = total ? "varbisDatum.lastofmonth" : first + ".lastofmonth";
        const std::string group = "->groupLeistungenB(" + first + ".asstring," + last + ".asstring,'BEARBEITER')";
        // Evaluated per employee of MA, so "self" is the employee and the view holds his sums for
        // this period.
        b.View(view, "", "MA", "self" + group);
        // Inside this view "self" is the sums, so the employee has to be reached through varMA.
        addFigures(view, "", m, "self", "varMA");
        // In the view MA "self" is the employee, so the grouping is written into the expressions,
        // and the view's name becomes the prefix that keeps the periods apart: JanProd, FebProd.
        // The printed table reads these fields.
        addFigures("MA", view, m, "self" + group, "self");
    }

    const TMonthTable t{42, 17.6, 0};
    TReportBand& employee = b.Detail("MA", "MA", 0);
    TReportGroup& group = b.Group(employee, "Mitarbeiter", "name", true, 34, 0);
    TReportBand& head = *group.Header;
    b.Company(head);
    b.Caption(head, "Mitarbeiter-Zeitabrechnung", At(0, 5, 90, TLabelAlign::Left, true, 14)).Style.Height = 7;
    b.Value(head, "MA", "Jahr", At(90, 5.5, 30, TLabelAlign::Left, true, 12));
    b.Caption(head, "Name:", At(0, 14, 20, TLabelAlign::Left, true));
    b.Value(head, "MA", "name", At(20, 14, 100));
    b.Caption(head, "Periode:", At(0, 19, 20, TLabelAlign::Left, true));
    b.Value(head, "MA", "Periode", At(20, 19, 100));
    MonthHeads(b, head, t, 28.5, true);
    b.Rule(head, 0, 33, b.Width());

    struct Row {
        const char* caption;
        const char* field;
        const char* totalField;
        const char* format;
        bool onlyShown;
    };
    // An entry gives the field suffix for the months and the one for the year to date; the flag
    // hides the month cells while the month is not complete at the end date.
    const Row rows[] = {{"Produktiv", "Prod", "Prod", kHours, false},
                        {"Unproduktiv", "Unprod", "Unprod", kHours, false},
                        {"Produktiv in % Ist Zeit", "Prod%", "Prod%", kPercent, true},
                        {"Produktiv in % Soll Zeit", "Prod%Soll", "Prod%Sollzeit", kPercent, true},
                        {"Unproduktiv in % Soll Zeit", "Unprod%Soll", "Unprod%Sollzeit", kPercent, true},
                        {"Soll-Stunden", "Sollzeit", "Sollzeit", kHours, true},
                        {"Ist-Stunden", "Arbeitszeit", "Arbeitszeit", kHours, true},
                        {"Ist/Soll Zeit in %", "%Sollzeit", "%Sollzeit", kPercent, true},
                        {"Überzeitsaldo", "UeberzeitSaldo", "UeberzeitSaldo", kHours, true},
                        {"Ferienbezug", "Ferienbezug", "Ferienbezug", kHours, false}};
    // The height follows the number of rows: ten rows give 5 * 10 + 2 = 52, with the last one
    // starting at 46. A further entry in rows needs no change here, as long as the step of 5 below
    // stays the same.
    TReportBand& table = b.SubDetail(employee, "Tabelle", "", 5.0 * std::size(rows) + 2);
    // One pass for the current employee; the rows of the table are labels within this single band.
    table.Expression = "self";
    double yRow = 1;
    for (const Row& r : rows) {
        b.Caption(table, r.caption, At(0, yRow, t.CaptionWidth - 1, TLabelAlign::Left, true, 7));
        for (int m = 1; m <= 13; ++m) {
            const bool total = m == 13;
            const std::string view = total ? "TotalLeistSums_BisDatum" : kMonths[m - 1];
            TReportLabel& l = b.Value(table, "MA", view + (total ? r.totalField : r.field),
                                      At(t.Column(m), yRow, t.ColumnWidth - 1, TLabelAlign::Right, false, 7), r.format);
            // The year-to-date column has no "show" field and takes no condition.
            if (r.onlyShown && !total) b.Condition(l, "MA", view + "show");
        }
        yRow += 5;
    }
    TReportBand& holidays = b.SubDetail(employee, "Ferienabrechnung", "", 36);
    holidays.Expression = "self";
    b.Rule(holidays, 0, 1, b.Width());
    b.Caption(holidays, "Ferienabrechnung", At(0, 3, 60, TLabelAlign::Left, true, 10));
    struct Line {
        const char* caption;
        const char* field;
    };
    double yLine = 10;
    // The lines stand at 10, 15, 20, 25 and 30. The two dates printed below use fixed heights of
    // 25 and 30 to match "Bezogen bis" and "Feriensaldo per", so a line inserted before them means
    // moving those dates too.
    for (const Line& l : {Line{"Übertrag Vorjahr", "Ferienvortrag"}, Line{"Jahres-Guthaben", "Ferienvorgabe"},
                          Line{"Guthaben Total", "GuthabenTotal"}, Line{"Bezogen bis", "Ferienbezug"},
                          Line{"Feriensaldo per", "AktFeriensaldo"}}) {
        b.Caption(holidays, l.caption, At(0, yLine, 40, TLabelAlign::Left, true));
        b.Value(holidays, "MA", l.field, Right(70, yLine, 25), kHours).Name = std::string("Ferien_") + l.field;
        yLine += 5;
    }
    b.Value(holidays, "MA", "AktFeriensaldoDatum", At(40, 30, 25), "dd.mm.yyyy");
    // Calculated from the end date directly; it names the same day up to which the field
    // Ferienbezug counts.
    b.Expression(holidays, "BezogenBisDatum", "varbisDatum.lastofmonth", At(40, 25, 25), "dd.mm.yyyy");
    b.PageFooter();
    return b.Take();
}

TrbBearbZeitabrechnung::TrbBearbZeitabrechnung() { SetReport(BearbZeitabrechnungLayout()); }

namespace {
// The variable exists for its initializer, which registers the reports during static
// initialization. A new report class in this group has to be added to this list to be registered
// with the others.
const bool designable = AddDesignableReports([] {
    return std::vector{
        Designable<TrbBearbMonat>(),
        Designable<TrbBearbAuswertung>(),
        Designable<TrbBearbSpesTyp>(),
        Designable<TrbBearbZeitabrechnung>(),
        Designable<TrbBearbUeberstunden>(),
        Designable<TrbBearbUeberzeit>(),
        Designable<TrbBearbFerien>(),
    };
});
}  // namespace

}  // namespace kalmor
