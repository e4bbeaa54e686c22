// The rules of the single-value controls and the list box without a
// widget: the image layout, the list box's selection and drag decision,
// the caption controller and the apply policy of a control binding.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding/KernCaptionController.h"
#include "binding/KernControlBinding.h"
#include "binding/KernHandles.h"
#include "binding/KernImageLayout.h"
#include "binding/KernListBoxRules.h"
#include "binding/KernListPacks.h"
#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "testing/binding/PictureSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

using Mode = TKernStretchMode;

// Gives left, top, right and bottom as one text, so that the tables can state a rectangle as
// "0,25,100,75".
std::string Text(const TKernRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

// The area is 100 by 100. For a 200 by 100 image the smaller ratio, 100/200, gives 0.5 and thus
// 100 by 50; centred, its top is (100 - 50) / 2 = 25. An image of 30 by 60 is enlarged by 100/60.
// With a width of 0 there is no ratio, so size and scale stay as they are. Centring 41 in 100
// leaves 29.5, which is cut to 29.
TEST(KernImageLayout, EachStretchModeGivesItsRectangle) {
    struct Case {
        Mode mode;
        bool center;
        int width, height;
        const char* rect;
        double scale;
    };
    const std::vector<Case> cases = {
        {Mode::bsmNoStretch, false, 200, 100, "0,0,200,100", 1.0},
        {Mode::bsmStretchProportional, false, 200, 100, "0,0,100,50", 0.5},
        {Mode::bsmStretchProportional, true, 200, 100, "0,25,100,75", 0.5},
        {Mode::bsmStretchProportional, false, 30, 60, "0,0,50,100", 100.0 / 60},
        {Mode::bsmStretchProportional, false, 0, 60, "0,0,0,60", 1.0},
        {Mode::bsmStretchToFit, false, 200, 100, "0,0,100,100", 1.0},
        {Mode::bsmNoStretch, true, 41, 20, "29,40,70,60", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rect));
        TKernImageLayout layout;
        layout.StretchMode = c.mode;
        layout.Center = c.center;
        EXPECT_EQ(Text(layout.DrawRect(c.width, c.height, 100, 100)), c.rect);
        // Read after DrawRect, because the proportional mode works out its factor there.
        EXPECT_DOUBLE_EQ(layout.ScaleFactor(), c.scale);
    }
}

// SetScale tells whether it changed anything: 0 is refused and 100 is already the current scale,
// so both leave the mode alone.
TEST(KernImageLayout, AScaleOtherThanTheCurrentOneSwitchesToStretchToScale) {
    TKernImageLayout layout;
    EXPECT_EQ(layout.GetScale(), 100);
    EXPECT_FALSE(layout.SetScale(0));
    EXPECT_FALSE(layout.SetScale(100));
    EXPECT_EQ(layout.StretchMode, Mode::bsmNoStretch);
    EXPECT_TRUE(layout.SetScale(150));
    EXPECT_EQ(layout.StretchMode, Mode::bsmStretchToScale);
    EXPECT_DOUBLE_EQ(layout.ScaleFactor(), 1.5);
    // The factor 1.5 turns 40 by 21 into 60 by 31.5, and the height is rounded to 32.
    EXPECT_EQ(Text(layout.DrawRect(40, 21, 100, 100)), "0,0,60,32");
    // The proportional mode computes its own factor, which Scale then reads.
    layout.StretchMode = Mode::bsmStretchProportional;
    // The call is needed for its side effect: it computes the factor 0.5, which GetScale then
    // reports as 50.
    layout.DrawRect(200, 100, 100, 100);
    EXPECT_EQ(layout.GetScale(), 50);
}

TEST(KernListBoxRules, TheDragOfTheBoxOntoItselfIsRefusedWithoutInternalDrag) {
    using Drop = TKernDropMode;
    struct Case {
        bool formHandles;
        Drop mode;
        bool fromItself, internalDrag, controllerDecides;
    };
    // The controller decides unless the form handles the drag, the drop mode is bdpNone, or the
    // box is dragged onto itself without internal drag. The second row differs from the first just
    // in internalDrag, and the answer turns.
    const std::vector<Case> cases = {
        {false, Drop::bdpAppend, true, false, false}, {false, Drop::bdpAppend, true, true, true},
        {false, Drop::bdpAppend, false, false, true}, {false, Drop::bdpNone, false, true, false},
        {true, Drop::bdpAppend, false, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KernListBoxControllerDecidesDrag(c.formHandles, c.mode, c.fromItself, c.internalDrag),
                  c.controllerDecides);
    // An empty text does not take the 17 passed in but gets 15; a row with text takes the 17.
    EXPECT_EQ(KernListBoxRowHeight("", 17, -13), 15);
    EXPECT_EQ(KernListBoxRowHeight("Zeile", 17, -13), 17);
}

class ControlRules : public PictureSpace {
protected:
    // Creates the named objects below a common parent, in the given order; the list test reaches
    // them through "teile".
    TKernObject* Parent(const std::vector<std::string>& names) {
        TKernObject* parent = NewKarte("Ordner");
        for (const std::string& name : names) NewKarte(name, parent);
        return parent;
    }
    TBAString* Name(TKernObject* karte) { return Member<TBAString>(karte, "name"); }
    int form = 0;
};

TEST_F(ControlRules, OnlyAMultiSelectListSelectsRangesAndTogglesRows) {
    TKernObject* parent = Parent({"a", "b", "c", "d", "e"});
    // Row controller, list controller and handle are declared before the follower that uses them,
    // so the follower is destroyed first.
    TKernStringFollowerController row(nullptr, "frm.lst.row");
    row.SetExpression("name");
    TKernCursorElementAsFollowerListController list(nullptr, "frm.lst", &row);
    TKernListHandle handle;
    handle.SetRoot(parent);
    handle.SetExpression("teile");
    TKernFollower follower(&form, &list);
    follower.SetElement(handle.GetCursor());
    Pass();
    // Taken after the pass, which has filled the list with one subfollower for each of the five
    // objects.
    TKernFollowerList& rows = TKernAsFollowerListController::ListData(&follower);
    auto selected = [&] {
        std::string text;
        // Joins the selected indexes without a separator, which stays unambiguous with fewer than
        // ten rows.
        for (int i = 0; i < rows.GetSubFollowerCount(); ++i)
            if (rows.GetSelected(i)) text += std::to_string(i);
        return text;
    };
    struct Step {
        int index;
        bool shift, ctrl;
        const char* single;  // MultiSelect off
        const char* multi;
    };
    // With multiple selection, the plain click on 1 sets the start of ranges: shift on 3 gives 1
    // to 3, and shift on 0 gives 0 to 1, still measured from row 1. Ctrl on 4 adds that row, ctrl
    // on 1 removes it again. Without it, each click selects its row alone. Index -1 changes
    // nothing in either mode.
    const std::vector<Step> steps = {
        {1, false, false, "1", "1"}, {3, true, false, "3", "123"}, {0, true, false, "0", "01"},
        {4, false, true, "4", "014"}, {1, false, true, "1", "04"}, {-1, false, false, "1", "04"},
    };
    for (bool multiSelect : {false, true}) {
        // Both rounds use the same list, so the selection left by the first must be cleared.
        rows.SelectAll(false);
        for (const Step& s : steps) {
            SCOPED_TRACE(std::to_string(s.index) + (multiSelect ? " multi" : " single"));
            KernListBoxSelect(rows, s.index, s.shift, s.ctrl, multiSelect);
            EXPECT_EQ(selected(), multiSelect ? s.multi : s.single);
        }
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ControlRules, AnAssignedMaximumLengthAnswersAlsoOnTheDefaultPath) {
    TKernObject* karte = NewKarte("Karte");
    struct Case {
        int answered;  // 0: no event
        int shown;
    };
    // Without the event the default length 40 is shown. An assigned event's answer is taken as it
    // is, even -1.
    for (const Case& c : std::vector<Case>{{0, 40}, {-1, -1}, {7, 7}}) {
        SCOPED_TRACE(c.answered);
        // Declared before the control whose controller keeps a pointer to it.
        TKernAsStringRenderer renderer;
        if (c.answered)
            renderer.OnGetMaxStringLength = [&](TKernDirectElement* element, int32_t, const std::string&) {
                // The event must get the object itself, not a value found through the expression.
                EXPECT_EQ(element, karte);
                return c.answered;
            };
        TKernSingleControl<TKernStringFollowerController> edit(&form, "frm.edt");
        edit.Controller().SetExpression("name");
        edit.Controller().SetRenderer(&renderer);
        edit.Binding().SetElement(karte);
        Pass();
        EXPECT_EQ(TKernStringFollowerController::Data(&edit.Follower()).MaxStringLength, c.shown);
        EXPECT_TRUE(edit.Binding().MayModify());
    }
}

// A control's caption that records each write.
class RecordingTarget : public ICaptionTarget {
public:
    std::string GetCaptionText() override { return text; }
    // Counts each call, even one with an unchanged text, so that needless writes show up.
    void SetCaptionText(const std::string& value) override {
        text = value;
        ++writes;
    }
    std::string text;
    int writes = 0;
};

TEST_F(ControlRules, TheCaptionControllerWritesOnlyAnotherCaptionAndCopiesItToANewTrackControl) {
    TKernObject* karte = NewKarte("Offerte 12");
    TKernCaptionController caption(&form, "ccTitel");
    caption.KernProperties().SetExpression("name");
    RecordingTarget window, button;
    caption.SetTrackControl(&window);
    caption.Binding().SetElement(karte);
    Pass();
    EXPECT_EQ(window.text, "Offerte 12");
    EXPECT_EQ(window.writes, 2);  // the empty caption when tracked, then the name

    // The same text again: nothing is written.
    Name(karte)->SetAsString("offerte 12");
    Name(karte)->SetAsString("Offerte 12");
    // Forces another look at the caption: the name went to another text and back before the pass,
    // so the new text equals the one already written.
    caption.Binding().Follower().MarkOutOfDate();
    Pass();
    EXPECT_EQ(window.writes, 2);
    // The control's text was changed elsewhere: the caption is written again.
    window.text = "anders";
    // The text was set directly on the target and not through SetCaptionText, so the counter still
    // stands at 2. The pass must compare with the control's present text, not with the last one it
    // wrote.
    caption.Binding().Follower().MarkOutOfDate();
    Pass();
    EXPECT_EQ(window.text, "Offerte 12");
    EXPECT_EQ(window.writes, 3);

    caption.SetTrackControl(&button);
    // The new control gets the current caption at once, without a pass.
    EXPECT_EQ(button.text, "Offerte 12");
    Name(karte)->SetAsString("Offerte 13");
    Pass();
    EXPECT_EQ(button.text, "Offerte 13");
    // The former control keeps its last text and no longer follows the name.
    EXPECT_EQ(window.text, "Offerte 12");

    TKernCaptionController designed(&form, "ccEntwurf");
    designed.Designing = true;
    // While designing, the text is the component's name as long as there is no expression; after
    // that it is the expression itself and not its result.
    EXPECT_EQ(KernCaptionText(true, designed.KernProperties(), "ccEntwurf", &designed.Binding().Follower()),
              "ccEntwurf");
    designed.KernProperties().SetExpression("name");
    EXPECT_EQ(KernCaptionText(true, designed.KernProperties(), "ccEntwurf", &designed.Binding().Follower()), "name");
    EXPECT_TRUE(errors.empty());
}

TEST_F(ControlRules, ABindingFollowsItsHandleAppliesByPolicyAndForgetsADestroyedHandle) {
    struct Case {
        TKernApplyPolicy policy;
        bool appliedOnExit, writtenOnDestruction;
    };
    const std::vector<Case> cases = {
        {TKernApplyPolicy::bapExit, true, true},
        {TKernApplyPolicy::bapChange, true, true},  // written at once
        {TKernApplyPolicy::bapDemand, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.policy));
        TKernObject* karte = NewKarte("alt");
        // Created outside the inner block, so the handle outlives the control bound to it.
        auto handle = std::make_unique<TKernExpressionHandle>();
        handle->SetRoot(karte);
        handle->SetExpression("self");
        {
            TKernSingleControl<TKernStringFollowerController> edit(&form, "frm.edt");
            edit.Controller().SetExpression("name");
            edit.Controller().ApplyPolicy = c.policy;
            edit.Binding().SetKernHandle(handle.get());
            Pass();
            EXPECT_EQ(edit.Controller().GetCurrentAsString(&edit.Follower()), "alt");
            // With bapChange the value is written here; with bapExit it waits for Exited, and with
            // bapDemand neither of the two writes it.
            edit.Controller().MayHaveChanged("neu", &edit.Follower());
            edit.Binding().Exited();
            EXPECT_EQ(Name(karte)->GetAsString(), c.appliedOnExit ? "neu" : "alt");
            Pass();
            edit.Controller().MayHaveChanged("zuletzt", &edit.Follower());
            // The last chance to write a pending change: bapExit saves "zuletzt" although the
            // control was not left again, and bapDemand drops it.
            edit.Binding().Destroying();
        }
        EXPECT_EQ(Name(karte)->GetAsString(), c.writtenOnDestruction ? "zuletzt" : "alt");
    }
    TKernSingleControl<TKernStringFollowerController> edit(&form, "frm.edt");
    auto handle = std::make_unique<TKernExpressionHandle>();
    edit.Binding().SetKernHandle(handle.get());
    // The handle goes first this time. The binding must then report no handle and no element
    // instead of keeping a dangling pointer.
    handle.reset();
    EXPECT_EQ(edit.Binding().GetKernHandle(), nullptr);
    EXPECT_EQ(edit.Follower().GetElement(), nullptr);
}

}  // namespace
