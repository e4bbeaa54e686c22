#pragma once
// The rules of the activity calendar (frmAktivitaetListKalender.h) that need
// no widget:
// - an activity as a calendar event: without a duration it is an all-day
//   event on its date; otherwise it starts on its date at the time of day of
//   its calendar start and lasts its duration; the caption is the title, the
//   message the text behind a prefix (in an employee's calendar the
//   project's code, in a project's calendar the responsible employee or the
//   one who recorded it, then the type);
// - a changed event back into its activity: written only with the write
//   right on every member that changes, all of them or none, and saved in
//   one save; a failed save puts the old values back;
// - moving keeps the length of an event, stretching only changes its end;
// - the days a single day selects: its Monday to Sunday for the week, whole
//   weeks from the Monday before the first of its month to the Sunday after
//   the month's last day for the month;
// - a new activity from a selected time span, made by the calendar's role
//   for the calendar's employee or project.
// Main thread only.
#include <string>
#include <utility>

#include "base/Variant.h"

namespace kalmor {

class TAktivitaet;
class TCalendarContainer;

inline constexpr int kKalenderWoche = 0;
inline constexpr int kKalenderMonat = 1;

struct TKalenderEvent {
    bool GanzerTag = true;
    // An all-day event starts and ends on its day (midnight).
    TDateTime Start = 0;
    TDateTime Ende = 0;
    std::string Caption;
    std::string Message;
    bool operator==(const TKalenderEvent&) const = default;
};

// Whether the calendar belongs to a project (else to an employee).
bool IsProjektKalender(TCalendarContainer* calendar);
std::string KalenderPrefix(TAktivitaet* aktivitaet, bool projektKalender);
TKalenderEvent KalenderEventOf(TAktivitaet* aktivitaet, bool projektKalender);
// The minutes between start and end, rounded.
int KalenderMinuten(TDateTime start, TDateTime ende);

// The event moved to start at start (its length kept) or its end put at
// ende (never before its start).
TKalenderEvent Verschoben(const TKalenderEvent& event, TDateTime start);
TKalenderEvent Gestreckt(const TKalenderEvent& event, TDateTime ende);

enum class TKalenderSchreiben { Unveraendert, Geschrieben, Verweigert };
// Writes the event into the activity as described above; raises the save's
// error after putting the old values back.
TKalenderSchreiben SchreibeKalenderEvent(TAktivitaet* aktivitaet, const TKalenderEvent& event);

// The first and last day that a single day selects in the view.
std::pair<TDateTime, TDateTime> KalenderTage(TDateTime day, int ansicht);

// A new activity for the selection from start to ende, linked to the
// calendar's parent entry by the calendar's role; nullptr when the calendar
// has neither.
TAktivitaet* NeueKalenderAktivitaet(TCalendarContainer* calendar, TDateTime start, TDateTime ende);

}  // namespace kalmor
