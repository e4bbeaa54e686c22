/*
 * Keeps the registered upgrade steps, some ordered by version and some named by an id, and runs
 * those that the database still lacks. Each conversion goes through RunRecordedStep, which skips a
 * step already in the upgrade table and otherwise does the work and writes its record within one
 * held transaction. A failure rolls that transaction back and discards the changed objects, so the
 * step can be run again later. Version 0 stands for a new database: its steps are not executed,
 * and just the id steps are recorded.
 */
#include "dbsetup/UpgradeManager.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/sysdb/qorSystemDb.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

constinit ProcessValue<TUpgradeManager> registry{"dbsetup.UpgradeManager", kKeptOnReset};
constinit ProcessValue<std::function<void()>> messagePump{"dbsetup.UpgradeMessagePump"};

// Null when there is no system or its mapper is of another kind; RunInOwnTransaction then works
// without holding a transaction.
TKernSystemDefaultMapper* DefaultMapper() {
    TKernSystem* system = TKernSystem::DefaultSystem();
    return system ? dynamic_cast<TKernSystemDefaultMapper*>(system->GetPersistenceMapper()) : nullptr;
}

// What a failed step left in the object space goes, so that no later save
// stores half of it.
void DiscardChanges(TKernSystem* system) {
    // A copy of the list, walked from the end, so that discarding cannot disturb the loop.
    std::vector<TKernObject*> dirty = system->GetDirtyObjects();
    for (size_t i = dirty.size(); i-- > 0;) {
        try {
            dirty[i]->Discard();
        } catch (const std::exception&) {
            // an object that cannot be discarded is no reason to hide the
            // step's error
        }
    }
}

void SaveChanges() { GetUpdateDbTracker().UpdateDatabase(); }

}  // namespace

void TUpgradeHandler::ConvertEarly(int64_t) {}
void TUpgradeHandler::ConvertLate(int64_t) {}

bool TUpgradeManager::IdOrder::operator()(const std::string& a, const std::string& b) const {
    return text::CompareText(a, b) < 0;
}

void TUpgradeManager::RegisterVersionHandler(TUpgradeHandlerFactory make, int64_t version) {
    // emplace leaves an existing entry alone, so after the error the first registration still
    // stands.
    if (!versionSteps_.emplace(version, std::move(make)).second)
        throw Exception(Format("UpgradeManager, registering duplicate handler for version %s", {std::to_string(version)}));
}

void TUpgradeManager::RegisterIdHandler(const std::string& id, int phase, TIdUpgradeHandlerFactory make) {
    if (!idSteps_.emplace(id, IdStep{phase, std::move(make)}).second)
        throw Exception(Format("UpgradeManager, registering duplicate handler for ID %s", {id}));
}

void TUpgradeManager::RunVersionHandlers(int64_t dbVersion,
                                         const std::function<void(TUpgradeHandler&, int64_t)>& callback) const {
    // upper_bound starts after the database's own version: with steps 4000, 5000 and 6000 and a
    // database at 5000, the step 6000 runs.
    for (auto it = versionSteps_.upper_bound(dbVersion); it != versionSteps_.end(); ++it) {
        std::unique_ptr<TUpgradeHandler> step = it->second();
        callback(*step, dbVersion);
    }
}

void TUpgradeManager::RunIdHandlers(int64_t dbVersion, int phase) const {
    if (dbVersion == 0) {
        // A new database runs none of them: the records of the phase are
        // stored together.
        const std::set<std::string> applied = AppliedIds();
        RunInOwnTransaction([&] {
            for (const auto& [id, step] : idSteps_)
                if (step.Phase == phase && !applied.contains(id)) RecordIdApplied(id, dbVersion);
        });
        return;
    }
    // Each step gets its own transaction, so those finished before a failure stay stored. The
    // handler is made inside the work, hence not at all for a recorded step.
    for (const auto& [id, step] : idSteps_)
        if (step.Phase == phase) RunRecordedStep(id, dbVersion, [&, &step = step] { step.Make(dbVersion)->Execute(); });
}

void TUpgradeManager::RunVersionPhase(int64_t dbVersion, const char* phase,
                                      void (TUpgradeHandler::*convert)(int64_t)) const {
    // Unlike the id steps, version steps leave no record in a new database.
    if (dbVersion == 0) return;
    for (auto it = versionSteps_.upper_bound(dbVersion); it != versionSteps_.end(); ++it) {
        UpgradeProcessMessages();
        // The phase is part of the record id, as in "ConvertEarly 5000", so the early and late
        // halves of one version are tracked separately.
        RunRecordedStep(VersionStepRecordId(phase, it->first), dbVersion, [&] {
            std::unique_ptr<TUpgradeHandler> step = it->second();
            ((*step).*convert)(dbVersion);
        });
    }
}

void TUpgradeManager::RunEarlyConversions(int64_t dbVersion) const {
    // Version steps come before the id steps in both phases. Id steps registered with phase 1 run
    // here, those with phase 0 in the late conversions.
    RunVersionPhase(dbVersion, "ConvertEarly", &TUpgradeHandler::ConvertEarly);
    RunIdHandlers(dbVersion, 1);
}

void TUpgradeManager::RunLateConversions(int64_t dbVersion) const {
    RunVersionPhase(dbVersion, "ConvertLate", &TUpgradeHandler::ConvertLate);
    RunIdHandlers(dbVersion, 0);
}

std::string VersionStepRecordId(const std::string& phase, int64_t version) {
    return phase + " " + std::to_string(version);
}

void RunRecordedStep(const std::string& id, int64_t dbVersion, const std::function<void()>& work) {
    // An earlier run, or an earlier step of this run, may have recorded it.
    if (IsIdApplied(id)) return;
    // Work and record are stored together or not at all: a record without its work would make
    // later runs skip the step.
    RunInOwnTransaction([&] {
        work();
        RecordIdApplied(id, dbVersion);
    });
}

TUpgradeManager& UpgradeManager() { return registry.Get(); }

bool IsIdApplied(const std::string& id) {
    IKernQuery* query = GetSystemQuery();
    // Gives the query back even if opening or reading it raises.
    struct Release {
        IKernQuery* q;
        ~Release() { ReleaseSystemQuery(q); }
    } release{query};
    query->GetSQL() = {"select count(1) from upgrade where id = :id"};
    query->ParamByName("id")->SetValue(Variant(id));
    query->Open();
    const bool applied = !query->Eof() && query->GetFields().Fields(0).AsInteger() > 0;
    query->Close();
    return applied;
}

std::set<std::string> AppliedIds() {
    IKernQuery* query = GetSystemQuery();
    struct Release {
        IKernQuery* q;
        ~Release() { ReleaseSystemQuery(q); }
    } release{query};
    query->GetSQL() = {"select id from upgrade"};
    query->Open();
    std::set<std::string> ids;
    for (; !query->Eof(); query->Next()) ids.insert(query->GetFields().Fields(0).AsString());
    query->Close();
    return ids;
}

// Creates the record as a new object and does not save it; the caller must save, as
// RunInOwnTransaction does after its work.
void RecordIdApplied(const std::string& id, int64_t dbVersion) {
    auto* record = TKernObject::CreateOfClass<TUpgrade>(TKernSystem::DefaultSystem());
    record->DatumMember()->SetAsDateTime(Now());
    record->VersionMember()->SetAsInteger(static_cast<int32_t>(dbVersion));
    record->IDMember()->SetAsString(id);
}

void RunInOwnTransaction(const std::function<void()>& work) {
    TKernSystemDefaultMapper* mapper = DefaultMapper();
    // Inside a transaction already held, the work joins it: the changes are saved here, but
    // commit, rollback and discarding are left to the outer call.
    if (!mapper || mapper->GetHoldsTransaction()) {
        work();
        SaveChanges();
        return;
    }
    mapper->HoldTransaction();
    try {
        work();
        // Saved before the commit, so that errors in writing the objects still lead to the
        // rollback.
        SaveChanges();
    } catch (...) {
        try {
            mapper->RollbackHeldTransaction();
        } catch (const std::exception&) {
            // the step's error is the one to report
        }
        // The rollback undoes the database side; the objects in memory still carry the step's
        // changes and must be dropped separately.
        DiscardChanges(TKernSystem::DefaultSystem());
        throw;
    }
    // Kept apart from the block above, so that a failed commit is not followed by a rollback from
    // here; the objects are discarded all the same.
    try {
        mapper->CommitHeldTransaction();
    } catch (...) {
        DiscardChanges(TKernSystem::DefaultSystem());
        throw;
    }
}

std::string VersionNumberText(int64_t version) {
    return Format("%d.%d.%d.%d", {static_cast<int32_t>(version / 1000000), static_cast<int32_t>(version / 100000 % 10),
                                  static_cast<int32_t>(version / 1000 % 100), static_cast<int32_t>(version % 1000)});
}

void UpgradeProcessMessages() {
    // Without a pump installed this does nothing, so the steps run without one too.
    if (const std::function<void()>& pump = messagePump.Get()) pump();
}

// Replaces the previous pump; an empty function switches it off.
void SetUpgradeMessagePump(std::function<void()> pump) { messagePump.Get() = std::move(pump); }

}  // namespace kalmor
