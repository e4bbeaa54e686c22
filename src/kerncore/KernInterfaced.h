#pragma once
// Bases of the objects behind the framework's interfaces: counted (the object
// frees itself when the last reference goes) or not counted (freed by its
// owner). Interfaces implemented by such objects derive
// `public virtual IInterface`, so that an object has one interface root.
//
// Interfaces implemented by framework objects derive public virtual IInterface, so that an object
// that derives from TKernRefCountedObject or TKernNonRefCountedObject (kerncore/KernInterfaced.h)
// and implements several interfaces has one interface root. QueryInterface answers an interface
// pointer without an extra reference.
#include <atomic>
#include <cstdint>

#include "base/Interface.h"
#include "kerncore/KernClass.h"

namespace kalmor {

class TKernInterfacedObject : public TObject, public virtual IInterface {
    KERN_CLASS(TKernInterfacedObject, TObject)
public:
    // Answers the interface root; subclasses answer their own interfaces
    // and call this for the rest. Unknown ids answer nullptr.
    IInterface* QueryInterface(const InterfaceId& iid) override;
    int32_t AddRef() override = 0;
    int32_t Release() override = 0;
    virtual bool SupportsInterface(const InterfaceId& iid);
};

class TKernRefCountedObject : public TKernInterfacedObject {
    KERN_CLASS(TKernRefCountedObject, TKernInterfacedObject)
public:
    int32_t AddRef() override;
    // Frees the object when the count reaches 0.
    int32_t Release() override;
    int32_t GetRefCount() const { return refCount_.load(); }

private:
    std::atomic<int32_t> refCount_{0};
};

class TKernNonRefCountedObject : public TKernInterfacedObject {
    KERN_CLASS(TKernNonRefCountedObject, TKernInterfacedObject)
public:
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }
};

}  // namespace kalmor
