#pragma once
// The Python modules of the program that the engine's set-up registers
// before it makes the modules (each registration once per process).
namespace kalmor {

void RegisterProgramPythonModules();

}  // namespace kalmor
