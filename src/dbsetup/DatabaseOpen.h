#pragma once
// The program's database from the settings of a database section, as every
// start opens it (the desktop program's start-up and the server's
// activation): the program's connection, whose dialect becomes the
// program's, and the version check on a connection of its own.
#include <memory>
#include <string>
#include <vector>

namespace kalmor {

class IKernDatabaseNameHolder;

// Creates and opens the program's connection (DBManager::CreateConnection),
// names its database in names (may be null) and gives its dialect to
// SqlHelper; the answer keeps the connection open while it lives and gives
// it back when it goes. Raises when the database cannot be opened (nothing
// is then left open).
std::shared_ptr<void> OpenSettingsDatabase(std::vector<std::string>& settings, IKernDatabaseNameHolder* names);

// Opens a connection of its own (closed again before the answer) and
// compares the database's version with the program's
// (DBManager::CheckDBVersion); dbVersion receives the database's version.
bool CheckSettingsDbVersion(const std::vector<std::string>& settings, std::string& dbVersion);

}  // namespace kalmor
