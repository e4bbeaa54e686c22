/*
 * Shows the progress of a long operation in a small fixed window and lends the same window to
 * reports as their waiting display. The operation sets the maximum, position and texts and polls
 * Cancelled; the cancel button merely raises that flag. InstallReportWaiting registers a factory
 * whose TReportWaitingWindow owns one such window for as long as the report code holds the object.
 */
#include "gui/forms/ProgressForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <memory>

#include "foundation/TranslationManager.h"
#include "gui/platform/QtText.h"
#include "reports/service/ReportManager.h"

namespace kalmor {
namespace {

// The bar counts in int, so 64-bit values are clamped: 3000000000 becomes 2147483647 and -5
// becomes 0.
int ToBar(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, 0, std::numeric_limits<int>::max()));
}

// The progress window while a report's step runs: no count, a bar that
// runs, the other windows closed to input.
class TReportWaitingWindow : public IReportWaiting {
public:
    explicit TReportWaitingWindow(const std::string& text) : form_(TfrmBase::Create<TfrmProgress>(nullptr)) {
        form_->SetText(text);
        // Minimum and maximum both 0 switch a QProgressBar to its busy display without a
        // percentage.
        form_->Bar().setRange(0, 0);
        form_->setWindowModality(Qt::ApplicationModal);
        form_->show();
    }
    bool Cancelled() override { return form_->Cancelled(); }

private:
    std::unique_ptr<TfrmProgress> form_;
};

}  // namespace

TfrmProgress::TfrmProgress(QWidget* owner)
    : TfrmBase(owner),
      lblText_(new QLabel(ToQString(Translate("Leistungen werden summiert...")))),
      lblCount_(new QLabel),
      barProgress_(new QProgressBar),
      btnCancel_(new QPushButton(ToQString(Translate("&Abbrechen")))) {
    setObjectName("frmProgress");
    setWindowTitle(ToQString(Translate("Arbeitet...")));
    // CustomizeWindowHint with only the title hint leaves out the close button, so the cancel
    // button is the way to stop.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    lblText_->setObjectName("lblText");
    lblText_->setWordWrap(true);
    lblCount_->setObjectName("lblCount");
    lblCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    barProgress_->setObjectName("barProgress");
    barProgress_->setRange(0, 100);
    barProgress_->setValue(0);
    barProgress_->setTextVisible(false);
    btnCancel_->setObjectName("btnCancel");
    connect(btnCancel_, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    auto* texts = new QHBoxLayout;
    texts->addWidget(lblText_, 1);
    texts->addWidget(lblCount_);
    layout->addLayout(texts);
    layout->addWidget(barProgress_);
    layout->addLayout(buttons);
    setFixedSize(334, 96);
}

int64_t TfrmProgress::GetMax() const { return barProgress_->maximum(); }
void TfrmProgress::SetMax(int64_t max) { barProgress_->setMaximum(ToBar(max)); }
int64_t TfrmProgress::GetPosition() const { return barProgress_->value(); }
// Qt ignores a value outside the bar's range, so the maximum has to be set before a position
// beyond the old one.
void TfrmProgress::SetPosition(int64_t position) { barProgress_->setValue(ToBar(position)); }

// Clears the count as well, since it belonged to the previous text; call SetCountText after
// SetText, not before.
void TfrmProgress::SetText(const std::string& text) {
    lblText_->setText(ToQString(text));
    lblCount_->clear();
}

void TfrmProgress::SetCountText(const std::string& text) { lblCount_->setText(ToQString(text)); }
void TfrmProgress::SetCaption(const std::string& caption) { setWindowTitle(ToQString(caption)); }

void TfrmProgress::StepBy(int64_t n) {
    SetPosition(GetPosition() + n);
    show();
}

void TfrmProgress::btnCancelClick() {
    cancelled_ = true;
    lblText_->setText(ToQString(Translate("Bitte warten. Abbrechen pendent...")));
}

// Centres over the owner's window, else over the active window, else on the primary screen. For
// the 334 by 96 window rect().center() is (166, 47), which is taken off the target's centre to get
// the top left corner.
void TfrmProgress::showEvent(QShowEvent* event) {
    QWidget* over = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (over && over != this) {
        move(over->frameGeometry().center() - rect().center());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    TfrmBase::showEvent(event);
}

void InstallReportWaiting() {
    // Starts from the registered set and replaces one entry, so the other report hooks survive.
    TOfficeReports office = OfficeReports();
    office.ShowWaiting = [](const std::string& text) -> std::unique_ptr<IReportWaiting> {
        return std::make_unique<TReportWaitingWindow>(text);
    };
    SetOfficeReports(std::move(office));
}

}  // namespace kalmor
