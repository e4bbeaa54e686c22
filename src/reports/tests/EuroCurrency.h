#pragma once
// A second currency for the report tests: euros under the lead currency,
// 0.9 EUR a franc from the 1st of March 2026, 0.8 from the 15th.
#include <utility>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/tests/SystemSpace.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"

namespace kalmor::test {

inline TWaehrung* NewEuro(const SystemSpace& space, TWaehrung* lead) {
    auto* eur = space.New<TWaehrung>("Waehrung");
    eur->BezeichnungMember()->SetAsString("EUR");
    eur->SetLeitwaehrungObject(lead);
    for (const auto& [day, rate] : std::vector<std::pair<int, double>>{{1, 0.9}, {15, 0.8}}) {
        auto* kurs = static_cast<TKurs*>(space.System()->CreateNewObjectByExpressionName("Kurs"));
        kurs->DatumVonMember()->SetAsDate(EncodeDate(2026, 3, day));
        kurs->KursMember()->SetAsFloat(rate);
        kurs->SetLeitwaehrungObject(lead);
        eur->KurseMember()->AddKernObject(kurs);
    }
    return eur;
}

}  // namespace kalmor::test
