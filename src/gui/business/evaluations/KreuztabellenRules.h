#pragma once
// The rules of the cross-table form (frmKreuztabellenContainer.h) that need
// no widget:
// - the detail captions of a grouping: its text split at "," and trimmed;
// - the generated columns: after the fixed row indicator one column per
//   detail caption (the last always shows its object, the others only where
//   the row says so), then one per weekday (week), day of the month (month)
//   or month (year, from the start's month) and the row total: n + 9,
//   n + 33 and n + 14 columns in all;
// - the week button's caption: "Diese Woche" for the Monday of today,
//   "Letzte Woche" for the Monday before, else "Woche vom " and the date;
// - the colour of a minutes cell by the row's kind of that column (1 green,
//   2 red, 3 black; anything else none);
// - the title of the grid export;
// - the month chosen by name in the month box.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "binding/Color.h"
#include "platform/DateTime.h"

namespace kalmor {

class TKernObject;

namespace kreuztabelle {

inline constexpr int32_t kWoche = 0;
inline constexpr int32_t kMonat = 1;
inline constexpr int32_t kJahr = 2;

std::vector<std::string> DetailCaptions(const std::string& grouping);

struct TColumn {
    std::string Title;
    std::string Expression;
    int Width = 60;
    bool Detail = false;  // button-face, left-aligned, not summed, no renderer
};
// The columns after the fixed row indicator.
std::vector<TColumn> Columns(int32_t interval, const std::string& grouping, TDateTime startDate);
// The grid's column count with the row indicator.
int ColumnCount(int32_t interval, int details);

std::string WeekCaption(TDateTime startDate, TDateTime today);

// The colour of the cell of a "dN" column on the row; nullopt for none (the
// total, another kind, any error).
std::optional<TColor> CellColor(TKernObject* row, const std::string& expression);

// The export title; owner empty when the container has none.
std::string ExportTitle(const std::string& owner, int32_t interval, TDateTime startDate);

// The month (1..12) of the month box's text; 0 when it names none.
int MonthOfText(const std::string& text);

}  // namespace kreuztabelle
}  // namespace kalmor
