/*
 * Keeps items in a vector and passes every added, removed or changed item on to the attached
 * indexes. The vector alone decides order and position, while the indexes only answer lookups by
 * key. Null items stay out of the indexes, since an index reads the key from the item.
 */
#include "kern/KernIndexableList.h"

#include <algorithm>
#include <utility>

#include "kerncore/KernExceptions.h"

namespace kalmor {

TKernIndexableList::~TKernIndexableList() {
    for (auto it = indexes_.rbegin(); it != indexes_.rend(); ++it) delete *it;
    indexes_.clear();
    if (ownsEntries_) {
        while (!items_.empty()) {
            TObject* item = items_.back();
            items_.pop_back();
            delete item;
        }
    }
}

void TKernIndexableList::CheckIndex(int32_t i) const {
    if (i < 0 || i >= Count()) throw EKernContainerError("Index out of bounds");
}

TObject* TKernIndexableList::Items(int32_t i) const {
    CheckIndex(i);
    return items_[static_cast<size_t>(i)];
}

TKernIndex* TKernIndexableList::Indexes(int32_t i) const {
    if (i < 0 || i >= IndexCount()) return nullptr;
    return indexes_[static_cast<size_t>(i)];
}

void TKernIndexableList::SetIndexCapacity(int32_t n) {
    if (n > 0) indexes_.reserve(static_cast<size_t>(n));
}

// Takes over the index but does not file items already in the list, so those would not be found
// through it.
void TKernIndexableList::AddIndex(std::unique_ptr<TKernIndex> index) {
    if (indexes_.empty()) SetIndexCapacity(1);
    indexes_.push_back(index.release());
}

void TKernIndexableList::Add(TObject* item) {
    items_.push_back(item);
    if (item) AddToIndexes(item);
}

void TKernIndexableList::Remove(TObject* item) {
    const int32_t i = IndexOf(item);
    if (i >= 0) RemoveByIndex(i);
}

void TKernIndexableList::RemoveByIndex(int32_t i) {
    CheckIndex(i);
    TObject* item = items_[static_cast<size_t>(i)];
    items_.erase(items_.begin() + i);
    if (item) {
        // The indexes compute the hash from the item's key, so they have to let go of it before it
        // is deleted.
        RemoveFromIndexes(item);
        if (ownsEntries_) delete item;
    }
}

void TKernIndexableList::AddToIndexes(TObject* item) {
    for (TKernIndex* index : indexes_) index->Add(item);
}

void TKernIndexableList::RemoveFromIndexes(TObject* item) {
    for (TKernIndex* index : indexes_) index->Remove(item);
}

// Meant for items of this list: an index adds an item that it does not hold yet.
void TKernIndexableList::ItemChanged(TObject* item) {
    for (TKernIndex* index : indexes_) index->ItemChanged(item);
}

int32_t TKernIndexableList::IndexOf(TObject* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int32_t>(it - items_.begin());
}

void TKernIndexableList::Exchange(int32_t i, int32_t j) {
    CheckIndex(i);
    CheckIndex(j);
    std::swap(items_[static_cast<size_t>(i)], items_[static_cast<size_t>(j)]);
}

}  // namespace kalmor
