/*
 * Takes followers through their states and checks what they show, hold and write. Setting an
 * element marks a follower out of date, and a pass displays it and makes it current. Later changes
 * of the element mark it again. Typing makes it dirty: it becomes the modifier of the member and,
 * unless the policy writes at once, waits in the apply list until it is applied or discarded.
 * Passes are run by hand, so the tests can look at the state before and after each one. Later
 * tests free elements, controllers, renderers and owners under a live follower.
 */
#include "binding/KernFollower.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernFollowerController.h"
#include "binding/KernRenderer.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kerncore/KernExceptions.h"
#include "testing/base/Messages.h"
#include "testing/binding/BindingSpace.h"
#include "testing/binding/TextPack.h"
#include "testing/kern/KernTestElements.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

using State = TKernFollowerState;

// A form with edits of persons' names: one text controller per edit.
class Followers : public BindingSpace {
protected:
    struct Edit {
        // Declared before the follower, which is given its address. The follower is thus destroyed
        // first, while its controller still exists.
        TTextController controller;
        TKernFollower follower;
        Edit(const void* form, TKernObject* person, TKernApplyPolicy policy = TKernApplyPolicy::bapExit)
            : controller(nullptr, "frm.edt"), follower(form, &controller) {
            controller.SetExpression("name");
            controller.ApplyPolicy = policy;
            // The element comes last, so the first display already finds the expression and the
            // policy in place.
            follower.SetElement(person);
        }
        std::string Shown() { return TTextController::Data(&follower).Shown; }
        void Type(const std::string& text) { controller.Type(&follower, text); }
    };
    // Followers and apply walks use just the address of this, to tell one owner from another.
    int form = 0;
};

}  // namespace

TEST_F(Followers, ChangesMarkTheFollowerAndOnePassDisplaysItOnce) {
    TKernObject* anna = NewPerson("Anna");
    Edit edit(&form, anna);
    EXPECT_EQ(edit.follower.GetState(), State::SubscriptionsOutOfDate);
    Pass();
    EXPECT_EQ(edit.Shown(), "Anna");
    EXPECT_EQ(edit.follower.GetState(), State::Current);

    Set(anna, "name", Variant(std::string("Anne")));
    // The follower is already marked by the change to Anne. This one adds no second display, and
    // Anne is never shown.
    Set(anna, "name", Variant(std::string("Annette")));
    EXPECT_EQ(edit.follower.GetState(), State::ValueOutOfDate);
    EXPECT_EQ(Pass(), 1);
    EXPECT_EQ(edit.Shown(), "Annette");
    // One display for Anna and one for Annette.
    EXPECT_EQ(edit.controller.OwnRenderer.Displays, 2);

    // A new expression displays again with fresh subscriptions.
    edit.controller.SetExpression("name.length");
    EXPECT_EQ(edit.follower.GetState(), State::SubscriptionsOutOfDate);
    Pass();
    // "Annette" has 7 letters. The "3" further down, for "Ann", shows that the new expression
    // still reacts to changes of the name.
    EXPECT_EQ(edit.Shown(), "7");
    Set(anna, "name", Variant(std::string("Ann")));
    Pass();
    EXPECT_EQ(edit.Shown(), "3");
}

TEST_F(Followers, ADisplayEvaluatesTheExpressionOnce) {
    FakeEvaluator evaluator;
    TestType type("Text", &evaluator);
    TextElement text("a");
    text.SetKernType(&type);
    TTextController controller(nullptr, "frm.edt");
    controller.SetExpression("self");
    TKernFollower follower(&form, &controller);
    follower.SetElement(&text);
    Pass();
    // The same evaluation gives the value and the subscriptions; a separate one for each would
    // count 2 here.
    EXPECT_EQ(evaluator.evaluations, 1);  // subscribing
    text.SetStringRepresentation(1, "b");
    Pass();
    EXPECT_EQ(evaluator.evaluations, 2);
    EXPECT_EQ(TTextController::Data(&follower).Shown, "b");
    // The second display refreshed the value alone. If it had dropped the subscription, this
    // change would leave the follower current.
    text.SetStringRepresentation(1, "c");  // still subscribed
    EXPECT_EQ(follower.GetState(), State::ValueOutOfDate);
}

TEST_F(Followers, StateErrorsNameTheOperation) {
    // The first function brings a new follower into a state, the second does what that state
    // forbids.
    struct Case {
        const char* name;
        std::function<void(TKernFollower&)> prepare, operation;
        std::string error;
    };
    TKernObject* anna = NewPerson("Anna");
    auto none = [](TKernFollower&) {};
    // The element is set before switching off, so the errors come from the inactive state and not
    // from a missing element.
    auto inactive = [&](TKernFollower& f) {
        f.SetElement(anna);
        f.SetActive(false);
    };
    // A follower with no element counts as new. One that was just given an element still waits for
    // its first display, so it cannot turn dirty yet.
    const std::vector<Case> cases = {
        {"out of date while new", none, [](TKernFollower& f) { f.MarkOutOfDate(); },
         "TKernFollower.MarkOutOfDate: Follower state error"},
        {"subscriptions while inactive", inactive, [](TKernFollower& f) { f.MarkSubscriptionOutOfDate(); },
         "TKernFollower.MarkSubscriptionOutOfDate: Follower state error"},
        {"dirty while queued", [&](TKernFollower& f) { f.SetElement(anna); },
         [](TKernFollower& f) { f.MarkDirty(); }, "TKernFollower.MarkDirty: Follower state error"},
        {"unknown event", none, [](TKernFollower& f) { f.Receive(nullptr, 3, 3); },
         "TKernFollower.Receive: Unknown RequestedEvent (3)"},
        {"renderer data while inactive", inactive, [](TKernFollower& f) { f.GetRendererData(); },
         "Inactive Follower has no renderer data"},
    };
    TTextController controller(nullptr, "frm.edt");
    for (const Case& c : cases) {
        // A new follower for each case keeps the state left by one case out of the next.
        TKernFollower follower(&form, &controller);
        c.prepare(follower);
        EXPECT_EQ(MessageOf<EKern>([&] { c.operation(follower); }), c.error) << c.name;
    }
    // A missing controller has a message of its own, unlike the inactive follower above.
    TKernFollower orphan(&form, nullptr);
    orphan.SetElement(anna);
    EXPECT_EQ(MessageOf<EKern>([&] { orphan.GetRendererData(); }),
              "TKernFollower.GetRendererData: No Controller Assigned");
}

TEST_F(Followers, ApplyPoliciesWriteAtTheirTime) {
    TKernObject* anna = NewPerson("Anna");
    TKernObject* bert = NewPerson("Bert");
    // bapChange: each keystroke writes at once.
    Edit instant(&form, anna, TKernApplyPolicy::bapChange);
    Pass();
    instant.Type("An");
    // No Apply is called: the keystroke itself has written the value.
    EXPECT_EQ(Name(anna), "An");
    Pass();
    instant.Type("Ann");
    EXPECT_EQ(Name(anna), "Ann");
    EXPECT_FALSE(instant.follower.InApplyList());

    // bapExit: the value waits in the apply list until applied; typing the
    // shown text back leaves the list only with CleanOnEqual.
    Edit later(&form, bert);
    Pass();
    later.Type("Bea");
    EXPECT_EQ(later.follower.GetState(), State::Dirty);
    EXPECT_TRUE(later.follower.InApplyList());
    later.Type("Bert");
    // The text equals what is shown again, but without CleanOnEqual that does not count as undoing
    // the edit.
    EXPECT_TRUE(later.follower.InApplyList());
    later.controller.CleanOnEqual = true;
    // The setting is looked at when something is typed, so the text is changed once more and then
    // typed back.
    later.Type("Bea");
    later.Type("Bert");
    EXPECT_FALSE(later.follower.InApplyList());
    EXPECT_EQ(Name(bert), "Bert");

    // Escape discards: the next display shows what the object holds.
    Pass();
    later.Type("Bo");
    later.follower.Discard();
    // Discard does not bring the old text back by itself. It marks the value out of date, and the
    // following pass puts "Bert" over the typed "Bo".
    EXPECT_EQ(later.follower.GetState(), State::ValueOutOfDate);
    Pass();
    EXPECT_EQ(later.Shown(), "Bert");
    EXPECT_EQ(Name(bert), "Bert");
    // Another edit may now take the member.
    Edit second(&form, bert);
    Pass();
    EXPECT_EQ(MessageOf<EKern>([&] { second.Type("Ben"); }), "(no error)");
}

TEST_F(Followers, ApplyAllMatchingAppliesTheFormsDirtyFollowersLastFirst) {
    int otherForm = 0;
    std::vector<std::string> applied;
    // One renderer serves all four controllers, so the writes are logged in one common order. It
    // is declared before the edits and outlives them.
    TTextRenderer logging;
    logging.OnReleaseChangedValue = [&](TKernElement* element, int32_t rep, const std::string& expression,
                                        TKernSubscriber* subscriber) {
        // Logged before the default handling writes the value, so the log holds the old name, "D"
        // and not "D2".
        applied.push_back(Name(static_cast<TKernObject*>(element)));
        // This does the actual write; without it A would not become "A2" below.
        logging.DefaultReleaseChangedValue(element, rep, expression, subscriber);
    };
    std::vector<std::unique_ptr<Edit>> edits;
    for (const char* name : {"A", "B", "C", "D"}) {
        // The edit of C belongs to the other form, so applying the first form must pass it over.
        edits.push_back(std::make_unique<Edit>(std::string(name) == "C" ? &otherForm : &form,
                                               NewPerson(name), TKernApplyPolicy::bapDemand));
        edits.back()->controller.SetRenderer(&logging);
    }
    Pass();
    for (auto& edit : edits) edit->Type(edit->Shown() + "2");

    TKernQueueable::ApplyAllMatching(&applied);  // owns nothing
    EXPECT_TRUE(applied.empty());
    TKernQueueable::ApplyAllMatching(&form);
    // The edits turned dirty in the order A, B, C, D. Walking back from the end and skipping C
    // gives D, B, A.
    EXPECT_EQ(applied, (std::vector<std::string>{"D", "B", "A"}));
    EXPECT_EQ(Name(static_cast<TKernObject*>(edits[0]->follower.GetElement())), "A2");
    EXPECT_EQ(TKernQueueable::ApplyListCount(), 1);  // the other form's edit waits

    TKernQueueable::DiscardAllMatching(&otherForm);
    EXPECT_EQ(TKernQueueable::ApplyListCount(), 0);
    Pass();
    // The typed "C2" is gone, and the display is back to what the object holds.
    EXPECT_EQ(edits[2]->Shown(), "C");
}

TEST_F(Followers, ARefusedWriteLeavesTheFollowerDirtyAndHoldingTheMember) {
    TKernObject* anna = NewPerson("Anna");
    Edit edit(&form, anna);
    Pass();
    // Done after the display and before typing: the keystroke is still accepted, and the refusal
    // comes when the value is applied.
    static_cast<TKernDirectElement*>(Member(anna, "name"))->MakeImmutable();
    edit.Type("Annika");
    EXPECT_NE(MessageOf<EKern>([&] { edit.follower.Apply(); }), "(no error)");
    // A failed Apply must change nothing. The typed value stays in the apply list and the member
    // stays held, so the edit can still be applied again or discarded.
    EXPECT_EQ(edit.follower.GetState(), State::Dirty);
    EXPECT_TRUE(edit.follower.InApplyList());
    EXPECT_EQ(static_cast<TKernDirectElement*>(Member(anna, "name"))->GetModifier(), &edit.follower);
}

TEST_F(Followers, ADirtyFollowerMarkedOutOfDateReleasesTheMember) {
    TKernObject* anna = NewPerson("Anna");
    Edit first(&form, anna), second(&form, anna);
    Pass();
    first.Type("Ann");
    EXPECT_EQ(static_cast<TKernDirectElement*>(Member(anna, "name"))->GetModifier(), &first.follower);

    Set(anna, "name", Variant(std::string("Anja")));  // changed from elsewhere
    // The change from elsewhere wins over the typed "Ann". The member is released at once, before
    // any pass runs.
    EXPECT_EQ(first.follower.GetState(), State::ValueOutOfDate);
    EXPECT_EQ(static_cast<TKernDirectElement*>(Member(anna, "name"))->GetModifier(), nullptr);
    // Brings the second edit up to date too, since a keystroke on an outdated display is refused.
    Pass();
    EXPECT_EQ(MessageOf<EKern>([&] { second.Type("Anka"); }), "(no error)");
    second.follower.Apply();
    EXPECT_EQ(Name(anna), "Anka");
}

TEST_F(Followers, ADirtyFollowerReleasesWhatItHeldWhenItsSettingsOrElementChange) {
    TKernObject* anna = NewPerson("Anna");
    TKernObject* bert = NewPerson("Bert");
    // Gives the follower that holds the person's name, or null if it is free.
    auto modifier = [&](TKernObject* p) { return static_cast<TKernDirectElement*>(Member(p, "name"))->GetModifier(); };
    Edit edit(&form, anna);
    Pass();
    edit.Type("Ann");
    edit.controller.SetExpression("name.length");  // the new expression has no target
    EXPECT_EQ(edit.follower.GetState(), State::SubscriptionsOutOfDate);
    // The release has to go by the old expression, as "name.length" no longer leads to the held
    // member. Otherwise Anna's name would stay locked by an edit that shows something else.
    EXPECT_EQ(modifier(anna), nullptr);

    edit.controller.SetExpression("name");
    Pass();
    edit.Type("Ann");
    edit.follower.SetElement(bert);
    // The same holds for the element: the release goes to Anna, though the follower already points
    // to Bert.
    EXPECT_EQ(modifier(anna), nullptr);
    EXPECT_FALSE(edit.follower.InApplyList());

    // A keystroke while the display is out of date holds nothing.
    EXPECT_NE(MessageOf<EKern>([&] { edit.Type("Bob"); }), "(no error)");
    EXPECT_EQ(modifier(bert), nullptr);
}

TEST_F(Followers, DeactivatingADirtyFollowerKeepsItDirty) {
    TKernObject* anna = NewPerson("Anna");
    Edit edit(&form, anna);
    Pass();
    edit.Type("Ann");
    // Has no effect while there is an unsaved value, which would otherwise be lost. The same call
    // after Apply does switch the follower off.
    edit.follower.SetActive(false);
    EXPECT_EQ(edit.follower.GetState(), State::Dirty);
    EXPECT_TRUE(edit.follower.InApplyList());
    edit.follower.Apply();
    edit.follower.SetActive(false);
    EXPECT_FALSE(edit.follower.Active());
    // An inactive follower listens to nothing, so changes no longer mark it.
    EXPECT_EQ(edit.follower.SubscriptionCount(), 0);
    edit.follower.SetActive(true);
    // No pass was run in between: switching the follower on brings its display up to date
    // directly.
    EXPECT_EQ(edit.follower.GetState(), State::Current);
    EXPECT_EQ(edit.Shown(), "Ann");
}

TEST_F(Followers, OwnersAreDisplayedBeforeTheirItems) {
    TKernObject* anna = NewPerson("Anna");
    TKernObject* kid = NewPerson("Kim", anna);
    std::vector<std::string> order;
    TTextController controller(nullptr, "frm.lst");
    controller.SetExpression("name");
    controller.BeforeMakeUptodate = [&](TKernFollower* f) { order.push_back(Name(static_cast<TKernObject*>(f->GetElement()))); };
    TKernFollower root(&form, &controller);
    root.SetElement(anna);
    // The item takes its owner object from the root follower. It is declared after the root and so
    // is freed before it.
    std::unique_ptr<TKernFollower> item = TKernFollower::CreateSubFollower(&root, kid, &controller);
    EXPECT_EQ(item->GetOwnerObject(), &form);
    EXPECT_EQ(item->GetState(), State::SubscriptionsOutOfDate);
    Pass();
    // Kim's follower was queued after Anna's, and last added first would show it first. A
    // follower's owner goes before it whatever the order of adding.
    EXPECT_EQ(order, (std::vector<std::string>{"Anna", "Kim"}));
    EXPECT_EQ(item->GetState(), State::Current);
    EXPECT_FALSE(item->HasSameElementAbove());
    std::unique_ptr<TKernFollower> again = TKernFollower::CreateSubFollower(item.get(), anna, &controller);
    // The chain upwards is Anna, Kim, Anna, so the search has to go past the direct owner to find
    // her again.
    EXPECT_TRUE(again->HasSameElementAbove());
}

TEST_F(Followers, RendererDataIsReplacedOnlyWhenTheRendererNamesAnotherClass) {
    TKernObject* anna = NewPerson("Anna");
    Edit edit(&form, anna);
    Pass();
    TKernRendererData* data = edit.follower.GetRendererData();
    // This renderer and the one below are declared after the edit and die before it, which relies
    // on the controller forgetting a freed renderer.
    TTextRenderer other;
    edit.controller.SetRenderer(&other);
    Pass();
    EXPECT_EQ(edit.follower.GetRendererData(), data);  // same class: kept

    // It names no data class of its own, so the follower gets the base TKernRendererData, which
    // has no subfollowers.
    struct Plain : TKernSingleRenderer {
        void MakeUptodateAndSubscribe(TKernElement*, TKernRendererData*, int32_t, const std::string&,
                                      TKernSubscriber*) override {}
    } plain;
    edit.controller.SetRenderer(&plain);
    Pass();
    EXPECT_EQ(edit.follower.GetRendererData()->ClassType(), TKernRendererData::StaticClass());
    EXPECT_EQ(MessageOf<EKern>([&] { edit.follower.SubFollowers(0); }), "TKernRendererData: This class has no subfollowers");
}

// A follower never outlives what it points to.
TEST_F(Followers, AFreedElementControllerOrRendererIsForgotten) {
    TKernObject* anna = NewPerson("Anna");
    {
        FakeEvaluator evaluator;
        TestType type("Text", &evaluator);
        // Created on the heap so that it can be freed while the follower still points to it.
        auto text = std::make_unique<TextElement>("free");
        text->SetKernType(&type);
        TTextController controller(nullptr, "frm.edt");
        controller.SetExpression("self");
        TKernFollower follower(&form, &controller);
        follower.SetElement(text.get());
        Pass();
        EXPECT_EQ(TTextController::Data(&follower).Shown, "free");
        text.reset();
        EXPECT_EQ(follower.GetElement(), nullptr);
        // Displaying without an element is no error; the text simply becomes empty.
        Pass();
        EXPECT_EQ(TTextController::Data(&follower).Shown, "");
        EXPECT_TRUE(errors.empty());
    }
    {
        auto controller = std::make_unique<TTextController>(nullptr, "frm.edt");
        controller->SetExpression("name");
        TKernFollower follower(&form, controller.get());
        follower.SetElement(anna);
        Pass();
        controller->Type(&follower, "Ann");
        controller.reset();  // while the follower holds the member
        EXPECT_EQ(follower.GetController(), nullptr);
        // Losing the controller while dirty gives up the edit: the follower leaves the apply list,
        // frees the member and becomes inactive.
        EXPECT_FALSE(follower.Active());
        EXPECT_FALSE(follower.InApplyList());
        EXPECT_EQ(static_cast<TKernDirectElement*>(Member(anna, "name"))->GetModifier(), nullptr);
    }
    {
        Edit edit(&form, anna);
        auto renderer = std::make_unique<TTextRenderer>();
        edit.controller.SetRenderer(renderer.get());
        Pass();
        renderer.reset();
        EXPECT_EQ(edit.controller.GetRenderer(), nullptr);
        Pass();
        EXPECT_EQ(edit.Shown(), "Anna");
        // A follower freed while dirty releases the member.
        auto dirty = std::make_unique<TKernFollower>(&form, &edit.controller);
        dirty->SetElement(anna);
        Pass();
        // The controller has no renderer set by now, yet the edit still works and takes the
        // member.
        edit.controller.Type(dirty.get(), "Ann");
        dirty.reset();
        EXPECT_EQ(static_cast<TKernDirectElement*>(Member(anna, "name"))->GetModifier(), nullptr);
    }
    {
        // A freed form: its followers discard what they held and forget it.
        auto freedForm = std::make_unique<int>(0);
        Edit edit(freedForm.get(), anna);
        Pass();
        edit.Type("Ann");
        // Announces the end of the owner. The address serves as a key, and the int itself lives
        // until the end of the block.
        TKernQueueable::OwnerFreed(freedForm.get());
        EXPECT_EQ(edit.follower.GetOwnerObject(), nullptr);
        EXPECT_FALSE(edit.follower.InApplyList());
        // The typed "Ann" was discarded, not written.
        EXPECT_EQ(Name(anna), "Anna");
    }
}
