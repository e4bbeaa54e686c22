#pragma once
// The wait cursor as business code brackets long work with it; the desktop
// installs its hooks.
#include <functional>

namespace kalmor {

// The wait hooks of the desktop (nothing without them).
void SetWaitCursorHooks(std::function<void()> begin, std::function<void()> end);
void BeginWaitCursor();
void EndWaitCursor();

}  // namespace kalmor
