// The tree's delayed change of selection, its sorting of siblings and its
// drag and drop through the node descriptions' controllers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "binding/KernGUIHandler.h"
#include "binding/KernNodeControlPack.h"
#include "binding/KernTreeView.h"
#include "binding/xonKernTreeView.h"
#include "binding/xonTreeViewHistory.h"
#include "kern/KernObject.h"
#include "testing/base/Messages.h"
#include "testing/binding/TreeSpace.h"

using namespace kalmor;
using namespace kalmor::test;
using std::chrono::milliseconds;

namespace {

// Logs the changes the tree tells, as the text of the selected node or "-" when nothing is
// selected, so a test can check both their number and their order.
class TreeChange : public TreeSpace {
protected:
    void SetUp() override {
        TreeSpace::SetUp();
        tree->OnChange = [this](TKernTreeView& view) {
            changes.push_back(view.GetSelected() ? view.GetSelected()->Text : "-");
        };
    }
    std::vector<std::string> changes;
};

TEST_F(TreeChange, TheExplorerTreeTellsTheChangeOnceTheSelectionRested50Milliseconds) {
    EXPECT_EQ(tree->ChangeDelay, 50);
    // The loop's time moves just by Advance, which makes the limits exact to the millisecond.
    tree->SetEventLoop(&loop);
    Persons("A,B,C");
    Show();
    tree->SetSelected(Node("A"));
    loop.Advance(milliseconds(49));
    EXPECT_TRUE(changes.empty());
    // A further selection starts the delay again.
    tree->SetSelected(Node("B"));
    // 98 ms have passed since A was selected but 49 since B, so A is never told.
    loop.Advance(milliseconds(49));
    EXPECT_TRUE(changes.empty());
    loop.Advance(milliseconds(1));
    EXPECT_EQ(changes, std::vector<std::string>{"B"});
    // The timer fires once and is gone; a further 500 ms bring no second call.
    EXPECT_EQ(loop.TimerCount(), 0);
    loop.Advance(milliseconds(500));
    EXPECT_EQ(changes.size(), 1u);

    // The selected node goes: its change waits too.
    tree->SetSelected(Node("C"));
    loop.Advance(milliseconds(50));
    Unlink("C");
    Pass();
    // The selection is already empty after the pass while its change still waits, so a reader of
    // GetSelected can be ahead of OnChange.
    EXPECT_EQ(tree->GetSelected(), nullptr);
    EXPECT_TRUE(tree->ChangePending());
    loop.Advance(milliseconds(50));
    EXPECT_EQ(changes, (std::vector<std::string>{"B", "C", "-"}));

    // A change waiting when the loop is taken away is told at once; the
    // tree gone stops its timer.
    tree->SetSelected(Node("A"));
    tree->SetEventLoop(nullptr);
    EXPECT_EQ(changes.back(), "A");
    EXPECT_EQ(loop.TimerCount(), 0);
    tree->SetEventLoop(&loop);
    tree->SetSelected(Node("B"));
    EXPECT_EQ(loop.TimerCount(), 1);
    // B was still waiting and is dropped with the tree: the four changes are B, C, "-" and A.
    tree.reset();
    EXPECT_EQ(loop.TimerCount(), 0);
    loop.Advance(milliseconds(100));
    EXPECT_EQ(changes.size(), 4u);
}

TEST_F(TreeChange, APlainTreeTellsAtOnceAndQuickSelectionsMakeOneHistoryEntry) {
    TKernTreeView plain(&form, "frm.plain");
    EXPECT_EQ(plain.ChangeDelay, 0);
    Describe(plain);
    Persons("A,B,C");
    plain.SetEventLoop(&loop);
    plain.CreateWindow();
    Pass();
    int told = 0;
    plain.OnChange = [&](TKernTreeView&) { ++told; };
    plain.SetSelected(plain.Item(1));
    // With a delay of 0 the change is told inside SetSelected and no timer is made, even though a
    // loop is set.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(loop.TimerCount(), 0);

    TxonTreeViewHistory history;
    history.SetTreeView(tree.get());
    tree->SetEventLoop(&loop);
    Show();
    // The selections follow 10 ms apart, less than the delay of 50, so A and B are overtaken and C
    // alone becomes an entry.
    for (const char* name : {"A", "B", "C"}) {
        tree->SetSelected(Node(name));
        loop.Advance(milliseconds(10));
    }
    loop.Advance(milliseconds(50));
    tree->SetSelected(Node("A"));
    loop.Advance(milliseconds(50));
    ASSERT_EQ(history.Count(), 2);
    EXPECT_EQ(history.Entry(0).front(), Person("C"));
    EXPECT_EQ(history.Entry(1).front(), Person("A"));
    // Back selects C; its change, once told, makes no entry.
    history.Back();
    loop.Advance(milliseconds(50));
    EXPECT_EQ(history.Count(), 2);
    EXPECT_EQ(history.Position(), 1);
    EXPECT_EQ(tree->GetSelected(), Node("C"));
    // The history is local while the tree belongs to the fixture, so the two are parted before the
    // history goes.
    history.SetTreeView(nullptr);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

class TreeSort : public TreeSpace {
protected:
    // name: the person's first name.
    void Rename(const std::string& name, const std::string& to) { Set(Person(name), "name", Variant(to)); }
};

TEST_F(TreeSort, SiblingsKeepTheOrderOfTheSortTypeWhenMadeAndWhenTheirTextChanges) {
    Persons("c(z,Y,x),a,B(b2,b1)");
    // All levels are computed up front, so the order below closed nodes can be checked too.
    tree->NodeExpansion = TKernNodeExpansionMethod::neAll;
    Show();
    EXPECT_EQ(Shape(), "c+(z,Y,x),a,B+(b2,b1)");
    // By text, case ignored, on every level; without order again nothing
    // moves back.
    tree->SetSortType(TKernSortType::stText);
    EXPECT_EQ(Shape(), "a,B+(b1,b2),c+(x,Y,z)");
    Rename("a", "d");
    Persons("Ba,Ä", root);
    Pass();
    // The renamed a moves to the end as d, and the new nodes are placed among the old ones: Ä
    // sorts as a letter near A, ahead of B, and not behind z by its code.
    EXPECT_EQ(Shape(), "Ä,B+(b1,b2),Ba,c+(x,Y,z),d");
    tree->SetSortType(TKernSortType::stNone);
    // Rename still finds the person by the name it was created with; its node reads "d" by now.
    // Without a sort order it keeps the last place although "0" would sort first.
    Rename("a", "0");
    Pass();
    EXPECT_EQ(Shape(), "Ä,B+(b1,b2),Ba,c+(x,Y,z),0");

    // stData orders only with OnCompare (here: longest text first, equal
    // lengths in the order they came).
    tree->SetSortType(TKernSortType::stData);
    EXPECT_EQ(Shape(), "Ä,B+(b1,b2),Ba,c+(x,Y,z),0");
    // Goes back to no order first, so that setting stData below is a change of type again and
    // sorts with the new OnCompare.
    tree->SetSortType(TKernSortType::stNone);
    tree->OnCompare = [](const TKernTreeNode* a, const TKernTreeNode* b) {
        // size() counts bytes: Ä takes two in UTF-8 and ties with Ba, ahead of the one-byte texts.
        // The casts come before the subtraction, because an unsigned difference could not be
        // negative.
        return static_cast<int>(b->Text.size()) - static_cast<int>(a->Text.size());
    };
    tree->SetSortType(TKernSortType::stData);
    EXPECT_EQ(Shape(), "Ä,Ba,B+(b1,b2),c+(x,Y,z),0");
    // An edited label takes its place too.
    TKernTreeNode* zero = Node("0");
    ASSERT_TRUE(tree->StartEditing(zero));
    tree->EndEditing(zero, "lang");
    Pass();
    // "lang" is the longest text with four bytes and moves from last to first.
    EXPECT_EQ(Shape(), "lang,Ä,Ba,B+(b1,b2),c+(x,Y,z)");
    // After all the moves, position and node must still agree on every level: looking up a node's
    // index and reading that place has to give the same node.
    for (TKernTreeNode* node = tree->GetFirstNode(); node; node = node->GetNext())
        if (TKernTreeNode* parent = node->GetParent()) EXPECT_EQ(parent->Item(parent->IndexOf(node)), node);
        else EXPECT_EQ(tree->Item(tree->IndexOf(node)), node);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

class TreeDrag : public TreeSpace {
protected:
    // The default renderer is shared beyond the test, and its events capture locals of the test by
    // reference, so they must be removed before another tree uses it.
    void TearDown() override {
        TKernRenderer* renderer = DefaultNodeFollowerRenderer();
        renderer->OnDragOver = nullptr;
        renderer->OnDragDrop = nullptr;
        KernGUIHandler().DraggedObjects().Clear();
        TreeSpace::TearDown();
    }
};

TEST_F(TreeDrag, TheNodeUnderTheMouseDragsItsObjectAndTheNodeUnderThePointTakesTheDrop) {
    Persons("A,B,C");
    Show();
    TKernObjectList& dragged = KernGUIHandler().DraggedObjects();
    TKernRenderer* renderer = DefaultNodeFollowerRenderer();
    std::vector<std::string> asked;
    // Logs element, drop mode and index of each question and refuses C, which shows whether the
    // tree passes the renderer's answer on.
    renderer->OnDragOver = [&](TKernElement* element, TKernDropMode mode, bool, TKernRendererData*, int index) {
        asked.push_back(Names(element) + (mode == TKernDropMode::bdpInsert ? ":insert:" : ":?:") +
                        std::to_string(index));
        return Names(element) != "C";
    };
    std::vector<std::string> dropped;
    renderer->OnDragDrop = [&](TKernElement* element, TKernDropMode, int) {
        dropped.push_back(Names(element) + "<" + Names(&KernGUIHandler().DraggedObjects()));
    };

    // The node the button went down on is dragged, wherever the drag starts.
    EXPECT_TRUE(tree->MouseDown(Node("A")));
    // A is dragged although the start names B, since MouseDown recorded A.
    tree->StartDrag(Node("B"));
    EXPECT_EQ(Names(&dragged), "A");
    EXPECT_TRUE(tree->DragOver(Node("B")));
    EXPECT_FALSE(tree->DragOver(Node("C")));
    // Without a node there is nothing to ask about: the answer is false and the log keeps its two
    // entries.
    EXPECT_FALSE(tree->DragOver(nullptr));
    EXPECT_EQ(asked, (std::vector<std::string>{"B:insert:0", "C:insert:0"}));
    tree->DragDrop(Node("B"));
    // A drop on no node is ignored, so just the drop on B is logged.
    tree->DragDrop(nullptr);
    EXPECT_EQ(dropped, std::vector<std::string>{"B<A"});
    tree->EndDrag();
    EXPECT_EQ(dragged.GetCount(), 0);
    EXPECT_EQ(tree->DragFollower(), nullptr);

    // Without a recorded node the one under the cursor gives the drag; a
    // controller that does not drag by selection lets no drag begin.
    tree->StartDrag(Node("C"));
    EXPECT_EQ(Names(&dragged), "C");
    tree->EndDrag();
    persons->GetNodeFollowerController()->SetDragMode(TKernDragMode::bdgNone);
    // The refusal already comes at the button press, where the controller's drag mode is looked
    // up.
    EXPECT_FALSE(tree->MouseDown(Node("B")));
    EXPECT_FALSE(tree->MouseDown(nullptr));
    persons->GetNodeFollowerController()->SetDragMode(TKernDragMode::bdgSelection);

    // No drop mode, or the tree's own events: they decide.
    persons->GetNodeFollowerController()->SetDropMode(TKernDropMode::bdpNone);
    EXPECT_FALSE(tree->DragOver(Node("B")));
    persons->GetNodeFollowerController()->SetDropMode(TKernDropMode::bdpInsert);
    // The opposite of the default answers: refused on a node, allowed on empty space. This proves
    // that the tree's own event is the one that decides.
    tree->OnDragOver = [](TKernTreeNode* node) { return node == nullptr; };
    tree->OnDragDrop = [&](TKernTreeNode* node) { dropped.push_back(node ? node->Text : "-"); };
    EXPECT_FALSE(tree->DragOver(Node("B")));
    EXPECT_TRUE(tree->DragOver(nullptr));
    tree->DragDrop(Node("B"));
    tree->DragDrop(nullptr);
    EXPECT_EQ(dropped, (std::vector<std::string>{"B<A", "B", "-"}));
    // Neither the mode bdpNone nor the tree's own event reached the renderer, so no question was
    // added.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(TreeDrag, ANodeThatGoesDuringItsDragLeavesNoDragFollowerAndNoDraggedObjects) {
    Persons("A,B");
    Show();
    ASSERT_TRUE(tree->MouseDown(Node("A")));
    // No node is needed here, because A was recorded by MouseDown.
    tree->StartDrag(nullptr);
    EXPECT_EQ(KernGUIHandler().DraggedObjects().GetCount(), 1);
    Unlink("A");
    Pass();
    EXPECT_EQ(Shape(), "B+");
    // The follower was lost with its node in the pass, so the tree must not keep a pointer to it.
    EXPECT_EQ(tree->DragFollower(), nullptr);
    // EndDrag has to work without a drag follower; otherwise the list would stay filled and block
    // the next start.
    tree->EndDrag();
    EXPECT_EQ(KernGUIHandler().DraggedObjects().GetCount(), 0);
    // The next drag starts on a cleared list.
    ASSERT_TRUE(tree->MouseDown(Node("B")));
    tree->StartDrag(nullptr);
    EXPECT_EQ(Names(&KernGUIHandler().DraggedObjects()), "B");
    tree->EndDrag();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
