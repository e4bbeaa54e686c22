/*
 * Finds a parameter's interface, falling back to the base class, and reads its value as text.
 */
#include "persistence/db/KernParameter.h"

namespace kalmor {

IInterface* TKernParameter::QueryInterface(const InterfaceId& iid) {
    if (iid == IID_IKernParameter) return static_cast<IKernParameter*>(this);
    return TKernRefCountedObject::QueryInterface(iid);
}

std::string TKernParameter::GetAsString() {
    // Fetched once, so that the test and the conversion see the same value.
    const Variant v = GetValue();
    return v.IsEmptyOrNull() ? std::string() : v.AsString();
}

}  // namespace kalmor
