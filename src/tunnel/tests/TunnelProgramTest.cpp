// The program itself: started from a folder of its own, as the server
// program starts it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "testing/foundation/TestDir.h"

// POSIX leaves the declaration of environ to the program that uses it, so no header is relied on
// for it.
extern char** environ;

namespace {
namespace fs = std::filesystem;
using kalmor::test::TestDir;

// What the program writes to its standard output within the time limit.
std::string OutputWithin(int fd, const std::string& awaited, std::chrono::milliseconds limit) {
    std::string output;
    auto end = std::chrono::steady_clock::now() + limit;
    // The loop ends at the awaited text, at the time limit or at the end of the stream. What was
    // read until then is returned in each case, so a failed comparison shows the partial output.
    while (output.find(awaited) == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // Waiting in steps of 100 ms brings the loop back to its time limit even when the program
        // stays silent. An interrupted poll is simply tried again.
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        // Zero means that no writer is left, so the program has ended and nothing more can come.
        if (n <= 0) break;
        output.append(buffer, static_cast<size_t>(n));
    }
    return output;
}
}  // namespace

TEST(TunnelProgram, ReadsTheIniBesideItAndLogsToTheDataFolderOfAllUsers) {
    TestDir dir;
    fs::create_directories(dir.File("bin"));
    // The program looks for its ini in its own folder, so a copy is started from the test folder
    // and not the built file in place.
    fs::copy_file(KALMOR_TUNNEL_PROGRAM, dir.File("bin/KalmorTunnel"));
    // Without "SSH Remoteport" a check logs only its first line, without any network.
    dir.Write("bin/Kalmor.ini", "[WEBSERVER1]\nSSH Remotehost=ssh.example.org\n");
    fs::create_directories(dir.File("share/bin"));
    // This line must be gone after the start, which shows that the log is begun anew and not
    // appended to.
    dir.Write("share/bin/KalmorTunnel.log", "a line of the last run\n");

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> env;
    // An inherited XDG_DATA_DIRS is left out, because with two entries of one name it would be
    // open which of them counts.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_DATA_DIRS=", 0) != 0) env.emplace_back(*e);
    env.push_back("XDG_DATA_DIRS=" + dir.File("share"));
    // The pointers are taken after env has its last entry, since a growing vector moves its
    // strings.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = dir.File("bin/KalmorTunnel");
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // As long as this process holds a write end, read would never report the end of the stream,
    // even after the program has died.
    close(pipeFds[1]);
    ASSERT_EQ(rc, 0);

    std::string output = OutputWithin(pipeFds[0], "TSSHTunnel.Connect\n", std::chrono::seconds(20));
    kill(pid, SIGTERM);  // the program has no end of its own
    int status = 0;
    // Once the program has been reaped, its log file no longer changes and can be read.
    waitpid(pid, &status, 0);
    close(pipeFds[0]);
    EXPECT_EQ(output, "TSSHTunnel.Connect\n");
    std::string log = TestDir::Read(dir.File("share/bin/KalmorTunnel.log"));
    EXPECT_EQ(log.find("last run"), std::string::npos);
    EXPECT_NE(log.find(" TSSHTunnel.Connect\n"), std::string::npos) << log;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}
