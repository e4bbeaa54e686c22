#pragma once
// The object-aware label: shows the text of its controller's expression on
// the element it follows (a plain element, or the value of its KernHandle).
// It owns the follower and the string controller of binding/KernStringPack.h
// (binding/KernControlBinding.h); each display asks for one repaint (Qt
// joins the repaints asked for before it paints). At design time it shows
// the expression, or its own name without one (binding/KernCaptionController.h).
// The shown font and colour are the base ones as the controller adjusts
// them; painting goes through the canvas of gui/platform with the label's
// alignment. With ParentColor on, a colour change of the parent becomes
// the base colour (the colour passed, else the parent's background) and
// ParentColor stays on.
#include <QWidget>

#include <optional>
#include <string>

#include "binding/Color.h"
#include "binding/FontSpec.h"
#include "binding/KernControlBinding.h"
#include "binding/KernStringPack.h"

namespace kalmor {

class TKernLabel : public QWidget {
public:
    explicit TKernLabel(QWidget* parent = nullptr, const std::string& name = "lbl");
    ~TKernLabel() override;

    TKernStringFollowerController& Controller() { return control_.Controller(); }
    TKernStringFollowerController& KernProperties() { return control_.Controller(); }
    TKernControlBinding& Binding() { return control_.Binding(); }
    TKernFollower& Follower() { return control_.Follower(); }
    void SetElement(TKernElement* element) { control_.Binding().SetElement(element); }
    // The caption the last display showed.
    std::string Text();
    TKernAlignment Alignment = TKernAlignment::Left;
    bool Designing = false;
    void SetBaseFont(const TFontSpec& font);
    // clNone: the parent's background.
    void SetBaseColor(TColor color);
    TColor GetBaseColor() const { return baseColor_; }
    bool ParentColor = false;
    // The parent's colour changed (to passed, when given).
    void ParentColorChanged(std::optional<TColor> passed = std::nullopt);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Display();
    void WatchParent();

    std::string name_;
    TKernSingleControl<TKernStringFollowerController> control_;
    TFontSpec baseFont_;
    TColor baseColor_ = clNone;
    std::string caption_;
};

}  // namespace kalmor
