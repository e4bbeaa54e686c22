// The Firebird root and lock folder reach the client library through the
// environment, which a process must not change once threads run: a program
// finds both set when main starts, and using the client library changes
// nothing in its environment.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/persistence/FbTestSupport.h"

namespace kalmor {
namespace {

TEST(FbEnvironment, TheRootIsSetBeforeMainAndTheClientLibraryChangesNoEnvironment) {
    fbtest::TempDir dir;
    const std::string root = dir.File("root");
    const std::string bare = dir.File("bare");
    std::filesystem::create_directories(root + "/lock");
    std::filesystem::create_directories(bare + "/lock");
    std::ofstream(root + "/firebird.conf") << "Providers = Engine12\n";
    const std::string given = dir.File("given");
    std::filesystem::create_directories(given + "/lock");
    std::ofstream(given + "/firebird.conf") << "Providers = Engine12\n";
    struct Case {
        std::string Environment;  // assignments for env(1) after FIREBIRD and FIREBIRD_LOCK are removed
        std::string Expected;
    };
    const Case cases[] = {
        // The program's root, with its lock folder.
        {"KALMOR_FIREBIRD_ROOT='" + root + "'", "FIREBIRD=" + root + "\nFIREBIRD_LOCK=" + root + "/lock\n"},
        // What the environment gives is kept.
        {"KALMOR_FIREBIRD_ROOT='" + root + "' FIREBIRD='" + given + "' FIREBIRD_LOCK='" + given + "/lock'",
         "FIREBIRD=" + given + "\nFIREBIRD_LOCK=" + given + "/lock\n"},
        // A root without firebird.conf is not ours: nothing is set.
        {"KALMOR_FIREBIRD_ROOT='" + bare + "' FIREBIRD_LOCK='" + given + "/lock'",
         "FIREBIRD=(unset)\nFIREBIRD_LOCK=" + given + "/lock\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Environment);
        const std::string out = dir.File("out.txt");
        const std::string cmd = "env -u FIREBIRD -u FIREBIRD_LOCK " + c.Environment + " " +
                                fbtest::FbTestClientProgram() + " environment '" + dir.File("missing.fdb") +
                                "' > '" + out + "'";
        EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
        std::ifstream in(out);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                  c.Expected + "environment kept\n");
    }
}

}  // namespace
}  // namespace kalmor
