/*
 * Implements the kernel's database, query, table and parameter interfaces on top of the fb::
 * Firebird classes. A TKernFIBDatabase holds one connection and two transactions, a default one
 * for updates and one for reading; linked data sets borrow them and switch or start them in their
 * open and close hooks. When a guarded call finds the connection lost, the database reconnects and
 * the work is repeated at most once, but not if it belonged to the caller's transaction or may
 * already have been committed. A transaction lost this way is remembered so that a later Commit
 * raises. The factory makes these objects and InstallFIBInterfaces registers it.
 */
#include "persistence/firebird/DbFIBInterfaces.h"

#include <algorithm>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "foundation/xonLoggerU.h"
#include "kerncore/KernExceptions.h"
#include "persistence/db/KernSecret.h"

namespace kalmor {

namespace {
constexpr const char* kLog = "dbfibinterfaces";
}  // namespace

// Decides between reconnecting and passing an error on. Exceptions that are not Firebird errors
// never count as a lost connection.
bool IsLostConnection(const std::exception& e) {
    const auto* fbError = dynamic_cast<const fb::EFbError*>(&e);
    if (!fbError) return false;
    // A killed attachment answers "connection shutdown" once and then the
    // network errors; its connection is as lost as after a network error.
    return fbError->HasErrorCode(fb::fbNetworkError) || fbError->HasErrorCode(fb::fbNetReadError) ||
           fbError->HasErrorCode(fb::fbNetWriteError) || fbError->HasErrorCode(fb::fbConnectionShutdown);
}

// ---------------------------------------------------------------------------
// Connection

TKernFIBDatabase::TKernFIBDatabase(const std::string& databaseName) {
    db_.SetDatabaseName(databaseName);
    db_.SetSQLDialect(1);
    defaultTransaction_.SetDefaultDatabase(&db_);
    // "nowait" makes a lock conflict raise at once instead of waiting for the other transaction;
    // "rec_version" lets reads take the last committed version of a row that another transaction
    // is changing.
    defaultTransaction_.SetParams({"write", "isc_tpb_nowait", "read_committed", "rec_version"});
    readTransaction_.SetDefaultDatabase(&db_);
    readTransaction_.SetParams({"isc_tpb_read", "isc_tpb_nowait", "isc_tpb_rec_version", "isc_tpb_read_committed"});
}

TKernFIBDatabase::~TKernFIBDatabase() { db_.ForceClose(); }

IInterface* TKernFIBDatabase::QueryInterface(const InterfaceId& iid) {
    if (iid == IID_IKernDataBase) return static_cast<IKernDataBase*>(this);
    if (iid == IID_IKernFIBDatabaseFile) return static_cast<IKernFIBDatabaseFile*>(this);
    return TKernNonRefCountedObject::QueryInterface(iid);
}

std::string TKernFIBDatabase::GetDatabaseName() { return db_.GetDatabaseName(); }

// An empty decoder clears the slot together with its user data; ConnectStep then leaves the
// password of db_ as it is.
void TKernFIBDatabase::SetPasswordDecoder(TKernDbCallback decoder, void* userData) {
    decoder_ = decoder ? TKernDbCallbackSlot{std::move(decoder), userData} : TKernDbCallbackSlot{};
}

void TKernFIBDatabase::SetAfterConnect(TKernDbCallback callback, void* userData) {
    afterConnect_ = callback ? TKernDbCallbackSlot{std::move(callback), userData} : TKernDbCallbackSlot{};
}

// Reconnects only after a failed reconnect left the flag set. A database that was closed on
// purpose stays closed, because Close clears the flag.
void TKernFIBDatabase::ResumeLostConnection() {
    if (reconnectPending_ && !db_.GetConnected()) ReconnectDatabase();
}

// Runs operation and, if the connection is lost in it, reconnects. A repeatable operation then
// runs a second time, and an error of that run goes straight to the caller. Otherwise the first
// error is raised again, although the connection is already back. If the reconnect fails, its own
// error is raised instead.
void TKernFIBDatabase::Guarded(const char* where, const std::function<void()>& operation, bool repeatable) {
    ResumeLostConnection();
    try {
        operation();
        return;
    } catch (const std::exception& e) {
        if (!IsLostConnection(e)) throw;
        LogDebug(kLog, std::string("Reconnecting in ") + where + ". error was: " + e.what());
        // Asked before ReconnectDatabase, whose forced close would end the transaction and hide
        // that there was one.
        const bool hadTransaction = defaultTransaction_.GetActive();
        ReconnectDatabase();
        if (hadTransaction) transactionLost_ = true;
        if (!repeatable) throw;
    }
    operation();
}

void TKernFIBDatabase::StartTransaction() {
    Guarded("GuardedStartTransaction", [this] { defaultTransaction_.StartTransaction(); }, true);
    // Reached only when the start succeeded: a fresh transaction replaces the lost one, so Commit
    // must not raise for the old one any more.
    transactionLost_ = false;
}

// After a loss there is no active transaction, and a plain return would let the caller believe the
// work was saved. The error is raised once; the flag is cleared first.
void TKernFIBDatabase::Commit() {
    if (transactionLost_ && !defaultTransaction_.GetActive()) {
        transactionLost_ = false;
        throw EDatabaseError("Commit: the transaction was lost with the database connection; nothing of it was committed");
    }
    defaultTransaction_.Commit();
}

void TKernFIBDatabase::Rollback() {
    if (transactionLost_ && !defaultTransaction_.GetActive()) {
        // The server has already rolled it back with the lost connection.
        transactionLost_ = false;
        return;
    }
    defaultTransaction_.Rollback();
}

bool TKernFIBDatabase::GetInTransaction() { return defaultTransaction_.GetActive(); }

void TKernFIBDatabase::AttachWithCharset(const std::string& charset) {
    db_.SetConnectCharset(charset);
    db_.Open();
}

// Makes one attempt to connect and does nothing, callbacks included, when already connected. The
// database's character set can only be read over a connection, so it attaches with WIN1252 first
// and attaches again if the database uses another set. A WIN1252 database needs one attach, a UTF8
// one needs two.
void TKernFIBDatabase::ConnectStep() {
    if (db_.GetConnected()) return;
    const bool decoded = static_cast<bool>(decoder_);
    if (decoded) {
        std::string plain = decoder_.Callback(decoder_.UserData, storedPassword_);
        db_.SetPassword(plain);
        // db_ has the password now; the local copy is blanked before the attach, which may take
        // long or raise.
        WipeString(plain);
    }
    // Has to run after the last attach, since the second one needs the password too. It runs on
    // failure as well, so the after-connect callback follows each attempt, not just a successful
    // one.
    auto finish = [&] {
        // A decoded password is made again at the next connect; it is not
        // kept in memory.
        if (decoded) db_.WipePassword();
        if (afterConnect_) afterConnect_.Callback(afterConnect_.UserData, storedPassword_);
    };
    try {
        AttachWithCharset("WIN1252");
        std::string charset = text::Trim(db_.GetDatabaseCharset());
        if (charset.empty()) charset = "NONE";
        if (charset != db_.GetConnectCharset()) {
            db_.Close();
            // A character set without a converter here is read through UTF8,
            // which the server converts.
            AttachWithCharset(fb::CanConvertCharset(charset) ? charset : "UTF8");
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TKernFIBDatabase::Open() {
    ConnectStep();
    reconnectPending_ = false;
}

// Forgets a lost transaction and a pending reconnect, so the next use does not reopen the
// connection by itself.
void TKernFIBDatabase::Close() {
    if (db_.GetConnected()) db_.Close();
    transactionLost_ = false;
    reconnectPending_ = false;
}

// Drops the old connection without a normal detach and tries ConnectStep up to five times. When
// all attempts fail, the last error leaves through here and the pending flag stays set for
// ResumeLostConnection.
void TKernFIBDatabase::ReconnectDatabase() {
    LogWarn(kLog, "trying to reconnect firebird database connection");
    db_.ForceClose();
    // Left closed until an attempt succeeds: the next use tries again.
    reconnectPending_ = true;
    ReconnectAttempts([this] { return db_.GetConnected(); }, [this] { ConnectStep(); },
                      [] { LogWarn(kLog, "reconnect failed after 5 tries"); });
    reconnectPending_ = false;
}

// Accepts an empty pattern or "*", both meaning all tables; others raise rather than being
// ignored.
void TKernFIBDatabase::AlltableNames(const std::string& pattern, bool withSystemTables, std::vector<std::string>& list) {
    if (!pattern.empty() && pattern != "*")
        throw Exception(Format("%s.AlltableNames: This call does not allow patterns (\"%s\")", {ClassName(), pattern}));
    list = db_.GetTableNames(withSystemTables);
}

void TKernFIBDatabase::GetFieldNames(const std::string& tableName, std::vector<std::string>& list) {
    list.clear();
    for (const std::string& name : db_.GetFieldNames(tableName)) list.push_back(text::UpperCase(name));
}

void TKernFIBDatabase::SetScreenCursor(bool on) {
    if (on) TScreenCursorManager::Create();
    else TScreenCursorManager::Free();
}

// The query comes linked, which also gives it the database's transactions; a query taken from the
// factory directly must be linked before ExecSQL.
IKernQuery* TKernFIBDatabase::CreateQuery() {
    IKernQuery* q = TKernFIBObjectFactory::Instance()->CreateQuery();
    q->LinkToDatabase(this);
    return q;
}

IKernTable* TKernFIBDatabase::CreateTable() {
    IKernTable* t = TKernFIBObjectFactory::Instance()->CreateTable();
    t->LinkToDatabase(this);
    return t;
}

// ---------------------------------------------------------------------------
// Query

namespace {
// Goes through GetConnection, so the interface passed in need not be the TKernFIBDatabase itself.
// Null or another engine's database gives null.
TKernFIBDatabase* AsFIBDatabase(IKernDataBase* database) {
    return database ? dynamic_cast<TKernFIBDatabase*>(database->GetConnection()) : nullptr;
}
}  // namespace

TKernFIBDataSet::~TKernFIBDataSet() {
    // An exception leaving a destructor would end the program, so a failing close is swallowed.
    try {
        fb::TFbDataSet::Close();
    } catch (...) {
    }
}

IInterface* TKernFIBDataSet::QueryInterface(const InterfaceId& iid) {
    if (iid == IID_IKernDataSet) return static_cast<IKernDataSet*>(this);
    return TKernNonRefCountedObject::QueryInterface(iid);
}

void TKernFIBDataSet::LinkTo(IKernDataBase* database, bool readTransaction) {
    TKernFIBDatabase* fib = AsFIBDatabase(database);
    if (!fib)
        throw Exception(std::string(DataSetName()) + ".LinkToDataBase: The database is not an FIB database: " +
                        (database ? database->GetDatabaseName() : std::string()));
    // Closed while the old transaction is still set: a table that started its transaction commits
    // it in AfterClose through GetTransaction.
    fb::TFbDataSet::Close();
    if (fibDatabase_ && fibDatabase_ != fib) {
        RemoveFreeNotification(fibDatabase_);
        fibDatabase_->RemoveFreeNotification(this);
    }
    fibDatabase_ = fib;
    // Asks the database to report its end, so that Notification can drop the pointers into it.
    fib->TKernComponent::FreeNotification(this);
    SetDatabase(&fib->GetFbDatabase());
    SetTransaction(readTransaction ? &fib->GetReadTransaction() : &fib->GetDefaultTransaction());
    Unlinked();
}

// The transactions live inside the database object, so neither the current nor a remembered one
// may be kept once it is freed.
void TKernFIBDataSet::Notification(TKernComponent* freed) {
    if (freed != fibDatabase_) return;
    fibDatabase_ = nullptr;
    SetTransaction(nullptr);
    Unlinked();
}

void TKernFIBDataSet::ShowBusyCursor() {
    if (hooked_ && TScreenCursorManager::Instance()) TScreenCursorManager::Instance()->Busy();
}

IInterface* TKernFIBQuery::QueryInterface(const InterfaceId& iid) {
    if (iid == IID_IKernQuery) return static_cast<IKernQuery*>(this);
    return TKernFIBDataSet::QueryInterface(iid);
}

// Without this, AfterClose could put back a transaction of the former database.
void TKernFIBQuery::Unlinked() {
    remembered_ = nullptr;
    remembering_ = false;
}

// Picks the transaction for this opening. While the default transaction is active the query
// borrows it and remembers its own, which AfterClose puts back; otherwise its own is started if it
// is not running.
void TKernFIBQuery::BeforeOpen() {
    if (fibDatabase_) {
        fb::TFbTransaction& def = fibDatabase_->GetDefaultTransaction();
        // Reads inside a running update see its uncommitted writes.
        if (def.GetActive() && GetTransaction() != &def) {
            remembered_ = GetTransaction();
            remembering_ = true;
            SetTransaction(&def);
        }
    }
    if (GetTransaction() && !GetTransaction()->GetActive()) GetTransaction()->StartTransaction();
    ShowBusyCursor();
}

void TKernFIBQuery::AfterClose() {
    if (remembering_) {
        SetTransaction(remembered_);
        remembered_ = nullptr;
        remembering_ = false;
    }
}

// The linked case goes through Guarded, which reconnects after a loss; an unlinked query opens
// directly.
void TKernFIBQuery::Open() {
    if (!fibDatabase_) {
        fb::TFbDataSet::Open();
        return;
    }
    // A read of the caller's open transaction is part of that transaction's
    // work and is not repeated on a new connection.
    const bool inTransaction = fibDatabase_->GetDefaultTransaction().GetActive();
    fibDatabase_->Guarded("GuardedOpen", [this] { fb::TFbDataSet::Open(); }, !inTransaction);
}

// Runs the statement once in the default transaction. If the caller has one running, the statement
// joins it and the caller decides its end; if not, one is started and committed here. The query's
// former transaction returns on every way out.
void TKernFIBQuery::ExecuteStep() {
    if (fb::TFbDataSet::GetActive()) fb::TFbDataSet::Close();
    if (!fibDatabase_ || !GetDatabase()) throw Exception("TKernFIBQuery.ExecSQL, no database assigned");
    fb::TFbTransaction& def = fibDatabase_->GetDefaultTransaction();
    fb::TFbTransaction* saved = GetTransaction();
    SetTransaction(&def);
    struct Restore {
        TKernFIBQuery* q;
        fb::TFbTransaction* t;
        ~Restore() { q->SetTransaction(t); }
    } restore{this, saved};
    bool started = false;
    if (!def.GetActive()) {
        def.StartTransaction();
        started = true;
    }
    try {
        fb::TFbDataSet::Open();
    } catch (...) {
        // The failed statement was undone; its own transaction ends.
        if (started && def.GetActive()) {
            try {
                def.Commit();
            } catch (...) {
                // With a broken connection the commit fails too; the transaction is then dropped,
                // so that it does not stay active for the next statement.
                def.Forget(true);
            }
        }
        fb::TFbDataSet::Close();
        throw;
    }
    if (started && def.GetActive()) {
        // Stays true when Commit raises: ExecSQL reads it to tell a loss during the commit from
        // one before it.
        committing_ = true;
        try {
            def.Commit();
        } catch (...) {
            // A refused commit (a table dropped that another connection
            // uses) leaves the statement's own transaction open: it is
            // rolled back, so nothing of it stays and the next statement
            // starts afresh.
            def.Forget(true);
            fb::TFbDataSet::Close();
            throw;
        }
        committing_ = false;
    }
    // Closed before Restore runs, so the result ends in the transaction it was opened in.
    fb::TFbDataSet::Close();
}

// Has its own loss handling instead of Guarded, because whether a repeat is allowed depends on how
// far ExecuteStep got. An UPDATE that adds 1 would add 2 if it were repeated after a commit that
// did reach the server.
void TKernFIBQuery::ExecSQL() {
    if (!fibDatabase_) throw Exception("TKernFIBQuery.ExecSQL, no database assigned");
    fibDatabase_->ResumeLostConnection();
    // Read before the statement runs, as the loss itself may end the transaction.
    const bool inTransaction = fibDatabase_->GetDefaultTransaction().GetActive();
    committing_ = false;
    bool lostInCommit = false;
    try {
        ExecuteStep();
        return;
    } catch (const std::exception& e) {
        if (!IsLostConnection(e)) throw;
        lostInCommit = committing_;
        committing_ = false;
        LogDebug(kLog, std::string("Reconnecting in GuardedExecSQL. error was: ") + e.what());
        fibDatabase_->ReconnectDatabase();
        // Statements of the caller's transaction are not repeated, nor one
        // whose commit may have reached the server before the connection
        // broke.
        if (inTransaction || lostInCommit) {
            if (inTransaction) fibDatabase_->MarkTransactionLost();
            throw;
        }
    }
    // Reached only when the connection broke before the commit of the statement's own transaction
    // began, so the server keeps nothing of the first run. A second loss is not handled again.
    ExecuteStep();
}

void TKernFIBQuery::Prepare() {
    // The server prepares a statement within a transaction, so one is started when the database is
    // connected.
    if (GetTransaction() && !GetTransaction()->GetActive() && GetDatabase() && GetDatabase()->GetConnected())
        GetTransaction()->StartTransaction();
    fb::TFbDataSet::Prepare();
}

InterfacePtr<IKernParameter> TKernFIBQuery::GetParam(int32_t index) {
    if (index < 0 || index >= ParamCount())
        throw Exception(Format("TKernFIBQuery: parameter index out of range (%d)", {index}));
    return InterfacePtr<IKernParameter>(new TFIBParameter(this, index));
}

// An unknown name raises instead of giving an empty pointer, so callers need no test.
InterfacePtr<IKernParameter> TKernFIBQuery::ParamByName(const std::string& name) {
    const int32_t index = ParamIndex(name);
    if (index < 0) throw Exception("TKernFIBQuery: unknown Parameter " + name);
    return InterfacePtr<IKernParameter>(new TFIBParameter(this, index));
}

// ---------------------------------------------------------------------------
// Table

IInterface* TKernFIBTable::QueryInterface(const InterfaceId& iid) {
    if (iid == IID_IKernTable) return static_cast<IKernTable*>(this);
    return TKernFIBDataSet::QueryInterface(iid);
}

// Closes first, since the statement is rebuilt for the new table. The name goes into the text
// unquoted; Open checks it before use.
void TKernFIBTable::SetTableName(const std::string& name) {
    fb::TFbDataSet::Close();
    tableName_ = name;
    SetUpdateTableName(name);
    SelectSQL() = {"SELECT * FROM " + name};
}

void TKernFIBTable::Open() {
    if (!fb::IsPlainIdentifier(tableName_))
        throw Exception(Format("TKernFIBTable.Open: \"%s\" is not a table name", {tableName_}));
    if (fibDatabase_) fibDatabase_->ResumeLostConnection();
    fb::TFbDataSet::Open();
}

// Unlike a query, a table keeps its own transaction and notes whether it started it. Only then do
// AfterPost and AfterClose commit; a transaction already running is left to its owner.
void TKernFIBTable::BeforeOpen() {
    if (GetTransaction() && !GetTransaction()->GetActive()) {
        GetTransaction()->StartTransaction();
        startedTransaction_ = true;
    }
    ShowBusyCursor();
}

void TKernFIBTable::AfterClose() {
    if (startedTransaction_) {
        // Cleared before Commit, so a commit that raises does not leave the mark for the next
        // close.
        startedTransaction_ = false;
        if (GetTransaction() && GetTransaction()->GetActive()) GetTransaction()->Commit();
    }
}

void TKernFIBTable::AfterPost() {
    // Each posted row is committed at once when the table runs its own
    // transaction; inside the caller's transaction the caller commits.
    if (startedTransaction_ && GetTransaction() && GetTransaction()->GetActive()) GetTransaction()->CommitRetaining();
}

void TKernFIBTable::ReturnToPool() {
    // Order matters: the close may commit through the transaction, which is detached only
    // afterwards, so that the pooled table holds no pointer into the database.
    fb::TFbDataSet::Close();
    SetTransaction(nullptr);
    ReturnTableToPool(this);
}

void TKernFIBTable::AddIndex(const std::string&, const std::string&, uint32_t, const std::string&) {
    throw Exception("not implemented: TKernFIBTable.AddIndex");
}
TKernIndexDefs& TKernFIBTable::GetIndexDefs() { throw Exception("not implemented: TKernFIBTable.GetIndexDefs"); }
void TKernFIBTable::SetExclusive(bool) { throw Exception("not implemented: TKernFIBTable.SetExclusive"); }
void TKernFIBTable::CreateTable() { throw Exception("not implemented: TKernFIBTable.CreateTable"); }
void TKernFIBTable::DeleteTable() { throw Exception("not implemented: TKernFIBTable.DeleteTable"); }
bool TKernFIBTable::GetExists() { throw Exception("not implemented: TKernFIBTable.GetExists"); }

// ---------------------------------------------------------------------------
// Parameter

TFIBParameter::TFIBParameter(TKernFIBQuery* query, int32_t index)
    : query_(query), index_(index), name_(query->ParamName(index)) {}

Variant TFIBParameter::GetValue() { return query_->GetParamValue(index_); }

// The kind is noted only after the query accepted the value; if SetParamValue raises, the former
// kind stays.
void TFIBParameter::Store(const Variant& value, TFieldType kind) {
    query_->SetParamValue(index_, value, kind == TFieldType::ftBlob);
    kind_ = kind;
}

void TFIBParameter::Clear() {
    query_->SetParamValue(index_, Variant::Null());
    kind_ = TFieldType::ftUnknown;
}

// ---------------------------------------------------------------------------
// Factory

namespace {
// Holds nothing of its own: kept.
constinit ProcessValue<TKernFIBObjectFactory> fibFactory{"TKernFIBObjectFactory", kKeptOnReset};
}  // namespace

TKernFIBObjectFactory* TKernFIBObjectFactory::Instance() { return &*fibFactory; }

// Whether the query shows the busy cursor is fixed here: one made before the cursor manager exists
// stays without it, even if the manager is created later.
IKernQuery* TKernFIBObjectFactory::CreateQuery() {
    auto* q = new TKernFIBQuery();
    q->SetHooked(TScreenCursorManager::Instance() != nullptr);
    return q;
}

IKernTable* TKernFIBObjectFactory::CreateTable() {
    auto* t = new TKernFIBTable();
    t->SetHooked(TScreenCursorManager::Instance() != nullptr);
    return t;
}

IKernDataBase* TKernFIBObjectFactory::CreateDatabase(const std::string& name) { return new TKernFIBDatabase(name); }

// Answers the first Firebird database in use whose name matches exactly, case included, or null.
// Empty entries and databases of other engines are passed over.
IKernDataBase* TKernFIBObjectFactory::FindDatabase(const std::string& name) {
    for (IKernDataBase* db : DatabasesInUse()) {
        if (!db || !AsFIBDatabase(db)) continue;
        if (db->GetDatabaseName() == name) return db;
    }
    return nullptr;
}

// May be called repeatedly; it raises only when a different factory is installed, as one process
// uses one engine at a time.
void InstallFIBInterfaces() {
    TKernDbObjectFactory* installed = GetInstalledDbObjectFactory();
    if (installed && installed != TKernFIBObjectFactory::Instance())
        throw EKern("Cant install FIB interfaces, another DB-interface is already installed");
    SetInstalledDbObjectFactory(TKernFIBObjectFactory::Instance());
}

}  // namespace kalmor
