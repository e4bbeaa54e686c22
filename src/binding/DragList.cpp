#include "binding/DragList.h"

#include "kern/KernList.h"

namespace kalmor {

TDragList::TDragList() : objects_(new TKernObjectList(nullptr)) {}
TDragList::~TDragList() = default;

bool TDragList::IsEmpty() { return objects_->Count() == 0; }
int TDragList::Count() { return objects_->Count(); }
TKernObject* TDragList::Object(int index) { return objects_->GetKernObject(index); }
void TDragList::Add(TKernObject* object) { objects_->AddKernObject(object); }
void TDragList::Clear() { objects_->Clear(); }

}  // namespace kalmor
