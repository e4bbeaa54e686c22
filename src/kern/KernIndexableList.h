#pragma once
// An ordered list of object references carrying any number of indexes. By
// default the list owns its items (frees them on removal and destruction) and
// always owns its indexes.
#include <cstdint>
#include <memory>
#include <vector>

#include "kerncore/KernClass.h"
#include "kern/KernHashIndex.h"

namespace kalmor {

class TKernIndexableList : public TObject {
    KERN_CLASS(TKernIndexableList, TObject)
public:
    TKernIndexableList() = default;
    // Frees the indexes from last to first, then, when owning, the items
    // from last to first.
    ~TKernIndexableList() override;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Raises EKernContainerError "Index out of bounds" outside 0..Count-1.
    TObject* Items(int32_t i) const;
    int32_t IndexCount() const { return static_cast<int32_t>(indexes_.size()); }
    // nullptr when there is no index at i.
    TKernIndex* Indexes(int32_t i) const;
    void SetIndexCapacity(int32_t n);
    // Add indexes before items.
    void AddIndex(std::unique_ptr<TKernIndex> index);

    bool GetOwnsEntries() const { return ownsEntries_; }
    void SetOwnsEntries(bool owns) { ownsEntries_ = owns; }

    // Appends, then adds to every index in index order (a nil item is held
    // but never indexed).
    void Add(TObject* item);
    // Removes the first occurrence from the items and every index and frees
    // it when owning. An item that is not in the list is left alone.
    void Remove(TObject* item);
    void RemoveByIndex(int32_t i);
    void AddToIndexes(TObject* item);
    void RemoveFromIndexes(TObject* item);
    // To be called for an item whose key changed.
    void ItemChanged(TObject* item);
    int32_t IndexOf(TObject* item) const;
    // Swaps two items; the indexes do not depend on positions.
    void Exchange(int32_t i, int32_t j);

private:
    void CheckIndex(int32_t i) const;

    bool ownsEntries_ = true;
    std::vector<TObject*> items_;
    std::vector<TKernIndex*> indexes_;
};

}  // namespace kalmor
