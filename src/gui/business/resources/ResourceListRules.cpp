/*
 * Works out the column groups and headers of the planning grid and the values that fill one of its
 * rows. A fill request passes through ValuePeriod, which widens the dates to whole weeks or
 * months, and PeriodIntervals, which cuts them up. FillValues then computes one minute text per
 * interval, and FillRow writes these and saves once. An interval kind other than week or month is
 * treated as days throughout.
 */
#include "gui/business/resources/ResourceListRules.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/Variant.h"
#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/core/UpdateDbTracker.h"
#include "business/resources/ResourcePlan.h"
#include "business/worktime/Arbeitszeiten.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonUtils.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "platform/DateCalc.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"

namespace kalmor::resourcelist {

// Looks at the first "spalten->at(" only: "spalten->at(3).x" gives 3. A missing bracket, an empty
// or non-numeric index, zero and negative numbers give 0.
int IntervalOfExpression(const std::string& expression) {
    static const std::string kOpen = "spalten->at(";
    const size_t at = expression.find(kOpen);
    if (at == std::string::npos) return 0;
    const size_t from = at + kOpen.size();
    const size_t close = expression.find(')', from);
    if (close == std::string::npos || close == from) return 0;
    int32_t n = 0;
    return TryStrToInt(expression.substr(from, close - from), n) && n > 0 ? n : 0;
}

// Column numbers 0, 0, 1, 1, 2 give the groups {0, 0, 2}, {1, 2, 2} and {2, 4, 1}. A column with a
// lower number than the current group, or with none, stays in that group.
std::vector<TIntervalGroup> IntervalGroups(const std::vector<std::string>& expressions) {
    std::vector<TIntervalGroup> groups;
    int current = 0;
    for (int i = 0; i < static_cast<int>(expressions.size()); ++i) {
        const int n = IntervalOfExpression(expressions[static_cast<size_t>(i)]);
        if (groups.empty() || n > current) {
            if (!groups.empty() || n > 0) current = std::max(current, n);
            groups.push_back({current, i, 0});
        }
        ++groups.back().Count;
    }
    return groups;
}

std::string IntervalHeader(int32_t intervall, TDateTime start, int n) {
    const std::string& dateFormat = FormatSettings().ShortDateFormat;
    if (intervall == kIntervallWoche) {
        // The start is not moved to a Monday here, so the caller has to pass one. Interval 3 lies
        // 14 days after it.
        const TDateTime monday = DateOf(start) + 7.0 * (n - 1);
        return std::to_string(WeekOfYear(monday)) + " " + FormatDateTime(dateFormat, monday);
    }
    if (intervall == kIntervallMonat) {
        const TDateTime month = IncMonth(DateOf(start), n - 1);
        return MonthName(GetMonth(month)) + " " + FormatDateTime("yy", month);
    }
    const TDateTime day = DateOf(start) + (n - 1);
    return ShortWeekdayName(DayOfWeekMonday(day)) + " " + FormatDateTime(dateFormat, day);
}

int ParsePercent(const std::string& text) {
    if (text.empty()) return 100;
    // StrToInt raises the conversion error itself; both limits, 0 and 100, are accepted.
    const int32_t value = StrToInt(text);
    if (value < 0 || value > 100)
        throw ExonBusinessRuleError(nullptr, "ParsePercent", nullptr, Translate("Ungültige Prozentangabe"));
    return value;
}

TPeriod ValuePeriod(int32_t intervall, TDateTime von, TDateTime bis) {
    von = DateOf(von);
    bis = DateOf(bis);
    // From a Wednesday to the Tuesday after it, this gives the Monday before to the Sunday after,
    // 14 days.
    if (intervall == kIntervallWoche) return {FirstDayOfWeek(von), FirstDayOfWeek(bis) + 6};
    if (intervall == kIntervallMonat) return {DateOf(FirstDayOfMonth(von)), DateOf(LastDayOfMonth(bis))};
    return {von, bis};
}

// Expects a period aligned by ValuePeriod; otherwise the last week or month would reach beyond its
// end. A period that ends before it starts gives no intervals.
std::vector<TPeriod> PeriodIntervals(int32_t intervall, const TPeriod& period) {
    std::vector<TPeriod> intervals;
    for (TDateTime start = period.Von; start <= period.Bis;) {
        TDateTime end = start;
        if (intervall == kIntervallWoche) end = start + 6;
        else if (intervall == kIntervallMonat) end = DateOf(LastDayOfMonth(start));
        intervals.push_back({start, end});
        start = end + 1;
    }
    return intervals;
}

namespace {

int64_t Rounded(double value) { return std::llround(value); }

// A link without a project of its own counts for the project of its phase. The phase must match
// exactly, so a request without a phase takes just the links without one.
bool OfRow(TResourceLink* link, const TFillRequest& r) {
    TProjekt* projekt = link->projektObject();
    if (!projekt)
        if (TProjektPhase* phase = link->phaseObject()) projekt = phase->GetProjekt();
    return projekt == r.Projekt && link->phaseObject() == r.Phase;
}

}  // namespace

std::vector<TFillValue> FillValues(const TFillRequest& r) {
    const TPeriod period = ValuePeriod(r.Intervall, r.Von, r.Bis);
    const std::vector<TPeriod> intervals = PeriodIntervals(r.Intervall, period);
    std::vector<TFillValue> values;
    if (r.Mode == TFillMode::Wert) {
        // The typed time is converted once and used for every interval. An empty text stays empty
        // and so removes the plan.
        const std::string text =
            r.Value.empty() ? std::string() : std::to_string(StrToMinutes(r.Value, 1, -1, -1));
        for (const TPeriod& p : intervals) values.push_back({p.Von, text});
        return values;
    }
    std::unique_ptr<TKernObjectList> loaded(
        TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TResourceLink::StaticClass()));
    std::vector<TResourceLink*> all, row;
    if (r.Mode == TFillMode::Verfuegbar && r.Bearbeiter) {
        // The links are loaded once for the whole period and summed per interval below.
        LoadResourceLinks(std::vector<TKernObject*>{r.Bearbeiter}, loaded.get(), period.Von, period.Bis);
        for (int i = 0; i < loaded->Count(); ++i) {
            auto* link = static_cast<TResourceLink*>(loaded->GetKernObject(i));
            all.push_back(link);
            if (OfRow(link, r)) row.push_back(link);
        }
    }
    for (const TPeriod& p : intervals) {
        int64_t value = 0;
        if (r.Mode == TFillMode::Verfuegbar) {
            TArbeitszeitCalc calc(r.Bearbeiter, p.Von, p.Bis, nullptr, false);
            bool hasValue = false;
            const double planned = SumResourcePlanMinutes(all, hasValue, nullptr, RequestReevaluate, p.Von, p.Bis);
            const double available = std::max(0.0, calc.GetVerfuegbar() - planned);
            const double own = SumResourcePlanMinutes(row, hasValue, nullptr, RequestReevaluate, p.Von, p.Bis);
            // The row keeps its own minutes and gets a share of the free time on top. With 480
            // available, 300 planned, 120 of them in this row, and 50 percent: 120 + 180 * 0.5 =
            // 210.
            value = Rounded(own) + Rounded(available * r.Percent / 100.0);
        } else {
            TArbeitszeitCalc calc(r.Bearbeiter, p.Von, p.Bis, nullptr, false);
            calc.OnlyGroup = true;
            value = Rounded(calc.GetSollzeit() * r.Percent / 100.0);
        }
        // Zero minutes become an empty text, so the interval's plan is removed rather than set to
        // 0.
        values.push_back({p.Von, value == 0 ? std::string() : std::to_string(value)});
    }
    return values;
}

void FillRow(const TFillRequest& request, TResourceContainer* container) {
    // A conversion error is raised here, before the first write, and leaves the row as it was.
    const std::vector<TFillValue> values = FillValues(request);
    for (const TFillValue& v : values)
        SetResourcePlanMinutes(request.Bearbeiter, request.Projekt, request.Phase, v.Start, request.Intervall,
                               Variant(v.Value), container, nullptr);
    GetUpdateDbTracker().UpdateDatabase();
}

}  // namespace kalmor::resourcelist
