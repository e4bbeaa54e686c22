/*
 * Gets a persistence mapper from the model, insists that it is the database kind, and either has
 * it write the model's tables or counts the tables it describes. Both public functions go through
 * the same two helpers, so a model without a mapper and one with a mapper of another kind fail
 * with the same message. Creating binds the connection first, then installs the parameter
 * callback, then writes the tables; counting binds no connection.
 */
#include "dbsetup/ModelSchema.h"

#include "base/Exception.h"
#include "kern/KernModel.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/mapping/KernPSDescription.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

namespace {

std::unique_ptr<TKernSystemPersistenceMapper> CreateMapper(TKernModel& model) {
    std::unique_ptr<TKernSystemPersistenceMapper> mapper = model.CreateSystemPersistenceMapper();
    if (!mapper) throw Exception("kein PMapper verfügbar");
    return mapper;
}

TKernSystemBDEMapper& DatabaseMapper(TKernSystemPersistenceMapper& mapper) {
    auto* bde = dynamic_cast<TKernSystemBDEMapper*>(&mapper);
    if (!bde) throw Exception("kein PMapper verfügbar");
    return *bde;
}

}  // namespace

std::unique_ptr<TKernSystemPersistenceMapper> CreateModelTables(IKernDataBase& database, bool, TKernModel& model) {
    // The mapping reads the dialect while it is built and written.
    TSqlHelper& dialect = SqlHelper();
    // Read before SetConnection binds the helper to the connection. The guard puts it back on
    // return and on a throw alike.
    const TSqlDialect before = dialect.GetDialect();
    struct Restore {
        TSqlHelper& Dialect;
        TSqlDialect Before;
        ~Restore() { Dialect.SetDialect(Before); }
    } restore{dialect, before};
    dialect.SetConnection(&database);
    std::unique_ptr<TKernSystemPersistenceMapper> mapper = CreateMapper(model);
    TKernSystemBDEMapper& bde = DatabaseMapper(*mapper);
    bde.BindDatabase(database);
    bde.SetOnPreparePSParams(
        [](void*, TKernPSParams& params) {
            params.ShowLogWindow = false;
            // The cast is unchecked: it relies on DatabaseMapper having proved the mapper's kind.
            auto& p = static_cast<TKernPSBDEParams&>(params);
            p.GenerateSQL = true;
            p.UseTransaction = true;
        },
        nullptr);
    mapper->CreatePersistentStorage();
    return mapper;
}

int32_t ModelTableCount(TKernModel& model) {
    std::unique_ptr<TKernSystemPersistenceMapper> mapper = CreateMapper(model);
    auto* description = dynamic_cast<TKernSQLSystemDescription*>(DatabaseMapper(*mapper).GetPSSystemDescription());
    // A description of another kind counts as 0 tables.
    return description ? description->GetTables().Count() : 0;
}

}  // namespace kalmor
