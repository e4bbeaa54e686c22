// The shortcut bar without a widget: the accordion's layout and its tab
// scrolling, activation by tab click, accelerator, drag-over and the
// ActiveSheet write (each refused by OnChanging), hidden tabs, the sheet
// order, the 125 ms animation and the looks of the tabs.
#include "binding/ShortcutBar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "binding/ManualToolkit.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using kalmor::test::MessageOf;
using namespace std::chrono_literals;

namespace {

// Drives a real bar through its mouse, keyboard and option calls and reads back rectangles, looks
// and the active caption. Tests that need time hand the stepped loop to the bar, so timers advance
// only when the test says so.
class ShortcutBarRules : public ::testing::Test {
protected:
    // Sheets of the captions; the first is active afterwards.
    void Sheets(std::initializer_list<const char*> captions) {
        for (const char* caption : captions) {
            auto sheet = std::make_unique<TShortcutSheet>();
            sheet->SetCaption(caption);
            sheet->AddShortcutList();
            // The bar takes over ownership of the sheet; from here on it is reached through
            // bar.Sheets.
            bar.InsertSheet(std::move(sheet));
        }
        // Set explicitly, so the tests start from a known sheet. At least one caption is needed,
        // since sheet 0 is read here.
        bar.SetActiveSheet(bar.Sheets(0));
    }
    // Returns the caption with its ampersand, or a marker that no caption in these tests equals.
    std::string Active() { return bar.GetActiveSheet() ? bar.GetActiveSheet()->GetCaption() : "<none>"; }
    // The index counts visible sheets only, so after hiding a sheet it no longer equals the sheet
    // index.
    std::vector<int> TabTops() {
        std::vector<int> tops;
        for (int i = 0; i < bar.VisibleSheetCount(); ++i) tops.push_back(bar.TabRect(i).Top);
        return tops;
    }
    // Moves, presses and releases at one point, 5 pixels below the top and so inside a 19-pixel
    // tab. The move comes first, as it would with a real pointer.
    void Click(int visibleIndex) {
        const TKernRect tab = bar.TabRect(visibleIndex);
        bar.MouseMove(10, tab.Top + 5);
        bar.MouseDown(10, tab.Top + 5, true);
        bar.MouseUp(10, tab.Top + 5, true);
    }
    // Three sheets of 19-pixel tabs without flat tabs in 84 × 200.
    void Classic() {
        TShortcutOptions options;
        options.FlatTabs = false;
        // Without animation a change of the active sheet is complete when the call returns, so
        // layouts can be compared at once.
        options.AnimatedSheets = false;
        bar.SetOptions(options);
        bar.SetTabHeight(19);
        bar.SetClientSize(84, 200);
        Sheets({"&Kunden", "&Projekte", "&Archiv"});
    }

    // Before the bar: the bar stops its timers on it.
    TSteppedEventLoop loop;
    TShortcutBar bar;
};

TEST_F(ShortcutBarRules, TheTabsStackAroundTheActiveSheetWhichFillsTheSpaceBetween) {
    Classic();
    bar.SetActiveSheet(bar.Sheets(1));
    // Tabs up to the active one stack from the top in steps of 19 + 1 = 20; the one after it sits
    // at the bottom, 200 - 19 = 181. The sheet gets what lies between, from 20 + 19 = 39 to 181.
    EXPECT_EQ(TabTops(), (std::vector<int>{0, 20, 181}));
    EXPECT_EQ(bar.TabRect(2).Bottom, 200);
    const TKernRect sheet = bar.GetActiveSheet()->Bounds;
    EXPECT_EQ(sheet.Top, 39);
    EXPECT_EQ(sheet.Bottom, 181);
    // The list keeps 5 pixels on every side of the sheet.
    EXPECT_EQ(bar.GetActiveSheet()->ItemList()->ClientWidth(), 74);
    // The width is 84 - 2 × 5 = 74 and the height 181 - 39 - 2 × 5 = 132.
    EXPECT_EQ(bar.GetActiveSheet()->ItemList()->ClientHeight(), 132);
    EXPECT_FALSE(bar.UpButtonVisible());
    EXPECT_FALSE(bar.DownButtonVisible());
    // The point at 190 is in the last tab, from 181 to 200; 100 is in the sheet, where no tab is
    // found.
    EXPECT_EQ(bar.TabAt(10, 190), 2);
    EXPECT_EQ(bar.TabAt(10, 100), -1);

    // Flat tabs leave no gap: step 19.
    TShortcutOptions flat = bar.GetOptions();
    flat.FlatTabs = true;
    bar.SetOptions(flat);
    EXPECT_EQ(TabTops(), (std::vector<int>{0, 19, 181}));
    // Tab 1 ends at 19 + 19 = 38, so the sheet begins one pixel inside it.
    EXPECT_EQ(bar.GetActiveSheet()->Bounds.Top, 37);
    EXPECT_EQ(bar.GetActiveSheet()->Bounds.Bottom, 181);
    // The sheet's border of flat tabs is left of and above the list; with
    // button items the list fills the sheet.
    const TKernRect list = bar.ListBounds();
    // The border adds one pixel to the margin of 5 at the left and the top: 5 + 1 = 6 and 37 + 5 +
    // 1 = 43. Right and bottom keep the plain margin, 84 - 5 = 79 and 181 - 5 = 176.
    EXPECT_EQ((std::vector<int>{list.Left, list.Top, list.Right, list.Bottom}), (std::vector<int>{6, 43, 79, 176}));
    flat.ButtonItems = true;
    bar.SetOptions(flat);
    // Only the border pixel is taken from the width, 84 - 1.
    EXPECT_EQ(bar.GetActiveSheet()->ItemList()->ClientWidth(), 83);
    EXPECT_TRUE(bar.GetActiveSheet()->ItemList()->ButtonItems);
}

TEST_F(ShortcutBarRules, TooLittleRoomForTheSheetPushesTheLaterTabsDownAndTheArrowsScrollBy8) {
    Classic();
    bar.SetActiveSheet(bar.Sheets(1));
    // The sheet has 181 - 39 = 142 pixels and now demands 170, so the last tab moves from 181 to
    // 39 + 170 + 1 = 210, below the client height of 200. That is why the down arrow appears.
    bar.SetMinSheetHeight(170);
    EXPECT_EQ(TabTops(), (std::vector<int>{0, 20, 210}));
    EXPECT_EQ(bar.GetActiveSheet()->Bounds.Bottom, 39 + 170 + 1);
    EXPECT_TRUE(bar.DownButtonVisible());
    EXPECT_FALSE(bar.UpButtonVisible());
    bar.DownButtonClick();
    EXPECT_EQ(TabTops(), (std::vector<int>{-8, 12, 202}));
    EXPECT_TRUE(bar.UpButtonVisible());
    bar.UpButtonClick();
    EXPECT_EQ(TabTops(), (std::vector<int>{0, 20, 210}));
    // The last tab brought into view: above the bottom.
    bar.SetActiveSheet(bar.Sheets(2));
    // With the last sheet active all three tabs stack from the top, so its tab is at 2 × 20 = 40.
    EXPECT_EQ(bar.TabRect(2).Top, 40);
    // A negative height is taken as 0, not refused.
    bar.SetMinSheetHeight(-5);
    EXPECT_EQ(bar.GetMinSheetHeight(), 0);
}

TEST_F(ShortcutBarRules, AnInvalidSheetIndexIsRefusedWithItsRange) {
    Classic();
    TShortcutSheet* first = bar.Sheets(0);
    // With three sheets the last valid index is 2, so 3 is the first one too high. Setting the
    // index a sheet already has passes without error.
    EXPECT_EQ(MessageOf([&] { first->SetSheetIndex(3); }),
              "3 is an invalid SheetIndex value.  SheetIndex must be between 0 and 2");
    EXPECT_EQ(MessageOf([&] { first->SetSheetIndex(0); }), "(no error)");
    first->SetSheetIndex(2);
    EXPECT_EQ(bar.Sheets(2), first);
    EXPECT_EQ(first->GetSheetIndex(), 2);
    // A sheet that belongs to no bar has no index.
    TShortcutSheet loose;
    EXPECT_EQ(loose.GetSheetIndex(), -1);
}

TEST_F(ShortcutBarRules, HidingTheActiveTabActivatesTheNextOrThePreviousAndHidingAllLeavesNone) {
    Classic();
    bar.SetActiveSheet(bar.Sheets(1));
    // The search goes forward first and then back: from sheet 1 to 2, and when 2 is hidden too,
    // past the hidden 1 to 0.
    bar.Sheets(1)->SetVisible(false);
    EXPECT_EQ(Active(), "&Archiv");
    EXPECT_EQ(bar.VisibleSheetCount(), 2);
    bar.Sheets(2)->SetVisible(false);
    EXPECT_EQ(Active(), "&Kunden");
    bar.Sheets(0)->SetVisible(false);
    EXPECT_EQ(Active(), "<none>");
    EXPECT_TRUE(RectEmpty(bar.TabRect(0)));
    EXPECT_TRUE(RectEmpty(bar.Sheets(0)->Bounds));
    // With no active sheet, the first one shown again becomes active by itself.
    bar.Sheets(2)->SetVisible(true);
    EXPECT_EQ(Active(), "&Archiv");
    // Removing the active sheet activates one near its place.
    bar.Sheets(0)->SetVisible(true);
    // Ownership comes back to the caller and the sheet forgets its bar. Sheet 1 is still hidden,
    // so sheet 0 is the one left to activate.
    std::unique_ptr<TShortcutSheet> gone = bar.RemoveSheet(bar.Sheets(2));
    EXPECT_EQ(gone->GetBar(), nullptr);
    EXPECT_EQ(Active(), "&Kunden");
}

TEST_F(ShortcutBarRules, OnChangingKeepsTheActiveSheetForEveryWayOfActivating) {
    // The drag-over way opens its tab by a timer, so the bar needs the loop before that way is
    // tried.
    bar.SetEventLoop(&loop);
    Classic();
    bool allow = false;
    int changes = 0;
    bar.OnChanging = [&](TShortcutBar&, bool& a) { a = allow; };
    bar.OnChange = [&](TShortcutBar&) { ++changes; };
    // Each way aims at the last sheet, so one loop can check them all. The letter finds its tab by
    // the ampersand in the caption, and its case does not matter.
    const std::vector<std::function<void()>> ways = {
        [&] { Click(2); },
        [&] { bar.DialogChar(U'a'); },
        [&] {
            bar.DragOver(10, bar.TabRect(2).Top + 3);
            loop.Advance(200ms);
        },
        [&] { bar.SetActiveSheet(bar.Sheets(2)); },
    };
    for (size_t i = 0; i < ways.size(); ++i) {
        // Every way runs twice, refused and then allowed, which also shows that a refusal leaves
        // nothing behind that blocks the next attempt.
        allow = false;
        ways[i]();
        EXPECT_EQ(Active(), "&Kunden") << i;
        EXPECT_EQ(changes, 0) << i;
        allow = true;
        ways[i]();
        EXPECT_EQ(Active(), "&Archiv") << i;
        EXPECT_EQ(changes, 1) << i;
        bar.OnChanging = nullptr;
        bar.SetActiveSheet(bar.Sheets(0));
        bar.OnChanging = [&](TShortcutBar&, bool& a) { a = allow; };
        // Cleared after the way back to the first sheet, because that activation counts as a
        // change too.
        changes = 0;
    }
}

TEST_F(ShortcutBarRules, OnlyAReleaseOnThePressedTabActivatesIt) {
    Classic();
    const int on0 = bar.TabRect(0).Top + 5, on2 = bar.TabRect(2).Top + 5;
    bar.MouseMove(10, on2);
    bar.MouseDown(10, on2, true);
    EXPECT_EQ(bar.PressedIndex(), 2);
    EXPECT_EQ(bar.TabLook(2), TShortcutTabLook::Pressed);
    bar.MouseMove(10, on0);
    bar.MouseUp(10, on0, true);
    EXPECT_EQ(Active(), "&Kunden");
    EXPECT_EQ(bar.PressedIndex(), -1);
    // The result tells whether the pointer is over a tab: 100 lies in the sheet.
    EXPECT_TRUE(bar.MouseMove(10, on2));
    EXPECT_FALSE(bar.MouseMove(10, 100));
}

TEST_F(ShortcutBarRules, SomethingDraggedOverATabOpensTheTabUnderItAfter200Milliseconds) {
    bar.SetEventLoop(&loop);
    Classic();
    const int on1 = bar.TabRect(1).Top + 5;
    bar.DragOver(10, on1);
    loop.Advance(199ms);
    EXPECT_EQ(Active(), "&Kunden");
    // The 200 milliseconds are met exactly here, and the timer then ends instead of repeating.
    loop.Advance(1ms);
    EXPECT_EQ(Active(), "&Projekte");
    EXPECT_EQ(loop.TimerCount(), 0);
    // Left before the timer fires: the tab then under the pointer, or none.
    bar.DragOver(10, bar.TabRect(0).Top + 5);
    // The tab is looked up when the timer fires, so tab 2 opens although the drag began over tab
    // 0. The rectangles are read anew because the activation before moved the tabs.
    bar.DragOver(10, bar.TabRect(2).Top + 5);
    loop.Advance(200ms);
    EXPECT_EQ(Active(), "&Archiv");
    bar.DragOver(10, bar.TabRect(0).Top + 5);
    bar.DragLeave();
    loop.Advance(200ms);
    EXPECT_EQ(Active(), "&Archiv");
}

TEST_F(ShortcutBarRules, AnAnimatedChangeSlidesTheTabsFor125MillisecondsAndThenActivates) {
    bar.SetEventLoop(&loop);
    Classic();
    TShortcutOptions options = bar.GetOptions();
    // Switched on after the sheets are in place, so the set-up itself is not animated.
    options.AnimatedSheets = true;
    bar.SetOptions(options);
    Click(2);
    ASSERT_TRUE(bar.Animating());
    EXPECT_EQ(Active(), "&Kunden");
    loop.Advance(60ms);
    // Tabs 1 and 2 slide up towards the top; tab 0 stays.
    EXPECT_LT(bar.AnimationShift(2), 0);
    // Both tabs travel from the bottom to the stack at the top as one strip. For tab 2 that is
    // from 181 to 40, a shift of up to -141.
    EXPECT_EQ(bar.AnimationShift(1), bar.AnimationShift(2));
    EXPECT_EQ(bar.AnimationShift(0), 0);
    EXPECT_EQ(Active(), "&Kunden");
    // 60 + 65 = 125 milliseconds: the sheet becomes active when the slide ends and not at the
    // click.
    loop.Advance(65ms);
    EXPECT_FALSE(bar.Animating());
    EXPECT_EQ(Active(), "&Archiv");
    EXPECT_EQ(TabTops(), (std::vector<int>{0, 20, 40}));
    // Only the hot-tracking timer is left, until the pointer leaves.
    EXPECT_EQ(loop.TimerCount(), 1);
    bar.MouseLeave();
    EXPECT_EQ(loop.TimerCount(), 0);
    // Back to the first: the strip slides down.
    Click(0);
    loop.Advance(60ms);
    EXPECT_GT(bar.AnimationShift(1), 0);
    loop.Advance(65ms);
    EXPECT_EQ(Active(), "&Kunden");
}

TEST_F(ShortcutBarRules, TheLookOfATabFollowsOptionsHotAndPressed) {
    Classic();
    TShortcutOptions options = bar.GetOptions();
    // Three options and a press, then what tab 1 must show with the pointer over it. A pressed tab
    // has no hot text even with hot tabs on.
    const struct {
        bool flat, buttons, hotTabs;
        bool press;
        TShortcutTabLook look;
        bool hotText;
    } cases[] = {
        {false, false, false, false, TShortcutTabLook::Standard, false},
        {true, false, true, false, TShortcutTabLook::Flat, true},
        {true, true, true, false, TShortcutTabLook::Raised, true},
        {false, true, true, true, TShortcutTabLook::Pressed, false},
    };
    for (const auto& c : cases) {
        options.FlatTabs = c.flat;
        options.ButtonTabs = c.buttons;
        options.HotTabs = c.hotTabs;
        bar.SetOptions(options);
        // Read after the options are set, since flat tabs change the step from 20 to 19.
        const int on1 = bar.TabRect(1).Top + 5;
        bar.MouseMove(10, on1);
        if (c.press) bar.MouseDown(10, on1, true);
        EXPECT_EQ(bar.TabLook(1), c.look);
        EXPECT_EQ(bar.HotText(1), c.hotText);
        // The pointer is not over tab 0, so button tabs make no difference there and its look
        // follows FlatTabs alone.
        EXPECT_EQ(bar.TabLook(0), c.flat ? TShortcutTabLook::Flat : TShortcutTabLook::Standard);
        // Released over the sheet, so the press does not activate tab 1 and the next case starts
        // from the same sheet.
        if (c.press) bar.MouseUp(10, 100, true);
        bar.MouseLeave();
    }
}

}  // namespace
