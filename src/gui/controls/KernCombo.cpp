/*
 * Wraps the combo rules in a line edit with a button and a separate drop-down window. Keys, clicks
 * and focus changes go to combo_, which answers through OnShowText, OnAutoDropDown and the grid
 * view callbacks; the table reads the rules' popup grid through model_. Whether the drop-down
 * counts as open is the rules' state, while popup_ is only its picture, so the two are changed
 * together in DropDown, CloseUp, ApplyAndCloseUp and the Escape key.
 */
#include "gui/controls/KernCombo.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/controls/KernControlErrors.h"
#include "gui/models/KernGridModel.h"
#include "gui/platform/QtText.h"
#include "gui/platform/QtToolkit.h"
#include "kern/KernList.h"

namespace kalmor {

namespace {
constexpr int kButtonWidth = 18;
}  // namespace

TKernCombo::TKernCombo(QWidget* parent, const std::string& name)
    : QLineEdit(parent), toolkit_(std::make_unique<TQtToolkit>()), combo_(parent ? static_cast<const void*>(parent) : this, name) {
    setObjectName(ToQString(name));
    setReadOnly(true);
    setFixedHeight(24);
    // The right margin keeps the text from running under the button.
    setTextMargins(0, 0, kButtonWidth, 0);
    PaintSelection(false);
    button_ = new QToolButton(this);
    button_->setObjectName("ComboButton");
    button_->setArrowType(Qt::DownArrow);
    // If the button took the focus, focusOutEvent would close an open drop-down before the click
    // arrived, and the click would then open it again.
    button_->setFocusPolicy(Qt::NoFocus);
    connect(button_, &QToolButton::clicked, this, [this] {
        setFocus();
        if (combo_.DroppedDown()) CloseUp();
        else DropDown();
    });

    // Without a parent widget the unique_ptr is the window's only owner. The flags and the
    // attribute below show it without activating it, so the edit keeps the keyboard.
    popup_ = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    popup_->setAttribute(Qt::WA_ShowWithoutActivating);
    popup_->setFocusPolicy(Qt::NoFocus);
    popup_->setObjectName(ToQString(name + ".DropDown"));
    auto* layout = new QVBoxLayout(popup_.get());
    layout->setContentsMargins(1, 1, 1, 1);
    table_ = new QTableView(popup_.get());
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows as high as the grid's: the text and a few pixels.
    table_->verticalHeader()->setMinimumSectionSize(1);
    table_->verticalHeader()->setDefaultSectionSize(std::max(17, table_->fontMetrics().height() + 4));
    layout->addWidget(table_);
    model_ = new TKernGridModel(combo_.Popup(), table_);
    table_->setModel(model_);
    connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // The row is written only when making it current succeeded; after an error the drop-down
        // stays open.
        if (RunReported([&] { combo_.LookupList().SetCurrentIndex(index.row()); })) ApplyAndCloseUp();
    });

    combo_.Popup().SetView(this);
    combo_.SetSound(toolkit_.get());
    combo_.OnShowText = [this](const std::string& text, size_t start, size_t length) {
        const QString shown = ToQString(text);
        // An equal text is not set again, because setText would drop the selection and move the
        // cursor.
        if (shown != this->text()) setText(shown);
        // start and length count chars of the std::string, but setSelection counts QChars. Both
        // parts are converted and measured, since a character may take several bytes in one and a
        // single unit in the other.
        const int from = static_cast<int>(ToQString(text.substr(0, start)).size());
        const int count = static_cast<int>(ToQString(text.substr(start, length)).size());
        if (count > 0) setSelection(from, count);
        else deselect();
    };
    combo_.OnAutoDropDown = [this] { DropDown(); };
}

TKernCombo::~TKernCombo() {
    // The callbacks and the view pointer lead back to this widget, so they are cut before the
    // members go. The member order matters as well: popup_ with its table and model is destroyed
    // before combo_, whose grid the model reads, and toolkit_ after it.
    combo_.OnShowText = nullptr;
    combo_.OnAutoDropDown = nullptr;
    combo_.Popup().SetView(nullptr);
}

void TKernCombo::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    // The button sits one pixel inside the edit: at a width of 120 and a height of 24 it starts at
    // x 101, is 18 by 22 and ends one pixel before the right edge.
    button_->setGeometry(width() - kButtonWidth - 1, 1, kButtonWidth, height() - 2);
}

void TKernCombo::DropDown() {
    RunReported([&] {
        const QPoint topLeft = mapToGlobal(QPoint(0, 0));
        const TKernRect edit{topLeft.x(), topLeft.y(), topLeft.x() + width(), topLeft.y() + height()};
        QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
        const QRect area = shownOn ? shownOn->availableGeometry() : QRect(0, 0, 1920, 1080);
        // QRect's right and bottom name the last pixel inside, while the edit's rectangle above
        // ends one past it. For an area 1920 wide starting at 0, right() is 1919 and the value
        // passed is 1920.
        const TKernRect screenRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
        // The scroll bar width and row height are handed over before combo_.DropDown, which
        // answers the place for the window.
        combo_.ScrollBarWidth = table_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        combo_.Popup().DefaultRowHeight = table_->verticalHeader()->defaultSectionSize();
        TKernRect place;
        if (!combo_.DropDown(edit, screenRect, place)) return;
        // The model has to know the columns before their widths can be set on the table.
        model_->SyncColumns();
        model_->SyncRows();
        for (int i = 0; i < combo_.Columns().Count(); ++i)
            table_->setColumnWidth(i, combo_.Columns().GetItem(i)->GetWidth());
        // With a DropDownCount of 8, 8 elements show no scroll bar and 9 do.
        table_->setVerticalScrollBarPolicy(combo_.ElementCount() > combo_.DropDownCount ? Qt::ScrollBarAlwaysOn
                                                                                        : Qt::ScrollBarAlwaysOff);
        popup_->setGeometry(place.Left, place.Top, place.Right - place.Left, place.Bottom - place.Top);
        popup_->show();
        // The grid's row numbers include its fixed rows, the table's do not: with one fixed row, a
        // top row of 5 becomes 4. ShowCurrentRow may then scroll further to bring the current row
        // into view.
        table_->verticalScrollBar()->setValue(combo_.Popup().TopRow() - combo_.Popup().GetFixedRows());
        ShowCurrentRow();
    });
}

void TKernCombo::CloseUp() {
    // Hidden first, so the window is gone even when the rules raise an error.
    popup_->hide();
    RunReported([&] { combo_.CloseUp(); });
}

void TKernCombo::ApplyAndCloseUp() {
    popup_->hide();
    RunReported([&] { combo_.ApplyAndCloseUp(); });
}

void TKernCombo::ShowCurrentRow() {
    const int row = combo_.LookupList().GetCurrentIndex();
    if (row < 0) {
        table_->clearSelection();
        return;
    }
    table_->selectRow(row);
    table_->scrollTo(model_->index(row, 0));
}

// The order of the tests matters: the opening keys come first, then the keys that act on an open
// drop-down, then typed characters. While closed, Enter and Escape match none of the early tests
// and reach KeyPress as characters if the event carries text.
void TKernCombo::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool open = combo_.DroppedDown();
    // Ctrl+Down, and Alt+Up or Alt+Down as the system's combo keys.
    if ((key == Qt::Key_Down && (event->modifiers() & Qt::ControlModifier)) ||
        ((key == Qt::Key_Down || key == Qt::Key_Up) && (event->modifiers() & Qt::AltModifier))) {
        open ? CloseUp() : DropDown();
        return;
    }
    if (open && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        RunReported([&] { combo_.KeyDown(key == Qt::Key_Up ? TxonGridKey::Up : TxonGridKey::Down); });
        ShowCurrentRow();
        return;
    }
    if (open && key == Qt::Key_Escape) {
        popup_->hide();
        RunReported([&] { combo_.Cancel(); });
        return;
    }
    if (open && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        ApplyAndCloseUp();
        return;
    }
    char32_t typed = 0;
    if (key == Qt::Key_Backspace) typed = kComboKeyBackspace;
    else if (!event->text().isEmpty()) typed = event->text().toUcs4().value(0);
    // Stays false when KeyPress raises, so the key then goes on to the last test.
    bool consumed = false;
    if (typed != 0) RunReported([&] { consumed = combo_.KeyPress(typed); });
    if (consumed) {
        if (combo_.DroppedDown()) ShowCurrentRow();
        return;
    }
    // Only these keys reach the line edit. Others end here without the base class, which would
    // otherwise handle or ignore them.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Left || key == Qt::Key_Right ||
        key == Qt::Key_Home || key == Qt::Key_End)
        QLineEdit::keyPressEvent(event);
}

void TKernCombo::PaintSelection(bool shown) {
    // The selection stays; only its colours follow the focus.
    const QPalette standard = QApplication::palette(this);
    // Colours come from the application's palette, not the widget's own, because an earlier call
    // has already overwritten the highlight there. Without focus the highlight takes the Base and
    // Text colours, so the selected text looks like the rest.
    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, standard.color(group, shown ? QPalette::Highlight : QPalette::Base));
        colours.setColor(group, QPalette::HighlightedText,
                         standard.color(group, shown ? QPalette::HighlightedText : QPalette::Text));
    }
    setPalette(colours);
}

void TKernCombo::focusInEvent(QFocusEvent* event) {
    PaintSelection(true);
    QLineEdit::focusInEvent(event);
}

void TKernCombo::focusOutEvent(QFocusEvent* event) {
    PaintSelection(false);
    // The drop-down's window showing does not count as leaving.
    const bool toDropDown = event->reason() == Qt::ActiveWindowFocusReason && popup_->isVisible();
    if (combo_.DroppedDown() && !toDropDown) ApplyAndCloseUp();
    QLineEdit::focusOutEvent(event);
}

void TKernCombo::RowsChanged(int firstDataRow, int lastDataRow) { model_->RowsChanged(firstDataRow, lastDataRow); }
void TKernCombo::RowCountChanged() { model_->SyncRows(); }
void TKernCombo::ColumnsChanged() { model_->SyncColumns(); }
// Ignored while closed, as DropDown selects the current row itself when it opens.
void TKernCombo::CurrentCellChanged() {
    if (combo_.DroppedDown()) ShowCurrentRow();
}

// The combo belongs to the parent widget; with a null parent the caller has to delete it.
TKernCombo* NewColumnCombo(QWidget* parent, const std::string& name, TKernElementHandle* lookupHandle,
                           const std::string& lookup, const std::vector<TComboColumn>& columns,
                           const std::string& shown) {
    auto* combo = new TKernCombo(parent, name);
    combo->hide();
    TxonKernCombo& rules = combo->Combo();
    if (!shown.empty()) rules.KernProperties().SetExpression(shown);
    rules.SetLookupHandle(lookupHandle);
    rules.SetLookupExpression(lookup);
    int width = 0;
    for (const TComboColumn& c : columns) {
        xongrid::TKernGridColumn* column = rules.Columns().Add();
        column->KernProperties().SetExpression(c.Expression);
        column->SetWidth(c.Width);
        width += c.Width;
    }
    // Columns of 120 and 60 give a drop-down width of 184.
    rules.DropDownWidth = width + 4;
    return combo;
}

}  // namespace kalmor
