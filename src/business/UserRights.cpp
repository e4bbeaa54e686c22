/*
 * Passes a user's class and element right questions to one replaceable function with a common
 * signature, so a single hook decides both kinds.
 */
#include "business/UserRights.h"

#include "base/ProcessValue.h"
#include "business/BusinessClasses.h"

namespace kalmor {
namespace {
constinit ProcessValue<TUserRightsHook> rightsHook{"UserRights.Hook"};
}

// Replaces the hook for all users at once; an empty function brings back the default results.
void SetUserRightsHook(TUserRightsHook hook) { *rightsHook = std::move(hook); }

bool TProjektbearbeiter::HasClassRight(int32_t kind, TClass cls, const std::string& memberName, bool defaultResult,
                                       TKernSubscriber*, int32_t) {
    const TUserRightsHook& hook = *rightsHook;
    return hook ? hook(this, kind, cls, nullptr, memberName, defaultResult) : defaultResult;
}

// A null element is accepted and reaches the hook with a null class too.
bool TProjektbearbeiter::HasElementRight(int32_t kind, TKernObject* element, const std::string& memberName,
                                         bool defaultResult, TKernSubscriber*, int32_t) {
    const TUserRightsHook& hook = *rightsHook;
    return hook ? hook(this, kind, element ? element->ClassType() : nullptr, element, memberName, defaultResult)
                : defaultResult;
}

}  // namespace kalmor
