#pragma once
// An advance of a project as the advance tests make it: deducted only where a
// test puts it. A new invoice of the project would otherwise invoice it
// itself, and billing that invoice would bill the advance.
#include <cstdint>

#include "business/BusinessClasses.h"
#include "business/tests/SystemSpace.h"

namespace kalmor::test {

inline TVorschuss* NewDetachedAdvance(const SystemSpace& space, TProjekt* projekt, bool netto, Currency betrag,
                                      Currency mwstSatz) {
    auto* v = space.New<TVorschuss>("Vorschuss");
    v->AutoAufRechnungMember()->SetAsBoolean(false);
    v->SetProjektObject(projekt);
    v->IsNettoMember()->SetAsBoolean(netto);
    v->MWSTSatzMember()->SetAsCurrency(mwstSatz);
    v->BetragMember()->SetAsCurrency(betrag);
    return v;
}

}  // namespace kalmor::test
