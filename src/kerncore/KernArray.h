#pragma once
// Growable arrays of fixed-size items, and the interface array that the
// database interface module keeps its connections, queries and tables in.
#include <cstdint>
#include <vector>

#include "kerncore/KernInterfaced.h"

namespace kalmor {

// Option bit 0: the container holds (counted) references to its items.
inline constexpr uint8_t KernContainerHoldsReferences = 0x01;

class TKernContainer : public TKernNonRefCountedObject {
    KERN_CLASS(TKernContainer, TKernNonRefCountedObject)
public:
    explicit TKernContainer(uint8_t options) : options_(options) {}
    uint8_t GetOptions() const { return options_; }
    bool HoldsReferences() const { return (options_ & KernContainerHoldsReferences) != 0; }

    virtual int32_t GetCount() const = 0;
    virtual void SetCount(int32_t count) = 0;
    virtual void Clear() = 0;

private:
    uint8_t options_;
};

class TKernArray : public TKernContainer {
    KERN_CLASS(TKernArray, TKernContainer)
public:
    int32_t GetCount() const override { return count_; }
    int32_t Count() const { return count_; }
    // Grows the capacity when needed and zero-fills new items; items cut
    // off are finalized. A negative count raises EKernContainerError.
    void SetCount(int32_t count) override;
    // Finalizes every item (when holding references); count and capacity 0.
    void Clear() override;
    int32_t GetCapacity() const { return capacity_; }
    // Raises "New capacity cannot be less than count" below the count.
    void SetCapacity(int32_t capacity);
    // Finalizes the item (when holding references) and closes the gap.
    void Delete(int32_t i);

protected:
    explicit TKernArray(uint8_t options) : TKernContainer(options) {}

    virtual void FinalizeItem(int32_t index);
    // 8 while the capacity is below 32, else a quarter of it.
    virtual int32_t GrowthDelta() const;
    virtual int32_t ItemSize() const = 0;

    // Copies the item in; returns its index.
    int32_t AddItem(const void* item);
    // The stored bytes of item i; raises "Index out of bounds".
    void* ItemAt(int32_t i);
    const void* ItemAt(int32_t i) const;
    // Byte-wise comparison with the stored items; -1 when absent.
    int32_t IndexOfItem(const void* item) const;
    void CheckIndex(int32_t i) const;
    // For destructors of subclasses: finalize everything, never raise.
    void ClearSilently() noexcept;

private:
    void* Slot(int32_t i) { return memory_.data() + static_cast<size_t>(i) * static_cast<size_t>(ItemSize()); }

    std::vector<unsigned char> memory_;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
};

class TKernInterfaceArray : public TKernArray {
    KERN_CLASS(TKernInterfaceArray, TKernArray)
public:
    explicit TKernInterfaceArray(uint8_t options = 0);
    TKernInterfaceArray(int32_t capacity, uint8_t options);
    ~TKernInterfaceArray() override;

    // Takes a counted reference when the array holds references.
    int32_t Add(IInterface* item);
    IInterface* Items(int32_t i) const;
    int32_t IndexOf(IInterface* item) const;
    // The former index, or -1.
    int32_t Remove(IInterface* item);

protected:
    void FinalizeItem(int32_t index) override;
    int32_t ItemSize() const override { return static_cast<int32_t>(sizeof(IInterface*)); }
};

}  // namespace kalmor
