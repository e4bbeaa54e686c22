/*
 * Keeps side tables that tie an object or interface to an element's address without a field in the
 * element. Adding wraps the pair in a container that goes into both a vector, which owns it, and a
 * hash index; lookups go through the index alone. Removal needs the container found first, then
 * takes it out of both structures and frees it.
 */
#include "kern/KernExternalizedReferences.h"

namespace kalmor {

TKernExternalizedIndexList::~TKernExternalizedIndexList() {
    while (!items_.empty()) {
        TKernReferenceContainer* c = items_.back();
        items_.pop_back();
        delete c;
    }
}

void TKernExternalizedIndexList::Add(TKernReferenceContainer* container) {
    // Count() is read before the push, so it is the slot the container is about to take: 3 with
    // three entries present.
    container->Position = Count();
    items_.push_back(container);
    index_.Add(container);
}

// The container must be in this list, since its Position is used unchecked. With four entries and
// Position 1, the one at 3 moves to 1; removing the last entry just overwrites it with itself.
void TKernExternalizedIndexList::Remove(TKernReferenceContainer* container) {
    const auto i = static_cast<size_t>(container->Position);
    TKernReferenceContainer* last = items_.back();
    items_[i] = last;
    last->Position = static_cast<int32_t>(i);
    items_.pop_back();
    // Must precede the delete, because the index gets its key from the container.
    index_.Remove(container);
    delete container;
}

TKernReferenceContainer* TKernExternalizedIndexList::FindContainer(const void* referencing) const {
    return static_cast<TKernReferenceContainer*>(index_.FindByObject(referencing));
}

TKernExternalizedObjectReferenceList::~TKernExternalizedObjectReferenceList() {
    if (!ownsReferenced_) return;
    // Runs before list_ is destroyed, so the containers are still there to read; list_ frees them
    // afterwards.
    for (int32_t i = list_.Count() - 1; i >= 0; --i) {
        auto* c = static_cast<TKernObjectReferenceContainer*>(list_.Items(i));
        delete c->ReferencedObject;
        c->ReferencedObject = nullptr;
    }
}

void TKernExternalizedObjectReferenceList::AddReference(const void* element, TObject* object) {
    list_.Add(new TKernObjectReferenceContainer(element, object));
}

TObject* TKernExternalizedObjectReferenceList::GetReferencedObject(const void* element) const {
    auto* c = static_cast<TKernObjectReferenceContainer*>(list_.FindContainer(element));
    // A null result can also mean an entry that holds a null object.
    return c ? c->ReferencedObject : nullptr;
}

void TKernExternalizedObjectReferenceList::RemoveReference(const void* element) {
    auto* c = static_cast<TKernObjectReferenceContainer*>(list_.FindContainer(element));
    if (!c) return;
    if (ownsReferenced_) {
        TObject* referenced = c->ReferencedObject;
        // Cleared before the delete, so a lookup made from the object's destructor gets nullptr
        // and not the dying object.
        c->ReferencedObject = nullptr;
        delete referenced;
    }
    list_.Remove(c);
}

void TKernExternalizedInterfaceReferenceList::AddReference(const void* element,
                                                           InterfacePtr<IInterface> reference) {
    list_.Add(new TKernInterfaceReferenceContainer(element, std::move(reference)));
}

InterfacePtr<IInterface> TKernExternalizedInterfaceReferenceList::GetReferencedInterface(
    const void* element) const {
    auto* c = static_cast<TKernInterfaceReferenceContainer*>(list_.FindContainer(element));
    return c ? c->ReferencedInterface : InterfacePtr<IInterface>();
}

void TKernExternalizedInterfaceReferenceList::RemoveReference(const void* element) {
    // Takes out one container per call, so an element added twice keeps an entry.
    if (auto* c = list_.FindContainer(element)) list_.Remove(c);
}

}  // namespace kalmor
