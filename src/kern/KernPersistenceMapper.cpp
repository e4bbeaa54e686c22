/*
 * Gives the mapper chains their base behaviour and carries out the update step that writes changed
 * objects. PMUpdateIDList gives new ids their numbers, opens a transaction in every system
 * involved, sorts the ids by the persistence state of their objects and passes them, grouped by
 * object mapper, to PMDelete, PMInsert and PMUpdate. An error during the writes rolls back all
 * these systems and is raised again. The member and object levels mostly hold lookups and defaults
 * that derived mappers replace.
 */
#include "kern/KernPersistenceMapper.h"

#include <algorithm>

#include "kerncore/KernExceptions.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"

namespace kalmor {

// ------------------------------------------------------------ member mapper

TKernMemberPersistenceMapper::TKernMemberPersistenceMapper(TKernObjectPersistenceMapper* objectMapper,
                                                           int memberIndex, bool isStored,
                                                           bool delayedFetch)
    : objectMapper_(objectMapper), memberIndex_(memberIndex), isStored_(isStored),
      delayedFetch_(delayedFetch) {}

// Answers no for every class, so a mapper that handles members has to override it.
bool TKernMemberPersistenceMapper::CanStore(TClass) { return false; }

// Does nothing, leaving the member and the id list as they were. The three write operations below
// raise instead, so a mapper lacking one cannot drop a change silently.
void TKernMemberPersistenceMapper::DBFetch(TKernMember*, TKernObjectIDList*, TKernCondition*, TKernSystem*) {}

void TKernMemberPersistenceMapper::dbCreate(TKernMember*) {
    throw EKern(Format("%s.dbCreate: Method not implemented", {ClassName()}));
}

void TKernMemberPersistenceMapper::dbUpdate(TKernMember*) {
    throw EKern(Format("%s.dbUpdate: Method not implemented", {ClassName()}));
}

void TKernMemberPersistenceMapper::dbDelete(TKernMember*) {
    throw EKern(Format("%s.dbDelete: Method not implemented", {ClassName()}));
}

TKernMemberPersistenceMapper* TKernMemberPersistenceMapperList::GetMapper(int position) const {
    // A null answer means either a position outside the list or a member without a mapper; callers
    // that must tell them apart need Count.
    if (position < 0 || position >= Count()) return nullptr;
    return mappers_[static_cast<size_t>(position)].get();
}

// ------------------------------------------------------------ object mapper

TKernObjectPersistenceMapper::TKernObjectPersistenceMapper(TKernSystemPersistenceMapper* systemMapper,
                                                           TKernObjectPersistenceMapper* superMapper,
                                                           int classId, std::string expressionName)
    : exactLink_(std::make_unique<TKernIDToPersistenceMapperLink>(this, true)),
      inexactLink_(std::make_unique<TKernIDToPersistenceMapperLink>(this, false)),
      classId_(classId), systemMapper_(systemMapper), superMapper_(superMapper),
      expressionName_(std::move(expressionName)) {}

TKernObjectPersistenceMapper::~TKernObjectPersistenceMapper() = default;

bool TKernObjectPersistenceMapper::IsOrInheritsFrom(const TKernObjectPersistenceMapper* other) const {
    // The walk starts at this mapper, so a mapper inherits from itself. A null argument gives
    // false, because the loop ends before null is compared.
    for (const TKernObjectPersistenceMapper* m = this; m; m = m->superMapper_)
        if (m == other) return true;
    return false;
}

void TKernObjectPersistenceMapper::CreatePersistentStorage() {
    for (int i = 0; i < memberMappers_.Count(); ++i)
        if (auto* m = memberMappers_.GetMapper(i)) m->CreatePersistentStorage();
}

TKernObjectPersistenceMapper* TKernObjectPersistenceMapperList::GetMapper(int position) const {
    if (position < 0 || position >= Count()) return nullptr;
    return mappers_[static_cast<size_t>(position)].get();
}

// Searches from the front, so the first mapper wins if a class id occurs twice. Entries are used
// without a null test, unlike those of the member list.
TKernObjectPersistenceMapper* TKernObjectPersistenceMapperList::FindByClassId(int classId) const {
    for (const auto& m : mappers_)
        if (m->GetClassId() == classId) return m.get();
    return nullptr;
}

// ------------------------------------------------------------ system mapper

void TKernSystemPersistenceMapper::OpenDatabase(const std::string&, const std::string&) {
    throw EKern("TKernDBSystem.OpenDatabase: Operation not supported");
}

namespace {

// Null stands both for an id that is not persistent and for a persistent id without a mapper link.
// WriteGrouped raises for either.
TKernObjectPersistenceMapper* ExactMapperOf(TKernObjectId* id) {
    auto* pid = dynamic_cast<TKernPersistentObjectId*>(id);
    return pid ? pid->GetObjectMapper() : nullptr;
}

// Cuts the ids into groups of one object mapper (the first remaining id's
// mapper, then every remaining id with it, in list order) and hands each
// group to the write operation.
template <class Write>
void WriteGrouped(std::vector<TKernObjectId*> ids, Write write) {
    // Each pass removes at least the first id, so the loop ends. For ids with mappers A, B, A the
    // first pass writes the first and third id together and the second pass writes the one left
    // over.
    while (!ids.empty()) {
        TKernObjectPersistenceMapper* mapper = ExactMapperOf(ids.front());
        // The group lives for one pass only, so a write operation must not keep the pointer it
        // receives.
        TKernObjectIDList group;
        std::vector<TKernObjectId*> rest;
        for (TKernObjectId* id : ids) {
            if (ExactMapperOf(id) == mapper)
                group.AddId(id);
            else
                rest.push_back(id);
        }
        // Tested when the group's turn comes, so earlier groups may already be written. The
        // caller's rollback has to undo them.
        if (!mapper)
            throw EKernInternal("TKernSystemPersistenceMapper.PMUpdateIDList: Object without persistence mapper");
        write(mapper, &group);
        ids.swap(rest);
    }
}

}  // namespace

void TKernSystemPersistenceMapper::PMUpdateIDList(TKernObjectIDList* ids) {
    // Returns before any system is involved, so an empty step opens no transaction and is not
    // counted.
    if (!ids || ids->Count() == 0) return;
    const int count = ids->Count();

    // Ids of new objects: announce them all, then reserve their numbers.
    std::vector<TKernPersistentObjectId*> newIds;
    for (int i = 0; i < count; ++i) {
        auto* pid = dynamic_cast<TKernPersistentObjectId*>(ids->GetItem(i));
        // The object's state plays no part here: an id without a database value gets one even if
        // its object is not loaded or is about to be deleted.
        if (pid && !pid->HasDbValue()) newIds.push_back(pid);
    }
    // A separate loop, so that each mapper has heard of all its new ids before the first number is
    // reserved. Both loops run before the transactions start, so an error here leaves nothing to
    // roll back.
    for (TKernPersistentObjectId* pid : newIds) pid->GetSystem()->GetPersistenceMapper()->AnnounceNewObject();
    // From the last to the first: new ids stand at the head of their chain
    // in the id table, the newest first, so that each leaves it at once.
    for (auto it = newIds.rbegin(); it != newIds.rend(); ++it) (*it)->ReserveId();

    std::vector<TKernSystem*> systems;
    for (int i = count - 1; i >= 0; --i) {
        TKernSystem* s = ids->GetItem(i)->GetSystem();
        // Keeps each system once, in the order met from the end of the list. Ids of systems A, B,
        // B give B, A, and transactions start, commit and roll back in that order.
        if (std::find(systems.begin(), systems.end(), s) == systems.end()) systems.push_back(s);
    }
    // However the step ends, each system counts it.
    struct StepEnd {
        // A reference is enough: systems is declared earlier and so is destroyed later than
        // stepEnd.
        const std::vector<TKernSystem*>& systems;
        ~StepEnd() {
            // Runs in a destructor, possibly while an exception is passing through, so
            // CountUpdateStep must not throw; that would end the program.
            for (TKernSystem* s : systems) s->CountUpdateStep();
        }
    } stepEnd{systems};
    for (TKernSystem* s : systems) s->GetPersistenceMapper()->StartTransaction(s);

    try {
        std::vector<TKernObjectId*> deletes, inserts, updates;
        // Walks backwards, so each of the three lists holds its ids in reverse: new ids 1, 2, 3
        // are inserted as 3, 2, 1, since the grouping keeps list order.
        for (int i = count - 1; i >= 0; --i) {
            TKernObjectId* id = ids->GetItem(i);
            TKernObject* obj = id->GetKernObject();
            // An id without a loaded object has no changes in memory to write.
            if (!obj) continue;
            switch (obj->GetPersistenceState()) {
                case bpsToDelete: deletes.push_back(id); break;
                // Both states go to the insert list; bpsModified alone leads to an update.
                case bpsVirgin:
                case bpsModifiedNew: inserts.push_back(id); break;
                case bpsModified: updates.push_back(id); break;
                default: break;
            }
        }
        // The lists span all systems, so every delete is done before the first insert and every
        // insert before the first update. An exception from one group skips the remaining ones.
        WriteGrouped(deletes, [](TKernObjectPersistenceMapper* m, TKernObjectIDList* g) { m->PMDelete(g); });
        WriteGrouped(inserts, [](TKernObjectPersistenceMapper* m, TKernObjectIDList* g) { m->PMInsert(g); });
        WriteGrouped(updates, [](TKernObjectPersistenceMapper* m, TKernObjectIDList* g) { m->PMUpdate(g, false); });
    } catch (...) {
        for (TKernSystem* s : systems) {
            // Each system has its own try, so a failed rollback does not keep the others from
            // theirs.
            try {
                s->GetPersistenceMapper()->RollbackTransaction(s);
            } catch (...) {
                // an error of the rollback must not hide the error of the write
            }
        }
        // Raises the error of the write again, since errors of the rollbacks were already handled
        // inside the loop.
        throw;
    }
    for (TKernSystem* s : systems) s->GetPersistenceMapper()->CommitTransaction(s);
}

}  // namespace kalmor
