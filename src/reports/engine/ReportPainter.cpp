#include "reports/engine/ReportPainter.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStringList>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Exception.h"
#include "base/ProcessValue.h"

namespace kalmor {
namespace {

// The application of a process that has none; made once, kept for the
// process (Qt allows one per process). Without a display it runs on the
// offscreen platform, chosen on its command line: the environment is left
// as it is, for other threads may read it by then. Made under the lock, so
// that two threads printing their first report make one application.
struct GuiApplication {
    std::mutex lock;
    int argc = 1;
    char name[8] = "kalmor";
    char platformOption[10] = "-platform";
    char offscreen[10] = "offscreen";
    char* argv[4] = {name, nullptr, nullptr, nullptr};
    std::unique_ptr<QGuiApplication> app;
};
constinit ProcessValue<GuiApplication> guiApplication{"reports.GuiApplication", kKeptOnReset};
// The families the layouts name, found under the names of the installed
// fonts; set once for the process, whoever made the application.
constinit ProcessValue<bool> fontsSubstituted{"reports.FontsSubstituted", kKeptOnReset};

void SubstituteFonts() {
    bool& done = *fontsSubstituted;
    if (done) return;
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("OCR-B", "OCR B");
    done = true;
}

// The label's font at the device's scale.
QFont FontOf(const TLabelStyle& style, double fontScale) {
    QFont font(QString::fromStdString(style.Font));
    font.setPointSizeF(style.Size * fontScale);
    font.setBold(style.Bold);
    return font;
}

// The fonts of one page at the device's scale with their metrics, made once
// per family, size and weight: a page of a list prints hundreds of texts in
// two or three fonts.
class PageFonts {
public:
    struct Font {
        std::string Family;
        double Size = 0;
        bool Bold = false;
        QFont Value;
        QFontMetricsF Metrics;
        // Advances of the characters up to U+017F, measured when first met
        // (negative: not yet).
        std::array<qreal, 0x180> Advances;
        Font(const TLabelStyle& style, double fontScale, QPaintDevice* device)
            : Family(style.Font), Size(style.Size), Bold(style.Bold), Value(FontOf(style, fontScale)),
              Metrics(Value, device) {
            Advances.fill(-1);
        }
    };

    PageFonts(double fontScale, QPaintDevice* device) : fontScale_(fontScale), device_(device) {}

    Font& Of(const TLabelStyle& style) {
        if (last_ && Matches(*last_, style)) return *last_;
        for (const std::unique_ptr<Font>& font : fonts_)
            if (Matches(*font, style)) return *(last_ = font.get());
        fonts_.push_back(std::make_unique<Font>(style, fontScale_, device_));
        return *(last_ = fonts_.back().get());
    }

    // Whether the line is wider than width, as the metrics measure it. A line
    // of Latin letters is first summed from the advances of its characters:
    // one clearly narrower than width (kerning moves a line by far less than
    // the margin) needs no shaping of its own before it is drawn.
    static bool Wider(Font& font, const QString& line, qreal width) {
        qreal sum = 0;
        for (const QChar c : line) {
            const char16_t code = c.unicode();
            if (code < 0x20 || code >= font.Advances.size()) return font.Metrics.horizontalAdvance(line) > width;
            qreal& advance = font.Advances[code];
            if (advance < 0) advance = font.Metrics.horizontalAdvance(c);
            sum += advance;
        }
        if (sum <= width * 0.95) return false;
        return font.Metrics.horizontalAdvance(line) > width;
    }

private:
    static bool Matches(const Font& font, const TLabelStyle& style) {
        return font.Size == style.Size && font.Bold == style.Bold && font.Family == style.Font;
    }

    double fontScale_;
    QPaintDevice* device_;
    std::vector<std::unique_ptr<Font>> fonts_;
    Font* last_ = nullptr;
};

Qt::Alignment AlignmentOf(TLabelAlign align) {
    switch (align) {
        case TLabelAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
        case TLabelAlign::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
        default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QPageLayout PageLayoutOf(const TPageSetup& page) {
    return QPageLayout(QPageSize(QPageSize::A4),
                       page.Orientation == TPageOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

bool HasDisplay() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::platformName() != "offscreen" && QGuiApplication::platformName() != "minimal";
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && (std::string(platform) == "offscreen" || std::string(platform) == "minimal")) return false;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

void EnsureGuiApplication() {
    GuiApplication& holder = *guiApplication;
    std::lock_guard<std::mutex> lock(holder.lock);
    if (QCoreApplication::instance()) {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            throw Exception("Reports need a QGuiApplication; the process runs a QCoreApplication.");
        SubstituteFonts();
        return;
    }
    // The application takes the options it knows out of its arguments.
    holder.argc = 1;
    holder.argv[1] = holder.argv[2] = nullptr;
    if (!HasDisplay()) {
        holder.argv[holder.argc++] = holder.platformOption;
        holder.argv[holder.argc++] = holder.offscreen;
    }
    holder.app = std::make_unique<QGuiApplication>(holder.argc, holder.argv);
    SubstituteFonts();
}

void PaintPage(QPainter& painter, const TPagedReport& report, size_t page, double pixelsPerMm) {
    if (page >= report.Pages.size()) return;
    const double left = report.Page.Left + report.Page.OffsetX;
    // Points on the device at this scale: the device's own dots per inch
    // against the asked pixels per millimetre (a zoomed preview).
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    const double fontScale = pixelsPerMm * 25.4 / dpi;
    painter.save();
    PageFonts fonts(fontScale, painter.device());
    const PageFonts::Font* current = nullptr;
    for (const TPlacedBand& band : report.Pages[page].Bands) {
        const auto& fields = band.Record->Fields;
        for (size_t i = 0; i < fields.size() && i < band.Texts.size(); ++i) {
            const TLabelStyle& style = fields[i].Label->Style;
            // A wrapping label reaches as far down as its band has grown.
            const double height =
                style.WordWrap ? std::max(style.Height, band.Height - style.Y) : style.Height;
            const QRectF rect((left + style.X) * pixelsPerMm, (band.Top + style.Y) * pixelsPerMm,
                              style.Width * pixelsPerMm, height * pixelsPerMm);
            if (style.Rule) {
                QPen pen(Qt::black);
                pen.setWidthF(0.25 * pixelsPerMm);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                if (style.Frame) painter.drawRect(rect);
                else painter.drawLine(rect.topLeft(), rect.topRight());
                continue;
            }
            const std::string& text = band.Texts[i];
            if (text.empty()) continue;
            PageFonts::Font& font = fonts.Of(style);
            if (&font != current) {
                painter.setFont(font.Value);
                current = &font;
            }
            painter.setPen(Qt::black);
            // A text wider than its label ends in an ellipsis instead of
            // running into its neighbour. A text of several lines (an
            // address) prints line under line from the label's top, as far
            // as the label reaches.
            const QFontMetricsF& metrics = font.Metrics;
            const QStringList lines = QString::fromStdString(text).split('\n');
            QRectF line = rect;
            if (lines.size() > 1) line.setHeight(std::min(rect.height(), metrics.lineSpacing()));
            for (QString shown : lines) {
                if (line.bottom() > rect.bottom() + 0.5) break;
                shown.remove('\r');
                if (PageFonts::Wider(font, shown, rect.width()))
                    shown = metrics.elidedText(shown, Qt::ElideRight, rect.width());
                painter.drawText(line, static_cast<int>(AlignmentOf(style.Align)) | Qt::TextSingleLine, shown);
                line.translate(0, metrics.lineSpacing());
            }
        }
    }
    painter.restore();
}

void WritePdf(const TPagedReport& report, const std::string& path, const std::string& title) {
    EnsureGuiApplication();
    {
        QFile probe(QString::fromStdString(path));
        if (!probe.open(QIODevice::WriteOnly))
            throw Exception(Format("Die PDF-Datei %s kann nicht geschrieben werden.", {path}));
    }
    QPdfWriter writer(QString::fromStdString(path));
    writer.setTitle(QString::fromStdString(title));
    writer.setCreator("Kalmor");
    writer.setResolution(600);
    writer.setPageLayout(PageLayoutOf(report.Page));
    QPainter painter;
    if (!painter.begin(&writer)) throw Exception(Format("Die PDF-Datei %s kann nicht geschrieben werden.", {path}));
    const double pixelsPerMm = writer.resolution() / 25.4;
    for (size_t i = 0; i < report.Pages.size(); ++i) {
        if (i > 0) writer.newPage();
        PaintPage(painter, report, i, pixelsPerMm);
    }
    painter.end();
}

void PrintPages(const TPagedReport& report, QPrinter& printer, int from, int to) {
    EnsureGuiApplication();
    printer.setPageLayout(PageLayoutOf(report.Page));
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) throw Exception("Der Drucker kann nicht angesprochen werden.");
    const double pixelsPerMm = printer.resolution() / 25.4;
    const size_t first = from > 0 ? static_cast<size_t>(from - 1) : 0;
    const size_t last = to > 0 ? std::min(report.Pages.size(), static_cast<size_t>(to)) : report.Pages.size();
    for (size_t i = first; i < last; ++i) {
        if (i > first) printer.newPage();
        PaintPage(painter, report, i, pixelsPerMm);
    }
    painter.end();
}

}  // namespace kalmor
