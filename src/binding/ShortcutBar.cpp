/*
 * Stacks sheets under tabs with one sheet open: tabs up to the active one sit at the top, the
 * others below the open sheet. Clicks, a drag resting on a tab and accelerator keys all go through
 * ActivateTab, which switches at once or slides the tabs on a timer and switches at the end.
 * Changes of sheets, options or size end in LayoutSheets, which derives the geometry again and
 * repaints. Sheet indexes count all sheets, tab indexes only the visible ones, and the two must
 * not be mixed. Timers need an event loop; without one, tabs switch without animation.
 */
#include "binding/ShortcutBar.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/Exception.h"

namespace kalmor {

namespace {

constexpr std::chrono::milliseconds kHotInterval{100};
constexpr std::chrono::milliseconds kDragOverDelay{200};
constexpr int64_t kAnimationDuration = 125;
constexpr int kScrollStep = 8;

}  // namespace

// ----------------------------------------------------------------- sheets

TShortcutSheet::TShortcutSheet() = default;

TShortcutSheet::~TShortcutSheet() = default;

void TShortcutSheet::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    if (bar_) bar_->Repaint();
}

void TShortcutSheet::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    if (bar_) bar_->SheetVisibilityChanged(this);
}

// Looks the place up on each call, so no stored index can go stale when sheets are moved or
// removed.
int TShortcutSheet::GetSheetIndex() const {
    if (!bar_) return -1;
    for (int i = 0; i < bar_->SheetCount(); ++i)
        if (bar_->Sheets(i) == this) return i;
    return -1;
}

// Ignored for a sheet without a bar. The range check here is what MoveSheet relies on, as it does
// not check the index itself.
void TShortcutSheet::SetSheetIndex(int index) {
    if (!bar_) return;
    if (index < 0 || index > bar_->SheetCount() - 1)
        throw Exception(Format("%d is an invalid SheetIndex value.  SheetIndex must be between 0 and %d",
                               {index, bar_->SheetCount() - 1}));
    bar_->MoveSheet(this, index);
}

// Turns a sheet into its tab number, -1 for a hidden sheet or one without a bar. With A, a hidden
// B and C, sheet C has sheet index 2 but tab number 1.
int TShortcutSheet::VisibleIndex() const {
    if (!bar_ || !visible_) return -1;
    int index = 0;
    for (int i = 0; i < bar_->SheetCount(); ++i) {
        TShortcutSheet* sheet = bar_->Sheets(i);
        if (sheet == this) return index;
        if (sheet->visible_) ++index;
    }
    return -1;
}

// A second call frees the former list, so pointers to it from earlier calls die. The sheet owns
// the list; the caller only borrows it.
TShortcutList* TShortcutSheet::AddShortcutList() {
    list_ = std::make_unique<TShortcutList>();
    if (bar_) {
        list_->SetEventLoop(bar_->GetEventLoop());
        bar_->LayoutSheets();
    }
    return list_.get();
}

// -------------------------------------------------------------------- bar

TShortcutBar::TShortcutBar() = default;

TShortcutBar::~TShortcutBar() {
    // The timer handlers capture this, so none may outlive the bar.
    StopTimer(hotTimer_);
    StopTimer(dragTimer_);
    StopTimer(animation_);
    // Cut before the sheets are destroyed, so that none of them reaches back into a bar that is
    // going away.
    for (auto& sheet : sheets_) sheet->bar_ = nullptr;
    active_ = nullptr;
}

void TShortcutBar::SetEventLoop(IEventLoop* loop) {
    loop_ = loop;
    for (auto& sheet : sheets_)
        if (sheet->list_) sheet->list_->SetEventLoop(loop);
}

// Resets the id as well: 0 stands for "not running", and the tests before StartTimer depend on it.
void TShortcutBar::StopTimer(TTimerId& timer) {
    if (timer && loop_) loop_->StopTimer(timer);
    timer = 0;
}

TShortcutSheet* TShortcutBar::InsertSheet(std::unique_ptr<TShortcutSheet> sheet) {
    TShortcutSheet* added = sheet.get();
    sheets_.push_back(std::move(sheet));
    added->bar_ = this;
    if (added->list_) added->list_->SetEventLoop(loop_);
    // Told after the sheet belongs to the bar but before it becomes active, so the handler still
    // sees the former active sheet.
    if (SheetAdded) SheetAdded(added);
    ChangeActiveSheet(added);
    LayoutSheets();
    return added;
}

std::unique_ptr<TShortcutSheet> TShortcutBar::RemoveSheet(TShortcutSheet* sheet) {
    const int index = sheet ? sheet->GetSheetIndex() : -1;
    if (index < 0) return nullptr;
    if (SheetRemoving) SheetRemoving(sheet);
    // Must come before the erase: animTo_ is a tab number and would name another sheet once the
    // tabs have moved up.
    if (animation_) FinishAnimation();
    std::unique_ptr<TShortcutSheet> gone = std::move(sheets_[static_cast<size_t>(index)]);
    sheets_.erase(sheets_.begin() + index);
    gone->bar_ = nullptr;
    // Both are tab numbers that may now point at a different tab.
    hot_ = pressed_ = -1;
    if (active_ == sheet) {
        active_ = nullptr;
        // The index now names the sheet that followed: when the active sheet 2 of four goes, the
        // former sheet 3 stands at 2 and is tried first.
        SelectNearSheet(index);
    }
    LayoutSheets();
    return gone;
}

TShortcutSheet* TShortcutBar::Sheets(int index) const {
    return index >= 0 && index < SheetCount() ? sheets_[static_cast<size_t>(index)].get() : nullptr;
}

int TShortcutBar::VisibleSheetCount() const {
    return static_cast<int>(std::count_if(sheets_.begin(), sheets_.end(), [](const auto& s) { return s->visible_; }));
}

TShortcutSheet* TShortcutBar::VisibleSheets(int index) const {
    if (index < 0) return nullptr;
    // The index counts down on visible sheets only, since the second test is skipped for hidden
    // ones.
    for (const auto& sheet : sheets_)
        if (sheet->visible_ && index-- == 0) return sheet.get();
    return nullptr;
}

void TShortcutBar::MoveSheet(TShortcutSheet* sheet, int index) {
    const int from = sheet->GetSheetIndex();
    if (from == index) return;
    std::unique_ptr<TShortcutSheet> moving = std::move(sheets_[static_cast<size_t>(from)]);
    sheets_.erase(sheets_.begin() + from);
    // The index is the final place, counted after the removal: moving A to 2 in A B C D leaves B C
    // D and then gives B C A D.
    sheets_.insert(sheets_.begin() + index, std::move(moving));
    LayoutSheets();
}

void TShortcutBar::SheetVisibilityChanged(TShortcutSheet* sheet) {
    // A hidden tab, or a shown one on a bar without an active sheet: the
    // sheet near its place becomes active.
    if (!sheet->visible_ || !active_) SelectNearSheet(sheet->GetSheetIndex());
    LayoutSheets();
}

// OnChanging can refuse the change, except during loading. Null or a sheet of another bar selects
// the first visible sheet.
void TShortcutBar::SetActiveSheet(TShortcutSheet* sheet) {
    if (!loading_ && OnChanging) {
        bool allow = true;
        OnChanging(*this, allow);
        if (!allow) return;
    }
    if (sheet && sheet->bar_ == this) ChangeActiveSheet(sheet);
    else SelectNearSheet(0);
    LayoutSheets();
}

// Tells OnChange only of a real change, but scrolls to the active tab even without one. Callers
// lay out afterwards, since this does so only when the offset moves.
void TShortcutBar::ChangeActiveSheet(TShortcutSheet* sheet) {
    if (sheet != active_) {
        active_ = sheet && sheet->visible_ ? sheet : nullptr;
        if (!loading_ && OnChange) OnChange(*this);
    }
    BringActiveIntoView();
}

// Takes the first visible sheet from the index onwards, then the nearest one before it. With index
// 2 and sheets 0, 1 and 4 visible it picks 4; with only 0 and 1 visible it picks 1.
void TShortcutBar::SelectNearSheet(int index) {
    const int count = SheetCount();
    if (count == 0) {
        ChangeActiveSheet(nullptr);
        return;
    }
    index = std::clamp(index, 0, count - 1);
    for (int i = index; i < count; ++i)
        if (sheets_[static_cast<size_t>(i)]->visible_) return ChangeActiveSheet(sheets_[static_cast<size_t>(i)].get());
    for (int i = index - 1; i >= 0; --i)
        if (sheets_[static_cast<size_t>(i)]->visible_) return ChangeActiveSheet(sheets_[static_cast<size_t>(i)].get());
    ChangeActiveSheet(nullptr);
}

void TShortcutBar::EndLoading() {
    // Loading can nest: only the call that brings the counter to zero goes on, and a call without
    // a matching start does nothing.
    if (loading_ == 0 || --loading_ > 0) return;
    if (!active_) SelectNearSheet(0);
    LayoutSheets();
}

void TShortcutBar::SetOptions(const TShortcutOptions& options) {
    options_ = options;
    LayoutSheets();
}

void TShortcutBar::SetTabHeight(int height) {
    tabHeight_ = height;
    LayoutSheets();
}

void TShortcutBar::SetMinSheetHeight(int height) {
    minSheetHeight_ = std::max(height, 0);
    LayoutSheets();
}

void TShortcutBar::SetClientSize(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    LayoutSheets();
}

// ----------------------------------------------------------------- layout

TKernRect TShortcutBar::TabRect(int n) const {
    const int count = VisibleSheetCount();
    const int a = active_ ? active_->VisibleIndex() : -1;
    if (n < 0 || n >= count || a < 0) return {};
    int y = offset_;
    for (int i = 0; i < n; ++i) {
        y += Step();
        if (i == a) {
            // Tabs after the active one are measured from the bottom. With Step() 20, Gap() 1,
            // height 300, four tabs and tab 1 active, tab 2 starts at 300 - 40 + 1 = 261 and tab 3
            // at 281. If that leaves less than the minimum sheet height, they are pushed down
            // instead, possibly past the bar's end.
            const int lower = height_ - Step() * (count - a - 1) + Gap();
            y = lower - y < minSheetHeight_ ? y + minSheetHeight_ : lower;
        }
    }
    return {0, y, width_, y + tabHeight_};
}

int TShortcutBar::TabAt(int x, int y) const {
    for (int i = 0; i < VisibleSheetCount(); ++i)
        if (RectContains(TabRect(i), x, y)) return i;
    return -1;
}

TKernRect TShortcutBar::SheetRect() const {
    const int a = active_ ? active_->VisibleIndex() : -1;
    if (a < 0) return {};
    const int count = VisibleSheetCount();
    // The open sheet fills the space between the two groups of tabs; it uses the same offset and
    // minimum height as TabRect, so a change to one needs the other.
    TKernRect rect{0, Step() * (a + 1) - 1 + offset_, width_, height_ - Step() * (count - a - 1)};
    if (rect.Bottom - rect.Top < minSheetHeight_) rect.Bottom = rect.Top + minSheetHeight_;
    if (!options_.FlatTabs) rect.Bottom += 1;
    return rect;
}

TKernRect TShortcutBar::ListBounds() const {
    TKernRect rect = SheetRect();
    if (RectEmpty(rect)) return {};
    rect.Left += BorderWidth();
    rect.Top += BorderWidth();
    if (!options_.ButtonItems) rect = {rect.Left + 5, rect.Top + 5, rect.Right - 5, rect.Bottom - 5};
    // A very small bar would turn the rectangle inside out after the insets; it shrinks to size
    // zero instead.
    if (rect.Right < rect.Left) rect.Right = rect.Left;
    if (rect.Bottom < rect.Top) rect.Bottom = rect.Top;
    return rect;
}

void TShortcutBar::LayoutSheets() {
    const TKernRect rect = SheetRect();
    const TKernRect list = ListBounds();
    // Worked out afresh from the tab places; BringActiveIntoView reads these flags as the last
    // layout left them.
    upVisible_ = false;
    downVisible_ = false;
    for (int i = 0; i < VisibleSheetCount(); ++i) {
        const TKernRect tab = TabRect(i);
        if (tab.Top < 0) upVisible_ = true;
        if (tab.Bottom > height_) downVisible_ = true;
    }
    for (auto& sheet : sheets_) {
        sheet->Bounds = rect;
        if (TShortcutList* sheetList = sheet->list_.get()) {
            sheetList->ButtonItems = options_.ButtonItems;
            sheetList->SetClientSize(list.Right - list.Left, list.Bottom - list.Top);
            sheetList->ArrangeItems();
        }
    }
    Repaint();
}

void TShortcutBar::BringActiveIntoView() {
    const int a = active_ ? active_->VisibleIndex() : -1;
    if (a < 0) return;
    const int count = VisibleSheetCount();
    // Keeps 12 units clear at an edge where more tabs are hidden, unless the active tab is itself
    // the first or last. The lower edge is served first and the upper last, so the top wins when
    // both cannot fit. With upper 12 and a tab at -10, three steps of 8 bring it to 14.
    const int upper = upVisible_ && a > 0 ? 12 : 0;
    const int lower = height_ - (downVisible_ && a < count - 1 ? 12 : 0);
    const int before = offset_;
    while (TabRect(a).Bottom > lower) offset_ -= kScrollStep;
    while (TabRect(a).Top < upper) offset_ += kScrollStep;
    if (offset_ != before) LayoutSheets();
}

void TShortcutBar::UpButtonClick() {
    // A larger offset moves everything down and so uncovers what lies above.
    offset_ += kScrollStep;
    LayoutSheets();
}

void TShortcutBar::DownButtonClick() {
    offset_ -= kScrollStep;
    LayoutSheets();
}

TShortcutTabLook TShortcutBar::TabLook(int i) const {
    // A held tab looks pressed only while the cursor is on it, and no other tab is raised
    // meanwhile.
    if (options_.ButtonTabs && i == pressed_ && i == hot_) return TShortcutTabLook::Pressed;
    if (options_.ButtonTabs && i == hot_ && pressed_ < 0) return TShortcutTabLook::Raised;
    return options_.FlatTabs ? TShortcutTabLook::Flat : TShortcutTabLook::Standard;
}

bool TShortcutBar::HotText(int i) const { return options_.HotTabs && i == hot_ && pressed_ < 0; }

// ------------------------------------------------------------------ mouse

void TShortcutBar::SetHot(int index) {
    if (index == hot_) return;
    hot_ = index;
    // One timer serves all hot tabs: it goes on while the cursor moves from tab to tab and ends in
    // MouseLeave, which it calls itself once CursorInside answers false.
    if (hot_ >= 0 && loop_ && !hotTimer_)
        hotTimer_ = loop_->StartTimer(kHotInterval, [this] {
            if (CursorInside && !CursorInside()) MouseLeave();
        });
    Repaint();
}

bool TShortcutBar::MouseMove(int x, int y) {
    const int tab = TabAt(x, y);
    SetHot(tab);
    return tab >= 0;
}

void TShortcutBar::MouseDown(int x, int y, bool left) {
    SetHot(TabAt(x, y));
    if (left && hot_ >= 0) {
        pressed_ = hot_;
        Repaint();
    }
}

void TShortcutBar::MouseUp(int x, int y, bool left) {
    if (!left) return;
    SetHot(TabAt(x, y));
    const int pressed = pressed_;
    // Cleared before the activation, so handlers called from there find no pressed tab. A click
    // counts only when released on the tab where it began.
    pressed_ = -1;
    if (pressed >= 0 && pressed == hot_) ActivateTab(pressed);
    Repaint();
}

void TShortcutBar::MouseLeave() {
    StopTimer(hotTimer_);
    SetHot(-1);
}

void TShortcutBar::DragOver(int x, int y) {
    dragX_ = x;
    dragY_ = y;
    // The delay runs from the first contact with a tab and further moves do not restart it; the
    // handler then looks at the latest position.
    if (TabAt(x, y) >= 0 && !dragTimer_ && loop_)
        dragTimer_ = loop_->StartTimer(kDragOverDelay, [this] {
            // Stopped first, which makes it fire once. The event loop must allow a handler to stop
            // its own timer and run on.
            StopTimer(dragTimer_);
            const int tab = TabAt(dragX_, dragY_);
            if (tab >= 0) ActivateTab(tab);
        });
}

void TShortcutBar::DragLeave() {
    // The timer may still fire, but finds no tab at -1, -1.
    dragX_ = -1;
    dragY_ = -1;
}

bool TShortcutBar::DialogChar(char32_t character) {
    if (!Enabled) return false;
    for (int i = 0; i < VisibleSheetCount(); ++i)
        if (IsAccelerator(character, VisibleSheets(i)->GetCaption())) {
            // The first matching tab wins, and the key counts as used even if OnChanging refuses
            // the switch.
            ActivateTab(i);
            return true;
        }
    return false;
}

// ------------------------------------------------------------ activation

void TShortcutBar::ActivateTab(int i) {
    // A running slide is completed first; otherwise its target and timer id would be overwritten
    // below.
    if (animation_) FinishAnimation();
    if (OnChanging) {
        bool allow = true;
        OnChanging(*this, allow);
        if (!allow) return;
    }
    TShortcutSheet* target = VisibleSheets(i);
    const int a = active_ ? active_->VisibleIndex() : -1;
    if (options_.AnimatedSheets && loop_ && a >= 0 && target && i != a) {
        animFrom_ = a;
        animTo_ = i;
        // The distance the tabs between old and new place have to travel. From tab 1 to tab 2 with
        // the numbers in TabRect and a tab height of 19: 280 - (39 + 20) = 221, which takes tab 2
        // from 261 to 40, its place once active. The active sheet stays the old one until
        // FinishAnimation.
        const int after = a + 1 < VisibleSheetCount() ? TabRect(a + 1).Top : height_;
        animDistance_ = i < a ? (after - Step() * (a - i)) - TabRect(i).Bottom
                              : TabRect(i).Bottom - (TabRect(a).Bottom + Step() * (i - a));
        animDistance_ = std::abs(animDistance_);
        animMoved_ = 0;
        animStep_ = 1;
        animTicks_ = 0;
        animation_ = loop_->StartTimer(std::chrono::milliseconds(1), [this] { AnimationTick(); });
        Repaint();
        return;
    }
    if (target) ChangeActiveSheet(target);
    else SelectNearSheet(0);
    LayoutSheets();
}

void TShortcutBar::AnimationTick() {
    ++animTicks_;
    animMoved_ = std::min(animDistance_, animMoved_ + animStep_);
    // The end is counted in ticks, not measured time: the 125th tick finishes the slide however
    // far it got.
    if (animTicks_ >= kAnimationDuration) {
        FinishAnimation();
        return;
    }
    animStep_ = AnimationStep(animDistance_, animMoved_, animTicks_, kAnimationDuration);
    Repaint();
}

void TShortcutBar::FinishAnimation() {
    StopTimer(animation_);
    // Read before animTo_ is reset. The timer is already stopped, so an OnChange handler that
    // activates another tab starts from a clean state.
    TShortcutSheet* target = VisibleSheets(animTo_);
    animFrom_ = animTo_ = -1;
    animMoved_ = 0;
    if (target) ChangeActiveSheet(target);
    LayoutSheets();
}

// Only the tabs that change sides move: from 3 to 1, tabs 2 and 3 slide down; from 1 to 3, the
// same two slide up.
int TShortcutBar::AnimationShift(int i) const {
    if (!animation_) return 0;
    if (animTo_ < animFrom_ && i > animTo_ && i <= animFrom_) return animMoved_;
    if (animTo_ > animFrom_ && i > animFrom_ && i <= animTo_) return -animMoved_;
    return 0;
}

}  // namespace kalmor
