// The program's upgrade steps join the process's registry when the program
// starts: the version steps of the older releases, the steps of the releases
// 5.3.2.0 to 6.0.0.0 (the database steps among them), the id steps.
#include "dbsetup/DbUpgradeHandler.h"
#include "dbsetup/IdUpgradeSteps.h"
#include "dbsetup/UpgradeManager.h"
#include "dbsetup/VersionUpgradeSteps.h"

namespace kalmor {
namespace {

const bool registered = [] {
    RegisterVersionSteps(UpgradeManager());
    RegisterDbUpgradeSteps(UpgradeManager());
    RegisterIdSteps(UpgradeManager());
    return true;
}();

}  // namespace
}  // namespace kalmor
