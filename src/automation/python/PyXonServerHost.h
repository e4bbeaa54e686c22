#pragma once
// The server's host object for the outside web-server module: the Python
// type XonServerHost (made by the engine's set-up, bound in the module
// xonapp; no creation from Python) whose one instance the server hands to the
// module as xonserverhost (CreateServerHostObject).
//
// syncexec(function, args, kwargs) carries a Python call from a request
// thread over to the main thread (a TPySync through the synchronisation
// manager, automation/rpc/SyncManager.h) and waits for it: the caller gives the
// interpreter lock up while it waits, and gets the function's result, or the
// function's very exception (type, value, traceback). On the main thread the
// job calls the before-sync hook, takes the interpreter, calls the function,
// gives the interpreter up, derives the queued members and runs the queued
// event scripts; whatever happened, the session's login is cleared after
// each job, so every synchronised call starts without a logged-in user. A
// program error of the job is reported (the program's error reporter) and
// raised in the caller as RuntimeError with its message.
//
// The other methods implement the web application's login (checklogin,
// dologin, checkopenidlogin, connectopenid), the language (setlanguage,
// findlanguage) and the web session's objects (deleteinvalidobjects,
// validateobjects). They touch the object space, so each refuses any thread
// but the main thread ("Calling Kalmor API (%s) from thread is not allowed");
// the web application calls them inside syncexec. Their Python statements run
// with the main module as globals and a dictionary of the call as locals.
//
// checklogin logs in, in this order: the user of the web session's
// "login_id", the credentials of the session class (login name and password
// checked), the OpenID cookie (redirects), and the automatic login of the
// web server's section of Kalmor.ini: AutoLoginUser names the user, and it is
// used only when the same section says AllowAutoLogin=true; otherwise it is
// refused and logged. An inactive user is no user.
#include <pybind11/pybind11.h>

namespace kalmor {

// Registers the type XonServerHost with the engine (once per process).
void RegisterServerHostType();
// The host object (a new instance of XonServerHost). The engine must run.
pybind11::object CreateServerHostObject();

}  // namespace kalmor
