/*
 * Implements the ownership, double dispatch and value hand-over of the expression tree, and the
 * scope stack that resolves variable names. Deleting a node deletes its children recursively, so
 * freeing the root frees the whole tree, while bindings behind variable references are left alone.
 * Evaluated values move out of their node, but values kept from the type check must survive for
 * the next evaluation. Name lookup relies on Push having normalised the case of each binding's
 * name.
 */
#include "ocl/KernOclNodes.h"

#include "base/Text.h"
#include "kern/KernBusinessElement.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

// ---------------------------------------------------------------- node list

void TKernOclNodeList::CheckIndex(int32_t index) const {
    if (index < 0 || index >= Count())
        throw EKernContainerError(Format("TKernOclNodeList: Index out of bounds (%d)", {index}));
}

TKernOclNode* TKernOclNodeList::Get(int32_t index) const {
    CheckIndex(index);
    return nodes_[static_cast<size_t>(index)];
}

void TKernOclNodeList::Put(int32_t index, TKernOclNode* node) {
    CheckIndex(index);
    nodes_[static_cast<size_t>(index)] = node;
}

void TKernOclNodeList::Delete(int32_t index) {
    CheckIndex(index);
    nodes_.erase(nodes_.begin() + index);
}

void TKernOclNodeList::FreeAll() {
    while (!nodes_.empty()) {
        TKernOclNode* node = nodes_.back();
        // Emptied before the delete, so the list never holds a pointer to a freed node while that
        // node's destructor runs.
        nodes_.back() = nullptr;
        delete node;
        nodes_.pop_back();
    }
}

// ---------------------------------------------------------------- nodes

void TKernOclNode::HandValueTo(TKernIndirectElement* destination) {
    if (!KeepsCheckedValue()) {
        TransferValue(destination);
        return;
    }
    if (destination == nullptr) return;
    TKernElement* value = GetHeldValue();
    // Only an owned business element is copied. Any other kept value, owned or not, is passed by
    // reference, so the destination must not use it after this node is gone.
    auto* business = GetOwnsValue() ? dynamic_cast<TKernBusinessElement*>(value) : nullptr;
    if (business == nullptr) {
        destination->SetReferenceValue(value);
    } else {
        TKernElement* copy = business->CreateCopy();
        if (copy->GetKernType() == nullptr) copy->SetKernType(value->GetKernType());
        destination->SetOwnedValue(copy);
    }
    // The node's static type is only a fallback; a type the destination already has wins.
    if (destination->GetKernType() == nullptr && GetKernType() != nullptr) destination->SetKernType(GetKernType());
}

TKernOclLIstCoercion::~TKernOclLIstCoercion() { delete Child; }

TKernOclNode* TKernOclLIstCoercion::DetachChild() {
    TKernOclNode* child = Child;
    // Without this the destructor would also delete the child now held by the caller. A second
    // call returns nullptr.
    Child = nullptr;
    return child;
}

TKernOclOperation::~TKernOclOperation() {
    // Each argument is freed and its place emptied before the list goes.
    for (int32_t i = 0; i < Arguments.Count(); ++i) {
        TKernOclNode* argument = Arguments.Get(i);
        // The list's own destructor runs afterwards and deletes what it still holds, so a place
        // left filled would be freed twice.
        Arguments.Put(i, nullptr);
        delete argument;
    }
}

// The loop variable goes before the base class frees the arguments, so destructors of nodes there
// must not touch a binding to it.
TKernOclIteration::~TKernOclIteration() { delete LoopVariable; }

TKernOclMember::~TKernOclMember() { delete Context; }

TKernOclMethod::~TKernOclMethod() { delete Context; }

TKernOClCollectionLiteral::~TKernOClCollectionLiteral() {
    delete RangeStart;
    delete RangeStop;
}

// Each class needs its own override: without one, an iteration would be visited as a plain
// operation.
void TKernOclTypeNode::Accept(TKernOclVisitor& v) { v.VisitTypeNode(*this); }
void TKernOclLIstCoercion::Accept(TKernOclVisitor& v) { v.VisitListCoercion(*this); }
void TKernOclOperation::Accept(TKernOclVisitor& v) { v.VisitOperation(*this); }
void TKernOclIteration::Accept(TKernOclVisitor& v) { v.VisitIteration(*this); }
void TKernOclMember::Accept(TKernOclVisitor& v) { v.VisitMember(*this); }
void TKernOclMethod::Accept(TKernOclVisitor& v) { v.VisitMethod(*this); }
void TKernOclVariableBinding::Accept(TKernOclVisitor& v) { v.VisitVariableBinding(*this); }
void TKernOclVariableReference::Accept(TKernOclVisitor& v) { v.VisitVariableReference(*this); }
void TKernOclLiteral::Accept(TKernOclVisitor& v) { v.VisitLiteral(*this); }
void TKernOClCollectionLiteral::Accept(TKernOclVisitor& v) { v.VisitCollectionLiteral(*this); }
void TKernOclStrLiteral::Accept(TKernOclVisitor& v) { v.VisitStringLiteral(*this); }
void TKernOclNumericLiteral::Accept(TKernOclVisitor& v) { v.VisitNumericLiteral(*this); }
void TKernOclIntLiteral::Accept(TKernOclVisitor& v) { v.VisitIntegerLiteral(*this); }
void TKernOclEnumLiteral::Accept(TKernOclVisitor& v) { v.VisitEnumLiteral(*this); }

// ---------------------------------------------------------------- environment

TKernOclEnvironment::~TKernOclEnvironment() {
    while (!stack_.empty()) {
        // A binding owned elsewhere, such as an iteration's loop variable, must be popped before
        // this runs or it is freed twice.
        delete stack_.back();
        stack_.pop_back();
    }
}

void TKernOclEnvironment::Push(TKernOclVariableBinding* binding) {
    binding->VariableName = text::UpperCase(binding->VariableName);
    stack_.push_back(binding);
}

TKernOclVariableBinding* TKernOclEnvironment::Pop() {
    if (stack_.empty()) return nullptr;
    TKernOclVariableBinding* top = stack_.back();
    stack_.pop_back();
    return top;
}

TKernOclVariableBinding* TKernOclEnvironment::Find(const std::string& name) const {
    const std::string upper = text::UpperCase(name);
    // Searches from the top, so inner names hide outer ones: after pushing "x" and then "X", "x"
    // finds the second until it is popped.
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        if ((*it)->VariableName == upper) return *it;
    }
    return nullptr;
}

std::string TKernOclEnvironment::NewName() { return std::to_string(counter_++) + "#GenSym"; }

}  // namespace kalmor
