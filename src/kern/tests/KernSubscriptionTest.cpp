#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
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

TEST(KernSubscription, FindingAnOwnSubscriptionDoesNotGrowWithTheLists) {
    // A publisher with 100,000 subscribers, and a subscriber that holds
    // 100,000 subscriptions elsewhere: both lists are long, so a search of
    // either one would look at about 100,000 subscriptions per lookup.
    constexpr int kMany = 100000;
    std::vector<Delivery> log;
    Element publisher;
    Recorder busy("busy", &log);
    auto elsewhere = std::make_unique<Element[]>(kMany);
    for (int i = 0; i < kMany; ++i) elsewhere[i].AddSubscription(&busy, KernEventSet({8}), 8);
    std::vector<std::unique_ptr<TKernPassthroughSubscriber>> crowd;
    for (int i = 0; i < kMany; ++i) {
        crowd.push_back(std::make_unique<TKernPassthroughSubscriber>());
        publisher.AddSubscription(crowd.back().get(), KernEventSet({8}), 8);
    }
    TKernPublisher* p = publisher.GetPublisher();
    ASSERT_EQ(p->SubscriptionCount(), kMany);

    const int64_t before = TKernPublisher::ComparisonCount();
    publisher.AddSubscription(&busy, KernEventSet({8}), RequestReevaluate);       // adds
    publisher.AddSubscription(&busy, KernEventSet({4}), RequestReevaluate);       // merges
    publisher.AddEventSubscription(&busy, EventItemAdded, RequestReevaluate);     // answered already
    publisher.AddEventSubscription(&busy, EventObjectDeleted, RequestReevaluate); // adds
    publisher.AddEventSubscription(&busy, EventObjectDeleted, RequestReevaluate); // found
    EXPECT_EQ(p->SubscriptionCount(), kMany + 2);
    crowd[kMany / 2].reset();  // removes one
    EXPECT_EQ(p->SubscriptionCount(), kMany + 1);
    publisher.AddSubscription(crowd[kMany / 3].get(), KernEventSet({4}), 8);  // merges with a crowd member's
    EXPECT_EQ(p->SubscriptionCount(), kMany + 1);
    constexpr int64_t kLookups = 7;  // the adds, finds and the removal above
    EXPECT_LE(TKernPublisher::ComparisonCount() - before, kLookups * 4);

    publisher.SendEvent(&publisher, EventItemAdded);
    publisher.SendEvent(&publisher, EventObjectDeleted);
    EXPECT_EQ(log, (std::vector<Delivery>{{"busy", 4, 8}, {"busy", 3, 8}}));
    EXPECT_EQ(busy.SubscriptionCount(), kMany + 2);
}

TEST(KernSubscription, SubscriptionsStayRightAfterRemovalsInAnyOrder) {
    // Short lists are searched, long ones indexed: both must agree with the
    // order of subscription after any order of removals, whether the
    // subscriber cancels or goes, and after subscribing again.
    struct Held {
        int index;
        std::string who;
        int32_t requested;
    };
    for (int count : {6, 40, 300})
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE("count " + std::to_string(count) + ", seed " + std::to_string(seed));
            std::vector<Delivery> log;
            Element e;
            std::vector<std::unique_ptr<Recorder>> subscribers;
            std::vector<Held> model;  // what a delivery of 8 must reach, in order
            for (int i = 0; i < count; ++i) {
                const std::string name = "r" + std::to_string(i);
                subscribers.push_back(std::make_unique<Recorder>(name, &log));
                Recorder* r = subscribers.back().get();
                if (i % 3 == 0) {
                    e.AddEventSubscription(r, 8, 30);
                    model.push_back({i, name, 30});
                }
                e.AddSubscription(r, KernEventSet({8}), i % 2);
                model.push_back({i, name, i % 2});
                if (i % 4 == 0) {
                    e.AddSubscription(r, KernEventSet({4, 8}), i % 2);  // merges
                    e.AddEventSubscription(r, 8, i % 2);                // the small one answers
                }
            }
            std::vector<int> order(count);
            for (int i = 0; i < count; ++i) order[i] = i;
            std::mt19937 random(seed);
            std::shuffle(order.begin(), order.end(), random);
            for (size_t step = 0; step < order.size(); ++step) {
                const int i = order[step];
                const std::string name = "r" + std::to_string(i);
                if (step % 2 == 0) {
                    subscribers[i].reset();
                } else {
                    subscribers[i]->CancelAllSubscriptions();
                }
                std::erase_if(model, [&](const Held& h) { return h.who == name; });
                if (subscribers[i] && step % 3 == 1) {  // a cancelled one subscribes again: a new place at the end
                    e.AddSubscription(subscribers[i].get(), KernEventSet({8}), 7);
                    e.AddSubscription(subscribers[i].get(), KernEventSet({8}), 7);
                    model.push_back({i, name, 7});
                }
                // Every one still held is found again rather than added.
                const int32_t held = e.GetPublisher()->SubscriptionCount();
                for (size_t h = step % 5; h < model.size(); h += 5)
                    e.AddEventSubscription(subscribers[model[h].index].get(), 8, model[h].requested);
                ASSERT_EQ(e.GetPublisher()->SubscriptionCount(), held);
                ASSERT_EQ(held, static_cast<int32_t>(model.size()));
                if (step % 7 == 0 || step + 1 == order.size()) {
                    log.clear();
                    e.SendEvent(&e, 8);
                    std::vector<Delivery> expected;
                    for (const Held& h : model) expected.push_back({h.who, 8, h.requested});
                    ASSERT_EQ(log, expected);
                }
            }
        }
}

TEST(KernSubscription, PlacesOfCancelledSubscriptionsServeTheNextOnes) {
    // Subscriptions come from blocks: once a block is there, cancelling and
    // subscribing again takes no new block, and every subscription keeps its
    // own event, requested event and subscriber through the reuse.
    constexpr int kMany = 5000;
    std::vector<Delivery> log;
    auto elements = std::make_unique<Element[]>(kMany);
    auto round = [&](int32_t requested) {
        Recorder r("r" + std::to_string(requested), &log);
        for (int i = 0; i < kMany; ++i) {
            if (i % 2 == 0)
                elements[i].AddSubscription(&r, KernEventSet({EventValueChanged}), requested);
            else
                elements[i].AddEventSubscription(&r, EventItemAdded, requested + 1);
        }
        EXPECT_EQ(r.SubscriptionCount(), kMany);
        elements[0].SendEvent(&elements[0], EventValueChanged);
        elements[1].SendEvent(&elements[1], EventItemAdded);
        elements[1].SendEvent(&elements[1], EventValueChanged);  // not asked for
    };  // the recorder goes: every subscription is cancelled
    const int64_t live = TKernSubscription::LiveCount();
    round(20);
    const int64_t blocks = TKernSubscription::BlockCount();
    EXPECT_GE(blocks, 1);
    for (int32_t requested : {30, 40, 50}) round(requested);
    EXPECT_EQ(TKernSubscription::BlockCount(), blocks);
    EXPECT_EQ(TKernSubscription::LiveCount(), live);
    EXPECT_EQ(log, (std::vector<Delivery>{{"r20", 8, 20}, {"r20", 4, 21}, {"r30", 8, 30}, {"r30", 4, 31},
                                          {"r40", 8, 40}, {"r40", 4, 41}, {"r50", 8, 50}, {"r50", 4, 51}}));
}
