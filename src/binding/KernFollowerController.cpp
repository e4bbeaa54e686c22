/*
 * Keeps the settings that decide how a control's follower is displayed, and forwards the
 * follower's display, drag and hold requests to the effective renderer together with those
 * settings. The setters for representation, expression and renderer compare, store, then call
 * Changed, so subscribed followers learn that their display is stale. A display enters through
 * MakeFollowerUptodate, which brackets the virtual MakeUptodateAndSubscribe with the two
 * callbacks; the single-value variant also has the shown value computed. The assigned renderer is
 * not owned, so a subscription watches for its release.
 */
#include "binding/KernFollowerController.h"

#include <memory>
#include <utility>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "binding/KernFollower.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

namespace {
constinit ProcessValue<std::unique_ptr<TKernRenderer>> defaultRenderer{
    "binding.KernDefaultRenderer", [] { return std::make_unique<TKernRenderer>(); }};
}  // namespace

// The process value holds a unique_ptr, so the caller gets a borrowed pointer and must not delete
// it.
TKernRenderer* KernDefaultRenderer() { return defaultRenderer->get(); }

// ------------------------------------------------------------------ pop-up

TKernSharedPopupMenu* TKernPopup::GetMenu(const void* control, TKernElement* element) {
    TKernGUIHandler& gui = KernGUIHandler();
    gui.PopupElement = element;
    gui.PopupControl = control;
    return Enable ? nullptr : gui.SharedPopupMenu();
}

// -------------------------------------------------------------- controller

TKernFollowerController::TKernFollowerController(const void* owner, std::string namePath)
    : owner_(owner), namePath_(std::move(namePath)) {
    // The handler captures this, which stays valid because the controller can be neither copied
    // nor moved.
    rendererWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if (sentEvent == EventDestroying) ComponentRemoved(originator);
    });
}

TKernFollowerController::~TKernFollowerController() {
    try {
        // Sent from the destructor body, while the members still exist, so a subscriber can still
        // read the settings.
        GetPublisher()->NotifySubscribersDestroyed(this);
    } catch (...) {
        // A destructor stays silent.
    }
}

std::string TKernFollowerController::GetNamePath() const {
    // Without a name path the result has no leading dot.
    return namePath_.empty() ? std::string("KernProperties") : namePath_ + ".KernProperties";
}

void TKernFollowerController::Changed() { SendEvent(this, EventValueChanged); }

void TKernFollowerController::SetRepresentation(int32_t representation) {
    if (representation == representation_) return;
    representation_ = representation;
    Changed();
}

void TKernFollowerController::SetExpression(const std::string& expression) {
    if (expression == expression_) return;
    expression_ = expression;
    Changed();
}

void TKernFollowerController::SetRenderer(TKernRenderer* renderer) {
    if (renderer == renderer_) return;
    renderer_ = renderer;
    // The watch moves to the new renderer before followers hear of the change; the old renderer's
    // subscription is cancelled on the way.
    WatchRenderer();
    Changed();
}

void TKernFollowerController::WatchRenderer() {
    rendererWatch_.CancelAllSubscriptions();
    if (renderer_) renderer_->AddSmallSubscription(&rendererWatch_, KernEventSet({EventDestroying}), RequestResubscribe);
}

void TKernFollowerController::ComponentRemoved(TObject* component) {
    if (!renderer_ || component != renderer_) return;
    // Cleared before Changed, so nothing that reacts to the event can reach the dying renderer
    // through this pointer.
    renderer_ = nullptr;
    rendererWatch_.CancelAllSubscriptions();
    Changed();
}

// Representation, expression and renderer each send their own event when they differ, so one call
// can send up to three; the other settings are copied silently. A source without a renderer leaves
// the present one in place.
void TKernFollowerController::AssignFrom(const TKernFollowerController& source) {
    SetDragMode(source.GetDragMode());
    SetDropMode(source.GetDropMode());
    SetRepresentation(source.GetRepresentation());
    SetExpression(source.GetExpression());
    ApplyPolicy = source.ApplyPolicy;
    CleanOnEqual = source.CleanOnEqual;
    Popup = source.Popup;
    if (source.GetRenderer()) SetRenderer(source.GetRenderer());
}

void TKernFollowerController::Assign(const TKernFollowerController& source) {
    // The classes must be identical: a derived controller is refused too.
    if (source.ClassType() != ClassType())
        throw EKern(Format("Cannot assign a %s to a %s", {source.ClassName(), ClassName()}));
    AssignFrom(source);
}

// The forwarding methods ask this virtual and not renderer_, so one override redirects display,
// dragging and holding together.
TKernRenderer* TKernFollowerController::GetEffectiveRenderer() { return KernDefaultRenderer(); }

void TKernFollowerController::MakeUptodateAndSubscribe(TKernFollower* follower, bool) {
    // Raises for an inactive follower, which has no renderer data.
    TKernRendererData* data = follower->GetRendererData();
    data->MayModify = GetEffectiveRenderer()->MayModify(follower->Value(), representation_, expression_, follower);
}

void TKernFollowerController::MakeClean(TKernFollower*) {
    throw EKernInternal("TKernFollowerController.MakeClean called");
}

bool TKernFollowerController::DragOver(TKernFollower* follower, int index) {
    return GetEffectiveRenderer()->DragOver(follower->Value(), dropMode_, false, follower->GetRendererData(), index);
}

void TKernFollowerController::DragDrop(TKernFollower* follower, int index) {
    GetEffectiveRenderer()->DragDrop(follower->Value(), dropMode_, index);
}

void TKernFollowerController::DrawOnCanvas(TKernFollower* follower, ICanvas& canvas, const TKernRect& rect,
                                           TKernAlignment alignment, int margins) {
    GetEffectiveRenderer()->DrawOnCanvas(follower->GetRendererData(), canvas, rect, alignment, margins);
}

void TKernFollowerController::MakeFollowerUptodate(TKernFollower* follower, bool subscribe) {
    // Runs outside the try: if it throws, neither the display nor AfterMakeUptodate follows.
    if (BeforeMakeUptodate) BeforeMakeUptodate(follower);
    try {
        MakeUptodateAndSubscribe(follower, subscribe);
    } catch (...) {
        if (AfterMakeUptodate) AfterMakeUptodate(follower);
        throw;
    }
    // Kept outside the try so that an exception thrown here does not run the callback a second
    // time.
    if (AfterMakeUptodate) AfterMakeUptodate(follower);
}

void TKernFollowerController::HoldsChangedValue(TKernFollower* follower) {
    GetEffectiveRenderer()->HoldsChangedValue(follower->Value(), representation_, expression_, follower);
}

void TKernFollowerController::ReleaseChangedValue(TKernFollower* follower) {
    // Uses the settings as they are now, so it mirrors an earlier HoldsChangedValue only while
    // value, representation, expression and renderer are unchanged.
    GetEffectiveRenderer()->ReleaseChangedValue(follower->Value(), representation_, expression_, follower);
}

bool TKernFollowerController::MayModify(TKernFollower* follower) {
    return GetEffectiveRenderer()->MayModify(follower->Value(), representation_, expression_, follower);
}

void TKernFollowerController::StartDrag(TKernFollower* follower) {
    GetEffectiveRenderer()->StartDrag(follower->Value(), dragMode_, follower->GetRendererData());
}

void TKernFollowerController::EndDrag() { GetEffectiveRenderer()->EndDrag(); }

TKernRendererDataClass TKernFollowerController::RendererDataClass() {
    return GetEffectiveRenderer()->GetRendererDataClass();
}

// ------------------------------------------------------ single controller

void TKernSingleFollowerController::MakeUptodateAndSubscribe(TKernFollower* follower, bool subscribe) {
    TKernRenderer* renderer = GetEffectiveRenderer();
    // The renderer evaluates the expression once for both steps.
    struct TDisplay {
        TKernRenderer* renderer;
        bool opened;
        // As a destructor it also ends the display when a step below throws, handing back what
        // BeginDisplay answered.
        ~TDisplay() { renderer->EndDisplay(opened); }
    } display{renderer, renderer->BeginDisplay(subscribe ? follower : nullptr)};
    // Sets MayModify inside the open display, before the value is computed.
    TKernFollowerController::MakeUptodateAndSubscribe(follower, subscribe);
    // A renderer of another kind raises only here, after MayModify was set; the display is still
    // ended.
    auto* single = dynamic_cast<TKernSingleRenderer*>(renderer);
    if (!single) throw EKern(Format("%s: Invalid class typecast to TKernSingleRenderer", {renderer->ClassName()}));
    single->MakeUptodateAndSubscribe(follower->GetElement(), follower->GetRendererData(), GetRepresentation(),
                                     GetExpression(), subscribe ? follower : nullptr);
}

}  // namespace kalmor
