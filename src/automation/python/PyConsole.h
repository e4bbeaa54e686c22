#pragma once
// Installs the embedded Python engine as the engine of the script editor and
// its console (app/ScriptConsole.h):
// - RunScript runs the editor's text through dmPythonU::RunScript; a Python
//   error is written to the engine's error output (the console), not raised;
// - ExecuteCommand sets currentobject, argobject (both the wrapper of the GUI
//   helper's current object), args (empty eventmember and eventtype) and
//   currentform in the main module, evaluates the text when it compiles as
//   an expression (the answer: str() of the value; None answers nothing, as
//   at Python's own prompt) and runs it as statements otherwise (no
//   answer); an error writes Python's report to the error output and
//   answers nothing;
// - Attach routes Python's output and input() to the console.
namespace kalmor {

void InstallPythonConsole();

}  // namespace kalmor
