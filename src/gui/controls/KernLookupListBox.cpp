/*
 * Hands one list handle to both the box and its lookup link, so that both work on the same rows.
 */
#include "gui/controls/KernLookupListBox.h"

namespace kalmor {

TKernLookupListBox::TKernLookupListBox(QWidget* parent, const std::string& name)
    : TKernListBox(parent, name), link_(parent ? static_cast<const void*>(parent) : this) {}

void TKernLookupListBox::SetKernListHandle(TKernListHandle* handle) {
    SetKernHandle(handle);
    link_.SetKernListHandle(handle);
}

}  // namespace kalmor
