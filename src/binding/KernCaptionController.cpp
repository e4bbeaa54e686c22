/*
 * Each time the binding reports a display, the caption is computed, written to the tracked control
 * if needed and stored. Storing it even without a target lets SetTrackControl hand it to a control
 * attached later.
 */
#include "binding/KernCaptionController.h"

namespace kalmor {

std::string KernCaptionText(bool designing, TKernStringFollowerController& controller, const std::string& name,
                            TKernFollower* follower) {
    // The follower is not touched at design time, so it may be null only then.
    if (designing) return controller.GetExpression().empty() ? name : controller.GetExpression();
    if (!follower->Active() || follower->GetState() == TKernFollowerState::New) return std::string();
    return controller.GetCurrentAsString(follower);
}

TKernCaptionController::TKernCaptionController(const void* form, const std::string& name)
    : name_(name), control_(form, name) {
    control_.Binding().OnDisplayed = [this](TKernFollower*) { Display(); };
}

// The handler captures this, and caption_ is destroyed before control_, so the binding must not
// call it during teardown.
TKernCaptionController::~TKernCaptionController() { control_.Binding().OnDisplayed = nullptr; }

void TKernCaptionController::Display() {
    WriteCaption(KernCaptionText(Designing, control_.Controller(), name_, &control_.Follower()));
}

void TKernCaptionController::WriteCaption(const std::string& caption) {
    // Reading the control's text also catches a change made to it from elsewhere.
    if (track_ && (caption_ != caption || track_->GetCaptionText() != caption)) track_->SetCaptionText(caption);
    caption_ = caption;
}

void TKernCaptionController::SetTrackControl(ICaptionTarget* target) {
    if (target == track_) return;
    track_ = target;
    if (track_) track_->SetCaptionText(caption_);
}

}  // namespace kalmor
