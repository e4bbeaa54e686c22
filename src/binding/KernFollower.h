#pragma once
// Followers: how an object-aware control follows an element of the object
// space. A follower (owned by the control) holds the element the control
// shows, subscribes to what its display depends on, waits in the display
// queue (binding/KernDisplayQueue.h) while its display is out of date and in
// the apply list while the control holds an edited value. What it shows is
// computed by the renderer (binding/KernRenderer.h) that its controller
// (binding/KernFollowerController.h, the control's settings) names, into a
// renderer data object of the class the renderer names; the control paints
// from it.
//
// States: 0 new, 1 current, 2 dirty (apply list; the edited element is held
// as being modified by the follower), 3 value out of date and 4
// subscriptions out of date (display queue), 5 inactive (no subscriptions,
// no renderer data), 7 activating. A change of what it follows marks it 3
// (requested event 8) or 4 (requested event 10); a dirty follower that is
// marked 3 releases the element it held, so another control may edit it.
// Displaying makes it current; an error of the display is rewritten to name
// the component and reported by the queue; the follower is left current.
//
// A follower never outlives what it points to: when its element or its
// controller is freed it forgets it (an element freed: subscriptions out of
// date, shown empty; the controller freed: a held value released, inactive);
// a follower destroyed while dirty releases what it held.
#include <cstdint>
#include <memory>
#include <string>

#include "binding/KernDisplayQueue.h"
#include "kern/KernSubscription.h"

namespace kalmor {

class TKernElement;
class TKernFollower;
class TKernFollowerController;
class TKernRenderer;

enum class TKernFollowerState : uint8_t {
    New = 0,
    Current = 1,
    Dirty = 2,
    ValueOutOfDate = 3,
    SubscriptionsOutOfDate = 4,
    Inactive = 5,
    // Not a state of followers: the placeable queue (binding/xonKernCtrl.h)
    // is not displayable in it (switched off, without subscriptions).
    NotDisplayable = 6,
    Activating = 7,
};

// What a renderer computed for one follower; list renderer data hold the
// sub-followers of their items.
class TKernRendererData : public TObject {
    KERN_CLASS(TKernRendererData, TObject)
public:
    explicit TKernRendererData(TKernFollower* follower) : follower_(follower) {}
    TKernFollower* GetFollower() const { return follower_; }

    bool MayModify = false;

    virtual int GetSubFollowerCount() { return 0; }
    // Raises "%s: This class has no subfollowers" here.
    virtual TKernFollower* GetSubFollower(int index);
    virtual int GetCurrentIndex() { return -1; }

private:
    TKernFollower* follower_;
};

// The class of renderer data a renderer names, with its constructor.
struct TKernRendererDataClass {
    TClass Type;
    std::unique_ptr<TKernRendererData> (*Make)(TKernFollower* follower);

    template <class T>
    static TKernRendererDataClass Of() {
        return {T::StaticClass(),
                [](TKernFollower* follower) -> std::unique_ptr<TKernRendererData> {
                    return std::make_unique<T>(follower);
                }};
    }
};

class TKernFollower : public TKernQueueable {
    KERN_CLASS(TKernFollower, TKernQueueable)
public:
    // A root follower: state new, index -1.
    TKernFollower(const void* ownerObject, TKernFollowerController* controller);
    // A sub-follower (owned by the parent's renderer data): the parent's
    // owner object, queued for display at once.
    static std::unique_ptr<TKernFollower> CreateSubFollower(TKernFollower* parent, TKernElement* element,
                                                            TKernFollowerController* controller);
    ~TKernFollower() override;

    void Receive(TObject* originator, int32_t originalEvent, int32_t requestedEvent) override;
    void Display() override;
    void Apply() override;
    void Discard() override;
    virtual void MakeUptodateAndSubscribe();
    virtual void MakeClean();

    TKernElement* GetElement() const { return element_; }
    // A different element marks the subscriptions out of date.
    void SetElement(TKernElement* element);
    TKernFollowerController* GetController() const { return controller_; }
    TKernFollower* GetParentFollower() const { return parent_; }
    TKernFollowerState GetState() const { return state_; }
    int GetIndex() const { return index_; }
    void SetIndex(int index) { index_ = index; }
    bool Selected = false;
    // What the control attaches (a tree node, a sheet); not owned.
    void* ControlData = nullptr;

    // Raises "Inactive Follower has no renderer data" when inactive.
    TKernRendererData* GetRendererData();
    // The element's value; nullptr when there is none.
    TKernElement* Value() const;
    bool Active() const { return state_ != TKernFollowerState::Inactive; }
    void SetActive(bool active);
    int SubFollowerCount();
    TKernFollower* SubFollowers(int index);
    int CurrentIndex();
    // Makes this follower and its active sub-followers current, recursively.
    void EnsureSubfollowersUptodate();
    bool HasSameElementAbove() const;
    // The control's value changed: isChanged tells whether it differs from
    // what was displayed.
    void ControlValueChanged(bool isChanged);
    void MarkOutOfDate();
    void MarkSubscriptionOutOfDate();
    void MarkDirty();
    bool IsCurrentOrDirty() const {
        return state_ == TKernFollowerState::Current || state_ == TKernFollowerState::Dirty;
    }

private:
    TKernFollower(const void* ownerObject, TKernFollower* parent, TKernFollowerController* controller);
    void SetState(TKernFollowerState state);
    void WatchElement();
    void ElementFreed();
    void ControllerFreed();
    // Marks the edited element as held by this follower, and releases it.
    void Hold();
    void Release();

    TKernFollowerState state_ = TKernFollowerState::New;
    int index_ = -1;
    TKernFollower* parent_ = nullptr;
    TKernElement* element_ = nullptr;
    std::unique_ptr<TKernRendererData> rendererData_;
    TKernFollowerController* controller_;
    // What the follower holds as being modified, as it was held: released
    // the same way even when the controller's settings changed since.
    bool holding_ = false;
    TKernRenderer* heldRenderer_ = nullptr;
    TKernElement* heldValue_ = nullptr;
    std::string heldExpression_;
    int32_t heldRepresentation_ = 1;
    // Learn of the release of the element and of the controller; their
    // subscriptions outlive the follower's own, which are cancelled often.
    TKernPassthroughSubscriber elementWatch_;
    TKernPassthroughSubscriber controllerWatch_;
};

}  // namespace kalmor
