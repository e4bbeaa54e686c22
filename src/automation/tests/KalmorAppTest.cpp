/*
 * Drives the program's automation server in its own process through a JSON client on a Unix
 * socket, and checks which calls it answers, which it refuses and what it gives back when a client
 * goes. A test makes an App object with CreateApp, passes its handle to Invoke and compares either
 * the returned variant or the text from Message. Because server and test share the process, the
 * tests also read the counters of glbProjekt directly, and loops that wait for the server must let
 * it work through WaitAndProcess. The registration tests at the end need no client: they set a
 * command line, call StartComServer and look at its result and the files it wrote.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <nlohmann/json.hpp>

#include "ComTestSpace.h"
#include "RpcTestClient.h"
#include "automation/rpc/KalmorApp.h"
#include "automation/rpc/KernComRpc.h"
#include "business/common/glbProjekt.h"
#include "foundation/AbstractGui.h"
#include "testing/foundation/ScopedEnv.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;
using namespace kalmor::test;
using json = nlohmann::json;

namespace {

// Compared with the whole message, so each refused member must give exactly this text.
const char* const kNoLogin = "TXonComSession: No Login.";

// The program's automation server on a socket in a folder of the test, its
// registration in the test's data folder.
class AutomationServer : public ComTestSpace {
protected:
    // The order matters: the runtime folder must be set before the start, since the socket is
    // placed there, and the command line must be empty, since a registration switch would make
    // StartComServer register and return false instead of serving.
    void SetUp() override {
        ComTestSpace::SetUp();
        runtime_ = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", dir_.Path());
        glbProjekt::SetCommandLine({});
        ASSERT_TRUE(StartComServer(true, "/opt/Kalmor Programm/kalmor"));
        // Server() dereferences the listener unchecked. A fatal failure here keeps the test body
        // from running, while TearDown still runs.
        ASSERT_NE(ComServerListener(), nullptr);
    }
    // Undoes SetUp backwards: the server stops while the runtime folder setting and the object
    // space of the base class are still in place.
    void TearDown() override {
        StopComServer();
        glbProjekt::SetCommandLine({});
        runtime_.reset();
        ComTestSpace::TearDown();
    }

    // The reference holds only while the server runs, so it must not be kept beyond StopComServer.
    TComRpcServer& Server() { return *ComServerListener(); }

    // A new App object through the client; its handle.
    int64_t CreateApp(RpcTestClient& client, const std::string& progId = "Kalmor.App") {
        EXPECT_TRUE(client.Connected());
        const json answer = client.Request(Server(), "create", {{"progid", progId}});
        // Both ProgIDs used here, Kalmor.App and QOR.App, must lead to the same session interface.
        EXPECT_EQ(answer["result"]["interface"], "IXonSession") << answer.dump();
        return answer["result"]["handle"].get<int64_t>();
    }
    // The handle need not be an App's: a list handle taken from an earlier answer goes the same
    // way.
    json Invoke(RpcTestClient& client, int64_t app, const std::string& member, json args = json::array()) {
        return client.Invoke(Server(), app, member, args);
    }
    // An answer without an error gives the empty text, so comparing with "" is a check for
    // success, and a difference from "" a check for failure.
    static std::string Message(const json& answer) {
        return answer.contains("error") ? answer["error"]["message"].get<std::string>() : std::string();
    }

    TestDir dir_;
    // Held by pointer so that the setting begins in SetUp, after the base class is ready, and ends
    // in TearDown before the base class goes.
    std::unique_ptr<ScopedEnv> runtime_;
};

using B = RpcTestClient;

}  // namespace

TEST_F(AutomationServer, BeforeLoginOnlyTheMembersWithoutDataWork) {
    // The space comes with a user logged in, as the next test relies on; this takes the login away
    // before the client makes its App.
    space_->Session()->SetLoginObject(nullptr);
    RpcTestClient client(Server().SocketPath());
    const int64_t app = CreateApp(client);
    struct Case {
        const char* member;
        json args;
    };
    // A refusal must come from the missing login and from nothing else, so the arguments have the
    // form the members take. DocFileExists names a file that is normally there: the client still
    // gets the login error and no word on the file.
    const Case refused[] = {
        {"Eval", json::array({B::BStr("Projektbearbeiter.allInstances->size")})},
        {"CreateObject", json::array({B::BStr("Notiz")})},
        {"GetWithSQL", json::array({B::BStr("Notiz"), B::BStr("1=1"), B::BStr("")})},
        {"SetObjVariable", json::array({B::BStr("x"), B::I4(1)})},
        {"CurrentObject", json::array()},
        {"ArgObject", json::array()},
        {"ScriptExecute", json::array({B::BStr("# nothing")})},
        {"UpdateDatabase", json::array()},
        {"DocFileExists", json::array({B::BStr("/etc/passwd")})},
        {"DisableEvents", json::array()},
    };
    for (const Case& c : refused) EXPECT_EQ(Message(Invoke(client, app, c.member, c.args)), kNoLogin) << c.member;

    // Making a list needs only a known class, not data, so it works without a login and the list
    // is empty.
    const json list = Invoke(client, app, "CreateList", json::array({B::BStr("Notiz")}));
    ASSERT_FALSE(list.contains("error")) << list.dump();
    // An object comes back as a variant whose value is its handle; that number is what the next
    // call is sent to.
    const int64_t listHandle = list["value"]["value"].get<int64_t>();
    EXPECT_EQ(Invoke(client, listHandle, "Count")["value"], (json{{"vt", "i4"}, {"value", 0}}));
    EXPECT_EQ(Invoke(client, app, "Translate", json::array({B::BStr("Notiz")}))["value"]["vt"], "bstr");
    // No user is a plain result here, not an error. With a login the same member gives an object,
    // as the next test checks.
    EXPECT_EQ(Invoke(client, app, "User")["value"], B::Nil());
    // A failed login is likewise answered with false and not with an error.
    EXPECT_EQ(Invoke(client, app, "Login", json::array({B::BStr("niemand"), B::BStr("falsch")}))["value"],
              (json{{"vt", "bool"}, {"value", false}}));
    // The class name is still checked without a login, and with another text than CreateObject
    // uses for the same mistake.
    EXPECT_EQ(Message(Invoke(client, app, "CreateList", json::array({B::BStr("Nichts")}))),
              "unknown classname: Nichts");
}

// With a login the calls get past the first check, so each error is the member's own. The App is
// made under the second ProgID to show that it serves as well.
TEST_F(AutomationServer, LoggedInMembersAnswerTheirOwnErrors) {
    RpcTestClient client(Server().SocketPath());
    const int64_t app = CreateApp(client, "QOR.App");
    struct Case {
        const char* member;
        json args;
        const char* message;
    };
    // The two EvalToVariable cases both pass a nil root. SELF fails on the name, even in capitals,
    // and Wurzel gets as far as the root, so the name is checked before the root.
    const Case cases[] = {
        {"GetPlugin", json::array({B::BStr("x")}), "Method not implemented: GetPlugin"},
        {"ExecutePlugin", json::array({B::BStr("x"), B::I4(1), json{{"vt", "bool"}, {"value", false}}}),
         "Method not implemented: ExecutePlugin"},
        {"CreateObject", json::array({B::BStr("Nichts")}), "Ungültiger Klassenname Nichts"},
        {"EvalToVariable", json::array({B::Nil(), B::BStr("self"), B::BStr("SELF")}),
         "EvalToVariable(SELF): setting OCL self variable not allowed"},
        {"EvalToVariable", json::array({B::Nil(), B::BStr("self"), B::BStr("Wurzel")}),
         "EvalToVariable(Wurzel): root is not Kalmor object"},
        // The client's where text is one statement: a comment left open is refused.
        {"GetWithSQL", json::array({B::BStr("Notiz"), B::BStr("1=1 /* "), B::BStr("")}),
         "Error on regex matching SQL 1=1 /* "},
        {"ScriptExecute", json::array({B::BStr("MsgBox 1")}),
         "Das Skript \"ScriptExecute\" ist kein Python-Skript (die erste Zeile beginnt nicht mit \"#\"); "
         "VBScript-Skripte werden nicht ausgeführt."},
    };
    for (const Case& c : cases) {
        const json answer = Invoke(client, app, c.member, c.args);
        EXPECT_EQ(Message(answer), c.message) << c.member;
        // A case that wrongly succeeds has already failed the message check; the guard keeps it
        // from reading error data that is not there. The code expected is E_UNEXPECTED.
        if (answer.contains("error")) {
            EXPECT_EQ(answer["error"]["data"]["hresult"], "0x8000FFFF");
        }
    }
    // A project where the user belongs is refused before anything is written.
    const json projekt = Invoke(client, app, "CreateObject", json::array({B::BStr("Projekt")}));
    ASSERT_FALSE(projekt.contains("error")) << projekt.dump();
    // The variant of the new object is sent back unchanged as an argument. It is a valid object of
    // the wrong class, so the class check has to catch it.
    const json plan = Invoke(client, app, "SetResourcePlanValue",
                             json::array({projekt["value"], B::Nil(), B::Nil(),
                                          json{{"vt", "date"}, {"value", 46000.0}}, B::I2(0), B::I4(60)}));
    EXPECT_EQ(Message(plan), "Error in SetResourcePlanValue: wrong argument type, expected Projektbearbeiter");

    // The same call with the same arguments was refused without a login.
    EXPECT_EQ(Invoke(client, app, "SetObjVariable", json::array({B::BStr("x"), B::I4(1)})).contains("error"), false);
    EXPECT_EQ(Invoke(client, app, "User")["value"]["vt"], "dispatch");
    EXPECT_NE(Invoke(client, app, "User")["value"]["value"], nullptr);
}

namespace {
// A tree dialog that only answers an activity type.
class TActTypeDialog : public TDlgProxy {
public:
    // The dialog's answer travels through the arguments, not the return value: the variant holds
    // an interface, which is asked for IDialogValues and given the text 12 under acttype.
    // ShowTreeDialog turns that into "acttype=12".
    bool Execute(const Variant& arguments) override {
        InterfacePtr<IInterface> values = arguments.AsInterface();
        dynamic_cast<IDialogValues*>(values->QueryInterface(IID_IDialogValues))->SetItem("acttype", Variant(std::string("12")));
        return true;
    }
};
}  // namespace

TEST_F(AutomationServer, AByReferenceParameterComesBackToTheClient) {
    // The dialog has to be registered before the call, under the name ShowTreeDialog looks for.
    RegisterDialog("SelectTree", std::make_unique<TActTypeDialog>());
    RpcTestClient client(Server().SocketPath());
    const int64_t app = CreateApp(client);
    const json answer = Invoke(client, app, "ShowTreeDialog", json::array({B::I4(0), B::BStr(""), B::BStr("alt")}));
    ASSERT_FALSE(answer.contains("error")) << answer.dump();
    EXPECT_EQ(answer["value"], B::Nil());
    // By-reference results come under the parameter's name beside the value, which stays nil. The
    // "alt" that was sent is replaced, not extended.
    EXPECT_EQ(answer["byref"], (json{{"options", B::BStr("acttype=12")}})) << answer.dump();
}

TEST_F(AutomationServer, CreateObjectNeedsTheCreateRight) {
    // Grants each right except kind 3, the one CreateObject asks for, so the refusal can only come
    // from that question.
    SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool) {
        return kind != 3;
    });
    RpcTestClient client(Server().SocketPath());
    const int64_t app = CreateApp(client);
    EXPECT_EQ(Message(Invoke(client, app, "CreateObject", json::array({B::BStr("Notiz")}))),
              "Keine Berechtigung zum Erzeugen von Objekten des Typs Notiz.");
}

// The system context lifts the rights check for the whole session, while each App keeps count of
// what it began itself. The test follows the shared counter through 1, 3, 2, 3 and 1.
TEST_F(AutomationServer, TwoAppObjectsShareOneSessionAndEachGivesBackOnlyItsOwnCount) {
    SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool) {
        return kind != 3;
    });
    glbProjekt::BeginElevatedScriptRun();  // a script of the program runs: the context may be entered
    RpcTestClient first(Server().SocketPath());
    // Optional, so that the second client can be destroyed in the middle of the test while the
    // first stays connected.
    std::optional<RpcTestClient> second(std::in_place, Server().SocketPath());
    const int64_t a = CreateApp(first);
    const int64_t b = CreateApp(*second);
    const json create = json::array({B::BStr("Notiz")});
    // The starting point: without the context the create right is missing, so the later success is
    // owed to the context alone.
    EXPECT_NE(Message(Invoke(*second, b, "CreateObject", create)), "");

    // What the first begins, the second sees.
    ASSERT_FALSE(Invoke(first, a, "BeginSystemContext").contains("error"));
    // The rights function still says no to kind 3; the call succeeds because the first App opened
    // the context.
    EXPECT_EQ(Message(Invoke(*second, b, "CreateObject", create)), "");
    ASSERT_FALSE(Invoke(*second, b, "BeginSystemContext").contains("error"));
    ASSERT_FALSE(Invoke(*second, b, "BeginSystemContext").contains("error"));
    // One from the first App and two from the second.
    EXPECT_EQ(glbProjekt::SystemContextCount(), 3);

    // Ending more often than begun through one App takes nothing of the other's.
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(Invoke(first, a, "EndSystemContext").contains("error"));
    // The first App holds a share of 1, so only one of its three calls counts: 3 - 1 = 2. The
    // other two are accepted without an error and change nothing.
    EXPECT_EQ(glbProjekt::SystemContextCount(), 2);

    // Closing the second gives back its two and leaves another holder's count.
    glbProjekt::BeginSystemContext();
    EXPECT_EQ(ComServerObjectCount(), 3);  // the program and the two App objects
    second.reset();
    // The server learns of the closed connection only while it processes, so it is given up to 100
    // rounds until the App object is gone.
    for (int i = 0; i < 100 && ComServerObjectCount() != 2; ++i) Server().WaitAndProcess(20);
    EXPECT_EQ(ComServerObjectCount(), 2);
    // The direct begin had raised the counter to 3; the second App's share of 2 goes with its
    // connection, and the 1 of the direct holder remains.
    EXPECT_EQ(glbProjekt::SystemContextCount(), 1);
    glbProjekt::EndElevatedScriptRun();
}

TEST_F(AutomationServer, EnableEventsNeverTakesTheCounterBelowZero) {
    // Clients may move the counter only while a script of the program runs. Then the counter is
    // brought to 0, so that the numbers below do not depend on earlier tests.
    glbProjekt::BeginElevatedScriptRun();
    while (glbProjekt::EventsDisabledCount() > 0) glbProjekt::EnableEvents();
    RpcTestClient client(Server().SocketPath());
    const int64_t app = CreateApp(client);
    ASSERT_FALSE(Invoke(client, app, "DisableEvents").contains("error"));
    EXPECT_EQ(glbProjekt::EventsDisabledCount(), 1);
    // One disable is followed by three enables: the first brings 1 to 0, the others have no effect
    // but are no error.
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(Invoke(client, app, "EnableEvents").contains("error"));
    EXPECT_EQ(glbProjekt::EventsDisabledCount(), 0);
    glbProjekt::EndElevatedScriptRun();

    // Outside a script of the program both counters stay closed to clients.
    EXPECT_EQ(Message(Invoke(client, app, "BeginSystemContext")), "BeginSystemContext nicht zulässig");
    // The same App was allowed this above, so permission is asked at each call and not settled
    // when the App is made.
    EXPECT_EQ(Message(Invoke(client, app, "DisableEvents")), "DisableEvents nicht zulässig");
}

TEST_F(AutomationServer, APeerOfAnotherUidIsRefused) {
    if (getuid() != 0) GTEST_SKIP() << "switching the uid needs root";
    // Open the folder and the socket so that the other uid reaches the check.
    const std::filesystem::path socket = Server().SocketPath();
    // The other user needs search permission on the folders and, on Linux, write permission on the
    // socket file; otherwise connect would fail before the server could look at the uid.
    chmod(dir_.Path().c_str(), 0711);
    chmod(socket.parent_path().c_str(), 0777);
    chmod(socket.c_str(), 0777);
    // The child is a copy of the test process and must leave through _exit, so that it runs
    // neither the remaining tests nor the parent's cleanup. Its codes: 0 refused, 1 answered, 2
    // uid not switched, 3 not connected.
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first: after setuid the process is no longer root and may not change it.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(3);
        // A valid request, the same one CreateApp sends, so that silence is due to the uid and not
        // to a bad message.
        const std::string request = R"({"jsonrpc":"2.0","id":1,"method":"create","params":{"progid":"Kalmor.App"}})"
                                    "\n";
        // The server may close first: a refused write is the answer, not a signal.
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) _exit(0);
        char answer[256];
        // Refused: the connection closes without an answer.
        _exit(read(fd, answer, sizeof answer) <= 0 ? 0 : 1);
    }
    int status = 0;
    // The child waits for the server, and the server works only when called from here, so a
    // blocking waitpid would leave both waiting. With WNOHANG the result is 0 as long as the child
    // runs.
    for (int i = 0; i < 500 && waitpid(child, &status, WNOHANG) == 0; ++i) Server().WaitAndProcess(20);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The refused connection must not linger in the server's list either.
    EXPECT_TRUE(Server().ConnectionIds().empty());
}

namespace {
// Both counters at the count, moved by their steps only.
void SetCounters(int count) {
    while (glbProjekt::SystemContextCount() > count) glbProjekt::EndSystemContext();
    while (glbProjekt::SystemContextCount() < count) glbProjekt::BeginSystemContext();
    while (glbProjekt::EventsDisabledCount() > count) glbProjekt::EnableEvents();
    while (glbProjekt::EventsDisabledCount() < count) glbProjekt::DisableEvents();
}
}  // namespace

// Tests the hold by itself, without server or client. Its shares are set by hand and need not
// match the counters, which allows the case where others have lowered a counter too far.
TEST(ComCounterHold, AHolderThatGoesGivesBackItsOwnShareOnly) {
    struct Case {
        int share, before, after;
    };
    // Other holders' counts stay; a counter that others lowered meanwhile stops at 0.
    const Case cases[] = {{2, 5, 3}, {2, 1, 0}, {0, 4, 4}};
    for (const Case& c : cases) {
        TComCounterHold hold;
        hold.SystemContext = c.share;
        hold.EventsDisabled = c.share;
        SetCounters(c.before);
        // Traced: share 2 of 5 leaves 3, share 2 of 1 stops at 0 instead of -1, and share 0 leaves
        // 4 as it was.
        hold.ReleaseAll();
        EXPECT_EQ(glbProjekt::SystemContextCount(), c.after) << c.share << " of " << c.before;
        EXPECT_EQ(glbProjekt::EventsDisabledCount(), c.after) << c.share << " of " << c.before;
        // The shares are used up by the release.
        EXPECT_EQ(hold.SystemContext + hold.EventsDisabled, 0);
    }
    // The counters belong to the process, so a value left here would reach the tests that follow.
    SetCounters(0);
}

// ------------------------------------------------------------- registration

class AutomationRegistration : public ::testing::Test {
protected:
    void TearDown() override {
        StopComServer();
        glbProjekt::SetCommandLine({});
    }
    // Returns what StartComServer returns: false after a registration or unregistration run, when
    // the program is not to go on, and true for a normal start.
    static bool Run(const std::string& switchText) {
        glbProjekt::SetCommandLine({switchText});
        return StartComServer(false, "/opt/Kalmor Programm/kalmor");
    }
    TestDir dir_;
    // With the variable unset, a normal start has no place for a socket and runs without a
    // listener.
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", std::nullopt};
};

TEST_F(AutomationRegistration, RegisterAndUnregisterWriteAndRemoveTheFileAndKeepTheOldName) {
    EXPECT_FALSE(Run("/RegServer"));
    EXPECT_FALSE(ComServerStarted());
    ASSERT_TRUE(std::filesystem::exists(ComRegistrationFile()));
    const json entry = json::parse(TestDir::Read(ComRegistrationFile()));
    EXPECT_EQ(entry["progids"], (json{"Kalmor.App", "QOR.App"}));
    EXPECT_EQ(entry["clsid"], "{7AEE60E1-FBDD-11D2-81D4-0060081DF6C8}");
    EXPECT_EQ(entry["libid"], "{7AEE60E0-FBDD-11D2-81D4-0060081DF6C8}");
    EXPECT_EQ(entry["version"], "3.0");
    EXPECT_EQ(entry["server"], "/opt/Kalmor Programm/kalmor");  // the full path, blanks and all
    struct stat info {};
    ASSERT_EQ(stat(ComRegistrationFile().c_str(), &info), 0);
    // The mask drops the file type bits; only the owner may read and write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The older ProgID has a file of its own that points to the same class.
    const std::string extra = ComExtraProgIdFile("QOR.App");
    ASSERT_TRUE(std::filesystem::exists(extra));
    EXPECT_EQ(json::parse(TestDir::Read(extra))["clsid"], "{7AEE60E1-FBDD-11D2-81D4-0060081DF6C8}");

    // Removed by hand, so that finding it after the unregister run proves that the run wrote it.
    std::filesystem::remove(extra);
    EXPECT_FALSE(Run("-UNREGSERVER"));
    EXPECT_FALSE(std::filesystem::exists(ComRegistrationFile()));
    EXPECT_TRUE(std::filesystem::exists(extra));  // written again, never removed
}

// Other switches on the line are passed over, as with /SUPER, and a word without a switch
// character counts for nothing, as with the bare REGSERVER.
TEST_F(AutomationRegistration, StartModesComeFromEitherSwitchCharacterInAnyCase) {
    struct Case {
        std::vector<std::string> line;
        TComStartMode mode;
    };
    const Case cases[] = {
        {{}, TComStartMode::Normal},
        {{"/automation"}, TComStartMode::Automation},
        {{"-Embedding"}, TComStartMode::Automation},
        {{"/REGSERVER"}, TComStartMode::RegServer},
        {{"/SUPER", "-unregserver"}, TComStartMode::UnregServer},
        {{"REGSERVER"}, TComStartMode::Normal},
    };
    // The last word labels the case; the empty line needs its own label because back() on an empty
    // vector is undefined.
    for (const Case& c : cases) EXPECT_EQ(ComStartMode(c.line), c.mode) << (c.line.empty() ? "" : c.line.back());
}

TEST_F(AutomationRegistration, AFailedWriteEndsOnlyARegistrationRun) {
    // The registration file's place is taken by a folder: it cannot be written.
    std::filesystem::create_directories(ComRegistrationFile());
    // With an entry inside, the folder cannot be cleared away by a plain remove, so the place
    // stays taken.
    std::filesystem::create_directories(std::filesystem::path(ComRegistrationFile()) / "x");
    glbProjekt::SetCommandLine({"/REGSERVER"});
    try {
        StartComServer(false, "/opt/kalmor");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Error creating system registry entry");
    }
    // A normal start goes on (without a runtime folder, without a socket).
    glbProjekt::SetCommandLine({});
    // The folder still blocks the file, so the write that threw above fails again, but here it
    // must not stop the start.
    EXPECT_TRUE(StartComServer(false, "/opt/kalmor"));
    EXPECT_TRUE(ComServerStarted());
    EXPECT_EQ(ComServerListener(), nullptr);
}
