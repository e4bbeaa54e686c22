/*
 * Answers questions about the process and its machine from /proc, the environment, the password
 * database and statx, and starts other programs directly with an argument vector. The folder
 * functions build on each other: the program's path gives the name of its folder, which is joined
 * to a data root and created on demand. Failures come back as empty strings, false or -1, while a
 * temporary file that cannot be created raises. The debug sink is shared between threads, so its
 * mutex guards both setting and reading it.
 */
#include "platform/SystemInfo.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "platform/DateCalc.h"
#include "platform/HomeFolder.h"

extern char** environ;

namespace kalmor::os {

namespace {
namespace fs = std::filesystem;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string ProgramFolderName() {
    fs::path dir = fs::path(ProgramFileName()).parent_path();
    return dir.filename().string();
}

// Success is judged by whether the folder exists afterwards, not by the error of
// create_directories, so a folder that is already there counts. With the base /srv/data and the
// program /opt/tool/run the result is /srv/data/tool.
std::string DataSubDir(const std::string& base) {
    if (base.empty()) return {};
    fs::path dir = fs::path(base) / ProgramFolderName();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) return {};
    return dir.string();
}

// Written from any thread that logs.
struct DebugSink {
    std::mutex mutex;
    std::function<void(const std::string&)> sink;
};
constinit ProcessValue<DebugSink> debugSink{"os.DebugOutputSink", [](DebugSink& d) {
    std::lock_guard<std::mutex> lock(d.mutex);
    d.sink = nullptr;
}};

bool StatTime(const std::string& path, bool birth, TDateTime& result) {
    struct statx stx;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_MTIME | STATX_BTIME | STATX_CTIME | STATX_TYPE, &stx) != 0)
        return false;
    if (!S_ISREG(stx.stx_mode)) return false;
    int64_t secs = stx.stx_mtime.tv_sec;
    // Not every file system keeps a birth time; statx then leaves STATX_BTIME out of the returned
    // mask and the status change time stands in.
    if (birth) secs = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : stx.stx_ctime.tv_sec;
    result = UnixToLocalDateTime(secs);
    return true;
}
}  // namespace

std::string ProgramFileName() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string ProgramDir() {
    std::string file = ProgramFileName();
    if (file.empty()) return {};
    return fs::path(file).parent_path().string() + "/";
}

std::string ComputerName() {
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

std::string LoginName() {
    struct passwd pw;
    struct passwd* result = nullptr;
    std::vector<char> buf(16384);
    // pw_name points into buf, so the name must be copied into the returned string before buf is
    // destroyed.
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_name)
        return result->pw_name;
    return Env("USER");
}

std::string UserDataDir() {
    std::string xdg = Env("XDG_DATA_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg;
    std::string home = HomeDir();
    if (home.empty()) return {};
    return (fs::path(home) / ".local" / "share").string();
}

std::string CommonDataDir() {
    std::string dirs = Env("XDG_DATA_DIRS");
    size_t start = 0;
    // Empty and relative entries are skipped: "share:/opt/share" gives /opt/share. With an empty
    // variable the loop runs once, finds nothing and falls through to the default.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/') return dir;
        start = end + 1;
    }
    return "/usr/local/share";
}

std::string AppDataDir() { return DataSubDir(UserDataDir()); }
std::string CommonAppDataDir() { return DataSubDir(CommonDataDir()); }

std::string CreateTempFile(const std::string& prefix) {
    std::string dir = Env("TMPDIR");
    if (dir.empty()) dir = "/tmp";
    std::string pattern = (fs::path(dir) / (prefix + "XXXXXX")).string();
    // mkstemp overwrites the six X in place, so it needs a writable, terminated copy of the
    // pattern.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0) throw Exception(std::string("Cannot create a temporary file: ") + std::strerror(errno));
    close(fd);
    return buf.data();
}

bool FileModified(const std::string& path, TDateTime& result) { return StatTime(path, false, result); }
bool FileCreated(const std::string& path, TDateTime& result) { return StatTime(path, true, result); }

int RunProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait while the child still runs; giving up then would lose its
    // exit code and leave it unreaped.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (!WIFEXITED(status)) return -1;
    // posix_spawnp reports a missing program through exit code 127.
    return WEXITSTATUS(status);
}

bool OpenWithDesktop(const std::string& target) {
    if (target.empty()) return false;
    return RunProgram({"xdg-open", target}) == 0;
}

void DebugOutput(const std::string& text) {
    std::function<void(const std::string&)> sink;
    {
        // The sink is copied under the lock but called after its release, so a sink that itself
        // writes debug output does not deadlock on the mutex.
        std::lock_guard<std::mutex> lock(debugSink->mutex);
        sink = debugSink->sink;
    }
    if (sink) {
        sink(text);
        return;
    }
    syslog(LOG_USER | LOG_DEBUG, "%s", text.c_str());
}

bool DebugOutputOpen() {
    {
        std::lock_guard<std::mutex> lock(debugSink->mutex);
        if (debugSink->sink) return true;
    }
    // setlogmask(0) reads the current mask without changing it.
    return (setlogmask(0) & LOG_MASK(LOG_DEBUG)) != 0 && access(_PATH_LOG, W_OK) == 0;
}

void SetDebugOutputSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(debugSink->mutex);
    debugSink->sink = std::move(sink);
}

}  // namespace kalmor::os
