#pragma once
// Values of the evaluation tests: an amount from its text, the text of an
// amount, and a single reference set by its member name.
#include <string>

#include "base/Variant.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"

namespace kalmor::test {

inline Currency AmountOfText(const char* text) { return Currency::FromDouble(std::stod(text)); }

inline std::string TextOfAmount(Currency c) { return Variant(c).AsString(); }

inline void SetReference(TKernObject* object, const char* member, TKernObject* target) {
    static_cast<TKernObjectReference*>(object->MemberByName(member))->SetKernObject(target);
}

}  // namespace kalmor::test
