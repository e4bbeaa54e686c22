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
#include <QTableWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "binding/KernListPacks.h"
#include "binding/KernStringPack.h"
#include "kern/KernSubscription.h"

class QMenu;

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

class TKernGridColumn {
public:
    TKernGridColumn(TKernGrid& grid, TKernStringFollowerController& controller) : grid_(grid), controller_(controller) {}

    TKernStringFollowerController& KernProperties() { return controller_; }
    int Index() const;
    // The title caption; the expression while none was set.
    std::string GetTitleCaption() const;
    void SetTitleCaption(const std::string& caption);
    const TKernCWAdjustSet& GetCWAdjust() const { return cwAdjust_; }
    void SetCWAdjust(const TKernCWAdjustSet& adjust);
    bool DefaultTitlePopupMenu = true;
    bool ColReadOnly = false;
    TKernAlignment Alignment = TKernAlignment::Left;
    // The title's own menu (not owned).
    QMenu* TitlePopupMenu = nullptr;
    int GetWidth() const;
    void SetWidth(int width);

private:
    TKernGrid& grid_;
    TKernStringFollowerController& controller_;
    std::string caption_;
    bool captionSet_ = false;
    TKernCWAdjustSet cwAdjust_;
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
    void scrollContentsBy(int dx, int dy) override;

private:
    class TCellDelegate;
    friend class TKernGridColumn;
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
    bool updating_ = false;
    const void* owner_;
    std::string name_;
};

}  // namespace kalmor
