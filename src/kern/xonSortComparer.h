#pragma once
// The comparer of sorted lists by expressions: a list of expressions (at
// least one; an empty expression is the element itself) evaluated on each of
// the two elements, compared expression by expression until one differs.
// Texts and values that are not attributes (objects, lists) compare by their
// string representation in the user's locale order, ignoring case and
// non-spacing marks; other attributes by their own value comparison; a
// missing value (none, or a null attribute) sorts before a present one.
// Descending order negates the result; the pinned element (the new row of a
// grid) sorts after every other element in any order, also coNone, which
// keeps the list's own order otherwise. Either element nil compares equal.
//
// It serves sorted copies (TKernSortedList) and the sort stage of list
// handles (TKernComparer): there Subscribe subscribes to every sort key of
// an element and to the comparer itself, whose publisher tells of a change
// of Order or Expressions, so the list sorts again.
#include <string>
#include <vector>

#include "kern/KernComparer.h"
#include "kern/KernSortedList.h"

namespace kalmor {

enum TxonSortOrder { coNone, coAscending, coDescending };

class TxonSortComparer : public TKernComparer, public TKernElementComparer {
    KERN_CLASS(TxonSortComparer, TKernComparer)
public:
    // One empty expression, coAscending.
    TxonSortComparer();
    // No expressions count as one empty expression.
    explicit TxonSortComparer(std::vector<std::string> expressions, bool descending = false);

    const std::vector<std::string>& GetExpressions() const { return expressions_; }
    // An empty list becomes one empty expression.
    void SetExpressions(std::vector<std::string> expressions);
    // The first expression.
    const std::string& GetExpression() const { return expressions_.front(); }
    void SetExpression(const std::string& expression);
    TxonSortOrder GetOrder() const { return order_; }
    void SetOrder(TxonSortOrder order);
    bool GetDescending() const { return order_ == coDescending; }

    int Compare(TKernElement* a, TKernElement* b) override;
    int Compare(TKernDirectElement* item1, TKernDirectElement* item2) override;
    void Subscribe(TKernElement* element, TKernSubscriber* subscriber) override;
    bool NoSorting() override { return order_ == coNone; }

private:
    void Changed();

    std::vector<std::string> expressions_;
    TxonSortOrder order_ = coAscending;
};

}  // namespace kalmor
