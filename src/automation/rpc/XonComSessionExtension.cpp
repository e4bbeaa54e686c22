/*
 * Activates an extension by name and picks what the client gets: the extension's own automation
 * object if there is one, else the extension object itself.
 */
#include "automation/rpc/XonComSessionExtension.h"

#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"

namespace kalmor {

InterfacePtr<IInterface> ExtensionAutomationObject(const std::string& name) {
    const Variant answer = ExtensionManager::ActivateExtension(name);
    if (answer.IsEmptyOrNull()) return nullptr;
    InterfacePtr<IInterface> object = answer.AsInterface();
    try {
        if (auto* extension = object ? dynamic_cast<IExtension*>(object->QueryInterface(IID_IExtension)) : nullptr) {
            InterfacePtr<IExtension> held(extension);
            const Variant automation = extension->AutomationObject();
            if (!automation.IsEmptyOrNull())
                if (InterfacePtr<IInterface> result = automation.AsInterface()) return result;
        }
    } catch (const std::exception&) {
        // The extension object itself is the answer then.
    }
    // Reached when the extension offers no automation object or asking for it threw; nil if the
    // activation answer held no interface.
    return object;
}

}  // namespace kalmor
