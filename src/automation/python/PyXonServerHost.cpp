/*
 * Lets web-server Python code call into the program: it carries calls over to the main thread and
 * offers login, language and clean-up methods on one host type. SyncExec wraps a call in a
 * TPySync, whose Execute leaves a result, a fetched Python error or a program error for SyncExec
 * to hand back. The other methods run inside HostMethod; those that need Python share one
 * dictionary per method call, opened by TCall, filled by Exec and read back through EvalToText. A
 * successful login ends in StoreUid, whose id in the web session is what a later checklogin tries
 * first.
 */
#include "automation/python/PyXonServerHost.h"

#include <pybind11/eval.h>

#include <string>

#include "app/ExceptionsBase.h"
#include "app/Scripting.h"
#include "automation/python/PyAdapter.h"
#include "automation/rpc/SyncManager.h"
#include "automation/python/dmPython.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/core/UpdateDbTracker.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernDerivedElementQueue.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"

namespace py = pybind11;

namespace kalmor {

namespace {

constexpr const char* kCategory = "vclsync";

// Hands an error of a synchronised call to the program's error reporter.
void ReportException(const std::exception_ptr& error) {
    // The log is the fallback for a program without an exception handler object.
    if (TExceptionHandlerObj* handler = ExceptionHandler()) {
        handler->LogException(error, 0);
        return;
    }
    LogError(kCategory, ErrorMessage(error));
}

// Called after the try block of TPySync::Execute, so an error must not leave it: a failure is
// logged and the job still ends normally.
void ClearLogin() noexcept {
    try {
        if (TQorSession* session = BusinessSession()) session->SetLoginObject(nullptr);
    } catch (const std::exception& e) {
        LogError(kCategory, Format("clearing the login: %s", {e.what()}));
    }
}

// Takes the interpreter lock on a thread that does not hold it (outside the
// engine's threaded mode), for one stretch.
class TGilWhenNeeded {
public:
    // PyGILState_Ensure needs exactly one matching release on the same thread, so needed_ records
    // whether the lock was taken here. On a thread that already holds it, constructor and
    // destructor do nothing.
    TGilWhenNeeded() : needed_(PyGILState_Check() == 0) {
        if (needed_) state_ = PyGILState_Ensure();
    }
    ~TGilWhenNeeded() {
        if (needed_) PyGILState_Release(state_);
    }
    // A copy would release the same state a second time.
    TGilWhenNeeded(const TGilWhenNeeded&) = delete;
    TGilWhenNeeded& operator=(const TGilWhenNeeded&) = delete;

private:
    bool needed_;
    PyGILState_STATE state_{};
};

// One synchronised Python call. The three objects are the caller's.
class TPySync : public TVclSync {
public:
    // No references are taken; SyncExec's own parameters outlive the job. kwargs may be null,
    // which PyObject_Call reads as no keyword arguments.
    TPySync(PyObject* function, PyObject* args, PyObject* kwargs)
        : function_(function), args_(args), kwargs_(kwargs) {}

    // Failures are kept in the fields instead of thrown: a Python exception in type, value and
    // traceback, a C++ one in programError. A Python exception does not end the job early, so the
    // queued members and events are still processed after it; a C++ one skips whatever steps
    // remain, except the clearing of the login.
    void Execute() override {
        try {
            if (const auto& hook = BeforeSyncHook()) hook();
            TdmPython& module = dmPythonU::DataModule();
            {
                // The lock is taken after the interpreter scope and, by reverse destruction,
                // released before it. The block closes ahead of Flush and ExecuteEvents, so they
                // do not run under a lock taken here.
                TInterpreterScope scope(module);
                TGilWhenNeeded gil;
                result = PyObject_Call(function_, args_, kwargs_);
                // The error indicator belongs to the thread, and the caller may be waiting on
                // another one, so the error is moved into the job.
                if (!result) PyErr_Fetch(&type, &value, &traceback);
            }
            TKernDerivedElementQueue::Flush();
            scripting::EventScriptManager().ExecuteEvents();
        } catch (...) {
            programError = std::current_exception();
            ReportException(programError);
        }
        ClearLogin();
    }

    // Owned references, which SyncExec passes on or drops. result and type are never both set, and
    // both stay null when something threw before the call was made, for example the hook.
    PyObject* result = nullptr;
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    std::exception_ptr programError;

private:
    PyObject* function_;
    PyObject* args_;
    PyObject* kwargs_;
};

// The outcomes are tested in a fixed order: a failure of the hand-over, the result, the Python
// exception, the program error. A result therefore wins over a program error from the steps after
// the call, which Execute has reported by then.
py::object SyncExec(py::object function, py::object args, py::object kwargs) {
    // PyObject_Call demands a real tuple, and a dictionary or null, so both are checked before the
    // job is built.
    if (!PyTuple_Check(args.ptr())) throw py::type_error("syncexec: the arguments must be a tuple");
    if (!kwargs.is_none() && !PyDict_Check(kwargs.ptr()))
        throw py::type_error("syncexec: the keyword arguments must be a dictionary");
    TPySync job(function.ptr(), args.ptr(), kwargs.is_none() ? nullptr : kwargs.ptr());
    std::exception_ptr failure;
    if (PyAdapter::IsMainThread()) {
        job.Execute();
    } else {
        // The job needs the interpreter lock on the main thread, so waiting with the lock held
        // would deadlock. Python objects must not be touched until this block ends.
        py::gil_scoped_release release;
        try {
            PySync::RunOnMainThread(job);
        } catch (...) {
            // Only stored here, because setting a Python error needs the lock, which comes back
            // when release goes out of scope.
            failure = std::current_exception();
        }
    }
    if (failure) {
        PyAdapter::SetPythonError(failure);
        throw py::error_already_set();
    }
    if (job.result) {
        Py_XDECREF(job.type);
        Py_XDECREF(job.value);
        Py_XDECREF(job.traceback);
        // Takes over the job's reference without adding one.
        return py::reinterpret_steal<py::object>(job.result);
    }
    if (job.type) {
        // PyErr_Restore takes over the three references, so none is dropped here;
        // error_already_set then carries the original exception with its traceback.
        PyErr_Restore(job.type, job.value, job.traceback);
        throw py::error_already_set();
    }
    const std::string message = job.programError ? ErrorMessage(job.programError) : "syncexec: the call gave no result";
    PyErr_SetString(PyExc_RuntimeError, Translate(message).c_str());
    throw py::error_already_set();
}

// ------------------------------------------------------------ the host

class TPyXonServerHost {
public:
    // The statements of a method: the main module's namespace as globals,
    // the call dictionary as locals.
    void Exec(const std::string& statements) const {
        // Names that the statements assign, imports included, land in call_ and stay for later
        // Exec and Eval calls of the same method call. With separate globals and locals the code
        // runs as in a class body: a function or lambda defined in it would not see those names.
        py::exec(statements, Globals(), call_);
    }
    py::object Eval(const std::string& expression) const { return py::eval(expression, Globals(), call_); }
    // Callers compare Python values by their text: True arrives as "True", None as "None", the
    // number 0 as "0".
    std::string EvalToText(const std::string& expression) const {
        return py::cast<std::string>(py::str(Eval(expression)));
    }
    py::dict& Call() { return call_; }

    // The call dictionary of one method call.
    class TCall {
    public:
        // The dictionary is replaced at the start and again at the end, also when an exception
        // passes, so names and credentials of one call do not reach the next. A second TCall on
        // the same host inside the first would wipe the outer one's names.
        explicit TCall(TPyXonServerHost& host) : host_(host) { host_.call_ = py::dict(); }
        ~TCall() { host_.call_ = py::dict(); }
        TCall(const TCall&) = delete;
        TCall& operator=(const TCall&) = delete;

    private:
        TPyXonServerHost& host_;
    };

    // Puts the user's id into the call as uid and into the web session
    // under "login_id".
    void StoreUid(TProjektbearbeiter* user) {
        // The statement uses cherrypy without importing it, so the calling method must have run
        // the import within the same TCall. user must not be null, since UidOf reads its id
        // straight away.
        call_["uid"] = UidOf(user);
        Exec("cherrypy.session['login_id'] = uid\n");
    }

    // Assigning _cookie['openid'] has to come first, as it creates the entry that path and max-age
    // are set on. The age is 60 * 60 * 24 * 7 = 604800 seconds, one week. As with StoreUid,
    // cherrypy must already be imported in this call.
    void SetOpenIdCookie(const std::string& openid) {
        call_["_oid"] = py::str(openid);
        Exec("_cookie = cherrypy.response.cookie\n"
             "_oid = _oid.strip('\"')\n"
             "_cookie['openid'] = _oid\n"
             "_cookie['openid']['path'] = '/'\n"
             "_cookie['openid']['max-age'] = 60 * 60 * 24 * 7\n");
    }

    // A whole number becomes a Python int: "42" gives 42. For "12.3" stoll stops after two of four
    // characters, so the text itself is returned; a missing id gives "". stoll throws on text that
    // is no number or is out of range, and the empty catch lets both fall through to the text.
    static py::object UidOf(TProjektbearbeiter* user) {
        const TKernObjectId* id = user->GetId();
        const std::string text = id ? id->AsString() : std::string();
        try {
            size_t used = 0;
            const long long number = std::stoll(text, &used);
            if (used == text.size()) return py::int_(number);
        } catch (const std::exception&) {
        }
        return py::str(text);
    }

private:
    static py::dict Globals() {
        PyObject* main = PyImport_AddModule("__main__");  // borrowed
        if (!main) {
            // Clears the pending Python error so that the Exception is the only one on its way.
            PyErr_Clear();
            throw Exception("Run_CommandAsObject: can't create __main__");
        }
        return py::reinterpret_borrow<py::dict>(PyModule_GetDict(main));
    }

    py::dict call_;
};

// The frame of a host method: the thread check (with a tag), the work, a
// program error as the Python error.
template <class Work>
auto HostMethod(const char* tag, Work&& work) -> decltype(work()) {
    // The thread check sits inside the guard, so its refusal reaches Python the same way as an
    // error of the work.
    return PyAdapter::GuardBound([&] {
        if (tag) PyAdapter::CheckMainThread(tag);
        return work();
    });
}

// Also null when the id belongs to an object of another class, because the cast then fails.
TProjektbearbeiter* UserById(const std::string& idText) {
    return dynamic_cast<TProjektbearbeiter*>(FindObjectByKernId(idText));
}

// The class whose objects the object space makes for users.
TClass UserClass() {
    TKernClassRTInfo* info =
        TKernSystem::DefaultSystem()->GetSystemRTInfo()->FindClassByExpressionName("Projektbearbeiter");
    if (!info) throw Exception("the model has no class Projektbearbeiter");
    return info->GetObjectClass();
}

TProjektbearbeiter* UserByAttribute(const std::string& attribute, const std::string& value) {
    return dynamic_cast<TProjektbearbeiter*>(FindUserByAttribute(UserClass(), attribute, value));
}

TProjektbearbeiter* UserByLogin(const std::string& loginName) { return UserByAttribute("loginname", loginName); }

// The automatic login of the web server's section, when Kalmor.ini allows it.
TProjektbearbeiter* AutoLoginUser(const std::string& section) {
    if (section.empty()) return nullptr;
    const std::string login = ReadIniString(section, "AutoLoginUser", "");
    // Without a configured name the automatic login is silently off; the warning below is for a
    // name that lacks the permission.
    if (login.empty()) return nullptr;
    // "1" is accepted as well as "true"; "yes", for example, is refused with the warning.
    const std::string allowed = text::Trim(ReadIniString(section, "AllowAutoLogin", ""));
    if (!text::SameText(allowed, "true") && allowed != "1") {
        LogWarn(kCategory, Format("automatic login of %s refused: [%s] AllowAutoLogin is not set in Kalmor.ini",
                                  {login, section}));
        return nullptr;
    }
    return UserByLogin(login);
}

// Each source is tried only while user is still null, so a stored id that finds no user falls
// through to the credentials.
bool CheckLogin(TPyXonServerHost& host, py::object webapp, py::object sessionClass) {
    return HostMethod("xonserverhost.checklogin", [&] {
        TPyXonServerHost::TCall call(host);
        host.Call()["args"] = py::make_tuple(webapp, sessionClass);
        host.Exec("webapp, p_session_class = args\n"
                  "import cherrypy\n"
                  "from webserver.webtools import makeurl\n"
                  "uid = cherrypy.session.get('login_id', 0)\n");
        TProjektbearbeiter* user = nullptr;
        // The script reads login_id with the default 0, so the text "0" means that the web session
        // has no login.
        const std::string uid = host.EvalToText("uid");
        if (uid != "0") user = UserById(uid);
        if (!user) {
            host.Exec("loginname, pw = p_session_class().getCredentials()\n");
            const std::string loginName = host.EvalToText("loginname");
            if (!loginName.empty()) {
                user = UserByLogin(loginName);
                // A wrong password only resets user, which leaves the later sources their turn.
                if (user && !user->IsPasswordValid(host.EvalToText("pw"))) user = nullptr;
            }
        }
        // Only Python's True passes this comparison; an answer of 1 would count as off.
        if (!user && host.EvalToText("webapp.get_openid_enabled()") == "True") {
            host.Exec("_cookies = cherrypy.request.cookie\n"
                      "openid = ''\n"
                      "if 'openid' in _cookies and _cookies['openid'].value:\n"
                      "    openid = _cookies['openid'].value\n");
            // This branch finds no user itself. If redirectoid returns normally, the check goes on
            // to the automatic login.
            if (host.EvalToText("bool(openid)") == "True")
                host.Exec("cherrypy.log('openid cookie found, redirecting to openid provider')\n"
                          "oid_url = webapp.stripOpenID(openid)\n"
                          "cherrypy.session['org_request'] = makeurl(cherrypy.request.path_info)\n"
                          "webapp.redirectoid(oid_url)\n");
        }
        if (!user) user = AutoLoginUser(host.EvalToText("getattr(webapp, 'ini_section', '')"));
        // Placed after all the sources so that it covers each of them, and before anything is
        // stored.
        if (user && !user->AktivMember()->GetAsBoolean()) user = nullptr;
        if (!user) return false;
        // The session's login serves the running synchronised call, after which ClearLogin removes
        // it; the id in the web session lets the next request find the user again.
        BusinessSession()->SetLoginObject(user);
        host.StoreUid(user);
        return true;
    });
}

// Answers a pair: ("", False) when the verification fails, (openid, False) when it succeeds but no
// user has that openid, and (openid, True) when one does. Only the last case stores the id and the
// cookie.
py::tuple CheckOpenIdLogin(TPyXonServerHost& host, py::object webapp, py::object kw) {
    return HostMethod("xonserverhost.checkopenidlogin", [&] {
        TPyXonServerHost::TCall call(host);
        host.Call()["args"] = py::make_tuple(webapp, kw);
        // The address handed to complete is rebuilt with the nonce from the request, because the
        // library compares it with the return address of the answer. A request without
        // janrain_nonce raises KeyError here.
        host.Exec("webapp, kw = args\n"
                  "import cherrypy\n"
                  "from openid.consumer import consumer\n"
                  "from webserver.webtools import makeurl\n"
                  "_consumer = consumer.Consumer(cherrypy.session, webapp.openidstore)\n"
                  "_info = _consumer.complete(kw, makeurl('/verify', janrain_nonce=kw['janrain_nonce']))\n"
                  "openid = _info.getDisplayIdentifier()\n");
        std::string openid = host.EvalToText("openid");
        // An identifier of None has become the text "None" and must not be taken for a real one.
        if (openid == "None") openid.clear();
        bool found = false;
        if (!openid.empty() && host.EvalToText("_info.status == consumer.SUCCESS") == "True") {
            host.Exec("cherrypy.log('openid verify successful for %s' % openid)\n");
            if (TProjektbearbeiter* user = UserByAttribute("openid", openid)) {
                found = true;
                host.StoreUid(user);
                host.SetOpenIdCookie(openid);
            }
        } else {
            openid.clear();
        }
        return py::make_tuple(py::str(openid), py::bool_(found));
    });
}

bool DoLogin(TPyXonServerHost& host, const std::string& loginName, const std::string& password) {
    return HostMethod("xonapp.dologin", [&] {
        TPyXonServerHost::TCall call(host);
        TQorSession* session = BusinessSession();
        if (!session) throw Exception("dologin: no session");
        // A refused login returns before the web session is touched and before the event is fired.
        if (!session->DoLogin(loginName, password)) return false;
        TProjektbearbeiter* user = session->LoginObject();
        host.Exec("import cherrypy\n");
        host.StoreUid(user);
        TEventScriptManager::FireEvent(3, user, "");
        return true;
    });
}

// Ties an OpenID to an existing user, who must prove the login with the password first. The
// database update comes last, so an exception from the session or cookie statements skips it.
bool ConnectOpenId(TPyXonServerHost& host, const std::string& openid, const std::string& loginName,
                   const std::string& password) {
    return HostMethod("xonserverhost.connectopenid", [&] {
        TPyXonServerHost::TCall call(host);
        host.Exec("import cherrypy\n");
        TProjektbearbeiter* user = UserByLogin(loginName);
        if (!user || !user->IsPasswordValid(password)) return false;
        user->OpenIdMember()->SetAsString(openid);
        host.StoreUid(user);
        host.SetOpenIdCookie(openid);
        GetUpdateDbTracker().UpdateDatabase();
        return true;
    });
}

void DeleteInvalidObjects(TPyXonServerHost& host, py::object webSession) {
    HostMethod("xonserverhost.deleteinvalidobjects", [&] {
        TPyXonServerHost::TCall call(host);
        host.Exec("import cherrypy\n");
        host.Call()["args"] = py::make_tuple(webSession);
        host.Exec("uid = args[0].get('login_id', 0)\n");
        const std::string uid = host.EvalToText("uid");
        if (uid == "0") return;
        TQorSession* session = BusinessSession();
        if (!session) return;
        TProjektbearbeiter* login = session->LoginObject();
        const TKernObjectId* loginId = login ? login->GetId() : nullptr;
        // Synchronised calls start without a login, so the web session's user is set again unless
        // already logged in. An id that finds no user leaves the login as it was.
        if (!login || !loginId || loginId->AsString() != uid) {
            if (TProjektbearbeiter* user = UserById(uid)) session->SetLoginObject(user);
        }
        if (session->LoginObject()) {
            host.Exec("cherrypy.log('deleting invalid objects for user %s' % uid)\n");
            session->DeleteInvalidObjects();
        }
    });
}

// Without a session or a logged-in user this does nothing.
void ValidateObjects(TPyXonServerHost&) {
    HostMethod("xonapp.validateobjects", [&] {
        TQorSession* session = BusinessSession();
        if (session && session->LoginObject()) session->ValidateObjects();
    });
}

void SetLanguage(TPyXonServerHost&, const std::string& code, bool persist) {
    HostMethod("xonserverhost.setlanguage", [&] { GetTranslationMgr().SetLanguage(code, persist); });
}

void FindLanguage(TPyXonServerHost&, bool userSpecific) {
    HostMethod("xonserverhost.findlanguage", [&] { GetTranslationMgr().GetLanguage(userSpecific ? 1 : 0); });
}

// registered is set as soon as the type is announced to the engine; type stays null until the
// module callback has run, and CreateServerHostObject tests for that.
struct TServerHostType {
    bool registered = false;
    PyObject* type = nullptr;  // kept for the life of the interpreter
};
constinit ProcessValue<TServerHostType> serverHostType{"automation.XonServerHostType", kKeptOnReset};

}  // namespace

void RegisterServerHostType() {
    if (serverHostType->registered) return;
    serverHostType->registered = true;
    RegisterPythonModule("XonServerHost", [](py::module_& module) {
        py::class_<TPyXonServerHost> type(module, "XonServerHost", "Kalmor server host object");
        type.def("syncexec", [](TPyXonServerHost&, py::object f, py::object a, py::object k) { return SyncExec(f, a, k); },
                 py::arg("function"), py::arg("args"), py::arg("kwargs"))
            .def("deleteinvalidobjects", &DeleteInvalidObjects, py::arg("session"))
            .def("validateobjects", &ValidateObjects)
            .def("setlanguage", &SetLanguage, py::arg("code"), py::arg("persist") = false)
            .def("findlanguage", &FindLanguage, py::arg("userspecific") = true)
            .def("dologin", &DoLogin, py::arg("loginname"), py::arg("password"))
            .def("checklogin", &CheckLogin, py::arg("webapp"), py::arg("session_class"))
            .def("checkopenidlogin", &CheckOpenIdLogin, py::arg("webapp"), py::arg("kw"))
            .def("connectopenid", &ConnectOpenId, py::arg("oid"), py::arg("username"), py::arg("password"))
            .def("__repr__", [](const TPyXonServerHost&) { return std::string("<XonServerHost>"); })
            .def("__str__", [](const TPyXonServerHost&) { return std::string("<XonServerHost>"); });
        // The extra reference keeps the type object alive after the local class_ handle is gone.
        serverHostType->type = type.inc_ref().ptr();
    });
}

// The type is tested first because pybind11 cannot convert a C++ class it has no binding for. The
// temporary is moved into an instance that Python then owns.
py::object CreateServerHostObject() {
    dmPythonU::PythonEngine();
    if (!serverHostType->type) throw Exception("CreateServerHostObject: the type XonServerHost is not registered");
    return py::cast(TPyXonServerHost{}, py::return_value_policy::move);
}

}  // namespace kalmor
