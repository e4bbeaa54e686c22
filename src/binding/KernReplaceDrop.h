#pragma once
// The replace drop of a single-value control: one object dragged onto a
// control whose handle is rooted on a plain element (no KernHandle of its
// own) and whose value is empty or an object becomes the handle's root.
// The drop is accepted when the handle's value holder has no type or the
// object's class conforms to it. The dragged objects are the GUI handler's
// (binding/KernGUIHandler.h).
#include "binding/KernRenderer.h"

namespace kalmor {

class TKernElementHandle;

// Whether the replace drop decides for this handle and drop mode.
bool KernReplaceDropApplies(TKernElementHandle* handle, TKernDropMode mode);
// Whether the dragged object may become the root (call after Applies).
bool KernReplaceDropAccepted(TKernElementHandle* handle);
// Makes the dragged object the root (call after Applies).
void KernReplaceDropOnto(TKernElementHandle* handle);

}  // namespace kalmor
