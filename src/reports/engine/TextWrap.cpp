/*
 * Breaks a label's text into the lines that fit its width and works out the height they take. The
 * constructor sets up a one-pixel image that serves only for its resolution; fonts, metrics and
 * layouts are made against it, so measuring happens in dots and the height alone goes back to
 * millimetres. Fonts are made on first use and kept for later calls of Wrap.
 */
#include "reports/engine/TextWrap.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

#include "reports/engine/ReportPainter.h"

namespace kalmor {
namespace {

// The resolution of the PDF (ReportPainter.cpp's WritePdf): the lines break
// where the printed page would.
constexpr double kDotsPerInch = 600;
constexpr double kDotsPerMm = kDotsPerInch / 25.4;

}  // namespace

TTextWrapper::TTextWrapper() {
    EnsureGuiApplication();
    device_ = std::make_unique<QImage>(1, 1, QImage::Format_Mono);
    // 600 / 25.4 * 1000 is about 23622.05, which rounds to 23622 dots per metre.
    const int dotsPerMeter = static_cast<int>(kDotsPerMm * 1000 + 0.5);
    device_->setDotsPerMeterX(dotsPerMeter);
    device_->setDotsPerMeterY(dotsPerMeter);
}

// Defined here because the header only forward declares QImage and QFont, and the unique pointers
// need the complete types to delete them.
TTextWrapper::~TTextWrapper() = default;

const QFont& TTextWrapper::FontOf(const TLabelStyle& style) {
    std::unique_ptr<QFont>& font = fonts_[{style.Font, style.Size, style.Bold}];
    if (!font) {
        // The painter's font at the scale of a device of this resolution.
        QFont made(QString::fromStdString(style.Font));
        made.setPointSizeF(style.Size);
        made.setBold(style.Bold);
        font = std::make_unique<QFont>(made, device_.get());
    }
    return *font;
}

TWrappedText TTextWrapper::Wrap(const TLabelStyle& style, const std::string& text) {
    const QFont& font = FontOf(style);
    const QFontMetricsF metrics(font, device_.get());
    const qreal width = std::max(1.0, style.Width * kDotsPerMm);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (QString paragraph : QString::fromStdString(text).split('\n')) {
        paragraph.remove('\r');
        // A blank paragraph still counts as one line, so an empty text takes one line too.
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font, device_.get());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The range of a wrapped line can include the blanks at the break; they are cut off
            // below.
            QString shown = paragraph.mid(line.textStart(), line.textLength());
            while (!shown.isEmpty() && shown.back().isSpace()) shown.chop(1);
            lines << shown;
        }
        layout.endLayout();
    }
    TWrappedText wrapped;
    wrapped.Text = lines.join('\n').toStdString();
    wrapped.Height = std::max(style.Height, static_cast<double>(lines.size()) * metrics.lineSpacing() / kDotsPerMm);
    return wrapped;
}

}  // namespace kalmor
