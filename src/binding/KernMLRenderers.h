#pragma once
// The multi-language string renderer: a string renderer
// (binding/KernStringPack.h) bound to one language. A multi-language string
// shows and takes the text of its part in the renderer's Language, a
// multi-language value set shows and is set by its caption in that
// language, and every other value is rendered as by the plain string
// renderer. A form places one renderer per language and assigns them to its
// controls or grid columns; changing Language displays every follower shown
// through the renderer again.
#include <cstdint>
#include <functional>
#include <string>

#include "binding/KernStringPack.h"

namespace kalmor {

class TKernAsMLStringRenderer : public TKernAsStringRenderer {
    KERN_CLASS(TKernAsMLStringRenderer, TKernAsStringRenderer)
public:
    using TLanguageGetAsStringEvent = std::function<std::string(
        TKernDirectElement* element, int32_t representation, const std::string& expression,
        const std::string& language)>;
    using TLanguageSetAsStringEvent =
        std::function<void(TKernDirectElement* element, const std::string& value, int32_t representation,
                           const std::string& expression, const std::string& language)>;
    using TLanguageSubscribeEvent =
        std::function<void(TKernElement* element, int32_t representation, const std::string& expression,
                           TKernSubscriber* subscriber, const std::string& language)>;

    TLanguageGetAsStringEvent OnLanguageGetAsString;  // replaces reading
    TLanguageSetAsStringEvent OnLanguageSetAsString;  // replaces writing
    TLanguageSubscribeEvent OnLanguageSubscribe;      // replaces subscribing

    const std::string& GetLanguage() const { return language_; }
    // A different language tells the renderer's subscribers (event 8).
    void SetLanguage(const std::string& language);

    void SetAsString(TKernElement* element, const std::string& value, int32_t representation,
                     const std::string& expression) override;
    std::string GetAsStringAndSubscribe(TKernElement* element, int32_t representation, const std::string& expression,
                                        TKernSubscriber* subscriber) override;
    std::string DefaultGetAsStringAndSubscribe(TKernElement* element, int32_t representation,
                                               const std::string& expression, TKernSubscriber* subscriber) override;
    // A language the value does not know, or a caption that is no value of
    // the value set, is refused by the value.
    void DefaultSetAsString(TKernElement* element, const std::string& value, int32_t representation,
                            const std::string& expression) override;
    void DefaultMakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data, int32_t representation,
                                         const std::string& expression, TKernSubscriber* subscriber) override;

private:
    std::string language_;
};

}  // namespace kalmor
