#include "business/users/qorSecurityUtils.h"

#include <memory>
#include <string>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernSubscription.h"

namespace kalmor {
namespace {

struct TRightName {
    std::string_view name;
    int32_t code;
};

constexpr TRightName kRightNames[] = {
    {"admin", kRightAdmin},
    {"supervisor", kRightSupervisor},
    {"manager", kRightManager},
    {"selftracking", kRightSelfTracking},
    {"folderlinks_admin", kRightFolderLinksAdmin},
    {"folderlinks_user", kRightFolderLinksUser},
    {"address_admin", kRightAddressAdmin},
    {"address_user", kRightAddressUser},
    {"benchmarking", kRightBenchmarking},
    {"treeview", kRightTreeView},
    {"systemproperties", kRightSystemProperties},
    {"trackingcontroller", kRightTrackingController},
    {"book", kRightBook},
    {"book_creditor", kRightBookCreditor},
    {"benchmarking_no_users", kRightBenchmarkingNoUsers},
    {"teamleader", kRightTeamLeader},
    {"export", kRightExport},
};

// The evaluator with the session it is bound to; it goes when that session
// object is freed, so that it never refers to a freed member or to the type
// information of a freed object space.
struct TUserRightOclState {
    std::unique_ptr<TUserRightOcl> ocl;
    TKernPassthroughSubscriber watcher;
};

void DropUserRightOcl(TUserRightOclState& state) {
    state.watcher.CancelAllSubscriptions();
    state.ocl.reset();
}

constinit ProcessValue<TUserRightOclState> userRightOcl{"qorSecurityUtils.UserRightOcl", &DropUserRightOcl};

}  // namespace

int32_t RightNameToCode(std::string_view name) {
    const std::string lower = text::LowerCase(name);
    for (const TRightName& entry : kRightNames)
        if (entry.name == lower) return entry.code;
    return 0;
}

TUserRightOcl::TUserRightOcl(TQorSession* session) : session_(session) {
    DefineVariable("varLogin", session->LoginMember(), nullptr, false);
}

TUserRightOcl& GetUserRightOcl() {
    TUserRightOclState& state = *userRightOcl;
    TQorSession* session = glbProjekt::Session();
    if (state.ocl && state.ocl->GetSession() == session) return *state.ocl;
    DropUserRightOcl(state);
    if (!session) throw EKern("GetUserRightOcl: no session");
    state.ocl = std::make_unique<TUserRightOcl>(session);
    state.watcher.SetMethod([](TObject*, int32_t sentEvent, int32_t) {
        // The evaluator is not running: objects are freed outside evaluations.
        if (sentEvent == EventDestroying) userRightOcl->ocl.reset();
    });
    session->AddEventSubscription(&state.watcher, EventDestroying, RequestReevaluate);
    return *state.ocl;
}

}  // namespace kalmor
