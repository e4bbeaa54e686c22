/*
 * Checks how the user's configuration, data and runtime folders follow from the environment.
 * Configuration and data have defaults below HOME, while the runtime folder has none and is
 * refused when its variable gives no absolute path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/UserFolders.h"
#include "base/Exception.h"
#include "testing/base/Messages.h"
#include "testing/foundation/ScopedEnv.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;
using namespace kalmor::test;

TEST(UserFolders, FollowTheXdgVariablesElseTheHomeFolder) {
    TestDir dir;
    struct Case {
        std::optional<std::string> config, data;
        std::string wantConfig, wantData;
    };
    const Case cases[] = {
        {dir.File("cfg"), dir.File("share"), dir.File("cfg/Kalmor"), dir.File("share/Kalmor")},
        // Unset or relative: the home folder's defaults.
        {std::nullopt, "relative/share", dir.File("home/.config/Kalmor"), dir.File("home/.local/share/Kalmor")},
    };
    // Points the defaults into the test folder, so the second case does not touch the real home.
    ScopedEnv home("HOME", dir.File("home"));
    for (const auto& c : cases) {
        ScopedEnv config("XDG_CONFIG_HOME", c.config);
        ScopedEnv data("XDG_DATA_HOME", c.data);
        EXPECT_EQ(UserConfigFolder(), c.wantConfig);
        EXPECT_EQ(UserDataFolder(), c.wantData);
        // The test never makes these folders, so the mode shows that the calls above created them,
        // open to the owner only.
        EXPECT_EQ(TestDir::Mode(c.wantConfig), 0700);
        EXPECT_EQ(TestDir::Mode(c.wantData), 0700);
    }
}

TEST(UserFolders, AFolderThatCannotBeMadeIsAnErrorNamingIt) {
    TestDir dir;
    dir.Write("file", "not a folder");
    // The variable names a plain file, so no folder can be made below it.
    ScopedEnv config("XDG_CONFIG_HOME", dir.File("file"));
    EXPECT_NE(MessageOf<Exception>([] { UserConfigFolder(); }).find(dir.File("file/Kalmor")), std::string::npos);
}

TEST(UserFolders, TheRuntimeFolderMustBeSet) {
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
        EXPECT_EQ(UserRuntimeFolder(), "/run/user/1000");
    }
    // Unset and relative values end in the same message.
    for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>("run")}) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(MessageOf<Exception>([] { UserRuntimeFolder(); }),
                  "Der Laufzeitordner des Benutzers ist unbekannt (XDG_RUNTIME_DIR ist nicht gesetzt).");
    }
}
