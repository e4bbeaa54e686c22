#pragma once
// One reset point for every process-wide registry, switch and counter, so that
// tests run in any order. A module that keeps process-wide state registers a
// reset routine once (usually from a static initialiser or on first use).
#include <functional>
#include <string>

namespace kalmor {

// Registers a routine that puts a piece of process-wide state back to its
// start value. Registering under a name that exists replaces the routine.
void RegisterProcessReset(const std::string& name, std::function<void()> reset);
// Runs every registered routine, in registration order.
void ResetProcessState();

}  // namespace kalmor
