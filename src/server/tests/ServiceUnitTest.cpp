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
    const std::string text = ServiceUnitText("/opt/kalmor/bin/KalmorServer");
    for (const char* line : {"Type=simple\n", "ExecStart=\"/opt/kalmor/bin/KalmorServer\"\n",
                             "WorkingDirectory=\"/opt/kalmor/bin\"\n", "KillSignal=SIGTERM\n",
                             "WantedBy=multi-user.target\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(ServiceUnit, RefusesAPathTheUnitFileWouldReadOtherwise) {
    for (const char* path : {"KalmorServer", "", "/opt/a%nb/KalmorServer", "/opt/a\nExecStartPre=/bin/sh",
                             "/opt/\"x\"/KalmorServer", "/opt/a\\b"}) {
        SCOPED_TRACE(path);
        EXPECT_NE(MessageOf<Exception>([&] { ServiceUnitText(path); }), "(no error)");
    }
}

TEST(ServiceUnit, InstallWritesTheFileWholeAndUninstallRemovesIt) {
    TestDir dir;
    dir.Write(ServiceUnitName(), "old");
    const std::string file = InstallServiceUnit(dir.Path(), "/usr/bin/KalmorServer");
    EXPECT_EQ(file, dir.File(ServiceUnitName()));
    EXPECT_EQ(TestDir::Read(file), ServiceUnitText("/usr/bin/KalmorServer"));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no temporary left

    EXPECT_TRUE(UninstallServiceUnit(dir.Path()));
    EXPECT_FALSE(UninstallServiceUnit(dir.Path()));

    EXPECT_NE(MessageOf<Exception>([&] { InstallServiceUnit(dir.File("missing"), "/usr/bin/KalmorServer"); })
                  .find(dir.File("missing/KalmorServer.service")),
              std::string::npos);
}
