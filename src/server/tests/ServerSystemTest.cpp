// The server's object space on an embedded database that a first start of
// the program made: activated without a login, closed again with nothing
// left open.
#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <string>

#include "ProgramRun.h"
#include "app/Scripting.h"
#include "automation/SyncManager.h"
#include "automation/dmPython.h"
#include "automation/xml/XonXmlQuery.h"
#include "binding/KernHandles.h"
#include "binding/ManualToolkit.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/FailingSave.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "platform/FormatSettings.h"
#include "server/ServerProgram.h"
#include "server/ServerSystem.h"
#include "server/dmWebserver.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

class ServerSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        CopyFilledDatabase(home_);
        dir_.Write("Kalmor.ini", "[Database]\nServerName=" + home_.Database() + "\nUser Name=SYSDBA\nInstanceName=Zentrale\n"
                                 "[Missing]\nServerName=" + dir_.File("missing/Kalmor.fdb") + "\nUser Name=SYSDBA\n"
                                 "[WebserverXml]\nShortDate Format=dd.mm.yyyy\n[XmlServer]\nx=1\n");
    }

    // The module "webserver" that the server imports: this text.
    void UseWebModule(const char* text) {
        dir_.Write("webserver.py", text);
        TInterpreterScope scope(dmPythonU::DataModule());
        dmPythonU::AddToSysPath(dir_.Path());
        dmPythonU::PythonEngine().ExecString("import sys\nsys.modules.pop('webserver', None)\n");
    }

    TProgramHome home_;
    TestDir dir_;
};

}  // namespace

TEST_F(ServerSystemTest, ActivatesWithoutLoginAndDeactivatesCompletely) {
    TServerKernSystem system;
    system.Activate("Database");
    ASSERT_TRUE(system.IsActive());
    EXPECT_EQ(glbProjekt::ConfigSection(), "Database");
    EXPECT_EQ(glbProjekt::InstanceName(), "Zentrale");
    ASSERT_NE(glbProjekt::Session(), nullptr);
    EXPECT_EQ(glbProjekt::Session()->GetKernSystem(), system.Handle().GetSystem());
    EXPECT_EQ(FormatSettings().DateSeparator, ".");

    // A change that is pending when the server closes is saved.
    TKernObject::CreateOfClass<TLanguage>(system.Handle().GetSystem())->LanguageNameMember()->SetAsString("Server");

    system.Deactivate();
    EXPECT_FALSE(system.IsActive());
    EXPECT_EQ(glbProjekt::Session(), nullptr);
    // Nothing stays open: the same space opens again, and finds the change.
    system.Activate("Database");
    ASSERT_TRUE(system.IsActive());
    TKernSystem* space = system.Handle().GetSystem();
    TKernObjectList languages(space);
    space->FetchAllObjectsOfClass(&languages, space->GetSystemRTInfo()->FindClassByExpressionName("Language"));
    int found = 0;
    for (int i = 0; i < languages.Count(); ++i)
        found += static_cast<TLanguage*>(languages.GetKernObject(i))->LanguageNameMember()->GetAsString() == "Server";
    EXPECT_EQ(found, 1);
    system.Deactivate();
    EXPECT_FALSE(system.IsActive());
}

TEST_F(ServerSystemTest, FailedActivationLeavesNothingOpen) {
    TServerKernSystem system;
    EXPECT_ANY_THROW(system.Activate("Missing"));
    EXPECT_FALSE(system.IsActive());
    EXPECT_EQ(glbProjekt::Session(), nullptr);
    system.Activate("Database");
    EXPECT_TRUE(system.IsActive());
}

// A web module that serves XML posts: each body goes through the host
// object's syncexec to xonapp.xmlquery, and its answer is the response.
const char* const kXmlWebModule = R"(import http.server, threading, xonapp
server = None
port = 0
def clearServers():
    pass
def addServer(name):
    pass
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"])).decode("utf-8")
        answer = xonserverhost.syncexec(xonapp.xmlquery, (body,), {}).encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)
    def log_message(self, *args):
        pass
def start():
    global server, port
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    port = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
def stop():
    server.shutdown()
    server.server_close()
)";

TEST_F(ServerSystemTest, AnXmlPostThroughTheWebModuleReachesTheXmlQuery) {
    UseWebModule(kXmlWebModule);
    TServerKernSystem system;
    TdmWebserver host(&system);
    host.StartServers();
    ASSERT_TRUE(system.IsActive());
    int port = 0;
    {
        TInterpreterScope scope(dmPythonU::DataModule());
        port = dmPythonU::PythonEngine().EvalString("__import__('webserver').port").cast<int>();
    }
    ASSERT_GT(port, 0);
    const std::string request =
        "<Envelope><Header><BasicAuth><Name>Administrator</Name><Password>falsch</Password></BasicAuth></Header>"
        "<Body><Query class=\"Language\"/></Body></Envelope>";
    std::string answer;
    int status = 0;
    std::atomic<bool> done{false};
    std::thread client([&] {
        httplib::Client http("127.0.0.1", port);
        http.set_read_timeout(30, 0);
        if (auto response = http.Post("/", request, "text/xml")) {
            status = response->status;
            answer = response->body;
        }
        done = true;
    });
    // The main thread runs the request's job, as the server program's loop does.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < until) VclSyncManager().WaitAndProcess(std::chrono::milliseconds(50));
    client.join();
    EXPECT_EQ(status, 200);
    EXPECT_NE(answer.find("Authentication failure. Wrong User Name or Password."), std::string::npos) << answer;
    EXPECT_EQ(answer, ProcessXmlQuery(request));
    EXPECT_TRUE(host.StopServers().empty());
}

// A web module that serves nothing.
const char* const kIdleWebModule =
    "def clearServers():\n    pass\ndef addServer(name):\n    pass\ndef start():\n    pass\ndef stop():\n    pass\n";

TEST_F(ServerSystemTest, TheServerProgramRunsTheEventScriptsOfItsObjectSpaceFromItsTimer) {
    UseWebModule(kIdleWebModule);
    TManualEventLoop loop;
    TServerKernSystem system(&loop);
    const std::string marker = dir_.File("script.ran");
    bool queuedNotRun = false;
    std::thread watcher;
    TServerRun run;
    run.args = {"-CONSOLE"};
    run.system = &system;
    run.loop = &loop;
    run.onRunning = [&](TdmWebserver&, TdmNotifServer&) {
        TKernSystem* space = system.Handle().GetSystem();
        auto* script = TKernObject::CreateOfClass<TScriptEintrag>(space);
        script->EventTypeMember()->SetAsInteger(2);
        script->EventClassMember()->Add(space->GetSystemRTInfo()->FindClassByExpressionName("Adresse"));
        script->ScriptTextMember()->SetStringRepresentation(
            1, "#\nopen(r'" + marker + "', 'w').write(args.eventtype + ' ' + args.eventmember)\n");
        auto* address = TKernObject::CreateOfClass<TAdresse>(space);
        GetUpdateDbTracker().UpdateDatabase();
        address->OrtMember()->SetAsString("Bern");
        GetUpdateDbTracker().UpdateDatabase();
        queuedNotRun = scripting::EventScriptManager().Queue().size() == 1 && !std::filesystem::exists(marker);
        // Stops the server once the script has run (or after a while).
        watcher = std::thread([marker] {
            for (int i = 0; i < 1500 && !std::filesystem::exists(marker); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            kill(getpid(), SIGTERM);
        });
    };
    EXPECT_EQ(RunServerProgram(run), 0);
    watcher.join();
    EXPECT_TRUE(queuedNotRun);
    EXPECT_EQ(TestDir::Read(marker), "change ort");
    EXPECT_FALSE(system.IsActive());
}

namespace {

int CountLanguages(TServerKernSystem& system, const std::string& name) {
    system.Activate("Database");
    TKernSystem* space = system.Handle().GetSystem();
    TKernObjectList languages(space);
    space->FetchAllObjectsOfClass(&languages, space->GetSystemRTInfo()->FindClassByExpressionName("Language"));
    int found = 0;
    for (int i = 0; i < languages.Count(); ++i)
        found += static_cast<TLanguage*>(languages.GetKernObject(i))->LanguageNameMember()->GetAsString() == name;
    system.Deactivate();
    return found;
}

}  // namespace

// The stop signal comes while a change is pending: the change is saved before
// the database closes (the database library does not close it first), and a
// last save that fails ends the program with an error that it tells.
TEST_F(ServerSystemTest, TheStopSignalSavesWhatIsPendingAndAFailedLastSaveIsAnError) {
    UseWebModule(kIdleWebModule);
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        TManualEventLoop loop;
        TServerKernSystem system(&loop);
        const std::string name = failing ? "Verloren" : "Gerettet";
        InterfacePtr<IUpdateDbListener> failingSave(new FailingSave);
        std::vector<std::string> logged;
        TServerRun run;
        run.args = {"-CONSOLE"};
        run.system = &system;
        run.loop = &loop;
        run.onRunning = [&](TdmWebserver&, TdmNotifServer&) {
            TKernObject::CreateOfClass<TLanguage>(system.Handle().GetSystem())->LanguageNameMember()->SetAsString(name);
            if (failing) GetUpdateDbTracker().AddListener(failingSave);
            AddLogEventAppender("test", [&](const LogEvent& event) {
                if (event.Level == "WARN" || event.Level == "ERROR") logged.push_back(event.Message);
            });
            kill(getpid(), SIGTERM);
            // The database library has its own hands on the signal: give them time.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        };
        testing::internal::CaptureStderr();
        const int code = RunServerProgram(run);
        const std::string errors = testing::internal::GetCapturedStderr();
        RemoveLogEventAppender("test");
        if (failing) {
            GetUpdateDbTracker().RemoveListener(failingSave.get());
            system.Deactivate();  // the stop kept the space open: nothing is lost that a later save can keep
            EXPECT_NE(code, 0);
            EXPECT_NE(errors.find("KalmorServer: the last save before the stop failed: the database is gone"),
                      std::string::npos)
                << errors;
            EXPECT_NE(std::find(logged.begin(), logged.end(), "the last save before the stop failed: the database is gone"),
                      logged.end());
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(errors, "");
            EXPECT_TRUE(logged.empty()) << logged.front();
            EXPECT_FALSE(system.IsActive());
            EXPECT_EQ(CountLanguages(system, name), 1);
        }
    }
}

TEST(DateSeparatorOf, IsTheCharacterAfterTheDayAndMonthLetters) {
    const struct {
        const char* Format;
        const char* Separator;
    } cases[] = {{"dd.mm.yyyy", "."}, {"mm/dd/yyyy", "/"}, {"d-m-yy", "-"}, {"ddmm", ""}};
    for (const auto& c : cases) EXPECT_EQ(DateSeparatorOf(c.Format), c.Separator) << c.Format;
}
