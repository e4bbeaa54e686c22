#pragma once
// The script engine as the session reaches it (ScriptExecute runs a script
// text, ArgObject asks for the argument object of the script that runs now).
// The automation server stands below the Python engine and does not know it:
// the engine (automation/python/dmPython.h) installs itself here when its
// unit is part of the program. Without an engine ScriptExecute raises
// EScriptError "Kein Skript-Interpreter vorhanden: das Skript "ScriptExecute"
// wird nicht ausgeführt." and no script is running.
#include <functional>
#include <string>

namespace kalmor {

class TKernObject;
class TObject;

struct TSessionScriptEngine {
    // Runs the text with the argument object; a text the engine does not
    // take (no Python script) and the script's error raise.
    std::function<void(const std::string& scriptName, const std::string& text, TObject* argObject)> Run;
    // The argument object of the innermost running script; nullptr when no
    // script runs or it has none.
    std::function<TKernObject*()> RunningScriptObject;
};

void SetSessionScriptEngine(TSessionScriptEngine engine);
// Runs the text through the installed engine.
void RunSessionScript(const std::string& scriptName, const std::string& text, TObject* argObject);
// The running script's argument object (nullptr without an engine).
TKernObject* RunningSessionScriptObject();

}  // namespace kalmor
