#include "business/core/UpdateDbTracker.h"

#include <memory>
#include <string>
#include <vector>

#include "base/ProcessValue.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorSessionAccess.h"
#include "business/common/AccountingPasswords.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernDerivedElementQueue.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

constinit ProcessValue<TUpdateDbTracker> tracker{"UpdateDbTracker", [](TUpdateDbTracker& t) { t.Reset(); }};

// Leaves the nesting counter as it was, also when the save raises.
class TNestingScope {
public:
    explicit TNestingScope(int32_t& counter) : counter_(counter) { ++counter_; }
    ~TNestingScope() { --counter_; }
    TNestingScope(const TNestingScope&) = delete;
    TNestingScope& operator=(const TNestingScope&) = delete;

private:
    int32_t& counter_;
};

// An open service whose only written changes are its frozen sums: those are
// copies the service keeps for database queries, not changes by a user.
bool OnlyFrozenSumsChanged(TOffeneLeistung* service) {
    TKernMember* wert = service->sqlWertExtMember();
    TKernMember* minuten = service->sqlMinutenExtMember();
    bool frozen = false;
    for (int i = 0; i < service->GetKernMemberCount(); ++i) {
        TKernMember* member = service->InternalMember(i);
        if (!member || !IsModifiedStoredMember(member)) continue;
        if (member != wert && member != minuten) return false;
        frozen = true;
    }
    return frozen;
}

bool ToBeWritten(TKernObject* object) {
    const TKernPersistenceState state = object->GetPersistenceState();
    return state != bpsToDelete && state != bpsDeletedNew && state != bpsDeletedOld;
}

// The stored copies of derived values of every entry to be written, up to
// date: one whose value was never read has no derivation yet that the
// deferred queue would repeat (a new one, or one saved while a form showed
// only some of its amounts). Written with the entry, they make a later read
// of the loaded entry change nothing.
void DeriveStoredCopies(TKernSystem* system) {
    // A copy: a derivation may make further objects dirty.
    const std::vector<TKernObject*> dirty = system->GetDirtyObjects();
    for (TKernObject* object : dirty) {
        if (!ToBeWritten(object)) continue;
        if (object->InheritsFrom(TOffeneLeistung::StaticClass())) {
            auto* service = static_cast<TOffeneLeistung*>(object);
            service->WertExtMember()->GetAsCurrency();
            service->MinutenExtMember()->GetAsInteger();
        } else if (object->InheritsFrom(TAuslageBase::StaticClass())) {
            // sqlWertExt, sqlWertInt, sqlRabattBetrag.
            auto* entry = static_cast<TAuslageBase*>(object);
            entry->WertExtMember()->GetAsCurrency();
            entry->WertIntMember()->GetAsCurrency();
            entry->RabattBetragMember()->GetAsCurrency();
        }
    }
}

}  // namespace

bool IsModifiedStoredMember(TKernMember* member) {
    return member->GetPersistent() && !member->InheritsFrom(TKernMultiLink::StaticClass()) &&
           member->GetPersistenceState() == bpsModified;
}

TUpdateDbTracker::~TUpdateDbTracker() { Reset(); }

void TUpdateDbTracker::Reset() {
    while (!listeners_.empty()) listeners_.pop_back();
    nesting_ = 0;
    suppressStamps_ = 0;
    validate_ = nullptr;
}

void TUpdateDbTracker::AddListener(const InterfacePtr<IUpdateDbListener>& listener) {
    if (listener) listeners_.push_back(listener);
}

void TUpdateDbTracker::RemoveListener(IUpdateDbListener* listener) {
    if (!listener) return;
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
        if (it->get() == listener) {
            listeners_.erase(it);
            return;
        }
    }
}

void TUpdateDbTracker::UpdateDatabase() {
    if (nesting_ > 0) LogWarn("updatedbtracker", "Reentrant UpdateDatabase call. Count=" + std::to_string(nesting_));
    TNestingScope nesting(nesting_);
    TKernSystem* system = TKernSystem::DefaultSystem();

    if (TQorSession* session = glbProjekt::Session()) {
        if (validate_) validate_(*session);
        else session->ValidateObjects();
    }
    DeriveStoredCopies(system);
    RenewStoredPasswords(system->GetDirtyObjects());
    TKernDerivedElementQueue::Flush();
    if (suppressStamps_ <= 0) StampEntries();

    // The ids of the dirty objects, and the listeners of this save (each
    // hears its begin and end): a listener may save, load, unload, register
    // or remove while it is told.
    std::unique_ptr<TKernObjectList> dirty(system->DirtyObjectsAsList());
    const std::vector<InterfacePtr<IUpdateDbListener>> listeners = listeners_;
    auto notify = [&listeners](const auto& call) {
        for (const auto& listener : listeners) call(*listener);
    };
    notify([](IUpdateDbListener& l) { l.BeforeUpdate(); });
    for (int i = 0; i < dirty->InternalCount(); ++i) {
        TKernObject* object = dirty->InternalId(i)->GetKernObject();
        if (!object) continue;
        switch (object->GetPersistenceState()) {
        case bpsVirgin:
        case bpsModifiedNew:
            notify([object](IUpdateDbListener& l) { l.ObjectCreated(object); });
            break;
        case bpsModified:
            notify([object](IUpdateDbListener& l) { l.ObjectModified(object); });
            break;
        case bpsToDelete:
            // An object that was never stored has nothing to delete.
            if (KernIsNewState(object->GetStateBeforeDelete())) break;
            notify([object](IUpdateDbListener& l) { l.ObjectDeleted(object); });
            break;
        default:
            break;
        }
    }
    dirty.reset();

    system->UpdateDatabase();
    notify([](IUpdateDbListener& l) { l.AfterUpdate(); });
}

void TUpdateDbTracker::StampEntries() {
    TKernSystem* system = TKernSystem::DefaultSystem();
    TQorSession* session = glbProjekt::Session();
    TProjektbearbeiter* login = SessionLogin(session);
    const TDateTime now = Now();
    for (TKernObject* object : system->GetDirtyObjects()) {
        if (!object->InheritsFrom(TEintrag::StaticClass()) || object->GetPersistenceState() == bpsToDelete) continue;
        if (object->InheritsFrom(TOffeneLeistung::StaticClass()) &&
            OnlyFrozenSumsChanged(static_cast<TOffeneLeistung*>(object)))
            continue;
        auto* entry = static_cast<TEintrag*>(object);
        entry->ModifiedDateTimeMember()->SetAsDateTime(now);
        entry->SetModifierObject(login);
    }
}

TUpdateDbTracker& GetUpdateDbTracker() { return *tracker; }

}  // namespace kalmor
