#pragma once
// The Firebird engine behind the database interfaces: the connection
// TKernFIBDatabase with its read-write default transaction and its read-only
// read transaction, the query TKernFIBQuery, the table TKernFIBTable, the
// parameter TFIBParameter and the factory TKernFIBObjectFactory (datasets
// made while the busy-cursor manager exists show the busy cursor); reconnection
// after a lost network connection; and the file operations of a Firebird
// database (IKernFIBDatabaseFile).
//
// Log lines go to the logger "kalmor.dbfibinterfaces".
//
// No engine is installed at start; every acquire then raises the installation message. The
// database manager installs the engine; tests call InstallFIBInterfaces()
// (persistence/firebird/DbFIBInterfaces.h). The process-state reset frees every pooled object and
// empties the engine slot.
//
// TKernFIBDatabase has a read-write default transaction (explicit transactions and all statements)
// and a read-only read transaction (queries read in it; it stays open). A query opened while the
// default transaction runs reads in it and so sees the uncommitted rows. ExecSQL outside a
// transaction starts and commits its own; a refused commit (a table dropped that another
// connection uses) rolls it back and reaches the caller, so no transaction stays open.
//
// Character sets: a connection first attaches with WIN1252, reads the database's default character
// set and, when it differs, attaches again with that one (a set without a converter on this system
// is read through UTF8). The layer converts our UTF-8 text to and from the connection's set
// (iconv); text the set cannot hold raises an error instead of being stored as "?". New databases
// get dialect 1, page size 8192 and WIN1252 (the schema's string columns and indexes are sized for
// a one-byte set); UTF8 databases are opened and written correctly.
//
// Reconnection: a lost connection (network error, read or write error, or "connection shutdown"
// of a killed attachment) is repaired with at most 5 connect attempts, 50 ms before the second
// and doubling up to 400 ms (ReconnectPause; log "kalmor.dbfibinterfaces": "trying to reconnect
// firebird database connection", "reconnect failed after 5 tries") and the operation runs once
// more, unless it was work of an open transaction or a commit that may have reached the server:
// then the transaction fails as a whole (Rollback afterwards ends it quietly, Commit raises) and
// the caller gets the error. A connection that a failed round left closed starts a new round at
// its next use (transaction, query, statement, table), so a server that returns is used again
// without the program reopening it.
//
// Lock conflicts (lock conflict, deadlock, update conflict: EDatabaseError::GetLockConflict) are
// raised at once and unchanged, like every other error but a lost connection; a caller that may
// wait for a lock asks for it with RetryOnLockConflict(attempts, pause, work) (persistence/db):
// the id block of the mappers and the id generator (10 attempts 100 ms apart), the upgrade
// lock's write (the same); the number generator keeps its own five attempts.
//
// Connections are found by their full database name (server and path) only.
//
// Embedded and server: see the README (section Firebird). Our own Firebird root
// (/var/lib/kalmor/firebird, set up by scripts/install-deps.sh through scripts/firebird-root.sh)
// carries firebird.conf with ServerMode = SuperClassic (several processes share one embedded
// database) and Providers = Remote, Engine12; in addition every attachment names its provider
// (Engine12 for a plain path, Remote for a name with a server part), so a plain path never
// silently goes through a server that holds the file. The character-set module is copied into
// the root (the engine does not load it through a symbolic link). A program of the Firebird
// layer that finds FIREBIRD unset starts itself again with FIREBIRD/FIREBIRD_LOCK set to that
// root, before any of its code runs (a running program never changes its environment: libraries
// start threads before main).
//
// Tests: embedded tests use that root; a test that kills and restarts a server starts one of its
// own (fbtest::OwnServer: a root made by scripts/firebird-root.sh, a free loopback port);
// scripts/test.sh starts a server of the tests' own (/usr/sbin/firebird on its own root:
// loopback, a free port, its own lock folder and security database with a random SYSDBA password
// holding a quote) and stops it by its pid; the server tests read KALMOR_TEST_FB_SERVER and
// KALMOR_TEST_FB_PASSWORD and are skipped without them. kalmor_fb_testclient is the second
// process of the multi-process tests; a loopback relay in the tests breaks connections and takes
// the server away.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kerncore/KernInterfaced.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/db/KernParameter.h"
#include "persistence/db/KernScreenCursor.h"
#include "persistence/firebird/FbClient.h"

namespace kalmor {

inline const InterfaceId IID_IKernFIBDatabaseFile = "{8F892F8C-1D9B-477B-934E-8AB22A38F4DE}";

// Operations on the database file of a Firebird connection. A sibling file
// is the file in the folder of the database file with another base name and
// the database file's extension.
class IKernFIBDatabaseFile : public virtual IInterface {
public:
    // Creates the database file: page size 8192, SQL dialect 1 (the
    // program's databases; dialect 3 for a file of its own whose
    // NUMERIC(18,4) must keep every digit: dialect 1 keeps it as a double),
    // default character set WIN1252.
    virtual void CreateDatabase(int32_t sqlDialect = 1) = 0;
    // Deletes the sibling file (empty base name: the database file itself);
    // a missing file is no error.
    virtual void DeleteDatabase(const std::string& baseName) = 0;
    // False for an empty base name.
    virtual bool DatabaseFileExists(const std::string& baseName) = 0;
    // True when more than one user is attached.
    virtual bool IsInUse() = 0;
    // Copies the database file to a sibling file; never overwrites.
    virtual void CopyDatabaseTo(const std::string& baseName) = 0;
    virtual std::string GetDatabaseBaseName() = 0;
    virtual void SetDatabaseBaseName(const std::string& baseName) = 0;
    // Raises the translated "Kein Schreibzugriff ..." when the database
    // folder is not writable; nothing when the folder does not exist.
    virtual void CheckWriteAccess() = 0;
    // Switches the forced writes of the closed database. Switched on, what
    // the file of a database of this computer holds is on the disk before
    // the call returns.
    virtual void SetForcedWrites(bool on) = 0;
};

// True for the errors of a lost connection: network error, error reading
// from and writing to the connection, and connection shutdown (a killed
// attachment).
bool IsLostConnection(const std::exception& e);

class TKernFIBQuery;
class TKernFIBTable;

class TKernFIBDatabase : public TKernConnectionComponent,
                         public TKernNonRefCountedObject,
                         public IKernDataBase,
                         public IKernFIBDatabaseFile {
    KERN_CLASS(TKernFIBDatabase, TKernNonRefCountedObject)
public:
    explicit TKernFIBDatabase(const std::string& databaseName = {});
    ~TKernFIBDatabase() override;

    IInterface* QueryInterface(const InterfaceId& iid) override;

    // IKernDataBase
    std::string GetDatabaseName() override;
    TKernServerKind GetServerKind() override { return TKernServerKind::Firebird; }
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
    bool GetInTransaction() override;
    bool GetIsSqlDatabase() override { return true; }
    void AlltableNames(const std::string& pattern, bool withSystemTables, std::vector<std::string>& list) override;
    void GetFieldNames(const std::string& tableName, std::vector<std::string>& list) override;
    void SetLoginPrompt(bool prompt) override { loginPrompt_ = prompt; }
    bool GetLoginPrompt() override { return loginPrompt_; }
    void SetStayConnected(bool) override {}
    bool GetStayConnected() override { return true; }
    bool GetConnected() override { return db_.GetConnected(); }
    void ReturnToPool() override { ReturnDatabaseToPool(this); }
    void SetUserName(const std::string& name) override { db_.SetUserName(name); }
    void SetPassword(const std::string& password) override { db_.SetPassword(password); }
    void SetStoredPassword(const std::string& stored) override { storedPassword_ = stored; }
    bool GetScreenCursor() override { return TScreenCursorManager::Instance() != nullptr; }
    void SetScreenCursor(bool on) override;
    IKernQuery* CreateQuery() override;
    IKernTable* CreateTable() override;

    // IKernFIBDatabaseFile
    void CreateDatabase(int32_t sqlDialect = 1) override;
    void DeleteDatabase(const std::string& baseName) override;
    bool DatabaseFileExists(const std::string& baseName) override;
    bool IsInUse() override;
    void CopyDatabaseTo(const std::string& baseName) override;
    std::string GetDatabaseBaseName() override;
    void SetDatabaseBaseName(const std::string& baseName) override;
    void CheckWriteAccess() override;
    void SetForcedWrites(bool on) override;

    // The Firebird side.
    fb::TFbDatabase& GetFbDatabase() { return db_; }
    fb::TFbTransaction& GetDefaultTransaction() { return defaultTransaction_; }
    fb::TFbTransaction& GetReadTransaction() { return readTransaction_; }
    void SetDatabaseName(const std::string& name) { db_.SetDatabaseName(name); }

    // Disconnects (errors ignored) and connects again, at most 5 attempts
    // with a growing pause between them (ReconnectPause); after the fifth
    // failure logs "reconnect failed after 5 tries" and raises the last
    // error. The connection then stays closed, and its next use (a
    // transaction, a query, a statement, a table) starts a new round.
    void ReconnectDatabase();
    // That new round, when a failed reconnect left the connection closed.
    void ResumeLostConnection();
    // Runs an operation of this connection; on a lost connection logs
    // "Reconnecting in <where>. error was: ...", reconnects and runs it once
    // more. Work of an open transaction is never repeated: when the lost
    // connection took the running transaction with it, the connection is
    // repaired and the error reaches the caller, so nothing of the
    // transaction is committed.
    void Guarded(const char* where, const std::function<void()>& operation, bool repeatable);
    // True when the default transaction was lost with the connection and the
    // caller has not yet ended it with Rollback.
    bool GetTransactionLost() const { return transactionLost_; }
    void MarkTransactionLost() { transactionLost_ = true; }

private:
    void ConnectStep();
    void AttachWithCharset(const std::string& charset);
    std::string LocalPath();
    std::string SiblingPath(const std::string& baseName);

    fb::TFbDatabase db_;
    fb::TFbTransaction defaultTransaction_;
    fb::TFbTransaction readTransaction_;
    TKernDbCallbackSlot decoder_;
    TKernDbCallbackSlot afterConnect_;
    std::string storedPassword_;
    bool loginPrompt_ = false;
    bool transactionLost_ = false;
    bool reconnectPending_ = false;
};

// What Firebird queries and tables share: the dataset operations on our
// Firebird dataset, the link to a Firebird connection and the busy cursor.
class TKernFIBDataSet : public fb::TFbDataSet, public TKernNonRefCountedObject, public virtual IKernDataSet {
    KERN_CLASS(TKernFIBDataSet, TKernNonRefCountedObject)
public:
    IInterface* QueryInterface(const InterfaceId& iid) override;

    // IKernDataSet
    void Append() override { fb::TFbDataSet::Append(); }
    void Close() override { fb::TFbDataSet::Close(); }
    TKernField& FieldByName(const std::string& name) override { return Fields().FieldByName(name); }
    TKernField* FindField(const std::string& name) override { return Fields().FindField(name); }
    void First() override { fb::TFbDataSet::First(); }
    TKernDataSetComponent* GetDataSet() override { return this; }
    bool Eof() override { return fb::TFbDataSet::Eof(); }
    TKernFieldDefs& GetFieldDefs() override { return FieldDefs(); }
    TKernFields& GetFields() override { return Fields(); }
    Variant GetFieldValue(const std::string& name) override { return Fields().FieldByName(name).GetValue(); }
    void Next() override { fb::TFbDataSet::Next(); }
    void Open() override { fb::TFbDataSet::Open(); }
    void Edit() override { fb::TFbDataSet::Edit(); }
    void Post() override { fb::TFbDataSet::Post(); }
    void SetFieldValue(const std::string& name, const Variant& value) override {
        Fields().FieldByName(name).SetValue(value);
    }

    TKernFIBDatabase* GetFIBDatabase() const { return fibDatabase_; }
    // Whether opens show the busy cursor (datasets made while the busy-cursor
    // manager exists).
    void SetHooked(bool hooked) { hooked_ = hooked; }
    void Notification(TKernComponent* freed) override;

protected:
    ~TKernFIBDataSet() override;
    // Binds to the connection and selects its read or its default transaction;
    // "<class>.LinkToDataBase: The database is not an FIB database: <name>"
    // for any other connection.
    void LinkTo(IKernDataBase* database, bool readTransaction);
    void ShowBusyCursor();
    virtual void Unlinked() {}

    TKernFIBDatabase* fibDatabase_ = nullptr;

private:
    bool hooked_ = false;
};

class TKernFIBQuery : public TKernFIBDataSet, public IKernQuery {
    KERN_CLASS(TKernFIBQuery, TKernFIBDataSet)
public:
    IInterface* QueryInterface(const InterfaceId& iid) override;

    // GuardedOpen.
    void Open() override;

    // IKernQuery
    std::vector<std::string>& GetSQL() override { return SelectSQL(); }
    InterfacePtr<IKernParameter> GetParam(int32_t index) override;
    // GuardedExecSQL.
    void ExecSQL() override;
    void Prepare() override;
    void LinkToDatabase(IKernDataBase* database) override { LinkTo(database, true); }
    InterfacePtr<IKernParameter> ParamByName(const std::string& name) override;
    int32_t GetParamCount() override { return ParamCount(); }
    void ReturnToPool() override { ReturnQueryToPool(this); }

protected:
    void BeforeOpen() override;
    void AfterClose() override;
    void Unlinked() override;
    const char* DataSetName() const override { return "TKernFIBQuery"; }

private:
    void ExecuteStep();
    fb::TFbTransaction* remembered_ = nullptr;
    bool remembering_ = false;
    bool committing_ = false;
};

class TKernFIBTable : public TKernFIBDataSet, public IKernTable {
    KERN_CLASS(TKernFIBTable, TKernFIBDataSet)
public:
    IInterface* QueryInterface(const InterfaceId& iid) override;

    void Open() override;

    // IKernTable
    void AddIndex(const std::string& name, const std::string& fields, uint32_t options,
                  const std::string& descFields) override;
    TKernIndexDefs& GetIndexDefs() override;
    void SetTableName(const std::string& name) override;
    std::string GetTableName() override { return tableName_; }
    void LinkToDatabase(IKernDataBase* database) override { LinkTo(database, false); }
    void SetExclusive(bool exclusive) override;
    bool GetExclusive() override { return false; }
    void CreateTable() override;
    void DeleteTable() override;
    void ReturnToPool() override;
    bool GetExists() override;

protected:
    void BeforeOpen() override;
    void AfterClose() override;
    void AfterPost() override;
    bool CanModify() const override { return true; }
    const char* DataSetName() const override { return "TKernFIBTable"; }

private:
    std::string tableName_;
    bool startedTransaction_ = false;
};

// A parameter of a Firebird query, by position; reference-counted.
class TFIBParameter : public TKernParameter {
    KERN_CLASS(TFIBParameter, TKernParameter)
public:
    TFIBParameter(TKernFIBQuery* query, int32_t index);

    Variant GetValue() override;
    std::string GetName() override { return name_; }
    void Clear() override;
    TFieldType GetDataType() override { return kind_; }
    void SetDataType(TFieldType kind) override { kind_ = kind; }

protected:
    void Store(const Variant& value, TFieldType kind) override;

private:
    TKernFIBQuery* query_;
    int32_t index_;
    std::string name_;
    TFieldType kind_ = TFieldType::ftUnknown;
};

class TKernFIBObjectFactory : public TKernDbObjectFactory {
    KERN_CLASS(TKernFIBObjectFactory, TKernDbObjectFactory)
public:
    static TKernFIBObjectFactory* Instance();

    IKernQuery* CreateQuery() override;
    IKernTable* CreateTable() override;
    IKernDataBase* CreateDatabase(const std::string& name) override;
    // The first in-use Firebird connection whose database name (server and
    // path) equals the name; never a connection to another file of the same
    // base name.
    IKernDataBase* FindDatabase(const std::string& name) override;
};

// Makes the Firebird engine the installed engine; raises when another engine
// is installed (installing it twice is harmless).
void InstallFIBInterfaces();

}  // namespace kalmor
