#pragma once
// The embedded Python engine: one CPython interpreter per process, owned by
// the data module TdmPython. Scripts, event scripts, extensions, the /SCRIPT
// mode and the server's web module all run on it (docs/Python.md).
//
// Set-up (TdmPython's creation): restricted mode from the server mode and
// [CloudServer] "Restrict Scripting"; the runtime's standard
// library found below the program folder ("Python", then the program folder
// itself) or, failing that and with /USEINSTALLEDPYTHON, the installed one;
// the modules registered with RegisterPythonModule made in their fixed order
// (xonkern, xonapp, xonextensions, xonforms, xonmodel, xontelephony,
// XonServerHost; xontypes after the initialisation script); the folder
// Extensions on the search path; the initialisation script; in normal mode
// the importer of stored script entries, in restricted mode the replaced
// import, the restricted builtins, the check of a script's names before it
// runs and the modules of the program's own that scripts import in place of
// datetime and xonapp.
//
// The interpreter is started once per process and never finalised: the data
// module can be destroyed and created again (the process-state reset does),
// and each creation runs the initialisation script anew in its own mode. Its
// destruction takes the script modules out of sys.modules and sets the
// standard streams back.
//
// Threaded mode (the server): the main thread gives the interpreter lock up
// when its outermost stretch of Python work ends (ReleaseInterpreter with the
// nesting count back at 0) and takes it back at the next AcquireInterpreter.
// Outside threaded mode the main thread holds the lock all the time.
#include <pybind11/pybind11.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/Exception.h"

namespace kalmor {

class TObject;
class TKernObject;

// The engine cannot be used.
class EPythonEngine : public Exception {
public:
    using Exception::Exception;
};

// Fills a module (or, for XonServerHost, adds a type to the module xonapp).
using TPyModuleInit = std::function<void(pybind11::module_& module)>;
// Registers an initialiser under one of the names xonkern, xonapp,
// xonextensions, xonforms, xonmodel, xontelephony, XonServerHost, xontypes
// (several per name run in registration order); another name raises
// EPythonEngine. Registrations are facts of the program. Registered while the
// interpreter runs, the initialiser runs at once.
void RegisterPythonModule(const std::string& name, TPyModuleInit init);

// The standard output and error of Python: written to the listener when one
// is attached (the Python console), else to the process's streams.
using TPyOutputListener = std::function<void(const std::string& text, bool isError)>;
// The standard input of Python (input()): a line from the listener when one
// is attached (the Python console), without its line feed; else from the
// process's standard input.
using TPyInputListener = std::function<std::string()>;

class TPythonEngine {
public:
    // The module __main__ (the initialisation script's namespace).
    pybind11::module_ MainModule() const;
    // Runs statements in the main module.
    void ExecString(const std::string& text) const;
    // Evaluates an expression in the main module.
    pybind11::object EvalString(const std::string& text) const;
    void SetOutputListener(TPyOutputListener listener);
    const TPyOutputListener& GetOutputListener() const { return output_; }
    void SetInputListener(TPyInputListener listener);
    const TPyInputListener& GetInputListener() const { return input_; }

private:
    TPyOutputListener output_;
    TPyInputListener input_;
};

// Finds the folder of the runtime: programDir + "Python" when it holds the
// standard library (lib/python3.11/os.py), else programDir when it does;
// otherwise, when installedStdlib holds it, the folder programDir + "Python"
// with local false. Raises "Die Python Runtime Files konnten nicht gefunden
// werden." when none does.
struct TPythonRuntimeFolder {
    std::string folder;
    bool local = false;
};
TPythonRuntimeFolder LocatePythonRuntime(const std::string& programDir, const std::string& installedStdlib);
// Where the next creation of the data module looks for the runtime in place
// of the program folder and the installed standard library (embedding and
// tests; the process-state reset goes back to those).
void SetPythonRuntimeSearch(const std::string& programDir, const std::string& installedStdlib);

constexpr int32_t kDefaultScriptTimeLimit = 30;

class TdmPython {
public:
    TdmPython();  // DataModuleCreate
    ~TdmPython();  // DataModuleDestroy
    TdmPython(const TdmPython&) = delete;
    TdmPython& operator=(const TdmPython&) = delete;

    bool GetThreadedMode() const { return threaded_; }
    void SetThreadedMode(bool threaded) { threaded_ = threaded; }
    int32_t GetNestingCount() const { return nesting_; }
    bool GetRestricted() const { return restricted_; }
    // Restricted mode: the seconds a script may run before it is stopped
    // with TimeoutError ([CloudServer] "Script Time Limit", a whole number
    // above 0; else kDefaultScriptTimeLimit).
    int32_t GetScriptTimeLimit() const { return scriptTimeLimit_; }
    const std::string& GetPythonFolder() const { return pythonFolder_; }
    // nil when set-up failed before the runtime started.
    TPythonEngine* GetEngine() const { return engine_.get(); }
    // Whether the runtime started and the set-up went through.
    bool GetInitialized() const { return initialized_; }
    // The message of a failed set-up; empty when none failed.
    const std::string& GetSetupError() const { return setupError_; }

    // Whether the main thread's state was restored (the lock taken back).
    bool AcquireInterpreter();
    // Whether the lock was given up.
    bool ReleaseInterpreter();

private:
    void Setup();

    bool threaded_ = false;
    int32_t nesting_ = 0;
    std::unique_ptr<TPythonEngine> engine_;
    bool restricted_ = false;
    int32_t scriptTimeLimit_ = 0;
    std::string pythonFolder_;
    void* savedThreadState_ = nullptr;
    bool initialized_ = false;
    std::string setupError_;
};

// Holds the interpreter for one stretch of Python work on the main thread.
class TInterpreterScope {
public:
    explicit TInterpreterScope(TdmPython& module) : module_(module) { module_.AcquireInterpreter(); }
    ~TInterpreterScope() { module_.ReleaseInterpreter(); }
    TInterpreterScope(const TInterpreterScope&) = delete;
    TInterpreterScope& operator=(const TInterpreterScope&) = delete;

private:
    TdmPython& module_;
};

namespace dmPythonU {

// The data module, created on first use; nil after a failed creation only
// while it reports.
TdmPython& DataModule();
// Whether the data module exists.
bool DataModuleExists();
// Destroys the data module (the program's shutdown).
void FreeDataModule();
// The engine: raises "No Python engine was created" when set-up failed
// before the runtime started, "The Python engine is not properly
// initialized" when the runtime did not initialise. The first failing call
// logs the set-up's error.
TPythonEngine& PythonEngine();

// Runs a script text with a fresh copy of the script globals: currentobject
// (the GUI helper's current object), argobject (argObject, else the current
// object), args (eventmember, eventtype) and currentform (through the form
// wrapper, when one is set). A Python error raises EScriptError; true
// otherwise. sourceName: the file the text is from, named in the
// traceback (empty: none).
bool RunScript(const std::string& scriptText, TObject* argObject, TObject* form, const std::string& eventType,
               const std::string& eventMember, const std::string& sourceName = "");
// A value handed to a script function: a text, or a program object (None
// for nil).
using TScriptValue = std::variant<std::string, TObject*>;
// Runs the script file (at most 1 MB of text) with a fresh copy of the
// script globals, as RunScript runs a text (the user's rights, the
// restricted names check), then calls its function with the values:
// nullopt when the file defines no such function, else the truth of what
// it answers. A Python error raises EScriptError.
std::optional<bool> CallScriptFunction(const std::string& path, const std::string& function,
                                       const std::vector<TScriptValue>& values);
// The argument object of the script that runs now (the innermost run of
// RunScript); nullptr when no script runs or it has none.
TKernObject* RunningScriptObject();
// Puts the values under "currentobject", "argobject", "args" and
// "currentform" into the globals (a module's dictionary when globals is a
// module); a null handle is left out (None is put in).
void SetScriptGlobals(pybind11::handle globals, pybind11::handle currentObject, pybind11::handle argObject,
                      pybind11::handle args, pybind11::handle currentForm);
// A new PyArgs with eventmember and eventtype set.
pybind11::object MakeScriptArgs(const std::string& eventMember, const std::string& eventType);
// Appends the folder to sys.path unless it is there.
void AddToSysPath(const std::string& path);

// How the forms module wraps a window for currentform (none: no
// currentform). Set by the module xonforms.
using TPyFormWrapper = std::function<pybind11::object(TObject* form)>;
void SetFormWrapper(TPyFormWrapper wrapper);

}  // namespace dmPythonU

}  // namespace kalmor
