#pragma once
// Side tables: attach a side object or an interface to an object without a
// field in it. Each list is keyed by the referencing object through a hash
// index.
//
// Side tables: rarely used per-element data (adapters, handler structures, modification owners)
// lives in process-wide externalized reference lists keyed by the element
// (kern/KernExternalizedReferences.h), each with a reset routine; a flag bit in the element says
// whether an entry exists where the element has one.
#include <cstdint>

#include "base/Interface.h"
#include "kern/KernIndexableList.h"

namespace kalmor {

class TKernReferenceContainer : public TObject {
    KERN_CLASS(TKernReferenceContainer, TObject)
public:
    explicit TKernReferenceContainer(const void* referencing) : ReferencingObject(referencing) {}
    const void* ReferencingObject;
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

// Owns its containers; exactly one index.
class TKernExternalizedIndexList : public TKernIndexableList {
    KERN_CLASS(TKernExternalizedIndexList, TKernIndexableList)
public:
    TKernExternalizedIndexList();
    TKernReferenceContainer* FindContainer(const void* referencing) const;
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
