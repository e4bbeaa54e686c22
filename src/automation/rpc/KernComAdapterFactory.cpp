/*
 * Keeps one process-wide table from object classes to adapter creators and lets the object space
 * ask it for adapters. StartComAdapters installs AdapterFactoryHook and fills the table; from then
 * on a hook call goes to CreateAdapterFor, which finds a row through IndexFor and runs its
 * creator. The factory and the started flag share one process value, so resetting it drops the
 * table and allows a new start.
 */
#include "automation/rpc/KernComAdapterFactory.h"

#include <memory>

#include "automation/rpc/XonComSession.h"
#include "automation/rpc/XonObjectAdapter.h"
#include "automation/rpc/XonObjectListAdapter.h"
#include "base/ProcessValue.h"
#include "business/BusinessClasses.h"
#include "kern/KernList.h"

namespace kalmor {

namespace {
// The exists flag is separate from the pointer because the constructor already tests and sets it
// while make_unique is running, when factory is still empty.
struct FactoryState {
    std::unique_ptr<TKernComAdapterFactory> factory;
    bool exists = false;
    bool started = false;
};
constinit ProcessValue<FactoryState> factoryState{"automation.adapterFactory", [](FactoryState& s) {
    s.factory.reset();  // its destructor clears the instance flag
    s.started = false;
}};
}  // namespace

TKernComAdapterFactory::TKernComAdapterFactory() {
    // The destructor does not run for an object whose constructor throws, so a refused second
    // instance leaves the flag of the first one set.
    if (factoryState->exists)
        throw EKernInternal(Format("Only one instance of %s allowed.", {"TKernComAdapterFactory"}));
    factoryState->exists = true;
}

TKernComAdapterFactory::~TKernComAdapterFactory() { factoryState->exists = false; }

void TKernComAdapterFactory::RegisterAdapterClass(TClass adaptedClass, TClass adapterClass,
                                                  TKernComAdapterCreator create) {
    // One registration is one index across the three vectors, so they must grow together.
    adaptedClasses_.push_back(adaptedClass);
    adapterClasses_.push_back(adapterClass);
    creators_.push_back(std::move(create));
}

// The class chain is the outer loop, so closeness beats registration order: with a base class in
// row 0 and its descendant in row 1, an object of the descendant gets 1. A null class gives -1.
int TKernComAdapterFactory::IndexFor(TClass objectClass) const {
    const TClass top = TKernAdaptableObject::StaticClass();
    for (TClass c = objectClass; c && c->InheritsFrom(top); c = c->Parent) {
        for (size_t i = 0; i < adaptedClasses_.size(); ++i)
            if (adaptedClasses_[i] == c) return static_cast<int>(i);
    }
    return -1;
}

TClass TKernComAdapterFactory::AdapterClassFor(TClass objectClass) const {
    const int i = IndexFor(objectClass);
    return i < 0 ? nullptr : adapterClasses_[static_cast<size_t>(i)];
}

TKernComAdapter* TKernComAdapterFactory::CreateAdapterFor(TKernAdaptableObject* object) const {
    if (!object) return nullptr;
    const int i = IndexFor(object->ClassType());
    if (i < 0) return nullptr;
    return creators_[static_cast<size_t>(i)](object, IID_IInterface, nullptr);
}

TKernComAdapterFactory& KernComAdapterFactory() {
    auto& state = *factoryState;
    if (!state.factory) state.factory = std::make_unique<TKernComAdapterFactory>();
    return *state.factory;
}

void AdapterFactoryHook(TKernAdaptableObject* object, InterfacePtr<IKernAdapter>& adapter) {
    adapter.reset();
    // The new adapter registered itself with the object (the registry holds
    // it from here on).
    if (TKernComAdapter* created = KernComAdapterFactory().CreateAdapterFor(object))
        adapter = InterfacePtr<IKernAdapter>(static_cast<IKernAdapter*>(created));
}

void StartComAdapters() {
    auto& state = *factoryState;
    if (state.started) return;
    // The check comes first: if it raises, no hook is installed, no class is registered and a
    // later call tries again.
    CheckTypeLibrary(KalmorTypeLibrary());
    KernAdapter::SetAdapterFactoryHook(AdapterFactoryHook);
    TKernComAdapterFactory& factory = KernComAdapterFactory();
    factory.RegisterAdapterClass(TBusinessClassesRoot::StaticClass(), TXonObjectAdapter::StaticClass(),
                                 [](TKernAdaptableObject* adaptee, const InterfaceId& iid, const TTypeLib* lib) {
                                     return new TXonObjectAdapter(adaptee, iid, lib);
                                 });
    factory.RegisterAdapterClass(TKernObjectList::StaticClass(), TxonObjectListAdapter::StaticClass(),
                                 [](TKernAdaptableObject* adaptee, const InterfaceId& iid, const TTypeLib* lib) {
                                     return new TxonObjectListAdapter(adaptee, iid, lib);
                                 });
    RegisterSessionAdapter();
    state.started = true;
}

}  // namespace kalmor
