/*
 * Supplies an empty list, so the command registry starts without entries.
 */
#include "business/common/BusinessCommands.h"

namespace kalmor {

std::vector<TCmdRegistration> BusinessCommands() { return {}; }

}  // namespace kalmor
