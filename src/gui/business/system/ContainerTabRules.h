#pragma once
// The rules of the container form (frmContainer.h) that need no widget: which
// entry tabs a container wants and whether it shows its subfolders.
// - Per-class mode: a folder (TAbstractOrdner) whose TabsProKlasse is set
//   wants one tab per class of its entries, captioned with the translated
//   display name of the class (the class settings' name where there are
//   some), the tab restricted to that class.
// - Otherwise one tab captioned with the translated "Standard" for the
//   container's entry class, when it has one; a plain folder (TOrdner)
//   whose Types are empty and which holds no entries gets none.
// - The tabs are sorted by caption in the locale's order, case-blind; a
//   caption that two classes share is one tab (the first class's).
// - A folder (TOrdner) shows its subfolders while it has some.
// With a subscriber the caller hears of every change that may change the
// answer (the flag, the entries and their classes' names, the types, the
// subfolders). Main thread only.
#include <string>
#include <vector>

#include "kerncore/KernClass.h"

namespace kalmor {

class TContainer;
class TKernSubscriber;

struct TContainerTab {
    std::string Caption;
    TClass Class = nullptr;
    // The expression name of the class a per-class tab is restricted to;
    // empty for the one tab of all entries.
    std::string Restriction;
    bool operator==(const TContainerTab&) const = default;
};

bool ContainerTabsPerClass(TContainer* container, TKernSubscriber* subscriber);
std::vector<TContainerTab> WantedContainerTabs(TContainer* container, TKernSubscriber* subscriber);
bool ContainerShowsSubfolders(TContainer* container, TKernSubscriber* subscriber);

}  // namespace kalmor
