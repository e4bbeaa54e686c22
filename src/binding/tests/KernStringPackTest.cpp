/*
 * Checks the controllers and renderers that show an attribute as text or number and write an edit
 * back. An element and an expression give a follower its value, and Pass() brings the displayed
 * data up to date. MayHaveChanged makes the follower dirty when the input differs, Apply writes it
 * through the renderer, and the next pass shows what is stored. The tests read the follower's data
 * between these steps, so the order of Pass and Apply matters.
 */
#include "binding/KernStringPack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/ManualToolkit.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "kerncore/KernExceptions.h"
#include "platform/RuntimeErrors.h"
#include "testing/base/Messages.h"
#include "testing/binding/PackSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

using State = TKernFollowerState;

class StringPack : public PackSpace {
protected:
    // An edit on a posten: a string controller and its follower.
    struct Edit {
        // Declared before the follower, which is built with its address: members are destroyed in
        // reverse order, so the follower goes first.
        TKernStringFollowerController controller{nullptr, "frm.edt"};
        TKernFollower follower;
        Edit(const void* form, TKernObject* posten, const std::string& expression) : follower(form, &controller) {
            controller.SetExpression(expression);
            follower.SetElement(posten);
        }
        TKernStringRendererData& Data() { return TKernStringFollowerController::Data(&follower); }
    };
    void SetKurz(TKernObject* posten, const std::string& text) { Member<TBAString>(posten, "kurz")->SetAsString(text); }
    // Its address is what the followers get as their form; the value is not used.
    int form = 0;
};

// Records what a renderer draws.
class RecordingCanvas : public ICanvas {
public:
    void FillRect(const TKernRect& rect) override { filled = rect; }
    void DrawText(const std::string& text, const TKernRect& rect, TKernDrawFlags flags) override {
        drawn = text;
        textRect = rect;
        // The parameter hides the field of the same name, hence this->.
        this->flags = flags;
    }
    TKernRect filled, textRect;
    std::string drawn;
    TKernDrawFlags flags;
};

}  // namespace

TEST_F(StringPack, TheTextItsLengthAndModifiabilityComeFromOneDisplay) {
    struct Case {
        const char* expression;
        bool withEvent;  // OnGetAsString assigned: the renderer's event path
        const char* shown;
        int maxLength;
        bool mayModify;
    };
    // The event replaces the text and nothing else: kurz keeps its length limit of 30 and stays
    // modifiable. The computed kurz.length shows 8 for "Rechnung", has no limit, given as -1, and
    // cannot be modified.
    const std::vector<Case> cases = {
        {"kurz", false, "Rechnung", 30, true},
        {"kurz", true, "event", 30, true},
        {"kurz.length", false, "8", -1, false},
        {"kurz.length", true, "event", -1, false},
    };
    TKernObject* posten = NewPosten("Rechnung");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + (c.withEvent ? " with event" : ""));
        TKernAsStringRenderer renderer;
        if (c.withEvent)
            renderer.OnGetAsString = [](TKernDirectElement*, int32_t, const std::string&) { return std::string("event"); };
        Edit edit(&form, posten, c.expression);
        edit.controller.SetRenderer(&renderer);
        Pass();
        EXPECT_EQ(edit.Data().CurrentString, c.shown);
        // After a pass both strings are equal; a later edit moves CurrentString away from
        // OldString.
        EXPECT_EQ(edit.Data().OldString, c.shown);
        EXPECT_EQ(edit.Data().MaxStringLength, c.maxLength);
        EXPECT_EQ(edit.Data().MayModify, c.mayModify);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(StringPack, TheEventGetsTheFollowersValueAndTheDefaultPathFollowsChanges) {
    TKernObject* posten = NewPosten("Rechnung");
    TKernAsStringRenderer renderer;
    std::vector<TKernDirectElement*> given;
    renderer.OnGetAsString = [&](TKernDirectElement* element, int32_t, const std::string&) {
        given.push_back(element);
        return std::string("x");
    };
    Edit withEvent(&form, posten, "kurz");
    withEvent.controller.SetRenderer(&renderer);
    Pass();
    // One pass asks the event once. The assertion stops the test before given[0] would read an
    // empty vector.
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0], posten);  // not the result of the expression

    Edit plain(&form, posten, "kurz");
    Pass();
    SetKurz(posten, "Gutschrift");
    // Changing the attribute just marks the follower; the new text arrives with the pass.
    EXPECT_EQ(plain.follower.GetState(), State::ValueOutOfDate);
    Pass();
    EXPECT_EQ(plain.Data().CurrentString, "Gutschrift");
}

TEST_F(StringPack, AChangeIsCaseSensitiveAndAnInvalidTextIsNotWritten) {
    TKernObject* posten = NewPosten("abc");
    Edit edit(&form, posten, "kurz");
    Pass();
    // Input equal to the shown text is no edit and leaves the follower current; "ABC" differs from
    // "abc" in case alone and makes it dirty.
    edit.controller.MayHaveChanged("abc", &edit.follower);
    EXPECT_EQ(edit.follower.GetState(), State::Current);
    edit.controller.MayHaveChanged("ABC", &edit.follower);
    EXPECT_EQ(edit.follower.GetState(), State::Dirty);
    EXPECT_EQ(edit.controller.GetCurrentAsString(&edit.follower), "ABC");
    edit.follower.Apply();
    Pass();
    EXPECT_EQ(Member<TBAString>(posten, "kurz")->GetAsString(), "ABC");
    // The applied text has become the base for the next comparison.
    EXPECT_EQ(edit.Data().OldString, "ABC");

    // A refused text beeps, writes nothing and shows the stored text again.
    TManualSound sound;
    // The pack keeps using this sound until another is set, so the local object is withdrawn at
    // the end of the test.
    SetPackSound(&sound);
    TKernAsStringRenderer renderer;
    renderer.OnValidateString = [](TKernDirectElement*, const std::string& value, int32_t, const std::string&) {
        return value.find('!') == std::string::npos;
    };
    edit.controller.SetRenderer(&renderer);
    Pass();
    // The exclamation mark makes OnValidateString return false. The refusal shows when the text is
    // applied, not while it is entered.
    edit.controller.MayHaveChanged("AB!", &edit.follower);
    edit.follower.Apply();
    EXPECT_EQ(sound.Beeps(), 1);
    EXPECT_EQ(edit.follower.GetState(), State::ValueOutOfDate);
    Pass();
    EXPECT_EQ(Member<TBAString>(posten, "kurz")->GetAsString(), "ABC");
    EXPECT_EQ(edit.Data().CurrentString, "ABC");
    // The refused edit must also give up its hold on the member, or others could not modify it.
    EXPECT_EQ(Member<TBAString>(posten, "kurz")->GetModifier(), nullptr);
    SetPackSound(nullptr);
}

TEST_F(StringPack, ColourExpressionsGiveNoColourForBlackAndWhiteForATransparentFont) {
    struct Case {
        const char* text;
        int32_t item;
        int32_t font;
    };
    // Black has the value 0, which also means no colour, so clBlack gives 0 in both columns just
    // as the unknown name does. Transparent gives no item colour but a white font, and its name is
    // matched without regard to case.
    const std::vector<Case> cases = {
        {"clBlack", 0, 0},
        {"clRed", clRed.Value, clRed.Value},
        {"clTransparent", 0, clWhite.Value},
        {"cltransparent", 0, clWhite.Value},
        {"$00FF0000", 0xFF0000, 0xFF0000},
        {"", 0, 0},
        {"kein Name", 0, 0},
    };
    TKernObject* posten = NewPosten("Rechnung");
    Edit edit(&form, posten, "kurz");
    // Both expressions read the same attribute, so one text per case drives the item colour and
    // the font colour.
    edit.controller.SetColorExpression("farbe");
    edit.controller.SetFontColorExpression("farbe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Member<TBAString>(posten, "farbe")->SetAsString(c.text);
        Pass();  // the colour expression is followed
        EXPECT_EQ(edit.Data().ItemColor, c.item);
        EXPECT_EQ(edit.Data().FontColor, c.font);

        TColor color;
        // A colour of 0 falls back to the control's own: for clBlack the result is clBtnFace, for
        // clRed it is clRed.
        edit.controller.SetColor(color, clBtnFace, &edit.follower);
        EXPECT_EQ(color, c.item ? TColor{c.item} : clBtnFace);
        TFontSpec font;
        TFontSpec controlFont{"Tahoma", 9, clWindowText, {}};
        // The control's font is the base and just its colour is replaced, so the name stays Tahoma
        // in every case.
        edit.controller.SetFont(font, controlFont, &edit.follower);
        EXPECT_EQ(font.Name, "Tahoma");
        EXPECT_EQ(font.Color, c.font ? TColor{c.font} : clWindowText);
    }
    // An expression that fails gives no colour and no error.
    edit.controller.SetColorExpression("gibtEsNicht");
    Pass();
    // The earlier colour must not remain when the expression can no longer be evaluated.
    EXPECT_EQ(edit.Data().ItemColor, 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(StringPack, DrawingUsesTheAlignmentAndWordbreakFlags) {
    struct Case {
        TKernAlignment alignment;
        bool wordbreak;
        TKernDrawFlags flags;
    };
    const std::vector<Case> cases = {
        {TKernAlignment::Left, false, {TKernAlignment::Left, false, true}},
        {TKernAlignment::Right, false, {TKernAlignment::Right, false, true}},
        {TKernAlignment::Right, true, {TKernAlignment::Right, true, true}},
        {TKernAlignment::Center, false, {TKernAlignment::Center, false, true}},
    };
    // The ampersand must reach the canvas unchanged.
    TKernObject* posten = NewPosten("R&D");
    Edit edit(&form, posten, "kurz");
    TKernAsStringRenderer renderer;
    edit.controller.SetRenderer(&renderer);
    Pass();
    for (const Case& c : cases) {
        renderer.Wordbreak = c.wordbreak;
        // A fresh canvas for each case keeps a missing draw call from passing on the values of the
        // case before.
        RecordingCanvas canvas;
        // The fill reaches the full right edge at 110. The text starts at 10 + 2 = 12 and 20 + 2 =
        // 22, and ends 3 before the right edge, at 107, and 1 before the bottom, at 39.
        edit.controller.DrawOnCanvas(&edit.follower, canvas, TKernRect{10, 20, 110, 40}, c.alignment, 2);
        EXPECT_EQ(canvas.flags, c.flags);
        EXPECT_EQ(canvas.drawn, "R&D");
        EXPECT_EQ(canvas.filled.Right, 110);
        EXPECT_EQ(canvas.textRect.Left, 12);
        EXPECT_EQ(canvas.textRect.Top, 22);
        EXPECT_EQ(canvas.textRect.Right, 107);
        EXPECT_EQ(canvas.textRect.Bottom, 39);
    }
}

TEST_F(StringPack, WritingNeedsAnElementToWriteInto) {
    TKernObject* posten = NewPosten("Rechnung");
    TKernAsStringRenderer* renderer = DefaultStringRenderer();
    // A computed value and a missing element end alike: neither gives a member to write into.
    EXPECT_EQ(MessageOf<EKern>([&] { renderer->SetAsString(posten, "x", 1, "kurz.length"); }),
              "TKernAsStringRenderer.DefaultSetAsString: Can't set string value");
    EXPECT_EQ(MessageOf<EKern>([&] { renderer->SetAsString(nullptr, "x", 1, "kurz"); }),
              "TKernAsStringRenderer.DefaultSetAsString: Can't set string value");
    renderer->SetAsString(posten, "Storno", 1, "kurz");
    EXPECT_EQ(Member<TBAString>(posten, "kurz")->GetAsString(), "Storno");
    // Validation answers false for the same expression instead of throwing.
    EXPECT_FALSE(renderer->ValidateString(posten, "x", 1, "kurz.length"));
}

// Adds nothing to its base; it gives the number tests a suite name of their own.
class IntegerPack : public StringPack {};

TEST_F(IntegerPack, AFloatIsRoundedHalvesToTheEvenNeighbour) {
    struct Case {
        double value;
        int32_t shown;
    };
    // A half goes to the even side: 2.5 gives 2 but 3.5 gives 4, and -2.5 gives -2. Other values
    // go to the nearest number, as 2.6 to 3 and -0.4 to 0.
    const std::vector<Case> cases = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.6, 3}, {-0.4, 0}, {7.0, 7}};
    TKernObject* posten = NewPosten();
    TKernIntegerFollowerController controller(nullptr, "frm.edt");
    controller.SetExpression("faktor");
    TKernFollower follower(&form, &controller);
    follower.SetElement(posten);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Member<TBAFloat>(posten, "faktor")->SetAsFloat(c.value);
        Pass();
        EXPECT_EQ(controller.GetCurrentAsInteger(&follower), c.shown);
    }
    EXPECT_TRUE(TKernIntegerFollowerController::Data(&follower).MayModify);

    // Outside 32 bits is a range error; a text is no number.
    TKernAsIntegerRenderer* renderer = DefaultIntegerRenderer();
    // 3e9 lies above 2147483647, the largest signed 32-bit number, and must raise an error instead
    // of wrapping.
    Member<TBAFloat>(posten, "faktor")->SetAsFloat(3e9);
    EXPECT_EQ(MessageOf<ERangeError>([&] { renderer->DefaultGetAsIntegerAndSubscribe(posten, 1, "faktor", nullptr); }),
              "Range check error");
    EXPECT_EQ(MessageOf<EKern>([&] { renderer->DefaultGetAsIntegerAndSubscribe(posten, 1, "kurz", nullptr); }),
              "Can't get integer value from element (TBAString)");
    // No element gives 0 without an error, unlike an element of the wrong kind.
    EXPECT_EQ(renderer->DefaultGetAsIntegerAndSubscribe(nullptr, 1, "faktor", nullptr), 0);
}

TEST_F(IntegerPack, AnEditedNumberIsWrittenIntoANumber) {
    TKernObject* posten = NewPosten();
    TKernIntegerFollowerController controller(nullptr, "frm.edt");
    controller.SetExpression("zahl");
    TKernFollower follower(&form, &controller);
    follower.SetElement(posten);
    Pass();
    // The number shown is 0, so entering 0 again is no edit.
    controller.MayHaveChanged(0, &follower);
    EXPECT_EQ(follower.GetState(), State::Current);
    controller.MayHaveChanged(42, &follower);
    EXPECT_EQ(follower.GetState(), State::Dirty);
    follower.Apply();
    EXPECT_EQ(Member<TBAInteger>(posten, "zahl")->GetAsInteger(), 42);

    // Into a float too; anything else is refused.
    controller.SetExpression("faktor");
    // The pass moves the follower to the new expression before the next number is entered.
    Pass();
    controller.MayHaveChanged(5, &follower);
    follower.Apply();
    EXPECT_DOUBLE_EQ(Member<TBAFloat>(posten, "faktor")->GetAsFloat(), 5.0);
    TKernAsIntegerRenderer* renderer = DefaultIntegerRenderer();
    EXPECT_FALSE(renderer->MayModify(posten, 1, "kurz", nullptr));
    // The message names the class of the element found; zahl.abs yields no element to write into
    // and is reported as nil.
    EXPECT_EQ(MessageOf<EKern>([&] { renderer->SetAsInteger(posten, 1, 1, "kurz"); }),
              "Can't set integer value om element (TBAString)");
    EXPECT_EQ(MessageOf<EKern>([&] { renderer->SetAsInteger(posten, 1, 1, "zahl.abs"); }),
              "Can't set integer value om element (nil)");
}
