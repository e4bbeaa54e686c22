/*
 * Finds the user's home and configuration folders, asking the environment first and the password
 * database only for a missing home.
 */
#include "platform/HomeFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace kalmor::os {

std::string HomeDir() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    struct passwd pw;
    struct passwd* result = nullptr;
    std::vector<char> buf(16384);
    // getpwuid_r also returns 0 when the user has no entry and then leaves result null, so both
    // are tested.
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return {};
}

std::string UserConfigDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    std::string home = HomeDir();
    if (home.empty()) return {};
    return (std::filesystem::path(home) / ".config").string();
}

}  // namespace kalmor::os
