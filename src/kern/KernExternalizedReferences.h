#pragma once
// Side tables: attach a side object or an interface to an object without a
// field in it. Each list is keyed by the referencing object through a hash
// index; adding and removing an entry cost the same at any size.
//
// The lists are process-wide and hold rarely used per-element data (adapters,
// handler structures, modification owners); each has a reset routine, and a
// flag bit in the element says whether an entry exists where the element has
// one.
#include <cstdint>
#include <vector>

#include "base/Interface.h"
#include "kern/KernHashIndex.h"

namespace kalmor {

class TKernReferenceContainer : public TObject {
    KERN_CLASS(TKernReferenceContainer, TObject)
public:
    explicit TKernReferenceContainer(const void* referencing) : ReferencingObject(referencing) {}
    const void* ReferencingObject;
    // The container's place in its list (kept by the list).
    int32_t Position = -1;
};

class TKernObjectReferenceContainer : public TKernReferenceContainer {
    KERN_CLASS(TKernObjectReferenceContainer, TKernReferenceContainer)
public:
    TKernObjectReferenceContainer(const void* referencing, TObject* referenced)
        : TKernReferenceContainer(referencing), ReferencedObject(referenced) {}
    TObject* ReferencedObject;
};

class TKernInterfaceReferenceContainer : public TKernReferenceContainer {
    KERN_CLASS(TKernInterfaceReferenceContainer, TKernReferenceContainer)
public:
    TKernInterfaceReferenceContainer(const void* referencing, InterfacePtr<IInterface> referenced)
        : TKernReferenceContainer(referencing), ReferencedInterface(std::move(referenced)) {}
    InterfacePtr<IInterface> ReferencedInterface;
};

// Object index whose key is the container's referencing object.
class TKernExternalizedReferenceHashIndex : public TKernObjectHashIndex {
public:
    const void* ItemAsKeyObject(TObject* item) const override {
        return static_cast<TKernReferenceContainer*>(item)->ReferencingObject;
    }
};

// The containers of a side table, owned, in no particular order, with the
// index by referencing object. A container knows its place, so removing it
// moves the last container into that place instead of searching and
// shifting the others.
class TKernExternalizedIndexList : public TObject {
    KERN_CLASS(TKernExternalizedIndexList, TObject)
public:
    TKernExternalizedIndexList() = default;
    ~TKernExternalizedIndexList() override;
    TKernExternalizedIndexList(const TKernExternalizedIndexList&) = delete;
    TKernExternalizedIndexList& operator=(const TKernExternalizedIndexList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    TKernReferenceContainer* Items(int32_t i) const { return items_[static_cast<size_t>(i)]; }
    void Add(TKernReferenceContainer* container);
    // Takes the container out of the list and the index and frees it.
    void Remove(TKernReferenceContainer* container);
    // The container added last for the referencing object; nullptr when none.
    TKernReferenceContainer* FindContainer(const void* referencing) const;

private:
    std::vector<TKernReferenceContainer*> items_;
    TKernExternalizedReferenceHashIndex index_;
};

class TKernExternalizedReferenceList : public TObject {
    KERN_CLASS(TKernExternalizedReferenceList, TObject)
public:
    int32_t Count() const { return list_.Count(); }

protected:
    TKernExternalizedIndexList list_;
};

class TKernExternalizedObjectReferenceList : public TKernExternalizedReferenceList {
    KERN_CLASS(TKernExternalizedObjectReferenceList, TKernExternalizedReferenceList)
public:
    // Frees the referenced objects still held when the list owns them.
    ~TKernExternalizedObjectReferenceList() override;

    // Appends a new container; an existing one for the element is not looked for.
    void AddReference(const void* element, TObject* object);
    TObject* GetReferencedObject(const void* element) const;
    // Removes the element's container (freeing the referenced object first
    // when the list owns them); nothing when there is none.
    void RemoveReference(const void* element);
    bool GetOwnsReferencedObjects() const { return ownsReferenced_; }
    void SetOwnsReferencedObjects(bool owns) { ownsReferenced_ = owns; }

private:
    bool ownsReferenced_ = false;
};

class TKernExternalizedInterfaceReferenceList : public TKernExternalizedReferenceList {
    KERN_CLASS(TKernExternalizedInterfaceReferenceList, TKernExternalizedReferenceList)
public:
    void AddReference(const void* element, InterfacePtr<IInterface> reference);
    InterfacePtr<IInterface> GetReferencedInterface(const void* element) const;
    void RemoveReference(const void* element);
};

}  // namespace kalmor
