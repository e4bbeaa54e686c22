/*
 * Keeps one Python interpreter in the process and runs scripts in it for the rest of the program.
 * The interpreter and its modules are made at the first successful set-up of the data module and
 * outlive that object; a later data module reuses them and runs the initialisation script again,
 * for normal or restricted mode. RunScript and CallScriptFunction ask that script for new globals,
 * compile the text, check its names in restricted mode and execute it under an interpreter scope
 * and a time limit. Python errors on this path leave as EScriptError, built from the pending
 * error.
 */
#include "automation/python/dmPython.h"

#include <pybind11/embed.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <fstream>
#include <utility>
#include <vector>

#include "automation/python/PyAdapter.h"
#include "automation/python/PyBusinessAdapters.h"
#include "automation/python/PyXonApp.h"
#include "automation/python/PyProgramModules.h"
#include "automation/python/ScriptLanguage.h"
#include "automation/rpc/SessionScriptEngine.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/AbstractGui.h"
#include "foundation/xonErrors.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernSystem.h"
#include "platform/LocaleText.h"

#ifndef KALMOR_PYTHON_STDLIB
#define KALMOR_PYTHON_STDLIB ""
#endif

namespace py = pybind11;

namespace kalmor {

namespace {

// The registration names in the order the engine makes them.
const char* const kModuleOrder[] = {"xonkern",      "xonapp",        "xonextensions", "xonforms", "xonmodel",
                                    "xontelephony", "XonServerHost", "xontypes"};

// Compares the content, and case counts: "xonapp" is known, "XonApp" is not, and
// RegisterPythonModule refuses it.
bool IsModuleName(const std::string& name) {
    for (const char* known : kModuleOrder)
        if (name == known) return true;
    return false;
}

// A list and not a map, because a name may be registered several times. RunInits runs the entries
// of one name in the order they were added.
struct TModuleRegistry {
    std::vector<std::pair<std::string, TPyModuleInit>> inits;
};
constinit ProcessValue<TModuleRegistry> moduleRegistry{"automation.PythonModules", kKeptOnReset};

// The interpreter and the modules made for it: made once per process.
struct TPythonRuntime {
    bool started = false;
    // Also decides what RegisterPythonModule does with a new initialiser: while false it waits in
    // the registry for MakeModules, once true it runs at once.
    bool modulesMade = false;
    // Each pointer owns one reference, taken in ModuleFor. Being raw pointers, they make no call
    // into Python when this structure is destroyed at process exit.
    std::vector<std::pair<std::string, PyObject*>> modules;  // kept for the life of the process
};
constinit ProcessValue<TPythonRuntime> runtime{"automation.PythonRuntime", kKeptOnReset};

// Where Setup looks for the runtime. While set is false the two texts are ignored, and the
// program's own folder and the compiled-in library path are used instead.
struct TRuntimeSearch {
    std::string programDir;
    std::string installedStdlib;
    bool set = false;
};
constinit ProcessValue<TRuntimeSearch> runtimeSearch{"automation.PythonRuntimeSearch"};

struct TDataModuleHolder {
    std::unique_ptr<TdmPython> module;
    bool creating = false;
};
constinit ProcessValue<TDataModuleHolder> dataModule{"automation.dmPython",
                                                     [](TDataModuleHolder& holder) { holder.module.reset(); }};

// Makes the Python object for a form. While no wrapper is set, RunScript passes a null handle on,
// and the script's globals have no name currentform at all.
constinit ProcessValue<dmPythonU::TPyFormWrapper> formWrapper{"automation.PyFormWrapper"};
// The argument object of the script that runs now, by its id (which stays
// valid when the object is unloaded); none outside a script.
constinit ProcessValue<TKernObjectId*> runningScriptObject{"automation.RunningScriptObject"};

// Returns a borrowed reference, or null when the module has not been made yet. ModuleFor and the
// xontypes step of Setup use this to avoid making a module twice.
PyObject* FindModule(const std::string& name) {
    for (const auto& [moduleName, module] : runtime->modules)
        if (moduleName == name) return module;
    return nullptr;
}

// Gets or makes the module object behind a registration name. XonServerHost has no object of its
// own: it maps to xonapp, so its initialisers add their functions there. A new module goes into
// sys.modules, where an import finds it, and into the runtime's list, where later registrations
// find it.
py::module_ ModuleFor(const std::string& registrationName) {
    const std::string name = registrationName == "XonServerHost" ? "xonapp" : registrationName;
    if (PyObject* module = FindModule(name)) return py::reinterpret_borrow<py::module_>(module);
    py::module_ made = py::reinterpret_steal<py::module_>(PyModule_New(name.c_str()));
    if (!made) throw py::error_already_set();
    py::module_::import("sys").attr("modules")[name.c_str()] = made;
    // The extra reference belongs to the list. Without it the stored pointer would dangle as soon
    // as sys.modules and the returned handle let go of the module.
    runtime->modules.emplace_back(name, made.inc_ref().ptr());
    return made;
}

// Matches the registration name, not the module's name: "xonapp" and "XonServerHost" run
// separately, each at its place in kModuleOrder, although both receive the same module object.
void RunInits(const std::string& name) {
    // A copy: an initialiser may register further ones.
    const auto inits = moduleRegistry->inits;
    py::module_ module = ModuleFor(name);
    for (const auto& [initName, init] : inits)
        if (initName == name) init(module);
}

bool HasInits(const std::string& name) {
    for (const auto& [initName, init] : moduleRegistry->inits)
        if (initName == name) return true;
    return false;
}

// Steps 7 and 8 of the set-up: the modules before the initialisation script.
void MakeModules() {
    for (const char* name : kModuleOrder) {
        const std::string moduleName = name;
        // Left to the end of Setup, which makes xontypes after the initialisation script and the
        // types helper.
        if (moduleName == "xontypes") continue;
        // The error classes and types go in first, so that the registered initialisers, which run
        // below for the same module, find them present.
        if (moduleName == "xonkern") {
            py::module_ xonkern = ModuleFor("xonkern");
            PyAdapter::AddErrorClasses(xonkern);
            RegisterXonKernTypes(xonkern, PyAdapterFactory());
        }
        if (moduleName == "xonapp") {
            py::module_ xonapp = ModuleFor("xonapp");
            RegisterXonAppFunctions(xonapp);
        }
        // xonkern and xonapp exist by now through the functions added above. The others are made
        // only when something was registered for them; without that, sys.modules gets no entry and
        // an import does not find an empty module.
        if (moduleName == "xonkern" || moduleName == "xonapp" || HasInits(moduleName)) RunInits(moduleName);
    }
}

// Takes os.py as the mark of a usable library. The error_code overload makes a folder that cannot
// be examined count as having none, instead of throwing out of the search.
bool HasStdlib(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::exists(folder / "lib" / "python3.11" / "os.py", error);
}

// Gives one spelling per folder, since AddToSysPath compares paths as text: "/opt/app//" becomes
// "/opt/app". The size test keeps the root "/" from becoming empty.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The text of the script entry that is the module fullname, or None.
py::object FindScriptModule(const std::string& fullname) {
    if (fullname.empty()) return py::none();
    // On a thread other than the interpreter's main one the answer is None, so an import there
    // proceeds as if no such script entry existed.
    if (!PyAdapter::IsMainThread()) return py::none();
    TQorSession* session = BusinessSession();
    if (!session || !SessionLogin(session)) return py::none();
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    TKernClass* entries = system ? system->FindClassByExpressionName("ScriptEintrag") : nullptr;
    if (!entries) return py::none();
    // The name is compared as a value, as the expression language compares
    // texts: it never becomes part of an expression or query text.
    TScriptEintrag* found = nullptr;
    // The loop goes on after a match in order to notice a second one. Entries the user may not
    // read are skipped before the comparison, so they neither match nor count as duplicates.
    const int count = entries->GetCount();
    for (int i = 0; i < count; ++i) {
        auto* entry = static_cast<TScriptEintrag*>(entries->GetKernObject(i));
        if (!entry || !ReadAllowed(entry)) continue;
        int order = 0;
        KernCompareTexts(ctDefault, entry->BezeichnungMember()->GetAsString(), fullname, false, order);
        if (order != 0) continue;
        // Two readable entries of one name are an error, not a choice of the first. The Python
        // error has to be set before error_already_set is thrown, because its constructor takes
        // over the pending one; pybind11 then raises it in the importing script.
        if (found) {
            PyErr_SetString(PyExc_Exception, Format("duplicate script name %s", {fullname}).c_str());
            throw py::error_already_set();
        }
        found = entry;
    }
    if (!found) return py::none();
    const std::string text = found->ScriptTextMember()->GetStringRepresentation(1);
    // An entry that does not start with "#" is answered like a name that does not exist, so the
    // import fails and the text is not compiled as Python.
    if (text.empty() || text[0] != '#') return py::none();
    return py::str(text);
}

// Python's standard output and error.
class TPythonOutput {
public:
    explicit TPythonOutput(bool isError) : isError_(isError) {}
    void Write(const std::string& text) const {
        // Asks for existence first because DataModule() creates what is not there. While the
        // constructor of TdmPython runs, the holder is still empty, so a print during the set-up
        // would otherwise start a second creation inside the first. Such text goes to the
        // process's own streams.
        if (dmPythonU::DataModuleExists()) {
            TPythonEngine* engine = dmPythonU::DataModule().GetEngine();
            if (engine && engine->GetOutputListener()) {
                engine->GetOutputListener()(text, isError_);
                return;
            }
        }
        std::FILE* stream = isError_ ? stderr : stdout;
        std::fwrite(text.data(), 1, text.size(), stream);
    }
    void Flush() const { std::fflush(isError_ ? stderr : stdout); }

private:
    bool isError_;
};

// Python's standard input: the listener's line when one is attached (the
// console's input), else the process's standard input.
std::string ReadInputLine() {
    if (dmPythonU::DataModuleExists()) {
        TPythonEngine* engine = dmPythonU::DataModule().GetEngine();
        // The newline is part of the contract of readline: an empty text means end of input, so an
        // empty line typed by the user has to arrive as "\n".
        if (engine && engine->GetInputListener()) return engine->GetInputListener()() + "\n";
    }
    // Uses __stdin__ because sys.stdin is the engine's own Input object, whose readline leads back
    // here. Without a standard input the empty result reads as end of input.
    py::object stdinStream = py::module_::import("sys").attr("__stdin__");
    if (stdinStream.is_none()) return std::string();
    return py::cast<std::string>(stdinStream.attr("readline")());
}

// The initialisation script: what both modes share, then the importer of
// script entries (normal mode) or the replaced import and builtins
// (restricted mode). It runs at every creation of the data module; the
// first lines take away what an earlier creation left.
const char* const kInitCommon = R"PY(
import sys, builtins
sys.path[:] = [p for p in sys.path if p != "<internal scripts>"]
sys.path_hooks[:] = [h for h in sys.path_hooks if getattr(h, "__name__", "") != "KalmorScriptImporter"]
sys.path_importer_cache.pop("<internal scripts>", None)
for _name in ("KalmorScriptImporter", "_org_import", "_import", "_safe_builtin_names", "_getscriptobj",
              "_load_module", "_forbidden_names", "_check_names", "_safe_getattr", "_allowed_dunders", "_refused",
              "_refuse", "_check_format", "_check_constant", "_own_module", "_module_names", "_module_sources",
              "_new_script_globals", "_script_globals"):
    globals().pop(_name, None)
del _name

import xonapp, importlib, importlib.util, locale, _thread, _xonengine
if hasattr(sys, "setdefaultencoding"):
    sys.setdefaultencoding("windows-1252")

class PyArgs:
    pass

_main_thread_id = _thread.get_ident()
sys.stdout = _xonengine.Output(False)
sys.stderr = _xonengine.Output(True)
sys.stdin = _xonengine.Input()
)PY";

// The class serves as path hook and as finder: it accepts only the path entry "<internal
// scripts>", which stands last in sys.path, so modules found in the folders before it win.
// find_spec carries the text in loader_state to exec_module, which drops "\r" and compiles it. A
// loaded module stays in sys.modules, so a later import reuses it; ~TdmPython recognises it by its
// __file__, "<KalmorScriptImporter>". The globals of a run are a shallow copy: names set by one
// script stay its own, while xonapp and the builtins are shared.
const char* const kInitNormal = R"PY(
class KalmorScriptImporter:
    def __init__(self, path_entry):
        if path_entry != "<internal scripts>":
            raise ImportError("no script path")

    def find_spec(self, fullname, target=None):
        text = _xonengine.find_script_module(fullname)
        if text is None:
            return None
        spec = importlib.util.spec_from_loader(fullname, self)
        spec.loader_state = text
        return spec

    def create_module(self, spec):
        return None

    def exec_module(self, module):
        text = module.__spec__.loader_state.replace("\r", "")
        module.__file__ = "<%s>" % type(self).__name__
        module.__loader__ = self
        exec(compile(text, module.__file__, "exec"), module.__dict__)

    def invalidate_caches(self):
        pass

sys.path.append("<internal scripts>")
sys.path_hooks.append(KalmorScriptImporter)
_script_globals = {"__builtins__": builtins.__dict__, "xonapp": xonapp, "__name__": "__main__"}

def _new_script_globals():
    return dict(_script_globals)
)PY";

// _check_names walks a compiled script with its nested functions and classes before it runs:
// x.__len__ passes, x.gi_frame raises ValueError, and so does the text constant "{0.gi_frame}"
// through _check_format. Names computed at run time meet _safe_getattr, which is stricter and
// refuses any name starting with "__". RunScript and CallScriptFunction fetch _check_names and
// _new_script_globals by name from __main__, so both must keep their names. A helper added here
// also needs an entry in the removal list of kInitCommon, or it survives a later change of mode.
const char* const kInitRestricted = R"PY(
import datetime, _string
_org_import = builtins.__import__
_getscriptobj = _xonengine.find_script_module
_safe_builtin_names = ["False", "None", "True", "abs", "bool", "callable", "chr", "complex", "divmod",
    "float", "hash", "hex", "id", "int", "isinstance", "issubclass", "len", "oct", "ord", "pow", "range",
    "repr", "round", "str", "tuple", "zip", "dict", "enumerate", "filter", "getattr", "hasattr", "iter",
    "list", "map", "max", "min", "sum", "all", "any", "print", "__build_class__"]
# The names "__...": only these, which a class or a module defines or reads
# as data; every other one leads from a value to the interpreter's internals.
_allowed_dunders = frozenset(["__name__", "__doc__", "__module__", "__qualname__", "__annotations__",
    "__classcell__", "__slots__", "__match_args__", "__init__", "__new__", "__del__", "__repr__", "__str__",
    "__format__", "__bytes__", "__hash__", "__bool__", "__len__", "__iter__", "__next__", "__reversed__",
    "__contains__", "__getitem__", "__setitem__", "__delitem__", "__missing__", "__call__", "__enter__",
    "__exit__", "__getattr__", "__eq__", "__ne__", "__lt__", "__le__", "__gt__", "__ge__", "__add__",
    "__sub__", "__mul__", "__truediv__", "__floordiv__", "__mod__", "__divmod__", "__pow__", "__neg__",
    "__pos__", "__abs__", "__invert__", "__and__", "__or__", "__xor__", "__lshift__", "__rshift__",
    "__radd__", "__rsub__", "__rmul__", "__rtruediv__", "__rfloordiv__", "__rmod__", "__rpow__",
    "__rand__", "__ror__", "__rxor__", "__iadd__", "__isub__", "__imul__", "__itruediv__", "__ifloordiv__",
    "__imod__", "__int__", "__float__", "__complex__", "__round__", "__index__"])
# Other names that lead from a value to frames, code or the program's
# machinery.
_forbidden_names = frozenset(["gi_frame", "gi_code", "gi_yieldfrom", "cr_frame", "cr_code", "cr_await",
    "cr_origin", "ag_frame", "ag_code", "ag_await", "f_globals", "f_locals", "f_builtins", "f_back",
    "f_code", "f_trace", "tb_frame", "tb_next", "co_code", "co_consts", "co_names",
    "_pybind11_conduit_v1_"])

def _refused(name):
    return name in _forbidden_names or (name.startswith("__") and name not in _allowed_dunders)

def _refuse(name):
    raise ValueError("Access to %s is not allowed due to scripting restrictions" % (name,))

# The attributes that the replacement fields of a format text read.
def _check_format(text, depth=0):
    try:
        fields = list(_string.formatter_parser(text))
    except ValueError:
        return
    for _literal, field, spec, _conversion in fields:
        if field:
            try:
                keys = list(_string.formatter_field_name_split(field)[1])
            except ValueError:
                keys = []
            for is_attribute, key in keys:
                if is_attribute and (key.startswith("_") or _refused(key)):
                    _refuse(key)
        if spec and depth < 2:
            _check_format(spec, depth + 1)

def _check_constant(const):
    if type(const) is str:
        if _refused(const):
            _refuse(const)
        if "{" in const:
            _check_format(const)
    elif type(const) in (tuple, frozenset):
        for each in const:
            _check_constant(each)

# Refuses code (and every function, class and comprehension in it) that names
# an attribute, a global or a keyword leading to the internals.
def _check_names(code):
    for name in code.co_names:
        if _refused(name):
            _refuse(name)
    for const in code.co_consts:
        if type(const) is type(code):
            _check_names(const)
        else:
            _check_constant(const)

def _safe_getattr(obj, name, *default):
    if type(name) is not str or name.startswith("__") or _refused(name):
        _refuse(name)
    return getattr(obj, name, *default)

# The modules scripts may import: modules of their own that hold only the
# classes and functions meant for scripts (no module, no loader). Every run
# gets its own, so that nothing one script sets in them reaches another.
def _own_module(name, source, names):
    module = type(sys)(name)
    for each in names:
        setattr(module, each, getattr(source, each))
    return module

_module_names = {
    "datetime": ["date", "datetime", "time", "timedelta", "timezone", "tzinfo", "MINYEAR", "MAXYEAR"],
    "xonapp": [n for n in dir(xonapp) if not n.startswith("_") and type(getattr(xonapp, n)) is type(len)],
}
_module_sources = {"datetime": datetime, "xonapp": xonapp}

# A script entry as a module: a new module at every import, kept nowhere
# (no entry of sys.modules), run under the same restrictions as a script and
# with the globals of the run that imports it. It never takes the name of a
# module of the interpreter or of the program.
def _load_module(fullname, run_globals, modules):
    if fullname in sys.modules or fullname in modules:
        return None
    text = _getscriptobj(fullname)
    if text is None:
        return None
    module = type(sys)(fullname)
    module.__file__ = "<internal script>"
    module.__dict__.update(run_globals)
    code = compile(text.replace("\r", ""), "<internal script>", "exec")
    _check_names(code)
    exec(code, module.__dict__)
    return module

def _import(run_globals, modules, name, level):
    if type(name) is not str:
        raise ValueError("Import of %r is not allowed due to scripting restrictions" % (name,))
    if level == 0:
        module = _load_module(name, run_globals, modules)
        if module is not None:
            return module
        module = modules.get(name)
        if module is not None:
            return module
    raise ValueError("Import of %s is not allowed due to scripting restrictions" % name)

# The globals of one run: its own modules, its own builtins.
def _new_script_globals():
    modules = {name: _own_module(name, _module_sources[name], names) for name, names in _module_names.items()}
    script_builtins = {name: builtins.__dict__[name] for name in _safe_builtin_names}
    run_globals = {"__builtins__": script_builtins, "xonapp": modules["xonapp"], "__name__": "__main__"}
    def run_import(name, globals=None, locals=None, fromlist=(), level=0):
        return _import(run_globals, modules, name, level)
    script_builtins["getattr"] = _safe_getattr
    script_builtins["__import__"] = run_import
    return run_globals
)PY";

// Calls str() on the value, which may run a script's own __str__. A failure there, or a text that
// has no UTF-8 form such as a lone surrogate, gives an empty result and is cleared, so that
// reporting one error leaves no other pending. The bytes belong to the Python text and are copied
// before it is released.
std::string TextOf(PyObject* value) {
    if (!value) return {};
    PyObject* text = PyObject_Str(value);
    if (!text) {
        PyErr_Clear();
        return {};
    }
    Py_ssize_t length = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(text, &length);
    std::string result = utf8 ? std::string(utf8, static_cast<size_t>(length)) : std::string();
    if (!utf8) PyErr_Clear();
    Py_DECREF(text);
    return result;
}

std::string SourceName(const std::string& fileName) { return fileName == "<string>" ? std::string() : fileName; }

// The last lines of the traceback of an error, as the engine formats it
// (frames with file and line, the error last); empty when it cannot.
constexpr size_t kTracebackLines = 12;
std::string TracebackText(PyObject* type, PyObject* value, PyObject* traceback) {
    if (!type) return {};
    try {
        py::object format = py::module_::import("traceback").attr("format_exception");
        py::list parts = format(py::handle(type), py::handle(value ? value : Py_None),
                                py::handle(traceback ? traceback : Py_None));
        std::string text;
        for (py::handle part : parts) text += py::cast<std::string>(part);
        std::vector<std::string> lines;
        // Cuts the text at the line ends. The loop stops at the end of the text, so a final
        // newline adds no empty line: "a\nb\n" gives the two lines a and b.
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        const size_t first = lines.size() > kTracebackLines ? lines.size() - kTracebackLines : 0;
        std::string last;
        for (size_t i = first; i < lines.size(); ++i) last += (last.empty() ? "" : "\n") + lines[i];
        return last;
    } catch (py::error_already_set&) {
        // A failure while formatting costs only the traceback text; the error being reported is
        // still passed on.
        PyErr_Clear();
        return {};
    }
}

// The pending Python error as a script error (the error is cleared).
EScriptError ScriptErrorFromPending() {
    // The three holders own the references, and the raw pointers below are valid only while they
    // live.
    const auto [typeHolder, valueHolder, tracebackHolder] = PyAdapter::TakePendingError();
    PyObject* type = typeHolder.ptr();
    PyObject* value = valueHolder.ptr();
    PyObject* traceback = tracebackHolder.ptr();

    EScriptError error;
    error.SetTraceback(TracebackText(type, value, traceback));
    const std::string name = type ? std::string(reinterpret_cast<PyTypeObject*>(type)->tp_name) : std::string();
    // Cuts the module part from the type name: "json.decoder.JSONDecodeError" becomes
    // "JSONDecodeError", and "KeyError" has no dot and stays whole.
    const std::string shortName = name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1);
    const std::string valueText = TextOf(value);
    // When a text does not compile, none of its lines has run, so no frame points at the fault.
    // The position is read from the attributes of the exception instead, and each may be absent or
    // None. Subclasses such as IndentationError come this way too. The context passed on is the
    // faulty source line, while for a runtime error it is the name of the function.
    if (type && PyErr_GivenExceptionMatches(type, PyExc_SyntaxError)) {
        py::object syntax = valueHolder;
        auto attribute = [&](const char* attr) -> py::object {
            if (!py::hasattr(syntax, attr)) return py::none();
            return syntax.attr(attr);
        };
        const std::string msg = attribute("msg").is_none() ? valueText : TextOf(attribute("msg").ptr());
        std::string line = attribute("text").is_none() ? std::string() : TextOf(attribute("text").ptr());
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        const int32_t lineNumber = attribute("lineno").is_none() ? 0 : py::cast<int32_t>(attribute("lineno"));
        const int32_t column = attribute("offset").is_none() ? 0 : py::cast<int32_t>(attribute("offset"));
        const std::string fileName =
            attribute("filename").is_none() ? std::string() : TextOf(attribute("filename").ptr());
        error.SetPythonFailure(shortName, valueText, SourceName(fileName), lineNumber, column, line,
                               shortName + ": " + msg);
        return error;
    }
    std::string context;
    std::string fileName;
    int32_t lineNumber = 0;
    if (traceback) {
        // A traceback starts at the outermost frame, so the chain is followed to its last entry,
        // the place where the error was raised. If a script calls a function of an imported module
        // and that fails, file, line and function are those of the module, not of the calling
        // script.
        PyObject* entry = traceback;
        while (true) {
            PyObject* next = PyObject_GetAttrString(entry, "tb_next");
            if (!next) {
                PyErr_Clear();
                break;
            }
            if (next == Py_None) {
                Py_DECREF(next);
                break;
            }
            Py_DECREF(next);  // the chain keeps it alive
            entry = next;
        }
        auto tb = py::reinterpret_borrow<py::object>(entry);
        py::object code = tb.attr("tb_frame").attr("f_code");
        context = py::cast<std::string>(code.attr("co_name"));
        fileName = py::cast<std::string>(code.attr("co_filename"));
        // The line comes from the traceback entry, which records where the error passed through,
        // not from the frame, whose current line can have moved on.
        lineNumber = py::cast<int32_t>(tb.attr("tb_lineno"));
    }
    error.SetPythonFailure(shortName, valueText, SourceName(fileName), lineNumber, 0, context,
                           valueText.empty() ? shortName : shortName + ": " + valueText);
    return error;
}

// ------------------------------------------------------------ time limit

// The restricted run that is watched now (0: none) and whether its time is
// up; the watcher thread and the interpreter's callbacks read them.
struct TScriptDeadline {
    // A run number and not an address: numbers count up, so a call queued for an ended run cannot
    // be taken for one meant for its successor.
    std::atomic<uintptr_t> watched{0};
    // Set by EndBusyScript, read by the trace function at its events, and cleared by the
    // TScriptTimeLimit that owns the run.
    std::atomic<bool> expired{false};
    uintptr_t lastRun = 0;
    int32_t seconds = 0;
};
// Lives outside TScriptTimeLimit because a queued EndBusyScript may still be called after the
// object that asked for it is gone.
constinit ProcessValue<TScriptDeadline> scriptDeadline{"automation.ScriptDeadline", kKeptOnReset};

void SetTimeLimitError() {
    PyErr_SetString(PyExc_TimeoutError,
                    Format("The script was stopped: it ran longer than its time limit of %d seconds",
                           {scriptDeadline->seconds})
                        .c_str());
}

// Once the time is up, every line and call the script reaches raises again,
// so that no handler of the script keeps it running.
int RaiseAfterDeadline(PyObject*, PyFrameObject*, int what, PyObject*) {
    // Returning 0 lets the script go on; -1 with an error set raises that error at this point of
    // the script. Other events, such as a return, pass.
    if ((what != PyTrace_LINE && what != PyTrace_CALL) || !scriptDeadline->expired.load()) return 0;
    SetTimeLimitError();
    return -1;
}

// Runs on the interpreter's main thread, between two steps of the script.
int EndBusyScript(void* run) {
    TScriptDeadline& deadline = *scriptDeadline;
    // Example: run 7 ends just after its call was queued and run 8 has started. The call arrives
    // with 7, finds 8 and does nothing.
    if (deadline.watched.load() != reinterpret_cast<uintptr_t>(run)) return 0;  // that run has ended
    deadline.expired = true;
    PyEval_SetTrace(&RaiseAfterDeadline, nullptr);
    SetTimeLimitError();
    return -1;
}

// Ends the restricted run it brackets when it is still busy after the limit
// (seconds; none for 0): a watcher thread asks the interpreter's main thread
// to raise TimeoutError. A nested run keeps the limit of the outer one.
class TScriptTimeLimit {
public:
    explicit TScriptTimeLimit(int32_t seconds) {
        TScriptDeadline& deadline = *scriptDeadline;
        // With run_ left at 0 the object is inert, and its destructor returns at once. That covers
        // a limit of 0 and a run nested in a watched one, which must not reset the outer run's
        // state.
        if (seconds <= 0 || deadline.watched.load() != 0) return;
        // Counts before use, so the first run is number 1 and 0 keeps its meaning of no run. The
        // shared values are written before the thread starts, so the watcher and the call it
        // queues see this run's data.
        run_ = ++deadline.lastRun;
        deadline.seconds = seconds;
        deadline.expired = false;
        deadline.watched = run_;
        watcher_ = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(mutex_);
            // True means that the run ended within its time, so there is nothing to stop. The
            // predicate also covers a run that finished before this wait began.
            if (wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) return;
            // The queue of pending calls may be full for a moment.
            while (!done_ && Py_AddPendingCall(&EndBusyScript, reinterpret_cast<void*>(run_)) != 0)
                wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; });
            if (done_) return;
            // The mutex has to be free before the wait for the interpreter lock. The destructor
            // locks the mutex while its thread holds the interpreter, so keeping both here would
            // leave the two threads waiting for each other.
            lock.unlock();
            // A call queued from another thread is seen once the main thread
            // takes the interpreter lock again: take it from it for a moment.
            const PyGILState_STATE held = PyGILState_Ensure();
            PyGILState_Release(held);
        });
    }
    ~TScriptTimeLimit() {
        if (!run_) return;
        {
            // The flag is changed under the mutex, so the change cannot fall between the watcher's
            // test of the flag and its sleep, where the notification would be lost and the join
            // would last until the time limit.
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        // The watcher may wait for the interpreter lock that this thread holds.
        PyThreadState* running = PyEval_SaveThread();
        watcher_.join();
        PyEval_RestoreThread(running);
        TScriptDeadline& deadline = *scriptDeadline;
        // Reset after the join, when the watcher can queue nothing more. A call that is still
        // queued then finds another number and returns without effect.
        deadline.watched = 0;
        // Reads and clears the flag in one step. If the time was up, the trace function is still
        // installed and would be called throughout later scripts, so it is removed. A Python error
        // that may be pending is put aside meanwhile, because removing the trace must not run with
        // it set or lose it.
        if (deadline.expired.exchange(false)) {
            PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
            PyErr_Fetch(&type, &value, &traceback);
            PyEval_SetTrace(nullptr, nullptr);
            PyErr_Restore(type, value, traceback);
        }
    }
    TScriptTimeLimit(const TScriptTimeLimit&) = delete;
    TScriptTimeLimit& operator=(const TScriptTimeLimit&) = delete;

private:
    uintptr_t run_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread watcher_;
};

int32_t ScriptTimeLimitSetting() {
    int32_t seconds = 0;
    // Zero, a negative number and a text that is no number all give the default. The setting can
    // therefore change the limit of a restricted run but not switch it off.
    if (!TryStrToInt(text::Trim(ReadIniString("CloudServer", "Script Time Limit", "")), seconds) || seconds <= 0)
        return kDefaultScriptTimeLimit;
    return seconds;
}

}  // namespace

// The macro registers the module during static initialisation, before the interpreter starts, as
// Python requires for built-in modules. The initialisation script imports it to reach the script
// entries and to replace the standard streams.
PYBIND11_EMBEDDED_MODULE(_xonengine, module) {
    module.doc() = "the engine's own functions";
    module.def("find_script_module", &FindScriptModule, py::arg("fullname"));
    py::class_<TPythonOutput>(module, "Output")
        .def(py::init<bool>())
        .def("write", [](const TPythonOutput& output, const std::string& text) {
            output.Write(text);
            return text.size();
        })
        .def("flush", &TPythonOutput::Flush);
    // Holds no state: the listener is looked up at each readline, so one attached later takes
    // effect at once. The size argument Python may pass is accepted and ignored.
    struct TPythonInput {};
    py::class_<TPythonInput>(module, "Input")
        .def(py::init<>())
        .def("readline", [](const TPythonInput&, py::args) { return ReadInputLine(); })
        .def("isatty", [](const TPythonInput&) { return false; });
}

// ------------------------------------------------------------ registry

void RegisterPythonModule(const std::string& name, TPyModuleInit init) {
    if (!IsModuleName(name)) throw EPythonEngine(Format("unknown Python module registration %s", {name}));
    moduleRegistry->inits.emplace_back(name, init);
    // After the modules are made nobody walks the registry for them again, so a late initialiser
    // is applied here. The caller must then hold the interpreter.
    if (runtime->modulesMade) {
        py::module_ module = ModuleFor(name);
        init(module);
    }
}

// ------------------------------------------------------------ engine

py::module_ TPythonEngine::MainModule() const { return py::module_::import("__main__"); }

// Runs in the namespace of __main__, as globals and locals alike, so what the text defines stays
// there. The initialisation script depends on this: its functions find one another, and EvalString
// finds PyArgs and _new_script_globals later.
void TPythonEngine::ExecString(const std::string& text) const {
    py::dict globals = MainModule().attr("__dict__");
    py::exec(text, globals, globals);
}

py::object TPythonEngine::EvalString(const std::string& text) const {
    py::dict globals = MainModule().attr("__dict__");
    return py::eval(text, globals, globals);
}

// Listeners belong to the engine object and go with the data module; a newly created one starts
// without them.
void TPythonEngine::SetOutputListener(TPyOutputListener listener) { output_ = std::move(listener); }
void TPythonEngine::SetInputListener(TPyInputListener listener) { input_ = std::move(listener); }

// The first hit wins. For the program folder /opt/k it tries /opt/k/Python/lib/python3.11/os.py,
// then /opt/k/lib/python3.11/os.py, then os.py directly in the installed library's folder. In the
// last case the folder returned is still /opt/k/Python, but marked as not local, so Setup sets no
// home and Python locates its library itself.
TPythonRuntimeFolder LocatePythonRuntime(const std::string& programDir, const std::string& installedStdlib) {
    const std::filesystem::path program(programDir);
    const std::filesystem::path python = program / "Python";
    if (HasStdlib(python)) return {WithoutTrailingSlash(python.string()), true};
    if (HasStdlib(program)) return {WithoutTrailingSlash(program.string()), true};
    std::error_code error;
    if (!installedStdlib.empty() &&
        std::filesystem::exists(std::filesystem::path(installedStdlib) / "os.py", error))
        return {WithoutTrailingSlash(python.string()), false};
    throw EPythonEngine("Die Python Runtime Files konnten nicht gefunden werden.");
}

void SetPythonRuntimeSearch(const std::string& programDir, const std::string& installedStdlib) {
    *runtimeSearch = TRuntimeSearch{programDir, installedStdlib, true};
}

// ------------------------------------------------------------ data module

TdmPython::TdmPython() {
    // A failed set-up does not leave the constructor, so the holder keeps the object and later
    // calls of DataModule() do not try again until FreeDataModule. The reason stays in setupError_
    // and in the log. If the failure came before the engine was created, PythonEngine() raises at
    // its next use.
    try {
        Setup();
    } catch (const std::exception& e) {
        setupError_ = e.what();
        if (setupError_.empty()) setupError_ = "Python engine set-up failed";
        LogError("python", setupError_);
    }
}

void TdmPython::Setup() {
    // 1. Restricted mode: the server program with its setting on (whatever
    // client kind; the server program runs as the classic one).
    restricted_ = glbProjekt::IsServerMode() &&
                  text::SameText(ReadIniString("CloudServer", "Restrict Scripting", "false"), "true");
    if (restricted_) scriptTimeLimit_ = ScriptTimeLimitSetting();
    // 2. and 3. The runtime and its folder.
    const bool useInstalled = glbProjekt::FindCmdLineSwitch("USEINSTALLEDPYTHON");
    const TRuntimeSearch& search = *runtimeSearch;
    const std::string programDir = search.set ? search.programDir : GetProgramDir();
    const std::string installed = search.set ? search.installedStdlib : std::string(KALMOR_PYTHON_STDLIB);
    // 4. and 5. Locate the runtime.
    const TPythonRuntimeFolder folder = LocatePythonRuntime(programDir, installed);
    pythonFolder_ = folder.folder;

    TPythonRuntime& state = *runtime;
    if (!state.started) {
        // 6. The home: the program's own runtime unless the installed one
        // is asked for.
#if defined(__SANITIZE_ADDRESS__)
        // Objects in the interpreter's own arenas are not scanned by the leak
        // check, which would then count what they hold as lost.
        PyPreConfig preconfig;
        PyPreConfig_InitPythonConfig(&preconfig);
        preconfig.allocator = PYMEM_ALLOCATOR_MALLOC;
        PyStatus preStatus = Py_PreInitialize(&preconfig);
        if (PyStatus_Exception(preStatus)) throw EPythonEngine("The Python engine is not properly initialized");
#endif
        PyConfig config;
        PyConfig_InitPythonConfig(&config);
        // The host program keeps its own signal handling, and the next setting keeps Python from
        // reading the program's command line as interpreter options.
        config.install_signal_handlers = 0;
        config.parse_argv = 0;
        if (!useInstalled && folder.local) {
            PyStatus status = PyConfig_SetBytesString(&config, &config.home, folder.folder.c_str());
            if (PyStatus_Exception(status)) {
                // The configuration owns memory that has to be given back by hand on this way out.
                PyConfig_Clear(&config);
                throw EPythonEngine("The Python engine is not properly initialized");
            }
        }
        // 8. Load the runtime.
        py::initialize_interpreter(&config, 0, nullptr, false);
        state.started = true;
        // The thread of the first set-up becomes the main thread for good; FindScriptModule
        // answers on no other.
        PyAdapter::SetMainThreadToCurrent();
    }
    engine_ = std::make_unique<TPythonEngine>();
    initialized_ = Py_IsInitialized() != 0;
    if (!initialized_) return;

    // 7. The registered modules (made with the runtime, once).
    RegisterProgramPythonModules();
    // A second data module finds the modules in place. They have to exist before the
    // initialisation script, whose first imports include xonapp.
    if (!state.modulesMade) {
        state.modulesMade = true;
        MakeModules();
    }
    // 9. and 10. The search path.
    if (useInstalled) dmPythonU::AddToSysPath(pythonFolder_);
    dmPythonU::AddToSysPath(WithoutTrailingSlash(programDir) + "/Extensions");
    // 11. The initialisation script.
    engine_->ExecString(kInitCommon);
    // Comes second because it uses what the common part imported, and because the common part
    // first removes the helpers of an earlier creation, which may have had the other mode.
    engine_->ExecString(restricted_ ? kInitRestricted : kInitNormal);
    // 12. xontypes.
    TPyXonTypesHelper::Instance();
    if (!FindModule("xontypes") && HasInits("xontypes")) RunInits("xontypes");
}

TdmPython::~TdmPython() {
    // Takes the interpreter back if this object had released it, since the clean-up below calls
    // Python. With threaded_ off, later acquire and release calls do nothing.
    AcquireInterpreter();
    threaded_ = false;
    if (!runtime->started || !Py_IsInitialized()) return;
    try {
        py::module_ sys = py::module_::import("sys");
        // The script modules go with the data module.
        py::dict modules = sys.attr("modules");
        // The keys are collected first because a dictionary must not lose entries while it is
        // iterated.
        std::vector<py::object> scripts;
        for (auto [key, module] : modules) {
            if (!py::hasattr(module, "__file__")) continue;
            py::object file = module.attr("__file__");
            if (!py::isinstance<py::str>(file)) continue;
            const std::string name = py::cast<std::string>(file);
            // These are the file names the two initialisation scripts give to modules made from
            // script entries. Left in sys.modules, such a module would be handed to the scripts of
            // the next data module with its old text.
            if (name == "<KalmorScriptImporter>" || name == "<internal script>")
                scripts.push_back(py::reinterpret_borrow<py::object>(key));
        }
        for (const py::object& key : scripts) PyDict_DelItem(modules.ptr(), key.ptr());
        // Gives Python its own streams back, so that between two data modules output does not pass
        // through the engine's objects.
        sys.attr("stdout") = sys.attr("__stdout__");
        sys.attr("stderr") = sys.attr("__stderr__");
        sys.attr("stdin") = sys.attr("__stdin__");
        PyErr_Clear();
    } catch (const std::exception& e) {
        PyErr_Clear();
        LogError("python", e.what());
    }
}

// Counts nested use and returns whether this call really took the interpreter. With the count at 0
// and a saved state: the first acquire makes it 1 and restores, a second makes it 2 and returns
// false, the first release returns to 1 and does nothing, the next reaches 0 and saves the state
// again.
bool TdmPython::AcquireInterpreter() {
    if (!threaded_) return false;
    ++nesting_;
    if (nesting_ <= 1 && savedThreadState_) {
        PyEval_RestoreThread(static_cast<PyThreadState*>(savedThreadState_));
        savedThreadState_ = nullptr;
        return true;
    }
    return false;
}

bool TdmPython::ReleaseInterpreter() {
    if (!threaded_) return false;
    --nesting_;
    if (nesting_ <= 0 && !savedThreadState_) {
        savedThreadState_ = PyEval_SaveThread();
        return true;
    }
    return false;
}

// ------------------------------------------------------------ dmPythonU

TdmPython& dmPythonU::DataModule() {
    TDataModuleHolder& holder = *dataModule;
    // The holder is filled after the constructor has finished, so code that runs during the set-up
    // must not call this function.
    if (!holder.module) holder.module = std::make_unique<TdmPython>();
    return *holder.module;
}

bool dmPythonU::DataModuleExists() { return dataModule->module != nullptr; }

// The next DataModule() call sets up a new object in the same interpreter and reads the mode and
// the time limit again.
void dmPythonU::FreeDataModule() { dataModule->module.reset(); }

TPythonEngine& dmPythonU::PythonEngine() {
    TdmPython& module = DataModule();
    if (!module.GetEngine()) throw EPythonEngine("No Python engine was created");
    if (!module.GetInitialized()) throw EPythonEngine("The Python engine is not properly initialized");
    return *module.GetEngine();
}

void dmPythonU::SetScriptGlobals(py::handle globals, py::handle currentObject, py::handle argObject,
                                 py::handle args, py::handle currentForm) {
    py::handle target = globals;
    py::object dictionary;
    // Accepts a module or a dictionary; for a module its namespace is filled, and dictionary keeps
    // that alive until the end of the function.
    if (PyModule_Check(globals.ptr())) {
        dictionary = globals.attr("__dict__");
        target = dictionary;
    }
    auto put = [&](const char* key, py::handle value) {
        // A null handle leaves the name undefined, so a script that uses it gets a NameError.
        // Python's None, as CallScriptFunction passes it, defines the name.
        if (value) PyDict_SetItemString(target.ptr(), key, value.ptr());
    };
    put("currentobject", currentObject);
    put("argobject", argObject);
    put("args", args);
    put("currentform", currentForm);
}

py::object dmPythonU::MakeScriptArgs(const std::string& eventMember, const std::string& eventType) {
    // PyArgs is the empty class from the common initialisation script, so this works only after
    // that script has run.
    py::object args = PythonEngine().EvalString("PyArgs()");
    args.attr("eventmember") = py::str(eventMember);
    args.attr("eventtype") = py::str(eventType);
    return args;
}

void dmPythonU::AddToSysPath(const std::string& path) {
    py::list sysPath = py::module_::import("sys").attr("path");
    py::str entry(path);
    // Setup calls this at each creation while sys.path lives on with the interpreter; without the
    // test the same folder would be added again.
    if (!sysPath.contains(entry)) sysPath.append(entry);
}

void dmPythonU::SetFormWrapper(TPyFormWrapper wrapper) { *formWrapper = std::move(wrapper); }

TKernObject* dmPythonU::RunningScriptObject() {
    TKernObjectId* id = *runningScriptObject;
    return id ? id->EnsureKernObject() : nullptr;
}

// Does not check the language of the text; a caller that may hold a VBScript text has to call
// RequirePythonScript first. The result is true whenever the script ran to its end, and a failure
// leaves as an exception.
bool dmPythonU::RunScript(const std::string& scriptText, TObject* argObject, TObject* form,
                          const std::string& eventType, const std::string& eventMember,
                          const std::string& sourceName) {
    TPythonEngine& engine = PythonEngine();
    TdmPython& module = DataModule();
    TInterpreterScope scope(module);
    // Has to be declared after the scope. Locals are destroyed in reverse order, and the
    // destructor of the limit releases and retakes the interpreter lock, so this thread must still
    // hold it then.
    const TScriptTimeLimit timeLimit(module.GetRestricted() ? module.GetScriptTimeLimit() : 0);
    // The argument object is the running script's for the run; the one of
    // an outer script comes back after it, also after an error.
    auto* argument = dynamic_cast<TKernObject*>(argObject);
    // An argument that is null or no kernel object sets null, so a nested script started without
    // one does not see the object of the outer script.
    struct TScriptObject {
        TKernObjectId* previous;
        explicit TScriptObject(TKernObjectId* id) : previous(std::exchange(*runningScriptObject, id)) {}
        ~TScriptObject() { *runningScriptObject = previous; }
    } scriptObject(argument ? argument->GetId() : nullptr);
    try {
        TPyAdapterFactory& factory = PyAdapterFactory();
        TObject* current = GetGuiHelper()->GetCurrentObject();
        py::object currentObject = factory.GetAdapter(current);
        // Without an argument object the script sees the current object under both names, while
        // RunningScriptObject() still returns null.
        py::object argumentObject = argObject ? factory.GetAdapter(argObject) : currentObject;
        py::object currentForm;
        if (form && *formWrapper && !glbProjekt::IsNonClassicServer()) currentForm = (*formWrapper)(form);
        py::object args = MakeScriptArgs(eventMember, eventType);
        py::object globals = engine.EvalString("_new_script_globals()");
        SetScriptGlobals(globals, currentObject, argumentObject, args, currentForm);
        // An error left over from earlier calls would confuse the evaluation or be reported as the
        // script's own.
        PyErr_Clear();
        auto code = py::reinterpret_steal<py::object>(Py_CompileString(scriptText.c_str(), sourceName.empty() ? "<string>" : sourceName.c_str(),
                                                                     Py_file_input));
        if (!code) throw ScriptErrorFromPending();
        // The check stands between compiling and running, so a refused script has had no effect.
        // Its ValueError arrives in the handler below and leaves as EScriptError like other script
        // errors.
        if (module.GetRestricted()) {
            engine.MainModule().attr("_check_names")(code);
        }
        // One dictionary serves as globals and locals, as for a module, so that the functions of
        // the script find each other and its top-level names.
        auto result = py::reinterpret_steal<py::object>(PyEval_EvalCode(code.ptr(), globals.ptr(), globals.ptr()));
        if (!result) throw ScriptErrorFromPending();
        return true;
    } catch (py::error_already_set& e) {
        // Makes the caught exception the pending error again, which is where
        // ScriptErrorFromPending looks. Errors thrown by pybind11 and errors of the C calls above
        // thus take the same way.
        e.restore();
        throw ScriptErrorFromPending();
    }
}

// Runs the whole file anew at each call and then calls one function from its globals. The result
// is empty when the file defines no such name or the name is not callable, so the caller can tell
// that from a function that returned a false value.
std::optional<bool> dmPythonU::CallScriptFunction(const std::string& path, const std::string& function,
                                                  const std::vector<TScriptValue>& values) {
    // 1u << 20 is 1048576 bytes; a file of exactly that size is still read, one byte more is
    // refused.
    constexpr std::uintmax_t kMaxScript = 1u << 20;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxScript)
        throw Exception(Format("Das Skript %s kann nicht gelesen werden.", {path}));
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<size_t>(size), '\0');
    // Fails also when the file became shorter after its size was taken, so a partly read script is
    // not run.
    if (!in.read(text.data(), static_cast<std::streamsize>(size)))
        throw Exception(Format("Das Skript %s kann nicht gelesen werden.", {path}));
    TPythonEngine& engine = PythonEngine();
    TdmPython& module = DataModule();
    TInterpreterScope scope(module);
    // One limit covers both the run of the file and the call of the function, since the object
    // lives until the method returns.
    const TScriptTimeLimit timeLimit(module.GetRestricted() ? module.GetScriptTimeLimit() : 0);
    try {
        TPyAdapterFactory& factory = PyAdapterFactory();
        py::object globals = engine.EvalString("_new_script_globals()");
        py::object none = py::none();
        SetScriptGlobals(globals, none, none, MakeScriptArgs("", ""), none);
        PyErr_Clear();
        auto code = py::reinterpret_steal<py::object>(Py_CompileString(text.c_str(), path.c_str(), Py_file_input));
        if (!code) throw ScriptErrorFromPending();
        if (module.GetRestricted()) engine.MainModule().attr("_check_names")(code);
        auto ran = py::reinterpret_steal<py::object>(PyEval_EvalCode(code.ptr(), globals.ptr(), globals.ptr()));
        if (!ran) throw ScriptErrorFromPending();
        py::dict names = py::reinterpret_borrow<py::dict>(globals);
        if (!names.contains(function.c_str())) return std::nullopt;
        py::object callable = names[function.c_str()];
        if (!PyCallable_Check(callable.ptr())) return std::nullopt;
        py::tuple arguments(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            // Texts become Python strings; the other alternative is an object pointer, which is
            // passed through its adapter.
            if (const auto* value = std::get_if<std::string>(&values[i])) arguments[i] = py::str(*value);
            else arguments[i] = factory.GetAdapter(std::get<TObject*>(values[i]));
        }
        py::object result = callable(*arguments);
        return PyObject_IsTrue(result.ptr()) == 1;
    } catch (py::error_already_set& e) {
        e.restore();
        throw ScriptErrorFromPending();
    }
}

namespace {

// The session's ScriptExecute and ArgObject reach the engine through the
// automation server's seam, installed when the program starts.
[[maybe_unused]] const bool sessionScriptEngineInstalled = [] {
    // The language is checked before the script runs, so a VBScript text raises an error with the
    // script's name instead of a Python syntax error. Installing stores the two functions and does
    // not start Python; the first script does.
    SetSessionScriptEngine({[](const std::string& scriptName, const std::string& text, TObject* argObject) {
                                RequirePythonScript(scriptName, text);
                                dmPythonU::RunScript(text, argObject, nullptr, "", "");
                            },
                            &dmPythonU::RunningScriptObject});
    return true;
}();

}  // namespace

}  // namespace kalmor
