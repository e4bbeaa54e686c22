/*
 * Pure arithmetic on the passed geometry: the origin, shifted first for new-style controls, feeds
 * both the vertical choice and the left edge.
 */
#include "binding/KernLookupDropDown.h"

namespace kalmor {

TKernRect KernLookupDropDownPlace(const TKernDropDownGeometry& g) {
    const int rows = g.DropDownCount > 0 ? g.DropDownCount : 1;
    int x = g.ClientOriginX;
    int y = g.ClientOriginY;
    if (g.NewStyle) {
        x -= 2 * g.BorderWidth;
        y -= g.BorderHeight;
    }
    const int height = g.Items < rows ? g.ItemHeight * g.Items + 4 : g.ItemHeight * rows + 2;
    const int below = g.NewStyle ? y + g.ClientHeight + 3 * g.BorderHeight : y + g.ComboHeight - 1;
    int top = below;
    if (top + height > g.ScreenHeight) {
        // Bottom lands at y + 1: with y 560 and height 130, top is 431 and bottom 561.
        top = y - height + 1;
        if (top < 0) top = below;
    }
    const int width = g.DropDownWidth != 0 ? g.DropDownWidth
                      : g.NewStyle         ? g.ComboWidth + 2 * g.BorderWidth
                                           : g.ComboWidth - 4;
    // With DropDownWidth 0, an old-style list starts at x + 4, its width being ComboWidth - 4.
    const int left = g.NewStyle ? x : x + g.ComboWidth - width;
    return {left, top, left + width, top + height};
}

}  // namespace kalmor
