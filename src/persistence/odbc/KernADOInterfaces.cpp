/*
 * Connections, queries and tables of the database interfaces, carried out over ODBC. A dataset is
 * first linked to a connection; its statements then go through the connection's Run, which can
 * reconnect after a lost connection, and Load keeps the whole result in memory, where the dataset
 * moves and edits. Post sends a changed row to the database before it changes the rows in memory.
 * The connection's flags for an open transaction, for work done in it, for its loss and for a
 * pending reconnect decide together whether a statement may be repeated. ADO style connection
 * strings are parsed and rewritten for ODBC on each connect, without their passwords.
 */
#include "persistence/odbc/KernADOInterfaces.h"

#include <algorithm>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "foundation/xonLoggerU.h"
#include "kerncore/KernExceptions.h"
#include "persistence/db/KernSqlText.h"

namespace kalmor {

namespace {
constexpr const char* kLog = "ado";
}  // namespace

// Only an ODBC error that carries the lost mark counts; every other exception type gives false.
// StartTransaction, Rollback and Run reconnect on this answer alone and pass other errors on.
bool IsLostAdoConnection(const std::exception& e) {
    const auto* error = dynamic_cast<const odbc::EOdbcError*>(&e);
    return error && error->GetConnectionLost();
}

// ---------------------------------------------------------------------------
// Connection strings

namespace {

struct KeyValue {
    std::string Key, Value;
};

// The parts of a connection string: "key=value" parts separated by ";"; a
// value may be enclosed in double or single quotes, a doubled quote standing
// for itself. A part without "=", with an invalid key, with an unclosed quote
// or with text behind its closing quote is dropped whole, so that nothing of
// it can reach another part.
std::vector<KeyValue> SplitConnectionString(const std::string& s) {
    std::vector<KeyValue> pairs;
    size_t i = 0;
    // Moves i behind the next ";" at or after the given position. For a quoted value the position
    // lies behind the closing quote, so a ";" inside the quotes does not end the part.
    auto skipPart = [&](size_t from) {
        const size_t semi = s.find(';', from);
        i = semi == std::string::npos ? s.size() : semi + 1;
    };
    while (i < s.size()) {
        // Whichever of "=" and ";" comes first decides: in "abc;User ID=x" the ";" is found first,
        // so "abc" is dropped and the scan goes on at "User ID". Further "=" signs belong to the
        // value: "a=b=c" gives key "a" with value "b=c".
        const size_t end = s.find_first_of("=;", i);
        if (end == std::string::npos || s[end] == ';') {
            skipPart(i);
            continue;
        }
        KeyValue kv{text::Trim(s.substr(i, end - i)), {}};
        size_t j = end + 1;
        while (j < s.size() && static_cast<unsigned char>(s[j]) <= ' ') ++j;
        // An invalid key does not end the part here. Its value is still read to the end, so that a
        // ";" inside its quotes cannot start a new part.
        bool valid = IsAdoConnectionKey(kv.Key);
        if (j < s.size() && (s[j] == '"' || s[j] == '\'')) {
            const char q = s[j];
            bool closed = false;
            for (++j; j < s.size(); ++j) {
                if (s[j] != q) {
                    kv.Value += s[j];
                } else if (j + 1 < s.size() && s[j + 1] == q) {
                    // A doubled quote adds one quote and the value goes on: "a""b" in double
                    // quotes is read as a"b.
                    kv.Value += q;
                    ++j;
                } else {
                    closed = true;
                    ++j;
                    break;
                }
            }
            if (!closed) break;  // the rest of the text is inside the quote
            while (j < s.size() && static_cast<unsigned char>(s[j]) <= ' ') ++j;
            if (j < s.size() && s[j] != ';') valid = false;
            skipPart(j);
        } else {
            const size_t semi = s.find(';', j);
            kv.Value = text::Trim(s.substr(j, (semi == std::string::npos ? s.size() : semi) - j));
            skipPart(j);
        }
        if (valid) pairs.push_back(std::move(kv));
    }
    return pairs;
}

// Encloses a value in braces when it holds a character with a meaning in ODBC connection strings,
// and doubles each closing brace: a;b}c becomes {a;b}}c}. Other values pass unchanged.
std::string OdbcValue(const std::string& v) {
    if (v.find_first_of(";{}") == std::string::npos) return v;
    std::string out = "{";
    for (char c : v) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

}  // namespace

// Accepts printable ASCII without the listed punctuation. Blanks are allowed inside but not at the
// ends, so "Data Source" passes while an empty key or one with a leading blank does not.
bool IsAdoConnectionKey(std::string_view key) {
    if (key.empty() || key.front() == ' ' || key.back() == ' ') return false;
    for (const char c : key) {
        const auto u = static_cast<unsigned char>(c);
        if (u < ' ' || u > '~' || std::string_view("[]{}(),;?*=!@\"'").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

// The two password words match anywhere in the key and in either case, so "Database Password"
// counts as well; SAVEFILE must be the whole key.
bool IsAdoPasswordKey(std::string_view key) {
    const std::string upper = text::UpperCase(key);
    return upper.find("PWD") != std::string::npos || upper.find("PASSWORD") != std::string::npos ||
           upper == "SAVEFILE";
}

// The counterpart of SplitConnectionString: what it quotes here is read back there unchanged.
// Blanks at the ends need the quotes too, since an unquoted value is trimmed when it is read.
// Example: a"b becomes "a""b" with its outer quotes; an empty value stays empty.
std::string AdoConnectionStringValue(const std::string& value) {
    const bool plain = value.find_first_of(";\"'") == std::string::npos && value == text::Trim(value);
    if (plain) return value;
    std::string out = "\"";
    for (const char c : value) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// Translates the keys it knows and passes the others on under their own name. "Data
// Source=db1,1433;Initial Catalog=crm" becomes
// "Driver=FreeTDS;Server=db1;Port=1433;Database=crm;", the driver being put in front because
// neither DRIVER nor DSN was given.
std::string AdoToOdbcConnectionString(const std::string& adoConnectionString) {
    std::string out;
    bool hasDriver = false;
    auto add = [&](const std::string& key, const std::string& value) { out += key + "=" + OdbcValue(value) + ";"; };
    for (const KeyValue& kv : SplitConnectionString(adoConnectionString)) {
        const std::string key = text::UpperCase(kv.Key);
        // Password keys never reach the ODBC text; ConnectStep hands the password to Connect as a
        // separate argument.
        if (key == "PROVIDER" || IsAdoPasswordKey(key)) continue;
        if (key == "DRIVER" || key == "DSN") hasDriver = true;
        if (key == "DATA SOURCE") {
            // The last comma separates the port, so earlier commas stay part of the server name.
            const size_t comma = kv.Value.rfind(',');
            if (comma != std::string::npos) {
                add("Server", text::Trim(kv.Value.substr(0, comma)));
                add("Port", text::Trim(kv.Value.substr(comma + 1)));
            } else {
                add("Server", kv.Value);
            }
        } else if (key == "INITIAL CATALOG") {
            add("Database", kv.Value);
        } else if (key == "USER ID") {
            add("UID", kv.Value);
        } else if (key == "APPLICATION NAME") {
            add("APP", kv.Value);
        } else if (key == "WORKSTATION ID") {
            add("WSID", kv.Value);
        } else {
            add(kv.Key, kv.Value);
        }
    }
    return hasDriver ? out : "Driver=FreeTDS;" + out;
}

// ---------------------------------------------------------------------------
// Connection

TKernADOConnection::TKernADOConnection(const std::string& name) : name_(name) {}

TKernADOConnection::~TKernADOConnection() { odbc_.ForceDisconnect(); }

IInterface* TKernADOConnection::QueryInterface(const InterfaceId& iid) {
    if (iid == IID_IKernDataBase) return static_cast<IKernDataBase*>(this);
    return TKernNonRefCountedObject::QueryInterface(iid);
}

// An empty callback clears the slot, and ConnectStep then uses the password given by SetPassword.
void TKernADOConnection::SetPasswordDecoder(TKernDbCallback decoder, void* userData) {
    decoder_ = decoder ? TKernDbCallbackSlot{std::move(decoder), userData} : TKernDbCallbackSlot{};
}

void TKernADOConnection::SetAfterConnect(TKernDbCallback callback, void* userData) {
    afterConnect_ = callback ? TKernDbCallbackSlot{std::move(callback), userData} : TKernDbCallbackSlot{};
}

// The user name can only come from the connection string, where "User ID" is passed on as UID.
void TKernADOConnection::SetUserName(const std::string&) {
    throw Exception("TKernADOConnection.SetUserName not implemented");
}

// An empty password is kept as a null pointer, so ConnectStep then connects without a password
// argument unless a decoder supplies one.
void TKernADOConnection::SetPassword(const std::string& password) {
    password_ = password.empty() ? nullptr : std::make_unique<TKernSecret>(password);
}

void TKernADOConnection::SetScreenCursor(bool on) {
    if (on)
        TScreenCursorManager::Create();
    else
        TScreenCursorManager::Free();
}

void TKernADOConnection::Busy() {
    if (hooked_ && TScreenCursorManager::Instance()) TScreenCursorManager::Instance()->Busy();
}

// The one way to a live connection, for Open as well as for each reconnect attempt, so password
// decoding, the default catalog and the server kind are done anew each time. It does nothing when
// already connected. On success it also clears the transaction flags, because a new session has no
// open transaction.
void TKernADOConnection::ConnectStep() {
    if (odbc_.GetConnected()) return;
    // The clear password exists only in memory of our own for the connect
    // call: the decoder's answer is moved into it and its own text wiped.
    std::unique_ptr<TKernSecret> decoded;
    if (decoder_) {
        std::string plain = decoder_.Callback(decoder_.UserData, storedPassword_);
        decoded = std::make_unique<TKernSecret>(plain);
        WipeString(plain);
    }
    // A decoder's answer takes precedence over a password set directly.
    const TKernSecret* password = decoded ? decoded.get() : password_.get();
    auto finish = [&] {
        // The after-connect callback runs while our copies still exist, so
        // that it can find and wipe them.
        if (afterConnect_) afterConnect_.Callback(afterConnect_.UserData, storedPassword_);
    };
    try {
        odbc_.Connect(AdoToOdbcConnectionString(connectionString_), password, connectionTimeout_);
        if (!defaultDatabase_.empty()) odbc_.SetCurrentCatalog(defaultDatabase_);
        serverKind_ = ServerKindFromProductName(odbc_.GetDbmsName());
    } catch (...) {
        // Setting the catalog can fail after the login has succeeded; the half prepared connection
        // is dropped so that a later GetConnected does not take it for a usable one.
        odbc_.ForceDisconnect();
        finish();
        throw;
    }
    // Called outside the try block: an exception from the callback itself would otherwise land in
    // the handler and run the callback a second time.
    finish();
    inTransaction_ = false;
    transactionWork_ = false;
}

void TKernADOConnection::Open() {
    ConnectStep();
    reconnectPending_ = false;
}

// Clears the mark of a lost transaction as well, so a later Commit reports that no transaction is
// open.
void TKernADOConnection::Close() {
    inTransaction_ = false;
    transactionWork_ = false;
    transactionLost_ = false;
    // Without this, the next statement would reopen a connection that was closed on purpose.
    reconnectPending_ = false;
    // A connection the server has ended closes without a word.
    if (odbc_.GetConnected() && odbc_.IsDead())
        odbc_.ForceDisconnect();
    else
        odbc_.Disconnect();
}

// Closes what is left of the old session and connects again. Callers that need to know whether a
// transaction was open must read the flags before this call, since a successful ConnectStep clears
// them.
void TKernADOConnection::ReconnectConnection() {
    LogWarn(kLog, "ADOConnection.Reconnect");
    try {
        odbc_.Disconnect();
    } catch (...) {
    }
    odbc_.Disconnect();  // an error of this second close ends the reconnect
    // Left closed until an attempt succeeds: the next use tries again.
    reconnectPending_ = true;
    ReconnectAttempts([this] { return odbc_.GetConnected(); }, [this] { ConnectStep(); },
                      [] { LogWarn(kLog, "ADOConnection.Reconnect failed after 5 tries"); });
    reconnectPending_ = false;
}

// Acts only after a reconnect that did not succeed. A connection that was never opened, or was
// closed by Close, is not opened here.
void TKernADOConnection::ResumeLostConnection() {
    if (reconnectPending_ && !odbc_.GetConnected()) ReconnectConnection();
}

// Turning autocommit off is what begins the transaction in ODBC. After a lost connection this step
// can be repeated once, because no statement has run in the new transaction yet. A second failure
// goes to the caller with inTransaction_ still false.
void TKernADOConnection::StartTransaction() {
    if (inTransaction_) throw EDatabaseError("TKernADOConnection.StartTransaction: a transaction is already open");
    Busy();
    ResumeLostConnection();
    try {
        odbc_.SetAutoCommit(false);
    } catch (const std::exception& e) {
        if (!IsLostAdoConnection(e)) throw;
        ReconnectConnection();
        odbc_.SetAutoCommit(false);
    }
    inTransaction_ = true;
    transactionWork_ = false;
    transactionLost_ = false;
}

void TKernADOConnection::Commit() {
    if (!inTransaction_) {
        if (transactionLost_) {
            // The loss is reported once; a further Commit gets the plain error that no transaction
            // is open.
            transactionLost_ = false;
            throw EDatabaseError(
                "Commit: the transaction was lost with the database connection; nothing of it was committed");
        }
        throw EDatabaseError("TKernADOConnection.Commit: no transaction is open");
    }
    // A commit is never repeated: it may have reached the server.
    odbc_.EndTransaction(true);
    // Reached only when the server has accepted the commit. After a failed commit the transaction
    // still counts as open, so the caller can still call Rollback.
    inTransaction_ = false;
    transactionWork_ = false;
    odbc_.SetAutoCommit(true);
}

void TKernADOConnection::Rollback() {
    if (!inTransaction_) {
        if (transactionLost_) {
            // The server has rolled it back with the lost connection.
            transactionLost_ = false;
            return;
        }
        throw EDatabaseError("TKernADOConnection.Rollback: no transaction is open");
    }
    // Cleared before the server is asked, the reverse of Commit: even when the rollback fails with
    // an error, this object no longer counts as being in a transaction.
    inTransaction_ = false;
    transactionWork_ = false;
    try {
        odbc_.EndTransaction(false);
        odbc_.SetAutoCommit(true);
    } catch (const std::exception& e) {
        // Nothing of a transaction survives a lost connection.
        if (!IsLostAdoConnection(e)) throw;
        ReconnectConnection();
    }
}

// Runs a statement, through the given prepared statement or directly when it is null. With guarded
// set, a lost connection is restored and the statement repeated once, if no work of a transaction
// was lost: without a transaction it is simply repeated, in a transaction without work the
// transaction is begun again first, and after work the error goes to the caller. Unguarded
// statements pass the loss on at once.
odbc::TOdbcResult TKernADOConnection::Run(const std::string& sql, const std::vector<odbc::TOdbcParam>& params,
                                          bool guarded, int32_t timeout, odbc::TOdbcStatement* prepared) {
    auto execute = [&] { return prepared ? prepared->Execute(sql, params, timeout) : odbc_.Execute(sql, params, timeout); };
    Busy();
    ResumeLostConnection();
    try {
        odbc::TOdbcResult r = execute();
        // Set only after a success, since this flag later forbids repeating a statement on a new
        // connection.
        if (inTransaction_) transactionWork_ = true;
        return r;
    } catch (const std::exception& e) {
        if (!guarded || !IsLostAdoConnection(e)) throw;
        LogDebug(kLog, std::string("ADOConnection.Reconnect after: ") + e.what());
        // Kept in locals because both flags are cleared before the reconnect, which can itself
        // throw.
        const bool hadTransaction = inTransaction_;
        const bool hadWork = transactionWork_;
        inTransaction_ = false;
        transactionWork_ = false;
        ReconnectConnection();
        if (hadTransaction) {
            if (hadWork) {
                // The server rolled the transaction back: repeating this
                // statement alone would commit half of it.
                transactionLost_ = true;
                // Passes on the original error although the connection is already restored. The
                // mark set above makes the next Commit fail and lets the next Rollback return
                // quietly.
                throw;
            }
            // Nothing had run in it yet: it begins again on the new connection.
            odbc_.SetAutoCommit(false);
            inTransaction_ = true;
        }
    }
    // The repetition stands outside the handler, so a second loss goes to the caller instead of
    // starting another round.
    odbc::TOdbcResult r = execute();
    if (inTransaction_) transactionWork_ = true;
    return r;
}

namespace {

// A file mask with "*" and "?", without regard to case.
bool MatchesMask(const std::string& name, const std::string& mask) {
    // Both texts are compared as code points, so "?" stands for one whole character and not for
    // one byte of it.
    const std::vector<char32_t> n = text::Decode(text::UpperCase(name));
    const std::vector<char32_t> m = text::Decode(text::UpperCase(mask));
    // star remembers the last "*" of the mask and mark the name position from which it was last
    // tried. On a mismatch the "*" takes one more character and matching resumes behind it. With
    // "ORDERS" and "*ER?", mark moves from 0 to 3, then E, R and the "?" for S match and the
    // answer is true.
    size_t i = 0, j = 0, star = std::string::npos, mark = 0;
    while (i < n.size()) {
        if (j < m.size() && (m[j] == U'?' || m[j] == n[i])) {
            ++i;
            ++j;
        } else if (j < m.size() && m[j] == U'*') {
            star = j++;
            mark = i;
        } else if (star != std::string::npos) {
            j = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    while (j < m.size() && m[j] == U'*') ++j;
    // A mask with something left over does not match: "AB?" refuses "AB", while "AB*" accepts it
    // because trailing stars were skipped.
    return j == m.size();
}

}  // namespace

void TKernADOConnection::AlltableNames(const std::string& pattern, bool withSystemTables,
                                       std::vector<std::string>& list) {
    // An empty pattern means all names. Names that start with "_" are left out in either case, and
    // matches are appended to what the list already holds.
    const std::string mask = pattern.empty() ? "*" : pattern;
    for (const std::string& name : odbc_.GetTableNames(withSystemTables))
        if (!name.empty() && name[0] != '_' && MatchesMask(name, mask)) list.push_back(name);
}

void TKernADOConnection::GetFieldNames(const std::string& tableName, std::vector<std::string>& list) {
    // Unlike AlltableNames, this replaces the former content of the list.
    list = odbc_.GetColumnNames(tableName);
    for (std::string& name : list) name = text::UpperCase(name);
}

IKernQuery* TKernADOConnection::CreateQuery() {
    IKernQuery* q = TKernADOObjectFactory::Instance()->CreateQuery();
    q->LinkToDatabase(this);
    return q;
}

IKernTable* TKernADOConnection::CreateTable() {
    IKernTable* t = TKernADOObjectFactory::Instance()->CreateTable();
    t->LinkToDatabase(this);
    return t;
}

// ---------------------------------------------------------------------------
// Datasets

IInterface* TKernADODataSet::QueryInterface(const InterfaceId& iid) {
    if (iid == IID_IKernDataSet) return static_cast<IKernDataSet*>(this);
    return TKernNonRefCountedObject::QueryInterface(iid);
}

TKernADODataSet::~TKernADODataSet() = default;

// Takes any database whose GetConnection leads to a connection of this unit; null or another kind
// throws the given message. Linking to the same connection again leaves an open result as it is,
// while a change closes it first. The dataset does not own the connection.
void TKernADODataSet::LinkTo(IKernDataBase* database, const char* message) {
    auto* ado = database ? dynamic_cast<TKernADOConnection*>(database->GetConnection()) : nullptr;
    if (!ado) throw EKern(message);
    if (ado == connection_) return;
    Close();
    if (connection_) {
        // The notification is registered in both directions, so both sides must forget each other,
        // or the former connection's end would still reach this dataset.
        connection_->RemoveFreeNotification(this);
        RemoveFreeNotification(connection_);
    }
    connection_ = ado;
    connection_->TKernComponent::FreeNotification(this);
}

// The connection is being freed: the pointer is dropped so that the next operation fails in
// Connection with a clear error instead of using a dead object.
void TKernADODataSet::Notification(TKernComponent* freed) {
    if (freed == static_cast<TKernComponent*>(connection_)) {
        active_ = false;
        connection_ = nullptr;
    }
}

TKernADOConnection& TKernADODataSet::Connection(const char* operation) {
    if (!connection_) throw EDatabaseError(Format("%s.%s: no database assigned", {DataSetName(), operation}));
    return *connection_;
}

// Takes over a finished result and stands on its first row. A statement without result columns
// leaves the dataset inactive at its end, without an error.
void TKernADODataSet::Load(odbc::TOdbcResult result) {
    fieldDefs_.Clear();
    fields_.Clear();
    rows_.Clear();
    current_ = 0;
    state_ = TState::Browse;
    if (!result.HasColumns) {
        active_ = false;
        eof_ = true;
        return;
    }
    for (const TKernFieldDef& def : result.Columns) {
        fieldDefs_.Add(def);
        TKernField& f = fields_.Add(def);
        // The guard reads state_ when a change is attempted, so one guard set here serves through
        // all later changes between browsing and editing.
        f.SetChangeGuard([this] {
            if (state_ == TState::Browse)
                throw EDatabaseError(Format("%s: Dataset not in edit or insert mode", {DataSetName()}));
        });
    }
    rows_ = std::move(result.Rows);
    active_ = true;
    eof_ = rows_.Empty();
    LoadRow();
}

// Copies the current row into the fields. Behind the last row, as in an empty result, every field
// becomes NULL.
void TKernADODataSet::LoadRow() {
    for (int32_t i = 0; i < fields_.Count(); ++i)
        fields_.Fields(i).Load(current_ < rows_.Count() ? rows_.At(current_, static_cast<size_t>(i)) : Variant::Null());
}

void TKernADODataSet::Close() {
    active_ = false;
    eof_ = true;
    state_ = TState::Browse;
    rows_ = odbc::TOdbcRows();
    current_ = 0;
    fields_.Clear();
    fieldDefs_.Clear();
}

// An edit not yet posted is dropped: the state returns to browsing and the fields are filled again
// from the rows in memory.
void TKernADODataSet::First() {
    if (!active_) throw EDatabaseError(Format("%s: Cannot perform this operation on a closed dataset", {DataSetName()}));
    state_ = TState::Browse;
    current_ = 0;
    eof_ = rows_.Empty();
    LoadRow();
}

void TKernADODataSet::Next() {
    if (!active_) throw EDatabaseError(Format("%s: Cannot perform this operation on a closed dataset", {DataSetName()}));
    state_ = TState::Browse;
    // On the last row the position stays and only eof_ is set. With three rows, current_ goes 0,
    // 1, 2 and the third call sets eof_ while current_ remains 2. An empty result takes the same
    // branch.
    if (current_ + 1 < rows_.Count()) {
        ++current_;
        LoadRow();
    } else {
        eof_ = true;
    }
}

void TKernADODataSet::SetFieldValue(const std::string& name, const Variant& value) {
    fields_.FieldByName(name).SetValue(value);
}

// The default for datasets that cannot write. Post calls it before it touches rows_, so the
// refusal leaves the rows in memory unchanged. TKernADOTable has its own version.
void TKernADODataSet::WriteRow(bool, const std::vector<Variant>&) {
    throw EDatabaseError(Format("%s: the dataset is read-only", {DataSetName()}));
}

// Only the fields are emptied; current_ and rows_ stay as they are until Post adds the new row.
void TKernADODataSet::Append() {
    if (!active_) throw EDatabaseError(Format("%s: Cannot perform this operation on a closed dataset", {DataSetName()}));
    state_ = TState::Insert;
    for (int32_t i = 0; i < fields_.Count(); ++i) fields_.Fields(i).Load(Variant::Null());
}

void TKernADODataSet::Edit() {
    if (!active_) throw EDatabaseError(Format("%s: Cannot perform this operation on a closed dataset", {DataSetName()}));
    // A second Edit, or an Edit during an insert, changes nothing, so the values kept by the first
    // call survive.
    if (state_ != TState::Browse) return;
    if (rows_.Empty() || current_ >= rows_.Count())
        throw EDatabaseError(Format("%s.Edit: the dataset has no row", {DataSetName()}));
    // The row as it was before the change; TKernADOTable::WriteRow needs it to find the row in the
    // database.
    oldValues_ = rows_.Row(current_);
    state_ = TState::Edit;
}

void TKernADODataSet::Post() {
    if (state_ == TState::Browse)
        throw EDatabaseError(Format("%s: Dataset not in edit or insert mode", {DataSetName()}));
    const bool insert = state_ == TState::Insert;
    // The database comes first. If this throws, the state and the fields stay as they are, and the
    // caller can correct the values and post again.
    WriteRow(insert, oldValues_);
    std::vector<Variant> row;
    // The row in memory is built from the fields and not read back, so a value the server fills in
    // on insert does not appear here until the table is opened again.
    for (int32_t i = 0; i < fields_.Count(); ++i) row.push_back(fields_.Fields(i).GetValue());
    if (insert) {
        rows_.Append(std::move(row));
        // A new row is placed last in memory and becomes the current one.
        current_ = rows_.Count() - 1;
    } else {
        rows_.Replace(current_, std::move(row));
    }
    eof_ = false;
    state_ = TState::Browse;
    oldValues_.clear();
    LoadRow();
}

// ---------------------------------------------------------------------------
// Query

TKernADOQuery::TKernADOQuery() = default;

IInterface* TKernADOQuery::QueryInterface(const InterfaceId& iid) {
    if (iid == IID_IKernQuery) return static_cast<IKernQuery*>(this);
    return TKernADODataSet::QueryInterface(iid);
}

void TKernADOQuery::LinkToDatabase(IKernDataBase* database) {
    LinkTo(database, "TKernADOQuery.LinkToDatabase: Database is not an ADO database");
}

void TKernADOQuery::EnsureParsed() {
    // Every parameter access asks: unchanged lines answer without joining
    // them again.
    if (!parsed_.TakeIfChanged(sql_)) return;
    TKernSqlParamText parsed = ParseSqlParams(parsed_.Text());
    parsedSql_ = std::move(parsed.Sql);
    names_ = std::move(parsed.Names);
    positions_ = std::move(parsed.Positions);
    // A changed text discards all parameter values, so the SQL text must be complete before values
    // are set.
    slots_.assign(names_.size(), odbc::TOdbcParam{});
    prepared_ = false;
}

int32_t TKernADOQuery::GetParamCount() {
    EnsureParsed();
    return static_cast<int32_t>(slots_.size());
}

// Parses first when the text has changed, then checks the range: with two parameters, 0 and 1 are
// accepted. The reference holds only until the next change of the text, because parsing refills
// slots_.
odbc::TOdbcParam& TKernADOQuery::Slot(int32_t index) {
    EnsureParsed();
    if (index < 0 || index >= GetParamCount())
        throw EDatabaseError(Format("TKernADOQuery: parameter index out of range (%d)", {index}));
    return slots_[static_cast<size_t>(index)];
}

const std::string& TKernADOQuery::SlotName(int32_t index) {
    // Called for its range check and its parsing; names_ is up to date only afterwards.
    Slot(index);
    return names_[static_cast<size_t>(index)];
}

InterfacePtr<IKernParameter> TKernADOQuery::GetParam(int32_t index) {
    Slot(index);
    // The parameter object keeps the query pointer and the index, not the value, so it must not be
    // used after the query is gone.
    return InterfacePtr<IKernParameter>(new TKernADOParameter(this, index));
}

// Compares without regard to case and returns the first match. Unnamed parameters are skipped, so
// an empty name finds nothing; without a match the returned pointer is empty.
InterfacePtr<IKernParameter> TKernADOQuery::ParamByName(const std::string& name) {
    EnsureParsed();
    for (size_t i = 0; i < names_.size(); ++i)
        if (!names_[i].empty() && text::SameText(names_[i], name))
            return InterfacePtr<IKernParameter>(new TKernADOParameter(this, static_cast<int32_t>(i)));
    return InterfacePtr<IKernParameter>();
}

odbc::TOdbcResult TKernADOQuery::Run() {
    EnsureParsed();
    std::vector<odbc::TOdbcParam> params;
    params.reserve(positions_.size());
    // Builds the list in the order of the markers in the statement. With two slots and positions
    // 0, 1, 0 three values are sent, the first slot's value twice.
    for (int32_t p : positions_) params.push_back(slots_[static_cast<size_t>(p)]);
    TKernADOConnection& c = Connection("Open");
    // The statement is kept between runs and belongs to one ODBC connection; after a link to
    // another connection it must be made anew.
    if (!statement_ || statement_->GetConnection() != &c.GetOdbcConnection())
        statement_ = std::make_unique<odbc::TOdbcStatement>(c.GetOdbcConnection());
    return c.Run(parsedSql_, params, true, commandTimeout_, statement_.get());
}

// Close drops only the old result; the parameter values stay, so a query can be opened again with
// the same values. If Run throws, the dataset is left closed.
void TKernADOQuery::Open() {
    Close();
    Load(Run());
}

// Whatever the statement returns is discarded, and the dataset stays closed.
void TKernADOQuery::ExecSQL() {
    Close();
    Run();
}

// ---------------------------------------------------------------------------
// Table

IInterface* TKernADOTable::QueryInterface(const InterfaceId& iid) {
    if (iid == IID_IKernTable) return static_cast<IKernTable*>(this);
    return TKernADODataSet::QueryInterface(iid);
}

void TKernADOTable::LinkToDatabase(IKernDataBase* database) {
    LinkTo(database, "TKernADOTable.LinkToDatabase: Database is not an ADO database");
}

void TKernADOTable::SetTableName(const std::string& name) {
    // The rows in memory belong to the former table and must not be posted under the new name.
    Close();
    tableName_ = name;
}

// The name is put into the SQL text as it is, since a table name cannot be passed as a parameter.
// Each method that builds SQL from it or looks up its keys calls this first.
void TKernADOTable::CheckTableName(const char* operation) const {
    if (!IsPlainIdentifier(tableName_))
        throw EDatabaseError(Format("TKernADOTable.%s: \"%s\" is not a table name", {operation, tableName_}));
}

void TKernADOTable::Open() {
    CheckTableName("Open");
    Close();
    // Run unguarded: a connection lost here is reported to the caller and not restored on the
    // spot.
    Load(Connection("Open").Run("SELECT * FROM " + tableName_, {}, false, 0));
}

// Builds the statement for Post. Each value is added to params in the same step as its "?",
// because the two are matched by order alone.
void TKernADOTable::WriteRow(bool insert, const std::vector<Variant>& oldValues) {
    CheckTableName("Post");
    TKernADOConnection& c = Connection("Post");
    std::vector<odbc::TOdbcParam> params;
    std::string sql;
    if (insert) {
        std::string cols, marks;
        for (int32_t i = 0; i < fields_.Count(); ++i) {
            TKernField& f = fields_.Fields(i);
            // Fields never set are left out, so the server can apply its defaults. With ID and
            // NAME set the text is "INSERT INTO T (ID, NAME) VALUES (?, ?)"; with nothing set it
            // becomes "DEFAULT VALUES".
            if (!f.GetModified()) continue;
            cols += (cols.empty() ? "" : ", ") + f.GetFieldName();
            marks += marks.empty() ? "?" : ", ?";
            params.push_back({f.GetValue(), f.GetDataType()});
        }
        sql = cols.empty() ? "INSERT INTO " + tableName_ + " DEFAULT VALUES"
                           : "INSERT INTO " + tableName_ + " (" + cols + ") VALUES (" + marks + ")";
    } else {
        std::vector<std::string> key = c.GetOdbcConnection().GetPrimaryKey(tableName_);
        std::string sets, where;
        for (int32_t i = 0; i < fields_.Count(); ++i) {
            TKernField& f = fields_.Fields(i);
            // An update writes all columns, the key included. For columns ID and NAME with key ID
            // it reads "UPDATE T SET ID = ?, NAME = ? WHERE ID = ?", with the new ID, the new NAME
            // and the old ID.
            sets += (sets.empty() ? "" : ", ") + f.GetFieldName() + " = ?";
            params.push_back({f.GetValue(), f.GetDataType()});
        }
        for (int32_t i = 0; i < fieldDefs_.Count(); ++i) {
            const TKernFieldDef& def = fieldDefs_.Items(i);
            const bool isKey = std::any_of(key.begin(), key.end(), [&](const std::string& k) {
                return text::SameText(k, def.Name);
            });
            // Without a primary key the row is found by all its former
            // values (long values and bytes cannot be compared everywhere).
            if (!key.empty() ? !isKey
                             : def.DataType == TFieldType::ftBlob || def.DataType == TFieldType::ftMemo)
                continue;
            where += where.empty() ? "" : " AND ";
            // The former value is compared, so a row whose key was changed is still found. The
            // index fits because Load adds definitions and fields in the order of the result
            // columns.
            const Variant& old = oldValues[static_cast<size_t>(i)];
            // In SQL a comparison with NULL by "=" is never true, so this case needs its own text
            // and adds no parameter.
            if (old.IsEmptyOrNull()) {
                where += def.Name + " IS NULL";
            } else {
                where += def.Name + " = ?";
                params.push_back({old, def.DataType});
            }
        }
        sql = "UPDATE " + tableName_ + " SET " + sets + (where.empty() ? "" : " WHERE " + where);
    }
    const odbc::TOdbcResult r = c.Run(sql, params, true, 0);
    // No row hit means that the row was deleted or its compared values changed in the meantime.
    // The error leaves Post before the rows in memory are replaced.
    if (!insert && r.RowsAffected == 0)
        throw EDatabaseError(Format("TKernADOTable.Post: the row of table %s is no longer there", {tableName_}));
}

// The list is read anew on each call and returned by reference, so the next call overwrites what
// an earlier caller still refers to.
TKernIndexDefs& TKernADOTable::GetIndexDefs() {
    CheckTableName("GetIndexDefs");
    indexDefs_.clear();
    odbc::TOdbcConnection& c = Connection("GetIndexDefs").GetOdbcConnection();
    const std::vector<std::string> key = c.GetPrimaryKey(tableName_);
    for (const odbc::TOdbcIndex& index : c.GetIndexes(tableName_)) {
        TKernIndexDef def;
        def.Name = index.Name;
        // Column names are joined with ";": an index on A and B gives "A;B".
        for (const std::string& col : index.Columns) def.Fields += (def.Fields.empty() ? "" : ";") + col;
        if (index.Unique) def.Options |= ixUnique;
        // The primary index is recognised by its columns: unique, and the same names in the same
        // order as the primary key. For key A, B a unique index on B, A is not marked. The sizes
        // are compared first because std::equal would otherwise read past the shorter list.
        if (index.Unique && index.Columns.size() == key.size() &&
            std::equal(key.begin(), key.end(), index.Columns.begin(),
                       [](const std::string& a, const std::string& b) { return text::SameText(a, b); }))
            def.Options |= ixPrimary;
        indexDefs_.push_back(std::move(def));
    }
    return indexDefs_;
}

// Index and table creation and deletion are not done through this table:
// the caller learns that nothing was done.
void TKernADOTable::AddIndex(const std::string&, const std::string&, uint32_t, const std::string&) {
    throw EDatabaseError("AdoTable.AddIndex: not implemented");
}
void TKernADOTable::CreateTable() { throw EDatabaseError("AdoTable.CreateTable: not implemented"); }
void TKernADOTable::DeleteTable() { throw EDatabaseError("AdoTable.DeleteTable: not implemented"); }
bool TKernADOTable::GetExists() { throw Exception("TADOTable.GetExists: Operation not supported"); }

// ---------------------------------------------------------------------------
// Parameters

TKernADOParameter::TKernADOParameter(TKernADOQuery* query, int32_t index) : query_(query), index_(index) {}

void TKernADOParameter::Store(const Variant& value, TFieldType kind) {
    odbc::TOdbcParam& slot = query_->Slot(index_);
    slot.Kind = kind;
    // An empty variant is stored as NULL, and the kind is kept beside it, so even a NULL has a
    // type when the statement runs.
    slot.Value = value.IsEmpty() ? Variant::Null() : value;
}

// ---------------------------------------------------------------------------
// Factory

namespace {
// Holds nothing of its own: kept.
constinit ProcessValue<TKernADOObjectFactory> adoFactory{"TKernADOObjectFactory", kKeptOnReset};
}  // namespace

TKernADOObjectFactory* TKernADOObjectFactory::Instance() { return &*adoFactory; }

IKernQuery* TKernADOObjectFactory::CreateQuery() { return new TKernADOQuery(); }
IKernTable* TKernADOObjectFactory::CreateTable() { return new TKernADOTable(); }

IKernDataBase* TKernADOObjectFactory::CreateDatabase(const std::string& name) {
    auto* c = new TKernADOConnection(name);
    // Decided once at creation: if the cursor manager is created later, this connection's Busy
    // stays without effect until SetHooked is called.
    c->SetHooked(TScreenCursorManager::Instance() != nullptr);
    return c;
}

// Compares names exactly, including case, and returns the first match, or null when there is none.
IKernDataBase* TKernADOObjectFactory::FindDatabase(const std::string& name) {
    for (IKernDataBase* db : DatabasesInUse())
        if (db && db->GetDatabaseName() == name) return db;
    return nullptr;
}

// May be called repeatedly. Only a different factory already installed is an error, and that one
// then stays in place.
void InstallADOInterfaces() {
    TKernDbObjectFactory* installed = GetInstalledDbObjectFactory();
    if (installed && installed != TKernADOObjectFactory::Instance())
        throw EKern("Can't install ADO interfaces, another DB-interface is already installed");
    SetInstalledDbObjectFactory(TKernADOObjectFactory::Instance());
}

}  // namespace kalmor
