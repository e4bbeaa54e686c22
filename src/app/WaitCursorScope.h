#pragma once
// The wait cursor for the lifetime of a scope (business/common/WaitCursor.h),
// ended on every exit, also by exception.
#include "business/common/WaitCursor.h"

namespace kalmor::app {

struct TWaitCursorScope {
    TWaitCursorScope() { BeginWaitCursor(); }
    ~TWaitCursorScope() { EndWaitCursor(); }
    TWaitCursorScope(const TWaitCursorScope&) = delete;
    TWaitCursorScope& operator=(const TWaitCursorScope&) = delete;
};

}  // namespace kalmor::app
