#pragma once
// The evaluator of the expression language: computes the value of a checked
// parse tree against the object space. Each node keeps its value (owned or
// referenced) after the evaluation; the value of the root is the result.
// Plain member steps (from an object or a single reference, no link objects)
// learn the forms of their context and member once; a member step at the
// root hands its value straight to the result (the root stays empty, as
// after handing a value over).
// With a subscriber, the subscriber is subscribed to every element of the
// object space that the result depends on: with RequestResubscribe where a
// value is navigated further (or everything, with the resubscribe-all
// flag), else with RequestReevaluate.
#include <memory>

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
    // Evaluates a member node whose value is handed on at once: the value of
    // a plain step comes back in value and is not stored in the node (true);
    // otherwise the node holds its value as after Evaluate (false).
    bool EvaluateDetached(TKernOclMember& node, TKernElement*& value);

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
