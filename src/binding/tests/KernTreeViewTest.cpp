#include "binding/KernTreeView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Text.h"
#include "binding/ToolkitServices.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kerncore/KernExceptions.h"
#include "testing/base/Messages.h"
#include "testing/binding/TreeSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

class TreeView : public TreeSpace {};

class TCountingSound : public ISound {
public:
    void Beep() override { ++beeps; }
    int beeps = 0;
};

TEST_F(TreeView, AnElementWithoutDescriptionGetsNoNodeAndTheButtonFollowsTheListParts) {
    Persons("A(A1),B");
    Assign(root, NewProjekt("Umbau"), 1.0);
    TKernGenericListPart* projects = tree->KernProperties().Parts().Add();
    projects->SetElementExpression("projekte");
    projects->SetInterpretAsList(true);
    Show();
    // No description "Projekt" and no default: no node. A leaf shows its
    // button as well, since the list has a part; nothing is computed yet.
    EXPECT_EQ(Shape(), "A+,B+");
    EXPECT_EQ(childEvaluations, 0);

    // A description without list part: no button.
    TKernNodeDescription* project = tree->KernProperties().NodeDescriptions().Add("projekt");
    project->TextController().SetExpression("titel");
    Pass();
    EXPECT_EQ(Shape(), "A+,B+,Umbau");

    // Expanding computes the children; an empty list clears the button.
    EXPECT_TRUE(tree->SetExpanded(Node("A"), true));
    EXPECT_FALSE(tree->SetExpanded(Node("B"), true));
    EXPECT_EQ(Shape(), "A-(A1+),B,Umbau");
    EXPECT_EQ(childEvaluations, 2);
    EXPECT_FALSE(tree->SetExpanded(Node("Umbau"), true));

    // Without description the default one gives the node.
    tree->KernProperties().NodeDescriptions().Delete(1);
    Pass();
    EXPECT_EQ(Shape(), "A-(A1+),B");
    TKernNodeDescription* other = tree->KernProperties().NodeDescriptions().Add("Sonstiges");
    other->TextController().SetExpression("titel");
    tree->KernProperties().SetDefaultNodeDescriptionName("SONSTIGES");
    Pass();
    EXPECT_EQ(tree->KernProperties().GetDefaultNodeDescriptionName(), "Sonstiges");
    EXPECT_EQ(Shape(), "A-(A1+),B,Umbau");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(TreeView, DescriptionNamesAreUniqueAndTheDefaultLeavesWithItsDescription) {
    TKernNodeDescriptions& descriptions = tree->KernProperties().NodeDescriptions();
    TKernNodeDescription* folder = descriptions.Add("Ordner");
    EXPECT_EQ(MessageOf([&] { folder->SetName("person"); }), "'person' is not a valid name");
    folder->SetName("ORDNER");
    EXPECT_EQ(folder->GetName(), "ORDNER");
    EXPECT_EQ(MessageOf([&] { tree->KernProperties().SetDefaultNodeDescriptionName("Projekt"); }),
              "TKernTreeFollowerController.DefaultNodeControllerName: 'Projekt' is not a valid name");
    tree->KernProperties().SetDefaultNodeDescriptionName("ordner");
    // The default is the description itself: its new name is the default's.
    folder->SetName("Mappe");
    EXPECT_EQ(tree->KernProperties().GetDefaultNodeDescriptionName(), "Mappe");
    descriptions.Delete(1);
    EXPECT_EQ(tree->KernProperties().GetDefaultNodeDescriptionName(), "");
    EXPECT_EQ(tree->KernProperties().GetFollowerControllerByName("Projekt"), nullptr);
    tree->KernProperties().SetDefaultNodeDescriptionName("");
}

TEST_F(TreeView, ANewDescriptionReachesEveryLevel) {
    // Below the top level the description is picked by the person's name.
    persons->ListController().Parts().Item(0)->SetControllerExpression("name");
    Persons("A(A1,A2)");
    Show();
    // No child has a description: nothing to open.
    EXPECT_FALSE(tree->SetExpanded(Node("A"), true));
    EXPECT_EQ(Shape(), "A");
    TKernNodeDescription* a2 = tree->KernProperties().NodeDescriptions().Add("A2");
    a2->TextController().SetExpression("name");
    Pass();
    EXPECT_EQ(Shape(), "A+(A2)");
    tree->KernProperties().SetDefaultNodeDescriptionName("A2");
    Pass();
    EXPECT_EQ(Shape(), "A+(A1,A2)");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(TreeView, AnObjectThatContainsItselfIsShownUnderItselfWithoutButton) {
    SetManager(root, root);
    Persons("A");
    TopLevelSelf();
    Show();
    ASSERT_TRUE(tree->SetExpanded(Node("Wurzel"), true));
    EXPECT_EQ(Shape(), "Wurzel-(Wurzel,A+)");
    TKernTreeNode* again = tree->Item(0)->Item(0);
    EXPECT_TRUE(tree->IsLimited(again));
    EXPECT_FALSE(tree->SetExpanded(again, true));
    EXPECT_EQ(Shape(), "Wurzel-(Wurzel,A+)");
    SetManager(root, nullptr);
}

TEST_F(TreeView, MaxLevelsKeepsNodesOnTheLevelsUpToItAndRaisingItMakesThemExpandableAgain) {
    Persons("A(A1(A11(A111))),B");
    tree->SetMaxLevels(2);
    Show();
    ExpandAll();
    // Levels 0 to 2; level 2 without button.
    EXPECT_EQ(Shape(), "A-(A1-(A11)),B");
    EXPECT_FALSE(tree->SetExpanded(Node("A11"), true));
    tree->SetMaxLevels(-7);
    EXPECT_EQ(tree->GetMaxLevels(), -1);
    EXPECT_EQ(Shape(), "A-(A1-(A11+)),B");
    ExpandAll();
    EXPECT_EQ(Shape(), "A-(A1-(A11-(A111))),B");
    // Lowered again: the deeper nodes go.
    tree->SetMaxLevels(1);
    EXPECT_EQ(Shape(), "A-(A1),B");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(TreeView, AHiddenNodeShowsWithItsFirstChildAndGoesWithItsLast) {
    // Names beginning with "G" are groups: shown only with children, also
    // nested.
    TKernNodeDescription* groups = tree->KernProperties().NodeDescriptions().Add("Gruppe");
    groups->SetHideNodeWithNoChildren(true);
    groups->TextController().SetExpression("name");
    groups->ListController().Parts().Add()->SetElementExpression("children");
    groups->ListController().Parts().Item(0)->SetInterpretAsList(true);
    for (TKernGenericListPart* part : {tree->KernProperties().Parts().Item(0), persons->ListController().Parts().Item(0),
                                       groups->ListController().Parts().Item(0)})
        part->SetOnGetFollowerController([&](TKernElement* element, const TKernGenericListPart::TGetControllerByName&,
                                             TKernFollowerController*& controller) {
            controller = Names(element)[0] == 'G' ? groups->GetNodeFollowerController()
                                                  : persons->GetNodeFollowerController();
        });
    tree->NodeExpansion = TKernNodeExpansionMethod::neAll;
    Persons("A,G1(G2)");
    Show();
    EXPECT_EQ(Shape(), "A");

    Persons("P1", Person("G1"));
    Pass();
    EXPECT_EQ(Shape(), "A,G1+(P1)");
    Persons("P2", Person("G2"));
    Pass();
    EXPECT_EQ(Shape(), "A,G1+(G2+(P2),P1)");
    Unlink("P1");
    Pass();
    EXPECT_EQ(Shape(), "A,G1+(G2+(P2))");
    // The last child goes, and with it both groups.
    SetManager(Person("P2"), Person("A"));
    Pass();
    EXPECT_EQ(Shape(), "A+(P2)");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(TreeView, NodeTextsAreCutTo259Characters) {
    Persons("A");
    TKernAsStringRenderer longText;
    longText.OnGetAsString = [](TKernDirectElement*, int32_t, const std::string&) {
        std::string text;
        for (int i = 0; i < 300; ++i) text += "ä";
        return text;
    };
    persons->TextController().SetRenderer(&longText);
    Show();
    ASSERT_EQ(tree->Count(), 1);
    EXPECT_EQ(text::Length(tree->Item(0)->Text), 259u);
    persons->TextController().SetRenderer(nullptr);
    Pass();
    EXPECT_EQ(tree->Item(0)->Text, "A");
}

TEST_F(TreeView, SelectInsertedSelectsWhatTheObjectSpaceInsertedButNotWhatExpandingMade) {
    Persons("A(A1,A2),B");
    tree->SelectInserted = true;
    std::vector<std::string> changes;
    tree->OnChange = [&](TKernTreeView& view) { changes.push_back(view.GetSelected() ? view.GetSelected()->Text : "-"); };
    Show();
    // The first filling: each top-level node in turn.
    EXPECT_EQ(changes, (std::vector<std::string>{"A", "B"}));
    tree->SetExpanded(Node("A"), true);
    EXPECT_EQ(Shape(), "A-(A1+,A2+),B+");
    EXPECT_EQ(changes.size(), 2u);
    Persons("A3", Person("A"));
    Pass();
    EXPECT_EQ(changes.back(), "A3");
    EXPECT_EQ(tree->GetSelectedElement(), Person("A3"));
    tree->SelectInserted = false;
    NewPerson("A4", Person("A"));
    Pass();
    EXPECT_EQ(changes.back(), "A3");
    // The selected node's element goes: the node that held it is selected.
    Unlink("A3");
    Pass();
    EXPECT_EQ(changes.back(), "A");
    EXPECT_EQ(tree->GetSelectedElement(), Person("A"));
}

TEST_F(TreeView, AutoExpandLevelsExpandsTheLevelsUpToItAndMinusOneLeavesThem) {
    Persons("A(A1(A11(A111)),A2),B(B1)");
    Show();
    ExpandAll();
    EXPECT_EQ(Shape(), "A-(A1-(A11-(A111)),A2),B-(B1)");
    tree->SetAutoExpandLevels(1);
    EXPECT_EQ(Shape(), "A-(A1-(A11+(A111)),A2),B-(B1)");
    tree->SetAutoExpandLevels(-1);
    EXPECT_EQ(Shape(), "A-(A1-(A11+(A111)),A2),B-(B1)");

    // Set before the window: the nodes open as they are made.
    tree->DestroyWindow();
    EXPECT_EQ(tree->NodeCount(), 0);
    tree->SetAutoExpandLevels(1);
    tree->CreateWindow();
    Pass();
    EXPECT_EQ(Shape(), "A-(A1-(A11+),A2),B-(B1)");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// When the children lists are computed, by expansion method: the
// evaluations of children lists and the buttons after the window opened
// and after A was expanded.
TEST_F(TreeView, TheExpansionMethodDecidesWhenChildrenAreComputed) {
    struct Case {
        TKernNodeExpansionMethod method;
        int shownEvaluations;
        std::string shown;
        std::string expanded;
    };
    const std::vector<Case> cases = {
        {TKernNodeExpansionMethod::neDemand, 0, "A+,B+", "A-(A1+,A2+),B+"},
        {TKernNodeExpansionMethod::neVisible, 2, "A+(A1+,A2+),B", "A-(A1+(A11+),A2),B"},
        {TKernNodeExpansionMethod::neAll, 5, "A+(A1+(A11),A2),B", "A-(A1+(A11),A2),B"},
    };
    Persons("A(A1(A11),A2),B");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.method));
        tree->DestroyWindow();
        tree->NodeExpansion = c.method;
        childEvaluations = 0;
        Show();
        EXPECT_EQ(childEvaluations, c.shownEvaluations);
        EXPECT_EQ(Shape(), c.shown);
        tree->SetExpanded(Node("A"), true);
        EXPECT_EQ(Shape(), c.expanded);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A node follower computed anew while its node is open discards its
// children list and with it the child followers: their nodes go with them,
// and the node opens again on fresh ones.
TEST_F(TreeView, NodesLeaveWithTheFollowersTheyShow) {
    Persons("A(A1(A11),A2),B");
    Show();
    ExpandAll();
    EXPECT_EQ(Shape(), "A-(A1-(A11),A2),B");
    persons->GetNodeFollowerController()->Changed();
    Pass();
    EXPECT_EQ(Shape(), "A-(A1+,A2+),B+");
    for (TKernTreeNode* node = tree->GetFirstNode(); node; node = node->GetNext()) {
        ASSERT_NE(node->Follower, nullptr);
        EXPECT_EQ(TKernTreeView::NodeOf(node->Follower), node);
        EXPECT_EQ(Names(node->Follower->Value()), node->Text);
    }
    // Closing the window clears the nodes; the followers go after them.
    tree->DestroyWindow();
    EXPECT_EQ(tree->NodeCount(), 0);
    // A freed handle is forgotten, and its nodes go.
    Show();
    EXPECT_EQ(tree->Count(), 2);
    handle.reset();
    Pass();
    EXPECT_EQ(tree->GetKernHandle(), nullptr);
    EXPECT_EQ(tree->Count(), 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(TreeView, LabelsAreEditedBackIntoTheObjectSpace) {
    Persons("A,B");
    TCountingSound sound;
    tree->SetSound(&sound);
    TKernAsStringRenderer noDigits;
    noDigits.OnValidateCharacter = [](TKernDirectElement*, const std::string& value, int32_t, const std::string&) {
        return value.empty() || value[0] < '0' || value[0] > '9';
    };
    persons->TextController().SetRenderer(&noDigits);
    Show();
    TKernTreeNode* a = Node("A");
    ASSERT_TRUE(tree->StartEditing(a));
    EXPECT_TRUE(tree->EditCharacter(U'x'));
    EXPECT_FALSE(tree->EditCharacter(U'7'));
    EXPECT_TRUE(tree->EditCharacter(U' '));
    EXPECT_EQ(sound.beeps, 1);
    tree->EndEditing(a, "Anna");
    EXPECT_EQ(Name(Person("A")), "Anna");
    Pass();
    EXPECT_EQ(Node("Anna"), a);

    // Cancelled: nothing is written; an OnEditing refusal: no editing.
    ASSERT_TRUE(tree->StartEditing(Node("B")));
    tree->CancelEditing();
    EXPECT_EQ(tree->EditingFollower(), nullptr);
    EXPECT_EQ(Name(Person("B")), "B");
    tree->OnEditing = [](TKernTreeNode*) { return false; };
    EXPECT_FALSE(tree->StartEditing(Node("B")));
    // A text that may not be modified cannot be edited.
    tree->OnEditing = nullptr;
    noDigits.OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };
    EXPECT_FALSE(tree->StartEditing(Node("B")));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The first level of a tree over 10'000 folders, each with a subfolder:
// one evaluation of the top level, one text per folder, no children list.
TEST_F(TreeView, TheFirstLevelOfTenThousandFoldersComputesNoChildrenLists) {
    for (int i = 0; i < 10000; ++i) NewPerson("Sub", NewPerson("Ordner " + std::to_string(i), root));
    int texts = 0;
    TKernAsStringRenderer counted;
    counted.OnGetAsString = [&](TKernDirectElement* element, int32_t, const std::string&) {
        ++texts;
        return element ? static_cast<TKernObject*>(element)->EvaluateExpressionAsString("name", 1) : std::string();
    };
    persons->TextController().SetRenderer(&counted);
    const auto start = std::chrono::steady_clock::now();
    Show();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("first level of 10000 folders: %.1f ms\n", ms);
    EXPECT_EQ(tree->Count(), 10000);
    EXPECT_EQ(tree->NodeCount(), 10000);
    EXPECT_EQ(childEvaluations, 0);
    EXPECT_EQ(texts, 10000);
    EXPECT_EQ(tree->Item(9999)->Text, "Ordner 9999");
    EXPECT_TRUE(tree->Item(9999)->ShowsButton());
    tree->SetExpanded(tree->Item(42), true);
    EXPECT_EQ(childEvaluations, 1);
    EXPECT_EQ(Shape(tree->Item(42)), "Ordner 42-(Sub+)");
}

}  // namespace
