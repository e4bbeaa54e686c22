#pragma once
// The rules of the object-aware list box, without a widget:
// - the selection step (a mouse press, or a key release of a moving key):
//   without Shift and Ctrl, or with MultiSelect off, only the row at
//   itemIndex is selected (it becomes the anchor); with MultiSelect, Shift
//   selects the range from the anchor and Ctrl toggles the row; nothing
//   for itemIndex -1. The selection is the rows' followers' (Selected),
//   not the widget's.
// - whether the list controller decides a drag over the box: not when the
//   form handles drag-over itself, the drop mode is bdpNone, or the drag
//   comes from the box itself while InternalDrag is off (then the widget's
//   own handling refuses it).
// - the height of a row: its text's height, |font height| + 2 for an empty
//   text.
#include <string>

#include "binding/KernRenderer.h"

namespace kalmor {

class TKernFollowerList;

void KernListBoxSelect(TKernFollowerList& rows, int itemIndex, bool shift, bool ctrl, bool multiSelect);
bool KernListBoxControllerDecidesDrag(bool formHandlesDragOver, TKernDropMode dropMode, bool fromItself,
                                      bool internalDrag);
int KernListBoxRowHeight(const std::string& text, int textHeight, int fontHeight);

}  // namespace kalmor
