/*
 * Runs the database log and the system query functions against an embedded Firebird database and
 * checks the rows that arrive in LOGDATA. The fixture installs a database source whose callbacks
 * read systemExists_ and database_ at each call, so a test can let the object system or its
 * database appear or vanish midway. StartLogging writes the ini file, installs the database log
 * and then starts logging. Rows and HasLogTable read the result back through the same database
 * object that the log writes to.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "testing/foundation/TestDir.h"
#include "foundation/xonLoggerU.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "testing/persistence/FbTestSupport.h"
#include "persistence/sysdb/qorSystemDb.h"
#include "persistence/sysdb/xonSqlLog.h"
#include "platform/SystemInfo.h"

using namespace kalmor;

namespace {

// An embedded database that the object space's source answers once the test
// lets the object system "exist", and the data folder with Kalmor.ini.
class DatabaseLog : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFIBInterfaces();
        db_ = fbtest::CreateAndOpen(fbtest::Access::Embedded, files_.File("log.fdb"));
        database_ = db_.get();
        SetSystemDatabaseSource({[this] { return systemExists_; }, [this] { return database_; }});
    }

    // May be called several times in one test: each call writes a new ini file, while the database
    // and its LOGDATA rows stay. The other sections go in front of "[Log]", so they must end with
    // a line break.
    void StartLogging(const std::string& logSection, const std::string& otherSections = "") {
        data_.Write("Kalmor.ini", otherSections + "[Log]\n" + logSection);
        InstallDatabaseLog();
        InitLogging(false);
    }

    bool HasLogTable() {
        std::vector<std::string> tables;
        db_->AlltableNames("", false, tables);
        for (const auto& t : tables)
            if (text::SameText(t, "LOGDATA")) return true;
        return false;
    }

    // "LEVEL CATEGORY MESSAGE COMPUTER LOGIN" of every row, in table order.
    std::vector<std::string> Rows() {
        fbtest::OwnQuery q(*db_);
        q->GetSQL() = {"SELECT LOGLEVEL, LOGCATEGORY, LOGMESSAGE, COMPUTER, LOGIN, LOGTIME FROM LOGDATA"};
        q->Open();
        std::vector<std::string> rows;
        for (; !q->Eof(); q->Next()) {
            std::string row;
            // The first field gets no blank in front, which gives for example "WARN
            // kalmor.appmanager text PC1 NONE".
            for (int i = 0; i < 5; ++i) row += (i ? " " : "") + q->GetFields().Fields(i).AsString();
            // The time differs from run to run, so it is only checked for being set and is left
            // out of the row text.
            EXPECT_FALSE(q->GetFields().Fields(5).IsNull());
            rows.push_back(row);
        }
        return rows;
    }

    // The same cut as in AddSqlLogAppender; without it the expected rows would not match on a
    // machine with a longer name.
    static std::string Computer() { return text::Sub(os::ComputerName(), 0, 16); }

    kalmor::test::TestDir data_;
    // Declared before db_ and so destroyed after it: the database object is gone before the folder
    // that holds its file.
    fbtest::TempDir files_;
    std::unique_ptr<TKernFIBDatabase> db_;
    IKernDataBase* database_ = nullptr;
    bool systemExists_ = true;
};

// Fails when the call returns normally or when the text differs. An exception of another type is
// not caught here and reaches the test framework.
void ExpectMessage(const std::function<void()>& call, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

}  // namespace

TEST_F(DatabaseLog, OnlyASwitchOtherThanFalseWritesTheTable) {
    struct Case {
        const char* section;
        bool written;
    };
    // The switched-off cases come first: nothing may create the table.
    size_t rows = 0;
    for (const Case& c : {Case{"", false}, Case{"SqlLogTable=false\n", false}, Case{"SqlLogTable=FALSE\n", false},
                          Case{"SqlLogTable=fAlSe\n", false}, Case{"SqlLogTable=True\n", true},
                          Case{"SqlLogTable=1\n", true}}) {
        StartLogging(c.section);
        // The table is created with the first event, not when logging starts, so an event is
        // needed before HasLogTable says anything.
        LogWarn("appmanager", std::string("switch ") + c.section);
        EXPECT_EQ(HasLogTable(), c.written) << c.section;
        if (!c.written) continue;
        std::vector<std::string> written = Rows();
        // The table is kept from case to case, so the expected count grows: 1 row after
        // "SqlLogTable=True", 2 after "SqlLogTable=1".
        ASSERT_EQ(written.size(), ++rows) << c.section;
        EXPECT_EQ(written.back(), "WARN kalmor.appmanager switch " + std::string(c.section) + " " + Computer() + " NONE");
    }
}

TEST_F(DatabaseLog, ALogConfigurationFileAndChangeLog) {
    // A log configuration file replaces the program's own appenders; the
    // database log still goes to the logger "kalmor".
    data_.Write("log.properties", "log4cplus.logger.kalmor=INFO\n");
    StartLogging("SqlLogTable=true\n", "[License]\nLogConfigFile=" + data_.File("log.properties") + "\n");
    EXPECT_EQ(GetLogFileName(), "");
    LogWarn("appmanager", "configured from a file");
    // Without "ChangeLog" the change categories stay at the root's level.
    StartLogging("SqlLogTable=true\n");
    LogDebug("change.update", "without ChangeLog");
    // Shows that the table was being written at this point, so the missing debug row above is due
    // to its level.
    LogInfo("appmanager", "marker");
    // With it they log at debug level, into the table too.
    StartLogging("SqlLogTable=true\nChangeLog=1\n");
    LogDebug("change.update", "ID:7, CLASS:TPerson, LOGIN:NONE, CHANGES:name=Muster");
    // The categories passed to SetDebugCategories are the three change categories; this one is not
    // among them.
    LogDebug("appmanager", "other debug events stay off");
    const std::string at = " " + Computer() + " NONE";
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "WARN kalmor.appmanager configured from a file" + at,
                          "INFO kalmor.appmanager marker" + at,
                          "DEBUG kalmor.change.update ID:7, CLASS:TPerson, LOGIN:NONE, CHANGES:name=Muster" + at,
                      }));
}

TEST_F(DatabaseLog, EventsBeforeTheObjectSystemWaitAndAppearInOrder) {
    systemExists_ = false;
    StartLogging("SqlLogTable=true\n");
    LogInfo("appmanager", "first");
    LogWarn("security", "second");
    LogError("", "third");
    LogDebug("appmanager", "below the level: not logged");
    EXPECT_FALSE(HasLogTable());
    // Three of the four events wait, because the debug event was dropped before it reached the
    // queue. The missing table above shows that the set-up has not run either.
    EXPECT_EQ(PendingSqlLogEventCount(), 3u);

    systemExists_ = true;
    // The first event that finds the object system sets up the table and writes the whole queue:
    // the three waiting events, then itself.
    LogInfo("appmanager", "fourth");
    // The login is taken when an event is logged, so only "fifth" carries it; the four rows before
    // keep "NONE".
    SetSqlLogLogin("Muster Hans");
    LogFatal("appmanager", "fifth");
    const std::string at = " " + Computer() + " ";
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "INFO kalmor.appmanager first" + at + "NONE",
                          "WARN kalmor.security second" + at + "NONE",
                          "ERROR kalmor third" + at + "NONE",
                          "INFO kalmor.appmanager fourth" + at + "NONE",
                          "FATAL kalmor.appmanager fifth" + at + "Muster Hans",
                      }));
    EXPECT_EQ(PendingSqlLogEventCount(), 0u);

    std::vector<std::string> columns;
    db_->GetFieldNames("LOGDATA", columns);
    EXPECT_EQ(columns,
              (std::vector<std::string>{"LOGTIME", "LOGCATEGORY", "LOGLEVEL", "LOGMESSAGE", "COMPUTER", "LOGIN"}));
}

TEST_F(DatabaseLog, MessagesAreStoredUnchanged) {
    StartLogging("SqlLogTable=true\n");
    const std::vector<std::string> messages = {
        "it's \"quoted\"'); DELETE FROM LOGDATA; --",
        "first line\nsecond line\r\nthird\tline: Grüße",
        "",
    };
    // The messages travel as query parameters, so quotes and SQL text in them are plain data. The
    // empty message must give a row as well.
    for (const auto& m : messages) LogInfo("appmanager", m);
    fbtest::OwnQuery q(*db_);
    q->GetSQL() = {"SELECT LOGMESSAGE FROM LOGDATA"};
    q->Open();
    std::vector<std::string> stored;
    for (; !q->Eof(); q->Next()) stored.push_back(q->GetFields().Fields(0).AsString());
    EXPECT_EQ(stored, messages);
}

TEST_F(DatabaseLog, ATableThatCannotBeSetUpStopsNothing) {
    // The name belongs to a procedure: reading LOGDATA fails, and so does
    // creating it; every later insert fails too.
    fbtest::Exec(*db_, {"CREATE PROCEDURE LOGDATA AS BEGIN END"});
    StartLogging("SqlLogTable=true\n");
    std::vector<std::string> errors;
    // Collects what the log reports about itself: SetUpTable logs its failure under the category
    // "xonlogger", which arrives here with the prefix "kalmor.".
    AddLogEventAppender("errors", [&](const LogEvent& e) {
        if (e.Category == "kalmor.xonlogger") errors.push_back(e.Level + " " + e.Message);
    });
    EXPECT_NO_THROW({
        LogInfo("appmanager", "one");
        LogInfo("appmanager", "two");
    });
    // Two events but one error: the set-up is not repeated after a failure, and Write swallows
    // failed inserts without logging them.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    // Finding the text from position 0 backwards can only succeed at 0, so this checks how the
    // message begins.
    EXPECT_EQ(errors[0].rfind("ERROR Error initializing LOGDATA Table. ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("CREATE TABLE LOGDATA failed"), std::string::npos) << errors[0];
    EXPECT_EQ(PendingSqlLogEventCount(), 0u);
    // Write gives its query back after a failed insert too, otherwise each event would leave one
    // in use.
    EXPECT_EQ(GetDbPoolCounts().QueriesInUse, 0);
    // The file log goes on.
    EXPECT_NE(kalmor::test::TestDir::Read(GetLogFileName()).find("two"), std::string::npos);
}

TEST_F(DatabaseLog, EventsOfOtherThreadsAreWrittenInOrderByTheOwningThread) {
    StartLogging("SqlLogTable=true\n");
    // Written at once, since this thread started the logging and owns the writing. The table
    // therefore exists before the other threads begin.
    LogInfo("appmanager", "start");
    constexpr int kThreads = 4, kEvents = 40, kMain = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEvents; ++i) LogInfo("server", Format("t%d %d", {t, i}));
        });
    // Meanwhile the owning thread works on the same connection and pool.
    ExecuteSql("CREATE TABLE T (A INTEGER)");
    for (int i = 0; i < kMain; ++i) {
        // Besides its own row, this writes whatever the other threads have queued so far, so log
        // inserts alternate with the statements below.
        LogInfo("appmanager", Format("main %d", {i}));
        // Numbers the rows without gaps: i = 0 gives 0 to 4, i = 19 gives 95 to 99, 100 rows in
        // all.
        for (int j = 0; j < 5; ++j) ExecuteSql(Format("INSERT INTO T VALUES (%d)", {i * 5 + j}));
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(fbtest::Column(*db_, "SELECT COUNT(*) FROM T")[0].AsInteger(), kMain * 5);
    EXPECT_EQ(GetDbPoolCounts().QueriesInUse, 0);
    // Events that the threads queued after the last "main" event are still waiting, as no later
    // event of this thread has written them.
    WritePendingSqlLogEvents();
    EXPECT_EQ(PendingSqlLogEventCount(), 0u);

    // next[t] is the number expected next from thread t. The threads may mix in any way, but the
    // events of one thread must keep their order.
    std::vector<int> next(kThreads, 0);
    int mainNext = 0;
    std::vector<std::string> rows = Rows();
    for (const std::string& row : rows) {
        int t = 0, i = 0;
        // sscanf returns the number of values it read, so 2 marks a row of a thread and 1 below a
        // "main" row. The "start" row matches neither and is counted only in the total.
        if (std::sscanf(row.c_str(), "INFO kalmor.server t%d %d", &t, &i) == 2) {
            ASSERT_TRUE(t >= 0 && t < kThreads) << row;
            EXPECT_EQ(i, next[t]++) << row;
        } else if (std::sscanf(row.c_str(), "INFO kalmor.appmanager main %d", &i) == 1) {
            EXPECT_EQ(i, mainNext++) << row;
        }
    }
    // 1 "start" row + 4 * 40 thread rows + 20 "main" rows = 181.
    EXPECT_EQ(rows.size(), 1u + kThreads * kEvents + kMain);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kEvents);
    EXPECT_EQ(mainNext, kMain);
}

TEST_F(DatabaseLog, CreationStatementOfEachEngine) {
    EXPECT_EQ(SqlLogCreateTableStatement(true),
              "CREATE TABLE LOGDATA (\nLOGTIME DATETIME NOT NULL,\nLOGCATEGORY VARCHAR(50),\nLOGLEVEL VARCHAR(10),\n"
              "LOGMESSAGE VARCHAR(8000),\nCOMPUTER VARCHAR(50),\nLOGIN VARCHAR(50))");
    EXPECT_EQ(SqlLogCreateTableStatement(false),
              "CREATE TABLE LOGDATA (\nLOGTIME TIMESTAMP NOT NULL,\nLOGCATEGORY VARCHAR(50),\nLOGLEVEL VARCHAR(10),\n"
              "LOGMESSAGE VARCHAR(8000),\nCOMPUTER VARCHAR(50),\nLOGIN VARCHAR(50))");
}

TEST_F(DatabaseLog, SystemQueryAndExecuteSql) {
    systemExists_ = false;
    ExpectMessage([] { GetSystemQuery(); }, "GetSystemQuery: no DefaultKernSystem.");
    ExpectMessage([] { ExecuteSql("SELECT 1 FROM RDB$DATABASE"); }, "GetSystemQuery: no DefaultKernSystem.");
    systemExists_ = true;
    // Now the object system exists but its mapper has no database, which leads to the second error
    // text.
    database_ = nullptr;
    ExpectMessage([] { GetSystemDatabase(); }, "GetSystemQuery: no Default PMapper.");
    database_ = db_.get();

    EXPECT_EQ(GetSystemDatabase(), db_.get());
    ExecuteSql("CREATE TABLE T (A INTEGER)");
    ExecuteSql("INSERT INTO T VALUES (42)");
    // The statement fails after its query was taken from the pool; the count that follows proves
    // that the guard in ExecuteSql returned it.
    EXPECT_THROW(ExecuteSql("INSERT INTO NOSUCHTABLE VALUES (1)"), std::exception);
    EXPECT_EQ(GetDbPoolCounts().QueriesInUse, 0);
    IKernQuery* q = GetSystemQuery();
    q->GetSQL() = {"SELECT A FROM T"};
    q->Open();
    EXPECT_EQ(q->GetFields().Fields(0).AsInteger(), 42);
    ReleaseSystemQuery(q);
    ReleaseSystemQuery(nullptr);
    EXPECT_EQ(GetDbPoolCounts().QueriesInUse, 0);
}
