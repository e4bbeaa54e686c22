#pragma once
// Installs the desktop's scripting windows as the program reaches them
// (app/ScriptWindows.h): the Python script editor (gui/shell/PythonEditor.h),
// the VB script editor (gui/shell/ScriptEditor.h) and the extension manager
// (gui/shell/ExtensionsWindow.h). RemoveScriptWindows closes the editors and
// takes the windows away again.
namespace kalmor {

void InstallScriptWindows();
void RemoveScriptWindows();

}  // namespace kalmor
