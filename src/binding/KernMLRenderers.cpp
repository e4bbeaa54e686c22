/*
 * Reads and writes the text of a value in the renderer's language. GetAsStringAndSubscribe and
 * SetAsString let the assigned handlers take over and otherwise pass on to the default methods,
 * which treat multi-language strings, multi-language value sets and other values separately.
 * DefaultMakeUptodateAndSubscribe fills a follower's data through the same reading path, so the
 * handlers apply there too. Readings that depend on the language also subscribe to the renderer,
 * which is how the event sent by SetLanguage reaches them.
 */
#include "binding/KernMLRenderers.h"

#include "foundation/TranslationManager.h"
#include "kern/KernElement.h"
#include "kern/KernMLString.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

void TKernAsMLStringRenderer::SetLanguage(const std::string& language) {
    if (language == language_) return;
    // Stored before the event is sent, so a subscriber that reads again at once gets the new
    // language.
    language_ = language;
    SendEvent(this, EventValueChanged);
}

std::string TKernAsMLStringRenderer::GetAsStringAndSubscribe(TKernElement* element, int32_t representation,
                                                             const std::string& expression,
                                                             TKernSubscriber* subscriber) {
    if (OnLanguageSubscribe && subscriber) {
        if (element) OnLanguageSubscribe(element, representation, expression, subscriber, language_);
        // Cleared even when the handler was not called for a null element, so the default reading
        // below adds no subscriptions beside the handler's.
        subscriber = nullptr;
    }
    if (OnLanguageGetAsString) {
        // The default reading runs only for what it subscribes.
        if (subscriber) DefaultGetAsStringAndSubscribe(element, representation, expression, subscriber);
        // The handler gets the element's own value with the expression not yet applied; evaluating
        // it is the handler's part. The value is null when there is no element or it is no direct
        // element.
        return OnLanguageGetAsString(element ? dynamic_cast<TKernDirectElement*>(element->GetValue()) : nullptr,
                                     representation, expression, language_);
    }
    return DefaultGetAsStringAndSubscribe(element, representation, expression, subscriber);
}

std::string TKernAsMLStringRenderer::DefaultGetAsStringAndSubscribe(TKernElement* element, int32_t representation,
                                                                    const std::string& expression,
                                                                    TKernSubscriber* subscriber) {
    if (!element) return {};
    TKernIndirectElement result;
    // The subscriber goes along, so a change on the way to the value is noticed as well as one in
    // the value itself.
    EvaluateInto(element, expression, subscriber, &result);
    auto* value = dynamic_cast<TKernDirectElement*>(result.GetValue());
    if (!value) return {};
    if (auto* ml = dynamic_cast<TBAMLString*>(value)) {
        std::string text = ml->GetStringByLanguage(language_)->GetStringRepresentation(representation);
        if (subscriber) {
            ml->SubscribeToLanguage(language_, subscriber, RequestReevaluate);
            // This second subscription is on the renderer, for a change of Language; the one above
            // is on the string, for a change of its text.
            AddSmallSubscription(subscriber, KernEventSet({EventValueChanged}), RequestReevaluate);
        }
        return text;
    }
    if (auto* set = dynamic_cast<TBAMLValueSet*>(value)) {
        std::string text = set->GetAsStringByLanguage(representation, language_);
        if (subscriber) {
            set->SubscribeToLanguage(representation, language_, subscriber, RequestReevaluate);
            AddSmallSubscription(subscriber, KernEventSet({EventValueChanged}), RequestReevaluate);
        }
        return text;
    }
    std::string text = value->GetStringRepresentation(representation);
    // The text of other values does not depend on the language, so no subscription to the renderer
    // is added here.
    if (subscriber) value->SubscribeToStringRepresentation(representation, subscriber, RequestReevaluate);
    return text;
}

void TKernAsMLStringRenderer::DefaultMakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data,
                                                              int32_t representation, const std::string& expression,
                                                              TKernSubscriber* subscriber) {
    // The cast is unchecked: data must be a TKernStringRendererData.
    auto& text = static_cast<TKernStringRendererData&>(*data);
    text.CurrentString = text.OldString = GetAsStringAndSubscribe(element, representation, expression, subscriber);
    if (!element) return;
    TKernIndirectElement result;
    // Evaluated a second time because the reading above returns only text, while MayModify needs
    // the value itself. This pass adds no subscriptions for the path.
    element->EvaluateExpression(expression, &result);
    if (auto* value = dynamic_cast<TKernDirectElement*>(result.GetValue()))
        text.MayModify = !result.GetOwnsValue() && value->CanModify(subscriber);
}

void TKernAsMLStringRenderer::SetAsString(TKernElement* element, const std::string& value, int32_t representation,
                                          const std::string& expression) {
    if (OnLanguageSetAsString)
        OnLanguageSetAsString(element ? dynamic_cast<TKernDirectElement*>(element->GetValue()) : nullptr, value,
                              representation, expression, language_);
    else DefaultSetAsString(element, value, representation, expression);
}

void TKernAsMLStringRenderer::DefaultSetAsString(TKernElement* element, const std::string& value,
                                                 int32_t representation, const std::string& expression) {
    TKernDirectElement* target = EvaluateTarget(element, expression);
    // With no target the text has nowhere to go, so the caller gets an error and not a silent loss
    // of input.
    if (!target) throw EKern(Translate("TKernAsStringRenderer.DefaultSetAsString: Can't set string value"));
    if (auto* set = dynamic_cast<TBAMLValueSet*>(target)) set->SetAsStringByLanguage(representation, language_, value);
    else if (auto* ml = dynamic_cast<TBAMLString*>(target))
        ml->GetStringByLanguage(language_)->SetStringRepresentation(representation, value);
    else target->SetStringRepresentation(representation, value);
}

}  // namespace kalmor
