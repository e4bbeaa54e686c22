#pragma once
// Handles: the non-visual components of forms and data modules that make one
// element of the object space available to controls, code and other
// handles. A handle's value element (ValueElement) is one indirect element
// for the handle's whole life: controls and handles hold it by reference and
// subscribe to it; what it holds changes, and its subscribers are told.
//
// - TKernSystemHandle: the object space itself. Activating it builds the
//   run-time model of its TKernModel, opens the database through the
//   model's persistence mapper (when Persistent) and creates the system,
//   which the value element owns while the handle is active. One system
//   handle of the process is the default handle (the first one made, or
//   the one set IsDefault); the default system (TKernSystem::DefaultSystem)
//   follows it when it is activated. A destroyed default handle passes the
//   role to the first remaining system handle.
// - TKernRootedHandle: a handle whose value is computed on a root: another
//   handle's value element (KernHandle) or a plain element (Root), never
//   both. Disabled, its rooted element has no root, so its value is nil.
// - TKernExpressionHandle: the result of an expression on the root.
//   List handles (binding/KernListHandles.h) are rooted handles too.
// - TKernRootedElement and its kinds: the elements that do the evaluation.
//   They are derived elements: an event only marks them out of date
//   (requested event 8: value, 10: subscriptions), and the value is
//   computed again when it is next read. They refuse circular rooting.
// - TKernPlaceableSubscriber: lets a form react to changes of what a
//   handle holds (OnSubscribeToElement, OnReceive).
//
// Components: a handle has a Name (used in messages), a loading state (the
// form is being read: BeginLoading right after construction, Loaded at the
// end; settings made in between take effect at Loaded) and a design-time
// flag. Components that handles refer to (handles, filters, comparers) are
// watched: when one is destroyed, the reference is cleared
// (ComponentRemoved). The model component has no publisher: its owner calls
// ComponentRemoved(model) before freeing it.
//
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "kern/KernElement.h"
#include "kern/KernSubscription.h"

namespace kalmor {

class TKernModel;
class TKernSystem;
class TKernSystemTypeInfo;

// The rooted element: an indirect element whose value its derivation
// computes in the context of Root (not owned). Receive is where the events
// of what it subscribed to arrive (through its pass-through subscriber).
class TKernRootedElement : public TKernIndirectElement {
    KERN_CLASS(TKernRootedElement, TKernIndirectElement)
public:
    TKernRootedElement();
    // Releases the publisher (subscribers are told) before anything else.
    ~TKernRootedElement() override;

    TKernElement* GetRoot() const { return root_; }
    // Nothing when unchanged; raises "TKernRootedElement.SetRoot. Circular
    // reference" when the new root is rooted (directly or down its chain) on
    // this element; else marks the subscriptions out of date.
    virtual void SetRoot(TKernElement* root);
    // Whether the element's chain of roots contains element.
    bool DependsOn(TKernElement* element) const;

    // Original event 0 from the root: the root is gone (nil); event 0 from
    // elsewhere is passed on to the subscribers. Requested event 8 marks the
    // value out of date, 10 the subscriptions (cancelled now); other
    // requests raise "%s.Receive: Unknown message received (%d)". With the
    // track flag off, requests are ignored until RefreshValue.
    virtual void Receive(TObject* originator, int32_t originalEvent, int32_t requestedEvent);
    // Rooted elements are always derived: false raises.
    void SetDerived(bool value) override;
    // Raises EKernFeatureNotImplementedYet.
    void DoMakeDbCurrent(bool invalidated) override;

protected:
    TKernPassthroughSubscriber& Subscriber() { return subscriber_; }
    // The root brought up to date; nullptr without root.
    TKernElement* RootValueHolder();
    // The value of the root, brought up to date (nullptr without root).
    TKernElement* RootValue();

private:
    TKernElement* root_ = nullptr;
    TKernPassthroughSubscriber subscriber_;
};

// The result of Expression on the root (nil without root).
class TKernExpressionElement : public TKernRootedElement {
    KERN_CLASS(TKernExpressionElement, TKernRootedElement)
public:
    const std::string& GetExpression() const { return expression_; }
    // When different: stores it and marks the subscriptions out of date.
    virtual void SetExpression(const std::string& expression);
    void DoDerive(bool resubscribe) override;

private:
    std::string expression_;
};

// The result of Expression on the root as a list: a list stays itself, a
// single object becomes a one-element list; nil without result or root.
class TKernExpressionAsListElement : public TKernExpressionElement {
    KERN_CLASS(TKernExpressionAsListElement, TKernExpressionElement)
public:
    void DoDerive(bool resubscribe) override;
};

// The base of all handles: the value element (owned), the component state.
class TKernElementHandle : public TKernSubscribableComponent {
    KERN_CLASS(TKernElementHandle, TKernSubscribableComponent)
public:
    // Tells the watchers (handles rooted on it) while it is whole, then
    // frees the value element.
    ~TKernElementHandle() override;
    TKernElementHandle(const TKernElementHandle&) = delete;
    TKernElementHandle& operator=(const TKernElementHandle&) = delete;

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    // The name for messages: the Name, else the class name.
    std::string ComponentName() const;

    // The form reading the handle: call right after construction; Loaded
    // at the end applies what was set in between.
    virtual void BeginLoading();
    virtual void Loaded();
    bool IsLoading() const { return loading_; }
    void SetDesigning(bool designing) { designing_ = designing; }
    bool IsDesigning() const { return designing_; }

    TKernIndirectElement* GetValueElement() const { return valueElement_.get(); }
    // The value element's value, brought up to date.
    TKernElement* GetValue();
    // The types the value belongs to, without evaluating; nullptr when not
    // known.
    virtual TKernSystemTypeInfo* GetDeclaredSystemType() = 0;
    virtual TKernMetaElement* GetDeclaredValueType() = 0;

    // A component this handle refers to is being removed: the reference is
    // cleared. Called for the watched components by themselves.
    virtual void ComponentRemoved(TObject* component);

protected:
    explicit TKernElementHandle(std::unique_ptr<TKernIndirectElement> valueElement);
    // Sends the destroying event once, while the handle is whole; every
    // destructor of a kind that frees parts calls it first.
    void NotifyDestroying();
    bool IsDestroying() const { return destroying_; }
    // Watches a component for its release (free notification) through the
    // given subscriber; nullptr stops watching.
    void Watch(TKernPassthroughSubscriber& watch, TKernSubscribablePersistent* component);

private:
    std::string name_;
    bool loading_ = false;
    bool designing_ = false;
    bool destroying_ = false;
    std::unique_ptr<TKernIndirectElement> valueElement_;
};

// A handle whose value is computed on a root: the value element of
// KernHandle, or Root. Setting one while the other is set raises
// "%s.KernHandle: Can only set one of KernHandle and Root" and
// "%s.Root: Can only set one of KernHandle and Root" (class name).
class TKernRootedHandle : public TKernElementHandle {
    KERN_CLASS(TKernRootedHandle, TKernElementHandle)
public:
    ~TKernRootedHandle() override;

    bool GetEnabled() const { return enabled_; }
    // While loading only remembered for Loaded.
    virtual void SetEnabled(bool enabled);
    TKernElement* GetRoot() const { return root_; }
    virtual void SetRoot(TKernElement* root);
    TKernElementHandle* GetKernHandle() const { return kernHandle_; }
    virtual void SetKernHandle(TKernElementHandle* handle);
    // The track flag of the value element (true by default): off, the value
    // is computed again only by RefreshValue.
    virtual bool GetTrackKern();
    virtual void SetTrackKern(bool track);
    // With TrackKern off: computes the value now.
    virtual void RefreshValue();

    // The element the root roots: the value element here.
    virtual TKernRootedElement* GetRootedElement() = 0;

    void BeginLoading() override;
    void Loaded() override;
    TKernSystemTypeInfo* GetDeclaredSystemType() override;
    void ComponentRemoved(TObject* component) override;

protected:
    using TKernElementHandle::TKernElementHandle;
    // Roots the rooted element: nil when disabled, else Root, else the
    // KernHandle's value element, else nil.
    void UpdateRootedElement();
    // Sets the root without the check against KernHandle (handles that
    // root themselves on a list of their own).
    void InternalSetRoot(TKernElement* root);

private:
    bool enabled_ = true;
    bool enabledAfterLoading_ = true;
    TKernElement* root_ = nullptr;
    TKernElementHandle* kernHandle_ = nullptr;
    TKernPassthroughSubscriber handleWatch_;
    // Forgets the root when it is freed, so that a later element at its
    // address is a new root.
    TKernPassthroughSubscriber rootWatch_;
};

// The result of Expression on the handle's root.
class TKernExpressionHandle : public TKernRootedHandle {
    KERN_CLASS(TKernExpressionHandle, TKernRootedHandle)
public:
    TKernExpressionHandle();

    const std::string& GetExpression() const;
    void SetExpression(const std::string& expression);
    TKernRootedElement* GetRootedElement() override;
    // The static type of Expression on the KernHandle's declared value
    // type; without handle the type of Root's value; else nil.
    TKernMetaElement* GetDeclaredValueType() override;

protected:
    // Kinds with an expression element of their own.
    explicit TKernExpressionHandle(std::unique_ptr<TKernExpressionElement> element);

private:
    TKernExpressionElement* ExpressionElement() const;
};

// The object space as a handle. DatabaseName and SessionName may change only
// while inactive ("TKernSystemHandle: Not allowed on active Kern").
class TKernSystemHandle : public TKernElementHandle {
    KERN_CLASS(TKernSystemHandle, TKernElementHandle)
public:
    // Joins the process's system handles; the first becomes the default.
    TKernSystemHandle();
    // Leaves the list; a default handle clears the default system and
    // passes the role to the first remaining handle. An active system is
    // freed with the value element.
    ~TKernSystemHandle() override;

    const std::string& GetDatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& name);
    const std::string& GetSessionName() const { return sessionName_; }
    void SetSessionName(const std::string& name);
    TKernModel* GetKernModel() const { return kernModel_; }
    void SetKernModel(TKernModel* model);
    bool GetIsDefault() const { return isDefault_; }
    // true makes it the default handle (the default system follows at its
    // next activation); false is ignored.
    void SetIsDefault(bool value);
    bool GetAutoActivate() const { return autoActivate_; }
    void SetAutoActivate(bool value);
    bool Persistent = true;
    bool UseGeneratedCode = true;
    // Reads false; writes are ignored.
    bool GetTrackKern() const { return false; }
    void SetTrackKern(bool) {}

    // Activation builds the run-time model, the mapper, opens the database
    // (Persistent) and creates the system; without a model the handle stays
    // inactive. Errors pass to the caller and leave the handle inactive.
    // While loading only remembered for Loaded.
    void SetActive(bool active);
    void Deactivate() { SetActive(false); }
    bool GetActive() const;
    // Raises "TKernSystemHandle.GetSystem: Not allowed on inactive Kern".
    TKernSystem* GetSystem() const;

    // Raises "TKernSystemHandle.DefaultKernSystemHandle: No default
    // KernSystem present" when there is none.
    static TKernSystemHandle* DefaultKernSystemHandle();

    void Loaded() override;
    TKernSystemTypeInfo* GetDeclaredSystemType() override;
    TKernMetaElement* GetDeclaredValueType() override;
    void ComponentRemoved(TObject* component) override;

private:
    void CheckInactive() const;

    std::string databaseName_;
    std::string sessionName_;
    TKernModel* kernModel_ = nullptr;
    bool isDefault_ = false;
    bool activateAfterLoading_ = false;
    bool autoActivate_ = false;
};

// Lets a form react to changes of what a handle holds: OnSubscribeToElement
// subscribes the given subscriber to what the form cares about in the
// handle's value (again whenever the handle's value element changes), and
// OnReceive hears every event that reaches that subscriber.
class TKernPlaceableSubscriber : public TKernSubscribableComponent {
    KERN_CLASS(TKernPlaceableSubscriber, TKernSubscribableComponent)
public:
    using TReceiveEvent = std::function<void(TKernPlaceableSubscriber* sender, TObject* originator,
                                             int32_t originalEvent, int32_t requestedEvent)>;
    using TSubscribeEvent = std::function<void(TKernDirectElement* element, TKernSubscriber* subscriber)>;

    TKernPlaceableSubscriber();
    ~TKernPlaceableSubscriber() override;

    TReceiveEvent OnReceive;
    TSubscribeEvent OnSubscribeToElement;

    TKernElementHandle* GetKernHandle() const { return kernHandle_; }
    void SetKernHandle(TKernElementHandle* handle);
    // Subscribes the element subscriber anew to the handle's value.
    void Resubscribe();

    virtual void ReceiveFromElement(TObject* originator, int32_t originalEvent, int32_t requestedEvent);
    virtual void SubscribeToElement(TKernDirectElement* element, TKernSubscriber* subscriber);

private:
    TKernElementHandle* kernHandle_ = nullptr;
    TKernPassthroughSubscriber handleSubscriber_;
    TKernPassthroughSubscriber elementSubscriber_;
    TKernPassthroughSubscriber handleWatch_;
};

}  // namespace kalmor
