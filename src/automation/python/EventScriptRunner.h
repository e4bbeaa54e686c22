#pragma once
// Installs the embedded Python engine as the runner of the application
// layer's scripts (app/Scripting.h): event scripts, the stored scripts and
// the /SCRIPT mode run through dmPythonU::RunScript. A text that does not
// start with "#" is refused (automation/python/ScriptLanguage.h) before the engine
// is started.
namespace kalmor {

void InstallPythonScriptRunner();

}  // namespace kalmor
