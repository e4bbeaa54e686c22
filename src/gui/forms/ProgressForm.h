#pragma once
// TfrmProgress: the progress of a long operation, not modal: a text, a
// right-aligned count line, a bar and "&Abbrechen". Its operations are the
// progress interface a long-running operation is handed (the database
// conversion's adapts it). Cancelling only sets the flag and shows "Bitte
// warten. Abbrechen pendent..."; the operation ends itself when it next
// asks Cancelled. StepBy adds to the position and shows the window.
// InstallReportWaiting makes it the reports' waiting window
// (TOfficeReports::ShowWaiting): modal, the text over a running bar.
#include <cstdint>
#include <string>

#include "gui/forms/BaseForms.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kalmor {

class TfrmProgress : public TfrmBase {
public:
    explicit TfrmProgress(QWidget* owner = nullptr);

    int64_t GetMax() const;
    void SetMax(int64_t max);
    int64_t GetPosition() const;
    void SetPosition(int64_t position);
    bool Cancelled() const { return cancelled_; }
    void SetText(const std::string& text);
    void SetCountText(const std::string& text);
    void SetCaption(const std::string& caption);
    void StepBy(int64_t n);
    void HideProgress() { hide(); }

    QLabel& Text() const { return *lblText_; }
    QLabel& Count() const { return *lblCount_; }
    QProgressBar& Bar() const { return *barProgress_; }
    QPushButton& CancelButton() const { return *btnCancel_; }
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* lblText_;
    QLabel* lblCount_;
    QProgressBar* barProgress_;
    QPushButton* btnCancel_;
    bool cancelled_ = false;
};

void InstallReportWaiting();

}  // namespace kalmor
