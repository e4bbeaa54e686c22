/*
 * Holds two process-wide sets of functions, one for the scripting windows and one for the console
 * engine, and forwards calls to them. Showing a window whose slot is empty raises a translated
 * EGuiError, while closing skips empty slots. The refusal of a VBScript text is chosen here from
 * an ini setting that is read on each call.
 */
#include "app/ScriptWindows.h"

#include "app/ScriptConsole.h"

#include <utility>

#include "base/ProcessValue.h"
#include "foundation/TranslationManager.h"
#include "app/dbmMultilizerU.h"
#include "foundation/xonErrors.h"
#include "foundation/xonIniFile.h"

namespace kalmor {

namespace {

constinit ProcessValue<TScriptWindows> windows{"app.ScriptWindows"};
constinit ProcessValue<TScriptConsoleEngine> consoleEngine{"app.ScriptConsoleEngine"};

[[noreturn]] void NoWindows() { throw EGuiError(Translate("Dieses Programm hat keine Fenster für Skripte.")); }

}  // namespace

const char* const kVbRestricted = "Execution of VB is not allowed by scripting restrictions.";
const char* const kVbNotSupported =
    "VBScript wird nicht unterstützt: dieses Programm hat keinen VBScript-Interpreter, das Skript wurde nicht "
    "ausgeführt.";

// Only an exact "Y" restricts; without the entry the default "N" applies.
bool ScriptingRestricted() { return ReadIniString("CloudServer", "RestrictedScripting", "N") == "Y"; }

std::string VbScriptRefusal() { return MultilizerTranslate(ScriptingRestricted() ? kVbRestricted : kVbNotSupported); }

void SetScriptWindows(TScriptWindows value) { *windows = std::move(value); }

// The Python editor's slot stands for the whole set here, whereas each Show function tests its own
// slot.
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

// The reference points into the shared value, so a later SetScriptConsoleEngine changes what a
// kept reference sees.
const TScriptConsoleEngine& ScriptConsoleEngine() {
    if (!HasScriptConsoleEngine()) throw EGuiError(Translate("Kein Skript-Interpreter vorhanden."));
    return *consoleEngine;
}

}  // namespace kalmor
