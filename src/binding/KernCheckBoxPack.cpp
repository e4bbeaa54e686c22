/*
 * Maps a boolean element to a three-state check box and back. The renderer reads, writes,
 * validates and compares states, and for each of these an event, when set, replaces the default.
 * The controller picks the renderer and works on the follower's renderer data: a refresh fills
 * OldState and CurrentState, MayHaveChanged updates CurrentState from the control, and MakeClean
 * writes CurrentState to the element.
 */
#include "binding/KernCheckBoxPack.h"

#include <memory>

#include "base/ProcessValue.h"
#include "binding/KernPackCast.h"
#include "foundation/TranslationManager.h"
#include "kern/KernElement.h"
#include "kern/KernValueSet.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

namespace {

constinit ProcessValue<std::unique_ptr<TKernAsCheckBoxStateRenderer>> defaultCheckBoxRenderer{
    "binding.DefaultCheckBoxStateRenderer", [] { return std::make_unique<TKernAsCheckBoxStateRenderer>(); }};

// The get, set and validate events receive this value, which is null for a null element. The
// default paths keep the element itself, since they evaluate the expression on it.
TKernElement* ValueOf(TKernElement* element) { return element ? element->GetValue() : nullptr; }

}  // namespace

TKernAsCheckBoxStateRenderer* DefaultCheckBoxStateRenderer() { return defaultCheckBoxRenderer->get(); }

// ------------------------------------------------------------------ renderer

TCheckBoxState TKernAsCheckBoxStateRenderer::GetAsCheckBoxStateAndSubscribe(TKernElement* element,
                                                                             int32_t representation,
                                                                             const std::string& expression,
                                                                             TKernSubscriber* subscriber) {
    // A set OnSubscribe takes over the subscribing completely: the subscriber is dropped
    // afterwards, so the default read below gets none. This holds for a null element too, for
    // which the event is not called.
    if (OnSubscribe && subscriber) {
        if (element) OnSubscribe(element, representation, expression, subscriber);
        subscriber = nullptr;
    }
    // This event is not given the subscriber, so subscriptions for a custom state are placed
    // through OnSubscribe.
    if (OnGetAsCheckBoxState) return OnGetAsCheckBoxState(ValueOf(element), representation, expression);
    return DefaultGetAsCheckBoxState(element, expression, subscriber);
}

TCheckBoxState TKernAsCheckBoxStateRenderer::DefaultGetAsCheckBoxState(TKernElement* element,
                                                                       const std::string& expression,
                                                                       TKernSubscriber* subscriber) {
    if (!element) return TCheckBoxState::cbGrayed;
    TKernIndirectElement result;
    EvaluateShown(element, expression, subscriber, &result);
    // A missing result and one of another type both fail the cast and show as grayed, just like a
    // null boolean.
    auto* boolean = dynamic_cast<TBABoolean*>(result.GetValue());
    if (!boolean || boolean->IsNull()) return TCheckBoxState::cbGrayed;
    return boolean->GetAsInteger() != 0 ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked;
}

void TKernAsCheckBoxStateRenderer::MakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data,
                                                            int32_t representation, const std::string& expression,
                                                            TKernSubscriber* subscriber) {
    auto& box = static_cast<TKernCheckBoxRendererData&>(*data);
    // Both states start equal, so OldState stays the state last read while CurrentState follows
    // the control. The cast is unchecked: data must be the check box kind.
    box.OldState = box.CurrentState = GetAsCheckBoxStateAndSubscribe(element, representation, expression, subscriber);
}

void TKernAsCheckBoxStateRenderer::SetAsCheckBoxState(TKernElement* element, TCheckBoxState state,
                                                      int32_t representation, const std::string& expression) {
    if (OnSetAsCheckBoxState) OnSetAsCheckBoxState(ValueOf(element), state, representation, expression);
    else DefaultSetAsCheckBoxState(element, state, expression);
}

void TKernAsCheckBoxStateRenderer::DefaultSetAsCheckBoxState(TKernElement* element, TCheckBoxState state,
                                                             const std::string& expression) {
    auto* boolean = dynamic_cast<TBABoolean*>(EvaluateTarget(element, expression));
    // A null target fails the cast as well, so an expression that leads to nothing writable raises
    // the error instead of losing the input silently.
    if (!boolean) throw EKern(Translate("TKernAsCheckBoxStateRenderer: Can't set value"));
    switch (state) {
    // Grayed is stored as null, which the default read shows as grayed again.
    case TCheckBoxState::cbGrayed: boolean->SetToNull(); break;
    case TCheckBoxState::cbChecked: boolean->SetAsInteger(1); break;
    case TCheckBoxState::cbUnchecked: boolean->SetAsInteger(0); break;
    }
}

bool TKernAsCheckBoxStateRenderer::ValidateCheckBoxState(TKernElement* element, TCheckBoxState state,
                                                         int32_t representation, const std::string& expression) {
    // Without the event every state is accepted. The set methods here do not call this, so a
    // caller that wants validation must ask before setting.
    if (OnValidateCheckBoxState) return OnValidateCheckBoxState(ValueOf(element), state, representation, expression);
    return true;
}

bool TKernAsCheckBoxStateRenderer::IsChanged(TKernCheckBoxRendererData* data, TCheckBoxState newValue,
                                             int32_t representation, const std::string& expression) {
    if (OnIsChanged) return OnIsChanged(data, newValue, representation, expression);
    // The comparison is with the state last read, not with the previous click. After reading
    // checked, a click to unchecked counts as changed, and a click back to checked counts as
    // unchanged.
    return newValue != data->OldState;
}

// ---------------------------------------------------------------- controller

TKernRenderer* TKernCheckBoxStateFollowerController::GetEffectiveRenderer() {
    // A renderer set on the controller wins; otherwise the shared default is used, so events set
    // on that default affect every controller without its own.
    return GetRenderer() ? GetRenderer() : DefaultCheckBoxStateRenderer();
}

TKernAsCheckBoxStateRenderer* TKernCheckBoxStateFollowerController::CheckBoxRenderer() {
    return &KernPackCast<TKernAsCheckBoxStateRenderer>(GetEffectiveRenderer());
}

TKernCheckBoxRendererData& TKernCheckBoxStateFollowerController::Data(TKernFollower* follower) {
    return KernPackCast<TKernCheckBoxRendererData>(follower->GetRendererData());
}

void TKernCheckBoxStateFollowerController::MakeClean(TKernFollower* follower) {
    // This writes the state kept in the renderer data and leaves OldState alone; only a new read
    // through MakeUptodateAndSubscribe levels the two.
    SetAsCheckBoxState(Data(follower).CurrentState, follower);
}

TCheckBoxState TKernCheckBoxStateFollowerController::GetCurrentAsCheckBoxState(TKernFollower* follower) {
    return Data(follower).CurrentState;
}

void TKernCheckBoxStateFollowerController::MayHaveChanged(TCheckBoxState newState, TKernFollower* follower) {
    TKernCheckBoxRendererData& data = Data(follower);
    // The new state is stored before the follower is told, so anything that reacts to the notice
    // by reading the current state or calling MakeClean gets the new one. It is stored even when
    // IsChanged answers false, as after a click back to the old state.
    data.CurrentState = newState;
    follower->ControlValueChanged(
        CheckBoxRenderer()->IsChanged(&data, newState, GetRepresentation(), GetExpression()));
}

void TKernCheckBoxStateFollowerController::SetAsCheckBoxState(TCheckBoxState state, TKernFollower* follower) {
    // The state goes straight to the element; the renderer data is not updated here.
    CheckBoxRenderer()->SetAsCheckBoxState(follower->Value(), state, GetRepresentation(), GetExpression());
}

bool TKernCheckBoxStateFollowerController::ValidateCheckBoxState(TCheckBoxState state, TKernFollower* follower) {
    return CheckBoxRenderer()->ValidateCheckBoxState(follower->Value(), state, GetRepresentation(), GetExpression());
}

}  // namespace kalmor
