// The program's upgrade steps join the process's registry when the program
// starts.
#include "dbsetup/IdUpgradeSteps.h"
#include "dbsetup/UpgradeManager.h"
#include "dbsetup/VersionUpgradeSteps.h"

namespace kalmor {
namespace {

const bool registered = [] {
    RegisterVersionSteps(UpgradeManager());
    RegisterIdSteps(UpgradeManager());
    return true;
}();

}  // namespace
}  // namespace kalmor
