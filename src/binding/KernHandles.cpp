/*
 * Computes values on demand from a root element and offers them through handles that own one value
 * element each. Setting a root, an expression or the enabled state only marks the rooted element
 * out of date; the next read runs DoDerive, which evaluates on the root and subscribes for later
 * events. Those events come back to Receive, which marks the element again. System handles share
 * one process-wide list with one default, and hold the object space that activation creates.
 * Between BeginLoading and Loaded, enabling and activating are only stored, so Loaded must follow
 * to apply them.
 */
#include "binding/KernHandles.h"

#include <algorithm>
#include <vector>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "kern/KernEvaluator.h"
#include "kern/KernList.h"
#include "kern/KernModel.h"
#include "kern/KernObject.h"
#include "kern/KernPersistenceMapper.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "kerncore/KernExceptions.h"
#include "binding/MainThread.h"

namespace kalmor {

namespace {

// The system handles of the process, in creation order, and the default one.
struct TSystemHandles {
    // Not owned: each handle adds itself in its constructor and erases itself in its destructor.
    // The order matters, since the front entry inherits the default role.
    std::vector<TKernSystemHandle*> handles;
    TKernSystemHandle* defaultHandle = nullptr;
};

// Constant initialization means that the value exists before any dynamic initializer runs, so a
// handle with static storage could already register itself.
constinit MainThreadValue<TSystemHandles> systemHandles{"binding.KernSystemHandles"};

}  // namespace

// ------------------------------------------------------------ rooted element

TKernRootedElement::TKernRootedElement() {
    subscriber_.SetMethod([this](TObject* originator, int32_t originalEvent, int32_t requestedEvent) {
        Receive(originator, originalEvent, requestedEvent);
    });
    TKernIndirectElement::SetDerived(true);
    SetTrackKern(true);
    SetFlagField(4, KernDeriverCurrent);
}

TKernRootedElement::~TKernRootedElement() {
    // An exception leaving a destructor would end the program, so errors raised by subscribers
    // while they are told stop here.
    try {
        ReleasePublisher();
    } catch (...) {
        // A destructor stays silent.
    }
    subscriber_.CancelAllSubscriptions();
}

// Walks up the chain of roots. With A rooted on B and B on C, A.DependsOn(C) finds B first, asks
// B, and B answers true because its root is C. An element without a root answers false even for
// itself. The recursion ends because SetRoot admits no cycles.
bool TKernRootedElement::DependsOn(TKernElement* element) const {
    if (!root_) return false;
    if (element == root_ || element == this) return true;
    if (auto* rooted = dynamic_cast<TKernRootedElement*>(root_)) return rooted->DependsOn(element);
    return false;
}

void TKernRootedElement::SetRoot(TKernElement* root) {
    if (root == root_) return;
    // Needs its own test: an element that has no root yet answers false to DependsOn(this), so the
    // check below would let it through.
    if (root == this) throw EKern("TKernRootedElement.SetRoot. Circular reference");
    if (auto* rooted = dynamic_cast<TKernRootedElement*>(root); rooted && rooted->DependsOn(this))
        throw EKern("TKernRootedElement.SetRoot. Circular reference");
    // Written only after both checks, so a refused root leaves the element exactly as it was.
    root_ = root;
    // The old root's subscriptions go with the next derivation.
    SetDeriverState(KernDeriverSubscriptionsOutOfDate);
}

void TKernRootedElement::Receive(TObject* originator, int32_t originalEvent, int32_t requestedEvent) {
    // Handled before the tracking test below, so an untracked element also drops a root that is
    // going away instead of keeping a dangling pointer.
    if (originalEvent == EventDestroying) {
        if (originator == static_cast<TObject*>(root_))
            SetRoot(nullptr);
        else {
            SendEvent(originator, EventDestroying);
        }
        return;
    }
    // Not tracking: the value stays until it is refreshed.
    if (!GetTrackKern()) return;
    switch (requestedEvent) {
        case RequestReevaluate:
            // Only a current element is downgraded. One whose subscriptions are already out of
            // date must stay so, or the next derivation would recompute the value without
            // subscribing again.
            if (GetDeriverState() == KernDeriverCurrent) SetDeriverState(KernDeriverValueOutOfDate);
            break;
        case RequestResubscribe: {
            const uint32_t state = GetDeriverState();
            if (state == KernDeriverCurrent || state == KernDeriverValueOutOfDate) {
                // Cancelled at once, so the outdated subscriptions bring no further events before
                // the next read. In the remaining states there is nothing to do.
                subscriber_.CancelAllSubscriptions();
                SetDeriverState(KernDeriverSubscriptionsOutOfDate);
            }
            break;
        }
        default:
            throw EKern(Format("%s.Receive: Unknown message received (%d)", {ClassName(), requestedEvent}));
    }
}

void TKernRootedElement::SetDerived(bool value) {
    if (!value) throw EKern("TKernRootedElement.SetDerived: Expression elements are always derived");
    TKernIndirectElement::SetDerived(true);
}

void TKernRootedElement::DoMakeDbCurrent(bool) {
    throw EKernFeatureNotImplementedYet("TKernRootedElement.DoMakeDbCurrent: Can't make TKernRootedElement DbCurrent yet");
}

TKernElement* TKernRootedElement::RootValueHolder() {
    // Returns the root element itself, not the value it holds, because expressions are evaluated
    // on the element. It is brought up to date first so that the evaluation starts from a fresh
    // context.
    if (root_) root_->BringUpToDate();
    return root_;
}

TKernElement* TKernRootedElement::RootValue() { return root_ ? root_->GetValue() : nullptr; }

// -------------------------------------------------------- expression element

void TKernExpressionElement::SetExpression(const std::string& expression) {
    // An equal text keeps the derived value and its subscriptions, so repeated assignment costs no
    // new evaluation.
    if (expression == expression_) return;
    expression_ = expression;
    SetDeriverState(KernDeriverSubscriptionsOutOfDate);
}

void TKernExpressionElement::DoDerive(bool resubscribe) {
    // Old subscriptions go before the evaluation adds new ones; otherwise each resubscribing
    // derivation would pile up more. When only the value is out of date they stay in place.
    if (resubscribe) Subscriber().CancelAllSubscriptions();
    if (TKernElement* root = RootValueHolder())
        root->EvaluateAndSubscribeToExpression(expression_, &Subscriber(), this, resubscribe);
    else
        SetReferenceValue(nullptr);
}

void TKernExpressionAsListElement::DoDerive(bool resubscribe) {
    if (resubscribe) Subscriber().CancelAllSubscriptions();
    TKernElement* root = RootValueHolder();
    if (!root) {
        SetReferenceValue(nullptr);
        return;
    }
    // The evaluation goes into a temporary element, because the result may be a single object that
    // must become a list before it reaches this element.
    TKernIndirectElement result;
    root->EvaluateAndSubscribeToExpression(GetExpression(), &Subscriber(), &result, resubscribe);
    // The cast also yields nullptr when the expression gave no value, so both cases end as nil.
    auto* value = dynamic_cast<TKernDirectElement*>(result.GetHeldValue());
    if (!value) {
        SetReferenceValue(nullptr);
    } else if (result.GetOwnsValue() && value->InheritsFrom(TKernList::StaticClass())) {
        // A list owned by the temporary would go away with it at the end of this method, so
        // ownership moves to this element. Values that are not owned, lists included, go through
        // GetAsList instead.
        result.TransferValue(this);
    } else {
        value->GetAsList(this);
    }
}

// ------------------------------------------------------------ element handle

TKernElementHandle::TKernElementHandle(std::unique_ptr<TKernIndirectElement> valueElement)
    : valueElement_(std::move(valueElement)) {}

TKernElementHandle::~TKernElementHandle() {
    // Does nothing if a derived destructor has already sent the event. The value element is freed
    // only afterwards, so subscribers can still reach it while they are told.
    NotifyDestroying();
    valueElement_.reset();
}

void TKernElementHandle::NotifyDestroying() {
    if (destroying_) return;
    // Set before sending, so that neither a nested call nor the base destructor sends twice. For
    // an expression handle, ~TKernRootedHandle sends the event and ~TKernElementHandle then
    // returns at once.
    destroying_ = true;
    try {
        GetPublisher()->NotifySubscribersDestroyed(this);
    } catch (...) {
        // A destructor stays silent.
    }
}

std::string TKernElementHandle::ComponentName() const { return name_.empty() ? ClassName() : name_; }

void TKernElementHandle::BeginLoading() { loading_ = true; }

void TKernElementHandle::Loaded() { loading_ = false; }

TKernElement* TKernElementHandle::GetValue() { return valueElement_->GetValue(); }

void TKernElementHandle::ComponentRemoved(TObject*) {}

void TKernElementHandle::Watch(TKernPassthroughSubscriber& watch, TKernSubscribablePersistent* component) {
    // The same subscriber serves one component after another, so the previous watch must end
    // before a new one begins.
    watch.CancelAllSubscriptions();
    if (!component) return;
    watch.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if (sentEvent == EventDestroying) ComponentRemoved(originator);
    });
    component->AddSmallSubscription(&watch, KernEventSet({EventDestroying}), RequestResubscribe);
}

// ------------------------------------------------------------- rooted handle

TKernRootedHandle::~TKernRootedHandle() { NotifyDestroying(); }

// Clears enabled_ directly, because SetEnabled would only store the value now that loading has
// begun. enabledAfterLoading_ is left alone, so a handle whose Enabled is not set during loading
// is enabled at Loaded if that was its setting.
void TKernRootedHandle::BeginLoading() {
    TKernElementHandle::BeginLoading();
    // Inert until Loaded.
    enabled_ = false;
    UpdateRootedElement();
}

void TKernRootedHandle::SetKernHandle(TKernElementHandle* handle) {
    if (handle == kernHandle_) return;
    if (root_) throw EKern(Format("%s.KernHandle: Can only set one of KernHandle and Root", {ClassName()}));
    TKernElementHandle* previous = kernHandle_;
    // Stored before the update, because UpdateRootedElement reads the field to find the new root.
    kernHandle_ = handle;
    try {
        UpdateRootedElement();
    } catch (...) {
        // Refused (circular rooting): the handle stays as it was.
        kernHandle_ = previous;
        throw;
    }
    // Moved only after the new handle was accepted, so after a refusal the old handle is still
    // watched.
    Watch(handleWatch_, handle);
}

void TKernRootedHandle::SetRoot(TKernElement* root) {
    if (root == root_) return;
    if (kernHandle_) throw EKern(Format("%s.Root: Can only set one of KernHandle and Root", {ClassName()}));
    InternalSetRoot(root);
}

void TKernRootedHandle::InternalSetRoot(TKernElement* root) {
    TKernElement* previous = root_;
    root_ = root;
    try {
        UpdateRootedElement();
    } catch (...) {
        // The rooted element refuses before it changes its own root, so restoring this field is
        // enough to bring both back into agreement.
        root_ = previous;
        throw;
    }
    rootWatch_.CancelAllSubscriptions();
    if (!root) return;
    rootWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        // Destroying events from elements other than the current root are ignored.
        if (sentEvent != EventDestroying || originator != static_cast<TObject*>(root_)) return;
        rootWatch_.CancelAllSubscriptions();
        root_ = nullptr;
        UpdateRootedElement();
    });
    root->AddSubscription(&rootWatch_, KernEventSet({EventDestroying}), RequestResubscribe);
}

void TKernRootedHandle::SetEnabled(bool enabled) {
    if (IsLoading()) {
        // The last setting made during loading wins; Loaded applies it.
        enabledAfterLoading_ = enabled;
        return;
    }
    if (enabled == enabled_) return;
    enabled_ = enabled;
    UpdateRootedElement();
}

void TKernRootedHandle::Loaded() {
    // Must come first: it ends the loading state, without which SetEnabled would store the value
    // again instead of rooting the element.
    TKernElementHandle::Loaded();
    // At design time an error here is only shown; the program runs at run
    // time, where it passes on.
    if (enabledAfterLoading_) SetEnabled(true);
}

// The one place that turns Enabled, Root and KernHandle into the element's root, so each change to
// them must end here. It passes the other handle's value element, not its present value, so the
// root stays the same when that handle's content changes. Nothing is evaluated here.
void TKernRootedHandle::UpdateRootedElement() {
    TKernRootedElement* rooted = GetRootedElement();
    if (!rooted) return;
    TKernElement* root = nullptr;
    if (enabled_) {
        if (root_)
            root = root_;
        else if (kernHandle_)
            root = kernHandle_->GetValueElement();
    }
    rooted->SetRoot(root);
}

bool TKernRootedHandle::GetTrackKern() { return GetValueElement()->GetTrackKern(); }

void TKernRootedHandle::SetTrackKern(bool track) { GetValueElement()->SetTrackKern(track); }

void TKernRootedHandle::RefreshValue() {
    // With tracking on there is nothing to do, since events mark the value and the next read
    // computes it.
    if (!GetTrackKern()) GetValueElement()->RunDerivation(false);
}

TKernSystemTypeInfo* TKernRootedHandle::GetDeclaredSystemType() {
    // The question travels up the chain of handles, for instance from an expression handle to the
    // system handle it is rooted on. A handle that has only a Root answers nullptr.
    return kernHandle_ ? kernHandle_->GetDeclaredSystemType() : nullptr;
}

void TKernRootedHandle::ComponentRemoved(TObject* component) {
    if (!kernHandle_ || component != static_cast<TObject*>(kernHandle_)) return;
    handleWatch_.CancelAllSubscriptions();
    kernHandle_ = nullptr;
    UpdateRootedElement();
}

// --------------------------------------------------------- expression handle

TKernExpressionHandle::TKernExpressionHandle() : TKernExpressionHandle(std::make_unique<TKernExpressionElement>()) {}

TKernExpressionHandle::TKernExpressionHandle(std::unique_ptr<TKernExpressionElement> element)
    : TKernRootedHandle(std::move(element)) {}

TKernExpressionElement* TKernExpressionHandle::ExpressionElement() const {
    // The cast holds because both constructors require an expression element, and the value
    // element is not replaced before destruction.
    return static_cast<TKernExpressionElement*>(GetValueElement());
}

const std::string& TKernExpressionHandle::GetExpression() const { return ExpressionElement()->GetExpression(); }

void TKernExpressionHandle::SetExpression(const std::string& expression) {
    ExpressionElement()->SetExpression(expression);
}

TKernRootedElement* TKernExpressionHandle::GetRootedElement() { return ExpressionElement(); }

TKernMetaElement* TKernExpressionHandle::GetDeclaredValueType() {
    if (TKernElementHandle* handle = GetKernHandle()) {
        TKernMetaElement* type = handle->GetDeclaredValueType();
        if (!type) return nullptr;
        // Works from the declared type alone, so the answer is available before the object space
        // is active.
        return type->GetEvaluator()->ExpressionType(GetExpression(), type, false);
    }
    // Unlike the branch above, this reads the root's actual value, so an empty root gives no type.
    if (TKernElement* root = GetRoot())
        if (TKernElement* value = root->GetValue()) return value->GetKernType();
    return nullptr;
}

// ------------------------------------------------------------- system handle

TKernSystemHandle::TKernSystemHandle() : TKernElementHandle(std::make_unique<TKernIndirectElement>()) {
    systemHandles->handles.push_back(this);
    if (!systemHandles->defaultHandle) SetIsDefault(true);
}

TKernSystemHandle::~TKernSystemHandle() {
    NotifyDestroying();
    TSystemHandles& all = *systemHandles;
    // Erased first, so that front() below cannot pick the handle being destroyed.
    all.handles.erase(std::remove(all.handles.begin(), all.handles.end(), this), all.handles.end());
    if (all.defaultHandle == this) {
        // Cleared before the base destructor frees the value element and, with it, an active
        // system.
        TKernSystem::SetDefaultSystem(nullptr);
        all.defaultHandle = nullptr;
        // With A, B and C created in that order and A the default, destroying A makes B the
        // default.
        if (!all.handles.empty()) all.handles.front()->SetIsDefault(true);
    }
}

void TKernSystemHandle::SetIsDefault(bool value) {
    // The role cannot be given up, only taken over by another handle or passed on at destruction.
    if (!value || isDefault_) return;
    TSystemHandles& all = *systemHandles;
    if (all.defaultHandle) all.defaultHandle->isDefault_ = false;
    isDefault_ = true;
    all.defaultHandle = this;
}

TKernSystemHandle* TKernSystemHandle::DefaultKernSystemHandle() {
    TKernSystemHandle* handle = systemHandles->defaultHandle;
    if (!handle) throw EKern("TKernSystemHandle.DefaultKernSystemHandle: No default KernSystem present");
    return handle;
}

// Derived from what the value element holds instead of from a flag, so it cannot disagree with the
// system's presence.
bool TKernSystemHandle::GetActive() const { return GetValueElement()->GetHeldValue() != nullptr; }

TKernSystem* TKernSystemHandle::GetSystem() const {
    if (!GetActive()) throw EKern("TKernSystemHandle.GetSystem: Not allowed on inactive Kern");
    return static_cast<TKernSystem*>(GetValueElement()->GetHeldValue());
}

void TKernSystemHandle::CheckInactive() const {
    if (GetActive()) throw EKern("TKernSystemHandle: Not allowed on active Kern");
}

void TKernSystemHandle::SetDatabaseName(const std::string& name) {
    if (name == databaseName_) return;
    // Comes after the comparison, so assigning the same name is accepted even on an active handle.
    CheckInactive();
    databaseName_ = name;
}

void TKernSystemHandle::SetSessionName(const std::string& name) {
    CheckInactive();
    sessionName_ = name;
}

// Only stored: a running system is not rebuilt, and the model is used at the next activation. The
// handle does not own it.
void TKernSystemHandle::SetKernModel(TKernModel* model) { kernModel_ = model; }

void TKernSystemHandle::ComponentRemoved(TObject* component) {
    if (kernModel_ && component == static_cast<TObject*>(kernModel_)) kernModel_ = nullptr;
}

// Activates only when set during loading outside design time, and even then SetActive just
// remembers the wish. Set later, it changes the flag and nothing else.
void TKernSystemHandle::SetAutoActivate(bool value) {
    if (value == autoActivate_) return;
    autoActivate_ = value;
    // Read from a form at run time: activation waits for Loaded.
    if (IsLoading() && !IsDesigning()) SetActive(value);
}

void TKernSystemHandle::SetActive(bool active) {
    if (IsLoading()) {
        activateAfterLoading_ = active;
        return;
    }
    if (active == GetActive()) return;
    if (GetActive()) {
        // Unsaved changes are not thrown away by a deactivation: the caller
        // saves or discards them first.
        auto* old = static_cast<TKernSystem*>(GetValueElement()->GetHeldValue());
        // Checked before anything is changed, so a refused deactivation leaves the system active
        // and still the default.
        if (KernIsDirtyState(old->GetPersistenceState()) || !old->GetDirtyObjects().empty())
            throw EKern("TKernSystem.Destroy: Deleting system with dirty objects");
    }
    // Done before the old system is freed below, so the default system does not point to a freed
    // object.
    if (isDefault_) TKernSystem::SetDefaultSystem(nullptr);
    // Stays null for a deactivation or when no model is set; the value element is then emptied.
    TKernSystem* system = nullptr;
    if (active && kernModel_) {
        std::shared_ptr<TKernSystemRTInfo> info = kernModel_->CreateRTModel(Persistent, UseGeneratedCode);
        std::unique_ptr<TKernSystemPersistenceMapper> mapper = kernModel_->CreateSystemPersistenceMapper();
        // Opened before the system is created. If this or a later step raises, the local pointers
        // release what was built and the value element still holds nothing. Without Persistent the
        // mapper is passed on unopened.
        if (Persistent && mapper) mapper->OpenDatabase(databaseName_, sessionName_);
        system = TKernSystem::CreateWithRTInfo(nullptr, std::move(mapper), std::move(info));
        if (isDefault_) TKernSystem::SetDefaultSystem(system);
    }
    // The previous system is freed here.
    GetValueElement()->SetOwnedValue(system);
}

void TKernSystemHandle::Loaded() {
    // Must end the loading state first, or SetActive would only remember the request again.
    TKernElementHandle::Loaded();
    if (activateAfterLoading_) SetActive(true);
}

TKernMetaElement* TKernSystemHandle::GetDeclaredValueType() { return GetDeclaredSystemType(); }

TKernSystemTypeInfo* TKernSystemHandle::GetDeclaredSystemType() {
    // The running system knows its types best; while inactive, the run-time model of the
    // TKernModel answers if there is one.
    if (GetActive()) return GetSystem()->GetSystemTypeInfo();
    if (kernModel_)
        if (TKernSystemRTInfo* info = kernModel_->GetRTModel()) return info->GetSystemTypeInfo();
    return nullptr;
}

// ------------------------------------------------------ placeable subscriber

TKernPlaceableSubscriber::TKernPlaceableSubscriber() {
    // The kind of event does not matter here: each one means that the element subscription must be
    // made again on the handle's present value.
    handleSubscriber_.SetMethod([this](TObject*, int32_t, int32_t) { Resubscribe(); });
    elementSubscriber_.SetMethod([this](TObject* originator, int32_t originalEvent, int32_t requestedEvent) {
        ReceiveFromElement(originator, originalEvent, requestedEvent);
    });
    handleWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if (sentEvent == EventDestroying && originator == static_cast<TObject*>(kernHandle_)) SetKernHandle(nullptr);
    });
}

TKernPlaceableSubscriber::~TKernPlaceableSubscriber() {
    try {
        GetPublisher()->NotifySubscribersDestroyed(this);
    } catch (...) {
        // A destructor stays silent.
    }
    // Both callbacks capture this object, so they must not be reachable once it is gone.
    handleSubscriber_.CancelAllSubscriptions();
    elementSubscriber_.CancelAllSubscriptions();
}

void TKernPlaceableSubscriber::SetKernHandle(TKernElementHandle* handle) {
    if (handle == kernHandle_) return;
    // Cancelled before the switch, so events of the old handle no longer reach this object.
    handleSubscriber_.CancelAllSubscriptions();
    handleWatch_.CancelAllSubscriptions();
    kernHandle_ = handle;
    if (handle) {
        handle->AddSmallSubscription(&handleWatch_, KernEventSet({EventDestroying}), RequestResubscribe);
        // Subscribes to the value element, which lives as long as the handle, to hear when its
        // content changes; the watch above covers the handle's own end.
        handle->GetValueElement()->SubscribeToExpression("", &handleSubscriber_, false);
    }
    // Runs for nullptr too, which drops the subscriptions to the old handle's value.
    Resubscribe();
}

void TKernPlaceableSubscriber::Resubscribe() {
    // Dropped first, so the form does not hear the former value or receive the same event twice
    // after several calls.
    elementSubscriber_.CancelAllSubscriptions();
    if (kernHandle_ && kernHandle_->GetValueElement())
        SubscribeToElement(dynamic_cast<TKernDirectElement*>(kernHandle_->GetValue()), &elementSubscriber_);
}

void TKernPlaceableSubscriber::ReceiveFromElement(TObject* originator, int32_t originalEvent, int32_t requestedEvent) {
    if (OnReceive) OnReceive(this, originator, originalEvent, requestedEvent);
}

void TKernPlaceableSubscriber::SubscribeToElement(TKernDirectElement* element, TKernSubscriber* subscriber) {
    // The element is nullptr when the handle holds nothing or its value is not a direct element,
    // so the form's function must accept that.
    if (OnSubscribeToElement) OnSubscribeToElement(element, subscriber);
}

}  // namespace kalmor
