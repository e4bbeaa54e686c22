#pragma once
// The error classes of the object space. Messages usually begin with the
// class name of the element concerned ("%s" in the texts).
//
// Errors: EKern and its family in kerncore/KernExceptions.h (EKernInternal,
// EKernFeatureNotImplementedYet, EKernBadColumnIndex, EKernContainerError, EKernAccessNullValue),
// plus the silent EAbort and EKernOCLAbort, which the expression layer raises and elements
// recognise.
#include <cstdint>
#include <string>

#include "base/Exception.h"

namespace kalmor {

// Every error of the object space unless stated otherwise.
class EKern : public Exception {
public:
    using Exception::Exception;
};

// Internal inconsistencies (illegal state changes among them).
class EKernInternal : public EKern {
public:
    using EKern::EKern;
};

// A declared feature that is not provided.
class EKernFeatureNotImplementedYet : public EKernInternal {
public:
    using EKernInternal::EKernInternal;
};

class EKernBadColumnIndex : public EKernInternal {
public:
    using EKernInternal::EKernInternal;
};

// Index and capacity errors of the framework's containers.
class EKernContainerError : public EKern {
public:
    using EKern::EKern;
};

// Reading the value of a null attribute where a value is needed.
class EKernAccessNullValue : public EKern {
public:
    using EKern::EKern;
};

// The silent abort: a default error display does not show it.
class EAbort : public Exception {
public:
    using Exception::Exception;
};

// Parse and type errors of expressions. Declared here because elements
// replace it by an EKern carrying the expression text; the expression layer
// raises it. The message starts with the position ("%d:").
class EKernOCLAbort : public EAbort {
public:
    explicit EKernOCLAbort(std::string message, int32_t position = 0,
                           std::string expression = {})
        : EAbort(std::move(message)), Position(position), Expression(std::move(expression)) {}

    int32_t Position = 0;
    std::string Expression;  // the whole expression, set by the facade
    bool PositionKnown = false;
};

}  // namespace kalmor
