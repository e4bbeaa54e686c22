/*
 * Ties one follower to a control: the element or handle set here becomes the follower's element,
 * and the controller's update callback is passed on to OnDisplayed. Leaving or destroying the
 * control becomes Apply or Discard by the apply policy.
 */
#include "binding/KernControlBinding.h"

#include <exception>

#include "binding/KernHandles.h"
#include "foundation/xonLoggerU.h"

namespace kalmor {

TKernControlBinding::TKernControlBinding(const void* form, TKernFollowerController& controller)
    : controller_(controller), follower_(form, &controller) {
    // The callback belongs to the controller and can fire for other followers of it; only the root
    // follower is reported.
    controller_.AfterMakeUptodate = [this](TKernFollower* follower) {
        if (follower == &follower_ && OnDisplayed) OnDisplayed(follower);
    };
    handleWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if (sentEvent == EventDestroying && handle_ && originator == static_cast<TObject*>(handle_))
            SetKernHandle(nullptr);
    });
}

TKernControlBinding::~TKernControlBinding() {
    handleWatch_.CancelAllSubscriptions();
    // The controller is only referenced here and the callback captured this, so it must not stay
    // behind.
    controller_.AfterMakeUptodate = nullptr;
}

void TKernControlBinding::SetKernHandle(TKernElementHandle* handle) {
    if (handle == handle_) return;
    handle_ = handle;
    handleWatch_.CancelAllSubscriptions();
    if (handle_) handle_->GetPublisher()->AddEventSubscription(&handleWatch_, EventDestroying, RequestReevaluate);
    follower_.SetElement(handle_ ? handle_->GetValueElement() : nullptr);
}

void TKernControlBinding::SetElement(TKernElement* element) { follower_.SetElement(element); }

bool TKernControlBinding::Displayed() const {
    return follower_.Active() && follower_.GetState() != TKernFollowerState::New &&
           follower_.GetState() != TKernFollowerState::Activating;
}

bool TKernControlBinding::MayModify() { return Displayed() && follower_.GetRendererData()->MayModify; }

void TKernControlBinding::Redisplay() {
    // MarkOutOfDate raises for a new or inactive follower, so the test must come first.
    if (Displayed()) follower_.MarkOutOfDate();
}

void TKernControlBinding::Exited() {
    if (controller_.ApplyPolicy == TKernApplyPolicy::bapExit) follower_.Apply();
}

void TKernControlBinding::Destroying() {
    if (follower_.GetState() != TKernFollowerState::Dirty) return;
    if (controller_.ApplyPolicy == TKernApplyPolicy::bapDemand) {
        follower_.Discard();
        return;
    }
    try {
        follower_.Apply();
    } catch (const std::exception& error) {
        LogError("gui", std::string("a control's value was not written when it closed: ") + error.what());
        // A failed Apply leaves the follower dirty; discarding releases the element and takes the
        // follower off the apply list.
        follower_.Discard();
    }
}

}  // namespace kalmor
