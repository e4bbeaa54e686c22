/*
 * Docks one outside form and one frame into a panel and gives the form back when it is replaced or
 * hidden or when the panel goes. SetForm, SetFrame and SetFormVisible lead to ShowForm and
 * HideForm, which change parents, geometry and, with auto-size, the width of the host window.
 * Resizes are not fitted at once: they post an event that event() answers with FitForm. The two
 * free functions at the end pass keys on to the docked form.
 */
#include "gui/forms/FormPanel.h"

#include <QCoreApplication>
#include <QEvent>

#include "gui/platform/QtText.h"

namespace kalmor {

TFormPanel::TFormPanel(QWidget* parent) : QFrame(parent) {
    setObjectName("FormPanel");
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(6);
}

TFormPanel::~TFormPanel() {
    HideForm();
    form_ = nullptr;
    frame_ = nullptr;
}

void TFormPanel::SetForm(QWidget* form) {
    if (form == form_) return;
    HideForm();
    form_ = form;
    if (form_ && formVisible_) ShowForm();
}

void TFormPanel::SetFrame(QWidget* frame) {
    if (frame == frame_) return;
    if (frame_) frame_->hide();
    frame_ = frame;
    if (frame_ && formVisible_) ShowForm();
}

void TFormPanel::SetFormVisible(bool visible) {
    if (visible == formVisible_) return;
    formVisible_ = visible;
    if (visible)
        ShowForm();
    else
        HideForm();
}

QWidget* TFormPanel::GetHostForm() const {
    QWidget* host = window();
    return host == this ? nullptr : host;
}

void TFormPanel::ShowForm() {
    if (form_) {
        setWindowTitle(QString());
        formName_ = FromQString(form_->objectName());
        form_->setParent(this, Qt::Widget);
        form_->move(0, 0);
        if (autoSize_) {
            // Taken before the panel changes its size: a panel 6 wide that takes a form 300 wide
            // widens its host by 294, say from 800 to 1094.
            const int grown = form_->width() - width();
            resize(form_->size());
            if (QWidget* host = GetHostForm()) host->resize(host->width() + grown, host->height());
        } else {
            form_->setGeometry(contentsRect());
        }
        form_->show();
        if (AfterShowForm) AfterShowForm(this);
    }
    if (frame_) {
        frame_->setParent(this);
        frame_->setGeometry(contentsRect());
        frame_->show();
    }
}

void TFormPanel::HideForm() {
    if (form_) {
        QPointer<QWidget> form = form_;
        // Cleared first, so that code run by hiding or closing the form finds the panel already
        // empty. A hidden form is thereby given up: showing it again takes a new SetForm.
        form_ = nullptr;
        form->hide();
        form->setParent(nullptr);
        if (autoSize_) {
            if (QWidget* host = GetHostForm()) host->resize(host->width() - width(), host->height());
            resize(0, height());
        }
        // Its close handler runs: a provided form is released there.
        form->close();
    }
    if (frame_) frame_->hide();
}

void TFormPanel::FitForm() {
    const QRect client = contentsRect();
    if (form_ && form_->isVisible()) form_->setGeometry(client);
    if (frame_) frame_->setGeometry(client);
}

void TFormPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (fitPosted_) return;
    fitPosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kFitFormEvent)));
}

bool TFormPanel::event(QEvent* event) {
    if (event->type() == static_cast<QEvent::Type>(kFitFormEvent)) {
        // Reset before fitting, so that a resize during the fit can post the next event.
        fitPosted_ = false;
        FitForm();
        return true;
    }
    return QFrame::event(event);
}

bool SendKeyToDockedForm(QWidget* form, const QKeyEvent& key, bool& forwarding) {
    if (!form || forwarding) return false;
    QKeyEvent forwarded(key.type(), key.key(), key.modifiers(), key.text());
    // A new key event starts out accepted; with the mark cleared, the answer is true just when a
    // receiver accepts the key.
    forwarded.setAccepted(false);
    forwarding = true;
    QCoreApplication::sendEvent(form, &forwarded);
    forwarding = false;
    return forwarded.isAccepted();
}

bool SendHostKeyToDockedForm(QWidget* host, QWidget* docked, const QKeyEvent& key, bool& forwarding) {
    QWidget* focus = host ? host->focusWidget() : nullptr;
    const bool passedDocked = docked && focus && (focus == docked || docked->isAncestorOf(focus));
    return !passedDocked && SendKeyToDockedForm(docked, key, forwarding);
}

}  // namespace kalmor
