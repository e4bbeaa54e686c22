/*
 * Runs short Python scripts in the embedded interpreter and checks what they print, how their
 * errors are reported, which modules they can import, what restricted mode refuses, who holds the
 * interpreter lock and how the runtime folder is found. Run gives back the printed text, while
 * scripts meant to fail go through ScriptErrorOf, which turns the exception into a value to
 * compare. The engine and its data module are reached through static functions and outlive a
 * single script, so a test chooses restricted mode before its first script.
 */
#include <gtest/gtest.h>

#include <pybind11/eval.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "automation/python/PyAdapter.h"
#include "automation/python/dmPython.h"
#include "automation/tests/PyTestSupport.h"
#include "base/Text.h"
#include "foundation/xonErrors.h"
#include "foundation/xonIniFile.h"
#include "testing/base/Messages.h"

namespace py = pybind11;
using namespace kalmor;
using namespace kalmor::test;

namespace {

// Runs the text without objects or event names and hands back a copy of the error it raises. A
// script that ends normally records a test failure and yields a default error, so the caller's
// comparisons still run. Exceptions of other types pass through to the test.
EScriptError ScriptErrorOf(const std::string& text) {
    try {
        dmPythonU::RunScript(text, nullptr, nullptr, "", "");
    } catch (const EScriptError& e) {
        return e;
    }
    ADD_FAILURE() << "no script error";
    return EScriptError();
}

}  // namespace

using PythonEngine = PythonSpace;

TEST_F(PythonEngine, TwoRunsShareNoGlobals) {
    EXPECT_EQ(Run("x = 1\nprint('x' in globals())"), "True\n");
    // x was set by the run before, so False shows that the second script starts with a fresh
    // namespace. The name __main__ is the same for both runs, and xonapp can be used without an
    // import statement.
    EXPECT_EQ(Run("print('x' in globals(), __name__, xonapp.__name__)"), "False __main__ xonapp\n");
}

TEST_F(PythonEngine, CurrentAndArgumentObjects) {
    TKernObject* current = space_->New("Projekt");
    TKernObject* other = space_->New("Projekt");
    // The event type and member come last and are empty when the run is given none. print still
    // puts a space before each of them, which is why the expected texts end in two spaces.
    const std::string script =
        "print(currentobject is None, argobject is None, argobject is currentobject, args.eventtype,"
        " args.eventmember)";
    struct Case {
        TObject* current;
        TObject* arg;
        const char* printed;
    };
    // A missing argument falls back to the current object: in the second row argobject is not None
    // and is currentobject. There is no fallback the other way, as the last row leaves
    // currentobject at None although an argument was passed.
    const Case cases[] = {
        {nullptr, nullptr, "True True True  \n"},
        {current, nullptr, "False False True  \n"},
        {current, other, "False False False  \n"},
        {nullptr, other, "True False False  \n"},
    };
    for (const Case& c : cases) {
        gui->current = c.current;
        EXPECT_EQ(Run(script, c.arg), c.printed);
    }
    // The direct RunScript call below adds to output, so the text of the earlier runs has to go
    // first.
    output.clear();
    dmPythonU::RunScript("#\nprint(args.eventtype, args.eventmember)", nullptr, nullptr, "OnChange", "Name");
    EXPECT_EQ(output, "OnChange Name\n");
}

TEST_F(PythonEngine, SyntaxErrorGivesWhereItStands) {
    const EScriptError e = ScriptErrorOf("# three lines\nx = 1\nif x = 2:\n    pass\n");
    EXPECT_EQ(e.GetExceptionName(), "SyntaxError");
    EXPECT_EQ(e.GetLineNumber(), 3);
    EXPECT_EQ(e.GetOffset(), 4);
    EXPECT_EQ(e.GetLineText(), "if x = 2:");
    EXPECT_EQ(e.GetFileName(), "");
    // Just the prefix is compared, because the words after it are the interpreter's own.
    EXPECT_EQ(std::string(e.what()).rfind("SyntaxError: ", 0), 0u) << e.what();
}

TEST_F(PythonEngine, RunTimeErrorGivesTheInnermostFrame) {
    const EScriptError e = ScriptErrorOf("#\ndef ratio():\n    return 1 / 0\nratio()\n");
    EXPECT_EQ(e.GetExceptionName(), "ZeroDivisionError");
    EXPECT_EQ(e.GetExceptionValue(), "division by zero");
    EXPECT_STREQ(e.what(), "ZeroDivisionError: division by zero");
    EXPECT_EQ(e.GetLineNumber(), 3);
    EXPECT_EQ(e.GetOffset(), 0);
    EXPECT_EQ(e.GetLineText(), "ratio");
    EXPECT_EQ(e.GetFileName(), "");
    // A program error raised inside a wrapper keeps its own Python class.
    const EScriptError denied = ScriptErrorOf("#\nimport xonkern\nraise xonkern.AccessDeniedError('nein')\n");
    EXPECT_EQ(denied.GetExceptionName(), "AccessDeniedError");
    // Code outside a function runs in a frame that Python itself names <module>.
    EXPECT_EQ(denied.GetLineText(), "<module>");
}

TEST_F(PythonEngine, ScriptEntriesAreModulesInNormalMode) {
    // The entry uses carriage return and line feed, so this also shows that such line ends load as
    // Python.
    NewScript("helper", "# helper\r\nprint('loading')\r\nvalue = 42\r\n");
    NewScript("vbhelper", "Sub Main\nEnd Sub\n");
    NewScript("emptyhelper", "");
    // "loading" is printed once for two import statements: the second finds the module already
    // loaded and does not run its text again.
    EXPECT_EQ(Run("import helper\nimport helper\nprint(helper.value, helper.__name__, helper.__file__)"),
              "loading\n42 helper <KalmorScriptImporter>\n");
    // The first entry holds text that is not Python, the second is empty and the third name has no
    // entry. The three end alike, as a module that does not exist.
    for (const char* name : {"vbhelper", "emptyhelper", "nohelper"}) {
        const EScriptError e = ScriptErrorOf(std::string("#\nimport ") + name + "\n");
        EXPECT_EQ(e.GetExceptionName(), "ModuleNotFoundError") << name;
    }
}

TEST_F(PythonEngine, ScriptModuleNamesAreComparedAsValues) {
    NewScript("helper", "#\nvalue = 1\n");
    NewScript("helper", "#\nvalue = 2\n");
    NewScript("other", "#\nvalue = 3\n");
    // With two entries of one name the importer does not pick either; it raises a plain Exception
    // that names the duplicate.
    EXPECT_STREQ(ScriptErrorOf("#\nimport helper\n").what(), "Exception: duplicate script name helper");
    // A name made to look like part of an expression finds nothing.
    for (const char* name : {"other' or bezeichnung<>'", "other')->union(scripteintrag->select(true"}) {
        // import_module takes any text as a name, whereas an import statement accepts identifiers
        // alone, so quotes can reach the importer only this way. Were the first name pasted into
        // the expression, its "or" part would match the other entries as well.
        const EScriptError e =
            ScriptErrorOf(std::string("#\nimport importlib\nimportlib.import_module(\"") + name + "\")\n");
        EXPECT_EQ(e.GetExceptionName(), "ModuleNotFoundError") << name;
    }
    // Names compare as the expression language compares texts.
    EXPECT_EQ(Run("import OTHER\nprint(OTHER.value)"), "3\n");
}

TEST_F(PythonEngine, NoScriptModulesWithoutLogin) {
    NewScript("helper", "#\nvalue = 1\n");
    // Without a login object the importer finds nothing, so an entry that exists gives the same
    // error as a name that does not.
    space_->Session()->SetLoginObject(nullptr);
    EXPECT_EQ(ScriptErrorOf("#\nimport helper\n").GetExceptionName(), "ModuleNotFoundError");
}

TEST_F(PythonEngine, RestrictedModeRunsScriptModulesAtEveryImport) {
    UseRestrictedMode();
    NewScript("helper", "#\nprint('loading', __name__)\nvalue = 42\n");
    // Both import statements print, so the script text runs again at the second one, where normal
    // mode would reuse the loaded module. It runs under the name __main__, yet its value is still
    // reached through helper.
    EXPECT_EQ(Run("import helper\nimport helper\nprint(helper.value)"), "loading __main__\nloading __main__\n42\n");
    // There is no entry of this name here. The answer is the same ValueError that a refused module
    // gets, not the ModuleNotFoundError of normal mode.
    const EScriptError e = ScriptErrorOf("#\nimport vbhelper\n");
    EXPECT_EQ(e.GetExceptionName(), "ValueError");
    EXPECT_EQ(e.GetExceptionValue(), "Import of vbhelper is not allowed due to scripting restrictions");
}

TEST_F(PythonEngine, RestrictedModeLimitsWhatScriptsReach) {
    UseRestrictedMode();
    EXPECT_EQ(Run("import datetime\nprint(datetime.date(2024, 2, 29).isoformat())"), "2024-02-29\n");
    // Defining __init__ and setting attributes on self has to keep working, although reading names
    // such as __class__ is refused below.
    EXPECT_EQ(Run("import xonapp\nclass Box:\n    def __init__(self, v):\n        self.v = v\nprint(Box(3).v)"),
              "3\n");
    struct Case {
        const char* script;
        const char* name;
        const char* value;
    };
    // The rows cover three kinds of refusal. Imports fail under the name of the top module, so
    // "from os import path" reports os. Removed built-ins are simply undefined and give a
    // NameError. Attribute names are checked at run time too: '__' + 'class__' becomes a full name
    // only when getattr is called, and is still refused.
    const Case refused[] = {
        {"import os", "ValueError", "Import of os is not allowed due to scripting restrictions"},
        {"from os import path", "ValueError", "Import of os is not allowed due to scripting restrictions"},
        {"import importlib", "ValueError", "Import of importlib is not allowed due to scripting restrictions"},
        {"open('/etc/passwd')", "NameError", "name 'open' is not defined"},
        {"eval('1')", "NameError", "name 'eval' is not defined"},
        {"x = ().__class__.__base__.__subclasses__()", "ValueError",
         "Access to __class__ is not allowed due to scripting restrictions"},
        {"def f():\n    return f.__globals__\nf()", "ValueError",
         "Access to __globals__ is not allowed due to scripting restrictions"},
        {"getattr((), '__' + 'class__')", "ValueError",
         "Access to __class__ is not allowed due to scripting restrictions"},
        {"g = (i for i in [1])\ngetattr(g, 'gi_' + 'frame')", "ValueError",
         "Access to gi_frame is not allowed due to scripting restrictions"},
    };
    // Emptied here so that the last check of the test sees just what the refused scripts and the
    // sys entry print, which has to be nothing.
    output.clear();
    for (const Case& c : refused) {
        const EScriptError e = ScriptErrorOf(std::string("#\n") + c.script + "\n");
        EXPECT_EQ(e.GetExceptionName(), c.name) << c.script;
        EXPECT_EQ(e.GetExceptionValue(), c.value) << c.script;
    }
    // A script module cannot take over a module that is no script.
    NewScript("sys", "#\nprint('taken')\n");
    EXPECT_EQ(ScriptErrorOf("#\nimport sys\n").GetExceptionValue(),
              "Import of sys is not allowed due to scripting restrictions");
    EXPECT_EQ(output, "");
}

// Restricted scripts read no secret and nothing that tells where the
// database and the servers are: neither through the ini values nor through
// the system information.
TEST_F(PythonEngine, RestrictedScriptsReadNoSecretAndNoConnection) {
    UseRestrictedMode();
    // The stream appends, so what the ini file already holds stays in force beside these sections.
    std::ofstream(iniFile, std::ios::app)
        << "[Database]\nServerName=db.example:/data/kalmor.fdb\nRole=Buchhaltung\n"
           "[Notif]\nHost=relay.example\n[KalmorTunnel]\nPassword Key=k-123\n"
           "[WebServerTunnel]\nSSH Remotehost=gw.example\n"
           "[Firma]\nName=Muster AG\nToken=t-456\nConn=Provider=x;Pwd=p-789\nUser Name=sysdba\n";
    // The key fills the first place and the section the second, as in "Reading Role of [Database]
    // is not allowed".
    const std::string refusal = "ValueError: Reading %s of [%s] is not allowed due to scripting restrictions";
    struct Case {
        const char* section;
        const char* key;
        bool readable;
    };
    // Name and the three refused Firma keys share one section, so the decision cannot rest on the
    // section alone.
    const Case cases[] = {
        {"Firma", "Name", true},
        {"Database", "ServerName", false},
        {"Database", "Role", false},  // any value of a database section
        {"Notif", "Host", false},
        {"KalmorTunnel", "Password Key", false},
        {"WebServerTunnel", "SSH Remotehost", false},
        {"Firma", "Token", false},
        {"Firma", "Conn", false},  // a secret inside a connection text
        {"Firma", "User Name", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        const std::string script =
            std::string("import xonapp\nprint(xonapp.readinivalue('") + c.section + "', '" + c.key + "'))\n";
        if (c.readable) {
            EXPECT_EQ(Run(script), "Muster AG\n");
            continue;
        }
        const EScriptError e = ScriptErrorOf("#\n" + script);
        EXPECT_EQ(e.GetExceptionName() + ": " + e.GetExceptionValue(),
                  Format(refusal, {std::string(c.key), std::string(c.section)}));
    }
    // The two texts that must be present are checked first; without them an empty answer would
    // pass the search for hidden ones.
    const std::string info = Run("import xonapp\nprint(xonapp.getsysteminfo())");
    EXPECT_NE(info.find("Program Version="), std::string::npos) << info;
    EXPECT_NE(info.find("[LoadedObjects]"), std::string::npos) << info;
    for (const char* hidden : {"Command Line", "[Database]", "db.example", "[Notif]", "relay.example"})
        EXPECT_EQ(info.find(hidden), std::string::npos) << hidden;
}

TEST_F(PythonEngine, ANewDataModuleTakesTheOtherMode) {
    UseRestrictedMode();
    EXPECT_EQ(ScriptErrorOf("#\nimport os\n").GetExceptionName(), "ValueError");
    SetIniFileName("");
    dmPythonU::FreeDataModule();
    // The listener belonged to the engine that has just been freed. Without a new one, output
    // would stay empty and the Run below would have nothing to compare.
    dmPythonU::PythonEngine().SetOutputListener([this](const std::string& text, bool) { output += text; });
    EXPECT_FALSE(dmPythonU::DataModule().GetRestricted());
    EXPECT_EQ(Run("import os\nprint(os.sep)"), "/\n");
}

TEST_F(PythonEngine, ModulesAndTheirRegistration) {
    // Both classes derive from RuntimeError, so a script can catch them with "except
    // RuntimeError". PyObject_IsSubclass gives -1 on failure, hence the comparison with 1.
    py::module_ xonkern = py::module_::import("xonkern");
    for (const char* name : {"AccessDeniedError", "OclError"})
        EXPECT_TRUE(PyObject_IsSubclass(xonkern.attr(name).ptr(), PyExc_RuntimeError) == 1) << name;
    // Registration accepts only names it knows; os is a real Python module and is refused all the
    // same.
    EXPECT_EQ(MessageOf<EPythonEngine>([] { RegisterPythonModule("os", [](py::module_&) {}); }),
              "unknown Python module registration os");
    // Registered while the interpreter runs: it runs at once.
    RegisterPythonModule("xontelephony", [](py::module_& module) { module.attr("registered") = true; });
    EXPECT_EQ(Run("import xontelephony\nprint(xontelephony.registered)"), "True\n");
}

TEST_F(PythonEngine, ThreadedModeGivesTheLockUpAtTheOutermostRelease) {
    TdmPython& module = dmPythonU::DataModule();
    EXPECT_FALSE(module.AcquireInterpreter());  // not threaded: nothing happens
    EXPECT_FALSE(module.ReleaseInterpreter());
    // The thread already holds the interpreter lock at this point. The first acquire therefore
    // returns false, having nothing to take, but it still counts, and the release that matches it
    // gives the lock up.
    module.SetThreadedMode(true);
    // The first stretch of work ends: the lock is given up.
    EXPECT_FALSE(module.AcquireInterpreter());
    EXPECT_TRUE(module.ReleaseInterpreter());
    // PyGILState_Check returns 1 when the calling thread holds the lock and 0 when it does not.
    EXPECT_EQ(PyGILState_Check(), 0);
    // A nested pair takes and gives it once, at the outermost pair.
    EXPECT_TRUE(module.AcquireInterpreter());
    EXPECT_FALSE(module.AcquireInterpreter());
    EXPECT_EQ(module.GetNestingCount(), 2);
    EXPECT_FALSE(module.ReleaseInterpreter());
    EXPECT_EQ(PyGILState_Check(), 1);
    EXPECT_TRUE(module.ReleaseInterpreter());
    EXPECT_EQ(PyGILState_Check(), 0);
    // A script run takes the lock and gives it back.
    EXPECT_EQ(Run("print('threaded')"), "threaded\n");
    EXPECT_EQ(PyGILState_Check(), 0);
    // The lock is taken before threaded mode ends, because afterwards acquire and release do
    // nothing. Without this step the thread would go on using Python without holding the lock.
    EXPECT_TRUE(module.AcquireInterpreter());
    module.SetThreadedMode(false);
}

TEST(PythonRuntime, ItsFolderIsFoundBelowTheProgramFolder) {
    const auto root = std::filesystem::temp_directory_path() / ("kalmor-runtime-" + std::to_string(::getpid()));
    // Builds the least that counts as a runtime: an empty os.py in lib/python3.11. The process id
    // in the root's name keeps test runs at the same time apart.
    const auto stdlib = [](const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder / "lib" / "python3.11");
        std::ofstream(folder / "lib" / "python3.11" / "os.py") << "";
    };
    stdlib(root / "own" / "Python");
    stdlib(root / "flat");
    std::filesystem::create_directories(root / "installed");
    // Here os.py lies directly in the folder, as the installed path names the library folder
    // itself.
    std::ofstream(root / "installed" / "os.py") << "";
    std::filesystem::create_directories(root / "none");
    const std::string installed = (root / "installed").string();
    struct Case {
        std::string program;
        std::string installed;
        std::string folder;
        bool local;
    };
    // A Python folder below the program folder is taken first, then the program folder itself,
    // with its closing slash dropped. If neither holds a runtime but the installed one does, local
    // is false and folder still names the Python subfolder, although that does not exist.
    const Case cases[] = {
        {(root / "own").string(), "", (root / "own" / "Python").string(), true},
        {(root / "flat").string() + "/", "", (root / "flat").string(), true},
        {(root / "none").string(), installed, (root / "none" / "Python").string(), false},
    };
    for (const Case& c : cases) {
        const TPythonRuntimeFolder found = LocatePythonRuntime(c.program, c.installed);
        EXPECT_EQ(found.folder, c.folder) << c.program;
        EXPECT_EQ(found.local, c.local) << c.program;
    }
    EXPECT_EQ(MessageOf<EPythonEngine>([&] { LocatePythonRuntime((root / "none").string(), ""); }),
              "Die Python Runtime Files konnten nicht gefunden werden.");
    std::filesystem::remove_all(root);
}

TEST(PythonRuntime, AMissingRuntimeLeavesNoEngine) {
    SetPythonRuntimeSearch("/nonexistent/kalmor", "/nonexistent/python");
    EXPECT_EQ(MessageOf<EPythonEngine>([] { dmPythonU::PythonEngine(); }), "No Python engine was created");
    // The data module can still be had without an engine and keeps the reason, while callers
    // asking for the engine get the general message.
    EXPECT_EQ(dmPythonU::DataModule().GetSetupError(), "Die Python Runtime Files konnten nicht gefunden werden.");
    // Asking a second time fails in the same way, so the first failure leaves no half-made engine
    // behind.
    EXPECT_EQ(MessageOf<EPythonEngine>([] { dmPythonU::PythonEngine(); }), "No Python engine was created");
    EXPECT_EQ(MessageOf<EPythonEngine>([] { dmPythonU::RunScript("# x", nullptr, nullptr, "", ""); }),
              "No Python engine was created");
}

TEST_F(PythonEngine, AScriptFilesFunctionIsCalledWithItsValuesAndAnswersItsTruth) {
    TKernObject* project = space_->New("Projekt");
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char folder[] = "/tmp/kalmor-hook-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/liste.py";
    std::ofstream(path) << "def DoReport2(app, root, optarg, workbook):\n"
                           "    print(root is None, optarg is None, workbook)\n"
                           "    return workbook.endswith('.xlsx')\n"
                           "Konstante = 1\n";
    // The values go to the parameters by position and null objects arrive as None. The project is
    // root, which makes the script print False for root and True for optarg.
    const std::vector<dmPythonU::TScriptValue> values{static_cast<TObject*>(nullptr), project,
                                                      static_cast<TObject*>(nullptr), std::string("/tmp/a.xlsx")};
    EXPECT_EQ(dmPythonU::CallScriptFunction(path, "DoReport2", values), std::optional<bool>(true));
    EXPECT_EQ(output, "False True /tmp/a.xlsx\n");
    // The text ends in .xls, so the function returns False. That is an answer, unlike the empty
    // optional below, which means that no function was called.
    EXPECT_EQ(dmPythonU::CallScriptFunction(path, "DoReport2", {nullptr, project, nullptr, std::string("a.xls")}),
              std::optional<bool>(false));
    EXPECT_EQ(dmPythonU::CallScriptFunction(path, "DoReport", {}), std::nullopt) << "no such function";
    EXPECT_EQ(dmPythonU::CallScriptFunction(path, "Konstante", {}), std::nullopt) << "not a function";
    // The function exists but gets none of its four arguments; Python's own error then arrives as
    // a script error and not as an empty optional.
    EXPECT_THROW(dmPythonU::CallScriptFunction(path, "DoReport2", {}), EScriptError) << "wrong arguments";
    EXPECT_THROW(dmPythonU::CallScriptFunction(std::string(folder) + "/fehlt.py", "DoReport", {}), std::exception);
    std::filesystem::remove_all(folder);
}
