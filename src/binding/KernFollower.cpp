/*
 * Keeps one displayed element in step with its controller through a state machine. Change events
 * move a follower to an out-of-date state, which puts it in the display queue; Display then lets
 * the controller render and returns it to Current. An edit makes it Dirty, which marks the element
 * as held and enters the apply list, until Apply writes the value or Discard drops it. SetState is
 * the one place where list membership, the hold and the state change together, so state_ must not
 * be set elsewhere.
 */
#include "binding/KernFollower.h"

#include "base/Exception.h"
#include "binding/KernFollowerController.h"
#include "binding/KernRenderer.h"
#include "foundation/TranslationManager.h"
#include "kern/KernElement.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

using State = TKernFollowerState;

TKernFollower* TKernRendererData::GetSubFollower(int) {
    throw EKern(Format("%s: This class has no subfollowers", {ClassName()}));
}

// ---------------------------------------------------------------- life

TKernFollower::TKernFollower(const void* ownerObject, TKernFollowerController* controller)
    : TKernFollower(ownerObject, nullptr, controller) {}

TKernFollower::TKernFollower(const void* ownerObject, TKernFollower* parent, TKernFollowerController* controller)
    : TKernQueueable(ownerObject), parent_(parent), controller_(controller) {
    // A subscriber of its own, because the follower cancels its own subscriptions on every
    // resubscribe and would otherwise lose the notice that the element is destroyed.
    elementWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if (sentEvent == EventDestroying && element_ && originator == static_cast<TObject*>(element_))
            ElementFreed();
    });
    controllerWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if (sentEvent == EventDestroying && controller_ && originator == static_cast<TObject*>(controller_))
            ControllerFreed();
    });
    if (controller_)
        controller_->AddSmallSubscription(&controllerWatch_, KernEventSet({EventDestroying}), RequestResubscribe);
}

std::unique_ptr<TKernFollower> TKernFollower::CreateSubFollower(TKernFollower* parent, TKernElement* element,
                                                                TKernFollowerController* controller) {
    // The sub-follower takes over its parent's owner object, so the owner-wide apply and discard
    // walks reach it too.
    std::unique_ptr<TKernFollower> follower(new TKernFollower(parent->GetOwnerObject(), parent, controller));
    follower->element_ = element;
    follower->WatchElement();
    follower->MarkSubscriptionOutOfDate();
    return follower;
}

TKernFollower::~TKernFollower() {
    try {
        Release();
    } catch (...) {
        // A destructor stays silent.
    }
    // Freed in the body, while the follower it was made for still has all its members.
    rendererData_.reset();
}

void TKernFollower::WatchElement() {
    elementWatch_.CancelAllSubscriptions();
    if (element_) element_->AddEventSubscription(&elementWatch_, EventDestroying, RequestResubscribe);
}

void TKernFollower::ElementFreed() {
    element_ = nullptr;
    // What it held belonged to the freed element, which took its marks along.
    holding_ = false;
    // A new follower is not queued yet and an inactive one would raise. From Dirty, Release finds
    // holding_ cleared and does nothing, so only the apply list is left.
    if (state_ != State::New && state_ != State::Inactive) MarkSubscriptionOutOfDate();
}

void TKernFollower::ControllerFreed() {
    // The controller is being destroyed (and with it, maybe, the renderer it
    // held through): the mark is taken off the target directly.
    if (holding_) {
        holding_ = false;
        TKernDirectElement* target = TKernRenderer::EvaluateTarget(heldValue_, heldExpression_);
        // A mark set by another modifier is left alone.
        if (target && target->GetModifier() == this) target->EndModification();
    }
    // Runs after holding_ was cleared, so leaving the dirty state does not call the held renderer.
    if (state_ != State::Inactive) SetState(State::Inactive);
    controller_ = nullptr;
    controllerWatch_.CancelAllSubscriptions();
}

void TKernFollower::Hold() {
    if (!controller_) return;
    controller_->HoldsChangedValue(this);
    // Set only after the call returned: if it throws, nothing counts as held.
    holding_ = true;
    // Renderer, value, expression and representation are kept as they are now, so that Release
    // reaches the same target even after the element or the controller's settings have changed.
    heldRenderer_ = controller_->GetEffectiveRenderer();
    heldValue_ = Value();
    heldExpression_ = controller_->GetExpression();
    heldRepresentation_ = controller_->GetRepresentation();
}

void TKernFollower::Release() {
    if (!holding_) return;
    // Cleared before the call, so that a failing or nested Release is not repeated.
    holding_ = false;
    heldRenderer_->ReleaseChangedValue(heldValue_, heldRepresentation_, heldExpression_, this);
}

// -------------------------------------------------------------- states

void TKernFollower::SetState(State state) {
    // First the lists of the old state are left, then the state is set, then those of the new one
    // are entered. From Dirty to ValueOutOfDate this means release, leave the apply list, set the
    // state, join the display queue. Going from one out-of-date state to the other takes the entry
    // out and adds it again at the end.
    const State old = state_;
    if (old == State::ValueOutOfDate || old == State::SubscriptionsOutOfDate) {
        RemoveFromDisplayQueue();
    } else if (old == State::Dirty && state != State::Dirty) {
        // Leaving the dirty state frees the edited element for others.
        Release();
        RemoveFromApplyList();
    }
    state_ = state;
    if (state == State::ValueOutOfDate || state == State::SubscriptionsOutOfDate) AddToDisplayQueue();
    if (state == State::Dirty && old != State::Dirty) {
        Hold();
        AddToApplyList();
    }
    // The element watch stays in place, so an inactive follower still notices when its element is
    // destroyed.
    if (state == State::Inactive) {
        CancelAllSubscriptions();
        rendererData_.reset();
    }
}

void TKernFollower::MarkOutOfDate() {
    switch (state_) {
        case State::Current:
        case State::Dirty:
            // From Dirty this gives up the edited value, since SetState releases the element and
            // the next display reads it again.
            SetState(State::ValueOutOfDate);
            break;
        case State::ValueOutOfDate:
        case State::SubscriptionsOutOfDate:
        case State::Activating:
            break;
        default:
            throw EKernInternal("TKernFollower.MarkOutOfDate: Follower state error");
    }
}

void TKernFollower::MarkSubscriptionOutOfDate() {
    switch (state_) {
        case State::New:
        case State::Current:
        case State::Dirty:
        case State::ValueOutOfDate:
            // Cancelled at once and not at the next display, so no further events arrive while the
            // follower waits; the display subscribes anew.
            CancelAllSubscriptions();
            SetState(State::SubscriptionsOutOfDate);
            break;
        case State::SubscriptionsOutOfDate:
        case State::Activating:
            break;
        default:
            throw EKernInternal("TKernFollower.MarkSubscriptionOutOfDate: Follower state error");
    }
}

void TKernFollower::MarkDirty() {
    if (state_ == State::Dirty) return;
    // Only a follower that shows the present value can be edited; one that is out of date raises.
    if (state_ != State::Current) throw EKernInternal("TKernFollower.MarkDirty: Follower state error");
    SetState(State::Dirty);
}

void TKernFollower::Receive(TObject*, int32_t, int32_t requestedEvent) {
    switch (requestedEvent) {
        case RequestReevaluate:
            MarkOutOfDate();
            break;
        case RequestResubscribe:
            MarkSubscriptionOutOfDate();
            break;
        default:
            throw EKernInternal(Format("TKernFollower.Receive: Unknown RequestedEvent (%d)", {requestedEvent}));
    }
}

void TKernFollower::SetElement(TKernElement* element) {
    if (element == element_) return;
    element_ = element;
    WatchElement();
    // For a dirty follower this drops the edit. Release goes by heldValue_, as element_ already
    // points to the new element.
    if (state_ != State::Inactive) MarkSubscriptionOutOfDate();
}

void TKernFollower::SetActive(bool active) {
    if (active == Active()) return;
    if (active) {
        // Activation displays immediately instead of through the queue; the Activating state makes
        // the call below subscribe and makes change events ignored meanwhile.
        SetState(State::Activating);
        try {
            MakeUptodateAndSubscribe();
        } catch (...) {
            // The follower stays active and queued, so a later pass tries the display again.
            SetState(State::SubscriptionsOutOfDate);
            throw;
        }
        SetState(State::Current);
    } else if (state_ != State::Dirty) {
        // A dirty follower is not deactivated, which would lose its edited value.
        SetState(State::Inactive);
    }
}

// ----------------------------------------------------------- displaying

void TKernFollower::Display() {
    // Owners are displayed before their items: this one waits.
    for (TKernFollower* above = parent_; above; above = above->parent_) {
        if (above->state_ == State::ValueOutOfDate || above->state_ == State::SubscriptionsOutOfDate) {
            // Returning without a state change leaves this follower in the queue; the owner is now
            // last and is displayed first.
            PromoteInDisplayQueue(above);
            return;
        }
    }
    try {
        MakeUptodateAndSubscribe();
    } catch (Exception& e) {
        // Leaves the display queue despite the error, so the same failure does not come back on
        // every pass; the next change event queues it again.
        SetState(State::Current);
        e.SetMessage(controller_ ? Format("%s occured when displaying component %s",
                                          {e.Message(), controller_->GetNamePath()})
                                 : Format("%s occured when displaying follower", {e.Message()}));
        throw;
    } catch (const std::exception& e) {
        SetState(State::Current);
        // A foreign exception is replaced by one with the extended message, while the program's
        // own type above is rethrown as the same object.
        throw Exception(controller_ ? Format("%s occured when displaying component %s",
                                             {e.what(), controller_->GetNamePath()})
                                    : Format("%s occured when displaying follower", {e.what()}));
    }
    SetState(State::Current);
}

void TKernFollower::MakeUptodateAndSubscribe() {
    if (!controller_) throw EKernInternal("TKernFollower.MakeUptodateAndSubscribe: No Controller assigned");
    // A new follower has no subscriptions yet either.
    const bool subscribe =
        state_ == State::SubscriptionsOutOfDate || state_ == State::Activating || state_ == State::New;
    if (subscribe)
        controller_->AddSmallSubscription(this, KernEventSet({EventDestroying, EventValueChanged}), RequestResubscribe);
    // In the ValueOutOfDate state subscribe is false: the value is rendered again and the existing
    // subscriptions stay.
    controller_->MakeFollowerUptodate(this, subscribe);
}

TKernRendererData* TKernFollower::GetRendererData() {
    if (!Active()) throw EKern(Translate("Inactive Follower has no renderer data"));
    if (!controller_) throw EKernInternal("TKernFollower.GetRendererData: No Controller Assigned");
    const TKernRendererDataClass wanted = controller_->RendererDataClass();
    // The controller may have got a renderer with another data class since; the old data is then
    // thrown away with all it held.
    if (rendererData_ && rendererData_->ClassType() != wanted.Type) rendererData_.reset();
    if (!rendererData_) rendererData_ = wanted.Make(this);
    return rendererData_.get();
}

TKernElement* TKernFollower::Value() const { return element_ ? element_->GetValue() : nullptr; }

int TKernFollower::SubFollowerCount() { return GetRendererData()->GetSubFollowerCount(); }

TKernFollower* TKernFollower::SubFollowers(int index) { return GetRendererData()->GetSubFollower(index); }

int TKernFollower::CurrentIndex() { return GetRendererData()->GetCurrentIndex(); }

void TKernFollower::EnsureSubfollowersUptodate() {
    if (!IsCurrentOrDirty()) {
        SetActive(true);
        // SetActive does nothing for a follower that is already active but out of date, so that
        // one is displayed here, without waiting for a pass.
        if (!IsCurrentOrDirty()) {
            MakeUptodateAndSubscribe();
            SetState(State::Current);
        }
    }
    // Counted after the own update, which can change the sub-followers.
    const int count = SubFollowerCount();
    for (int i = 0; i < count; ++i) {
        TKernFollower* sub = SubFollowers(i);
        if (sub && sub->Active()) sub->EnsureSubfollowersUptodate();
    }
}

// Detects structures that lead back to themselves: with one controller on the levels A, B, A, the
// lowest follower finds A above it and returns true. The same value under a different controller
// does not count.
bool TKernFollower::HasSameElementAbove() const {
    if (!element_) return false;
    TKernElement* value = element_->GetValue();
    for (const TKernFollower* above = parent_; above; above = above->parent_)
        if (above->element_ && above->controller_ == controller_ && above->element_->GetValue() == value) return true;
    return false;
}

// ------------------------------------------------------------- editing

void TKernFollower::ControlValueChanged(bool isChanged) {
    if (isChanged) {
        if (state_ == State::Dirty) return;
        // Held before the state changes, so that if the hold throws, the follower is not yet dirty
        // or in the apply list.
        Hold();
        try {
            MarkDirty();
        } catch (...) {
            Release();
            throw;
        }
        if (controller_ && controller_->ApplyPolicy == TKernApplyPolicy::bapChange) Apply();
    } else if (state_ == State::Dirty && controller_ && controller_->CleanOnEqual) {
        // The control is back at the displayed value; without CleanOnEqual the follower stays
        // dirty all the same.
        Discard();
    }
}

void TKernFollower::Apply() {
    if (state_ != State::Dirty) return;
    // The hold is lifted before the write. As holding_ is then false, the Release in SetState has
    // nothing left to do.
    Release();
    try {
        MakeClean();
    } catch (...) {
        // Refused: the follower stays dirty and keeps holding the element.
        if (state_ == State::Dirty) Hold();
        throw;
    }
}

void TKernFollower::MakeClean() {
    if (!controller_) throw EKernInternal("TKernFollower.MakeClean: No Controller assigned");
    controller_->MakeClean(this);
    // The write may already have sent a change event that took the follower out of Dirty;
    // otherwise it is queued here to show the value as stored.
    if (state_ == State::Dirty) SetState(State::ValueOutOfDate);
}

void TKernFollower::Discard() {
    if (state_ == State::Dirty) MarkOutOfDate();
}

}  // namespace kalmor
