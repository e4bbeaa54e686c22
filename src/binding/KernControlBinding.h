#pragma once
// What every single-value control holds, whatever its widget: its
// controller (KernProperties, owned, assigned into), its one root follower
// (owner object: the control's form) and its KernHandle, whose value
// element the follower follows; the handle's destruction clears it.
// The controller's after-update notification calls OnDisplayed, the
// control's display step. Exited and Destroying are the apply policy's
// steps when the control is left and destroyed: bapExit applies on leaving;
// bapChange and bapExit apply on destruction, bapDemand discards (an error
// there cannot reach a caller: it is logged, the value discarded).
#include <functional>
#include <string>

#include "binding/KernFollower.h"
#include "binding/KernFollowerController.h"
#include "kern/KernSubscription.h"

namespace kalmor {

class TKernElementHandle;

class TKernControlBinding {
public:
    TKernControlBinding(const void* form, TKernFollowerController& controller);
    ~TKernControlBinding();
    TKernControlBinding(const TKernControlBinding&) = delete;
    TKernControlBinding& operator=(const TKernControlBinding&) = delete;

    TKernElementHandle* GetKernHandle() const { return handle_; }
    // Ignored when unchanged; the follower follows the handle's value
    // element (nothing without handle).
    void SetKernHandle(TKernElementHandle* handle);
    // Follows a plain element (no handle).
    void SetElement(TKernElement* element);
    TKernFollower& Follower() { return follower_; }
    // Whether the follower was displayed and has renderer data to read.
    bool Displayed() const;
    // What the last display answered: the renderer allows changes.
    bool MayModify();
    // A setting of the control changed: the follower displays again (not
    // before its first display).
    void Redisplay();

    std::function<void(TKernFollower* follower)> OnDisplayed;

    void Exited();
    void Destroying();

private:
    TKernFollowerController& controller_;
    TKernFollower follower_;
    TKernElementHandle* handle_ = nullptr;
    TKernPassthroughSubscriber handleWatch_;
};

// The controller and the binding in one, for the widgets.
template <class TController>
class TKernSingleControl {
public:
    TKernSingleControl(const void* form, const std::string& name) : controller_(form, name), binding_(form, controller_) {}
    TController& Controller() { return controller_; }
    TKernControlBinding& Binding() { return binding_; }
    TKernFollower& Follower() { return binding_.Follower(); }

private:
    TController controller_;
    TKernControlBinding binding_;
};

}  // namespace kalmor
