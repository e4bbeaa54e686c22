/*
 * Keeps one process-wide pair of callbacks that leads to the object space's database, and hands
 * out pooled queries linked to it. GetSystemQuery and ExecuteSql both go through
 * GetSystemDatabase, so a missing object system or database raises before a query is taken from
 * the pool.
 */
#include "persistence/sysdb/qorSystemDb.h"

#include <memory>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"

namespace kalmor {

namespace {

TSystemDatabaseSource DefaultSource() {
    return {[] { return TKernSystem::FindDefaultSystem() != nullptr; }, [] { return nullptr; }};
}

constinit ProcessValue<TSystemDatabaseSource> source{"qorSystemDb", &DefaultSource};

TSystemDatabaseSource& Source() { return *source; }

struct QueryReturn {
    void operator()(IKernQuery* query) const { ReleaseSystemQuery(query); }
};

}  // namespace

void SetSystemDatabaseSource(TSystemDatabaseSource source) {
    TSystemDatabaseSource defaults = DefaultSource();
    // An empty callback gets its default here, so the other functions can call both without a
    // check.
    if (!source.SystemExists) source.SystemExists = defaults.SystemExists;
    if (!source.Database) source.Database = defaults.Database;
    Source() = std::move(source);
}

bool SystemDatabaseExists() { return Source().SystemExists(); }

IKernDataBase* GetSystemDatabase() {
    if (!Source().SystemExists()) throw Exception("GetSystemQuery: no DefaultKernSystem.");
    IKernDataBase* database = Source().Database();
    if (!database) throw Exception("GetSystemQuery: no Default PMapper.");
    return database;
}

IKernQuery* GetSystemQuery() {
    IKernDataBase* database = GetSystemDatabase();
    // The guard gives the query back to the pool if LinkToDatabase throws. On success release()
    // passes it to the caller, who then owes the ReleaseSystemQuery.
    std::unique_ptr<IKernQuery, QueryReturn> query(AcquireQuery());
    query->LinkToDatabase(database);
    return query.release();
}

void ReleaseSystemQuery(IKernQuery* query) {
    if (query) ReleaseQuery(query);
}

void ExecuteSql(const std::string& sql) {
    std::unique_ptr<IKernQuery, QueryReturn> query(GetSystemQuery());
    query->GetSQL() = {sql};
    query->ExecSQL();
}

}  // namespace kalmor
