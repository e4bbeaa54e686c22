#pragma once
// The framework grid: the elements of a list handle as rows and one
// expression per column (a string controller each, kept in the row
// controller in column order, so that every row follower has one cell
// follower per column). The titles are the header; column 0 is the
// indicator column (17 px): a triangle on the handle's current row, a dot on
// the selected rows. The grid has one empty row more than the list has
// elements; Down there adds a new element (TKernList::AddNew) when
// AddNewAtEnd is set. A click on an element row moves the handle; plain,
// Shift and Ctrl clicks select as in the list box, ranges and toggles only
// with RangeSelect. The indicator's title selects all rows.
//
// Without designed columns (only the indicator column) the grid makes one
// column per attribute and single-valued role of the list's element class,
// in member order, and makes them again when the list's element class
// changes. A column's CWAdjust fits its width to the shown cells (and with
// caIncludeTitle its title) whenever it changes and after scrolling:
// caAllowGrow only widens, caAllowShrink only narrows. A right click on a
// title shows its PopupMenu, or the grid's width menu unless
// DefaultTitlePopupMenu is off. Moving a column (by its title, or
// MoveColumn) moves its controller with it.
//
// A column's font and colour (and its title's font and colour) are the
// grid's font, clWhite (clBtnFace for the indicator) and the grid's
// TitleFont until set; the column controller adjusts them per cell. The
// cells of a UserDraw column are drawn by OnUserDrawCell. A press on the
// indicator column and a move beyond the drag distance drag the selected
// rows' objects through the list controller; a drag over the grid is the
// list controller's unless the form decides (OnDragOver, OnDragDrop), the
// drop mode is bdpNone, or it comes from the grid itself without
// InternalDrag.
#include <QPointer>
#include <QTableWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "binding/Color.h"
#include "binding/FontSpec.h"
#include "binding/KernListPacks.h"
#include "binding/KernStringPack.h"
#include "kern/KernSubscription.h"

class QMenu;
class QPainter;

namespace kalmor {

class TKernListHandle;
class TKernClassRTInfo;
class TKernMemberRTInfo;
class TKernGrid;

enum class TKernCWAdjust { caAllowGrow = 0, caAllowShrink = 1, caIncludeTitle = 2 };
using TKernCWAdjustSet = std::set<TKernCWAdjust>;

// The members a grid shows a column for, in member order: the attributes
// and the navigable single-valued roles of the class.
std::vector<TKernMemberRTInfo*> KernGridColumnMembers(TKernClassRTInfo* classInfo);

// The values of a column and of its title that count only when set: a
// value not set follows its default (the grid's font, its TitleFont), and
// Assign copies only the values set.
enum class TKernColumnValue { Color, Width, Font, Alignment, Caption };

class TKernGridColumn;

// A column's title: the caption (the column's expression while none was
// set), alignment, colour (clBtnFace), font (the grid's TitleFont) and its
// own menu, which is forgotten when it is destroyed.
class TKernColumnTitle {
public:
    explicit TKernColumnTitle(TKernGridColumn& column) : column_(column) {}

    std::string GetCaption() const;
    void SetCaption(const std::string& caption);
    TKernAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TKernAlignment alignment);
    TColor GetColor() const;
    void SetColor(TColor color);
    TFontSpec GetFont() const;
    void SetFont(const TFontSpec& font);
    QMenu* GetPopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }
    // Set explicitly and different from the default.
    bool IsStored(TKernColumnValue value) const;
    void Assign(const TKernColumnTitle& source);
    // Forgets the values set: the caption, and the default font again.
    void RestoreDefaults();

private:
    TKernGridColumn& column_;
    std::string caption_;
    TKernAlignment alignment_ = TKernAlignment::Left;
    TColor color_ = clBtnFace;
    TFontSpec font_;
    std::set<TKernColumnValue> set_;
    QPointer<QMenu> popupMenu_;
};

class TKernGridColumn {
public:
    TKernGridColumn(TKernGrid& grid, TKernStringFollowerController& controller)
        : grid_(grid), controller_(controller), title_(*this) {}

    TKernStringFollowerController& KernProperties() { return controller_; }
    const TKernStringFollowerController& KernProperties() const { return controller_; }
    TKernGrid& Grid() const { return grid_; }
    int Index() const;
    TKernColumnTitle& Title() { return title_; }
    const TKernColumnTitle& Title() const { return title_; }
    // The title caption; the expression while none was set.
    std::string GetTitleCaption() const { return title_.GetCaption(); }
    void SetTitleCaption(const std::string& caption) { title_.SetCaption(caption); }
    const TKernCWAdjustSet& GetCWAdjust() const { return cwAdjust_; }
    void SetCWAdjust(const TKernCWAdjustSet& adjust);
    bool DefaultTitlePopupMenu = true;
    bool ColReadOnly = false;
    // The cells are drawn by the grid's OnUserDrawCell.
    bool UserDraw = false;
    TKernAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TKernAlignment alignment);
    // The cells' font: the grid's while none was set.
    TFontSpec GetFont() const;
    void SetFont(const TFontSpec& font);
    // The cells' colour: clWhite, clBtnFace for the indicator column.
    TColor GetColor() const;
    void SetColor(TColor color);
    int GetWidth() const;
    void SetWidth(int width);
    bool IsStored(TKernColumnValue value) const;
    // The expression and settings of source, of its values only those set.
    void Assign(const TKernGridColumn& source);

private:
    friend class TKernColumnTitle;
    void Repaint();

    TKernGrid& grid_;
    TKernStringFollowerController& controller_;
    TKernColumnTitle title_;
    TKernCWAdjustSet cwAdjust_;
    TKernAlignment alignment_ = TKernAlignment::Left;
    TFontSpec font_;
    TColor color_ = clWhite;
    std::set<TKernColumnValue> set_;
};

// The state of a cell a column draws itself.
struct TKernGridDrawState {
    bool Selected = false;
    // The cell is the current one of the focused grid.
    bool Focused = false;
};

class TKernGrid : public QTableWidget {
public:
    explicit TKernGrid(QWidget* parent = nullptr, const std::string& name = "grd");
    ~TKernGrid() override;

    TKernCursorElementAsFollowerListController& KernProperties() { return listController_; }
    TKernFollower& Follower() { return follower_; }
    TKernListHandle* GetKernHandle() const { return handle_; }
    void SetKernHandle(TKernListHandle* handle);

    // Appends a column (the first call makes the indicator column too).
    TKernGridColumn& AddColumn(const std::string& expression = "", const std::string& caption = "");
    // Refused while the grid has two columns or fewer, and for column 0.
    void DeleteColumn(int index);
    void MoveColumn(int from, int to);
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TKernGridColumn& Column(int index) { return *columns_.at(index); }
    // The automatic columns from the list's element class.
    virtual void CreateDefaultColumns();

    bool AddNewAtEnd = false;
    bool AlwaysShowSelected = true;
    bool RangeSelect = true;
    bool EnableColAdjust = false;
    std::function<void()> OnTopLeftChanged;
    std::function<void()> OnClick;
    // Draws a cell of a UserDraw column (the element's index as row) on
    // the painter, which holds the cell's font and colours; the cell is
    // filled before.
    std::function<void(TKernGridColumn& column, int col, const TKernGridDrawState& state, QPainter& painter,
                       const QRect& rect, int row)>
        OnUserDrawCell;
    // The default font of the titles.
    const TFontSpec& GetTitleFont() const { return titleFont_; }
    void SetTitleFont(const TFontSpec& font);
    // The form decides drags over the grid (row as the drop position).
    std::function<bool(QObject* source, int row)> OnDragOver;
    std::function<void(QObject* source, int row)> OnDragDrop;
    // The drop position of a point of the viewport: the grid row under it
    // with the title row as row 0 (element i in row i + 1), -1 outside the
    // cells.
    int DropRow(const QPoint& pos) const;
    // Whether a drag from source may end at pos.
    bool AcceptsDrag(QObject* source, const QPoint& pos);

    // The cell follower of a column and element index; nullptr beyond the
    // list or for the indicator column.
    TKernFollower* CellFollower(int column, int index);
    TKernFollower* RowFollower(int index);
    // The width menu of the titles (made on first use).
    QMenu& WidthMenu();
    // Shows the title menu of a column at a point of the screen; answers it.
    QMenu* TitleMenu(int column);
    // Fits the width of a column by its CWAdjust.
    void AdjustColumnWidth(int column);
    // The element rows shown (from the top row).
    std::pair<int, int> VisibleRows() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class TCellDelegate;
    friend class TKernGridColumn;
    friend class TKernColumnTitle;
    void CellDisplayed(TKernFollower* cell);
    void ShowCurrentIndex(int index);
    void SetRowCountFor(int elements);
    void TitleClicked(int section);
    void TitlePressed(const QPoint& pos);
    void SectionMoved(int logical, int oldVisual, int newVisual);
    void Select(int index, Qt::KeyboardModifiers modifiers);
    void WatchAutomaticColumns();
    void UpdateAutomaticColumns();
    void ApplyIndicatorLayout();
    void ShowTitle(int column);

    TKernControllerList rowController_;
    TKernCursorElementAsFollowerListController listController_;
    TKernFollower follower_;
    std::vector<std::unique_ptr<TKernGridColumn>> columns_;
    TKernListHandle* handle_ = nullptr;
    TKernPassthroughSubscriber handleWatch_;
    TKernPassthroughSubscriber automaticWatch_;
    bool automatic_ = false;
    TKernClassRTInfo* automaticClass_ = nullptr;
    std::unique_ptr<QMenu> widthMenu_;
    TFontSpec titleFont_;
    bool dragPressed_ = false;
    QPoint dragPressPos_;
    bool updating_ = false;
    const void* owner_;
    std::string name_;
};

}  // namespace kalmor
