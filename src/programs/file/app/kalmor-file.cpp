// kalmor-file: files one file into the running desktop program, the command
// of the file managers' entry "In Kalmor speichern".
//   kalmor-file <file>       files the file
//   kalmor-file --register   writes the file managers' entry for this program
//   kalmor-file --unregister removes it
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/SystemInfo.h"
#include "programs/file/FilingDialog.h"
#include "programs/file/FilingLog.h"
#include "programs/file/FilingTexts.h"
#include "programs/file/ShellEntry.h"

extern char** environ;

namespace {

using namespace kalmor;
using namespace kalmor::filing;

std::string OwnProgramFile() {
    std::error_code error;
    const auto own = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("kalmor-file") : own.string();
}

// Starts the desktop program beside this one, else the one on the PATH;
// without a shell, its output to nowhere.
bool StartDesktopProgram() {
    const std::string beside = os::ProgramDir() + "kalmor";
    const bool local = ::access(beside.c_str(), X_OK) == 0;
    const std::string program = local ? beside : "kalmor";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    pid_t child = 0;
    const int started = local ? ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ)
                              : ::posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Texts().setWindowsLanguage();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--register" || args[0] == "--unregister")) {
        try {
            if (args[0] == "--register")
                RegisterShellEntry(os::UserDataDir(), OwnProgramFile());
            else
                UnregisterShellEntry(os::UserDataDir());
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kalmor-file: %s\n", e.what());
            return 1;
        }
    }
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        std::fprintf(stderr, "usage: kalmor-file <file> | --register | --unregister\n");
        return 2;
    }
    QApplication application(argc, argv);
    SetUpFilingLog();
    TQtFilingUi ui;
    TFilingEnvironment environment;
    environment.StartProgram = StartDesktopProgram;
    SaveToKalmor(args[0], ui, environment);
    return 0;
}
