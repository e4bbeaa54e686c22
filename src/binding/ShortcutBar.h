#pragma once
// The shortcut bar without a widget: an accordion of sheets. Every visible
// sheet has a tab (a strip of the full width with its caption); the tabs up
// to the active sheet stack from the top, the others at the bottom, and the
// active sheet, which holds a shortcut list (binding/ShortcutList.h), fills
// the space between. The bar lays tabs and sheets out for its client size,
// scrolls the tabs in steps of 8 pixels when they do not fit, tracks the tab
// under the mouse, activates a sheet on a tab click (press and release on
// the same tab), by accelerator or after something rested 200 ms over its
// tab, and may animate the change (125 ms on the event loop's timers; the
// new sheet is active once the animation ends). OnChanging may refuse a
// change. The widget (gui/controls/ShortcutWidgets.h) paints the tabs in
// the look the bar answers and shows the active sheet's list.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/ShortcutList.h"

namespace kalmor {

class TShortcutBar;


struct TShortcutOptions {
    bool FlatTabs = true;
    bool ButtonTabs = true;
    bool HotTabs = false;
    bool ButtonItems = false;
    bool AnimatedSheets = true;
};

enum class TShortcutTabLook { Standard, Flat, Raised, Pressed };

class TShortcutSheet {
public:
    TShortcutSheet();
    virtual ~TShortcutSheet();
    TShortcutSheet(const TShortcutSheet&) = delete;
    TShortcutSheet& operator=(const TShortcutSheet&) = delete;

    TShortcutBar* GetBar() const { return bar_; }
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& caption);
    // The tab's visibility.
    bool GetVisible() const { return visible_; }
    void SetVisible(bool visible);
    // The place in the bar's list of all sheets; -1 without a bar. Raises
    // "%d is an invalid SheetIndex value.  SheetIndex must be between 0 and
    // %d" outside the list.
    int GetSheetIndex() const;
    void SetSheetIndex(int index);
    // The place among the visible sheets; -1 when hidden or without a bar.
    int VisibleIndex() const;
    // The sheet's list, made by AddShortcutList; nullptr when none.
    TShortcutList* ItemList() const { return list_.get(); }
    TShortcutList* AddShortcutList();
    // Given by the bar's layout.
    TKernRect Bounds;

private:
    friend class TShortcutBar;
    TShortcutBar* bar_ = nullptr;
    std::string caption_;
    bool visible_ = true;
    std::unique_ptr<TShortcutList> list_;
};

class TShortcutBar {
public:
    TShortcutBar();
    virtual ~TShortcutBar();
    TShortcutBar(const TShortcutBar&) = delete;
    TShortcutBar& operator=(const TShortcutBar&) = delete;

    // The loop of the hot-tracking, drag-over and animation timers (and of
    // the sheets' lists).
    void SetEventLoop(IEventLoop* loop);
    IEventLoop* GetEventLoop() const { return loop_; }
    // Is the mouse pointer inside the client area (the hot-tracking timer
    // asks).
    std::function<bool()> CursorInside;
    // Something to paint again; a sheet was added or removed (the widget
    // makes or drops its window).
    std::function<void()> Invalidate;
    std::function<void(TShortcutSheet* sheet)> SheetAdded;
    std::function<void(TShortcutSheet* sheet)> SheetRemoving;

    // Appends the sheet (taken over), makes it active and lays out.
    TShortcutSheet* InsertSheet(std::unique_ptr<TShortcutSheet> sheet);
    // Takes the sheet out (handed back); a sheet near its place becomes
    // active when it was.
    std::unique_ptr<TShortcutSheet> RemoveSheet(TShortcutSheet* sheet);
    int SheetCount() const { return static_cast<int>(sheets_.size()); }
    TShortcutSheet* Sheets(int index) const;
    int VisibleSheetCount() const;
    // nullptr outside the visible sheets.
    TShortcutSheet* VisibleSheets(int index) const;

    TShortcutSheet* GetActiveSheet() const { return active_; }
    // Asks OnChanging (unless loading); nullptr: the first visible sheet.
    void SetActiveSheet(TShortcutSheet* sheet);
    std::function<void(TShortcutBar& bar, bool& allowChange)> OnChanging;
    std::function<void(TShortcutBar& bar)> OnChange;

    const TShortcutOptions& GetOptions() const { return options_; }
    void SetOptions(const TShortcutOptions& options);
    int GetTabHeight() const { return tabHeight_; }
    void SetTabHeight(int height);
    int GetMinSheetHeight() const { return minSheetHeight_; }
    // Negative values become 0.
    void SetMinSheetHeight(int height);
    TColor Color = clBtnShadow;
    TColor TabColor = clBtnFace;
    bool Enabled = true;

    void SetClientSize(int width, int height);
    int ClientWidth() const { return width_; }
    int ClientHeight() const { return height_; }
    void BeginLoading() { ++loading_; }
    // A bar without an active sheet activates the first visible one.
    void EndLoading();
    bool Loading() const { return loading_ > 0; }

    int Step() const { return tabHeight_ + Gap(); }
    int Gap() const { return options_.FlatTabs ? 0 : 1; }
    TKernRect TabRect(int visibleIndex) const;
    // The visible index of the tab at the point; -1 for none.
    int TabAt(int x, int y) const;
    void LayoutSheets();
    // Where the active sheet's list sits in the client area: the sheet
    // without its border (one pixel left and top with flat tabs), less 5
    // pixels on every side unless the items are buttons.
    TKernRect ListBounds() const;
    // The frame around the client area with flat tabs.
    int BorderWidth() const { return options_.FlatTabs ? 1 : 0; }
    int TabOffset() const { return offset_; }
    bool UpButtonVisible() const { return upVisible_; }
    bool DownButtonVisible() const { return downVisible_; }
    TKernRect UpButtonRect() const { return {0, 0, width_, 12}; }
    TKernRect DownButtonRect() const { return {0, height_ - 12, width_, height_}; }
    void UpButtonClick();
    void DownButtonClick();

    // The visible index of the hot and the pressed tab; -1 for none.
    int HotIndex() const { return hot_; }
    int PressedIndex() const { return pressed_; }
    // How tab i is painted, and whether its caption is hot (navy).
    TShortcutTabLook TabLook(int visibleIndex) const;
    bool HotText(int visibleIndex) const;

    // The mouse; answers whether the hand cursor shows.
    bool MouseMove(int x, int y);
    void MouseDown(int x, int y, bool left);
    void MouseUp(int x, int y, bool left);
    void MouseLeave();
    // Something is dragged over the bar at the point; leaving it.
    void DragOver(int x, int y);
    void DragLeave();
    bool DialogChar(char32_t character);
    // Activates the visible sheet i as a tab click does (OnChanging, the
    // animation); out of range: the first visible sheet.
    void ActivateTab(int visibleIndex);

    bool Animating() const { return animation_ != 0; }
    // While the animation runs: the tab's shift from its place before the
    // change (pixels, down positive).
    int AnimationShift(int visibleIndex) const;
    // The activation of the sheet (without OnChanging).
    void ChangeActiveSheet(TShortcutSheet* sheet);
    // From list index on the first visible sheet, else the nearest before it.
    void SelectNearSheet(int index);

private:
    friend class TShortcutSheet;
    void SheetVisibilityChanged(TShortcutSheet* sheet);
    void MoveSheet(TShortcutSheet* sheet, int index);
    void BringActiveIntoView();
    void SetHot(int index);
    void StopTimer(TTimerId& timer);
    void AnimationTick();
    void FinishAnimation();
    void Repaint() {
        if (Invalidate) Invalidate();
    }
    TKernRect SheetRect() const;

    std::vector<std::unique_ptr<TShortcutSheet>> sheets_;
    TShortcutSheet* active_ = nullptr;
    IEventLoop* loop_ = nullptr;
    TShortcutOptions options_;
    int tabHeight_ = 19;
    int minSheetHeight_ = 0;
    int width_ = 84, height_ = 200;
    int loading_ = 0;
    int offset_ = 0;
    int hot_ = -1, pressed_ = -1;
    bool upVisible_ = false, downVisible_ = false;
    TTimerId hotTimer_ = 0, dragTimer_ = 0;
    int dragX_ = -1, dragY_ = -1;
    // The animation: from the active tab A to the target T.
    TTimerId animation_ = 0;
    int animFrom_ = -1, animTo_ = -1, animDistance_ = 0, animMoved_ = 0, animStep_ = 1;
    int64_t animTicks_ = 0;
};

}  // namespace kalmor
