/*
 * Plain decisions for a list box, on selection, drags and row height; only the rows passed in are
 * changed.
 */
#include "binding/KernListBoxRules.h"

#include <cstdlib>

#include "binding/KernListPacks.h"

namespace kalmor {

void KernListBoxSelect(TKernFollowerList& rows, int itemIndex, bool shift, bool ctrl, bool multiSelect) {
    if (itemIndex == -1) return;
    if ((!shift && !ctrl) || !multiSelect) {
        rows.SelectAll(false);
        rows.SetSelected(itemIndex, true);
        return;
    }
    // With both keys down the range is selected first, then the row at itemIndex is toggled.
    if (shift) rows.SelectRange(itemIndex);
    if (ctrl) rows.ToggleSelected(itemIndex);
}

bool KernListBoxControllerDecidesDrag(bool formHandlesDragOver, TKernDropMode dropMode, bool fromItself,
                                      bool internalDrag) {
    return !formHandlesDragOver && dropMode != TKernDropMode::bdpNone && !(fromItself && !internalDrag);
}

int KernListBoxRowHeight(const std::string& text, int textHeight, int fontHeight) {
    // A font height of -11 counts as 11, giving 13.
    return text.empty() ? std::abs(fontHeight) + 2 : textHeight;
}

}  // namespace kalmor
