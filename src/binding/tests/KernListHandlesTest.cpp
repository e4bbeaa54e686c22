/*
 * Checks cursor, filter, sort and sync behaviour of list handles, then list handles fed from value
 * sets and SQL. A handle evaluates an expression on its root, passes the result through an
 * optional filter stage and then an optional sort stage, and keeps a cursor on one element of the
 * outcome. The tests change objects, filters or comparers and read the handle again, so a change
 * has to reach it through subscriptions. ListHandles builds small families of persons, while
 * SystemListHandles adds a stored object space and a system handle that must be active before SQL
 * lists can load.
 */
#include "binding/KernListHandles.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "kerncore/KernExceptions.h"
#include "testing/base/Messages.h"
#include "testing/binding/BindingSpace.h"
#include "testing/binding/StoredHandleSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Gives the name at the cursor alone, whereas Listed below joins the names of the whole list with
// "|", in the order left by filter and sort.
std::string Current(TKernListHandle& handle) { return BindingSpaceNames(handle.GetCurrentElement()); }
std::string Listed(TKernListHandle& handle) { return BindingSpaceNames(handle.GetList()); }

class ListHandles : public BindingSpace {
protected:
    // Anna with the children A to E.
    TKernObject* Family() {
        // The children are created in letter order, and the tests rely on it: in the unsorted list
        // index 0 is A and index 4 is E.
        TKernObject* anna = NewPerson("Anna");
        for (const char* name : {"A", "B", "C", "D", "E"}) NewPerson(name, anna);
        return anna;
    }
    // Both casts are unchecked, so the element must be an object whose class has an integer member
    // "alter". An element of another kind is undefined behaviour, not an error message.
    static int Age(TKernDirectElement* person) {
        return static_cast<TKernAttribute*>(static_cast<TKernObject*>(person)->MemberByName("alter"))
            ->GetAsVariant()
            .AsInteger();
    }
    // Same unchecked cast as in Age: pass elements that are objects.
    std::string NameOf(TKernDirectElement* person) { return Name(static_cast<TKernObject*>(person)); }
};

}  // namespace

// Removal keeps the index rather than the element. The cursor falls back only when the index would
// lie past the new end, and becomes -1 once the list is empty.
TEST_F(ListHandles, TheCursorStaysAtItsIndexWhenTheCurrentElementGoes) {
    TKernObject* anna = Family();
    TKernListHandle children;
    children.SetRoot(anna);
    children.SetExpression("children");
    TKernExpressionHandle name;
    // The expression handle takes the current element of the list as its root, so its value
    // follows each cursor move and each removal below.
    name.SetKernHandle(&children);
    name.SetExpression("name");
    EXPECT_EQ(children.GetCurrentIndex(), 0);
    EXPECT_EQ(Names(name.GetValue()), "A");

    children.SetCurrentIndex(2);
    EXPECT_EQ(Names(name.GetValue()), "C");
    // C goes from index 2 and D slides into its place, so the index is unchanged while the
    // dependent name turns from C to D.
    children.RemoveCurrentElement();
    EXPECT_EQ(Listed(children), "A|B|D|E");
    EXPECT_EQ(children.GetCurrentIndex(), 2);
    EXPECT_EQ(Names(name.GetValue()), "D");

    // The last one goes: the new last one is current.
    children.Last();
    // Here E goes from index 3. Three elements remain, so the cursor drops to 2, which is D.
    children.RemoveCurrentElement();
    EXPECT_EQ(children.GetCurrentIndex(), 2);
    EXPECT_EQ(Current(children), "D");
    EXPECT_EQ(children.GetCurrentKernObject(), static_cast<TKernObject*>(children.GetCurrentElement()));

    // An emptied list has no current element.
    while (children.GetCount() > 0) children.RemoveCurrentElement();
    EXPECT_EQ(children.GetCurrentIndex(), -1);
    EXPECT_EQ(children.GetCurrentKernObject(), nullptr);
    EXPECT_EQ(Names(name.GetValue()), "<empty>");
}

// Indexes from 0 to 4 select one of the five children and -1 means no current element. Anything
// else raises EKern.
TEST_F(ListHandles, MovingTheCursorIsChecked) {
    TKernObject* anna = Family();
    TKernListHandle children;
    children.SetRoot(anna);
    children.SetExpression("children");
    children.SetCurrentIndex(1);
    // The operations are stored as callables and run one after the other on the same handle, so
    // each starts at the cursor position the one before it left.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { children.SetCurrentIndex(5); },
         "TKernCursorElement: Index out of bounds. Valid range from 0 to 5. Attemted to set 5"},
        {[&] { children.SetCurrentIndex(-2); },
         "TKernCursorElement: Index out of bounds. Valid range from 0 to 5. Attemted to set -2"},
        {[&] {
             children.First();
             children.Prior();
         },
         "TKernCursorElement: No previous element"},
        {[&] {
             children.Last();
             children.Next();
         },
         "TKernCursorElement: No next element"},
    };
    for (const auto& [operation, error] : cases) {
        const int before = children.GetCurrentIndex();
        EXPECT_EQ(MessageOf<EKern>(operation), error);
        // Only a refused SetCurrentIndex must leave the cursor where it was. The other two
        // operations move it with First or Last before the failing step, so comparing with the
        // earlier index would be wrong there.
        if (error.find("bounds") != std::string::npos) {
            EXPECT_EQ(children.GetCurrentIndex(), before);
        }
    }
    // -1 is accepted as "before the first element": there is nothing to remove and no prior
    // element, but Next leads to index 0.
    children.SetCurrentIndex(-1);
    EXPECT_EQ(children.GetCurrentElement(), nullptr);
    EXPECT_FALSE(children.HasPrior());
    EXPECT_EQ(MessageOf<EKern>([&] { children.RemoveCurrentElement(); }),
              "TKernCursorElement.EnsureCurrentElement: No current element");
    children.Next();
    EXPECT_EQ(Current(children), "A");

    // Its own expression gives no object.
    TKernListHandle names;
    names.SetRoot(anna);
    names.SetExpression("name");
    // The current element is the name attribute of Anna. It exists, but it is no object, so the
    // typed getter raises instead of returning null.
    EXPECT_EQ(MessageOf<EKern>([&] { names.GetCurrentKernObject(); }),
              "TKernListHandle.CurrentKernObject: Current element is not a TKernObject");
}

TEST_F(ListHandles, AutoFirstMakesTheFirstElementCurrent) {
    TKernObject* anna = NewPerson("Anna");
    TKernListHandle one;
    one.SetRoot(anna);
    // An expression that yields a single element still gives a list, here with a count of 1.
    one.SetExpression("self");
    EXPECT_EQ(one.GetCount(), 1);
    EXPECT_EQ(one.GetCurrentKernObject(), anna);

    TKernListHandle manual;
    // Switched off before root and expression are set, so that no evaluation can place the cursor
    // first. The index stays -1 and the value of the handle is then null.
    manual.SetAutoFirst(false);
    manual.SetRoot(anna);
    manual.SetExpression("self");
    EXPECT_EQ(manual.GetCurrentIndex(), -1);
    EXPECT_EQ(manual.GetValue(), nullptr);
    // Switching it on later is enough: the cursor goes to index 0 without a new root or
    // expression.
    manual.SetAutoFirst(true);
    EXPECT_EQ(manual.GetCurrentIndex(), 0);
}

// When the order changes, the cursor follows the element and its index is worked out anew, unlike
// on a removal, where the index is what stays.
TEST_F(ListHandles, AReorderKeepsTheCurrentElement) {
    TKernObject* anna = Family();
    TKernComparer byName;
    byName.OnCompare = [&](TKernDirectElement* a, TKernDirectElement* b) { return NameOf(a).compare(NameOf(b)); };
    // The sort depends on the name, so the comparer subscribes to it for the elements it sorts.
    // Without this a rename would not tell the stage that its order is out of date.
    byName.OnSubscribe = [](TKernElement* element, TKernSubscriber* subscriber) {
        element->SubscribeToExpression("name", subscriber, false);
    };
    TKernListHandle children;
    children.SetRoot(anna);
    children.SetExpression("children");
    children.SetKernComparer(&byName);
    children.SetCurrentIndex(2);
    TKernObject* c = children.GetCurrentKernObject();
    EXPECT_EQ(Name(c), "C");

    // C, now named Z, sorts behind E, so the current index goes from 2 to 4 while the current
    // object is the same.
    Set(c, "name", Variant("Z"));
    EXPECT_EQ(Listed(children), "A|B|D|E|Z");
    EXPECT_EQ(children.GetCurrentIndex(), 4);
    EXPECT_EQ(children.GetCurrentKernObject(), c);

    // Without the comparer the source order comes back, the element stays.
    children.SetKernComparer(nullptr);
    EXPECT_EQ(Listed(children), "A|B|Z|D|E");
    EXPECT_EQ(children.GetCurrentIndex(), 2);
}

TEST_F(ListHandles, FiltersAndComparersWithoutEventsChangeNothing) {
    TKernObject* anna = Family();
    // With no OnFilter set each element passes, and with no OnCompare set the elements count as
    // equal, so the source order A to E is kept.
    TKernFilter all;
    TKernComparer equal;
    TKernListHandle children;
    children.SetRoot(anna);
    children.SetExpression("children");
    children.SetKernFilter(&all);
    children.SetKernComparer(&equal);
    EXPECT_EQ(Listed(children), "A|B|C|D|E");

    // A filter or comparer that goes takes its stage along.
    {
        // The inner block ends the life of the filter while the handle still uses it. Afterwards
        // the handle must hold neither the filter nor its stage, or the next evaluation would use
        // a destroyed object.
        TKernFilter gone;
        gone.OnFilter = [&](TKernDirectElement* e) { return NameOf(e) != "B"; };
        children.SetKernFilter(&gone);
        EXPECT_EQ(Listed(children), "A|C|D|E");
    }
    EXPECT_EQ(children.GetKernFilter(), nullptr);
    EXPECT_EQ(children.GetFilterStage(), nullptr);
    EXPECT_EQ(Listed(children), "A|B|C|D|E");
}

// A filter or sort stage placed on a single attribute raises at GetValue, not at SetRoot. The
// message names the kind of stage and the class of the value it found.
TEST_F(ListHandles, AStageWantsAList) {
    TKernObject* anna = NewPerson("Anna");
    TKernFilter filter;
    TKernFilteredList filtered;
    filtered.SetFilter(&filter);
    TKernComparer comparer;
    TKernSortedListElement sorted;
    sorted.SetComparer(&comparer);
    const std::vector<std::tuple<TKernListStage*, const char*, std::string>> cases = {
        {&filtered, "name", "TKernFilteredList"},
        {&sorted, "alter", "TKernSortedList"},
    };
    for (const auto& [each, member, name] : cases) {
        TKernListStage* stage = each;
        stage->SetRoot(Member(anna, member));
        EXPECT_EQ(MessageOf<EKern>([&] { stage->GetValue(); }),
                  name + ": Root.Value (" + Member(anna, member)->ClassName() + ") is not a TKernList");
    }
}

// SyncList brings the target to the wanted sequence with as few events as possible: equal
// sequences send none, and elements present in both are neither removed nor added again.
TEST_F(ListHandles, SyncListChangesOnlyWhatDiffers) {
    std::map<std::string, TKernObject*> people;
    for (const char* name : {"A", "B", "C", "X"}) people[name] = NewPerson(name);
    // Turns a string into elements, one letter per person, so "AXBC" stands for the persons A, X,
    // B and C in that order. The empty string gives an empty sequence.
    auto sequence = [&](const std::string& names) {
        std::vector<TKernElement*> elements;
        for (char c : names) elements.push_back(people[std::string(1, c)]);
        return elements;
    };
    struct Case {
        std::string from, to, events;
    };
    const std::vector<Case> cases = {
        // An insertion before the end tells the new order with it.
        {"ABC", "AXBC", "added 7"},
        {"ABC", "AC", "removed"},
        {"ABC", "ABC", ""},
        {"ABC", "ABCX", "added"},
        {"", "AB", "added added"},
        {"ABC", "", "removed removed removed"},
    };
    for (const Case& c : cases) {
        TKernObjectList target(nullptr);
        // The target is filled before the listener subscribes, so the log holds only what SyncList
        // causes.
        for (TKernElement* e : sequence(c.from)) target.Add(e);
        std::string events;
        TKernPassthroughSubscriber listener([&](TObject*, int32_t event, int32_t) {
            if (!events.empty()) events += " ";
            // Events other than added and removed are logged by their number, so an unexpected one
            // shows up in the comparison instead of being lost.
            events += event == EventItemAdded ? "added" : event == EventItemRemoved ? "removed" : std::to_string(event);
        });
        target.AddSubscription(&listener, KernEventSet({EventItemAdded, EventItemRemoved, EventItemReplaced,
                                                        EventOrderChanged, EventValueChanged}),
                               RequestReevaluate);
        SyncList(sequence(c.to), &target);
        std::string names;
        for (int i = 0; i < target.GetCount(); ++i) names += Name(target.GetKernObject(i));
        EXPECT_EQ(names, c.to) << c.from << " -> " << c.to;
        EXPECT_EQ(events, c.events) << c.from << " -> " << c.to;
    }
}

// The stages look again only at the elements that changed; what they show
// is what a fresh handle computes from scratch.
TEST_F(ListHandles, ChangedElementsAreSortedAndFilteredInPlace) {
    // Eva and Ute share the age 33, so that the name has to decide between them. Max and Kai start
    // below 30 and are filtered out.
    const std::vector<std::pair<const char*, int>> people = {{"Ida", 40}, {"Max", 25}, {"Eva", 33}, {"Tom", 51},
                                                             {"Ute", 33}, {"Kai", 19}, {"Lea", 62}};
    std::map<std::string, TKernObject*> byName;
    for (const auto& [name, age] : people) {
        byName[name] = NewPerson(name);
        Set(byName[name], "alter", Variant(int32_t(age)));
    }
    TKernFilter adults;
    adults.OnFilter = [](TKernDirectElement* e) { return Age(e) >= 30; };
    TKernComparer byAgeAndName;
    byAgeAndName.OnCompare = [&](TKernDirectElement* a, TKernDirectElement* b) {
        // Age decides first and the name breaks ties, so two persons are equal only if both match.
        // That gives a single correct order to compare the two handles by.
        if (Age(a) != Age(b)) return Age(a) < Age(b) ? -1 : 1;
        return NameOf(a).compare(NameOf(b));
    };
    // Filter and comparer share these subscriptions. They must cover each member read by the
    // callbacks, here age and name; a member left out could change without the stage looking at
    // the element again.
    auto subscribe = [](TKernElement* element, TKernSubscriber* subscriber) {
        element->SubscribeToExpression("alter", subscriber, false);
        element->SubscribeToExpression("name", subscriber, false);
    };
    adults.OnSubscribe = subscribe;
    byAgeAndName.OnSubscribe = subscribe;
    // Both handles get the same filter and comparer objects, so a difference between their lists
    // can only come from updating in place versus computing anew.
    auto makeHandle = [&](TKernListHandle& handle) {
        handle.SetRoot(System());
        handle.SetExpression("Person.allInstances");
        handle.SetKernFilter(&adults);
        handle.SetKernComparer(&byAgeAndName);
    };
    TKernListHandle handle;
    makeHandle(handle);
    EXPECT_EQ(Listed(handle), "Eva|Ute|Ida|Tom|Lea");

    struct Change {
        const char* name;
        int age;
    };
    // Tom falls to 20 and leaves the list, and Kai rises to 35 and enters it. Eva moves to the end
    // with 99, Lea to the front with 33, ahead of Ute by name, and Ida keeps her age of 40.
    const std::vector<Change> changes = {{"Tom", 20}, {"Kai", 35}, {"Eva", 99}, {"Lea", 33}, {"Ida", 40}};
    for (const Change& change : changes) {
        Set(byName[change.name], "alter", Variant(int32_t(change.age)));
        TKernListHandle fresh;
        makeHandle(fresh);
        // Reading the long-lived handle after each change makes it work through the changes one by
        // one. The pass counts checked below depend on these reads.
        EXPECT_EQ(Listed(handle), Listed(fresh)) << change.name;
    }
    EXPECT_EQ(Listed(handle), "Lea|Ute|Kai|Ida|Eva");
    // A second full pass of the filter would mean that a changed age made it test all persons
    // again instead of only the one that changed.
    EXPECT_EQ(handle.GetFilterStage()->FullPasses(), 1);
    EXPECT_EQ(handle.GetSortStage()->FullPasses(), 3);  // the first, and after each of the two new adults
    EXPECT_GE(handle.GetSortStage()->ChangedPasses(), 2);

    // A renamed person moves by its name among those of the same age.
    Set(byName["Ute"], "name", Variant("Ada"));
    EXPECT_EQ(Listed(handle), "Ada|Lea|Kai|Ida|Eva");
    // A new person comes through a full pass.
    Set(NewPerson("Bo"), "alter", Variant(int32_t(35)));
    EXPECT_EQ(Listed(handle), "Ada|Lea|Bo|Kai|Ida|Eva");
}

// Sorting puts its comparer on a stack for as long as it runs. Sorts can nest, since a comparison
// may evaluate another sorted list, and each callback must find its own comparer on top.
TEST_F(ListHandles, TheComparerInUseIsOnTopOfTheStack) {
    TKernObject* anna = Family();
    TKernObject* bob = NewPerson("Bob");
    for (const char* name : {"Q", "P"}) NewPerson(name, bob);
    TKernComparer inner;
    std::vector<bool> innerOnTop;
    inner.OnCompare = [&](TKernDirectElement* a, TKernDirectElement* b) {
        innerOnTop.push_back(CurrentKernComparer() == &inner);
        return NameOf(a).compare(NameOf(b));
    };
    TKernListHandle bobs;
    bobs.SetRoot(bob);
    bobs.SetExpression("children");
    bobs.SetKernComparer(&inner);

    TKernComparer outer;
    std::vector<bool> outerOnTop;
    outer.OnCompare = [&](TKernDirectElement* a, TKernDirectElement* b) {
        // A comparison that sorts another list first.
        bobs.GetList();
        outerOnTop.push_back(CurrentKernComparer() == &outer && KernComparerStackDepth() == 1);
        // The operands are swapped, which gives descending names: E down to A.
        return NameOf(b).compare(NameOf(a));
    };
    TKernListHandle children;
    children.SetRoot(anna);
    children.SetExpression("children");
    children.SetKernComparer(&outer);
    EXPECT_EQ(Listed(children), "E|D|C|B|A");
    EXPECT_EQ(Listed(bobs), "P|Q");
    // Guards the count below, which would also be 0 if the inner comparer had never been called.
    EXPECT_FALSE(innerOnTop.empty());
    EXPECT_EQ(std::count(innerOnTop.begin(), innerOnTop.end(), false), 0);
    EXPECT_EQ(std::count(outerOnTop.begin(), outerOnTop.end(), false), 0);
    EXPECT_EQ(KernComparerStackDepth(), 0);

    // A comparison that raises ends the sort and leaves the stack empty.
    TKernComparer failing;
    // The exception leaves through the running sort to the caller of GetList. The comparer must
    // come off the stack on that way too, or later sorts would find a stale entry.
    failing.OnCompare = [](TKernDirectElement*, TKernDirectElement*) -> int { throw EKern("no order"); };
    children.SetKernComparer(&failing);
    EXPECT_EQ(MessageOf<EKern>([&] { children.GetList(); }), "no order");
    EXPECT_EQ(KernComparerStackDepth(), 0);
}

// A comparer that reports NoSorting keeps the source order, apart from the pinned element, which
// goes to the end.
TEST_F(ListHandles, APinnedElementStaysLastWithoutSorting) {
    struct NoSort : TKernComparer {
        bool NoSorting() override { return true; }
    } keep;
    TKernObject* anna = Family();
    TKernListHandle children;
    children.SetRoot(anna);
    children.SetExpression("children");
    children.SetKernComparer(&keep);
    TKernObject* b = static_cast<TKernObject*>(children.GetList()->GetElement(1));
    keep.SetPinnedElement(b);
    // F joins the source list behind E after B was pinned. B still comes last, so the pin is
    // applied again when the list grows.
    NewPerson("F", anna);
    EXPECT_EQ(Listed(children), "A|C|D|E|F|B");
    // A deleted object is no longer pinned.
    b->UnlinkAll();
    b->Delete();
    EXPECT_EQ(keep.GetPinnedElement(), nullptr);
    EXPECT_EQ(Listed(children), "A|C|D|E|F");
    // One freed without a delete (as with its object space) is not pinned
    // either, so that no later element at its address is taken for it.
    auto freed = std::make_unique<TKernIndirectElement>();
    // The comparer does not own the pinned element. It has to notice the destruction and return to
    // null.
    keep.SetPinnedElement(freed.get());
    freed.reset();
    EXPECT_EQ(keep.GetPinnedElement(), nullptr);
}

// ------------------------------------------------------- value sets and SQL

namespace {

class SystemListHandles : public StoredHandleSpace {
protected:
    // The system handle is set up but left inactive, so that a test can still choose Persistent or
    // add rows before it activates it.
    void SetUp() override {
        StoredHandleSpace::SetUp();
        system.SetKernModel(&Model());
        system.UseGeneratedCode = false;
        system.SetDatabaseName(DatabaseFile());
    }
    void TearDown() override {
        // The system is deactivated before the base class clears up what SetUp took from it, the
        // model and the database file.
        system.Deactivate();
        StoredHandleSpace::TearDown();
    }
    TKernSystemHandle system;
};

}  // namespace

// The list holds the values in the order the type declares them, or by name when Sorted is set:
// Ferien before Frei, as "e" comes before "r". An unknown name and a type that is no value set
// raise different errors.
TEST_F(SystemListHandles, AValueSetHandleListsTheValuesOfItsType) {
    system.Persistent = false;
    system.SetActive(true);
    struct Case {
        std::string valueSet;
        bool sorted;
        std::string listed;
    };
    const std::vector<Case> cases = {
        {"AbwesenheitsArt", false, "Frei|Ferien|Kompensation"},
        {"AbwesenheitsArt", true, "Ferien|Frei|Kompensation"},
        {"Unbekannt", false, "vsArt: No such ValueSet (Unbekannt)"},
        {"String", false, "vsArt: String is not a ValueSet-subclass"},
    };
    for (const Case& c : cases) {
        TKernValueSetHandle values;
        values.SetName("vsArt");
        // In loading state the properties can be set in turn without building the list. Loaded
        // then builds it, which is why the errors are expected from that call.
        values.BeginLoading();
        values.SetKernHandle(&system);
        values.SetValueSetName(c.valueSet);
        values.Sorted = c.sorted;
        const std::string error = MessageOf<EKern>([&] { values.Loaded(); });
        // MessageOf returns "(no error)" when nothing was raised. Only then is the list read;
        // otherwise the message itself is compared, so one column serves both outcomes.
        EXPECT_EQ(error == "(no error)" ? Listed(values) : error, c.listed) << c.valueSet;
    }

    TKernValueSetHandle values;
    values.SetName("vsArt");
    values.SetKernHandle(&system);
    values.SetValueSetName("AbwesenheitsArt");
    // This handle never entered the loading state, so the list is built by an explicit call.
    values.BuildValueList();
    EXPECT_EQ(Current(values), "Frei");
    EXPECT_EQ(values.GetDeclaredValueType()->GetStringRepresentation(1), "AbwesenheitsArt");
    // Values pass the stages as copies of their own.
    TKernFilter notFree;
    notFree.OnFilter = [](TKernDirectElement* e) { return e->GetStringRepresentation(1) != "Frei"; };
    TKernComparer descending;
    // Compares b with a for descending order. With Frei filtered out that leaves Kompensation
    // before Ferien, and taking the comparer away brings back the declared order of the two.
    descending.OnCompare = [](TKernDirectElement* a, TKernDirectElement* b) {
        return b->GetStringRepresentation(1).compare(a->GetStringRepresentation(1));
    };
    values.SetKernFilter(&notFree);
    values.SetKernComparer(&descending);
    EXPECT_EQ(Listed(values), "Kompensation|Ferien");
    values.SetKernComparer(nullptr);
    EXPECT_EQ(Listed(values), "Ferien|Kompensation");
    values.SetKernFilter(nullptr);
    EXPECT_EQ(Listed(values), "Frei|Ferien|Kompensation");
    // The content comes from the value set type, so the handle refuses a root of its own and
    // accepts only a system handle as its source.
    EXPECT_EQ(MessageOf<EKern>([&] { values.SetRoot(System()); }), "vsArt.SetRoot: Not allowed");
    TKernExpressionHandle other;
    EXPECT_EQ(MessageOf<EKern>([&] { values.SetKernHandle(&other); }), "vsArt.KernHandle: Must be a TKernSystemHandle");
}

// The checks run in a fixed order: a system handle must be set, then it must be active, then the
// class name must be known in the model. Each step here removes one obstacle to reach the next
// message.
TEST_F(SystemListHandles, AnSqlListHandleNeedsAnActiveSystemAndAKnownClass) {
    TKernSQLListHandle kunden;
    kunden.SetName("sqlKunden");
    kunden.SQLClassName = "Kunde";
    EXPECT_EQ(MessageOf<EKern>([&] { kunden.Loaded(); }),
              "sqlKunden.SetListType: KernHandle Must be set to a systemhandle in designtime");
    kunden.SetKernHandle(&system);
    EXPECT_EQ(MessageOf<EKern>([&] { kunden.Refresh(); }), "sqlKunden.SetListType: System not Active");
    system.SetActive(true);
    kunden.SQLClassName = "Kundx";
    EXPECT_EQ(MessageOf<EKern>([&] { kunden.Refresh(); }), "sqlKunden.SetListType: unknown KernClassName: Kundx");
}

TEST_F(SystemListHandles, AnSqlListHandleListsTheMatchingRows) {
    // The rows are stored before the system is activated, so the handle has to fetch them from the
    // database.
    AddKunden({{"Meier", 1}, {"Huber", 2}, {"Abt", 3}});
    system.SetActive(true);
    TKernSQLListHandle kunden;
    kunden.SetName("sqlKunden");
    kunden.SetKernHandle(&system);
    kunden.SQLClassName = "Kunde";
    // The condition drops Meier with number 1. Ordering by name puts Abt (3) before Huber (2),
    // which is neither the order of insertion nor that of the numbers.
    kunden.SQLWhere = "Nummer > 1";
    kunden.SQLOrderBy = "Name";
    kunden.Refresh();
    EXPECT_EQ(Listed(kunden), "Abt|Huber");
}

TEST_F(SystemListHandles, AnSqlListHandleRefusesLiteralsOtherThanDates) {
    AddKunden({{"Meier", 1}});
    system.SetActive(true);
    TKernSQLListHandle kunden;
    kunden.SetName("sqlKunden");
    kunden.SetKernHandle(&system);
    kunden.SQLClassName = "Kunde";
    // The text literal makes Refresh raise before anything is listed, so the count stays 0.
    kunden.SQLWhere = "Name = 'x' OR 1 = 1";
    EXPECT_EQ(MessageOf<EKern>([&] { kunden.Refresh(); }),
              "sqlKunden.Refresh: SQLWhere and SQLOrderBy hold only names, numbers and date literals");
    EXPECT_EQ(kunden.GetCount(), 0);
    // A quoted date is the one kind of string literal let through, and the same handle can refresh
    // normally after the refusal.
    kunden.SQLWhere = "Seit IS NULL OR Seit < '01.01.2030'";
    kunden.Refresh();
    EXPECT_EQ(Listed(kunden), "Meier");
    // ClearList empties the list without a new query.
    kunden.ClearList();
    EXPECT_EQ(kunden.GetCount(), 0);
}

// Needs no object space, since the check looks at the text alone. An empty fragment passes, which
// lets SQLWhere or SQLOrderBy be left out.
TEST(ProgramSqlFragments, OnlyNamesNumbersAndDateLiteralsPass) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"Nummer > 1 AND KERN_ID IN (3, 4)", true},
        {"\"NAME\" IS NOT NULL", true},
        {"Seit > '31.12.2024' AND Seit < '20250101 12:30:00'", true},
        {"Name = 'Meier'", false},
        {"Name = 'O''Brien'", false},
        {"Nummer = 1; DELETE FROM Kunde", false},
        {"Nummer = 1 -- comment", false},
        {"Nummer = 1 /* comment */", false},
        {"Seit > '31.12.2024", false},
        {"\"NAME\" || 'x'", false},
        {"\"NA ME\" = 1", false},
    };
    for (const auto& [sql, allowed] : cases) EXPECT_EQ(IsProgramSqlFragment(sql), allowed) << sql;
}

// A filter that reads through a link: when the link changes, the stage
// listens to the new object, also when the list changed at the same time.
TEST_F(ListHandles, AFilterFollowsTheObjectsItReadsThrough) {
    TKernObject* m1 = NewPerson("keep");
    TKernObject* m2 = NewPerson("drop");
    TKernObject* p1 = NewPerson("P1", m1);
    NewPerson("P2", m2);
    TKernFilter managedByKeep;
    // The persons m1 and m2 have no manager themselves, so the expression does not give "keep" for
    // them and they stay out of the lists below.
    managedByKeep.OnFilter = [](TKernDirectElement* e) { return e->EvaluateExpressionAsString("manager.name", 1) == "keep"; };
    // Subscribes along the whole path, so both a new manager and a new name of the current manager
    // call for another look at the person.
    managedByKeep.OnSubscribe = [](TKernElement* element, TKernSubscriber* subscriber) {
        element->SubscribeToExpression("manager.name", subscriber, false);
    };
    TKernListHandle handle;
    handle.SetRoot(System());
    handle.SetExpression("Person.allInstances");
    handle.SetKernFilter(&managedByKeep);
    EXPECT_EQ(Listed(handle), "P1");

    // Both changes happen before the next read: the list gains P3 while P1 moves to m2. P1 must be
    // tested again and be subscribed to m2 from then on.
    NewPerson("P3", m1);
    SetManager(p1, m2);
    EXPECT_EQ(Listed(handle), "P3");
    // Only the name of m2 changes here. P1 appears beside P2 only if its subscription moved along
    // to m2.
    Set(m2, "name", Variant("keep"));
    EXPECT_EQ(Listed(handle), "P1|P2|P3");
    // P1 returns to m1, which is then renamed to "drop". P1 and P3 leave together, and P2 stays
    // because m2 is still named "keep".
    SetManager(p1, m1);
    Set(m1, "name", Variant("drop"));
    EXPECT_EQ(Listed(handle), "P2");
}
