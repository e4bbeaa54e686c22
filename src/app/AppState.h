#pragma once
// Program-wide facts of the running application that the start-up
// controller sets and the error handling reads.
namespace kalmor {

// Whether the start step ended successfully (false until then and in a
// start that stops early).
bool& AppStarted();
// Whether the application is being torn down: errors are no longer shown.
bool& AppDestroying();

}  // namespace kalmor
