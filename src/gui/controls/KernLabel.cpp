/*
 * Shows a caption computed from the followed element. Display does the work: run by the binding's
 * callback, it derives caption, font and colours from the base values and stores them in caption_
 * and in the widget's own font and palette, which sizeHint and paintEvent read. Changes of the
 * base values go through Redisplay rather than straight to the widget. An event filter on the
 * parent feeds its palette changes into the base colour.
 */
#include "gui/controls/KernLabel.h"

#include <QEvent>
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
    // Qt gives -1 as the point size of a font set in pixels; 9 stands in then.
    baseFont_.Size = font().pointSize() > 0 ? font().pointSize() : 9;
    control_.Binding().OnDisplayed = [this](TKernFollower*) { Display(); };
    WatchParent();
}

TKernLabel::~TKernLabel() { control_.Binding().OnDisplayed = nullptr; }

// At design time the text is computed anew on each call, so it can be newer than caption_.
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

void TKernLabel::WatchParent() {
    if (QWidget* parent = parentWidget()) parent->installEventFilter(this);
}

// ParentAboutToChange arrives while parentWidget() is still the old parent, the only moment to
// take the filter off it; at ParentChange the new one is in place.
bool TKernLabel::event(QEvent* event) {
    if (event->type() == QEvent::ParentAboutToChange && parentWidget()) parentWidget()->removeEventFilter(this);
    if (event->type() == QEvent::ParentChange) WatchParent();
    return QWidget::event(event);
}

bool TKernLabel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::PaletteChange) ParentColorChanged();
    return QWidget::eventFilter(watched, event);
}

// Without a passed colour and without a parent the base colour stays as it was.
void TKernLabel::ParentColorChanged(std::optional<TColor> passed) {
    if (!ParentColor) return;
    if (passed) {
        baseColor_ = *passed;
    } else if (QWidget* parent = parentWidget()) {
        const QColor shown = parent->palette().color(parent->backgroundRole());
        baseColor_ = TColor::FromRGB(static_cast<std::uint8_t>(shown.red()), static_cast<std::uint8_t>(shown.green()),
                                     static_cast<std::uint8_t>(shown.blue()));
    }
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
    // Must come before the early return below: with clNone the copied palette keeps its former
    // Window colour, so the comparison can find nothing changed although the fill has to go.
    setAutoFillBackground(color != clNone);
    if (color != clNone) colours.setColor(QPalette::Window, ToQColor(color, colours));
    if (caption == caption_ && shownFont == this->font() && colours == palette()) return;
    caption_ = caption;
    setFont(shownFont);
    setPalette(colours);
    updateGeometry();
    update();
}

// Two pixels of room on each side: a caption 60 wide in a font 15 high asks for 64 by 19.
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
