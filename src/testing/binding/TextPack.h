#pragma once
// A text pack for the tests and benchmarks of the binding framework: what an
// edit control's controller and renderer do, without a control. The renderer
// shows the text of the controller's expression on the follower's element
// (evaluated and subscribed in one step); the controller's Type stands for a
// keystroke (the control's text changed) and MakeClean writes the text into
// the target. Displays are counted.
#include <string>

#include "binding/KernFollower.h"
#include "binding/KernFollowerController.h"
#include "binding/KernRenderer.h"

namespace kalmor::test {

class TTextData : public TKernRendererData {
    KERN_CLASS(TTextData, TKernRendererData)
public:
    using TKernRendererData::TKernRendererData;
    std::string Text;   // what the control holds
    std::string Shown;  // what was displayed last
};

class TTextRenderer : public TKernSingleRenderer {
    KERN_CLASS(TTextRenderer, TKernSingleRenderer)
public:
    TKernRendererDataClass GetRendererDataClass() override { return TKernRendererDataClass::Of<TTextData>(); }
    void MakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data, int32_t representation,
                                  const std::string& expression, TKernSubscriber* subscriber) override;
    int Displays = 0;
};

class TTextController : public TKernSingleFollowerController {
    KERN_CLASS(TTextController, TKernSingleFollowerController)
public:
    using TKernSingleFollowerController::TKernSingleFollowerController;
    TKernRenderer* GetEffectiveRenderer() override;
    void MakeClean(TKernFollower* follower) override;

    // The control's text becomes text.
    void Type(TKernFollower* follower, const std::string& text);
    static TTextData& Data(TKernFollower* follower) { return static_cast<TTextData&>(*follower->GetRendererData()); }

    TTextRenderer OwnRenderer;
};

}  // namespace kalmor::test
