#pragma once
// The resource plan: minutes planned per employee, project and optional
// phase for a day, a week (Monday to Sunday) or a month, stored as resource
// links (TResourceLink), read and written by the planning grid, scripts and
// the automation interface.
//
// - Intervals: 0 day, 1 week, 2 month; a coarser interval has the larger
//   code. A link's days run from its datum (the day, the Monday, the first
//   of the month) to its endDatum.
// - A week or month link spreads its minutes over its days in proportion to
//   the employee's available minutes of each day (dailyResourceMinutes), or
//   evenly when he has none. In a sum, a finer link of the same employee,
//   project and phase replaces a coarser one on the days it covers.
// - Loading reads the stored links after the ordinary save before a read (a
//   failing save leaves the changes dirty; the read covers the stored rows).
// - Writing checks the user's right on the plan first and the value next,
//   before any link is split or deleted: a refused right or a value that is
//   no whole number leaves every link as it was, in memory and in the
//   database. A successful write saves at once.
//
// Errors: "Error in LoadResourceLinks: filterList-Element of type %s not
// allowed." for a filter object that is no employee, project or phase (its
// class, or "nil"); "write access denied to resource data" when the user may
// not write the plan; the variant conversion error for a value that is no
// whole number.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "kern/KernSubscription.h"

namespace kalmor {

class TKernObject;
class TKernObjectList;
class TKernSubscriber;
class TProjekt;
class TProjektbearbeiter;
class TProjektPhase;
class TResourceContainer;
class TResourceLink;

// The codes of PlanungsIntervall and ResourceValueType.
inline constexpr int32_t kIntervallTag = 0;
inline constexpr int32_t kIntervallWoche = 1;
inline constexpr int32_t kIntervallMonat = 2;
inline constexpr int32_t kValueBerechnet = 0;
inline constexpr int32_t kValueGesetzt = 1;
inline constexpr int32_t kValueGemischt = 2;
// Every row of a planning grid has this many columns.
inline constexpr int32_t kMaxIntervals = 36;
// Filter objects per statement when links are loaded.
inline constexpr size_t kLoadBatchSize = 200;

// The first and last day of the interval of that kind that holds the day.
TDateTime IntervalStart(TDateTime day, int32_t intervall);
TDateTime IntervalEnd(TDateTime day, int32_t intervall);
// The first day of the interval count intervals after the one that starts
// at start.
TDateTime NextIntervalStart(TDateTime start, int32_t intervall, int32_t count = 1);
// The last day of the window of count intervals from start.
TDateTime WindowEnd(TDateTime start, int32_t count, int32_t intervall);

// The conditions, one per batch of filter objects, that fetch the links of
// the filter objects which can overlap [von, bis] (-1: unbounded).
std::vector<std::string> ResourceLinkConditions(const std::vector<TKernObject*>& filter, TDateTime von, TDateTime bis);
// Appends to result the stored links of the filter objects (employees,
// projects or phases, by the first) that can overlap [von, bis], ordered by
// datum per batch; all links in the range without filter objects.
void LoadResourceLinks(const std::vector<TKernObject*>& filter, TKernObjectList* result, TDateTime von, TDateTime bis);
void LoadResourceLinks(TKernObjectList* filter, TKernObjectList* result, TDateTime von, TDateTime bis);

// The planned minutes of the links in [von, bis]; bis -1: up to the latest
// endDatum of the links, von -1: from their beginning. hasValue tells
// whether a contributing link has planned minutes.
double SumResourcePlanMinutes(const std::vector<TResourceLink*>& links, bool& hasValue, TKernSubscriber* subscriber,
                              int32_t requestedEvent, TDateTime von, TDateTime bis);
double SumResourcePlanMinutes(TKernObjectList* links, bool& hasValue, TKernSubscriber* subscriber,
                              int32_t requestedEvent, TDateTime von, TDateTime bis);

// Writes the plan of the interval that holds datum (an empty value deletes
// it) and saves. links: the loaded links to work on (nullptr: loaded here);
// container: the grid whose links become out of date (may be nullptr).
void SetResourcePlanMinutes(TProjektbearbeiter* bearbeiter, TProjekt* projekt, TProjektPhase* phase, TDateTime datum,
                            int32_t intervall, const Variant& value, TResourceContainer* container,
                            TKernObjectList* links);
// Whether the logged-in user may write the plan of the employee on the
// project: his own, or one of a project he has project-leader access to.
bool MayWriteResourcePlanOf(TProjektbearbeiter* bearbeiter, TProjekt* projekt, TKernSubscriber* subscriber);
// Whether the logged-in user may write that plan (MayWriteResourcePlanOf); a
// project planned by phases needs a phase and one planned as a whole none
// (else false, final).
bool MaySetResourcePlanMinutes(TProjektbearbeiter* bearbeiter, TProjekt* projekt, TProjektPhase* phase,
                               TKernSubscriber* subscriber, bool& isFinal);

}  // namespace kalmor
