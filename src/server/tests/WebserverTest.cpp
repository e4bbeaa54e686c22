/*
 * Runs TdmWebserver against a fake object space and a fake Python module named webserver, and
 * checks the order in which it opens the database, the Python server and the SSH tunnel, and what
 * remains after a stop or a failed start. Each fixture test writes a Kalmor.ini, starts the host
 * and then reads the trace: the module's list of calls, the sections the fake system was asked
 * for, and the pid file of a tunnel script. The interpreter is shared by the whole process, so the
 * fixture imports the module afresh for each test.
 */
#include <gtest/gtest.h>
#include <pybind11/embed.h>
#include <pybind11/stl.h>

#include <signal.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "automation/rpc/SyncManager.h"
#include "automation/python/dmPython.h"
#include "business/common/glbProjekt.h"
#include "server/dmWebserver.h"
#include "server/tests/FakeWebserver.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;
using namespace kalmor::test;

namespace py = pybind11;

namespace {

class WebserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("webserver.py", kFakeWebserverModule);
        // The shell writes its own pid and then exec turns it into sleep under the same pid, so
        // the file holds the pid of the process that keeps running. Each start appends one line,
        // which makes a second start visible.
        dir_.Write("tunnel.sh", "#!/bin/sh\necho $$ >> \"" + dir_.File("tunnel.pids") + "\"\nexec sleep 30\n");
        chmod(dir_.File("tunnel.sh").c_str(), 0755);
        TInterpreterScope scope(dmPythonU::DataModule());
        dmPythonU::AddToSysPath(dir_.Path());
        // Python would return the cached module on a second import, with the calls and flags of
        // the test before; dropping it from sys.modules gives an empty trace.
        dmPythonU::PythonEngine().ExecString(
            "import sys\nsys.modules.pop('webserver', None)\nimport webserver\n");
    }
    // The list is copied into C++ strings while the interpreter scope is held, so the result can
    // be used after it ends.
    std::vector<std::string> Calls() {
        TInterpreterScope scope(dmPythonU::DataModule());
        return dmPythonU::PythonEngine().EvalString("__import__('webserver').calls").cast<std::vector<std::string>>();
    }
    // The flag stays in the module until it is reset, so a later start that should succeed has to
    // clear it first.
    void FailPythonStart() {
        TInterpreterScope scope(dmPythonU::DataModule());
        dmPythonU::PythonEngine().ExecString("import webserver\nwebserver.fail_start = True\n");
    }

    TestDir dir_;
    TFakeSystem system_;
};

}  // namespace

TEST_F(WebserverTest, HandsTheServerSectionsToTheModuleInFileOrder) {
    // Section names match without regard to case. A name that begins with webserver is taken even
    // with more text behind it, while XmlServer2 is not. The last server section contains Python
    // syntax and has to arrive as plain data.
    dir_.Write("Kalmor.ini",
               "[WebServer]\nDbSection=Other\n[XmlServer2]\nx=1\n[XMLSERVER]\nx=1\n[webserver\"); import os; (\"]\n"
               "x=1\n[Database]\nx=1\n");
    TdmWebserver host(&system_);
    host.StartServers();
    EXPECT_TRUE(host.GetStarted());
    EXPECT_EQ(system_.sections, std::vector<std::string>{"Other"});
    EXPECT_EQ(Calls(), (std::vector<std::string>{"clear", "add:WebServer", "add:XMLSERVER",
                                                 "add:webserver\"); import os; (\"", "start"}));
    host.StartServers();  // a second start while started does nothing
    // Five calls are clear, three adds and start; the stop below makes it six, and the second stop
    // adds none.
    EXPECT_EQ(Calls().size(), 5u);
    EXPECT_TRUE(host.StopServers().empty());
    EXPECT_EQ(Calls().back(), "stop");
    EXPECT_TRUE(host.StopServers().empty());  // stopped: nothing
    EXPECT_EQ(Calls().size(), 6u);
    EXPECT_EQ(host.TunnelProcess(), 0);
}

TEST_F(WebserverTest, WithoutServerSectionsOpensNothing) {
    dir_.Write("Kalmor.ini", "[Database]\nx=1\n[XmlServer2]\nx=1\n");
    TdmWebserver host(&system_);
    host.StartServers();
    EXPECT_TRUE(system_.sections.empty());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(WebserverTest, AFailedStartLeavesNothingRunning) {
    dir_.Write("Kalmor.ini", "[WebServer]\nSSH Remotehost=example.org\n");
    {
        // The object space does not open: no Python server starts on it.
        system_.failure = "Datenbank nicht erreichbar";
        // The host lives in a block of its own, so the second half begins with a new one, while
        // system_ is shared and needs its failure cleared.
        TdmWebserver host(&system_);
        host.SetTunnelProgram(dir_.File("tunnel.sh"));
        EXPECT_THROW(host.StartServers(), std::exception);
        EXPECT_TRUE(Calls().empty());
        EXPECT_FALSE(host.GetStarted());
        EXPECT_EQ(host.TunnelProcess(), 0);
    }
    {
        system_.failure.clear();
        // Now the object space opens and the Python side fails, and the host must still end up not
        // started and without a tunnel.
        FailPythonStart();
        TdmWebserver host(&system_);
        host.SetTunnelProgram(dir_.File("tunnel.sh"));
        EXPECT_THROW(host.StartServers(), std::exception);
        EXPECT_FALSE(host.GetStarted());
        EXPECT_EQ(host.TunnelProcess(), 0);
        // It can be started again.
        {
            TInterpreterScope scope(dmPythonU::DataModule());
            dmPythonU::PythonEngine().ExecString("import webserver\nwebserver.fail_start = False\n");
        }
        host.StartServers();
        EXPECT_TRUE(host.GetStarted());
    }
}

TEST_F(WebserverTest, StartsTheTunnelOnceAndEndsItAtTheStop) {
    // The first section leaves the remote host empty and two later ones name it, yet one tunnel
    // has to serve them all.
    dir_.Write("Kalmor.ini", "[WebServer]\nSSH Remotehost=\n[WEBSERVER2]\nSSH Remotehost=example.org\n[XMLSERVER]\n"
                             "SSH Remotehost=example.org\n");
    TdmWebserver host(&system_);
    host.SetTunnelProgram(dir_.File("tunnel.sh"));
    host.StartServers();
    const pid_t child = host.TunnelProcess();
    // This has to be an ASSERT: kill with pid 0 addresses the caller's own process group, so the
    // check below would succeed without a tunnel.
    ASSERT_GT(child, 0);
    EXPECT_EQ(kill(child, 0), 0);
    host.StartTunnel();  // already running: not a second one
    EXPECT_EQ(host.TunnelProcess(), child);
    // Waits up to 100 times 20 ms, two seconds, for the script to write its pid. A stop before
    // that could end the shell first and leave the file empty for the last check.
    for (int i = 0; i < 100 && TestDir::Read(dir_.File("tunnel.pids")).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(host.StopServers().empty());
    EXPECT_EQ(host.TunnelProcess(), 0);
    // A child that has ended but was not waited for still answers signal 0, so the failure shows
    // that it was reaped.
    EXPECT_NE(kill(child, 0), 0);  // ended and reaped
    EXPECT_EQ(TestDir::Read(dir_.File("tunnel.pids")), std::to_string(child) + "\n");
}

TEST_F(WebserverTest, AMissingTunnelProgramIsOnlyAWarning) {
    dir_.Write("Kalmor.ini", "[WebServer]\nSSH Remotehost=example.org\n");
    TdmWebserver host(&system_);
    // Unlike a failing database or Python start, which throw, a tunnel that cannot start leaves
    // the servers running.
    host.SetTunnelProgram(dir_.File("missing"));
    host.StartServers();
    EXPECT_TRUE(host.GetStarted());
    EXPECT_EQ(host.TunnelProcess(), 0);
}

TEST(Webserver, TakesTheDatabaseSection) {
    struct Case {
        const char* ini;
        const char* section;
    };
    for (const Case& c : {Case{"", "Database"}, Case{"[WebServer]\nDbSection=Zweit\n", "Zweit"}}) {
        TestDir dir;
        dir.Write("Kalmor.ini", c.ini);
        // Start parameters are read in service mode only.
        TdmWebserver host(nullptr, {"Second", "/db", "Other"});
        EXPECT_EQ(host.GetDbSection(), c.section);
        // The mode is global to the process. The same host now answers with its third start
        // parameter, so Zweit becomes Other, and the mode must return to 0 before the next case.
        glbProjekt::ApplicationMode() = 2;
        EXPECT_EQ(host.GetDbSection(), "Other");
        glbProjekt::ApplicationMode() = 0;
    }
}

namespace {

// Counts its activations where the web module's jobs can read them.
class TCountingSystem : public TFakeSystem {
public:
    // The base class still records the section and the active state; the extra counter lives in
    // the Python module because the job reads it there.
    void Activate(const std::string& dbSection) override {
        TFakeSystem::Activate(dbSection);
        TInterpreterScope scope(dmPythonU::DataModule());
        dmPythonU::PythonEngine().ExecString("import webserver\nwebserver.activations += 1\n");
    }
};

}  // namespace

TEST_F(WebserverTest, AJobOfTheWebServerAfterADeactivationFirstActivatesTheObjectSpace) {
    dir_.Write("Kalmor.ini", "[WebServer]\nx=1\n");
    TCountingSystem system;
    TdmWebserver host(&system);
    host.StartServers();
    host.DeactivateSystem();
    ASSERT_FALSE(system.active);
    auto results = [] {
        TInterpreterScope scope(dmPythonU::DataModule());
        return dmPythonU::PythonEngine().EvalString("[str(x) for x in __import__('webserver').results]")
            .cast<std::vector<std::string>>();
    };
    {
        TInterpreterScope scope(dmPythonU::DataModule());
        // The lambda runs later as a job and returns the counter as it is at that moment, not as
        // it is now.
        dmPythonU::PythonEngine().ExecString(
            "import webserver\nwebserver.from_thread(lambda: webserver.activations)\n");
    }
    // The job is served by this thread, so the loop has to process the queue itself, for up to 500
    // rounds of 10 ms. The interpreter scope above is closed by then.
    for (int i = 0; i < 500 && results().empty(); ++i) VclSyncManager().WaitAndProcess(std::chrono::milliseconds(10));
    // The job saw the second activation: the one before it ran.
    EXPECT_EQ(results(), std::vector<std::string>{"2"});
    EXPECT_TRUE(system.active);
    // One activation comes from the start and one from the job, both with the default section, as
    // the ini names none.
    EXPECT_EQ(system.sections, (std::vector<std::string>{"Database", "Database"}));
    EXPECT_TRUE(host.StopServers().empty());
    // The hook is global too; left set, it would outlive the host it was installed for.
    EXPECT_FALSE(BeforeSyncHook());
}
