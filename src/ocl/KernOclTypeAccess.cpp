/*
 * Answers questions about types for callers that may hold none. Kind turns a null type into
 * tkNone, and IsList, ElementOf and AsClass test that kind before they cast, so calls can be
 * nested without null checks in between.
 */
#include "ocl/KernOclTypeAccess.h"

#include "kern/KernTypeInfo.h"

namespace kalmor::ocltypes {

TKernValueTypeInfo* AsValueType(TKernElement* element) {
    if (element == nullptr || !element->InheritsFrom(TKernValueTypeInfo::StaticClass())) return nullptr;
    return static_cast<TKernValueTypeInfo*>(element);
}

TKernValueTypeInfo* StaticType(TKernElement* node) { return node != nullptr ? AsValueType(node->GetKernType()) : nullptr; }

// Unlike StaticType, which looks at one level only, this climbs from type to type until one yields
// a value type.
TKernValueTypeInfo* TypeOf(TKernElement* element) {
    // Objects and members are typed by their run-time information, whose own
    // type is the value type information.
    TKernMetaElement* type = element != nullptr ? element->GetKernType() : nullptr;
    // A type is an element with a type of its own, so the climb needs a fixed end: three levels
    // are tried, then the answer is null.
    for (int step = 0; type != nullptr && step < 3; ++step) {
        if (TKernValueTypeInfo* valueType = TKernValueTypeInfo::Of(type)) return valueType;
        type = type->GetKernType();
    }
    return nullptr;
}

uint8_t Kind(TKernValueTypeInfo* type) { return type != nullptr ? type->GetTypeKind() : tkNone; }

bool IsList(TKernValueTypeInfo* type) { return Kind(type) == KernTypeKindList; }

TKernValueTypeInfo* ElementOf(TKernValueTypeInfo* type) {
    return IsList(type) ? static_cast<TKernListTypeInfo*>(type)->GetElementType() : nullptr;
}

// An untyped list gives null here, not the list itself.
TKernValueTypeInfo* ElementOrSelf(TKernValueTypeInfo* type) { return IsList(type) ? ElementOf(type) : type; }

TKernValueTypeInfo* ListOf(TKernSystemTypeInfo* system, TKernValueTypeInfo* type) {
    // The type's own system stands in for a missing one; with neither, the result is null.
    if (system == nullptr && type != nullptr) system = type->GetSystemTypeInfo();
    return system != nullptr ? system->GetListTypeInfoByElement(type) : nullptr;
}

TKernClassTypeInfo* AsClass(TKernValueTypeInfo* type) {
    return Kind(type) == KernTypeKindClass ? static_cast<TKernClassTypeInfo*>(type) : nullptr;
}

std::string ExpressionName(TKernValueTypeInfo* type) { return type != nullptr ? type->GetExpressionName() : std::string(); }

std::string TypeText(TKernValueTypeInfo* type) { return type != nullptr ? type->GetStringRepresentation(1) : std::string(); }

// A null on either side gives false, even when both are null.
bool ConformsTo(TKernValueTypeInfo* type, TKernValueTypeInfo* other) {
    return type != nullptr && other != nullptr && type->ConformsTo(other);
}

}  // namespace kalmor::ocltypes
