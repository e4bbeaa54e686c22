#pragma once
// The tables of a model in a database: every table, column and index that
// the model's persistence mapping describes, and the first rows of KERN_TYPE
// and KERN_ID, created on an open connection of either engine (also one of
// an engine that is not the process's installed engine, such as the target
// of the database converter). Tables of the model that the database has
// already are dropped first; other tables stay. Each table is reported to
// the persistence log ("Creating Table: %s").
//
// The statements are written in the dialect of the connection's server: the
// process-wide dialect (SqlHelper) is bound to the connection while the
// mapping is built and written, and set back afterwards. On a server whose
// types the mapping does not write (BLOB outside Firebird and SQL Server)
// the first such table fails with the server's error.
//
// useSql asks for the tables to be written through SQL statements. Neither
// engine creates a table through its table objects (both refuse it), so the
// tables are written through SQL statements whatever useSql says: the flag
// is kept for the callers that set it (the converter's "SQL verwenden").
//
// The program's first start (programs/start) and the database converter
// create their tables with it.
#include <cstdint>
#include <memory>

namespace kalmor {

class IKernDataBase;
class TKernModel;
class TKernSystemPersistenceMapper;

// Creates the tables and gives the mapper back, bound to the connection
// (which the caller keeps and frees after the mapper): the caller may open an
// object space on it or drop it.
std::unique_ptr<TKernSystemPersistenceMapper> CreateModelTables(IKernDataBase& database, bool useSql, TKernModel& model);

// The number of tables the model's mapping describes.
int32_t ModelTableCount(TKernModel& model);

}  // namespace kalmor
