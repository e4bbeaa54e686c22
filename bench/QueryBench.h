#pragma once
// The database benchmarks' work through our query interface: a statement
// run once, rows inserted with one prepared insert in one transaction, and
// the rows selected and every field read. The table has the columns ID,
// NAME, BETRAG and ANZAHL.
#include <functional>
#include <string>

#include "BenchSupport.h"
#include "persistence/db/KernDBInterfaces.h"

namespace kalmor::bench {

inline void ExecSql(IKernDataBase& db, const std::string& sql) {
    IKernQuery* q = db.CreateQuery();
    q->GetSQL() = {sql};
    q->ExecSQL();
    ReleaseQuery(q);
}

// The seconds it took.
inline double QueryInsert(IKernDataBase& db, const std::string& table, long rows) {
    const double t0 = Seconds();
    IKernQuery* q = db.CreateQuery();
    q->GetSQL() = {"insert into " + table + " (ID, NAME, BETRAG, ANZAHL) values (:id, :name, :betrag, :anzahl)"};
    db.StartTransaction();
    InterfacePtr<IKernParameter> id = q->ParamByName("id"), name = q->ParamByName("name"),
                                 betrag = q->ParamByName("betrag"), anzahl = q->ParamByName("anzahl");
    for (long i = 0; i < rows; ++i) {
        id->SetAsInteger(static_cast<int32_t>(i));
        name->SetAsString("Name " + std::to_string(i));
        betrag->SetAsFloat(10.25 * static_cast<double>(i));
        anzahl->SetAsInteger(static_cast<int32_t>(i % 100));
        q->ExecSQL();
    }
    db.Commit();
    ReleaseQuery(q);
    return Seconds() - t0;
}

// The seconds it took; configure sets the query up before it opens.
inline double QuerySelect(IKernDataBase& db, const std::string& table, size_t& check,
                          const std::function<void(IKernQuery*)>& configure = {}) {
    const double t0 = Seconds();
    IKernQuery* q = db.CreateQuery();
    if (configure) configure(q);
    q->GetSQL() = {"select ID, NAME, BETRAG, ANZAHL from " + table};
    q->Open();
    TKernFields& fields = q->GetFields();
    for (; !q->Eof(); q->Next()) {
        const int32_t id = fields.Fields(0).AsInteger();
        const std::string name = fields.Fields(1).AsString();
        const double betrag = fields.Fields(2).GetValue().AsDouble();
        const int32_t anzahl = fields.Fields(3).AsInteger();
        check += static_cast<size_t>(id) + name.size() + static_cast<size_t>(anzahl) + (betrag > 0);
    }
    ReleaseQuery(q);
    return Seconds() - t0;
}

}  // namespace kalmor::bench
