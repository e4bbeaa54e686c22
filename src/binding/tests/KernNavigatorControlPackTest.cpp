/*
 * Checks the navigator in its separate layers: which buttons are enabled, what a click does, how
 * the buttons share the width and how a held button repeats. Button states are computed from data
 * the follower took from a list handle's cursor, combined with the delete mode and the enabled
 * flag. Clicks act directly on the list handle and may ask for confirmation first. The layout is
 * pure arithmetic, and the repeat runs on a stepped event loop, so its times are exact and need no
 * real waiting.
 */
#include "binding/KernNavigatorControlPack.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "binding/KernFollower.h"
#include "binding/KernListHandles.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "kerncore/KernExceptions.h"
#include "testing/base/Messages.h"
#include "testing/binding/BindingSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

using Btn = TKernNavigateBtn;
using Mode = TKernDeleteMode;

// The enabled buttons as letters in button order: F P N L I D, "-" for a
// disabled one.
std::string Enabled(const std::array<bool, KernNavigatorButtonCount>& states) {
    // The position of a letter is the index of its button, so the string must follow the button
    // order.
    static const char letters[] = "FPNLID";
    std::string text;
    for (int i = 0; i < KernNavigatorButtonCount; ++i) text += states[static_cast<std::size_t>(i)] ? letters[i] : '-';
    return text;
}

class NavigatorPack : public BindingSpace {
protected:
    struct Navigator {
        // Declared before the follower, which is built with its address.
        TKernNavigatorFollowerController controller{nullptr, "frm.nav"};
        TKernFollower follower;
        explicit Navigator(const void* form, TKernListHandle& handle) : follower(form, &controller) {
            follower.SetElement(handle.GetCursor());
            // Brings the data up to date at once, so Buttons() can be read before the first
            // Pass(). After later changes a Pass() is needed.
            follower.EnsureSubfollowersUptodate();
        }
        std::string Buttons(Mode mode = Mode::dmDefault, bool enabled = true) {
            return Enabled(KernNavigatorButtonStates(TKernNavigatorFollowerController::Data(&follower), enabled, mode));
        }
    };
    int form = 0;
};

}  // namespace

TEST_F(NavigatorPack, TheButtonsFollowTheCursorAndTheList) {
    TKernObject* anna = NewPerson("Anna");
    TKernListHandle children;
    children.SetRoot(anna);
    children.SetExpression("children");
    Navigator nav(&form, children);
    EXPECT_EQ(nav.Buttons(), "----I-") << "an empty list can only grow";

    for (const char* name : {"A", "B", "C"}) NewPerson(name, anna);
    Pass();
    // Places the cursor explicitly, so the expected states do not depend on where it stood after
    // the insertions.
    children.First();
    Pass();
    EXPECT_EQ(nav.Buttons(), "--NLID") << "on the first";
    children.Next();
    Pass();
    EXPECT_EQ(nav.Buttons(), "FPNLID") << "in the middle";
    children.Last();
    Pass();
    EXPECT_EQ(nav.Buttons(), "FP--ID") << "on the last";
    EXPECT_EQ(nav.Buttons(Mode::dmDefault, false), "------") << "a disabled navigator";

    children.SetRoot(nullptr);
    Pass();
    EXPECT_EQ(nav.Buttons(), "------") << "no list";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(NavigatorPack, DeletingAnObjectThatStillHasLinksNeedsAnotherMode) {
    TKernObject* anna = NewPerson("Anna");
    NewPerson("Kind", anna);
    NewPerson("Bob");
    TKernListHandle persons;
    persons.SetRoot(System());
    persons.SetExpression("Person.allInstances->select(manager->isEmpty)");
    Navigator nav(&form, persons);
    ASSERT_EQ(Names(persons.GetCurrentElement()), "Anna");
    EXPECT_EQ(nav.Buttons(Mode::dmDelete), "--NL--") << "a selection cannot create";
    // Anna is still linked to Kind, which disables deletion in mode dmDelete only. The other three
    // modes leave the button enabled.
    for (Mode mode : {Mode::dmDefault, Mode::dmRemoveFromList, Mode::dmUnlinkAllAndDelete})
        EXPECT_EQ(nav.Buttons(mode), "--NL-D");
    persons.Next();
    Pass();
    ASSERT_EQ(Names(persons.GetCurrentElement()), "Bob");
    EXPECT_EQ(nav.Buttons(Mode::dmDelete), "FP---D");

    // A value outside the enumeration raises an error already while the button states are
    // computed, before any click.
    EXPECT_EQ(MessageOf<EKern>([&] { nav.Buttons(static_cast<Mode>(7)); }),
              "TKernCustomNavigator.MapMinus: Unknown deletemode");
}

TEST_F(NavigatorPack, TheActionsMoveAddAndDeleteAfterConfirmation) {
    TKernObject* anna = NewPerson("Anna");
    for (const char* name : {"A", "B", "C"}) NewPerson(name, anna);
    TKernListHandle children;
    children.SetRoot(anna);
    children.SetExpression("children");
    auto click = [&](Btn button, Mode mode = Mode::dmDefault) {
        // Passes no confirmation and an empty callback, so these clicks act at once.
        return KernNavigatorAction(children, button, mode, false, {});
    };
    click(Btn::nbLast);
    EXPECT_EQ(Names(children.GetCurrentElement()), "C");
    click(Btn::nbPrior);
    EXPECT_EQ(Names(children.GetCurrentElement()), "B");
    click(Btn::nbFirst);
    click(Btn::nbNext);
    EXPECT_EQ(Names(children.GetCurrentElement()), "B");
    click(Btn::nbInsert);
    EXPECT_EQ(children.GetCount(), 4);

    // Cancel deletes nothing; anything else deletes.
    std::vector<std::string> asked;
    auto answer = [&](bool ok) {
        // The log is captured by reference to collect the questions across calls; the answer is
        // copied because the parameter ends when the outer lambda returns.
        return [&asked, ok](const std::string& message) {
            asked.push_back(message);
            return ok;
        };
    };
    // The result tells whether the action was carried out: false after a cancel, with the count
    // still 4.
    EXPECT_FALSE(KernNavigatorAction(children, Btn::nbDelete, Mode::dmRemoveFromList, true, answer(false)));
    EXPECT_EQ(children.GetCount(), 4);
    EXPECT_TRUE(KernNavigatorAction(children, Btn::nbDelete, Mode::dmRemoveFromList, true, answer(true)));
    EXPECT_EQ(asked, (std::vector<std::string>{"Delete object?", "Delete object?"}));
    // B was current and is gone. Only the first four characters are compared, so the name of the
    // inserted person does not matter.
    EXPECT_EQ(Names(children.GetList()).substr(0, 4), "A|C|");

    // Removing from the list leaves the object; unlink-all deletes an
    // object that is still linked.
    TKernListHandle persons;
    persons.SetRoot(System());
    persons.SetExpression("Person.allInstances->select(name = 'Anna')");
    ASSERT_EQ(persons.GetCount(), 1);
    // Anna still has children here. Her deletion also removes their links, so afterwards no person
    // has a manager.
    EXPECT_TRUE(KernNavigatorAction(persons, Btn::nbDelete, Mode::dmUnlinkAllAndDelete, false, {}));
    Pass();
    EXPECT_EQ(persons.GetCount(), 0);
    EXPECT_EQ(Eval(System(), "Person.allInstances->select(manager->notEmpty)->size"), "0");
    // The list is empty by now, yet the unknown mode is still reported.
    EXPECT_EQ(MessageOf<EKern>([&] { KernNavigatorAction(persons, Btn::nbDelete, static_cast<Mode>(9), false, {}); }),
              "TKernCustomNavigator.MapMinus: Unknown deletemode");
}

TEST(NavigatorLayout, TheWidthIsSharedAmongTheVisibleButtons) {
    struct Case {
        const char* name;
        int width, height;
        TKernButtonSet visible;
        bool aligned;
        int wantWidth, wantHeight;
        std::array<int, KernNavigatorButtonCount> lefts, widths;
    };
    const TKernButtonSet all = TKernButtonSet::All();
    // Aligned, the lefts are i * 200 / 6 rounded, and each width is the distance to the next left:
    // 67 - 33 = 34. Not aligned, each button gets 200 / 6 = 33 and the total shrinks to 198. Five
    // visible buttons share 145 at 29 each, and the hidden one is put at 146, one past the width.
    // With none visible the width is the minimum of 20 and all buttons lie at 21.
    const Case cases[] = {
        {"aligned: the remainder spread", 200, 25, all, true, 200, 25, {0, 33, 67, 100, 133, 167}, {33, 34, 33, 33, 34, 33}},
        {"not aligned: shrinks to a multiple", 200, 25, all, false, 198, 25, {0, 33, 66, 99, 132, 165}, {33, 33, 33, 33, 33, 33}},
        {"at least 20 by 18 per button", 50, 10, all, false, 120, 18, {0, 20, 40, 60, 80, 100}, {20, 20, 20, 20, 20, 20}},
        {"an invisible button lies outside", 145, 25, all.Without(Btn::nbInsert), false, 145, 25,
         {0, 29, 58, 87, 146, 116}, {29, 29, 29, 29, 29, 29}},
        {"no visible button counts as one", 10, 25, TKernButtonSet(), true, 20, 25, {21, 21, 21, 21, 21, 21},
         {20, 20, 20, 20, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TKernNavigatorLayoutResult layout = KernNavigatorLayout(c.width, c.height, c.visible, c.aligned);
        EXPECT_EQ(layout.Width, c.wantWidth);
        EXPECT_EQ(layout.Height, c.wantHeight);
        for (int i = 0; i < KernNavigatorButtonCount; ++i) {
            EXPECT_EQ(layout.Buttons[static_cast<std::size_t>(i)].Left, c.lefts[static_cast<std::size_t>(i)]) << i;
            EXPECT_EQ(layout.Buttons[static_cast<std::size_t>(i)].Width, c.widths[static_cast<std::size_t>(i)]) << i;
        }
    }
}

TEST(NavigatorRepeat, AHeldButtonRepeatsAfter400MsEvery100Ms) {
    TSteppedEventLoop loop;
    bool held = true;
    int clicks = 0;
    // The first callback is asked whether the button is still held, the second performs the click.
    TKernNavigatorRepeat repeat(loop, [&] { return held; }, [&] { ++clicks; });
    repeat.Press();
    // Stops one millisecond short of the delay, so the next step proves that the first click comes
    // at exactly 400.
    loop.Advance(std::chrono::milliseconds(399));
    EXPECT_EQ(clicks, 0);
    loop.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(clicks, 1);
    loop.Advance(std::chrono::milliseconds(99));
    EXPECT_EQ(clicks, 1);
    loop.Advance(std::chrono::milliseconds(201));  // 500, 600, 700
    EXPECT_EQ(clicks, 4);
    held = false;  // the mouse left the button: the timer runs, nothing clicks
    // Reaches the tick at 800, which passes without a click because the button is no longer held.
    loop.Advance(std::chrono::milliseconds(100));
    EXPECT_EQ(clicks, 4);
    repeat.Release();
    EXPECT_EQ(loop.TimerCount(), 0);
    // After Release() the timer is gone, so even a long wait adds no click.
    loop.Advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(clicks, 4);
}

TEST(NavigatorRepeat, AnErrorOfTheClickStopsTheRepeat) {
    TSteppedEventLoop loop;
    TKernNavigatorRepeat repeat(loop, [] { return true; }, [] { throw EKern("TKernCursorElement: No next element"); });
    repeat.Press();
    // The error comes out of Advance() to the caller, and the timer must be removed on the way;
    // otherwise the same error would return with the next tick.
    EXPECT_THROW(loop.Advance(std::chrono::milliseconds(400)), EKern);
    EXPECT_FALSE(repeat.Running());
    EXPECT_EQ(loop.TimerCount(), 0);
}
