/*
 * Passes a conversion's progress calls on to a modal progress form and, while the object lives,
 * has the conversion's message pump process the Qt events.
 */
#include "programs/start/ConvertProgressWindow.h"

#include <QCoreApplication>

#include "dbsetup/UpgradeManager.h"
#include "gui/forms/ProgressForm.h"

namespace kalmor {

TConvertProgressWindow::TConvertProgressWindow(QWidget* owner) : form_(TfrmBase::Create<TfrmProgress>(owner)) {
    form_->setWindowModality(Qt::ApplicationModal);
    SetUpgradeMessagePump([] { QCoreApplication::processEvents(); });
}

// The pump is cleared in the body, before the member form_ is destroyed, so no later conversion
// step runs events through it.
TConvertProgressWindow::~TConvertProgressWindow() { SetUpgradeMessagePump(nullptr); }

int64_t TConvertProgressWindow::GetMax() { return form_->GetMax(); }
void TConvertProgressWindow::SetMax(int64_t max) { form_->SetMax(max); }
int64_t TConvertProgressWindow::GetPosition() { return form_->GetPosition(); }
void TConvertProgressWindow::SetPosition(int64_t position) { form_->SetPosition(position); }
// A press on the cancel button is noticed only once the pump has let its event run.
bool TConvertProgressWindow::Cancelled() { return form_->Cancelled(); }
void TConvertProgressWindow::SetText(const std::string& text) { form_->SetText(text); }
void TConvertProgressWindow::SetCountText(const std::string& text) { form_->SetCountText(text); }
void TConvertProgressWindow::SetCaption(const std::string& caption) { form_->SetCaption(caption); }
void TConvertProgressWindow::StepBy(int64_t n) { form_->StepBy(n); }
void TConvertProgressWindow::Hide() { form_->HideProgress(); }

}  // namespace kalmor
