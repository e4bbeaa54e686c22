// The database log on a real object space: it writes into the database of
// the default object system's mapper once that system exists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MappingFixture.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonLoggerU.h"
#include "persistence/sysdb/xonSqlLog.h"

using namespace kalmor;
using namespace kalmor::maptest;

namespace {

// Kalmor.ini and the data folder (the log file) in the test's folder.
class LogSettings {
public:
    LogSettings(const TempDir& dir, const std::string& ini) {
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old) old_ = old;
        hadOld_ = old != nullptr;
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
        std::string file = dir.File("Kalmor.ini");
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fputs(ini.c_str(), f);
        std::fclose(f);
        SetIniFileName(file);
    }
    ~LogSettings() {
        SetIniFileName("");
        if (hadOld_) setenv("XDG_DATA_HOME", old_.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace

TEST(ObjectSpaceLog, EventsBeforeTheObjectSpaceAreWrittenIntoItsDatabaseOnceItExists) {
    TempDir dir;
    LogSettings settings(dir, "[Log]\nSqlLogTable=true\n");
    InstallDatabaseLog();
    InitLogging(false);
    LogInfo("appmanager", "starting");
    LogWarn("appmanager", "before the database is open");
    EXPECT_EQ(PendingSqlLogEventCount(), 2u);

    Database db(Access::Embedded, dir.File("map.fdb"));
    Space space(db, true);
    LogInfo("appmanager", "object space ready");
    EXPECT_EQ(PendingSqlLogEventCount(), 0u);
    std::vector<std::string> messages;
    for (const Variant& v : db.Column("SELECT LOGMESSAGE FROM LOGDATA")) messages.push_back(v.AsString());
    EXPECT_EQ(messages,
              (std::vector<std::string>{"starting", "before the database is open", "object space ready"}));
}
