// Test entry point: every test starts from a reset process state, so tests
// run in any order and alone.
#include <gtest/gtest.h>

#include "base/ProcessState.h"

namespace {
class ResetListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { kalmor::ResetProcessState(); }
    void OnTestEnd(const ::testing::TestInfo&) override { kalmor::ResetProcessState(); }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
    return RUN_ALL_TESTS();
}
