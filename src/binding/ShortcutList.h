#pragma once
// The shortcut list without a widget: a vertical list of icons with
// captions (the items) that a sheet of the shortcut bar (binding/ShortcutBar.h)
// holds. It lays the items out for its client size, tells which item is under
// a point, follows the mouse (hot item, pressed item, click on release over
// the same item), scrolls by its arrow buttons with a short animation (40 ms
// on the event loop's timers; only the picture moves, the positions are
// final at once), reorders items by drag and drop between lists, and writes
// and reads its items as the "Items" value of a form stream (version "1.7"
// written; "1.13" and older read). The widget (gui/controls/ShortcutWidgets.h)
// measures texts, paints what the list answers and forwards the mouse.
//
// ShadeColors gives the three edge colours of a colour that the list and the
// bar paint their three-dimensional frames with.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "binding/Color.h"
#include "binding/ToolkitServices.h"

namespace kalmor {

class TShortcutItems;
class TShortcutList;

inline constexpr TColor clBtnHighlight{static_cast<std::int32_t>(0x80000014u)};
inline constexpr TColor clNavy{0x800000};

struct TShadedColors {
    TColor Dark, Light, Mid;
};
// toRGB gives the red, green and blue of a system colour (the widget layer:
// the palette's colour).
TShadedColors ShadeColors(TColor color, const std::function<TColor(TColor)>& toRGB);

struct TKernSize {
    int Width = 0, Height = 0;
};

// The rectangles of lists and bars; Right and Bottom exclusive.
inline bool RectContains(const TKernRect& r, int x, int y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}
inline bool RectEmpty(const TKernRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// The character after the first single "&" of a caption, upper-cased
// (ASCII); 0 when none.
char32_t AcceleratorOf(const std::string& caption);
// The character (any case) is the caption's accelerator.
bool IsAccelerator(char32_t character, const std::string& caption);

class TShortcutItem {
public:
    explicit TShortcutItem(TShortcutItems* owner) : owner_(owner) {}
    TShortcutItem(const TShortcutItem&) = delete;
    TShortcutItem& operator=(const TShortcutItem&) = delete;

    TShortcutItems* GetOwner() const { return owner_; }
    TShortcutList* List() const;
    // -1 when it has no owner.
    int Index() const;

    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& caption);
    int32_t GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(int32_t index);
    // Attached by the user of the list; not owned.
    void* Data = nullptr;
    int32_t Tag = 0;
    bool Enabled = true;
    // Computed by the arrangement.
    int32_t Left = 0, Top = 0;

    // Caption and image index (through their setters), Data, Tag and Enabled.
    void Assign(const TShortcutItem& source);

private:
    friend class TShortcutItems;
    void Changed();
    TShortcutItems* owner_;
    std::string caption_;
    int32_t imageIndex_ = 0;
};

// The owning collection of a list's items.
class TShortcutItems {
public:
    explicit TShortcutItems(TShortcutList* list) : list_(list) {}
    TShortcutItems(const TShortcutItems&) = delete;
    TShortcutItems& operator=(const TShortcutItems&) = delete;

    TShortcutList* GetList() const { return list_; }
    TShortcutItem* Add();
    TShortcutItem* Insert(int index);
    int Count() const { return static_cast<int>(items_.size()); }
    // nullptr outside 0..Count-1.
    TShortcutItem* Item(int index) const;
    int IndexOf(const TShortcutItem* item) const;
    void Delete(int index);
    void Clear();
    void BeginUpdate() { ++updates_; }
    void EndUpdate();
    bool Updating() const { return updates_ > 0; }
    void Assign(const TShortcutItems& source);

    // The "Items" value of a form stream: nothing for an empty collection.
    std::string Write() const;
    // Reads an "Items" value from data at pos (moved behind it). A malformed
    // or oversized value raises and leaves the collection as it was.
    void Read(std::string_view data, size_t& pos);
    // The whole of data is one "Items" value.
    void Read(std::string_view data);

    static constexpr int kMaxItems = 10000;
    static constexpr size_t kMaxCaption = 4096;

private:
    friend class TShortcutItem;
    void Changed();
    TShortcutList* list_;
    std::vector<std::unique_ptr<TShortcutItem>> items_;
    int updates_ = 0;
};

enum class TShortcutStyle { ssLargeImages, ssSmallImages };

// The reorder drag of the program: one item at a time.
struct TShortcutDragState {
    bool Active = false;
    TShortcutItem* Dragged = nullptr;
    TShortcutList* Target = nullptr;
    TShortcutItem* TargetItem = nullptr;
    // 0 none, 1 insert before TargetItem, 2 append.
    int Kind = 0;
    TKernRect Indicator;
};
TShortcutDragState& ShortcutDrag();

class TShortcutList {
public:
    TShortcutList();
    virtual ~TShortcutList();
    TShortcutList(const TShortcutList&) = delete;
    TShortcutList& operator=(const TShortcutList&) = delete;

    TShortcutItems& Items() { return items_; }
    void SetItems(const TShortcutItems& source) { items_.Assign(source); }

    // The loop of the hover timer and the scroll animation; none: no hover
    // timer and no animation.
    void SetEventLoop(IEventLoop* loop) { loop_ = loop; }
    // The size of a text (single line, or wrapped at width); the default
    // counts 6 pixels a character and 13 a line.
    std::function<TKernSize(const std::string& text, int wrapWidth)> MeasureText;
    // Is the mouse pointer inside the client area (the hover timer asks).
    std::function<bool()> CursorInside;
    // Something to paint again.
    std::function<void()> Invalidate;
    // The milliseconds of a monotonic clock; the default counts the
    // animation's 1 ms ticks.
    std::function<int64_t()> TickCount;
    // An item drag begins (the widget starts its drag operation).
    std::function<void()> StartItemDrag;

    TShortcutStyle GetStyle() const { return style_; }
    // Resets the scroll offset.
    void SetStyle(TShortcutStyle style);
    // The current image list's size; 0: the default (16 small, 32 large).
    void SetImageSize(int width, int height);
    int IconWidth() const;
    int IconHeight() const;
    int Spacing() const { return style_ == TShortcutStyle::ssSmallImages ? 6 : 12; }
    // The items fill frames of the full width (the bar's soButtonItems).
    bool ButtonItems = false;
    bool AllowReorder = true;
    bool Enabled = true;
    bool Visible = true;
    // The arrow buttons' side.
    int ButtonSize = 16;

    std::function<void(TShortcutList& list, TShortcutItem* item)> OnReorder;
    std::function<void(TShortcutList& list, TShortcutItem* item, bool& allow)> OnReordering;
    std::function<void(TShortcutList& list, TShortcutItem* item, bool& accept)> OnAcceptItem;
    std::function<void(TShortcutList& list)> OnClick;
    // A drag that is no item drag: over the list (answers whether it is
    // accepted) and dropped on it; a context menu asked at the point.
    std::function<bool(TShortcutList& list, int x, int y)> OnDragOver;
    std::function<void(TShortcutList& list, int x, int y)> OnDragDrop;
    std::function<void(TShortcutList& list, int x, int y)> OnPopup;

    void SetClientSize(int width, int height);
    int ClientWidth() const { return width_; }
    int ClientHeight() const { return height_; }
    // Nothing while loading.
    void BeginLoading() { ++loading_; }
    void EndLoading();

    void ArrangeItems();
    TKernRect IconRect(const TShortcutItem* item) const;
    TKernRect TextRect(const TShortcutItem* item) const;
    TKernRect ItemRect(const TShortcutItem* item) const;
    TKernRect FrameRect(const TShortcutItem* item) const;
    TShortcutItem* ItemAtPos(int x, int y) const;
    // The clicked item while OnClick runs, else the hot item.
    TShortcutItem* CurrentItem() const { return clicked_ ? clicked_ : hot_; }
    TShortcutItem* HotItem() const { return hot_; }
    // 0 none, 1 hot, 2 pressed.
    int ItemState() const { return state_; }
    int32_t ScrollOffset() const { return offset_; }
    bool UpButtonVisible() const { return upVisible_; }
    bool DownButtonVisible() const { return downVisible_; }
    TKernRect UpButtonRect() const { return {width_ - ButtonSize, 0, width_, ButtonSize}; }
    TKernRect DownButtonRect() const { return {width_ - ButtonSize, height_ - ButtonSize, width_, height_}; }

    // The mouse. Answer false when the list has no current item and the
    // message belongs to the parent instead.
    void MouseMove(int x, int y, bool buttonDown);
    bool MouseDown(int x, int y, bool left);
    bool MouseUp(int x, int y, bool left);
    void MouseLeave();
    void CancelMode();
    bool Inside() const { return inside_; }
    // A dialog character: clicks the first item whose accelerator it is.
    bool DialogChar(char32_t character);

    void UpButtonClick();
    void DownButtonClick();
    // Scrolls the items by amount pixels (animated on the loop).
    void ScrollBy(int amount);
    bool Animating() const { return animation_ != 0; }
    // Where the picture of the items is while an animation runs, relative
    // to their final places.
    int AnimationShift() const;

    // Reorder drag: over this list at the point (answers whether a drop is
    // accepted), the drop, the end of any drag.
    bool ItemDragOver(int x, int y);
    void ItemDragDrop();
    static void EndItemDrag();

private:
    void Reevaluate(int x, int y);
    void Click(TShortcutItem* item);
    void SetState(int state);
    void MoveIndicator(TShortcutList* list, TShortcutItem* item, int kind, TKernRect rect);
    void Forget(TShortcutItem* item);
    void Repaint() {
        if (Invalidate) Invalidate();
    }
    TKernSize Measure(const std::string& text, int wrapWidth) const;
    void UpdateButtons();
    TShortcutItem* TopItem() const;
    void StopHover();
    void StopAnimation();
    void AnimationTick();
    friend class TShortcutItems;

    TShortcutItems items_{this};
    IEventLoop* loop_ = nullptr;
    TShortcutStyle style_ = TShortcutStyle::ssLargeImages;
    int imageWidth_ = 0, imageHeight_ = 0;
    int width_ = 100, height_ = 100;
    int loading_ = 0;
    int32_t offset_ = 0;
    TShortcutItem* hot_ = nullptr;
    TShortcutItem* clicked_ = nullptr;
    int state_ = 0;
    bool mouseDown_ = false;
    int downX_ = 0, downY_ = 0;
    bool inside_ = false;
    TTimerId hover_ = 0;
    bool upVisible_ = false, downVisible_ = false;
    // The animation: timer, distance, moved so far, its clock.
    TTimerId animation_ = 0;
    int animAmount_ = 0, animMoved_ = 0, animStep_ = 1;
    int64_t animStart_ = 0, animTicks_ = 0;
};

// The smooth step of an animation: after moved of distance pixels in
// elapsed of duration milliseconds, the pixels of the next pass.
int AnimationStep(int distance, int moved, int64_t elapsed, int64_t duration);

// The arrow button's repeat: a press clicks at once (1 ms), then every
// 150 ms while held; the release clicks only when no repeated click came.
// Something dragged over the button clicks it every 150 ms until it leaves.
class TShortcutButtonRepeat {
public:
    explicit TShortcutButtonRepeat(std::function<void()> click) : click_(std::move(click)) {}
    ~TShortcutButtonRepeat();
    TShortcutButtonRepeat(const TShortcutButtonRepeat&) = delete;
    TShortcutButtonRepeat& operator=(const TShortcutButtonRepeat&) = delete;
    void SetEventLoop(IEventLoop* loop) { loop_ = loop; }
    void Press();
    // inside: the pointer is over the button.
    void Move(bool inside) { inside_ = inside; }
    void Release();
    // A drag is over the button (true) or left it.
    void DragOver(bool over);
    // The button is hidden: no timer runs, a press ends as released.
    void Hide();
    bool Down() const { return down_; }
    bool PressedInside() const { return down_ && inside_; }

private:
    void Tick();
    void DragTick();
    std::function<void()> click_;
    IEventLoop* loop_ = nullptr;
    TTimerId timer_ = 0, dragTimer_ = 0;
    bool dragOver_ = false;
    bool down_ = false, inside_ = false, repeated_ = false;
};

}  // namespace kalmor
