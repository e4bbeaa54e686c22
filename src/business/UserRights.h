#pragma once
// The rights of a user until the rights entries of users and groups are
// evaluated: one process-wide hook answers HasClassRight and
// HasElementRight; without it every question answers its default result.
#include <functional>
#include <string>

#include "kerncore/KernClass.h"

namespace kalmor {

class TKernObject;
class TProjektbearbeiter;

// (user, kind, class, element or nullptr, member name, default result).
using TUserRightsHook = std::function<bool(TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool)>;
void SetUserRightsHook(TUserRightsHook hook);

}  // namespace kalmor
