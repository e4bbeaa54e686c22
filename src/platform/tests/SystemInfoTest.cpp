/*
 * Runs the os helpers against the real machine: the process, its environment, the temp folder and
 * child programs. Expected values are worked out separately through std::filesystem and POSIX
 * calls. The folder test steers the results by setting environment variables, which belong to the
 * whole process, and temp names built here carry the process id so that parallel runs do not
 * collide.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/DateTime.h"
#include "platform/SystemInfo.h"

using namespace kalmor;
namespace fs = std::filesystem;

TEST(SystemInfo, ProcessFacts) {
    std::string exe = os::ProgramFileName();
    EXPECT_TRUE(fs::path(exe).is_absolute());
    EXPECT_TRUE(fs::exists(exe));
    EXPECT_EQ(os::ProgramDir(), fs::path(exe).parent_path().string() + "/");
    char host[256] = {};
    // The last byte stays zero, so a host name that fills the buffer is still terminated.
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(os::ComputerName(), host);
    EXPECT_FALSE(os::LoginName().empty());
}

TEST(SystemInfo, DataFoldersFollowTheXdgRules) {
    std::string tmp = (fs::temp_directory_path() / ("kalmor-xdg-" + std::to_string(getpid()))).string();
    setenv("XDG_DATA_HOME", tmp.c_str(), 1);
    EXPECT_EQ(os::UserDataDir(), tmp);
    std::string app = os::AppDataDir();
    EXPECT_EQ(app, tmp + "/" + fs::path(os::ProgramFileName()).parent_path().filename().string());
    EXPECT_TRUE(fs::is_directory(app));
    // A relative folder does not count, so the path built from HOME is expected.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(os::UserDataDir(), "/home/someone/.local/share");
    // The first absolute entry wins; the relative one before it is passed over.
    setenv("XDG_DATA_DIRS", "relative:/opt/share:/usr/share", 1);
    EXPECT_EQ(os::CommonDataDir(), "/opt/share");
    unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(os::CommonDataDir(), "/usr/local/share");
    fs::remove_all(tmp);
}

TEST(SystemInfo, TempFilesAndFileTimes) {
    std::string file = os::CreateTempFile("XON");
    EXPECT_EQ(fs::path(file).filename().string().rfind("XON", 0), 0u);
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_NE(os::CreateTempFile("XON"), file);
    TDateTime modified = 0, created = 0;
    ASSERT_TRUE(os::FileModified(file, modified));
    ASSERT_TRUE(os::FileCreated(file, created));
    // TDateTime counts days: 1.0 / 1440 is one minute, and 1.0 / 86400 below is one second of
    // slack.
    EXPECT_LT(std::abs(modified - Now()), 1.0 / 1440);
    EXPECT_LE(created, modified + 1.0 / 86400);
    EXPECT_FALSE(os::FileModified(file + ".missing", modified));
    // A folder is refused just like a missing file.
    EXPECT_FALSE(os::FileModified(fs::path(file).parent_path().string(), modified));
    fs::remove(file);
}

TEST(SystemInfo, ProgramsRunWithoutAShell) {
    std::string marker = (fs::temp_directory_path() / ("kalmor-run-" + std::to_string(getpid()))).string();
    // A shell would run the second command; as one argument it is only text.
    EXPECT_EQ(os::RunProgram({"printf", "%s", "x; touch " + marker}), 0);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(os::RunProgram({"false"}), 1);
    EXPECT_NE(os::RunProgram({"no-such-program-kalmor"}), 0);
    EXPECT_EQ(os::RunProgram({}), -1);
    EXPECT_FALSE(os::OpenWithDesktop(""));
}

TEST(SystemInfo, DebugOutputSink) {
    std::string got;
    os::SetDebugOutputSink([&](const std::string& t) { got = t; });
    os::DebugOutput("hello");
    EXPECT_EQ(got, "hello");
}
