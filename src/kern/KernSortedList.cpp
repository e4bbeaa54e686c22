/*
 * Fills a vector with the element pointers of a source list and orders it by an optional comparer;
 * later changes to the source show only after another Sort.
 */
#include "kern/KernSortedList.h"

#include <algorithm>

#include "kern/KernList.h"

namespace kalmor {

void TKernSortedList::SetComparer(std::unique_ptr<TKernElementComparer> comparer) {
    comparer_ = std::move(comparer);
    Sort();
}

void TKernSortedList::Sort() {
    // Clearing comes before the source check, so a null source leaves an empty copy.
    elements_.clear();
    if (!source_) return;
    const int count = source_->Count();
    elements_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) elements_.push_back(source_->GetElement(i));
    if (comparer_)
        std::stable_sort(elements_.begin(), elements_.end(), [this](TKernElement* a, TKernElement* b) {
            return comparer_->Compare(a, b) < 0;
        });
}

}  // namespace kalmor
