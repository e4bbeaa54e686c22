/*
 * Keeps one object space: builds it from model information and a mapper, tracks which objects are
 * loaded and which are dirty, and moves them to and from the database. Fetches go through the
 * object mapper of a class, which finds ids that are then merged into the caller's list; updates
 * hand the ids of the dirty objects to the system mapper. Committed and Discard walk lists that
 * the objects themselves shorten on the way, which shapes both loops. Dirty objects must be
 * committed or discarded before Free accepts the space. The default space and the generation
 * numbers belong to the process, not to one space.
 */
#include "kern/KernSystem.h"
#include "kern/KernSqlParamCondition.h"
#include "kern/KernSystemGeneration.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "base/ProcessValue.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernPersistenceMapper.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"

namespace kalmor {

namespace {

constinit ProcessValue<TKernSystem*> defaultSystem{"TKernSystem.DefaultSystem"};

// The generations of the live spaces and the last one given (kept on a
// reset of the process state: a number is never given twice).
struct TSystemGenerations {
    std::mutex Lock;
    // Incremented before it is given out, so the first space gets 1 and 0 stays free to mean no
    // generation.
    uint64_t Last = 0;
    // Keyed by address, which is enough because the destructor erases the entry before the memory
    // can go to another space.
    std::unordered_map<const TKernSystem*, uint64_t> Live;
};
constinit ProcessValue<TSystemGenerations> systemGenerations{"TKernSystem.Generations", kKeptOnReset};

}  // namespace

// ------------------------------------------------------------ construction

TKernBusinessElement* TKernSystem::Create(TKernElement*) const {
    throw EKern("TKernSystem.Create: Can't create TKernSystem like this, use CreateWithrtinfo instead");
}

// The space takes over the mapper and shares the model information, which must not be null as the
// constructor uses it untested.
TKernSystem* TKernSystem::CreateWithRTInfo(TKernElement* owningElement,
                                           std::unique_ptr<TKernSystemPersistenceMapper> mapper,
                                           std::shared_ptr<TKernSystemRTInfo> systemInfo) {
    return new TKernSystem(owningElement, std::move(mapper), std::move(systemInfo));
}

TKernSystem::TKernSystem(TKernElement* owningElement, std::unique_ptr<TKernSystemPersistenceMapper> mapper,
                         std::shared_ptr<TKernSystemRTInfo> shared)
    : TKernBusinessElement(owningElement), mapper_(std::move(mapper)), systemInfo_(std::move(shared)) {
    // Ids unload their objects through this binding, so it is in place before the space can hold
    // any object.
    TKernObject::InstallIdBinding();
    {
        std::lock_guard<std::mutex> lock(systemGenerations->Lock);
        systemGenerations->Live[this] = ++systemGenerations->Last;
    }
    // Read from the member, as the move in the initializer list has emptied the parameter.
    TKernSystemRTInfo* systemInfo = systemInfo_.get();
    systemInfo->SystemAttached();
    SetRTInfo(systemInfo);
    SetKernType(systemInfo->GetSystemTypeInfo());
    SetPersistent(systemInfo->GetPersistent());
    idTable_ = std::make_unique<TKernDirectElementIdList>();
    classLists_ = new TKernMemberList(this);
    // A null element type asks for the generic list type, as the members are lists of different
    // classes.
    classLists_->SetKernType(systemInfo->GetSystemTypeInfo()->GetListTypeInfoByElement(nullptr));
    TKernClassRTInfoList& classes = systemInfo->GetClasses();
    // GetClassByIndex uses a top-sorted index as a position in this list, so the order of
    // GetClasses must be the top-sorted one.
    for (int i = 0; i < classes.Count(); ++i) classLists_->AddMemberWithoutCopy(new TKernClass(this, classes.GetClass(i)));
    InitializeStates();
    // The same state that MarkClean and Discard return the space to once nothing is dirty.
    if (GetPersistent()) SetPersistenceState(bpsOld);
}

// Looks at the state of the space itself, not at dirtyObjects_, so whoever empties that list must
// also reset the state.
bool TKernSystem::HasDirtyState() const { return KernIsDirtyState(GetPersistenceState()); }

void TKernSystem::Free() {
    if (HasDirtyState()) throw EKern("TKernSystem.Destroy: Deleting system with dirty objects");
    delete this;
}

TKernSystem::~TKernSystem() {
    // Must come first: the objects freed further down behave differently once this state is set.
    SetOperationState(bosDestroying);
    {
        std::lock_guard<std::mutex> lock(systemGenerations->Lock);
        // From here on SystemGeneration gives 0 for this address, so a cache keyed by the
        // generation stops matching before the space is taken apart.
        systemGenerations->Live.erase(this);
    }
    ReleasePublisher();
    // Without this DefaultSystem would hand out a deleted space. Another space that is the default
    // stays in place.
    if (*defaultSystem == this) *defaultSystem = nullptr;
    // Class lists never delete objects when they go.
    delete classLists_;
    // GetClassByIndex tests this pointer, so a call made while the objects are being freed gets
    // nullptr and not a deleted list.
    classLists_ = nullptr;
    // Objects are freed through their ids while the system is destroying, so
    // they do not report to the class lists or the loaded list.
    for (size_t i = loadedObjects_.size(); i-- > 0;) {
        TKernObject* object = loadedObjects_[i];
        // The unload goes through the id, so the id table may be dropped only after this loop. An
        // object without an id is freed directly.
        if (TKernObjectId* id = object->GetId())
            id->Unload();
        else
            object->Free();
    }
    loadedObjects_.clear();
    dirtyObjects_.clear();
    idTable_.reset();
    // Both pointers lead into the model information, which the reset below frees if this space was
    // its last holder.
    SetKernType(nullptr);
    SetRTInfo(nullptr);
    systemInfo_->SystemDetached();
    systemInfo_.reset();
    mapper_.reset();
}

// ------------------------------------------------------------- default

TKernSystem* TKernSystem::DefaultSystem() {
    if (!*defaultSystem)
        throw EKern("TKernSystem.DefaultSystem: No default KernSystem or default KernSystem not active");
    return *defaultSystem;
}

TKernSystem* TKernSystem::FindDefaultSystem() { return *defaultSystem; }

// Only compares the address and never follows it, so the pointer may be that of a deleted space.
// If a new space has taken the address, the new number comes back, say 2 where the old space had
// 1.
uint64_t SystemGeneration(const TKernSystem* system) {
    if (!system) return 0;
    std::lock_guard<std::mutex> lock(systemGenerations->Lock);
    const auto it = systemGenerations->Live.find(system);
    return it == systemGenerations->Live.end() ? 0 : it->second;
}

// Takes no ownership and does not free the former default; nullptr clears the setting.
void TKernSystem::SetDefaultSystem(TKernSystem* system) { *defaultSystem = system; }

// ------------------------------------------------------------- classes

TKernSystemRTInfo* TKernSystem::GetSystemRTInfo() const {
    if (!systemInfo_) throw EKernInternal("TKernSystem.GetSystemRTInfo: No system info");
    return systemInfo_.get();
}

TKernSystemTypeInfo* TKernSystem::GetSystemTypeInfo() const { return GetSystemRTInfo()->GetSystemTypeInfo(); }

TKernClass* TKernSystem::GetClassByIndex(int topSortedIndex) const {
    // With 5 classes the indexes 0 to 4 are valid; -1 and 5 give nullptr.
    if (!classLists_ || topSortedIndex < 0 || topSortedIndex >= classLists_->InternalCount()) return nullptr;
    return static_cast<TKernClass*>(classLists_->GetMember(topSortedIndex));
}

TKernClass* TKernSystem::FindClassByExpressionName(const std::string& name) const {
    // The name leads to the model class and its index to the class list of this space. The model
    // information may serve several spaces, so it cannot hold the class list itself.
    TKernClassRTInfo* info = systemInfo_ ? systemInfo_->FindClassByExpressionName(name) : nullptr;
    return info ? GetClassByIndex(info->GetTopSortedIndex()) : nullptr;
}

TKernClass* TKernSystem::GetClassByExpressionName(const std::string& name) const {
    TKernClass* cls = FindClassByExpressionName(name);
    if (!cls) throw EKern(Format("TKernSystem.GetClassByExpressionName: System has no class named: %s", {name}));
    return cls;
}

TKernObject* TKernSystem::CreateNewObjectByExpressionName(const std::string& name) {
    TKernClassRTInfo* info = GetSystemRTInfo()->FindClassByExpressionName(name);
    if (!info)
        throw EKern(Format("TKernSystem.CreateNewObjectByExpressionName: System contains no class named: %s", {name}));
    return TKernObject::InternalCreateNew(info, this);
}

TKernObject* TKernSystem::CreateExistingObjectByExpressionName(const std::string& name, TKernObjectId* id) {
    TKernClassRTInfo* info = GetSystemRTInfo()->FindClassByExpressionName(name);
    if (!info)
        throw EKern(
            Format("TKernSystem.CreateExistingObjectByExpressionName: System contains no class named: %s", {name}));
    // Tested before the id's object is looked at, so an object of another space is never returned.
    if (id->GetSystem() != this)
        throw EKernInternal("TKernSystem.CreateExistingObjectByExpressionName: Id of another system");
    // Keeps one object per id: asking again with the same id gives the object already in memory.
    if (TKernObject* present = id->GetKernObject()) return present;
    return TKernObject::InternalCreateWithId(info, id);
}

// ------------------------------------------------------------- dirty list

void TKernSystem::MarkDirty(TKernObject* object) {
    if (!object->GetPersistent()) return;
    // Appends without a search, so callers must report an object only while it is not listed;
    // MarkClean takes out a single entry.
    dirtyObjects_.push_back(object);
    Changed();
}

void TKernSystem::MarkClean(TKernObject* object) {
    if (!object->GetPersistent()) return;
    // an object is in the dirty list at most once
    const std::ptrdiff_t at = dirtyObjects_.FindFromBothEnds(object);
    if (at >= 0) dirtyObjects_.erase(static_cast<size_t>(at));
    // The last object to become clean also makes the space clean, after which Free no longer
    // refuses.
    if (dirtyObjects_.empty() && GetPersistent()) SetPersistenceState(bpsOld);
}

void TKernSystem::RemoveLoadedObject(TKernObject* object) {
    const std::ptrdiff_t at = loadedObjects_.FindFromBothEnds(object);
    if (at >= 0) {
        loadedObjects_.erase(static_cast<size_t>(at));
        ++loadedRemovals_;
    }
}

TKernObjectList* TKernSystem::DirtyObjectsAsList() {
    auto* list = new TKernObjectList(nullptr);
    for (TKernObject* o : dirtyObjects_) list->AddKernObject(o);
    return list;
}

void TKernSystem::Committed() {
    for (size_t i = dirtyObjects_.size(); i-- > 0;) {
        // One object's Committed may take out several entries. If 5 entries shrink to 2 during the
        // call at i = 4, then 3 and 2 are skipped and 1 is next.
        if (i >= dirtyObjects_.size()) continue;
        TKernObject* object = dirtyObjects_[i];
        object->Committed();
        // An object still dirty after its Committed stays listed for the next update.
        if (!KernIsDirtyState(object->GetPersistenceState())) MarkClean(object);
    }
}

// ------------------------------------------------------------- update step

void TKernSystem::UpdateDatabase() {
    // Works on a separate list, so objects that leave dirtyObjects_ during the update do not
    // disturb the ids being collected.
    std::unique_ptr<TKernObjectList> list(DirtyObjectsAsList());
    UpdateDatabaseWithList(list.get());
}

void TKernSystem::UpdateDatabaseWithList(TKernObjectList* list) {
    if (!list || list->GetCount() == 0) return;
    TKernObjectIDList ids;
    for (int i = 0; i < list->GetCount(); ++i) ids.AddId(list->GetObjectId(i));
    TKernSystemPersistenceMapper::PMUpdateIDList(&ids);
}

// ------------------------------------------------------------- fetching

TKernObjectPersistenceMapper* TKernSystem::ObjectMapperOf(TKernClassRTInfo* classInfo) const {
    // A space without a mapper gives nullptr, and the fetches that call this then leave the
    // caller's list as it was.
    return mapper_ ? mapper_->GetObjectMappers().GetMapper(classInfo->GetTopSortedIndex()) : nullptr;
}

void TKernSystem::FetchAllObjectsOfClass(TKernObjectList* list, TKernClassRTInfo* classInfo) {
    if (TKernObjectPersistenceMapper* m = ObjectMapperOf(classInfo)) FetchObjects(list, m, "", "");
}

void TKernSystem::FetchObjectsBySQLCondition(TKernObjectList* list, TKernClassRTInfo* classInfo,
                                             const std::string& whereText, const std::string& orderText) {
    if (TKernObjectPersistenceMapper* m = ObjectMapperOf(classInfo)) FetchObjects(list, m, whereText, orderText);
}

void TKernSystem::FetchIdsBySQLCondition(TKernObjectIDList* ids, TKernClassRTInfo* classInfo,
                                         const std::string& whereText, const std::string& orderText) {
    TKernObjectPersistenceMapper* m = ObjectMapperOf(classInfo);
    if (!m) return;
    // Bypasses FetchByCondition, so no object is loaded here and no id is dropped because of an
    // object's state.
    TKernSQLCondition condition(whereText, orderText);
    m->PMFetchClass(ids, this, true, &condition);
}

namespace {

// Adds what the mapper finds for the condition to the list; with a where
// text, keeps only the objects that belong to a query result.
void FetchByCondition(TKernSystem* system, TKernObjectList* list, TKernObjectPersistenceMapper* mapper,
                      TKernSQLCondition& condition) {
    TKernObjectIDList ids;
    for (int i = 0; i < list->InternalCount(); ++i) ids.AddId(list->InternalId(i));
    mapper->PMFetchClass(&ids, system, true, &condition);
    for (int i = 0; i < ids.Count(); ++i) {
        TKernObjectId* id = ids.GetItem(i);
        // Merges without duplicates: a list with 3 and 7 and a result with 7 and 9 end as 3, 7 and
        // 9.
        if (list->InternalIndexOfId(id) < 0) list->AddId(id);
    }
    if (condition.GetWhereClause().empty()) return;
    // deleted, invalid or discarded objects do not belong to a query result
    for (int i = list->InternalCount() - 1; i >= 0; --i) {
        // Runs from the end so that a removal does not shift entries still to be tested. Objects
        // that were in the list before the fetch are tested too.
        TKernObjectId* id = list->InternalId(i);
        // The state can be read only from an object in memory, so this may load one for each id.
        id->EnsureKernObject();
        TKernObject* object = id->GetKernObject();
        if (!object || !KernBelongsToQueryResult(object->GetPersistenceState())) list->InternalRemoveByIndex(i);
    }
}

}  // namespace

void FetchObjectsBySQLParams(TKernSystem* system, TKernObjectList* list, TKernClassRTInfo* classInfo,
                             const std::string& whereText, const std::string& orderText,
                             const std::vector<std::string>& params) {
    TKernSystemPersistenceMapper* systemMapper = system->GetPersistenceMapper();
    TKernObjectPersistenceMapper* mapper =
        systemMapper ? systemMapper->GetObjectMappers().GetMapper(classInfo->GetTopSortedIndex()) : nullptr;
    // A condition is required here: an empty where text does not mean all objects, as it does in
    // FetchObjects, but leaves the list unchanged.
    if (!mapper || whereText.empty()) return;
    TKernSQLParamCondition condition(whereText, orderText, params);
    FetchByCondition(system, list, mapper, condition);
}

void TKernSystem::FetchObjects(TKernObjectList* list, TKernObjectPersistenceMapper* mapper,
                               const std::string& whereText, const std::string& orderText) {
    TKernSQLCondition condition(whereText, orderText);
    FetchByCondition(this, list, mapper, condition);
    // The database cannot match a condition against objects it does not hold yet, so only an
    // unconditional fetch adds them.
    if (!whereText.empty()) return;
    // new objects not yet in the database belong to the set of all objects
    for (TKernObject* object : dirtyObjects_.ToVector()) {
        if (!KernIsNewState(object->GetPersistenceState())) continue;
        auto* pid = dynamic_cast<TKernPersistentObjectId*>(object->GetId());
        TKernObjectPersistenceMapper* om = pid ? pid->GetObjectMapper() : nullptr;
        // Objects of subclasses count too, as their mappers inherit from the one asked for.
        if (om && om->IsOrInheritsFrom(mapper) && list->InternalIndexOfId(object->GetId()) < 0)
            list->AddId(object->GetId());
    }
}

// ------------------------------------------------------------- discard

void TKernSystem::Discard() {
    while (!dirtyObjects_.empty()) {
        TKernObject* last = dirtyObjects_.back();
        last->Discard();
        // An object that did not leave the list by itself is taken out here; otherwise the loop
        // would meet it again without end.
        if (!dirtyObjects_.empty() && dirtyObjects_.back() == last) dirtyObjects_.pop_back();
    }
    // The pop above bypasses MarkClean, so the state is set here as well.
    if (GetPersistent()) SetPersistenceState(bpsOld);
    const std::vector<TKernObject*> loaded = loadedObjects_.ToVector();
    const uint64_t removals = loadedRemovals_;
    for (size_t i = loaded.size(); i-- > 0;) {
        // May point to an object already gone, so it is only compared until the test below has
        // passed.
        TKernObject* object = loaded[i];
        // an object that left memory during the walk is skipped (looked up
        // only once some object has left)
        if (loadedRemovals_ != removals && loadedObjects_.FindFromBothEnds(object) < 0) continue;
        // The first loop has dealt with the dirty persistent objects; clean ones have nothing to
        // discard.
        if (object->GetPersistent()) continue;
        object->Discard();
    }
}

// ------------------------------------------------------------- element

std::string TKernSystem::GetStringRepresentation(int) {
    return systemInfo_ ? systemInfo_->GetExpressionName() : std::string();
}

void TKernSystem::GetAsList(TKernIndirectElement* holder) { holder->SetReferenceValue(classLists_); }

}  // namespace kalmor
