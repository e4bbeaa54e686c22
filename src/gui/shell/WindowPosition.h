#pragma once
// The main window's stored position, the user's FormPosMain: the text
// "%d,%d,%d,%d,%d" with left, top, width, height and the navigation panel's
// width. Reading it keeps the window on the screen: the width and height are
// first raised to the window's smallest (so a negative size cannot move the
// window off the screen), then when top + height exceeds the screen's
// height, top becomes the screen's height less the height, likewise left and
// width; negative values become 0. A text without
// exactly five parts is no position (nullopt); a part that is no whole
// number raises the conversion error "'%s' ist kein gültiger Integerwert".
// The text is outside input: numbers beyond the largest window size are cut
// to it, so no sum overflows. No widget library here.
#include <optional>
#include <string>

namespace kalmor {

struct TWindowPosition {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int Navigation = 0;
};

// The largest size of a window side (as the widget library's).
inline constexpr int kMaxWindowSide = (1 << 24) - 1;

std::optional<TWindowPosition> ReadWindowPosition(const std::string& stored, int screenWidth, int screenHeight,
                                                  int minimumWidth = 0, int minimumHeight = 0);
std::string WriteWindowPosition(const TWindowPosition& position);

}  // namespace kalmor
