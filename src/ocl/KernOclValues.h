#pragma once
// What the expression operations need of attribute values, single
// references, objects and lists of the object space, as one interface.
//
// The operation symbols read and write values only through it, so they do
// not depend on the concrete attribute value types and list classes. The
// object space installs its implementation once (InstallOclValueAccess);
// until one is installed every operation that touches a value raises
// EKernFeatureNotImplementedYet.
//
// The operations reach values only through TKernOclValueAccess (ocl/KernOclValues.h); the object
// space's implementation (ocl/KernOclObjectSpaceValues.h) is installed by the first facade.
#include <cstdint>
#include <functional>

#include "base/Variant.h"

namespace kalmor {

class TKernElement;
class TKernValueTypeInfo;

class TKernOclValueAccess {
public:
    virtual ~TKernOclValueAccess() = default;

    // --- attributes (the attribute value types)
    virtual bool IsAttribute(TKernElement* element) = 0;
    virtual bool IsNull(TKernElement* attribute) = 0;
    // The value as a variant of its kind (Boolean, Int32, Double, Currency,
    // DateTime or String); Null for a null attribute.
    virtual Variant GetAttributeValue(TKernElement* attribute) = 0;
    // Stores the value (of the attribute's own kind) and makes it non-null.
    virtual void SetAttributeValue(TKernElement* attribute, const Variant& value) = 0;
    // A new free-standing attribute of the attribute type, typed with it.
    virtual TKernElement* NewAttribute(TKernValueTypeInfo* attributeType) = 0;
    // Whether the attribute is of exactly the attribute class of the type.
    virtual bool IsAttributeOfType(TKernElement* attribute, TKernValueTypeInfo* attributeType) = 0;

    // --- single references and objects
    virtual bool IsSingleReference(TKernElement* element) = 0;
    // The object itself, the object of a single reference, else nullptr.
    virtual TKernElement* ObjectOfElement(TKernElement* element) = 0;

    // --- lists
    virtual bool IsList(TKernElement* element) = 0;
    // Object lists hold objects (compared by identity); member lists hold
    // members (values).
    virtual bool IsObjectList(TKernElement* list) = 0;
    virtual int32_t ListCount(TKernElement* list) = 0;
    // The element at the index: the object for object lists.
    virtual TKernElement* ListGet(TKernElement* list, int32_t index) = 0;
    // Object lists take the object (of an object or a single reference);
    // member lists take a copy of a member.
    virtual void ListAdd(TKernElement* list, TKernElement* element) = 0;
    virtual void ListInsert(TKernElement* list, int32_t index, TKernElement* element) = 0;
    virtual void ListRemoveByIndex(TKernElement* list, int32_t index) = 0;
    // The list's own membership: the position of the object (object lists)
    // or of the member itself (member lists), -1 when absent.
    virtual int32_t ListIndexOf(TKernElement* list, TKernElement* element) = 0;
    // 0: an element already in the list is not added again, 1: duplicates allowed.
    virtual void ListSetDuplicateMode(TKernElement* list, uint8_t mode) = 0;
    // A new free-standing, empty list of the list type (the untyped list
    // when the type is nullptr or has no element type), duplicates allowed.
    virtual TKernElement* NewList(TKernValueTypeInfo* listType) = 0;

    // --- the object space
    // All instances of the class type in the process-wide default object
    // system (its class list); nullptr when there is no default system.
    virtual TKernElement* AllInstances(TKernValueTypeInfo* classType) = 0;
};

// Installs the implementation the object space provides (it stays installed
// across process resets, as a start-up registration does); returns the one
// installed before.
TKernOclValueAccess* InstallOclValueAccess(TKernOclValueAccess* access);
// The installed implementation; raises EKernFeatureNotImplementedYet
// "OCL: no value access installed for %s" when there is none.
TKernOclValueAccess& OclValues(const char* purpose);
bool HasOclValueAccess();

// The element filter of an evaluator (element -> accepted); empty accepts all.
using TKernOclElementFilter = std::function<bool(TKernElement*)>;

}  // namespace kalmor
