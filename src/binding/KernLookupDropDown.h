#pragma once
// Where the drop-down list of the lookup combo opens, without a widget: at
// most DropDownCount rows (0 counts as 1), item height · rows + 2 high, or
// item height · items + 4 when the list has fewer items; below the combo,
// or above it when there is no room below (and below again when above
// would leave the screen); as wide as DropDownWidth, or the combo when that
// is 0. Borders are the system's border width and height; ClientOrigin is
// the combo's client origin on the screen. Old-style controls place the list
// right-aligned under the combo's outer edge.
#include "binding/ToolkitServices.h"

namespace kalmor {

struct TKernDropDownGeometry {
    int ItemHeight = 0;
    int Items = 0;
    int DropDownCount = 8;
    int DropDownWidth = 0;
    int BorderWidth = 1;
    int BorderHeight = 1;
    int ClientOriginX = 0;
    int ClientOriginY = 0;
    int ClientHeight = 0;
    int ComboWidth = 0;
    int ComboHeight = 0;
    int ScreenHeight = 0;
    bool NewStyle = true;
};

// Left, Top, Right, Bottom of the list on the screen.
TKernRect KernLookupDropDownPlace(const TKernDropDownGeometry& geometry);

}  // namespace kalmor
