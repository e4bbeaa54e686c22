#pragma once
// Small helpers over the type information that the type check, the evaluator
// and the facade share: kinds, element types, list types and names, each
// tolerant of an empty type.
#include <cstdint>
#include <string>

#include "kern/KernTypeInfo.h"

namespace kalmor {

namespace ocltypes {

// No type at all.
inline constexpr uint8_t tkNone = 255;

// The element's type as a value type information (nullptr when it has none
// or its type is of another kind).
TKernValueTypeInfo* TypeOf(TKernElement* element);
TKernValueTypeInfo* AsValueType(TKernElement* element);
// A node's static type (its KernType).
TKernValueTypeInfo* StaticType(TKernElement* node);
uint8_t Kind(TKernValueTypeInfo* type);
bool IsList(TKernValueTypeInfo* type);
// The element type of a list type; nullptr for the untyped list or a
// type that is no list.
TKernValueTypeInfo* ElementOf(TKernValueTypeInfo* type);
// A list's element type, any other type itself.
TKernValueTypeInfo* ElementOrSelf(TKernValueTypeInfo* type);
// The list type of a type in its system type information (nullptr when
// there is none); the untyped list for an empty type.
TKernValueTypeInfo* ListOf(TKernSystemTypeInfo* system, TKernValueTypeInfo* type);
TKernClassTypeInfo* AsClass(TKernValueTypeInfo* type);
std::string ExpressionName(TKernValueTypeInfo* type);
// The text of a type (representation 1), empty for none.
std::string TypeText(TKernValueTypeInfo* type);
bool ConformsTo(TKernValueTypeInfo* type, TKernValueTypeInfo* other);

}  // namespace ocltypes
}  // namespace kalmor
