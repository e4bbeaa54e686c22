#pragma once
// The rules of the weekly entry table (gui/business/services/
// frmWochenLeistList.h) that need no widget:
// - the day of a grid column: its expression begins with a prefix ("leist"
//   for the services, "praes" for the presence times) and the character
//   after it names the day ('0' Monday .. '6' Sunday, 'T' the total);
//   consecutive columns of one day character form a group;
// - the headers of the groups: "Total", the short day name, and beside it
//   the date when the group is at least 71 pixels wide, day before month
//   when the locale's short date format puts the day first;
// - the presence grid's columns generated from the main grid's groups;
// - what a typed cell hands to the row: minutes as a whole-number text, a
//   clock time ("8:5" is 8:50) as a date-time text of the day;
// - the day-by-day comparison of presence, recorded services and target
//   time: the working-time calculation of the employee for each single day.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace kalmor {

class TKernSubscriber;
class TTabellenContainer;

namespace wochenleist {

// The day character of an expression with the prefix ('\0' for none).
char DayCharOf(const std::string& expression, const std::string& prefix);
// '0'..'6' as 0..6; -1 for any other character.
int DayIndexOf(char day);

struct TDayGroup {
    char Day = '\0';
    int First = 0;  // the index of its first column among those walked
    int Count = 0;
    int Width = 0;  // the columns' widths plus a grid line between each two
    bool operator==(const TDayGroup&) const = default;
};
struct TColumnShape {
    std::string Expression;
    int Width = 0;
};
// The groups of consecutive columns of one day character, in order.
std::vector<TDayGroup> DayGroups(const std::vector<TColumnShape>& columns, const std::string& prefix,
                                 int gridLineWidth);

// Whether the locale's short date format shows 15 October 2013 with the day
// first.
bool DayFirst();
// The header of a group: "Total" for 'T', the short day name (and, from a
// width of 71 pixels, a blank and the date) for a day, else empty.
std::string DayHeader(char day, TDateTime monday, int groupWidth);

// A column of the presence grid.
struct TPresenceColumn {
    std::string Expression;
    std::string Title;
    std::string ColorExpression;
    bool Time = false;  // shown through the clock-time renderer
    int Width = 0;
    bool operator==(const TPresenceColumn&) const = default;
};
// Where the five day labels of a day go: under the group from Left, as wide
// as it.
struct TLabelPlace {
    int Day = 0;
    int Left = 0;
    int Width = 0;
    bool operator==(const TLabelPlace&) const = default;
};
struct TPresencePlan {
    std::vector<TPresenceColumn> Columns;  // after the fixed first column
    std::vector<TLabelPlace> Labels;
};
// From the main grid's columns after the fixed one: a filler for a group
// without a day digit, two time columns ("Von_t", "Bis_t") for a day; the
// last group gets none. Labels start at 24.
TPresencePlan PresenceColumns(const std::vector<TColumnShape>& mainColumns, int gridLineWidth);

// Whether a main-grid column after the fixed one reads exactly "typ".
bool GroupsByTyp(const std::vector<std::string>& expressionsAfterFixed);

// The text a minutes cell hands to the row: empty for an empty text, else
// the whole minutes by the settings "AnzeigeMinuten" and "RundenMinuten";
// an unreadable text raises the conversion error.
std::string MinutesCellText(const std::string& typed);
// The text a clock-time cell hands: empty for an empty text, else the day
// with the time ("8:5" and "8.5" are 8:50) as a date-time text.
std::string TimeCellText(const std::string& typed, TDateTime day);
// Whether a clock-time text is accepted (empty or readable).
bool ValidTimeText(const std::string& typed);

// The comparison of one day.
struct TDayControl {
    int64_t Presence = 0;  // minutes of the presence times
    int64_t Services = 0;  // internal minutes of the services
    int32_t Target = 0;    // target minutes after free time
    int32_t Holiday = 0;   // holiday minutes
    std::string Absences;  // "type: description" of the day's typed absences, by ","
    int64_t PresenceDifference() const { return Presence - Services; }
    int64_t TargetDifference() const { return Target - Services - Holiday; }
};
// Day i from 0 to 6 of the week of the service table: the sums of its
// details (and the presence table's, when given) dated that day, and, with
// targets, the working-time calculation of the table's employee over that
// single day.
std::vector<TDayControl> DayControls(TTabellenContainer* services, TTabellenContainer* presence,
                                     TKernSubscriber* subscriber, bool targets);

}  // namespace wochenleist
}  // namespace kalmor
