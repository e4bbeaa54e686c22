/*
 * Gives the expression operations access to kernel elements: reading, writing and creating
 * attributes, following single references, and working on lists. Elements arrive untyped, and the
 * helpers AsAttribute, AsList and IsObjectListElement find out through InheritsFrom what they are.
 * Object lists take a separate path from other lists: they work on the object behind an element,
 * which ObjectOfElement finds, while other lists work on the element itself or a copy. One
 * process-wide instance holds no state and is installed by EnsureOclObjectSpaceValues.
 */
#include "ocl/KernOclObjectSpaceValues.h"

#include "base/ProcessValue.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOclTypeAccess.h"

namespace kalmor {

namespace {

// Yields null both for a null element and for one of another class, so callers need a single test.
TKernAttribute* AsAttribute(TKernElement* element) {
    return element != nullptr && element->InheritsFrom(TKernAttribute::StaticClass())
               ? static_cast<TKernAttribute*>(element)
               : nullptr;
}

TKernList* AsList(TKernElement* element) {
    return element != nullptr && element->InheritsFrom(TKernList::StaticClass()) ? static_cast<TKernList*>(element)
                                                                                 : nullptr;
}

bool IsObjectListElement(TKernElement* element) {
    return element != nullptr && element->InheritsFrom(TKernObjectList::StaticClass());
}

class ObjectSpaceValues : public TKernOclValueAccess {
public:
    bool IsAttribute(TKernElement* element) override { return AsAttribute(element) != nullptr; }

    // An element that is no attribute counts as null, which matches GetAttributeValue returning
    // the null variant for it.
    bool IsNull(TKernElement* attribute) override {
        TKernAttribute* a = AsAttribute(attribute);
        return a == nullptr || a->IsNull();
    }

    Variant GetAttributeValue(TKernElement* attribute) override {
        TKernAttribute* a = AsAttribute(attribute);
        if (a == nullptr || a->IsNull()) return Variant::Null();
        return a->GetAsVariant();
    }

    // An element that is no attribute is passed over without an error.
    void SetAttributeValue(TKernElement* attribute, const Variant& value) override {
        if (TKernAttribute* a = AsAttribute(attribute)) a->SetAsVariant(value);
    }

    TKernElement* NewAttribute(TKernValueTypeInfo* attributeType) override {
        return attributeType->NewDirectElementWithType(nullptr);
    }

    // Compares the exact class, so an attribute of a class derived from the type's attribute class
    // does not match. The kind is tested first because the cast to TKernAttributeTypeInfo only
    // holds for attribute types.
    bool IsAttributeOfType(TKernElement* attribute, TKernValueTypeInfo* attributeType) override {
        if (attribute == nullptr || ocltypes::Kind(attributeType) != KernTypeKindAttribute) return false;
        return attribute->ClassType() == static_cast<TKernAttributeTypeInfo*>(attributeType)->GetAttributeClass();
    }

    bool IsSingleReference(TKernElement* element) override {
        return element != nullptr && element->InheritsFrom(TKernObjectReference::StaticClass());
    }

    // An object stands for itself, a single reference for its target, and anything else, such as
    // an attribute, gives null. ListAdd and ListInsert cast the result to TKernObject and rely on
    // this.
    TKernElement* ObjectOfElement(TKernElement* element) override {
        if (element == nullptr) return nullptr;
        if (element->InheritsFrom(TKernObject::StaticClass())) return element;
        if (IsSingleReference(element)) return static_cast<TKernObjectReference*>(element)->GetKernObject();
        return nullptr;
    }

    bool IsList(TKernElement* element) override { return AsList(element) != nullptr; }
    bool IsObjectList(TKernElement* list) override { return IsObjectListElement(list); }
    // This and the other list methods use the result of AsList without a null test, so the caller
    // must pass a list.
    int32_t ListCount(TKernElement* list) override { return AsList(list)->GetCount(); }
    TKernElement* ListGet(TKernElement* list, int32_t index) override { return AsList(list)->GetElement(index); }

    void ListAdd(TKernElement* list, TKernElement* element) override {
        if (IsObjectListElement(list)) {
            // An element with no object behind it adds nothing and raises no error, so the count
            // can be unchanged afterwards.
            if (auto* object = static_cast<TKernObject*>(ObjectOfElement(element)))
                static_cast<TKernObjectList*>(list)->AddKernObject(object);
            return;
        }
        AsList(list)->AddElement(element);
    }

    void ListInsert(TKernElement* list, int32_t index, TKernElement* element) override {
        if (IsObjectListElement(list)) {
            if (auto* object = static_cast<TKernObject*>(ObjectOfElement(element)))
                static_cast<TKernObjectList*>(list)->InsertKernObject(index, object);
            return;
        }
        // A member list owns what it holds: it gets a copy.
        auto* member = static_cast<TKernMember*>(element);
        // The cast is not checked at run time: an element inserted into a list other than an
        // object list must be a TKernMember.
        AsList(list)->InsertElement(index, member->CreateCopy());
    }

    void ListRemoveByIndex(TKernElement* list, int32_t index) override { AsList(list)->RemoveByIndex(index); }

    int32_t ListIndexOf(TKernElement* list, TKernElement* element) override {
        if (IsObjectListElement(list)) {
            // A reference is looked up by its target. Without a target the answer is -1 and the
            // list is not searched.
            TKernElement* object = ObjectOfElement(element);
            return object != nullptr ? AsList(list)->IndexOf(object) : -1;
        }
        return AsList(list)->IndexOf(element);
    }

    void ListSetDuplicateMode(TKernElement* list, uint8_t mode) override { AsList(list)->SetDuplicateMode(mode); }

    TKernElement* NewList(TKernValueTypeInfo* listType) override {
        TKernList* list = nullptr;
        // A list type with an element type creates its own list. Otherwise an object list is
        // built, and the type is attached to it if there is one.
        if (ocltypes::ElementOf(listType) != nullptr) {
            list = static_cast<TKernList*>(listType->NewDirectElementWithType(nullptr));
        } else {
            list = new TKernObjectList(nullptr);
            if (listType != nullptr) list->SetKernType(listType);
        }
        // Set for both branches, so a new list starts out accepting duplicates until
        // ListSetDuplicateMode says otherwise.
        list->SetDuplicateMode(TKernList::dmAllow);
        return list;
    }

    // Fetches the class's entry from the default system by its sorted index and builds no new
    // list. Null means that there is no default system or that the type is not a class.
    TKernElement* AllInstances(TKernValueTypeInfo* classType) override {
        TKernSystem* system = TKernSystem::FindDefaultSystem();
        TKernClassTypeInfo* cls = ocltypes::AsClass(classType);
        if (system == nullptr || cls == nullptr) return nullptr;
        return system->GetClassByIndex(cls->GetClassRTInfo()->GetTopSortedIndex());
    }
};

// Holds nothing of its own: kept.
constinit ProcessValue<ObjectSpaceValues> objectSpaceValues{"ocl.ObjectSpaceValues", kKeptOnReset};

}  // namespace

void EnsureOclObjectSpaceValues() {
    if (!HasOclValueAccess()) InstallOclValueAccess(&*objectSpaceValues);
}

}  // namespace kalmor
