/*
 * Answers the desktop's first questions after login from the current session and its business
 * objects, and keeps no state of its own. Both password functions go through LoggedInUser, which
 * gives null when there is no session: the check then answers false, while SetFirstPassword
 * raises.
 */
#include "app/DesktopSession.h"

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "business/common/glbProjekt.h"
#include "business/core/UpdateDbTracker.h"
#include "kern/KernList.h"
#include "kern/xonAttributes.h"

namespace kalmor {

TProjektbearbeiter* LoggedInUser() {
    TQorSession* session = glbProjekt::Session();
    return session ? session->LoginObject() : nullptr;
}

bool LoggedInUserHasNoPassword() {
    TProjektbearbeiter* user = LoggedInUser();
    return user && text::Trim(user->passwdMember()->GetAsString()).empty();
}

void SetFirstPassword(const std::string& password) {
    TProjektbearbeiter* user = LoggedInUser();
    if (!user) throw Exception("SetFirstPassword: nobody is logged in");
    if (password.empty()) throw Exception("SetFirstPassword: the password is empty");
    InitializePassword(user->loginNameMember()->GetAsString(), password);
    // Comes last so that the save covers what InitializePassword stored; if that call raises,
    // nothing is saved here.
    GetUpdateDbTracker().UpdateDatabase();
}

namespace {

bool IsStartRole(TLinkRolle* role) {
    auto* wrapper = dynamic_cast<TWrapperLinkRolle*>(role);
    if (!wrapper) return false;
    // A match here settles it before the target classes are looked at.
    if (text::LowerCase(wrapper->EintraegeExpMember()->GetAsString()) == "offeneleistungen") return true;
    TBATypeList* targets = wrapper->TargetClassNameMember();
    for (int i = 0; i < targets->Count(); ++i)
        if (targets->ClassNames(i) == "WochenLeistZeile") return true;
    return false;
}

}  // namespace

TKernObject* StartContainer(TUserEintrag* user) {
    if (!user) return nullptr;
    TKernObjectList* containers = user->ContainersMember();
    TKernObject* first = nullptr;
    for (int i = 0; i < containers->Count(); ++i) {
        TKernObject* container = containers->GetKernObject(i);
        if (!container) continue;
        // Kept as the fallback while the search goes on: for a plain container A followed by a
        // start container B, B is returned, and A only if B is absent. Null entries never become
        // the fallback.
        if (!first) first = container;
        auto* wrapper = dynamic_cast<TWrapperLinkContainer*>(container);
        if (wrapper && IsStartRole(wrapper->RolleObject())) return wrapper;
    }
    return first;
}

}  // namespace kalmor
