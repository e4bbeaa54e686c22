/*
 * Turns a drop of one dragged object into a new root for a handle, in three steps that read the
 * drag list afresh: applicability, type check, then the change of root.
 */
#include "binding/KernReplaceDrop.h"

#include "binding/KernGUIHandler.h"
#include "binding/KernHandles.h"
#include "kern/KernObject.h"

namespace kalmor {

namespace {

TKernObject* DraggedObject() {
    TKernObjectList& dragged = KernGUIHandler().DraggedObjects();
    // Two or more dragged objects count as none, so a multiple selection does not replace the
    // root.
    return dragged.GetCount() == 1 ? dragged.GetKernObject(0) : nullptr;
}

}  // namespace

bool KernReplaceDropApplies(TKernElementHandle* handle, TKernDropMode mode) {
    if (mode != TKernDropMode::bdpReplace) return false;
    auto* rooted = dynamic_cast<TKernRootedHandle*>(handle);
    if (!rooted || rooted->GetKernHandle()) return false;
    TKernElement* value = rooted->GetValue();
    // An empty handle passes; a plain value such as an attribute does not.
    if (value && !dynamic_cast<TKernObject*>(value)) return false;
    return DraggedObject() != nullptr;
}

bool KernReplaceDropAccepted(TKernElementHandle* handle) {
    TKernObject* object = DraggedObject();
    if (!object || !handle) return false;
    TKernMetaElement* type = handle->GetValueElement()->GetValueType();
    TKernMetaElement* own = object->GetKernType();
    // An object without a type of its own fits only an untyped holder.
    return !type || (own && own->ConformsTo(type));
}

void KernReplaceDropOnto(TKernElementHandle* handle) {
    auto* rooted = dynamic_cast<TKernRootedHandle*>(handle);
    if (TKernObject* object = DraggedObject(); rooted && object) rooted->SetRoot(object);
}

}  // namespace kalmor
