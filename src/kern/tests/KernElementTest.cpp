/*
 * Tests the element core: flags, derivation and fetching on demand, events, value holders,
 * expressions, immutability and the modification registry. Much of it follows one path: a changed
 * source sends an event, a derived-element subscriber marks its element out of date and announces
 * that, and the value is computed at the next read. Counting subscribers and handlers turn this
 * into exact numbers of events and derivations. Error texts are compared in full, so a changed
 * wording fails here as well.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/kern/KernTestElements.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Counts the events an element publishes.
class Counter : public TKernSubscriber {
public:
    // Keeps the event that was sent and drops the requested one, so a test sees what was published
    // and not what the subscription asked for.
    void Receive(TObject*, int32_t sent, int32_t) override { events.push_back(sent); }
    std::vector<int32_t> events;
};


// A derived text element: its derive handler concatenates the source text and
// (when asked to) subscribes its derived-element subscriber to the source.
struct DerivedFixture {
    // Members are destroyed in reverse order, so the watcher and the subscriber go before the
    // elements they are attached to.
    TextElement source{"a"};
    TextElement derived;
    TKernDerivedElementSubscriber subscriber{&derived};
    Counter watcher;
    int derivations = 0;
    std::vector<bool> subscribeFlags;

    // Nothing is derived here: the first read in a test does that. The handler holds a pointer to
    // the fixture, so the fixture has to stay where it was built.
    DerivedFixture() {
        derived.SetDerived(true);
        derived.SetEventHandler(KernDeriveHandler, [this](TKernElement* e, bool subscribe) {
            ++derivations;
            subscribeFlags.push_back(subscribe);
            // The flag is true when the old subscriptions no longer count. After a mere value
            // change it is false, and the existing subscription goes on serving.
            if (subscribe) source.DefaultSubscribe(&subscriber, RequestReevaluate);
            static_cast<TextElement*>(e)->text = source.text + "!";
        });
        derived.AddSubscription(&watcher, KernEventSet({EventValueChanged}), RequestReevaluate);
    }
};

}  // namespace

TEST(KernElementFlags, NumberedFlagsAndStateFields) {
    TextElement e;
    EXPECT_TRUE(e.GetMutable());  // a direct element starts mutable
    e.SetElementFlag(KernFlagNull, true);
    // The null flag is bit 24 of the flag word, while the fetch state checked next sits in the
    // lowest four bits, where invalidated reads as 2.
    EXPECT_EQ(e.GetFlags() & (1u << 24), 1u << 24);
    e.SetDbFetchState(KernFetchInvalidated);
    EXPECT_EQ(e.GetFlags() & 0xFu, 2u);
    EXPECT_TRUE(e.GetElementFlag(KernFlagNull));  // fields leave the single flags alone

    // Making the element derived resets the invalidated fetch state to current. The derivation
    // starts with its subscriptions out of date, so the first read both subscribes and computes.
    e.SetDerived(true);
    EXPECT_TRUE(e.GetIsDerived());
    EXPECT_TRUE(e.GetTrackKern());
    EXPECT_EQ(e.GetDbFetchState(), KernFetchCurrent);
    EXPECT_EQ(e.GetDeriverState(), KernDeriverSubscriptionsOutOfDate);
    EXPECT_EQ(MessageOf([&] { e.SetSubscribeToDbChanges(true); }),
              "TKernElement.SetSubscribeToDbChanges: Subscription to DB changes not supported yet");
    // Called again because the check above compares only the text, not the exception class.
    EXPECT_THROW(e.SetSubscribeToDbChanges(true), EKernFeatureNotImplementedYet);
}

TEST(KernDerivation, ReevaluateTwiceAnnouncesOnceAndDerivesOnceWhenRead) {
    DerivedFixture f;
    EXPECT_EQ(f.derived.GetValue(), &f.derived);  // first read derives and subscribes
    EXPECT_EQ(f.subscribeFlags, std::vector<bool>{true});
    EXPECT_EQ(f.derived.text, "a!");
    // Leaves only the events of the two changes below to be counted.
    f.watcher.events.clear();

    f.source.SetStringRepresentation(1, "b");
    f.source.SetStringRepresentation(1, "c");
    // The change to "b" moves the element from current to out of date and announces it. The change
    // to "c" finds it already out of date and stays silent.
    EXPECT_EQ(f.watcher.events, std::vector<int32_t>{EventValueChanged});
    EXPECT_EQ(f.derived.GetDeriverState(), KernDeriverValueOutOfDate);
    EXPECT_EQ(f.derivations, 1);  // nothing computed until read

    // The first read derives once, from the latest text "c", so "b" is skipped entirely. The
    // second finds the element current and computes nothing.
    f.derived.GetValue();
    f.derived.GetValue();
    EXPECT_EQ(f.derivations, 2);
    EXPECT_EQ(f.subscribeFlags, (std::vector<bool>{true, false}));  // subscriptions still valid
    EXPECT_EQ(f.derived.text, "c!");
    EXPECT_EQ(f.derived.GetDeriverState(), KernDeriverCurrent);
}

// Two derived elements that depend on each other (and one of them on a
// source): a change of the source makes each out of date and announces each
// once. The subscribers count what they receive and give up past a bound, so
// that an endless exchange fails instead of exhausting the stack.
TEST(KernDerivation, MutuallyDependentElementsAnnounceOnceEach) {
    struct Bounded : TKernDerivedElementSubscriber {
        using TKernDerivedElementSubscriber::TKernDerivedElementSubscriber;
        // Counts before passing the message on, so messages that change nothing are included. The
        // bound of 50 is far above the 2 and 1 expected below, so only a runaway exchange reaches
        // it.
        void Receive(TObject* originator, int32_t sent, int32_t requested) override {
            if (++received > 50) throw EKern("endless notification");
            TKernDerivedElementSubscriber::Receive(originator, sent, requested);
        }
        int received = 0;
    };
    TextElement source{"s"};
    TextElement a, b;
    Bounded aSubscriber{&a}, bSubscriber{&b};
    Counter aWatcher, bWatcher;
    // Makes an element's text the joined texts of its inputs. The handler copies the list of
    // inputs, because the parameter is gone once this call returns, and refers to the element and
    // the subscriber, which live as long as the test.
    auto derive = [](TextElement& self, TKernSubscriber& subscriber, std::vector<TextElement*> inputs) {
        self.SetDerived(true);
        self.SetEventHandler(KernDeriveHandler, [&self, &subscriber, inputs](TKernElement*, bool subscribe) {
            // The text is built by appending, so without this a second derivation would add to the
            // first.
            self.text.clear();
            for (TextElement* input : inputs) {
                if (subscribe) input->DefaultSubscribe(&subscriber, RequestReevaluate);
                // Reads the stored text directly and not through GetValue. Deriving one element
                // therefore does not ask the other for a fresh value, which would lead round in a
                // circle.
                self.text += input->text;
            }
        });
    };
    derive(a, aSubscriber, {&source, &b});
    derive(b, bSubscriber, {&a});
    a.AddSubscription(&aWatcher, KernEventSet({EventValueChanged}), RequestReevaluate);
    b.AddSubscription(&bWatcher, KernEventSet({EventValueChanged}), RequestReevaluate);
    // When a is derived, b is still empty, so a becomes "s". Then b copies it and becomes "s" too.
    a.GetValue();
    b.GetValue();
    ASSERT_EQ(a.GetDeriverState(), KernDeriverCurrent);
    ASSERT_EQ(b.GetDeriverState(), KernDeriverCurrent);

    EXPECT_NO_THROW(source.SetStringRepresentation(1, "t"));
    EXPECT_EQ(aWatcher.events, std::vector<int32_t>{EventValueChanged});
    EXPECT_EQ(bWatcher.events, std::vector<int32_t>{EventValueChanged});
    EXPECT_EQ(a.GetDeriverState(), KernDeriverValueOutOfDate);
    EXPECT_EQ(b.GetDeriverState(), KernDeriverValueOutOfDate);
    // The source tells a, which goes out of date and tells b. Then b goes out of date and tells a
    // again, but a is already out of date and announces nothing more, which ends the exchange.
    EXPECT_EQ(aSubscriber.received, 2);  // from the source and from b
    EXPECT_EQ(bSubscriber.received, 1);

    // Read again, both are current and take part in the next change alike.
    a.GetValue();
    b.GetValue();
    // Element a is read first and joins the new "t" with b's stored "s", giving "ts". Then b
    // copies that.
    EXPECT_EQ(a.text, "ts");
    EXPECT_EQ(b.text, "ts");
    EXPECT_NO_THROW(source.SetStringRepresentation(1, "u"));
    // The lists were not cleared, so 2 means one more announcement for each element.
    EXPECT_EQ(aWatcher.events.size(), 2u);
    EXPECT_EQ(bWatcher.events.size(), 2u);
}

TEST(KernDerivation, ResubscribeCancelsOnlyOutsideStatesTwoAndThree) {
    DerivedFixture f;
    f.derived.GetValue();
    ASSERT_EQ(f.subscriber.SubscriptionCount(), 1);
    f.source.SendEvent(&f.source, EventValueChanged);  // state 1, subscriptions kept
    EXPECT_EQ(f.subscriber.SubscriptionCount(), 1);

    // The element is only out of date in value here, so this request cancels its subscription and
    // moves it on to subscriptions out of date.
    f.subscriber.Receive(&f.source, EventValueChanged, RequestResubscribe);
    EXPECT_EQ(f.subscriber.SubscriptionCount(), 0);
    EXPECT_EQ(f.derived.GetDeriverState(), KernDeriverSubscriptionsOutOfDate);

    // Subscribes by hand and without deriving, so the element stays in state 2 while there is
    // again a subscription that could be cancelled.
    f.source.DefaultSubscribe(&f.subscriber, RequestReevaluate);
    f.subscriber.Receive(&f.source, EventValueChanged, RequestResubscribe);  // already 2: nothing
    EXPECT_EQ(f.subscriber.SubscriptionCount(), 1);

    // In state 2 the next read has to derive with the subscribe flag set, even though a
    // subscription exists.
    f.derived.GetValue();
    EXPECT_EQ(f.subscribeFlags.back(), true);
    // A request the subscriber does not know is an error, and the text names the element's class,
    // not the subscriber's.
    EXPECT_EQ(MessageOf([&] { f.subscriber.Receive(&f.source, 8, 12); }),
              "TTextElement.Receive: Unknown message received (12)");
}

TEST(KernDerivation, FailedFetchOrDerivationIsTriedAgainOnTheNextRead) {
    TextElement e("stale");
    int fetches = 0;
    bool failFetch = true;
    std::vector<bool> invalidatedFlags;
    // The handler sees the element in the fetching state. If an exception left that state behind,
    // the next read would not know that a fetch is still due.
    e.SetEventHandler(KernFetchHandler, [&](TKernElement*, bool invalidated) {
        ++fetches;
        invalidatedFlags.push_back(invalidated);
        EXPECT_EQ(e.GetDbFetchState(), KernFetchFetching);
        if (failFetch) throw EKern("connection lost");
        e.text = "fresh";
    });
    e.SetDbFetchState(KernFetchInvalidated);
    EXPECT_EQ(MessageOf([&] { e.GetValue(); }), "connection lost");
    EXPECT_EQ(e.GetDbFetchState(), KernFetchInvalidated);  // not marked current with the stale text
    failFetch = false;
    e.GetValue();
    EXPECT_EQ(e.text, "fresh");
    EXPECT_EQ(fetches, 2);
    // The second try is told "invalidated" as well, because the failure restored the exact earlier
    // state and not just some state that needs a fetch.
    EXPECT_EQ(invalidatedFlags, (std::vector<bool>{true, true}));
    EXPECT_EQ(e.GetDbFetchState(), KernFetchCurrent);
    // The element is current now, so another read does not run the handler again.
    e.GetValue();
    EXPECT_EQ(fetches, 2);

    DerivedFixture f;
    bool failDerive = true;
    // Replaces the fixture's own handler, so nothing subscribes here and only the count and the
    // state matter.
    f.derived.SetEventHandler(KernDeriveHandler, [&](TKernElement*, bool) {
        ++f.derivations;
        if (failDerive) throw EKern("division by zero");
    });
    EXPECT_THROW(f.derived.GetValue(), EKern);
    // The failed derivation leaves the state as it was, so the next read still asks for
    // subscriptions.
    EXPECT_EQ(f.derived.GetDeriverState(), KernDeriverSubscriptionsOutOfDate);
    failDerive = false;
    f.derived.GetValue();
    EXPECT_EQ(f.derivations, 2);
    EXPECT_EQ(f.derived.GetDeriverState(), KernDeriverCurrent);
    // Handlers are kept separately for each purpose: this element was given one for fetching but
    // none for deriving.
    EXPECT_FALSE(e.GetEventHandler(KernDeriveHandler));
    EXPECT_TRUE(e.GetEventHandler(KernFetchHandler));
}

TEST(KernDerivation, WithoutHandlersTheElementsOwnOperationsRun) {
    // Records which operation ran and with which flag: "+" marks a derivation that has to
    // subscribe, "!" a fetch of invalidated data.
    struct Own : TextElement {
        void DoDerive(bool subscribe) override { calls.push_back(subscribe ? "derive+" : "derive"); }
        void DoMakeDbCurrent(bool invalidated) override { calls.push_back(invalidated ? "fetch!" : "fetch"); }
        std::vector<std::string> calls;
    } e;
    e.SetDbFetchState(KernFetchNotFetched);
    e.SetDerived(true);  // also clears the fetch state
    // Set again because the line above has just cleared it. Now both a fetch and a derivation are
    // due, and the fetch has to come first so that the derivation works on loaded data.
    e.SetDbFetchState(KernFetchNotFetched);
    e.BringUpToDate();
    EXPECT_EQ(e.calls, (std::vector<std::string>{"fetch", "derive+"}));
    // No handler was installed, so the flag that says there are some has to be off.
    EXPECT_FALSE(e.GetElementFlag(KernFlagElementHandlers));
}

TEST(KernElement, KernTypeIsAssignedOnceOnDirectElementsButMayChangeOnHolders) {
    FakeEvaluator evaluator;
    TestType base("Base", &evaluator), derivedType("Derived", &evaluator, &base), other("Other", &evaluator);
    TextElement e;
    e.SetKernType(&derivedType);
    // Repeating the type already assigned is not a change and passes, while a different one is
    // refused.
    e.SetKernType(&derivedType);
    EXPECT_EQ(MessageOf([&] { e.SetKernType(&other); }), "TTextElement: You can't change KernType after it's assigned");
    e.SetKernType(nullptr);  // emptying is allowed
    EXPECT_EQ(e.GetKernType(), nullptr);
    // Once emptied, the element accepts a type again.
    e.SetKernType(&derivedType);

    TKernIndirectElement holder;
    holder.SetReferenceValue(&e);
    holder.SetKernType(&derivedType);
    // A holder's type may change as long as the held value fits it. The value's type descends from
    // the base type, so the holder can be widened, but it has no relation to the other type used
    // below.
    holder.SetKernType(&base);  // the value conforms
    EXPECT_EQ(holder.GetKernType(), &base);
    EXPECT_EQ(MessageOf([&] { holder.SetKernType(&other); }),
              "TKernIndirectElement.Value (Derived) doesn't conform to new KernType (Other)");
    EXPECT_EQ(holder.GetKernType(), &base);
    // This is the type of the held element, which stays the same when the holder's own type is
    // widened.
    EXPECT_EQ(holder.GetValueType(), &derivedType);
}

TEST(KernIndirectElement, HoldsReferencesAndOwnedValues) {
    Counter watcher;
    TKernIndirectElement holder;
    holder.AddSubscription(&watcher, KernEventSet({EventValueChanged}), RequestReevaluate);
    TextElement kept("kept");
    // A raw pointer, because the holder takes over the element and frees it later.
    auto* owned = new TextElement("owned");

    holder.SetOwnedValue(owned);
    EXPECT_TRUE(holder.GetOwnsValue());
    // A value the holder owns cannot also be put in as a mere reference. The refused call leaves
    // it held and owned.
    EXPECT_EQ(MessageOf([&] { holder.SetReferenceValue(owned); }),
              "TKernInDirectElement.SetReferenceValue: New value alread owned!");
    // The raw pointer to the old value must not be used after this call.
    holder.SetReferenceValue(&kept);  // frees the owned value after telling
    EXPECT_FALSE(holder.GetOwnsValue());
    holder.SetReferenceValue(&kept);  // held, not owned: silent
    // One event comes from taking the owned value and one from replacing it. Neither the refused
    // call nor the repeated one adds any.
    EXPECT_EQ(watcher.events.size(), 2u);

    TKernIndirectElement destination;
    holder.SetOwnedValue(new TextElement("moved"));
    FakeEvaluator evaluator;
    TestType type("T", &evaluator);
    holder.SetKernType(&type);
    // Moves the value together with its ownership and the holder's type, so exactly one holder is
    // left to free it.
    holder.TransferValue(&destination);
    EXPECT_EQ(holder.GetHeldValue(), nullptr);
    EXPECT_TRUE(destination.GetOwnsValue());
    EXPECT_EQ(destination.GetKernType(), &type);
    EXPECT_EQ(static_cast<TextElement*>(destination.GetValue())->text, "moved");

    // Ownership passes to the caller. The smart pointer keeps the element from leaking until it is
    // handed back below.
    std::unique_ptr<TKernElement> taken(destination.RelinquishValue());
    EXPECT_EQ(destination.GetHeldValue(), nullptr);
    EXPECT_FALSE(destination.GetOwnsValue());
    destination.SetOwnedValue(taken.release());
    // Drops the type along with the value, so the holder can no longer name an evaluator either.
    destination.Clear();
    EXPECT_EQ(destination.GetHeldValue(), nullptr);
    EXPECT_EQ(destination.GetKernType(), nullptr);
    EXPECT_EQ(MessageOf([&] { destination.GetEvaluator(); }),
              "TKernInDirectElement.GetEvaluator: No value, no evaluator");
}

TEST(KernExpressions, EntryPointsOverTheAbstractEvaluator) {
    FakeEvaluator evaluator;
    TestType type("Text", &evaluator);
    TextElement e("Projekt");
    e.SetKernType(&type);

    // The expression "self" yields the element itself, while "text" yields a new element made for
    // the result.
    EXPECT_EQ(e.EvaluateExpressionAsDirectElement("self"), &e);
    EXPECT_EQ(e.EvaluateExpressionAsDirectElement("text"), nullptr);  // computed: freed with the holder
    EXPECT_EQ(e.EvaluateExpressionAsString("text", 1), "Projekt");

    TKernIndirectElement result;
    e.EvaluateExpression("text", &result);
    // An assertion that stops the test, because the next step uses the held value.
    ASSERT_TRUE(result.GetOwnsValue());
    EXPECT_FALSE(result.GetHeldValue()->GetMutable());  // computed results are immutable
    // Reuses a holder that still owns the computed text, which has to give way to a reference.
    e.EvaluateExpression("self", &result);
    // The result is the element itself this time, so it must not be made immutable like a computed
    // one.
    EXPECT_TRUE(e.GetMutable());

    // The text carries the expression, the position of the error and its description, separated by
    // line breaks.
    EXPECT_EQ(MessageOf([&] { e.EvaluateExpression("abort", &result); }),
              "OCL Expression: abort\r\nError: 0:Unexpected token\r\n");
    EXPECT_THROW(e.EvaluateExpression("fail", &result), EKern);
    EXPECT_EQ(MessageOf([&] { e.EvaluateExpression("fail", &result); }), "evaluation failed");

    // The evaluator is reached through the element's type, so without a type even a valid
    // expression cannot be evaluated.
    TextElement untyped;
    EXPECT_EQ(MessageOf([&] { untyped.EvaluateExpression("self", &result); }),
              "TTextElement.GetEvaluator: Element has no type, can not get evaluator");
}

TEST(KernExpressions, SubscribingThroughElementsAndHolders) {
    FakeEvaluator evaluator;
    TestType type("Text", &evaluator);
    TextElement e("x");
    e.SetKernType(&type);
    Counter counter;
    e.SubscribeToExpression("text", &counter, true);
    // Stops the test if the subscription is missing, since the event below would then reach
    // nobody.
    ASSERT_EQ(e.GetPublisher()->SubscriptionCount(), 1);
    e.SendEvent(&e, EventValueChanged);
    EXPECT_EQ(counter.events, std::vector<int32_t>{EventValueChanged});

    // A holder evaluates through its value and subscribes the subscriber to
    // itself: a new value means evaluating again.
    std::vector<int32_t> requested;
    // Records the requested message instead of the sent one, since the point here is what the
    // subscriber is told to do.
    TKernPassthroughSubscriber pass([&](TObject*, int32_t, int32_t r) { requested.push_back(r); });
    TKernIndirectElement holder, result;
    // The holder is still empty, so the result stays empty and no error is raised.
    holder.EvaluateAndSubscribeToExpression("self", &pass, &result, false);
    EXPECT_EQ(result.GetHeldValue(), nullptr);
    holder.SetReferenceValue(&e);
    holder.EvaluateAndSubscribeToExpression("self", &pass, &result, false);
    EXPECT_EQ(result.GetHeldValue(), &e);
    // The single request comes from putting in the reference value: evaluating the empty holder
    // had already subscribed the subscriber to it.
    EXPECT_EQ(requested, std::vector<int32_t>{RequestResubscribe});
    requested.clear();
    holder.ReleasePublisher();  // {EventDestroying, EventValueChanged}
    EXPECT_EQ(requested, std::vector<int32_t>{RequestResubscribe});
}

TEST(KernDirectElement, OwnerIsToldFirstUnlessPublishedDirectly) {
    TextElement owner;
    TextElement member("m", &owner);
    std::vector<std::string> order;
    // Judges the order at the moment the event arrives: if the owner has already recorded
    // something, it was told first.
    TKernPassthroughSubscriber pass([&](TObject*, int32_t, int32_t) {
        order.push_back(owner.ownedEvents.empty() ? "subscriber first" : "owner first");
    });
    member.AddSubscription(&pass, KernEventSet({EventValueChanged, EventItemAdded}), 8);
    member.SendEvent(&member, EventValueChanged);
    // Goes straight to the subscribers. The second "owner first" appears because the owner still
    // holds the earlier event, so it is the owner's count of one below that shows it was not told
    // this time.
    member.PublishEventDirect(&member, EventItemAdded);
    EXPECT_EQ(order, (std::vector<std::string>{"owner first", "owner first"}));
    ASSERT_EQ(owner.ownedEvents.size(), 1u);
    EXPECT_EQ(owner.ownedEvents[0], (std::pair<TObject*, int32_t>{&member, EventValueChanged}));
}

TEST(KernDirectElement, RootOperationsAndErrorTexts) {
    // Overrides just these two operations, so the calls below reach the base class's own versions
    // and its texts.
    struct Plain : TKernDirectElement {
        void DefaultSubscribe(TKernSubscriber*, int32_t) override {}
        void GetAsList(TKernIndirectElement*) override {}
    } plain;
    TextElement other("old");
    // Needed for the last row, in which setting a text has to be refused.
    other.MakeImmutable();
    // The "compare" and "equal" rows expect the same text, because both calls end in the same
    // abstract comparison. A row stores its call for later, referring to the two local elements.
    struct Case { const char* what; std::function<void()> run; std::string message; } cases[] = {
        {"get text", [&] { plain.GetStringRepresentation(2); }, "TKernDirectElement.GetStringRepresentation: Representation 2 not supported"},
        {"set text", [&] { plain.SetStringRepresentation(3, "x"); }, "TKernDirectElement.SetStringRepresentation: Representation 3 not supported"},
        {"compare", [&] { plain.CompareTo(&other); }, "TKernDirectElement.CompareToAs is abstract"},
        {"equal", [&] { plain.IsEqual(&other); }, "TKernDirectElement.CompareToAs is abstract"},
        {"assign", [&] { plain.Assign(&other); }, "TKernDirectElement.Assign is abstract"},
        {"compare error", [&] { plain.CompareError(&other); }, "TKernDirectElement: Cannot compare with a TTextElement"},
        {"assign nil", [&] { plain.AssignError(nullptr); }, "TKernDirectElement: Cannot assign nil"},
        {"assign other", [&] { plain.AssignError(&other); }, "TKernDirectElement: Cannot assign a TTextElement"},
        {"compare type", [&] { other.CompareTypeError(ctAsDate); }, "TTextElement: Comparetype 'ctAsDate' not supported when comparing to TKernDirectElement"},
        {"immutable", [&] { other.SetStringRepresentation(1, "new"); }, "TTextElement: Tried to change the value of an immutable element from 'old' to 'new'"},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageOf(c.run), c.message) << c.what;

    EXPECT_TRUE(plain.ValidateString("", 1));
    EXPECT_TRUE(plain.ValidateString("Grüße", 1));
    EXPECT_FALSE(plain.CanModify(nullptr));
    EXPECT_FALSE(plain.CanModifyWithOriginator(&other, nullptr));
    TKernIndirectElement holder;
    // The holder receives only a reference and must not free the element, which is a local
    // variable here.
    plain.PutAsReferenceValue(&holder);
    EXPECT_EQ(holder.GetHeldValue(), &plain);
    EXPECT_FALSE(holder.GetOwnsValue());
    other.ReleasePublisher();  // lets a destructor empty an immutable element
    EXPECT_TRUE(other.GetMutable());
}

TEST(KernMetaElement, ImmutableNamedAndNotAList) {
    TKernMetaElement meta("Projekt", "TProjekt", "Projekt_");
    EXPECT_FALSE(meta.GetMutable());
    EXPECT_EQ(meta.GetOwningElement(), nullptr);
    // Representation 7 gives the third name passed to the constructor.
    EXPECT_EQ(meta.GetStringRepresentation(7), "Projekt_");
    EXPECT_EQ(meta.GetModelName(), "Projekt");
    EXPECT_EQ(meta.GetCodeName(), "TProjekt");
    Counter counter;
    meta.DefaultSubscribe(&counter, 8);  // immutable: nothing
    // An immutable element has no changes to report, so the request to subscribe does not even
    // create a publisher.
    EXPECT_EQ(meta.GetPublisher(), nullptr);
    // Made mutable only to reach the refusal below: a change could now go unnoticed by a
    // subscriber, so the request fails instead of being ignored.
    meta.MakeMutable();
    EXPECT_EQ(MessageOf([&] { meta.DefaultSubscribe(&counter, 8); }),
              "TKernMetaElement.DefaultSubscribe: Subscription on mutable MetaElements is not possible");
    TKernIndirectElement holder;
    EXPECT_EQ(MessageOf([&] { meta.GetAsList(&holder); }), "TKernMetaElement.GetAsList has not been implemented yet.");
}

TEST(KernDirectElement, ModificationRegistryHoldsOneOwnerPerElement) {
    // The editors serve only as identities for the registry, so plain objects are enough.
    TObject editor, otherEditor;
    // Held by a pointer so that it can be destroyed in the middle of the test.
    auto e = std::make_unique<TextElement>();
    e->BeginModification(&editor);
    e->BeginModification(&editor);  // the same owner again
    EXPECT_EQ(e->GetModifier(), &editor);
    EXPECT_EQ(MessageOf([&] { e->BeginModification(&otherEditor); }), "TTextElement: Member already under modification");
    // One call ends the modification although it was begun twice: the registry keeps an owner, not
    // a count.
    e->EndModification();
    e->BeginModification(&otherEditor);
    EXPECT_EQ(e->GetModifier(), &otherEditor);
    // A destroyed element leaves no entry behind for a successor at its address.
    e.reset();
    TextElement fresh;
    EXPECT_EQ(fresh.GetModifier(), nullptr);
}
