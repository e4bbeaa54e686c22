#pragma once
// The abstract expression evaluator that elements reach through
// GetEvaluator. The expression layer implements it.
//
// Expressions: elements reach an evaluator only through the abstract TKernEvaluator
// (kern/KernEvaluator.h) of their type. An EKernOCLAbort leaving an evaluation becomes an EKern
// carrying the expression text.
#include <string>

#include "kerncore/KernClass.h"

namespace kalmor {

class TKernElement;
class TKernMetaElement;
class TKernIndirectElement;
class TKernSubscriber;

class TKernEvaluator : public TObject {
    KERN_CLASS(TKernEvaluator, TObject)
public:
    // Binds a variable of the evaluator's environment: to the element (and
    // its type) when given, else to the type alone.
    virtual void DefineVariable(const std::string& name, TKernElement* element, TKernMetaElement* type,
                                bool subscribe) = 0;
    // Evaluates the expression on the element into the result holder; with a
    // subscriber, subscribes it to everything the result depends on.
    virtual void Evaluate(const std::string& expression, TKernElement* element, TKernSubscriber* subscriber,
                          bool resubscribeAll, TKernIndirectElement* result) = 0;
    // The static type of the expression in the context type; empty (or the
    // error, with raise) when it does not check.
    virtual TKernMetaElement* ExpressionType(const std::string& expression, TKernMetaElement* contextType,
                                             bool raise) = 0;
};

}  // namespace kalmor
