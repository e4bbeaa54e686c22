#include "binding/xonTreeViewHistory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "binding/xonKernTreeView.h"
#include "kern/KernObject.h"
#include "testing/binding/TreeSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Keeps the enabled state and the handler the history gives it. A test calls execute itself, and
// can do so even while the action is disabled.
class TAction : public IKernAction {
public:
    void SetEnabled(bool value) override { enabled = value; }
    void SetOnExecute(std::function<void()> handler) override { execute = std::move(handler); }
    bool enabled = false;
    std::function<void()> execute;
};

// Keeps the items in the order they were added. Calling popup lets the history fill the menu, as
// opening it would; the tags are the indexes of the history's entries.
class TMenu : public IKernPopupMenu {
public:
    void ClearItems() override { items.clear(); }
    void AddItem(const std::string& caption, int tag, std::function<void()> onClick) override {
        items.push_back({caption, tag, std::move(onClick)});
    }
    void SetOnPopup(std::function<void()> handler) override { popup = std::move(handler); }
    std::vector<int> Tags() const {
        std::vector<int> tags;
        for (const auto& item : items) tags.push_back(item.tag);
        return tags;
    }
    struct Item {
        std::string caption;
        int tag;
        std::function<void()> click;
    };
    std::vector<Item> items;
    std::function<void()> popup;
};

// The explorer tree over the persons, linked to a history with actions and
// menus as the explorer links them.
class History : public TreeSpace {
protected:
    void SetUp() override {
        TreeSpace::SetUp();
        history.SetTreeView(tree.get());
        history.SetNextAction(&next);
        history.SetPreviousAction(&previous);
        history.SetMenuNext(&menuNext);
        history.SetMenuPrevious(&menuPrevious);
    }
    void TearDown() override {
        // The history is a member and outlives this method, so it is unlinked before the base
        // fixture takes down the tree.
        history.SetTreeView(nullptr);
        TreeSpace::TearDown();
    }
    void Select(const std::string& name) { tree->SetSelected(Node(name)); }
    std::string Selected() { return tree->GetSelected() ? tree->GetSelected()->Text : "-"; }
    // The first objects of the entries, "*" after the current one.
    std::string Entries() {
        std::string text;
        // The position counts from 1, so the current entry has the index Position() - 1. An
        // entry's first object is the selected one, as in a path, which runs from the selected
        // object up to the top level.
        for (int i = 0; i < history.Count(); ++i)
            text += (i ? "," : "") + Names(history.Entry(i).front()) + (i == history.Position() - 1 ? "*" : "");
        return text;
    }
    // Makes P0 to P(count - 1) and selects them in this order, so entry i holds Pi as long as the
    // limit of entries drops none.
    void Numbered(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += (i ? ",P" : "P") + std::to_string(i);
        Persons(text);
        Show();
        for (int i = 0; i < count; ++i) Select("P" + std::to_string(i));
    }

    TAction next, previous;
    TMenu menuNext, menuPrevious;
    // After what it links: it goes first.
    TxonTreeViewHistory history;
};

TEST_F(History, GoingBackAndSelectingAnewCutsOffTheForwardEntries) {
    Persons("A,B,C,D");
    Show();
    EXPECT_TRUE(tree->MakeHistoryEntries);
    Select("A");
    EXPECT_EQ(Entries(), "A*");
    EXPECT_FALSE(previous.enabled);
    EXPECT_FALSE(next.enabled);
    Select("B");
    // Selecting the same node again must add no entry.
    Select("B");
    Select("C");
    EXPECT_EQ(Entries(), "A,B,C*");
    previous.execute();
    previous.execute();
    EXPECT_EQ(Selected(), "A");
    EXPECT_EQ(Entries(), "A*,B,C");
    EXPECT_TRUE(next.enabled);
    EXPECT_FALSE(previous.enabled);
    // The current entry is A when D is selected, so B and C are cut off and D follows A.
    Select("D");
    EXPECT_EQ(Entries(), "A,D*");
    EXPECT_FALSE(next.enabled);
    EXPECT_TRUE(previous.enabled);
    // The handler is called although the action is disabled: at the last entry it must leave the
    // selection alone.
    next.execute();
    EXPECT_EQ(Selected(), "D");
}

TEST_F(History, TheFiftyFirstSelectionDropsTheFirstEntry) {
    history.SetMaxEntries(50);
    // P0 to P50 are 51 selections for 50 places, so P0 is dropped and P1 becomes entry 0. From the
    // last of 50 entries there are 49 steps back.
    Numbered(51);
    EXPECT_EQ(history.Count(), 50);
    EXPECT_EQ(Names(history.Entry(0).front()), "P1");
    int backs = 0;
    while (history.CanBack()) {
        previous.execute();
        ++backs;
    }
    EXPECT_EQ(backs, 49);
    EXPECT_EQ(Selected(), "P1");
    // A lower limit drops the oldest at once.
    history.SetMaxEntries(10);
    EXPECT_EQ(history.Count(), 10);
    // Of P1 to P50 the last ten remain, P41 to P50. The current entry was P1, so it is among those
    // dropped.
    EXPECT_EQ(Names(history.Entry(0).front()), "P41");
}

TEST_F(History, TheMenusListTheNearestEntriesFirst) {
    history.PopupEntries = 20;
    Numbered(40);
    // GoTo takes an index from 0, so 29 is the thirtieth entry and the position reads 30.
    history.GoTo(29);
    EXPECT_EQ(history.Position(), 30);
    EXPECT_EQ(Selected(), "P29");
    menuPrevious.popup();
    std::vector<int> back;
    // With a limit of 20 the menu is expected to hold the tags 28 down to 10, nineteen of them.
    // The forward menu has the ten entries 30 to 39, which is all there is after P29.
    for (int i = 28; i >= 10; --i) back.push_back(i);
    EXPECT_EQ(menuPrevious.Tags(), back);
    EXPECT_EQ(menuPrevious.items.front().caption, Person("P28")->GetStringRepresentation(1));
    menuNext.popup();
    std::vector<int> forward;
    for (int i = 30; i <= 39; ++i) forward.push_back(i);
    EXPECT_EQ(menuNext.Tags(), forward);
    // Without limit every entry; an item goes to its entry.
    history.PopupEntries = 0;
    menuPrevious.popup();
    EXPECT_EQ(menuPrevious.items.size(), 29u);
    // The nearest entry comes first, so the last item is the oldest, P0. After the click nothing
    // lies before the current entry and the menu opens empty.
    menuPrevious.items.back().click();
    EXPECT_EQ(Selected(), "P0");
    EXPECT_EQ(history.Position(), 1);
    menuPrevious.popup();
    EXPECT_TRUE(menuPrevious.items.empty());
}

TEST_F(History, APathSelectsThroughTheLevelsOrChangesNothing) {
    Persons("A(A1(A11)),B");
    Show();
    // A path begins with the object to select and ends with the top-level one. GetSelectedPath
    // gives the same order back.
    tree->SelectPath({Person("A11"), Person("A1"), Person("A")});
    EXPECT_EQ(Selected(), "A11");
    TxonTreePath path;
    tree->GetSelectedPath(path);
    EXPECT_EQ(path, (TxonTreePath{Person("A11"), Person("A1"), Person("A")}));
    EXPECT_EQ(Shape(), "A-(A1-(A11+)),B+");
    // A top-level object that is not shown, or a wrong step: nothing.
    TKernObject* other = NewPerson("Fremd");
    EXPECT_FALSE(tree->SelectPath({other}));
    // B is shown at the top level, but A11 is not its child, so the path breaks after the first
    // step.
    EXPECT_FALSE(tree->SelectPath({Person("A11"), Person("B")}));
    EXPECT_EQ(Selected(), "A11");
    // Selecting through three levels made a single entry, and the two failed paths made none.
    EXPECT_EQ(history.Count(), 1);
}

// An object that is deleted leaves the history: Back goes to the entry
// before it, never to the deleted object.
TEST_F(History, ADeletedObjectLeavesItsEntries) {
    Persons("A(A1),B,C");
    Show();
    Select("A");
    tree->SelectPath({Person("A1"), Person("A")});
    Select("B");
    Select("C");
    EXPECT_EQ(Entries(), "A,A1,B,C*");
    TKernObject* b = Person("B");
    b->UnlinkAll();
    b->Delete();
    // No pass has run since the deletion: the history itself drops the entry at once, without
    // waiting for the tree's update.
    EXPECT_EQ(Entries(), "A,A1,C*");
    // Unlinking alone keeps the entry; the deletion takes it out.
    TKernObject* a1 = Person("A1");
    a1->UnlinkAll();
    EXPECT_EQ(Entries(), "A,A1,C*");
    a1->Delete();
    EXPECT_EQ(Entries(), "A,C*");
    // With A1 gone as well, one step back from C leads to A, and nothing is left before it.
    previous.execute();
    EXPECT_EQ(Selected(), "A");
    EXPECT_EQ(tree->GetSelectedElement(), Person("A"));
    EXPECT_FALSE(previous.enabled);
    Pass();
    EXPECT_EQ(Shape(), "A,C+");
}

TEST_F(History, AFreedTreeOrHistoryIsForgotten) {
    Persons("A,B");
    Show();
    Select("A");
    {
        TxonTreeViewHistory other;
        // A tree has one history. Linking a second one takes the tree from the first; when the
        // second is freed, the tree is left without any and stops making entries.
        other.SetTreeView(tree.get());
        EXPECT_EQ(history.GetTreeView(), nullptr);
        EXPECT_EQ(tree->GetHistory(), &other);
    }
    EXPECT_EQ(tree->GetHistory(), nullptr);
    EXPECT_FALSE(tree->MakeHistoryEntries);
    history.SetTreeView(tree.get());
    Select("B");
    tree.reset();
    EXPECT_EQ(history.GetTreeView(), nullptr);
    // The Back handler is still stored in the action after the tree has gone, so it must bear
    // being called without one.
    previous.execute();
    EXPECT_EQ(history.Position(), 1);
}

}  // namespace
