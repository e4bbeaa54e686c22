/*
 * Resolves the folders in which the program keeps what belongs to one user. The configuration and
 * data folders share one helper that creates them on demand, so a path it returns names an
 * existing directory; the runtime folder is only looked up in the environment.
 */
#include "app/UserFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/Exception.h"
#include "foundation/xonIniFile.h"
#include "platform/HomeFolder.h"
#include "platform/SystemInfo.h"

namespace kalmor {

namespace fs = std::filesystem;

namespace {

// <base>/Kalmor: the base (one of the user's folders) made when missing as
// the XDG rules ask, the program's folder below it for the user only.
std::string ProgramFolderBelow(const std::string& base) {
    if (base.empty()) throw Exception("Der Heimordner des Benutzers ist unbekannt.");
    fs::path folder = fs::path(base) / ProductName();
    std::error_code ec;
    fs::create_directories(base, ec);
    // Mode 0700 is asked for at this last level only. EEXIST is accepted because an earlier run or
    // another process may have made the folder; the directory test below then rejects a plain file
    // of that name.
    if (!ec && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) ec = std::error_code(errno, std::generic_category());
    if (ec || !fs::is_directory(folder)) {
        throw Exception(Format("Der Ordner \"%s\" kann nicht angelegt werden: %s",
                               {folder.string(), ec ? ec.message() : std::string("kein Ordner")}));
    }
    return folder.string();
}

}  // namespace

std::string UserConfigFolder() { return ProgramFolderBelow(os::UserConfigDir()); }

std::string UserDataFolder() { return ProgramFolderBelow(os::UserDataDir()); }

std::string UserRuntimeFolder() {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (folder == nullptr || folder[0] != '/')
        throw Exception("Der Laufzeitordner des Benutzers ist unbekannt (XDG_RUNTIME_DIR ist nicht gesetzt).");
    return folder;
}

}  // namespace kalmor
