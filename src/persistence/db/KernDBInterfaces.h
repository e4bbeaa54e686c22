#pragma once
// The engine-neutral contract through which the system reaches a relational
// database: one connection (IKernDataBase), a cursor over rows (IKernDataSet)
// with its two kinds, an SQL text with parameters (IKernQuery) and one whole
// table (IKernTable), and one query parameter (IKernParameter); the factory
// every engine derives from; the process-wide slot of the installed engine
// and the pools of queries, tables and connections.
//
// Datasets and connections are not reference-counted: AddRef and Release do
// nothing, and an object lives until it is freed through the release
// operations below (or by its owner). Parameter objects are counted and die
// with their last reference.
//
// The pools: AcquireQuery/ReleaseQuery, AcquireTable/ReleaseTable,
// AcquireDatabase/ReleaseDatabase, FindOpenDatabase.
// persistence/db/KernDataFields.h holds the data-access ground both engines build on: field kinds
// (TFieldType), column definitions, the fields of the current row (TKernField: value as variant,
// integer, text, null test), EDatabaseError, and the component root (TKernComponent with free
// notification).
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Interface.h"
#include "base/Variant.h"
#include "kerncore/KernClass.h"
#include "persistence/db/KernDataFields.h"

namespace kalmor {

inline const InterfaceId IID_IKernParameter = "{FFAD2670-423A-11D3-89F6-006008F62CFF}";
inline const InterfaceId IID_IKernDataSet = "{D00CA0A0-41CE-11D3-89F5-006008F62CFF}";
inline const InterfaceId IID_IKernQuery = "{D00CA0A1-41CE-11D3-89F5-006008F62CFF}";
inline const InterfaceId IID_IKernTable = "{D6698E80-41CE-11D3-89F5-006008F62CFF}";
inline const InterfaceId IID_IKernDataBase = "{DF60BA20-41CE-11D3-89F5-006008F62CFF}";

// Asks an object for an interface by its identity; nullptr when it has none.
template <class T>
T* QueryKernInterface(IInterface* object, const InterfaceId& iid) {
    if (!object) return nullptr;
    return dynamic_cast<T*>(object->QueryInterface(iid));
}

class IKernParameter : public virtual IInterface {
public:
    virtual Variant GetValue() = 0;
    // Records the field kind variant.
    virtual void SetValue(const Variant& value) = 0;
    virtual std::string GetName() = 0;
    // Value null.
    virtual void Clear() = 0;
    virtual TFieldType GetDataType() = 0;
    virtual void SetDataType(TFieldType kind) = 0;
    // Typed getters: the value read as a variant and converted.
    virtual Currency GetAsBCD() = 0;
    virtual bool GetAsBoolean() = 0;
    virtual double GetAsFloat() = 0;
    virtual Currency GetAsCurrency() = 0;
    virtual TDateTime GetAsDateTime() = 0;
    virtual int32_t GetAsInteger() = 0;
    virtual std::string GetAsString() = 0;
    virtual std::string GetAsMemo() = 0;
    virtual bool IsNull() = 0;
    // Typed setters: the argument converted to a variant and stored.
    virtual void SetAsBCD(Currency value) = 0;
    virtual void SetAsBlob(const std::string& bytes) = 0;
    virtual void SetAsBoolean(bool value) = 0;
    virtual void SetAsCurrency(Currency value) = 0;
    virtual void SetAsDate(TDateTime value) = 0;
    virtual void SetAsDateTime(TDateTime value) = 0;
    virtual void SetAsFloat(double value) = 0;
    virtual void SetAsInteger(int32_t value) = 0;
    virtual void SetAsMemo(const std::string& value) = 0;
    virtual void SetAsString(const std::string& value) = 0;
    virtual void SetAsSmallInt(int16_t value) = 0;
    virtual void SetAsTime(TDateTime value) = 0;
    virtual void SetAsWord(uint16_t value) = 0;
    virtual void SetAsWideString(const std::string& value) = 0;
};

class IKernDataBase;

// Field operations act on the current row of the open dataset.
class IKernDataSet : public virtual IInterface {
public:
    // Appends a new row and puts it in insert mode.
    virtual void Append() = 0;
    virtual void Close() = 0;
    // Raises when absent.
    virtual TKernField& FieldByName(const std::string& name) = 0;
    // nullptr when absent.
    virtual TKernField* FindField(const std::string& name) = 0;
    virtual void First() = 0;
    // The component behind the interface (the pools close and free it).
    virtual TKernDataSetComponent* GetDataSet() = 0;
    // True after the last row.
    virtual bool Eof() = 0;
    virtual TKernFieldDefs& GetFieldDefs() = 0;
    virtual TKernFields& GetFields() = 0;
    virtual Variant GetFieldValue(const std::string& name) = 0;
    virtual void Next() = 0;
    // Opens the dataset (a query runs its SQL).
    virtual void Open() = 0;
    virtual void Edit() = 0;
    // Writes the appended or edited row.
    virtual void Post() = 0;
    virtual void SetFieldValue(const std::string& name, const Variant& value) = 0;
};

class IKernQuery : public virtual IKernDataSet {
public:
    // The SQL text as lines, editable in place.
    virtual std::vector<std::string>& GetSQL() = 0;
    // A new parameter object over the parameter at that position (from 0).
    virtual InterfacePtr<IKernParameter> GetParam(int32_t index) = 0;
    // Runs a statement that returns no rows.
    virtual void ExecSQL() = 0;
    virtual void Prepare() = 0;
    // Binds the query to a connection; an error for another engine's connection.
    virtual void LinkToDatabase(IKernDataBase* database) = 0;
    virtual InterfacePtr<IKernParameter> ParamByName(const std::string& name) = 0;
    virtual int32_t GetParamCount() = 0;
    // ReturnQueryToPool on itself.
    virtual void ReturnToPool() = 0;
};

class IKernTable : public virtual IKernDataSet {
public:
    virtual void AddIndex(const std::string& name, const std::string& fields, uint32_t options,
                          const std::string& descFields) = 0;
    virtual TKernIndexDefs& GetIndexDefs() = 0;
    virtual void SetTableName(const std::string& name) = 0;
    virtual std::string GetTableName() = 0;
    virtual void LinkToDatabase(IKernDataBase* database) = 0;
    virtual void SetExclusive(bool exclusive) = 0;
    virtual bool GetExclusive() = 0;
    virtual void CreateTable() = 0;
    virtual void DeleteTable() = 0;
    // ReturnTableToPool on itself.
    virtual void ReturnToPool() = 0;
    virtual bool GetExists() = 0;
};

// The shape of both connection callbacks: they receive the user data given
// with them and the stored password and answer a text (the decoder: the plain
// password; the after-connect callback: a report that the engines ignore).
using TKernDbCallback = std::function<std::string(void* userData, const std::string& storedPassword)>;
struct TKernDbCallbackSlot {
    TKernDbCallback Callback;
    void* UserData = nullptr;
    explicit operator bool() const { return static_cast<bool>(Callback); }
};

// The kind of database server behind a connection, as the server reports
// itself: what decides the dialect of hand-written SQL, whichever engine,
// provider or driver reaches the server.
enum class TKernServerKind : uint8_t { Firebird, MsSqlServer, Oracle, Other };

// The kind of a server by the product name it reports (an ODBC driver's DBMS
// name, a provider's server name): "Microsoft SQL Server" and every other
// name with "SQL Server" in it, "Oracle...", "Firebird..." and "InterBase..."
// in any case; any other name, the empty one included, is Other.
TKernServerKind ServerKindFromProductName(std::string_view productName);

class IKernDataBase : public virtual IInterface {
public:
    virtual std::string GetDatabaseName() = 0;
    // The kind of server the connection reaches. An engine that speaks to
    // one kind only answers it at any time; an engine that can reach several
    // asks the server once connected (ServerKindFromProductName) and answers
    // Other before.
    virtual TKernServerKind GetServerKind() = 0;
    virtual TKernConnectionComponent* GetConnection() = 0;
    // An empty callback clears it.
    virtual void SetPasswordDecoder(TKernDbCallback decoder, void* userData) = 0;
    virtual TKernDbCallbackSlot GetPasswordDecoder() = 0;
    // Run once after each connect attempt, successful or not.
    virtual void SetAfterConnect(TKernDbCallback callback, void* userData) = 0;
    virtual TKernDbCallbackSlot GetAfterConnect() = 0;
    virtual void FreeNotification(TKernComponent* component) = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool GetInTransaction() = 0;
    virtual bool GetIsSqlDatabase() = 0;
    virtual void AlltableNames(const std::string& pattern, bool withSystemTables,
                               std::vector<std::string>& list) = 0;
    // The table's column names, upper-cased.
    virtual void GetFieldNames(const std::string& tableName, std::vector<std::string>& list) = 0;
    virtual void SetLoginPrompt(bool prompt) = 0;
    virtual bool GetLoginPrompt() = 0;
    virtual void SetStayConnected(bool stay) = 0;
    virtual bool GetStayConnected() = 0;
    virtual bool GetConnected() = 0;
    // ReturnDatabaseToPool on itself.
    virtual void ReturnToPool() = 0;
    virtual void SetUserName(const std::string& name) = 0;
    // The plain password for the next connect.
    virtual void SetPassword(const std::string& password) = 0;
    // The stored (scrambled) password handed to the password decoder.
    virtual void SetStoredPassword(const std::string& stored) = 0;
    virtual bool GetScreenCursor() = 0;
    virtual void SetScreenCursor(bool on) = 0;
    // New objects from the engine factory, linked to this connection, not pooled.
    virtual IKernQuery* CreateQuery() = 0;
    virtual IKernTable* CreateTable() = 0;
};

// The factory every database engine derives from. Each engine has one
// instance (its class); the installed engine's instance fills the pools.
class TKernDbObjectFactory : public TObject {
    KERN_CLASS(TKernDbObjectFactory, TObject)
public:
    virtual IKernQuery* CreateQuery() = 0;
    virtual IKernTable* CreateTable() = 0;
    virtual IKernDataBase* CreateDatabase(const std::string& name) = 0;
    // An in-use connection of that name, or nullptr.
    virtual IKernDataBase* FindDatabase(const std::string& name) = 0;
    // The installed factory hands out a pooled connection; any other factory
    // creates a new one.
    IKernDataBase* GetDatabase(const std::string& name);
};

// Runs the work; while it fails with a lock conflict (an EDatabaseError
// whose GetLockConflict answers true) it runs again after the pause, at most
// `attempts` times in all. Every other error, and the conflict of the last
// attempt, reaches the caller unchanged.
void RetryOnLockConflict(int attempts, std::chrono::milliseconds pause, const std::function<void()>& work);

// The pause of the engines before reconnect attempt number `attempt` (from
// 2): 50 ms, doubling up to 400 ms.
void ReconnectPause(int attempt);

// The engines' reconnect attempts: runs the connect step until connected
// answers true, at most 5 times, with ReconnectPause between the attempts;
// when the fifth fails, runs failed (the engine's log line) and raises that
// step's error.
void ReconnectAttempts(const std::function<bool()>& connected, const std::function<void()>& step,
                       const std::function<void()>& failed);

// The installed engine factory, nullptr when none is installed.
TKernDbObjectFactory* GetInstalledDbObjectFactory();
// For the engines' install operations (which refuse a second, different engine).
void SetInstalledDbObjectFactory(TKernDbObjectFactory* factory);

// Raises the installation message when no engine factory is installed.
void CheckEngineInstalled();

IKernQuery* AcquireQuery();
// Closes it, clears its SQL text, moves it from in use to free.
void ReturnQueryToPool(IKernQuery* query);
// A query of the pool goes back to it; any other query is closed and freed.
// The caller must not use it afterwards.
void ReleaseQuery(IKernQuery* query);

IKernTable* AcquireTable();
void ReturnTableToPool(IKernTable* table);
void ReleaseTable(IKernTable* table);

// A pooled or new connection. A reused connection keeps the name it had.
IKernDataBase* AcquireDatabase(const std::string& name);
IKernDataBase* FindOpenDatabase(const std::string& name);
void ReturnDatabaseToPool(IKernDataBase* database);
void ReleaseDatabase(IKernDataBase* database);

// The connections handed out by the pool, in the order they were acquired
// (the engines' FindDatabase looks through them).
std::vector<IKernDataBase*> DatabasesInUse();
// Counts of the pools (free and in use), for diagnostics and tests.
struct TKernDbPoolCounts {
    int32_t FreeQueries = 0, FreeTables = 0, FreeDatabases = 0;
    int32_t QueriesInUse = 0, TablesInUse = 0, DatabasesInUse = 0;
};
TKernDbPoolCounts GetDbPoolCounts();

}  // namespace kalmor
