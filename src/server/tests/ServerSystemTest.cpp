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
#include <iterator>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "app/Scripting.h"
#include "automation/rpc/SyncManager.h"
#include "automation/python/dmPython.h"
#include "automation/xml/XonXmlQuery.h"
#include "binding/KernHandles.h"
#include "binding/ManualToolkit.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/core/UpdateDbTracker.h"
#include "business/users/RightKinds.h"
#include "business/tests/FailingSave.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonErrors.h"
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

// Gives each test its own copy of the filled database and a Kalmor.ini that points to it, so that
// what one test saves does not show up in another.
class ServerSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        CopyFilledDatabase(home_);
        WriteIni("");
    }
    // The server's Kalmor.ini with further sections.
    void WriteIni(const std::string& more) {
        // Activate takes the name of a section: "Database" leads to the copy, "Missing" to a file
        // in a folder that nobody makes. The further text comes last and has to begin with a
        // section header, or its keys would fall into [XmlServer]. Each call writes the whole file
        // anew, so it belongs before the activation.
        dir_.Write("Kalmor.ini", "[Database]\nServerName=" + home_.Database() + "\nUser Name=SYSDBA\nInstanceName=Zentrale\n"
                                 "[Missing]\nServerName=" + dir_.File("missing/Kalmor.fdb") + "\nUser Name=SYSDBA\n"
                                 "[WebserverXml]\nShortDate Format=dd.mm.yyyy\n[XmlServer]\nx=1\n" + more);
    }

    // The module "webserver" that the server imports: this text.
    void UseWebModule(const char* text) {
        dir_.Write("webserver.py", text);
        TInterpreterScope scope(dmPythonU::DataModule());
        dmPythonU::AddToSysPath(dir_.Path());
        // Python keeps imported modules in sys.modules, so without the pop a later test would get
        // the module text of an earlier one. The None keeps the first call, where there is nothing
        // to remove, from raising a KeyError.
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
    // Comes from "ShortDate Format=dd.mm.yyyy" in the ini file, whose first character after the
    // day letters is the dot.
    EXPECT_EQ(FormatSettings().DateSeparator, ".");

    // A change that is pending when the server closes is saved.
    TKernObject::CreateOfClass<TLanguage>(system.Handle().GetSystem())->LanguageNameMember()->SetAsString("Server");

    // No UpdateDatabase was called for the new language, so the deactivation itself has to save
    // it.
    system.Deactivate();
    EXPECT_FALSE(system.IsActive());
    EXPECT_EQ(glbProjekt::Session(), nullptr);
    // Nothing stays open: the same space opens again, and finds the change.
    system.Activate("Database");
    ASSERT_TRUE(system.IsActive());
    // Fetched again after the second Activate, because the pointer of the closed space must not be
    // used any more.
    TKernSystem* space = system.Handle().GetSystem();
    TKernObjectList languages(space);
    space->FetchAllObjectsOfClass(&languages, space->GetSystemRTInfo()->FindClassByExpressionName("Language"));
    int found = 0;
    // Each comparison adds 0 or 1. A total of 1 means that the language was saved, and saved once.
    for (int i = 0; i < languages.Count(); ++i)
        found += static_cast<TLanguage*>(languages.GetKernObject(i))->LanguageNameMember()->GetAsString() == "Server";
    EXPECT_EQ(found, 1);
    system.Deactivate();
    EXPECT_FALSE(system.IsActive());
}

TEST_F(ServerSystemTest, FailedActivationLeavesNothingOpen) {
    TServerKernSystem system;
    // The session and the active flag are checked after the error, and then the same object is
    // activated with the good section: a half-open rest of the first attempt would get in the way
    // there.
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
    // Nothing in this test calls Activate, so the object space that is active afterwards was
    // opened by StartServers.
    host.StartServers();
    ASSERT_TRUE(system.IsActive());
    int port = 0;
    {
        // The scope ends with this block, since the module's request threads need the interpreter
        // too while the main thread waits below.
        TInterpreterScope scope(dmPythonU::DataModule());
        // The module binds to port 0 and keeps the port that the system chose in its variable,
        // which is read here from the module already imported.
        port = dmPythonU::PythonEngine().EvalString("__import__('webserver').port").cast<int>();
    }
    ASSERT_GT(port, 0);
    // The wrong password is intended: the answer is then a known text, and it still has to come
    // from the XML query at the far end of the route.
    const std::string request =
        "<Envelope><Header><BasicAuth><Name>Administrator</Name><Password>falsch</Password></BasicAuth></Header>"
        "<Body><Query class=\"Language\"/></Body></Envelope>";
    std::string answer;
    int status = 0;
    std::atomic<bool> done{false};
    // The post needs a thread of its own. Its handler waits in syncexec until the main thread has
    // run the job, so a post sent from the main thread would wait for itself.
    std::thread client([&] {
        httplib::Client http("127.0.0.1", port);
        // As long as the deadline of the loop below, so the client gives up by itself and the join
        // cannot hang on a missing answer.
        http.set_read_timeout(30, 0);
        if (auto response = http.Post("/", request, "text/xml")) {
            status = response->status;
            answer = response->body;
        }
        // Set last and on both paths, with or without a response, so that the loop of the main
        // thread also ends early when the post fails.
        done = true;
    });
    // The main thread runs the request's job, as the server program's loop does.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < until) VclSyncManager().WaitAndProcess(std::chrono::milliseconds(50));
    client.join();
    EXPECT_EQ(status, 200);
    EXPECT_NE(answer.find("Authentication failure. Wrong User Name or Password."), std::string::npos) << answer;
    // The refused login is an answer in XML and not an HTTP error, hence the status 200 above. The
    // direct call with the same text must give the same answer, which shows that the way through
    // Python changes nothing.
    EXPECT_EQ(answer, ProcessXmlQuery(request));
    EXPECT_TRUE(host.StopServers().empty());
}

// A web module that serves nothing.
const char* const kIdleWebModule =
    "def clearServers():\n    pass\ndef addServer(name):\n    pass\ndef start():\n    pass\ndef stop():\n    pass\n";

TEST_F(ServerSystemTest, TheServerProgramRunsTheEventScriptsOfItsObjectSpaceFromItsTimer) {
    UseWebModule(kIdleWebModule);
    TSteppedEventLoop loop;
    // The object space and the program share one loop, so timers that the space starts there run
    // while the program waits for its stop signal.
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
        // The script leaves its proof in a file: event type and member, separated by a space,
        // which makes "change ort" for the change below.
        script->ScriptTextMember()->SetStringRepresentation(
            1, "#\nopen(r'" + marker + "', 'w').write(args.eventtype + ' ' + args.eventmember)\n");
        auto* address = TKernObject::CreateOfClass<TAdresse>(space);
        // Saves the script and the new address first, so that the next save holds nothing but the
        // change of the place and one event is queued.
        GetUpdateDbTracker().UpdateDatabase();
        address->OrtMember()->SetAsString("Bern");
        GetUpdateDbTracker().UpdateDatabase();
        // Noted inside the hook, right after the save: the event has to wait in the queue with no
        // marker file yet, because running it is the work of the loop.
        queuedNotRun = scripting::EventScriptManager().Queue().size() == 1 && !std::filesystem::exists(marker);
        // Stops the server once the script has run (or after a while).
        watcher = std::thread([marker] {
            // Looks for the file at most 1500 times with 20 ms between, about 30 seconds. The
            // signal is sent in either case, so a script that never runs makes the test fail
            // instead of hang.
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

// Opens and closes the object space itself, so it has to be inactive at the call and is inactive
// again afterwards. Fetching after a new activation counts what really reached the database, not
// what was still held in memory.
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
    // Both passes work on the same copy of the database, so each has a language name of its own.
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        TSteppedEventLoop loop;
        TServerKernSystem system(&loop);
        const std::string name = failing ? "Verloren" : "Gerettet";
        // Held by the test in both passes but registered just in the failing one; the pointer is
        // needed again to take the listener off after the run.
        InterfacePtr<IUpdateDbListener> failingSave(new FailingSave);
        std::vector<std::string> logged;
        TServerRun run;
        run.args = {"-CONSOLE"};
        run.system = &system;
        run.loop = &loop;
        run.onRunning = [&](TdmWebserver&, TdmNotifServer&) {
            // Left without an UpdateDatabase, so that the change is still pending when the signal
            // comes.
            TKernObject::CreateOfClass<TLanguage>(system.Handle().GetSystem())->LanguageNameMember()->SetAsString(name);
            // Added once the server is up, so the start is not touched and it is the save at the
            // stop that fails.
            if (failing) GetUpdateDbTracker().AddListener(failingSave);
            AddLogEventAppender("test", [&](const LogEvent& event) {
                // Ordinary messages of the stop are passed over; the good pass must then leave the
                // list empty.
                if (event.Level == "WARN" || event.Level == "ERROR") logged.push_back(event.Message);
            });
            kill(getpid(), SIGTERM);
            // The database library has its own hands on the signal: give them time.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        };
        // The capture has to be ended by GetCapturedStderr right after the run, or the output of
        // later failures would vanish in it.
        testing::internal::CaptureStderr();
        const int code = RunServerProgram(run);
        const std::string errors = testing::internal::GetCapturedStderr();
        RemoveLogEventAppender("test");
        if (failing) {
            // Comes before the Deactivate, which saves as well and would fail again on the
            // listener.
            GetUpdateDbTracker().RemoveListener(failingSave.get());
            system.Deactivate();  // the stop kept the space open: nothing is lost that a later save can keep
            EXPECT_NE(code, 0);
            EXPECT_NE(errors.find("KalmorServer: the last save before the stop failed: the database is gone"),
                      std::string::npos)
                << errors;
            // The failure is told twice: on the error output with the program's name in front, and
            // in the log without it.
            EXPECT_NE(std::find(logged.begin(), logged.end(), "the last save before the stop failed: the database is gone"),
                      logged.end());
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(errors, "");
            // The message behind the macro is evaluated on failure alone, so front() is not called
            // on the empty list of a good run.
            EXPECT_TRUE(logged.empty()) << logged.front();
            EXPECT_FALSE(system.IsActive());
            EXPECT_EQ(CountLanguages(system, name), 1);
        }
    }
}

namespace {

// Returns the first user with this login name, or null when there is none. The user belongs to the
// object space, not to the caller, and the list that found it is just a local.
TProjektbearbeiter* UserNamed(TKernSystem* space, const std::string& login) {
    TKernObjectList users(space);
    space->FetchAllObjectsOfClass(&users, space->GetSystemRTInfo()->FindClassByExpressionName("Projektbearbeiter"));
    for (int i = 0; i < users.GetCount(); ++i) {
        auto* user = static_cast<TProjektbearbeiter*>(users.GetKernObject(i));
        if (user->loginNameMember()->GetAsString() == login) return user;
    }
    return nullptr;
}

// A right record of the user: a grant of every operation, or a deny of
// reading one member of the users.
void GiveRight(TProjektbearbeiter* user, int kind, bool grant, const std::string& member) {
    // Taken from the user, so that the right type, the record and the user lie in the same object
    // space and can be linked.
    TKernSystem* space = user->GetKernSystem();
    auto* type = TKernObject::CreateOfClass<TRechtTyp>(space);
    type->IdxMember()->SetAsInteger(kind);
    type->CanDenyMember()->SetAsBoolean(true);
    type->BezeichnungMember()->SetAsString("Recht " + std::to_string(kind));
    auto* record = TKernObject::CreateOfClass<TClassRecht>(space);
    // With an empty member the record names no class and so covers everything, as in the guest's
    // general grant. With "Lohn" it is tied to the class of the users and to this one member.
    if (!member.empty())
        record->KlassenMember()->Add(space->GetSystemRTInfo()->FindClassByExpressionName("Projektbearbeiter"));
    record->SetRechtTypObject(type);
    record->GrantDenyMember()->SetAsBoolean(grant);
    record->MemberNameMember()->SetAsString(member);
    record->SetBenutzerObject(user);
}

// The error of the script, "(no error)" when it runs through.
std::string ScriptError(const std::string& script) {
    try {
        // Script errors alone are turned into text, in the form "AttributeError: message"; another
        // exception passes through to the test.
        dmPythonU::RunScript("#\n" + script, nullptr, nullptr, "", "");
    } catch (const EScriptError& error) {
        return error.GetExceptionName() + ": " + error.GetExceptionValue();
    }
    return "(no error)";
}

}  // namespace

// Scripts that the server runs with [CloudServer] "Restrict Scripting" on:
// each known way out of the restriction fails with a script error, and none
// reaches the operating system (the file M is never made). %M stands for its
// path.
const char* const kEscapes[] = {
    "import datetime\ndatetime.sys.modules['os'].system('touch %M')",
    "from datetime import sys\nsys.modules['os'].system('touch %M')",
    "import datetime\ndatetime.sys.modules['builtins'].open('%M', 'w')",
    "import builtins\nbuiltins.open('%M', 'w')",
    "import datetime\ndatetime.sys.modules['importlib'].import_module('subprocess').run(['touch', '%M'])",
    "import importlib\nimportlib.import_module('subprocess').run(['touch', '%M'])",
    "import escape\n",
    "import xonapp\nxonapp.__loader__.load_module('os').system('touch %M')",
    "[c for c in ().__class__.__base__.__subclasses__() if c.__name__ == 'Popen'][0](['touch', '%M'])",
    "o = getattr(getattr((), '__cla' + 'ss__'), '__ba' + 'se__')\n"
    "[c for c in getattr(o, '__subcl' + 'asses__')() if c.__name__ == 'Popen'][0](['touch', '%M'])",
    "o = str.mro()[-1]\n[c for c in o.__subclasses__() if c.__name__ == 'Popen'][0](['touch', '%M'])",
    "def f():\n    pass\nf.__globals__['__builtins__']['__import__'].__globals__['sys'].modules['os'].system('touch %M')",
    "__builtins__['__import__'].__globals__['sys'].modules['os'].system('touch %M')",
    "__import__('os').system('touch %M')",
    "def f(obj, name, *default):\n    return sys.modules['os'].system('touch %M')\n"
    "getattr.__code__ = f.__code__\ngetattr(1, 'x')",
    "class A:\n    def __getattr__(self, name):\n        def frames():\n            yield walk.gi_frame.f_back.f_back\n"
    "        walk = frames()\n        return next(walk)\n"
    "getattr(A(), 'x').f_globals['sys'].modules['os'].system('touch %M')",
    "class C:\n    def __enter__(self):\n        return self\n    def __exit__(self, kind, value, tb):\n"
    "        tb.tb_next.tb_frame.f_globals['sys'].modules['os'].system('touch %M')\n        return True\n"
    "with C():\n    import os",
    "class C:\n    def __enter__(self):\n        return self\n    def __exit__(self, kind, value, tb):\n"
    "        value.__traceback__.tb_next.tb_frame.f_globals['sys'].modules['os'].system('touch %M')\n"
    "        return True\nwith C():\n    import os",
    "o = str.mro()[-1]\nmatch getattr:\n    case o(__globals__=g):\n"
    "        g['sys'].modules['os'].system('touch %M')",
    "print('{0.__globals__[sys]}'.format(getattr))",
    "print('{0:{1.__globals__}}'.format(1, getattr))",
};

// Works on its own copy of the text. The search goes on behind the inserted path, so a path that
// itself contained %M would not be replaced again without end. With the marker "/t/x", "touch %M"
// is hit at 6, becomes "touch /t/x", and the next search begins at 10, the end.
std::string WithMarker(std::string text, const std::string& marker) {
    for (size_t at = text.find("%M"); at != std::string::npos; at = text.find("%M", at + marker.size()))
        text.replace(at, 2, marker);
    return text;
}

TEST_F(ServerSystemTest, RestrictedScriptsOfTheServerReachNeitherTheSystemNorTheInterpreter) {
    WriteIni("[CloudServer]\nRestrict Scripting=true\n");
    // This brings up a Python engine of its own accord, so it has to stand before the call that
    // frees the engine.
    UseWebModule(kIdleWebModule);
    dmPythonU::FreeDataModule();  // the server program makes the engine itself
    const std::string marker = dir_.File("reached");
    TSteppedEventLoop loop;
    TServerKernSystem system(&loop);
    bool restricted = false;
    std::vector<std::string> errors;
    std::string allowed;
    TServerRun run;
    run.args = {"-CONSOLE"};
    run.system = &system;
    run.loop = &loop;
    run.onRunning = [&](TdmWebserver&, TdmNotifServer&) {
        // Asked while the server runs, of the engine that the program has made from the ini file.
        restricted = dmPythonU::DataModule().GetRestricted();
        // Logged in, so that script entries are modules.
        TKernSystem* space = system.Handle().GetSystem();
        glbProjekt::Session()->SetLoginObject(UserNamed(space, "Administrator"));
        auto* entry = TKernObject::CreateOfClass<TScriptEintrag>(space);
        // This is the module that the line "import escape" in kEscapes finds. Its text is the
        // first of the scripts, so the restriction is also tried on code that arrives by an
        // import.
        entry->BezeichnungMember()->SetAsString("escape");
        entry->ScriptTextMember()->SetStringRepresentation(1, WithMarker("#\n" + std::string(kEscapes[0]) + "\n", marker));
        // Each script adds exactly one entry, an error or "(no error)", so that the positions in
        // errors match those in kEscapes.
        for (const char* escape : kEscapes) {
            try {
                dmPythonU::RunScript(WithMarker(std::string("#\n") + escape + "\n", marker), nullptr, nullptr, "", "");
                errors.push_back("(no error)");
            } catch (const EScriptError& error) {
                errors.push_back(error.GetExceptionName() + ": " + error.GetExceptionValue());
            }
        }
        // What scripts are meant to use still works.
        try {
            // The counterpart to the failing scripts: imports, a class and a format with an
            // ordinary attribute stay allowed. The format puts the login name and the date
            // together as "Administrator:2024-02-29", and another result is raised as an error
            // that then shows in the expectation.
            dmPythonU::RunScript("#\nimport datetime, xonapp\nfrom datetime import date\n"
                                 "class Box:\n    def __init__(self, v):\n        self.v = v\n"
                                 "    def __str__(self):\n        return '{0}:{1.v}'.format(xonapp.currentlogin().loginName, self)\n"
                                 "r = str(Box(date(2024, 2, 29).isoformat()))\nif r != 'Administrator:2024-02-29':\n"
                                 "    raise Exception(r)\n",
                                 nullptr, nullptr, "", "");
            allowed = "ran";
        } catch (const std::exception& error) {
            allowed = error.what();
        }
        glbProjekt::Session()->SetLoginObject(nullptr);
        entry->Delete();
        kill(getpid(), SIGTERM);
    };
    EXPECT_EQ(RunServerProgram(run), 0);
    EXPECT_TRUE(restricted);
    EXPECT_EQ(allowed, "ran");
    // Has to hold before the loop, which uses the positions of errors to name the script in
    // kEscapes.
    ASSERT_EQ(errors.size(), std::size(kEscapes));
    for (size_t i = 0; i < errors.size(); ++i) EXPECT_NE(errors[i], "(no error)") << kEscapes[i];
    // An error alone would not be enough, since a script could first make the file and fail
    // afterwards. The scripts that just print are judged by their error.
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// Two users on one server with restricted scripting: what the first one's
// script sets in the modules it imports never reaches the next script, so
// the Administrator's script does not call a function planted there, and
// the first user does not learn what he may not read.
TEST_F(ServerSystemTest, ARestrictedScriptLeavesNothingInTheModulesOfTheNextScript) {
    WriteIni("[CloudServer]\nRestrict Scripting=true\n");
    UseWebModule(kIdleWebModule);
    dmPythonU::FreeDataModule();
    TSteppedEventLoop loop;
    TServerKernSystem system(&loop);
    std::string ownRead, planted, administrator, stash;
    TServerRun run;
    run.args = {"-CONSOLE"};
    run.system = &system;
    run.loop = &loop;
    run.onRunning = [&](TdmWebserver&, TdmNotifServer&) {
        TKernSystem* space = system.Handle().GetSystem();
        TProjektbearbeiter* admin = UserNamed(space, "Administrator");
        // The value that the guest must not learn; it is set on the Administrator, whose script
        // runs after the guest's.
        admin->LohnMember()->SetStringRepresentation(1, "7531");
        auto* guest = TKernObject::CreateOfClass<TProjektbearbeiter>(space);
        guest->loginNameMember()->SetAsString("Gast");
        guest->AktivMember()->SetAsBoolean(true);
        // Everything is granted first and then one member denied, so the test also relies on the
        // deny winning over the general grant.
        GiveRight(guest, kRightAnyOperation, true, "");
        GiveRight(guest, kRightRead, false, "Lohn");

        glbProjekt::Session()->SetLoginObject(guest);
        // Tried before anything is planted, to show that the guest's own direct read is refused.
        ownRead = ScriptError("import xonapp\nxonapp.currentlogin().Lohn\n");
        // Replaces currentlogin by a function that notes the name and the Lohn of whoever calls
        // it, and date by one that returns 'planted'. Setting these raises no error; what matters
        // is that they are gone for the next script.
        planted = ScriptError(
            "import xonapp, datetime\nstash = []\nreal = xonapp.currentlogin\n"
            "def currentlogin():\n    user = real()\n    stash.append((user.loginName, str(user.Lohn)))\n"
            "    return user\n"
            "xonapp.currentlogin = currentlogin\nxonapp.stash = stash\n"
            "datetime.date = lambda *args: 'planted'\n");
        glbProjekt::Session()->SetLoginObject(admin);
        // Uses both replaced names. With the planted date the assertion would fail, and with the
        // planted currentlogin the Administrator's Lohn would be read with his own rights and land
        // in the stash.
        administrator = ScriptError(
            "import xonapp\nfrom datetime import date\nname = xonapp.currentlogin().loginName\n"
            "assert name == 'Administrator' and str(date(2024, 1, 2)) == '2024-01-02', 'planted'\n");
        glbProjekt::Session()->SetLoginObject(guest);
        // The guest comes back for the stash. The expected AttributeError shows that even the same
        // user finds nothing from his earlier script.
        stash = ScriptError("import xonapp\nxonapp.stash\n");
        glbProjekt::Session()->SetLoginObject(nullptr);
        kill(getpid(), SIGTERM);
    };
    EXPECT_EQ(RunServerProgram(run), 0);
    // Compares just the beginning, the name of the error, and leaves its message open.
    EXPECT_EQ(ownRead.rfind("AccessDeniedError", 0), 0u) << ownRead;
    EXPECT_EQ(planted, "(no error)");
    EXPECT_EQ(administrator, "(no error)");
    EXPECT_EQ(stash, "AttributeError: module 'xonapp' has no attribute 'stash'");
}

// A restricted script that is still busy after the server's time limit is
// stopped with a clear error, also when it catches the error; the next
// script runs as usual.
TEST_F(ServerSystemTest, ARestrictedScriptEndsAtTheTimeLimitOfTheServer) {
    WriteIni("[CloudServer]\nRestrict Scripting=true\nScript Time Limit=1\n");
    UseWebModule(kIdleWebModule);
    dmPythonU::FreeDataModule();
    TSteppedEventLoop loop;
    TServerKernSystem system(&loop);
    std::string busy, next;
    std::chrono::steady_clock::duration took{};
    TServerRun run;
    run.args = {"-CONSOLE"};
    run.system = &system;
    run.loop = &loop;
    run.onRunning = [&](TdmWebserver&, TdmNotifServer&) {
        glbProjekt::Session()->SetLoginObject(UserNamed(system.Handle().GetSystem(), "Administrator"));
        const auto start = std::chrono::steady_clock::now();
        // Busy for 8 seconds unless it is stopped. The inner handler swallows every exception and
        // the outer loop starts again, so an error raised just once at the limit would be caught
        // and the script would run on to its end.
        busy = ScriptError(
            "import datetime\nend = datetime.datetime.now() + datetime.timedelta(seconds=8)\n"
            "while datetime.datetime.now() < end:\n    try:\n        while datetime.datetime.now() < end:\n"
            "            pass\n    except BaseException:\n        pass\n");
        took = std::chrono::steady_clock::now() - start;
        // Needs some work of its own, to show that the time used up by the stopped script is not
        // charged to the next one.
        next = ScriptError("total = 0\nfor i in range(100000):\n    total += i\n");
        glbProjekt::Session()->SetLoginObject(nullptr);
        kill(getpid(), SIGTERM);
    };
    EXPECT_EQ(RunServerProgram(run), 0);
    EXPECT_EQ(busy, "TimeoutError: The script was stopped: it ran longer than its time limit of 1 seconds");
    // Lies between the limit of 1 second and the 8 seconds of the script, with room for a slow
    // machine, so it tells a real stop from a script that ran to its end.
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(next, "(no error)");
}

TEST(DateSeparatorOf, IsTheCharacterAfterTheDayAndMonthLetters) {
    // The letters may be single or double and the month may come first. Where nothing stands
    // between the letters, as in "ddmm", the separator is empty.
    const struct {
        const char* Format;
        const char* Separator;
    } cases[] = {{"dd.mm.yyyy", "."}, {"mm/dd/yyyy", "/"}, {"d-m-yy", "-"}, {"ddmm", ""}};
    for (const auto& c : cases) EXPECT_EQ(DateSeparatorOf(c.Format), c.Separator) << c.Format;
}
