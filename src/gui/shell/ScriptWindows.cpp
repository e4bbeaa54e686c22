/*
 * Fills the table of callbacks through which the program opens and closes its scripting windows,
 * and on removal closes the editors, frees the extension window and sets an empty table.
 */
#include "gui/shell/ScriptWindows.h"

#include "app/ScriptWindows.h"
#include "gui/shell/ExtensionsWindow.h"
#include "gui/shell/PythonEditor.h"
#include "gui/shell/ScriptEditor.h"

namespace kalmor {

void InstallScriptWindows() {
    TScriptWindows windows;
    windows.ShowPythonEditor = [](const std::string& name) { ShowPythonEditorWindow(name); };
    windows.ClosePythonEditor = &ClosePythonEditorWindow;
    // The lambda drops the window reference that ShowScriptEditorWindow returns.
    windows.ShowScriptEditor = [] { ShowScriptEditorWindow(); };
    windows.CloseScriptEditor = &CloseScriptEditorWindow;
    windows.ShowExtensions = [] { ShowExtensionsWindow(); };
    SetScriptWindows(std::move(windows));
}

void RemoveScriptWindows() {
    CloseScriptEditors();
    FreeExtensionsWindow();
    SetScriptWindows({});
}

}  // namespace kalmor
