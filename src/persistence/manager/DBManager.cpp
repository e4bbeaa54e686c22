/*
 * Turns key=value parameter lines into a database connection and compares the version stored in a
 * database with the program's. Pooled and separate connections both go through BuildConnection,
 * which lets the parameters choose the SQL Server or the Firebird builder and then sets cursor and
 * password the same way for either. The builders also hand back the user name, because the
 * password handling depends on it. A protected password travels in its stored form, together with
 * one callback that decodes it for the connect and one that wipes its copies afterwards. Once a
 * builder has obtained a connection, its error paths release it before they throw.
 */
#include "persistence/manager/DBManager.h"

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonUtils.h"
#include "kerncore/KernExceptions.h"
#include "persistence/db/KernSecret.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/odbc/KernADOInterfaces.h"

namespace kalmor::DBManager {

namespace {

// The context of the two password callbacks.
class TPasswordHelper {};
// Holds nothing of its own: kept.
constinit ProcessValue<TPasswordHelper> passwordHelper{"DBManager.PasswordHelper", kKeptOnReset};

TPasswordHelper& PasswordHelper() { return *passwordHelper; }

// One flag for the process. BuildConnection reads it while it sets up a connection, so a change
// reaches the connections built after it.
constinit ProcessValue<bool> suppressCursor{"DBManager"};

bool& SuppressCursor() { return *suppressCursor; }

// A line without "=" is all key: find gives npos, and substr(0, npos) is the whole line.
std::string LineKey(const std::string& line) {
    const size_t eq = line.find('=');
    return line.substr(0, eq);
}
// Only the first "=" separates, so "Key=a=b" has the value "a=b".
std::string LineValue(const std::string& line) {
    const size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}
// The first matching line wins and later duplicates are ignored. Keys are compared untrimmed, so
// "User ID =x" is not found as "User ID".
int Find(const std::vector<std::string>& params, const std::string& key) {
    for (size_t i = 0; i < params.size(); ++i)
        if (text::SameText(LineKey(params[i]), key)) return static_cast<int>(i);
    return -1;
}
// Replaces the value but keeps the key as the line spells it; an absent key is appended at the
// end.
void SetParam(std::vector<std::string>& params, const std::string& key, const std::string& value) {
    const int i = Find(params, key);
    if (i < 0)
        params.push_back(key + "=" + value);
    else
        params[static_cast<size_t>(i)] = LineKey(params[static_cast<size_t>(i)]) + "=" + value;
}
// Removes one line only; with a duplicate key, the next lookup finds the second line.
void RemoveParam(std::vector<std::string>& params, const std::string& key) {
    const int i = Find(params, key);
    if (i >= 0) params.erase(params.begin() + i);
}

}  // namespace

// An absent key and a key with an empty value look the same here; HasParam tells them apart.
std::string ParamValue(const std::vector<std::string>& params, const std::string& key) {
    const int i = Find(params, key);
    return i < 0 ? std::string() : LineValue(params[static_cast<size_t>(i)]);
}

// Presence alone counts: "Provider=" without a value still selects the SQL Server engine in
// BuildConnection.
bool HasParam(const std::vector<std::string>& params, const std::string& key) { return Find(params, key) >= 0; }

std::string BuildAdoConnectionString(const std::vector<std::string>& params) {
    std::string user = ParamValue(params, "User Name");
    if (user.empty()) user = ParamValue(params, "User ID");
    if (user.empty()) throw Exception(Translate("Fehler in ADO Verbindungsparameter: keine User ID angegeben"));
    if (ParamValue(params, "Initial Catalog").empty())
        throw Exception(Translate("Fehler in ADO Verbindungsparameter: keine Datenbank angegeben."));
    // Every value is written so that it stays one value (quoted when it
    // holds ";" or a quote); a line whose key is no key of a connection
    // string or names a password is left out.
    std::string s;
    for (const std::string& line : params) {
        const std::string key = text::Trim(LineKey(line));
        const std::string upper = text::UpperCase(key);
        // The user keys are skipped because the checked user is appended once at the end; copying
        // them here would name it twice.
        if (upper == "USER NAME" || upper == "USER ID" || upper == "PWP" || upper == "SERVER" ||
            IsAdoPasswordKey(key) || !IsAdoConnectionKey(key))
            continue;
        s += key + "=" + AdoConnectionStringValue(LineValue(line)) + ";";
    }
    if (s.empty()) s = ";";
    return s + "User ID=" + AdoConnectionStringValue(user) + ";Application Name=" +
           AdoConnectionStringValue(ProductName()) + ";Workstation ID=" +
           AdoConnectionStringValue(GetLocalComputerName());
}

namespace {

// Builds the connection of the engine the parameters select; own: a new one
// of that engine's factory, outside the pools, and no engine is installed.
IKernDataBase* BuildAdoConnection(const std::vector<std::string>& params, IKernDatabaseNameHolder* handle,
                                  std::string& user, bool own) {
    if (!own && !GetInstalledDbObjectFactory()) InstallADOInterfaces();
    // Done before a connection is taken: a missing user or catalog throws here, while there is
    // nothing to release yet.
    const std::string connectionString = BuildAdoConnectionString(params);
    const std::string catalog = ParamValue(params, "Initial Catalog");
    // On the installed engine a pooled connection, else a new one.
    IKernDataBase* db = own ? TKernADOObjectFactory::Instance()->CreateDatabase(catalog)
                            : TKernADOObjectFactory::Instance()->GetDatabase(catalog);
    // GetDatabase hands out a connection of the installed engine, which need not be this one. The
    // caller has no pointer yet, so the connection is released here before the throw.
    auto* ado = dynamic_cast<TKernADOConnection*>(db->GetConnection());
    if (!ado) {
        ReleaseDatabase(db);
        throw EKernInternal("DBManager.CreateAdoConnection: the connection is not an ADO connection");
    }
    ado->SetConnectionString(connectionString);
    ado->SetCommandTimeout(240);
    ado->SetLoginPrompt(false);
    user = ParamValue(params, "User ID");
    if (user.empty()) user = ParamValue(params, "User Name");
    // The handle is optional; CreateOwnConnection passes null.
    if (handle) handle->SetDatabaseName(catalog);
    return db;
}

IKernDataBase* BuildFirebirdConnection(std::vector<std::string>& params, IKernDatabaseNameHolder* handle,
                                       std::string& user, bool own) {
    // AcquireDatabase works through the installed engine, so one has to be installed first. An own
    // connection asks its factory directly and leaves the installed engine alone.
    if (!own && !GetInstalledDbObjectFactory()) InstallFIBInterfaces();
    // Changes the caller's lines: from here on "ServerName" holds the full database name, and
    // "DatabaseName" is gone if it was joined.
    NormalizeFirebirdParams(params);
    const std::string name = ParamValue(params, "ServerName");
    IKernDataBase* db = own ? TKernFIBObjectFactory::Instance()->CreateDatabase(name) : AcquireDatabase(name);
    auto* fib = dynamic_cast<TKernFIBDatabase*>(db->GetConnection());
    if (!fib) {
        ReleaseDatabase(db);
        throw EKern("DBManager.CreateFirebirdConnection: the installed database engine is not Firebird");
    }
    // A pooled connection may come back still open; the name is set only on a closed one.
    if (!fib->GetConnected()) fib->SetDatabaseName(name);
    user = ParamValue(params, "User Name");
    db->SetUserName(user);
    if (handle) handle->SetDatabaseName(db->GetDatabaseName());
    return db;
}

IKernDataBase* BuildConnection(std::vector<std::string>& params, IKernDatabaseNameHolder* handle, bool own);

}  // namespace

IKernDataBase* CreateAdoConnection(const std::vector<std::string>& params, IKernDatabaseNameHolder* handle,
                                   std::string& user) {
    return BuildAdoConnection(params, handle, user, false);
}

// "srv" and "C:\d\k.fdb" become "srv:C:\d\k.fdb"; "\\srv" and "share\k.fdb" become
// "\\srv\share\k.fdb". Without a server the database name stands alone. The joined "DatabaseName"
// line is removed, so a second call does not put the server in front again.
void NormalizeFirebirdParams(std::vector<std::string>& params) {
    if (!text::SameText(ParamValue(params, "DRIVER"), "INTRBASE")) return;
    const std::string database = ParamValue(params, "DatabaseName");
    if (database.empty()) return;
    const std::string server = ParamValue(params, "ServerName");
    std::string name;
    if (server.rfind("\\\\", 0) == 0)
        name = server + "\\" + database;
    else if (!server.empty())
        name = server + ":" + database;
    else
        name = database;
    RemoveParam(params, "DatabaseName");
    SetParam(params, "ServerName", name);
}

std::string GetServerName(const std::vector<std::string>& params) {
    std::vector<std::string> copy = params;
    NormalizeFirebirdParams(copy);
    return ParamValue(copy, "ServerName");
}

// Both results are cleared first and stay empty when the name has neither form. "\\srv\data\k.fdb"
// gives "srv" and "data\k.fdb"; "\\srv" alone gives nothing.
void SplitServerPath(const std::string& name, std::string& server, std::string& localPath) {
    server.clear();
    localPath.clear();
    if (name.rfind("\\\\", 0) == 0) {
        const size_t slash = name.find('\\', 2);
        if (slash == std::string::npos) return;
        server = name.substr(2, slash - 2);
        localPath = name.substr(slash + 1);
        return;
    }
    const size_t colon = name.find(':');
    if (colon == std::string::npos) return;
    // The character behind the first colon decides. In "C:\k.fdb" it is a backslash, so the whole
    // name is a path; in "srv:C:\k.fdb" it is "C", so the name splits into "srv" and "C:\k.fdb".
    if (colon + 1 < name.size() && name[colon + 1] == '\\') {
        localPath = name;  // a drive path
        return;
    }
    server = name.substr(0, colon);
    localPath = name.substr(colon + 1);
}

std::string ExtractLocalPath(const std::string& name) {
    std::string server, path;
    SplitServerPath(name, server, path);
    return path;
}

IKernDataBase* CreateFirebirdConnection(std::vector<std::string>& params, IKernDatabaseNameHolder* handle,
                                        std::string& user) {
    return BuildFirebirdConnection(params, handle, user, false);
}

IKernDataBase* CreateConnection(std::vector<std::string>& params, IKernDatabaseNameHolder* handle) {
    return BuildConnection(params, handle, false);
}

IKernDataBase* CreateOwnConnection(std::vector<std::string>& params) { return BuildConnection(params, nullptr, true); }

namespace {

// Until the return this function is responsible for the connection: whatever throws after the
// builder ends in the catch, which releases it and passes the error on.
IKernDataBase* BuildConnection(std::vector<std::string>& params, IKernDatabaseNameHolder* handle, bool own) {
    std::string user;
    IKernDataBase* db = HasParam(params, "Provider") ? BuildAdoConnection(params, handle, user, own)
                                                     : BuildFirebirdConnection(params, handle, user, own);
    try {
        db->SetScreenCursor(!SuppressCursor());
        // The callbacks are cleared because a pooled connection may still carry those of an
        // earlier use, which would decode a stored password instead of using this one.
        if (!ParamValue(params, "PlainPassword").empty()) {
            db->SetPassword(ParamValue(params, "PlainPassword"));
            db->SetPasswordDecoder(nullptr, nullptr);
            db->SetAfterConnect(nullptr, nullptr);
            return db;
        }
        const std::string stored = ParamValue(params, "Password");
        std::string plain = DescrambleSetting(stored, kDatabasePasswordKey);
        // Blanks the decoded text on every way out, exceptions included. It is declared after
        // plain, so its destructor runs while plain still exists.
        struct WipeAtEnd {
            std::string& Text;
            ~WipeAtEnd() { WipeString(Text); }
        } wipe{plain};
        // Ten characters are enough, nine are not. A password that occurs in the user name, in the
        // same case, is handed over plainly, and so is an empty one. Without a "PWP" line the
        // value is empty, which is not "false", so protection stays on.
        const bool protect = text::Length(plain) >= 10 && user.find(plain) == std::string::npos &&
                             !text::SameText(ParamValue(params, "PWP"), "false");
        if (protect) {
            db->SetPassword(std::string());  // no plain password stays in a reused connection
            db->SetStoredPassword(stored);
            // Decoder and after-connect callback belong together: the first produces the plain
            // text for a connect, the second wipes the copies it left. Set or clear both.
            db->SetPasswordDecoder(&UnscramblePassword, &PasswordHelper());
            db->SetAfterConnect(&WipePasswordCopies, &PasswordHelper());
        } else {
            db->SetPassword(plain);
            db->SetPasswordDecoder(nullptr, nullptr);
            db->SetAfterConnect(nullptr, nullptr);
        }
    } catch (...) {
        ReleaseDatabase(db);
        throw;
    }
    return db;
}

}  // namespace

// False means one thing only: the database is older than the program. True means equal or, with
// dbVersion left empty, not determined, so a caller has to look at both.
bool CheckDBVersionAgainst(IKernDataBase* db, const std::string& programVersion, std::string& dbVersion) {
    dbVersion.clear();
    IKernQuery* q = AcquireQuery();
    // The destructor gives the query back on each way out, also when the version error is thrown.
    struct Release {
        IKernQuery* Q;
        ~Release() { ReleaseQuery(Q); }
    } release{q};
    q->LinkToDatabase(db);
    q->GetSQL() = {"select * from dbversion"};
    q->Open();
    int rows = 0;
    std::string version;
    for (q->First(); !q->Eof(); q->Next()) {
        // A second row settles that there is no single version, so the rest is not read.
        if (++rows > 1) break;
        TKernField* f = q->FindField("DBVersion");
        version = f ? text::Trim(f->AsString()) : "3.0.3";
    }
    if (rows != 1) return true;
    dbVersion = version;
    const int64_t database = VersionStringToInt(dbVersion);
    const int64_t program = VersionStringToInt(VersionWithoutBuild(programVersion));
    if (database > program) {
        std::string title = GetTranslatedAppTitle();
        if (title.empty()) title = ProductName();
        throw Exception(Format(Translate("Datenbankversion (%s) ist neuer als Programmversion (%s).\n%s kann nicht "
                                         "ausgeführt werden."),
                               {dbVersion, programVersion, title}));
    }
    return database == program;
}

bool CheckDBVersion(IKernDataBase* db, std::string& dbVersion) {
    return CheckDBVersionAgainst(db, GetFileVersionString(), dbVersion);
}

void SetSuppressScreenCursor(bool suppress) { SuppressCursor() = suppress; }
bool GetSuppressScreenCursor() { return SuppressCursor(); }

std::string UnscramblePassword(void*, const std::string& storedPassword) {
    return DescrambleSetting(storedPassword, kDatabasePasswordKey);
}

// Gets only the stored form, so it decodes once more to know which text to look for. The local
// copy is wiped after the search, which still needs it.
std::string WipePasswordCopies(void*, const std::string& storedPassword) {
    std::string plain = DescrambleSetting(storedPassword, kDatabasePasswordKey);
    const int32_t count = WipeSecretCopies(plain);
    WipeString(plain);
    return std::to_string(count);
}

}  // namespace kalmor::DBManager
