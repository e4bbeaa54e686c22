#pragma once
// The Microsoft SQL Server engine behind the database interfaces, over ODBC
// (in the field the FreeTDS driver, Debian tdsodbc): the connection
// TKernADOConnection, the query TKernADOQuery, the table TKernADOTable, the
// parameter TKernADOParameter and the factory TKernADOObjectFactory; one
// transaction per connection with auto-commit outside it; reconnection and
// one more run after a lost connection outside a transaction; a connect step
// that takes the password from the decoder, so that the connection string
// never holds it; connections made while the busy-cursor manager
// (persistence/db/KernScreenCursor.h) exists show the busy cursor.
//
// Log lines go to the logger "kalmor.ado".
//
// persistence/odbc/KernADOInterfaces.h: TKernADOConnection, TKernADOQuery, TKernADOTable,
// TKernADOParameter, TKernADOObjectFactory, InstallADOInterfaces, on our thin layer
// persistence/odbc/OdbcClient.h over unixODBC (Debian unixodbc-dev; in the field the FreeTDS
// driver tdsodbc), whose headers stay inside OdbcClient.cpp. Text goes through the wide ODBC calls
// as UTF-16 (base/Utf16.h, one pass each way); rows of a select are read into memory at open, in
// blocks into bound buffers when every column has a bounded size and the driver can read a cell of
// a block again (a text longer than its reported size is read again whole), else cell by cell. A
// query keeps its statement prepared on the connection (odbc::TOdbcStatement) while its text stays
// the same and binds its parameters again, all of them, only when one's kind or buffer changed; a text without
// parameters runs directly; a statement that changes tables (ALTER, DROP, CREATE) makes the other
// kept statements of its connection prepare anew, and a kept plan the server refuses after another
// connection changed its table is prepared once more outside a transaction. Disconnecting frees
// the kept handles.
//
// The connection string the program writes (DBManager::BuildAdoConnectionString: every value
// quoted where it holds ";" or a quote, no line whose key names a password or is no key) is
// turned into the driver's by AdoToOdbcConnectionString, which splits it into its key=value
// parts first (a part without "=", with an invalid key or a broken quote is dropped) and then
// filters: "Provider" only selects the engine, "Data Source" → "Server" ("host,port" →
// "Server=host;Port=port"), "Initial Catalog" → "Database", "User ID" → "UID", "Application
// Name" → "APP", "Workstation ID" → "WSID", any other key unchanged (so "Driver", "DSN",
// "TDS_Version" and driver options can stand in the ini section), no "Driver"/"DSN" →
// "Driver=FreeTDS". A password is never taken from it: the connect step appends "PWD={...}" in a
// TKernSecret only for the connect call and wipes it; the driver's completed connection string
// is not asked for.
//
// One transaction per connection, auto-commit outside it. A lost connection (SQLSTATE class 08,
// or the driver reports the connection dead) is repaired (log "kalmor.ado":
// "ADOConnection.Reconnect", after 5 failed opens with the pauses of ReconnectPause between them
// "ADOConnection.Reconnect failed after 5 tries"; a connection left closed so tries again at its
// next transaction or statement) and the statement runs once more outside a transaction, or
// inside one that has not yet run anything (it begins again); after work of a transaction the
// transaction fails as a whole (Rollback ends it quietly, Commit raises). A commit is never
// repeated.
//
// Tables read "SELECT * FROM name" and write appended and edited rows by the primary key (without
// one: by all former values of the row); index and table creation and deletion raise. An empty
// string parameter stays empty. GetServerKind is taken from the server's product name once
// connected.
//
// Tests run against PostgreSQL 15 through its ODBC driver (Debian postgresql-15, odbc-postgresql):
// scripts/test.sh makes a server in a temporary folder (initdb as the user postgres; one user with
// a random password holding a quote, a brace and a semicolon), starts it on a free loopback port
// and stops it by its pid, and passes KALMOR_TEST_ODBC_SERVER ("127.0.0.1,port"),
// KALMOR_TEST_ODBC_DRIVER, KALMOR_TEST_ODBC_USER, KALMOR_TEST_ODBC_PASSWORD; the tests make a
// database per test and skip without them. The ends of server connections are tested with
// pg_terminate_backend.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kerncore/KernInterfaced.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/db/KernParameter.h"
#include "persistence/db/KernScreenCursor.h"
#include "persistence/db/KernSecret.h"
#include "persistence/db/KernSqlLines.h"
#include "persistence/odbc/OdbcClient.h"

namespace kalmor {

// True for the errors of a lost connection (SQLSTATE class 08, or a
// connection the driver reports dead).
bool IsLostAdoConnection(const std::exception& e);

// The connection string the program writes (Provider=...;Initial
// Catalog=...;Data Source=...;User ID=...;...) as the ODBC connection string
// of the driver: "Provider" only selects this engine and is left out,
// "Data Source" becomes "Server" ("host,port" becomes "Server=host;Port=port"),
// "Initial Catalog" "Database", "User ID" "UID", "Application Name" "APP",
// "Workstation ID" "WSID"; a password key (IsAdoPasswordKey) is never taken
// over; every other key passes unchanged. The text is split into its parts
// first: "key=value" separated by ";", a value in double or single quotes
// (a doubled quote stands for itself) may hold ";"; a part without "=", with
// a key that is not IsAdoConnectionKey, with an unclosed quote or with text
// behind its closing quote is dropped. Without "Driver" or "DSN" the driver
// is "FreeTDS". Values holding ";", "{" or "}" are written in braces.
std::string AdoToOdbcConnectionString(const std::string& adoConnectionString);
// A key of a connection string: printable ASCII without blanks at its ends
// and without any of []{}(),;?*=!@ and quotes.
bool IsAdoConnectionKey(std::string_view key);
// A key that names a password (holds "PWD" or "PASSWORD" in any case), and
// "SaveFile", which would write the completed connection string with its
// password into a file.
bool IsAdoPasswordKey(std::string_view key);
// A value as it is written into a connection string: unchanged, or in double
// quotes (inner ones doubled) when it holds ";" or a quote or has blanks at
// its ends.
std::string AdoConnectionStringValue(const std::string& value);

class TKernADOConnection : public TKernConnectionComponent,
                           public TKernNonRefCountedObject,
                           public IKernDataBase {
    KERN_CLASS(TKernADOConnection, TKernNonRefCountedObject)
public:
    explicit TKernADOConnection(const std::string& name = {});
    ~TKernADOConnection() override;

    IInterface* QueryInterface(const InterfaceId& iid) override;

    // IKernDataBase
    std::string GetDatabaseName() override { return name_; }
    // By the product name the server reports once connected; Other before.
    TKernServerKind GetServerKind() override { return serverKind_; }
    TKernConnectionComponent* GetConnection() override { return this; }
    void SetPasswordDecoder(TKernDbCallback decoder, void* userData) override;
    TKernDbCallbackSlot GetPasswordDecoder() override { return decoder_; }
    void SetAfterConnect(TKernDbCallback callback, void* userData) override;
    TKernDbCallbackSlot GetAfterConnect() override { return afterConnect_; }
    void FreeNotification(TKernComponent* component) override { TKernComponent::FreeNotification(component); }
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    void Open() override;
    void Close() override;
    bool GetInTransaction() override { return inTransaction_; }
    bool GetIsSqlDatabase() override { return true; }
    // Names matching the pattern as a file mask ("*" and "?", any case; empty:
    // all), without those beginning with "_", in the driver's order.
    void AlltableNames(const std::string& pattern, bool withSystemTables, std::vector<std::string>& list) override;
    void GetFieldNames(const std::string& tableName, std::vector<std::string>& list) override;
    void SetLoginPrompt(bool prompt) override { loginPrompt_ = prompt; }
    bool GetLoginPrompt() override { return loginPrompt_; }
    void SetStayConnected(bool) override {}
    bool GetStayConnected() override { return true; }
    bool GetConnected() override { return odbc_.GetConnected(); }
    void ReturnToPool() override { ReturnDatabaseToPool(this); }
    // Always raises: the user travels in the connection string.
    void SetUserName(const std::string& name) override;
    void SetPassword(const std::string& password) override;
    void SetStoredPassword(const std::string& stored) override { storedPassword_ = stored; }
    bool GetScreenCursor() override { return TScreenCursorManager::Instance() != nullptr; }
    void SetScreenCursor(bool on) override;
    IKernQuery* CreateQuery() override;
    IKernTable* CreateTable() override;

    // The component's own settings.
    void SetConnectionString(const std::string& text) { connectionString_ = text; }
    const std::string& GetConnectionString() const { return connectionString_; }
    void SetCommandTimeout(int32_t seconds) { commandTimeout_ = seconds; }
    int32_t GetCommandTimeout() const { return commandTimeout_; }
    void SetConnectionTimeout(int32_t seconds) { connectionTimeout_ = seconds; }
    void SetDefaultDatabase(const std::string& name) { defaultDatabase_ = name; }
    // The server's product name once connected ("Microsoft SQL Server").
    std::string GetDbmsName() { return odbc_.GetDbmsName(); }
    // Whether the connection calls the busy-cursor manager (connections made
    // while it exists).
    void SetHooked(bool hooked) { hooked_ = hooked; }

    // Runs a statement. guarded: on a lost connection the connection is
    // repaired and the statement runs once more, unless work of the open
    // transaction would be lost: then the transaction fails as a whole
    // (Rollback afterwards ends it quietly, Commit raises) and the caller
    // gets the error. prepared: the kept statement of a query, else the
    // statement runs once on a handle of its own.
    odbc::TOdbcResult Run(const std::string& sql, const std::vector<odbc::TOdbcParam>& params, bool guarded,
                          int32_t timeout, odbc::TOdbcStatement* prepared = nullptr);
    // Logs "ADOConnection.Reconnect", closes (an error of the first close is
    // ignored) and connects again, at most 5 attempts with a growing pause
    // between them (ReconnectPause); after the fifth failure logs
    // "ADOConnection.Reconnect failed after 5 tries" and raises the last
    // error. The connection then stays closed, and its next use (a
    // transaction, a statement) starts a new round.
    void ReconnectConnection();
    // That new round, when a failed reconnect left the connection closed.
    void ResumeLostConnection();
    odbc::TOdbcConnection& GetOdbcConnection() { return odbc_; }

private:
    void ConnectStep();
    void Busy();

    odbc::TOdbcConnection odbc_;
    std::string name_;
    std::string connectionString_;
    std::string defaultDatabase_;
    int32_t commandTimeout_ = 30;
    int32_t connectionTimeout_ = 15;
    TKernDbCallbackSlot decoder_;
    TKernDbCallbackSlot afterConnect_;
    std::string storedPassword_;
    std::unique_ptr<TKernSecret> password_;  // the plain password of SetPassword
    bool loginPrompt_ = false;
    bool inTransaction_ = false;
    bool transactionWork_ = false;  // a statement ran in the open transaction
    bool transactionLost_ = false;
    bool reconnectPending_ = false;
    bool hooked_ = false;
    TKernServerKind serverKind_ = TKernServerKind::Other;
};

// What queries and tables share: rows read at open and held in memory, the
// current row's fields, the link to a connection.
class TKernADODataSet : public TKernDataSetComponent, public TKernNonRefCountedObject, public virtual IKernDataSet {
    KERN_CLASS(TKernADODataSet, TKernNonRefCountedObject)
public:
    IInterface* QueryInterface(const InterfaceId& iid) override;

    // IKernDataSet
    void Append() override;
    void Close() override;
    TKernField& FieldByName(const std::string& name) override { return fields_.FieldByName(name); }
    TKernField* FindField(const std::string& name) override { return fields_.FindField(name); }
    void First() override;
    TKernDataSetComponent* GetDataSet() override { return this; }
    bool Eof() override { return eof_; }
    TKernFieldDefs& GetFieldDefs() override { return fieldDefs_; }
    TKernFields& GetFields() override { return fields_; }
    Variant GetFieldValue(const std::string& name) override { return fields_.FieldByName(name).GetValue(); }
    void Next() override;
    void Edit() override;
    void Post() override;
    void SetFieldValue(const std::string& name, const Variant& value) override;

    bool GetActive() const { return active_; }
    TKernADOConnection* GetADOConnection() const { return connection_; }
    void Notification(TKernComponent* freed) override;

protected:
    ~TKernADODataSet() override;
    enum class TState { Browse, Edit, Insert };
    // Binds to an ADO connection; raises EKern with the message otherwise.
    void LinkTo(IKernDataBase* database, const char* message);
    TKernADOConnection& Connection(const char* operation);
    // Takes the rows of a select; a statement without columns leaves the
    // dataset closed.
    void Load(odbc::TOdbcResult result);
    virtual const char* DataSetName() const = 0;
    // Writes the appended or edited row (tables only).
    virtual void WriteRow(bool insert, const std::vector<Variant>& oldValues);

    TKernADOConnection* connection_ = nullptr;
    TKernFieldDefs fieldDefs_;
    TKernFields fields_;

private:
    void LoadRow();
    bool active_ = false;
    bool eof_ = true;
    TState state_ = TState::Browse;
    odbc::TOdbcRows rows_;
    size_t current_ = 0;
    std::vector<Variant> oldValues_;
};

class TKernADOQuery : public TKernADODataSet, public IKernQuery {
    KERN_CLASS(TKernADOQuery, TKernADODataSet)
public:
    TKernADOQuery();
    IInterface* QueryInterface(const InterfaceId& iid) override;

    // Runs the statement; once more after a repaired connection.
    void Open() override;

    // IKernQuery
    std::vector<std::string>& GetSQL() override { return sql_; }
    InterfacePtr<IKernParameter> GetParam(int32_t index) override;
    void ExecSQL() override;
    void Prepare() override { prepared_ = true; }
    void LinkToDatabase(IKernDataBase* database) override;
    // nullptr when the statement has no parameter of that name.
    InterfacePtr<IKernParameter> ParamByName(const std::string& name) override;
    int32_t GetParamCount() override;
    void ReturnToPool() override { ReturnQueryToPool(this); }

    bool GetPrepared() const { return prepared_; }
    int32_t GetCommandTimeout() const { return commandTimeout_; }
    // The parameter slots, for TKernADOParameter.
    odbc::TOdbcParam& Slot(int32_t index);
    const std::string& SlotName(int32_t index);

protected:
    const char* DataSetName() const override { return "TKernADOQuery"; }

private:
    void EnsureParsed();
    odbc::TOdbcResult Run();
    std::vector<std::string> sql_;
    TKernParsedSqlLines parsed_;  // the lines the parameters were taken from
    std::string parsedSql_;
    std::vector<std::string> names_;
    std::vector<int32_t> positions_;
    std::vector<odbc::TOdbcParam> slots_;
    // The statement kept prepared on the connection, made at the first run.
    std::unique_ptr<odbc::TOdbcStatement> statement_;
    bool prepared_ = false;
    int32_t commandTimeout_ = 240;
};

class TKernADOTable : public TKernADODataSet, public IKernTable {
    KERN_CLASS(TKernADOTable, TKernADODataSet)
public:
    IInterface* QueryInterface(const InterfaceId& iid) override;

    // Reads the whole table (no repeat after a lost connection).
    void Open() override;

    // IKernTable
    void AddIndex(const std::string& name, const std::string& fields, uint32_t options,
                  const std::string& descFields) override;
    TKernIndexDefs& GetIndexDefs() override;
    void SetTableName(const std::string& name) override;
    std::string GetTableName() override { return tableName_; }
    void LinkToDatabase(IKernDataBase* database) override;
    // True selects pessimistic locking, false optimistic locking.
    void SetExclusive(bool exclusive) override { pessimistic_ = exclusive; }
    bool GetExclusive() override { return false; }
    void CreateTable() override;
    void DeleteTable() override;
    void ReturnToPool() override { ReturnTableToPool(this); }
    bool GetExists() override;

    bool GetPessimisticLocking() const { return pessimistic_; }
    // Option bits of the index definitions.
    static constexpr uint32_t ixPrimary = 1, ixUnique = 2;

protected:
    const char* DataSetName() const override { return "TKernADOTable"; }
    // Inserts the assigned fields, or updates every field of the row found by
    // the primary key (without one: by all its former values); a row that is
    // no longer there raises.
    void WriteRow(bool insert, const std::vector<Variant>& oldValues) override;

private:
    void CheckTableName(const char* operation) const;
    std::string tableName_;
    bool pessimistic_ = false;
    TKernIndexDefs indexDefs_;
};

// A parameter of an ADO query, by position; reference-counted. IsNull
// answers by the value.
class TKernADOParameter : public TKernParameter {
    KERN_CLASS(TKernADOParameter, TKernParameter)
public:
    TKernADOParameter(TKernADOQuery* query, int32_t index);

    Variant GetValue() override { return query_->Slot(index_).Value; }
    std::string GetName() override { return query_->SlotName(index_); }
    void Clear() override { query_->Slot(index_).Value = Variant::Null(); }
    TFieldType GetDataType() override { return query_->Slot(index_).Kind; }
    void SetDataType(TFieldType kind) override { query_->Slot(index_).Kind = kind; }

protected:
    void Store(const Variant& value, TFieldType kind) override;

private:
    TKernADOQuery* query_;
    int32_t index_;
};

class TKernADOObjectFactory : public TKernDbObjectFactory {
    KERN_CLASS(TKernADOObjectFactory, TKernDbObjectFactory)
public:
    static TKernADOObjectFactory* Instance();

    IKernQuery* CreateQuery() override;
    IKernTable* CreateTable() override;
    IKernDataBase* CreateDatabase(const std::string& name) override;
    // The first in-use connection whose name equals the name exactly.
    IKernDataBase* FindDatabase(const std::string& name) override;
};

// Makes this engine the installed engine; raises EKern "Can't install ADO
// interfaces, another DB-interface is already installed" when another one
// is installed (installing it twice is harmless).
void InstallADOInterfaces();

}  // namespace kalmor
