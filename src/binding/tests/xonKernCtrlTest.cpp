/*
 * Checks three components that follow objects without a window: a queue that runs a handler when
 * something it subscribed to changes, an adapter that reports a list's changes as item events, and
 * an adapter that carries one integer both ways. Changes only mark a follower out of date, and the
 * handlers run in the next pass, so the tests change something, run a pass and compare a log. The
 * logs also fix the order of events and whether a run asks for new subscriptions. Other cases free
 * a handle or a queue while something still refers to it.
 */
#include "binding/xonKernCtrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kerncore/KernExceptions.h"
#include "testing/base/Messages.h"
#include "testing/binding/BindingSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Fixture for the queues that run a handler in a pass. Follow stores a reference to the caller's
// log in the handler, so the log must be declared before the queue and outlive it. The logged flag
// is 1 when the queue is displayed for the first time or after being switched on again, and 0 when
// a change reached it through its RequestReevaluate subscription.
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

// A list adapter on the children of a person, showing their names; the
// events are logged as "+i:name" (inserted), "~i:text" (displayed), "-i:name"
// (about to go), "xi" (gone), "@i" (current index), "[" and "]" (a refresh).
class ControlAdapter : public BindingSpace {
protected:
    void SetUp() override {
        BindingSpace::SetUp();
        adapter = std::make_unique<TxonKernControlAdapter>(&form, "frm.adpKinder");
        // A mere pattern: its settings are copied into the adapter's own item properties, so it
        // may go out of scope at the end of SetUp.
        TKernStringFollowerController names(nullptr, "frm.muster");
        names.SetExpression("name");
        adapter->SetKernItemProperties(names);
        adapter->OnItemInserted = [this](int i, const std::string& value, TKernElement* element) {
            // An item is inserted before it has been displayed, so its text is still empty here;
            // the text follows with OnItemChanged.
            EXPECT_EQ(value, "");
            log.push_back("+" + std::to_string(i) + ":" + Names(element));
        };
        adapter->OnItemChanged = [this](int i, const std::string& value, TKernElement*) {
            log.push_back("~" + std::to_string(i) + ":" + value);
        };
        adapter->OnBeforeItemDeleted = [this](int i, const std::string&, TKernElement* element) {
            log.push_back("-" + std::to_string(i) + ":" + Names(element));
        };
        adapter->OnItemDeleted = [this](int i) { log.push_back("x" + std::to_string(i)); };
        adapter->OnCurrentItemSet = [this](int i) { log.push_back("@" + std::to_string(i)); };
        adapter->OnBeforeMakeUptodate = [this] { log.push_back("["); };
        adapter->OnAfterMakeUptodate = [this] { log.push_back("]"); };
    }
    void TearDown() override {
        // With the adapter gone first, freeing the handle has no list left to empty and logs
        // nothing.
        adapter.reset();
        handle.reset();
        BindingSpace::TearDown();
    }
    // Anna with the named children, followed by the adapter; the log of
    // the first display is answered and cleared.
    std::vector<std::string> Show(const std::vector<std::string>& names) {
        anna = NewPerson("Anna");
        for (const std::string& name : names) NewPerson(name, anna);
        handle = std::make_unique<TKernListHandle>();
        handle->SetRoot(anna);
        handle->SetExpression("children");
        adapter->SetKernHandle(handle.get());
        return Passed();
    }
    // Runs a pass and answers what it logged.
    std::vector<std::string> Passed() {
        // Drops whatever was logged before the pass, so the answer holds the events of this pass
        // alone.
        log.clear();
        Pass();
        return std::move(log);
    }
    TKernList* Children() { return static_cast<TKernList*>(Member(anna, "children")); }

    int form = 0;
    std::unique_ptr<TxonKernControlAdapter> adapter;
    std::unique_ptr<TKernListHandle> handle;
    TKernObject* anna = nullptr;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;
using IntegerAdapter = BindingSpace;

}  // namespace

TEST_F(ControlAdapter, ReportsEachInsertRemovalAndMoveOnceInOrder) {
    // The list is filled first; its items display after it, in any order.
    Log shown = Show({"A", "B"});
    // Five events for filling the list and one display for each of the two items.
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(Log(shown.begin(), shown.begin() + 5), (Log{"[", "+0:A", "+1:B", "@0", "]"}));
    EXPECT_EQ(std::set<std::string>(shown.begin() + 5, shown.end()), (std::set<std::string>{"~0:A", "~1:B"}));

    Children()->Add(NewPerson("C"));
    // The current index is reported in each refresh of the list, even when it has not changed, but
    // A and B, which stay, are not displayed again.
    EXPECT_EQ(Passed(), (Log{"[", "+2:C", "@0", "]", "~2:C"}));
    Children()->Insert(1, NewPerson("X"));
    EXPECT_EQ(Passed(), (Log{"[", "+1:X", "@0", "]", "~1:X"}));
    Children()->RemoveByIndex(2);  // B
    EXPECT_EQ(Passed(), (Log{"[", "-2:B", "x2", "@0", "]"}));

    // A move leaves its old place and comes to its new one; the items that
    // stay are not reported, and the current item (A) is followed.
    Children()->Move(0, 2);  // X|C|A
    EXPECT_EQ(Passed(), (Log{"[", "-0:A", "x0", "+2:A", "@2", "]", "~2:A"}));
    // C was moved, yet X is reported: the events describe how to get from the old order to the new
    // one. Taking X out of X|C|A leaves C|A, and inserting it at 1 gives C|X|A, the same result.
    Children()->Move(1, 0);  // C|X|A
    EXPECT_EQ(Passed(), (Log{"[", "-0:X", "x0", "+1:X", "@2", "]", "~1:X"}));
    // Without a change the pass does not even open a refresh, so there are no brackets.
    EXPECT_EQ(Passed(), Log{});
}

TEST_F(ControlAdapter, AChangedItemIsDisplayedAloneAndAnEmptyListReportsNoItems) {
    std::vector<std::string> changed2;
    adapter->OnItemChanged2 = [&](int i, const std::string& value, TKernElement* element, TKernSubscriber* subscriber,
                                  bool resubscribe) {
        // The subscriber passed along is the follower of that very item, so what a handler
        // subscribes with it renews this item alone.
        EXPECT_EQ(subscriber, adapter->GetFollower()->SubFollowers(i));
        changed2.push_back(std::to_string(i) + ":" + value + ":" + Names(element) + (resubscribe ? ":1" : ":0"));
    };
    // An empty list still goes through a refresh and reports -1 as its current index.
    EXPECT_EQ(Show({}), (Log{"[", "@-1", "]"}));
    EXPECT_TRUE(changed2.empty());

    TKernObject* bea = NewPerson("Bea", anna);
    NewPerson("Cem", anna);
    Passed();
    EXPECT_EQ(std::set<std::string>(changed2.begin(), changed2.end()),
              (std::set<std::string>{"0:Bea:Bea:1", "1:Cem:Cem:1"}));
    changed2.clear();
    Set(bea, "name", Variant("Berta"));
    // No brackets here: the name belongs to the item's follower, and the list itself is not
    // refreshed. The flag in the second log is 0, since the item's subscriptions still stand.
    EXPECT_EQ(Passed(), Log{"~0:Berta"});
    EXPECT_EQ(changed2, Log{"0:Berta:Berta:0"});

    // New item settings, assigned into the adapter's own, show every item
    // anew; the events stay.
    TKernStringFollowerController ages(nullptr, "frm.muster");
    // The lengths are 5 for "Berta" and 3 for "Cem". The log has no insertions or brackets, so the
    // items were displayed anew in place.
    ages.SetExpression("name.length");
    adapter->SetKernItemProperties(ages);
    const Log shown = Passed();
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()), (std::set<std::string>{"~0:5", "~1:3"}));
    // Read-only displays the list again, without item events.
    adapter->SetReadOnly(true);
    EXPECT_EQ(Passed(), (Log{"[", "@0", "]"}));
}

TEST_F(ControlAdapter, AFreedHandleOrControlIsForgottenAndTheListEmptied) {
    Show({"A", "B"});
    int listBox = 0;
    adapter->SetControl(&listBox);
    adapter->ComponentRemoved(&listBox);
    EXPECT_EQ(adapter->GetControl(), nullptr);
    // The adapter keeps no pointer to the freed handle, and the next pass empties the list from
    // the end. Going backwards keeps the remaining indices valid: B leaves at 1, then A at 0.
    handle.reset();
    EXPECT_EQ(adapter->GetKernHandle(), nullptr);
    EXPECT_EQ(Passed(), (Log{"[", "-1:B", "x1", "-0:A", "x0", "@-1", "]"}));
    EXPECT_EQ(adapter->GetFollower()->SubFollowerCount(), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(IntegerAdapter, ReportsTheNumberAfterEachDisplayAndWritesPerTheApplyPolicy) {
    TKernObject* anna = NewPerson("Anna");
    Set(anna, "alter", Variant(40));
    auto handle = std::make_unique<TKernExpressionHandle>();
    handle->SetRoot(anna);
    handle->SetExpression("alter");
    std::vector<int> told;
    {
        // The inner scope frees this adapter while it still holds a value that has not been
        // applied.
        TxonKernIntegerAdapter adapter(this, "frm.rgAlter");
        adapter.OnKernChanged = [&](int value) { told.push_back(value); };
        TKernIntegerFollowerController now(nullptr, "frm.muster");
        // With bapChange a value set on the adapter goes on to the object; the pass then finds 7
        // in "alter".
        now.ApplyPolicy = TKernApplyPolicy::bapChange;
        adapter.SetKernProperties(now);
        adapter.SetKernHandle(handle.get());
        Pass();
        EXPECT_EQ(told, std::vector<int>{40});
        Set(anna, "alter", Variant(41));
        Pass();
        EXPECT_EQ(told, (std::vector<int>{40, 41}));
        adapter.SetValue(7);
        Pass();
        EXPECT_EQ(Eval(anna, "alter"), "7");
        // Just the last report is compared, so the number of reports caused by the adapter's own
        // write is left open.
        EXPECT_EQ(told.back(), 7);

        // Applied only on demand: freeing the adapter writes nothing.
        now.ApplyPolicy = TKernApplyPolicy::bapDemand;
        adapter.SetKernProperties(now);
        Pass();
        adapter.SetValue(9);
        // Dirty means that the follower holds 9 while the object still has 7.
        EXPECT_EQ(adapter.GetFollower()->GetState(), TKernFollowerState::Dirty);
    }
    // Run after the adapter is gone, this pass shows that the 9 is not written later either.
    Pass();
    EXPECT_EQ(Eval(anna, "alter"), "7");

    // A freed handle is forgotten.
    TxonKernIntegerAdapter adapter(this, "frm.rgAlter");
    adapter.SetKernHandle(handle.get());
    handle.reset();
    EXPECT_EQ(adapter.GetKernHandle(), nullptr);
    EXPECT_EQ(adapter.GetFollower()->GetElement(), nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PlaceableQueue, ChangesBeforeAPassRunTheCodeOnce) {
    TKernObject* anna = NewPerson("Anna");
    std::vector<std::string> log;
    TxonKernPlaceableQueue queue;
    Follow(queue, "q", anna, log);
    Pass();
    EXPECT_EQ(log, std::vector<std::string>{"q:1"});
    // Two changes before one pass: the first puts the queue in line, the second finds it waiting.
    // The handler thus runs once more with flag 0, and the further pass below adds nothing.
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
    // Both directions are tried with the queues created and subscribed in the same order, so the
    // order of creation cannot explain the result.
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
        // Each round needs a name that differs from the one before, otherwise no change would be
        // sent: Anna becomes "Cy", then "Bo".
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
    // Switching off takes the queue out of display, so the change to "Ann" leaves no entry.
    // Switching on brings one run with flag 1, so the handler has to subscribe again; the second
    // pass adds none, and the next change is back to flag 0.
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
    // An exception in the handler does not leave the pass. It is collected with the component's
    // name added, and the queue still becomes Current, so the failing handler is not run again
    // until something changes.
    queue.OnMakeKernCurrent = [](TKernSubscriber*, bool) { throw Exception("kaputt"); };
    Pass();
    ASSERT_EQ(errors.size(), 1u);
    // The part from the first "|" on is cut off, so the test depends on the message alone.
    EXPECT_EQ(errors.front().substr(0, errors.front().find('|')),
              "kaputt occured when displaying component qPreise");
    EXPECT_EQ(queue.GetState(), TKernFollowerState::Current);
    EXPECT_EQ(MessageOf<EKernInternal>([&] { queue.Receive(nullptr, 0, 9); }),
              "TxonKernPlaceableQueue.Receive: Unknown RequestedEvent (9)");
    queue.SetActive(false);
    // An inactive queue is NotDisplayable and cannot be marked out of date, so a request that
    // reaches it is raised as an internal error instead of being ignored.
    EXPECT_EQ(MessageOf<EKernInternal>([&] { queue.Receive(nullptr, 0, RequestReevaluate); }),
              "TxonKernPlaceableQueue.MarkOutOfDate: State error");

    // Created with the second argument true, the queue has no subscriber and does not wait for a
    // pass, so no handler would run for it. Callers must expect a null subscriber here.
    TxonKernPlaceableQueue designed(nullptr, true);
    EXPECT_EQ(designed.GetSubscriber(), nullptr);
    EXPECT_FALSE(designed.Waiting());
}
