#pragma once
// An advance of a project as the advance tests make it: deducted only where a
// test puts it. A new invoice of the project would otherwise invoice it
// itself, and billing that invoice would bill the advance.
#include <cstdint>

#include "business/BusinessClasses.h"
#include "business/tests/SystemSpace.h"
#include "kern/KernMultiLink.h"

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

// The advance deducted on the invoice: the link object it gets there.
inline TRechnungVorschussLink* DeductAdvance(TRechnung* r, TVorschuss* v) {
    TKernMultiLink* links = r->VorschuesseMember();
    links->AddKernObject(v);
    return static_cast<TRechnungVorschussLink*>(links->GetLinkObject(links->Count() - 1));
}

}  // namespace kalmor::test
