/*
 * Keeps a QListWidget in step with a list handle. SetKernHandle puts the handle's cursor under
 * follower_; the list controller's callbacks then insert and delete items by row index, and
 * RowDisplayed copies a row's string into its item. Painting does not use the items: the delegate
 * reads font, colour, text and selection from the row followers. updating_ is the guard shared by
 * these paths: while it is set, a move of the widget's current row is not written back to the
 * handle.
 */
#include "gui/controls/KernListBox.h"

#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "binding/KernListBoxRules.h"
#include "binding/KernListHandles.h"
#include "gui/controls/KernControlDrag.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernControlPopup.h"
#include "gui/platform/QtPaint.h"
#include "gui/platform/QtText.h"

namespace kalmor {

class TKernListBox::TRowDelegate : public QStyledItemDelegate {
public:
    explicit TRowDelegate(TKernListBox& box) : QStyledItemDelegate(&box), box_(box) {}

    // The width is passed through unchanged; the height is measured anew from the row's follower,
    // because rows may differ in font and text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(option.rect.width(), box_.RowHeight(index.row()));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        TKernFollower* row = box_.RowFollower(index.row());
        painter->save();
        TFontSpec font = box_.BaseFont;
        TColor color = box_.BaseColor;
        bool selected = false;
        // A row that is missing, inactive or still New is painted as an empty cell in the base
        // font and colour.
        if (row && row->Active() && row->GetState() != TKernFollowerState::New) {
            box_.rowController_.SetFont(font, box_.BaseFont, row);
            box_.rowController_.SetColor(color, box_.BaseColor, row);
            selected = row->Selected;
        }
        const QPalette& palette = box_.palette();
        painter->setFont(ToQFont(font));
        // FillRect below receives only the rectangle, so the background has to be chosen through
        // the brush first.
        painter->setBrush(selected ? palette.color(QPalette::Highlight) : ToQColor(color, palette));
        painter->setPen(selected ? palette.color(QPalette::HighlightedText) : FontColor(font, palette));
        const QRect r = option.rect;
        // QRect's right and bottom are the last pixels inside, the cell's are one past them: a row
        // 100 wide at 0 has right() 99 and gets Right 100.
        const TKernRect cell{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        TQtCanvas canvas(*painter);
        canvas.FillRect(cell);
        if (row && row->Active() && row->GetState() != TKernFollowerState::New) {
            // Margins: 2 on the left, none on top.
            TKernRect text = cell;
            text.Left += 2;
            text.Bottom += 1;  // the renderer keeps one pixel at the bottom free: the row has none to spare
            box_.rowController_.DrawOnCanvas(row, canvas, text, box_.alignment_, 0);
        }
        if (box_.handle_ && index.row() == box_.handle_->GetCurrentIndex()) {
            // The handle's current element: a dotted frame.
            QPen pen(palette.color(QPalette::Text));
            pen.setStyle(Qt::DotLine);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            // A one-pixel outline drawn by drawRect reaches one pixel beyond the rectangle's size,
            // so width and height shrink by 1 to keep it inside the row.
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    TKernListBox& box_;
};

// The order of the members in the header matters: the list controller takes the row controller's
// address and the follower takes the list controller's, so each is built after the one it points
// to and destroyed before it.
TKernListBox::TKernListBox(QWidget* parent, const std::string& name)
    : QListWidget(parent),
      rowController_(parent ? static_cast<const void*>(parent) : this, name + ".KernRowProperties"),
      listController_(parent ? static_cast<const void*>(parent) : this, name, &rowController_),
      follower_(parent ? static_cast<const void*>(parent) : this, &listController_) {
    setObjectName(ToQString(name));
    BaseFont.Name = FromQString(font().family());
    // pointSize() is -1 for a font set in pixels; 9 points are used then.
    BaseFont.Size = font().pointSize() > 0 ? font().pointSize() : 9;
    setItemDelegate(new TRowDelegate(*this));
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    listController_.SetDragMode(TKernDragMode::bdgSelection);
    listController_.SetDropMode(TKernDropMode::bdpAppend);
    // The box paints nothing between this callback and the next, so a half-updated list is not
    // shown.
    listController_.BeforeMakeUptodate = [this](TKernFollower*) { setUpdatesEnabled(false); };
    listController_.AfterMakeUptodate = [this](TKernFollower*) {
        setUpdatesEnabled(true);
        viewport()->update();
    };
    // Adding an item can move the widget's current row, and updating_ keeps that move from
    // reaching the handle. The old value is restored rather than false, so that a nested call does
    // not lift an outer guard. The item starts empty; RowDisplayed fills it.
    listController_.AfterInsertItem = [this](TKernFollower* row) {
        const bool was = updating_;
        updating_ = true;
        insertItem(row->GetIndex(), QString());
        updating_ = was;
    };
    listController_.AfterDeleteItem = [this](int index, TKernFollower*) {
        const bool was = updating_;
        updating_ = true;
        // takeItem hands the item over to the caller, which must delete it.
        delete takeItem(index);
        updating_ = was;
    };
    listController_.CurrentIndexSet = [this](int index, TKernFollower*) { ShowCurrentIndex(index); };
    rowController_.AfterMakeUptodate = [this](TKernFollower* row) { RowDisplayed(row); };
    // The handle is not owned and may go first; letting go of it here keeps handle_ from dangling.
    handleWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if (sentEvent == EventDestroying && handle_ && originator == static_cast<TObject*>(handle_))
            SetKernHandle(nullptr);
    });
    // Row -1, reported when no row is current, leaves the handle alone. The index is read back
    // after setting: if the handle stays at 2 after a click on row 5, the box returns to row 2.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (updating_ || !handle_ || row < 0) return;
        RunReported([&] {
            handle_->SetCurrentIndex(row);
            ShowCurrentIndex(handle_->GetCurrentIndex());
        });
    });
}

// The callbacks capture this box, and the follower and controllers are destroyed only after this
// body. Clearing them first keeps their teardown from touching items.
TKernListBox::~TKernListBox() {
    handleWatch_.CancelAllSubscriptions();
    listController_.AfterInsertItem = nullptr;
    listController_.AfterDeleteItem = nullptr;
    listController_.CurrentIndexSet = nullptr;
    listController_.BeforeMakeUptodate = nullptr;
    listController_.AfterMakeUptodate = nullptr;
    rowController_.AfterMakeUptodate = nullptr;
}

// handle_ is replaced before the follower gets its new element, because RowDisplayed and the
// delegate read handle_ while rows are shown. The watch on the old handle ends first. Null empties
// the follower.
void TKernListBox::SetKernHandle(TKernListHandle* handle) {
    if (handle == handle_) return;
    handle_ = handle;
    handleWatch_.CancelAllSubscriptions();
    if (handle_) handle_->GetPublisher()->AddEventSubscription(&handleWatch_, EventDestroying, RequestReevaluate);
    follower_.SetElement(handle_ ? handle_->GetCursor() : nullptr);
}

TKernElement* TKernListBox::GetCurrentElement() { return handle_ ? handle_->GetCurrentElement() : nullptr; }

// Gives nullptr while the list has no active, displayed element and for an index out of range, so
// callers must test the result.
TKernFollower* TKernListBox::RowFollower(int row) const {
    auto& follower = const_cast<TKernFollower&>(follower_);
    if (!follower.Active() || follower.GetState() == TKernFollowerState::New) return nullptr;
    if (row < 0 || row >= follower.SubFollowerCount()) return nullptr;
    return follower.SubFollowers(row);
}

void TKernListBox::SetAlignment(TKernAlignment alignment) {
    alignment_ = alignment;
    viewport()->update();
}

// The repaint covers the whole viewport because the dotted frame follows the handle's index, which
// the widget knows nothing about.
void TKernListBox::ShowCurrentIndex(int index) {
    const bool was = updating_;
    updating_ = true;
    setCurrentRow(index);
    updating_ = was;
    viewport()->update();
}

void TKernListBox::RowDisplayed(TKernFollower* row) {
    // Only direct rows of this box's list have an item here.
    if (row->GetParentFollower() != &follower_) return;
    // Applied again with each displayed row: an index set before its item existed could not become
    // the widget's current row.
    if (handle_) ShowCurrentIndex(handle_->GetCurrentIndex());
    const int index = row->GetIndex();
    if (index >= 0 && index < count()) {
        QListWidgetItem* entry = item(index);
        const QString text = ToQString(rowController_.GetCurrentAsString(row));
        if (entry->text() != text) entry->setText(text);
        entry->setSizeHint(QSize(-1, RowHeight(index)));
    }
}

// Measures with the font the delegate paints with, or with the base font and no text when the row
// has no follower. The font height goes in negative: a 12-pixel font is passed as -12, and an
// empty row becomes 14 high.
int TKernListBox::RowHeight(int row) const {
    TKernFollower* follower = RowFollower(row);
    TFontSpec font = BaseFont;
    std::string text;
    if (follower && follower->Active()) {
        const_cast<TKernStringFollowerController&>(rowController_).SetFont(font, BaseFont, follower);
        text = const_cast<TKernStringFollowerController&>(rowController_).GetCurrentAsString(follower);
    }
    const QFont shown = ToQFont(font);
    const QFontMetrics metrics(shown);
    return KernListBoxRowHeight(text, metrics.height(), -QFontInfo(shown).pixelSize());
}

// Works from the widget's current row, so it must run after the widget has moved there.
void TKernListBox::Select(Qt::KeyboardModifiers modifiers) {
    if (!follower_.Active() || follower_.GetState() == TKernFollowerState::New) return;
    KernListBoxSelect(TKernAsFollowerListController::ListData(&follower_), currentRow(),
                      modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier, MultiSelect);
    viewport()->update();
}

void TKernListBox::mousePressEvent(QMouseEvent* event) {
    // The base class goes first: it makes the pressed row current and so moves the handle, and
    // Select then starts from the row the handle settled on.
    QListWidget::mousePressEvent(event);
    Select(event->modifiers());
}

// Selection waits for the release because the key press has moved the current row by then. Ctrl is
// taken out, so that Ctrl with an arrow does not toggle rows; Shift still extends a range.
void TKernListBox::keyReleaseEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: Select(event->modifiers() & ~Qt::ControlModifier); break;
    default: break;
    }
    QListWidget::keyReleaseEvent(event);
}

void TKernListBox::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    // Left-aligned text stays in place when the width changes; other alignments shift it in rows
    // Qt might not repaint.
    if (alignment_ != TKernAlignment::Left) viewport()->update();
}

int TKernListBox::DropIndex(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    return index.isValid() ? index.row() : count();
}

// The drop mode and the drag's source are checked first, and only then is the list controller
// asked. accepted starts as false, so a DragOver that fails counts as a refusal.
bool TKernListBox::AcceptsDrag(QObject* source, const QPoint& pos) {
    if (!KernListBoxControllerDecidesDrag(false, listController_.GetDropMode(), source == this,
                                          listController_.InternalDrag))
        return false;
    bool accepted = false;
    RunReported([&] { accepted = listController_.DragOver(&follower_, DropIndex(pos)); });
    return accepted;
}

// Looks only at the kind of data. The position is judged on each move, and Qt sends moves only
// after the enter was accepted.
void TKernListBox::dragEnterEvent(QDragEnterEvent* event) {
    if (KernIsObjectDrag(event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

void TKernListBox::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsDrag(event->source(), event->position().toPoint())) event->acceptProposedAction();
    else event->ignore();
}

void TKernListBox::dropEvent(QDropEvent* event) {
    if (!AcceptsDrag(event->source(), event->position().toPoint())) {
        event->ignore();
        return;
    }
    const int index = DropIndex(event->position().toPoint());
    // The drop is accepted only when DragDrop ran through without an error.
    if (RunReported([&] { listController_.DragDrop(&follower_, index); })) event->acceptProposedAction();
}

// The base class is not called, since it would drag the widget's item data instead of the objects.
void TKernListBox::startDrag(Qt::DropActions) { KernRunDrag(this, listController_, &follower_); }

void TKernListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!OnDblClick) {
        // Accepting the event keeps Qt from passing the double click on to the parent widget.
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
    RunReported([&] { OnDblClick(); });
}

void TKernListBox::contextMenuEvent(QContextMenuEvent* event) {
    // The widget's own handling runs only when the pop-up rules answer Standard.
    if (KernShowPopup(event, PopupMenu, true, listController_.Popup, nullptr, nullptr) ==
        TKernPopupShown::Standard)
        QListWidget::contextMenuEvent(event);
}

}  // namespace kalmor
