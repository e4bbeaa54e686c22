/*
 * Drives a check box controller and its follower against real objects, without a widget. A pass
 * brings the attribute's value into the follower as one of three states; a choice by the user goes
 * back through MayHaveChanged, which marks the follower dirty, and Apply, which writes it. Grayed
 * stands for null in both directions. The last test replaces reading, writing and validation with
 * a renderer's events.
 */
#include "binding/KernCheckBoxPack.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "kern/KernValueSet.h"
#include "testing/base/Messages.h"
#include "testing/binding/PictureSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

using State = TKernFollowerState;
using Box = TCheckBoxState;

class CheckBoxPack : public PictureSpace {
protected:
    // The controller is declared before the follower, which is constructed with its address; it
    // therefore exists first and is destroyed last.
    struct CheckBox {
        TKernCheckBoxStateFollowerController controller{nullptr, "frm.chk"};
        TKernFollower follower;
        CheckBox(const void* form, TKernElement* element, const std::string& expression) : follower(form, &controller) {
            controller.SetExpression(expression);
            follower.SetElement(element);
        }
        TKernCheckBoxRendererData& Data() { return TKernCheckBoxStateFollowerController::Data(&follower); }
    };
    TBABoolean* Aktiv(TKernObject* karte) { return Member<TBABoolean>(karte, "aktiv"); }
    // Just its address is used, as the identity of the form that the followers belong to.
    int form = 0;
};

TEST_F(CheckBoxPack, ANullBooleanAndEveryOtherResultShowGrayed) {
    struct Case {
        const char* name;
        std::optional<bool> aktiv;  // nullopt: null
        const char* expression;
        Box shown;
    };
    // A text has no checked state, and "ober.aktiv" finds nothing since the object was made
    // without a parent; both end as grayed, like null.
    const std::vector<Case> cases = {
        {"null", std::nullopt, "aktiv", Box::cbGrayed},
        {"true", true, "aktiv", Box::cbChecked},
        {"false", false, "aktiv", Box::cbUnchecked},
        {"a text", true, "name", Box::cbGrayed},
        {"no result", true, "ober.aktiv", Box::cbGrayed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKernObject* karte = NewKarte("Karte");
        if (c.aktiv) Aktiv(karte)->SetAsBoolean(*c.aktiv);
        else Aktiv(karte)->SetToNull();
        CheckBox box(&form, karte, c.expression);
        Pass();
        EXPECT_EQ(box.controller.GetCurrentAsCheckBoxState(&box.follower), c.shown);
        // The follower's data must hold the state that was shown, since a later choice is judged
        // against the current state.
        EXPECT_EQ(box.Data().OldState, c.shown);
    }
    // A follower without an element is activated by hand; it also shows grayed and records no
    // error.
    CheckBox without(&form, nullptr, "aktiv");
    without.follower.SetActive(true);
    Pass();
    EXPECT_EQ(without.controller.GetCurrentAsCheckBoxState(&without.follower), Box::cbGrayed);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CheckBoxPack, EachChosenStateIsWrittenAndGrayedWritesNull) {
    struct Case {
        Box from, to;
        std::optional<bool> written;  // nullopt: null
    };
    const std::vector<Case> cases = {
        {Box::cbChecked, Box::cbGrayed, std::nullopt},
        {Box::cbGrayed, Box::cbChecked, true},
        {Box::cbChecked, Box::cbUnchecked, false},
        {Box::cbUnchecked, Box::cbChecked, true},
    };
    for (const Case& c : cases) {
        // Both states go into one number, the old one as the tens digit and the new one as the
        // units digit.
        SCOPED_TRACE(static_cast<int>(c.from) * 10 + static_cast<int>(c.to));
        TKernObject* karte = NewKarte("Karte");
        // The starting value is set before the first pass, so that the follower really shows
        // c.from and the choice counts as a change.
        if (c.from == Box::cbGrayed) Aktiv(karte)->SetToNull();
        else Aktiv(karte)->SetAsBoolean(c.from == Box::cbChecked);
        CheckBox box(&form, karte, "aktiv");
        Pass();
        box.controller.MayHaveChanged(c.to, &box.follower);
        // So far the choice is held in the follower; it reaches the attribute with Apply.
        EXPECT_EQ(box.follower.GetState(), State::Dirty);
        box.follower.Apply();
        Pass();
        if (c.written) {
            // Checked first because a null attribute has no boolean to read.
            ASSERT_FALSE(Aktiv(karte)->IsNull());
            EXPECT_EQ(Aktiv(karte)->GetAsBoolean(), *c.written);
        } else {
            EXPECT_TRUE(Aktiv(karte)->IsNull());
        }
        // After the pass the state comes from the attribute again, so this covers the whole way
        // there and back.
        EXPECT_EQ(box.controller.GetCurrentAsCheckBoxState(&box.follower), c.to);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(CheckBoxPack, TheSameStateIsNoChangeAndTheDisplayFollowsTheObjectSpace) {
    TKernObject* karte = NewKarte("Karte");
    Aktiv(karte)->SetAsBoolean(true);
    CheckBox box(&form, karte, "aktiv");
    Pass();
    box.controller.MayHaveChanged(Box::cbChecked, &box.follower);
    // Choosing the state already shown leaves the follower clean, so there is nothing to apply.
    EXPECT_EQ(box.follower.GetState(), State::Current);
    Aktiv(karte)->SetToNull();
    // The change of the attribute marks the follower at once, but the shown state is renewed by
    // the next pass.
    EXPECT_EQ(box.follower.GetState(), State::ValueOutOfDate);
    Pass();
    EXPECT_EQ(box.controller.GetCurrentAsCheckBoxState(&box.follower), Box::cbGrayed);
}

TEST_F(CheckBoxPack, ATargetThatIsNoBooleanRefusesAndTheEventsReplaceTheDefaults) {
    TKernObject* karte = NewKarte("Karte");
    CheckBox text(&form, karte, "name");
    Pass();
    text.controller.MayHaveChanged(Box::cbChecked, &text.follower);
    // The choice itself is accepted; the refusal comes when Apply tries to write a check box state
    // into a string attribute.
    EXPECT_EQ(MessageOf<EKern>([&] { text.follower.Apply(); }), "TKernAsCheckBoxStateRenderer: Can't set value");

    // Declared before the box whose controller points to it, so it outlives that controller.
    TKernAsCheckBoxStateRenderer renderer;
    std::vector<TKernElement*> given;
    std::vector<Box> set;
    renderer.OnGetAsCheckBoxState = [&](TKernElement* element, int32_t, const std::string&) {
        given.push_back(element);
        return Box::cbChecked;
    };
    renderer.OnSetAsCheckBoxState = [&](TKernElement*, Box state, int32_t, const std::string&) { set.push_back(state); };
    // Refuses grayed, which the default renderer accepts, as the last line of this test shows.
    renderer.OnValidateCheckBoxState = [](TKernElement*, Box state, int32_t, const std::string&) {
        return state != Box::cbGrayed;
    };
    CheckBox box(&form, karte, "aktiv");
    box.controller.SetRenderer(&renderer);
    Pass();
    // One pass asks the event exactly once, and with the follower's own element.
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0], karte);
    EXPECT_FALSE(box.controller.ValidateCheckBoxState(Box::cbGrayed, &box.follower));
    EXPECT_TRUE(box.controller.ValidateCheckBoxState(Box::cbUnchecked, &box.follower));
    box.controller.MayHaveChanged(Box::cbUnchecked, &box.follower);
    box.follower.Apply();
    // The event receives the new state in place of the default write.
    EXPECT_EQ(set, std::vector<Box>{Box::cbUnchecked});
    EXPECT_TRUE(DefaultCheckBoxStateRenderer()->ValidateCheckBoxState(karte, Box::cbGrayed, 1, "aktiv"));
}

}  // namespace
