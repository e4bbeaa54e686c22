#pragma once
// Database files of the business benchmarks: an empty embedded Firebird file,
// or one that holds the schema of the whole business model.
#include <string>

#include "base/ProcessState.h"
#include "business/tests/BusinessSpace.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"

namespace kalmor::bench {

inline void CreateEmptyDatabase(const std::string& file) {
    IKernDataBase* db = AcquireDatabase(file);
    db->SetUserName("SYSDBA");
    QueryKernInterface<IKernFIBDatabaseFile>(db, IID_IKernFIBDatabaseFile)->CreateDatabase();
    ReturnDatabaseToPool(db);
}

// The schema is made by a space of its own; the process is then as fresh as
// before it, with the database interfaces installed again.
inline void CreateSchema(const std::string& file) {
    CreateEmptyDatabase(file);
    { test::BusinessSpace schema(file, true); }
    ResetProcessState();
    InstallFIBInterfaces();
}

}  // namespace kalmor::bench
