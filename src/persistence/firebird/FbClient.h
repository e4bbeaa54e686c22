#pragma once
// Our thin data-access layer on the Firebird 3 client library: a connection
// with its connect parameters and database information, transactions with
// their parameter lists, and a dataset that runs any statement, binds
// parameters by position and by name, buffers its rows (bidirectional) and
// writes appended and edited rows back to one table. The Firebird engine
// (DbFIBInterfaces) builds the database interfaces on it.
//
// Text is UTF-8 on our side; the layer converts to and from the character
// set of the connection. The client library's headers stay inside the
// layer's sources (FbApi.h is their shared internal header).
//
// TFbDatabase: connect parameters, database information, table and column
// lists, creation. TFbTransaction: parameter names such as read_committed.
// TFbDataSet: any statement; :name and ? parameters, each distinct name one
// parameter; SetUniDirectional(true) gives a forward-only read that refuses
// First once it moved on; appended and edited rows are written to one table
// by its primary key. A prepared statement is described once; its input
// message is built again only when the kinds of the parameter values change;
// the row count of a run is asked of the server only when GetRowsAffected
// reads it. A statement a dataset gives up stays prepared on its connection
// for the next dataset of the same text (bounded; freed by a DDL statement and
// the connection's end), so pooled queries, which lose their text on return,
// prepare a text once. Parameters always travel as parameters, also the user, password
// and character set of a database that is created (database parameter block,
// no statement text).
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "base/Exception.h"
#include "base/Variant.h"
#include "persistence/db/KernDataFields.h"
#include "persistence/db/KernSqlText.h"

namespace Firebird {
class IAttachment;
class IStatement;
class ITransaction;
}  // namespace Firebird

namespace kalmor::fb {

// Firebird error codes the engine looks at.
inline constexpr int64_t fbNetworkError = 335544721;    // network error
inline constexpr int64_t fbNetReadError = 335544726;    // error reading from the connection
inline constexpr int64_t fbNetWriteError = 335544727;   // error writing to the connection
inline constexpr int64_t fbLockConflict = 335544345;    // lock conflict on no wait transaction
inline constexpr int64_t fbDeadlock = 335544336;        // deadlock
inline constexpr int64_t fbUpdateConflict = 335544451;  // update conflicts with concurrent update
inline constexpr int64_t fbConnectionShutdown = 335544856;

// An error reported by the Firebird client library or server: the formatted
// status text and every error code of the status, the first one being the
// error's code.
class EFbError : public EDatabaseError {
public:
    EFbError(std::string message, std::vector<int64_t> codes, int32_t sqlCode = 0)
        : EDatabaseError(std::move(message)), codes_(std::move(codes)), sqlCode_(sqlCode) {}
    int64_t GetIBErrorCode() const { return codes_.empty() ? 0 : codes_.front(); }
    const std::vector<int64_t>& GetErrorCodes() const { return codes_; }
    bool HasErrorCode(int64_t code) const;
    int32_t GetSQLCode() const { return sqlCode_; }
    // A lock conflict, deadlock or update conflict with a concurrent transaction.
    bool GetLockConflict() const override;

private:
    std::vector<int64_t> codes_;
    int32_t sqlCode_;
};

// The Firebird root and lock folder the program uses. A program that links
// this unit and finds FIREBIRD unset starts itself again with FIREBIRD and
// FIREBIRD_LOCK set to them, before any of its code or of its libraries runs
// (so before any thread exists); nothing changes the environment of a
// running program. A FIREBIRD_LOCK the environment gives is kept. The root
// is $KALMOR_FIREBIRD_ROOT or the installation's root (set up by
// scripts/install-deps.sh), the lock folder its "lock" sub-folder. Nothing
// is set when the root has no firebird.conf.
std::string DefaultFirebirdRoot();

// A database name split into its server part and the path on that server
// ("host:path", "host/port:path", "inet://host/path"; a plain path or an
// alias has no server part).
struct TFbDatabaseName {
    std::string Server;
    std::string Path;
};
TFbDatabaseName SplitDatabaseName(const std::string& name);

// The names that may be written into statement text unquoted.
using kalmor::IsPlainIdentifier;

class TFbDatabase;
class TFbDataSet;

// One transaction. Its parameters are the transaction parameter names such
// as "write", "isc_tpb_nowait", "read_committed", "rec_version" (the
// "isc_tpb_" prefix may be left out).
class TFbTransaction {
public:
    explicit TFbTransaction(TFbDatabase* database = nullptr);
    ~TFbTransaction();
    TFbTransaction(const TFbTransaction&) = delete;
    TFbTransaction& operator=(const TFbTransaction&) = delete;

    void SetDefaultDatabase(TFbDatabase* database);
    TFbDatabase* GetDefaultDatabase() const { return database_; }
    void SetParams(std::vector<std::string> params) { params_ = std::move(params); }
    const std::vector<std::string>& GetParams() const { return params_; }

    // Raises when already active or the database is not connected.
    void StartTransaction();
    // Raise "Transaction is not active" when there is none.
    void Commit();
    void CommitRetaining();
    void Rollback();
    bool GetActive() const { return handle_ != nullptr; }

    Firebird::ITransaction* Handle() const { return handle_; }
    // Drops the handle without a call to the server (the connection is gone
    // or closing); a live transaction is rolled back first, errors ignored.
    void Forget(bool rollback) noexcept;

private:
    void CheckActive(const char* operation) const;
    TFbDatabase* database_ = nullptr;
    std::vector<std::string> params_;
    Firebird::ITransaction* handle_ = nullptr;
};

// The database parameters of a database CreateDatabase makes, by name:
// "PAGE_SIZE", "USER", "PASSWORD", "DEFAULT CHARACTER SET". They travel as
// parameters of the create call, never as statement text.
struct TFbDBParam {
    std::string Name;
    std::string Value;
};

// Whether text can be converted to and from a Firebird character set here.
bool CanConvertCharset(const std::string& charset);

// One connection. Connect parameters: user name, password, character set.
class TFbDatabase {
public:
    TFbDatabase();
    virtual ~TFbDatabase();
    TFbDatabase(const TFbDatabase&) = delete;
    TFbDatabase& operator=(const TFbDatabase&) = delete;

    // Raises while connected.
    void SetDatabaseName(const std::string& name);
    const std::string& GetDatabaseName() const { return name_; }
    void SetUserName(const std::string& name) { user_ = name; }
    const std::string& GetUserName() const { return user_; }
    void SetPassword(const std::string& password) { password_ = password; }
    const std::string& GetPassword() const { return password_; }
    // Overwrites the password's bytes and empties it.
    void WipePassword() noexcept;
    // The connection character set (a Firebird character set name).
    void SetConnectCharset(const std::string& charset) { charset_ = charset; }
    const std::string& GetConnectCharset() const { return charset_; }
    std::vector<TFbDBParam>& DBParams() { return dbParams_; }
    // The SQL dialect of a database CreateDatabase makes (default 3); after
    // connecting, the dialect of the database.
    void SetSQLDialect(int32_t dialect) { dialect_ = dialect; }
    int32_t GetSQLDialect() const { return dialect_; }

    void Open();
    // Ends open datasets and transactions (rolled back) and disconnects.
    void Close();
    // Like Close, but ignores every error (the connection may be gone).
    void ForceClose() noexcept;
    bool GetConnected() const { return attachment_ != nullptr; }

    // Database information of the connected database.
    std::vector<std::string> GetUserNames();
    std::string GetDBFileName();
    std::string GetDBSiteName();
    // Table names (views excluded), sorted; with system tables or without.
    std::vector<std::string> GetTableNames(bool withSystemTables);
    // The table's column names in column order.
    std::vector<std::string> GetFieldNames(const std::string& tableName);
    // The database's default character set.
    std::string GetDatabaseCharset();

    // Creates the database file of the database name with the database
    // parameters in the SQL dialect, then disconnects. Raises while connected.
    void CreateDatabase();
    // Switches the forced writes of the database (every page written to the
    // disk before the engine goes on) by an attachment of its own with the
    // user and password. Raises while connected.
    void SetForcedWrites(bool on);

    // UTF-8 to the connection character set and back; raise EDatabaseError
    // for text the character set cannot hold.
    std::string ToConnection(std::string_view utf8) const;
    std::string FromConnection(std::string_view bytes) const;
    int32_t GetConnectionCharsetId() const { return charsetId_; }
    // Bytes per character of a character set id (1 when unknown).
    static int32_t BytesPerCharacter(int32_t charsetId);

    Firebird::IAttachment* Handle() const { return attachment_; }
    // Datasets and transactions bound to this connection learn of a close.
    void RegisterDataSet(TFbDataSet* ds);
    void UnregisterDataSet(TFbDataSet* ds);
    void RegisterTransaction(TFbTransaction* tr);
    void UnregisterTransaction(TFbTransaction* tr);

    // Prepared statements that datasets gave up (their text changed, they
    // went back to a pool or were freed) stay prepared on the connection, by
    // their text, for the next dataset that prepares the same text: at most
    // kKeptStatements, the least recently kept one freed first. They are freed
    // when the connection closes and before a DDL statement runs on it (with
    // the statements of its closed datasets).
    static constexpr size_t kKeptStatements = 64;
    // The kept statement of the text, taken out of the keep (after the
    // emptied datasets gave theirs); nullptr when none.
    Firebird::IStatement* TakeKeptStatement(const std::string& sql);
    // Keeps the statement (closed cursor) under its text; frees it when the
    // text is kept already or the connection is gone.
    void KeepStatement(const std::string& sql, Firebird::IStatement* statement) noexcept;
    void FreeKeptStatements() noexcept;
    // Before a change of metadata: the closed datasets other than `except`
    // give up their prepared statements, and every kept one is freed.
    void FreeIdleStatements(TFbDataSet* except) noexcept;
    size_t KeptStatementCount() const { return kept_.size(); }

private:
    void DisconnectAll(bool ignoreErrors);
    std::string DatabaseInfoString(unsigned char item, int index);
    void PrepareCodec();
    std::string name_;
    std::string user_;
    std::string password_;
    std::string charset_;
    std::vector<TFbDBParam> dbParams_;
    int32_t dialect_ = 3;
    int32_t charsetId_ = 0;
    Firebird::IAttachment* attachment_ = nullptr;
    std::vector<TFbDataSet*> datasets_;
    std::vector<TFbTransaction*> transactions_;
    // Most recently kept first.
    std::list<std::pair<std::string, Firebird::IStatement*>> kept_;
    std::unordered_map<std::string_view, std::list<std::pair<std::string, Firebird::IStatement*>>::iterator> keptByText_;
    struct Codec;
    std::shared_ptr<Codec> codec_;
};

// A dataset over any statement. A statement without result columns runs at
// Open and leaves the dataset closed; a select buffers its rows as they are
// fetched.
class TFbDataSet : public TKernDataSetComponent {
public:
    TFbDataSet();
    ~TFbDataSet() override;

    enum class TState { Inactive, Browse, Edit, Insert };

    void SetDatabase(TFbDatabase* database);
    TFbDatabase* GetDatabase() const { return database_; }
    void SetTransaction(TFbTransaction* transaction) { transaction_ = transaction; }
    TFbTransaction* GetTransaction() const { return transaction_; }
    // The statement text, one line per entry. The lines are handed out for
    // a change: the next parameter access or run compares them with the
    // text its parameters were taken from (a change parses the parameters
    // anew and releases the prepared statement); until the lines are asked
    // for again, parameter accesses do not look at them. A change is made
    // through this call, not through a reference kept past a parameter
    // access.
    std::vector<std::string>& SelectSQL() {
        sqlHandedOut_ = true;
        return sql_;
    }

    void Prepare();
    bool GetPrepared() const;
    // Statements prepared in the process, by every dataset and thread
    // (diagnostics: how often a text reached the server to be prepared).
    static int64_t PreparedCount();
    // Statements the server ran for a dataset (a cursor opened or a
    // statement executed, whether its statement was prepared anew or kept),
    // by every dataset and thread; a run the server refused is not counted
    // (diagnostics: how often the program went to the database).
    static int64_t ExecutedCount();
    // Releases the prepared statement (the connection closes or the text changed).
    void Unprepare() noexcept;
    // A closed dataset whose text was emptied (a query back in its pool)
    // gives its prepared statement to the connection's keep.
    void UnprepareEmptied() noexcept;

    // Parameters: ":name" markers (one parameter per distinct name, compared
    // without regard to case) and "?" markers, in order of first appearance.
    int32_t ParamCount();
    std::string ParamName(int32_t index);
    int32_t ParamIndex(const std::string& name);  // -1 when absent
    Variant GetParamValue(int32_t index);
    // binary: the text is bytes (blob contents) and is not converted.
    void SetParamValue(int32_t index, const Variant& value, bool binary = false);

    void Open();
    void Close() override;
    bool GetActive() const { return state_ != TState::Inactive; }
    TState GetState() const { return state_; }
    void First();
    void Next();
    bool Eof() const { return eof_; }
    // Rows affected by the last statement run (inserts, updates, deletes);
    // asked of the server when it is first read.
    int64_t GetRowsAffected() const;

    // A forward-only read keeps only the current row: Next replaces it, and
    // First is refused once the read went past the first row. Takes effect
    // at the next Open. Default off (the rows are kept, First goes back).
    void SetUniDirectional(bool on) { uniDirectional_ = on; }
    bool GetUniDirectional() const { return uniDirectional_; }

    TKernFieldDefs& FieldDefs() { return fieldDefs_; }
    TKernFields& Fields() { return fields_; }

    // Writing rows back: the table the appended and edited rows go to.
    void SetUpdateTableName(const std::string& name) { updateTable_ = name; }
    const std::string& GetUpdateTableName() const { return updateTable_; }
    void Append();
    void Edit();
    // Inserts the appended row (its assigned fields) or updates the edited
    // row (all fields, found by the table's primary key).
    void Post();
    void Cancel();

    // Scale-0 BIGINT columns become large integers (else BCD). Default on.
    void SetLargeIntegerFields(bool on) { largeInt_ = on; }

protected:
    virtual void BeforeOpen() {}
    virtual void AfterClose() {}
    virtual void AfterPost() {}
    // Whether rows may be appended and edited.
    virtual bool CanModify() const { return false; }
    virtual const char* DataSetName() const { return "TFbDataSet"; }

private:
    struct Impl;
    void OpenStatement();
    void RunStatement();
    void CheckModifiable(const char* operation) const;
    void EnsureParsed();
    void LoadRow(size_t row);
    bool FetchOne();
    // Keeps the row of the output message (in its compact encoding; a
    // forward-only read keeps the message itself).
    void DecodeRow(std::vector<uint64_t>& message);
    // The value of a cell: of a kept row (moves p past it), of the current
    // message, and of the value's bytes as the message holds them (texts
    // and blob contents without their length).
    Variant DecodeCell(size_t column, const unsigned char*& p) const;
    Variant MessageCell(size_t column) const;
    Variant CellValue(size_t column, const unsigned char* v, size_t length) const;
    std::vector<Variant> RowValues(size_t row) const;
    std::vector<std::string> PrimaryKey();
    void ResolveRowsAffected() const noexcept;

    TFbDatabase* database_ = nullptr;
    TFbTransaction* transaction_ = nullptr;
    std::vector<std::string> sql_;
    bool sqlHandedOut_ = true;  // the lines may have changed since they were parsed
    std::string updateTable_;
    TState state_ = TState::Inactive;
    bool eof_ = true;
    bool largeInt_ = true;
    bool uniDirectional_ = false;
    mutable int64_t rowsAffected_ = 0;
    TKernFieldDefs fieldDefs_;
    TKernFields fields_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kalmor::fb
