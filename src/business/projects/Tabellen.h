#pragma once
// What the entry tables share: the week of a table, the session's logged-in
// employee and the save after an edit.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/DateTime.h"

namespace kalmor {

class TProjektbearbeiter;
class TKernSubscriber;
class TSqlRegex;
class TTabellenContainer;
class TTabellenZeile;
class TUserEintrag;

namespace tabellen {

// The Monday of the table's week (its `Datum` without a time part).
TDateTime WeekStart(TTabellenContainer* container);

// The date of a day index of the row's week (0 Monday .. 6 Sunday).
TDateTime DayDate(TTabellenZeile* row, int32_t day);

// The save of an edit: every change of the object space in one update
// step; an error reaches the caller.
void SaveEdit();

// The start of loading the container's details: empties detailObjekte and
// answers the employee whose details are read from the database, after the
// save of reads; nullptr without an employee or when he is not stored yet.
TProjektbearbeiter* StartLoading(TTabellenContainer* container, TKernSubscriber* subscriber);

// Reads a cell expression by its pattern (group 1 the day, group 2 the
// detail expression, lower-cased when asked): the day's digit, -1 for any
// other character (the total column); else raises the error text.
void ParseCell(const TSqlRegex& pattern, const std::string& expression, const char* error, bool lowerCase,
               int32_t& day, std::string& detailExpression);

// A new detail of the row: setUp fills it in, then it is saved and the
// container's details are read again. When setting up or saving fails, the
// detail is deleted and the error reaches the caller.
void SaveNewDetail(TTabellenZeile* row, TUserEintrag* detail, const std::function<void()>& setUp);

// Deletes the detail through its business delete; an error is logged under
// "bprojekte" as the text followed by its message, and answers false.
bool DeleteLogged(TUserEintrag* detail, const std::string& errorText);

}  // namespace tabellen
}  // namespace kalmor
