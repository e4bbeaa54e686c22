#include "app/ScriptWindows.h"

#include "app/ScriptConsole.h"

#include <utility>

#include "base/ProcessValue.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"

namespace kalmor {

namespace {

constinit ProcessValue<TScriptWindows> windows{"app.ScriptWindows"};
constinit ProcessValue<TScriptConsoleEngine> consoleEngine{"app.ScriptConsoleEngine"};

[[noreturn]] void NoWindows() { throw EGuiError(Translate("Dieses Programm hat keine Fenster für Skripte.")); }

}  // namespace

void SetScriptWindows(TScriptWindows value) { *windows = std::move(value); }

bool HasScriptWindows() { return static_cast<bool>(windows->ShowPythonEditor); }

void ShowPythonEditor(const std::string& name) {
    if (!windows->ShowPythonEditor) NoWindows();
    windows->ShowPythonEditor(name);
}

void ShowScriptEditor() {
    if (!windows->ShowScriptEditor) NoWindows();
    windows->ShowScriptEditor();
}

void ShowExtensionManager() {
    if (!windows->ShowExtensions) NoWindows();
    windows->ShowExtensions();
}

void CloseScriptEditors() {
    // Copies: closing may take the windows away.
    const TScriptWindows current = *windows;
    if (current.CloseScriptEditor) current.CloseScriptEditor();
    if (current.ClosePythonEditor) current.ClosePythonEditor();
}

void SetScriptConsoleEngine(TScriptConsoleEngine engine) { *consoleEngine = std::move(engine); }

bool HasScriptConsoleEngine() { return static_cast<bool>(consoleEngine->ExecuteCommand); }

const TScriptConsoleEngine& ScriptConsoleEngine() {
    if (!HasScriptConsoleEngine()) throw EGuiError(Translate("Kein Skript-Interpreter vorhanden."));
    return *consoleEngine;
}

}  // namespace kalmor
