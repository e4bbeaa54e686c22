#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "kern/KernDerivedElementQueue.h"
#include "kerncore/KernExceptions.h"
#include "testing/kern/KernTestElements.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// A derived text: the source's text and "!", derived through a queueing
// subscriber; derivations are counted.
struct QueuedDerived {
    TextElement source{"a"};
    TextElement derived;
    TKernDerivedElementQueue queue{&derived};
    int derivations = 0;
    bool fail = false;

    QueuedDerived() {
        derived.SetDerived(true);
        derived.SetEventHandler(KernDeriveHandler, [this](TKernElement* e, bool subscribe) {
            ++derivations;
            if (fail) throw EKern("derivation failed");
            if (subscribe) source.DefaultSubscribe(&queue, RequestReevaluate);
            static_cast<TextElement*>(e)->text = source.text + "!";
        });
        derived.BringUpToDate();  // first derivation, subscribes the queue
    }
    void Change(const std::string& text) { source.SetStringRepresentation(1, text); }
};

}  // namespace

TEST(KernDerivedElementQueue, AQueuedMemberIsDerivedAtTheFlushNotBefore) {
    QueuedDerived d;
    ASSERT_EQ(d.derivations, 1);
    d.Change("b");
    d.Change("c");  // queued once
    EXPECT_TRUE(d.queue.IsQueued());
    EXPECT_EQ(TKernDerivedElementQueue::PendingCount(), 1u);
    EXPECT_EQ(d.derivations, 1);
    EXPECT_EQ(d.derived.GetDeriverState(), KernDeriverValueOutOfDate);

    TKernDerivedElementQueue::Flush();
    EXPECT_EQ(d.derivations, 2);
    EXPECT_EQ(d.derived.text, "c!");
    EXPECT_EQ(d.derived.GetDeriverState(), KernDeriverCurrent);
    EXPECT_FALSE(d.queue.IsQueued());
    EXPECT_EQ(TKernDerivedElementQueue::PendingCount(), 0u);

    // A member read before the flush is current: the flush leaves it alone.
    d.Change("d");
    d.derived.BringUpToDate();
    TKernDerivedElementQueue::Flush();
    EXPECT_EQ(d.derivations, 3);
}

TEST(KernDerivedElementQueue, MembersLeavingOrFailingKeepTheRestInOrder) {
    auto first = std::make_unique<QueuedDerived>();
    QueuedDerived second, third;
    first->Change("x");
    second.Change("y");
    third.Change("z");
    first.reset();  // a member freed before the flush leaves the queue
    EXPECT_EQ(TKernDerivedElementQueue::PendingCount(), 2u);

    second.fail = true;
    EXPECT_THROW(TKernDerivedElementQueue::Flush(), EKern);
    EXPECT_NE(second.derived.GetDeriverState(), KernDeriverCurrent);  // its next read tries again
    EXPECT_EQ(TKernDerivedElementQueue::PendingCount(), 1u);
    EXPECT_TRUE(third.queue.IsQueued());
    TKernDerivedElementQueue::Flush();
    EXPECT_EQ(third.derived.text, "z!");

    // The process-state reset empties the queue; its members may still go.
    third.Change("w");
    ResetProcessState();
    EXPECT_EQ(TKernDerivedElementQueue::PendingCount(), 0u);
    EXPECT_FALSE(third.queue.IsQueued());
}
