#pragma once
// The rules of the lookup combo without a widget: which kind of link the
// combo writes, how a chosen element of the lookup list is written into it,
// which row of the drop-down stands for the link's value, the incremental
// search of typed keys, and the size and place of the drop-down next to the
// edit on the screen. The widget (gui/controls) owns the popup grid and the
// edit and asks these functions; they touch no widget.
//
// Two hooks, empty until the main data module installs its own: the
// may-modify test of the link member (without it every link may be
// modified) and the setter of a single link (without it the link is
// assigned directly). Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "binding/ToolkitServices.h"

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

}  // namespace kalmor
