/*
 * Connects a caption controller to a Qt widget, choosing the property to read or write by the
 * widget's class. The constructor registers the object as the controller's track control; the
 * destructor and the widget's destroyed signal both take it out again. The controller is held by
 * reference and must outlive this object.
 */
#include "gui/controls/KernCaptionTarget.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

#include "gui/platform/QtText.h"

namespace kalmor {

TKernCaptionTarget::TKernCaptionTarget(TKernCaptionController& controller, QWidget* widget)
    : controller_(controller), widget_(widget) {
    // The connection has no receiver object that would end it, and its lambda captures this, so
    // the destructor has to disconnect it by the stored handle.
    if (widget)
        destroyed_ = QObject::connect(widget, &QObject::destroyed, [this] {
            if (controller_.GetTrackControl() == this) controller_.SetTrackControl(nullptr);
        });
    controller_.SetTrackControl(this);
}

TKernCaptionTarget::~TKernCaptionTarget() {
    QObject::disconnect(destroyed_);
    // Another target may have taken the controller over meanwhile; clearing without the test would
    // detach that one.
    if (controller_.GetTrackControl() == this) controller_.SetTrackControl(nullptr);
}

std::string TKernCaptionTarget::GetCaptionText() {
    if (!widget_) return {};
    if (auto* button = qobject_cast<QAbstractButton*>(widget_)) return FromQString(button->text());
    if (auto* label = qobject_cast<QLabel*>(widget_)) return FromQString(label->text());
    if (auto* group = qobject_cast<QGroupBox*>(widget_)) return FromQString(group->title());
    return FromQString(widget_->windowTitle());
}

void TKernCaptionTarget::SetCaptionText(const std::string& text) {
    if (!widget_) return;
    if (auto* button = qobject_cast<QAbstractButton*>(widget_)) button->setText(ToQString(text));
    else if (auto* label = qobject_cast<QLabel*>(widget_)) label->setText(ToQString(text));
    else if (auto* group = qobject_cast<QGroupBox*>(widget_)) group->setTitle(ToQString(text));
    else widget_->setWindowTitle(ToQString(text));
}

}  // namespace kalmor
