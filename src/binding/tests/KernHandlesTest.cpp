/*
 * Checks the components that give a form its values. An expression or list handle starts from a
 * root, either an element or another handle, and computes its value when it is read after a
 * change. Changing, disabling or freeing a root therefore reaches the handles that build on it.
 * The second half covers system handles, which open an object space for a model, with or without a
 * database, and share one default among them. There the order counts: settings first, then
 * activation, and saving before deactivation.
 */
#include "binding/KernHandles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "binding/KernListHandles.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "kerncore/KernExceptions.h"
#include "ocl/KernOcl.h"
#include "testing/base/Messages.h"
#include "testing/binding/BindingSpace.h"
#include "testing/binding/StoredHandleSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Reading through Shown makes the handle compute its value. Tests that look at an outdated state
// must do so before calling it.
class Handles : public BindingSpace {
protected:
    // The text of a handle's value ("<empty>" for nil).
    static std::string Shown(TKernElementHandle& handle) { return Names(handle.GetValue()); }
};

}  // namespace

TEST_F(Handles, KernHandleAndRootExcludeEachOther) {
    TKernObject* anna = NewPerson("Anna");
    TKernExpressionHandle other;
    // rootFirst tells which of the two is set first; setting the other one must then raise. The
    // message names the concrete class and the property that was refused.
    struct Case {
        std::function<std::unique_ptr<TKernRootedHandle>()> make;
        bool rootFirst;
        std::string error;
    };
    auto expression = [] { return std::make_unique<TKernExpressionHandle>(); };
    auto list = [] { return std::make_unique<TKernListHandle>(); };
    const std::vector<Case> cases = {
        {expression, true, "TKernExpressionHandle.KernHandle: Can only set one of KernHandle and Root"},
        {expression, false, "TKernExpressionHandle.Root: Can only set one of KernHandle and Root"},
        {list, true, "TKernListHandle.KernHandle: Can only set one of KernHandle and Root"},
        {list, false, "TKernListHandle.Root: Can only set one of KernHandle and Root"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TKernRootedHandle> handle = c.make();
        if (c.rootFirst) {
            handle->SetRoot(anna);
            EXPECT_EQ(MessageOf<EKern>([&] { handle->SetKernHandle(&other); }), c.error);
            // The refused setter has stored nothing, so the first setting stays the single one.
            EXPECT_EQ(handle->GetKernHandle(), nullptr);
        } else {
            handle->SetKernHandle(&other);
            EXPECT_EQ(MessageOf<EKern>([&] { handle->SetRoot(anna); }), c.error);
            EXPECT_EQ(handle->GetRoot(), nullptr);
        }
    }
}

TEST_F(Handles, CircularRootingIsRefusedAndLeavesTheHandleAsItWas) {
    TKernExpressionHandle a, b, c;
    b.SetKernHandle(&a);
    c.SetKernHandle(&b);
    const std::string circular = "TKernRootedElement.SetRoot. Circular reference";
    // c is rooted on b and b on a, so rooting a on c would close the ring. Finding this means
    // following the chain all the way, not just one step.
    EXPECT_EQ(MessageOf<EKern>([&] { a.SetKernHandle(&c); }), circular);
    EXPECT_EQ(a.GetKernHandle(), nullptr);
    // The handle and the element behind it must agree after the refusal; a link kept in one of
    // them would still leave a ring.
    EXPECT_EQ(a.GetRootedElement()->GetRoot(), nullptr);
    EXPECT_EQ(MessageOf<EKern>([&] { a.SetKernHandle(&a); }), circular);

    // The elements make the same check when they are used without handles.
    TKernExpressionElement e1, e2;
    e1.SetRoot(&e2);
    EXPECT_EQ(MessageOf<EKern>([&] { e2.SetRoot(&e1); }), circular);
    EXPECT_EQ(e2.GetRoot(), nullptr);
}

TEST_F(Handles, ADisabledHandleGivesNilAndEnablingRestores) {
    TKernObject* bob = NewPerson("Bob");
    TKernObject* anna = NewPerson("Anna", bob);
    TKernExpressionHandle form;
    form.SetRoot(anna);
    TKernExpressionHandle manager;
    manager.SetKernHandle(&form);
    // The expression starts from what the other handle holds: Anna, whose manager is Bob.
    manager.SetExpression("manager.name");
    EXPECT_EQ(Shown(manager), "Bob");

    manager.SetEnabled(false);
    EXPECT_EQ(Shown(manager), "<empty>");
    manager.SetEnabled(true);
    EXPECT_EQ(Shown(manager), "Bob");

    // Disabling the handle it is rooted on reaches it too.
    form.SetEnabled(false);
    // Only the first handle was switched off; this one is still enabled but has no root value to
    // start from.
    EXPECT_EQ(Shown(manager), "<empty>");
    form.SetEnabled(true);
    EXPECT_EQ(Shown(manager), "Bob");
}

TEST_F(Handles, ValuesAreComputedWhenReadAfterAChange) {
    TKernObject* bob = NewPerson("Bob");
    TKernObject* carl = NewPerson("Carl");
    TKernObject* anna = NewPerson("Anna", bob);
    TKernExpressionHandle handle;
    handle.SetRoot(anna);
    handle.SetExpression("manager.name");
    // Kept to look at the state without reading the value, since reading would bring it up to
    // date.
    TKernIndirectElement* value = handle.GetValueElement();
    EXPECT_EQ(Shown(handle), "Bob");
    EXPECT_EQ(value->GetDeriverState(), KernDeriverCurrent);

    // A change only marks it; a new manager renews the subscriptions.
    Set(bob, "name", Variant("Robert"));
    // The change to Robert has marked the value but not computed it; the next line does that.
    EXPECT_NE(value->GetDeriverState(), KernDeriverCurrent);
    EXPECT_EQ(Shown(handle), "Robert");
    SetManager(anna, carl);
    EXPECT_NE(value->GetDeriverState(), KernDeriverCurrent);
    EXPECT_EQ(Shown(handle), "Carl");
    Set(bob, "name", Variant("Bobby"));
    // Bob is no longer Anna's manager, and the subscriptions moved to Carl with the last read. A
    // change of Bob's name must not mark the value any more.
    EXPECT_EQ(value->GetDeriverState(), KernDeriverCurrent);

    // Not tracking: the value stays until it is refreshed.
    handle.SetTrackKern(false);
    SetManager(anna, bob);
    EXPECT_EQ(Shown(handle), "Carl");
    handle.RefreshValue();
    // The refresh picks up both missed changes, the manager set back to Bob and his newer name,
    // hence "Bobby" and not "Robert".
    EXPECT_EQ(Shown(handle), "Bobby");
}

// A root freed under the handle (as objects are with their space) is
// forgotten: another element given its address is a new root.
TEST_F(Handles, ARootFreedUnderTheHandleIsForgottenAndAnotherAtItsAddressIsANewRoot) {
    TKernObject* anna = NewPerson("Anna");
    TKernObject* bob = NewPerson("Bob");
    // Raw storage lets the test build a second element at exactly the address of the first, which
    // the heap would not guarantee.
    alignas(TKernIndirectElement) unsigned char storage[sizeof(TKernIndirectElement)];
    auto* first = new (storage) TKernIndirectElement;
    first->SetReferenceValue(anna);
    TKernExpressionHandle name;
    name.SetRoot(first);
    name.SetExpression("name");
    EXPECT_EQ(Shown(name), "Anna");
    // The destructor is called by hand because the storage is not from the heap and must not be
    // deleted.
    first->~TKernIndirectElement();
    EXPECT_EQ(name.GetRoot(), nullptr);
    EXPECT_EQ(Shown(name), "<empty>");

    auto* second = new (storage) TKernIndirectElement;
    second->SetReferenceValue(bob);
    // This address is the one the handle had before. If the handle still remembered it, setting it
    // again would look like no change and Anna's name might stay.
    name.SetRoot(second);
    EXPECT_EQ(name.GetRoot(), second);
    EXPECT_EQ(Shown(name), "Bob");
    // Takes the handle off the element before the element is destroyed by hand.
    name.SetRoot(nullptr);
    second->~TKernIndirectElement();
}

TEST_F(Handles, FreeingTheHandleOfAnotherClearsItsKernHandle) {
    TKernObject* anna = NewPerson("Anna");
    auto form = std::make_unique<TKernExpressionHandle>();
    form->SetRoot(anna);
    TKernExpressionHandle name;
    name.SetKernHandle(form.get());
    name.SetExpression("name");
    TKernListHandle list;
    list.SetKernHandle(form.get());
    list.SetExpression("self");
    EXPECT_EQ(Shown(name), "Anna");
    // "self" gives the single object Anna, which the list handle presents as a list of one.
    EXPECT_EQ(list.GetCount(), 1);

    form.reset();
    EXPECT_EQ(name.GetKernHandle(), nullptr);
    EXPECT_EQ(list.GetKernHandle(), nullptr);
    EXPECT_EQ(Shown(name), "<empty>");
    // Without its root the list handle counts 0 and raises nothing.
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(Handles, AnExpressionAsListHoldsAListAlways) {
    TKernObject* anna = NewPerson("Anna");
    NewPerson("Bea", anna);
    NewPerson("Cleo", anna);
    TKernExpressionAsListElement element;
    element.SetRoot(anna);
    element.SetExpression("self");
    EXPECT_EQ(Names(element.GetValue()), "Anna");
    // The expression gives a single object, and the element wraps it in a list.
    EXPECT_TRUE(element.GetValue()->InheritsFrom(TKernList::StaticClass()));
    element.SetExpression("children");
    EXPECT_EQ(Names(element.GetValue()), "Bea|Cleo");
    // An expression that already gives a list is not wrapped or copied: the value is the member
    // itself.
    EXPECT_EQ(element.GetValue(), Member(anna, "children"));
    element.SetExpression("manager");
    // Anna has no manager, so the result is an empty list. That differs from the null below, which
    // stands for having no root at all.
    EXPECT_EQ(Names(element.GetValue()), "");
    element.SetRoot(nullptr);
    EXPECT_EQ(element.GetValue(), nullptr);
}

TEST_F(Handles, RootedElementsRefuseWhatTheyCannotDo) {
    TKernExpressionElement element;
    // Receive reports the concrete class, while the other two refusals name TKernRootedElement,
    // where they are made.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { element.Receive(nullptr, EventValueChanged, 3); },
         "TKernExpressionElement.Receive: Unknown message received (3)"},
        {[&] { element.SetDerived(false); }, "TKernRootedElement.SetDerived: Expression elements are always derived"},
        {[&] { element.RunDbFetch(false); },
         "TKernRootedElement.DoMakeDbCurrent: Can't make TKernRootedElement DbCurrent yet"},
    };
    for (const auto& [operation, error] : cases) EXPECT_EQ(MessageOf<EKern>(operation), error);
}

TEST_F(Handles, ARootedHandleReadFromAFormIsInertUntilLoaded) {
    TKernObject* anna = NewPerson("Anna");
    TKernExpressionHandle handle;
    handle.BeginLoading();
    handle.SetRoot(anna);
    handle.SetExpression("name");
    handle.SetEnabled(true);
    // Between BeginLoading and Loaded the settings are taken in but nothing is evaluated, so their
    // order in the form does not matter here.
    EXPECT_EQ(Shown(handle), "<empty>");
    handle.Loaded();
    EXPECT_EQ(Shown(handle), "Anna");

    TKernExpressionHandle disabled;
    disabled.BeginLoading();
    disabled.SetRoot(anna);
    disabled.SetEnabled(false);
    disabled.Loaded();
    // Being disabled is part of what was read, and Loaded must not switch the handle on.
    EXPECT_FALSE(disabled.GetEnabled());
}

TEST_F(Handles, APlaceableSubscriberFollowsWhatTheHandleHolds) {
    // As in the program: a subscription made while the handle's value is
    // being computed evaluates inside that evaluation.
    SetOclAllowNestedEvaluation(true);
    TKernObject* anna = NewPerson("Anna");
    TKernObject* bob = NewPerson("Bob");
    TKernExpressionHandle handle;
    handle.SetRoot(anna);
    handle.SetExpression("self");
    TKernPlaceableSubscriber placeable;
    std::vector<std::string> subscribed;
    int received = 0;
    placeable.OnSubscribeToElement = [&](TKernDirectElement* element, TKernSubscriber* subscriber) {
        subscribed.push_back(Names(element));
        // The element can be null when the handle holds nothing. The subscription goes to the
        // name, so this is the change that OnReceive hears about.
        if (element) element->SubscribeToExpression("name", subscriber, false);
    };
    placeable.OnReceive = [&](TKernPlaceableSubscriber* sender, TObject*, int32_t, int32_t) {
        EXPECT_EQ(sender, &placeable);
        ++received;
    };
    placeable.SetKernHandle(&handle);
    EXPECT_EQ(subscribed.back(), "Anna");
    Set(anna, "name", Variant("Anne"));
    // How many messages one change sends is left open; at least one has to arrive.
    EXPECT_GT(received, 0);

    handle.SetRoot(bob);
    // Setting the root just marks the handle. This read computes the new value, and with it the
    // subscriber is moved from Anna to Bob.
    handle.GetValue();
    EXPECT_EQ(subscribed.back(), "Bob");
    received = 0;
    Set(anna, "name", Variant("Annette"));
    // The count was reset before this change, so 0 proves that the subscription on Anna is gone.
    EXPECT_EQ(received, 0);
    Set(bob, "name", Variant("Robert"));
    EXPECT_GT(received, 0);
}

// ------------------------------------------------------------ system handle

namespace {

class SystemHandles : public StoredHandleSpace {
protected:
    // The stored model has no generated classes.
    void Prepare(TKernSystemHandle& handle, bool persistent) {
        // To be called before the handle is activated, since an active one refuses another
        // database name. Without persistence no name is set and no database is needed.
        handle.SetKernModel(&Model());
        handle.UseGeneratedCode = false;
        handle.Persistent = persistent;
        if (persistent) handle.SetDatabaseName(DatabaseFile());
    }
};

}  // namespace

TEST_F(SystemHandles, TheDefaultHandlePassesOnWhenItIsDestroyed) {
    auto first = std::make_unique<TKernSystemHandle>();
    TKernSystemHandle second;
    TKernSystemHandle third;
    EXPECT_TRUE(first->GetIsDefault());
    EXPECT_FALSE(second.GetIsDefault());
    EXPECT_EQ(TKernSystemHandle::DefaultKernSystemHandle(), first.get());
    for (TKernSystemHandle* h : {first.get(), &second, &third}) Prepare(*h, false);
    first->SetActive(true);
    // The default system is the one that belongs to the default handle.
    EXPECT_EQ(TKernSystem::FindDefaultSystem(), first->GetSystem());

    first.reset();
    // The second handle takes over, being the next one created. It is not active yet, so for now
    // there is a default handle but no default system.
    EXPECT_EQ(TKernSystemHandle::DefaultKernSystemHandle(), &second);
    EXPECT_TRUE(second.GetIsDefault());
    EXPECT_EQ(TKernSystem::FindDefaultSystem(), nullptr);
    // The default system follows at the next activation.
    third.SetActive(true);
    // The third handle is active, but it is not the default handle, so its system does not become
    // the default.
    EXPECT_EQ(TKernSystem::FindDefaultSystem(), nullptr);
    second.SetActive(true);
    EXPECT_EQ(TKernSystem::FindDefaultSystem(), second.GetSystem());

    third.SetIsDefault(true);
    EXPECT_FALSE(second.GetIsDefault());
    third.SetIsDefault(false);
    // The default cannot simply be given up. It moves when another handle takes it or when its
    // holder is destroyed.
    EXPECT_TRUE(third.GetIsDefault());
}

TEST_F(SystemHandles, WithoutHandlesThereIsNoDefault) {
    EXPECT_EQ(MessageOf<EKern>([] { TKernSystemHandle::DefaultKernSystemHandle(); }),
              "TKernSystemHandle.DefaultKernSystemHandle: No default KernSystem present");
    TKernSystemHandle handle;
    // Asking an inactive handle for its system raises; it does not activate the handle on the way.
    EXPECT_EQ(MessageOf<EKern>([&] { handle.GetSystem(); }),
              "TKernSystemHandle.GetSystem: Not allowed on inactive Kern");
    // Without a model the handle stays inactive.
    handle.SetActive(true);
    // Activation without a model raises nothing, so callers have to look at GetActive to see
    // whether it worked.
    EXPECT_FALSE(handle.GetActive());
}

TEST_F(SystemHandles, AnActiveHandleOpensItsDatabaseAndKeepsItsName) {
    // Stored before any handle opens the database, so the count of 2 below can come from nowhere
    // else.
    AddKunden({{"Meier", 1}, {"Huber", 2}});
    TKernSystemHandle handle;
    Prepare(handle, true);
    handle.SetActive(true);
    ASSERT_TRUE(handle.GetActive());
    EXPECT_EQ(handle.GetSystem()->EvaluateExpressionAsString("Kunde.allInstances->size", 1), "2");

    const std::string refused = "TKernSystemHandle: Not allowed on active Kern";
    EXPECT_EQ(MessageOf<EKern>([&] { handle.SetDatabaseName(DatabaseFile() + ".other"); }), refused);
    EXPECT_EQ(MessageOf<EKern>([&] { handle.SetSessionName("s"); }), refused);
    EXPECT_EQ(handle.GetDatabaseName(), DatabaseFile());
    // Setting the name it already has changes nothing and is allowed even while active.
    EXPECT_EQ(MessageOf<EKern>([&] { handle.SetDatabaseName(DatabaseFile()); }), "(no error)");

    handle.Deactivate();
    EXPECT_FALSE(handle.GetActive());
    EXPECT_EQ(TKernSystem::FindDefaultSystem(), nullptr);
    handle.SetDatabaseName(DatabaseFile() + ".other");
    EXPECT_EQ(handle.GetDatabaseName(), DatabaseFile() + ".other");
}

TEST_F(SystemHandles, DeactivatingKeepsAnObjectSpaceWithUnsavedChanges) {
    TKernSystemHandle handle;
    Prepare(handle, true);
    handle.SetActive(true);
    TKernObject* kunde = handle.GetSystem()->CreateNewObjectByExpressionName("Kunde");
    Set(kunde, "name", Variant("Neu"));
    // The new object was never saved. The system refuses to be destroyed, and the handle passes
    // the error on.
    EXPECT_EQ(MessageOf<EKern>([&] { handle.Deactivate(); }),
              "TKernSystem.Destroy: Deleting system with dirty objects");
    // The handle must still have its system here, because the next lines use the object and save
    // it.
    ASSERT_TRUE(handle.GetActive());
    EXPECT_EQ(Names(Member(kunde, "name")), "Neu");
    // Once everything is saved nothing is dirty any more, and the same Deactivate goes through.
    handle.GetSystem()->UpdateDatabase();
    handle.Deactivate();
    EXPECT_FALSE(handle.GetActive());
}

TEST_F(SystemHandles, AHandleReadFromAFormActivatesWhenLoaded) {
    TKernSystemHandle handle;
    handle.BeginLoading();
    Prepare(handle, false);
    handle.SetAutoActivate(true);
    // AutoActivate is held back during loading, when the other settings might not have been read
    // yet. Loaded then carries it out.
    EXPECT_FALSE(handle.GetActive());
    handle.Loaded();
    EXPECT_TRUE(handle.GetActive());

    // The model component is removed: the handle forgets it.
    handle.ComponentRemoved(&Model());
    // The handle drops its pointer to the removed model but stays active. The type asked for next
    // therefore comes from the running system.
    EXPECT_EQ(handle.GetKernModel(), nullptr);
    EXPECT_NE(handle.GetDeclaredSystemType(), nullptr);  // of the active system
}

TEST_F(SystemHandles, DeclaredTypesComeFromTheModelWithoutEvaluating) {
    TKernSystemHandle system;
    system.SetKernModel(&Model());
    TKernExpressionHandle all;
    all.SetKernHandle(&system);
    all.SetExpression("Kunde.allInstances");
    TKernListHandle kunden;
    kunden.SetKernHandle(&system);
    kunden.SetExpression("Kunde.allInstances");
    ASSERT_NE(all.GetDeclaredValueType(), nullptr);
    // The same expression gives two declared types: the expression handle names the whole
    // collection, the list handle the type of its items.
    EXPECT_EQ(all.GetDeclaredValueType()->GetStringRepresentation(1), "Collection(Kunde)");
    ASSERT_NE(kunden.GetDeclaredValueType(), nullptr);
    EXPECT_EQ(kunden.GetDeclaredValueType()->GetStringRepresentation(1), "Kunde");
    // Asking for the types must not open the system, as a form may need them before anything is
    // active.
    EXPECT_FALSE(system.GetActive());
}
