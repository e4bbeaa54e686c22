#pragma once
// Program-wide facts of the running application that the start-up
// controller sets and the error handling reads.
#include <string>

namespace kalmor {

// Whether the start step ended successfully (false until then and in a
// start that stops early).
bool& AppStarted();
// Whether the application is being torn down: errors are no longer shown.
bool& AppDestroying();
// Whether the program runs in batch mode (/BATCH, /BATCH_NOLOGIN): no
// dialog is shown. The start-up controller sets it.
bool BatchMode();
// The name of the database section of Kalmor.ini ("Database" unless /DB
// names another), set when the start-up controller is made.
const std::string& DbSectionName();

}  // namespace kalmor
