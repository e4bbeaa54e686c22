#pragma once
// The server program as a systemd service: the unit file that INSTALL writes
// and UNINSTALL removes (docs/ServerService.md). The service runs the
// program in the foreground (systemd starts and stops it; SIGTERM stops it
// in order) and logs to the system log under the service's name.
#include <string>

namespace kalmor {

// The service's name unless INSTALL names another: "KalmorService".
const std::string& DefaultServiceName();
// The unit's file name: the service name and ".service". Raises for a name
// that is no unit name here (empty, starting with "-", a character other
// than letters, digits, "_", "." and "-").
std::string ServiceUnitFileName(const std::string& serviceName);
// What the service does, the unit's description: "Stellt Webserver- und
// XML-Dienste für Kalmor Server Software zur Verfügung".
const std::string& ServiceDescription();
// The unit file of the service serviceName for the program at programPath;
// its description is ServiceDescription(), its first line a comment with the
// display name (the service name when that is empty). A service of another name than the default passes
// its name to the program as its first argument. Raises for a program path
// that is not absolute or holds a character that the unit file would read
// otherwise (a control character, "%", "\\", "$" or a quote), and for a
// display name with a line break or "%".
std::string ServiceUnitText(const std::string& programPath, const std::string& serviceName,
                            const std::string& displayName);
// Writes the unit file into folder whole (a temporary file renamed over the
// old one), mode 0644; answers its path. Raises an error naming the file.
std::string InstallServiceUnit(const std::string& folder, const std::string& programPath,
                               const std::string& serviceName, const std::string& displayName);
// Removes the unit file; answers false when there was none.
bool UninstallServiceUnit(const std::string& folder, const std::string& serviceName);

}  // namespace kalmor
