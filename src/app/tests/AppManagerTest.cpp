// The start-up controller without a database: what a failed start shows,
// the switch DC, the version cut to three parts and the password arguments of the command
// line. The whole start runs in the program's own tests (kalmor as a
// process, src/programs/start/tests).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/AppManagerClassic.h"
#include "app/tests/RecordingGui.h"
#include "business/common/glbProjekt.h"
#include "foundation/AbstractGui.h"
#include "foundation/xonLoggerU.h"
#include "testing/foundation/ScopedEnv.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// A start that ends at the database check: outside batch mode its error box
// shows the text with a full stop; /BATCH shows nothing and tells the
// program entry that the start failed.
TEST(AppManagerTest, FailedStartShowsTheErrorBoxOnlyOutsideBatchMode) {
    TestDir home;
    const ScopedEnv data("XDG_DATA_HOME", home.Path());
    InterfacePtr<RecordingGui> gui(new RecordingGui);
    SetGuiHelper(gui);
    for (const bool batch : {false, true}) {
        gui->shown.clear();
        glbProjekt::SetCommandLine(batch ? std::vector<std::string>{"/BATCH"} : std::vector<std::string>{});
        TAppStartServices services;
        services.CheckDbVersion = [](std::vector<std::string>&, std::string& version) {
            version = "0.0.1";
            return false;
        };
        TAppManagerClassic manager(TAppModules{}, services);
        EXPECT_FALSE(manager.Start());
        EXPECT_TRUE(manager.StartFailed());
        EXPECT_NE(manager.StartError().find("Die aktuelle Datenbankversion (0.0.1) entspricht nicht der "
                                            "Programmversion"),
                  std::string::npos);
        EXPECT_EQ(manager.StartError().back(), '.');
        EXPECT_EQ(gui->shown.size(), batch ? 0u : 1u) << batch;
        if (!batch && !gui->shown.empty()) {
            EXPECT_NE(gui->shown[0].find("|16"), std::string::npos) << gui->shown[0];
        }
        manager.Stop();
    }
}

// /DC: the conversion dialog on the configured database takes the place
// of the whole start, which then ends; without a dialog (or in batch mode)
// the start says that the converter is not there.
TEST(AppManagerTest, TheSwitchDCRunsTheConversionDialogInsteadOfTheStart) {
    TestDir home;
    const ScopedEnv data("XDG_DATA_HOME", home.Path());
    home.Write("Kalmor.ini", "[Datenbank]\nServerName=/daten/kalmor.fdb\n");
    InterfacePtr<RecordingGui> gui(new RecordingGui);
    SetGuiHelper(gui);
    struct Case {
        std::vector<std::string> line;
        bool withDialog;
        bool shown;
    } cases[] = {{{"/DC"}, true, true}, {{"/DC"}, false, false}, {{"/DC", "/BATCH"}, true, false}};
    for (const Case& c : cases) {
        glbProjekt::SetCommandLine(c.line);
        glbProjekt::BatchMode() = c.line.size() > 1;
        std::vector<std::vector<std::string>> dialogs;
        bool versionChecked = false;
        TAppStartServices services;
        services.CheckDbVersion = [&](std::vector<std::string>&, std::string&) { return versionChecked = true; };
        if (c.withDialog)
            services.ConversionDialog = [&](const std::vector<std::string>& settings, TdmModel*) {
                dialogs.push_back(settings);
            };
        TAppManagerClassic manager(TAppModules{}, services);
        EXPECT_FALSE(manager.Start());
        EXPECT_FALSE(versionChecked);
        EXPECT_EQ(dialogs.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_FALSE(manager.StartFailed());
            ASSERT_FALSE(dialogs.empty());
            EXPECT_EQ(dialogs[0], manager.Settings());
        } else {
            EXPECT_EQ(manager.StartError().rfind("Der Datenbank Converter ist in diesem Programm nicht enthalten", 0), 0u)
                << manager.StartError();
        }
        manager.Stop();
        glbProjekt::BatchMode() = false;
    }
}

TEST(AppManagerTest, VersionCutToThreeParts) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"5.4.1.10", "5.4.1"}, {"5.4.1", "5.4.1"}, {"5.4", "5.4"}, {"1.2.3.4.5", "1.2.3"}, {"", ""}};
    for (const auto& [version, cut] : cases) EXPECT_EQ(VersionCutToThreeParts(version), cut) << version;
}

// "-" reads the variable, else the next input line, and logs nothing; a
// password written on the command line is used and warned about, never
// logged itself.
TEST(AppManagerTest, PasswordArgumentsOfTheCommandLine) {
    std::vector<std::string> logged;
    AddLogEventAppender("passwords", [&logged](const LogEvent& e) { logged.push_back(e.Message); });
    std::vector<std::string> lines{"aus-der-eingabe", "zweite-zeile"};
    SetPasswordLineSource([&lines] {
        std::string line = lines.front();
        lines.erase(lines.begin());
        return line;
    });
    {
        const ScopedEnv unset("KALMOR_TEST_PW", std::nullopt);
        EXPECT_EQ(CommandLinePassword("-", "KALMOR_TEST_PW", "/PASSWORD"), "aus-der-eingabe");
        EXPECT_EQ(CommandLinePassword("-", "KALMOR_TEST_PW", "/PASSWORD"), "zweite-zeile");
    }
    {
        const ScopedEnv set("KALMOR_TEST_PW", "aus-der-variablen");
        EXPECT_EQ(CommandLinePassword("-", "KALMOR_TEST_PW", "/PASSWORD"), "aus-der-variablen");
    }
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(CommandLinePassword("sichtbar-1", "KALMOR_TEST_PW", "/PASSWORD"), "sichtbar-1");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("visible to other users"), std::string::npos) << logged[0];
    EXPECT_EQ(logged[0].find("sichtbar-1"), std::string::npos);
    RemoveLogEventAppender("passwords");
}

}  // namespace
}  // namespace kalmor::test
