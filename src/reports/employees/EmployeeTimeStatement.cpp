/*
 * Prints one landscape page per employee with a year's minutes by month and the holiday account.
 * The constructor places labels whose expressions are short keys such as "P3" or "FerienWertA";
 * theReportCreateReport asks for the month, switches off labels past it and lists the employees.
 * Figures are computed on demand: Evaluate compares the employee with computedFor_ and, on a
 * change, has detailBandBeforePrint refill sums_ and figures_, which the other labels of that page
 * then share. A figure that failed or may not be read is an empty TFigure, and the month totals
 * and shares made from it stay empty too.
 */
#include "reports/employees/EmployeeTimeStatement.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <type_traits>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/evaluations/GroupProcessor.h"
#include "business/evaluations/LeistungSumIterator.h"
#include "business/worktime/Arbeitszeiten.h"
#include "foundation/TranslationManager.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReaderValues.h"
#include "reports/service/ReportService.h"

namespace kalmor {
namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};

// The thirteen columns, twelve months and the total, start at 48 and end at 48 + 13 * 16.5 =
// 262.5, which has to stay inside the 267 passed to FitToWidth.
constexpr double kCaptionWidth = 46;
constexpr double kColumn = 16.5;
constexpr double kFirstColumn = kCaptionWidth + 2;
constexpr double kRow = 5;
constexpr double kGridTop = 14;

// A figure computed by the action (a number, or a figure of its own); none
// when it raised.
template <class Action>
TrepBearbZeitabrechnung::TFigure Compute(Action action) {
    // Only std::exception is turned into none; anything else thrown passes through. Callers wrap
    // one figure at a time, so one failing month leaves the others standing.
    try {
        if constexpr (std::is_same_v<decltype(action()), TrepBearbZeitabrechnung::TFigure>) return action();
        else return static_cast<int64_t>(action());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Minutes read under the reader's read check: none when he may not read
// them, so that the figure prints as one he may not read, and so does every
// figure made from it.
TrepBearbZeitabrechnung::TFigure FigureOf(const TCheckedCount& minutes) {
    if (minutes.Withheld) return std::nullopt;
    return minutes.Value;
}

}  // namespace

TrepBearbZeitabrechnung::TrepBearbZeitabrechnung() {
    SetUpListForm(*this, hdlBearbeiter, employees_);
    hdlRootList.SetExpression("self->oclAsType(Projektbearbeiter)->orderby('name')");
    theReport.Page.Orientation = TPageOrientation::Landscape;
    theReport.OnCreateReport = [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); };
    FitToWidth(*this, 267);
    detailBand.Height = 132;
    detailBand.ForceNewPage = true;  // each employee begins a page

    PlaceLabel(detailBand, "", "Name", 0, 0, kCaptionWidth, TLabelAlign::Left, true).Style.Size = 10;
    TQRKernLabel& name = PlaceLabel(detailBand, "lblName", "", kFirstColumn, 0, 150, TLabelAlign::Left, true);
    name.SetExpression("self");
    name.Style.Size = 10;
    for (int m = 0; m < 13; ++m)
        PlaceLabel(detailBand, "", m < 12 ? kMonths[m] : "Total", kFirstColumn + m * kColumn, 7, kColumn,
                   TLabelAlign::Right, true);
    PlaceRule(detailBand, 0, 12, kFirstColumn + 13 * kColumn);
    const struct {
        const char* caption;
        const char* prefix;
        bool total;
        bool bold;
    } rows[] = {
        {"Produktiv", "P", true, true},           {"in % Ist Zeit", "PI", true, false},
        {"in % Soll Zeit", "PS", true, false},    {"Intern", "I", true, true},
        {"in % Ist Zeit", "II", true, false},     {"in % Soll Zeit", "IS", true, false},
        {"Ferien", "F", true, true},              {"in % Ist Zeit", "FI", true, false},
        {"in % Soll Zeit", "FS", true, false},    {"Ist-Stunden", "Ist", true, true},
        {"in % Soll Zeit", "IstS", true, false},  {"Soll-Stunden", "Soll", true, true},
        {"Übertrag von Vormonat", "Ue", false, false}, {"Zeitkorrektur", "Z", true, false},
        {"Überzeit", "UZ", false, true},
    };
    double y = kGridTop;
    for (const auto& row : rows) {
        AddGridRow(row.caption, row.prefix, y, row.total, row.bold);
        y += kRow;
        // A line after each group of rows.
        const std::string prefix = row.prefix;
        if (prefix == "PS" || prefix == "IS" || prefix == "FS" || prefix == "IstS" || prefix == "Soll")
            PlaceRule(detailBand, 0, y - 0.5, kFirstColumn + 13 * kColumn);
    }
    // The holiday account.
    y += 4;
    PlaceLabel(detailBand, "", "Ferienabrechnung", 0, y, 80, TLabelAlign::Left, true).Style.Size = 10;
    y += 6;
    const auto evaluate = [this](TKernElement* element, const std::string& expression, TKernSubscriber*,
                                 TKernIndirectElement* result) { Evaluate(element, expression, result); };
    for (const char* slot : {"A", "B", "C", "D", "E"}) {
        TQRKernLabel& caption = PlaceLabel(detailBand, std::string("lblFerienText") + slot, "", 0, y, 80);
        caption.SetExpression(std::string("FerienText") + slot);
        caption.OnEvaluate = evaluate;
        TQRKernLabel& value =
            PlaceLabel(detailBand, std::string("lblFerienWert") + slot, "", 84, y, kColumn + 4, TLabelAlign::Right);
        value.SetExpression(std::string("FerienWert") + slot);
        value.OnEvaluate = evaluate;
        value.DispRenderer = &display_;
        y += kRow;
    }
}

// sums_ holds plain pointers that the vector does not free, so the last employee's sums are
// deleted here.
TrepBearbZeitabrechnung::~TrepBearbZeitabrechnung() { ClearSums(); }

void TrepBearbZeitabrechnung::AddGridRow(const std::string& caption, const std::string& prefix, double y, bool total,
                                         bool bold) {
    PlaceLabel(detailBand, "", caption, 0, y, kCaptionWidth, TLabelAlign::Left, bold);
    const auto evaluate = [this](TKernElement* element, const std::string& expression, TKernSubscriber*,
                                 TKernIndirectElement* result) { Evaluate(element, expression, result); };
    for (int m = 1; m <= 13; ++m) {
        if (m == 13 && !total) break;
        const std::string expression = prefix + (m == 13 ? std::string("total") : std::to_string(m));
        TQRKernLabel& label =
            PlaceLabel(detailBand, "lbl" + expression, "", kFirstColumn + (m - 1) * kColumn, y, kColumn,
                       TLabelAlign::Right, bold);
        label.SetExpression(expression);
        label.OnEvaluate = evaluate;
        label.DispRenderer = &display_;
    }
}

// "Soll12" gives 12, while "Ptotal", "self" and "FerienTextA" give 0, which callers take as no
// particular month.
int32_t TrepBearbZeitabrechnung::MonthOfExpression(const std::string& expression) {
    std::string rest;
    for (char c : expression)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) rest += c;
    if (rest.empty()) return 0;
    try {
        return std::stoi(rest);
    } catch (const std::exception&) {
        return 0;
    }
}

void TrepBearbZeitabrechnung::ClearSums() {
    for (TLeistSum* sum : sums_) sum->Delete();
    sums_.clear();
}

void TrepBearbZeitabrechnung::theReportCreateReport(TObject*, bool& cancel) {
    // Set first and cleared only on the last line, so leaving at the prompt keeps the report
    // cancelled, with the year and month of the previous run untouched.
    cancel = true;
    correctionId_ = "0";
    const DateParts today = DecodeDate(Today());
    int32_t year = today.Year, month = today.Month;
    if (!Prompts().AskMonth("Monat", Translate("vom 1.1. bis Ende ..."), month, year)) return;
    year_ = year;
    month_ = month;
    SetTitle(Format("%s %s", {Translate("Mitarbeiter-Zeitabrechnung"), std::to_string(year_)}));
    for (const auto& label : detailBand.Labels()) {
        auto* kern = dynamic_cast<TQRKernLabel*>(label.get());
        if (!kern) continue;
        const std::string& expression = kern->GetExpression();
        // With June chosen, "P7" is switched off, "Soll7" stays because the target covers the
        // whole year, and "Ptotal" stays because its month is 0. The flag is written in both
        // cases, so a further run with a later month switches labels on again.
        kern->Enabled = !(MonthOfExpression(expression) > month_ && expression.find("Soll") == std::string::npos);
    }
    if (auto* activity = dynamic_cast<TTaetigkeit*>(GetObjectProperty("Zeitkorrektur"))) {
        const int32_t id = StoredIdOf(activity);
        if (id > 0) correctionId_ = std::to_string(id);
    }
    employees_.reset(TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TUserEintrag::StaticClass()));
    const TEmployeeRoot root = EmployeeRootOf(GetRootObject());
    std::vector<TProjektbearbeiter*> listed;
    if (root.Container && root.ContainerOfEmployees) {
        listed = EntriesOf(root.Container);
        std::stable_sort(listed.begin(), listed.end(), [](TProjektbearbeiter* a, TProjektbearbeiter* b) {
            return a->NameMember()->GetAsString() < b->NameMember()->GetAsString();
        });
    } else if (root.Employee) {
        listed.push_back(root.Employee);
    }
    for (TProjektbearbeiter* e : listed) employees_->AddKernObject(e);
    // The year or month may have changed since the last run, so even the same employee has to be
    // computed again.
    computedFor_ = nullptr;
    cancel = false;
}

// Gives null both for a month outside 1 to month_ and for one that has no sum, so callers cannot
// tell the two apart. A sum belongs to a month when its date is that month's first day; sums
// without a date are passed over.
TLeistSum* TrepBearbZeitabrechnung::SumOfMonth(int32_t month) const {
    if (month < 1 || month > month_) return nullptr;
    const TDateTime first = FirstOfMonth(year_, month);
    for (TLeistSum* sum : sums_)
        if (!sum->datumMember()->IsNull() && DateOf(sum->datumMember()->GetAsDateTime()) == first) return sum;
    return nullptr;
}

// Kind "I" gives the unproductive minutes, "P" all minutes less the unproductive ones, and other
// text all of them. With 420 minutes in all, 60 of them unproductive, "P" gives 360, "I" 60 and ""
// 420.
TrepBearbZeitabrechnung::TFigure TrepBearbZeitabrechnung::ServiceMinutes(int32_t month, const char* kind) const {
    TLeistSum* sum = SumOfMonth(month);
    // A month without a sum is a true 0, not none, as none would empty the totals it enters.
    if (!sum) return 0;
    const std::string k = kind;
    const TFigure all = FigureOf(ReadCount(sum, "MinutenIntOffen").Add(ReadCount(sum, "MinutenIntVerrechnet")));
    const TFigure unproductive =
        FigureOf(ReadCount(sum, "MinutenIntOffenUnprod").Add(ReadCount(sum, "MinutenIntVerrechnetUnprod")));
    if (k == "I") return unproductive;
    if (k != "P") return all;
    if (!all || !unproductive) return std::nullopt;
    return *all - *unproductive;
}

// The order of the steps matters: the actual time needs the month sums and the corrections, and
// the balance needs the actual time, the corrections, the target and the overtime brought forward.
// The flag for the overtime balance is read outside Compute, so a failure there leaves the method.
void TrepBearbZeitabrechnung::detailBandBeforePrint(TProjektbearbeiter* e) {
    employee_ = e;
    figures_ = TFigures();
    const TDateTime january = EncodeDate(year_, 1, 1);
    const TDateTime end = LastOfMonth(year_, month_);
    ClearSums();
    {
        std::unique_ptr<TKernObjectList> grouped(
            TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TUserEintrag::StaticClass()));
        grouped->AddKernObject(e);
        TGroupProcessor processor;
        processor.BearbeiterList = grouped.get();
        processor.DateFrom = january;
        processor.DateTo = end;
        processor.UseDateCondition = true;
        processor.SetGroupBy("MONTH");
        processor.SkipFlatRate = true;
        processor.NoConversion = true;
        try {
            processor.Execute();
        } catch (const std::exception&) {
            // The month sums stay empty; the figures from them print 0.
        }
        // The sums are needed after the processor has gone out of scope, so their pointers are
        // kept in sums_ and deleted by ClearSums.
        for (int32_t i = 0; i < processor.Sums().Count(); ++i) sums_.push_back(processor.Sums().Sum(i));
    }
    for (int m = 1; m <= month_; ++m) {
        figures_.Z[m] = Compute([&]() -> TFigure {
            // Without an activity the correction is 0 rather than none, because the actual time
            // and the balance both require it.
            if (correctionId_ == "0") return int64_t{0};
            const std::string condition =
                Format("(%s) AND (typ=%s)", {SqlHelper().BetweenDates("datum", FirstOfMonth(year_, m),
                                                                      LastOfMonth(year_, m)),
                                             correctionId_});
            TCheckedCount minutes;
            for (TKernMultiLink* link : {e->OffeneLeistungenMember(), e->VerrechneteLeistungenMember()}) {
                std::unique_ptr<TKernObjectList> found(
                    TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TLeistung::StaticClass()));
                link->FetchBySQLCondition(found.get(), condition, "");
                for (int i = 0; i < found->Count(); ++i) minutes.Add(ReadCount(found->GetKernObject(i), "MinutenInt"));
            }
            return FigureOf(minutes);
        });
    }
    // One missing month makes the total none instead of too small: 60, none and 30 give none, not
    // 90. Slot 0 of the arrays is not used.
    const auto sum = [&](const std::array<TFigure, 13>& figures, int last) -> TFigure {
        int64_t total = 0;
        for (int m = 1; m <= last; ++m) {
            if (!figures[m]) return std::nullopt;
            total += *figures[m];
        }
        return total;
    };
    figures_.ZTotal = sum(figures_.Z, month_);
    for (int m = 1; m <= month_; ++m)
        figures_.W[m] = Compute([&]() -> TFigure {
            // The services include the corrections, so these are taken out here and added back in
            // the balance. 9600 minutes of services with 120 of corrections and 480 of holidays
            // give 9960.
            const TFigure services = ServiceMinutes(m, "");
            if (!services || !figures_.Z[m]) return std::nullopt;
            TArbeitszeitCalc holidays(e, FirstOfMonth(year_, m), LastOfMonth(year_, m), nullptr, false);
            return *services - *figures_.Z[m] + holidays.GetFerienbezug();
        });
    figures_.WTotal = sum(figures_.W, month_);
    for (int m = 1; m <= 12; ++m) figures_.S[m] = Compute([&] { return e->GetSollMonat(year_, m, nullptr, false); });
    figures_.STotal = sum(figures_.S, 12);
    figures_.UJanuary = Compute([&] { return e->GetUeberzeitVortrag(january); });
    for (int m = 1; m <= month_; ++m)
        figures_.U[m] = Compute([&] { return e->GetUeberzeitVortrag(FirstOfMonth(year_, m)); });
    const bool hasBalance = e->HasUeberzeitSaldoMember()->GetAsBoolean();
    for (int m = 1; m <= month_; ++m) {
        if (!hasBalance) {
            figures_.B[m] = 0;
            continue;
        }
        const TFigure& brought = m == 1 ? figures_.UJanuary : figures_.U[m];
        // With 300 brought forward, 9960 actual, 120 corrections and 10080 target the balance is
        // 300. If one of the four is none, the month stays none.
        if (brought && figures_.W[m] && figures_.Z[m] && figures_.S[m])
            figures_.B[m] = *brought + *figures_.W[m] + *figures_.Z[m] - *figures_.S[m];
    }
    // The holiday account from the latest carry-over up to the month's end.
    TDateTime carried = january;
    try {
        TBearbeitervorgabeCalc calc(e, RequestReevaluate, nullptr, 0, end);
        // Called for its effect on calc: the result is dropped and the record is asked for
        // afterwards. Without a record the carry-over date stays 1 January.
        calc.GetFerienvortrag();
        if (TBearbeiterVorgabe* record = calc.LastDefault()) carried = DateOf(record->datumMember()->GetAsDateTime());
    } catch (const std::exception&) {
        carried = january;
    }
    figures_.CarryOverDate = carried;
    // Strictly later: a carry-over of 1 January itself still counts as one from the previous year,
    // one of 1 March does not.
    figures_.CarryOverWithinYear = january < carried;
    figures_.HV = Compute([&] { return e->GetFerienVortrag(carried); });
    // A carry-over within the year stands without a further entitlement, and the 0 lets the same
    // sum, carry-over + entitlement - taken, serve both cases.
    figures_.HE = figures_.CarryOverWithinYear ? TFigure(0)
                                               : Compute([&] { return e->GetFerienVorgabe(carried, EncodeDate(year_, 12, 31)); });
    figures_.HT = Compute([&] { return e->GetFerien(carried, end); });
    // Set last, so an employee whose computation broke off is not marked as computed.
    computedFor_ = e;
}

// Leaving result untouched is how a label stays empty; the returns without a hold call rely on
// that.
void TrepBearbZeitabrechnung::Evaluate(TKernElement* element, const std::string& expression,
                                       TKernIndirectElement* result) {
    auto* e = dynamic_cast<TProjektbearbeiter*>(element);
    if (!e) return;
    if (element != computedFor_) detailBandBeforePrint(e);
    const TFigures& f = figures_;
    // The holiday account.
    if (expression.starts_with("Ferien")) {
        const bool text = expression.starts_with("FerienText");
        const char slot = expression.back();
        const std::string saldo =
            Format("%s %s", {Translate("Feriensaldo per"), DateText(LastOfMonth(year_, month_))});
        TFigure balance = 0;
        if (f.HV && f.HE && f.HT) balance = *f.HV + *f.HE - *f.HT;
        struct Line {
            std::string caption;
            TFigure value;
        };
        std::vector<Line> lines;
        if (!f.CarryOverWithinYear) {
            TFigure credit;
            if (f.HV && f.HE) credit = *f.HV + *f.HE;
            lines = {{Translate("Übertrag Ferien Vorjahr"), f.HV},
                     {Translate("Ferien laufendes Jahr"), f.HE},
                     {Translate("Ferien-Guthaben"), credit},
                     {Translate("Total bezogen"), f.HT},
                     {saldo, balance}};
        } else {
            lines = {{Format(Translate("Ferienvortrag per %s"), {DateText(f.CarryOverDate)}), f.HV},
                     {Translate("Total bezogen"), f.HT},
                     {saldo, balance}};
        }
        const size_t index = static_cast<size_t>(slot - 'A');
        // A is 0 and E is 4. With a carry-over within the year the list has three lines, so D and
        // E end here; a character below A wraps to a huge index and ends here too.
        if (index >= lines.size()) return;
        if (text) return HoldString(result, lines[index].caption);
        if (lines[index].value) HoldInteger(result, *lines[index].value);
        return;
    }
    // The grid: the row's letters and the month or "total".
    size_t cut = expression.size();
    while (cut > 0 && std::isdigit(static_cast<unsigned char>(expression[cut - 1]))) --cut;
    const bool total = expression.ends_with("total");
    if (total) cut = expression.size() - 5;
    const std::string row = expression.substr(0, cut);
    const int m = total ? 0 : MonthOfExpression(expression);
    if (!total && (m < 1 || m > 12)) return;
    const auto hold = [result](const TFigure& figure) {
        if (figure) HoldInteger(result, *figure);
    };
    const auto share = [&](const TFigure& value, const TFigure& divisor) {
        if (value && divisor) HoldCurrency(result, Percentage(*value, *divisor));
    };
    // Shares divide by the figure of their own column. In the total column the target is that of
    // all twelve months, so with June chosen a share of it compares six months with a full year.
    const TFigure& actual = total ? f.WTotal : f.W[static_cast<size_t>(m)];
    const TFigure& target = total ? f.STotal : f.S[static_cast<size_t>(m)];
    // The whole-word rows have to be settled before the switch, which would take "Ist" and "IstS"
    // for internal minutes by their first letter.
    if (row == "Ist") return hold(actual);
    if (row == "IstS") return share(actual, target);
    if (row == "Soll") return hold(target);
    if (row == "Ue") return hold(m == 1 ? f.UJanuary : f.U[static_cast<size_t>(m)]);
    if (row == "UZ") return hold(f.B[static_cast<size_t>(m)]);
    // Productive, internal, holidays and corrections, alone or as a share.
    TFigure value;
    switch (row[0]) {
        case 'P':
        case 'I': {
            const char* kind = row[0] == 'P' ? "P" : "I";
            if (!total) {
                value = ServiceMinutes(m, kind);
                break;
            }
            value = 0;
            for (int month = 1; month <= month_ && value; ++month) {
                const TFigure minutes = ServiceMinutes(month, kind);
                value = minutes ? TFigure(*value + *minutes) : std::nullopt;
            }
            break;
        }
        case 'F':
            // The total of the row is what the holiday account counts as taken.
            if (total && row == "F") return hold(f.HT);
            // Reached only for the shares FI and FS: they count from 1 January, whereas the
            // printed total counts from the carry-over date.
            if (total) value = Compute([&] { return e->GetFerien(EncodeDate(year_, 1, 1), LastOfMonth(year_, month_)); });
            else if (m <= month_) value = Compute([&] { return e->GetFerien(FirstOfMonth(year_, m), LastOfMonth(year_, m)); });
            else value = 0;
            break;
        case 'Z': value = total ? f.ZTotal : f.Z[static_cast<size_t>(m)]; break;
        default: return;
    }
    if (row.size() == 1) return hold(value);
    // "PI3" is March's productive minutes as a share of March's actual time, "PS3" of its target.
    if (row[1] == 'I') return share(value, actual);
    if (row[1] == 'S') return share(value, target);
}

std::shared_ptr<TReportRun> TrepBearbZeitabrechnung::Generate() {
    return GenerateAdjusted(theReport, caption_, {});
}

namespace {
// The constant exists for its initialiser, which adds the registration when the program starts;
// its value is not read here.
const bool registered = AddReportRegistration([] {
    RegisterOnce(ReportFormClassOf<TrepBearbZeitabrechnung>(), "REPBEARBZEITABRECHNUNG");
});
}  // namespace

}  // namespace kalmor
