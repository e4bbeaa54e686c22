#include "gui/controls/KernLookupComboBox.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>

#include "binding/KernLookupDropDown.h"
#include "gui/controls/KernControlErrors.h"

namespace kalmor {

TKernPopupControl::TKernPopupControl(TKernLookupComboBox& combo, const std::string& name)
    : TKernLookupListBox(&combo, name), combo_(combo) {
    // A floating window above the form: it never takes the focus and
    // shows without activation, so that the combo keeps editing.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
    hide();
}

void TKernPopupControl::mouseReleaseEvent(QMouseEvent* event) {
    TKernLookupListBox::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) combo_.CloseUp();
}

TKernLookupComboBox::TKernLookupComboBox(QWidget* parent, const std::string& name)
    : TKernEdit(parent, name), popup_(new TKernPopupControl(*this, name + "Popup")) {
    SetButtonStyle(TKernEditButtonStyle::bbsCombo);
    CharCase = TEditCharCase::ecNormal;
    resize(width(), 25);
}

TKernLookupComboBox::~TKernLookupComboBox() { delete popup_; }

void TKernLookupComboBox::SetKernEditHandle(TKernElementHandle* handle) {
    Binding().SetKernHandle(handle);
    popup_->SetKernEditHandle(handle);
}

bool TKernLookupComboBox::ListVisible() const { return popup_->isVisible(); }

bool TKernLookupComboBox::SelectionOnly() {
    return Style == TKernLookupComboStyle::bcsDropDownList && !Link().CanSetValue();
}

void TKernLookupComboBox::DropDown() {
    if (ListVisible() || width() <= 20) return;
    if (OnDropDown) OnDropDown();
    const int frame = std::max(1, style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this));
    TKernDropDownGeometry g;
    g.Items = popup_->count();
    g.ItemHeight = g.Items > 0 ? popup_->RowHeight(0) : QFontMetrics(popup_->font()).height() + 2;
    g.DropDownCount = DropDownCount;
    g.DropDownWidth = DropDownWidth;
    g.BorderWidth = 1;
    g.BorderHeight = 1;
    const QPoint origin = mapToGlobal(QPoint(frame, frame));
    g.ClientOriginX = origin.x();
    g.ClientOriginY = origin.y();
    g.ClientHeight = height() - 2 * frame;
    g.ComboWidth = width();
    g.ComboHeight = height();
    const QScreen* shown = screen() ? screen() : QApplication::primaryScreen();
    g.ScreenHeight = shown ? shown->geometry().bottom() + 1 : 768;
    const TKernRect place = KernLookupDropDownPlace(g);
    popup_->setGeometry(place.Left, place.Top, place.Right - place.Left, place.Bottom - place.Top);
    popup_->show();
    setFocus(Qt::OtherFocusReason);
}

void TKernLookupComboBox::CloseUp() { popup_->hide(); }

void TKernLookupComboBox::ButtonClick() {
    if (ListVisible())
        CloseUp();
    else
        DropDown();
}

void TKernLookupComboBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (ListVisible()) {
            QKeyEvent passed(event->type(), event->key(), event->modifiers(), event->text());
            QApplication::sendEvent(popup_, &passed);
        } else {
            RunReported([&] { DropDown(); });
        }
        event->accept();
        return;
    default: break;
    }
    if (SelectionOnly()) {
        event->accept();
        return;
    }
    TKernEdit::keyPressEvent(event);
}

void TKernLookupComboBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && SelectionOnly()) {
        setFocus(Qt::MouseFocusReason);
        RunReported([&] { ButtonClick(); });
        event->accept();
        return;
    }
    TKernEdit::mousePressEvent(event);
}

void TKernLookupComboBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && SelectionOnly()) {
        mousePressEvent(event);
        return;
    }
    TKernEdit::mouseDoubleClickEvent(event);
}

void TKernLookupComboBox::focusOutEvent(QFocusEvent* event) {
    CloseUp();
    TKernEdit::focusOutEvent(event);
}

bool TKernLookupComboBox::event(QEvent* event) {
    // No hint over the open list.
    if (event->type() == QEvent::ToolTip && ListVisible()) return true;
    return TKernEdit::event(event);
}

}  // namespace kalmor
