/*
 * Decides from three environment variables whether windows can open; one that is set but empty
 * counts as unset.
 */
#include "gui/platform/Display.h"

#include <cstdlib>

namespace kalmor {

namespace {
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}
}  // namespace

bool DesktopDisplayAvailable() {
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

}  // namespace kalmor
