#pragma once
// The evaluator of the expression language: computes the value of a checked
// parse tree against the object space. Each node keeps its value (owned or
// referenced) after the evaluation; the value of the root is the result.
// Plain member steps (from an object or a single reference, no link objects)
// learn the forms of their context and member once. Without a subscriber, a
// tree that is a chain of member steps from a variable is evaluated as a
// chain: plain steps keep no values in their nodes and the root's value goes
// straight to the result (TKernOcl finds such chains when it checks a tree).
// With a subscriber, the subscriber is subscribed to every element of the
// object space that the result depends on: with RequestResubscribe where a
// value is navigated further (or everything, with the resubscribe-all
// flag), else with RequestReevaluate.
#include <memory>
#include <vector>

#include "ocl/KernOclNodes.h"

namespace kalmor {

class TKernSubscriber;
class TKernOcl;
class TKernList;
class TKernObjectList;

// One entry of a sort: the element (not owned) and the holder its key's
// value was moved into.
class TKernOCLSortClass {
public:
    explicit TKernOCLSortClass(TKernElement* element);
    ~TKernOCLSortClass();
    TKernOCLSortClass(const TKernOCLSortClass&) = delete;
    TKernOCLSortClass& operator=(const TKernOCLSortClass&) = delete;

    TKernElement* Element;
    TKernIndirectElement* Key;  // owned
};

class TKernOclEvaluatorVisitor : public TKernOclVisitor {
public:
    TKernOclEvaluatorVisitor(TKernSubscriber* subscriber, bool resubscribeAll, TKernOcl* facade);

    void Evaluate(TKernOclNode& node) { node.Accept(*this); }
    // Evaluates a chain of member steps (innermost first, each the context
    // of the next) from a variable, the root last, without a subscriber.
    // Plain steps hand their values on without keeping them in their nodes
    // (a node is emptied of what an earlier evaluation left there); another
    // step keeps its value in its node as after Evaluate. The root's value
    // comes back in value (true) or stays in the root (false).
    bool EvaluateChain(TKernOclVariableReference& start, const std::vector<TKernOclMember*>& chain,
                       TKernElement*& value);

    void VisitListCoercion(TKernOclLIstCoercion& node) override;
    void VisitCollectionLiteral(TKernOClCollectionLiteral& node) override;
    void VisitOperation(TKernOclOperation& node) override;
    void VisitIteration(TKernOclIteration& node) override;
    void VisitMember(TKernOclMember& node) override;
    void VisitEnumLiteral(TKernOclEnumLiteral&) override {}
    void VisitVariableReference(TKernOclVariableReference& node) override;

private:
    bool Accepts(TKernElement* element) const;
    int RequestFor(const TKernOclNode& node) const;
    void Subscribe(TKernElement* element, int requestedEvent) const;
    void SubscribeValue(TKernOclNode& node) const;
    void EvaluateResubscribing(TKernOclNode& node);
    // How a plain step (no link objects) goes from a context: from an
    // object, from the object of a single reference, or not plainly (the
    // general way takes it).
    enum StepForm : uint8_t { sfUnknown = 0, sfObject = 1, sfReference = 2, sfGeneral = 3 };
    enum StepResult : uint8_t { srGeneral, srValue, srInNode };
    StepForm ContextForm(TKernOclMember& node, TKernElement* context) const;
    // A plain step: the member reached (or nullptr) in value (srValue), a
    // list put into the node (srInNode), or nothing done (srGeneral).
    StepResult PlainStep(TKernOclMember& node, TKernElement* context, TKernElement*& value);
    // The member step the plain one does not take, on a present context.
    void NavigateMember(TKernOclMember& node, TKernElement* context);
    void NavigateList(TKernOclMember& node, TKernObjectList* context);
    void NavigateObject(TKernOclMember& node, TKernElement* context);
    void NavigateSystem(TKernOclMember& node, TKernElement* context);
    // Puts the list or its accepted part into the node.
    void PutFiltered(TKernOclMember& node, TKernList* list);
    void Sort(TKernOclIteration& node, TKernList* collection, TKernList* result);

    TKernSubscriber* subscriber_;
    bool resubscribeAll_;
    TKernOcl* facade_;
};

}  // namespace kalmor
