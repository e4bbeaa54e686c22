/*
 * Wraps a business object as a counted interface and finds the object again from such an
 * interface. ObjectAsInterface stores the object's id in a new reference, and AdaptedObject asks
 * any interface for the adapter id and lets the adapter fetch the object.
 */
#include "business/common/ObjectInterface.h"

#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kerncore/KernInterfaced.h"

namespace kalmor {
namespace {

// Holds the object's id, not the object: an unloaded object is loaded again
// when it is asked for.
class TObjectReference : public TKernRefCountedObject, public IXonObjectAdapter {
    KERN_CLASS(TObjectReference, TKernRefCountedObject)
public:
    explicit TObjectReference(TKernObjectId* id) : id_(id) {}
    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IXonObjectAdapter) return static_cast<IXonObjectAdapter*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    TKernObject* GetAdaptedObject() override { return id_->EnsureKernObject(); }

private:
    // Borrowed, not owned: the id must outlive this reference.
    TKernObjectId* id_;
};

}  // namespace

InterfacePtr<IInterface> ObjectAsInterface(TKernObject* object) {
    if (!object || !object->GetId()) return InterfacePtr<IInterface>();
    return InterfacePtr<IInterface>(static_cast<IXonObjectAdapter*>(new TObjectReference(object->GetId())));
}

TKernObject* AdaptedObject(IInterface* unknown) {
    if (!unknown) return nullptr;
    // IXonObjectAdapter inherits IInterface virtually, so only dynamic_cast can go down to it; a
    // null answer passes through as null.
    auto* adapter = dynamic_cast<IXonObjectAdapter*>(unknown->QueryInterface(IID_IXonObjectAdapter));
    return adapter ? adapter->GetAdaptedObject() : nullptr;
}

}  // namespace kalmor
