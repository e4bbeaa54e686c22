#pragma once
// Direct SQL on the connection of the object space, for code outside the
// mapping (the database log, helpers of the business classes): the
// database of the default object system's mapper and pooled queries linked
// to it.
//
// kalmor_persistence_sysdb sits above the SQL dialect, the database interfaces, foundation and
// kern. persistence/sysdb/qorSystemDb.h: GetSystemDatabase, GetSystemQuery/ReleaseSystemQuery (a
// pooled query linked to that database) and ExecuteSql, for code outside the mapping that runs its
// own SQL on the object space's connection. The database is found through SetSystemDatabaseSource
// (whether the default object system exists, and its mapper's database); the start value asks
// TKernSystem::FindDefaultSystem and knows no database; the persistence mapping, which builds on
// this library, installs the source of its system mapper when its modules start.
#include <functional>
#include <string>

namespace kalmor {

class IKernDataBase;
class IKernQuery;

// Where the object space's database is found. SystemExists tells whether the
// default object system exists; Database answers the database of its
// mapper, or nullptr when its mapper has none (not a database mapper).
struct TSystemDatabaseSource {
    std::function<bool()> SystemExists;
    std::function<IKernDataBase*()> Database;
};
// Installed by the persistence mapping; tests install their own. Without one
// (and after the process-state reset) the default object system is asked
// whether it exists, and it has no database.
void SetSystemDatabaseSource(TSystemDatabaseSource source);

// Whether the default object system exists.
bool SystemDatabaseExists();
// The database of the default object system's mapper. Raises
// "GetSystemQuery: no DefaultKernSystem." without an object system and
// "GetSystemQuery: no Default PMapper." when its mapper has no database.
IKernDataBase* GetSystemDatabase();
// A pooled query linked to that database (same errors); give it back with
// ReleaseSystemQuery.
IKernQuery* GetSystemQuery();
// Gives a system query back to the pool; nullptr does nothing.
void ReleaseSystemQuery(IKernQuery* query);

// Runs a statement without result on a system query, which goes back to the
// pool afterwards, also when the statement fails.
void ExecuteSql(const std::string& sql);

}  // namespace kalmor
