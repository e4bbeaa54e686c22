/*
 * Keeps process-wide pools of queries, tables and connections, so that an object given back is
 * closed and used again instead of being created anew. Acquiring takes the first free object or
 * asks the installed engine factory for a new one, and records it as in use. Releasing looks in
 * that in-use list: an object found there goes back to the free list, any other is closed and
 * freed. Queries and tables share the templates over PoolOf, while connections have their own
 * functions because creating one needs a name. An engine factory must be installed before anything
 * is acquired. The retry and reconnect loops and the server kind lookup use none of this state.
 */
#include "persistence/db/KernDBInterfaces.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "kerncore/KernArray.h"

namespace kalmor {

namespace {

const char* const kNoEngineMessage =
    "You must install one of the database engines supported by Kern before a database is used. "
    "The database manager installs the engine that the connection parameters select; a program "
    "or test that opens a database without it calls InstallFIBInterfaces "
    "(persistence/firebird/DbFIBInterfaces.h) for Firebird.\r\n"
    "Please see docs/ARCHITECTURE.md (Persistence) for further info";

// The lists hold bare pointers: adding or removing an entry neither keeps an object alive nor
// frees it.
struct Pools {
    TKernDbObjectFactory* Installed = nullptr;
    TKernInterfaceArray FreeQueries, FreeTables, FreeDatabases;
    TKernInterfaceArray QueriesInUse, TablesInUse, DatabasesInUse;
};

void FreeAll(TKernInterfaceArray& list, bool datasets) noexcept;

// The reset closes and frees every pooled object and empties the engine slot.
constinit ProcessValue<Pools> pools{"KernDBInterfaces", [](Pools& s) {
    // Queries and tables go before the connections, so that none is closed after the connection it
    // may be linked to is gone.
    FreeAll(s.QueriesInUse, true);
    FreeAll(s.FreeQueries, true);
    FreeAll(s.TablesInUse, true);
    FreeAll(s.FreeTables, true);
    FreeAll(s.DatabasesInUse, false);
    FreeAll(s.FreeDatabases, false);
    s.Installed = nullptr;
}};

Pools& State() { return *pools; }

// Closes and frees a component; it is freed also when closing fails.
template <class Component>
void CloseAndFree(Component* c) {
    std::unique_ptr<Component> owned(c);
    owned->Close();
}

void FreeDataSet(IKernDataSet* ds) { CloseAndFree(ds->GetDataSet()); }
void FreeConnection(IKernDataBase* db) { CloseAndFree(db->GetConnection()); }

void FreeAll(TKernInterfaceArray& list, bool datasets) noexcept {
    while (list.Count() > 0) {
        IInterface* item = list.Items(list.Count() - 1);
        // The entry leaves the list before the object is freed, so a failing close can neither
        // repeat the loop on it nor leave a dangling pointer behind.
        list.Delete(list.Count() - 1);
        try {
            if (datasets)
                FreeDataSet(QueryKernInterface<IKernDataSet>(item, IID_IKernDataSet));
            else
                FreeConnection(QueryKernInterface<IKernDataBase>(item, IID_IKernDataBase));
        } catch (...) {
        }
    }
}

}  // namespace

void RetryOnLockConflict(int attempts, std::chrono::milliseconds pause, const std::function<void()>& work) {
    for (int attempt = 1;; ++attempt) {
        try {
            work();
            return;
        } catch (const EDatabaseError& e) {
            // With attempts = 3, conflicts in runs 1 and 2 lead to a pause and a conflict in run 3
            // is rethrown. The work starts from its beginning each time, so it must bear being
            // repeated.
            if (!e.GetLockConflict() || attempt >= attempts) throw;
        }
        std::this_thread::sleep_for(pause);
    }
}

void ReconnectPause(int attempt) {
    // The shift is clamped to 0..3: attempt 2 waits 50 ms, 3 waits 100, 4 waits 200, and 5 or
    // later waits 400.
    std::this_thread::sleep_for(std::chrono::milliseconds(50) * (1 << std::clamp(attempt - 2, 0, 3)));
}

void ReconnectAttempts(const std::function<bool()>& connected, const std::function<void()>& step,
                       const std::function<void()>& failed) {
    constexpr int kAttempts = 5;
    for (int attempt = 1; !connected(); ++attempt) {
        if (attempt > 1) ReconnectPause(attempt);
        try {
            step();
        } catch (...) {
            if (attempt >= kAttempts) {
                // Runs inside the handler, so the rethrow below still carries the error of the
                // last step.
                failed();
                throw;
            }
        }
    }
}

TKernDbObjectFactory* GetInstalledDbObjectFactory() { return State().Installed; }
// Only the pointer changes; objects already pooled stay in their lists.
void SetInstalledDbObjectFactory(TKernDbObjectFactory* factory) { State().Installed = factory; }

void CheckEngineInstalled() {
    if (!State().Installed) throw Exception(kNoEngineMessage);
}

IKernDataBase* TKernDbObjectFactory::GetDatabase(const std::string& name) {
    // No recursion: AcquireDatabase calls CreateDatabase on the factory, not this method.
    if (GetInstalledDbObjectFactory() == this) return AcquireDatabase(name);
    return CreateDatabase(name);
}

namespace {

// One pool: its free list, its in-use list, how the installed factory makes
// a new object and the message when none is installed.
template <class T>
struct PoolOf {
    // References into the shared state, so a PoolOf returned by value still changes the real
    // lists.
    TKernInterfaceArray& Free;
    TKernInterfaceArray& InUse;
    const InterfaceId& Iid;
    T* (TKernDbObjectFactory::*Create)();
    const char* CantCreate;
};

PoolOf<IKernQuery> QueryPool() {
    Pools& s = State();
    return {s.FreeQueries, s.QueriesInUse, IID_IKernQuery, &TKernDbObjectFactory::CreateQuery, "Cant create queries"};
}
PoolOf<IKernTable> TablePool() {
    Pools& s = State();
    return {s.FreeTables, s.TablesInUse, IID_IKernTable, &TKernDbObjectFactory::CreateTable, "Cant create tables"};
}

template <class T>
T* AcquireFrom(const PoolOf<T>& pool) {
    CheckEngineInstalled();
    T* item = nullptr;
    if (pool.Free.Count() == 0) {
        TKernDbObjectFactory* factory = State().Installed;
        if (!factory) throw Exception(pool.CantCreate);
        item = (factory->*pool.Create)();
    } else {
        item = QueryKernInterface<T>(pool.Free.Items(0), pool.Iid);
        pool.Free.Delete(0);
    }
    // Recorded only once the object exists; when creation throws, the lists stay as they were.
    pool.InUse.Add(item);
    return item;
}

template <class T>
void ReturnTo(const PoolOf<T>& pool, T* item) {
    CheckEngineInstalled();
    // Closing comes first: if it throws, the object is still in use and does not reach the free
    // list.
    item->GetDataSet()->Close();
    pool.Free.Add(item);
    pool.InUse.Remove(item);
}

template <class T>
void ReleaseTo(const PoolOf<T>& pool, T* item, void (*returnToPool)(T*)) {
    if (!item) return;
    // A query made by a connection's own CreateQuery is not listed here and is freed. Release an
    // object only once: after its return it is no longer in use, and a second release would free
    // it while the free list still points to it.
    if (pool.InUse.IndexOf(item) < 0) {
        FreeDataSet(item);
        return;
    }
    returnToPool(item);
}

}  // namespace

IKernQuery* AcquireQuery() { return AcquireFrom(QueryPool()); }

void ReturnQueryToPool(IKernQuery* query) {
    CheckEngineInstalled();
    query->GetDataSet()->Close();
    query->GetSQL().clear();
    ReturnTo(QueryPool(), query);
}

void ReleaseQuery(IKernQuery* query) { ReleaseTo(QueryPool(), query, &ReturnQueryToPool); }

IKernTable* AcquireTable() { return AcquireFrom(TablePool()); }
void ReturnTableToPool(IKernTable* table) { ReturnTo(TablePool(), table); }
void ReleaseTable(IKernTable* table) { ReleaseTo(TablePool(), table, &ReturnTableToPool); }

IKernDataBase* AcquireDatabase(const std::string& name) {
    CheckEngineInstalled();
    Pools& s = State();
    IKernDataBase* db = nullptr;
    if (s.FreeDatabases.Count() == 0) {
        if (!s.Installed) throw Exception("Cant create DataBase");
        db = s.Installed->CreateDatabase(name);
    } else {
        db = QueryKernInterface<IKernDataBase>(s.FreeDatabases.Items(0), IID_IKernDataBase);
        s.FreeDatabases.Delete(0);
    }
    // Keeps one entry per connection, so that a single Remove on return takes it out.
    if (s.DatabasesInUse.IndexOf(db) < 0) s.DatabasesInUse.Add(db);
    return db;
}

IKernDataBase* FindOpenDatabase(const std::string& name) {
    CheckEngineInstalled();
    return State().Installed->FindDatabase(name);
}

void ReturnDatabaseToPool(IKernDataBase* database) {
    CheckEngineInstalled();
    Pools& s = State();
    database->Close();
    s.FreeDatabases.Add(database);
    s.DatabasesInUse.Remove(database);
}

void ReleaseDatabase(IKernDataBase* database) {
    if (!database) return;
    if (State().DatabasesInUse.IndexOf(database) < 0) {
        FreeConnection(database);
        return;
    }
    ReturnDatabaseToPool(database);
}

std::vector<IKernDataBase*> DatabasesInUse() {
    std::vector<IKernDataBase*> result;
    const TKernInterfaceArray& list = State().DatabasesInUse;
    for (int32_t i = 0; i < list.Count(); ++i)
        result.push_back(QueryKernInterface<IKernDataBase>(list.Items(i), IID_IKernDataBase));
    // A copy of the list, so a caller can release connections while walking through it.
    return result;
}

TKernDbPoolCounts GetDbPoolCounts() {
    Pools& s = State();
    // Filled by position: the order must follow the fields of TKernDbPoolCounts, free counts
    // before those in use.
    return {s.FreeQueries.Count(), s.FreeTables.Count(), s.FreeDatabases.Count(),
            s.QueriesInUse.Count(), s.TablesInUse.Count(), s.DatabasesInUse.Count()};
}

TKernServerKind ServerKindFromProductName(std::string_view productName) {
    std::string name = text::UpperCase(text::Trim(productName));
    // Searched anywhere because a vendor name may come first, as in "Microsoft SQL Server"; the
    // other names count only at the start, so "My Oracle" gives Other.
    if (name.find("SQL SERVER") != std::string::npos) return TKernServerKind::MsSqlServer;
    if (name.starts_with("ORACLE")) return TKernServerKind::Oracle;
    if (name.starts_with("FIREBIRD") || name.starts_with("INTERBASE")) return TKernServerKind::Firebird;
    return TKernServerKind::Other;
}

}  // namespace kalmor
