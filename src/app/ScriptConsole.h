#pragma once
// The Python side of the script editor and its console, as the widget layer
// reaches it: the Python engine (src/automation) fills it when the program
// starts (InstallPythonConsole of automation/python/PyConsole.h); without it
// the editor's Execute and every console command raise EGuiError "Kein
// Skript-Interpreter vorhanden.".
//
// Errors of a run or a command are not raised: the engine writes Python's
// error report to the attached output, which the console shows.
// Main thread only.
#include <functional>
#include <optional>
#include <string>

namespace kalmor {

class TObject;

// Receives each text Python writes (standard output and error).
using TConsoleOutput = std::function<void(const std::string& text)>;
// Asked when Python reads a line (input()); answers the line without its
// line feed.
using TConsoleInput = std::function<std::string()>;

struct TScriptConsoleEngine {
    // Runs the text as a script with the GUI helper's current object and
    // the form; sourceName names the file in the error report (empty: none).
    std::function<void(const std::string& text, TObject* form, const std::string& sourceName)> RunScript;
    // Runs a console command in the engine's main module, with
    // currentobject, argobject, args and currentform set: an expression
    // answers the text of its value, statements answer nothing; names they
    // bind stay for the next commands.
    std::function<std::optional<std::string>(const std::string& command, TObject* form)> ExecuteCommand;
    // Attaches the console's output and input to the engine; empty
    // functions detach them.
    std::function<void(TConsoleOutput output, TConsoleInput input)> Attach;
};

void SetScriptConsoleEngine(TScriptConsoleEngine engine);
bool HasScriptConsoleEngine();
// The installed engine; raises EGuiError "Kein Skript-Interpreter
// vorhanden." without one.
const TScriptConsoleEngine& ScriptConsoleEngine();

}  // namespace kalmor
