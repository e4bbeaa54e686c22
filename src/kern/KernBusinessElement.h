#pragma once
// Business elements: the common base of the object system, objects and
// members, with the persistence state and the operation state kept in the
// flags word and moved only through checked transitions.
//
// Business elements (kern/KernBusinessElement.h) move their persistence and operation states only
// through the checked transitions; an illegal one raises EKernInternal and leaves both states
// unchanged. Their destructor is silent: owners set bosDestroying and call the checked Free, which
// refuses any other state. Create (owning element) is the virtual constructor every concrete
// business element implements; CreateCopy rests on it.
#include <cstdint>
#include <functional>
#include <string>

#include "kern/KernElement.h"

namespace kalmor {

enum TKernPersistenceState : uint8_t {
    bpsBeforePostCreate,  // constructed, states not yet initialized
    bpsCreated,           // initialized, not yet classified as new or loaded
    bpsVirgin,            // new, unchanged since creation
    bpsModifiedNew,       // new and changed
    bpsOld,               // stored and unchanged
    bpsModified,          // stored and changed
    bpsToDelete,          // marked for deletion
    bpsDeletedNew,        // a new element deleted before being stored
    bpsInValid,           // discarded; its value must not be trusted
    bpsDeletedOld,        // deleted from the database
};

enum TKernOperationState : uint8_t {
    bosBeforePostCreate,
    bosStable,
    bosFetching,
    bosApplying,
    bosUpdatingDb,
    bosDbUpdated,
    bosDestroying,
};

const char* KernPersistenceStateName(TKernPersistenceState state);
const char* KernOperationStateName(TKernOperationState state);

class TKernBusinessElement;

// Slots of the business handler structure.
enum TKernBusinessHandlerSlot {
    bhPreFetch = 1,
    bhPreUpdate = 2,
    bhDbUpdated = 3,
    bhRolledBack = 4,
    bhCommitted = 5,
    bhPreApply = 6,
    bhPostApply = 7,
    bhChanged = 8,
};
using TKernBusinessElementHandler = std::function<void(TKernBusinessElement* element)>;
using TKernPostFetchHandler = std::function<void(TKernBusinessElement* element, bool found)>;

class TKernBusinessElement : public TKernDirectElement {
    KERN_CLASS(TKernBusinessElement, TKernDirectElement)
public:
    // Both states start in their BeforePostCreate value.
    explicit TKernBusinessElement(TKernElement* owningElement = nullptr);
    // Silent. Use Free, which refuses an element not being destroyed.
    ~TKernBusinessElement() override;

    // The checked destruction: raises the illegal-state error for "Destroy"
    // unless the operation state is bosDestroying, else frees the element.
    void Free();

    // The run-time information describing the element (its Persistent flag
    // is element flag 3); empty for free-standing elements.
    TKernMetaElement* GetRTInfo() const { return rtInfo_; }
    void SetRTInfo(TKernMetaElement* info) { rtInfo_ = info; }

    TKernPersistenceState GetPersistenceState() const {
        return static_cast<TKernPersistenceState>(GetFlagField(8));
    }
    TKernOperationState GetOperationState() const { return static_cast<TKernOperationState>(GetFlagField(12)); }

    virtual void SetPersistent(bool persistent);
    // Write the state without any check or event.
    virtual void SetPersistenceState(TKernPersistenceState state);
    virtual void SetOperationState(TKernOperationState state);
    // The class of copies: the element's own class.
    virtual TClass GetCopyClass() const { return ClassType(); }
    // The virtual constructor: a new element of the copy class with the owner.
    virtual TKernBusinessElement* Create(TKernElement* owningElement) const = 0;
    // A new element of the copy class, no owner, the same type, assigned from
    // this one; freed again when Assign raises.
    virtual TKernBusinessElement* CreateCopy();

    virtual void InitializeStates();
    virtual void InitializeNew();
    virtual void PreFetch();
    virtual void PostFetch(bool found);
    virtual void PreUpdateDb();
    virtual void DbUpdated();
    virtual void RolledBack();
    virtual void Committed();
    virtual void PreApply();
    virtual void PostApply();
    virtual void Changed();
    [[noreturn]] virtual void IllegalStateChange(const std::string& transition);

    // Follows the owners while they are business elements.
    TKernElement* GetRootOwner();

    void SetBusinessEventHandler(int slot, TKernBusinessElementHandler handler);
    TKernBusinessElementHandler GetBusinessEventHandler(int slot) const;
    void SetPostFetchEventHandler(TKernPostFetchHandler handler);

private:
    void CallHandler(int slot);

    TKernMetaElement* rtInfo_ = nullptr;
};

}  // namespace kalmor
