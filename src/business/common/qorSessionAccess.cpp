#include "business/common/qorSessionAccess.h"

#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"

namespace kalmor {

TQorSession* BusinessSession() { return glbProjekt::Session(); }

TProjektbearbeiter* SessionLogin(TQorSession* session) { return session ? session->LoginObject() : nullptr; }

bool UserHasRight(TProjektbearbeiter* user, int32_t kind) {
    return user && user->HasClassRight(kind, nullptr, "", false);
}

bool BusinessServerMode() { return glbProjekt::IsServerMode(); }

}  // namespace kalmor
