/*
 * Keeps the items of a shortcut list, places them as icons with captions, and turns pointer,
 * accelerator and drag input into clicks and moved items, while painting is left to callbacks. A
 * change to an item travels through its collection to the list, which lays out again unless an
 * update or loading is open. Scrolling shifts the item positions at once and animates only a paint
 * offset on the event loop. One drag state is shared by the lists, so an item can leave one and
 * land in another; items therefore have to be forgotten there before they are destroyed. The
 * collection also has a tagged binary form, and a separate helper repeats clicks for the scroll
 * arrows.
 */
#include "binding/ShortcutList.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"

namespace kalmor {

namespace {

// Shared rather than held per list, because a drag starts in one list and its target may be
// another.
constinit ProcessValue<TShortcutDragState> drag{"binding.ShortcutDrag"};

constexpr std::chrono::milliseconds kHoverInterval{100};
// Compared with differences of TickCount, or with the number of 1 ms timer ticks when no TickCount
// is set.
constexpr int64_t kScrollDuration = 40;

// channel × percent / 100, halves away from zero, at most 255.
std::uint8_t Scale(std::uint8_t channel, int percent) {
    // Adding 50 before the division rounds: 127 at 50 percent is 6400 / 100 = 64, and 200 at 150
    // percent is 300, which the next line caps at 255 so that it fits the byte.
    const int scaled = (channel * percent + 50) / 100;
    return static_cast<std::uint8_t>(std::min(scaled, 255));
}

TColor ScaleColor(TColor rgb, int percent) {
    return TColor::FromRGB(Scale(rgb.Red(), percent), Scale(rgb.Green(), percent), Scale(rgb.Blue(), percent));
}

TKernRect Union(const TKernRect& a, const TKernRect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

}  // namespace

// The two button colours take their dark and light neighbours from the system palette, so these
// follow the user's scheme; other colours are scaled to 50 and 150 percent. Mid is scaled from rgb
// in every case, which is why the colour is resolved before the branches.
TShadedColors ShadeColors(TColor color, const std::function<TColor(TColor)>& toRGB) {
    const TColor rgb = color.IsSystemColor() && toRGB ? toRGB(color) : color;
    TShadedColors shaded;
    if (color == clBtnFace) {
        shaded.Dark = clBtnShadow;
        shaded.Light = clBtnHighlight;
    } else if (color == clBtnShadow) {
        shaded.Dark = clBlack;
        shaded.Light = clBtnFace;
    } else {
        shaded.Dark = ScaleColor(rgb, 50);
        shaded.Light = ScaleColor(rgb, 150);
    }
    shaded.Mid = ScaleColor(rgb, 125);
    return shaded;
}

// Finds the character after the first single ampersand. A doubled one stands for a literal
// ampersand and is skipped as a pair, so "A && &Close" gives 'C'. A lone ampersand at the very end
// has nothing after it and gives 0. Only a to z are folded to upper case.
char32_t AcceleratorOf(const std::string& caption) {
    const std::vector<char32_t> cps = text::Decode(caption);
    for (size_t i = 0; i + 1 < cps.size(); ++i) {
        if (cps[i] != U'&') continue;
        if (cps[i + 1] == U'&') {
            ++i;
            continue;
        }
        const char32_t c = cps[i + 1];
        return c >= U'a' && c <= U'z' ? c - 32 : c;
    }
    return 0;
}

bool IsAccelerator(char32_t character, const std::string& caption) {
    const char32_t wanted = character >= U'a' && character <= U'z' ? character - 32 : character;
    // AcceleratorOf answers 0 for a caption without an accelerator, so character 0 has to be
    // excluded or it would match every such caption.
    return wanted != 0 && AcceleratorOf(caption) == wanted;
}

TShortcutDragState& ShortcutDrag() { return *drag; }

// ------------------------------------------------------------------ items

TShortcutList* TShortcutItem::List() const { return owner_ ? owner_->GetList() : nullptr; }

int TShortcutItem::Index() const { return owner_ ? owner_->IndexOf(this) : -1; }

void TShortcutItem::Changed() {
    if (owner_) owner_->Changed();
}

void TShortcutItem::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    Changed();
}

void TShortcutItem::SetImageIndex(int32_t index) {
    if (index == imageIndex_) return;
    imageIndex_ = index;
    Changed();
}

// Each setter that finds a difference triggers its own layout; callers copying many items wrap the
// calls in BeginUpdate and EndUpdate.
void TShortcutItem::Assign(const TShortcutItem& source) {
    SetCaption(source.caption_);
    SetImageIndex(source.imageIndex_);
    Data = source.Data;
    Tag = source.Tag;
    Enabled = source.Enabled;
}

TShortcutItem* TShortcutItems::Add() { return Insert(Count()); }

TShortcutItem* TShortcutItems::Insert(int index) {
    // Positions out of range are moved to the nearest end, so this never fails: -5 inserts in
    // front, and anything above Count() appends.
    index = std::clamp(index, 0, Count());
    auto item = std::make_unique<TShortcutItem>(this);
    TShortcutItem* made = item.get();
    items_.insert(items_.begin() + index, std::move(item));
    Changed();
    return made;
}

TShortcutItem* TShortcutItems::Item(int index) const {
    return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

int TShortcutItems::IndexOf(const TShortcutItem* item) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<size_t>(i)].get() == item) return i;
    return -1;
}

// An index out of range is ignored. Any pointer to the item held outside the list and the drag
// state is dangling afterwards.
void TShortcutItems::Delete(int index) {
    TShortcutItem* item = Item(index);
    if (!item) return;
    // Must come while the item is alive: the list and the shared drag state may still point to it.
    if (list_) list_->Forget(item);
    // The item is taken out of the vector before it is destroyed, so its destructor never runs
    // while the collection still contains it.
    std::unique_ptr<TShortcutItem> gone = std::move(items_[static_cast<size_t>(index)]);
    items_.erase(items_.begin() + index);
    gone.reset();
    Changed();
}

void TShortcutItems::Clear() {
    BeginUpdate();
    while (Count() > 0) Delete(0);
    EndUpdate();
}

void TShortcutItems::EndUpdate() {
    // Updates nest, and only the outermost end lays out. A call without a matching BeginUpdate
    // does nothing, so the counter cannot go negative.
    if (updates_ > 0 && --updates_ == 0) Changed();
}

void TShortcutItems::Changed() {
    if (list_ && updates_ == 0) list_->ArrangeItems();
}

void TShortcutItems::Assign(const TShortcutItems& source) {
    // Without this check Clear would empty the source before it is copied.
    if (&source == this) return;
    BeginUpdate();
    Clear();
    for (const auto& item : source.items_) Add()->Assign(*item);
    EndUpdate();
}

// ----------------------------------------------------------------- stream

namespace {

// These values are written into the data, so changing one makes data written earlier unreadable.
enum : std::uint8_t {
    kTagListEnd = 0,
    kTagList = 1,
    kTagInt8 = 2,
    kTagInt16 = 3,
    kTagInt32 = 4,
    kTagString = 6,
    kTagFalse = 8,
    kTagTrue = 9,
    kTagLongString = 12,
};

void PutLE(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Uses the shortest of three signed forms. For example 100 takes one byte, while 200 exceeds 127
// and is written as kTagInt16 followed by C8 00.
void PutInteger(std::string& out, int32_t value) {
    if (value >= -128 && value <= 127) {
        out += static_cast<char>(kTagInt8);
        PutLE(out, static_cast<std::uint32_t>(value), 1);
    } else if (value >= -32768 && value <= 32767) {
        out += static_cast<char>(kTagInt16);
        PutLE(out, static_cast<std::uint32_t>(value), 2);
    } else {
        out += static_cast<char>(kTagInt32);
        PutLE(out, static_cast<std::uint32_t>(value), 4);
    }
}

// The length counts bytes, not characters. 255 bytes still fit the one-byte length; from 256 on
// the four-byte form is used.
void PutString(std::string& out, const std::string& text) {
    if (text.size() <= 255) {
        out += static_cast<char>(kTagString);
        out += static_cast<char>(text.size());
    } else {
        out += static_cast<char>(kTagLongString);
        PutLE(out, static_cast<std::uint32_t>(text.size()), 4);
    }
    out += text;
}

// Reads the tagged values back with bounds checks. Every failure leaves by an exception from Fail
// that names the byte position, so callers need not test results.
class TItemsReader {
public:
    TItemsReader(std::string_view data, size_t pos) : data_(data), pos_(pos) {}
    size_t Pos() const { return pos_; }

    [[noreturn]] void Fail(const char* what) const {
        throw Exception(Format("The shortcut items cannot be read: %s at byte %d", {what, static_cast<long long>(pos_)}));
    }
    std::uint8_t Byte() {
        if (pos_ >= data_.size()) Fail("the data ends early");
        return static_cast<std::uint8_t>(data_[pos_++]);
    }
    std::uint32_t LE(int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return value;
    }
    void Expect(std::uint8_t tag, const char* what) {
        if (Byte() != tag) {
            // Steps back onto the tag so that the message names its position and not the byte
            // after it.
            --pos_;
            Fail(what);
        }
    }
    int32_t Integer() {
        switch (Byte()) {
        // The cast to the narrow signed type restores the sign: byte FF becomes -1, not 255.
        case kTagInt8: return static_cast<int8_t>(LE(1));
        case kTagInt16: return static_cast<int16_t>(LE(2));
        case kTagInt32: return static_cast<int32_t>(LE(4));
        default: --pos_; Fail("an integer is expected");
        }
    }
    bool Boolean() {
        switch (Byte()) {
        case kTagFalse: return false;
        case kTagTrue: return true;
        default: --pos_; Fail("a boolean is expected");
        }
    }
    std::string String(size_t limit) {
        size_t length = 0;
        switch (Byte()) {
        case kTagString: length = Byte(); break;
        case kTagLongString: length = LE(4); break;
        default: --pos_; Fail("a text is expected");
        }
        // The length comes from the data, so it is checked against the limit and the remaining
        // bytes before anything is allocated. Comparing with the remainder also avoids an overflow
        // that pos_ + length could have.
        if (length > limit) Fail("a text is too long");
        if (length > data_.size() - pos_) Fail("the data ends early");
        std::string text(data_.substr(pos_, length));
        if (!text::IsValidUtf8(text)) Fail("a text is no UTF-8");
        pos_ += length;
        return text;
    }

private:
    std::string_view data_;
    size_t pos_;
};

// Holds one parsed item until the whole list has been read; the defaults serve versions that lack
// the field.
struct TReadItem {
    std::string caption;
    int32_t imageIndex = 0;
    int32_t tag = 0;
    bool enabled = true;
};

}  // namespace

// Writes a list tag, the version, the count, four values for each item and an end tag. Data is not
// written. Without items the result is an empty string, which is not valid input for Read, since
// that needs at least the list tag.
std::string TShortcutItems::Write() const {
    std::string out;
    if (items_.empty()) return out;
    out += static_cast<char>(kTagList);
    PutString(out, "1.7");
    PutInteger(out, Count());
    for (const auto& item : items_) {
        PutString(out, item->caption_);
        PutInteger(out, item->imageIndex_);
        PutInteger(out, item->Tag);
        out += static_cast<char>(item->Enabled ? kTagTrue : kTagFalse);
    }
    out += static_cast<char>(kTagListEnd);
    return out;
}

// Parses everything into a temporary vector first and changes the collection only after the end
// tag was found. If the data is bad, the items and pos stay as they were. On success pos is just
// past the list, so a caller can go on reading there.
void TShortcutItems::Read(std::string_view data, size_t& pos) {
    TItemsReader reader(data, pos);
    reader.Expect(kTagList, "a list is expected");
    const std::string version = reader.String(16);
    const int32_t count = reader.Integer();
    // Bounds the loop and the memory it uses before the count is relied on.
    if (count < 0 || count > kMaxItems) reader.Fail("the number of items is out of range");
    // The fields depend on the version: "1.7" has tag and enabled, "1.13" has the tag only, and
    // any other version has neither.
    const bool tags = version == "1.13" || version == "1.7";
    const bool enabled = version == "1.7";
    std::vector<TReadItem> read;
    for (int32_t i = 0; i < count; ++i) {
        TReadItem item;
        item.caption = reader.String(kMaxCaption);
        item.imageIndex = reader.Integer();
        if (tags) item.tag = reader.Integer();
        if (enabled) item.enabled = reader.Boolean();
        read.push_back(std::move(item));
    }
    reader.Expect(kTagListEnd, "the end of the list is expected");
    BeginUpdate();
    Clear();
    for (const TReadItem& source : read) {
        TShortcutItem* item = Add();
        // The fields are set directly, since layout is held back until EndUpdate anyway.
        item->caption_ = source.caption;
        item->imageIndex_ = source.imageIndex;
        item->Tag = source.tag;
        item->Enabled = source.enabled;
    }
    EndUpdate();
    pos = reader.Pos();
}

void TShortcutItems::Read(std::string_view data) {
    size_t pos = 0;
    // The probe has no list, so reading into it lays nothing out. The real items are replaced only
    // once the data proved complete, with no bytes left over.
    TShortcutItems probe(nullptr);
    probe.Read(data, pos);
    if (pos != data.size()) {
        TItemsReader(data, pos).Fail("data follows the end of the list");
    }
    Assign(probe);
}

// ------------------------------------------------------------------- list

TShortcutList::TShortcutList() = default;

// The timer callbacks capture this and must be stopped first. The drag state is checked while the
// items still exist, because the dragged item is asked for its list. The update is opened and not
// closed, so clearing the items does not lay out a list that is being destroyed.
TShortcutList::~TShortcutList() {
    StopHover();
    StopAnimation();
    TShortcutDragState& state = *drag;
    if (state.Target == this) state = TShortcutDragState{};
    if (state.Dragged && state.Dragged->List() == this) state = TShortcutDragState{};
    items_.BeginUpdate();
    items_.Clear();
}

void TShortcutList::SetStyle(TShortcutStyle style) {
    if (style == style_) return;
    style_ = style;
    // The old offset was a sum of item heights in the former style, so the new layout starts from
    // the top.
    offset_ = 0;
    ArrangeItems();
}

void TShortcutList::SetImageSize(int width, int height) {
    imageWidth_ = width;
    imageHeight_ = height;
    ArrangeItems();
}

int TShortcutList::IconWidth() const {
    return imageWidth_ > 0 ? imageWidth_ : style_ == TShortcutStyle::ssSmallImages ? 16 : 32;
}

int TShortcutList::IconHeight() const {
    return imageHeight_ > 0 ? imageHeight_ : style_ == TShortcutStyle::ssSmallImages ? 16 : 32;
}

void TShortcutList::SetClientSize(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    ArrangeItems();
}

void TShortcutList::EndLoading() {
    if (loading_ > 0 && --loading_ == 0) ArrangeItems();
}

TKernSize TShortcutList::Measure(const std::string& text, int wrapWidth) const {
    // An empty caption is measured as a space so that it still takes up the height of a line.
    const std::string shown = text.empty() ? std::string(" ") : text;
    if (MeasureText) return MeasureText(shown, wrapWidth);
    const int length = static_cast<int>(text::Length(shown));
    if (wrapWidth <= 0) return {6 * length, 13};
    // Without MeasureText a character counts as 6 by 13 pixels. 20 characters in a width of 84
    // give 14 per line and (20 + 13) / 14 = 2 lines, so the size is 84 by 26.
    const int perLine = std::max(1, wrapWidth / 6);
    const int lines = (length + perLine - 1) / perLine;
    return {6 * std::min(length, perLine), 13 * lines};
}

TKernRect TShortcutList::IconRect(const TShortcutItem* item) const {
    return {item->Left, item->Top, item->Left + IconWidth(), item->Top + IconHeight()};
}

// With small images the caption is one line to the right of the icon; otherwise it is wrapped to
// the client width and centred below the icon. The height of an item thus depends on the width of
// the list.
TKernRect TShortcutList::TextRect(const TShortcutItem* item) const {
    const TKernRect icon = IconRect(item);
    if (style_ == TShortcutStyle::ssSmallImages) {
        const TKernSize size = Measure(item->GetCaption(), 0);
        return {icon.Right + 4, item->Top, icon.Right + 4 + size.Width, item->Top + size.Height};
    }
    const TKernSize size = Measure(item->GetCaption(), width_);
    const int left = (width_ - size.Width) / 2;
    return {left, icon.Bottom + 4, left + size.Width, icon.Bottom + 4 + size.Height};
}

TKernRect TShortcutList::ItemRect(const TShortcutItem* item) const { return Union(IconRect(item), TextRect(item)); }

TKernRect TShortcutList::FrameRect(const TShortcutItem* item) const {
    const TKernRect rect = ItemRect(item);
    // Each frame takes half the spacing above and below, so with an even spacing the frames of
    // neighbours meet without a gap.
    if (ButtonItems) return {0, rect.Top - Spacing() / 2, width_, rect.Bottom + Spacing() / 2};
    const TKernRect icon = IconRect(item);
    return {icon.Left - 2, icon.Top - 2, icon.Right + 2, icon.Bottom + 2};
}

// Tests the icon and caption together, in list order. Disabled items are found too, so callers
// that need an enabled one check it themselves.
TShortcutItem* TShortcutList::ItemAtPos(int x, int y) const {
    for (int i = 0; i < items_.Count(); ++i)
        if (RectContains(ItemRect(items_.Item(i)), x, y)) return items_.Item(i);
    return nullptr;
}

// Stacks the items from offset_ downwards, each followed by Spacing(). It does nothing while
// loading or updating; the end of either calls it again.
void TShortcutList::ArrangeItems() {
    if (loading_ > 0 || items_.Updating()) return;
    const int half = Spacing() / 2;
    int y = offset_ + half;
    for (int i = 0; i < items_.Count(); ++i) {
        TShortcutItem* item = items_.Item(i);
        item->Left = style_ == TShortcutStyle::ssSmallImages ? 2 : width_ / 2 - IconWidth() / 2;
        item->Top = y;
        const TKernRect rect = ItemRect(item);
        y += Spacing() + (rect.Bottom - rect.Top);
    }
    // A new width or caption can change heights above the scroll position, so that no item starts
    // exactly at the top line any more. The item crossing the line is then pulled down onto it:
    // with half = 10 and an item from 4 to 40, everything scrolls by 6. ScrollBy does not call
    // back into this method, so there is no recursion.
    if (items_.Count() > 0 && !TopItem()) {
        for (int i = 0; i < items_.Count(); ++i) {
            TShortcutItem* item = items_.Item(i);
            if (item->Top < half && ItemRect(item).Bottom > half) {
                ScrollBy(half - item->Top);
                break;
            }
        }
    }
    UpdateButtons();
    Repaint();
}

void TShortcutList::UpdateButtons() {
    const int half = Spacing() / 2;
    upVisible_ = false;
    downVisible_ = false;
    for (int i = 0; i < items_.Count(); ++i) {
        const TShortcutItem* item = items_.Item(i);
        if (item->Top < half) upVisible_ = true;
        if (ItemRect(item).Bottom >= height_ - half) downVisible_ = true;
    }
}

// The comparison is exact: an item counts as the top one only when it is aligned with the first
// line, which scrolling by whole items preserves.
TShortcutItem* TShortcutList::TopItem() const {
    for (int i = 0; i < items_.Count(); ++i)
        if (items_.Item(i)->Top == Spacing() / 2) return items_.Item(i);
    return nullptr;
}

void TShortcutList::DownButtonClick() {
    if (TShortcutItem* top = TopItem()) {
        const TKernRect rect = ItemRect(top);
        // This is the distance ArrangeItems puts between two items, so the next item lands exactly
        // on the top line.
        ScrollBy(-(rect.Bottom - rect.Top + Spacing()));
    }
    UpdateButtons();
    Repaint();
}

void TShortcutList::UpButtonClick() {
    TShortcutItem* top = TopItem();
    // If no item is aligned, the last one stands in as the top, so that the list can still be
    // scrolled back.
    if (!top) top = items_.Item(items_.Count() - 1);
    if (top && top->Index() > 0) {
        const TKernRect rect = ItemRect(items_.Item(top->Index() - 1));
        ScrollBy(rect.Bottom - rect.Top + Spacing());
    }
    UpdateButtons();
    Repaint();
}

// ------------------------------------------------------------- animation

int AnimationStep(int distance, int moved, int64_t elapsed, int64_t duration) {
    // The step is the speed still needed divided by the speed reached so far, cut to a whole
    // number. With distance 200, moved 1, elapsed 1 and duration 40 it is (199 / 39) / 1 = 5.1, so
    // 5. Zero is returned where a division would have no meaning.
    if (elapsed <= 0 || moved <= 0 || duration - elapsed <= 0) return 0;
    // rate = moved / elapsed; step = ((distance - moved) / (duration - elapsed)) / rate.
    const double rate = static_cast<double>(moved) / static_cast<double>(elapsed);
    const double step =
        (static_cast<double>(distance - moved) / static_cast<double>(duration - elapsed)) / rate;
    return static_cast<int>(step);
}

// Items and offset_ take their final values at once, so hit tests are right during the animation;
// only AnimationShift lags behind. Without an event loop the scroll shows immediately.
void TShortcutList::ScrollBy(int amount) {
    if (amount == 0) return;
    for (int i = 0; i < items_.Count(); ++i) items_.Item(i)->Top += amount;
    offset_ += amount;
    if (loop_) {
        // Has to come before the new values are set, because it also resets animAmount_ and
        // animMoved_.
        StopAnimation();
        animAmount_ = amount;
        animMoved_ = 0;
        animStep_ = 1;
        animTicks_ = 0;
        animStart_ = TickCount ? TickCount() : 0;
        animation_ = loop_->StartTimer(std::chrono::milliseconds(1), [this] { AnimationTick(); });
    }
    Repaint();
}

int TShortcutList::AnimationShift() const {
    if (!animation_) return 0;
    const int sign = animAmount_ < 0 ? -1 : 1;
    // Runs from -amount to 0. For an amount of -50 the shift starts at 50, which paints the items
    // at their old place, and is 30 after 20 pixels.
    return sign * animMoved_ - animAmount_;
}

void TShortcutList::AnimationTick() {
    ++animTicks_;
    const int64_t now = TickCount ? TickCount() - animStart_ : animTicks_;
    const int distance = std::abs(animAmount_);
    animMoved_ = std::min(distance, animMoved_ + animStep_);
    // Whichever comes first ends it, the time or the distance, so a step of 0 cannot keep the
    // timer running forever.
    if (now >= kScrollDuration || animMoved_ >= distance) {
        StopAnimation();
    } else {
        animStep_ = AnimationStep(distance, animMoved_, now, kScrollDuration);
    }
    Repaint();
}

void TShortcutList::StopAnimation() {
    if (animation_ && loop_) loop_->StopTimer(animation_);
    animation_ = 0;
    animMoved_ = 0;
    animAmount_ = 0;
}

// ------------------------------------------------------------------ mouse

void TShortcutList::SetState(int state) {
    if (state == state_) return;
    state_ = state;
    Repaint();
}

// Moves between three states: 0 is idle, 1 has an item under the mouse, and 2 has it pressed.
// Nothing happens until the mouse counts as inside.
void TShortcutList::Reevaluate(int x, int y) {
    if (!inside_) return;
    TShortcutItem* p = ItemAtPos(x, y);
    TShortcutItem* hotBefore = hot_;
    switch (state_) {
    case 0:
        if (!mouseDown_ && p && p->Enabled) {
            hot_ = p;
            // A press that slid off its item left hot_ set, so coming back with the button still
            // down presses the same item again; other items do not react meanwhile.
            SetState(1);
        } else if (mouseDown_ && p && p == hot_) {
            SetState(2);
        }
        break;
    case 1:
        if (mouseDown_) break;
        if (p && !p->Enabled) p = nullptr;
        hot_ = p;
        if (!CurrentItem()) SetState(0);
        break;
    case 2: {
        // More than 4 pixels on either axis starts a drag, so 4 is still a click and 5 is not.
        // OnReordering can refuse; the movement is then treated like any other in this state.
        const bool moved = std::abs(x - downX_) > 4 || std::abs(y - downY_) > 4;
        bool allow = AllowReorder;
        if (moved && allow && OnReordering) OnReordering(*this, hot_, allow);
        if (moved && allow) {
            // The pressed look is dropped and the shared state filled before StartItemDrag,
            // because ItemDragOver rejects everything until Active is set.
            SetState(0);
            TShortcutDragState& state = *drag;
            state.Active = true;
            state.Dragged = hot_;
            if (StartItemDrag) StartItemDrag();
        } else if (p != hot_) {
            SetState(0);
        }
        break;
    }
    default: break;
    }
    if (hot_ != hotBefore) Repaint();
}

void TShortcutList::MouseMove(int x, int y, bool buttonDown) {
    // Entering with a button already held does not count, so a press begun elsewhere does not
    // light up items here.
    if (!inside_ && !buttonDown && RectContains({0, 0, width_, height_}, x, y)) {
        inside_ = true;
        if (loop_ && !hover_)
            hover_ = loop_->StartTimer(kHoverInterval, [this] {
                // Polled because a pointer that leaves the list may send it no further move. A
                // held button keeps the state until it is released.
                if (!mouseDown_ && CursorInside && !CursorInside()) MouseLeave();
            });
    }
    Reevaluate(x, y);
}

bool TShortcutList::MouseDown(int x, int y, bool left) {
    if (!CurrentItem()) return false;
    if (left && !mouseDown_) {
        mouseDown_ = true;
        SetState(2);
        // Must be set before Reevaluate, which measures the drag distance from here; an old point
        // could start a drag at once.
        downX_ = x;
        downY_ = y;
    }
    if (!inside_) inside_ = true;
    Reevaluate(x, y);
    return true;
}

bool TShortcutList::MouseUp(int x, int y, bool left) {
    if (!CurrentItem()) {
        mouseDown_ = false;
        return false;
    }
    if (!left) return true;
    // Cleared before Reevaluate, so that the item now under the mouse can become hot.
    mouseDown_ = false;
    TShortcutItem* item = ItemAtPos(x, y);
    if (item && item == CurrentItem()) {
        SetState(1);
        // A release that ends a drag over the same item is not a click.
        if (!drag->Active) Click(item);
    } else {
        Reevaluate(x, y);
    }
    return true;
}

void TShortcutList::Click(TShortcutItem* item) {
    clicked_ = item;
    // Resets clicked_ on every way out, even when OnClick throws. It refers to a member, so
    // OnClick must not destroy the list; deleting the item is covered by Forget.
    struct Clear {
        TShortcutItem*& clicked;
        ~Clear() { clicked = nullptr; }
    } clear{clicked_};
    if (OnClick) OnClick(*this);
}

void TShortcutList::MouseLeave() {
    if (mouseDown_) return;
    StopHover();
    hot_ = nullptr;
    SetState(0);
    inside_ = false;
    Repaint();
}

// Unlike MouseLeave this also drops a held button, and it sets the fields directly so that only
// one repaint is asked for.
void TShortcutList::CancelMode() {
    hot_ = nullptr;
    state_ = 0;
    inside_ = false;
    mouseDown_ = false;
    StopHover();
    Repaint();
}

void TShortcutList::StopHover() {
    if (hover_ && loop_) loop_->StopTimer(hover_);
    hover_ = 0;
}

bool TShortcutList::DialogChar(char32_t character) {
    if (!Enabled || !Visible) return false;
    for (int i = 0; i < items_.Count(); ++i) {
        TShortcutItem* item = items_.Item(i);
        // When items share an accelerator, the first in list order is clicked.
        if (IsAccelerator(character, item->GetCaption())) {
            Click(item);
            return true;
        }
    }
    return false;
}

// Called by Delete before the item dies. With Dragged empty or Kind 0, a later ItemDragDrop does
// nothing.
void TShortcutList::Forget(TShortcutItem* item) {
    if (hot_ == item) {
        hot_ = nullptr;
        state_ = 0;
    }
    if (clicked_ == item) clicked_ = nullptr;
    TShortcutDragState& state = *drag;
    if (state.Dragged == item) state.Dragged = nullptr;
    if (state.TargetItem == item) {
        state.TargetItem = nullptr;
        state.Kind = 0;
    }
}

// ----------------------------------------------------------- reorder drag

void TShortcutList::MoveIndicator(TShortcutList* list, TShortcutItem* item, int kind, TKernRect rect) {
    TShortcutDragState& state = *drag;
    const bool same = state.Target == list && state.Kind == kind && state.TargetItem == item &&
                      state.Indicator.Left == rect.Left && state.Indicator.Top == rect.Top &&
                      state.Indicator.Right == rect.Right && state.Indicator.Bottom == rect.Bottom;
    if (same) return;
    TShortcutList* old = state.Target;
    state.Target = list;
    state.TargetItem = item;
    state.Kind = kind;
    state.Indicator = rect;
    if (old && old != list) old->Repaint();
    if (list) list->Repaint();
}

bool TShortcutList::ItemDragOver(int x, int y) {
    TShortcutDragState& state = *drag;
    if (!state.Active) return false;
    bool accept = true;
    if (OnAcceptItem) OnAcceptItem(*this, state.Dragged, accept);
    if (!accept) {
        MoveIndicator(nullptr, nullptr, 0, {});
        return false;
    }
    const int half = Spacing() / 2;
    const int count = items_.Count();
    if (count == 0) {
        MoveIndicator(this, nullptr, 2, {0, -half, width_, half});
        return true;
    }
    const int lastBottom = ItemRect(items_.Item(count - 1)).Bottom;
    if (RectContains({0, lastBottom, width_, height_}, x, y)) {
        MoveIndicator(this, nullptr, 2, {0, lastBottom, width_, lastBottom + Spacing()});
        return true;
    }
    for (int i = 0; i < count; ++i) {
        TShortcutItem* item = items_.Item(i);
        // The band is exactly the gap above the item: if the one before ends at 40 and the spacing
        // is 10, this one starts at 50 and the band covers 40 to 50. A point on an item itself
        // matches no band and is not a drop place.
        const TKernRect band{0, item->Top - Spacing(), width_, item->Top};
        if (RectContains(band, x, y)) {
            MoveIndicator(this, item, 1, band);
            return true;
        }
    }
    MoveIndicator(this, nullptr, 0, {});
    return false;
}

void TShortcutList::ItemDragDrop() {
    TShortcutDragState& state = *drag;
    if (!state.Active || state.Target != this || state.Kind == 0 || !state.Dragged) return;
    // Kept in a local because Delete clears state.Dragged through Forget.
    TShortcutItem* dragged = state.Dragged;
    TShortcutItem* made =
        state.Kind == 2 ? items_.Add() : items_.Insert(state.TargetItem ? state.TargetItem->Index() : items_.Count());
    made->Assign(*dragged);
    // The copy is made first, as it reads from the original, and the index is looked up only now
    // because the insertion may have shifted it. With A, B, C and C dropped above A, the list is
    // briefly C, A, B, C and then C, A, B. Pointers to the old item become invalid; OnReorder gets
    // the new one.
    if (TShortcutItems* from = dragged->GetOwner()) from->Delete(from->IndexOf(dragged));
    MoveIndicator(nullptr, nullptr, 0, {});
    if (OnReorder) OnReorder(*this, made);
}

void TShortcutList::EndItemDrag() {
    TShortcutDragState& state = *drag;
    // Remembered before the reset, since the target still has to repaint without the mark.
    TShortcutList* target = state.Target;
    state = TShortcutDragState{};
    if (target) target->Repaint();
}

// ---------------------------------------------------------- arrow button

TShortcutButtonRepeat::~TShortcutButtonRepeat() {
    if (timer_ && loop_) loop_->StopTimer(timer_);
    if (dragTimer_ && loop_) loop_->StopTimer(dragTimer_);
}

// The first tick comes after about 1 ms and clicks almost at once; later ones follow every 150 ms.
void TShortcutButtonRepeat::Press() {
    down_ = true;
    inside_ = true;
    repeated_ = false;
    if (loop_) {
        if (timer_) loop_->StopTimer(timer_);
        timer_ = loop_->StartTimer(std::chrono::milliseconds(1), [this] { Tick(); });
    }
}

void TShortcutButtonRepeat::Tick() {
    const bool first = !repeated_;
    repeated_ = true;
    if (first && loop_) {
        loop_->StopTimer(timer_);
        timer_ = loop_->StartTimer(std::chrono::milliseconds(150), [this] { Tick(); });
    }
    if (down_ && inside_ && click_) click_();
}

void TShortcutButtonRepeat::Release() {
    if (!down_) return;
    down_ = false;
    inside_ = false;
    if (timer_ && loop_) loop_->StopTimer(timer_);
    timer_ = 0;
    // Clicks here only if no tick has done so yet, as after a very short press or without an event
    // loop, or if the drag timer is running.
    if ((!repeated_ || dragTimer_) && click_) click_();
}

// Leaving only clears the flag; the next DragTick stops the timer. Coming back before that tick
// simply carries on with the same timer.
void TShortcutButtonRepeat::DragOver(bool over) {
    dragOver_ = over;
    if (over && !dragTimer_ && loop_)
        dragTimer_ = loop_->StartTimer(std::chrono::milliseconds(150), [this] { DragTick(); });
}

void TShortcutButtonRepeat::DragTick() {
    if (!dragOver_) {
        loop_->StopTimer(dragTimer_);
        dragTimer_ = 0;
        return;
    }
    if (click_) click_();
}

void TShortcutButtonRepeat::Hide() {
    if (dragTimer_ && loop_) loop_->StopTimer(dragTimer_);
    // Zeroed before Release, which would otherwise click because of a running drag timer.
    dragTimer_ = 0;
    dragOver_ = false;
    if (down_) Release();
    if (timer_ && loop_) loop_->StopTimer(timer_);
    timer_ = 0;
}

}  // namespace kalmor
