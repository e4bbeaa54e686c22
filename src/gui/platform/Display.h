#pragma once
// Whether the desktop can open windows: a display (DISPLAY or
// WAYLAND_DISPLAY), or a Qt platform chosen explicitly (QT_QPA_PLATFORM, for
// example offscreen). Without one the desktop program must not start Qt at
// all (it would end the process or wait for a display).
namespace kalmor {

bool DesktopDisplayAvailable();

}  // namespace kalmor
