#include "app/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/Exception.h"
#include "foundation/xonIniFile.h"

namespace kalmor {

namespace fs = std::filesystem;

namespace {

std::string AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

std::string HomeFolder() {
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty()) return home;
    struct passwd pw;
    struct passwd* result = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir &&
        result->pw_dir[0] == '/')
        return result->pw_dir;
    throw Exception("Der Heimordner des Benutzers ist unbekannt.");
}

// <base>/Kalmor: the base made when missing as the XDG rules ask, the
// program's folder below it for the user only.
std::string ProgramFolderBelow(const char* variable, const char* homeRelative) {
    std::string base = AbsoluteEnv(variable);
    if (base.empty()) base = (fs::path(HomeFolder()) / homeRelative).string();
    fs::path folder = fs::path(base) / ProductName();
    std::error_code ec;
    fs::create_directories(base, ec);
    if (!ec && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) ec = std::error_code(errno, std::generic_category());
    if (ec || !fs::is_directory(folder)) {
        throw Exception(Format("Der Ordner \"%s\" kann nicht angelegt werden: %s",
                               {folder.string(), ec ? ec.message() : std::string("kein Ordner")}));
    }
    return folder.string();
}

}  // namespace

std::string UserConfigFolder() { return ProgramFolderBelow("XDG_CONFIG_HOME", ".config"); }

std::string UserDataFolder() { return ProgramFolderBelow("XDG_DATA_HOME", ".local/share"); }

std::string UserRuntimeFolder() {
    std::string folder = AbsoluteEnv("XDG_RUNTIME_DIR");
    if (folder.empty())
        throw Exception("Der Laufzeitordner des Benutzers ist unbekannt (XDG_RUNTIME_DIR ist nicht gesetzt).");
    return folder;
}

}  // namespace kalmor
