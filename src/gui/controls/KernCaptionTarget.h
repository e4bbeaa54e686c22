#pragma once
// The caption of a widget as the caption controller writes it
// (binding/KernCaptionController.h): a window's title, a button's or a
// label's text. A caption controller bound to a widget this way forgets it
// when the widget is destroyed first.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <string>

#include "binding/KernCaptionController.h"

namespace kalmor {

class TKernCaptionTarget : public ICaptionTarget {
public:
    // Tracks widget for controller from now on.
    TKernCaptionTarget(TKernCaptionController& controller, QWidget* widget);
    ~TKernCaptionTarget() override;
    TKernCaptionTarget(const TKernCaptionTarget&) = delete;
    TKernCaptionTarget& operator=(const TKernCaptionTarget&) = delete;

    std::string GetCaptionText() override;
    void SetCaptionText(const std::string& text) override;
    QWidget* Widget() const { return widget_; }

private:
    TKernCaptionController& controller_;
    QPointer<QWidget> widget_;
    QMetaObject::Connection destroyed_;
};

}  // namespace kalmor
