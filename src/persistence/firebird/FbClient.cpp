/*
 * Opens and closes Firebird connections and manages what depends on them: transactions, datasets
 * and prepared statements kept for reuse by their SQL text. Datasets and transactions register
 * with their connection, so that it can close them before it detaches and unhook them when it is
 * destroyed. Name, user, password and character set are read when Open attaches, and a transaction
 * starts only on an open connection. Lookups in the system tables run in short transactions of
 * their own. Before main, the program may also start itself again so that the client library finds
 * its root folder in the environment.
 */
#include "persistence/firebird/FbClient.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/Text.h"
#include "persistence/db/KernSecret.h"
#include "persistence/firebird/FbApi.h"

#ifndef KALMOR_FIREBIRD_DEFAULT_ROOT
#define KALMOR_FIREBIRD_DEFAULT_ROOT "/var/lib/kalmor/firebird"
#endif

namespace kalmor::fb {

using namespace api;

bool EFbError::HasErrorCode(int64_t code) const {
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

bool EFbError::GetLockConflict() const {
    // The error carries each engine code of the status vector, so a conflict is recognised even
    // when its code is not the first one.
    return HasErrorCode(fbLockConflict) || HasErrorCode(fbDeadlock) || HasErrorCode(fbUpdateConflict);
}

// ---------------------------------------------------------------------------
// Environment and the client library

namespace {

// The root that $KALMOR_FIREBIRD_ROOT gives, else the installation's.
std::string RootOf(const char* given) { return given && *given ? given : KALMOR_FIREBIRD_DEFAULT_ROOT; }

bool PathExists(const std::string& path) {
    // stat follows links, so a link without a target counts as missing, as does a path that this
    // user may not reach.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The client library learns the root and the lock folder from FIREBIRD and
// FIREBIRD_LOCK only, and a process must not change its environment once a
// thread may read it; libraries start threads of their own before main
// (and the C library takes the environment afresh from the process start
// after the earliest hook a program has). So when the two are to be set,
// the program starts itself again with them, from the executable's
// pre-initialisation list, which runs before any other code of the program
// and its libraries: the new image finds them set and goes on. The entry
// lives in the unit of connections and transactions, so every program that
// uses the client library links it.
const char* FindVariable(char** envp, std::string_view name) {
    // The test for "=" keeps FIREBIRD from matching FIREBIRD_LOCK=... . The result points into the
    // environment itself, and a variable set to nothing gives an empty string, not null.
    for (char** e = envp; e && *e; ++e)
        if (std::string_view(*e).starts_with(name) && (*e)[name.size()] == '=') return *e + name.size() + 1;
    return nullptr;
}

void StartWithFirebirdEnvironment(int, char** argv, char** envp) {
    // This also ends the restart: the new image has FIREBIRD set and returns here, so the program
    // cannot start itself over and over.
    if (FindVariable(envp, "FIREBIRD")) return;
    const std::string root = RootOf(FindVariable(envp, "KALMOR_FIREBIRD_ROOT"));
    // Without a configuration file in the root nothing is changed and the program runs on as it
    // was started.
    if (!PathExists(root + "/firebird.conf")) return;
    std::vector<std::string> added{"FIREBIRD=" + root};
    // A lock folder given from outside is kept; the root's own is added only when it exists.
    if (!FindVariable(envp, "FIREBIRD_LOCK") && PathExists(root + "/lock")) added.push_back("FIREBIRD_LOCK=" + root + "/lock");
    std::vector<char*> environment;
    for (char** e = envp; e && *e; ++e) environment.push_back(*e);
    // The pointers are taken only now that the list is complete, because a later push_back could
    // move the strings and leave the pointers dangling.
    for (std::string& a : added) environment.push_back(a.data());
    // execve finds the end of the list by this null pointer.
    environment.push_back(nullptr);
    ::execve("/proc/self/exe", argv, environment.data());
    // Not started again: the client library's own defaults apply.
}
// Nothing refers to this pointer by name, so "used" keeps it from being dropped. The section is
// run for executables only; a shared library cannot carry it.
[[gnu::used, gnu::section(".preinit_array")]] void (*startWithFirebirdEnvironment)(int, char**, char**) =
    StartWithFirebirdEnvironment;

}  // namespace

std::string DefaultFirebirdRoot() { return RootOf(std::getenv("KALMOR_FIREBIRD_ROOT")); }

TFbDatabaseName SplitDatabaseName(const std::string& name) {
    if (name.rfind("inet://", 0) == 0 || name.rfind("inet4://", 0) == 0 || name.rfind("inet6://", 0) == 0) {
        const size_t start = name.find("://") + 3;
        const size_t slash = name.find('/', start);
        // Without a slash after the host the whole rest is the server and the path stays empty.
        if (slash == std::string::npos) return {name.substr(start), ""};
        return {name.substr(start, slash - start), name.substr(slash + 1)};
    }
    const size_t colon = name.find(':');
    // A leading slash decides for a local path even when a colon follows, as in "/data/a:b.fdb".
    if (colon == std::string::npos || colon == 0 || name[0] == '/') return {"", name};
    // A drive letter ("C:\...") is a local path.
    if (colon == 1 && name.size() > 2 && (name[2] == '\\' || name[2] == '/')) return {"", name};
    return {name.substr(0, colon), name.substr(colon + 1)};
}

// ---------------------------------------------------------------------------
// Transactions

TFbTransaction::TFbTransaction(TFbDatabase* database) { SetDefaultDatabase(database); }

// A transaction still open here is rolled back, never committed; work that should stay needs an
// explicit Commit before.
TFbTransaction::~TFbTransaction() {
    Forget(true);
    if (database_) database_->UnregisterTransaction(this);
}

void TFbTransaction::SetDefaultDatabase(TFbDatabase* database) {
    // Setting the same database again does nothing, even while the transaction is active. A real
    // change is refused then, because the handle belongs to the old attachment.
    if (database == database_) return;
    if (GetActive()) throw EDatabaseError("Cannot change the database of an active transaction");
    if (database_) database_->UnregisterTransaction(this);
    database_ = database;
    if (database_) database_->RegisterTransaction(this);
}

void TFbTransaction::StartTransaction() {
    if (GetActive()) throw EDatabaseError("Transaction is active");
    if (!database_ || !database_->GetConnected()) throw EDatabaseError("Database not connected");
    // The block starts with its version byte, followed by one code for each parameter in the order
    // given.
    std::vector<unsigned char> tpb{isc_tpb_version3};
    for (const auto& p : params_) tpb.push_back(TpbCode(p));
    Status st;
    ITransaction* t = database_->Handle()->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data());
    st.Check();
    // Assigned only after the check, so a failed start leaves the transaction inactive.
    handle_ = t;
}

void TFbTransaction::CheckActive(const char* operation) const {
    if (!GetActive()) throw EDatabaseError(Format("%s: Transaction is not active", {operation}));
}

void TFbTransaction::Commit() {
    CheckActive("Commit");
    Status st;
    handle_->commit(&st);
    st.Check();  // the handle stays when the commit failed: roll back or retry
    // A successful commit has already released the interface, so the pointer is only cleared; a
    // release here would be one too many.
    handle_ = nullptr;
}

void TFbTransaction::CommitRetaining() {
    CheckActive("CommitRetaining");
    Status st;
    // The work so far is committed, but the handle stays and the transaction remains active for
    // further statements.
    handle_->commitRetaining(&st);
    st.Check();
}

void TFbTransaction::Rollback() {
    CheckActive("Rollback");
    Status st;
    handle_->rollback(&st);
    if (st.Failed()) {
        // A failed rollback leaves nothing to keep: the server ends the
        // transaction with the connection.
        Forget(false);
        st.Raise();
    }
    handle_ = nullptr;
}

// Ends the transaction without raising. With rollback false, or when the rollback fails, only the
// local interface is released and the server is not asked. Afterwards the transaction is inactive
// in either case, so a new one can start.
void TFbTransaction::Forget(bool rollback) noexcept {
    if (!handle_) return;
    if (rollback) {
        Status st;
        handle_->rollback(&st);
        if (!st.Failed()) {
            handle_ = nullptr;
            return;
        }
    }
    handle_->release();
    handle_ = nullptr;
}

// ---------------------------------------------------------------------------
// Connections (their text conversion: FbText.cpp)

TFbDatabase::TFbDatabase() = default;

TFbDatabase::~TFbDatabase() {
    // Closing comes first because SetDefaultDatabase raises for an active transaction, and an
    // exception leaving a destructor would end the program.
    ForceClose();
    for (TFbDataSet* ds : std::vector<TFbDataSet*>(datasets_)) ds->SetDatabase(nullptr);
    // The loop runs over a copy, since SetDefaultDatabase(nullptr) unregisters the transaction and
    // so changes transactions_.
    for (TFbTransaction* tr : std::vector<TFbTransaction*>(transactions_)) tr->SetDefaultDatabase(nullptr);
}

void TFbDatabase::SetDatabaseName(const std::string& name) {
    if (GetConnected()) throw EDatabaseError("Cannot change the database name of a connected database");
    name_ = name;
}

void TFbDatabase::RegisterDataSet(TFbDataSet* ds) {
    // A second registration of the same object is ignored, so the closing loops meet it once.
    if (std::find(datasets_.begin(), datasets_.end(), ds) == datasets_.end()) datasets_.push_back(ds);
}
void TFbDatabase::UnregisterDataSet(TFbDataSet* ds) {
    datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), ds), datasets_.end());
}
void TFbDatabase::RegisterTransaction(TFbTransaction* tr) {
    if (std::find(transactions_.begin(), transactions_.end(), tr) == transactions_.end()) transactions_.push_back(tr);
}
void TFbDatabase::UnregisterTransaction(TFbTransaction* tr) {
    transactions_.erase(std::remove(transactions_.begin(), transactions_.end(), tr), transactions_.end());
}

// Gives out a kept statement for exactly this SQL text, or null when there is none. When the first
// lookup fails, the datasets are asked to let go of statements they no longer need, and the list
// is searched once more.
Firebird::IStatement* TFbDatabase::TakeKeptStatement(const std::string& sql) {
    auto found = keptByText_.find(sql);
    if (found == keptByText_.end()) {
        for (TFbDataSet* ds : datasets_) ds->UnprepareEmptied();
        found = keptByText_.find(sql);
    }
    if (found == keptByText_.end()) return nullptr;
    IStatement* statement = found->second->second;
    const auto place = found->second;
    // The statement leaves both containers and now belongs to the caller, so no second dataset can
    // get it. The index entry goes first, as it refers to the list element.
    keptByText_.erase(found);
    kept_.erase(place);
    return statement;
}

namespace {
// The dispatcher's attachment to the database (created first when asked),
// the engine's providers for the name added to the parameters.
IAttachment* AttachThroughDispatcher(const std::string& name, Dpb& dpb, bool create) {
    // Added here so that attaching and creating follow the same rule for the provider.
    dpb.Text(isc_dpb_config, ProvidersFor(name));
    Status st;
    IProvider* dispatcher = Master()->getDispatcher();
    IAttachment* att = create ? dispatcher->createDatabase(&st, name.c_str(), dpb.Length(), dpb.Buffer())
                              : dispatcher->attachDatabase(&st, name.c_str(), dpb.Length(), dpb.Buffer());
    // Released before the check, so that a failed attach does not leak the dispatcher.
    dispatcher->release();
    st.Check();
    return att;
}

// Detaches an attachment made for one step; a failed detach releases it and
// raises.
void DetachOrRaise(IAttachment* att) {
    Status st;
    att->detach(&st);
    if (st.Failed()) {
        att->release();
        st.Raise();
    }
}

void FreeStatement(IStatement* statement) noexcept {
    Status st;
    // A successful free also gives up the interface; only after a failed one must it be released
    // separately.
    statement->free(&st);
    if (st.Failed()) statement->release();
}
}  // namespace

// Takes over the statement whatever happens: it is kept, or freed when the connection is closed,
// the same text is already kept or memory runs out. The caller must not touch it afterwards.
void TFbDatabase::KeepStatement(const std::string& sql, Firebird::IStatement* statement) noexcept {
    if (!statement) return;
    if (!attachment_ || keptByText_.count(sql) > 0) {
        FreeStatement(statement);
        return;
    }
    try {
        kept_.emplace_front(sql, statement);
        try {
            keptByText_.emplace(kept_.front().first, kept_.begin());
        } catch (...) {
            // Without its index entry the list element could not be found again, so it is taken
            // back before the outer handler frees the statement.
            kept_.pop_front();
            throw;
        }
    } catch (...) {
        FreeStatement(statement);
        return;
    }
    // New statements enter at the front, so the back holds the one kept longest, which goes first.
    // Its index entry is erased while the text still exists.
    while (kept_.size() > kKeptStatements) {
        keptByText_.erase(kept_.back().first);
        FreeStatement(kept_.back().second);
        kept_.pop_back();
    }
}

void TFbDatabase::FreeKeptStatements() noexcept {
    keptByText_.clear();
    for (auto& [sql, statement] : kept_) FreeStatement(statement);
    kept_.clear();
}

void TFbDatabase::FreeIdleStatements(TFbDataSet* except) noexcept {
    for (TFbDataSet* ds : datasets_)
        if (ds != except && !ds->GetActive()) ds->Unprepare();
    FreeKeptStatements();
}

void TFbDatabase::WipePassword() noexcept { WipeString(password_); }

void TFbDatabase::Open() {
    if (GetConnected()) return;
    if (name_.empty()) throw EDatabaseError("Database name is missing");
    Dpb dpb;
    // Empty settings are left out of the block rather than sent as empty strings, so the client
    // library applies its own defaults.
    if (!user_.empty()) dpb.Text(isc_dpb_user_name, user_);
    if (!password_.empty()) dpb.Text(isc_dpb_password, password_);
    if (!charset_.empty()) dpb.Text(isc_dpb_lc_ctype, charset_);
    attachment_ = AttachThroughDispatcher(name_, dpb, false);
    try {
        const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_end};
        unsigned char buffer[32] = {};
        Status info;
        attachment_->getInfo(&info, sizeof items, items, sizeof buffer, buffer);
        info.Check();
        // A reply is the item code, two length bytes (low byte first) and the value. Dialect 3
        // arrives as item, 1, 0, 3, so the value sits at index 3.
        if (buffer[0] == isc_info_db_sql_dialect) dialect_ = buffer[3];
        PrepareCodec();
    } catch (...) {
        // The attachment already exists when one of these steps fails; closing it keeps a
        // half-prepared connection from counting as open.
        ForceClose();
        throw;
    }
}

// Takes things down in the order of their dependence: datasets, kept statements, transactions,
// then the attachment they all need. Without ignoreErrors the first dataset that fails to close
// stops the work, and the connection stays open.
void TFbDatabase::DisconnectAll(bool ignoreErrors) {
    for (TFbDataSet* ds : std::vector<TFbDataSet*>(datasets_)) {
        try {
            ds->Close();
        } catch (...) {
            if (!ignoreErrors) throw;
        }
        ds->Unprepare();
    }
    // After the datasets, because their Unprepare may still have added statements to the list.
    FreeKeptStatements();
    // Open transactions are rolled back (a broken connection only drops them).
    for (TFbTransaction* tr : std::vector<TFbTransaction*>(transactions_)) tr->Forget(true);
    if (!attachment_) return;
    Status st;
    attachment_->detach(&st);
    if (st.Failed()) {
        // Even when the error is raised, the attachment is gone and the object counts as closed,
        // so a later Open can attach anew.
        attachment_->release();
        attachment_ = nullptr;
        codec_.reset();
        if (!ignoreErrors) st.Raise();
        return;
    }
    attachment_ = nullptr;
    codec_.reset();
}

void TFbDatabase::Close() { DisconnectAll(false); }

void TFbDatabase::ForceClose() noexcept {
    // Needed although errors are ignored: DisconnectAll guards only the closing of datasets, and
    // an exception out of a noexcept function ends the program.
    try {
        DisconnectAll(true);
    } catch (...) {
    }
}

std::string TFbDatabase::DatabaseInfoString(unsigned char item, int index) {
    if (!GetConnected()) throw EDatabaseError("Database not connected");
    const unsigned char items[] = {item, isc_info_end};
    std::vector<unsigned char> buffer(4096);
    Status st;
    attachment_->getInfo(&st, sizeof items, items, static_cast<unsigned>(buffer.size()), buffer.data());
    st.Check();
    // An answer for another item, such as a truncation mark, gives an empty string, as does an
    // index beyond the strings in the reply.
    if (buffer[0] != item) return {};
    const unsigned len = buffer[1] | (buffer[2] << 8);
    const unsigned char* p = buffer.data() + 3;
    const unsigned char* end = p + len;
    // The first byte counts the strings that follow, each with its length.
    if (p >= end) return {};
    const int count = *p++;
    for (int i = 0; i < count && p < end; ++i) {
        const unsigned l = *p++;
        // The length is cut to what the reply holds. For index 1 in a reply with the lengths 5 and
        // 3, the loop skips 5 bytes, reads the next length and returns those 3 bytes.
        if (i == index) return FromConnection(std::string_view(reinterpret_cast<const char*>(p), std::min<size_t>(l, end - p)));
        p += l;
    }
    return {};
}

namespace {
// Returns the first column of a query, with params bound by position from 0. The transaction is
// its own, so the lookup neither needs nor disturbs one the caller has open; it sees committed
// rows and does not wait for locks.
std::vector<std::string> ReadNames(TFbDatabase* db, const std::string& sql, const std::vector<std::string>& params) {
    TFbTransaction tr(db);
    tr.SetParams({"read", "read_committed", "rec_version", "nowait"});
    tr.StartTransaction();
    std::vector<std::string> names;
    try {
        TFbDataSet ds;
        ds.SetDatabase(db);
        ds.SetTransaction(&tr);
        ds.SelectSQL() = {sql};
        for (size_t i = 0; i < params.size(); ++i) ds.SetParamValue(static_cast<int32_t>(i), params[i]);
        ds.Open();
        // The system tables hold names in fixed-width columns padded with blanks, which are cut
        // off here.
        for (; !ds.Eof(); ds.Next()) names.push_back(text::TrimRight(ds.Fields().Fields(0).AsString()));
        ds.Close();
    } catch (...) {
        // The dataset has left its scope by now, so no cursor is open when the transaction is
        // rolled back and the error goes on.
        tr.Forget(true);
        throw;
    }
    tr.Commit();
    return names;
}
}  // namespace

std::vector<std::string> TFbDatabase::GetUserNames() {
    if (!GetConnected()) throw EDatabaseError("Database not connected");
    const unsigned char items[] = {isc_info_user_names, isc_info_end};
    std::vector<unsigned char> buffer(32768);
    Status st;
    attachment_->getInfo(&st, sizeof items, items, static_cast<unsigned>(buffer.size()), buffer.data());
    st.Check();
    std::vector<std::string> users;
    const unsigned char* p = buffer.data();
    const unsigned char* end = p + buffer.size();
    // Each user comes as an item of its own: code, two length bytes, then a counted name. For
    // "ANNA" the length is 5 and the count byte 4.
    while (p + 3 <= end && *p == isc_info_user_names) {
        const unsigned len = p[1] | (p[2] << 8);
        const unsigned char* q = p + 3;
        if (len > 0 && q + len <= end) {
            // The count is limited to the item's own length, so a wrong count cannot read into the
            // next item.
            const unsigned l = std::min<unsigned>(*q, len - 1);
            users.push_back(std::string(reinterpret_cast<const char*>(q + 1), l));
        }
        p = q + len;
    }
    // With several engine instances (ServerMode SuperClassic, or processes
    // sharing an embedded database) the information item lists the own
    // attachment only; the monitoring tables see all that this user may see.
    std::vector<std::string> monitored = ReadNames(
        this, "select mon$user from mon$attachments where mon$system_flag = 0 or mon$system_flag is null", {});
    // The longer list wins, and with equal lengths the engine's own answer stays. A user with
    // several attachments appears several times, so the size counts attachments, not different
    // users.
    return monitored.size() > users.size() ? monitored : users;
}

// Both read the same reply, whose first string is the file and whose second is the site.
std::string TFbDatabase::GetDBFileName() { return DatabaseInfoString(isc_info_db_id, 0); }
std::string TFbDatabase::GetDBSiteName() { return DatabaseInfoString(isc_info_db_id, 1); }


void TFbDatabase::SetForcedWrites(bool on) {
    if (GetConnected()) throw EDatabaseError("Cannot switch forced writes while connected");
    if (name_.empty()) throw EDatabaseError("Database name is missing");
    Dpb dpb;
    if (!user_.empty()) dpb.Text(isc_dpb_user_name, user_);
    if (!password_.empty()) dpb.Text(isc_dpb_password, password_);
    // The setting is stored in the database file, so attaching once with this parameter and
    // detaching again is enough.
    dpb.Int(isc_dpb_force_write, on ? 1 : 0);
    DetachOrRaise(AttachThroughDispatcher(name_, dpb, false));
}

std::vector<std::string> TFbDatabase::GetTableNames(bool withSystemTables) {
    // Views are in rdb$relations too, but have a view_blr; the condition leaves only tables.
    std::string sql = "select rdb$relation_name from rdb$relations where rdb$view_blr is null";
    // The flag may be null for user tables, so a plain comparison with 0 would miss those.
    if (!withSystemTables) sql += " and (rdb$system_flag = 0 or rdb$system_flag is null)";
    sql += " order by rdb$relation_name";
    return ReadNames(this, sql, {});
}

std::vector<std::string> TFbDatabase::GetFieldNames(const std::string& tableName) {
    // Names of unquoted identifiers are stored upper-cased.
    return ReadNames(this,
                     "select rdb$field_name from rdb$relation_fields where rdb$relation_name = ? "
                     "or rdb$relation_name = upper(?) order by rdb$relation_name desc, rdb$field_position",
                     {tableName, tableName});
}

std::string TFbDatabase::GetDatabaseCharset() {
    auto names = ReadNames(this, "select rdb$character_set_name from rdb$database", {});
    // The name is empty when the database records no default character set.
    return names.empty() ? std::string() : text::Trim(names.front());
}

// Creates the database from dbParams_ and detaches at once; Open must follow to use it. User and
// password come from the USER and PASSWORD entries here, not from the fields that Open sends.
void TFbDatabase::CreateDatabase() {
    if (GetConnected()) throw EDatabaseError("Cannot create a database while connected");
    if (name_.empty()) throw EDatabaseError("Database name is missing");
    Dpb dpb;
    for (const TFbDBParam& p : dbParams_) {
        const std::string key = text::UpperCase(text::Trim(p.Name));
        if (key == "PAGE_SIZE") {
            dpb.Int(isc_dpb_page_size, std::atoi(p.Value.c_str()));
        } else if (key == "USER") {
            dpb.Text(isc_dpb_user_name, p.Value);
        } else if (key == "PASSWORD") {
            dpb.Text(isc_dpb_password, p.Value);
        } else if (key == "DEFAULT CHARACTER SET") {
            dpb.Text(isc_dpb_set_db_charset, p.Value);
        } else {
            // Raised before the library is called, so a misspelt parameter leaves no database with
            // unintended settings behind.
            throw EDatabaseError(Format("Unknown database parameter \"%s\"", {p.Name}));
        }
    }
    // Open overwrites dialect_ with that of the database it attached, so after an earlier
    // connection this is that database's dialect unless it was set again.
    dpb.Int(isc_dpb_sql_dialect, dialect_);
    DetachOrRaise(AttachThroughDispatcher(name_, dpb, true));
}

}  // namespace kalmor::fb
