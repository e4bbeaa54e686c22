/*
 * Opens a fresh log file in the user's data folder and routes log events into it; every failure on
 * the way yields an empty path.
 */
#include "programs/file/FilingLog.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>

#include "foundation/xonLoggerU.h"
#include "platform/SystemInfo.h"

namespace kalmor::filing {

std::string FilingLogFile() {
    const std::string data = os::UserDataDir();
    if (data.empty()) return {};
    return (std::filesystem::path(data) / "Kalmor" / "KalmorShell.log").string();
}

std::string SetUpFilingLog() {
    const std::string file = FilingLogFile();
    if (file.empty()) return {};
    std::error_code error;
    // The error is not examined here, since a missing folder makes the open below fail.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
    auto out = std::make_shared<std::ofstream>(file, std::ios::binary | std::ios::trunc);
    if (!*out) return {};
    ::chmod(file.c_str(), 0600);
    auto lock = std::make_shared<std::mutex>();
    // The captured shared pointers keep stream and mutex alive after this function returns.
    // Flushing per event keeps written lines if the process dies.
    AddLogEventAppender("AddinLogger", [out, lock](const LogEvent& event) {
        std::lock_guard<std::mutex> hold(*lock);
        *out << event.Text;
        out->flush();
    });
    SetDebugCategories("kalmor");
    LogInfo("shell", "Logfile " + file + " created.");
    return file;
}

}  // namespace kalmor::filing
