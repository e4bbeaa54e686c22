#pragma once
// The rules of the evaluation window that need no widget:
// - the 19 measures of the multi view (check box, sort button and bar series
//   per measure, each in a unit group: 1 amounts, 2 minutes, 3 rates per
//   hour; the last six are the key figures) and the grid's 30 data columns,
//   cut to 20 grid columns without the key figures;
// - checking a measure keeps only the checked measures of its group;
// - the bars of a measure: one per detail in the shown order up to the
//   maximum ("max. Anzahl Balken": empty or 0 is no limit), amounts as they
//   are, minutes in hours;
// - the level filter text (level names, each followed by ","): a level is
//   ticked only when its whole name is one of the items; the project-type
//   filter text (comma list of ids);
// - evaluation periods: a new one in the lead currency, the recalculation,
//   the currency hint, the period the window falls back to;
// - the titles of printed, saved and exported views.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kalmor {

class TAuswertBase;
class TAuswertPeriode;
class TKernObject;
class TKernSystem;
class TWaehrung;

namespace auswert {

struct TMeasure {
    const char* Name;         // member of the details; chk/btn/ser + Name
    int Group;                // 1 amounts, 2 minutes, 3 rates per hour
    const char* SortCaption;  // the sort button's caption
    const char* SeriesTitle;  // the bar series' title
};
inline constexpr int kMeasureCount = 19;
inline constexpr int kKeyFigureCount = 6;
const std::vector<TMeasure>& Measures();
bool IsKeyFigure(int index);
// The index of the measure named so (ignoring case), -1 for none.
int MeasureIndex(const std::string& name);

struct TGridColumn {
    const char* Caption;
    const char* Expression;
    bool Minutes;
    bool Summed;
};
// Without the key figures the grid keeps 20 columns, its indicator column
// among them: it ends with "Honorar verrechenbar unproduktiv".
inline constexpr int kColumnsWithoutKeyFigures = 20;
// The grid's data columns (the indicator column not among them).
std::vector<TGridColumn> GridColumns(bool withKeyFigures);

// The checked measures after the clicked one changed to its new state:
// every measure of another group is unchecked.
std::vector<bool> AfterCheck(std::vector<bool> checked, int clicked);

// "btnSumWertInt" -> "sumwertint".
std::string SortExpression(const std::string& buttonName);

// The maximum bar count of the edit's text; nullopt for no limit (empty,
// 0, or not a number).
std::optional<int> MaxBars(const std::string& text);

struct TBar {
    std::string Label;
    double Value;
};
// The bar value of a detail's member: an amount as it is, minutes in hours;
// 0 for a missing or withheld value.
double BarValue(TKernObject* detail, const std::string& member);
std::vector<TBar> Bars(const std::vector<TKernObject*>& details, const std::string& member, std::optional<int> max);

// The level filter text.
std::vector<std::string> LevelItems(const std::string& text);
bool LevelTicked(const std::string& text, const std::string& level);
std::string LevelText(const std::vector<std::string>& tickedInListOrder);
// The project-type filter text.
std::set<int32_t> TypeIds(const std::string& text);
std::string TypeText(const std::vector<int32_t>& tickedInListOrder);

// The names of the checked controls as "als Standard" stores them, and
// whether a control's name is among them (ignoring case).
std::string StandardText(const std::vector<std::string>& checkedNames);
bool InStandard(const std::string& text, const std::string& name);

// Periods by end date.
std::vector<TAuswertPeriode*> PeriodsByEnd(TKernSystem* system);
std::string PeriodText(TAuswertPeriode* periode);
// The period the window shows: the latest one.
TAuswertPeriode* LatestPeriod(TKernSystem* system);
// After the periods dialog: the current one while it is still there, else
// the first one, nullptr when none is left.
TAuswertPeriode* PeriodAfterDialog(TKernSystem* system, TKernObject* current);
// A new period that uses activities and phases and calculates and shows in
// the lead currency.
TAuswertPeriode* NewPeriod(TKernSystem* system);
// Calculates the period by hand and shows its sums in its currency.
void Recalculate(TAuswertPeriode* periode);
// Whether the period's currency differs from the currency of its sums.
bool CurrencyChanged(TAuswertPeriode* periode);
inline constexpr const char* kCurrencyHint = "Währung geändert. Bitte neu berechnen.";
// "berechnet am": the last calculation in the locale's short date and long
// time; empty when it has none.
std::string LastCalcText(TAuswertPeriode* periode);

// The title of an exported grid: "<title>: <tab>, <from>-<to>, <currency>".
std::string ExportTitle(const std::string& title, const std::string& tab, TAuswertPeriode* periode);
// The three title lines of a printed or saved chart.
std::vector<std::string> ChartTitle(const std::string& title, const std::string& tab, TAuswertPeriode* periode,
                                    const std::string& sortCaption);

}  // namespace auswert
}  // namespace kalmor
