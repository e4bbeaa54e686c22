/*
 * Shows an object grid as a Qt table: the TxonKernGrid holds the columns, options and current cell
 * and decides what keys and clicks do, while the widgets here draw it and pass input on. Qt events
 * are turned into grid keys and cells and go to the grid; its notices (RowCountChanged,
 * ColumnsChanged, CurrentCellChanged) come back to sync the model, move the view's current index
 * and repaint. The fixed columns are a second table laid over the first, sharing its model,
 * delegate and selection model. Extra fixed rows and the sums are bands that take their column
 * positions from the view's header. The applying_ flag separates header changes made by the code
 * from those made by the user.
 */
#include "gui/controls/KernGridView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "app/ExceptionsGui.h"
#include "binding/KernDisplayQueue.h"
#include "gui/models/KernGridModel.h"
#include "gui/platform/QtPaint.h"
#include "gui/platform/QtText.h"
#include "gui/platform/Guarded.h"

namespace kalmor {

namespace {

// Marks a drag that a grid started. The data under this format is empty: the drop handlers only
// check that the format is present, and what is being dragged stays with the grid between
// StartDrag and EndDrag.
constexpr const char* kDragFormat = "application/x-kalmor-objects";

TxonShiftState ShiftOf(Qt::KeyboardModifiers modifiers) {
    return {modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::ControlModifier),
            modifiers.testFlag(Qt::AltModifier)};
}

// Tab and Backtab both become Tab; keyPressEvent tells them apart by setting Shift for Backtab. A
// key without a match gives nullopt, which makes keyPressEvent ignore the event.
std::optional<TxonGridKey> GridKeyOf(int key) {
    switch (key) {
    case Qt::Key_Up: return TxonGridKey::Up;
    case Qt::Key_Down: return TxonGridKey::Down;
    case Qt::Key_PageUp: return TxonGridKey::PageUp;
    case Qt::Key_PageDown: return TxonGridKey::PageDown;
    case Qt::Key_Left: return TxonGridKey::Left;
    case Qt::Key_Right: return TxonGridKey::Right;
    case Qt::Key_Home: return TxonGridKey::Home;
    case Qt::Key_End: return TxonGridKey::End;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return TxonGridKey::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return TxonGridKey::Enter;
    case Qt::Key_Escape: return TxonGridKey::Escape;
    default: return std::nullopt;
    }
}

// QRect's right() and bottom() name the last pixel inside, while TKernRect's Right and Bottom lie
// one past it. A QRect at 10 that is 50 wide has right() 59 and becomes Left 10, Right 60.
TKernRect ToKernRect(const QRect& rect) { return {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1}; }

// The painter's canvas with the grid's glyphs.
class TQtGridCanvas : public IxonGridCanvas {
public:
    // The painter is held by reference and must outlive the canvas, whereas the palette is copied.
    // canvas_ works on the same painter, so the font, pen, brush and clip set there apply to both.
    TQtGridCanvas(QPainter& painter, const QPalette& palette) : painter_(painter), palette_(palette), canvas_(painter) {}
    // The edges lie on the last pixels inside the rectangle, hence the minus one. The dark lines
    // come first, and the light ones stop a pixel short where they would meet them, so the shared
    // corners stay dark.
    void DrawRaisedEdge(const TKernRect& rect, TxonEdgeSides sides) override {
        painter_.save();
        painter_.setRenderHint(QPainter::Antialiasing, false);
        const int right = rect.Right - 1, bottom = rect.Bottom - 1;
        painter_.setPen(palette_.color(QPalette::Dark));
        if (sides.Right) painter_.drawLine(right, rect.Top, right, bottom);
        if (sides.Bottom) painter_.drawLine(rect.Left, bottom, right, bottom);
        painter_.setPen(palette_.color(QPalette::Light));
        if (sides.Left) painter_.drawLine(rect.Left, rect.Top, rect.Left, bottom - (sides.Bottom ? 1 : 0));
        if (sides.Top) painter_.drawLine(rect.Left, rect.Top, right - (sides.Right ? 1 : 0), rect.Top);
        painter_.restore();
    }
    void FillRect(const TKernRect& rect) override { canvas_.FillRect(rect); }
    void FillColored(const TKernRect& rect, TColor color) override {
        painter_.fillRect(ToQRect(rect), ToQColor(color, palette_));
    }
    // The text is laid out in rect but appears only inside clip. Intersecting keeps a clip that is
    // already set, such as the one that holds a band's data columns off the fixed ones; replacing
    // it would let text spill over them.
    void DrawTextClipped(const std::string& text, const TKernRect& rect, const TKernRect& clip,
                         TKernDrawFlags flags) override {
        painter_.save();
        painter_.setClipRect(ToQRect(clip), Qt::IntersectClip);
        canvas_.DrawText(text, rect, flags);
        painter_.restore();
    }
    void DrawText(const std::string& text, const TKernRect& rect, TKernDrawFlags flags) override {
        canvas_.DrawText(text, rect, flags);
    }
    // left and top give the glyph's upper left corner. The shapes have fixed pixel sizes and
    // colours, so neither the cell's font nor the palette affects them.
    void DrawGlyph(TxonGridGlyph glyph, int left, int top) override {
        painter_.save();
        painter_.setRenderHint(QPainter::Antialiasing, true);
        painter_.setPen(Qt::NoPen);
        switch (glyph) {
        case TxonGridGlyph::Current: {
            // A triangle pointing at the row, 8 by 8.
            QPainterPath path;
            path.moveTo(left + 1, top);
            path.lineTo(left + 6, top + 4);
            path.lineTo(left + 1, top + 8);
            path.closeSubpath();
            painter_.setBrush(Qt::black);
            painter_.drawPath(path);
            break;
        }
        case TxonGridGlyph::Selected:
            painter_.setBrush(QColor(0, 0, 128));
            painter_.drawRect(left + 1, top + 1, 5, 6);
            break;
        case TxonGridGlyph::New:
            // An asterisk, 9 by 9.
            painter_.setPen(QPen(Qt::black, 1.4));
            painter_.drawLine(left + 4, top, left + 4, top + 8);
            painter_.drawLine(left, top + 2, left + 8, top + 6);
            painter_.drawLine(left, top + 6, left + 8, top + 2);
            break;
        case TxonGridGlyph::Ascending:
        case TxonGridGlyph::Descending:
            // The header draws the sort glyphs.
            break;
        }
        painter_.restore();
    }

private:
    QPainter& painter_;
    QPalette palette_;
    TQtCanvas canvas_;
};

}  // namespace

// ---------------------------------------------------------------- delegate

TKernGridDelegate::TKernGridDelegate(TKernGridView& view) : QStyledItemDelegate(&view), view_(view) {}

// Runs for the cells of both tables, as they share this delegate. Font, brush and pen are put on
// the painter first, then the grid draws the cell's contents through the canvas. Errors are caught
// here because an exception must not pass through Qt's painting code, and the final restore lies
// after the catch so that it is reached in that case too.
void TKernGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    TxonKernGrid& grid = view_.Grid();
    const int column = index.column(), row = index.row();
    painter->save();
    try {
        const TGridOptions options = grid.GetOptions();
        const bool fixed = column < grid.GetFixedCols();
        // With goRowSelect each data column of the current row counts as current, otherwise just
        // the one at Col(). Fixed cells are excluded, so they keep FixedColor even on the current
        // row.
        const bool current = !fixed && grid.IsCurrentDataRow(row) && row == grid.DataRow() &&
                             ((options & goRowSelect) || column == grid.Col());
        // The highlight needs one of the two options and also either AlwaysShowSelected or the
        // focus. Focused is kept up to date by the view's focus events, which repaint the cells
        // for this reason.
        const bool highlight = current && (options & (goDrawFocusSelected | goRowSelect)) &&
                               (grid.AlwaysShowSelected || grid.Focused);
        const TFontSpec font = grid.CellFont(column, row);
        painter->setFont(ToQFont(font));
        if (highlight) {
            painter->setBrush(option.palette.color(QPalette::Highlight));
            painter->setPen(option.palette.color(QPalette::HighlightedText));
        } else {
            painter->setBrush(fixed ? ToQColor(grid.FixedColor, option.palette)
                                    : ToQColor(grid.CellColor(column, row), option.palette));
            painter->setPen(FontColor(font, option.palette));
        }
        TQtGridCanvas canvas(*painter, option.palette);
        grid.DrawCell(column, row, canvas, ToKernRect(option.rect));
        // The dotted frame is left out when a whole row is selected or when the editor is always
        // shown on the cell. A one pixel pen draws a rectangle one pixel wider and higher than its
        // size, so the rectangle is shrunk by one to stay inside the cell.
        if (current && !((options & goEditing) && (options & goAlwaysShowEditor)) && !(options & goRowSelect)) {
            QPen pen(option.palette.color(QPalette::WindowText), 1, Qt::DotLine);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    } catch (const std::exception&) {
        // A cell that cannot be drawn stays as the background left it; the
        // follower framework reports the errors of displays.
    }
    painter->restore();
}

// ------------------------------------------------------------------ header

namespace {
constexpr int kSortGlyphSize = 10;
}  // namespace

TKernGridHeader::TKernGridHeader(TKernGridView& view) : QHeaderView(Qt::Horizontal, &view), view_(view) {}

// The section is checked at both ends before GetItem, so a fixed column or a section past the
// grid's columns just has no glyph.
std::optional<TxonGridGlyph> TKernGridHeader::SortGlyph(int section) const {
    TxonKernGrid& grid = view_.Grid();
    if (section < grid.GetFixedCols() || section >= grid.Columns().Count()) return std::nullopt;
    switch (grid.Columns().GetItem(section)->GetOrder()) {
    case coAscending: return TxonGridGlyph::Ascending;
    case coDescending: return TxonGridGlyph::Descending;
    case coNone: break;
    }
    return std::nullopt;
}

// Places the glyph 5 pixels beside the caption, measured in the title's own font. With margin 4
// and a caption 40 wide, a left aligned section starting at 100 puts it at 149; a right aligned
// one whose right() is 199 puts it before the text at 199 - 4 - 40 - 5 - 10 = 140. The result is
// not limited to the section, so in a narrow one the glyph is cut off by the clip in paintSection.
QRect TKernGridHeader::GlyphRect(const QRect& section, int logicalIndex) const {
    TxonKernGrid& grid = view_.Grid();
    const xongrid::TKernColumnTitle& title = grid.Columns().GetItem(logicalIndex)->Title();
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const int caption = QFontMetrics(ToQFont(title.GetFont())).horizontalAdvance(ToQString(title.GetCaption()));
    const int top = section.top() + (section.height() - kSortGlyphSize) / 2;
    int left = section.left() + margin + caption + 5;
    if (title.GetAlignment() == TKernAlignment::Right)
        left = section.right() - margin - caption - 5 - kSortGlyphSize;
    else if (title.GetAlignment() == TKernAlignment::Center)
        left = section.center().x() + caption / 2 + 5;
    return QRect(left, top, kSortGlyphSize, kSortGlyphSize);
}

// Gives the place in the header's viewport, with scrolling taken into account, by the same
// calculation paintSection uses. An unsorted section yields a null rectangle.
QRect TKernGridHeader::SortGlyphRect(int section) const {
    if (!SortGlyph(section)) return {};
    return GlyphRect(QRect(sectionViewportPosition(section), 0, sectionSize(section), height()), section);
}

void TKernGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    const std::optional<TxonGridGlyph> glyph = SortGlyph(logicalIndex);
    if (!glyph) return;
    const QRect at = GlyphRect(rect, logicalIndex);
    painter->save();
    // The section's own painting leaves a clip behind that excludes it.
    painter->setClipRect(rect);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(QPalette::ButtonText));
    QPainterPath path;
    // Ascending points up, descending down. For a glyph from 0 to 9, QRect's centre rounds down to
    // 4, so the added half puts the tip at 4.5, midway between the corners.
    if (*glyph == TxonGridGlyph::Ascending) {
        path.moveTo(at.left(), at.bottom() - 1);
        path.lineTo(at.right(), at.bottom() - 1);
        path.lineTo(at.center().x() + 0.5, at.top() + 1);
    } else {
        path.moveTo(at.left(), at.top() + 1);
        path.lineTo(at.right(), at.top() + 1);
        path.lineTo(at.center().x() + 0.5, at.bottom() - 1);
    }
    path.closeSubpath();
    painter->drawPath(path);
    painter->restore();
}

// ------------------------------------------------------------ summary band

TKernGridSummaryBand::TKernGridSummaryBand(TKernGridView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setObjectName("SummaryBand");
    hide();
}

// An empty text means nothing to draw, whether the column is fixed, is not summed or fails to
// compute its sum. The failure is swallowed because this is called while the band paints.
std::string TKernGridSummaryBand::SumText(int column) const {
    TxonKernGrid& grid = view_.Grid();
    if (column < grid.GetFixedCols() || column >= grid.Columns().Count()) return {};
    xongrid::TKernGridColumn* col = grid.Columns().GetItem(column);
    if (!col->GetSummed()) return {};
    try {
        return col->GetSumText();
    } catch (const std::exception&) {
        return {};
    }
}

void TKernGridSummaryBand::paintEvent(QPaintEvent*) {
    TxonKernGrid& grid = view_.Grid();
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(Qt::black);
    painter.drawLine(0, 0, width(), 0);
    QHeaderView* header = view_.horizontalHeader();
    const int columns = grid.Columns().Count();
    // The fixed columns stay at the left, the others scroll under them.
    const int fixedCols = std::min(grid.GetFixedCols(), columns);
    for (int column = 0; column < fixedCols; ++column)
        painter.fillRect(QRect(view_.ColumnLeft(column, *this), 1, header->sectionSize(column), height() - 1),
                         ToQColor(grid.FixedColor, palette()));
    // The data columns begin right of the fixed ones. If the view's rows start 1 pixel in from the
    // band's left edge and the fixed columns are 12 wide, drawing is clipped to x 13 and beyond,
    // so a scrolled sum cannot run over them.
    const int dataLeft = view_.RowsLeft(*this) + view_.FixedWidth();
    painter.setClipRect(QRect(dataLeft, 0, std::max(0, width() - dataLeft), height()));
    for (int column = fixedCols; column < columns; ++column) {
        const int left = view_.ColumnLeft(column, *this);
        const int width = header->sectionSize(column);
        // Columns scrolled out of sight are skipped before their sum is asked for. The local width
        // hides the widget's method, hence this->width().
        if (left + width <= 0 || left >= this->width()) continue;
        const std::string text = SumText(column);
        if (text.empty()) continue;
        xongrid::TKernGridColumn* col = grid.Columns().GetItem(column);
        painter.setFont(ToQFont(col->GetFont()));
        painter.setPen(palette().color(QPalette::WindowText));
        TQtCanvas canvas(painter);
        canvas.DrawText(text, {left + 2, 1, left + width - 2, height()}, {col->GetAlignment(), false, true});
    }
}

// ------------------------------------------------------- fixed rows band

TKernGridFixedRowsBand::TKernGridFixedRowsBand(TKernGridView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setObjectName("FixedRowsBand");
    hide();
}

// The table's header shows the last fixed row, so the band holds one row fewer than
// GetFixedRows(). With 3 fixed rows of height 20 it is 40 high; with 1 it has no height and is
// hidden. It must run again when the number of fixed rows or the row height changes.
void TKernGridFixedRowsBand::Sync() {
    const int rows = std::max(0, view_.Grid().GetFixedRows() - 1);
    setFixedHeight(rows * view_.Grid().DefaultRowHeight);
    setVisible(rows > 0);
    update();
}

// The result is in the band's coordinates, and row 0 is the grid's topmost fixed row. For a
// scrolled data column the rectangle may begin left of the band or under the fixed columns, so
// callers have to clip or test for that.
QRect TKernGridFixedRowsBand::CellRect(int column, int row) const {
    const int height = view_.Grid().DefaultRowHeight;
    return QRect(view_.ColumnLeft(column, *this), row * height, view_.horizontalHeader()->sectionSize(column), height);
}

void TKernGridFixedRowsBand::paintEvent(QPaintEvent*) {
    TxonKernGrid& grid = view_.Grid();
    QPainter painter(this);
    const QColor fixed = ToQColor(grid.FixedColor, palette());
    painter.fillRect(rect(), fixed);
    const int rows = grid.GetFixedRows() - 1;
    const int columns = grid.Columns().Count();
    const int fixedCols = std::min(grid.GetFixedCols(), columns);
    const int dataLeft = view_.RowsLeft(*this) + view_.FixedWidth();
    // The data columns first, clipped where the fixed ones lie over them.
    auto draw = [&](int column) {
        for (int row = 0; row < rows; ++row) {
            const QRect cell = CellRect(column, row);
            if (cell.right() < 0 || cell.left() >= width()) continue;
            painter.save();
            painter.setBrush(fixed);
            painter.setPen(palette().color(QPalette::WindowText));
            painter.setFont(ToQFont(grid.TitleFont));
            TQtGridCanvas canvas(painter, palette());
            // The last pixel column and row of the cell are kept free for the separating lines
            // drawn below.
            const QRect inner = cell.adjusted(0, 0, -1, -1);
            Guarded([&] { grid.DrawFixedRowCell(column, row, canvas, ToKernRect(inner)); });
            painter.setPen(palette().color(QPalette::Mid));
            // A cell that joins the next one gets no line on its right, so that the two read as
            // one wide title. The bottom line is drawn in either case.
            if (!grid.FixedRowCellJoinsNext(column, row)) painter.drawLine(cell.topRight(), cell.bottomRight());
            painter.drawLine(cell.bottomLeft(), cell.bottomRight());
            painter.restore();
        }
    };
    painter.save();
    painter.setClipRect(QRect(dataLeft, 0, std::max(0, width() - dataLeft), height()));
    for (int column = fixedCols; column < columns; ++column) draw(column);
    painter.restore();
    // Drawn last and without the clip, so the fixed cells cover whatever lies at their place.
    for (int column = 0; column < fixedCols; ++column) draw(column);
}

void TKernGridFixedRowsBand::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    TxonKernGrid& grid = view_.Grid();
    const QPoint at = event->position().toPoint();
    // The band's row number is already the grid's, since the band starts at the grid's first row.
    // The lower limit of 1 avoids a division by zero.
    const int row = at.y() / std::max(1, grid.DefaultRowHeight);
    const int columns = grid.Columns().Count();
    // A fixed column lies over the data columns.
    int hit = -1;
    // Several columns can contain the point, because scrolled data columns pass under the fixed
    // ones. A fixed column ends the search; a data column counts only right of the fixed area.
    // With 12 pixels of fixed columns, a click at x 5 goes to the fixed column even if a data
    // column reaches from -30 to 30.
    for (int column = 0; column < columns; ++column) {
        if (!CellRect(column, row).contains(at)) continue;
        if (column < grid.GetFixedCols()) {
            hit = column;
            break;
        }
        if (at.x() >= view_.RowsLeft(*this) + view_.FixedWidth()) hit = column;
    }
    if (hit >= 0) Guarded([&] { grid.MouseDown(hit, row, ShiftOf(event->modifiers())); });
}

// ------------------------------------------------------------ fixed columns

TKernGridFixedView::TKernGridFixedView(TKernGridView& view) : QTableView(&view), view_(view) {
    // This table is an overlay without a life of its own: it takes no focus, so keys stay with the
    // view, and it shows no scroll bars, although its vertical one still holds the row position
    // copied from the view. It stays hidden until ApplyFixedColumns finds a fixed column.
    setObjectName("FixedColumns");
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(false);
    hide();
}

// The position is in this table's coordinates. The moves that follow are forwarded in the same
// coordinates, so the drag distance measured from dragStart_ is right.
void TKernGridFixedView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    view_.PressAt(indexAt(event->position().toPoint()), event->position().toPoint(), event->modifiers());
}

void TKernGridFixedView::mouseMoveEvent(QMouseEvent* event) { view_.mouseMoveEvent(event); }

void TKernGridFixedView::mouseReleaseEvent(QMouseEvent* event) { view_.mouseReleaseEvent(event); }

void TKernGridFixedView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) view_.DblClickAt(indexAt(event->position().toPoint()));
}

// The rows lie at the same heights in both viewports.
void TKernGridFixedView::dragEnterEvent(QDragEnterEvent* event) { view_.dragEnterEvent(event); }

void TKernGridFixedView::dragMoveEvent(QDragMoveEvent* event) { view_.dragMoveEvent(event); }

void TKernGridFixedView::dropEvent(QDropEvent* event) { view_.dropEvent(event); }

// The view does the scrolling, and its scroll bar then moves this table's through the valueChanged
// connection. Scrolling here directly would put the fixed cells out of line with their rows.
void TKernGridFixedView::wheelEvent(QWheelEvent* event) { view_.wheelEvent(event); }

// The value is copied after the base call because that call sets the scroll bar's range; before
// it, a position past the old range would be cut down to the old maximum.
void TKernGridFixedView::updateGeometries() {
    QTableView::updateGeometries();
    // A new row count reaches this view after the view's own scroll.
    verticalScrollBar()->setValue(view_.verticalScrollBar()->value());
}

// ------------------------------------------------------------------ widget

TKernGridView::TKernGridView(QWidget* parent, const std::string& name)
    : QTableView(parent),
      grid_(std::make_unique<TxonKernGrid>(this, name)),
      model_(std::make_unique<TKernGridModel>(*grid_)),
      delegate_(*this) {
    setObjectName(ToQString(name));
    TFontSpec font;
    font.Name = FromQString(this->font().family());
    font.Size = this->font().pointSize();
    grid_->Font = font;
    grid_->TitleFont = font;
    // Leaves 4 pixels beyond the font's height, but at least 17 in all: a font 15 high gives rows
    // of 19, one 12 high gives 17. Both tables and the fixed rows band use this height.
    grid_->DefaultRowHeight = std::max(17, fontMetrics().height() + 4);
    grid_->SetView(this);
    // The notice runs later from the event loop and not inside the grid's call. As the view is the
    // context object, Qt drops notices still waiting when the view is destroyed.
    grid_->SetRepaintPoster([this](std::function<void()> notice) {
        QMetaObject::invokeMethod(this, [notice = std::move(notice)] { notice(); }, Qt::QueuedConnection);
    });
    // Set before horizontalHeader() is fetched below, because replacing the header deletes the
    // former one together with its connections.
    setHorizontalHeader(new TKernGridHeader(*this));
    setModel(model_.get());
    setItemDelegate(&delegate_);
    // Qt's own selection and edit triggers are switched off: the delegate paints the highlight
    // from the grid's state, and an editor opens only when code asks for it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(grid_->DefaultRowHeight);
    QHeaderView* header = horizontalHeader();
    header->setHighlightSections(false);
    header->setMinimumSectionSize(8);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    // The header stands for the grid's last fixed row. With 2 fixed rows, the band above is grid
    // row 0, the header is row 1 and the first data row is row 2.
    connect(header, &QHeaderView::sectionDoubleClicked, this,
            [this](int section) { Guarded([&] { grid_->DblClick(section, grid_->GetFixedRows() - 1); }); });
    connect(header, &QHeaderView::sectionPressed, this, [this](int section) {
        Guarded([&] {
            grid_->MouseDown(section, grid_->GetFixedRows() - 1, ShiftOf(QApplication::keyboardModifiers()));
        });
    });
    // A width dragged by the user is stored in the grid's column. With applying_ set the width
    // came from ApplyColumns and must not be written back; setting it here also makes
    // ColumnsChanged ignore a notice caused by SetWidth. The fixed columns and the bands follow in
    // both cases.
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!applying_ && section < grid_->Columns().Count()) {
            applying_ = true;
            Guarded([&] { grid_->Columns().GetItem(section)->SetWidth(size); });
            applying_ = false;
        }
        if (section < grid_->GetFixedCols()) ApplyFixedColumns();
        if (band_) band_->update();
        if (fixedRowsBand_) fixedRowsBand_->update();
    });
    connect(header, &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        if (applying_) return;
        // The grid moves the column itself; the header's own move is taken
        // back.
        applying_ = true;
        // Moving the section back emits sectionMoved again, which applying_ stops at the top of
        // this handler. For a drag from 1 to 3 the header is restored by moveSection(3, 1), so
        // section numbers keep matching the grid's column numbers.
        horizontalHeader()->moveSection(to, from);
        applying_ = false;
        // Called after applying_ is cleared, since ColumnsChanged would otherwise ignore a notice
        // that the move brings.
        Guarded([&] { grid_->MoveColumn(from, to); });
    });
    // Created after the view's model and selection model are in place, as it shares both.
    // RepaintCells and ApplyFixedColumns use fixed_ without a check, so nothing above this line
    // may lead to them.
    fixed_ = new TKernGridFixedView(*this);
    fixed_->setModel(model_.get());
    fixed_->setSelectionModel(selectionModel());
    fixed_->setItemDelegate(&delegate_);
    fixed_->verticalHeader()->setDefaultSectionSize(grid_->DefaultRowHeight);
    // The fixed columns scroll their rows with the view (whose scroll bar
    // alone holds the position).
    connect(verticalScrollBar(), &QScrollBar::valueChanged, fixed_->verticalScrollBar(), &QScrollBar::setValue);
    connect(fixed_->horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int section) {
        Guarded([&] {
            grid_->MouseDown(section, grid_->GetFixedRows() - 1, ShiftOf(QApplication::keyboardModifiers()));
        });
    });
    ApplyColumns();
}

// The order matters. The grid is detached first so that it sends no notices to a view being torn
// down, then both tables let go of the model before it is deleted, and the model goes before the
// grid it was built on.
TKernGridView::~TKernGridView() {
    grid_->SetView(nullptr);
    fixed_->setModel(nullptr);
    setModel(nullptr);
    model_.reset();
    grid_.reset();
    TKernQueueable::OwnerFreed(this);
}

// Brings the header in line with the grid's options and column widths. applying_ is set meanwhile
// so that the sectionResized signals from setColumnWidth are not stored as user changes. The loop
// stops at the smaller of the two column counts, as the model may not have been synced yet.
void TKernGridView::ApplyColumns() {
    applying_ = true;
    QHeaderView* header = horizontalHeader();
    const TGridOptions options = grid_->GetOptions();
    header->setSectionsMovable((options & goColMoving) != 0);
    header->setSectionResizeMode((options & goColSizing) ? QHeaderView::Interactive : QHeaderView::Fixed);
    for (int i = 0; i < grid_->Columns().Count() && i < model_->columnCount(); ++i)
        setColumnWidth(i, grid_->Columns().GetItem(i)->GetWidth());
    if (grid_->Columns().Count() > 0 && grid_->GetFixedCols() > 0)
        header->setSectionResizeMode(0, QHeaderView::Fixed);
    applying_ = false;
    header->viewport()->update();
    ApplyFixedColumns();
}

// Gives where the rows' area begins in a band's coordinates. It goes through global positions
// because the band is not an ancestor of the viewport: with the viewport at global x 301 and the
// band at 300, the result is 1.
int TKernGridView::RowsLeft(const QWidget& band) const {
    return viewport()->mapToGlobal(QPoint(0, 0)).x() - band.mapToGlobal(QPoint(0, 0)).x();
}

// A fixed column keeps its unscrolled position, while a data column has the scroll offset taken
// off. With RowsLeft at 1 and the view scrolled by 40, a data column at position 112 starts at 73,
// and a fixed column at position 0 starts at 1.
int TKernGridView::ColumnLeft(int column, const QWidget& band) const {
    QHeaderView* header = horizontalHeader();
    return RowsLeft(band) +
           (column < grid_->GetFixedCols() ? header->sectionPosition(column) : header->sectionViewportPosition(column));
}

int TKernGridView::FixedWidth() const {
    int width = 0;
    for (int i = 0; i < grid_->GetFixedCols() && i < model_->columnCount(); ++i) width += columnWidth(i);
    return width;
}

// The overlay keeps all the model's columns and hides those that are not fixed, so its model
// indexes carry the grid's column numbers and need no conversion in PressAt or DblClickAt.
void TKernGridView::ApplyFixedColumns() {
    const int fixedCols = std::min(grid_->GetFixedCols(), model_->columnCount());
    for (int i = 0; i < model_->columnCount(); ++i) {
        fixed_->setColumnHidden(i, i >= fixedCols);
        if (i < fixedCols) fixed_->setColumnWidth(i, columnWidth(i));
    }
    fixed_->setShowGrid(showGrid());
    fixed_->setVisible(fixedCols > 0);
    updateGeometries();
}

void TKernGridView::updateGeometries() {
    QTableView::updateGeometries();
    // Qt calls this while the constructor is still running, before the overlay exists.
    if (!fixed_) return;
    const int frame = frameWidth();
    // The overlay spans header and rows, so its header must be exactly as high as the view's;
    // otherwise its rows would sit at other heights than the rows beside them.
    fixed_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    fixed_->setGeometry(viewport()->x(), frame, FixedWidth(),
                        viewport()->height() + horizontalHeader()->height());
    fixed_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

// The base call does not know that the overlay hides the left part of the viewport, so it may
// leave a cell underneath. If the fixed columns are 12 wide and the cell ends up at 0, the scroll
// bar goes back by 12 and the cell appears right beside them. This relies on horizontal scrolling
// by pixel, set in the constructor.
void TKernGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableView::scrollTo(index, hint);
    if (!index.isValid() || index.column() < grid_->GetFixedCols()) return;
    const int hidden = FixedWidth() - visualRect(index).left();
    if (hidden > 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
}

void TKernGridView::RepaintCells() {
    viewport()->update();
    fixed_->viewport()->update();
}

// Makes the view's current index match the grid's cell and scrolls it into view without touching a
// selection. A cell outside the model is skipped, so the model has to be synced first, as
// RowCountChanged and ColumnsChanged do.
void TKernGridView::FollowCurrentCell() {
    const int row = grid_->DataRow();
    const int column = grid_->Col();
    if (row < 0 || row >= model_->rowCount() || column >= model_->columnCount()) return;
    const QModelIndex index = model_->index(row, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
    RepaintCells();
}

// Rounds up so that a partly visible last row counts: a viewport 100 high with rows of 19 gives 6.
// The count is at least 1, even for a view without height.
void TKernGridView::UpdateVisibleRows() {
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    grid_->SetVisibleRowCount(std::max(1, (viewport()->height() + rowHeight - 1) / rowHeight));
}

// Converts a viewport position to the grid's row number, which counts the fixed rows: with 2 of
// them, view row 3 becomes 5. Below the last row the result is -1.
int TKernGridView::GridRowAt(const QPoint& position) const {
    const int row = rowAt(position.y());
    return row < 0 ? -1 : row + grid_->GetFixedRows();
}

// ------------------------------------------------------------- the grid's notices

void TKernGridView::RowsChanged(int firstDataRow, int lastDataRow) { model_->RowsChanged(firstDataRow, lastDataRow); }

void TKernGridView::RowCountChanged() {
    model_->SyncRows();
    if (fixedRowsBand_) fixedRowsBand_->Sync();
    FollowCurrentCell();
}

void TKernGridView::ColumnsChanged() {
    // Widths being applied or stored by this view come back as this notice; answering it would
    // reset the columns in the middle of that work.
    if (applying_) return;
    model_->SyncColumns();
    ApplyColumns();
    if (band_) band_->update();
    if (fixedRowsBand_) fixedRowsBand_->update();
    // New columns reset the view's current index: it follows the grid's
    // cell again, so that a key typed at once goes into that cell.
    FollowCurrentCell();
}

void TKernGridView::CurrentCellChanged() { FollowCurrentCell(); }

void TKernGridView::TitleChanged(int) {
    model_->TitlesChanged();
    horizontalHeader()->viewport()->update();
}

void TKernGridView::IndicatorChanged() { RepaintCells(); }

void TKernGridView::SummaryChanged() {
    if (band_ && band_->isVisible()) band_->update();
}

// Calls QWidget's version on purpose. The item view's own one refuses to move the focus while Tab
// navigation is on, which the constructor sets.
void TKernGridView::FocusNextControl(bool backward) { QWidget::focusNextPrevChild(!backward); }

int TKernGridView::TextWidth(const std::string& text, bool title) {
    const QFontMetrics metrics(title ? horizontalHeader()->font() : font());
    return metrics.horizontalAdvance(ToQString(text));
}

// ------------------------------------------------------------------ input

bool TKernGridView::event(QEvent* event) {
    // Tab and Backtab are the grid's before the focus chain sees them.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QTableView::event(event);
}

// Handles just the keys GridKeyOf knows; others, such as letters, are ignored and so can go on to
// the parent widget.
void TKernGridView::keyPressEvent(QKeyEvent* event) {
    const std::optional<TxonGridKey> key = GridKeyOf(event->key());
    if (!key) {
        event->ignore();
        return;
    }
    TxonShiftState shift = ShiftOf(event->modifiers());
    if (event->key() == Qt::Key_Backtab) shift.Shift = true;
    grid_->Focused = hasFocus();
    // Starts as true so that a key whose handling throws before giving an answer still counts as
    // used; otherwise the answer from KeyDown decides whether the event travels on.
    bool consumed = true;
    Guarded([&] { consumed = grid_->KeyDown(*key, shift); });
    event->setAccepted(consumed);
}

void TKernGridView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    PressAt(indexAt(event->position().toPoint()), event->position().toPoint(), event->modifiers());
}

// Used for presses in both tables. The focus is taken even when the press hits no cell. A drag is
// only prepared here, for a fixed column and a drag mode other than bdgNone; mouseMoveEvent starts
// it once the mouse has moved far enough.
void TKernGridView::PressAt(const QModelIndex& index, const QPoint& position, Qt::KeyboardModifiers modifiers) {
    setFocus(Qt::MouseFocusReason);
    if (!index.isValid()) return;
    Guarded([&] { grid_->MouseDown(index.column(), index.row() + grid_->GetFixedRows(), ShiftOf(modifiers)); });
    dragArmed_ = index.column() < grid_->GetFixedCols() && grid_->KernProperties().GetDragMode() != TKernDragMode::bdgNone;
    dragStart_ = position;
}

void TKernGridView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragArmed_ || !(event->buttons() & Qt::LeftButton)) return;
    // The distance is the sum of both directions: with a start distance of 10, a move of 6 right
    // and 5 down makes 11 and starts the drag.
    if ((event->position().toPoint() - dragStart_).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before the drag begins, so one press starts at most one drag.
    dragArmed_ = false;
    try {
        grid_->StartDrag();
    } catch (...) {
        // StartDrag may have got part of the way before it failed, so the grid's drag is ended
        // before the error is reported, and no Qt drag is started.
        Guarded([&] { grid_->EndDrag(); });
        ApplicationErrorHandler(std::current_exception(), 0);
        return;
    }
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(kDragFormat, QByteArray());
    drag->setMimeData(data);
    // Blocks until the drag is dropped or cancelled, with dragMoveEvent and dropEvent running
    // meanwhile. EndDrag therefore comes after the drop and is called whatever the outcome.
    drag->exec(Qt::MoveAction | Qt::CopyAction | Qt::LinkAction);
    Guarded([&] { grid_->EndDrag(); });
}

void TKernGridView::mouseReleaseEvent(QMouseEvent*) { dragArmed_ = false; }

void TKernGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) DblClickAt(indexAt(event->position().toPoint()));
}

void TKernGridView::DblClickAt(const QModelIndex& index) {
    if (index.isValid()) Guarded([&] { grid_->DblClick(index.column(), index.row() + grid_->GetFixedRows()); });
}

void TKernGridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    UpdateVisibleRows();
}

void TKernGridView::focusInEvent(QFocusEvent* event) {
    grid_->Focused = true;
    QTableView::focusInEvent(event);
    RepaintCells();
}

void TKernGridView::focusOutEvent(QFocusEvent* event) {
    grid_->Focused = false;
    QTableView::focusOutEvent(event);
    RepaintCells();
}

void TKernGridView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Tells the grid which row is now at the top, counted with the fixed rows: view row 5 under 1
    // fixed row is grid row 6. An empty view has no top row and leaves the grid's value as it is.
    if (dy != 0) {
        const int top = rowAt(0);
        if (top >= 0) Guarded([&] { grid_->SetTopRow(top + grid_->GetFixedRows()); });
    }
    if (band_) band_->update();
    if (dx != 0 && fixedRowsBand_) fixedRowsBand_->update();
}

// Accepts by format alone, because a refused enter would keep the move events from arriving.
// Whether a particular row takes the drop is decided in dragMoveEvent.
void TKernGridView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(kDragFormat)) event->acceptProposedAction();
    else event->ignore();
}

void TKernGridView::dragMoveEvent(QDragMoveEvent* event) {
    bool accepted = false;
    if (event->mimeData()->hasFormat(kDragFormat))
        Guarded([&] { accepted = grid_->DragOver(GridRowAt(event->position().toPoint())); });
    if (accepted) event->acceptProposedAction();
    else event->ignore();
}

void TKernGridView::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasFormat(kDragFormat)) return;
    Guarded([&] { grid_->DragDrop(GridRowAt(event->position().toPoint())); });
    event->acceptProposedAction();
}

// ----------------------------------------------------------------- control

TKernObjectGrid::TKernObjectGrid(QWidget* parent, const std::string& name) : QWidget(parent) {
    setObjectName(ToQString(name));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view_ = new TKernGridView(this, name);
    band_ = new TKernGridSummaryBand(*view_, this);
    view_->SetSummaryBand(band_);
    fixedRowsBand_ = new TKernGridFixedRowsBand(*view_, this);
    view_->SetFixedRowsBand(fixedRowsBand_);
    // Called once by hand, as the band was not yet known to the view when the constructor of the
    // view ran and so has no height of its own.
    fixedRowsBand_->Sync();
    layout->addWidget(fixedRowsBand_, 0);
    layout->addWidget(view_, 1);
    layout->addWidget(band_, 0);
    setFocusProxy(view_);
}

// Has to be called after ShowSummary or SummaryHeight changes: the SummaryChanged notice repaints
// a band that is already visible but does not show or resize it. A height of zero or less hides
// the band.
void TKernObjectGrid::UpdateSummaryBand() {
    TxonKernGrid& grid = Grid();
    const int height = grid.GetShowSummary() ? std::max(0, grid.SummaryHeight) : 0;
    band_->setFixedHeight(height);
    band_->setVisible(height > 0);
    band_->update();
}

}  // namespace kalmor
