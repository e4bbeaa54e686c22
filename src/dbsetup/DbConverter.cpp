/*
 * Converts a database by copying its rows into a target with the current table structure. Execute
 * checks the request, locks the target and runs Convert, which creates the tables, adapts the
 * source, builds one datapump definition per common table, pumps the rows and writes the new
 * version. The steps work on a copy of the source, and SourceParams is redirected to that copy on
 * the way, so later steps must read SourceParams afresh. An in-place run reads from a temporary
 * copy of the target and puts a numbered backup back on failure. Messages pass through Show, and a
 * cancel travels as ECancel.
 */
#include "dbsetup/DbConverter.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <utility>

#include "business/common/dmModelU.h"
#include "dbsetup/DbUpgradeHandler.h"
#include "dbsetup/LegacyColumnRules.h"
#include "dbsetup/ModelSchema.h"
#include "dbsetup/UpgradeManager.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "kern/KernPersistenceMapper.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/manager/DBManager.h"
#include "persistence/manager/UpgradeLocking.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

constexpr const char* kLogCategory = "convert";

std::string Upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative char values,
    // which umlauts can give.
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// An empty list counts as blank too, since all_of is true when there is nothing to test.
bool Blank(const std::vector<std::string>& params) {
    return std::all_of(params.begin(), params.end(),
                       [](const std::string& l) { return l.find_first_not_of(" \t\r\n") == std::string::npos; });
}

// A connection of the parameters, closed and given back at the end.
class Connection {
public:
    // The parameters are taken by value because normalizing changes them; the caller's list stays
    // as it was.
    explicit Connection(std::vector<std::string> params) {
        DBManager::NormalizeFirebirdParams(params);
        db_ = DBManager::CreateOwnConnection(params);
    }
    ~Connection() { Release(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // May be called early and again by the destructor: the null check makes the second call do
    // nothing. A transaction still open is rolled back, so work that is to last must be committed
    // before. Errors of the rollback are swallowed because this also runs while another exception
    // unwinds.
    void Release() {
        if (!db_) return;
        try {
            if (db_->GetConnected() && db_->GetInTransaction()) db_->Rollback();
        } catch (...) {
        }
        ReleaseDatabase(db_);
        db_ = nullptr;
    }
    IKernDataBase* operator->() const { return db_; }
    // Not to be used after Release, when the pointer is null.
    IKernDataBase& operator*() const { return *db_; }
    // The file operations of a Firebird database file; none otherwise.
    IKernFIBDatabaseFile* File() const { return QueryKernInterface<IKernFIBDatabaseFile>(db_, IID_IKernFIBDatabaseFile); }

private:
    IKernDataBase* db_ = nullptr;
};

// Names come back in upper case, so callers can compare them directly. Tables whose name starts
// with an underscore are left out and thus never reach the copy.
std::vector<std::string> TableNames(IKernDataBase& db) {
    std::vector<std::string> names, out;
    db.AlltableNames("", false, names);
    for (const auto& n : names)
        if (!n.empty() && n[0] != '_') out.push_back(Upper(n));
    return out;
}

std::vector<std::string> Columns(IKernDataBase& db, const std::string& table) {
    std::vector<std::string> list;
    db.GetFieldNames(table, list);
    return list;
}

// Compares without regard to case, because the column lists come as the database spells them.
bool HasName(const std::vector<std::string>& list, const std::string& name) {
    const std::string u = Upper(name);
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return Upper(s) == u; });
}

// The field definitions of a table, read by an empty select.
TKernFieldDefs FieldDefs(IKernDataBase& db, const std::string& table) {
    return WithQuery(db, [&](IKernQuery& q) {
        // The condition is false for any row, so the query delivers the column descriptions
        // without reading data.
        q.GetSQL() = {"SELECT * FROM " + table + " WHERE 1=0"};
        q.Open();
        TKernFieldDefs defs = q.GetFieldDefs();
        q.Close();
        return defs;
    });
}

std::string FirstValue(IKernDataBase& db, const std::string& select) {
    return WithQuery(db, [&](IKernQuery& q) {
        q.GetSQL() = {select};
        q.Open();
        // No row gives an empty string, the same as an empty value; callers can't tell the two
        // apart.
        std::string value = q.Eof() ? std::string() : q.GetFields().Fields(0).AsString();
        q.Close();
        return value;
    });
}

// The parameters with "ServerName" naming the sibling file of the base name.
std::vector<std::string> SiblingParams(std::vector<std::string> params, const std::string& baseName) {
    // For example, "ServerName=/data/kern.fdb" with the base name "kernTemp" becomes
    // "ServerName=/data/kernTemp.fdb". Folder, extension and the other parameters are kept, so the
    // sibling is opened with the same login.
    DBManager::NormalizeFirebirdParams(params);
    const std::string server = DBManager::ParamValue(params, "ServerName");
    const size_t slash = server.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : server.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? server : server.substr(slash + 1);
    // The dot is looked for in the file name alone, so a dot in a folder name is not taken for the
    // start of an extension.
    const size_t dot = file.find_last_of('.');
    const std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
    std::vector<std::string> out;
    for (const auto& line : params) {
        const std::string key = Upper(line.substr(0, line.find('=')));
        // This entry is dropped so that it cannot go on naming the old database beside the new
        // ServerName.
        if (key == "DATABASENAME") continue;
        out.push_back(key == "SERVERNAME" ? "ServerName=" + folder + baseName + ext : line);
    }
    return out;
}

// A name of the catalog that can stand unquoted in a statement.
bool PlainIdentifier(const std::string& name) {
    // The names are put into CREATE TABLE as they are, so a blank, a quote or a leading digit must
    // be refused here. An empty name is tested first, which makes name[0] valid.
    if (name.empty() || name.size() > 63 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$'; });
}

// The Firebird column type that holds a column of the kind and size, and
// the kind the copy's column then has.
std::pair<std::string, TFieldType> CopyColumnType(const TKernFieldDef& def) {
    switch (def.DataType) {
        case TFieldType::ftString:
        case TFieldType::ftWideString:
        case TFieldType::ftGuid:
            // A size of 50 gives VARCHAR(50); a size of 0 or above 8000 falls through to a text
            // blob, which needs no length.
            if (def.Size > 0 && def.Size <= 8000) return {Format("VARCHAR(%d)", {def.Size}), TFieldType::ftString};
            return {"BLOB SUB_TYPE 1", TFieldType::ftMemo};
        case TFieldType::ftMemo: return {"BLOB SUB_TYPE 1", TFieldType::ftMemo};
        case TFieldType::ftBytes:
        case TFieldType::ftBlob: return {"BLOB SUB_TYPE 0", TFieldType::ftBlob};
        case TFieldType::ftSmallint:
        case TFieldType::ftBoolean: return {"SMALLINT", TFieldType::ftSmallint};
        case TFieldType::ftInteger:
        case TFieldType::ftWord: return {"INTEGER", TFieldType::ftInteger};
        case TFieldType::ftLargeint: return {"BIGINT", TFieldType::ftLargeint};
        case TFieldType::ftFloat: return {"DOUBLE PRECISION", TFieldType::ftFloat};
        case TFieldType::ftCurrency:
        case TFieldType::ftBCD: return {"NUMERIC(18,4)", TFieldType::ftBCD};
        case TFieldType::ftDate: return {"DATE", TFieldType::ftDate};
        case TFieldType::ftTime: return {"TIME", TFieldType::ftTime};
        case TFieldType::ftDateTime: return {"TIMESTAMP", TFieldType::ftDateTime};
        // Kinds without an entry of their own are kept as text.
        default: return {"BLOB SUB_TYPE 1", TFieldType::ftMemo};
    }
}

}  // namespace

// Moves versions within certain number ranges to a fixed version that stands for the range. A text
// that VersionStringToInt rejects is returned unchanged.
std::string NormalizeDbVersion(const std::string& version) {
    int64_t n = 0;
    try {
        n = VersionStringToInt(version);
    } catch (...) {
        return version;
    }
    std::string result = version;
    if (n > 7999999 && n < 8100000) result = "3.1.9.4";
    if (n > 8100999) result = "4.0.6.1";
    if (n > 8101004) result = "4.1.0.0";
    if (n > 8101005) result = "4.1.0.2";
    return result;
}

TqorDBConverter::TqorDBConverter() = default;
TqorDBConverter::~TqorDBConverter() = default;

// Steps, when set, replaces the program-wide list of upgrade steps for this converter.
const TUpgradeManager& TqorDBConverter::Registry() const { return Steps ? *Steps : UpgradeManager(); }

void TqorDBConverter::Show(const std::string& message) {
    // The log prefix "info - " is seven characters long and is cut off for display; other texts
    // pass unchanged.
    const std::string text = message.rfind("info - ", 0) == 0 ? message.substr(7) : message;
    if (Progress) {
        Progress->SetText(text);
        // Each message shown also moves the bar, by the step of the current phase. That is why
        // Convert changes ProgressStep between phases.
        if (ProgressStep > 0) Progress->StepBy(ProgressStep);
    }
    if (OnLog) OnLog(text);
}

// Can raise ECancel after showing the message, so callers must be ready to unwind at any log line.
void TqorDBConverter::Log(const std::string& message) {
    Show(message);
    CheckCancel();
}

// Writes to the log and makes sure the message is displayed once. While Execute runs, the appender
// normally shows the line during LogInfo and sets shown_; if the line did not get that far, it is
// shown directly. Ends with a cancel check, so it can raise ECancel.
void TqorDBConverter::Note(const std::string& message) {
    shown_ = false;
    LogInfo(kLogCategory, message);
    if (!shown_) Show(message);
    shown_ = false;
    CheckCancel();
}

void TqorDBConverter::CheckCancel() {
    // A cancel is raised once only. After that the flag keeps this method quiet, so that closing
    // messages and the restore can use Note without being interrupted again.
    if (Cancelled) return;
    // Runs before the question below, so that a click on cancel that is still waiting can be seen.
    UpgradeProcessMessages();
    if ((Progress && Progress->Cancelled()) || (CancelRequested && CancelRequested())) {
        Cancelled = true;
        throw ECancel("Abbruch durch den Benutzer");
    }
}

void TqorDBConverter::Execute() {
    // Must come before the lock: a request that fails here leaves nothing to unlock.
    CheckRequest();
    UpgradeLocking::Lock(TargetParams);
    // The lock is ours from here on; it is given back whatever happens.
    struct LockRelease {
        // A copy of its own, so the unlock addresses the same database as the lock whatever
        // happens to TargetParams meanwhile.
        std::vector<std::string> Params;
        ~LockRelease() {
            try {
                UpgradeLocking::Unlock(Params);
            } catch (const std::exception& e) {
                LogInfo(kLogCategory, std::string("releasing the upgrade lock failed: ") + e.what());
            }
        }
    } release{TargetParams};
    // The conversion's log lines become progress messages.
    const TConvertProgressAppender appender(
        [this](const std::string& message) {
            shown_ = true;
            Show(message);
        },
        [this](const std::string& line) { Log(line); });
    // Clears the state of an earlier run; otherwise CheckCancel would ignore a cancel in this one.
    Cancelled = false;
    StartProgress();
    try {
        {
            // The inner scope closes this connection before Convert starts, which may delete and
            // recreate the target file.
            Connection target(TargetParams);
            if (InPlace) BackUpInPlace(target.File());
        }
        // Only Convert is covered by the restore. A failure during the backup itself needs none,
        // because up to then the target has only been read and copied.
        try {
            Convert();
        } catch (...) {
            // By now Convert has unwound, so its guards have dropped the pump and its connections
            // before the target file is replaced.
            RestoreBackup();
            throw;
        }
    } catch (const ECancel&) {
        // When CheckCancel raised the cancel, Cancelled is already set and this Note cannot raise
        // a second one.
        Note(Translate("Die Datenkonvertierung wurde durch den Benutzer abgebrochen."));
        throw;
    } catch (...) {
        // The message must reach the log even when a cancel is pending.
        Cancelled = true;
        Note(Translate("Die Datenkonvertierung wurde mit einem Fehler abgebrochen."));
        throw;
    }
}

void TqorDBConverter::CheckRequest() const {
    // Missing databases are named before the lock is tried on them.
    if (CopyData && !InPlace && Blank(SourceParams)) throw Exception("keine Quell Datenbank angegeben.");
    if ((CopyData || CreateTables) && Blank(TargetParams)) throw Exception("keine Ziel Datenbank angegeben.");
    // A server reached through a provider has no database file to rebuild.
    if (InPlace && DBManager::HasParam(TargetParams, "Provider"))
        throw Exception("Inplace Konvertierung ist nur bei Angabe von Interbase Datenbankfile möglich.");
}

void TqorDBConverter::StartProgress() {
    if (!Progress) return;
    Progress->StepBy(0);
    Progress->SetCaption(Translate("Datenkonvertierung"));
    Progress->SetText(Translate("Vorbereitung..."));
    UpgradeProcessMessages();
}

// Makes two copies of the target: the numbered backup for RestoreBackup and a "Temp" copy that the
// conversion reads from. Both are needed, since the target file is rebuilt and the source copy is
// changed during preparation.
void TqorDBConverter::BackUpInPlace(IKernFIBDatabaseFile* file) {
    if (!file) throw Exception("Inplace Konvertierung ist nur bei Angabe von Interbase Datenbankfile möglich.");
    file->CheckWriteAccess();
    // Pages changed by another program during the copying could leave the copies inconsistent, so
    // the run stops here.
    if (file->IsInUse())
        throw Exception(Translate("Die Zieldatenbank (Firebird) ist noch in Verwendung.") + "\n" +
                        Translate("Bitte schliessen Sie alle anderen Kalmor Applikationen (auch Webserver)."));
    const std::string base = file->GetDatabaseBaseName();
    std::string backup;
    // Takes the first free number: for the base name "kern" with "kern01" present, the backup is
    // "kern02".
    for (int n = 1; n <= 99; ++n) {
        backup = Format("%s%2.2d", {base, n});
        if (!file->DatabaseFileExists(backup)) break;
    }
    Note(Format(Translate("kopiere %s nach %s"), {base, backup}));
    try {
        file->CopyDatabaseTo(backup);
    } catch (const std::exception& e) {
        throw Exception(Format(Translate("Fehler beim Kopieren von %s nach %s. (%s)"), {base, backup, e.what()}));
    }
    // Set only after the copy has succeeded, because a non-empty name is what makes RestoreBackup
    // replace the target.
    BackupName = backup;
    CheckCancel();
    const std::string temp = base + "Temp";
    Note(Format(Translate("kopiere %s nach %s"), {base, temp}));
    try {
        // Removes what an earlier run may have left. An error is ignored, as normally there is no
        // such file.
        file->DeleteDatabase(temp);
    } catch (...) {
    }
    try {
        file->CopyDatabaseTo(temp);
    } catch (const std::exception&) {
        throw Exception(Format(Translate("Fehler beim Kopieren von %s nach %s."), {base, temp}));
    }
    CheckCancel();
    // From here on the old data is read from the "Temp" copy, which frees the target for new
    // tables.
    SourceParams = SiblingParams(TargetParams, temp);
}

void TqorDBConverter::Convert() {
    // The source is counted and fixed on its copy only.
    struct SourceCopyRelease {
        TqorDBConverter& C;
        ~SourceCopyRelease() { C.RemoveSourceCopy(); }
    } sourceCopyRelease{*this};
    if (CopyData && !InPlace) CopySourceAside();
    // Needs SourceParams to name the copy already, because it opens the source to count rows.
    ComputeProgressRange();
    // A target that a failure leaves behind has its forced writes again too.
    struct ForcedWritesRelease {
        TqorDBConverter& C;
        ~ForcedWritesRelease() {
            try {
                C.ForceTargetWrites();
            } catch (const std::exception& e) {
                LogInfo(kLogCategory, std::string("switching on the forced writes of the target failed: ") + e.what());
            }
        }
    } forcedWritesRelease{*this};
    ProgressStep = 1;
    if (CreateTables) CreateTargetTables();
    ProgressStep = CopyStep;
    if (CopyData) {
        struct PumpRelease {
            TqorDBConverter& C;
            // Dropping the pump here ends its use of both databases before the version is written
            // and the source copy deleted.
            ~PumpRelease() { C.Datapump.reset(); }
        } pumpRelease{*this};
        Prepare();
        CopyTables();
    }
    ProgressStep = 1;
    WriteDbVersion();
    // Called here as well as in the guard because an error must fail the conversion, while the
    // guard can only log it. After success the guard finds nothing left to do.
    ForceTargetWrites();
    Note(Translate("Die Datenkonvertierung wurde erfolgreich abgeschlossen."));
}

void TqorDBConverter::RestoreBackup() {
    // Without a completed backup, as in a run that is not in place, the target is left as the
    // failure left it.
    if (BackupName.empty()) return;
    Connection target(TargetParams);
    IKernFIBDatabaseFile* file = target.File();
    if (!file) return;
    try {
        file->DeleteDatabase("");
    } catch (...) {
    }
    // Must be read before SetDatabaseBaseName below, which points the file object at the backup.
    const std::string name = file->GetDatabaseBaseName();
    const bool wasCancelled = Cancelled;
    Cancelled = true;  // the restore is not to be cancelled
    Note(Format("kopiere Backup-DB %s zurück nach %s.", {BackupName, name}));
    Cancelled = wasCancelled;
    // Turns the direction round: the object now stands for the backup, and the copy goes to the
    // original name. The backup itself is kept.
    file->SetDatabaseBaseName(BackupName);
    file->CopyDatabaseTo(name);
}

// Puts a copy beside the source, so "/data/kern.fdb" gives "/data/kernConvSource.fdb", and directs
// SourceParams to it. Preparation changes tables and data of the source, and this keeps those
// changes off the original.
void TqorDBConverter::CopySourceAside() {
    std::vector<std::string> params = SourceParams;
    DBManager::NormalizeFirebirdParams(params);
    if (DBManager::HasParam(params, "Provider")) {
        CopyServerSourceAside();
        return;
    }
    std::string server, path;
    const std::string name = DBManager::ParamValue(params, "ServerName");
    DBManager::SplitServerPath(name, server, path);
    // A name that the split leaves without server and path is taken as a local path.
    if (server.empty() && path.empty()) path = name;
    const std::filesystem::path file(path);
    const std::string copy = file.stem().string() + "ConvSource";
    if (server.empty()) {
        // A local file is copied without attaching to it: attaching alone
        // would write to the source.
        std::filesystem::copy_file(file, file.parent_path() / (copy + file.extension().string()),
                                   std::filesystem::copy_options::overwrite_existing);
    } else {
        Connection source(SourceParams);
        IKernFIBDatabaseFile* db = source.File();
        if (!db) throw Exception("Error from DBConverter: the source is not a Firebird database file.");
        db->DeleteDatabase(copy);
        db->CopyDatabaseTo(copy);
    }
    // Set only once the copy exists. RemoveSourceCopy deletes the database that SourceParams names
    // when this is filled, so setting it earlier would put the original at risk.
    sourceCopy_ = copy;
    SourceParams = SiblingParams(SourceParams, copy);
}

// Rebuilds the tables of a server source in a new Firebird file in a temporary folder and pumps
// the rows over. The later steps then need to handle only a Firebird source. Only columns and
// their types are carried over, without keys or indexes.
void TqorDBConverter::CopyServerSourceAside() {
    std::string folder = (std::filesystem::temp_directory_path() / "kalmor-convsource.XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself with a unique ending, so folder holds
    // the real path afterwards.
    if (!::mkdtemp(folder.data())) throw Exception("Error from DBConverter: no folder for the copy of the source.");
    sourceCopyFolder_ = folder;
    const std::vector<std::string> copyParams{"ServerName=" + folder + "/ConvSource.fdb", "User Name=SYSDBA"};
    // The 11 characters cut off are "ServerName=", which leaves the path for the message.
    Note(Format(Translate("kopiere %s nach %s"), {DBManager::ParamValue(SourceParams, "Initial Catalog"), copyParams[0].substr(11)}));
    TqorIBODatapump pump;
    pump.Translate = [](const std::string& t) { return kalmor::Translate(t); };
    pump.SourceParams = SourceParams;
    pump.TargetParams = copyParams;
    pump.OnLog = [this](const std::string& m) { Log(m); };
    pump.OnProgress = [this](const std::string&, int64_t rows) {
        if (Progress) Progress->SetCountText(std::to_string(rows));
        CheckCancel();
    };
    {
        Connection source(SourceParams);
        source->Open();
        Connection copy(copyParams);
        // In dialect 3: its NUMERIC(18,4) keeps every digit of an amount of
        // the server (dialect 1 would keep it as a double).
        copy.File()->CreateDatabase(3);
        sourceCopy_ = "ConvSource";
        copy->Open();
        copy->StartTransaction();
        for (const std::string& table : TableNames(*source)) {
            // Tables and columns whose names would need quotes are left out of the copy.
            if (!PlainIdentifier(table)) continue;
            const TKernFieldDefs fields = FieldDefs(*source, table);
            std::string columns;
            TdpTableDef& def = pump.AddTable(table);
            for (int32_t i = 0; i < fields.Count(); ++i) {
                const std::string name = Upper(fields.Items(i).Name);
                if (!PlainIdentifier(name)) continue;
                const auto [type, kind] = CopyColumnType(fields.Items(i));
                columns += (columns.empty() ? "" : ", ") + name + " " + type;
                // The kind of the new column, not of the source field, since the pump binds the
                // values for its INSERT by it.
                def.AddColumn(name).DataType = kind;
            }
            if (columns.empty()) {
                // Takes back the definition just added. A table without usable columns is not
                // created, so the pump must not try to fill it.
                pump.Tables.pop_back();
                continue;
            }
            WithQuery(*copy, [&](IKernQuery& q) {
                q.GetSQL() = {"CREATE TABLE " + table + " (" + columns + ")"};
                q.ExecSQL();
            });
        }
        // The pump works on connections of its own, which see the new tables only after this
        // commit.
        copy->Commit();
    }
    pump.Connect();
    pump.Run();
    // Changed only after the pump has run, because until then SourceParams must still name the
    // server.
    SourceParams = copyParams;
}

// Runs from a destructor, so errors are logged or ignored, not raised. Clearing the names makes a
// repeated call harmless.
void TqorDBConverter::RemoveSourceCopy() {
    if (!sourceCopy_.empty()) {
        try {
            Connection source(SourceParams);
            if (IKernFIBDatabaseFile* file = source.File()) file->DeleteDatabase("");
        } catch (const std::exception& e) {
            LogInfo(kLogCategory, std::string("removing the copy of the source failed: ") + e.what());
        }
        sourceCopy_.clear();
    }
    if (!sourceCopyFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(sourceCopyFolder_, ignored);
        sourceCopyFolder_.clear();
    }
}

// Sets the end of the bar to the number of steps the messages are expected to make. Without a
// progress display nothing is counted and CopyStep keeps its value.
void TqorDBConverter::ComputeProgressRange() {
    if (!Progress) return;
    Progress->SetMax(0);
    const int64_t tables = ModelTableCount(BusinessModel());
    if (CreateTables) Progress->SetMax(Progress->GetMax() + 2 * tables);
    if (CopyData) {
        Connection source(SourceParams);
        source->Open();
        const std::string rows = FirstValue(*source, "select count(*) from BusinessclassesRoot");
        // Large databases get a larger step, so that copying takes more of the bar. 50000 rows
        // give 50000 / 2500 + 1 = 21; with 100 tables and CreateTables set, the range is 200 + 205
        // * 21 = 4505. The added 1 keeps the step above zero for an empty source.
        CopyStep = std::stoll(rows.empty() ? std::string("0") : rows) / 2500 + 1;
        Progress->SetMax(Progress->GetMax() + (2 * tables + 5) * CopyStep);
    }
}

void TqorDBConverter::CreateTargetTables() {
    Connection target(TargetParams);
    if (IKernFIBDatabaseFile* file = target.File()) {
        try {
            // The target file need not exist yet, so a failed delete is ignored.
            file->DeleteDatabase("");
        } catch (...) {
        }
        file->CreateDatabase();
        // A new file of this computer is written without waiting for each
        // page to reach the disk (the schema and the rows are thousands of
        // pages); the conversion switches that on again before it reports
        // success. A failure leaves an unfinished target either way.
        std::vector<std::string> params = TargetParams;
        DBManager::NormalizeFirebirdParams(params);
        std::string server, path;
        DBManager::SplitServerPath(DBManager::ParamValue(params, "ServerName"), server, path);
        // Only a local file is switched; a database behind a server keeps its setting.
        if (server.empty() && !DBManager::HasParam(params, "Provider")) {
            file->SetForcedWrites(false);
            // Remembers that the setting must be turned back, which ForceTargetWrites does.
            targetUnforced_ = true;
        }
    }
    target->Open();
    CheckCancel();
    Note(Translate("Tabellen erzeugen..."));
    // A function set on the converter takes the place of the standard creation from the business
    // model.
    if (CreateModelTables)
        CreateModelTables(*target, UseSQL);
    else
        kalmor::CreateModelTables(*target, UseSQL, BusinessModel());
    CheckCancel();
    target->Close();
}

void TqorDBConverter::ForceTargetWrites() {
    if (!targetUnforced_) return;
    Connection target(TargetParams);
    if (IKernFIBDatabaseFile* file = target.File()) file->SetForcedWrites(true);
    // Cleared last: if the switch fails, the flag stays set and the guard in Convert tries once
    // more.
    targetUnforced_ = false;
}

// Brings the source copy into the shape the rules expect, then describes the copy of each table
// that both sides have. Order matters: versions first, since they select the rules, then the
// changes to the source, then the table definitions, and at the end the pump's connections.
void TqorDBConverter::Prepare() {
    Connection source(SourceParams);
    Connection target(TargetParams);
    try {
        source->Open();
        target->Open();
        SourceSql.SetConnection(&*source);
        TargetSql.SetConnection(&*target);
        try {
            SourceVersion = FirstValue(*source, "select version from dbversion");
        } catch (const std::exception& e) {
            throw Exception(std::string("Error from DBConverter: cannot copy from source db without version.") + "\r\n" + e.what());
        }
        // ProgramVersion, when set, takes precedence over the version of the program file.
        TargetVersion = NormalizeDbVersion(ProgramVersion.empty() ? GetFileVersionString() : ProgramVersion);
        SourceVersion = NormalizeDbVersion(SourceVersion);
        std::vector<std::string> sourceTables = TableNames(*source);
        Note(Format(Translate("Vorbereitung zur Konvertierung von Version %s auf Version %s"), {SourceVersion, TargetVersion}));
        if (UseDTS) {
            throw Exception("DBConverter: kann keine Datapump erzeugen");
        } else if (UseIBO) {
            Note("Erzeuge IBO Datapump.");
            Datapump = std::make_unique<TqorIBODatapump>();
        } else {
            throw Exception("DBConverter: kann keine Datapump erzeugen");
        }
        Datapump->Translate = [](const std::string& t) { return kalmor::Translate(t); };
        Datapump->SourceParams = SourceParams;
        Datapump->TargetParams = TargetParams;
        Datapump->SourceVersion = SourceVersion;
        Datapump->TargetVersion = TargetVersion;
        Datapump->OnLog = [this](const std::string& m) { Log(m); };
        Datapump->OnProgress = [this](const std::string&, int64_t rows) {
            if (Progress) Progress->SetCountText(std::to_string(rows));
            CheckCancel();
        };

        Note(Translate("Vorbereitung der Quelldatenbank..."));
        const int64_t v = VersionStringToInt(SourceVersion);
        TLegacyRuleContext ctx;
        ctx.SourceVersion = v;
        ctx.SourceSql = &SourceSql;
        // Reads the columns anew at each call, so a rule also sees columns that an earlier rule
        // has added.
        ctx.SourceTableHas = [&](const std::string& t, const std::string& c) { return HasName(Columns(*source, t), c); };
        ctx.CurrentYear = DecodeDate(Today()).Year;
        ctx.LockHolder = UpgradeLocking::LockHolderId();
        if (!source->GetInTransaction()) source->StartTransaction();
        PrepareLegacySource(*source, sourceTables, ctx, [this](const std::string& m) { Note(m); });
        // Upgrade steps that are not database handlers are passed over. The others run after the
        // general legacy rules and find the source as those left it.
        Registry().RunVersionHandlers(v, [&](TUpgradeHandler& step, int64_t) {
            if (auto* db = dynamic_cast<TDbUpgradeHandler*>(&step)) {
                db->Converter = this;
                db->PrepareSource(*source, sourceTables);
            }
        });
        // The changes to the source must be committed before the reconnect, and before the pump
        // reads them through another connection.
        if (source->GetInTransaction()) source->Commit();
        source->Close();
        source->Open();
        // Read again because the preparation may have added, renamed or dropped tables.
        sourceTables = TableNames(*source);
        std::vector<std::string> targetTables = TableNames(*target);
        // binary_search below needs a sorted list; unsorted, it could miss tables and they would
        // silently not be copied.
        std::sort(targetTables.begin(), targetTables.end());
        Note(Translate("Vorbereiten des Kopiervorgangs..."));
        for (const std::string& t : sourceTables) {
            if (t.find('.') != std::string::npos || t.rfind("SYS", 0) == 0 || t.rfind("DT", 0) == 0 || t == "KERN_TYPE") continue;
            // A source table without a counterpart in the target is skipped without a message.
            if (!std::binary_search(targetTables.begin(), targetTables.end(), t)) continue;
            PrepareTable(*source, *target, t);
        }
        // Both connections are given up before the pump opens its own to the same databases.
        source.Release();
        target.Release();
        Datapump->Connect();
    } catch (const std::exception& e) {
        // The cast tells a cancel from a real error in the message; both are passed on unchanged.
        Note(Format(Translate("Fehler in Prepare: %s, %s."), {dynamic_cast<const ECancel*>(&e) ? "ECancel" : "Exception", e.what()}));
        throw;
    }
}

// Goes by the columns of the target, so a source column that the target lacks is not copied. Each
// column starts as a plain copy of the same name, or without an expression when the source has
// none; the rules can then change that.
void TqorDBConverter::PrepareTable(IKernDataBase& source, IKernDataBase& target, const std::string& table) {
    const std::vector<std::string> sourceColumns = Columns(source, table);
    const TKernFieldDefs sourceFields = FieldDefs(source, table);
    const TKernFieldDefs targetFields = FieldDefs(target, table);
    TdpTableDef& def = Datapump->AddTable(Upper(table));
    TLegacyRuleContext ctx;
    ctx.SourceVersion = VersionStringToInt(SourceVersion);
    ctx.SourceSql = &SourceSql;
    ctx.SourceTableHas = [&](const std::string& t, const std::string& c) { return HasName(Columns(source, t), c); };
    ctx.CurrentYear = DecodeDate(Today()).Year;
    ctx.LockHolder = UpgradeLocking::LockHolderId();
    for (int32_t i = 0; i < targetFields.Count(); ++i) {
        const TKernFieldDef& field = targetFields.Items(i);
        TdpColDef& col = def.AddColumn(Upper(field.Name));
        col.DataType = field.DataType;
        col.Nullable = !field.Required;
        col.InSource = HasName(sourceColumns, col.Name);
        if (col.InSource) col.SourceExpr = col.Name;
        ApplyLegacyColumnRules(col, def.TableName, sourceColumns, ctx);
        // Runs after the legacy rules, so a version step has the last word on a column. It starts
        // from the source version, as in Prepare, so both phases use the same steps.
        Registry().RunVersionHandlers(ctx.SourceVersion, [&](TUpgradeHandler& step, int64_t) {
            if (auto* db = dynamic_cast<TDbUpgradeHandler*>(&step)) {
                db->Converter = this;
                db->AdjustColumn(source, sourceFields, field, def, col);
            }
        });
    }
}

void TqorDBConverter::CopyTables() {
    // The steady clock is not affected when the system time is changed during a long copy.
    const auto start = std::chrono::steady_clock::now();
    Note(Translate("Starten des Kopiervorgangs..."));
    try {
        Datapump->Run();
    } catch (const std::exception& e) {
        Note(Format(Translate("Fehler in Execute: %s, %s."), {dynamic_cast<const ECancel*>(&e) ? "ECancel" : "Exception", e.what()}));
        throw;
    }
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    // 3725 seconds are shown as 1:02:05; the hours are not limited to two digits.
    Note(Format(Translate("Kopiervorgang beendet nach %s"),
               {Format("%d:%2.2d:%2.2d", {static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                                          static_cast<long long>(secs % 60)})}));
}

void TqorDBConverter::WriteDbVersion() {
    // Without a new version the entry in the target stays as the copy left it.
    if (NewVersion.empty()) return;
    Connection target(TargetParams);
    target->Open();
    target->StartTransaction();
    WithQuery(*target, [&](IKernQuery& q) {
        q.GetSQL() = {"UPDATE DBVERSION SET DBVERSION=:V"};
        q.ParamByName("V")->SetAsString(NewVersion);
        q.ExecSQL();
    });
    // Needed explicitly, because the connection rolls back an open transaction when it is
    // released.
    target->Commit();
}

}  // namespace kalmor
