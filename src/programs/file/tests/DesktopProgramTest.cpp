// The desktop program as a user's session meets it: the program kalmor runs
// its desktop (a process of its own under a real X server, ctest
// DesktopProgram under xvfb-run) on a filled test database, logged in as
// Administrator. The test reaches it through its automation socket, as
// kalmor-file does: the filing runs in this process as the program
// kalmor-file runs it. The stop signals of a logout end it; so does the loss
// of its display.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../start/tests/ProgramRun.h"
#include "programs/file/AutomationClient.h"
#include "programs/file/Filing.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::filing {
namespace {

namespace fs = std::filesystem;
using test::CopyFilledDatabase;
using test::ReadText;
using test::TProgramHome;
using test::WriteText;

constexpr const char* kPassword = "Geheim-123";

// Waits up to the time for the process's end: its exit code, or nothing
// while it still runs.
std::optional<int> EndOf(pid_t pid, std::chrono::seconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    do {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return test::ExitCode(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
}

// The desktop program on a filled database of its own, on the display of
// this process unless another is given; its main window is shown once the
// constructor returns, and its automation socket answers.
class TRunningDesktop {
public:
    // prepare (if any) changes the database before the start.
    explicit TRunningDesktop(const std::string& display = "",
                             const std::function<void(const std::string& database)>& prepare = {}) {
        CopyFilledDatabase(home_);
        if (prepare) prepare(home_.Database());
        // A password, so that the desktop does not offer to set one.
        const test::TRun set = home_.Run({"/BATCH_NOLOGIN", "/setpassword", "Administrator", "-"},
                                         std::string(kPassword) + "\n");
        if (set.Code != 0) throw std::runtime_error("no password: " + set.Output);
        std::map<std::string, std::string> env = home_.Environment();
        env["KALMOR_PASSWORD"] = kPassword;
        env["QT_QPA_PLATFORM"] = "xcb";
        if (!display.empty()) env["DISPLAY"] = display;
        std::filesystem::remove(home_.LogFile());
        pid_ = test::SpawnProcess(KALMOR_PROGRAM_FILE, {"/USERNAME", "Administrator", "/PASSWORD", "-"}, env, "",
                                  home_.File("output.txt"));
        for (int i = 0; i < 1200 && Log().find("main window shown") == std::string::npos; ++i) {
            if (EndOf(pid_, std::chrono::seconds(0))) throw std::runtime_error("the desktop ended: " + Output());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (Log().find("main window shown") == std::string::npos)
            throw std::runtime_error("the desktop shows no main window: " + Log());
    }
    ~TRunningDesktop() {
        if (ended_) return;
        ::kill(pid_, SIGKILL);
        EndOf(pid_, std::chrono::seconds(30));
    }
    TRunningDesktop(const TRunningDesktop&) = delete;
    TRunningDesktop& operator=(const TRunningDesktop&) = delete;

    std::string SocketPath() const { return home_.Path() + "/runtime/Kalmor/automation.sock"; }
    std::string Log() const { return ReadText(home_.LogFile()); }
    std::string Output() const { return ReadText(home_.File("output.txt")); }
    const TProgramHome& Home() const { return home_; }
    pid_t Pid() const { return pid_; }

    // The exit code of the program once it ended within the time; nothing
    // when it still runs then (it is killed at the end of the test).
    std::optional<int> Ended(std::chrono::seconds within) {
        const std::optional<int> code = EndOf(pid_, within);
        ended_ = code.has_value();
        return code;
    }

    // What the expression answers in the database the program left, read by
    // a batch run of the program.
    std::string Stored(const std::string& expression) const {
        WriteText(home_.File("stored.py"), "import xonapp\nprint('stored:', xonapp.evalocl(" + PythonText(expression) + "))\n");
        const test::TRun run = home_.Run({"/BATCH", "/USERNAME", "Administrator", "/PASSWORD", "-", "/SCRIPT",
                                          home_.File("stored.py")},
                                         "", {{"KALMOR_PASSWORD", kPassword}});
        const size_t at = run.Output.find("stored: ");
        if (run.Code != 0 || at == std::string::npos) return "(batch run failed: " + run.Output + ")";
        const size_t end = run.Output.find('\n', at);
        return run.Output.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8);
    }

private:
    static std::string PythonText(const std::string& text) {
        std::string quoted = "'";
        for (const char c : text) quoted += c == '\'' ? std::string("\\'") : std::string(1, c);
        return quoted + "'";
    }

    TProgramHome home_;
    pid_t pid_ = 0;
    bool ended_ = false;
};

// A client of the desktop's socket with its session object; the requests
// wait at most ten seconds for their answers.
struct TDesktopClient {
    explicit TDesktopClient(const std::string& socket) {
        client.SetTimeout(10000);
        if (!client.Connect(socket)) throw std::runtime_error("no program on " + socket);
        app = client.Create("Kalmor.App");
    }
    TRemote NewFirma(const std::string& name) const {
        const TRemote firma = app.Object("CreateObject", {TRemote::BStr("Firma")});
        firma.Call("SetMember", {TRemote::BStr("Name"), TRemote::BStr(name)});
        return firma;
    }
    TAutomationClient client;
    TRemote app;
};

// The end of a long text (an output, a log).
std::string Tail(const std::string& text) { return text.size() > 4000 ? text.substr(text.size() - 4000) : text; }

bool UnderXvfb() { return std::getenv("DISPLAY") != nullptr; }

#define REQUIRE_DISPLAY() \
    if (!UnderXvfb()) GTEST_SKIP() << "runs under xvfb-run (ctest DesktopProgram)"

// A user of the file manager files a file into the running desktop.
TEST(DesktopProgram, AFileIsFiledIntoTheRunningDesktop) {
    REQUIRE_DISPLAY();
    TRunningDesktop desktop;
    std::string pattern = (fs::temp_directory_path() / "kalmor-desktop-files.XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    const std::string source = (folder / "Offerte.txt").string(), target = (folder / "Ablage" / "Offerte.txt").string();
    WriteText(source, "Offerte");
    {
        TDesktopClient setup(desktop.SocketPath());
        const TRemote project = setup.app.Object("CreateObject", {TRemote::BStr("Projekt")});
        project.Call("SetMember", {TRemote::BStr("Projektnummer"), TRemote::BStr("P-0815")});
        project.Call("SetMember", {TRemote::BStr("kunde"), TRemote::Dispatch(setup.NewFirma("Muster AG"))});
        setup.app.Call("UpdateDatabase");
    }
    struct TUi : IFilingUi {
        bool Ask(const std::string& text, const std::string&) override {
            Questions.push_back(text);
            return true;
        }
        void ShowError(const std::string& text, const std::string&) override { Errors.push_back(text); }
        std::optional<TFilingChoice> ChooseFiling(TKalmorHelper& kalmor, const TFilingRequest&) override {
            TFilingChoice choice;
            choice.IsOk = true;
            choice.filename = Target;
            choice.subject = "Offerte an Muster AG";
            choice.selectedItems = kalmor.Kalmor().Object("CreateList", {TRemote::BStr("UserEintrag")});
            choice.selectedItems.Call(
                "Add", {TRemote::Dispatch(kalmor.Kalmor()
                                              .EvalObject("Projekt.allInstances->select(projektnummer='P-0815')->first")
                                              .As("IXonObject"))});
            return choice;
        }
        std::string Target;
        std::vector<std::string> Questions, Errors;
    } ui;
    ui.Target = target;
    TFilingEnvironment env;
    env.SocketPath = desktop.SocketPath();
    env.SettleAfterLogin = std::chrono::milliseconds(0);
    env.StartTimeout = std::chrono::milliseconds(0);
    env.LoginPolls = 50;
    SaveToKalmor(source, ui, env);
    EXPECT_EQ(ui.Errors, std::vector<std::string>{});
    EXPECT_EQ(ReadText(target), "Offerte");
    TDesktopClient check(desktop.SocketPath());
    const TRemote activity = check.app.EvalObject("Aktivitaet.allInstances->select(titel='Offerte an Muster AG')->first");
    ASSERT_TRUE(activity.Assigned());
    EXPECT_EQ(activity.EvalAsString("projekt.projektnummer"), "P-0815");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// A logout or a service stop sends one of the stop signals: the desktop
// saves what is pending and ends with code 0, also with a further window
// open that a creation opened.
TEST(DesktopProgram, AStopSignalSavesThePendingChangesAndEndsTheDesktop) {
    REQUIRE_DISPLAY();
    for (const auto& [signal, name] : std::vector<std::pair<int, std::string>>{
             {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        TRunningDesktop desktop;
        try {
            TDesktopClient client(desktop.SocketPath());
            // A new address in a window of its own, and one more, unsaved.
            const TRemote shown = client.NewFirma("Gezeigt " + name);
            client.app.Call("ShowForm", {TRemote::Dispatch(shown)});
            client.app.Call("ShowForm", {TRemote::Dispatch(client.NewFirma("Zweites Fenster " + name))});
        } catch (const std::exception& error) {
            FAIL() << error.what() << "\n" << Tail(desktop.Output()) << Tail(desktop.Log());
        }
        ::kill(desktop.Pid(), signal);
        const std::optional<int> code = desktop.Ended(std::chrono::seconds(60));
        ASSERT_TRUE(code.has_value()) << "the desktop did not end: " << desktop.Log();
        EXPECT_EQ(*code, 0) << desktop.Output();
        EXPECT_EQ(desktop.Stored("Firma.allInstances->select(name='Gezeigt " + name + "')->size"), "1");
    }
}

// A save that fails at the stop is logged, and the exit code says so.
TEST(DesktopProgram, AStopSignalWhoseSaveFailsEndsWithCodeTwo) {
    REQUIRE_DISPLAY();
    // The database refuses every new project.
    TRunningDesktop desktop("", [](const std::string& database) {
        auto db = fbtest::Connection(fbtest::Access::Embedded, database);
        db->Open();
        fbtest::Exec(*db, {"CREATE EXCEPTION E_NO_PROJEKT 'no new project'",
                           "CREATE TRIGGER T_NO_PROJEKT FOR PROJEKT BEFORE INSERT AS BEGIN EXCEPTION E_NO_PROJEKT; END"});
    });
    {
        TDesktopClient client(desktop.SocketPath());
        client.app.Object("CreateObject", {TRemote::BStr("Projekt")})
            .Call("SetMember", {TRemote::BStr("Projektnummer"), TRemote::BStr("P-0816")});
    }
    ::kill(desktop.Pid(), SIGTERM);
    const std::optional<int> code = desktop.Ended(std::chrono::seconds(60));
    ASSERT_TRUE(code.has_value()) << "the desktop did not end: " << desktop.Log();
    EXPECT_EQ(*code, 2) << desktop.Output();
    EXPECT_NE(desktop.Log().find("the pending changes could not be saved"), std::string::npos) << desktop.Log();
}

// The X server of a session that goes: the desktop ends soon after, and
// leaves the database to the next start.
TEST(DesktopProgram, TheLossOfTheDisplayEndsTheDesktop) {
    REQUIRE_DISPLAY();
    // A display of this test's own, which it can take away.
    int number = 0;
    for (number = 200; number < 300; ++number)
        if (!fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) break;
    const std::string display = ":" + std::to_string(number);
    TProgramHome serverHome;
    const pid_t server = test::SpawnProcess("/usr/bin/Xvfb", {display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                                            {}, "", serverHome.File("xvfb.txt"));
    for (int i = 0; i < 200 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(number)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::optional<TRunningDesktop> desktop;
    try {
        desktop.emplace(display);
    } catch (...) {
        ::kill(server, SIGKILL);
        EndOf(server, std::chrono::seconds(10));
        throw;
    }
    ::kill(server, SIGKILL);
    EndOf(server, std::chrono::seconds(10));
    const std::optional<int> code = desktop->Ended(std::chrono::seconds(30));
    ASSERT_TRUE(code.has_value()) << "the desktop runs on without its display: " << desktop->Log();
    EXPECT_NE(*code, 128 + SIGKILL);
    EXPECT_EQ(desktop->Stored("Firma.allInstances->size").rfind("(batch run failed", 0), std::string::npos)
        << "the next start opens the database";
}

}  // namespace
}  // namespace kalmor::filing
