/*
 * Checks how list controllers keep one sub-follower per shown item and update them in place when
 * the model changes. The fixture chains a list handle, its cursor, a follower and a list
 * controller; a test changes the model or the handle, calls Pass() to bring the follower up to
 * date and then reads the sub-followers. Selection and its anchor are read from the follower's
 * list data, while dragged objects sit in the global KernGUIHandler() and have to be cleared
 * between uses. The last two tests build their own controllers: one item per sub-controller, and
 * items gathered from several parts.
 */
#include "binding/KernListPacks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding/KernGUIHandler.h"
#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kerncore/KernExceptions.h"
#include "testing/base/Messages.h"
#include "testing/binding/BindingSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// A list box over the children of a person: one string item per child,
// showing its name; the item events are logged.
class ListPacks : public BindingSpace {
protected:
    void SetUp() override {
        BindingSpace::SetUp();
        item.SetExpression("name");
        list = std::make_unique<TKernCursorElementAsFollowerListController>(nullptr, "frm.lst", &item);
        // The four events make the order readable: an insertion logs "+index" and then "+name", a
        // deletion "-name" and then "-index". The name is logged only in the two callbacks whose
        // follower is the item itself.
        list->BeforeInsertItem = [this](int index, TKernFollower*) { log.push_back("+" + std::to_string(index)); };
        list->AfterInsertItem = [this](TKernFollower* f) { log.push_back("+" + Names(f->GetElement())); };
        list->BeforeDeleteItem = [this](TKernFollower* f) { log.push_back("-" + Names(f->GetElement())); };
        list->AfterDeleteItem = [this](int index, TKernFollower*) { log.push_back("-" + std::to_string(index)); };
    }
    void TearDown() override {
        // The follower goes first because it was built on the list controller and holds the cursor
        // of the handle. All three are released before the base class tears down the space that
        // owns the persons.
        follower.reset();
        handle.reset();
        list.reset();
        BindingSpace::TearDown();
    }
    // Anna with the named children, shown by the list.
    TKernObject* Show(const std::vector<std::string>& names) {
        // Each call makes another Anna, so a test may call Show() repeatedly and start from a
        // fresh list; the fixture's pointer then means the newest one.
        anna = NewPerson("Anna");
        for (const std::string& name : names) NewPerson(name, anna);
        handle = std::make_unique<TKernListHandle>();
        handle->SetRoot(anna);
        handle->SetExpression("children");
        follower = std::make_unique<TKernFollower>(&form, list.get());
        follower->SetElement(handle->GetCursor());
        Pass();
        // Showing the first items has filled the log; clearing it leaves the tests only the events
        // of their own changes.
        log.clear();
        return anna;
    }
    TKernList* Children() { return static_cast<TKernList*>(Member(anna, "children")); }
    TKernFollowerList& Data() { return TKernAsFollowerListController::ListData(follower.get()); }
    TKernFollower* Sub(int i) { return follower->SubFollowers(i); }
    // The shown names of the items ("?" for an inactive one).
    std::string Shown() {
        std::string text;
        for (int i = 0; i < follower->SubFollowerCount(); ++i) {
            TKernFollower* sub = Sub(i);
            // Checking the index here means that any test calling Shown() also proves that items
            // were renumbered after an insertion or removal.
            EXPECT_EQ(sub->GetIndex(), i);
            text += (i ? "|" : "") +
                    (sub->Active() ? TKernStringFollowerController::Data(sub).CurrentString : std::string("?"));
        }
        return text;
    }
    // Concatenates the selected indices without a separator, so items 3 to 5 read "345" and 10
    // reads as "10".
    std::string Selected() {
        std::string text;
        for (int i = 0; i < follower->SubFollowerCount(); ++i)
            if (Data().GetSelected(i)) text += std::to_string(i);
        return text;
    }
    // Returns the first child of that name, or nullptr if there is none; it searches the current
    // Anna only.
    TKernObject* Child(const std::string& name) {
        for (int i = 0; i < Children()->GetCount(); ++i)
            if (Names(Children()->GetElement(i)) == name) return static_cast<TKernObject*>(Children()->GetElement(i));
        return nullptr;
    }

    // Only the address counts: it is handed to the followers as the identity of their form.
    int form = 0;
    // Declared before the list controller, which keeps a pointer to it, so it is destroyed after
    // the list.
    TKernStringFollowerController item{nullptr, "frm.lst.item"};
    std::unique_ptr<TKernCursorElementAsFollowerListController> list;
    std::unique_ptr<TKernListHandle> handle;
    std::unique_ptr<TKernFollower> follower;
    TKernObject* anna = nullptr;
    std::vector<std::string> log;
};

// The number in a name is the item's original index, which lets a test see how far an item has
// moved.
std::vector<std::string> NumberedNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("K" + std::to_string(i));
    return names;
}

}  // namespace

TEST_F(ListPacks, ARemovalOrAnInsertChangesOneItemAndKeepsTheOthers) {
    Show({"A", "B", "C", "D", "E"});
    EXPECT_EQ(Shown(), "A|B|C|D|E");
    EXPECT_EQ(follower->CurrentIndex(), 0);
    // The follower pointers are kept to prove that surviving items keep their follower instead of
    // being rebuilt with the same text.
    std::vector<TKernFollower*> before;
    for (int i = 0; i < 5; ++i) before.push_back(Sub(i));

    Children()->RemoveByIndex(1);
    Pass();
    EXPECT_EQ(Shown(), "A|C|D|E");
    EXPECT_EQ(log, (std::vector<std::string>{"-B", "-1"}));
    EXPECT_EQ(Sub(0), before[0]);
    // With index 1 gone, positions 1 to 3 hold the followers that were at 2 to 4.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(Sub(i), before[i + 1]);

    log.clear();
    // X is created without a manager; inserting it into Anna's children makes the link. A's
    // follower moves from 0 to 1.
    Children()->Insert(0, NewPerson("X"));
    Pass();
    EXPECT_EQ(Shown(), "X|A|C|D|E");
    EXPECT_EQ(log, (std::vector<std::string>{"+0", "+X"}));
    EXPECT_EQ(Sub(1), before[0]);

    // The cursor's index is taken over and told.
    std::vector<int> told;
    list->CurrentIndexSet = [&](int index, TKernFollower* parent) {
        EXPECT_EQ(parent, follower.get());
        told.push_back(index);
    };
    handle->SetCurrentIndex(3);
    Pass();
    EXPECT_EQ(follower->CurrentIndex(), 3);
    // Exactly one call is expected, although both the handle and the follower change their index.
    EXPECT_EQ(told, (std::vector<int>{3}));
    EXPECT_EQ(Sub(1), before[0]);

    // The list empties: every item goes, the last first.
    log.clear();
    handle->SetRoot(nullptr);
    Pass();
    EXPECT_EQ(follower->SubFollowerCount(), 0);
    EXPECT_EQ(follower->CurrentIndex(), -1);
    // Five items with two events each make ten entries; the first is the announcement for E, the
    // last item.
    EXPECT_EQ(log.size(), 10u);
    EXPECT_EQ(log.front(), "-E");
}

TEST_F(ListPacks, OnlyItemsOfTheActiveRangeAreActive) {
    Show(NumberedNames(30));
    // Both ends of the range belong to it, so ten items stay active.
    list->SetActiveRange(follower.get(), 10, 19);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(Sub(i)->Active(), i >= 10 && i <= 19) << i;

    // The second index counts in the already longer list. K9 moves from 9 to 10 through the first
    // insertion and is not touched by the second, which lies behind it.
    Children()->Insert(5, NewPerson("neu5"));
    Children()->Insert(12, NewPerson("neu12"));
    Pass();
    EXPECT_FALSE(Sub(5)->Active());
    EXPECT_TRUE(Sub(12)->Active());
    EXPECT_EQ(TKernStringFollowerController::Data(Sub(12)).CurrentString, "neu12");
    // The items that moved into and out of the range follow it.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(Sub(i)->Active(), i >= 10 && i <= 19) << i;
    EXPECT_EQ(TKernStringFollowerController::Data(Sub(10)).CurrentString, "K9");  // was at 9, inactive

    // Scrolling by one row deactivates one item and activates another.
    list->SetActiveRange(follower.get(), 11, 20);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(Sub(i)->Active(), i >= 11 && i <= 20) << i;
    EXPECT_EQ(TKernStringFollowerController::Data(Sub(20)).CurrentString, "K18");
}

TEST_F(ListPacks, ARangeIsSelectedFromTheAnchorInEitherDirection) {
    Show(NumberedNames(12));
    struct Case {
        int anchor;
        int index;
        const char* selected;
    };
    for (const Case& c : std::vector<Case>{{3, 7, "34567"}, {9, 7, "789"}, {4, 4, "4"}}) {
        list->SelectAll(follower.get(), false);
        // Item 0 is selected first to show two things: the anchor is the item selected last, and
        // SelectRange() drops what was selected outside the new range. For anchor 9 and index 7
        // the result is "789", without the 0.
        list->SetSelected(follower.get(), 0, true);
        list->SetSelected(follower.get(), c.anchor, true);
        list->SelectRange(follower.get(), c.index);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(Data().SelectionAnchor, c.anchor);
    }
    // Outside the list nothing happens; toggling flips one item.
    list->SetSelected(follower.get(), 40, true);
    list->ToggleSelected(follower.get(), 4);
    EXPECT_EQ(Selected(), "");
    list->ToggleSelected(follower.get(), 4);
    EXPECT_EQ(Selected(), "4");
    list->SelectAll(follower.get(), true);
    EXPECT_EQ(Selected(), "01234567891011");
}

TEST_F(ListPacks, DroppedObjectsAreInsertedOrMovedInTheirOrder) {
    struct Case {
        TKernDropMode mode;
        std::vector<std::string> dragged;
        int index;
        const char* result;
    };
    // B is new to the list, the other names are already in it and are moved. An index of -1
    // inserts at the front and 9, past the end, at the back. Appending ignores the index and
    // leaves members where they are: B goes to the end, while A stays first. With bdpNone the list
    // is unchanged.
    const std::vector<Case> cases = {
        {TKernDropMode::bdpInsert, {"B", "C"}, 1, "A|B|C|D"},
        {TKernDropMode::bdpInsert, {"D", "B"}, 0, "D|B|A|C"},
        {TKernDropMode::bdpInsert, {"B"}, -1, "B|A|C|D"},
        {TKernDropMode::bdpInsert, {"B"}, 9, "A|C|D|B"},
        {TKernDropMode::bdpAppend, {"B", "A"}, 0, "A|C|D|B"},
        {TKernDropMode::bdpNone, {"B"}, 0, "A|C|D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Show({"A", "C", "D"});
        TKernObject* b = NewPerson("B");
        // The dragged objects are global and would otherwise still hold those of the previous
        // case.
        KernGUIHandler().DraggedObjects().Clear();
        for (const std::string& name : c.dragged)
            KernGUIHandler().DraggedObjects().AddKernObject(name == "B" ? b : Child(name));
        list->SetDropMode(c.mode);
        // DragOver() accepts dragged objects even in mode bdpNone; the mode takes effect only in
        // DragDrop(). With nothing dragged it refuses, as the end of the test shows.
        EXPECT_TRUE(list->DragOver(follower.get(), c.index));
        list->DragDrop(follower.get(), c.index);
        EXPECT_EQ(Names(Children()), c.result);
    }
    list->SetDropMode(TKernDropMode::bdpReplace);
    EXPECT_EQ(MessageOf<EKern>([&] { list->DragDrop(follower.get(), 0); }),
              "TKernCursorElementAsFollowerListRenderer.DefaultDragDrop: Replace not implemented yet");
    KernGUIHandler().DraggedObjects().Clear();
    EXPECT_FALSE(list->DragOver(follower.get(), 0));
}

TEST_F(ListPacks, ADragTakesTheSelectedObjects) {
    Show({"A", "B", "C"});
    list->SetSelected(follower.get(), 0, true);
    list->SetSelected(follower.get(), 2, true);
    list->StartDrag(follower.get());
    EXPECT_EQ(Names(&KernGUIHandler().DraggedObjects()), "A|C");
    // A second drag cannot start while the objects of the first are still held; EndDrag() clears
    // them.
    EXPECT_EQ(MessageOf<EKern>([&] { list->StartDrag(follower.get()); }),
              "TKernCursorElementAsFollowerListRenderer.DefaultStartDrag: TKernGUIHandler.DraggedObjects not cleared");
    list->EndDrag();
    EXPECT_EQ(KernGUIHandler().DraggedObjects().GetCount(), 0);
}

TEST_F(ListPacks, AControllerListShowsTheElementOncePerSubController) {
    TKernObject* anna = NewPerson("Anna");
    Set(anna, "alter", Variant(41));
    // Here the list comes from the controllers, not from the model: each sub-controller renders
    // the same Anna by its own expression, giving "Anna", "41" and "4".
    TKernControllerList lines(nullptr, "frm.lines");
    for (const char* expression : {"name", "alter", "name.length"}) {
        auto line = std::make_unique<TKernStringFollowerController>(nullptr, "frm.lines.line");
        line->SetExpression(expression);
        lines.Add(std::move(line));
    }
    int deleted = 0;
    // Adding 10 per call encodes both count and index: 11 means one deletion, at index 1.
    lines.AfterDeleteItem = [&](int index, TKernFollower*) { deleted += 10 + index; };
    TKernFollower follower(&form, &lines);
    follower.SetElement(anna);
    Pass();
    ASSERT_EQ(follower.SubFollowerCount(), 3);
    EXPECT_EQ(TKernStringFollowerController::Data(follower.SubFollowers(1)).CurrentString, "41");
    // Deleting the middle controller must move this follower from 2 to 1, not replace it.
    TKernFollower* last = follower.SubFollowers(2);

    lines.Delete(1);
    Pass();
    ASSERT_EQ(follower.SubFollowerCount(), 2);
    EXPECT_EQ(deleted, 11);
    EXPECT_EQ(follower.SubFollowers(1), last);
    EXPECT_EQ(TKernStringFollowerController::Data(follower.SubFollowers(1)).CurrentString, "4");
    EXPECT_TRUE(errors.empty());
}

TEST_F(ListPacks, AGenericListTakesItsItemsFromItsPartsAndLeavesOutThoseWithoutController) {
    TKernObject* anna = NewPerson("Anna");
    // Boss has no link to Anna, so neither part can reach this person.
    NewPerson("Boss");
    SetManager(anna, NewPerson("Chefin"));
    for (const char* name : {"A", "B", "C"}) NewPerson(name, anna);
    TKernStringFollowerController named(nullptr, "frm.tree.item");
    named.SetExpression("name");
    // Only the names A, C and Chefin have a controller.
    TKernGenericListController tree(nullptr, "frm.tree", [&](const std::string& name) -> TKernFollowerController* {
        return name == "A" || name == "C" || name == "Chefin" ? &named : nullptr;
    });
    TKernGenericListPart* children = tree.Parts().Add();
    children->SetElementExpression("children");
    // Makes each child an item of its own. The manager part goes without it and contributes its
    // single element.
    children->SetInterpretAsList(true);
    children->SetControllerExpression("name");
    TKernGenericListPart* manager = tree.Parts().Add();
    manager->SetElementExpression("manager");
    manager->SetControllerExpression("name");
    TKernFollower follower(&form, &tree);
    follower.SetElement(anna);
    Pass();
    auto shown = [&] {
        std::string text;
        for (int i = 0; i < follower.SubFollowerCount(); ++i)
            text += (i ? "|" : "") + TKernStringFollowerController::Data(follower.SubFollowers(i)).CurrentString;
        return text;
    };
    EXPECT_EQ(shown(), "A|C|Chefin");

    // A new child with a controller shows; a part's own rule replaces the
    // lookup by name.
    NewPerson("C", anna);
    Pass();
    EXPECT_EQ(shown(), "A|C|C|Chefin");
    // The rule belongs to the children part alone: A and both Cs drop out and B appears, while
    // Chefin is still found through the lookup by name.
    children->SetOnGetFollowerController(
        [&](TKernElement* element, const TKernGenericListPart::TGetControllerByName&,
            TKernFollowerController*& controller) { controller = Names(element) == "B" ? &named : nullptr; });
    Pass();
    EXPECT_EQ(shown(), "B|Chefin");
    // Removes the children part; its pointer is not used after this.
    tree.Parts().Delete(0);
    Pass();
    EXPECT_EQ(shown(), "Chefin");
    EXPECT_TRUE(errors.empty());
}
