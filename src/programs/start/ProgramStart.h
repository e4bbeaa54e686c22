#pragma once
// The program kalmor from its entry to its end: the seams and services that
// the application layer's start-up controller needs of the layers above it
// (the database manager and the upgrade lock, the default data, the Python
// engine, the automation server), the data modules, the start, the mode that
// follows it and the stop.
//
// The program runs batch mode (/BATCH, /BATCH_NOLOGIN: the command-line
// modes run, nothing is shown, an error ends the program with exit code 1),
// the automation server (/AUTOMATION or /EMBEDDING: it serves clients until
// it is told to end by SIGINT or SIGTERM), the registration runs
// (/REGSERVER, /UNREGSERVER) and otherwise the desktop (gui/shell/Desktop.h:
// the login dialog, the main window, the message loop). Without a display
// the desktop ends at once with a message naming the batch switches and
// xvfb-run, exit code 2.
//
// The configuration file is Kalmor.ini beside the program (or one folder
// up); without one, Kalmor.ini in the user's data folder (app/UserFolders.h).
//
// A database section that names a local Firebird file that does not exist
// gets a new database on first use (CreateMissingDatabase).
#include <string>
#include <vector>

namespace kalmor {

// The whole run; answers the exit code (0 success, 1 a failed start, 2 no
// display for the desktop).
int RunKalmor(const std::vector<std::string>& arguments);

// When the settings name a local Firebird database file (no "Provider", no
// server part) that does not exist: creates it under a temporary name (page
// size 8192, the schema of the business model by the mapping's schema
// generation), closes it, puts it in place under its name (mode 0600) and
// takes the upgrade lock on it, which the data update of the start then
// uses and gives back. Starts racing for the same file wait for each other
// (a lock file beside it), and the second finds the file made. Answers
// whether it made the database. Logged under "appmanager".
bool CreateMissingDatabase(std::vector<std::string>& settings);

}  // namespace kalmor
