#pragma once
// The rules of the resource planning grid (frmResourceList.h) that need no
// widget:
// - the interval of a grid column: the number n inside "spalten->at(" and
//   ")" of its expression (0 for none); the first column of a higher n
//   starts its group, columns before the first group belong to group 0;
// - the header over a group: for days the short day name and the date, for
//   weeks the ISO week number and the Monday, for months the month name and
//   the two-digit year;
// - the plan-value dialog: a percentage typed into it (empty: 100; outside
//   0 to 100 "Ungültige Prozentangabe", no whole number the conversion
//   error), the period it covers and its intervals, and the values it
//   writes for the three ways of filling a row.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace kalmor {

class TProjekt;
class TProjektbearbeiter;
class TProjektPhase;
class TResourceContainer;

namespace resourcelist {

int IntervalOfExpression(const std::string& expression);

struct TIntervalGroup {
    int Interval = 0;
    int First = 0;  // index of its first column among those walked
    int Count = 0;
    bool operator==(const TIntervalGroup&) const = default;
};
std::vector<TIntervalGroup> IntervalGroups(const std::vector<std::string>& expressions);

// The header of interval n (1 on) of a window that starts at start.
std::string IntervalHeader(int32_t intervall, TDateTime start, int n);

// The percentage of an edit's text: empty gives 100; raises
// EBusinessRuleError "Ungültige Prozentangabe" outside 0..100 and the
// conversion error for a text that is no whole number.
int ParsePercent(const std::string& text);

struct TPeriod {
    TDateTime Von = 0, Bis = 0;
};
// The period of the dialog's two dates for the interval kind: days as they
// are, weeks from the first Monday to the Sunday of the second date's week,
// months from the first of the first month to the last of the second.
TPeriod ValuePeriod(int32_t intervall, TDateTime von, TDateTime bis);
// The intervals of the period, each from its start to its end.
std::vector<TPeriod> PeriodIntervals(int32_t intervall, const TPeriod& period);

enum class TFillMode { Verfuegbar, Wert, Sollzeit };

struct TFillRequest {
    TProjektbearbeiter* Bearbeiter = nullptr;
    TProjekt* Projekt = nullptr;
    TProjektPhase* Phase = nullptr;
    int32_t Intervall = 0;
    TDateTime Von = 0, Bis = 0;  // the dates as chosen
    TFillMode Mode = TFillMode::Verfuegbar;
    int Percent = 100;
    std::string Value;  // for TFillMode::Wert, as typed
};
// What the dialog writes: one value text per interval start (empty:
// removes the plan), computed before anything is written.
struct TFillValue {
    TDateTime Start = 0;
    std::string Value;
};
std::vector<TFillValue> FillValues(const TFillRequest& request);
// Writes the values (SetResourcePlanMinutes for each interval) and saves.
void FillRow(const TFillRequest& request, TResourceContainer* container);

}  // namespace resourcelist
}  // namespace kalmor
