// The edit with buttons without a widget: the select and remove buttons on
// a reference, the cascading write through the "x" member and the buttons'
// state under the may-modify hook.
#include "binding/XonKernEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/KernControlBinding.h"
#include "binding/KernDisplayQueue.h"
#include "binding/KernHandles.h"
#include "binding/KernStringPack.h"
#include "binding/ManualToolkit.h"
#include "binding/xonKernCtrl.h"
#include "kern/KernAttributes.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "ocl/KernOcl.h"
#include "testing/kern/AttributeSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Persons with a boss shown through "chef" and written through "xChef"
// (as the program's derived links are), and a plain "pate".
const char* const kEditModel = R"(VERSION 16
( Model "Edit" "" "" "Wurzel" "<default>" "" 1
( Classes
( Class "Wurzel" "<Name>" 0 35 "<NONE>" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Person" "<Name>" 0 40 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "Name" "<Name>" "String" TRUE TRUE FALSE FALSE 40 "<Name>" "<default>" )
    ( Attribute "Chef" "<Name>" "ObjectReference" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "xChef" "<Name>" "ObjectReference" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Pate" "<Name>" "ObjectReference" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" ) )
  ( Methods ) ) )
( Associations ) )
)";

// Fixture that runs the edit's rules on a control without a window. The handle's root is anna, so
// an expression set on the controller, such as "pate", is evaluated from her. The rules hold the
// controller and follower of control, so rules must stay declared after control: members are
// destroyed in reverse order, and the rules then go first.
class EditWithButtons : public AttributeSpace {
protected:
    void SetUp() override {
        AttributeSpace::SetUp();
        TKernOcl::RegisterAsSystemEvaluator();
        Open(kEditModel, false);
        SetQueuePosterFactory(&loop);
        CreateQueueLists();
        anna = Person("Anna");
        bo = Person("Bo");
        cleo = Person("Cleo");
        handle.SetRoot(anna);
        control.Binding().SetKernHandle(&handle);
        rules.OnAfterSelect = [this] { ++afterSelects; };
    }
    // The may-modify hook is set through a free function and outlives a test body, while the
    // lambdas put there refer to locals of that body, so it is cleared first. The control lets go
    // of its handle while the queue lists still exist.
    void TearDown() override {
        SetEditMayModifyHook(nullptr);
        control.Binding().SetKernHandle(nullptr);
        FreeQueueLists();
        SetQueuePosterFactory(nullptr);
        AttributeSpace::TearDown();
    }
    TKernObject* Person(const std::string& name) {
        TKernObject* person = New("Person");
        Member<TBAString>(person, "name")->SetAsString(name);
        return person;
    }
    TKernObjectReference* Ref(TKernObject* person, const std::string& name) {
        return Member<TKernObjectReference>(person, name);
    }
    // Running the posted work can post more, hence the repetition. The limit of five rounds ends
    // the loop even if displays keep queuing each other.
    void Pass() {
        for (int round = 0; round < 5 && loop.HasPending(); ++round) loop.RunPending();
    }

    TSteppedEventLoop loop;
    int form = 0;
    TKernExpressionHandle handle;
    TKernSingleControl<TKernStringFollowerController> control{&form, "frm.edtChef"};
    TXonKernEdit rules{control.Controller(), control.Follower()};
    TKernObject *anna = nullptr, *bo = nullptr, *cleo = nullptr;
    int afterSelects = 0;
};

// Select hands the current object to OnSelectObject by reference and takes back what the handler
// leaves there. The reference is written, and OnAfterSelect called, when the answer is an object
// other than the current one; a null answer means that nothing was chosen and does not clear the
// reference.
TEST_F(EditWithButtons, SelectWritesOnlyADifferentObjectAndRemoveClearsTheReference) {
    control.Controller().SetExpression("pate");
    Ref(anna, "pate")->SetKernObject(bo);
    std::vector<std::string> offered;
    TKernObject* answer = bo;
    int clicks = 0;
    rules.OnButtonClick = [&] { ++clicks; };
    rules.OnSelectObject = [&](TKernObject*& object) {
        offered.push_back(object ? object->EvaluateExpressionAsString("name", 1) : "<none>");
        object = answer;
    };
    // The same object: nothing written, no after-select.
    Ref(anna, "pate")->SetKernObject(bo);
    rules.ButtonAction(TXonKernEditButton::Select);
    EXPECT_EQ(afterSelects, 0);
    answer = nullptr;
    rules.ButtonAction(TXonKernEditButton::Select);
    EXPECT_EQ(Ref(anna, "pate")->GetKernObject(), bo) << "no object chosen";
    EXPECT_EQ(afterSelects, 0);
    answer = cleo;
    rules.ButtonAction(TXonKernEditButton::Select);
    EXPECT_EQ(Ref(anna, "pate")->GetKernObject(), cleo);
    EXPECT_EQ(afterSelects, 1);
    // The third offer is still Bo because the first two presses wrote nothing. OnButtonClick, in
    // contrast, counts all three presses, whether or not a write followed.
    EXPECT_EQ(offered, (std::vector<std::string>{"Bo", "Bo", "Bo"}));
    EXPECT_EQ(clicks, 3);

    rules.ButtonAction(TXonKernEditButton::Remove);
    EXPECT_EQ(Ref(anna, "pate")->GetKernObject(), nullptr);
    EXPECT_EQ(afterSelects, 1) << "clearing is no selection";
    int removes = 0;
    Ref(anna, "pate")->SetKernObject(bo);
    rules.OnRemoveButtonClick = [&] { ++removes; };
    rules.ButtonAction(TXonKernEditButton::Remove);
    EXPECT_EQ(removes, 1);
    EXPECT_EQ(Ref(anna, "pate")->GetKernObject(), bo) << "the handler replaces the clearing";

    // A disabled edit ignores the press before any handler runs, so the count stays at 1.
    rules.Enabled = false;
    rules.ButtonAction(TXonKernEditButton::Remove);
    EXPECT_EQ(removes, 1);
}

// With CascadingLink the edit reads one member and writes another: "chef" is turned into "xchef",
// which reaches the member declared as "xChef". In this model both are plain attributes and
// nothing derives one from the other, so after the write xChef is Cleo while chef, and with it
// GetLinkObject, still answers Bo.
TEST_F(EditWithButtons, ACascadingLinkWritesTheXMemberAndReadsThePlainOne) {
    control.Controller().SetExpression("chef");
    rules.CascadingLink = true;
    Ref(anna, "chef")->SetKernObject(bo);
    EXPECT_EQ(rules.WriteExpression(), "xchef");
    EXPECT_EQ(rules.GetLinkObject(), bo);
    std::vector<TKernObject*> offered;
    rules.OnSelectObject = [&](TKernObject*& object) {
        offered.push_back(object);
        object = cleo;
    };
    rules.ButtonAction(TXonKernEditButton::Select);
    EXPECT_EQ(offered, std::vector<TKernObject*>{bo});
    EXPECT_EQ(Ref(anna, "xChef")->GetKernObject(), cleo);
    EXPECT_EQ(Ref(anna, "chef")->GetKernObject(), bo);
    EXPECT_EQ(rules.GetLinkObject(), bo);

    std::vector<std::string> asked;
    // The hook records which expression is asked about. A question about "chef" would check the
    // right on the member that is read, not on the one Select writes.
    SetEditMayModifyHook([&](TKernElement*, const std::string& expression) {
        asked.push_back(expression);
        return true;
    });
    rules.RendererControlsButton = true;
    EXPECT_TRUE(rules.ButtonEnabled());
    EXPECT_EQ(asked, std::vector<std::string>{"xchef"}) << "the right on the written member";
}

TEST_F(EditWithButtons, WithRendererControlsButtonTheWriteRightEnablesBothButtons) {
    control.Controller().SetExpression("pate");
    Ref(anna, "pate")->SetKernObject(bo);
    bool mayWrite = false;
    std::vector<std::string> asked;
    // The hook logs an object by its name and anything else as "member", which tells apart the two
    // ways of asking: object plus expression, or the member itself with an empty expression.
    SetEditMayModifyHook([&](TKernElement* element, const std::string& expression) {
        auto* object = dynamic_cast<TKernObject*>(element);
        asked.push_back((object ? object->EvaluateExpressionAsString("name", 1) : "member") + "." + expression);
        return mayWrite;
    });
    EXPECT_TRUE(rules.ButtonEnabled()) << "without the flag only Enabled counts";
    rules.RendererControlsButton = true;
    EXPECT_FALSE(rules.ButtonEnabled());
    // This handler would choose Cleo, so Bo in the check below proves that Select was stopped by
    // the write right and not by an empty answer.
    rules.OnSelectObject = [&](TKernObject*& object) { object = cleo; };
    rules.ButtonAction(TXonKernEditButton::Select);
    rules.ButtonAction(TXonKernEditButton::Remove);
    EXPECT_EQ(Ref(anna, "pate")->GetKernObject(), bo) << "neither button acts";
    mayWrite = true;
    EXPECT_TRUE(rules.ButtonEnabled());
    EXPECT_EQ(asked.back(), "Anna.pate");

    // A member value without expression asks about the member itself; any
    // other value disables the buttons.
    TKernExpressionHandle onMember;
    onMember.SetRoot(anna);
    // Now the handle itself evaluates to the reference member, and the controller's expression is
    // empty. There is no object to name a member on, so the hook gets the member and "".
    onMember.SetExpression("pate");
    control.Binding().SetKernHandle(&onMember);
    control.Controller().SetExpression("");
    EXPECT_TRUE(rules.ButtonEnabled());
    EXPECT_EQ(asked.back(), "member.");
    onMember.SetExpression("name");
    EXPECT_FALSE(dynamic_cast<TKernObject*>(control.Follower().Value()));
    // The value is now a string member and no object. The buttons are off although mayWrite is
    // still true, so the hook's consent alone is not enough.
    control.Controller().SetExpression("name");
    EXPECT_FALSE(rules.ButtonEnabled());
    // Designing outranks the check that just failed: the same value now answers true.
    rules.Designing = true;
    EXPECT_TRUE(rules.ButtonEnabled());
    // onMember is a local and is destroyed before the fixture's control, so the control goes back
    // to the fixture's handle here.
    control.Binding().SetKernHandle(&handle);
}

}  // namespace
