/*
 * Works out from a container's current data which tabs its form needs and whether subfolders are
 * shown. WantedContainerTabs asks ContainerTabsPerClass for the mode, collects candidate tabs,
 * then sorts them and drops repeated captions. Given a subscriber, the functions subscribe to what
 * they read with RequestResubscribe, so the answer has to be asked for again after a change, which
 * also renews the subscriptions.
 */
#include "gui/business/system/ContainerTabRules.h"

#include <algorithm>

#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSubscription.h"

namespace kalmor {

bool ContainerTabsPerClass(TContainer* container, TKernSubscriber* subscriber) {
    auto* folder = dynamic_cast<TAbstractOrdner*>(container);
    // A container that is not a TAbstractOrdner has no flag to read or watch, so it takes the
    // single-tab path.
    if (!folder) return false;
    if (subscriber) folder->TabsProKlasseMember()->DefaultSubscribe(subscriber, RequestResubscribe);
    return folder->TabsProKlasseMember()->GetAsBoolean();
}

std::vector<TContainerTab> WantedContainerTabs(TContainer* container, TKernSubscriber* subscriber) {
    std::vector<TContainerTab> tabs;
    if (!container) return tabs;
    TKernObjectList* entries = container->EintraegeMember();
    if (subscriber) entries->DefaultSubscribe(subscriber, RequestResubscribe);
    if (ContainerTabsPerClass(container, subscriber)) {
        for (int i = 0; i < entries->Count(); ++i) {
            auto* entry = dynamic_cast<TEintrag*>(entries->GetElement(i));
            if (!entry) continue;
            const std::string caption = Translate(entry->GetDisplayClassName(subscriber, RequestResubscribe));
            // Adds a tab for each entry, not each class, so repeats are expected here: captions B,
            // A, B are sorted to A, B, B and end as A, B.
            tabs.push_back({caption, entry->ClassType(), entry->GetKernClassRTInfo()->GetExpressionName()});
        }
    } else {
        auto* folder = dynamic_cast<TOrdner*>(container);
        if (folder && subscriber) folder->TypesMember()->DefaultSubscribe(subscriber, RequestResubscribe);
        // A container that is not a TOrdner counts as holding something even when empty; its entry
        // type alone then decides.
        const bool holdsSomething = !folder || folder->TypesMember()->Count() > 0 || entries->Count() > 0;
        if (TClass type = holdsSomething ? container->GetEintraegeType() : nullptr)
            tabs.push_back({Translate("Standard"), type, {}});
    }
    // Stability keeps entry order among equal captions, so the tab that survives below is that of
    // the earliest entry.
    std::stable_sort(tabs.begin(), tabs.end(), [](const TContainerTab& a, const TContainerTab& b) {
        return CompareTextLocale(a.Caption, b.Caption) < 0;
    });
    // std::unique compares neighbours only, so it relies on the sort above using the same
    // comparison.
    tabs.erase(std::unique(tabs.begin(), tabs.end(),
                           [](const TContainerTab& a, const TContainerTab& b) {
                               return CompareTextLocale(a.Caption, b.Caption) == 0;
                           }),
               tabs.end());
    return tabs;
}

bool ContainerShowsSubfolders(TContainer* container, TKernSubscriber* subscriber) {
    auto* folder = dynamic_cast<TOrdner*>(container);
    if (!folder) return false;
    if (subscriber) folder->SubordnerMember()->DefaultSubscribe(subscriber, RequestResubscribe);
    return folder->SubordnerMember()->Count() > 0;
}

}  // namespace kalmor
