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

#ifdef KALMOR_LEAK_CHECK
// The run-time's record of dynamically loaded libraries' thread-local blocks
// goes wrong on this system's C library: it hands the leak checker ranges such
// as 0x8000003c8-0x30000014ca for the database engine's threads, and the
// checker crashes reading them after every test has passed. Those blocks are
// heap memory the threads still point to, so they are scanned without it.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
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
    // The leak check runs here, while every thread is at rest, and not in the
    // exit handlers, where the database engine's shutdown is ending threads
    // while they are scanned. Leaked memory is as unreachable now as at exit;
    // the check at exit is skipped once this one has run.
    __lsan_do_leak_check();
#endif
    return rc;
}
