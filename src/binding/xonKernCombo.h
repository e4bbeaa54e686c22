#pragma once
// The rules of the lookup combo without a widget: which kind of link the
// combo writes, how a chosen element of the lookup list is written into it,
// which row of the drop-down stands for the link's value, the incremental
// search of typed keys, and the size and place of the drop-down next to the
// edit on the screen. The widget (gui/controls) owns the popup grid and the
// edit and asks these functions; they touch no widget.
//
// TxonKernCombo is the combo's state without a widget: the link (rooted at
// KernHandle's value or at an element set directly, LinkExpression from
// there), the follower that shows the link through KernProperties, the
// lookup list handle (rooted at LookupHandle: a list handle's list, any
// other handle's value; expression LookupExpression), the popup grid over
// it, the dropped-down flag and the search text. The widget shows Text(),
// places the popup where DropDown answers and hands keys to KeyPress.
//
// Two hooks, empty until the main data module installs its own: the
// may-modify test of the link member (without it every link may be
// modified) and the setter of a single link (without it the link is
// assigned directly). Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "binding/KernControlBinding.h"
#include "binding/KernHandles.h"
#include "binding/KernStringPack.h"
#include "binding/ToolkitServices.h"
#include "binding/xonKernGrid.h"
#include "binding/xonKernHandles.h"
#include "kern/xonSortComparer.h"

namespace kalmor {

class TKernElement;
class TKernList;
class TKernObject;

enum class TxonKernComboStyle { csDropDown, csDropDownList, csIncSearch, csIncSrchEdit };
enum class TLeftRight { Left, Right };
enum class TBelowAbove { Below, Above };

// ---- hooks of the main data module

// Whether the member that expression names on element (the element itself
// for an empty expression) may be changed.
using TxonComboMayModifyHook = std::function<bool(TKernElement* element, const std::string& expression)>;
const TxonComboMayModifyHook& ComboMayModifyHook();
void SetComboMayModifyHook(TxonComboMayModifyHook hook);
// Sets the single link that expression names on element (the element itself
// for an empty expression) to object (nullptr clears it).
using TxonComboSetAsLinkHook =
    std::function<void(TKernElement* element, const std::string& expression, TKernObject* object)>;
const TxonComboSetAsLinkHook& ComboSetAsLinkHook();
void SetComboSetAsLinkHook(TxonComboSetAsLinkHook hook);

// Whether the link may be modified: the hook's answer on root and
// linkExpression, true without the hook; false without a root.
bool ComboLinkMayModify(TKernElement* root, const std::string& linkExpression);

// ---- the link

enum class TxonComboLinkKind {
    None,       // no link member (no root, or an element the combo cannot write)
    ValueSet,   // a value-set attribute: takes a value of its value list
    Integer,    // a whole-number attribute: takes the row index
    SingleLink, // the single end of an association: through the link-set hook
    Reference,  // any other object reference
};

// The link member: the value of linkExpression on root, or root itself for
// an empty expression; nullptr without root.
TKernElement* ComboLinkMember(TKernElement* root, const std::string& linkExpression);
TxonComboLinkKind ComboLinkKind(TKernElement* link);

// Writes the chosen element into the link member (selected: the popup's
// selected element, currentIndex: its row in the lookup list): a value-set
// link takes selected when it is a value-set value; an integer link takes
// currentIndex; a single link goes through the link-set hook (or is
// assigned directly) with selected's object; any other reference is
// assigned from selected unless that is a value-set value. Nothing when the
// link may not be modified. Answers whether a value was written. Errors of
// rights and business rules propagate.
bool ComboApplyLink(TKernElement* root, const std::string& linkExpression, TKernElement* selected,
                    int currentIndex);

// The row of the lookup list that stands for the link's value: an integer
// link its number when that is a row (-1 when null or outside the list);
// otherwise selectedIndex when the element there equals the link's object
// (or value), else the first element equal to it; -1 when not found, for
// an empty reference and without a list.
int ComboSyncIndex(TKernElement* link, TKernList* list, int selectedIndex);

// ---- incremental search

inline constexpr char32_t kComboKeyBackspace = 8;
inline constexpr char32_t kComboKeyCtrlV = 22;
inline constexpr char32_t kComboKeyCtrlX = 24;

// Whether a key press takes part in the search: Backspace, Ctrl+V, Ctrl+X
// and the characters 32 to 255.
bool ComboIsSearchKey(char32_t key);

struct TxonComboSearchResult {
    bool Found = false;      // a row starts with the new text
    int DataRow = -1;        // that row
    std::string SearchText;  // the search text afterwards (the old one on a miss)
};

// One search key: the new text is the old one without its last character
// for Backspace, else with the key's character appended (UTF-8); find
// answers the first data row whose value-column text starts with a text, or
// -1. On a miss the old text stays (the caller beeps).
TxonComboSearchResult ComboSearch(const std::string& searchText, char32_t key,
                                  const std::function<int(const std::string&)>& find);

// ---- the drop-down's size and place

struct TxonComboDropDownSizing {
    int ElementCount = 0;
    int DropDownCount = 8;
    int RowHeight = 17;
    int LineWidth = 1;
    bool Ctl3D = true;
    bool VertLine = true;
    std::vector<int> ColumnWidths;
    int ScrollBarWidth = 16;
};

struct TxonComboDropDownSize {
    int Rows = 0;
    int Width = 0;
    int Height = 0;
    bool ScrollBar = false;
};

// Rows = min(elements, DropDownCount) (one row with DropDownCount 0);
// height = line width + rows * (row height + line width), + 2 with Ctl3D;
// width = the column widths, + line width * columns + 1 with vertical
// lines, + the scroll bar's width when more elements than DropDownCount.
TxonComboDropDownSize ComboDropDownSize(const TxonComboDropDownSizing& sizing);

// The drop-down's top-left corner on the screen for an edit at editRect
// (screen coordinates): below the edit, above it when it would pass the
// screen's bottom (Above: above, below when the top would be negative);
// Left: at the edit's left edge, right-aligned when it would pass the
// screen's right edge; Right: right edges aligned, left-aligned when the
// left edge would be negative and the left-aligned place fits.
struct TKernPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TKernPoint&, const TKernPoint&) = default;
};
TKernPoint ComboDropDownPlace(const TKernRect& editRect, int width, int height, const TKernRect& screen,
                              TLeftRight align, TBelowAbove top);

// The first visible row: current - DropDownCount div 2 + 1, at least 0, 0
// when all elements fit, at most count - DropDownCount.
int ComboDropDownTopRow(int currentIndex, int elementCount, int dropDownCount);

// The drop-down opens (steps before the window shows): not for an empty
// lookup list, a link that may not be modified, an open drop-down, or an
// edit 20 pixels wide or less.
bool ComboMayDropDown(int elementCount, bool mayModify, bool droppedDown, int editWidth);

// ---- the combo

class TxonKernCombo {
public:
    // form: the owner of the followers (compared only); name: the
    // component name ("frmProjekt.cbxLeiter").
    TxonKernCombo(const void* form, const std::string& name);
    ~TxonKernCombo();
    TxonKernCombo(const TxonKernCombo&) = delete;
    TxonKernCombo& operator=(const TxonKernCombo&) = delete;

    TKernElementHandle* GetKernHandle() const { return kernHandle_; }
    // Roots the link at the handle's value (nothing without handle); a freed
    // handle is forgotten.
    void SetKernHandle(TKernElementHandle* handle);
    // Roots the link at an element (the grid's cell editor); raises
    // "TxonKernCombo.SetRoot: KernHandle not nil." when KernHandle is set.
    void SetRoot(TKernElement* root);
    // The link's root: the handle's value, or the element set directly.
    TKernElement* GetRoot() const;
    const std::string& GetLinkExpression() const { return linkExpression_; }
    void SetLinkExpression(const std::string& expression);
    // The link member (ComboLinkMember of the root).
    TKernElement* GetLink() const { return ComboLinkMember(GetRoot(), linkExpression_); }
    TKernStringFollowerController& KernProperties() { return control_.Controller(); }
    TKernFollower& Follower() { return control_.Follower(); }

    TKernElementHandle* GetLookupHandle() const { return lookupHandle_; }
    void SetLookupHandle(TKernElementHandle* handle);
    const std::string& GetLookupExpression() const { return lookup_.GetExpression(); }
    void SetLookupExpression(const std::string& expression) { lookup_.SetExpression(expression); }
    TxonListHandle& LookupList() { return lookup_; }
    TxonKernCustomGrid& Popup() { return popup_; }
    xongrid::TKernGridColumns& Columns() { return popup_.Columns(); }
    // The comparer's expression, the comparer given to the lookup list.
    void SetSortExpression(const std::string& expression);

    TxonKernComboStyle Style = TxonKernComboStyle::csIncSearch;
    bool AutoDropDown = true;
    int DropDownCount = 8;
    int DropDownWidth = 0;
    TLeftRight DropDownAlign = TLeftRight::Right;
    TBelowAbove DropDownTop = TBelowAbove::Below;
    bool Ctl3D = true;
    int ScrollBarWidth = 16;
    // The beep of a missed search (none without).
    void SetSound(ISound* sound) { sound_ = sound; }
    // The first search key with AutoDropDown while closed: the widget opens
    // the drop-down (DropDown with its place on the screen).
    std::function<void()> OnAutoDropDown;
    // Called after the combo wrote a value into the link.
    std::function<void()> OnAfterLink;
    // The edit shows a text with a selection (start and length in bytes of
    // the text) after each display and search.
    std::function<void(const std::string& text, size_t selStart, size_t selLength)> OnShowText;

    // csIncSearch sorts the lookup list by the first column; one column
    // with DropDownWidth above 0 gets that width.
    void Loaded();

    // What the edit shows.
    const std::string& Text() const { return text_; }
    bool DroppedDown() const { return droppedDown_; }
    const std::string& SearchText() const { return searchText_; }
    bool MayModify() const { return ComboLinkMayModify(GetRoot(), linkExpression_); }
    int ElementCount();

    // Opens the drop-down for an edit at editRect on screen: answers false
    // (nothing happens) for an empty list, a link that may not be modified,
    // an open drop-down or an edit 20 pixels wide or less; else the popup's
    // current row follows the link, its top row and visible rows are set,
    // popupRect is its place and the flag is set.
    bool DropDown(const TKernRect& editRect, const TKernRect& screen, TKernRect& popupRect);
    // Clears the flag and, for the search styles, the search text; the
    // popup follows the link again when it shows something else.
    void CloseUp();
    // Writes the popup's selected element into the link (when it may be
    // modified) and tells OnAfterLink.
    void Apply();
    // Apply, then CloseUp even when Apply raises.
    void ApplyAndCloseUp();
    // Escape while open: closes up and shows the link's value again.
    void Cancel();
    // A typed character (kComboKey... for the control keys); answers
    // whether the combo consumed it. Searches in csIncSearch only and only
    // when the link may be modified; a miss beeps through the toolkit.
    bool KeyPress(char32_t key);
    // Up and Down while open move the popup's row (the lookup list's
    // current index, within the list); answers whether taken.
    bool KeyDown(TxonGridKey key);

private:
    void Displayed();
    void SyncPopup();
    void ShowText(const std::string& text, size_t selStart, size_t selLength);

    TKernSingleControl<TKernStringFollowerController> control_;
    TKernExpressionHandle link_;
    TxonSortComparer comparer_;
    TxonListHandle lookup_;
    TxonKernCustomGrid popup_;
    TKernElementHandle* kernHandle_ = nullptr;
    TKernElementHandle* lookupHandle_ = nullptr;
    TKernPassthroughSubscriber lookupWatch_;
    TKernElement* root_ = nullptr;
    std::string linkExpression_;
    std::string text_;
    std::string searchText_;
    bool droppedDown_ = false;
    ISound* sound_ = nullptr;
};

}  // namespace kalmor
