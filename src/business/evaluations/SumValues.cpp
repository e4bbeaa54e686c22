#include "business/evaluations/SumValues.h"

#include "base/Text.h"
#include "business/common/SystemDatabase.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernAttributes.h"

namespace kalmor::auswertung {

bool IsStoredFalse(const std::string& value) {
    const std::string t = text::UpperCase(text::Trim(value));
    return t == "0" || t == "F" || t == "FALSE" || t == "N";
}

void AddTo(TBAInteger* member, int32_t value) {
    if (value) member->SetAsInteger(member->GetAsInteger() + value);
}

void AddTo(TBACurrency* member, Currency value) {
    if (value.Scaled) member->SetAsCurrency(curr::Add(member->GetAsCurrency(), value));
}

int32_t CountOf(const std::string& select) {
    const Variant v = ExecuteSqlScalar(select);
    return v.IsEmptyOrNull() ? 0 : static_cast<int32_t>(v.AsInt64());
}

}  // namespace kalmor::auswertung
