/*
 * An edit whose button opens and closes a floating list that belongs to it. DropDown measures the
 * combo and the rows, places the list and installs an event filter on the whole application;
 * CloseUp removes the filter, frees the mouse and hides the list. The edit's binding and the
 * list's link must share one edit handle, so SetKernEditHandle sets both. In selection-only mode
 * capturing_ marks a press begun on the combo: mouseMoveEvent hands it to the list, whose release
 * handler closes through the combo.
 */
#include "gui/controls/KernLookupComboBox.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>

#include "binding/KernLookupDropDown.h"
#include "gui/controls/KernControlErrors.h"

namespace kalmor {

// Runs while the combo is still being constructed, so it may keep the reference but must not call
// the combo's methods.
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
    // The grab comes from the combo's mouseMoveEvent and has to end here, or the list would go on
    // receiving the mouse after it is hidden.
    if (QWidget::mouseGrabber() == viewport()) viewport()->releaseMouse();
    TKernLookupListBox::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) combo_.CloseUp();
}

TKernLookupComboBox::TKernLookupComboBox(QWidget* parent, const std::string& name)
    : TKernEdit(parent, name), popup_(new TKernPopupControl(*this, name + "Popup")) {
    SetButtonStyle(TKernEditButtonStyle::bbsCombo);
    CharCase = TEditCharCase::ecNormal;
    resize(width(), 25);
    KeepMinimumHeight();
}

// The list refers back to the combo, so it is deleted here, before the combo's own members go;
// left to Qt it would outlive them.
TKernLookupComboBox::~TKernLookupComboBox() {
    qApp->removeEventFilter(this);
    delete popup_;
}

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
    // Runs before anything is measured, so rows it adds or removes count towards the list's
    // height.
    if (OnDropDown) OnDropDown();
    const int frame = std::max(1, style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this));
    TKernDropDownGeometry g;
    g.Items = popup_->count();
    // The first row's height stands for all rows; an empty list uses its font's height plus 2.
    g.ItemHeight = g.Items > 0 ? popup_->RowHeight(0) : QFontMetrics(popup_->font()).height() + 2;
    g.DropDownCount = DropDownCount;
    g.DropDownWidth = DropDownWidth;
    g.BorderWidth = 1;
    g.BorderHeight = 1;
    const QPoint origin = mapToGlobal(QPoint(frame, frame));
    g.ClientOriginX = origin.x();
    g.ClientOriginY = origin.y();
    // The frame is taken off at top and bottom: a combo 25 high with a frame of 1 has a client
    // height of 23.
    g.ClientHeight = height() - 2 * frame;
    g.ComboWidth = width();
    g.ComboHeight = height();
    const QScreen* shown = screen() ? screen() : QApplication::primaryScreen();
    // bottom() is the last pixel row of the screen, so a screen of 1080 rows starting at 0 gives
    // 1079 + 1 = 1080. Without a screen 768 is used.
    g.ScreenHeight = shown ? shown->geometry().bottom() + 1 : 768;
    const TKernRect place = KernLookupDropDownPlace(g);
    popup_->setGeometry(place.Left, place.Top, place.Right - place.Left, place.Bottom - place.Top);
    popup_->show();
    // Presses elsewhere close the list.
    qApp->installEventFilter(this);
    // Keys must keep arriving at the combo, which passes them to the list, and losing the focus is
    // what closes the list.
    setFocus(Qt::OtherFocusReason);
}

// Has no effect on a closed list, so focusOutEvent can call it without asking.
void TKernLookupComboBox::CloseUp() {
    qApp->removeEventFilter(this);
    if (QWidget::mouseGrabber() == popup_->viewport()) popup_->viewport()->releaseMouse();
    popup_->hide();
}

// The filter sees events of all objects, hence the widget test before the cast. The list is tested
// separately because isAncestorOf does not look into other windows. The press is not swallowed and
// still reaches the widget it was meant for.
bool TKernLookupComboBox::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
        watched->isWidgetType() && ListVisible()) {
        auto* pressed = static_cast<QWidget*>(watched);
        // The combo, its buttons and the list keep it open.
        if (pressed != this && !isAncestorOf(pressed) && pressed != popup_ && !popup_->isAncestorOf(pressed))
            CloseUp();
    }
    return TKernEdit::eventFilter(watched, event);
}

int TKernLookupComboBox::MinimumComboHeight() const {
    constexpr int borderHeight = 1;
    const int system = QFontMetrics(QApplication::font()).height();
    const int own = fontMetrics().height();
    // With font heights of 15 for the system and 20 for the edit this is 4 + 15 / 4 + 20 + 1 = 28,
    // the quarter being rounded down to 3.
    return 4 * borderHeight + std::min(system, own) / 4 + own + 1;
}

void TKernLookupComboBox::KeepMinimumHeight() {
    const int minimum = MinimumComboHeight();
    setMinimumHeight(minimum);
    if (height() < minimum) resize(width(), minimum);
}

void TKernLookupComboBox::resizeEvent(QResizeEvent* event) {
    TKernEdit::resizeEvent(event);
    // The test ends the recursion: KeepMinimumHeight may resize again, but the height then reaches
    // the minimum.
    if (height() < MinimumComboHeight()) KeepMinimumHeight();
}

void TKernLookupComboBox::changeEvent(QEvent* event) {
    TKernEdit::changeEvent(event);
    // A larger font can make the combo grow; a smaller one only lowers the limit and leaves the
    // height.
    if (event->type() == QEvent::FontChange) KeepMinimumHeight();
}

void TKernLookupComboBox::ButtonClick() {
    if (ListVisible())
        CloseUp();
    else
        DropDown();
}

void TKernLookupComboBox::keyPressEvent(QKeyEvent* event) {
    // Cut and paste would change the text past the list: they do nothing
    // (a read-only edit refuses them itself).
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)) {
        if (isReadOnly()) TKernEdit::keyPressEvent(event);
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (ListVisible()) {
            // The list never has the focus, so it gets keys only this way. It receives a copy,
            // which leaves the accepted state of the original to the combo.
            QKeyEvent passed(event->type(), event->key(), event->modifiers(), event->text());
            QApplication::sendEvent(popup_, &passed);
        } else {
            // The key that opens the list does not also move its row.
            RunReported([&] { DropDown(); });
        }
        event->accept();
        return;
    default: break;
    }
    // Comes after the navigation keys, which must work in this mode too.
    if (SelectionOnly()) {
        event->accept();
        return;
    }
    TKernEdit::keyPressEvent(event);
}

void TKernLookupComboBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && SelectionOnly()) {
        // Taking the focus with the mouse reason first keeps focusInEvent from changing the
        // selection; DropDown's own setFocus then finds the focus already here.
        setFocus(Qt::MouseFocusReason);
        RunReported([&] { ButtonClick(); });
        // The press holds the mouse (Qt's implicit grab) until it is
        // released or moves into the list.
        capturing_ = ListVisible();
        event->accept();
        return;
    }
    TKernEdit::mousePressEvent(event);
}

void TKernLookupComboBox::mouseMoveEvent(QMouseEvent* event) {
    if (capturing_ && (event->buttons() & Qt::LeftButton) && ListVisible()) {
        const QPoint global = event->globalPosition().toPoint();
        if (popup_->frameGeometry().contains(global)) {
            // The press goes on in the list, which holds the mouse now:
            // releasing there chooses and closes.
            capturing_ = false;
            QWidget* list = popup_->viewport();
            const QPoint at = list->mapFromGlobal(global);
            // Qt still sends the mouse to the combo, where the real press happened. The made-up
            // press runs the list's normal row choice, and without the grab after it the release
            // would go to the combo and leave the list open.
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                              event->modifiers());
            QApplication::sendEvent(list, &press);
            list->grabMouse();
        }
        event->accept();
        return;
    }
    TKernEdit::mouseMoveEvent(event);
}

void TKernLookupComboBox::mouseReleaseEvent(QMouseEvent* event) {
    // Still set only if the mouse never reached the list: the click just opened it, and it stays
    // open.
    if (capturing_) {
        capturing_ = false;
        event->accept();
        return;
    }
    TKernEdit::mouseReleaseEvent(event);
}

// Qt reports the second press of a fast pair as a double click. Treated as a press, it closes the
// list that the first one opened.
void TKernLookupComboBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && SelectionOnly()) {
        mousePressEvent(event);
        return;
    }
    TKernEdit::mouseDoubleClickEvent(event);
}

void TKernLookupComboBox::focusInEvent(QFocusEvent* event) {
    TKernEdit::focusInEvent(event);
    // After a mouse click or a closed pop-up menu the selection is left as it is.
    if (event->reason() == Qt::MouseFocusReason || event->reason() == Qt::PopupFocusReason) return;
    if (AutoSelect && !SelectionOnly())
        selectAll();
    else
        deselect();
}

void TKernLookupComboBox::enterEvent(QEnterEvent* event) {
    TKernEdit::enterEvent(event);
    update();
}

void TKernLookupComboBox::leaveEvent(QEvent* event) {
    TKernEdit::leaveEvent(event);
    update();
}

void TKernLookupComboBox::focusOutEvent(QFocusEvent* event) {
    // The list goes before the edit handles the loss of focus. Clicks in the list do not lead
    // here, because its window does not accept the focus.
    CloseUp();
    TKernEdit::focusOutEvent(event);
}

bool TKernLookupComboBox::event(QEvent* event) {
    // No hint over the open list.
    if (event->type() == QEvent::ToolTip && ListVisible()) return true;
    return TKernEdit::event(event);
}

}  // namespace kalmor
