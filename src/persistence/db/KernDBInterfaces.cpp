#include "persistence/db/KernDBInterfaces.h"

#include <memory>

#include "base/ProcessState.h"
#include "kern/KernArray.h"

namespace kalmor {

namespace {

const char* const kNoEngineMessage =
    "You must install one of the database engines supported by Kern before a database is used. "
    "The database manager installs the engine that the connection parameters select; a program "
    "or test that opens a database without it calls InstallFIBInterfaces "
    "(persistence/firebird/DbFIBInterfaces.h) for Firebird.\r\n"
    "Please see docs/ARCHITECTURE.md (Persistence) for further info";

struct Pools {
    TKernDbObjectFactory* Installed = nullptr;
    TKernInterfaceArray FreeQueries, FreeTables, FreeDatabases;
    TKernInterfaceArray QueriesInUse, TablesInUse, DatabasesInUse;
};

void FreeAll(TKernInterfaceArray& list, bool datasets) noexcept;

Pools& State() {
    static Pools* pools = [] {
        auto* p = new Pools();
        // Tests run in any order: every pooled object is closed and freed and
        // the engine slot is emptied again.
        RegisterProcessReset("KernDBInterfaces", [] {
            Pools& s = State();
            FreeAll(s.QueriesInUse, true);
            FreeAll(s.FreeQueries, true);
            FreeAll(s.TablesInUse, true);
            FreeAll(s.FreeTables, true);
            FreeAll(s.DatabasesInUse, false);
            FreeAll(s.FreeDatabases, false);
            s.Installed = nullptr;
        });
        return p;
    }();
    return *pools;
}

void FreeDataSet(IKernDataSet* ds) {
    TKernDataSetComponent* c = ds->GetDataSet();
    try {
        c->Close();
    } catch (...) {
        delete c;
        throw;
    }
    delete c;
}

void FreeConnection(IKernDataBase* db) {
    TKernConnectionComponent* c = db->GetConnection();
    try {
        c->Close();
    } catch (...) {
        delete c;
        throw;
    }
    delete c;
}

void FreeAll(TKernInterfaceArray& list, bool datasets) noexcept {
    while (list.Count() > 0) {
        IInterface* item = list.Items(list.Count() - 1);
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

TKernDbObjectFactory* GetInstalledDbObjectFactory() { return State().Installed; }
void SetInstalledDbObjectFactory(TKernDbObjectFactory* factory) { State().Installed = factory; }

void CheckEngineInstalled() {
    if (!State().Installed) throw Exception(kNoEngineMessage);
}

IKernDataBase* TKernDbObjectFactory::GetDatabase(const std::string& name) {
    if (GetInstalledDbObjectFactory() == this) return AcquireDatabase(name);
    return CreateDatabase(name);
}

IKernQuery* AcquireQuery() {
    CheckEngineInstalled();
    Pools& s = State();
    IKernQuery* q = nullptr;
    if (s.FreeQueries.Count() == 0) {
        if (!s.Installed) throw Exception("Cant create queries");
        q = s.Installed->CreateQuery();
    } else {
        q = QueryKernInterface<IKernQuery>(s.FreeQueries.Items(0), IID_IKernQuery);
        s.FreeQueries.Delete(0);
    }
    s.QueriesInUse.Add(q);
    return q;
}

void ReturnQueryToPool(IKernQuery* query) {
    CheckEngineInstalled();
    Pools& s = State();
    query->GetDataSet()->Close();
    query->GetSQL().clear();
    s.FreeQueries.Add(query);
    s.QueriesInUse.Remove(query);
}

void ReleaseQuery(IKernQuery* query) {
    if (!query) return;
    if (State().QueriesInUse.IndexOf(query) < 0) {
        FreeDataSet(query);
        return;
    }
    ReturnQueryToPool(query);
}

IKernTable* AcquireTable() {
    CheckEngineInstalled();
    Pools& s = State();
    IKernTable* t = nullptr;
    if (s.FreeTables.Count() == 0) {
        if (!s.Installed) throw Exception("Cant create tables");
        t = s.Installed->CreateTable();
    } else {
        t = QueryKernInterface<IKernTable>(s.FreeTables.Items(0), IID_IKernTable);
        s.FreeTables.Delete(0);
    }
    s.TablesInUse.Add(t);
    return t;
}

void ReturnTableToPool(IKernTable* table) {
    CheckEngineInstalled();
    Pools& s = State();
    table->GetDataSet()->Close();
    s.FreeTables.Add(table);
    s.TablesInUse.Remove(table);
}

void ReleaseTable(IKernTable* table) {
    if (!table) return;
    if (State().TablesInUse.IndexOf(table) < 0) {
        FreeDataSet(table);
        return;
    }
    ReturnTableToPool(table);
}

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
    return result;
}

TKernDbPoolCounts GetDbPoolCounts() {
    Pools& s = State();
    return {s.FreeQueries.Count(), s.FreeTables.Count(), s.FreeDatabases.Count(),
            s.QueriesInUse.Count(), s.TablesInUse.Count(), s.DatabasesInUse.Count()};
}

}  // namespace kalmor
