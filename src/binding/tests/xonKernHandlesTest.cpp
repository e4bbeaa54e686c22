/*
 * Builds small sets of Person objects and checks how handles derive, order and search lists over
 * them. In the sorting tests a comparer and a handle are wired together, the handle is read as one
 * joined string of names, and then objects or comparer settings change and the handle is read
 * again without being told. The later tests replace the handles' evaluation with callbacks and ask
 * for declared types at design time. Order matters within a test, since each step builds on the
 * objects and settings left by earlier ones.
 */
#include "binding/xonKernHandles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "kern/xonSortComparer.h"
#include "ocl/KernOcl.h"
#include "base/Exception.h"
#include "testing/base/Messages.h"
#include "testing/binding/BindingSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

class MakerHandles : public BindingSpace {
protected:
    // Persons by name; an age of 0 stays null.
    void People(const std::vector<std::pair<const char*, int>>& people) {
        for (const auto& [name, age] : people) {
            TKernObject* person = NewPerson(name);
            // Skipping the call leaves the attribute unset, so a test cannot create a person whose
            // age is really 0.
            if (age != 0) Set(person, "alter", Variant(int32_t(age)));
        }
    }
    // The handle gets the comparer's address, so callers declare the comparer before the handle;
    // it is then destroyed after it.
    void ListAll(TKernListHandle& handle, TxonSortComparer& comparer) {
        handle.SetRoot(System());
        handle.SetExpression("Person.allInstances");
        handle.SetKernComparer(&comparer);
    }
    // Searches in the list's current order, so with duplicate names the first in that order wins.
    // A missing name gives null, which callers must not pass on to Set.
    TKernObject* Named(TKernListHandle& handle, const std::string& name) {
        TKernList* list = handle.GetList();
        for (int i = 0; i < list->GetCount(); ++i)
            if (Name(static_cast<TKernObject*>(list->GetElement(i))) == name)
                return static_cast<TKernObject*>(list->GetElement(i));
        return nullptr;
    }
    std::string Listed(TKernListHandle& handle) { return Names(handle.GetList()); }
};

}  // namespace

TEST_F(MakerHandles, TheSortComparerOrdersByItsKeysInItsOrder) {
    // Bea and Ole have no age, abc and ABC the same name in another case.
    People({{"Ole", 0}, {"abc", 30}, {"Kim", 30}, {"ABC", 20}, {"Bea", 0}, {"Zoe", 25}});
    // Expected names are joined by '|' in list order. Where the keys decide nothing, the persons
    // keep the order in which they were created, so ties must not be shuffled.
    struct Case {
        std::vector<std::string> expressions;
        TxonSortOrder order;
        bool pinNew;  // a new person pinned, as the grid's new row
        const char* expected;
    };
    const std::vector<Case> cases = {
        // Names compare without case: the age decides between abc and ABC.
        {{"name", "alter"}, coAscending, false, "ABC|abc|Bea|Kim|Ole|Zoe"},
        // Missing ages sort first and equal: the name decides.
        {{"alter", "name"}, coAscending, false, "Bea|Ole|ABC|Zoe|abc|Kim"},
        {{"alter", "name"}, coDescending, false, "Kim|abc|Zoe|ABC|Ole|Bea"},
        // The pinned element is last in every order.
        {{"name", "alter"}, coAscending, true, "ABC|abc|Bea|Kim|Ole|Zoe|Aaron"},
        {{"name", "alter"}, coDescending, true, "Zoe|Ole|Kim|Bea|abc|ABC|Aaron"},
        {{"name"}, coNone, true, "Ole|abc|Kim|ABC|Bea|Zoe|Aaron"},
        {{"name"}, coNone, false, "Ole|abc|Kim|ABC|Bea|Zoe"},
        // No expression: the elements themselves, all equal as the same type.
        {{}, coAscending, false, "Ole|abc|Kim|ABC|Bea|Zoe"},
    };
    for (const Case& c : cases) {
        TxonSortComparer comparer;
        comparer.SetExpressions(c.expressions);
        comparer.SetOrder(c.order);
        TKernListHandle handle;
        ListAll(handle, comparer);
        // Reading the count first makes the list exist before Aaron does, so the seventh person
        // has to reach a list already built. It also shows that the previous case left no extra
        // person behind.
        EXPECT_EQ(handle.GetCount(), 6);
        TKernObject* aaron = c.pinNew ? NewPerson("Aaron") : nullptr;
        // Ascending by name would put Aaron first; his last place there comes from the pin alone.
        if (aaron) comparer.SetPinnedElement(aaron);
        EXPECT_EQ(Listed(handle), c.expected) << c.expressions.size() << " keys, order " << c.order;
        if (aaron) {
            // Unpin before deleting, so that the comparer does not keep a pointer to a deleted
            // person. The deletion brings the next case back to six.
            comparer.SetPinnedElement(nullptr);
            aaron->Delete();
        }
    }
}

TEST_F(MakerHandles, TheSortComparerKeepsOneExpressionAndComparesNilAsEqual) {
    TxonSortComparer comparer;
    ASSERT_EQ(comparer.GetExpressions().size(), 1u);
    EXPECT_EQ(comparer.GetOrder(), coAscending);
    comparer.SetExpressions({"name", "alter"});
    // Replaces just the first key: {name, alter} becomes {alter, alter}, and the second key stays.
    comparer.SetExpression("alter");
    EXPECT_EQ(comparer.GetExpressions(), (std::vector<std::string>{"alter", "alter"}));
    // An empty list of keys still leaves one entry, the empty string, so there is a first key at
    // all times.
    comparer.SetExpressions({});
    EXPECT_EQ(comparer.GetExpressions(), std::vector<std::string>{""});
    comparer.SetExpression("");

    TKernObject* anna = NewPerson("Anna");
    TKernObject* bo = NewPerson("Bo");
    comparer.SetExpression("name");
    EXPECT_LT(comparer.Compare(static_cast<TKernElement*>(anna), bo), 0);
    // A null on either side yields 0, even though a name is there to compare on the other.
    EXPECT_EQ(comparer.Compare(static_cast<TKernElement*>(anna), nullptr), 0);
    EXPECT_EQ(comparer.Compare(nullptr, static_cast<TKernElement*>(bo)), 0);
    // The pin overrules the key: Anna came before Bo by name and now comes after, whichever side
    // she is passed on.
    comparer.SetPinnedElement(anna);
    EXPECT_GT(comparer.Compare(static_cast<TKernElement*>(anna), bo), 0);
    EXPECT_LT(comparer.Compare(static_cast<TKernElement*>(bo), anna), 0);
}

TEST_F(MakerHandles, TheSortedListFollowsTheKeysAndTheComparer) {
    People({{"Ida", 40}, {"Max", 25}, {"Eva", 33}});
    TxonSortComparer comparer;
    comparer.SetExpression("alter");
    TKernListHandle handle;
    ListAll(handle, comparer);
    EXPECT_EQ(Listed(handle), "Max|Eva|Ida");
    // Ages were 25, 33 and 40; raising Max from 25 to 50 must move him from first to last without
    // any call on the handle.
    Set(Named(handle, "Max"), "alter", Variant(int32_t(50)));
    EXPECT_EQ(Listed(handle), "Eva|Ida|Max");
    // Only the comparer is touched here, and the list has to follow it: 50, 40, 33.
    comparer.SetOrder(coDescending);
    EXPECT_EQ(Listed(handle), "Max|Ida|Eva");
    comparer.SetExpression("name");
    EXPECT_EQ(Listed(handle), "Max|Ida|Eva");
    comparer.SetOrder(coAscending);
    EXPECT_EQ(Listed(handle), "Eva|Ida|Max");
}

TEST_F(MakerHandles, LocateByTextFindsTheFirstElementStartingWithTheText) {
    People({{"Nina", 0}, {"müller", 0}, {"Anna", 0}, {"Mühle", 0}, {"Max", 0}});
    TxonSortComparer byName;
    byName.SetExpression("name");
    TxonListHandle handle;
    ListAll(handle, byName);
    ASSERT_EQ(Listed(handle), "Anna|Max|Mühle|müller|Nina");
    // Indexes refer to the sorted list: Anna 0, Max 1, Mühle 2, müller 3, Nina 4. A miss is -1,
    // and empty text counts as a miss although every name starts with it.
    struct Case {
        int current;
        const char* text;
        int found;
        int currentAfter;
    };
    const std::vector<Case> cases = {
        {4, "mü", 2, 2},   // from after the run: back to its start
        {3, "mü", 2, 2},   // from inside the run
        {0, "MÜL", 3, 3},  // case does not matter
        {1, "ma", 1, 1},
        {2, "xy", -1, 2},  // a miss leaves the current element
        {4, "mz", -1, 4},
        {0, "", -1, 0},
    };
    for (const Case& c : cases) {
        handle.SetCurrentIndex(c.current);
        // The second argument names no attribute of a person; with a sort comparer set, its own
        // expression is searched instead.
        EXPECT_EQ(handle.LocateByText(c.text, "ignored"), c.found) << c.text << " from " << c.current;
        EXPECT_EQ(handle.GetCurrentIndex(), c.currentAfter) << c.text << " from " << c.current;
    }

    // Without the sort comparer the given expression is searched in list order.
    TxonListHandle unsorted;
    unsorted.SetRoot(System());
    unsorted.SetExpression("Person.allInstances");
    // In creation order müller is at 1 and Mühle at 3, so the first match differs from the sorted
    // list's.
    EXPECT_EQ(unsorted.LocateByText("mü", "name"), 1);
    EXPECT_EQ(Names(unsorted.GetCurrentElement()), "müller");
    EXPECT_EQ(unsorted.LocateByText("q", "name"), -1);
    EXPECT_EQ(unsorted.GetCurrentIndex(), 1);

    // With neither root nor expression the search still answers with a plain miss.
    TxonListHandle empty;
    EXPECT_EQ(empty.LocateByText("a", "name"), -1);
}

TEST_F(MakerHandles, TheFormsCodeMakesTheListAndTheValue) {
    TKernObject* anna = NewPerson("Anna");
    NewPerson("A", anna);
    TxonListHandle children;
    children.SetRoot(anna);
    children.SetExpression("children");
    std::vector<bool> calls;
    children.SetOnMakeKernCurrent([&](TObject* sender, TKernElement* root, const std::string& expression,
                                      TKernSubscriber* subscriber, TKernIndirectElement* result, bool resubscribe) {
        EXPECT_EQ(sender, &children);
        calls.push_back(resubscribe);
        // Evaluates "children->select(name <> 'A')", which drops A. Passing on the subscriber and
        // the flag is what lets a later change to the children trigger this callback again.
        root->GetValue()->EvaluateAndSubscribeToExpression(expression + "->select(name <> 'A')", subscriber, result, resubscribe);
    });
    // B is added before the first read, so that read covers it in a single call; C, added after
    // it, causes the second.
    NewPerson("B", anna);
    EXPECT_EQ(Names(children.GetList()), "B");
    NewPerson("C", anna);
    EXPECT_EQ(Names(children.GetList()), "B|C");
    ASSERT_EQ(calls.size(), 2u);  // once per change
    EXPECT_TRUE(calls.front());

    // Without the event: an evaluator of its own, else the root's.
    children.SetOnMakeKernCurrent(nullptr);
    children.SetEvaluator(&Ocl());
    EXPECT_EQ(Names(children.GetList()), "A|B|C");
    children.SetEvaluator(nullptr);
    // Another child makes the expected result differ from the previous one, so a list left over
    // from the other evaluator would not pass.
    NewPerson("D", anna);
    EXPECT_EQ(Names(children.GetList()), "A|B|C|D");

    TxonExpressionHandle name;
    name.SetRoot(anna);
    name.SetExpression("name");
    EXPECT_EQ(Names(name.GetValue()), "Anna");
    // Unlike the list's event, this one has no sender, and the result comes before the expression.
    name.SetOnMakeKernCurrent([&](TKernElement* root, TKernIndirectElement* result, const std::string& expression,
                                  TKernSubscriber* subscriber, bool resubscribe) {
        // With "name" this becomes "children->first.name", which gives A, Anna's first child,
        // instead of Anna herself.
        root->GetValue()->EvaluateAndSubscribeToExpression("children->first." + expression, subscriber, result,
                                                           resubscribe);
    });
    EXPECT_EQ(Names(name.GetValue()), "A");
    // Clearing the event must by itself discard the value A, as no object changes between the two
    // reads.
    name.SetOnMakeKernCurrent(nullptr);
    EXPECT_EQ(Names(name.GetValue()), "Anna");
}

TEST_F(MakerHandles, ADesignTypeWantsTheDefaultSystemHandleAtDesignTime) {
    TxonListHandle list;
    TxonExpressionHandle value;
    list.DesignTypeExpression = "Person.allInstances";
    value.DesignTypeExpression = "Person";
    // At run time there is just no type.
    EXPECT_EQ(list.GetDeclaredValueType(), nullptr);
    EXPECT_EQ(value.GetDeclaredValueType(), nullptr);
    // The same calls that returned null now have to throw, and the test compares the message text.
    list.SetDesigning(true);
    value.SetDesigning(true);
    EXPECT_EQ(MessageOf<Exception>([&] { list.GetDeclaredValueType(); }), kNoDefaultSystemHandleText);
    EXPECT_EQ(MessageOf<Exception>([&] { value.GetDeclaredValueType(); }), kNoDefaultSystemHandleText);
}
