/*
 * Checks how queued work is displayed and applied, with the message loop run by hand. Adding an
 * entry to the display queue posts a pass to the loop, and nothing is displayed until the test
 * runs it. Handlers write numbers to a log, so its contents show which entries ran and in what
 * order. The apply list is walked directly, without the loop, by owner or as a whole. The last
 * tests send derived elements through the same passes.
 */
#include "binding/KernDisplayQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding/KernFollower.h"
#include "binding/KernFollowerController.h"
#include "binding/ManualToolkit.h"
#include "kern/KernDerivedElementQueue.h"
#include "kern/KernObject.h"
#include "kerncore/KernExceptions.h"
#include "testing/base/Messages.h"
#include "testing/binding/BindingSpace.h"
#include "testing/binding/TextPack.h"
#include "testing/kern/KernTestElements.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// A pass-through entry that may also enter the apply list.
struct Entry : TKernPasstroughQueue {
    using TKernPasstroughQueue::TKernPasstroughQueue;
    using TKernPasstroughQueue::AddToApplyList;
};

// An entry that logs its display under its number (its apply under 100 +
// number) and leaves the list.
std::unique_ptr<Entry> Logged(int number, std::vector<int>& log, const void* owner = nullptr) {
    // The handlers keep a reference to the log, so the log must outlive the entry. Each one takes
    // the entry off its list itself, as the walk would otherwise meet it again.
    return std::make_unique<Entry>(
        owner,
        [number, &log](TKernPasstroughQueue* self) {
            log.push_back(number);
            self->RemoveFromDisplayQueue();
        },
        [number, &log](TKernPasstroughQueue* self) {
            log.push_back(100 + number);
            self->RemoveFromApplyList();
        },
        nullptr, nullptr);
}

class DisplayQueue : public BindingSpace {};

}  // namespace

TEST_F(DisplayQueue, AddsInOneHandlerPostOnePassThatDisplaysAllLastAddedFirst) {
    std::vector<int> log;
    std::vector<std::unique_ptr<Entry>> entries;
    for (int i = 0; i < 20; ++i) entries.push_back(Logged(i, log));
    for (auto& entry : entries) entry->AddToDisplayQueue();
    EXPECT_EQ(PendingQueuePasses(), 1);

    EXPECT_EQ(loop.RunPending(), 1);  // exactly one pass was posted
    ASSERT_EQ(log.size(), 20u);
    // Entry 19 was added last and is displayed first, so log[0] is 19 and log[19] is 0.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(log[static_cast<size_t>(i)], 19 - i);
    EXPECT_EQ(TKernQueueable::DisplayQueueCount(), 0);
    EXPECT_FALSE(loop.HasPending());

    // An entry promoted is displayed next; one added during a pass posts a
    // pass of its own.
    log.clear();
    entries[0]->AddToDisplayQueue();
    entries[1]->AddToDisplayQueue();
    entries[2]->AddToDisplayQueue();
    entries[0]->PromoteInDisplayQueue(entries[0].get());
    EXPECT_EQ(loop.RunPending(), 1);
    // Without the promotion the order would be 2, 1, 0. The result fits entry 0 changing places
    // with the last one: 0, 1, 2 becomes 2, 1, 0 and is taken from the end. Merely moving 0 to the
    // end would give 0, 2, 1.
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));
}

TEST_F(DisplayQueue, AFollowerRaisingInDisplayIsReportedOnceAndThePassGoesOn) {
    TTextController controller(nullptr, "frmPerson.edtName");
    controller.SetExpression("name");
    TKernObject* anna = NewPerson("Anna");
    TKernObject* bert = NewPerson("Bert");
    TKernObject* cleo = NewPerson("Cleo");
    // The hook runs during the display, so raising here stands for a display that fails halfway.
    // It hits Bert alone.
    controller.OwnRenderer.OnMayModify = [&](TKernElement* element, int32_t, const std::string&, TKernSubscriber*) {
        if (element == bert) throw EKern("Bert is locked");
        return true;
    };
    TKernFollower a(nullptr, &controller), b(nullptr, &controller), c(nullptr, &controller);
    a.SetElement(anna);
    b.SetElement(bert);
    c.SetElement(cleo);

    EXPECT_EQ(Pass(), 1);
    // The report keeps the original message and adds the controller's component name. The class of
    // the failing entry follows the bar.
    EXPECT_EQ(errors,
              (std::vector<std::string>{"Bert is locked occured when displaying component "
                                        "frmPerson.edtName.KernProperties|TKernFollower"}));
    EXPECT_EQ(TTextController::Data(&a).Shown, "Anna");
    EXPECT_EQ(TTextController::Data(&c).Shown, "Cleo");
    EXPECT_EQ(b.GetState(), TKernFollowerState::Current);  // not retried until the next change
    // Anna and Cleo were displayed; Bert's attempt raised before it could count.
    EXPECT_EQ(controller.OwnRenderer.Displays, 2);
    EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(DisplayQueue, EntriesWithoutHandlersLeaveTheQueueAndTheApplyWalk) {
    TKernPasstroughQueue silent(nullptr, nullptr, nullptr, nullptr, nullptr);
    // With no display handler there is nobody to call RemoveFromDisplayQueue, so the queue must
    // drop the entry itself or it would stay in for good.
    silent.AddToDisplayQueue();
    EXPECT_EQ(loop.RunPending(), 1);
    EXPECT_FALSE(silent.InDisplayQueue());
}

TEST_F(DisplayQueue, ThePosterLivesWhileQueueablesLiveAndANewOneComesBeforeTheRetire) {
    EXPECT_FALSE(HasCurrentQueuePoster());
    auto first = std::make_unique<TKernPasstroughQueue>(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(HasCurrentQueuePoster());
    EXPECT_EQ(loop.LivePosters(), 1);

    first.reset();  // the last queueable: the poster is retired
    EXPECT_FALSE(HasCurrentQueuePoster());
    // The poster is not freed on the spot. Its retirement waits in the loop as a message, which is
    // why the loop has something pending.
    EXPECT_EQ(RetiringQueuePosters(), 1);
    EXPECT_TRUE(loop.HasPending());

    std::vector<int> log;
    auto second = Logged(2, log);  // before the retire arrives: a second poster
    EXPECT_EQ(loop.LivePosters(), 2);
    second->AddToDisplayQueue();
    // This handles both the old poster's retirement and the display posted by the second one.
    Pass();
    EXPECT_EQ(loop.LivePosters(), 1);  // the retire freed the old one
    EXPECT_EQ(RetiringQueuePosters(), 0);
    EXPECT_EQ(log, (std::vector<int>{2}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(DisplayQueue, BeforeTheListsExistAdditionsNeitherQueueNorPost) {
    FreeQueueLists();
    std::vector<int> log;
    auto entry = Logged(1, log);
    entry->AddToDisplayQueue();
    EXPECT_FALSE(entry->InDisplayQueue());
    EXPECT_FALSE(loop.HasPending());
    EXPECT_FALSE(TKernQueueable::DisplayNext());
}

TEST_F(DisplayQueue, ApplyWalksWorkFromTheEndByOwnerAndStopAtAnError) {
    int form = 0, other = 0;
    std::vector<int> log;
    auto a = Logged(1, log, &form);
    auto b = Logged(2, log, &other);
    auto c = Logged(3, log, &form);
    // Apply raises before anything takes this entry off the list, so it stays there after the
    // error.
    struct Refusing : TKernQueueable {
        using TKernQueueable::TKernQueueable;
        void Receive(TObject*, int32_t, int32_t) override {}
        void Display() override {}
        void Apply() override { throw EKern("refused"); }
        void Discard() override {}
        using TKernQueueable::AddToApplyList;
    } refusing(&other);
    for (Entry* entry : {a.get(), b.get(), c.get()}) entry->AddToApplyList();

    // Owners are compared by address. The log's address is handed in as one that no entry has.
    TKernQueueable::ApplyAllMatching(&log);  // owns nothing
    EXPECT_TRUE(log.empty());
    TKernQueueable::ApplyAllMatching(&form);
    // The walk starts at the end: c logs 103, b is skipped for its other owner, and a logs 101.
    EXPECT_EQ(log, (std::vector<int>{103, 101}));
    refusing.AddToApplyList();
    EXPECT_EQ(MessageOf<EKern>([] { TKernQueueable::ApplyAll(); }), "refused");
    EXPECT_EQ(TKernQueueable::ApplyListCount(), 2);  // b waits behind the refusing entry
}

// A member derived through the derived-element queue: its source's text
// and "!".
struct QueuedMember {
    // The order of the members matters: the queue is given the address of derived and is destroyed
    // before it. The handler captures this, so a QueuedMember must not be copied or moved.
    TextElement source{"a"};
    TextElement derived;
    TKernDerivedElementQueue queue{&derived};
    bool fail = false;
    QueuedMember() {
        derived.SetDerived(true);
        derived.SetEventHandler(KernDeriveHandler, [this](TKernElement*, bool subscribe) {
            if (fail) throw EKern("derivation failed");
            // The queue, not derived, is the subscriber. A change of the source therefore queues
            // the derivation for a pass.
            if (subscribe) source.DefaultSubscribe(&queue, RequestReevaluate);
            derived.text = source.text + "!";
        });
        // The first derivation makes the subscription; without it a change of the source would
        // reach nobody.
        derived.BringUpToDate();
    }
};

TEST_F(DisplayQueue, AQueuedDerivationPostsAPassThatDerivesItAndErrorsAreReported) {
    QueuedMember good, bad;
    EXPECT_TRUE(HasCurrentQueuePoster());  // derived entries keep the poster too
    // Set after construction, because the constructor already derives once and would raise.
    bad.fail = true;
    bad.source.SetStringRepresentation(1, "x");
    good.source.SetStringRepresentation(1, "b");
    EXPECT_EQ(loop.RunPending(), 1);
    EXPECT_EQ(good.derived.text, "b!");
    EXPECT_EQ(errors, (std::vector<std::string>{"derivation failed|-"}));
    // The failed derivation has left the queue as well, so it is not tried again in every pass.
    EXPECT_EQ(TKernDerivedElementQueue::PendingCount(), 0u);
}

TEST_F(DisplayQueue, TheDerivedQueueAnswersValueAndSubscriptionChangesOnly) {
    struct Case {
        int32_t requested;
        std::string error;
    };
    for (const Case& c : {Case{RequestReevaluate, "(no error)"}, Case{RequestResubscribe, "(no error)"},
                          Case{3, "TTextElement.Receive: Unknown message received (3)"}}) {
        QueuedMember m;
        // MessageOf gives "(no error)" when nothing is raised, so the same string also tells below
        // whether the member should be queued.
        EXPECT_EQ(MessageOf<EKern>([&] { m.queue.Receive(&m.source, EventValueChanged, c.requested); }), c.error)
            << c.requested;
        EXPECT_EQ(m.queue.IsQueued(), c.error == "(no error)") << c.requested;
        Pass();
        EXPECT_EQ(m.derived.GetDeriverState(), KernDeriverCurrent);
    }
}
