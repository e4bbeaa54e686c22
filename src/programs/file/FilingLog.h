#pragma once
// The log of kalmor-file: KalmorShell.log in the user's Kalmor data folder
// ($XDG_DATA_HOME/Kalmor, else ~/.local/share/Kalmor; made when missing),
// made anew at every start, every level from debug up. A log that cannot be
// set up is left out: kalmor-file then runs without one.
#include <string>

namespace kalmor::filing {

// The log file's path; empty when there is no data folder.
std::string FilingLogFile();
// Sets the log up; answers the file, empty when it could not be set up.
std::string SetUpFilingLog();

}  // namespace kalmor::filing
