// Currencies: the lead currency.
#include "business/BusinessClasses.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"

namespace kalmor {

TWaehrung* TWaehrung::GetLeitwaehrung() {
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    if (!system) return nullptr;
    TKernClass* extent = system->GetClassByExpressionName("Waehrung");
    if (extent->Count() == 0) return nullptr;
    return static_cast<TWaehrung*>(extent->GetKernObject(0))->LeitwaehrungObject();
}

}  // namespace kalmor
