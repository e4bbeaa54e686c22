#pragma once
// The server program as a systemd service: the unit file that INSTALL writes
// and UNINSTALL removes. The service runs the program in the foreground
// (systemd starts and stops it; SIGTERM stops it in order) and logs to the
// system log.
#include <string>

namespace kalmor {

// The unit's file name: "KalmorServer.service".
const std::string& ServiceUnitName();
// The unit file for the program at programPath (an absolute path; raises
// otherwise, and for a path with a character that the unit file would read
// otherwise: a control character, "%", "\\" or a quote).
std::string ServiceUnitText(const std::string& programPath);
// Writes the unit file into folder whole (a temporary file renamed over the
// old one), mode 0644; answers its path. Raises an error naming the file.
std::string InstallServiceUnit(const std::string& folder, const std::string& programPath);
// Removes the unit file; answers false when there was none.
bool UninstallServiceUnit(const std::string& folder);

}  // namespace kalmor
