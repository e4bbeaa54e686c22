#include "app/AppState.h"

#include "base/ProcessValue.h"

namespace kalmor {

namespace {
constinit ProcessValue<bool> started{"AppStarted"};
constinit ProcessValue<bool> destroying{"AppDestroying"};
}  // namespace

bool& AppStarted() { return *started; }
bool& AppDestroying() { return *destroying; }

}  // namespace kalmor
