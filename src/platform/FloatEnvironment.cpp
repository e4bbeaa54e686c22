#include "platform/FloatEnvironment.h"

namespace kalmor {

FloatEnvironmentScope::FloatEnvironmentScope() {
    std::feholdexcept(&saved_);
    std::feclearexcept(FE_ALL_EXCEPT);
}

FloatEnvironmentScope::~FloatEnvironmentScope() { std::fesetenv(&saved_); }

int FloatEnvironmentScope::Faults() const {
    int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    int faults = ffNone;
    if (raised & FE_INVALID) faults |= ffInvalid;
    if (raised & FE_DIVBYZERO) faults |= ffDivByZero;
    if (raised & FE_OVERFLOW) faults |= ffOverflow;
    return faults;
}

void FloatEnvironmentScope::Clear() { std::feclearexcept(FE_ALL_EXCEPT); }

}  // namespace kalmor
