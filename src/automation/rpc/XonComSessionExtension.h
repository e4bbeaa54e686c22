#pragma once
// The automation object of an extension for the session's GetExtension:
// nil when no installed extension matches the id or kind; the object that
// the extension interface hands out, else the extension object itself.
#include <string>

#include "base/Interface.h"

namespace kalmor {

InterfacePtr<IInterface> ExtensionAutomationObject(const std::string& name);

}  // namespace kalmor
