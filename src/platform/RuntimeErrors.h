#pragma once
// Run-time errors of the platform: a whole-number result outside its range,
// an integer overflow, an invalid floating-point operation (0/0), a
// floating-point overflow, an integer
// division by zero, an invalid class typecast and the call of an operation
// without body. Code that computes raises
// them explicitly; nothing relies on hardware traps or undefined behaviour.
#include "base/Exception.h"

namespace kalmor {

class EMathError : public Exception {
public:
    using Exception::Exception;
};

class ERangeError : public EMathError {
public:
    ERangeError() : EMathError("Range check error") {}
    using EMathError::EMathError;
};

class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
    using EMathError::EMathError;
};

class EDivByZero : public EMathError {
public:
    EDivByZero() : EMathError("Division by zero") {}
    using EMathError::EMathError;
};

class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
    using EMathError::EMathError;
};

class EIntOverflow : public EMathError {
public:
    EIntOverflow() : EMathError("Integer overflow") {}
    using EMathError::EMathError;
};

class EInvalidCast : public Exception {
public:
    EInvalidCast() : Exception("Invalid class typecast") {}
    using Exception::Exception;
};

// A call of an operation that has no body in its class and that no subclass
// overrides.
class EAbstractError : public Exception {
public:
    EAbstractError() : Exception("Abstract Error") {}
    using Exception::Exception;
};

}  // namespace kalmor
