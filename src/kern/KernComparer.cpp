#include "kern/KernComparer.h"

namespace kalmor {

TKernComparer::TKernComparer() {
    // The pin goes with its object: deleted, or freed with its space, so
    // that no later element at the same address is taken for it.
    pinWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if ((sentEvent == EventObjectDeleted || sentEvent == EventDestroying) && pinned_ &&
            originator == static_cast<TObject*>(pinned_))
            SetPinnedElement(nullptr);
    });
}

TKernComparer::~TKernComparer() {
    try {
        GetPublisher()->NotifySubscribersDestroyed(this);
    } catch (...) {
        // A destructor stays silent.
    }
}

void TKernComparer::SetPinnedElement(TKernElement* element) {
    if (element == pinned_) return;
    pinWatch_.CancelAllSubscriptions();
    pinned_ = element;
    if (element)
        element->AddSubscription(&pinWatch_, KernEventSet({EventObjectDeleted, EventDestroying}), RequestReevaluate);
}

void TKernComparer::Subscribe(TKernElement* element, TKernSubscriber* subscriber) {
    if (OnSubscribe) OnSubscribe(element, subscriber);
}

int TKernComparer::Compare(TKernDirectElement* item1, TKernDirectElement* item2) {
    return OnCompare ? OnCompare(item1, item2) : 0;
}

}  // namespace kalmor
