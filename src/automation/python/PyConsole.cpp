/*
 * Serves the script console with three functions: one runs a whole editor text, one answers a
 * single typed command, and one connects the console's output and input to the engine.
 * InstallPythonConsole only hands over their addresses; each function asks for the engine when it
 * is called. Errors end as text: a Python error caught during a command goes through
 * ReportPendingError and Python's own traceback printer, other messages through WriteError. The
 * engine's output listener, set by AttachConsole and used by WriteError, is the state they share.
 */
#include "automation/python/PyConsole.h"

#include <pybind11/pybind11.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "app/ScriptConsole.h"
#include "automation/python/PyAdapter.h"
#include "automation/python/PyXonForms.h"
#include "automation/python/dmPython.h"
#include "foundation/AbstractGui.h"
#include "foundation/xonErrors.h"

namespace py = pybind11;

namespace kalmor {

namespace {

// Text goes out as whole lines: "boom" becomes "boom\n" for the listener, while a text that
// already ends in a line break is passed unchanged. Without an engine or a listener the message
// falls back to the process's stderr, so it is not lost before a console is attached.
void WriteError(const std::string& text) {
    if (text.empty()) return;
    TPythonEngine* engine = dmPythonU::DataModuleExists() ? dmPythonU::DataModule().GetEngine() : nullptr;
    if (engine && engine->GetOutputListener()) {
        engine->GetOutputListener()(text.back() == '\n' ? text : text + "\n", true);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Python's report of the pending error, written to sys.stderr (the
// console); a SystemExit is reported, never acted on.
void ReportPendingError() {
    const auto [type, value, traceback] = PyAdapter::TakePendingError();
    if (!type) return;
    try {
        // The traceback module is called instead of PyErr_Print, because PyErr_Print ends the
        // process when the error is a SystemExit. Missing value or traceback become None, which
        // print_exception accepts.
        py::module_::import("traceback")
            .attr("print_exception")(type, value ? value : py::none(), traceback ? traceback : py::none());
    } catch (py::error_already_set&) {
        // Printing the report failed itself, for instance because sys.stderr was replaced by
        // something unusable. That second error is dropped and the type name of the first one,
        // such as "ValueError", is written without going through Python.
        PyErr_Clear();
        WriteError(reinterpret_cast<PyTypeObject*>(type.ptr())->tp_name);
    }
}

void RunConsoleScript(const std::string& text, TObject* form, const std::string& sourceName) {
    try {
        dmPythonU::RunScript(text, nullptr, form, "", "", sourceName);
    } catch (const EScriptError& error) {
        // A script error without a traceback still has its message, which is written in its place.
        // Exceptions of other types pass on to the caller.
        WriteError(error.GetTraceback().empty() ? std::string(error.what()) : error.GetTraceback());
    }
}

std::optional<std::string> ExecuteConsoleCommand(const std::string& command, TObject* form) {
    TPythonEngine& engine = dmPythonU::PythonEngine();
    // Declared outside the try block, so it outlives the Python objects made inside and is still
    // in force while the handlers report an error.
    TInterpreterScope scope(dmPythonU::DataModule());
    std::optional<std::string> result;
    try {
        py::module_ main = engine.MainModule();
        py::object current = PyAdapterFactory().GetAdapter(GetGuiHelper()->GetCurrentObject());
        py::object args = dmPythonU::MakeScriptArgs("", "");
        py::object currentForm = PyForms::WrapForm(form, false);
        dmPythonU::SetScriptGlobals(main, current, current, args, currentForm);
        py::dict globals = main.attr("__dict__");
        // The text is first compiled as an expression: "1 + 1" compiles and answers "2", while "x
        // = 1" gives a syntax error and goes on to the statement branch below. The main module's
        // dictionary serves as globals and locals alike, so a name assigned by one command is
        // there for the next.
        auto expression = py::reinterpret_steal<py::object>(Py_CompileString(command.c_str(), "<console>", Py_eval_input));
        if (expression) {
            auto value = py::reinterpret_steal<py::object>(PyEval_EvalCode(expression.ptr(), globals.ptr(), globals.ptr()));
            // An expression that compiled but failed while running is reported at once. Falling
            // through to the statement branch would run its side effects a second time.
            if (!value) throw py::error_already_set();
            if (!value.is_none()) result = py::cast<std::string>(py::str(value));
            return result;
        }
        // The syntax error of the first attempt must be gone before Python is called again. A text
        // that is wrong in both forms, such as "1 +", is reported with the error of the second
        // compilation.
        PyErr_Clear();
        auto statements = py::reinterpret_steal<py::object>(Py_CompileString(command.c_str(), "<console>", Py_file_input));
        if (!statements) throw py::error_already_set();
        auto done = py::reinterpret_steal<py::object>(PyEval_EvalCode(statements.ptr(), globals.ptr(), globals.ptr()));
        if (!done) throw py::error_already_set();
    } catch (py::error_already_set& error) {
        // The exception object holds the error, so it is put back as Python's pending error, where
        // ReportPendingError picks it up. This handler must stand before the one for
        // std::exception, from which error_already_set derives.
        error.restore();
        ReportPendingError();
    } catch (const std::exception& error) {
        WriteError(error.what());
    }
    return std::nullopt;
}

void AttachConsole(TConsoleOutput output, TConsoleInput input) {
    TPythonEngine& engine = dmPythonU::PythonEngine();
    // An empty output clears the listener instead of being wrapped. A lambda around an empty
    // function would count as a listener in WriteError, and the message would not reach stderr.
    if (output)
        engine.SetOutputListener([output = std::move(output)](const std::string& text, bool) { output(text); });
    else
        engine.SetOutputListener({});
    engine.SetInputListener(std::move(input));
}

}  // namespace

void InstallPythonConsole() { SetScriptConsoleEngine({&RunConsoleScript, &ExecuteConsoleCommand, &AttachConsole}); }

}  // namespace kalmor
