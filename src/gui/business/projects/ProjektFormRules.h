#pragma once
// The rules of the project form, the phase form, the phase list and the
// budget log (gui/business/projects/frmProjekt.h, frmProjektPhase.h,
// frmProjektPhaseList.h, dlgBudgetLog.h) that need no widget:
// - the budget rows of a project and of a phase (caption, planned member,
//   effective and difference expressions, minutes or amounts, the title of
//   the change log and the flat-rate flag of the group);
// - the setting "UseExtAdressen" (on only when it exists and is true);
// - whether a project shows its accounting page: a project whose
//   "XPERSONENKONTO" the logged-in user may write;
// - the texts of the two own renderers ("weiterleiten" or "verrechnen",
//   "Phasen" or "Projekt");
// - the override member of a cascading field ("x" + its expression);
// - a phase's flat-rate box: hidden when a parent phase has the same flag;
// - a phase's account or cost centre: its own, else its project's;
// - the budget log: who may open it and its caption;
// - the phase list: whether its container shows the order buttons.
// With a subscriber every rule subscribes to what it reads.
#include <string>
#include <vector>

namespace kalmor {

class TContainer;
class TKernElement;
class TKernSubscriber;
class TProjekt;
class TProjektPhase;

struct TBudgetRow {
    const char* Group;       // "Leistungen", "Spesen", "Auslagen"
    const char* Caption;     // "Aufwand:"
    const char* Plan;        // the planned member, bound to an edit
    const char* Effective;   // the effective sum
    const char* Difference;  // planned less effective
    bool Minutes;
    const char* LogTitle;  // the title of the change log (phases)
    const char* FlatRate;  // the group's flat-rate flag on its first row (phases), else nullptr
};
const std::vector<TBudgetRow>& ProjektBudgetRows();
const std::vector<TBudgetRow>& PhaseBudgetRows();

bool UseExtAdressen(TKernSubscriber* subscriber = nullptr);
bool ShowsBuchhaltung(TKernElement* root, TKernSubscriber* subscriber = nullptr);
std::string OverrideMemberName(const std::string& expression);

// For a project or phase root; empty for anything else.
std::string WeiterleitenText(TKernElement* root, TKernSubscriber* subscriber = nullptr);
std::string ResourcePlanPhasesText(TKernElement* root, TKernSubscriber* subscriber = nullptr);

// flag: "pauschal", "pauschalSpesen" or "pauschalAuslagen".
bool FlatRateBoxVisible(TProjektPhase* phase, const std::string& flag, TKernSubscriber* subscriber = nullptr);

// The text of member on the phase, or when empty the same member of its
// project (through its parent phases); own tells which.
std::string KontoProjektText(TProjektPhase* phase, const std::string& member, bool& own,
                             TKernSubscriber* subscriber = nullptr);

// "LogBudgetChanges" and the write right on "budgetChanges" of the phase.
bool MayOpenBudgetLog(TProjektPhase* phase);
// The translated "Änderungsprotokoll für %s" with the translated title.
std::string BudgetLogCaption(const std::string& title);
// The row of a planned member (any case); nullptr for none.
const TBudgetRow* PhaseBudgetRowOf(const std::string& planMember);

// A wrapper link container whose role lists "phasen" or "subphasen".
bool ShowsPhaseOrder(TContainer* container);

}  // namespace kalmor
