#pragma once
// The check-box state pack: a boolean attribute as the three states of a
// check box. A null boolean (and anything that is no boolean, or no element)
// shows grayed; choosing grayed writes null, checked code 1, unchecked
// code 0. Renderer data, renderer and controller as in the single-value
// packs of binding/KernStringPack.h: each renderer operation calls its
// assigned event, else its Default... operation; the controller uses the
// assigned renderer, else DefaultCheckBoxStateRenderer.
#include <cstdint>
#include <functional>
#include <string>

#include "binding/KernFollowerController.h"
#include "binding/KernRenderer.h"

namespace kalmor {

enum class TCheckBoxState { cbUnchecked = 0, cbChecked = 1, cbGrayed = 2 };

class TKernCheckBoxRendererData : public TKernRendererData {
    KERN_CLASS(TKernCheckBoxRendererData, TKernRendererData)
public:
    using TKernRendererData::TKernRendererData;
    TCheckBoxState OldState = TCheckBoxState::cbGrayed;      // the state last displayed
    TCheckBoxState CurrentState = TCheckBoxState::cbGrayed;  // the state the control holds now
};

class TKernAsCheckBoxStateRenderer : public TKernSingleRenderer {
    KERN_CLASS(TKernAsCheckBoxStateRenderer, TKernSingleRenderer)
public:
    using TGetEvent =
        std::function<TCheckBoxState(TKernElement* element, int32_t representation, const std::string& expression)>;
    using TSetEvent = std::function<void(TKernElement* element, TCheckBoxState value, int32_t representation,
                                         const std::string& expression)>;
    using TValidateEvent = std::function<bool(TKernElement* element, TCheckBoxState value, int32_t representation,
                                              const std::string& expression)>;
    using TIsChangedEvent = std::function<bool(TKernCheckBoxRendererData* data, TCheckBoxState newValue,
                                               int32_t representation, const std::string& expression)>;

    TGetEvent OnGetAsCheckBoxState;
    TSetEvent OnSetAsCheckBoxState;
    TValidateEvent OnValidateCheckBoxState;
    TIsChangedEvent OnIsChanged;

    TKernRendererDataClass GetRendererDataClass() override {
        return TKernRendererDataClass::Of<TKernCheckBoxRendererData>();
    }
    void MakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data, int32_t representation,
                                  const std::string& expression, TKernSubscriber* subscriber) override;

    virtual TCheckBoxState GetAsCheckBoxStateAndSubscribe(TKernElement* element, int32_t representation,
                                                          const std::string& expression, TKernSubscriber* subscriber);
    virtual void SetAsCheckBoxState(TKernElement* element, TCheckBoxState state, int32_t representation,
                                    const std::string& expression);
    virtual bool ValidateCheckBoxState(TKernElement* element, TCheckBoxState state, int32_t representation,
                                       const std::string& expression);
    // Grayed without element, for a null boolean and for any result that is
    // no boolean.
    virtual TCheckBoxState DefaultGetAsCheckBoxState(TKernElement* element, const std::string& expression,
                                                     TKernSubscriber* subscriber);
    // Raises "TKernAsCheckBoxStateRenderer: Can't set value" unless the
    // target is a boolean.
    virtual void DefaultSetAsCheckBoxState(TKernElement* element, TCheckBoxState state, const std::string& expression);
    bool IsChanged(TKernCheckBoxRendererData* data, TCheckBoxState newValue, int32_t representation,
                   const std::string& expression);
};

TKernAsCheckBoxStateRenderer* DefaultCheckBoxStateRenderer();

class TKernCheckBoxStateFollowerController : public TKernSingleFollowerController {
    KERN_CLASS(TKernCheckBoxStateFollowerController, TKernSingleFollowerController)
public:
    using TKernSingleFollowerController::TKernSingleFollowerController;
    TKernRenderer* GetEffectiveRenderer() override;
    // Writes CurrentState.
    void MakeClean(TKernFollower* follower) override;

    TCheckBoxState GetCurrentAsCheckBoxState(TKernFollower* follower);
    // Stores the state; the follower becomes dirty when it differs from the
    // one displayed.
    void MayHaveChanged(TCheckBoxState newState, TKernFollower* follower);
    void SetAsCheckBoxState(TCheckBoxState state, TKernFollower* follower);
    bool ValidateCheckBoxState(TCheckBoxState state, TKernFollower* follower);

    static TKernCheckBoxRendererData& Data(TKernFollower* follower);

private:
    TKernAsCheckBoxStateRenderer* CheckBoxRenderer();
};

}  // namespace kalmor
