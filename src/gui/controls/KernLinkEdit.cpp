/*
 * Adds a select and a remove button to the edit. Button presses, the base's ButtonClick and the
 * Ctrl keys all end in Act, which passes the action to rules_. The same rules decide whether the
 * buttons are enabled, and they know the widget's state only from rules_.Enabled, which is
 * therefore set before each question or action.
 */
#include "gui/controls/KernLinkEdit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QToolButton>

#include "gui/controls/KernControlErrors.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

namespace {
constexpr int kButtonWidth = 17;
}  // namespace

TKernLinkEdit::TKernLinkEdit(QWidget* parent, const std::string& name)
    : TKernEdit(parent, name), rules_(KernProperties(), Follower()) {}

// The select button belongs to the base class and is found by its object name, so that name must
// stay the widget's name plus "Button".
QToolButton* TKernLinkEdit::SelectButton() const {
    auto* button = findChild<QToolButton*>(objectName() + "Button", Qt::FindDirectChildrenOnly);
    return GetButtonStyle() == TKernEditButtonStyle::bbsNone ? nullptr : button;
}

void TKernLinkEdit::SetButtonStyle(TKernEditButtonStyle style) {
    TKernEdit::SetButtonStyle(style);
    QToolButton* select = SelectButton();
    // A button already wired is left alone, since a second connection would run the action twice
    // per press.
    if (!select || select == pressWired_) return;
    // Without this, a clicked connection to this widget would act again on the release.
    disconnect(select, &QToolButton::clicked, this, nullptr);
    connect(select, &QToolButton::pressed, this, [this] { Act(TXonKernEditButton::Select); });
    pressWired_ = select;
    UpdateButtons();
}

void TKernLinkEdit::SetShowRemoveButton(bool show) {
    if (show == GetShowRemoveButton()) return;
    if (show) {
        removeButton_ = new QToolButton(this);
        removeButton_->setObjectName(objectName() + "RemoveButton");
        removeButton_->setText(QStringLiteral("×"));
        removeButton_->setCursor(Qt::ArrowCursor);
        removeButton_->setFocusPolicy(Qt::NoFocus);
        // The button acts on the press.
        connect(removeButton_, &QToolButton::pressed, this, [this] { Act(TXonKernEditButton::Remove); });
        // A child created after its parent became visible stays hidden until shown.
        removeButton_->show();
    } else {
        delete removeButton_;
        removeButton_ = nullptr;
    }
    LayoutButton();
    UpdateButtons();
}

void TKernLinkEdit::SetText(const std::string& text) {
    if (isReadOnly()) throw EKern("TXonKernEdit.Text: Not modifiable");
    TKernEdit::SetText(text);
}

void TKernLinkEdit::UpdateButtons() {
    rules_.Enabled = isEnabled();
    const bool enabled = rules_.ButtonEnabled();
    if (QToolButton* select = SelectButton()) select->setEnabled(enabled);
    if (removeButton_) removeButton_->setEnabled(enabled);
}

void TKernLinkEdit::Act(TXonKernEditButton button) {
    rules_.Enabled = isEnabled();
    RunReported([&] { rules_.ButtonAction(button); });
}

void TKernLinkEdit::ButtonClick() { Act(TXonKernEditButton::Select); }

// Places the buttons from the right edge inwards, remove outermost, leaving a one-pixel border.
// With both at width 200, remove starts at 182 and select at 165; the margin of 34 + 1 = 35 ends
// the text at 165 too.
void TKernLinkEdit::LayoutButton() {
    QToolButton* select = SelectButton();
    int right = width() - 1;
    if (removeButton_) {
        right -= kButtonWidth;
        removeButton_->setGeometry(right, 1, kButtonWidth, height() - 2);
    }
    if (select) {
        right -= kButtonWidth;
        select->setGeometry(right, 1, kButtonWidth, height() - 2);
    }
    const int buttons = (select ? kButtonWidth : 0) + (removeButton_ ? kButtonWidth : 0);
    setTextMargins(0, 0, buttons > 0 ? buttons + 1 : 0, 0);
}

// A shortcut counts only while its button exists; otherwise the key goes on to the base edit.
void TKernLinkEdit::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_Down && SelectButton()) {
            Act(TXonKernEditButton::Select);
            return;
        }
        if (event->key() == Qt::Key_Delete && removeButton_) {
            Act(TXonKernEditButton::Remove);
            return;
        }
    }
    TKernEdit::keyPressEvent(event);
}

void TKernLinkEdit::changeEvent(QEvent* event) {
    TKernEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) UpdateButtons();
}

}  // namespace kalmor
