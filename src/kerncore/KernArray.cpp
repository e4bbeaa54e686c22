/*
 * Keeps fixed-size items packed in one byte buffer and, on top of that, an array of interface
 * pointers that can own counted references. Growth, deletion and search work on raw bytes sized by
 * the subclass's ItemSize, while FinalizeItem is the hook that gives up what an item holds. When
 * references are held, an item is finalized before its slot is overwritten or dropped.
 */
#include "kerncore/KernArray.h"

#include <cstring>

#include "kerncore/KernExceptions.h"

namespace kalmor {

void TKernArray::FinalizeItem(int32_t) {}

// Capacities grown from empty by AddItem run 8, 16, 24, 32, 40, 50, so larger arrays reallocate
// less often.
int32_t TKernArray::GrowthDelta() const { return capacity_ < 32 ? 8 : capacity_ / 4; }

void TKernArray::CheckIndex(int32_t i) const {
    if (i < 0 || i >= count_) throw EKernContainerError("Index out of bounds");
}

void* TKernArray::ItemAt(int32_t i) {
    CheckIndex(i);
    return Slot(i);
}

const void* TKernArray::ItemAt(int32_t i) const { return const_cast<TKernArray*>(this)->ItemAt(i); }

void TKernArray::SetCapacity(int32_t capacity) {
    if (capacity < count_) throw EKernContainerError("New capacity cannot be less than count");
    memory_.resize(static_cast<size_t>(capacity) * static_cast<size_t>(ItemSize()));
    memory_.shrink_to_fit();
    capacity_ = capacity;
}

void TKernArray::SetCount(int32_t count) {
    if (count < 0) throw EKernContainerError(Format("New count cannot be negative (%d)", {count}));
    if (count > capacity_) SetCapacity(count);
    if (count > count_) {
        // Slots past the count may hold old bytes, since cutting items without references does not
        // clear them; zeroing here keeps them from reappearing.
        std::memset(Slot(count_), 0, static_cast<size_t>(count - count_) * static_cast<size_t>(ItemSize()));
    } else if (HoldsReferences()) {
        // Finalize from the end, so the count always covers live items only.
        while (count_ > count) {
            FinalizeItem(count_ - 1);
            std::memset(Slot(count_ - 1), 0, static_cast<size_t>(ItemSize()));
            --count_;
        }
    }
    count_ = count;
}

void TKernArray::Clear() {
    // Must run before count_ drops, because the interface array's FinalizeItem reaches its slot
    // through ItemAt, which rejects indexes at or past the count.
    if (HoldsReferences())
        for (int32_t i = 0; i < count_; ++i) FinalizeItem(i);
    count_ = 0;
    memory_.clear();
    memory_.shrink_to_fit();
    capacity_ = 0;
}

void TKernArray::ClearSilently() noexcept {
    try {
        Clear();
    } catch (...) {
    }
}

void TKernArray::Delete(int32_t i) {
    CheckIndex(i);
    if (HoldsReferences()) FinalizeItem(i);
    const size_t size = static_cast<size_t>(ItemSize());
    // With five items, deleting index 1 moves three items down, after which slot 4 is zeroed.
    std::memmove(Slot(i), Slot(i + 1), static_cast<size_t>(count_ - i - 1) * size);
    --count_;
    std::memset(Slot(count_), 0, size);
}

int32_t TKernArray::AddItem(const void* item) {
    if (count_ == capacity_) SetCapacity(capacity_ + GrowthDelta());
    std::memcpy(Slot(count_), item, static_cast<size_t>(ItemSize()));
    return count_++;
}

int32_t TKernArray::IndexOfItem(const void* item) const {
    const size_t size = static_cast<size_t>(ItemSize());
    for (int32_t i = 0; i < count_; ++i)
        if (std::memcmp(memory_.data() + static_cast<size_t>(i) * size, item, size) == 0) return i;
    return -1;
}

// ------------------------------------------------------------ interface array

TKernInterfaceArray::TKernInterfaceArray(uint8_t options) : TKernArray(options) {}

TKernInterfaceArray::TKernInterfaceArray(int32_t capacity, uint8_t options) : TKernArray(options) {
    SetCapacity(capacity);
}

// Has to happen in this destructor, because in a base destructor the FinalizeItem and ItemSize
// overrides would no longer be reached.
TKernInterfaceArray::~TKernInterfaceArray() { ClearSilently(); }

int32_t TKernInterfaceArray::Add(IInterface* item) {
    const int32_t index = AddItem(&item);
    // The reference is taken after the item is stored, so a failed growth leaves no stray
    // reference.
    if (item && HoldsReferences()) item->AddRef();
    return index;
}

IInterface* TKernInterfaceArray::Items(int32_t i) const {
    IInterface* item;
    std::memcpy(&item, ItemAt(i), sizeof item);
    return item;
}

int32_t TKernInterfaceArray::IndexOf(IInterface* item) const { return IndexOfItem(&item); }

int32_t TKernInterfaceArray::Remove(IInterface* item) {
    const int32_t index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

void TKernInterfaceArray::FinalizeItem(int32_t index) {
    IInterface* item = Items(index);
    if (!item) return;
    // The slot is emptied before Release, which may run the item's destructor, so code called from
    // there finds null and not a dying object.
    IInterface* none = nullptr;
    std::memcpy(ItemAt(index), &none, sizeof none);
    item->Release();
}

}  // namespace kalmor
