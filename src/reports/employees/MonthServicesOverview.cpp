/*
 * Prints a month as a table with one row per project of an employee, or per employee of a project,
 * and one column per day. A run asks for the month, has the rows filled on the root object, adds
 * up the days into a separate month record and then builds the layout. The two halves reach the
 * page differently: the sums are fixed as text when the layout is built, while the cells are read
 * from the root's rows during printing. The rows must therefore not be refilled for another month
 * before the report has been printed.
 */
#include "reports/employees/MonthServicesOverview.h"

#include <algorithm>
#include <cmath>

#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorSessionAccess.h"
#include "business/evaluations/Kreuztabellen.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "platform/LocaleText.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReaderValues.h"

namespace kalmor {

namespace {

constexpr double kLine = 4.2;
constexpr double kNameWidth = 38, kDayX = 40, kDayWidth = 6.6, kSumWidth = 20;

// Days count from 1: day 1 stands at 40 and day 31 at 40 + 30 * 6.6 = 238.
double DayX(int day) { return kDayX + (day - 1) * kDayWidth; }
// Day 32 does not exist; its position is the right edge of day 31, 244.6, so the sum column starts
// at 245.6.
double SumX() { return DayX(32) + 1; }

TReportLabel Text(const std::string& name, const std::string& caption, double x, double y, double width,
                  bool bold = false, double size = 8, TLabelAlign align = TLabelAlign::Left) {
    return blocks::Text(name, caption, blocks::Place(x, y, width, kLine, size, bold, align));
}

std::string MonthText(TDateTime start) {
    const DateParts d = DecodeDate(start);
    return MonthName(d.Month) + " " + std::to_string(d.Year);
}

// The one place that sets the format, so cells, day sums and month figures print alike.
std::string Minutes(int32_t minutes) { return FormatMinutes(1, minutes); }

// A cell of a line: empty unless the row's value is a number other than 0.
std::string CellText(TKernElement* element, const std::string& member) {
    // An element of another kind, an unknown member and a null value all end in an empty cell,
    // which keeps the table readable where nothing was booked.
    auto* row = dynamic_cast<TKreuztabelleninfo*>(element);
    if (!row) return {};
    auto* cell = dynamic_cast<TBAInteger*>(row->FindMemberByName(member));
    if (!cell || cell->IsNull() || cell->GetAsInteger() == 0) return {};
    return Minutes(cell->GetAsInteger());
}

// Gives both the row's caption and its sort key. A row without a detail element has an empty text.
std::string DetailText(TKernElement* element) {
    auto* row = dynamic_cast<TKreuztabelleninfo*>(element);
    TUserEintrag* detail = row ? row->DetailElementObject() : nullptr;
    return detail ? detail->GetStringRepresentation(0) : std::string();
}

// Must run after the rows have been added up: it reads the DayWithheld flags and adds the holidays
// on top of the DayTotals already there.
void CalcEmployeeMonth(TProjektbearbeiter* employee, TKreuztabelleMonth& month) {
    const TDateTime start = month.Start;
    const DateParts d = DecodeDate(start);
    const int days = DaysInMonth(d.Year, d.Month);
    // The last day itself, not the first of the next month: for April, the 1st + 30 - 1 gives the
    // 30th.
    const TDateTime end = start + days - 1;
    const int32_t target = employee->GetSollZeitVonBis(start, end);
    const int32_t worked = employee->GetArbeitsZeit(static_cast<int32_t>(std::floor(start)),
                                                    static_cast<int32_t>(std::floor(end)), nullptr, 0);
    TKernMultiLink* rows = employee->OwnedKTInfoMember();
    // The first row stands for the table when the right to the sum column is checked. Without
    // rows, or without the right, target and overtime keep their empty texts.
    auto* first = rows->Count() > 0 ? dynamic_cast<TKreuztabelleninfo*>(rows->GetKernObject(0)) : nullptr;
    if (first && first->CheckRight(BusinessSession(), 1, "dsum")) {
        month.Target = Minutes(target);
        // The worked time holds the services' minutes.
        const bool withheld = std::find(month.DayWithheld.begin(), month.DayWithheld.end(), true) != month.DayWithheld.end();
        // Overtime is worked minus target time and may be negative: 9000 minutes against 9600 give
        // -600. It is left out when a day is withheld, because with the target printed beside it
        // the hidden minutes could be worked out.
        if (!withheld) month.Overtime = Minutes(worked - target);
    }
    int32_t holidaySum = 0;
    for (int n = 1; n <= days; ++n) {
        const TDateTime day = start + n - 1;
        // The same day as start and end asks for the holiday of that single day.
        const int32_t holiday = employee->GetFerien(day, day);
        month.Holidays[n - 1] = holiday;
        // Holidays count into the day sums: 300 minutes of services and 180 of holiday give 480.
        month.DayTotals[n - 1] += holiday;
        holidaySum += holiday;
    }
    month.HolidayTotal = Minutes(holidaySum);
}

}  // namespace

// Returns null for a root that is neither an employee nor a project. Otherwise it changes the
// root's rows as well as returning the month record.
std::shared_ptr<TKreuztabelleMonth> BuildKreuztabelleMonth(TUserEintrag* root, TDateTime start) {
    auto* employee = dynamic_cast<TProjektbearbeiter*>(root);
    auto* project = dynamic_cast<TProjekt*>(root);
    if (!employee && !project) return nullptr;
    auto month = std::make_shared<TKreuztabelleMonth>();
    month->Employee = employee != nullptr;
    month->Start = start;
    // Has to come before the rows are read below, since it fills them for this month.
    FillKreuztabelle(root, 1, nullptr, month->Employee, false, start);
    TKernMultiLink* rows = root->OwnedKTInfoMember();
    for (int i = 0; i < rows->Count(); ++i) {
        auto* row = dynamic_cast<TKreuztabelleninfo*>(rows->GetKernObject(i));
        if (!row) continue;
        for (int n = 1; n <= 31; ++n) {
            auto* cell = dynamic_cast<TBAInteger*>(row->FindMemberByName("d" + std::to_string(n)));
            const TCheckedCount minutes = RowCountOf(cell);
            // One withheld cell marks the whole day. The readable cells are still added, so the
            // day's total is then only partial and must not be shown.
            if (minutes.Withheld) month->DayWithheld[n - 1] = true;
            else month->DayTotals[n - 1] += static_cast<int32_t>(minutes.Value);
        }
    }
    if (employee) CalcEmployeeMonth(employee, *month);
    return month;
}

// Copies what it needs from the month record, but keeps the raw root pointer for the detail band,
// so the root must outlive the layout.
std::unique_ptr<TReportLayout> KreuztabelleLayout(TUserEintrag* root, std::shared_ptr<TKreuztabelleMonth> month) {
    auto layout = std::make_unique<TReportLayout>();
    layout->Name = "REPKREUZTABELLE";
    // Set before PageWidth() is asked, so that the width can follow the orientation.
    layout->Page.Orientation = TPageOrientation::Landscape;
    const double width = layout->Page.PageWidth() - layout->Page.Left - layout->Page.Right;
    const std::string company = GetPropertyAsString("Firma");
    const std::string rootText = root->GetStringRepresentation(0);
    const std::string monthText = MonthText(month->Start);

    layout->Title = MakeBand("bndHeader", TBandKind::Title, 22);
    TReportBand& head = *layout->Title;
    if (!company.empty()) head.Add(Text("Firma", company, 0, 0, width, false, 9));
    TReportLabel title = Text("Titel", "Monats-Leistungsübersicht", 0, 5, width, true, 13, TLabelAlign::Center);
    title.Style.Height = 7;
    head.Add(title);
    head.Add(Text("lblMitarbeiter", Translate(month->Employee ? "Mitarbeiter" : "Projekt") + ":", 0, 14, 25, true, 9));
    head.Add(Text("Root", rootText, 25, 14, 120, false, 9));
    head.Add(Text("lblPeriodeCaption", "Periode:", 160, 14, 18, true, 9));
    head.Add(Text("lblPeriode", monthText, 178, 14, 60, false, 9));

    TReportBand& lines = layout->AddDetail("bndDetail", "");
    // Fetches the rows from the root when the band is run, not while the layout is built.
    lines.Root = [root](TKernElement*) -> TKernElement* { return root->OwnedKTInfoMember(); };
    lines.Before = [](TKernObject* a, TKernObject* b) { return CompareTextLocale(DetailText(a), DetailText(b)) < 0; };
    lines.Height = kLine;
    lines.Header = MakeBand("bndColumns", TBandKind::Header, kLine + 2);
    lines.Header->KeepTogether = true;
    // Builds the caption row, with label names made from the prefix: "lblTag" gives "lblTagTag",
    // "lblTag1" to "lblTag31" and "lblTagSumme". The captions run to 31 in shorter months too.
    auto captions = [](TReportBand& band, const std::string& prefix, const std::string& first, bool bold) {
        band.Add(Text(prefix + "Tag", first, 0, 0, kNameWidth, bold));
        for (int n = 1; n <= 31; ++n)
            band.Add(Text(prefix + std::to_string(n), std::to_string(n) + ".", DayX(n), 0, kDayWidth, bold, 6.5,
                          TLabelAlign::Right));
        band.Add(Text(prefix + "Summe", "Summe:", SumX(), 0, kSumWidth, bold, 8, TLabelAlign::Right));
    };
    // The rows show the opposite side of the root: projects for an employee, employees for a
    // project.
    captions(*lines.Header, "lblTag", Translate(month->Employee ? "Projekt" : "Mitarbeiter"), true);
    lines.Header->Add(blocks::Rule(0, kLine + 1, width));
    TReportLabel detail = Text("detailelement", "", 0, 0, kNameWidth);
    detail.Expression = "detailelement";
    detail.Renderer = [](TKernElement* element, int32_t, const std::string&) { return DetailText(element); };
    lines.Add(detail);
    // Index 0 stands for the sum column "dsum", wider and bold at the right edge; 1 to 31 are the
    // day members "d1" to "d31".
    for (int n = 0; n <= 31; ++n) {
        const std::string member = n == 0 ? "dsum" : "d" + std::to_string(n);
        TReportLabel cell = Text(member, "", n == 0 ? SumX() : DayX(n), 0, n == 0 ? kSumWidth : kDayWidth, n == 0,
                                 n == 0 ? 8 : 6.5, TLabelAlign::Right);
        cell.Expression = member;
        // Captures the member name by value, because the renderer is called after this pass of the
        // loop has ended.
        cell.Renderer = [member](TKernElement* element, int32_t, const std::string&) {
            return CellText(element, member);
        };
        lines.Add(cell);
    }

    // An employee gets three more rows than a project (holidays, target time and overtime), so the
    // band is 27 high instead of 11.4.
    layout->Summary = MakeBand("bndSummary", TBandKind::Summary, month->Employee ? 5 * kLine + 6 : 2 * kLine + 3);
    TReportBand& summary = *layout->Summary;
    summary.Add(blocks::Rule(0, 0.5, width));
    // The running position of the next summary row; each block moves it on, so a row left out
    // leaves no gap.
    double y = 1.5;
    if (month->Employee) {
        summary.Add(Text("lblFerien", "Ferien", 0, y, kNameWidth, true));
        for (int n = 1; n <= 31; ++n)
            summary.Add(Text("f" + std::to_string(n), Minutes(month->Holidays[n - 1]), DayX(n), y, kDayWidth, false,
                             6.5, TLabelAlign::Right));
        summary.Add(Text("fsum", month->HolidayTotal, SumX(), y, kSumWidth, true, 8, TLabelAlign::Right));
        y += kLine + 1;
    }
    summary.Add(Text("lblTagessummen", "Tagessummen:", 0, y, kNameWidth, true));
    int32_t all = 0;
    bool anyWithheld = false;
    for (int n = 1; n <= 31; ++n) {
        const int32_t total = month->DayTotals[n - 1];
        const bool withheld = month->DayWithheld[n - 1];
        all += total;
        anyWithheld = anyWithheld || withheld;
        // A withheld day shows "#" instead of its partial total. The month's sum follows suit:
        // with 480, "#" and 240 in the days it prints "#", not 720.
        summary.Add(Text("lblSumVal" + std::to_string(n),
                         withheld ? std::string("#") : (total == 0 ? std::string() : Minutes(total)), DayX(n), y,
                         kDayWidth, true, 6.5, TLabelAlign::Right));
    }
    summary.Add(Text("lblSumValsum", anyWithheld ? std::string("#") : Minutes(all), SumX(), y, kSumWidth, true, 8,
                     TLabelAlign::Right));
    y += kLine + 1;
    if (month->Employee) {
        summary.Add(Text("lblSollzeit", "Soll-Stunden", 0, y, kNameWidth, true));
        // Prints the caption with an empty value when CalcEmployeeMonth left the figure out.
        summary.Add(Text("lblValSollzeit", month->Target, SumX(), y, kSumWidth, false, 8, TLabelAlign::Right));
        y += kLine;
        summary.Add(Text("lblUeberzeit", "Überzeit", 0, y, kNameWidth, true));
        summary.Add(Text("lblValUeberzeit", month->Overtime, SumX(), y, kSumWidth, false, 8, TLabelAlign::Right));
    }

    layout->PageFooter = MakeBand("bndPageFooter", TBandKind::PageFooter, 8);
    layout->PageFooter->Add(blocks::Rule(0, 1, width));
    TReportLabel date = Text("Datum", "", 0, 2, 30);
    date.System = TSystemData::Date;
    layout->PageFooter->Add(date);
    layout->PageFooter->Add(Text("FussRoot", rootText, 35, 2, 110));
    layout->PageFooter->Add(Text("FussPeriode", monthText, 150, 2, 50));
    // Starts 34 before the right edge and is aligned right, so the page number ends flush with the
    // rule.
    TReportLabel page = Text("Seite", "", width - 34, 2, 34, false, 8, TLabelAlign::Right);
    page.System = TSystemData::PageOfPages;
    layout->PageFooter->Add(page);
    return layout;
}

namespace {

class TKreuztabelleReport : public TBuiltInReport {
public:
    std::unique_ptr<TReportLayout> BuildLayout(TKernObject* root, IReportPrompts& prompts) override {
        // The prompt starts with the current month and year as its proposal.
        const DateParts today = DecodeDate(Now());
        int32_t month = today.Month, year = today.Year;
        if (!prompts.AskMonth("Monat", Translate("Datumsintervall"), month, year)) return nullptr;
        auto* entry = dynamic_cast<TUserEintrag*>(root);
        if (!entry) return nullptr;
        // The month is passed on as its first day, which the day arithmetic in CalcEmployeeMonth
        // relies on.
        std::shared_ptr<TKreuztabelleMonth> figures = BuildKreuztabelleMonth(entry, EncodeDate(year, month, 1));
        // Reached by an entry that is neither employee nor project; like a cancelled prompt, it
        // yields no layout.
        if (!figures) return nullptr;
        return KreuztabelleLayout(entry, figures);
    }
};

}  // namespace

void RegisterKreuztabelleReport() {
    // The test allows repeated calls. The factory creates a new report object each time, and that
    // object keeps no state of its own.
    if (!IsReportRegistered("REPKREUZTABELLE"))
        RegisterReport("REPKREUZTABELLE", [] { return std::make_unique<TKreuztabelleReport>(); });
}

namespace {
// Evaluated during static initialisation, which is what passes the registration function on.
const bool registered = AddReportRegistration(&RegisterKreuztabelleReport);
}  // namespace

}  // namespace kalmor
