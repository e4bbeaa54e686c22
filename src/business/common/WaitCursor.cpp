/*
 * Keeps two callbacks in process-wide state and runs one at each end of long work; each call tests
 * its own callback, so either may be empty.
 */
#include "business/common/WaitCursor.h"

#include "base/ProcessValue.h"

namespace kalmor {

namespace {

struct WaitHooks {
    std::function<void()> begin, end;
};
constinit ProcessValue<WaitHooks> waitHooks{"WaitCursor.Hooks"};

}  // namespace

void SetWaitCursorHooks(std::function<void()> begin, std::function<void()> end) {
    *waitHooks = {std::move(begin), std::move(end)};
}

void BeginWaitCursor() {
    if (waitHooks->begin) waitHooks->begin();
}

void EndWaitCursor() {
    if (waitHooks->end) waitHooks->end();
}

}  // namespace kalmor
