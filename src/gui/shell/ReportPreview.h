#pragma once
// The preview window of the reports: the pages of a generated report, the
// buttons first, previous, next, last, zoom out, zoom in, print and
// "S&chliessen", and the page label "Seite x / y". With no pages every
// navigation, zoom and print button is disabled; first and previous only
// from page 2, next and last only before the last page. Zoom in doubles the
// zoom, zoom out halves it (fractions dropped). Print shows the print
// dialog, unless the setting "UseOnlyDefaultPrinter" prints on the default
// printer without one.
//
// The preview window of a report form is made on the form's first preview
// and freed with the form; its caption is the form's. While it is shown it
// holds the form's report object (AddRef); closing hides it and, 1 ms
// later, releases the report object, which frees report, form and window
// when nothing else holds it.
//
// InstallReportPreview makes it the preview of the report forms
// (reports/service/ReportManager.h): a report run without saving or printing shows here,
// modal; and the desktop's dialogs (forms/ReportPrompts.h) the prompts of
// report runs.
#include <memory>

#include <QDialog>

#include "reports/service/ReportService.h"

class QLabel;
class QTimer;
class QPushButton;
class QScrollArea;

namespace kalmor {

class TReportPageView;

class TfrmReportPreview : public QDialog {
public:
    explicit TfrmReportPreview(std::shared_ptr<TReportRun> run, QWidget* parent = nullptr);
    // The window of a report form, without pages until ShowRun.
    explicit TfrmReportPreview(TrepXonKern* form, QWidget* parent = nullptr);
    ~TfrmReportPreview() override;

    // Shows the pages of the run from the first.
    void ShowRun(std::shared_ptr<TReportRun> run);
    // The form's report object is freed otherwise: no release follows.
    void Forget();

    int GetCurrentPage() const { return page_; }  // from 1; 0 without pages
    int GetPageCount() const;
    int Zoom() const { return zoom_; }
    void GoToPage(int page);
    void ZoomIn();
    void ZoomOut();
    void Print();

    QPushButton* btnFirstPage = nullptr;
    QPushButton* btnPrevPage = nullptr;
    QPushButton* btnNextPage = nullptr;
    QPushButton* btnLastPage = nullptr;
    QPushButton* btnZoomOut = nullptr;
    QPushButton* btnZoomIn = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lblReport = nullptr;
    QLabel* lblPage = nullptr;
    QTimer* tmClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    void UpdateButtons();
    void ReleaseReport();

    TrepXonKern* form_ = nullptr;
    TReport* held_ = nullptr;  // the report object held while shown

    std::shared_ptr<TReportRun> run_;
    TReportPageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    int page_ = 0;
    int zoom_ = 100;
};

void InstallReportPreview();

}  // namespace kalmor
