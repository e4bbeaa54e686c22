// Services: the commands they offer.
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/services/glbProjekt.h"
#include "kern/KernMember.h"

namespace kalmor {

namespace {
// Categories other than 0 and 2 get just the commands of the base class.
bool CommandCategory(int32_t category) { return category == 0 || category == 2; }
}  // namespace

void TLeistung::GetCommandNames(std::vector<std::string>& cmdList, int32_t category, TKernSubscriber* subscriber,
                                int32_t reqEvent) {
    // The base class adds its names first, so they stay in the list when a check below returns
    // early.
    TProjektEintrag::GetCommandNames(cmdList, category, subscriber, reqEvent);
    if (!CommandCategory(category)) return;
    // Open and billed services each hold their project link.
    auto* link = dynamic_cast<TKernObjectReference*>(FindMemberByName("projekt"));
    if (!link) return;
    // The link is subscribed to before its project is tested, so an empty link or a missing right
    // is followed as well.
    Subscribe(link, subscriber, RequestResubscribe);
    auto* projekt = dynamic_cast<TProjekt*>(link->GetKernObject());
    if (projekt && projekt->HasProjektleiterRight(glbProjekt::Session(), subscriber))
        cmdList.push_back("CMDANSATZNEUBERECHNEN");
}

}  // namespace kalmor
