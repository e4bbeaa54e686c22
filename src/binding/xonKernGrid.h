#pragma once
// The object grid: the elements of a list handle one per row and one
// expression per column, every cell a follower (binding/KernFollower.h), so
// cells show again by themselves when what they show changes. This unit is
// the grid without a widget library: rows, columns, titles, the current
// cell, selection, the title sort cycle, the summary band's sums, automatic
// widths and the keyboard and mouse rules. The widget (gui/controls) paints
// what it answers, forwards keys and mouse to it and learns through
// IxonGridView what to repaint.
//
// Rows: one follower for the whole list (its element the handle's cursor,
// its controller KernProperties, a cursor-element list controller of
// binding/KernListPacks.h); its sub-followers are the row followers, one per
// list element, rendered by the controller list that holds one column
// controller per column; each row follower's sub-followers are the cells.
// Grid rows count the fixed rows first (the last fixed row is the title
// row): data row = grid row - FixedRows. An empty list without a new row
// still shows one empty row. With FixedCols of 1 or more, column 0 is the
// indicator column (glyphs for the current, selected and new row).
//
// Only the row followers of the visible rows are active (the active window);
// the others neither evaluate nor subscribe. A change of a shown value
// repaints the rows whose cells showed anew, once after the display pass
// (the repaint poster posts the notice; without one it is told at once).
//
// Sorting: a title double-click cycles the column's Order coNone,
// coAscending, coDescending, coNone and raises OnSetOrder each time; the
// grid sorts nothing itself (the form's handler sets a comparer on the
// handle). An Order set while loading or while the column-reading flag is
// set is only stored; Loaded applies the first column with an order.
//
// Sums: a summed column owns a free-standing currency attribute derived on
// demand: the exact sum of its expression's values over the list (currency
// and whole numbers exactly, floating values rounded once to four
// decimals); nulls are skipped, a value that is no number makes the sum 0,
// and with the evaluation hook installed (the main data module installs the
// read-checked evaluation) values that may not be read are left out.
// Main thread only.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "binding/Color.h"
#include "binding/FontSpec.h"
#include "binding/KernListPacks.h"
#include "binding/KernStringPack.h"
#include "kern/xonSortComparer.h"

namespace kalmor {

class TKernListHandle;
class TKernList;
class TKernObject;
class TKernObjectList;
class TKernIndirectElement;
class TKernDerivedElementSubscriber;
class TxonCurrency;
class TxonKernCustomGrid;

enum class TxonAddMode { amNone, amOnArrow, amPermanent };

// The grid options (a bit set).
enum TGridOption : uint32_t {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
};
using TGridOptions = uint32_t;
inline constexpr TGridOptions kDefaultGridOptions = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                                                    goRangeSelect | goColSizing | goColMoving | goEditing;

struct TxonShiftState {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
};

enum class TxonGridKey { Up, Down, PageUp, PageDown, Left, Right, Home, End, Tab, Enter, Escape };

// Automatic width of a column (a bit set).
enum TKernCWAdjust : uint8_t { caAllowGrow = 1, caAllowShrink = 2, caIncludeTitle = 4 };
using TKernCWAdjustSet = uint8_t;

enum class TxonGridGlyph { Current, Selected, New, Ascending, Descending };

// A canvas that can also draw the grid's glyphs (the widget's painter).
// The sides of a raised edge.
struct TxonEdgeSides {
    bool Left = true, Top = true, Right = true, Bottom = true;
};

class IxonGridCanvas : public ICanvas {
public:
    virtual void DrawGlyph(TxonGridGlyph glyph, int left, int top) = 0;
    // A raised inner edge along the given sides of rect.
    virtual void DrawRaisedEdge(const TKernRect& /*rect*/, TxonEdgeSides /*sides*/) {}
    // Fills rect in the colour (a line of a cell drawn by the form).
    virtual void FillColored(const TKernRect& /*rect*/, TColor /*color*/) {}
    // Draws the text placed in rect but only what falls into clip (a text
    // over several cells, drawn cell by cell).
    virtual void DrawTextClipped(const std::string& /*text*/, const TKernRect& /*rect*/, const TKernRect& /*clip*/,
                                 TKernDrawFlags /*flags*/) {}
};

// What the widget is told; every notice is optional.
class IxonGridView {
public:
    virtual ~IxonGridView() = default;
    // Data rows first to last (inclusive) show something new.
    virtual void RowsChanged(int /*firstDataRow*/, int /*lastDataRow*/) {}
    // RowCount or the rows' order changed.
    virtual void RowCountChanged() {}
    virtual void ColumnsChanged() {}
    virtual void CurrentCellChanged() {}
    virtual void TitleChanged(int /*column*/) {}
    virtual void IndicatorChanged() {}
    virtual void SummaryChanged() {}
    // The grid gives the focus to the next (previous) control of its form.
    virtual void FocusNextControl(bool /*backward*/) {}
    // The width of a text in the cell font (title: the title font), for
    // automatic widths.
    virtual int TextWidth(const std::string& text, bool /*title*/) { return static_cast<int>(text.size()) * 6; }
};

// The read-checked evaluation of a sum's values: evaluates expression on
// element into result (subscribing subscriber when given) and answers
// whether the value may be counted.
using TxonGridEvaluateHook = std::function<bool(TKernElement* element, const std::string& expression,
                                                TKernIndirectElement* result, bool resubscribe,
                                                TKernSubscriber* subscriber)>;
const TxonGridEvaluateHook& GridEvaluateHook();
void SetGridEvaluateHook(TxonGridEvaluateHook hook);

// The controller of a grid column: a string controller that draws the
// indicator cell of a row (the first cell of a grid with fixed columns) as
// glyphs.
class TKernColumnFollowerController : public TKernStringFollowerController {
    KERN_CLASS(TKernColumnFollowerController, TKernStringFollowerController)
public:
    TKernColumnFollowerController(const void* owner, std::string namePath, TxonKernCustomGrid* grid)
        : TKernStringFollowerController(owner, std::move(namePath)), grid_(grid) {}
    // follower nullptr: the indicator cell of the new row.
    void DrawOnCanvas(TKernFollower* follower, ICanvas& canvas, const TKernRect& rect, TKernAlignment alignment,
                      int margins) override;

private:
    TxonKernCustomGrid* grid_;
};

namespace xongrid {

class TKernGridColumn;
class TKernGridColumns;

class TKernColumnTitle {
public:
    explicit TKernColumnTitle(TKernGridColumn* column) : column_(column) {}

    // Unassigned: the column's expression.
    std::string GetCaption() const;
    virtual void SetCaption(const std::string& caption);
    TKernAlignment GetAlignment() const { return alignmentSet_ ? alignment_ : TKernAlignment::Left; }
    void SetAlignment(TKernAlignment alignment);
    // Unassigned: the grid's FixedColor.
    TColor GetColor() const;
    void SetColor(TColor color);
    // Unassigned: the grid's TitleFont.
    TFontSpec GetFont() const;
    void SetFont(const TFontSpec& font);
    // Whether a value is the title's own (stored with the form).
    bool IsCaptionStored() const { return captionSet_ && caption_ != GetDefaultCaption(); }
    bool IsColorStored() const;
    bool IsFontStored() const;
    bool IsAlignmentStored() const { return alignmentSet_ && alignment_ != TKernAlignment::Left; }
    virtual void RestoreDefaults();
    void Assign(const TKernColumnTitle& source);
    virtual ~TKernColumnTitle() = default;

private:
    std::string GetDefaultCaption() const;
    void Changed();

    TKernGridColumn* column_;
    std::string caption_;
    TKernAlignment alignment_ = TKernAlignment::Left;
    TColor color_ = clBtnFace;
    TFontSpec font_;
    bool captionSet_ = false, alignmentSet_ = false, colorSet_ = false, fontSet_ = false;
};

class TKernGridColumn {
public:
    // Raises EKern "Cannot create TKernGridColumn outside a TKernGridColumns"
    // without a collection.
    explicit TKernGridColumn(TKernGridColumns* collection);
    virtual ~TKernGridColumn();
    TKernGridColumn(const TKernGridColumn&) = delete;
    TKernGridColumn& operator=(const TKernGridColumn&) = delete;

    TxonKernCustomGrid* GetGrid() const;
    int GetIndex() const;
    TKernColumnFollowerController& KernProperties() { return *controller_; }
    const TKernColumnFollowerController& KernProperties() const { return *controller_; }
    void SetKernProperties(const TKernStringFollowerController& source) { controller_->AssignFrom(source); }
    TKernColumnTitle& Title() { return title_; }
    const TKernColumnTitle& Title() const { return title_; }

    int GetWidth() const { return width_; }
    void SetWidth(int width);
    bool TabStop = true;
    // Unassigned: clBtnFace for a fixed column, else clWhite.
    TColor GetColor() const;
    void SetColor(TColor color);
    // Unassigned: the grid's font.
    TFontSpec GetFont() const;
    void SetFont(const TFontSpec& font);
    TKernAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TKernAlignment alignment);
    bool GetSummed() const { return summed_; }
    void SetSummed(bool summed);
    bool ColReadOnly = false;
    bool UserDraw = false;
    bool DefaultTitlePopupMenu = true;
    TKernCWAdjustSet GetCWAdjust() const { return cwAdjust_; }
    // Applies the automatic width at once.
    void SetCWAdjust(TKernCWAdjustSet adjust);
    TxonSortOrder GetOrder() const { return order_; }
    // Sorts through the grid unless it loads or reads columns.
    void SetOrder(TxonSortOrder order);
    // Unset: the expression.
    std::string GetWriteableExpression() const;
    void SetWriteableExpression(const std::string& expression) { writeableExpression_ = expression; }

    // The sum attribute (created on first use; derived when read); nullptr
    // for a column that is not summed.
    TxonCurrency* SumAttribute();
    // The sum brought up to date; 0 for a column that is not summed.
    Currency GetSum();
    // The text of the sum in the summary band.
    std::string GetSumText();

    virtual void RestoreDefaults();
    // Defaults, then KernProperties, colour, width, font and alignment where
    // the source had them, the title, the width again.
    void Assign(const TKernGridColumn& source);

private:
    friend class TKernGridColumns;
    friend class kalmor::TxonKernCustomGrid;
    void DeriveSum(bool subscribe);
    void FreeSum();
    void Changed();

    TKernGridColumns* collection_;
    TKernColumnFollowerController* controller_ = nullptr;  // owned by the grid's controller list
    TKernColumnTitle title_{this};
    int width_ = 64;
    bool widthSet_ = false;
    TColor color_ = clWhite;
    bool colorSet_ = false;
    TFontSpec font_;
    bool fontSet_ = false;
    TKernAlignment alignment_ = TKernAlignment::Left;
    bool alignmentSet_ = false;
    bool summed_ = false;
    TKernCWAdjustSet cwAdjust_ = 0;
    TxonSortOrder order_ = coNone;
    std::string writeableExpression_;
    std::unique_ptr<TxonCurrency> sum_;
    std::unique_ptr<TKernDerivedElementSubscriber> sumSubscriber_;
    TKernPassthroughSubscriber sumWatch_;
};

class TKernGridColumns {
public:
    explicit TKernGridColumns(TxonKernCustomGrid* grid) : grid_(grid) {}
    ~TKernGridColumns();
    TKernGridColumns(const TKernGridColumns&) = delete;
    TKernGridColumns& operator=(const TKernGridColumns&) = delete;

    TxonKernCustomGrid* GetGrid() const { return grid_; }
    TKernGridColumn* Add();
    int Count() const { return static_cast<int>(columns_.size()); }
    TKernGridColumn* GetItem(int index) const { return columns_.at(static_cast<size_t>(index)).get(); }
    int IndexOf(const TKernGridColumn* column) const;
    void Delete(int index);
    void Clear();
    void Move(int from, int to);
    // The outermost BeginUpdate remembers the first sorted column, the
    // outermost EndUpdate sorts by it again (not while loading).
    void BeginUpdate();
    void EndUpdate();
    // ColCount follows the collection.
    void Update(TKernGridColumn* item);
    // Copies the columns of another grid.
    void Assign(const TKernGridColumns& source);

private:
    TxonKernCustomGrid* grid_;
    std::vector<std::unique_ptr<TKernGridColumn>> columns_;
    int updates_ = 0;
    int sortColumn_ = -1;
    TxonSortOrder sortOrder_ = coNone;
};

}  // namespace xongrid

class TxonKernCustomGrid {
public:
    using TSetOrderEvent = std::function<void(TxonKernCustomGrid* sender, const std::string& expression,
                                              TxonSortOrder order)>;
    // A handler that sets handled supplies the sum.
    using TSumMakeCurrentEvent = std::function<Currency(xongrid::TKernGridColumn* column,
                                                        TKernSubscriber* subscriber, bool resubscribe,
                                                        bool& handled)>;
    using TGetAsStringEvent =
        std::function<std::string(TKernDirectElement* element, int32_t representation, const std::string& expression)>;
    using TColumnMovedEvent = std::function<void(TxonKernCustomGrid* sender, int fromIndex, int toIndex)>;
    using TNotifyEvent = std::function<void(TxonKernCustomGrid* sender)>;
    // Draws a data cell of a UserDraw column (the column is the sender, row
    // the data row) or a cell of a fixed row above the title row (the grid
    // is the sender, column nullptr, row the grid row).
    using TDrawCellEvent = std::function<void(TxonKernCustomGrid* grid, xongrid::TKernGridColumn* column, int col,
                                              int row, const TKernRect& rect, ICanvas& canvas)>;
    // Posts a notice to run after the display pass (the widget's event loop).
    using TPoster = std::function<void(std::function<void()>)>;

    // owner: the form (compared only); name: the grid's component name.
    TxonKernCustomGrid(const void* owner, std::string name);
    virtual ~TxonKernCustomGrid();
    TxonKernCustomGrid(const TxonKernCustomGrid&) = delete;
    TxonKernCustomGrid& operator=(const TxonKernCustomGrid&) = delete;

    const std::string& GetName() const { return name_; }
    void SetView(IxonGridView* view) { view_ = view; }
    void SetRepaintPoster(TPoster poster) { poster_ = std::move(poster); }

    TKernListHandle* GetKernHandle() const { return handle_; }
    // Re-binds the list follower to the handle's cursor; a freed handle is
    // forgotten.
    void SetKernHandle(TKernListHandle* handle);
    TKernCursorElementAsFollowerListController& KernProperties() { return kernProperties_; }
    void SetKernProperties(const TKernCursorElementAsFollowerListController& source) {
        kernProperties_.AssignFrom(source);
    }
    xongrid::TKernGridColumns& Columns() { return columns_; }
    TKernFollower& ListFollower() { return *listFollower_; }
    TKernControllerList& ControllerList() { return controllerList_; }

    TxonAddMode GetAddMode() const { return addMode_; }
    void SetAddMode(TxonAddMode mode);
    bool NewRowShown() const { return newRowShown_; }
    bool AlwaysShowSelected = true;
    // With goRangeSelect: the multi-select flag.
    TGridOptions GetOptions() const;
    void SetOptions(TGridOptions options);
    bool MultiSelect() const { return multiSelect_; }
    TFontSpec TitleFont;
    TFontSpec Font;
    int DefaultColWidth = 64;
    int DefaultRowHeight = 17;
    TColor FixedColor = clBtnFace;
    int GetFixedCols() const;
    // While loading only stored; Loaded applies it.
    void SetFixedCols(int count);
    int GetFixedRows() const { return fixedRows_; }
    void SetFixedRows(int count);
    int GridLineWidth = 1;
    bool GetShowSummary() const { return showSummary_; }
    void SetShowSummary(bool show);
    int SummaryHeight = 0;
    // Column Order values are stored without sorting while set.
    bool ReadingColumns = false;

    TSetOrderEvent OnSetOrder;
    TSumMakeCurrentEvent OnSumMakeCurrent;
    TGetAsStringEvent DefaultOnGetSumAsString;
    TColumnMovedEvent OnColumnMoved;
    TNotifyEvent OnClick, OnDblClick, OnTopLeftChanged, OnColWidthsChanged;
    // The cell editor commits its cell: before the handle changes, before a
    // row's followers are freed and after a row was inserted. A refusal
    // while the rows change is raised once the rows are current.
    std::function<void()> OnCommitEditor;
    // The follower of the new row's cell (the cell editor's placeholder,
    // shown), or nullptr; its text is the cell's.
    std::function<TKernFollower*(int column)> OnNewRowCellFollower;
    // The text a column's cell shows outside the editor as its embedded
    // control would show it (the edit's CharCase and PasswordChar), or
    // nullptr when the column has no such control.
    std::function<std::function<std::string(const std::string&)>(int column)> OnCellShownText;
    TDrawCellEvent OnDrawCell;
    // Whether a cell of a fixed row above the title row runs on into the
    // next column (one caption over several columns: no line between).
    std::function<bool(int column, int row)> OnFixedRowCellJoinsNext;

    // ---- the underlying grid
    int RowCount() const { return rowCount_; }
    int ColCount() const;
    int Row() const { return row_; }
    int Col() const { return col_; }
    // Moves the current cell (within the grid) and raises Click.
    void SetCurrentCell(int col, int row);
    int TopRow() const { return topRow_; }
    // Scrolls; TopLeftChanged follows.
    void SetTopRow(int row);
    int VisibleRowCount() const { return visibleRowCount_; }
    // The widget tells how many data rows fit.
    void SetVisibleRowCount(int count);
    bool Focused = false;
    int DataRow() const { return row_ - fixedRows_; }
    int RowFollowerCount();
    // The glyphs and state of the indicator: whether the data row is the
    // list's current index and whether it is selected.
    bool IsCurrentDataRow(int dataRow);
    bool IsSelectedDataRow(int dataRow);
    // Only when at least 3 columns exist.
    void DeleteColumn(int index);
    void MoveColumn(int fromIndex, int toIndex);

    // ---- lifecycle
    void BeginLoading() { loading_ = true; }
    bool Loading() const { return loading_; }
    void Loaded();

    // ---- public operations
    TKernFollower* GetCellFollower(int column, int dataRow);
    TKernFollower* GetCurrentCellFollower() { return GetCellFollower(col_, DataRow()); }
    std::string GetCellText(int column, int dataRow);
    TKernElement* GetCurrentElement();
    TKernList* GetKernList();
    void GetSelectedElements(TKernObjectList& list);
    // The business object of a cell (the referenced object of a reference).
    TKernObject* GetObjectAt(int column, int dataRow);
    xongrid::TKernGridColumn* AddColumn();
    void ClearColumnOrders();
    int GetValueColumn() const;
    void SetValueColumn(int index) { valueColumn_ = index; }
    int FindDataRowByText(const std::string& text, bool stopAtGreater);
    void SetSortColumn(int columnIndex, TxonSortOrder order);

    // ---- input (left button only; grid coordinates)
    void MouseDown(int col, int row, TxonShiftState shift);
    void DblClick(int col, int row);
    // Answers whether the grid consumed the key.
    bool KeyDown(TxonGridKey key, TxonShiftState shift);
    void SelectRow(int dataRow, TxonShiftState shift);
    // Drag and drop through the list controller (grid rows).
    void StartDrag();
    void EndDrag();
    bool DragOver(int row);
    void DragDrop(int row);

    // ---- drawing: the cell's colour, font and alignment as the column
    // controller and its renderer give them.
    TColor CellColor(int column, int dataRow);
    TFontSpec CellFont(int column, int dataRow);
    // Draws a data cell (or the new row's indicator) through the column
    // controller; a UserDraw column's cells through OnDrawCell.
    // A fixed cell (of a fixed column) gets the raised edge.
    void DrawCell(int column, int dataRow, ICanvas& canvas, const TKernRect& rect);
    // A cell of a fixed row above the title row (grid row below
    // FixedRows - 1): through OnDrawCell, else filled.
    void DrawFixedRowCell(int column, int row, ICanvas& canvas, const TKernRect& rect);
    // Whether that cell runs on into the next column (OnFixedRowCellJoinsNext).
    bool FixedRowCellJoinsNext(int column, int row);

    // Rows whose notice waits for the poster (tests and diagnostics).
    int PendingRepaintRows() const { return static_cast<int>(dirtyRows_.size()); }

protected:
    // Activates the row followers of the visible rows.
    void ActivateWindow();
    void TopLeftChanged();
    void Click();

private:
    friend class xongrid::TKernGridColumn;
    friend class xongrid::TKernGridColumns;
    friend class xongrid::TKernColumnTitle;
    friend class TKernColumnFollowerController;

    void BeforeListRefresh();
    void AfterListRefresh();
    void RefreshRows();
    void CommitEditorWhileRowsChange();
    TKernFollower* NewRowCellFollower(int column, int dataRow);
    void RowDisplayed(TKernFollower* cell);
    void FlushRepaints();
    int ComputeRowCount();
    void ApplyIndicatorWidth();
    void ColumnsUpdated();
    int NumRows();
    TKernFollower* RowFollower(int dataRow);
    void HideNewRow();
    void ShowNewRow();
    void ApplyAutoWidth(xongrid::TKernGridColumn* column);
    bool IsFixedCol(int col) const { return col < GetFixedCols(); }
    void MoveTo(int col, int row);

    const void* owner_;
    std::string name_;
    IxonGridView* view_ = nullptr;
    TPoster poster_;
    TKernControllerList controllerList_;
    TKernCursorElementAsFollowerListController kernProperties_;
    std::unique_ptr<TKernFollower> listFollower_;
    xongrid::TKernGridColumns columns_{this};
    TKernListHandle* handle_ = nullptr;
    TKernPassthroughSubscriber handleWatch_;

    TxonAddMode addMode_ = TxonAddMode::amNone;
    bool newRowShown_ = false;
    TGridOptions options_ = kDefaultGridOptions & ~goRangeSelect;
    bool multiSelect_ = true;
    int fixedCols_ = 0;
    int deferredFixedCols_ = -1;
    int fixedRows_ = 1;
    bool showSummary_ = false;
    bool loading_ = false;
    int rowCount_ = 2;
    int row_ = 1;
    int col_ = 0;
    int topRow_ = 1;
    int visibleRowCount_ = 20;
    int pendingRow_ = -1;
    int valueColumn_ = -1;
    bool rowsChanged_ = true;
    std::exception_ptr commitError_;
    bool readingCells_ = false;
    std::set<int> dirtyRows_;
    bool repaintPosted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The grid as forms place it: a title row, the indicator column.
class TxonKernGrid : public TxonKernCustomGrid {
public:
    TxonKernGrid(const void* owner, std::string name);
};

}  // namespace kalmor
