// The generated layer of a small model text, compiled and linked whole with
// hand-written bodies: a hand-written body replaces the default however it is
// written, the defaults raise or call the inherited operation, and the build
// lists the defaults that are left.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "business/BusinessClasses.h"
#include "kerncore/KernExceptions.h"
#include "platform/SystemInfo.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

TEST(GeneratedLayer, HandWrittenBodiesReplaceTheDefaults) {
    EXPECT_EQ(TAkte::Symbol(true), 20);
    EXPECT_EQ(TAkte::Kennung(), "Akte");
    // Through the class token; a subclass's default calls the operation it overrides.
    EXPECT_EQ(TAkte::SymbolOf(TAkte::StaticClass(), false), 10);
    EXPECT_EQ(TAkte::SymbolOf(TBrief::StaticClass(), true), 20);
    EXPECT_EQ(TBrief::Symbol(false), 10);
}

TEST(GeneratedLayer, OperationsWithoutBodyRaise) {
    EXPECT_THROW(TAkte::Zaehlen(), EKernFeatureNotImplementedYet);
    EXPECT_EQ(MessageOf([] { TAkte::Zaehlen(); }), "TAkte.Zaehlen: not implemented");
    // A token of a class outside the operation's class.
    EXPECT_THROW(TAkte::SymbolOf(TWurzel::StaticClass(), true), EInvalidCast);
}

TEST(GeneratedLayer, TheBuildListsTheDefaultsThatNoBodyReplaces) {
    // Written beside the test program by the build of its layer.
    const std::string file = os::ProgramDir() + "archiv/MissingBodies.txt";
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    std::ostringstream text;
    text << in.rdbuf();
    // Overrides call the inherited operation and abstract operations always
    // raise: neither is a missing body.
    EXPECT_EQ(text.str(),
              "# Operations and derive methods without a hand-written body (they raise \"not implemented\"): 2\n"
              "Akten TAkte.DeriveTitel\n"
              "Akten TAkte.Zaehlen\n");
}

}  // namespace
}  // namespace kalmor::test
