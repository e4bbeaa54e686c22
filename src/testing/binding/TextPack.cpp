/*
 * Stands in for an edit control: displaying fills both texts of the follower's data, typing
 * changes one of them, and cleaning writes it to the target. The difference between the two texts
 * is what marks the follower as changed. Without an element both become empty.
 */
#include "testing/binding/TextPack.h"

#include "kern/KernElement.h"
#include "kerncore/KernExceptions.h"

namespace kalmor::test {

void TTextRenderer::MakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data, int32_t representation,
                                             const std::string& expression, TKernSubscriber* subscriber) {
    ++Displays;
    auto& text = static_cast<TTextData&>(*data);
    text.Shown.clear();
    if (element) {
        TKernIndirectElement result;
        EvaluateShown(element, expression, subscriber, &result);
        if (auto* value = dynamic_cast<TKernDirectElement*>(result.GetValue()))
            text.Shown = value->GetStringRepresentation(representation);
    }
    text.Text = text.Shown;
}

TKernRenderer* TTextController::GetEffectiveRenderer() {
    return GetRenderer() ? GetRenderer() : &OwnRenderer;
}

void TTextController::MakeClean(TKernFollower* follower) {
    TKernDirectElement* target = TKernRenderer::EvaluateTarget(follower->Value(), GetExpression());
    if (!target) throw EKern("TTextController.MakeClean: nothing to write");
    target->SetStringRepresentation(GetRepresentation(), Data(follower).Text);
}

void TTextController::Type(TKernFollower* follower, const std::string& text) {
    TTextData& data = Data(follower);
    data.Text = text;
    // With "Anna" displayed, typing "Anne" reports a change, and typing "Anna" again reports none.
    follower->ControlValueChanged(data.Text != data.Shown);
}

}  // namespace kalmor::test
