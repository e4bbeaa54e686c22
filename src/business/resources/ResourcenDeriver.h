#pragma once
// The derivers of the resource planning grid, registered by name in the
// deriver registry when the library starts (RegisterResourceDerivers, in
// registration order):
//
// ResourceContainerZeilen, ResourceContainerLeistsums,
// ResourceContainerLeistsumsPast, ResourceContainerResourceLinks,
// ResourceSpaltePlanMinuten (with the reverse derivation that writes a typed
// plan), ResourceSpalteEffWert, ResourceSpalteRsrcMinuten,
// ResourceSpalteRestMinuten, ResourceSpalteLeistSum,
// ResourceLinkDailyResourceMinutes, ResourceSpalteValueType,
// ResourceSpaltePlanMinutenTotal, ResourceSpaltePlanMinutenBearbeiter,
// ResourceZeileResLinksFuture, ResourceZeileResLinksPeriod,
// ResourceZeilePlanMinuten, ResourceZeileIstMinuten,
// ResourceContainerDerivedGridCols.
//
// The links of a grid are loaded once per container and window
// (ResourceLinks) and handed to the rows by row object; rows and columns are
// reused by position; every derivation subscribes to what it read.
#include <string>

namespace kalmor {

class TKernObject;
class TKernObjectList;
class TProjektbearbeiter;
class TResourceContainer;

namespace resources {

// The container's parent entry, nullptr without one.
TKernObject* ParentOf(TResourceContainer* container);
// The employee of a grid cell: the parent when it is one, else the row
// object when it is one.
TProjektbearbeiter* EmployeeOf(TKernObject* parent, TKernObject* rowObject);
// Empties the list and frees the work sums it held.
void FreeSums(TKernObjectList* sums);

}  // namespace resources

void RegisterResourceDerivers();

}  // namespace kalmor
