#pragma once
// The rules of the project entry lists (services, weekly tables, invoice
// entry lists) that need no widget:
// - the date filter panel as its root sets it: an SQL link container that is
//   filtered carries the filter itself (a date filter container also its
//   two dates), any other root a list filter kept by the filter manager; the
//   view says which rows show, which box is ticked and what the pickers hold;
// - the employee whose projects and phases the lookups offer;
// - a phase found by its typed code: the code reaches the database only as a
//   quoted literal (equality: "%" and "_" are plain characters), the first
//   phase in the database's order whose project is active and, with an
//   employee, open to him wins.
#include <cstdint>
#include <string>

#include "platform/DateTime.h"

namespace kalmor {

class TEintrag;
class TKernElement;
class TKernObject;
class TKernSubscriber;
class TKernSystem;
class TProjektbearbeiter;
class TProjektPhase;
class TqorKernFilter;

struct TDateFilterView {
    bool ShowVon = false;
    bool ShowBis = false;
    bool Einzeln = false;     // "Einzelner Tag" ticked
    bool Intervall = false;   // "Datumsintervall" ticked
    TDateTime Von = 0;
    TDateTime Bis = 0;
};

// The view of the panel for a root and the list filter the form keeps for
// it (nullptr for none); now is the clock's moment.
TDateFilterView DateFilterViewOf(TKernObject* root, TqorKernFilter* filter, TDateTime now);
// 53 with both date rows, 30 with one or none.
int DateFilterPanelHeight(bool showBis);
// Whether the root carries the filter itself (an SQL link container).
bool RootCarriesFilter(TKernObject* root);

// The lookup employee: the row's when it is a project entry, else the
// employee who owns the list's container, else the logged-in user.
TProjektbearbeiter* LookupBearbeiter(TKernElement* row, TEintrag* containerOwner, TKernSubscriber* subscriber);
// The employee a typed phase code is checked for: a project entry's, a
// table row's table's; nullptr for any other row.
TProjektbearbeiter* PhaseCodeEmployee(TKernObject* row);

// The SQL condition of the phases with the code (main phases or
// sub-phases); the code is upper-cased and quoted by the dialect.
std::string PhaseCodeCondition(const std::string& code, bool mainPhase);
// The first phase with the code that may be chosen (see above); nullptr
// when none passes.
TProjektPhase* FindPhaseByCode(TKernSystem* system, const std::string& code, bool mainPhase,
                               TProjektbearbeiter* employee);
// Sets the single link the expression gives on the row to the phase of the
// typed code, under the write right of the member's owner; answers whether
// it changed.
bool SetPhaseByCode(TKernObject* row, const std::string& expression, const std::string& code, bool mainPhase);

}  // namespace kalmor
