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
// InstallReportPreview makes it the preview of the report service: a report
// run without saving or printing shows here, modal.
#include <memory>

#include <QDialog>

#include "reports/ReportService.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace kalmor {

class TReportPageView;

class TfrmReportPreview : public QDialog {
public:
    explicit TfrmReportPreview(std::shared_ptr<TReportRun> run, QWidget* parent = nullptr);
    ~TfrmReportPreview() override;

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

private:
    void UpdateButtons();

    std::shared_ptr<TReportRun> run_;
    TReportPageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    int page_ = 0;
    int zoom_ = 100;
};

void InstallReportPreview();

}  // namespace kalmor
