#pragma once
// Floating-point environment of a computation: clears the fault flags
// (invalid operation, division by zero, overflow) on entry (exceptions do
// not trap inside the scope), lets the computation ask which of those faults
// happened, and restores the caller's environment, flags included, on exit.
// A scope that finds the environment as it wants it (inside another scope,
// as a rule) only reads it.
#include <cfenv>
#include <cstdint>

namespace kalmor {

enum FloatFault : int {
    ffNone = 0,
    ffInvalid = 1,
    ffDivByZero = 2,
    ffOverflow = 4,
};

class FloatEnvironmentScope {
public:
    // roundToNearest: the scope computes with rounding to nearest.
    explicit FloatEnvironmentScope(bool roundToNearest = false);
    ~FloatEnvironmentScope();
    FloatEnvironmentScope(const FloatEnvironmentScope&) = delete;
    FloatEnvironmentScope& operator=(const FloatEnvironmentScope&) = delete;

    // The faults raised since the scope began or since the last Clear.
    int Faults() const;
    void Clear();

private:
    // Whether the whole environment was saved (else only the vector unit's
    // control and status word and the x87 control word, which is the common
    // case and much cheaper).
    bool whole_ = true;
    std::uint32_t mxcsr_ = 0;
    std::uint16_t x87Control_ = 0;
    std::fenv_t saved_;
};

}  // namespace kalmor
