/*
 * Checks the systemd unit for the server: the text ServiceUnitText builds, the arguments it
 * refuses, and the file that InstallServiceUnit writes and UninstallServiceUnit removes. The text
 * tests need no disk. The install test then compares the file with ServiceUnitText for the same
 * arguments, so the content rules are checked in one place and hold for the installed file too.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "base/Exception.h"
#include "server/ServiceUnit.h"
#include "testing/base/Messages.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;
using namespace kalmor::test;

TEST(ServiceUnit, RunsTheProgramInTheForegroundStoppedBySigterm) {
    struct Case {
        const char* name;
        const char* exec;
    };
    // A service of another name is told its name, as its first argument.
    for (const Case& c : {Case{"KalmorService", "ExecStart=\"/opt/kalmor/bin/KalmorServer\"\n"},
                          Case{"KalmorTest", "ExecStart=\"/opt/kalmor/bin/KalmorServer\" KalmorTest\n"}}) {
        SCOPED_TRACE(c.name);
        // The display name goes in last and must come back as the comment on the first line; rfind
        // with position 0 only matches at the very start.
        const std::string text = ServiceUnitText("/opt/kalmor/bin/KalmorServer", c.name, "Kalmor Server");
        EXPECT_EQ(text.rfind("# Kalmor Server\n", 0), 0u) << text;
        // The closing newline is part of each searched line. For KalmorService it proves that no
        // argument follows the program, since "KalmorServer\" KalmorTest" would not match.
        for (const char* line : {c.exec,
                                 "Description=Stellt Webserver- und XML-Dienste für Kalmor Server Software zur "
                                 "Verfügung\n",
                                 "Type=simple\n",
                                 "WorkingDirectory=\"/opt/kalmor/bin\"\n", "KillSignal=SIGTERM\n",
                                 "WantedBy=multi-user.target\n"})
            EXPECT_NE(text.find(line), std::string::npos) << line;
        EXPECT_NE(text.find(std::string("SyslogIdentifier=") + c.name + "\n"), std::string::npos);
    }
}

TEST(ServiceUnit, RefusesWhatTheUnitFileWouldReadOtherwise) {
    struct Case {
        const char* path;
        const char* name;
        const char* display;
    };
    // A relative or empty path fails, and so do characters that systemd or the file format would
    // interpret: % starts a specifier, $ a variable, and a line break would begin a directive of
    // its own.
    for (const Case& c : {Case{"KalmorServer", "KalmorService", ""}, Case{"", "KalmorService", ""},
                          Case{"/opt/a%nb/KalmorServer", "KalmorService", ""},
                          Case{"/opt/a\nExecStartPre=/bin/sh", "KalmorService", ""},
                          Case{"/opt/\"x\"/KalmorServer", "KalmorService", ""},
                          Case{"/opt/$HOME/KalmorServer", "KalmorService", ""},
                          Case{"/opt/a\\b", "KalmorService", ""}, Case{"/opt/KalmorServer", "", ""},
                          Case{"/opt/KalmorServer", "-x", ""}, Case{"/opt/KalmorServer", "a b", ""},
                          Case{"/opt/KalmorServer", "../x", ""},
                          Case{"/opt/KalmorServer", "KalmorService", "Kalmor\nExecStartPre=/bin/sh"}}) {
        SCOPED_TRACE(std::string(c.path) + "|" + c.name + "|" + c.display);
        // Text other than "(no error)" counts as a refusal, so the wording of the messages stays
        // free.
        EXPECT_NE(MessageOf<Exception>([&] { ServiceUnitText(c.path, c.name, c.display); }), "(no error)");
    }
}

TEST(ServiceUnit, InstallWritesTheFileWholeAndUninstallRemovesIt) {
    TestDir dir;
    // An older unit is already there, so the install has to replace it completely rather than fail
    // or append.
    dir.Write("KalmorService.service", "old");
    const std::string file = InstallServiceUnit(dir.Path(), "/usr/bin/KalmorServer", "KalmorService", "Kalmor Server");
    EXPECT_EQ(file, dir.File("KalmorService.service"));
    EXPECT_EQ(TestDir::Read(file), ServiceUnitText("/usr/bin/KalmorServer", "KalmorService", "Kalmor Server"));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // st_mode also holds the file type, which the mask removes before the comparison.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no temporary left

    // A unit that is already gone is reported as false, not as an exception.
    EXPECT_TRUE(UninstallServiceUnit(dir.Path(), "KalmorService"));
    EXPECT_FALSE(UninstallServiceUnit(dir.Path(), "KalmorService"));

    // The directory is not created on demand, and the error has to name the full target file.
    EXPECT_NE(MessageOf<Exception>([&] {
                  InstallServiceUnit(dir.File("missing"), "/usr/bin/KalmorServer", "KalmorService", "");
              }).find(dir.File("missing/KalmorService.service")),
              std::string::npos);
}
