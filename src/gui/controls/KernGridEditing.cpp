/*
 * Edits grid cells in place, one persistent editor of the view at a time. A typed key or a
 * replayed character opens it through OpenEditor; the view then asks the delegate for a widget,
 * and CreateEditorWidget supplies the column's own combo or edit, a new check box or a plain line
 * edit. Changes go to editor_, the grid's inplace editing logic, and CloseEditor commits or drops
 * them. open_, widget_ and closing_ hold the state: widget_ is null while no cell is open, and
 * closing_ blocks a second close during the first.
 */
#include "gui/controls/KernGridEditing.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "binding/KernControlBinding.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/models/KernGridModel.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

// Shift is let through, so a capital letter counts; Enter and Tab give unprintable text and F2
// gives none, so they do not.
bool IsTypedKey(const QKeyEvent* key) {
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

// Left, Right, Home and End are left out on purpose of the result: they stay with the open editor
// and move its caret.
bool IsNavigationKey(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
           key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

QWidget* TKernGridEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                             const QModelIndex& index) const {
    return editing_.CreateEditorWidget(parent, index);
}

// Qt's default would delete the widget, but a column's control must survive for the next cell, so
// the release is decided by ReleaseEditorWidget.
void TKernGridEditDelegate::destroyEditor(QWidget* editor, const QModelIndex&) const {
    editing_.ReleaseEditorWidget(editor);
}

void TKernGridEditDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                 const QModelIndex&) const {
    editor->setGeometry(option.rect);
}

TKernGridCellEditing::TKernGridCellEditing(TKernGridView& view)
    : QObject(&view), view_(view), editor_(view.Grid()), delegate_(view, *this) {
    view_.setItemDelegate(&delegate_);
    view_.installEventFilter(this);
    // Freed with the view (after the view's own parts): nothing to undo.
    connect(&view_, &QObject::destroyed, this, [this] {
        // The view emits destroyed before it deletes its children, so this flag is set before the
        // destructor here runs and finds only the QObject part of the view left.
        viewGone_ = true;
        editor_.ForgetGrid();
    });
    // The connection is to the selection model the view has at this moment, so the view needs its
    // model before this object is made.
    connect(view_.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (widget_ && open_ != current) CloseEditor(true);
            });
    editor_.OnReplayCharacter = [this](char32_t character) {
        if (!widget_ && !OpenEditor()) return;
        // A character beyond U+FFFF becomes two QChars: U+1F600 is sent as one key press with a
        // text of length 2.
        TypeInto(QString::fromUcs4(&character, 1));
    };
    editor_.OnRefreshEditor = [this] { view_.viewport()->update(); };
}

// Both callbacks capture this, so they are cleared even when the view is already gone. An open
// editor is closed without a commit.
TKernGridCellEditing::~TKernGridCellEditing() {
    editor_.OnReplayCharacter = nullptr;
    editor_.OnRefreshEditor = nullptr;
    if (viewGone_) return;
    view_.removeEventFilter(this);
    closing_ = true;
    // Must come before the delegate is taken off: the view hands the widget back through the
    // delegate, and without one it would delete a column's control.
    if (widget_) view_.closePersistentEditor(open_);
    for (auto& [column, control] : controls_) {
        (void)column;
        if (control) control->hide();
    }
    if (view_.itemDelegate() == &delegate_) view_.setItemDelegate(nullptr);
}

void TKernGridCellEditing::SetColumnCombo(int column, TKernCombo* combo) {
    TxonCellControl control;
    control.Kind = TxonCellControlKind::Combo;
    control.Combo = &combo->Combo();
    combo->hide();
    controls_[column] = combo;
    editor_.SetColumnControl(column, control);
}

void TKernGridCellEditing::SetColumnEdit(int column, TKernLinkEdit* edit) {
    TxonCellControl control;
    control.Kind = TxonCellControlKind::Edit;
    control.Edit = &edit->Rules();
    control.EditBinding = &edit->Binding();
    // Read once, here: OnSelectObject has to be assigned before the edit is given to the column.
    control.EditSelectsObjects = static_cast<bool>(edit->Rules().OnSelectObject);
    control.SetEditReadOnly = [edit](bool readOnly) { edit->SetReadOnly(readOnly); };
    control.ShownText = [shown = QPointer<TKernLinkEdit>(edit)](const std::string& text) {
        return shown ? shown->ShownText(text) : text;
    };
    edit->hide();
    controls_[column] = edit;
    editor_.SetColumnControl(column, control);
}

void TKernGridCellEditing::SetColumnCheckBox(int column) {
    TxonCellControl control;
    control.Kind = TxonCellControlKind::CheckBox;
    // A check box is made anew for each opened cell, so the column keeps no control of its own.
    controls_.erase(column);
    editor_.SetColumnControl(column, control);
}

void TKernGridCellEditing::ClearColumnControl(int column) {
    // The editor is closed while the control is still in controls_; erased first,
    // ReleaseEditorWidget would not recognise it and would delete it. If the entry and widget_ are
    // both null, CloseEditor returns at once.
    if (auto found = controls_.find(column); found != controls_.end() && found->second == widget_) CloseEditor(false);
    controls_.erase(column);
    editor_.SetColumnControl(column, {});
}

// Answers true when an editor is open already. The permission starts as false, so a check that
// does not complete counts as a refusal.
bool TKernGridCellEditing::OpenEditor() {
    if (widget_) return true;
    bool allowed = false;
    RunReported([&] { allowed = editor_.CanEditShow(); });
    if (!allowed) return false;
    const QModelIndex index = view_.currentIndex();
    if (!index.isValid()) return false;
    open_ = index;
    editor_.EditorMode = true;
    view_.openPersistentEditor(index);
    // openPersistentEditor calls CreateEditorWidget before it returns, which sets widget_. Still
    // null means that no editor was made, and the mode is taken back.
    if (!widget_) {
        editor_.EditorMode = false;
        return false;
    }
    // The editor's keys are this unit's (the delegate's own filter would
    // take Enter and Escape from an open drop-down).
    widget_->removeEventFilter(&delegate_);
    widget_->installEventFilter(this);
    widget_->setFocus(Qt::OtherFocusReason);
    return true;
}

// The commit runs first, while the widget still exists. It may move the current cell or the focus
// and so call back in here, which closing_ stops.
void TKernGridCellEditing::CloseEditor(bool commit) {
    if (!widget_ || closing_) return;
    closing_ = true;
    QWidget* focus = QApplication::focusWidget();
    // Noted before closing, which takes the focus from the widget. The view gets the focus back
    // only if the editor had it, so a control the user went to keeps it.
    const bool hadFocus = focus && (focus == widget_ || widget_->isAncestorOf(focus));
    if (commit) RunReported([&] { editor_.Commit(); });
    const QPersistentModelIndex index = open_;
    editor_.EditorMode = false;
    view_.closePersistentEditor(index);
    widget_ = nullptr;
    open_ = QPersistentModelIndex();
    closing_ = false;
    if (hadFocus) view_.setFocus(Qt::OtherFocusReason);
}

QWidget* TKernGridCellEditing::CreateEditorWidget(QWidget* parent, const QModelIndex& index) {
    // Brings the cached text, checked state and limits up to date before they are read below.
    RunReported([&] { editor_.UpdateContents(); });
    const int column = index.column();
    const TxonCellControl& control = editor_.ColumnControl(column);
    QWidget* widget = nullptr;
    // A column control that has been destroyed leaves a null entry, and the column then falls
    // through to the plain line edit.
    if (auto found = controls_.find(column); found != controls_.end() && found->second &&
                                             control.Kind != TxonCellControlKind::CheckBox) {
        widget = found->second;
        widget->setParent(parent);
        widget->show();
    } else if (control.Kind == TxonCellControlKind::CheckBox) {
        auto* box = new QCheckBox(parent);
        box->setObjectName("CellCheckBox");
        // Set before toggled is connected, so that showing the value is not reported as a change.
        box->setChecked(editor_.Checked());
        box->setEnabled(!editor_.ReadOnly());
        box->setAutoFillBackground(true);
        connect(box, &QCheckBox::toggled, this,
                [this](bool checked) { RunReported([&] { editor_.ControlChanged(checked ? "T" : "F"); }); });
        widget = box;
    } else {
        auto* line = new QLineEdit(parent);
        line->setObjectName("CellEdit");
        line->setFrame(false);
        line->setText(ToQString(editor_.CachedText()));
        line->setReadOnly(editor_.ReadOnly());
        if (editor_.MaxLength() > 0) line->setMaxLength(editor_.MaxLength());
        // textEdited comes from the user's edits, not from setText. Column and row are captured by
        // value, so the text goes to the cell the editor was opened for.
        connect(line, &QLineEdit::textEdited, this, [this, column, row = index.row()](const QString& text) {
            RunReported([&] { editor_.SetEditText(column, row, FromQString(text)); });
        });
        widget = line;
    }
    widget_ = widget;
    return widget;
}

// A column's control is hidden and parked under the view for its next use. Other widgets are
// deleted later, not at once, because the release can happen inside their own key event.
void TKernGridCellEditing::ReleaseEditorWidget(QWidget* widget) {
    if (!widget) return;
    widget->removeEventFilter(this);
    if (widget == widget_) widget_ = nullptr;
    for (auto& [column, control] : controls_) {
        (void)column;
        if (control == widget) {
            widget->hide();
            widget->setParent(&view_);
            return;
        }
    }
    widget->deleteLater();
}

// The key code is 0, so the press passes this object's filter as neither Escape nor navigation,
// and the widget acts on the text alone.
void TKernGridCellEditing::TypeInto(const QString& text) {
    if (!widget_) return;
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget_, &press);
}

bool TKernGridCellEditing::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == widget_) {
        // Leaving the grid commits; the combo's drop-down is no leaving.
        QTimer::singleShot(0, this, [this] {
            QWidget* focus = QApplication::focusWidget();
            if (widget_ && focus && focus != &view_ && !view_.isAncestorOf(focus)) CloseEditor(true);
        });
    }
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == &view_) {
        // While an editor is open the view's keys pass through untouched. Otherwise a printable
        // key opens the editor and is typed into it, and true keeps the view from handling it as
        // well.
        if (widget_ || !IsTypedKey(key)) return false;
        bool modifiable = false;
        RunReported([&] { modifiable = editor_.CanEditModify(); });
        if (!modifiable || !OpenEditor()) return false;
        TypeInto(key->text());
        return true;
    }
    if (watched != widget_) return false;
    if (key->key() == Qt::Key_Escape) {
        auto* combo = qobject_cast<QLineEdit*>(widget_.data());
        // With the list dropped down Escape is left to the combo; otherwise it undoes the edit and
        // closes without a commit.
        if (dynamic_cast<TKernCombo*>(combo) && static_cast<TKernCombo*>(combo)->Combo().DroppedDown()) return false;
        RunReported([&] { editor_.Escape(); });
        CloseEditor(false);
        return true;
    }
    // Up, Down and Delete with Ctrl or Alt are the embedded control's (a
    // combo opens and closes, an edit's buttons act); the editor stays.
    if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Delete))
        return false;
    if (IsNavigationKey(key->key())) {
        if (auto* combo = dynamic_cast<TKernCombo*>(widget_.data()); combo && combo->Combo().DroppedDown())
            return false;
        CloseEditor(true);
        // The view gets a copy after the close, so one press of Down both commits and moves on.
        // widget_ is null by then, and the view's branch above lets the key through.
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(&view_, &copy);
        return true;
    }
    return false;
}

}  // namespace kalmor
