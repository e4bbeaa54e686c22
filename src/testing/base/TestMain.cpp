// Test entry point: every test starts from a reset process state, so tests
// run in any order and alone.
#include <gtest/gtest.h>

#include "base/ProcessState.h"

#if defined(__SANITIZE_ADDRESS__)
#define KALMOR_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define KALMOR_LEAK_CHECK 1
#endif
#endif
#ifdef KALMOR_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {
class ResetListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { kalmor::ResetProcessState(); }
    void OnTestEnd(const ::testing::TestInfo&) override { kalmor::ResetProcessState(); }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
    const int rc = RUN_ALL_TESTS();
#ifdef KALMOR_LEAK_CHECK
    // The leak check runs here, while the process is at rest, and not in the
    // exit handlers: there the database engine's own shutdown starts and ends
    // threads, and the leak checker's thread scan may read a half-made one and
    // crash after every test has passed. Leaked memory is as unreachable now
    // as at exit; the check at exit is skipped once this one has run.
    __lsan_do_leak_check();
#endif
    return rc;
}
