#pragma once
// A sorted copy of a list: the elements of the source list in the order of a
// comparer, for lists shown or walked in another order than they are kept.
// The copy holds the elements without owning them; it is taken again by
// Sort (and by SetComparer), not kept in step with the source.
#include <memory>
#include <vector>

namespace kalmor {

class TKernElement;
class TKernList;

// The order of two elements: negative, zero or positive.
class TKernElementComparer {
public:
    virtual ~TKernElementComparer() = default;
    virtual int Compare(TKernElement* a, TKernElement* b) = 0;
};

class TKernSortedList {
public:
    // The source must outlive the copy's use.
    explicit TKernSortedList(TKernList* source = nullptr) : source_(source) {}
    void SetSource(TKernList* source) { source_ = source; }
    // Takes the comparer over and sorts the copy.
    void SetComparer(std::unique_ptr<TKernElementComparer> comparer);
    TKernElementComparer* GetComparer() const { return comparer_.get(); }
    // Copies the source's elements and sorts them; elements that compare
    // equal keep the source's order. Without a comparer: the source's order.
    void Sort();

    int Count() const { return static_cast<int>(elements_.size()); }
    TKernElement* GetElement(int index) const { return elements_.at(static_cast<size_t>(index)); }
    const std::vector<TKernElement*>& Elements() const { return elements_; }

private:
    TKernList* source_;
    std::unique_ptr<TKernElementComparer> comparer_;
    std::vector<TKernElement*> elements_;
};

}  // namespace kalmor
