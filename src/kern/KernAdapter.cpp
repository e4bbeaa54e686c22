/*
 * Ties adapters to objects through a table keyed by the object's address; table and factory hook
 * share one process-wide state. GetAdapterInterface looks in the table and runs the hook on a
 * miss, and the hook has to register its result through SetAdapter. SetAdapter also keeps the
 * adapter's pointer back to its object in step, and the object's destructor uses it to remove the
 * entry.
 */
#include "kern/KernAdapter.h"

#include <memory>

#include "base/ProcessValue.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernExternalizedReferences.h"

namespace kalmor {

namespace {
struct AdapterState {
    std::unique_ptr<TKernExternalizedInterfaceReferenceList> list;
    KernAdapter::TKernAdapterFactoryHook hook;
};

constinit ProcessValue<AdapterState> state{"kern.adapters", [](AdapterState&) {
    KernAdapter::FreeAdapterList();
    KernAdapter::SetAdapterFactoryHook(nullptr);
}};

AdapterState& State() { return *state; }
}  // namespace

void KernAdapter::EnsureAdapterList() {
    if (!State().list) State().list = std::make_unique<TKernExternalizedInterfaceReferenceList>();
}

void KernAdapter::FreeAdapterList() {
    // Detach first, so that adapters released now find no registry.
    std::unique_ptr<TKernExternalizedInterfaceReferenceList> list = std::move(State().list);
    list.reset();
}

bool KernAdapter::AdapterListExists() { return State().list != nullptr; }

void KernAdapter::SetAdapterFactoryHook(TKernAdapterFactoryHook hook) { State().hook = std::move(hook); }

const KernAdapter::TKernAdapterFactoryHook& KernAdapter::GetAdapterFactoryHook() { return State().hook; }

TKernAdaptableObject::~TKernAdaptableObject() {
    // Most objects never had an adapter: freeing them asks no more than this.
    const auto& list = State().list;
    if (!list || list->Count() == 0) return;
    try {
        SetAdapter(InterfacePtr<IKernAdapter>());
    } catch (...) {
        // A destructor stays silent; the entry is gone at this point.
    }
}

InterfacePtr<IKernAdapter> TKernAdaptableObject::FindAdapter() const {
    auto& list = State().list;
    if (!list || list->Count() == 0) return {};
    InterfacePtr<IInterface> ref = list->GetReferencedInterface(this);
    // An entry that is not an IKernAdapter counts as no adapter.
    return InterfacePtr<IKernAdapter>(dynamic_cast<IKernAdapter*>(ref.get()));
}

InterfacePtr<IInterface> TKernAdaptableObject::GetAdapterInterface() {
    InterfacePtr<IInterface> result;
    InterfacePtr<IKernAdapter> adapter = FindAdapter();
    if (!adapter && State().hook) {
        InterfacePtr<IKernAdapter> created;
        KernAdapter::TKernAdapterFactoryHook hook = State().hook;  // may be replaced while it runs
        hook(this, created);
        // The out value is not read: what counts is the adapter the hook registered.
        adapter = FindAdapter();
    }
    if (adapter) result = InterfacePtr<IInterface>(adapter->QueryInterface(IID_IInterface));
    if (!result) throw EKern(Format("Adapter support not available for %s", {ClassName()}));
    return result;
}

void TKernAdaptableObject::SetAdapter(InterfacePtr<IKernAdapter> adapter) {
    InterfacePtr<IKernAdapter> old = FindAdapter();
    // Without this return, setting the same adapter again would end in SetAdaptee(nullptr) below
    // and unbind it.
    if (adapter == old) return;
    if (old) State().list->RemoveReference(this);
    if (adapter) {
        KernAdapter::EnsureAdapterList();
        State().list->AddReference(this, InterfacePtr<IInterface>(adapter));
        adapter->SetAdaptee(this);
    }
    // The local reference has kept the old adapter alive since its entry was removed, so it can
    // still be told that its object is gone.
    if (old) old->SetAdaptee(nullptr);
}

}  // namespace kalmor
