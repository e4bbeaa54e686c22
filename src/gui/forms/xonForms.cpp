/*
 * Connects forms to their root handles and hosts them in panels, either fitted by TFormPanel or
 * docked below a grab bar. With a dock manager, TxonFormPanel leaves placing, painting and clicks
 * on the bar to it; without one, the base class does the hosting. Forms shown in undocked panels
 * are linked to their enclosing form, and context objects are collected along these links. The
 * panel deletes only a form it owns, which SetFormClass records in owned_ and owns_.
 */
#include "gui/forms/xonForms.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

#include "binding/KernHandles.h"
#include "kern/KernElement.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"

namespace kalmor {

// ---------------------------------------------------------------- TfrmXonKern

TKernElement* TfrmXonKern::GetCurrentElement() {
    TKernRootedHandle* handle = GetRootHandle();
    return handle ? handle->GetValue() : nullptr;
}

// The main handle takes its value either from an object or from another handle. Here and in
// SetRootHandle the other source is cleared before the new one is set. A form without a main
// handle ignores both calls.
void TfrmXonKern::SetRootObject(TKernObject* object) {
    if (TKernRootedHandle* handle = GetMainHandle()) {
        handle->SetKernHandle(nullptr);
        handle->SetRoot(object);
    }
}

void TfrmXonKern::SetRootHandle(TKernRootedHandle* root) {
    if (TKernRootedHandle* handle = GetMainHandle()) {
        handle->SetRoot(nullptr);
        handle->SetKernHandle(root);
    }
}

// Collects from the inside out: this form's object first, then those of the enclosing forms. Only
// the last entry is compared, so A inside A inside B gives A, B, while A inside B inside A keeps
// all three.
void TfrmXonKern::AddContextObjects(std::vector<TKernObject*>& list, TKernSubscriber* subscriber) {
    if (TKernRootedHandle* handle = GetMainHandle()) {
        auto* value = dynamic_cast<TKernObject*>(handle->GetValue());
        if (value && (list.empty() || list.back() != value)) list.push_back(value);
        // Subscribed even when the value is no object, so that the caller collects again once it
        // becomes one.
        handle->GetValueElement()->AddEventSubscription(subscriber, EventValueChanged, RequestResubscribe);
    }
    if (enclosing_) enclosing_->AddContextObjects(list, subscriber);
}

// The reference points to a member that the next call refills, so a caller that needs the list for
// longer must copy it.
const std::vector<TKernObject*>& TfrmXonKern::GetContextObjects(TKernSubscriber* subscriber) {
    contextList_.clear();
    AddContextObjects(contextList_, subscriber);
    return contextList_;
}

// ------------------------------------------------------------- TxonDockManager

void TxonDockManager::InsertControl(QWidget* control) {
    docked_ = control;
    if (!control) return;
    // The size is read before the reparenting and set again with the new position, so the form
    // keeps its dimensions. Qt::Widget turns a window into a plain child of the panel.
    const QSize size = control->size();
    control->setParent(&panel_, Qt::Widget);
    control->setGeometry(QRect(panel_.contentsRect().topLeft() + QPoint(0, kGrabBarHeight), size));
}

void TxonDockManager::RemoveControl(QWidget* control) {
    if (control && control == docked_) docked_ = nullptr;
    panel_.update();
}

void TxonDockManager::Paint(QPainter& painter) {
    const QRect client = panel_.contentsRect();
    const int top = client.top() + 2;
    const int arrowLeft = client.right() - 10;
    // A docked but hidden form counts as not shown: it gets the arrow for expanding and no grip
    // lines.
    const bool shown = docked_ && docked_->isVisible();
    const QPalette& palette = panel_.palette();
    if (shown) {
        // Draws two grooves, each a light line with a dark one below. With the client top at 0,
        // the light lines lie at y 4 and 8, the dark ones at 5 and 9.
        for (int line = 0; line < 2; ++line) {
            const int y = top + 2 + line * 4;
            painter.setPen(palette.color(QPalette::Light));
            painter.drawLine(client.left() + 2, y, arrowLeft - 2, y);
            painter.setPen(palette.color(QPalette::Dark));
            painter.drawLine(client.left() + 2, y + 1, arrowLeft - 2, y + 1);
        }
    }
    // The arrow: up (collapse) while a form shows, down (expand) otherwise.
    QPolygon arrow;
    const int mid = arrowLeft + 5;
    if (shown)
        arrow << QPoint(mid - 3, top + 6) << QPoint(mid + 3, top + 6) << QPoint(mid, top + 2);
    else
        arrow << QPoint(mid - 3, top + 2) << QPoint(mid + 3, top + 2) << QPoint(mid, top + 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(QPalette::WindowText));
    painter.drawPolygon(arrow);
}

// Answers whether the click hit the grab bar. The arrow's area starts at right - 10, the same
// offset as arrowLeft in Paint, so the two must change together; elsewhere on the bar a click
// focuses the docked form.
bool TxonDockManager::LeftButtonDown(QPoint position) {
    const QRect client = panel_.contentsRect();
    if (position.y() >= client.top() + kGrabBarHeight) return false;
    if (position.x() >= client.right() - 10) {
        panel_.SetFormVisible(!panel_.FormVisible());
        return true;
    }
    if (docked_) docked_->setFocus();
    return true;
}

// --------------------------------------------------------------- TxonFormPanel

TxonFormPanel::TxonFormPanel(QWidget* parent) : TFormPanel(parent) { setObjectName("xonFormPanel"); }

TxonFormPanel::~TxonFormPanel() {
    // Set first, so that HideForm only detaches the form and neither closes nor deletes it in this
    // class. FreeOwned then deletes it if the panel owns it; a form that is not owned survives.
    destroying_ = true;
    HideForm();
    form_ = nullptr;
    frame_ = nullptr;
    FreeOwned(nullptr);
}

void TxonFormPanel::FreeOwned(QWidget* keep) {
    if (owns_ && owned_ && owned_ != keep) delete owned_.data();
    if (!keep) owns_ = false;
}

// The new form is made and set before the previous one is deleted. previous is a QPointer because
// HideForm can delete an owned form itself. An empty make clears the panel.
void TxonFormPanel::SetFormClass(const std::function<QWidget*()>& make, bool isFrame) {
    QWidget* made = make ? make() : nullptr;
    QPointer<QWidget> previous = owned_;
    if (isFrame)
        SetFrame(made);
    else
        SetForm(made);
    // owns_ still describes the previous form here, so it may be overwritten only afterwards.
    if (owns_ && previous && previous != made) delete previous.data();
    owned_ = made;
    owns_ = made != nullptr;
}

void TxonFormPanel::SetIsDockPanel(bool dock) {
    if (dock == IsDockPanel()) return;
    // A visible form is hidden, the panel switched and the form shown again
    // (it stays hosted, and owned when it was).
    const bool shown = form_ && form_->isVisible();
    if (shown) form_->hide();
    if (dock) {
        // A dock panel created this way does not size itself to its form, and SetAutoSize refuses
        // to turn that on again.
        autoSize_ = false;
        dockManager_ = std::make_unique<TxonDockManager>(*this);
    } else {
        if (form_) dockManager_->RemoveControl(form_);
        dockManager_.reset();
    }
    if (shown) ShowForm();
    update();
}

void TxonFormPanel::SetAutoSize(bool autoSize) { autoSize_ = autoSize && !IsDockPanel(); }

void TxonFormPanel::ShowForm() {
    if (!dockManager_) {
        TFormPanel::ShowForm();
        if (auto* form = dynamic_cast<TfrmXonKern*>(form_.data())) {
            // Only the nearest enclosing TfrmXonKern is linked; AddContextObjects reaches those
            // further out through it.
            for (QWidget* outer = parentWidget(); outer; outer = outer->parentWidget())
                if (auto* enclosing = dynamic_cast<TfrmXonKern*>(outer)) {
                    form->SetEnclosingForm(enclosing);
                    break;
                }
        }
        return;
    }
    if (!form_) return;
    // The dock holds one form at a time, so another one still docked is hidden before its place is
    // taken.
    if (QWidget* other = dockManager_->Docked(); other && other != form_) other->hide();
    dockManager_->InsertControl(form_);
    form_->show();
    if (AfterShowForm) AfterShowForm(this);
}

void TxonFormPanel::HideForm() {
    if (!dockManager_) {
        // Copied because the base call may change form_ or lead to the form's deletion; the
        // QPointer then turns null and prevents a second delete.
        QPointer<QWidget> form = form_;
        TFormPanel::HideForm();
        // An owned form is freed once it was closed.
        if (owns_ && form && form == owned_ && !destroying_) {
            delete form.data();
            owns_ = false;
        }
        return;
    }
    if (!form_) return;
    dockManager_->RemoveControl(form_);
    form_->hide();
    form_->setParent(nullptr);
    if (!destroying_) form_->close();
}

// Takes only a top-level window, and only while the dock is empty. autoSize_ stays as it is when
// the dock manager is created here, so that Undock can shrink the panel again.
bool TxonFormPanel::DockDrop(QWidget* form) {
    if (!AcceptDragDock || !form || !form->isWindow() || (dockManager_ && dockManager_->Docked())) return false;
    QWidget* host = GetHostForm();
    if (host) host->setUpdatesEnabled(false);
    form_ = form;
    if (autoSize_) {
        resize(form->width(), height());
        // The host ends at the panel's right edge: a panel at x 200 and a form 300 wide make the
        // host 500 wide.
        if (host) host->resize(x() + form->width(), host->height());
    }
    if (!dockManager_) dockManager_ = std::make_unique<TxonDockManager>(*this);
    dockManager_->InsertControl(form);
    form->show();
    if (AfterShowForm) AfterShowForm(this);
    if (host) host->setUpdatesEnabled(true);
    return true;
}

void TxonFormPanel::Undock() {
    if (!form_) return;
    QWidget* host = GetHostForm();
    if (dockManager_) dockManager_->RemoveControl(form_);
    // This leaves the form a hidden top-level window; showing it again is up to the caller.
    form_->setParent(nullptr);
    if (autoSize_) {
        // Computed before the resize changes width(). A panel 300 wide with a minimum of 20 takes
        // 280 from the host.
        const int narrowed = width() - minimumWidth();
        resize(minimumWidth(), height());
        if (host) host->resize(host->width() - narrowed, host->height());
    }
    form_ = nullptr;
    if (AfterHideForm) AfterHideForm(this);
}

void TxonFormPanel::resizeEvent(QResizeEvent* event) {
    // A docked form keeps the size InsertControl gave it, so nothing is fitted.
    if (dockManager_) {
        QFrame::resizeEvent(event);
        return;
    }
    // Not docked: fitted at once.
    QFrame::resizeEvent(event);
    FitForm();
}

void TxonFormPanel::paintEvent(QPaintEvent* event) {
    // The base paints first, so the grab bar lies on top of its background.
    TFormPanel::paintEvent(event);
    if (!dockManager_) return;
    QPainter painter(this);
    dockManager_->Paint(painter);
}

void TxonFormPanel::mousePressEvent(QMouseEvent* event) {
    if (dockManager_ && event->button() == Qt::LeftButton && dockManager_->LeftButtonDown(event->position().toPoint()))
        event->accept();
    TFormPanel::mousePressEvent(event);
}

}  // namespace kalmor
