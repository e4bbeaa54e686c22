/*
 * Exercises logging from set-up to the written line. A test typically puts Kalmor.ini into a
 * TestDir, calls InitLogging and logs a few messages, then judges the result by the log file or by
 * the events handed to appenders. Order matters: the ini text and the database hook have to be in
 * place before InitLogging, which reads the one and calls the other, while event appenders are
 * added after it. Two tests start earlier and look at debug messages before any set-up.
 */
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include <sys/stat.h>

#include "base/Exception.h"
#include "foundation/xonLoggerU.h"
#include "platform/SystemInfo.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;
using kalmor::test::TestDir;

namespace {
// Evaluated at each call, so the path follows whatever data folder is current.
std::string StdLogFile() { return os::AppDataDir() + "/Kalmor.log"; }
}  // namespace

TEST(Logger, WritesLinesInThePatternIntoAFreshKalmorLog) {
    TestDir dir;
    ASSERT_FALSE(os::AppDataDir().empty());
    // The ini names the category in full, with the root in front; the log calls below pass only
    // the part after "kalmor.".
    dir.Write("Kalmor.ini", "[Log]\nDebugCategories=kalmor.security\n");
    {
        // The inner block closes the stream, so the old line is on disk before InitLogging runs.
        std::ofstream old(StdLogFile());
        old << "line of an earlier start\n";
    }
    InitLogging(false);
    EXPECT_EQ(GetLogFileName(), StdLogFile());
    EXPECT_EQ(GetLogRootName(), "kalmor");
    LogInfo("appmanager", "application started");
    LogDebug("appmanager", "not at info level");
    LogDebug("security", "debug category on");
    // An empty category logs on the root itself, so the line shows "kalmor" without a trailing
    // dot.
    LogError("", "on the root");

    std::string log = TestDir::Read(StdLogFile());
    EXPECT_EQ(log.find("earlier start"), std::string::npos);
    EXPECT_EQ(log.find("not at info level"), std::string::npos);
    // Matches a start such as "04.05.23 10:30:15 [1234] "; the bracket may hold anything but a
    // blank or a closing bracket.
    const std::string stamp = R"(\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d \[[^\]\s]+\] )";
    EXPECT_TRUE(std::regex_search(log, std::regex("^" + stamp + "INFO kalmor\\.appmanager  - application started\n")))
        << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(stamp + "DEBUG kalmor\\.security  - debug category on\n"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(stamp + "ERROR kalmor  - on the root\n"))) << log;
}

TEST(Logger, TheDateIsTheLocalTimeAsDayMonthTwoDigitYear) {
    TestDir dir;
    InitLogging(false);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Eight characters of date and the terminator fit well within 16.
    char expected[16];
    std::strftime(expected, sizeof expected, "%d.%m.%y", &local);
    LogWarn("x", "dated");
    // The default log is begun anew by InitLogging, so the first eight characters of the file
    // belong to the line just written.
    EXPECT_EQ(TestDir::Read(StdLogFile()).substr(0, 8), expected);
}

TEST(Logger, ANamedLogFileIsAppendedToAndABareNameLiesInTheDataFolder) {
    TestDir dir;
    dir.Write("Kalmor.ini", "[Log]\nLogFileName=own.log\n");
    std::string file = os::AppDataDir() + "/own.log";
    // The temporary stream is closed at the end of this statement, so InitLogging finds the
    // finished file.
    std::ofstream(file) << "kept\n";
    InitLogging(false);
    LogWarn("notif", "appended");
    std::string log = TestDir::Read(file);
    // rfind with start 0 can match only at the beginning, which makes it a "starts with" check.
    EXPECT_EQ(log.rfind("kept\n", 0), 0u);
    EXPECT_NE(log.find("WARN kalmor.notif  - appended"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(StdLogFile()));
}

// Under the most open umask, every log file the program makes is its user's
// only; a named one that is there already keeps its mode.
TEST(Logger, TheLogFilesItMakesAreReadableByTheUserOnly) {
    // With existing set, the file is there before InitLogging with owner read and write plus group
    // read; mode is what it must have afterwards.
    struct Case {
        const char* ini;
        const char* file;
        bool existing;
        std::filesystem::perms mode;
    };
    using std::filesystem::perms;
    const Case cases[] = {
        {"", "Kalmor.log", false, perms::owner_read | perms::owner_write},
        {"", "Kalmor.log", true, perms::owner_read | perms::owner_write},  // deleted and made anew
        {"[Log]\nLogFileName=own.log\n", "own.log", false, perms::owner_read | perms::owner_write},
        {"[Log]\nLogFileName=own.log\n", "own.log", true, perms::owner_read | perms::owner_write | perms::group_read},
    };
    // The umask belongs to the whole process. The destructor puts the previous one back even when
    // the ASSERT in the loop leaves the test early. With a mask of 0 the system strips no
    // permission bits, so a narrow mode can come only from the program.
    struct OpenUmask {
        mode_t previous = umask(0);
        ~OpenUmask() { umask(previous); }
    } openUmask;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.existing ? " (there)" : ""));
        TestDir dir;
        dir.Write("Kalmor.ini", c.ini);
        const std::string file = os::AppDataDir() + "/" + c.file;
        if (c.existing) {
            std::ofstream(file) << "earlier\n";
            // Group read sets this mode apart from the one the program gives. Afterwards it tells
            // a file that was replaced (Kalmor.log, group read gone) from one that was kept
            // (own.log, group read still there).
            std::filesystem::permissions(file, perms::owner_read | perms::owner_write | perms::group_read);
        }
        InitLogging(false);
        LogWarn("x", "a line");
        ASSERT_EQ(GetLogFileName(), file);
        EXPECT_EQ(std::filesystem::status(file).permissions(), c.mode);
    }
}

TEST(Logger, AFileThatCannotBeOpenedLeavesTheProgramWithoutLog) {
    TestDir dir;
    // The folders in this path are not created first, so opening the file fails. InitLogging does
    // not raise for that; the empty file name is the sign that there is no log.
    dir.Write("Kalmor.ini", "[Log]\nLogFileName=" + dir.File("missing/folder/x.log") + "\n");
    InitLogging(false);
    LogError("x", "goes nowhere");  // must not fail
    EXPECT_EQ(GetLogFileName(), "");
}

TEST(Logger, DebugBeforeSetUpGoesToTheDebugOutput) {
    std::vector<std::string> out;
    // Collects what reaches the debug output, to tell that route from the logger's.
    os::SetDebugOutputSink([&](const std::string& t) { out.push_back(t); });
    LogDebug("x", "early");
    EXPECT_EQ(out, std::vector<std::string>{"Kalmor: early"});
    EXPECT_EQ(GetLogRootName(), "");
    // LogInfo sets up the root without InitLogging, which LogDebug did not do. From then on debug
    // messages take the logger's route, so out keeps its single entry.
    LogInfo("x", "info sets the root");
    EXPECT_EQ(GetLogRootName(), "kalmor");
    LogDebug("x", "now through the logger");
    EXPECT_EQ(out.size(), 1u);
}

TEST(Logger, DebugCountsAsEnabledWhereLogDebugWrites) {
    std::vector<std::string> out;
    os::SetDebugOutputSink([&](const std::string& t) { out.push_back(t); });
    EXPECT_TRUE(IsDebugLogEnabled("x"));  // before set-up: the debug output channel
    EXPECT_EQ(GetLogRootName(), "");      // asking sets nothing up
    TestDir dir;
    dir.Write("Kalmor.ini", "[Log]\nDebugCategories=kalmor.security\n");
    InitLogging(false);
    EXPECT_FALSE(IsDebugLogEnabled("appmanager"));
    EXPECT_TRUE(IsDebugLogEnabled("security"));
    // Asking must not write either: neither the query before set-up nor the two after it may reach
    // the debug output.
    EXPECT_TRUE(out.empty());
}

TEST(Logger, AnAppenderThatLogsLeavesTheEventUnchangedForTheAppendersAfterIt) {
    TestDir dir;
    InitLogging(false);
    AddLogEventAppender("first", [](const LogEvent& e) {
        // The condition ends the recursion: the inner event comes back to this appender too, but
        // with another message.
        if (e.Message == "outer") LogWarn("inner", "logged by an appender");
    });
    std::vector<std::string> seen;
    AddLogEventAppender("second", [&](const LogEvent& e) { seen.push_back(e.Level + " " + e.Category + " " + e.Message); });
    LogInfo("outer", "outer");
    // The inner event passes through both appenders while "first" is still handling the outer one,
    // so "second" sees it earlier. The outer event must then arrive with its own level, category
    // and message, not those of the inner one.
    EXPECT_EQ(seen, (std::vector<std::string>{"WARN kalmor.inner logged by an appender", "INFO kalmor.outer outer"}));
    std::string log = TestDir::Read(StdLogFile());
    // The file has the opposite order, because the outer line is written there before the
    // appenders run.
    EXPECT_LT(log.find("kalmor.outer  - outer"), log.find("kalmor.inner  - logged by an appender")) << log;
}

TEST(Logger, EventAppenderAndExceptionText) {
    TestDir dir;
    InitLogging(false);
    std::vector<LogEvent> events;
    AddLogEventAppender("viewer", [&](const LogEvent& e) { events.push_back(e); });
    try {
        throw Exception("disk full");
    } catch (...) {
        // Called inside the handler, LogException finds the exception in flight and adds its text
        // on a new line: "saving failed" becomes "saving failed\ndisk full". Outside a handler, as
        // below, the message stands alone.
        LogException("commands", "saving failed");
    }
    LogException("commands", "outside a handler");
    RemoveLogEventAppender("viewer");
    LogError("commands", "after removal");

    // Two LogException calls were captured; the LogError after the removal must not add a third
    // event.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Category, "kalmor.commands");
    EXPECT_EQ(events[0].Level, "ERROR");
    EXPECT_EQ(events[0].Message, "saving failed\ndisk full");
    EXPECT_NE(events[0].Text.find("ERROR kalmor.commands  - saving failed\ndisk full\n"), std::string::npos);
    EXPECT_GT(events[0].Time, 40000.0);
    EXPECT_EQ(events[1].Message, "outside a handler");
}

TEST(Logger, DatabaseLogIsSetUpOnlyWhenTheIniAsksForIt) {
    struct Case {
        const char* ini;
        int calls;
        bool changeLog;
    };
    // ChangeLog counts only together with SqlLogTable: in the third case it is 1, yet the hook is
    // not called. Values are read without regard to case, and both "1" and "yes" mean true.
    const Case cases[] = {
        {"", 0, false},
        {"[Log]\nSqlLogTable=false\n", 0, false},
        {"[Log]\nSqlLogTable=FALSE\nChangeLog=1\n", 0, false},
        {"[Log]\nSqlLogTable=True\n", 1, false},
        {"[Log]\nSqlLogTable=1\nChangeLog=yes\n", 1, true},
    };
    for (const Case& c : cases) {
        TestDir dir;
        dir.Write("Kalmor.ini", c.ini);
        int calls = 0;
        bool changeLog = false;
        // The hook captures this round's locals, so it is set again in each round before
        // InitLogging can call it. Counting the calls also catches a hook that runs twice.
        SetDatabaseLogSetup([&](bool cl) {
            ++calls;
            changeLog = cl;
        });
        InitLogging(false);
        EXPECT_EQ(calls, c.calls) << c.ini;
        EXPECT_EQ(changeLog, c.changeLog) << c.ini;
    }
}

TEST(Logger, AConfigurationFileReplacesTheIniKeysOfTheFile) {
    TestDir dir;
    std::string own = dir.File("configured.log");
    // The level WARN drops the LogInfo below, and the pattern has no date, so the whole file can
    // be compared with one fixed line.
    dir.Write("log.properties", "log4cplus.logger.kalmor=WARN, F\n"
                                "log4cplus.appender.F=log4cplus::FileAppender\n"
                                "log4cplus.appender.F.File=" + own + "\n"
                                "log4cplus.appender.F.layout=log4cplus::PatternLayout\n"
                                "log4cplus.appender.F.layout.ConversionPattern=%p %c %m%n\n");
    dir.Write("Kalmor.ini", "[License]\nLogConfigFile=" + dir.File("log.properties") +
                                "\n[Log]\nLogFileName=ignored.log\nSqlLogTable=true\n");
    // The configuration file displaces LogFileName, but SqlLogTable from the same section still
    // takes effect.
    bool databaseLog = false;
    SetDatabaseLogSetup([&](bool) { databaseLog = true; });
    InitLogging(false);
    LogInfo("a", "below warn");
    LogWarn("a", "configured");
    EXPECT_EQ(TestDir::Read(own), "WARN kalmor.a configured\n");
    EXPECT_FALSE(std::filesystem::exists(os::AppDataDir() + "/ignored.log"));
    EXPECT_FALSE(std::filesystem::exists(StdLogFile()));
    EXPECT_TRUE(databaseLog);
}
