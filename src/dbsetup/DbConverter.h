#pragma once
// The database converter: copies the whole content of one database into
// another whose tables are created afresh, or rebuilds a Firebird database
// file in place (backup "<name>NN", temporary copy "<name>Temp", the file
// rebuilt and filled from the temporary copy, the backup copied back when
// anything fails). On the way it repairs older data by the source fixes and
// the column rules of the source's version and by the database upgrade
// steps (TDbUpgradeHandler).
//
// The source the user named is never changed: the fixes run on a copy (the
// temporary copy in place, otherwise a copy "<name>ConvSource" of the source
// file beside it, deleted at the end). A source reached through a provider
// (ODBC) has no file: its tables (those and the columns whose names are
// plain identifiers) are pumped as they are into an embedded Firebird file
// "ConvSource" (in SQL dialect 3, whose NUMERIC(18,4) keeps every digit of
// an amount) in a temporary folder of its own, which takes the source's
// place and is deleted with its folder at the end. The target's version is written only
// when every table was copied. The upgrade lock the converter takes on the
// target is released when it ends, on success and on failure.
//
// A database still in use by another program (a server program or another
// desktop program: more than one attachment to the Firebird file) is
// refused in place; nothing is stopped or started.
//
// Source and target may be of different engines (a Firebird source, an SQL
// Server target over ODBC): every connection of the converter is one of its
// own, made by the factory of the engine its parameters select
// (DBManager::CreateOwnConnection), so the process's installed engine and its
// object space stay as they are. The target's tables are written in the
// target's dialect.
//
// Progress: every message goes to OnLog and, with a Progress, into its text
// (the bar advancing by ProgressStep); the row counts of the copy into its
// second line. The converter's own lines, and every other line logged to the
// category "convert" while it runs (the upgrade steps'), reach the messages
// through the log appender "ConvertProgress" (dbsetup/ConvertProgress.h),
// the table creation's lines through the persistence log.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "dbsetup/ConvertProgress.h"
#include "dbsetup/Datapumps.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

class IKernDataBase;
class IKernFIBDatabaseFile;
class TUpgradeManager;

// A conversion cancelled by the user.
class ECancel : public Exception {
public:
    using Exception::Exception;
};

class TqorDBConverter {
public:
    TqorDBConverter();
    ~TqorDBConverter();
    TqorDBConverter(const TqorDBConverter&) = delete;
    TqorDBConverter& operator=(const TqorDBConverter&) = delete;

    // Settings.
    std::vector<std::string> SourceParams, TargetParams;
    bool CopyData = false;
    bool InPlace = false;
    bool CreateTables = false;
    bool UseDTS = false;
    bool UseIBO = false;
    bool UseSQL = false;
    // Creates the tables of the model on the connected target (with UseSQL:
    // through SQL statements); when none is set, the tables of the business
    // model (CreateModelTables of dbsetup/ModelSchema.h).
    std::function<void(IKernDataBase& target, bool useSql)> CreateModelTables;
    // Asked at every progress message: true cancels the conversion.
    std::function<bool()> CancelRequested;
    // The progress window, or none; its cancel cancels too.
    IProgress* Progress = nullptr;
    std::string NewVersion;
    std::function<void(const std::string&)> OnLog;
    // The program version the target is converted to; the program's file
    // version when empty.
    std::string ProgramVersion;
    // The registry of the upgrade steps (the process's when none).
    const TUpgradeManager* Steps = nullptr;

    void Execute();

    // Progress message: without a leading "info - " into the progress text
    // (the bar advancing by ProgressStep) and to OnLog, then the cancel check.
    void Log(const std::string& message);
    void CheckCancel();
    // The bar's maximum (with a Progress): 2 units per table of the model
    // when the tables are created, (2 per table + 5) x CopyStep when the
    // data is copied; CopyStep: the source's BusinessclassesRoot rows / 2500
    // + 1.
    void ComputeProgressRange();

    // State.
    std::string SourceVersion, TargetVersion;
    TSqlHelper SourceSql, TargetSql;
    std::unique_ptr<TqorDatapump> Datapump;
    std::string BackupName;
    bool Cancelled = false;
    int64_t ProgressStep = 0;  // units the bar advances per message
    int64_t CopyStep = 1;      // units per message while copying

private:
    // A line of the converter: logged at info to "convert", which shows it
    // through the appender (directly when the log does not pass it on), then
    // the cancel check.
    void Note(const std::string& message);
    // Execute's steps: the databases named, the progress at its start, the
    // backup and the source copy of a rebuild in place, the conversion.
    void CheckRequest() const;
    void StartProgress();
    void BackUpInPlace(IKernFIBDatabaseFile* file);
    void Convert();
    // The message into the progress and to OnLog.
    void Show(const std::string& message);
    void CreateTargetTables();
    // The forced writes of a target file this conversion created without
    // them, switched on again (its pages on the disk then).
    void ForceTargetWrites();
    void Prepare();
    void PrepareTable(IKernDataBase& source, IKernDataBase& target, const std::string& table);
    void CopyTables();
    void WriteDbVersion();
    void RestoreBackup();
    void CopySourceAside();
    void CopyServerSourceAside();
    void RemoveSourceCopy();
    const TUpgradeManager& Registry() const;

    std::string sourceCopy_;        // base name of the copy of the source made for the fixes
    std::string sourceCopyFolder_;  // the folder of its own that holds the copy of a server source
    bool shown_ = false;      // the appender showed the line just logged
    bool targetUnforced_ = false;  // the target file was created without forced writes
};

// "3.1.9.4", "4.0.6.1", "4.1.0.0" or "4.1.0.2" for the numbers the oldest
// releases wrote; any other text unchanged.
std::string NormalizeDbVersion(const std::string& version);

}  // namespace kalmor
