#include "binding/xonKernCtrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kerncore/KernExceptions.h"
#include "testing/base/Messages.h"
#include "testing/binding/BindingSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

class PlaceableQueue : public BindingSpace {
protected:
    // A queue that logs "<name>:<resubscribe>" and follows the person's name.
    void Follow(TxonKernPlaceableQueue& queue, const std::string& name, TKernObject* person,
                std::vector<std::string>& log) {
        queue.Name = name;
        queue.OnMakeKernCurrent = [&log, name, person](TKernSubscriber* subscriber, bool resubscribe) {
            log.push_back(name + ":" + (resubscribe ? "1" : "0"));
            person->MemberByName("name")->AddSubscription(
                subscriber, KernEventSet({EventValueChanged, EventMemberChanged}), RequestReevaluate);
        };
    }
};

}  // namespace

TEST_F(PlaceableQueue, ChangesBeforeAPassRunTheCodeOnce) {
    TKernObject* anna = NewPerson("Anna");
    std::vector<std::string> log;
    TxonKernPlaceableQueue queue;
    Follow(queue, "q", anna, log);
    Pass();
    EXPECT_EQ(log, std::vector<std::string>{"q:1"});
    Set(anna, "name", Variant("Ann"));
    Set(anna, "name", Variant("An"));
    EXPECT_TRUE(queue.Waiting());
    Pass();
    EXPECT_EQ(log, (std::vector<std::string>{"q:1", "q:0"}));
    Pass();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(queue.GetState(), TKernFollowerState::Current);
}

TEST_F(PlaceableQueue, AQueueToDisplayBeforeRunsFirst) {
    TKernObject* anna = NewPerson("Anna");
    for (bool bFirst : {false, true}) {
        std::vector<std::string> log;
        TxonKernPlaceableQueue a, b;
        Follow(a, "a", anna, log);
        Follow(b, "b", anna, log);
        if (bFirst)
            a.SetQueueToDisplayBefore(&b);
        else
            b.SetQueueToDisplayBefore(&a);
        Pass();
        Set(anna, "name", Variant(bFirst ? "Bo" : "Cy"));
        Pass();
        const std::vector<std::string> expected =
            bFirst ? std::vector<std::string>{"b:1", "a:1", "b:0", "a:0"}
                   : std::vector<std::string>{"a:1", "b:1", "a:0", "b:0"};
        EXPECT_EQ(log, expected) << bFirst;
    }
    // A freed queue is no longer waited for.
    auto first = std::make_unique<TxonKernPlaceableQueue>();
    TxonKernPlaceableQueue second;
    second.SetQueueToDisplayBefore(first.get());
    first.reset();
    EXPECT_EQ(second.GetQueueToDisplayBefore(), nullptr);
    Pass();
    EXPECT_EQ(second.GetState(), TKernFollowerState::Current);
}

TEST_F(PlaceableQueue, SwitchedOffItWaitsUntilSwitchedOnAgain) {
    TKernObject* anna = NewPerson("Anna");
    std::vector<std::string> log;
    TxonKernPlaceableQueue queue;
    Follow(queue, "q", anna, log);
    Pass();
    queue.SetActive(false);
    EXPECT_FALSE(queue.GetActive());
    EXPECT_EQ(queue.GetState(), TKernFollowerState::NotDisplayable);
    Set(anna, "name", Variant("Ann"));
    Pass();
    EXPECT_EQ(log, std::vector<std::string>{"q:1"});
    queue.SetActive(true);
    EXPECT_TRUE(queue.GetActive());
    Pass();
    Pass();
    EXPECT_EQ(log, (std::vector<std::string>{"q:1", "q:1"}));
    Set(anna, "name", Variant("An"));
    Pass();
    EXPECT_EQ(log, (std::vector<std::string>{"q:1", "q:1", "q:0"}));
}

TEST_F(PlaceableQueue, ErrorsNameTheComponentAndUnknownEventsAreRefused) {
    TxonKernPlaceableQueue queue;
    queue.Name = "qPreise";
    queue.OnMakeKernCurrent = [](TKernSubscriber*, bool) { throw Exception("kaputt"); };
    Pass();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().substr(0, errors.front().find('|')),
              "kaputt occured when displaying component qPreise");
    EXPECT_EQ(queue.GetState(), TKernFollowerState::Current);
    EXPECT_EQ(MessageOf<EKernInternal>([&] { queue.Receive(nullptr, 0, 9); }),
              "TxonKernPlaceableQueue.Receive: Unknown RequestedEvent (9)");
    queue.SetActive(false);
    EXPECT_EQ(MessageOf<EKernInternal>([&] { queue.Receive(nullptr, 0, RequestReevaluate); }),
              "TxonKernPlaceableQueue.MarkOutOfDate: State error");

    TxonKernPlaceableQueue designed(nullptr, true);
    EXPECT_EQ(designed.GetSubscriber(), nullptr);
    EXPECT_FALSE(designed.Waiting());
}
