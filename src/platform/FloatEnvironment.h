#pragma once
// Floating-point environment of a computation: clears the exception flags on
// entry, lets the computation ask which of invalid operation, division by zero
// and overflow happened, and restores the caller's environment on exit.
#include <cfenv>

namespace kalmor {

enum FloatFault : int {
    ffNone = 0,
    ffInvalid = 1,
    ffDivByZero = 2,
    ffOverflow = 4,
};

class FloatEnvironmentScope {
public:
    FloatEnvironmentScope();
    ~FloatEnvironmentScope();
    FloatEnvironmentScope(const FloatEnvironmentScope&) = delete;
    FloatEnvironmentScope& operator=(const FloatEnvironmentScope&) = delete;

    // The faults raised since the scope began or since the last Clear.
    int Faults() const;
    void Clear();

private:
    std::fenv_t saved_;
};

}  // namespace kalmor
