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
#include <cstdlib>
#include <memory>
#include <mutex>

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

QFont FontOf(const TLabelStyle& style) {
    QFont font(QString::fromStdString(style.Font));
    font.setPointSizeF(style.Size);
    font.setBold(style.Bold);
    return font;
}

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
    for (const TPlacedBand& band : report.Pages[page].Bands) {
        const auto& fields = band.Record->Fields;
        for (size_t i = 0; i < fields.size() && i < band.Texts.size(); ++i) {
            const TLabelStyle& style = fields[i].Label->Style;
            const QRectF rect((left + style.X) * pixelsPerMm, (band.Top + style.Y) * pixelsPerMm,
                              style.Width * pixelsPerMm, style.Height * pixelsPerMm);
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
            QFont font = FontOf(style);
            font.setPointSizeF(style.Size * fontScale);
            painter.setFont(font);
            painter.setPen(Qt::black);
            // A text wider than its label ends in an ellipsis instead of
            // running into its neighbour. A text of several lines (an
            // address) prints line under line from the label's top, as far
            // as the label reaches.
            const QFontMetricsF metrics(font, painter.device());
            const QStringList lines = QString::fromStdString(text).split('\n');
            QRectF line = rect;
            if (lines.size() > 1) line.setHeight(std::min(rect.height(), metrics.lineSpacing()));
            for (QString shown : lines) {
                if (line.bottom() > rect.bottom() + 0.5) break;
                shown.remove('\r');
                if (metrics.horizontalAdvance(shown) > rect.width())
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
