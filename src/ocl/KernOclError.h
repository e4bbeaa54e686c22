#pragma once
// The error classes of the expression language. Parse and type errors are
// EKernOCLAbort (a silent abort, declared with the object space's errors);
// evaluation errors are EKernOclRunTimeError and inconsistencies of the
// checker EKernOCLInternalError, both below EKernOCLError. Messages start
// with the 0-based position and a colon ("%d:").
#include <cstdint>
#include <string>

#include "kerncore/KernExceptions.h"

namespace kalmor {

class EKernOCLError : public EKern {
public:
    explicit EKernOCLError(std::string message, int32_t position = 0, std::string expression = {})
        : EKern(std::move(message)), Position(position), Expression(std::move(expression)) {}

    int32_t Position = 0;
    std::string Expression;  // the whole expression, set by the facade
    bool PositionKnown = false;
};

class EKernOCLInternalError : public EKernOCLError {
public:
    using EKernOCLError::EKernOCLError;
};

class EKernOclRunTimeError : public EKernOCLError {
public:
    using EKernOCLError::EKernOCLError;
};

// The whole number before the first colon of a message; 0 when there is no
// colon or the text before it is not a number.
int32_t OclPositionFromMessage(const std::string& message);

// Unless the position is known already, takes it from the message and marks
// it known.
void OclComputePosition(EKernOCLAbort& error);
void OclComputePosition(EKernOCLError& error);

}  // namespace kalmor
