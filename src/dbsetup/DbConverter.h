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
// file beside it, deleted at the end). The target's version is written only
// when every table was copied. The upgrade lock the converter takes on the
// target is released when it ends, on success and on failure.
//
// A database still in use by another program (a server program or another
// desktop program: more than one attachment to the Firebird file) is
// refused in place; nothing is stopped or started.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "dbsetup/Datapumps.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

class IKernDataBase;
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
    // Creates the tables of the business model on the connected target
    // (with UseSQL: through SQL statements). Required with CreateTables.
    std::function<void(IKernDataBase& target, bool useSql)> CreateModelTables;
    // Asked at every progress message: true cancels the conversion.
    std::function<bool()> CancelRequested;
    std::string NewVersion;
    std::function<void(const std::string&)> OnLog;
    // The program version the target is converted to; the program's file
    // version when empty.
    std::string ProgramVersion;
    // The registry of the upgrade steps (the process's when none).
    const TUpgradeManager* Steps = nullptr;

    void Execute();

    // Progress message: to OnLog, then the cancel check.
    void Log(const std::string& message);
    void CheckCancel();

    // State.
    std::string SourceVersion, TargetVersion;
    TSqlHelper SourceSql, TargetSql;
    std::unique_ptr<TqorDatapump> Datapump;
    std::string BackupName;
    bool Cancelled = false;

private:
    void CreateTargetTables();
    void Prepare();
    void PrepareTable(IKernDataBase& source, IKernDataBase& target, const std::string& table);
    void CopyTables();
    void WriteDbVersion();
    void RestoreBackup();
    void CopySourceAside();
    void RemoveSourceCopy();
    const TUpgradeManager& Registry() const;

    std::string sourceCopy_;  // base name of the copy of a Firebird source made for the fixes
};

// "3.1.9.4", "4.0.6.1", "4.1.0.0" or "4.1.0.2" for the numbers the oldest
// releases wrote; any other text unchanged.
std::string NormalizeDbVersion(const std::string& version);

}  // namespace kalmor
