/*
 * Moves an element through two independent states kept in its flags word: the persistence state,
 * how it stands towards the database, and the operation state, what is being done to it now.
 * PreFetch pairs with PostFetch and PreApply with PostApply; PreUpdateDb is followed by
 * RolledBack, or by DbUpdated and then Committed. Each such run starts from bosStable and ends
 * there. Event handlers live outside the element in one process-wide registry, and a flag on the
 * element tells whether it has an entry.
 */
#include "kern/KernBusinessElement.h"

#include <memory>

#include "base/ProcessValue.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernExternalizedReferences.h"

namespace kalmor {

namespace {

// Slot n is kept at Handlers[n - 1], so bhPreFetch (1) is index 0 and bhChanged (8) index 7;
// another slot needs a longer array and a wider range check in the setter and getter. PostFetch
// stands apart because its handler also takes the found flag.
class TKernBusinessElementHandlerStructure : public TObject {
    KERN_CLASS(TKernBusinessElementHandlerStructure, TObject)
public:
    TKernBusinessElementHandler Handlers[8];
    TKernPostFetchHandler PostFetch;
};

// The list is made the owner of the structures, which is why Structure allocates them with new and
// nothing here deletes them.
std::unique_ptr<TKernExternalizedObjectReferenceList> NewRegistry() {
    auto list = std::make_unique<TKernExternalizedObjectReferenceList>();
    list->SetOwnsReferencedObjects(true);
    return list;
}

constinit ProcessValue<std::unique_ptr<TKernExternalizedObjectReferenceList>> registry{
    "kern.business-handlers", &NewRegistry, [](std::unique_ptr<TKernExternalizedObjectReferenceList>& list) {
        list.reset();
        list = NewRegistry();
    }};

TKernExternalizedObjectReferenceList& Registry() { return **registry; }

// The flag is tested first, so an element without handlers costs no registry lookup. With create
// false nothing is written and null may come back, which lets the const getter use this too.
TKernBusinessElementHandlerStructure* Structure(const TKernBusinessElement* e, bool create) {
    if (e->GetElementFlag(KernFlagBusinessHandlers))
        return static_cast<TKernBusinessElementHandlerStructure*>(Registry().GetReferencedObject(e));
    if (!create) return nullptr;
    auto* s = new TKernBusinessElementHandlerStructure;
    Registry().AddReference(e, s);
    // Set only once the entry exists, because a set flag sends later calls straight to the lookup.
    const_cast<TKernBusinessElement*>(e)->SetElementFlag(KernFlagBusinessHandlers, true);
    return s;
}

}  // namespace

// The table is indexed by the enum value, so its order must follow TKernPersistenceState: bpsOld
// is 4 and picks the fifth name. A value past the table gives an empty text, which keeps error
// messages from reading beyond it.
const char* KernPersistenceStateName(TKernPersistenceState state) {
    static const char* const names[] = {"bpsBeforePostCreate", "bpsCreated", "bpsVirgin",    "bpsModifiedNew",
                                        "bpsOld",              "bpsModified", "bpsToDelete", "bpsDeletedNew",
                                        "bpsInValid",          "bpsDeletedOld"};
    const auto i = static_cast<unsigned>(state);
    return i < sizeof names / sizeof names[0] ? names[i] : "";
}

const char* KernOperationStateName(TKernOperationState state) {
    static const char* const names[] = {"bosBeforePostCreate", "bosStable",    "bosFetching",  "bosApplying",
                                        "bosUpdatingDb",       "bosDbUpdated", "bosDestroying"};
    const auto i = static_cast<unsigned>(state);
    return i < sizeof names / sizeof names[0] ? names[i] : "";
}

TKernBusinessElement::TKernBusinessElement(TKernElement* owningElement) : TKernDirectElement(owningElement) {
    SetFlagField(12, bosBeforePostCreate);
    SetFlagField(8, bpsBeforePostCreate);
}

TKernBusinessElement::~TKernBusinessElement() {
    // Without this the registry would keep an entry for an element that no longer exists.
    if (GetElementFlag(KernFlagBusinessHandlers)) Registry().RemoveReference(this);
}

void TKernBusinessElement::Free() {
    // IllegalStateChange throws, so the delete is reached only in bosDestroying.
    if (GetOperationState() != bosDestroying) IllegalStateChange("Destroy");
    delete this;
}

void TKernBusinessElement::SetPersistenceState(TKernPersistenceState state) { SetFlagField(8, state); }
void TKernBusinessElement::SetOperationState(TKernOperationState state) { SetFlagField(12, state); }

// Setting the present value again returns before any check. Turning persistent needs run-time info
// that is itself persistent; turning transient is allowed only for a new element, bpsVirgin or
// bpsModifiedNew, and even bpsCreated is refused.
void TKernBusinessElement::SetPersistent(bool persistent) {
    if (persistent == GetPersistent()) return;
    if (persistent) {
        if (!rtInfo_ || !rtInfo_->GetPersistent())
            throw EKern(Format("%s: Can't make element persistent", {ClassName()}));
    } else {
        const TKernPersistenceState p = GetPersistenceState();
        if (p != bpsVirgin && p != bpsModifiedNew)
            throw EKern(Format("%s: Can't make element transient.\r\nPersistenceState: %s, OperationState: %s",
                               {ClassName(), KernPersistenceStateName(p), KernOperationStateName(GetOperationState())}));
    }
    SetElementFlag(KernFlagPersistent, persistent);
}

namespace {
// Frees a copy that never reached its owner.
struct FreeUnfinishedCopy {
    void operator()(TKernBusinessElement* copy) const {
        copy->SetOperationState(bosDestroying);
        delete copy;
    }
};
}  // namespace

TKernBusinessElement* TKernBusinessElement::CreateCopy() {
    std::unique_ptr<TKernBusinessElement, FreeUnfinishedCopy> copy(Create(nullptr));
    // From here until release the deleter frees the copy if a call raises.
    copy->SetKernType(GetKernType());
    copy->Assign(this);
    return copy.release();
}

// The result may be the first owner that is not a business element; the walk stops there. An
// element without an owner is its own root.
TKernElement* TKernBusinessElement::GetRootOwner() {
    TKernElement* result = this;
    while (auto* business = dynamic_cast<TKernBusinessElement*>(result)) {
        TKernElement* owner = business->GetOwningElement();
        if (!owner) break;
        result = owner;
    }
    return result;
}

// Callers raise this before writing the new states, so the message shows the states that refused
// the step.
void TKernBusinessElement::IllegalStateChange(const std::string& transition) {
    TKernElement* owner = GetOwningElement();
    throw EKernInternal(Format("[%s.%s]\r\nIllegal state change in %s.\r\nPersistenceState: %s, OperationState: %s",
                               {owner ? owner->ClassName() : std::string(), ClassName(), transition,
                                KernPersistenceStateName(GetPersistenceState()),
                                KernOperationStateName(GetOperationState())}));
}

// An unknown slot raises here, while the getter answers it with an empty handler. Storing an empty
// handler switches the slot off, as CallHandler skips it.
void TKernBusinessElement::SetBusinessEventHandler(int slot, TKernBusinessElementHandler handler) {
    if (slot < bhPreFetch || slot > bhChanged)
        throw EKernInternal(Format("%s.SetBusinessEventHandler: Unknown handler slot (%d)", {ClassName(), slot}));
    Structure(this, true)->Handlers[slot - 1] = std::move(handler);
}

TKernBusinessElementHandler TKernBusinessElement::GetBusinessEventHandler(int slot) const {
    if (slot < bhPreFetch || slot > bhChanged) return {};
    auto* s = Structure(this, false);
    return s ? s->Handlers[slot - 1] : TKernBusinessElementHandler();
}

void TKernBusinessElement::SetPostFetchEventHandler(TKernPostFetchHandler handler) {
    Structure(this, true)->PostFetch = std::move(handler);
}

void TKernBusinessElement::CallHandler(int slot) {
    auto* s = Structure(this, false);
    if (s && s->Handlers[slot - 1]) s->Handlers[slot - 1](this);
}

// --------------------------------------------------------------- transitions

void TKernBusinessElement::InitializeStates() {
    // No former state is checked. The bpsCreated set below is what InitializeNew requires and what
    // PostFetch accepts for a first load.
    SetOperationState(bosStable);
    SetPersistenceState(bpsCreated);
}

void TKernBusinessElement::InitializeNew() {
    if (GetPersistenceState() != bpsCreated) IllegalStateChange("InitializeNew");
    SetPersistenceState(bpsVirgin);
    SetDbFetchState(KernFetchCurrent);
}

void TKernBusinessElement::PreFetch() {
    // The handler runs before the check, so if it raises the state is still unchanged, and if it
    // moves the operation state itself the check notices.
    CallHandler(bhPreFetch);
    if (GetOperationState() != bosStable) IllegalStateChange("PreFetch");
    SetOperationState(bosFetching);
}

void TKernBusinessElement::PostFetch(bool found) {
    if (auto* s = Structure(this, false); s && s->PostFetch) s->PostFetch(this, found);
    if (GetOperationState() != bosFetching) IllegalStateChange("PostFetch");
    TKernPersistenceState next = GetPersistenceState();
    switch (GetPersistenceState()) {
        case bpsCreated:
            next = bpsOld;
            break;
        case bpsModifiedNew:
        case bpsOld:
        case bpsModified:
        case bpsToDelete:
            // A refetch settles the state anew: bpsModified becomes bpsOld when the row was found
            // and bpsToDelete when not.
            next = found ? bpsOld : bpsToDelete;
            break;
        default:
            IllegalStateChange("PostFetch");
    }
    // Both states are written only after the switch has accepted the old one, so a refused call
    // changes neither.
    SetOperationState(bosStable);
    SetPersistenceState(next);
    SetDbFetchState(KernFetchCurrent);
    SetFlagField(4, KernDeriverCurrent);
}

void TKernBusinessElement::PreUpdateDb() {
    CallHandler(bhPreUpdate);
    if (GetDbFetchState() == KernFetchInvalidated) SetDbFetchState(KernFetchCurrent);
    if (GetOperationState() != bosStable) IllegalStateChange("PreUpdateDb");
    SetOperationState(bosUpdatingDb);
}

void TKernBusinessElement::DbUpdated() {
    CallHandler(bhDbUpdated);
    if (GetOperationState() != bosUpdatingDb) IllegalStateChange("DbUpdated");
    SetOperationState(bosDbUpdated);
}

void TKernBusinessElement::RolledBack() {
    CallHandler(bhRolledBack);
    if (GetOperationState() != bosUpdatingDb) IllegalStateChange("RolledBack");
    // The persistence state is left alone, so a bpsModified element still counts as changed and
    // can be updated again.
    SetOperationState(bosStable);
}

void TKernBusinessElement::Committed() {
    // Elements that took no part in the update are passed over quietly, before their handler is
    // called. The same test after the handler raises instead, since by then the state can only
    // have been changed by the handler.
    if (GetOperationState() != bosDbUpdated) return;
    CallHandler(bhCommitted);
    if (GetOperationState() != bosDbUpdated) IllegalStateChange("Committed");
    TKernPersistenceState next = GetPersistenceState();
    switch (GetPersistenceState()) {
        case bpsVirgin:
        case bpsModifiedNew:
        case bpsModified:
        case bpsOld:
            next = bpsOld;
            break;
        case bpsToDelete:
            next = bpsDeletedOld;
            break;
        default:
            IllegalStateChange("Committed");
    }
    SetOperationState(bosStable);
    SetPersistenceState(next);
}

void TKernBusinessElement::PreApply() {
    CallHandler(bhPreApply);
    // Requiring bosStable keeps fetching, applying and updating from nesting: during a fetch the
    // state is bosFetching and this raises.
    if (GetOperationState() != bosStable) IllegalStateChange("PreApply");
    SetOperationState(bosApplying);
}

void TKernBusinessElement::PostApply() {
    CallHandler(bhPostApply);
    if (GetOperationState() != bosApplying) IllegalStateChange("PostApply");
    SetOperationState(bosStable);
}

void TKernBusinessElement::Changed() {
    const TKernPersistenceState p = GetPersistenceState();
    // Relies on the enum order: values 2 to 5, bpsVirgin to bpsModified, pass. Changes in
    // bpsCreated or bpsToDelete call no handler and leave the state as it is.
    if (p < bpsVirgin || p > bpsModified) return;
    CallHandler(bhChanged);
    // Read again rather than taken from p, because the handler may have moved the element.
    switch (GetPersistenceState()) {
        case bpsOld:
        case bpsModified:
            SetPersistenceState(bpsModified);
            break;
        case bpsVirgin:
        case bpsModifiedNew:
            SetPersistenceState(bpsModifiedNew);
            break;
        default:
            break;  // the handler moved the element out of the range
    }
}

}  // namespace kalmor
