/*
 * Runs a private Firebird server for a test, with its own root folder, port and password. The
 * OwnServer constructor prepares the root through a shell script and leaves a reason in failure_
 * if that does not work, which makes Start refuse. Start spawns the server and polls its port,
 * Kill ends and reaps it, and the two can alternate on the same root because only the destructor
 * removes it.
 */
#include "testing/persistence/FbTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

namespace kalmor::fbtest {

const char* FbTestClientProgram() { return KALMOR_FB_TESTCLIENT; }

namespace {

bool Accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// Port 0 in the bind lets the kernel choose a free port, and getsockname reads back which one. The
// result is 0 if either call fails.
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// Runs a program with arguments and extra environment; its exit code.
int Run(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, pid_t* started = nullptr) {
    std::vector<std::string> env(extraEnv);
    // The extra entries come before the inherited ones, so a lookup that takes the first match, as
    // getenv does, finds them first.
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    // With started set, 0 means only that the process was spawned; the caller must reap it.
    if (started) {
        *started = pid;
        return 0;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

OwnServer::OwnServer() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalmor-ownfb.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        failure_ = "no folder for the server's root";
        return;
    }
    root_ = pattern;
    port_ = FreePort();
    std::random_device random;
    password_ = "k'";
    for (int i = 0; i < 20; ++i) password_ += "abcdefghijkmnpqrstuvwxyz23456789"[random() % 32];
    const std::string config = "ServerMode = Super\nProviders = Engine12\nRemoteBindAddress = 127.0.0.1\n"
                               "RemoteServicePort = " + std::to_string(port_) + "\nSecurityDatabase = " + root_ +
                               "/security3.fdb";
    // The password reaches the routines through the environment, never a
    // command line.
    const int code = Run({"/bin/bash", "-c",
                          ". \"$0\" && fb_prepare_root \"$1\" \"$2\" && "
                          "fb_set_sysdba_password \"$1\" \"$KALMOR_OWN_FB_PASSWORD\" >/dev/null",
                          KALMOR_FB_ROOT_SCRIPT, root_, config},
                         {"KALMOR_OWN_FB_PASSWORD=" + password_});
    // A missing port is reported ahead of the script's exit code, since the config was then
    // written with port 0.
    if (port_ == 0) failure_ = "no free port";
    else if (code != 0) failure_ = "the server root could not be prepared (" + std::to_string(code) + ")";
}

OwnServer::~OwnServer() {
    Kill();
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
}

bool OwnServer::Start() {
    if (!failure_.empty()) return false;
    Kill();
    if (Run({"/usr/sbin/firebird"}, {"FIREBIRD=" + root_, "FIREBIRD_LOCK=" + root_ + "/lock"}, &pid_) != 0) {
        pid_ = -1;
        return false;
    }
    // 600 rounds with 50 ms pauses make about 30 seconds. After a timeout pid_ stays set, so Kill
    // can still end the process.
    for (int waited = 0; waited < 600; ++waited) {
        if (Accepts(port_)) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The process has exited and is reaped, so its pid must not be signalled later.
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void OwnServer::Kill() {
    // Without this guard, kill with -1 would signal every process the user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace kalmor::fbtest
