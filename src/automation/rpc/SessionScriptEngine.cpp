/*
 * Keeps one process-wide pair of script callbacks and forwards to them, so that callers can start
 * a script or ask for the running script's object without knowing the interpreter.
 */
#include "automation/rpc/SessionScriptEngine.h"

#include <utility>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "foundation/xonErrors.h"

namespace kalmor {

namespace {

// Installed once by the engine's unit when the program starts: a fact of the program.
constinit ProcessValue<TSessionScriptEngine> engine{"automation.SessionScriptEngine", kKeptOnReset};

}  // namespace

void SetSessionScriptEngine(TSessionScriptEngine installed) { *engine = std::move(installed); }

void RunSessionScript(const std::string& scriptName, const std::string& text, TObject* argObject) {
    // Calling an empty std::function would raise std::bad_function_call; testing it first gives
    // the caller an EScriptError that names the script.
    if (!engine->Run) {
        EScriptError error;
        error.SetMessage(Format("Kein Skript-Interpreter vorhanden: das Skript \"%s\" wird nicht ausgeführt.",
                                {scriptName}));
        throw error;
    }
    engine->Run(scriptName, text, argObject);
}

TKernObject* RunningSessionScriptObject() { return engine->RunningScriptObject ? engine->RunningScriptObject() : nullptr; }

}  // namespace kalmor
