#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kern/KernSubscription.h"

using namespace kalmor;

namespace {

struct Delivery {
    std::string who;
    int32_t sent;
    int32_t requested;
    bool operator==(const Delivery&) const = default;
};

// Records every delivery in a shared log and runs an optional reaction.
class Recorder : public TKernSubscriber {
public:
    Recorder(std::string name, std::vector<Delivery>* log) : name_(std::move(name)), log_(log) {}
    void Receive(TObject*, int32_t sent, int32_t requested) override {
        log_->push_back({name_, sent, requested});
        if (react) react(sent);
    }
    std::function<void(int32_t)> react;
    std::string name_;
    std::vector<Delivery>* log_;
};

class Element : public TKernSubscribableObject {
    KERN_CLASS(Element, TKernSubscribableObject)
};

}  // namespace

TEST(KernSubscription, DeliversInSubscriptionOrderWithTheRequestedEvent) {
    std::vector<Delivery> log;
    Element e;
    Recorder a("a", &log), b("b", &log), c("c", &log);
    e.AddSubscription(&b, KernEventSet({EventValueChanged}), RequestReevaluate);
    e.AddSubscription(&a, KernEventSet({EventItemAdded, EventItemRemoved}), 42);
    e.AddEventSubscription(&c, EventValueChanged, RequestResubscribe);
    e.SendEvent(&e, EventValueChanged);
    e.SendEvent(&e, EventItemRemoved);
    e.SendEvent(&e, EventMemberChanged);  // nobody answers
    EXPECT_EQ(log, (std::vector<Delivery>{{"b", 8, 8}, {"c", 8, 10}, {"a", 5, 42}}));
}

TEST(KernSubscription, SmallSetsMergeAndNeverAnswerCodesFromThirtyTwo) {
    std::vector<Delivery> log;
    Element e;
    Recorder r("r", &log);
    e.AddSubscription(&r, KernEventSet({EventValueChanged}), RequestReevaluate);
    e.AddSubscription(&r, KernEventSet({EventValueChanged}), RequestReevaluate);
    e.AddSubscription(&r, KernEventSet({EventItemAdded}), RequestReevaluate);
    EXPECT_EQ(e.GetPublisher()->SubscriptionCount(), 1);
    e.AddSubscription(&r, KernEventSet({EventItemAdded}), RequestResubscribe);  // other requested event
    EXPECT_EQ(e.GetPublisher()->SubscriptionCount(), 2);
    // An event subscription is not added when one answers already.
    e.AddEventSubscription(&r, EventItemAdded, RequestReevaluate);
    EXPECT_EQ(e.GetPublisher()->SubscriptionCount(), 2);
    e.AddSubscription(nullptr, KernEventSet({1}), 8);
    EXPECT_EQ(e.GetPublisher()->SubscriptionCount(), 2);

    EXPECT_EQ(KernEventSet({32, 40}), 0u);
    e.AddSubscription(&r, ~TKernEventSet{0}, 77);  // every small code
    e.SendEvent(&e, 32);
    EXPECT_TRUE(log.empty());
    e.AddEventSubscription(&r, 32, 99);
    e.SendEvent(&e, 32);
    EXPECT_EQ(log, (std::vector<Delivery>{{"r", 32, 99}}));
}

TEST(KernSubscription, ReceiverCancellingItsOwnSubscriptionsMidDelivery) {
    std::vector<Delivery> log;
    Element e;
    Recorder first("first", &log), quitter("quitter", &log), last("last", &log);
    e.AddSubscription(&first, KernEventSet({8}), 8);
    e.AddSubscription(&quitter, KernEventSet({8}), 8);
    e.AddEventSubscription(&quitter, 8, 10);  // a second subscription later in the list
    e.AddSubscription(&last, KernEventSet({8}), 8);
    quitter.react = [&](int32_t) { quitter.CancelAllSubscriptions(); };
    e.SendEvent(&e, 8);
    EXPECT_EQ(log, (std::vector<Delivery>{{"first", 8, 8}, {"quitter", 8, 8}, {"last", 8, 8}}));
    EXPECT_EQ(quitter.SubscriptionCount(), 0);
    EXPECT_EQ(e.GetPublisher()->SubscriptionCount(), 2);
    EXPECT_EQ(e.GetPublisher()->PlaceCount(), 2);  // compacted after the delivery
}

TEST(KernSubscription, NestedDeliveryNeitherSkipsNorRepeats) {
    // A receiver sends again on the same publisher and cancels another
    // subscriber while the outer delivery runs; a subscription made during a
    // delivery is not told of that event.
    std::vector<Delivery> log;
    Element e;
    Recorder a("a", &log), b("b", &log), c("c", &log), d("d", &log), late("late", &log);
    for (Recorder* r : {&a, &b, &c, &d}) e.AddSubscription(r, KernEventSet({4, 5}), 0);
    b.react = [&](int32_t sent) {
        if (sent != 4) return;
        a.CancelAllSubscriptions();
        e.AddSubscription(&late, KernEventSet({4, 5}), 0);
        e.SendEvent(&e, 5);
    };
    e.SendEvent(&e, 4);
    EXPECT_EQ(log, (std::vector<Delivery>{{"a", 4, 0}, {"b", 4, 0}, {"b", 5, 0}, {"c", 5, 0}, {"d", 5, 0},
                                          {"late", 5, 0}, {"c", 4, 0}, {"d", 4, 0}}));
    EXPECT_EQ(e.GetPublisher()->PlaceCount(), 4);
}

TEST(KernSubscription, DestroyingSendsDestroyingOnceFirstThenCancels) {
    std::vector<Delivery> log;
    const int64_t live = TKernSubscription::LiveCount();
    Recorder a("a", &log), b("b", &log);
    {
        Element e;
        e.AddSubscription(&a, KernEventSet({EventDestroying, 8}), RequestResubscribe);
        e.AddSubscription(&b, KernEventSet({8}), RequestReevaluate);  // does not answer to 0
        e.AddEventSubscription(&b, EventDestroying, 5);
        a.react = [&](int32_t) { EXPECT_EQ(a.SubscriptionCount(), 1); };  // still there while told
        EXPECT_EQ(TKernSubscription::LiveCount(), live + 3);
    }
    EXPECT_EQ(log, (std::vector<Delivery>{{"a", 0, 10}, {"b", 0, 5}}));
    EXPECT_EQ(a.SubscriptionCount(), 0);
    EXPECT_EQ(b.SubscriptionCount(), 0);
    EXPECT_EQ(TKernSubscription::LiveCount(), live);
}

TEST(KernSubscription, ReleaseDuringDeliveryAndSubscriberDestroyedFirst) {
    std::vector<Delivery> log;
    auto e = std::make_unique<Element>();
    Recorder a("a", &log), b("b", &log);
    e->AddSubscription(&a, KernEventSet({0, 8}), 8);
    e->AddSubscription(&b, KernEventSet({0, 8}), 8);
    // The first receiver releases the publisher that is delivering to it;
    // the second is told of the release once and never of the old event.
    a.react = [&](int32_t sent) {
        if (sent == 8) e->ReleasePublisher();
    };
    e->SendEvent(e.get(), 8);
    EXPECT_EQ(log, (std::vector<Delivery>{{"a", 8, 8}, {"a", 0, 8}, {"b", 0, 8}}));
    EXPECT_EQ(e->GetPublisher(), nullptr);

    // A subscriber that goes first removes itself from the publisher.
    auto gone = std::make_unique<Recorder>("gone", &log);
    e->AddSubscription(gone.get(), KernEventSet({8}), 8);
    gone.reset();
    log.clear();
    e->SendEvent(e.get(), 8);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(e->GetPublisher()->SubscriptionCount(), 0);

    // A receiver that destroys the publishing element mid-delivery.
    e->AddSubscription(&a, KernEventSet({0, 8}), 8);
    e->AddSubscription(&b, KernEventSet({0, 8}), 8);
    a.react = [&](int32_t sent) {
        if (sent == 8) e.reset();
    };
    e->SendEvent(e.get(), 8);
    EXPECT_EQ(log, (std::vector<Delivery>{{"a", 8, 8}, {"a", 0, 8}, {"b", 0, 8}}));
}

TEST(KernSubscription, PassthroughAndPersistentPublishers) {
    std::vector<int32_t> seen;
    TKernPassthroughSubscriber pass([&](TObject*, int32_t sent, int32_t requested) {
        seen.push_back(sent);
        seen.push_back(requested);
    });
    TKernPassthroughSubscriber silent;  // no method: ignores everything
    {
        TKernSubscribableComponent component;
        component.AddSmallSubscription(&pass, KernEventSet({0, 3}), 11);
        component.AddSmallSubscription(&silent, KernEventSet({3}), 11);
        component.SendEvent(&component, 3);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 11, 0, 11}));
    EXPECT_EQ(pass.SubscriptionCount(), 0);
}
