#pragma once
// Expression evaluation for business code through one pool of evaluators:
// nested evaluations each get an evaluator of their own, and every pooled
// evaluator refuses the elements that the logged-in user may not read.
//
// The evaluator pool (qorOclEvaluatorProvider.h): a stack of TKernOcl whose element filter is
// ReadCheck; without a session only settings, sessions and the database version are readable. Its
// evaluators keep what they parsed in the types of the default system: they are dropped when that
// system is freed or another becomes the default.
#include <memory>
#include <string>
#include <vector>

#include "kern/KernSubscription.h"

namespace kalmor {

class TKernElement;
class TKernIndirectElement;
class TKernOcl;
class TKernSubscriber;
class TKernSystem;

// Whether the logged-in user may read the element: a business object as a
// whole, a member of one by the member's read right, never a withheld value
// of a computed row (WithheldValues.h); anything else may be read. A refusal of a business element is logged on "security".
bool ReadAllowed(TKernElement* element);
// Raises EXonReadCheckException "read-access check failed." when reading is
// not allowed.
void ReadCheck(TKernElement* element);

class TOclEvaluatorProvider {
public:
    TOclEvaluatorProvider();
    ~TOclEvaluatorProvider();

    // accepted, when given, is set to the element the read check passed
    // last in this evaluation (nullptr for none).
    void Evaluate(const std::string& expression, TKernElement* element, TKernIndirectElement* result,
                  bool resubscribe, TKernSubscriber* subscriber, TKernElement** accepted = nullptr);
    void SetVariableFromExpression(const std::string& name, TKernElement* element, bool subscribe,
                                   const std::string& expression);
    // Evaluators held now (diagnostics and tests).
    int32_t PooledCount() const { return static_cast<int32_t>(evaluators_.size()); }

private:
    struct Pooled;
    Pooled* GetEvaluator();
    void ReturnEvaluator(Pooled* evaluator);
    // The evaluators keep what they parsed and looked up in the types of one
    // object system, the default system of the process: when it is freed or
    // another becomes the default, they are dropped (an evaluation running
    // meanwhile finishes first).
    void FollowDefaultSystem();

    std::vector<std::unique_ptr<Pooled>> evaluators_;
    int32_t index_ = -1;
    TKernSystem* system_ = nullptr;
    bool systemGone_ = false;
    TKernPassthroughSubscriber systemWatcher_;
};

// The pool of the process, made on first use.
TOclEvaluatorProvider& OclEvaluatorProvider();
void FreeOclEvaluatorProvider();

// Evaluates through the pool and answers ReadAllowed of the result (not
// asked again for the value the evaluation's own check passed last); a read
// check failing during the evaluation clears the result and answers false.
bool TryEvaluateOcl(TKernElement* element, const std::string& expression, TKernIndirectElement* result,
                    bool resubscribe = false, TKernSubscriber* subscriber = nullptr);
// Evaluates through the pool, then ReadCheck of the result.
void EvaluateOclReadChecked(TKernElement* element, const std::string& expression, TKernIndirectElement* result,
                            bool resubscribe = false, TKernSubscriber* subscriber = nullptr);
void SetOclVariable(const std::string& name, TKernElement* element, bool subscribe, const std::string& expression);

}  // namespace kalmor
