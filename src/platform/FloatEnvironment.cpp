#include "platform/FloatEnvironment.h"

namespace kalmor {

#if defined(__x86_64__) && defined(__GNUC__)
namespace {
constexpr std::uint32_t kSseFaults = 0x0d;        // flags: invalid, division by zero, overflow
constexpr std::uint32_t kSseMasks = 0x1f80;       // exception masks
constexpr std::uint32_t kSseRounding = 0x6000;    // rounding control
constexpr std::uint16_t kX87Flags = 0x3f;         // status word: exception flags
constexpr std::uint16_t kX87Masks = 0x3f;         // control word: exception masks
constexpr std::uint16_t kX87Rounding = 0x0c00;    // control word: rounding control

inline std::uint32_t ReadMxcsr() {
    std::uint32_t v;
    asm volatile("stmxcsr %0" : "=m"(v));
    return v;
}
inline void WriteMxcsr(std::uint32_t v) { asm volatile("ldmxcsr %0" : : "m"(v)); }
inline std::uint16_t ReadX87Status() {
    std::uint16_t v;
    asm volatile("fnstsw %0" : "=m"(v));
    return v;
}
inline std::uint16_t ReadX87Control() {
    std::uint16_t v;
    asm volatile("fnstcw %0" : "=m"(v));
    return v;
}
inline void WriteX87Control(std::uint16_t v) { asm volatile("fldcw %0" : : "m"(v)); }
}  // namespace

// The x87 unit keeps its state unless the computation uses it: when the
// caller left no x87 flag raised and no x87 exception unmasked, only the
// vector unit's word is saved and set, and the x87 unit is put back only
// where the computation changed it. Writing the vector unit's word costs
// far more than reading it, so it is written only when it changes: on entry
// when the caller had a fault flag raised, an exception unmasked or another
// rounding, on exit when the computation changed it (a flag it raised
// included). The other flags (inexact, underflow, denormal) are the
// caller's and count for no fault.
FloatEnvironmentScope::FloatEnvironmentScope(bool roundToNearest) {
    const std::uint16_t status = ReadX87Status();
    const std::uint16_t control = ReadX87Control();
    if ((status & kX87Flags) != 0 || (control & kX87Masks) != kX87Masks) {
        std::feholdexcept(&saved_);
        if (roundToNearest) std::fesetround(FE_TONEAREST);
        return;
    }
    whole_ = false;
    x87Control_ = control;
    mxcsr_ = ReadMxcsr();
    std::uint32_t mxcsr = (mxcsr_ & ~kSseFaults) | kSseMasks;
    if (roundToNearest) {
        mxcsr &= ~kSseRounding;
        if ((control & kX87Rounding) != 0) WriteX87Control(static_cast<std::uint16_t>(control & ~kX87Rounding));
    }
    if (mxcsr != mxcsr_) WriteMxcsr(mxcsr);
}

FloatEnvironmentScope::~FloatEnvironmentScope() {
    if (whole_) {
        std::fesetenv(&saved_);
        return;
    }
    // the caller had no x87 flag raised
    if ((ReadX87Status() & kX87Flags) != 0) asm volatile("fnclex");
    if (ReadX87Control() != x87Control_) WriteX87Control(x87Control_);
    if (ReadMxcsr() != mxcsr_) WriteMxcsr(mxcsr_);
}

// The flags of both units, read as the standard library's test reads them
// (their bits are those of the FE_ constants), without its call.
static int RaisedFlags() { return static_cast<int>(ReadMxcsr() | ReadX87Status()); }
#else
FloatEnvironmentScope::FloatEnvironmentScope(bool roundToNearest) {
    std::feholdexcept(&saved_);
    if (roundToNearest) std::fesetround(FE_TONEAREST);
}

FloatEnvironmentScope::~FloatEnvironmentScope() { std::fesetenv(&saved_); }

static int RaisedFlags() { return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW); }
#endif

int FloatEnvironmentScope::Faults() const {
    const int raised = RaisedFlags();
    int faults = ffNone;
    if (raised & FE_INVALID) faults |= ffInvalid;
    if (raised & FE_DIVBYZERO) faults |= ffDivByZero;
    if (raised & FE_OVERFLOW) faults |= ffOverflow;
    return faults;
}

void FloatEnvironmentScope::Clear() { std::feclearexcept(FE_ALL_EXCEPT); }

}  // namespace kalmor
