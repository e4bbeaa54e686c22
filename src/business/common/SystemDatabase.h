#pragma once
// The object space's database: pooled queries and tables, scalar reads,
// counts and deletes by id (integers and a plain table name only, 200 ids a
// statement), objects and users found by condition, the database version.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "kerncore/KernClass.h"

namespace kalmor {

class TKernObject;
class TKernObjectList;
class TProjektbearbeiter;

// --- The object space's database ----------------------------------------
// The one pooled-query wrapper of the business classes: a pooled query of
// the object space's database, linked to it when the holder is made and
// given back when the holder goes ("GetSystemQuery: no DefaultKernSystem."
// without the object system).
class IKernQuery;
class TSystemQuery {
public:
    TSystemQuery();
    ~TSystemQuery();
    TSystemQuery(const TSystemQuery&) = delete;
    TSystemQuery& operator=(const TSystemQuery&) = delete;
    IKernQuery* operator->() const { return query_; }
    // Runs a statement (Exec) or opens a query (Open) with the integer
    // parameter "id".
    void Exec(const std::string& sql, int32_t id);
    void Open(const std::string& sql, int32_t id);

private:
    void Prepare(const std::string& sql, int32_t id);
    IKernQuery* query_;
};

// A pooled table of the object space's database ("GetSystemTable: no
// DefaultKernSystem." without the object system, "GetSystemTable: no
// Default PMapper." without a database mapper) and its return.
class IKernTable;
IKernTable* GetSystemTable();
void ReleaseSystemTable(IKernTable* table);
// The first field of the first row of a query (empty without a row).
Variant ExecuteSqlScalar(const std::string& sql);
// "select count(*) from <table> where <whereText>" for a class with a table
// of its own; whereText is composed by the program itself.
int32_t CountObjects(TClass cls, const std::string& whereText);
// The most ids one statement lists ("kern_id in (...)").
constexpr size_t kIdsPerStatement = 200;
// Deletes the rows whose kern_id is one of the ids, kIdsPerStatement ids per
// statement.
// The ids must be integers and the table a plain name: anything else is
// refused before a statement is built.
void DeleteByIds(const std::string& table, const std::vector<std::string>& ids);
// The same with the statements handed to run.
void DeleteByIds(const std::string& table, const std::vector<std::string>& ids,
                 const std::function<void(const std::string&)>& run);
void FetchIdsByCondition(const std::string& className, const std::string& where, const std::string& order,
                         TKernObjectList* idList);

// --- Objects and users by condition --------------------------------------
TKernObject* FindObjectByKernId(const std::string& text);
TKernObject* FindUserByAttribute(TClass cls, const std::string& attribute, const std::string& value);
// Exactly one active user of that login, else "user not found".
TProjektbearbeiter* FindActiveUserByLogin(const std::string& login);
void InitializePassword(const std::string& login, const std::string& password);

// --- Database version ----------------------------------------------------
int64_t GetDbVersionNumber();
std::string MapDbVersionText(const std::string& text);

}  // namespace kalmor
