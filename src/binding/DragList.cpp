/*
 * Wraps an object list for the drag in progress; the methods here check for the main thread before
 * they touch it.
 */
#include "binding/DragList.h"

#include "binding/MainThread.h"
#include "kern/KernList.h"

namespace kalmor {

// The comma operator runs the thread check before the list is created.
TDragList::TDragList() : objects_((CheckMainThread("TDragList"), new TKernObjectList(nullptr))) {}
// Defined here because unique_ptr needs the complete list type to delete it.
TDragList::~TDragList() = default;

bool TDragList::IsEmpty() {
    CheckMainThread("TDragList");
    return objects_->Count() == 0;
}
int TDragList::Count() {
    CheckMainThread("TDragList");
    return objects_->Count();
}
TKernObject* TDragList::Object(int index) {
    CheckMainThread("TDragList");
    return objects_->GetKernObject(index);
}
void TDragList::Add(TKernObject* object) {
    CheckMainThread("TDragList");
    objects_->AddKernObject(object);
}
void TDragList::Clear() {
    CheckMainThread("TDragList");
    objects_->Clear();
}

}  // namespace kalmor
