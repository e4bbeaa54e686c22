/*
 * Drives the server program from its command line to its shutdown. Arguments select a mode and a
 * service command, install and uninstall work on a unit file in a test folder with the system
 * commands recorded instead of run, and a running server is reached through the onRunning hook.
 * The running tests end the server by sending SIGTERM to their own process, after which
 * RunServerProgram returns its exit code. What happens meanwhile is collected by a log appender
 * that refers to locals of the test, so it is removed by name before these go. Jobs of other
 * threads pass through VclSyncManager to the thread that called RunServerProgram.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "automation/rpc/SyncManager.h"
#include "base/Exception.h"
#include "binding/ManualToolkit.h"
#include "foundation/xonLoggerU.h"
#include "server/NotifServer.h"
#include "server/ServerArgs.h"
#include "server/ServerProgram.h"
#include "server/dmWebserver.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;
using namespace kalmor::test;

// Switches count with a slash or a dash and in either letter case, while a bare word such as
// "console" is no switch and leaves the service mode. With both /console and -NoService given, the
// window mode results.
TEST(ServerArgs, ChoosesTheModeAndTheServiceCommand) {
    using Args = std::vector<std::string>;
    struct ModeCase {
        Args args;
        TServerMode mode;
    };
    for (const ModeCase& c : {ModeCase{{}, TServerMode::Service}, ModeCase{{"-console"}, TServerMode::Console},
                              ModeCase{{"/NOWINDOW"}, TServerMode::Console},
                              ModeCase{{"/console", "-NoService"}, TServerMode::Window},
                              ModeCase{{"console"}, TServerMode::Service}})
        EXPECT_EQ(ServerModeOf(c.args), c.mode) << ::testing::PrintToString(c.args);

    struct CommandCase {
        Args args;
        TServiceCommand::Kind kind;
        const char* name;
        const char* display;
        bool silent;
    };
    // The first word that is no switch becomes the service name and the second the display name. A
    // missing display name repeats the service name, and a missing service name falls back to
    // KalmorService. A foreign switch such as /nonotifserver is not taken for a name.
    for (const CommandCase& c :
         {CommandCase{{"/INSTALL"}, TServiceCommand::Install, "KalmorService", "KalmorService", false},
          CommandCase{{"/install", "Second", "Second Server"}, TServiceCommand::Install, "Second", "Second Server",
                      false},
          CommandCase{{"-INSTALL", "-SILENT"}, TServiceCommand::Install, "KalmorService", "KalmorService", true},
          CommandCase{{"/UNINSTALL", "Second"}, TServiceCommand::Uninstall, "Second", "Second", false},
          CommandCase{{"Second", "/nonotifserver"}, TServiceCommand::Run, "Second", "Second", false},
          CommandCase{{"/nonotifserver"}, TServiceCommand::Run, "KalmorService", "KalmorService", false}}) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const TServiceCommand command = ServiceCommandOf(c.args);
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.serviceName, c.name);
        EXPECT_EQ(command.displayName, c.display);
        EXPECT_EQ(command.silent, c.silent);
    }
}

TEST(ServerProgram, InstallsAndUninstallsTheUnit) {
    TestDir dir;
    std::vector<std::string> commands;
    TServerRun run;
    run.programPath = "/opt/kalmor/bin/KalmorServer";
    run.unitFolder = dir.Path();
    // Joins the words with single spaces and reports success with 0, so the test sees the command
    // lines and their order without a systemctl being run.
    run.runCommand = [&](const std::vector<std::string>& command) {
        std::string line;
        for (const std::string& each : command) line += (line.empty() ? "" : " ") + each;
        commands.push_back(line);
        return 0;
    };
    run.args = {"/INSTALL", "Second", "Second Server", "/SILENT"};
    EXPECT_EQ(RunServerProgram(run), 0);
    const std::string unit = TestDir::Read(dir.File("Second.service"));
    EXPECT_NE(unit.find("\nDescription=Stellt Webserver- und XML-Dienste für Kalmor Server Software zur Verfügung\n"),
              std::string::npos);
    // With a start position of 0, rfind tests for a prefix: the display name has to stand in the
    // very first line, as a comment of the unit.
    EXPECT_EQ(unit.rfind("# Second Server\n", 0), 0u);
    // The service name is passed on as an argument, so the started program finds its own name the
    // way ServiceCommandOf reads {"Second", ...} as a Run of Second.
    EXPECT_NE(unit.find("ExecStart=\"/opt/kalmor/bin/KalmorServer\" Second\n"), std::string::npos);
    // The reload comes first, because systemd must have read the new unit file before it can
    // enable it.
    EXPECT_EQ(commands, (std::vector<std::string>{"systemctl daemon-reload", "systemctl enable Second.service"}));

    commands.clear();
    run.args = {"/UNINSTALL", "Second", "/SILENT"};
    EXPECT_EQ(RunServerProgram(run), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("Second.service")));
    // The reverse order of the installation: the unit is stopped and disabled while systemd still
    // knows it, and the reload follows.
    EXPECT_EQ(commands,
              (std::vector<std::string>{"systemctl disable --now Second.service", "systemctl daemon-reload"}));
    // A name that is no unit name is refused.
    run.args = {"/INSTALL", "../etc/x"};
    // The name would lead the unit file's path out of unitFolder; the refusal shows as exit code
    // 1.
    EXPECT_EQ(RunServerProgram(run), 1);
}

TEST(ServerProgram, RunsUntilTheStopSignalAndStopsInOrder) {
    struct Case {
        std::vector<std::string> args;
        bool relay;
    };
    // The console mode does not start the relay, the service does.
    for (const Case& c : {Case{{"-CONSOLE"}, false}, Case{{}, true}}) {
        SCOPED_TRACE(c.relay);
        TestDir dir;
        // Port 0 lets the system choose a free port, so the test asks the relay for the real one
        // with GetPort.
        dir.Write("Kalmor.ini", "[Notif]\nPort=0\n");
        std::vector<std::string> events;
        // Shows that the hook was called at all; otherwise its expectations could be skipped
        // without a failure.
        bool ran = false;
        TServerRun run;
        run.args = c.args;
        run.onRunning = [&](TdmWebserver& web, TdmNotifServer& relay) {
            ran = true;
            EXPECT_TRUE(web.GetStarted());
            EXPECT_EQ(relay.IsActive(), c.relay);
            if (relay.IsActive()) {
                httplib::Client client("127.0.0.1", relay.GetPort());
                auto result = client.Get("/1");
                ASSERT_TRUE(result);
                EXPECT_EQ(result->status, 200);
            }
            // Added after the checks above, so that it collects just the events from the stop
            // signal onwards.
            AddLogEventAppender("test", [&](const LogEvent& event) { events.push_back(event.Message); });
            kill(getpid(), SIGTERM);
        };
        EXPECT_EQ(RunServerProgram(run), 0);
        RemoveLogEventAppender("test");
        EXPECT_TRUE(ran);
        std::vector<std::string> expected = {"Kalmor Server stopped"};
        if (c.relay) expected.push_back("Notification-Server stopped");
        std::vector<std::string> seen;
        // Other events may come in between; what counts is that the relay stops after the server,
        // and that its message is missing when it never started.
        for (const std::string& event : events)
            if (event == "Kalmor Server stopped" || event == "Notification-Server stopped") seen.push_back(event);
        EXPECT_EQ(seen, expected);
    }
}

namespace {

// A job that notes the thread it ran on; it may send the stop signal
// itself, in the middle of its work.
class TNotingJob : public TVclSync {
public:
    explicit TNotingJob(bool stopHalfway) : stopHalfway_(stopHalfway) {}
    void Execute() override {
        ranOn = std::this_thread::get_id();
        if (stopHalfway_) {
            kill(getpid(), SIGTERM);
            // Keeps the job unfinished for a while after the signal, so a stop that did not wait
            // for it would find finished still false.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        finished = true;
    }
    std::thread::id ranOn;
    // Atomic because other threads may look at it during the run; ranOn is plain and is read after
    // the run has ended.
    std::atomic<bool> finished{false};

private:
    bool stopHalfway_;
};

}  // namespace

TEST(ServerProgram, AnErrorOfATimerIsLoggedAndTheServerRunsOn) {
    TestDir dir;
    dir.Write("Kalmor.ini", "");
    TSteppedEventLoop loop;
    TNotingJob stopping(true);
    std::vector<std::string> errors;
    std::thread requests;
    TServerRun run;
    run.args = {"-CONSOLE"};
    run.loop = &loop;
    run.onRunning = [&](TdmWebserver&, TdmNotifServer&) {
        AddLogEventAppender("test", [&](const LogEvent& event) {
            if (event.Level == "ERROR") errors.push_back(event.Message);
        });
        // The callback needs its own timer id, which is known only once StartTimer has returned.
        // The shared pointer carries it there and outlives the hook.
        auto timer = std::make_shared<TTimerId>();
        *timer = loop.StartTimer(std::chrono::milliseconds(1), [&loop, timer] {
            // Stopped before the throw, since the exception leaves the callback and nothing after
            // it would run.
            loop.StopTimer(*timer);
            throw Exception("Der Zeitgeber ist gescheitert.");
        });
        // Handed over once the timer has failed; it stops the server.
        requests = std::thread([&] {
            // Far longer than the timer's 1 ms, so that the job arrives at a loop that has already
            // met the error.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            VclSyncManager().Run(stopping);
        });
    };
    EXPECT_EQ(RunServerProgram(run), 0);
    RemoveLogEventAppender("test");
    requests.join();
    EXPECT_TRUE(stopping.finished);
    // Ends the test here on an empty list, because front() below needs an element.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("Der Zeitgeber ist gescheitert."), std::string::npos) << errors.front();
}

TEST(ServerProgram, RunsTheJobsOfOtherThreadsOnTheMainThreadUntilTheStopSignal) {
    TestDir dir;
    dir.Write("Kalmor.ini", "");
    const std::thread::id mainThread = std::this_thread::get_id();
    TNotingJob first(false), stopping(true);
    bool finishedAtTheStop = false;
    std::thread requests;
    TServerRun run;
    run.args = {"-CONSOLE"};
    run.onRunning = [&](TdmWebserver&, TdmNotifServer&) {
        AddLogEventAppender("test", [&](const LogEvent& event) {
            // Noted at the moment of the stop message: after the run the flag would be true even
            // if the job had ended too late.
            if (event.Message == "Kalmor Server stopped") finishedAtTheStop = stopping.finished;
        });
        // Handed over from a thread of their own while the server runs; the
        // second one sends SIGTERM while it runs.
        requests = std::thread([&] {
            VclSyncManager().Run(first);
            VclSyncManager().Run(stopping);
        });
    };
    EXPECT_EQ(RunServerProgram(run), 0);
    RemoveLogEventAppender("test");
    requests.join();
    EXPECT_EQ(first.ranOn, mainThread);
    EXPECT_EQ(stopping.ranOn, mainThread);
    // The job in hand when the signal came ended before the stop.
    EXPECT_TRUE(finishedAtTheStop);

    // Once the loop has ended a job is refused, not left waiting.
    TNotingJob late(false);
    std::atomic<bool> answered{false};
    std::string refused;
    std::thread lateRequest([&] {
        try {
            VclSyncManager().Run(late);
        } catch (const Exception& error) {
            refused = error.what();
        }
        answered = true;
    });
    // Waits at most 250 times 20 ms, that is 5 seconds, for the refusal.
    for (int i = 0; i < 250 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Taken before the fallback below, which would let the thread answer as well and so hide that
    // the job had been left waiting.
    const bool refusedAtOnce = answered;
    if (!answered) VclSyncManager().ProcessJobs();  // so that the thread ends
    lateRequest.join();
    EXPECT_TRUE(refusedAtOnce);
    EXPECT_EQ(refused, "the main loop has ended");
    EXPECT_FALSE(late.finished);
}
