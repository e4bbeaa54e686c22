#pragma once
// The scripting windows of the desktop (the Python script editor with its
// console, the VB script editor, the extension manager) as the code below
// the widgets and beside them reaches them: the widget layer installs their
// factory functions when the desktop starts (InstallScriptWindows of
// gui/shell/ScriptWindows.h); any program part that offers a button or a
// menu item for them calls the functions here.
//
// Each window exists at most once: Show creates it on first use and brings
// it to the front afterwards; Close closes and frees the editors (the
// shutdown does it before the Python engine is freed). Without installed
// windows (batch mode, a program without the desktop) Show raises EGuiError
// "Dieses Programm hat keine Fenster für Skripte." and Close does nothing.
// Main thread only.
#include <functional>
#include <string>

namespace kalmor {

struct TScriptWindows {
    // The Python script editor; with a name, a new tab for the file path or
    // for the script entry "<designation>".
    std::function<void(const std::string& name)> ShowPythonEditor;
    std::function<void()> ClosePythonEditor;
    std::function<void()> ShowScriptEditor;
    std::function<void()> CloseScriptEditor;
    std::function<void()> ShowExtensions;
};

// Installs the windows (an empty set takes them away again).
void SetScriptWindows(TScriptWindows windows);
bool HasScriptWindows();

void ShowPythonEditor(const std::string& name = "");

// There is no VBScript engine: a VBScript text is refused, never run.
extern const char* const kVbRestricted;
extern const char* const kVbNotSupported;
// Whether scripting runs restricted ([CloudServer] RestrictedScripting=Y).
bool ScriptingRestricted();
// The translated refusal of a VBScript text: kVbRestricted while scripting
// runs restricted, else kVbNotSupported.
std::string VbScriptRefusal();
void ShowScriptEditor();
void ShowExtensionManager();
// Closes both script editors when they exist.
void CloseScriptEditors();

}  // namespace kalmor
