/*
 * Hands out the started and destroying flags by reference from named process values, and passes
 * batch mode and section name through from glbProjekt.
 */
#include "app/AppState.h"

#include "base/ProcessValue.h"
#include "business/common/glbProjekt.h"

namespace kalmor {

namespace {
constinit ProcessValue<bool> started{"AppStarted"};
constinit ProcessValue<bool> destroying{"AppDestroying"};
}  // namespace

bool& AppStarted() { return *started; }
bool& AppDestroying() { return *destroying; }
bool BatchMode() { return glbProjekt::BatchMode(); }
const std::string& DbSectionName() { return glbProjekt::ConfigSection(); }

}  // namespace kalmor
