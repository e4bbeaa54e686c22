/*
 * Implements interface lookup and the reference counting by which a counted object deletes itself.
 */
#include "kerncore/KernInterfaced.h"

namespace kalmor {

IInterface* TKernInterfacedObject::QueryInterface(const InterfaceId& iid) {
    if (iid == IID_IInterface) return static_cast<IInterface*>(this);
    return nullptr;
}

bool TKernInterfacedObject::SupportsInterface(const InterfaceId& iid) {
    return QueryInterface(iid) != nullptr;
}

int32_t TKernRefCountedObject::AddRef() { return ++refCount_; }

int32_t TKernRefCountedObject::Release() {
    // Kept in a local because refCount_ is gone after the delete; counts start at 0, so an AddRef
    // must come first.
    const int32_t count = --refCount_;
    if (count == 0) delete this;
    return count;
}

}  // namespace kalmor
