#pragma once
// The single registry that maps a class of the object space to the adapter
// class that wraps its instances, the hook through which the object space
// asks it for an adapter, and the start of the automation layer.
//
// CreateAdapterFor walks from the object's own class up to (and including)
// TKernAdaptableObject and creates the adapter of the first class that has
// an entry (the earlier entry wins for a class registered twice), so the most
// specific registered class decides. The object space keeps one adapter per
// object: asking an object twice gives the same adapter.
#include <functional>
#include <vector>

#include "automation/rpc/KernComBase.h"
#include "kerncore/KernClass.h"

namespace kalmor {

// The virtual constructor of an adapter class: (adaptee, interface id, type
// library); the adapter class replaces IUnknown and no library by its own
// interface and the program's library.
using TKernComAdapterCreator =
    std::function<TKernComAdapter*(TKernAdaptableObject* adaptee, const InterfaceId& iid, const TTypeLib* typeLib)>;

class TKernComAdapterFactory {
public:
    // Raises EKernInternal "Only one instance of %s allowed." when one exists.
    TKernComAdapterFactory();
    ~TKernComAdapterFactory();
    TKernComAdapterFactory(const TKernComAdapterFactory&) = delete;
    TKernComAdapterFactory& operator=(const TKernComAdapterFactory&) = delete;

    void RegisterAdapterClass(TClass adaptedClass, TClass adapterClass, TKernComAdapterCreator create);
    // The new adapter (registered with the object through its adaptee), or
    // nullptr when no class of the object's chain is registered.
    TKernComAdapter* CreateAdapterFor(TKernAdaptableObject* object) const;
    // The adapter class that CreateAdapterFor would create; nullptr for none.
    TClass AdapterClassFor(TClass objectClass) const;

private:
    int IndexFor(TClass objectClass) const;

    std::vector<TClass> adaptedClasses_;
    std::vector<TClass> adapterClasses_;
    std::vector<TKernComAdapterCreator> creators_;
};

// The single instance, made on first use.
TKernComAdapterFactory& KernComAdapterFactory();

// The object space's adapter-factory hook: the new adapter of the object, or
// nothing when no adapter class is registered for its class.
void AdapterFactoryHook(TKernAdaptableObject* object, InterfacePtr<IKernAdapter>& adapter);

// Starts the automation layer once per process state: installs the hook,
// checks the type library and registers the generic adapters
// (TBusinessClassesRoot to TXonObjectAdapter, TKernObjectList to
// TxonObjectListAdapter, TQorSession to TxonComSession). Further adapter classes register after it.
void StartComAdapters();

}  // namespace kalmor
