#pragma once
// The comparer of the sort stage of list handles (binding/KernListHandles.h).
#include <cstdint>
#include <functional>

#include "kern/KernElement.h"
#include "kern/KernSubscription.h"

namespace kalmor {

// Orders the sort stage: OnCompare (everything equal without it).
// OnSubscribe as the filter's. With NoSorting (the maker's sort comparer)
// the source order is kept and the PinnedElement, when present, goes to the
// end; the pin is dropped when its object is deleted.
class TKernComparer : public TKernSubscribableComponent {
    KERN_CLASS(TKernComparer, TKernSubscribableComponent)
public:
    using TCompareEvent = std::function<int(TKernDirectElement* item1, TKernDirectElement* item2)>;
    using TSubscribeEvent = std::function<void(TKernElement* element, TKernSubscriber* subscriber)>;
    TKernComparer();
    ~TKernComparer() override;

    TCompareEvent OnCompare;
    TSubscribeEvent OnSubscribe;

    TKernElement* GetPinnedElement() const { return pinned_; }
    void SetPinnedElement(TKernElement* element);

    virtual void Subscribe(TKernElement* element, TKernSubscriber* subscriber);
    virtual int Compare(TKernDirectElement* item1, TKernDirectElement* item2);
    virtual bool NoSorting() { return false; }

private:
    TKernElement* pinned_ = nullptr;
    TKernPassthroughSubscriber pinWatch_;
};

}  // namespace kalmor
