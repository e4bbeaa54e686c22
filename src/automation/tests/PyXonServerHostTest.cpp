// The server's host object: syncexec from Python threads (served by the
// test's main thread), the login methods over a small web framework of the
// test's own (cherrypy, webserver.webtools and openid.consumer as plain
// modules), and the refusal of the object-space methods off the main thread.
#include <gtest/gtest.h>

#include <pybind11/eval.h>

#include <chrono>

#include "automation/python/PyXonServerHost.h"
#include "automation/rpc/SyncManager.h"
#include "automation/python/dmPython.h"
#include "automation/tests/PyXonKernSupport.h"
#include "foundation/PasswordHashHelper.h"
#include "kern/KernObjectId.h"
#include "testing/foundation/TestDir.h"

namespace py = pybind11;

namespace kalmor::test {
namespace {

// Tests the server's host object by calling it from Python snippets. SetUp runs this script, which
// registers small web modules, and then puts "host" and "logged_in" into the same scope. Where
// Python threads call syncexec, their jobs wait in VclSyncManager until the test's main thread
// serves them in ServeJobs; such a test calls Threaded first, starts its threads, serves the
// expected number of jobs and only then joins. The remaining tests call the host directly or check
// that it refuses a foreign thread.
const char* const kWebFramework = R"PY(
import sys, types, threading

class _Morsel(dict):
    def __init__(self, value):
        super().__init__()
        self.value = value

class _Cookies(dict):
    def __setitem__(self, key, value):
        dict.__setitem__(self, key, value if isinstance(value, _Morsel) else _Morsel(value))

cherrypy = types.ModuleType("cherrypy")
cherrypy.session = {}
cherrypy.request = types.SimpleNamespace(cookie=_Cookies(), path_info="/projekte")
cherrypy.response = types.SimpleNamespace(cookie=_Cookies())
cherrypy.logged = []
cherrypy.log = cherrypy.logged.append
sys.modules["cherrypy"] = cherrypy

webserver = types.ModuleType("webserver")
webtools = types.ModuleType("webserver.webtools")
webtools.makeurl = lambda path, **kw: path + "".join("?%s=%s" % item for item in sorted(kw.items()))
webserver.webtools = webtools
sys.modules["webserver"] = webserver
sys.modules["webserver.webtools"] = webtools

openid = types.ModuleType("openid")
openid_consumer = types.ModuleType("openid.consumer")
consumer = types.ModuleType("openid.consumer.consumer")
consumer.SUCCESS = "success"
class _Answer:
    def __init__(self, status, ident):
        self.status, self._ident = status, ident
    def getDisplayIdentifier(self):
        return self._ident
class _Consumer:
    def __init__(self, session, store):
        pass
    def complete(self, kw, url):
        return _Answer(kw.get("status"), kw.get("ident"))
consumer.Consumer = _Consumer
openid_consumer.consumer = consumer
openid.consumer = openid_consumer
sys.modules["openid"] = openid
sys.modules["openid.consumer"] = openid_consumer
sys.modules["openid.consumer.consumer"] = consumer

class WebApp:
    ini_section = "WebServer"
    openidstore = None
    def get_openid_enabled(self):
        return False

class Credentials:
    given = ("", "")
    def getCredentials(self):
        return Credentials.given

main_thread = threading.get_ident()
)PY";

// Provides two users for the login tests: "anna" with the password "geheim", who is also the
// session's login object at the start, and "bruno", who is inactive. Tests that need a session
// without a login have to clear it themselves.
class ServerHost : public XonKernSpace {
protected:
    void SetUp() override {
        XonKernSpace::SetUp();
        user->loginNameMember()->SetAsString("anna");
        // The member holds the hash, while the scripts log in with the plain password.
        user->passwdMember()->SetAsString(TPasswordHashHelper::HashPassword("geheim"));
        other = space->New<TProjektbearbeiter>("Projektbearbeiter");
        other->loginNameMember()->SetAsString("bruno");
        other->AktivMember()->SetAsBoolean(false);
        space->Save();
        // Has to run on the main thread, because the script's last line stores the current
        // thread's identity as main_thread, which a job later compares with its own.
        Exec(kWebFramework);
        Scope()["host"] = CreateServerHostObject();
        // Lets a script ask, even from within a job, whether the session has a login object at
        // that moment.
        Scope()["logged_in"] = py::cpp_function([this] { return space->Session()->LoginObject() != nullptr; });
    }
    void TearDown() override {
        // The hook is not part of the fixture, so one left installed would also run in later
        // tests.
        SetBeforeSyncHook(nullptr);
        XonKernSpace::TearDown();
    }

    // The engine in the server's threaded mode, this stretch holding the
    // interpreter.
    void Threaded() {
        TdmPython& module = dmPythonU::DataModule();
        module.SetThreadedMode(true);
        // ServeJobs starts by releasing the interpreter, so it relies on this call having been
        // made before.
        module.AcquireInterpreter();
    }
    // Gives the interpreter up, waits until `queued` jobs wait together,
    // serves `count` jobs as the main loop does and takes the interpreter
    // back.
    void ServeJobs(int count, int queued = 1) {
        TdmPython& module = dmPythonU::DataModule();
        // Python threads can't run while this thread holds the interpreter, so without the release
        // no job would ever be queued.
        module.ReleaseInterpreter();
        // Both loops share this one deadline, so a job that never arrives ends in a failed count
        // below instead of a hanging test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (VclSyncManager().PendingCount() < static_cast<size_t>(queued) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int served = 0;
        // A caller queues its next job only after the previous one was answered, so the loop goes
        // back to the queue in short waits until the count is reached.
        while (served < count && std::chrono::steady_clock::now() < deadline)
            served += VclSyncManager().WaitAndProcess(std::chrono::milliseconds(10));
        // Taken back even after a timeout, because the test goes on to run Python.
        module.AcquireInterpreter();
        EXPECT_EQ(served, count);
    }
    std::string Text(const std::string& expression) { return py::cast<std::string>(py::str(Eval(expression))); }
    // The id as text, to compare with the text of the session's login_id; CheckLogin also pastes
    // it unquoted into a script.
    std::string Uid(TProjektbearbeiter* someone) { return someone->GetId()->AsString(); }

    TProjektbearbeiter* other = nullptr;
    TestDir dir;
};

TEST_F(ServerHost, SyncexecFromAThreadAnswersTheResultOrRaisesTheSameErrorAndClearsTheLogin) {
    Threaded();
    Exec(R"PY(
def answer(a, b=0):
    return (a + b, threading.get_ident() == main_thread, logged_in())
def fail():
    raise KeyError("kaputt")
def login():
    return host.dologin("anna", "geheim")
results = {}
def caller():
    results["answer"] = host.syncexec(answer, (40,), {"b": 2})
    try:
        host.syncexec(fail, (), {})
    except Exception as e:
        results["error"] = (type(e).__name__, str(e), e.__traceback__ is not None)
    results["login"] = host.syncexec(login, (), {})
    results["after"] = host.syncexec(logged_in, (), {})
worker = threading.Thread(target=caller)
worker.start()
)PY");
    // The four jobs are answer, fail, login and logged_in; the one that raises counts as served
    // too.
    ServeJobs(4);
    // Joining before serving would block, as the worker waits for this thread to run its jobs.
    Exec("worker.join()");
    // The fixture's login was cleared after the first job.
    EXPECT_EQ(Text("results['answer']"), "(42, True, True)");
    // Python's str() of a KeyError is the repr of its key, hence the inner quotes.
    EXPECT_EQ(Text("results['error']"), "('KeyError', \"'kaputt'\", True)");
    EXPECT_EQ(Text("results['login']"), "True");
    // The login made by the third job is gone in the fourth, so no login passes from one syncexec
    // call to the next.
    EXPECT_EQ(Text("results['after']"), "False");
}

TEST_F(ServerHost, ConcurrentCallersAreServedOneAfterTheOtherEachWithItsOwnResult) {
    Threaded();
    Exec(R"PY(
import time
order, results = [], {}
def job(n):
    order.append(("start", n))
    time.sleep(0.02)
    order.append(("end", n))
    return n * 10
def caller(n):
    results[n] = host.syncexec(job, (n,), {})
workers = [threading.Thread(target=caller, args=(n,)) for n in (1, 2)]
for w in workers:
    w.start()
)PY");
    // Waits until both callers are queued before serving the first, so that the two calls really
    // compete.
    ServeJobs(2, 2);
    Exec("for w in workers: w.join()");
    // Either caller may be served first; each gets its own result.
    EXPECT_EQ(Text("sorted(results.items())"), "[(1, 10), (2, 20)]");
    // Entries 0 and 2 must be starts, each followed by an entry of the same job, as in start 2,
    // end 2, start 1, end 1. The sleep in job lets other threads run, so overlapping jobs would
    // show up as two starts in a row.
    EXPECT_EQ(Text("all(order[i][1] == order[i + 1][1] and order[i][0] == 'start' for i in (0, 2))"), "True");
}

TEST_F(ServerHost, AProgramErrorOfTheCallReachesTheCallerAsRuntimeError) {
    // The call is made on the main thread, so no ServeJobs is needed; the hook throws and the
    // caller gets its message instead of the lambda's 1.
    SetBeforeSyncHook([] { throw Exception("Objektraum nicht aktiv"); });
    EXPECT_EQ(ErrorOf("host.syncexec(lambda: 1, (), {})"), "RuntimeError: Objektraum nicht aktiv");
    // The login is cleared even though the call failed.
    EXPECT_EQ(space->Session()->LoginObject(), nullptr);
    // The throwing hook is still installed, so getting the TypeError shows that the arguments are
    // checked before the hook runs.
    EXPECT_EQ(ErrorOf("host.syncexec(lambda: 1, [], {})"), "TypeError: syncexec: the arguments must be a tuple");
}

TEST_F(ServerHost, MethodsThatTouchTheObjectSpaceRefuseOtherThreads) {
    // Pairs each call with the name its refusal must quote; the first two are reported under
    // xonapp, the others under xonserverhost.
    const std::pair<const char*, const char*> calls[] = {
        {"host.dologin('anna', 'geheim')", "xonapp.dologin"},
        {"host.validateobjects()", "xonapp.validateobjects"},
        {"host.deleteinvalidobjects({})", "xonserverhost.deleteinvalidobjects"},
        {"host.connectopenid('oid', 'anna', 'geheim')", "xonserverhost.connectopenid"},
        {"host.checklogin(WebApp(), Credentials)", "xonserverhost.checklogin"},
        {"host.checkopenidlogin(WebApp(), {})", "xonserverhost.checkopenidlogin"},
        {"host.setlanguage('FR')", "xonserverhost.setlanguage"},
        {"host.findlanguage()", "xonserverhost.findlanguage"},
    };
    for (const auto& [call, tag] : calls) {
        Scope()["call"] = call;
        // An exception would not leave the thread by itself, so attempt records it as text. A call
        // that is wrongly let through records "(no error)" and fails the comparison. Joining at
        // once is fine here, since a refused call doesn't wait for the main thread.
        Exec(R"PY(
outcome = []
def attempt():
    try:
        eval(call)
        outcome.append("(no error)")
    except Exception as e:
        outcome.append("%s: %s" % (type(e).__name__, e))
worker = threading.Thread(target=attempt)
worker.start()
worker.join()
)PY");
        EXPECT_EQ(Text("outcome[0]"), std::string("RuntimeError: Calling Kalmor API (") + tag +
                                          ") from thread is not allowed")
            << call;
    }
    // Unlike syncexec, a refused call leaves the session's login as it was.
    EXPECT_EQ(space->Session()->LoginObject(), user);
}

TEST_F(ServerHost, CheckLoginTakesTheSessionsUserTheCredentialsOrAnAllowedAutomaticLogin) {
    // A sessionUid of "0" means that the web session holds no login_id; credentials is the source
    // text of a Python tuple, and ini the whole content of Kalmor.ini.
    struct Case {
        const char* name;
        std::string sessionUid;
        const char* credentials;
        const char* ini;
        bool loggedIn;
    };
    // The first case logs in as 'Anna' although the stored name is "anna", so case doesn't matter
    // in the login name. The last two differ only in AllowAutoLogin: naming a user in
    // AutoLoginUser is not enough.
    const Case cases[] = {
        {"credentials", "0", "('Anna', 'geheim')", "", true},
        {"wrong password", "0", "('anna', 'falsch')", "", false},
        {"session's user", Uid(user), "('', '')", "", true},
        {"inactive user", Uid(other), "('', '')", "", false},
        {"automatic login not allowed", "0", "('', '')", "[WebServer]\nAutoLoginUser=anna\n", false},
        {"automatic login allowed", "0", "('', '')", "[WebServer]\nAutoLoginUser=anna\nAllowAutoLogin=true\n", true},
    };
    for (const Case& c : cases) {
        // Written for every case, even when empty, so that no setting carries over from the case
        // before. The section name matches WebApp.ini_section.
        dir.Write("Kalmor.ini", c.ini);
        // Login and web session both start empty, otherwise one successful case could make the
        // next succeed.
        space->Session()->SetLoginObject(nullptr);
        Exec("cherrypy.session.clear()\nCredentials.given = " + std::string(c.credentials) + "\n" +
             (c.sessionUid == "0" ? "" : "cherrypy.session['login_id'] = " + c.sessionUid + "\n") +
             "answer = host.checklogin(WebApp(), Credentials)\n");
        EXPECT_EQ(Text("answer"), c.loggedIn ? "True" : "False") << c.name;
        EXPECT_EQ(space->Session()->LoginObject(), c.loggedIn ? user : nullptr) << c.name;
        // After a success the session holds anna's id. After a failure it keeps what it had: 0 if
        // there was none, or bruno's id in the inactive case.
        EXPECT_EQ(Text("cherrypy.session.get('login_id', 0)"), c.loggedIn ? Uid(user) : c.sessionUid) << c.name;
    }
}

TEST_F(ServerHost, ConnectOpenIdStoresTheIdAndTheCookieOnlyForTheRightPassword) {
    // The wrong password comes first, while the id and the cookie are still unset, so the checks
    // below would notice anything stored by mistake.
    EXPECT_EQ(Text("host.connectopenid('https://id.example/anna', 'anna', 'falsch')"), "False");
    EXPECT_EQ(user->OpenIdMember()->GetAsString(), "");
    EXPECT_EQ(Text("'openid' in cherrypy.response.cookie"), "False");

    // The identifier is passed with quotation marks around it: the user's member keeps them, the
    // cookie's value doesn't.
    EXPECT_EQ(Text("host.connectopenid('\"https://id.example/anna\"', 'anna', 'geheim')"), "True");
    EXPECT_EQ(user->OpenIdMember()->GetAsString(), "\"https://id.example/anna\"");
    // _Morsel is a dict with an extra value, so the second element prints only the cookie's
    // settings. The max-age of 604800 seconds is 7 days.
    EXPECT_EQ(Text("(cherrypy.response.cookie['openid'].value, cherrypy.response.cookie['openid'])"),
              "('https://id.example/anna', {'path': '/', 'max-age': 604800})");
    EXPECT_EQ(Text("cherrypy.session['login_id']"), Uid(user));
    // The test never calls Save after connectopenid, so the host itself must have done it.
    EXPECT_EQ(user->GetPersistenceState(), bpsOld) << "saved";
}

TEST_F(ServerHost, CheckOpenIdLoginAnswersTheIdentifierAndWhetherAUserHasIt) {
    user->OpenIdMember()->SetAsString("https://id.example/anna");
    space->Save();
    EXPECT_EQ(Text("host.checkopenidlogin(WebApp(), {'janrain_nonce': 'n', 'status': 'failure', 'ident': 'x'})"),
              "('', False)");
    // The identifier is answered exactly as it came in, yet it finds the user stored with the
    // lower-case form, so the search ignores case.
    EXPECT_EQ(Text("host.checkopenidlogin(WebApp(), {'janrain_nonce': 'n', 'status': 'success', "
                   "'ident': 'HTTPS://id.example/ANNA'})"),
              "('HTTPS://id.example/ANNA', True)");
    EXPECT_EQ(Text("cherrypy.session['login_id']"), Uid(user));
    // A single entry means that the failed attempt before it logged nothing.
    EXPECT_EQ(Text("cherrypy.logged"), "['openid verify successful for HTTPS://id.example/ANNA']");
}

}  // namespace
}  // namespace kalmor::test
