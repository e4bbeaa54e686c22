#include "gui/business/invoicing/SharedDisplay.h"

#include "app/dbmQorU.h"

namespace kalmor {

void ShowThroughShared(TKernAsStringRenderer& renderer, const std::string& sharedName) {
    renderer.OnGetAsString = [sharedName](TKernDirectElement* element, int32_t representation,
                                          const std::string& expression) {
        TQorStringRenderer* shown = dbmQOR() ? dbmQOR()->FindRenderer(sharedName) : nullptr;
        return shown ? shown->GetAsString(element, representation, expression, nullptr)
                     : xonRendererGetAsString(element, representation, expression, nullptr);
    };
    renderer.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string& expression,
                              TKernSubscriber* subscriber) {
        xonRendererSubscribe(element, representation, expression, subscriber);
    };
}

}  // namespace kalmor
