#pragma once
// The object grid's widget: a QTableView over the grid model
// (gui/models/KernGridModel.h) of an owned TxonKernGrid
// (binding/xonKernGrid.h), which holds every rule. The widget
// - paints every cell through the grid (a delegate: the column controller
//   draws the text in the cell's font and colours with the column's
//   alignment; the indicator column draws the glyphs of the current,
//   selected and new row), the title row as the header (with the sort
//   glyph of the sorted column);
// - forwards keys, clicks, double clicks, title clicks, scrolling and its
//   height (the visible rows) to the grid, and follows the grid's current
//   cell; Tab at the grid's end and Ctrl+Tab give the focus to the next
//   control of the form;
// - starts a drag from the indicator column when the list controller's
//   DragMode asks for one, and takes drops through the list controller.
// A display pass repaints the rows it showed anew: the grid posts its
// notice to the widget's event loop, which runs it after the pass.
// TKernObjectGrid is the control a form places: the view and, with
// ShowSummary, the summary band of the column sums under its rows.
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include <memory>
#include <optional>

#include "binding/xonKernGrid.h"

namespace kalmor {

class TKernGridModel;
class TKernGridView;

// Paints a cell of the grid through the grid; the indicator column's
// glyphs included.
class TKernGridDelegate : public QStyledItemDelegate {
public:
    explicit TKernGridDelegate(TKernGridView& view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TKernGridView& view_;
};

// The title row: the captions, and right of the sorted column's caption the
// glyph of its order (before it when the caption is right-aligned, so that
// it never covers the caption).
class TKernGridHeader : public QHeaderView {
public:
    explicit TKernGridHeader(TKernGridView& view);
    // The glyph a section shows, nullopt for none.
    std::optional<TxonGridGlyph> SortGlyph(int section) const;
    // Where the glyph of a section lies in the header.
    QRect SortGlyphRect(int section) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QRect GlyphRect(const QRect& section, int logicalIndex) const;
    TKernGridView& view_;
};

// The summary band under the rows: the sums of the summed columns.
class TKernGridSummaryBand : public QWidget {
public:
    TKernGridSummaryBand(TKernGridView& view, QWidget* parent);
    // The text shown under a column; empty for a column without sum.
    std::string SumText(int column) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TKernGridView& view_;
};

// The fixed columns (the indicator) frozen at the left of the view: a view
// over the same model, rows and delegate that shows only the fixed columns
// and lies over the data columns, which scroll sideways under it. Its clicks,
// drags and drops are the view's.
class TKernGridFixedView : public QTableView {
public:
    explicit TKernGridFixedView(TKernGridView& view);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The rows scroll with the view's (its scroll bar holds the position).
    void wheelEvent(QWheelEvent* event) override;
    void updateGeometries() override;

private:
    TKernGridView& view_;
};

// The fixed rows above the title row: each cell drawn by the form's
// OnDrawCell (the grid the sender), else in the fixed colour; hidden with
// one fixed row (the title row only).
class TKernGridFixedRowsBand : public QWidget {
public:
    TKernGridFixedRowsBand(TKernGridView& view, QWidget* parent);
    // Applies the number of fixed rows.
    void Sync();
    // Where a cell lies in the band.
    QRect CellRect(int column, int row) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TKernGridView& view_;
};

class TKernGridView : public QTableView, private IxonGridView {
public:
    explicit TKernGridView(QWidget* parent = nullptr, const std::string& name = "grd");
    ~TKernGridView() override;

    TxonKernGrid& Grid() { return *grid_; }
    TKernGridModel& Model() { return *model_; }
    // The band that shows the sums (not owned); nullptr without one.
    void SetSummaryBand(TKernGridSummaryBand* band) { band_ = band; }
    // The frozen fixed columns (a child); hidden without fixed columns.
    TKernGridFixedView& FixedView() { return *fixed_; }
    void SetFixedRowsBand(TKernGridFixedRowsBand* band) { fixedRowsBand_ = band; }
    // The width of the fixed columns, where the data columns begin.
    int FixedWidth() const;
    // Where a column begins in a band beside the view (in the band's
    // coordinates): a fixed column stays, the others scroll sideways.
    int ColumnLeft(int column, const QWidget& band) const;
    // Where the rows begin in such a band.
    int RowsLeft(const QWidget& band) const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void updateGeometries() override;
    // A data cell is scrolled into sight beside the fixed columns, never
    // under them.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    friend class TKernGridFixedView;
    // IxonGridView
    void RowsChanged(int firstDataRow, int lastDataRow) override;
    void RowCountChanged() override;
    void ColumnsChanged() override;
    void CurrentCellChanged() override;
    void TitleChanged(int column) override;
    void IndicatorChanged() override;
    void SummaryChanged() override;
    void FocusNextControl(bool backward) override;
    int TextWidth(const std::string& text, bool title) override;

    void ApplyColumns();
    void ApplyFixedColumns();
    void RepaintCells();
    void PressAt(const QModelIndex& index, const QPoint& position, Qt::KeyboardModifiers modifiers);
    void DblClickAt(const QModelIndex& index);
    void FollowCurrentCell();
    void UpdateVisibleRows();
    int GridRowAt(const QPoint& position) const;

    std::unique_ptr<TxonKernGrid> grid_;
    std::unique_ptr<TKernGridModel> model_;
    TKernGridDelegate delegate_;
    TKernGridSummaryBand* band_ = nullptr;
    TKernGridFixedView* fixed_ = nullptr;
    TKernGridFixedRowsBand* fixedRowsBand_ = nullptr;
    bool applying_ = false;
    bool dragArmed_ = false;
    QPoint dragStart_;
};

// The object grid as a form places it: the view over the rows, the summary
// band under them.
class TKernObjectGrid : public QWidget {
public:
    explicit TKernObjectGrid(QWidget* parent = nullptr, const std::string& name = "grd");

    TKernGridView& View() { return *view_; }
    TxonKernGrid& Grid() { return view_->Grid(); }
    TKernGridSummaryBand& SummaryBand() { return *band_; }
    TKernGridFixedRowsBand& FixedRowsBand() { return *fixedRowsBand_; }
    // Applies ShowSummary and SummaryHeight.
    void UpdateSummaryBand();

private:
    TKernGridView* view_;
    TKernGridSummaryBand* band_;
    TKernGridFixedRowsBand* fixedRowsBand_;
};

}  // namespace kalmor
