#pragma once
// The adapter registry: wrapper interfaces (automation adapters) hung on
// objects of the object space through a process-wide side table, and the
// factory hook that creates them on demand.
#include <functional>

#include "base/Interface.h"
#include "kerncore/KernClass.h"

namespace kalmor {

class TKernAdaptableObject;

inline const InterfaceId IID_IKernAdapter = "{5B0C2A61-3E0D-4F7B-9A4C-6D2E8F1B7C30}";

// What the registry holds. Implementations derive `public virtual IInterface`.
class IKernAdapter : public virtual IInterface {
public:
    // Binds the adapter to the object it serves, or releases it (nullptr).
    virtual void SetAdaptee(TKernAdaptableObject* adaptee) = 0;
};

// Root of every element. It has no field of its own; its adapter lives in
// the registry.
class TKernAdaptableObject : public TObject {
    KERN_CLASS(TKernAdaptableObject, TObject)
public:
    TKernAdaptableObject() = default;
    // Drops the registry entry (SetAdapter with empty).
    ~TKernAdaptableObject() override;

    // The registered adapter; empty when the registry does not exist or
    // holds none for this object.
    InterfacePtr<IKernAdapter> FindAdapter() const;
    // The registered (or hook-created) adapter as the interface root; raises
    // EKern "Adapter support not available for %s" when there is none.
    InterfacePtr<IInterface> GetAdapterInterface();
    void SetAdapter(InterfacePtr<IKernAdapter> adapter);
};

namespace KernAdapter {
// (object, out adapter): registers an adapter for the object through
// SetAdapter when it can serve it.
using TKernAdapterFactoryHook =
    std::function<void(TKernAdaptableObject* object, InterfacePtr<IKernAdapter>& adapter)>;

void EnsureAdapterList();
void FreeAdapterList();
bool AdapterListExists();
void SetAdapterFactoryHook(TKernAdapterFactoryHook hook);
const TKernAdapterFactoryHook& GetAdapterFactoryHook();
}  // namespace KernAdapter

}  // namespace kalmor
