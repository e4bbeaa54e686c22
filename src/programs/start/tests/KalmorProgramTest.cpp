// The program kalmor as a user runs it: a process on an embedded database of
// its own, observed by its exit code, its output, its log and the database.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "foundation/xonUtils.h"
#include "programs/start/tests/ProgramRun.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {
namespace {

namespace fs = std::filesystem;

const std::string kVersion = GetFileVersionString();
const std::string kVersion3 = kVersion.substr(0, kVersion.rfind('.'));

class KalmorProgram : public ::testing::Test {
protected:
    // A script file of the home.
    std::string Script(const std::string& name, const std::string& text) const {
        WriteText(home_.File(name), text);
        return home_.File(name);
    }
    std::vector<Variant> Stored(const std::string& select) const {
        auto db = fbtest::Connection(fbtest::Access::Embedded, home_.Database());
        db->Open();
        return fbtest::Column(*db, select);
    }
    void Exec(const std::vector<std::string>& statements) const {
        auto db = fbtest::Connection(fbtest::Access::Embedded, home_.Database());
        db->Open();
        fbtest::Exec(*db, statements);
    }
    std::string StoredText(const std::string& select) const {
        const std::vector<Variant> values = Stored(select);
        return values.empty() || values[0].IsNull() ? std::string() : values[0].AsString();
    }

    TProgramHome home_;
};

class KalmorOnFilledDatabase : public KalmorProgram {
protected:
    void SetUp() override { CopyFilledDatabase(home_); }
    // A batch run logged in as Administrator (empty password) with more
    // arguments.
    TRun Batch(std::vector<std::string> more, const std::string& input = "") const {
        std::vector<std::string> args{"/BATCH", "/USERNAME", "Administrator"};
        args.insert(args.end(), more.begin(), more.end());
        return home_.Run(args, input);
    }
};

// The README's command path on a fresh home: the start script writes the
// ini, the first start creates and fills the database, the second opens it.
TEST_F(KalmorProgram, FirstRunMakesTheDatabaseAndTheSecondReusesIt) {
    fs::remove(home_.DataFolder() + "/Kalmor.ini");
    const std::string script = Script("hello.py", "print('hello from the script')\n");
    const std::map<std::string, std::string> env{{"KALMOR_PROGRAM", KALMOR_PROGRAM_FILE}};
    const std::vector<std::string> args{"/BATCH", "/USERNAME", "Administrator", "/SCRIPT", script};

    const TRun first = home_.Run(args, "", env, KALMOR_START_SCRIPT);
    ASSERT_EQ(first.Code, 0) << first.Output;
    EXPECT_NE(first.Output.find("hello from the script"), std::string::npos) << first.Output;
    EXPECT_NE(first.Output.find("wrote " + home_.DataFolder() + "/Kalmor.ini"), std::string::npos);
    ASSERT_TRUE(fs::exists(home_.Database()));
    const std::string log = ReadText(home_.DataFolder() + "/Kalmor.log");
    EXPECT_NE(log.find("creating the new database " + home_.Database()), std::string::npos) << log;
    EXPECT_NE(log.find("autologin successful. name = Administrator"), std::string::npos) << log;
    EXPECT_EQ(fs::status(home_.Database()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(StoredText("SELECT VERSION FROM DBVERSION"), kVersion);
    EXPECT_EQ(StoredText("SELECT DBVERSION FROM DBVERSION"), kVersion3);
    EXPECT_EQ(StoredText("SELECT UPGRADELOCK FROM DBVERSION"), "");
    EXPECT_EQ(Stored("SELECT MON$FORCED_WRITES FROM MON$DATABASE")[0].AsInteger(), 1);
    const int users = Stored("SELECT COUNT(*) FROM PROJEKTBEARBEITER")[0].AsInteger();
    EXPECT_GE(users, 1);

    fs::remove(home_.DataFolder() + "/Kalmor.log");
    const TRun second = home_.Run(args, "", env, KALMOR_START_SCRIPT);
    ASSERT_EQ(second.Code, 0) << second.Output;
    EXPECT_NE(second.Output.find("hello from the script"), std::string::npos);
    EXPECT_EQ(second.Output.find("wrote "), std::string::npos);
    const std::string again = ReadText(home_.DataFolder() + "/Kalmor.log");
    EXPECT_EQ(again.find("creating the new database"), std::string::npos) << again;
    EXPECT_EQ(again.find("Daten aktualisieren"), std::string::npos) << again;
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM PROJEKTBEARBEITER")[0].AsInteger(), users);
}

// A database file named relative to the working folder with a leading "-"
// is made all the same: the engine's own tool (not one the search path finds
// first) gets it as a file, not as an option.
TEST_F(KalmorProgram, ANewDatabaseWhoseNameStartsWithADashIsMadeWithTheEnginesTool) {
    const std::string bin = home_.File("bin");
    fs::create_directories(bin);
    const std::string marker = home_.File("other-gfix-ran");
    WriteText(bin + "/gfix", "#!/bin/sh\ntouch '" + marker + "'\nexit 1\n");
    fs::permissions(bin + "/gfix", fs::perms::owner_all);
    WriteText(home_.DataFolder() + "/Kalmor.ini", "[Database]\nServerName=-neu.fdb\nUser Name=SYSDBA\n\n[Log]\nLogFileName=" +
                                                       home_.LogFile() + "\n");
    const char* path = std::getenv("PATH");
    const TRun run = home_.Run({"/BATCH_NOLOGIN"}, "", {{"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}},
                               KALMOR_PROGRAM_FILE, {}, home_.DataFolder());
    ASSERT_EQ(run.Code, 0) << run.Output << run.Log;
    const std::string file = home_.DataFolder() + "/-neu.fdb";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(marker));
    auto db = fbtest::Connection(fbtest::Access::Embedded, file);
    db->Open();
    EXPECT_EQ(fbtest::Column(*db, "SELECT MON$FORCED_WRITES FROM MON$DATABASE")[0].AsInteger(), 1);
    EXPECT_EQ(run.Log.find("gfix refused"), std::string::npos) << run.Log;
}

// Outside batch and automation mode the program starts the desktop; without
// a display it says so at once, naming the ways to run it, and opens nothing.
TEST_F(KalmorOnFilledDatabase, ADesktopStartWithoutADisplayEndsAtOnceWithExitCodeTwo) {
    const TRun run =
        home_.Run({"/USERNAME", "Administrator"}, "", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
    EXPECT_EQ(run.Code, 2);
    for (const char* named : {"no display", "/BATCH", "/AUTOMATION", "xvfb-run"})
        EXPECT_NE(run.Output.find(named), std::string::npos) << named << ": " << run.Output;
    EXPECT_EQ(run.Log.find("autologin"), std::string::npos) << run.Log;
}

// An automation start asks nobody for a login: it serves until it is
// stopped, with a session that waits for a client's Login.
TEST_F(KalmorOnFilledDatabase, AnAutomationStartServesWithoutALogin) {
    const TRun run = home_.Run({"--preserve-status", "-s", "TERM", "15", KALMOR_PROGRAM_FILE, "/AUTOMATION"}, "", {},
                               "/usr/bin/timeout");
    EXPECT_EQ(run.Code, 0) << run.Output << run.Log;
    EXPECT_EQ(run.Output.find("start failed"), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("not implemented"), std::string::npos) << run.Output;
    EXPECT_NE(run.Log.find("automation start without a login"), std::string::npos) << run.Log;
    EXPECT_NE(run.Log.find("automation server ready"), std::string::npos) << run.Log;
}

// /DB takes the next parameter as the section, compared upper-cased with
// the argument's case kept; as the last parameter it leaves "Database".
TEST_F(KalmorOnFilledDatabase, DbSwitchChoosesTheSection) {
    WriteText(home_.File("blocker"), "a file, no folder");
    home_.WriteIni("[Archiv]\nServerName=" + home_.File("blocker") + "/Archiv.fdb\nUser Name=SYSDBA\n");
    struct Case {
        std::vector<std::string> Args;
        bool Archiv;
    };
    for (const Case& c : std::vector<Case>{{{"/DB"}, false}, {{"/db", "Archiv"}, true}, {{"/DB", "Archiv"}, true}}) {
        const TRun run = Batch(c.Args);
        const std::string shown = run.Output + run.Log;
        EXPECT_EQ(run.Code, c.Archiv ? 1 : 0) << c.Args[0] << shown;
        EXPECT_EQ(shown.find("Archiv.fdb") != std::string::npos, c.Archiv) << c.Args[0] << shown;
    }
}

TEST_F(KalmorOnFilledDatabase, DataUpdateRunsWithDdUnlessNoddIsGiven) {
    struct Case {
        std::vector<std::string> Args;
        bool Updates;
    };
    for (const Case& c : std::vector<Case>{{{}, false}, {{"/DD"}, true}, {{"/nodd", "/dd"}, false}}) {
        const TRun run = Batch(c.Args);
        EXPECT_EQ(run.Code, 0) << run.Output;
        EXPECT_EQ(run.Log.find("Daten aktualisieren") != std::string::npos, c.Updates) << run.Log;
    }
}

// A stored version newer than the program's stops the start; the database
// version (the version cut to three parts) still matches.
TEST_F(KalmorOnFilledDatabase, ProgramOlderThanTheDatabaseEndsTheStart) {
    const std::string newer = kVersion3 + ".99";
    Exec({"UPDATE DBVERSION SET VERSION = '" + newer + "'"});
    const TRun run = Batch({});
    EXPECT_EQ(run.Code, 1);
    EXPECT_NE(run.Output.find("Die verwendete Applikations-Version " + kVersion +
                              " stimmt nicht mit der Version in der Datenbank (" + newer +
                              ") überein.\nBitte führen Sie einen Update Ihrer Applikation (Client-Setup) durch."),
              std::string::npos)
        << run.Output;
    EXPECT_EQ(StoredText("SELECT VERSION FROM DBVERSION"), newer);
}

TEST_F(KalmorOnFilledDatabase, DatabaseOfAnotherVersionIsNotConverted) {
    Exec({"UPDATE DBVERSION SET DBVERSION = '0.0.1'"});
    const TRun run = Batch({});
    EXPECT_EQ(run.Code, 1);
    EXPECT_NE(run.Output.find("Die aktuelle Datenbankversion (0.0.1) entspricht nicht der Programmversion (" + kVersion3 +
                              "). Sie müssen die Datenbank konvertieren."),
              std::string::npos)
        << run.Output;
    EXPECT_EQ(StoredText("SELECT DBVERSION FROM DBVERSION"), "0.0.1");
}

TEST_F(KalmorOnFilledDatabase, ScriptsRunInOrderAndTheFirstErrorStopsTheStart) {
    const std::string first = Script("first.py", "print('first ran')\n");
    const std::string second = Script("second.py", "print('second ran')\n");
    const std::string failing = Script("failing.py", "raise ValueError('script refused')\n");

    const TRun both = Batch({"/SCRIPT", second, "/script", first});
    EXPECT_EQ(both.Code, 0) << both.Output;
    EXPECT_LT(both.Output.find("second ran"), both.Output.find("first ran")) << both.Output;
    EXPECT_EQ(LinesWith(both.Log, {"Script " + second + " finished.", "Script " + first + " finished."}),
              (std::vector<std::string>{"Script " + second + " finished.", "Script " + first + " finished."}));

    const TRun stopped = Batch({"/SCRIPT", failing, "/SCRIPT", first});
    EXPECT_EQ(stopped.Code, 1);
    EXPECT_EQ(stopped.Output.find("first ran"), std::string::npos) << stopped.Output;
    // The traceback's last lines name the file and line, on the output and in the log.
    const std::string frame = "File \"" + failing + "\", line 1";
    for (const std::string& seen : {stopped.Output, stopped.Log}) {
        EXPECT_NE(seen.find(frame), std::string::npos) << seen;
        EXPECT_NE(seen.find("ValueError: script refused"), std::string::npos) << seen;
    }
    EXPECT_NE(stopped.Log.find("Error in script " + failing + ": "), std::string::npos) << stopped.Log;

    const std::string broken = Script("broken.py", "print('a')\nif True\n    print('b')\n");
    const TRun syntax = Batch({"/SCRIPT", broken});
    EXPECT_EQ(syntax.Code, 1);
    EXPECT_NE(syntax.Output.find("File \"" + broken + "\", line 2"), std::string::npos) << syntax.Output;
    EXPECT_NE(syntax.Output.find("SyntaxError"), std::string::npos) << syntax.Output;
}

// The extension test is exact: report.PY is the name of a script entry.
TEST_F(KalmorOnFilledDatabase, ScriptWithoutPyExtensionIsAScriptEntry) {
    WriteText(home_.File("report.PY"), "print('never')\n");
    const TRun run = Batch({"/SCRIPT", "report.PY"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_NE(run.Output.find("Scriptentry report.PY not found."), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("never"), std::string::npos);
}

// /setpassword sets the first password only; the password then logs in,
// given on standard input or in the variable; a wrong one is refused with
// the abort text. A password on the command line works but is warned about.
TEST_F(KalmorOnFilledDatabase, SetPasswordAndLoginWithThePasswordFromStandardInput) {
    const std::string warning = "a password given on the command line is visible to other users";
    const TRun set = home_.Run({"/BATCH_NOLOGIN", "/setpassword", "Administrator", "-"}, "Geheim-123\n");
    EXPECT_EQ(set.Code, 0) << set.Output;
    EXPECT_NE(set.Output.find("/setpassword: the password of user Administrator is set and saved."), std::string::npos)
        << set.Output;
    EXPECT_EQ(set.Log.find(warning), std::string::npos);
    EXPECT_NE(StoredText("SELECT PASSWD FROM PROJEKTBEARBEITER WHERE LOGINNAME = 'Administrator'"), "");
    EXPECT_EQ(StoredText("SELECT PASSWD FROM PROJEKTBEARBEITER WHERE LOGINNAME = 'Administrator'").find("Geheim-123"),
              std::string::npos);

    const TRun again = home_.Run({"/BATCH_NOLOGIN", "/SETPASSWORD", "Administrator", "Anderes-456"});
    EXPECT_EQ(again.Code, 1);
    EXPECT_NE(again.Output.find("/setpassword failed: initializing password not allowed if existing password not "
                                "empty."),
              std::string::npos)
        << again.Output;
    EXPECT_NE(again.Log.find(warning), std::string::npos) << again.Log;
    EXPECT_EQ(again.Log.find("Anderes-456"), std::string::npos);

    const std::string script = Script("ok.py", "print('logged in')\n");
    const TRun fromInput = Batch({"/PASSWORD", "-", "/SCRIPT", script}, "Geheim-123\n");
    EXPECT_EQ(fromInput.Code, 0) << fromInput.Output;
    EXPECT_NE(fromInput.Output.find("logged in"), std::string::npos);
    EXPECT_EQ(fromInput.Log.find(warning), std::string::npos);
    EXPECT_EQ(fromInput.Log.find("Geheim-123"), std::string::npos);

    const TRun fromVariable = home_.Run({"/BATCH", "/USERNAME", "Administrator", "/PASSWORD", "-", "/SCRIPT", script},
                                        "", {{"KALMOR_PASSWORD", "Geheim-123"}});
    EXPECT_EQ(fromVariable.Code, 0) << fromVariable.Output;

    const TRun wrong = Batch({"/PASSWORD", "-", "/SCRIPT", script}, "falsch\n");
    EXPECT_EQ(wrong.Code, 1);
    EXPECT_NE(wrong.Output.find("kalmor: Sie haben einen ungültigen Namen oder ein ungültiges Passwort eingegeben."),
              std::string::npos)
        << wrong.Output;
    EXPECT_NE(wrong.Log.find("batch login failed. name = Administrator"), std::string::npos) << wrong.Log;
    EXPECT_EQ(wrong.Output.find("logged in"), std::string::npos);
    EXPECT_EQ(wrong.Log.find("falsch"), std::string::npos);
}

// The password variables leave the environment at the start, read or not:
// neither the program's scripts nor the programs it starts see them.
TEST_F(KalmorOnFilledDatabase, ThePasswordVariablesLeaveTheEnvironment) {
    const TRun set = home_.Run({"/BATCH_NOLOGIN", "/setpassword", "Administrator", "-"}, "",
                               {{"KALMOR_NEW_PASSWORD", "Geheim-123"}});
    ASSERT_EQ(set.Code, 0) << set.Output;
    const std::string script =
        Script("env.py", "import os, subprocess\n"
                         "print('own:', os.environ.get('KALMOR_PASSWORD'), os.environ.get('KALMOR_NEW_PASSWORD'))\n"
                         "child = subprocess.run(['sh', '-c', 'echo \"$KALMOR_PASSWORD|$KALMOR_NEW_PASSWORD\"'],\n"
                         "                       capture_output=True, text=True).stdout.strip()\n"
                         "print('child:' + child)\n");
    struct Case {
        const char* password;
        std::map<std::string, std::string> env;
    };
    const Case cases[] = {
        {"-", {{"KALMOR_PASSWORD", "Geheim-123"}}},
        {"Geheim-123", {{"KALMOR_PASSWORD", "Anderes-1"}, {"KALMOR_NEW_PASSWORD", "Anderes-2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        const TRun run =
            home_.Run({"/BATCH", "/USERNAME", "Administrator", "/PASSWORD", c.password, "/SCRIPT", script}, "", c.env);
        EXPECT_EQ(run.Code, 0) << run.Output;
        EXPECT_NE(run.Output.find("own: None None\n"), std::string::npos) << run.Output;
        EXPECT_NE(run.Output.find("child:|\n"), std::string::npos) << run.Output;
    }
}

// Without login the command-line modes do not run and the program ends
// without error.
TEST_F(KalmorOnFilledDatabase, BatchNoLoginEndsAfterTheStartWithoutLogin) {
    const std::string script = Script("never.py", "print('never ran')\n");
    const TRun run = home_.Run({"/BATCH_NOLOGIN", "/USERNAME", "Administrator", "/SCRIPT", script});
    EXPECT_EQ(run.Code, 0) << run.Output;
    EXPECT_EQ(run.Output.find("never ran"), std::string::npos);
    EXPECT_EQ(run.Log.find("autologin successful"), std::string::npos) << run.Log;
    EXPECT_NE(run.Log.find("application stopped"), std::string::npos);
}

// Stop runs whatever the start reached, in its order, and ends the log.
TEST_F(KalmorOnFilledDatabase, StopRunsItsStepsOnPartialStarts) {
    const std::vector<std::string> steps{"Stop, before FinalizeNotif", "Stop, before FreeAdapterList",
                                         "Stop, before Session.Delete", "Stop, before CloseDictionaries",
                                         "Stop, before dmPython.Free", "application stopped"};
    const TRun noUser = home_.Run({"/BATCH"});
    EXPECT_EQ(noUser.Code, 1);
    EXPECT_EQ(LinesWith(noUser.Log, steps), steps) << noUser.Log;

    Exec({"UPDATE DBVERSION SET UPGRADELOCK = 'jemand@anderswo'"});
    const TRun locked = Batch({});
    EXPECT_EQ(locked.Code, 1);
    EXPECT_NE(locked.Output.find("Die Kalmor Datenbank ist wegen Datenkonvertierung für den Zugriff gesperrt."),
              std::string::npos)
        << locked.Output;
    EXPECT_EQ(locked.Log.find("before DB open"), std::string::npos);
    EXPECT_EQ(LinesWith(locked.Log, steps), steps) << locked.Log;

    const TRun released = home_.Run({"/BATCH", "/releaseupgradelock"});
    EXPECT_EQ(released.Code, 0) << released.Output;
    EXPECT_EQ(StoredText("SELECT UPGRADELOCK FROM DBVERSION"), "");
}

// A batch run saves once its modes have run; a start that fails before
// that leaves its unsaved changes to the stop, which saves nothing.
TEST_F(KalmorOnFilledDatabase, TheStopSavesNothingThatAFailedStartLeftUnsaved) {
    const int before = Stored("SELECT COUNT(*) FROM PROJEKT")[0].AsInteger();
    const std::string failing = Script("unsaved.py",
                                       "import xonapp\n"
                                       "xonapp.createobject('Projekt')\n"
                                       "raise RuntimeError('stopped after the creation')\n");
    const TRun failed = Batch({"/SCRIPT", failing});
    EXPECT_EQ(failed.Code, 1) << failed.Output;
    EXPECT_NE(failed.Log.find("stopped after the creation"), std::string::npos) << failed.Log;
    EXPECT_NE(failed.Log.find("application stopped"), std::string::npos);
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM PROJEKT")[0].AsInteger(), before);

    const TRun saved = Batch({"/SCRIPT", Script("saved.py", "import xonapp\nxonapp.createobject('Projekt')\n")});
    EXPECT_EQ(saved.Code, 0) << saved.Output;
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM PROJEKT")[0].AsInteger(), before + 1);
}

// The stop signal in the middle of a batch run: the run finishes, saves its
// change and ends as usual (the database library does not close the database
// under it).
TEST_F(KalmorOnFilledDatabase, ABatchRunThatGetsTheStopSignalSavesItsChange) {
    const int before = Stored("SELECT COUNT(*) FROM PROJEKT")[0].AsInteger();
    const std::string changed = home_.File("changed"), go = home_.File("go");
    const std::string script = Script("signalled.py",
                                      "import os, time, xonapp\n"
                                      "xonapp.createobject('Projekt')\n"
                                      "open(r'" + changed + "', 'w').close()\n"
                                      "for i in range(1000):\n"
                                      "    if os.path.exists(r'" + go + "'):\n"
                                      "        break\n"
                                      "    time.sleep(0.01)\n");
    const TRun run = home_.Run({"/BATCH", "/USERNAME", "Administrator", "/SCRIPT", script}, "", {},
                               KALMOR_PROGRAM_FILE, [&](pid_t child) {
                                   for (int i = 0; i < 3000 && !fs::exists(changed); ++i)
                                       std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                   kill(child, SIGTERM);
                                   // The database library sees the signal too: give it time.
                                   std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                   WriteText(go, "");
                               });
    EXPECT_EQ(run.Code, 0) << run.Output << run.Log;
    EXPECT_EQ(run.Log.find("reconnect"), std::string::npos) << run.Log;
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM PROJEKT")[0].AsInteger(), before + 1);
}

// A database that lost its version object is updated under the lock; the
// row that taking the lock made goes with the lock, and the version object
// saved meanwhile is the one row of its table.
TEST_F(KalmorOnFilledDatabase, ADatabaseWithoutItsVersionRowIsUpdatedUnderTheLock) {
    Exec({"DELETE FROM DBVERSION", "DELETE FROM BUSINESSCLASSESROOT WHERE KERN_TYPE = 105"});
    const TRun run = Batch({});
    EXPECT_EQ(run.Code, 0) << run.Output << run.Log;
    EXPECT_NE(run.Log.find("Daten aktualisieren"), std::string::npos) << run.Log;
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM DBVERSION")[0].AsInteger(), 1);
    EXPECT_EQ(StoredText("SELECT VERSION FROM DBVERSION"), kVersion);
    EXPECT_EQ(StoredText("SELECT UPGRADELOCK FROM DBVERSION"), "");
    EXPECT_EQ(Batch({}).Code, 0) << "the next start finds the version it needs";
}

// A data update that fails gives the upgrade lock back and leaves the
// version, so that others may start and the next start updates again.
TEST_F(KalmorOnFilledDatabase, FailingDataUpdateReleasesTheLockAndKeepsTheVersion) {
    Exec({"UPDATE DBVERSION SET VERSION = '0.0.9.0'",
          "CREATE EXCEPTION E_NO_VERSION 'the version may not change'",
          "CREATE TRIGGER T_NO_VERSION FOR DBVERSION BEFORE UPDATE AS BEGIN "
          "IF (NEW.VERSION IS DISTINCT FROM OLD.VERSION) THEN EXCEPTION E_NO_VERSION; END"});
    const TRun run = Batch({});
    EXPECT_EQ(run.Code, 1);
    EXPECT_NE(run.Log.find("Daten aktualisieren"), std::string::npos) << run.Log;
    EXPECT_NE(run.Log.find("data update failed, the upgrade lock is released"), std::string::npos) << run.Log;
    EXPECT_EQ(StoredText("SELECT UPGRADELOCK FROM DBVERSION"), "");
    EXPECT_EQ(StoredText("SELECT VERSION FROM DBVERSION"), "0.0.9.0");
}

// A database of an older release that the converter brought to this
// program's database version: the next start updates its data.
class KalmorOnOlderDatabase : public KalmorOnFilledDatabase {
protected:
    static constexpr const char* kOlder = "5.3.2.0";
    void SetUp() override {
        KalmorOnFilledDatabase::SetUp();
        Exec({std::string("UPDATE DBVERSION SET VERSION = '") + kOlder + "'"});
    }
    // What an update leaves: the versions and the lock, the steps recorded,
    // the settings and the number of objects per class.
    std::vector<std::string> UpdatedData() const {
        std::vector<std::string> data;
        for (const char* select :
             {"SELECT VERSION || '/' || DBVERSION || '/' || COALESCE(UPGRADELOCK, '') FROM DBVERSION",
              "SELECT ID || '@' || VERSION FROM UPGRADE ORDER BY ID",
              "SELECT PROPERTYNAME || '|' || COALESCE(OWNER, '') || '|' || COALESCE(STRINGPROPVALUE, '') || '|' || "
              "COALESCE(INTPROPVALUE, '') || '|' || COALESCE(BOOLPROPVALUE, '') FROM PROPERTY ORDER BY 1",
              "SELECT KERN_TYPE || ':' || COUNT(*) FROM BUSINESSCLASSESROOT GROUP BY KERN_TYPE ORDER BY KERN_TYPE"})
            for (const Variant& value : Stored(select)) data.push_back(value.IsNull() ? "<null>" : value.AsString());
        return data;
    }
    // The data after one clean update of the same database.
    std::vector<std::string> CleanlyUpdatedData() {
        const fs::path kept = home_.File("before-update.fdb");
        fs::copy_file(home_.Database(), kept);
        const TRun clean = home_.Run({"/BATCH_NOLOGIN"});
        EXPECT_EQ(clean.Code, 0) << clean.Output << clean.Log;
        std::vector<std::string> data = UpdatedData();
        fs::copy_file(kept, home_.Database(), fs::copy_options::overwrite_existing);
        return data;
    }
    std::string Versions() const { return StoredText("SELECT VERSION || '/' || DBVERSION FROM DBVERSION"); }
};

// A step that fails ends the start, but leaves the database at its versions
// with the steps before it recorded: the next start runs the rest and
// leaves the data as one clean update does.
TEST_F(KalmorOnOlderDatabase, AFailedDataUpdateIsCompletedByTheNextStart) {
    // A charged service, which the late step of 5.4.1.17 updates by SQL.
    Exec({"INSERT INTO VERRECHNETELEISTUNG (KERN_ID, KERN_TYPE, KEYS, TAGS, DATUM, NACHERFASST, VERDECKT, "
          "PRINTLEISTUNGALWAYS, EXTFIXIERT, ANSATZINT, ANSATZKOSTEN, PAUSCHAL, ANSATZEXT, ANSATZBEARBEITER, "
          "ISSTUECKLEISTUNG, WERTINT, MINUTENINT, STUECKZAHL) "
          "VALUES (900001, 0, '', '', '01.03.2009', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"});
    const std::vector<std::string> clean = CleanlyUpdatedData();
    ASSERT_EQ(clean.at(0), kVersion + "/" + kVersion3 + "/");
    Exec({"CREATE EXCEPTION E_STEP_FAILS 'the step fails'",
          "CREATE TRIGGER T_STEP_FAILS FOR VERRECHNETELEISTUNG BEFORE UPDATE AS BEGIN EXCEPTION E_STEP_FAILS; END"});
    const TRun failed = home_.Run({"/BATCH_NOLOGIN"});
    EXPECT_EQ(failed.Code, 1);
    EXPECT_NE(failed.Log.find("data update failed"), std::string::npos) << failed.Log;
    EXPECT_EQ(Versions(), std::string(kOlder) + "/" + kVersion3);
    EXPECT_FALSE(Stored("SELECT ID FROM UPGRADE WHERE ID = 'ConvertLate 5304000'").empty());
    EXPECT_TRUE(Stored("SELECT ID FROM UPGRADE WHERE ID = 'ConvertLate 5401017'").empty());
    Exec({"DROP TRIGGER T_STEP_FAILS", "DROP EXCEPTION E_STEP_FAILS"});

    const TRun next = home_.Run({"/BATCH_NOLOGIN"});
    EXPECT_EQ(next.Code, 0) << next.Output << next.Log;
    EXPECT_EQ(next.Log.find("Sie müssen die Datenbank konvertieren"), std::string::npos) << next.Log;
    EXPECT_EQ(UpdatedData(), clean);
}

// An update killed at points inside its steps, one after the other on the
// same database, keeps its versions each time; a normal start then
// completes it, with the data of one clean update.
TEST_F(KalmorOnOlderDatabase, AKilledDataUpdateIsCompletedByTheNextStart) {
    const std::vector<std::string> clean = CleanlyUpdatedData();
    struct Kill {
        const char* Marker;  // a line the update logs
        int DelayMs;         // after it
    };
    // In the order of the update: an early step, two late ones, the creditor
    // step, the id steps after the last version step.
    for (const Kill& kill : std::vector<Kill>{{"Aktualisiere Konditionen", 0},
                                              {"Aktualisiere Phasen xAktiv", 0},
                                              {"Aktualisiere Rechnungen", 0},
                                              {"freezing creditor entries by loading objects, OffeneSpesen", 0},
                                              {"freezing creditor entries finished", 300}}) {
        SCOPED_TRACE(kill.Marker);
        const bool killed =
            home_.RunUntilKilled({"/BATCH_NOLOGIN"}, kill.Marker, std::chrono::milliseconds(kill.DelayMs));
        if (kill.DelayMs == 0) {
            EXPECT_TRUE(killed) << ReadText(home_.File("output.txt")) << ReadText(home_.LogFile());
            EXPECT_EQ(Versions(), std::string(kOlder) + "/" + kVersion3);
        } else {
            // A quick machine may finish the last steps within the delay: the
            // versions are then those of the whole update, never a step's.
            const std::string versions = Versions();
            EXPECT_TRUE(versions == std::string(kOlder) + "/" + kVersion3 ||
                        versions == std::string(kVersion) + "/" + kVersion3)
                << versions;
        }
    }
    const TRun normal = home_.Run({"/BATCH_NOLOGIN"});
    EXPECT_EQ(normal.Code, 0) << normal.Output << normal.Log;
    EXPECT_EQ(UpdatedData(), clean);
}

}  // namespace
}  // namespace kalmor::test
