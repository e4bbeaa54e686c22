#include "gui/controls/KernLabel.h"

#include <QFontMetrics>
#include <QPainter>

#include "binding/KernCaptionController.h"
#include "gui/platform/QtPaint.h"
#include "gui/platform/QtText.h"

namespace kalmor {

TKernLabel::TKernLabel(QWidget* parent, const std::string& name)
    : QWidget(parent), name_(name), control_(parent ? static_cast<const void*>(parent) : this, name) {
    setObjectName(ToQString(name));
    baseFont_.Name = FromQString(font().family());
    baseFont_.Size = font().pointSize() > 0 ? font().pointSize() : 9;
    control_.Binding().OnDisplayed = [this](TKernFollower*) { Display(); };
}

TKernLabel::~TKernLabel() { control_.Binding().OnDisplayed = nullptr; }

std::string TKernLabel::Text() {
    if (Designing) return KernCaptionText(true, control_.Controller(), name_, &control_.Follower());
    return caption_;
}

void TKernLabel::SetBaseFont(const TFontSpec& font) {
    baseFont_ = font;
    control_.Binding().Redisplay();
}

void TKernLabel::SetBaseColor(TColor color) {
    baseColor_ = color;
    control_.Binding().Redisplay();
}

void TKernLabel::Display() {
    const std::string caption = KernCaptionText(Designing, control_.Controller(), name_, &control_.Follower());
    TFontSpec font;
    control_.Controller().SetFont(font, baseFont_, &control_.Follower());
    const QFont shownFont = ToQFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, FontColor(font, colours));
    TColor color;
    control_.Controller().SetColor(color, baseColor_, &control_.Follower());
    setAutoFillBackground(color != clNone);
    if (color != clNone) colours.setColor(QPalette::Window, ToQColor(color, colours));
    if (caption == caption_ && shownFont == this->font() && colours == palette()) return;
    caption_ = caption;
    setFont(shownFont);
    setPalette(colours);
    updateGeometry();
    update();
}

QSize TKernLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(ToQString(caption_)) + 4, metrics.height() + 4);
}

void TKernLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    TQtCanvas canvas(painter);
    canvas.DrawText(Text(), {0, 0, width(), height()}, {Alignment, false, true});
}

}  // namespace kalmor
