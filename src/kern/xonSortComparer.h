#pragma once
// The comparer of sorted lists by expressions: a list of expressions (at
// least one; an empty expression is the element itself) evaluated on each of
// the two elements, compared expression by expression until one differs.
// Texts and values that are not attributes (objects, lists) compare by their
// string representation in the user's locale order, ignoring case and
// non-spacing marks; other attributes by their own value comparison; a
// missing value (none, or a null attribute) sorts before a present one.
// Descending order negates the result.
#include <string>
#include <vector>

#include "kern/KernSortedList.h"

namespace kalmor {

class TxonSortComparer : public TKernElementComparer {
public:
    // No expressions count as one empty expression.
    explicit TxonSortComparer(std::vector<std::string> expressions, bool descending = false);
    int Compare(TKernElement* a, TKernElement* b) override;
    const std::vector<std::string>& GetExpressions() const { return expressions_; }
    bool GetDescending() const { return descending_; }

private:
    std::vector<std::string> expressions_;
    bool descending_;
};

}  // namespace kalmor
