#pragma once
// The rules of the service list (frmLeistungList.h) that need no widget:
// - which panels show above the grid: only for an employee's own open
//   services of one filtered day ("offeneleistungen"); the timer only for
//   the logged-in user's today, each panel under its setting;
// - the timer: the text of its label, the shown running time, the next tick
//   at the next full minute of the timed total, the old-timer question;
// - the two-week overview: the minutes of each day of the week before and
//   the week of the day shown, and the week totals;
// - the target time of the day and the line of the day's absences.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace kalmor {

class TKernObject;
class TKernObjectList;
class TKernSubscriber;
class TLeistungTimer;
class TProjektbearbeiter;

struct TLeistungListPanels {
    bool Timer = false;
    bool Praesenz = false;
    bool Woche = false;
    bool Sollzeit = false;
};

TLeistungListPanels LeistungListPanelsOf(TKernObject* root, TKernSubscriber* subscriber);

// "<project code>, <phase code>, <text>" of the timed service (no phase:
// without it); empty without a service.
std::string TimerLabelText(TLeistungTimer* timer);
// The whole minutes of the seconds as "h:mm" with the time separator.
std::string TimerTimeText(int64_t seconds);
// The window timer's next interval: to the next full minute of the total.
int32_t TimerRestartMilliseconds(int32_t timerSekunden, int32_t elapsedSekunden);

// The old-timer question: none without a timer (answer no), none for a
// timer without service or on today's service (answer yes), else the
// translated message; minutes since the start to the nearest minute.
enum class TOldTimerCase { No, Yes, Ask };
TOldTimerCase OldTimerCaseOf(TLeistungTimer* timer, TDateTime today);
std::string OldTimerQuestion(TLeistungTimer* timer, TDateTime now);
// Asks through ask (the message; answers Yes) when the case says so.
bool ConfirmOldTimer(TLeistungTimer* timer, TDateTime now, const std::function<bool(const std::string&)>& ask);

// The two weeks of the overview: row 0 the week before, row 1 the week of
// the day; minutes by day Monday to Sunday, and the totals.
struct TWeekOverview {
    TDateTime Monday = 0;  // of the week before
    int32_t Minutes[2][7] = {};
    int32_t Total[2] = {};
    int Week[2] = {};
};
// The services of the employee from the Monday before the day's week to the
// Sunday of its week, open and billed ones, read from the database.
void FetchWeekOverviewServices(TProjektbearbeiter* employee, TDateTime day, TKernObjectList* result);
// Sums the services' minutes (skipping those being created or deleted) and
// subscribes to their minutes and dates.
TWeekOverview WeekOverviewOf(TDateTime day, TKernObjectList* services, TKernSubscriber* subscriber);
// A day's cell: the minutes as "AnzeigeMinuten" shows them, empty for 0; a
// total shows 0 too.
std::string WeekOverviewCell(int32_t minutes, bool total);
// The day shown by a double click on a cell (row 1 or 2, column 1 to 7);
// 0 for any other cell.
TDateTime WeekOverviewDayAt(const TWeekOverview& overview, int row, int column);

struct TSollzeitDay {
    int32_t Soll = 0;
    int32_t Gearbeitet = 0;  // services and holidays
    std::string Abwesenheiten;
};
TSollzeitDay SollzeitOf(TProjektbearbeiter* employee, TDateTime day, TKernObjectList* dayServices,
                        TKernSubscriber* subscriber);

}  // namespace kalmor
