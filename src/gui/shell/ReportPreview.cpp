/*
 * Shows a paged report in a window with page, zoom and print buttons, and connects that window to
 * the report forms. InstallReportPreview sets a hook that makes a TPreviewWindow for a form; its
 * ShowModal hands a finished run to the dialog and blocks until the dialog ends. Page changes go
 * through GoToPage, which keeps page number, view, label and buttons in step. While shown for a
 * form, the dialog holds a reference on the form's report and gives it back from a timer after
 * closing, because that release can destroy the form and the preview with it.
 */
#include "gui/shell/ReportPreview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "business/common/SettingsByName.h"
#include "gui/forms/ReportPrompts.h"
#include "reports/ReportPainter.h"
#include "gui/platform/Guarded.h"

namespace kalmor {

// One page on white paper at the preview's zoom, painted as the PDF is.
class TReportPageView : public QWidget {
public:
    // Keeps only a pointer: the report must outlive the view or be replaced through SetReport,
    // which does not repaint, so Show has to follow.
    TReportPageView(const TPagedReport& report, QWidget* parent) : QWidget(parent), report_(&report) {}
    void SetReport(const TPagedReport& report) { report_ = &report; }

    // Pages count from 1, and 0 stands for no page. Zoom is a percentage: at 96 dpi and zoom 100 a
    // millimetre takes 96 / 25.4 = 3.78 pixels, so a page 210 mm wide becomes 793 pixels, the
    // fraction being cut off.
    void Show(int page, int zoom) {
        page_ = page;
        pixelsPerMm_ = logicalDpiX() / 25.4 * zoom / 100.0;
        setFixedSize(static_cast<int>(report_->Page.PageWidth() * pixelsPerMm_),
                     static_cast<int>(report_->Page.PageHeight() * pixelsPerMm_));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // Page 1 is index 0 of the report; with page 0 the sheet stays white.
        if (page_ >= 1) PaintPage(painter, *report_, static_cast<size_t>(page_ - 1), pixelsPerMm_);
    }

private:
    const TPagedReport* report_;
    int page_ = 0;
    double pixelsPerMm_ = 1;
};

TfrmReportPreview::TfrmReportPreview(std::shared_ptr<TReportRun> run, QWidget* parent)
    : QDialog(parent), run_(std::move(run)) {
    Build();
}

// Starts with an empty run because Build reads the run's title and pages at once; the real one
// arrives with ShowRun. The form's caption is set after Build, which would otherwise overwrite it.
TfrmReportPreview::TfrmReportPreview(TrepXonKern* form, QWidget* parent)
    : QDialog(parent), form_(form), run_(std::make_shared<TReportRun>()) {
    Build();
    setWindowTitle(QString::fromStdString(form->Caption()));
}

void TfrmReportPreview::Build() {
    setWindowTitle(QString::fromUtf8("Berichtanzeige"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lblReport = new QLabel(QString::fromStdString(run_->Title), this);
    top->addWidget(lblReport);
    top->addStretch();
    const auto button = [this, top](const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        // Buttons start disabled; the GoToPage call at the end of Build enables those that apply,
        // and close is made separately so that it works without pages.
        b->setEnabled(false);
        top->addWidget(b);
        return b;
    };
    btnFirstPage = button("|<");
    btnPrevPage = button("<");
    lblPage = new QLabel(this);
    top->addWidget(lblPage);
    btnNextPage = button(">");
    btnLastPage = button(">|");
    btnZoomOut = button("-");
    btnZoomIn = button("+");
    btnPrint = button("Drucken");
    layout->addLayout(top);
    scroll_ = new QScrollArea(this);
    view_ = new TReportPageView(run_->Pages, scroll_);
    scroll_->setWidget(view_);
    scroll_->setBackgroundRole(QPalette::Dark);
    layout->addWidget(scroll_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnClose = new QPushButton(QString::fromUtf8("S&chliessen"), this);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    connect(btnFirstPage, &QPushButton::clicked, this, [this] { GoToPage(1); });
    connect(btnPrevPage, &QPushButton::clicked, this, [this] { GoToPage(page_ - 1); });
    connect(btnNextPage, &QPushButton::clicked, this, [this] { GoToPage(page_ + 1); });
    connect(btnLastPage, &QPushButton::clicked, this, [this] { GoToPage(GetPageCount()); });
    connect(btnZoomIn, &QPushButton::clicked, this, [this] { ZoomIn(); });
    connect(btnZoomOut, &QPushButton::clicked, this, [this] { ZoomOut(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { Print(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    tmClose = new QTimer(this);
    // A single shot after one millisecond is enough: the point is only that the release runs from
    // the event loop, after closeEvent has returned.
    tmClose->setInterval(1);
    tmClose->setSingleShot(true);
    connect(tmClose, &QTimer::timeout, this, [this] { Guarded([this] { ReleaseReport(); }); });
    resize(900, 1000);
    GoToPage(1);
}

TfrmReportPreview::~TfrmReportPreview() = default;

void TfrmReportPreview::ShowRun(std::shared_ptr<TReportRun> run) {
    // This may free the previous run, whose pages the view still points to, so SetReport must
    // follow before anything can paint.
    run_ = std::move(run);
    view_->SetReport(run_->Pages);
    lblReport->setText(QString::fromStdString(run_->Title));
    GoToPage(1);
}

void TfrmReportPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can receive several show events; testing held_ takes one reference for them all,
    // matching the single Release in ReleaseReport.
    if (form_ && form_->Report && !held_) {
        held_ = form_->Report;
        held_->AddRef();
    }
}

void TfrmReportPreview::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    if (held_) tmClose->start();
}

void TfrmReportPreview::ReleaseReport() {
    tmClose->stop();
    // The member is cleared before the release and no member is touched after it, since Release
    // can destroy the form, whose preview window then calls Forget on this dialog.
    TReport* held = held_;
    held_ = nullptr;
    if (held) held->Release();  // may free the form, and with it this window (later)
}

// Cuts the ties to a form that is going away: with both pointers null and the timer stopped, a
// later show or close no longer reaches the form or its report.
void TfrmReportPreview::Forget() {
    tmClose->stop();
    held_ = nullptr;
    form_ = nullptr;
}

int TfrmReportPreview::GetPageCount() const { return static_cast<int>(run_->Pages.Pages.size()); }

void TfrmReportPreview::GoToPage(int page) {
    const int count = GetPageCount();
    // Callers pass page_ - 1 or page_ + 1 unchecked; with 3 pages, 0 becomes 1 and 4 becomes 3.
    // The empty report is handled apart because std::clamp needs a lower bound not above the upper
    // one.
    page_ = count == 0 ? 0 : std::clamp(page, 1, count);
    view_->Show(page_, zoom_);
    lblPage->setText(QString::fromUtf8("Seite %1 / %2").arg(page_).arg(count));
    UpdateButtons();
}

void TfrmReportPreview::ZoomIn() {
    zoom_ *= 2;
    view_->Show(page_, zoom_);
}

void TfrmReportPreview::ZoomOut() {
    zoom_ /= 2;
    // Integer halving runs 25, 12, 6, 3, 1 and would then reach 0, which doubling in ZoomIn could
    // never leave. Halving also loses fractions: 25 out and in again gives 24.
    if (zoom_ < 1) zoom_ = 1;
    view_->Show(page_, zoom_);
}

// Reads page_, so it must run after page_ is set. On page 1 of 3 only the forward buttons work;
// with a single page all four page buttons are off.
void TfrmReportPreview::UpdateButtons() {
    const int count = GetPageCount();
    const bool pages = count >= 1;
    btnPrint->setEnabled(pages);
    btnZoomIn->setEnabled(pages);
    btnZoomOut->setEnabled(pages);
    btnFirstPage->setEnabled(pages && page_ >= 2);
    btnPrevPage->setEnabled(pages && page_ >= 2);
    btnNextPage->setEnabled(pages && page_ < count);
    btnLastPage->setEnabled(pages && page_ < count);
}

void TfrmReportPreview::Print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(run_->Title));
    // With this setting the whole report goes to the default printer without a dialog.
    if (GetBoolProperty("UseOnlyDefaultPrinter")) {
        printer.setPrinterName(QPrinterInfo::defaultPrinter().printerName());
        PrintPages(run_->Pages, printer);
        return;
    }
    // Set before the dialog is made, so that it opens with the report's orientation and the user
    // can still change it.
    printer.setPageOrientation(run_->Pages.Page.Orientation == TPageOrientation::Landscape ? QPageLayout::Landscape
                                                                                           : QPageLayout::Portrait);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, GetPageCount());
    if (dialog.exec() != QDialog::Accepted) return;
    // fromPage and toPage count from 1, as the limits set above do.
    if (printer.printRange() == QPrinter::PageRange) PrintPages(run_->Pages, printer, printer.fromPage(), printer.toPage());
    else PrintPages(run_->Pages, printer);
}

namespace {

// The window of a report form, owned by the form: freed later, so that a
// release from the window's own timer does not free it under its feet.
class TPreviewWindow : public IReportPreviewWindow {
public:
    TPreviewWindow(TrepXonKern& form, QWidget* parent) : dialog_(new TfrmReportPreview(&form, parent)) {}
    ~TPreviewWindow() override {
        // The QPointer turns null when the dialog was already deleted, for example by its parent
        // widget.
        if (!dialog_) return;
        // Forget comes first so that nothing triggered by hiding can reach the form, which is
        // being destroyed.
        dialog_->Forget();
        dialog_->hide();
        dialog_->deleteLater();
    }
    void ShowModal(std::shared_ptr<TReportRun> run) override {
        // The run is set before exec, so the first paint already has its pages; the show event
        // inside exec then takes the report reference.
        dialog_->ShowRun(std::move(run));
        dialog_->exec();
    }

private:
    QPointer<TfrmReportPreview> dialog_;
};

}  // namespace

void InstallReportPreview() {
    SetDialogPrompts(std::make_shared<TDialogPrompts>());
    SetPreviewHook([](TrepXonKern& form, TOwnerWindow owner) -> std::unique_ptr<IReportPreviewWindow> {
        // QWidget::find knows only this process's own widgets; for another handle it answers
        // nullptr and the preview opens without a parent.
        QWidget* parent = owner ? QWidget::find(static_cast<WId>(owner)) : QApplication::activeWindow();
        return std::make_unique<TPreviewWindow>(form, parent);
    });
}

}  // namespace kalmor
