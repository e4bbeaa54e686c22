/*
 * Lets the user pick an element from a lookup list and writes the choice into a link found by an
 * expression from a root. The free functions hold the rules: which kind of link is written how,
 * which row matches it, how typing searches, and where the drop-down goes. The combo joins two
 * sides, the link shown as text and the lookup list shown in a popup grid. They meet in the lookup
 * list's current index, which is set from the link on opening, moved by keys and search, and
 * written to the link by Apply. Until then the link is unchanged, so closing without Apply returns
 * to its row.
 */
#include "binding/xonKernCombo.h"

#include <algorithm>

#include "base/Text.h"
#include "binding/xonKernGridEdit.h"

#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernValueSet.h"

namespace kalmor {

namespace {

// One hook for the whole program. As a static inside a function it is constructed on first use, so
// it may be set during the start of other files too.
TxonComboMayModifyHook& MayModifyHook() {
    static TxonComboMayModifyHook hook;
    return hook;
}

TxonComboSetAsLinkHook& SetAsLinkHook() {
    static TxonComboSetAsLinkHook hook;
    return hook;
}

// An element that is no object itself stands for its value if that is an object. Null, or a value
// of another type, gives null.
TKernObject* ObjectOf(TKernElement* element) {
    if (!element) return nullptr;
    if (auto* object = dynamic_cast<TKernObject*>(element)) return object;
    return dynamic_cast<TKernObject*>(element->GetValue());
}

// The last whole UTF-8 character of text removed.
std::string WithoutLastCharacter(const std::string& text) {
    if (text.empty()) return text;
    // Continuation bytes have the form 10xxxxxx; the loop steps back over them to the lead byte.
    // For "aé", the bytes 61 C3 A9, end goes from 2 to 1 and "a" remains.
    size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Writes one or two bytes, which is enough for the keys ComboIsSearchKey lets through, up to 255:
// é, 0xE9, becomes C3 A9. From 0x800 on a character would need three.
void AppendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

const TxonComboMayModifyHook& ComboMayModifyHook() { return MayModifyHook(); }
void SetComboMayModifyHook(TxonComboMayModifyHook hook) { MayModifyHook() = std::move(hook); }
const TxonComboSetAsLinkHook& ComboSetAsLinkHook() { return SetAsLinkHook(); }
void SetComboSetAsLinkHook(TxonComboSetAsLinkHook hook) { SetAsLinkHook() = std::move(hook); }

// Without a hook the link may be modified; without a root it never may.
bool ComboLinkMayModify(TKernElement* root, const std::string& linkExpression) {
    if (!root) return false;
    const auto& hook = MayModifyHook();
    return !hook || hook(root, linkExpression);
}

TKernElement* ComboLinkMember(TKernElement* root, const std::string& linkExpression) {
    if (!root) return nullptr;
    // A member (a placeholder of the grid's new row) is the link itself.
    if (linkExpression.empty()) return dynamic_cast<TKernMember*>(root) ? root : root->GetValue();
    // The member itself is wanted here, not its value, since ComboApplyLink writes to it.
    return root->EvaluateExpressionAsDirectElement(linkExpression);
}

// The first cast that fits decides. A null link fits none and gives None, so callers need no check
// of their own.
TxonComboLinkKind ComboLinkKind(TKernElement* link) {
    if (dynamic_cast<TBAValueSet*>(link)) return TxonComboLinkKind::ValueSet;
    if (dynamic_cast<TBAInteger*>(link)) return TxonComboLinkKind::Integer;
    if (dynamic_cast<TKernSingleLink*>(link)) return TxonComboLinkKind::SingleLink;
    if (dynamic_cast<TKernObjectReference*>(link)) return TxonComboLinkKind::Reference;
    return TxonComboLinkKind::None;
}

// Returns true when the link was written or handed to the hook, and false when nothing was done;
// the combo raises OnAfterLink by this result. Permission is asked before the link is even looked
// up.
bool ComboApplyLink(TKernElement* root, const std::string& linkExpression, TKernElement* selected,
                    int currentIndex) {
    if (!ComboLinkMayModify(root, linkExpression)) return false;
    TKernElement* link = ComboLinkMember(root, linkExpression);
    auto* value = dynamic_cast<TBAValueSetValue*>(selected);
    switch (ComboLinkKind(link)) {
        case TxonComboLinkKind::ValueSet:
            // Without a selected value there is no code to write, so the link keeps its old one.
            if (!value) return false;
            // The new row's placeholder holds any code as it is.
            if (auto* ghost = dynamic_cast<TBAGhostValueSet*>(link)) ghost->Hold(value->GetCode());
            else static_cast<TBAValueSet*>(link)->SetByInteger(value->GetCode());
            return true;
        case TxonComboLinkKind::Integer:
            // An integer link holds the row's position, not the element. ComboSyncIndex reads it
            // back as an index, so it depends on the order of the list.
            static_cast<TBAInteger*>(link)->SetAsInteger(currentIndex);
            return true;
        case TxonComboLinkKind::SingleLink:
            // A hook replaces the direct write entirely: it gets the root and the expression and
            // has to set the link itself.
            if (const auto& hook = SetAsLinkHook()) {
                hook(root, linkExpression, ObjectOf(selected));
                return true;
            }
            static_cast<TKernSingleLink*>(link)->SetKernObject(ObjectOf(selected));
            return true;
        case TxonComboLinkKind::Reference:
            if (value) return false;
            static_cast<TKernObjectReference*>(link)->SetKernObject(ObjectOf(selected));
            return true;
        case TxonComboLinkKind::None:
            break;
    }
    return false;
}

// Finds the row of the list that the link points to, or -1 if there is none. selectedIndex is the
// row to prefer when several match; -1 prefers none.
int ComboSyncIndex(TKernElement* link, TKernList* list, int selectedIndex) {
    if (!list || !link) return -1;
    const int count = list->Count();
    if (auto* number = dynamic_cast<TBAInteger*>(link)) {
        if (number->IsNull()) return -1;
        const int index = number->GetAsInteger();
        // A stored number outside the list counts as no row: with three elements 0 to 2 are valid,
        // and 3 gives -1.
        return index >= 0 && index < count ? index : -1;
    }
    TKernElement* target = link;
    bool byIdentity = true;
    if (auto* reference = dynamic_cast<TKernObjectReference*>(link)) {
        target = reference->GetKernObject();
    } else if (auto* valueSet = dynamic_cast<TBAValueSet*>(link)) {
        target = valueSet->GetCurrentValue();
    } else {
        // For other links the link itself is the target, and the elements are compared with it by
        // IsEqual and not by the object or value it refers to.
        byIdentity = false;
    }
    if (!target) return -1;
    auto equal = [&](TKernElement* element) {
        if (!element) return false;
        if (element == target) return true;
        if (!byIdentity) {
            auto* direct = dynamic_cast<TKernDirectElement*>(element);
            return direct && direct->IsEqual(target);
        }
        // Two value objects with the same code count as the same value, even if they are different
        // instances.
        auto* a = dynamic_cast<TBAValueSetValue*>(element);
        auto* b = dynamic_cast<TBAValueSetValue*>(target);
        return a && b && a->GetCode() == b->GetCode();
    };
    // The selected row is tried first, so a duplicate does not make the selection jump: in A, B, A
    // with row 2 selected and A linked the result is 2, where the loop below would give 0.
    if (selectedIndex >= 0 && selectedIndex < count && equal(list->GetElement(selectedIndex))) return selectedIndex;
    for (int i = 0; i < count; ++i)
        if (equal(list->GetElement(i))) return i;
    return -1;
}

bool ComboIsSearchKey(char32_t key) {
    return key == kComboKeyBackspace || key == kComboKeyCtrlV || key == kComboKeyCtrlX || (key >= 32 && key <= 255);
}

// Changes nothing itself: the caller gets the new search text only if find gave a row. If "Be" is
// typed and "Bex" matches no row, the result is "not found" with "Be", so the wrong key is not
// kept.
TxonComboSearchResult ComboSearch(const std::string& searchText, char32_t key,
                                  const std::function<int(const std::string&)>& find) {
    std::string text = searchText;
    if (key == kComboKeyBackspace) text = WithoutLastCharacter(text);
    else AppendUtf8(text, key);
    const int row = find ? find(text) : -1;
    if (row < 0) return {false, -1, searchText};
    return {true, row, text};
}

TxonComboDropDownSize ComboDropDownSize(const TxonComboDropDownSizing& sizing) {
    TxonComboDropDownSize size;
    size.Rows = sizing.DropDownCount <= 0 ? 1 : std::min(sizing.ElementCount, sizing.DropDownCount);
    // There is one line above the rows and one below each. Three rows of height 17 with lines of 1
    // give 1 + 3 * 18 = 55, and 57 with the 3D border.
    size.Height = sizing.LineWidth + size.Rows * (sizing.RowHeight + sizing.LineWidth) + (sizing.Ctl3D ? 2 : 0);
    for (int width : sizing.ColumnWidths) size.Width += width;
    // Each column has its line, and one more pixel is added: columns of 100 and 60 with lines of 1
    // give 160 + 2 + 1 = 163.
    if (sizing.VertLine)
        size.Width += sizing.LineWidth * static_cast<int>(sizing.ColumnWidths.size()) + 1;
    size.ScrollBar = sizing.ElementCount > sizing.DropDownCount;
    // The bar's width is added on top, so that it takes no room from the columns.
    if (size.ScrollBar) size.Width += sizing.ScrollBarWidth;
    return size;
}

// Prefers the wanted side and changes to the other when the screen leaves no room. On a screen
// ending at 600, an edit from 560 to 580 and a height of 100 would reach 680 below, so the list
// goes above, to 460.
TKernPoint ComboDropDownPlace(const TKernRect& editRect, int width, int height, const TKernRect& screen,
                              TLeftRight align, TBelowAbove top) {
    TKernPoint place;
    const int below = editRect.Bottom;
    const int above = editRect.Top - height;
    if (top == TBelowAbove::Below) place.Y = below + height > screen.Bottom ? above : below;
    else place.Y = above;
    // Checked last, so it wins over the choice above: a list that would begin over the screen's
    // top goes below, even if it is too tall for that side as well.
    if (place.Y < screen.Top) place.Y = below;

    const int leftAligned = editRect.Left;
    const int rightAligned = editRect.Right - width;
    if (align == TLeftRight::Left) {
        place.X = leftAligned + width > screen.Right ? rightAligned : leftAligned;
    } else {
        place.X = rightAligned;
        // Right alignment is given up only if the left-aligned list fits; otherwise it stays and
        // sticks out on the left.
        if (rightAligned < screen.Left && leftAligned + width <= screen.Right) place.X = leftAligned;
    }
    return place;
}

int ComboDropDownTopRow(int currentIndex, int elementCount, int dropDownCount) {
    if (elementCount <= dropDownCount) return 0;
    // Puts the current row near the middle: row 20 of 100 with 8 shown gives 20 - 4 + 1 = 17, so
    // rows 17 to 24 are seen. The limit below keeps the last page full: row 99 would give 96 but
    // gets 92. No current row, -1, starts at 0.
    int top = std::max(0, currentIndex - dropDownCount / 2 + 1);
    return std::min(top, elementCount - dropDownCount);
}

bool ComboMayDropDown(int elementCount, bool mayModify, bool droppedDown, int editWidth) {
    return elementCount > 0 && mayModify && !droppedDown && editWidth > 20;
}

}  // namespace kalmor

// ---- the combo

namespace kalmor {

namespace {
constexpr const char* kSetRootWithHandle = "TxonKernCombo.SetRoot: KernHandle not nil.";
}  // namespace

TxonKernCombo::TxonKernCombo(const void* form, const std::string& name)
    : control_(form, name), popup_(form, name + ".Popup") {
    control_.Controller().SetDropMode(TKernDropMode::bdpReplace);
    // The binding reports here when it has displayed the link's value; the combo takes its text
    // from that.
    control_.Binding().OnDisplayed = [this](TKernFollower*) { Displayed(); };
    control_.Binding().SetKernHandle(&link_);
    popup_.SetFixedRows(0);
    // The popup is for choosing whole rows, so the editor options are taken out; they would open a
    // cell instead.
    popup_.SetOptions((popup_.GetOptions() | goRowSelect | goThumbTracking) & ~(goEditing | goAlwaysShowEditor));
    popup_.SetValueColumn(0);
    popup_.SetVisibleRowCount(10);
    popup_.SetKernHandle(&lookup_);
    // For a list handle, lookup_ holds the handle's list as its root, so the combo has to let go
    // of it when the handle dies. The originator is compared with the current handle, so that news
    // of another object changes nothing.
    lookupWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if (sentEvent == EventDestroying && lookupHandle_ && originator == static_cast<TObject*>(lookupHandle_))
            SetLookupHandle(nullptr);
    });
}

TxonKernCombo::~TxonKernCombo() {
    // The subscription, the callback and the handles are taken off while all members still exist,
    // so none of them calls into a combo that is partly destroyed.
    lookupWatch_.CancelAllSubscriptions();
    control_.Binding().OnDisplayed = nullptr;
    popup_.SetKernHandle(nullptr);
    control_.Binding().SetKernHandle(nullptr);
}

void TxonKernCombo::SetKernHandle(TKernElementHandle* handle) {
    kernHandle_ = handle;
    link_.SetKernHandle(handle);
}

// A root of its own and a handle exclude each other. The exception comes before any change, so the
// old root remains.
void TxonKernCombo::SetRoot(TKernElement* root) {
    if (link_.GetKernHandle()) throw Exception(kSetRootWithHandle);
    root_ = root;
    link_.SetRoot(root);
}

TKernElement* TxonKernCombo::GetRoot() const {
    if (TKernElementHandle* handle = link_.GetKernHandle()) return handle->GetValue();
    return root_;
}

void TxonKernCombo::SetLinkExpression(const std::string& expression) {
    linkExpression_ = expression;
    link_.SetExpression(expression);
}

// A list handle gives its list as the root of lookup_; another handle is passed on as it is. Each
// branch clears the other source first, so the two are not set together. A null handle takes the
// second branch and clears both, which is what the watch relies on.
void TxonKernCombo::SetLookupHandle(TKernElementHandle* handle) {
    lookupHandle_ = handle;
    lookupWatch_.CancelAllSubscriptions();
    if (auto* list = dynamic_cast<TKernListHandle*>(handle)) {
        handle->GetPublisher()->AddEventSubscription(&lookupWatch_, EventDestroying, RequestReevaluate);
        lookup_.SetKernHandle(nullptr);
        lookup_.SetRoot(list->GetListElement());
    } else {
        lookup_.SetRoot(nullptr);
        lookup_.SetKernHandle(handle);
    }
}

void TxonKernCombo::SetSortExpression(const std::string& expression) {
    comparer_.SetExpression(expression);
    lookup_.SetKernComparer(&comparer_);
}

// To be called once style and columns are set, as it reads both. Incremental search sorts by what
// the first column shows, and a single column takes the width given for the drop-down.
void TxonKernCombo::Loaded() {
    if (Style == TxonKernComboStyle::csIncSearch && Columns().Count() > 0)
        SetSortExpression(Columns().GetItem(0)->KernProperties().GetExpression());
    if (Columns().Count() == 1 && DropDownWidth > 0) Columns().GetItem(0)->SetWidth(DropDownWidth);
}

int TxonKernCombo::ElementCount() {
    TKernList* list = lookup_.GetList();
    return list ? list->Count() : 0;
}

void TxonKernCombo::Displayed() {
    const std::string shown = control_.Controller().GetCurrentAsString(&control_.Follower());
    // Text that is already shown is left alone. Showing it again would select all of it and lose
    // the selection KeyPress made for the search.
    if (shown != text_) ShowText(shown, 0, shown.size());
}

void TxonKernCombo::ShowText(const std::string& text, size_t selStart, size_t selLength) {
    // Kept even without a listener, since Displayed and CloseUp work from text_.
    text_ = text;
    if (OnShowText) OnShowText(text_, selStart, selLength);
}

// Moves the lookup list to the link's row, or to -1 if the link matches none. The current row is
// preferred among equal ones.
void TxonKernCombo::SyncPopup() {
    const int index = ComboSyncIndex(GetLink(), lookup_.GetList(), lookup_.GetCurrentIndex());
    if (index != lookup_.GetCurrentIndex()) lookup_.SetCurrentIndex(index);
}

bool TxonKernCombo::DropDown(const TKernRect& editRect, const TKernRect& screen, TKernRect& popupRect) {
    const int count = ElementCount();
    if (!ComboMayDropDown(count, MayModify(), droppedDown_, editRect.Right - editRect.Left)) return false;
    // Must come before the top row is worked out below, which depends on the current index.
    // popupRect is filled only when the result is true.
    SyncPopup();
    TxonComboDropDownSizing sizing;
    sizing.ElementCount = count;
    sizing.DropDownCount = DropDownCount;
    sizing.RowHeight = popup_.DefaultRowHeight;
    sizing.LineWidth = popup_.GridLineWidth;
    sizing.Ctl3D = Ctl3D;
    sizing.VertLine = (popup_.GetOptions() & goVertLine) != 0;
    for (int i = 0; i < Columns().Count(); ++i) sizing.ColumnWidths.push_back(Columns().GetItem(i)->GetWidth());
    sizing.ScrollBarWidth = ScrollBarWidth;
    const TxonComboDropDownSize size = ComboDropDownSize(sizing);
    const TKernPoint place = ComboDropDownPlace(editRect, size.Width, size.Height, screen, DropDownAlign, DropDownTop);
    popupRect = {place.X, place.Y, place.X + size.Width, place.Y + size.Height};
    popup_.SetVisibleRowCount(size.Rows);
    // The grid counts its fixed rows too, the lookup list does not, so their number is added to
    // the data row.
    popup_.SetTopRow(popup_.GetFixedRows() + ComboDropDownTopRow(lookup_.GetCurrentIndex(), count, DropDownCount));
    droppedDown_ = true;
    return true;
}

void TxonKernCombo::CloseUp() {
    droppedDown_ = false;
    if (Style == TxonKernComboStyle::csIncSearch || Style == TxonKernComboStyle::csIncSrchEdit) {
        // The next key then begins a new search and does not continue the old one. The text stays,
        // with nothing selected and the caret at its end.
        searchText_.clear();
        ShowText(text_, text_.size(), 0);
    }
    // A row that was moved to but not applied is given back here: the current index returns to the
    // link's row.
    if (lookup_.GetList() && lookup_.GetCurrentIndex() != ComboSyncIndex(GetLink(), lookup_.GetList(), -1))
        SyncPopup();
}

void TxonKernCombo::Apply() {
    if (!MayModify()) return;
    if (ComboApplyLink(GetRoot(), linkExpression_, lookup_.GetCurrentElement(), lookup_.GetCurrentIndex()) &&
        OnAfterLink)
        OnAfterLink();
}

// Apply runs first, because CloseUp moves the row back to whatever the link holds. If writing
// throws, the list is closed all the same and the caller gets the exception.
void TxonKernCombo::ApplyAndCloseUp() {
    try {
        Apply();
    } catch (...) {
        CloseUp();
        throw;
    }
    CloseUp();
}

void TxonKernCombo::Cancel() {
    // Comes first, so that the search text is gone and the row is back before the link's own text
    // replaces what was typed. The search styles then select nothing, the others the whole text.
    CloseUp();
    const std::string shown = control_.Controller().GetCurrentAsString(&control_.Follower());
    ShowText(shown, 0, Style == TxonKernComboStyle::csIncSearch || Style == TxonKernComboStyle::csIncSrchEdit
                           ? 0
                           : shown.size());
}

// Returns true when the key is used up and the edit must not handle it. A match moves the row and
// the text but does not write the link; that is left to Apply.
bool TxonKernCombo::KeyPress(char32_t key) {
    if (Style == TxonKernComboStyle::csDropDownList && key == kComboKeyBackspace) return true;
    if (Style != TxonKernComboStyle::csIncSearch || !ComboIsSearchKey(key) || !MayModify()) return false;
    // The combo does not know the edit's place on the screen, so it asks its owner to open the
    // list.
    if (AutoDropDown && !droppedDown_ && OnAutoDropDown) OnAutoDropDown();
    const int column = popup_.GetValueColumn();
    const TxonComboSearchResult found = ComboSearch(
        searchText_, key, [this](const std::string& text) { return popup_.FindDataRowByText(text, false); });
    if (!found.Found) {
        if (sound_) sound_->Beep();
        // A key without a match is used up as well, so the edit's text does not change;
        // searchText_ keeps what matched before.
        return true;
    }
    lookup_.SetCurrentIndex(found.DataRow);
    searchText_ = found.SearchText;
    // The row's text as the search compared it (its cell may not have
    // shown yet).
    std::string shown;
    TKernList* list = lookup_.GetList();
    TKernElement* element = list ? list->GetElement(found.DataRow) : nullptr;
    if (element && column >= 0 && column < Columns().Count()) {
        const auto& controller = Columns().GetItem(column)->KernProperties();
        shown = element->EvaluateExpressionAsString(controller.GetExpression(), controller.GetRepresentation());
    }
    // The selection is counted in bytes of the shown text, not of the typed one: for "be" and
    // "Berger" it covers "Be". Measuring the shown text matters where a character and its match
    // differ in their number of bytes.
    ShowText(shown, 0, text::Sub(shown, 0, text::Length(searchText_)).size());
    return true;
}

// Takes the arrow keys only while the list is open. The row stops at both ends, and from no row,
// -1, either key leads to row 0.
bool TxonKernCombo::KeyDown(TxonGridKey key) {
    if (!droppedDown_ || (key != TxonGridKey::Up && key != TxonGridKey::Down)) return false;
    // The drop-down's row is the lookup list's current index.
    const int count = ElementCount();
    // Needed before the clamp, whose upper bound would be -1 for an empty list and so lie below
    // the lower one. The key is used up all the same.
    if (count == 0) return true;
    const int index = lookup_.GetCurrentIndex() + (key == TxonGridKey::Up ? -1 : 1);
    lookup_.SetCurrentIndex(std::clamp(index, 0, count - 1));
    return true;
}

}  // namespace kalmor
