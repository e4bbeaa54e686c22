#pragma once
// Runs the program kalmor as a process of its own in a home folder of the
// test: the user's data, configuration and runtime folders below it, a
// Kalmor.ini in the data folder (the program's rule when none stands beside
// it) naming the database, and a log file with the start-up's debug lines.
//
// Databases: a new file is made by the program itself at its first start
// (seconds); the tests that need a filled database copy one that a first
// start made once per build (kept beside the test program, named after the
// program's time stamp, so that a rebuilt program makes it anew).
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kalmor::test {

inline std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

struct TRun {
    int Code = -1;
    std::string Output;  // standard output and error
    std::string Log;
};

// Starts program with the arguments, the environment of this process
// changed by env (an empty value removes a variable), input on standard
// input, standard output and error into outputFile, in the working folder
// (this process's when empty); answers its pid.
inline pid_t SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env, const std::string& input,
                          const std::string& outputFile, const std::string& workingFolder = "") {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : env) {
        if (value.empty())
            all.erase(name);
        else
            all[name] = value;
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : all) envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText{program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string inputFile = outputFile + ".in";
    WriteText(inputFile, input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
    return child;
}

// The exit code of a waitpid status; 128 + the signal for a killed process.
inline int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Runs program as SpawnProcess starts it and waits for its end; whileRunning
// (if any) gets the process id once it started.
inline TRun RunProcess(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& input,
                       const std::string& outputFile, const std::function<void(pid_t)>& whileRunning = {},
                       const std::string& workingFolder = "") {
    const pid_t child = SpawnProcess(program, args, env, input, outputFile, workingFolder);
    if (whileRunning) whileRunning(child);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    TRun run;
    run.Code = ExitCode(status);
    run.Output = ReadText(outputFile);
    return run;
}

// A home folder with the user's folders and a Kalmor.ini naming the database
// file "Kalmor.fdb" of the data folder (made when missing).
class TProgramHome {
public:
    TProgramHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kalmor-program.XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        for (const char* folder : {"/data/Kalmor", "/config", "/runtime"}) std::filesystem::create_directories(path_ + folder);
        std::filesystem::permissions(path_ + "/runtime", std::filesystem::perms::owner_all);
        WriteIni("");
    }
    ~TProgramHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TProgramHome(const TProgramHome&) = delete;
    TProgramHome& operator=(const TProgramHome&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::string DataFolder() const { return path_ + "/data/Kalmor"; }
    std::string Database() const { return DataFolder() + "/Kalmor.fdb"; }
    std::string LogFile() const { return path_ + "/kalmor.log"; }

    // The ini with the database section, the log and further sections.
    void WriteIni(const std::string& moreSections) const {
        WriteText(DataFolder() + "/Kalmor.ini",
                  "[Database]\nServerName=" + Database() + "\nUser Name=SYSDBA\n\n[Log]\nLogFileName=" + LogFile() +
                      "\nDebugCategories=kalmor.AppManager,kalmor.dbmqor\n\n" + moreSections);
    }

    std::map<std::string, std::string> Environment() const {
        return {{"HOME", path_},
                {"XDG_DATA_HOME", path_ + "/data"},
                {"XDG_CONFIG_HOME", path_ + "/config"},
                {"XDG_RUNTIME_DIR", path_ + "/runtime"},
                {"KALMOR_PASSWORD", ""},
                {"KALMOR_NEW_PASSWORD", ""}};
    }

    // One run of the program (or of another program, such as the start
    // script) with a fresh log, in the working folder when one is given.
    TRun Run(const std::vector<std::string>& args, const std::string& input = "",
             const std::map<std::string, std::string>& env = {}, const std::string& program = KALMOR_PROGRAM_FILE,
             const std::function<void(pid_t)>& whileRunning = {}, const std::string& workingFolder = "") const {
        std::filesystem::remove(LogFile());
        std::map<std::string, std::string> all = Environment();
        for (const auto& [name, value] : env) all[name] = value;
        TRun run = RunProcess(program, args, all, input, File("output.txt"), whileRunning, workingFolder);
        run.Log = ReadText(LogFile());
        return run;
    }

    // Starts the program as Run does and kills it (SIGKILL) once its log
    // holds the marker and then the delay has passed; answers whether it was
    // killed so (false: it ended before, or the marker did not come within
    // two minutes).
    bool RunUntilKilled(const std::vector<std::string>& args, const std::string& marker,
                        std::chrono::milliseconds delay) const {
        std::filesystem::remove(LogFile());
        const pid_t child = SpawnProcess(KALMOR_PROGRAM_FILE, args, Environment(), "", File("output.txt"));
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        int status = 0;
        bool seen = false;
        while (std::chrono::steady_clock::now() < until) {
            if (::waitpid(child, &status, WNOHANG) == child) return false;
            if (ReadText(LogFile()).find(marker) != std::string::npos) {
                seen = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (seen) std::this_thread::sleep_for(delay);
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return seen && ExitCode(status) == 128 + SIGKILL;
    }

private:
    std::string path_;
};

// A database that a first start of the program made and filled, copied into
// the home (see above).
inline void CopyFilledDatabase(const TProgramHome& home) {
    namespace fs = std::filesystem;
    const fs::path program = KALMOR_PROGRAM_FILE;
    const auto stamp = fs::last_write_time(program).time_since_epoch().count();
    const fs::path folder = fs::path(KALMOR_TEST_FOLDER);
    const fs::path cache = folder / ("kalmor-filled-" + std::to_string(stamp) + ".fdb");
    const int fd = ::open((folder / "kalmor-filled.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (fd >= 0) ::flock(fd, LOCK_EX);
    if (!fs::exists(cache)) {
        TProgramHome maker;
        const TRun run = maker.Run({"/BATCH_NOLOGIN"});
        if (run.Code != 0 || !fs::exists(maker.Database())) {
            if (fd >= 0) ::close(fd);
            throw std::runtime_error("the first start did not make the database: " + run.Output + run.Log);
        }
        const fs::path part = cache.string() + "." + std::to_string(::getpid());
        fs::copy_file(maker.Database(), part);
        fs::rename(part, cache);
        for (const auto& other : fs::directory_iterator(folder)) {
            const std::string name = other.path().filename().string();
            std::error_code ignored;
            if (name.rfind("kalmor-filled-", 0) == 0 && other.path() != cache) fs::remove(other.path(), ignored);
        }
    }
    if (fd >= 0) ::close(fd);
    fs::copy_file(cache, home.Database(), fs::copy_options::overwrite_existing);
}

// The lines of the text that contain one of the markers, in their order.
inline std::vector<std::string> LinesWith(const std::string& text, const std::vector<std::string>& markers) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        for (const std::string& marker : markers)
            if (line.find(marker) != std::string::npos) found.push_back(marker);
    return found;
}

}  // namespace kalmor::test
