// The shortcut list without a widget: edge colours, the arrangement and its
// scrolling, the mouse (hot, pressed, click), the reorder drag and the
// stream of its items. Texts are measured by the list's default (6 pixels a
// character, 13 a line); a large-icon list of 100 × 100 puts its items at
// top 6, 67, 128 (icon 32, caption one line, spacing 12).
#include "binding/ShortcutList.h"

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

// Dark is 50 %, Light 150 % and Mid 125 % of each channel. For 200 that gives 100, 300 capped to
// 255, and 250.
TEST(ShortcutShading, ChannelsAreScaledRoundedAndCappedAndTheButtonColoursHaveFixedEdges) {
    const auto grey = [](std::uint8_t v) { return TColor::FromRGB(v, v, v); };
    // Builds a stand-alone colour lookup. The inner lambda copies the shades, because it outlives
    // this call. A colour other than the two button colours comes out black, which would show up
    // in the result.
    const auto palette = [&](std::uint8_t face, std::uint8_t shadow) {
        return [=](TColor c) { return c == clBtnFace ? grey(face) : c == clBtnShadow ? grey(shadow) : grey(0); };
    };
    // toRGB may be empty when the colour is already given as RGB. Dark and Light of the button
    // colours are expected as system colours and not as shades: only Mid is computed, for instance
    // 100 × 125 % = 125 or 240 × 125 % = 300 capped to 255.
    const struct {
        TColor color;
        std::function<TColor(TColor)> toRGB;
        TShadedColors expected;
    } cases[] = {
        {TColor::FromRGB(200, 100, 0), nullptr,
         {TColor::FromRGB(100, 50, 0), TColor::FromRGB(255, 150, 0), TColor::FromRGB(250, 125, 0)}},
        // Halves away from zero: 3 × 50 % is 2, 1 × 150 % is 2, 2 × 125 % is 3.
        {TColor::FromRGB(3, 1, 2), nullptr,
         {TColor::FromRGB(2, 1, 1), TColor::FromRGB(5, 2, 3), TColor::FromRGB(4, 1, 3)}},
        // The button face keeps its edges whatever the palette says; only
        // Mid follows the palette.
        {clBtnFace, palette(240, 160), {clBtnShadow, clBtnHighlight, grey(255)}},
        {clBtnFace, palette(100, 60), {clBtnShadow, clBtnHighlight, grey(125)}},
        {clBtnShadow, palette(240, 160), {clBlack, clBtnFace, grey(200)}},
    };
    for (const auto& c : cases) {
        const TShadedColors shaded = ShadeColors(c.color, c.toRGB);
        EXPECT_EQ(shaded.Dark, c.expected.Dark) << ColorToText(c.color);
        EXPECT_EQ(shaded.Light, c.expected.Light) << ColorToText(c.color);
        EXPECT_EQ(shaded.Mid, c.expected.Mid) << ColorToText(c.color);
    }
}

// Holds one list without an event loop, so scrolling is immediate unless a test sets a loop. The
// helpers address items by index and read their position at the time of the call, which keeps them
// right after a scroll.
class ShortcutListRules : public ::testing::Test {
protected:
    void Fill(std::initializer_list<const char*> captions) {
        for (const char* caption : captions) list.Items().Add()->SetCaption(caption);
    }
    // Positions are relative to the visible area, so items scrolled out at the top have negative
    // values.
    std::vector<int> Tops() {
        std::vector<int> tops;
        for (int i = 0; i < list.Items().Count(); ++i) tops.push_back(list.Items().Item(i)->Top);
        return tops;
    }
    std::string Captions() {
        std::string text;
        for (int i = 0; i < list.Items().Count(); ++i) text += (i ? "," : "") + list.Items().Item(i)->GetCaption();
        return text;
    }
    TShortcutItem* Item(int i) { return list.Items().Item(i); }
    // The middle of an item's icon.
    void Hover(int i) {
        // Icons are 32 high and centred in a width of 100, so 50 and 16 below the top is the
        // middle. The last argument is false here and true for the moves made during a press.
        list.MouseMove(50, Item(i)->Top + 16, false);
    }
    // The pointer moves onto the item first, so it is hot before it is pressed.
    void Press(int i) {
        Hover(i);
        list.MouseDown(50, Item(i)->Top + 16, true);
    }

    TShortcutList list;
    int clicks = 0;
    std::vector<std::string> clicked;
    void CountClicks() {
        list.OnClick = [this](TShortcutList& l) {
            ++clicks;
            // The caption is read while the handler runs, because CurrentItem may name another
            // item, or none, afterwards.
            clicked.push_back(l.CurrentItem() ? l.CurrentItem()->GetCaption() : "<none>");
        };
    }
};

TEST_F(ShortcutListRules, ItemsStackWithTheirSpacingAndTheArrowButtonsShowWhatIsHidden) {
    Fill({"Kunden", "Projekte", "Archiv"});
    // One item takes 32 for the icon, 4 for the gap, 13 for the text line and 12 for the spacing,
    // 61 together: 6, 67, 128.
    EXPECT_EQ(Tops(), (std::vector<int>{6, 67, 128}));
    const TKernRect icon = list.IconRect(Item(0)), text = list.TextRect(Item(0)), frame = list.FrameRect(Item(0));
    // The icon is centred, (100 - 32) / 2 = 34. The caption of 6 characters is 36 wide and centred
    // too, from 32 to 68, and the frame lies 2 pixels outside the icon.
    EXPECT_EQ((std::vector<int>{icon.Left, icon.Top, icon.Right, icon.Bottom}), (std::vector<int>{34, 6, 66, 38}));
    EXPECT_EQ((std::vector<int>{text.Left, text.Top, text.Right, text.Bottom}), (std::vector<int>{32, 42, 68, 55}));
    EXPECT_EQ((std::vector<int>{frame.Left, frame.Top, frame.Right, frame.Bottom}), (std::vector<int>{32, 4, 68, 40}));
    // 50 is in the caption, which ends at 55; 60 is in the spacing before the next item at 67 and
    // hits nothing.
    EXPECT_EQ(list.ItemAtPos(50, 50), Item(0));
    EXPECT_EQ(list.ItemAtPos(50, 60), nullptr);
    EXPECT_FALSE(list.UpButtonVisible());
    EXPECT_TRUE(list.DownButtonVisible());

    // A click moves by a whole item, so the next one lands at the top line: 67 - 61 = 6.
    list.DownButtonClick();
    EXPECT_EQ(Tops(), (std::vector<int>{-55, 6, 67}));
    EXPECT_TRUE(list.UpButtonVisible());
    list.DownButtonClick();
    list.DownButtonClick();
    // Three clicks make 3 × 61 = 183, which takes even the last item out at the top: 128 - 183 =
    // -55.
    EXPECT_EQ(Tops(), (std::vector<int>{-177, -116, -55}));
    // No item at the top any more: up starts from the last one.
    list.UpButtonClick();
    EXPECT_EQ(Tops(), (std::vector<int>{-116, -55, 6}));
    EXPECT_FALSE(list.DownButtonVisible());

    // A caption of two lines leaves no item at the top: the list snaps the
    // item that crosses the top line back to it.
    list.UpButtonClick();
    list.UpButtonClick();
    list.DownButtonClick();
    // The second text line makes item 0 taller by 13, 74 in all. From -55 that would put item 1 at
    // 19, so no item is at 6. Item 0 crosses the top line and is moved back to it, which gives 6,
    // 6 + 74 = 80 and 80 + 61 = 141.
    Item(0)->SetCaption("Kunden und Lieferanten");
    EXPECT_EQ(Tops(), (std::vector<int>{6, 80, 141}));
    EXPECT_EQ(list.ScrollOffset(), 0);

    // Small icons sit at the left with the caption beside them; a new style
    // starts unscrolled.
    list.DownButtonClick();
    list.SetStyle(TShortcutStyle::ssSmallImages);
    EXPECT_EQ(list.ScrollOffset(), 0);
    EXPECT_EQ(Tops(), (std::vector<int>{3, 25, 47}));
    EXPECT_EQ(Item(1)->Left, 2);
    EXPECT_EQ(list.TextRect(Item(1)).Left, 22);
}

TEST_F(ShortcutListRules, AScrollMovesThePictureOver40MillisecondsAndThePositionsAtOnce) {
    TSteppedEventLoop loop;
    // With a loop the scroll is animated; the positions change at once either way, and hit tests
    // can rely on them.
    list.SetEventLoop(&loop);
    Fill({"Kunden", "Projekte", "Archiv"});
    list.DownButtonClick();
    EXPECT_EQ(Tops(), (std::vector<int>{-55, 6, 67}));
    ASSERT_TRUE(list.Animating());
    // The shift is added to the new position when drawing: -55 + 61 = 6 is where item 0 was before
    // the click. It then runs down to 0.
    EXPECT_EQ(list.AnimationShift(), 61);
    std::vector<int> shifts;
    // Bounded by 40 milliseconds, so an animation that does not end fails the checks below instead
    // of looping forever.
    for (int ms = 0; ms < 40 && list.Animating(); ms += 5) {
        loop.Advance(5ms);
        shifts.push_back(list.AnimationShift());
    }
    EXPECT_FALSE(list.Animating());
    EXPECT_EQ(loop.Elapsed(), 40ms);
    EXPECT_EQ(loop.TimerCount(), 0);
    EXPECT_EQ(shifts.back(), 0);
    for (size_t i = 1; i < shifts.size(); ++i) EXPECT_LE(shifts[i], shifts[i - 1]);
    // Still on its way in the middle of the time, which a jump to the end at the first tick would
    // not satisfy.
    EXPECT_GT(shifts[shifts.size() / 2], 0);
}

TEST_F(ShortcutListRules, AClickIsAPressAndAReleaseOnTheSameEnabledItem) {
    Fill({"Kunden", "Projekte", "Archiv"});
    // Otherwise the move from item 0 to item 1 would begin a reorder drag and the press would no
    // longer end in a click.
    list.AllowReorder = false;
    CountClicks();
    Hover(0);
    EXPECT_EQ(list.HotItem(), Item(0));
    // The state is 1 for hot, 2 for pressed and 0 for neither.
    EXPECT_EQ(list.ItemState(), 1);
    Press(0);
    EXPECT_EQ(list.ItemState(), 2);
    // Onto another item and back: the pressed look returns.
    list.MouseMove(50, Item(1)->Top + 16, true);
    EXPECT_EQ(list.ItemState(), 0);
    list.MouseMove(50, Item(0)->Top + 16, true);
    EXPECT_EQ(list.ItemState(), 2);
    list.MouseUp(50, Item(0)->Top + 16, true);
    EXPECT_EQ(clicked, (std::vector<std::string>{"Kunden"}));
    EXPECT_EQ(list.ItemState(), 1);
    // While OnClick runs CurrentItem is the clicked item, afterwards the hot one.
    EXPECT_EQ(list.CurrentItem(), Item(0));

    // Released over another item or over no item: no click.
    for (int releaseY : {Item(1)->Top + 16, 60}) {
        Press(0);
        list.MouseMove(50, releaseY, true);
        list.MouseUp(50, releaseY, true);
        EXPECT_EQ(clicks, 1) << releaseY;
    }

    // A disabled item never becomes hot and cannot be clicked by the mouse,
    // but its accelerator clicks it.
    list.MouseLeave();
    Item(2)->SetCaption("&Archiv");
    Item(2)->Enabled = false;
    Hover(2);
    EXPECT_EQ(list.HotItem(), nullptr);
    EXPECT_FALSE(list.MouseDown(50, Item(2)->Top + 16, true));
    EXPECT_EQ(list.ItemState(), 0);
    // Kunden has no ampersand and so no accelerator; the letter is reported as not handled.
    EXPECT_FALSE(list.DialogChar(U'k'));
    EXPECT_TRUE(list.DialogChar(U'a'));
    EXPECT_EQ(clicked.back(), "&Archiv");
    // No item is hot after the leave, so nothing takes the place of the clicked item once the
    // handler has returned.
    EXPECT_EQ(list.CurrentItem(), nullptr);
}

TEST_F(ShortcutListRules, TheHoverTimerLetsTheListLeaveWhenThePointerIsGone) {
    TSteppedEventLoop loop;
    list.SetEventLoop(&loop);
    bool inside = true;
    // Takes the place of asking for the real pointer. The list gets no leave call in this test and
    // must find out by its timer, which then ends itself.
    list.CursorInside = [&] { return inside; };
    Fill({"Kunden"});
    Hover(0);
    loop.Advance(300ms);
    EXPECT_EQ(list.HotItem(), Item(0));
    inside = false;
    loop.Advance(100ms);
    EXPECT_EQ(list.HotItem(), nullptr);
    EXPECT_FALSE(list.Inside());
    EXPECT_EQ(loop.TimerCount(), 0);
}

TEST_F(ShortcutListRules, AMoveOfMoreThanFourPixelsStartsAReorderDragUnlessItIsRefused) {
    // The distance counts on each axis for itself and without its sign: 4 and 4 together are no
    // drag, 5 or -5 on one axis are. A missing handler permits the drag, and AllowReorder set to
    // false prevents it.
    const struct {
        int dx, dy;
        bool allowReorder;
        int reordering;  // -1 unassigned, else its answer
        bool drags;
    } cases[] = {
        {4, 4, true, -1, false}, {5, 0, true, -1, true}, {0, -5, true, -1, true},
        {5, 0, false, -1, false}, {5, 0, true, 0, false}, {5, 0, true, 1, true},
    };
    Fill({"Kunden", "Projekte"});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " allow " << c.allowReorder << " " << c.reordering);
        list.AllowReorder = c.allowReorder;
        list.OnReordering = nullptr;
        if (c.reordering >= 0)
            list.OnReordering = [&](TShortcutList&, TShortcutItem* item, bool& allow) {
                EXPECT_EQ(item, Item(0));
                allow = c.reordering == 1;
            };
        int started = 0;
        // Called once when the drag begins, and not at all for a press that stays a click.
        list.StartItemDrag = [&] { ++started; };
        CountClicks();
        Press(0);
        list.MouseMove(50 + c.dx, Item(0)->Top + 16 + c.dy, true);
        EXPECT_EQ(ShortcutDrag().Active, c.drags);
        EXPECT_EQ(started, c.drags ? 1 : 0);
        EXPECT_EQ(list.ItemState(), c.drags ? 0 : 2);
        // The pointer is still over the icon, so without a drag this release completes the click.
        list.MouseUp(50 + c.dx, Item(0)->Top + 16 + c.dy, true);
        // A drag is no click.
        EXPECT_EQ(clicks, c.drags ? 0 : 1);
        // The drag state is shared by all lists, so it is cleared before the next case, whether or
        // not a drag was begun.
        TShortcutList::EndItemDrag();
        clicks = 0;
        list.MouseLeave();
    }
}

TEST_F(ShortcutListRules, ADropPutsACopyOfTheDraggedItemAtTheIndicatedPlace) {
    Fill({"Kunden", "Projekte", "Archiv"});
    // Tag and image differ from the other items, so the copy can be recognised after the drop.
    Item(1)->Tag = 7;
    Item(1)->SetImageIndex(4);
    std::vector<TShortcutItem*> reordered;
    list.OnReorder = [&](TShortcutList&, TShortcutItem* item) { reordered.push_back(item); };
    // Kept to compare the address after the drop; the item it points to is replaced by then and
    // must not be read.
    TShortcutItem* dragged = Item(1);
    Press(1);
    // From 16 to 30 below the top is 14 pixels, more than the 4 a press tolerates.
    list.MouseMove(50, Item(1)->Top + 30, true);
    ASSERT_TRUE(ShortcutDrag().Active);

    // Between the items: nothing; the band above the item after it: before
    // that item, which leaves the order as it was but the item a copy.
    EXPECT_FALSE(list.ItemDragOver(50, 40));
    EXPECT_EQ(ShortcutDrag().Kind, 0);
    ASSERT_TRUE(list.ItemDragOver(50, Item(2)->Top - 3));
    // Kind is 0 for no drop here, 1 for before TargetItem and 2 for the end of the list.
    EXPECT_EQ(ShortcutDrag().Kind, 1);
    EXPECT_EQ(ShortcutDrag().TargetItem, Item(2));
    list.ItemDragDrop();
    EXPECT_EQ(Captions(), "Kunden,Projekte,Archiv");
    ASSERT_EQ(reordered.size(), 1u);
    EXPECT_EQ(reordered[0], Item(1));
    EXPECT_NE(Item(1), dragged);
    EXPECT_EQ(Item(1)->Tag, 7);
    EXPECT_EQ(Item(1)->GetImageIndex(), 4);
    TShortcutList::EndItemDrag();

    // To an empty list: accepted anywhere, appended; OnAcceptItem may veto.
    TShortcutList other;
    // The drag is set up by hand in the shared state, because no mouse is pressed in the source
    // list this time.
    ShortcutDrag().Active = true;
    ShortcutDrag().Dragged = Item(0);
    other.OnAcceptItem = [](TShortcutList&, TShortcutItem* item, bool& accept) { accept = item->Tag != 7; };
    EXPECT_TRUE(other.ItemDragOver(90, 90));
    EXPECT_EQ(ShortcutDrag().Kind, 2);
    EXPECT_EQ(ShortcutDrag().Indicator.Top, -6);
    other.ItemDragDrop();
    // The drop takes the item out of the list it came from and puts it into the other.
    EXPECT_EQ(Captions(), "Projekte,Archiv");
    EXPECT_EQ(other.Items().Item(0)->GetCaption(), "Kunden");
    // Set again because the last dragged item is gone. Item 0 is now Projekte with Tag 7, which
    // the handler refuses.
    ShortcutDrag().Dragged = Item(0);
    EXPECT_FALSE(other.ItemDragOver(50, 90));
    // Below the last item: appended.
    ShortcutDrag().Dragged = Item(1);
    ASSERT_TRUE(other.ItemDragOver(50, 90));
    EXPECT_EQ(ShortcutDrag().Kind, 2);
    other.ItemDragDrop();
    EXPECT_EQ(other.Items().Item(1)->GetCaption(), "Archiv");
    // other is about to go out of scope, so the shared state must not keep it as Target.
    TShortcutList::EndItemDrag();
    EXPECT_FALSE(ShortcutDrag().Active);
    EXPECT_EQ(ShortcutDrag().Target, nullptr);
}

TEST(ShortcutButtonRepeat, AHeldButtonClicksAtOnceThenEvery150MillisecondsAndADragOverItEvery150Too) {
    TSteppedEventLoop loop;
    int clicks = 0;
    TShortcutButtonRepeat button([&] { ++clicks; });
    button.SetEventLoop(&loop);
    button.Press();
    // The first tick comes within a millisecond and later ones 150 apart, so the second click
    // falls at 1 + 150 = 151 milliseconds.
    loop.Advance(1ms);
    EXPECT_EQ(clicks, 1);
    loop.Advance(149ms);
    EXPECT_EQ(clicks, 1);
    loop.Advance(1ms);
    EXPECT_EQ(clicks, 2);
    // Outside the button it does not click, but keeps running.
    button.Move(false);
    loop.Advance(150ms);
    EXPECT_EQ(clicks, 2);
    button.Move(true);
    loop.Advance(150ms);
    EXPECT_EQ(clicks, 3);
    // Ticks have already clicked for this press, so the release adds none.
    button.Release();
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(loop.TimerCount(), 0);
    // A press released before the first tick clicks once, on the release.
    button.Press();
    button.Release();
    EXPECT_EQ(clicks, 4);

    // A drag over the button clicks every 150 ms; once it left, the timer
    // goes at its next tick.
    button.DragOver(true);
    // A drag has no click at once: 300 milliseconds give two, at 150 and 300, and 4 becomes 6.
    loop.Advance(300ms);
    EXPECT_EQ(clicks, 6);
    button.DragOver(false);
    loop.Advance(150ms);
    EXPECT_EQ(clicks, 6);
    EXPECT_EQ(loop.TimerCount(), 0);
    // Hidden while pressed: the press ends as released, nothing runs on.
    button.Press();
    button.DragOver(true);
    // The press had no tick yet, so ending it gives its one click, 6 to 7. The drag timer goes as
    // well.
    button.Hide();
    EXPECT_EQ(clicks, 7);
    EXPECT_FALSE(button.Down());
    EXPECT_EQ(loop.TimerCount(), 0);
}

// ----------------------------------------------------------------- stream

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    // Bytes are appended one by one, so zeros stay inside the string and values above 127 can be
    // written as plain numbers.
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

TEST_F(ShortcutListRules, TheStreamIsWrittenAsVersion17WithFourValuesPerItem) {
    // An empty list writes nothing at all, not even the version.
    EXPECT_EQ(list.Items().Write(), "");
    Fill({"Kunden", "Archiv"});
    Item(0)->SetImageIndex(3);
    Item(0)->Tag = 7;
    // 300 does not fit one byte and is written in two with the low one first: 0x2C + 1 × 256 =
    // 300. The Tag of -1 still fits one byte.
    Item(1)->SetImageIndex(300);
    Item(1)->Tag = -1;
    Item(1)->Enabled = false;
    const std::string written = list.Items().Write();
    EXPECT_EQ(written, Bytes({1, 6, 3, '1', '.', '7', 2, 2,                           //
                              6, 6, 'K', 'u', 'n', 'd', 'e', 'n', 2, 3, 2, 7, 9,      //
                              6, 6, 'A', 'r', 'c', 'h', 'i', 'v', 3, 0x2C, 1, 2, 0xFF, 8,  //
                              0}));
    TShortcutList copy;
    copy.Items().Read(written);
    // Writing the copy again compares all four values of both items at once.
    EXPECT_EQ(copy.Items().Write(), written);
    EXPECT_FALSE(copy.Items().Item(1)->Enabled);
    EXPECT_EQ(copy.Items().Item(1)->GetImageIndex(), 300);

    // A caption over 255 bytes is a long text, a large number 32 bits.
    list.Items().Clear();
    Fill({""});
    Item(0)->SetCaption(std::string(300, 'x'));
    Item(0)->Tag = 100000;
    const std::string longer = list.Items().Write();
    // The item data begins after 8 bytes of version and item count. The length takes four bytes,
    // 44 + 1 × 256 = 300.
    EXPECT_EQ(longer.substr(8, 5), Bytes({12, 0x2C, 1, 0, 0}));
    copy.Items().Read(longer);
    EXPECT_EQ(copy.Items().Item(0)->GetCaption().size(), 300u);
    EXPECT_EQ(copy.Items().Item(0)->Tag, 100000);
}

TEST_F(ShortcutListRules, OlderVersionsRestoreTheirValuesAndTheOthersKeepTheirDefaults) {
    // 1.0 has caption and image, 1.13 adds the Tag and 1.7 Enabled. The number after the dot must
    // not be ranked as 13 above 7: the reader would then want a fourth value from 1.13 and fail.
    const struct {
        std::string data;
        int tag;
        bool enabled;
    } cases[] = {
        {Bytes({1, 6, 4, '1', '.', '1', '3', 2, 1, 6, 1, 'A', 2, 5, 2, 9, 0}), 9, true},
        {Bytes({1, 6, 3, '1', '.', '0', 2, 1, 6, 1, 'A', 2, 5, 0}), 0, true},
        {Bytes({1, 6, 3, '1', '.', '7', 2, 1, 6, 1, 'A', 2, 5, 2, 9, 8, 0}), 9, false},
    };
    for (const auto& c : cases) {
        // Cleared first, so the item found afterwards comes from this case.
        list.Items().Clear();
        list.Items().Read(c.data);
        ASSERT_EQ(list.Items().Count(), 1);
        EXPECT_EQ(Item(0)->GetCaption(), "A");
        EXPECT_EQ(Item(0)->GetImageIndex(), 5);
        EXPECT_EQ(Item(0)->Tag, c.tag);
        EXPECT_EQ(Item(0)->Enabled, c.enabled);
    }
}

TEST_F(ShortcutListRules, AMalformedStreamIsRefusedAndTheItemsStayAsTheyWere) {
    Fill({"Kunden", "Archiv"});
    Item(1)->Tag = 3;
    // The written form holds every value of every item, so comparing it later detects a partly
    // applied read.
    const std::string before = list.Items().Write();
    // A valid stream of 17 bytes, the last at offset 16, from which several cases are cut or
    // extended.
    const std::string good = Bytes({1, 6, 3, '1', '.', '7', 2, 1, 6, 1, 'A', 2, 5, 2, 9, 9, 0});
    // The length is 0x88 + 0x13 × 256 = 136 + 4864 = 5000, and all 5000 characters follow. The
    // refusal therefore comes from the limit on a text and not from missing data.
    std::string tooLong = Bytes({1, 6, 3, '1', '.', '7', 2, 1, 12, 0x88, 0x13, 0, 0});
    tooLong += std::string(5000, 'x') + Bytes({2, 5, 2, 9, 9, 0});
    // The offset is where reading stopped. A wrong kind of value is reported at its first byte,
    // such as 8 for a number in place of the caption; a bad count is reported after the number, at
    // 8 for one byte and at 11 for four. When two items are announced and one follows, the end
    // mark at 16 stands where the second caption is expected.
    const struct {
        std::string data;
        const char* message;
    } cases[] = {
        {"", "the data ends early at byte 0"},
        {good.substr(0, good.size() - 1), "the data ends early at byte 16"},
        {good.substr(0, 11), "the data ends early at byte 11"},
        {Bytes({6, 3, '1', '.', '7'}), "a list is expected at byte 0"},
        {Bytes({1, 6, 3, '1', '.', '7', 2, 0xFF, 0}), "the number of items is out of range at byte 8"},
        {Bytes({1, 6, 3, '1', '.', '7', 4, 0xFF, 0xFF, 0xFF, 0x7F}), "the number of items is out of range at byte 11"},
        {Bytes({1, 6, 3, '1', '.', '7', 2, 1, 2, 1, 2, 5, 2, 9, 9, 0}), "a text is expected at byte 8"},
        {Bytes({1, 6, 3, '1', '.', '7', 2, 1, 6, 1, 'A', 2, 5, 2, 9, 2, 1, 0}), "a boolean is expected at byte 15"},
        {Bytes({1, 6, 3, '1', '.', '7', 2, 1, 6, 2, 0xC3, 0x28, 2, 5, 2, 9, 9, 0}), "a text is no UTF-8 at byte 10"},
        {Bytes({1, 6, 3, '1', '.', '7', 2, 2, 6, 1, 'A', 2, 5, 2, 9, 9, 0}), "a text is expected at byte 16"},
        {good + "x", "data follows the end of the list at byte 17"},
        {tooLong, "a text is too long at byte 13"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageOf([&] { list.Items().Read(c.data); }),
                  std::string("The shortcut items cannot be read: ") + c.message);
        // Checked after every case, so a refusal late in the data must also leave the two items
        // untouched.
        EXPECT_EQ(list.Items().Write(), before) << c.message;
    }
}

}  // namespace
