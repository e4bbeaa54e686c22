#pragma once
// The parse tree of the expression language. Every node is an indirect
// element: its KernType is the node's static type (set by the type check)
// and its value is the node's current value (owned or referenced).
//
// Nodes own their children, their node lists and their loop variable;
// symbols, bindings of variable references, member types and member infos
// are referenced only.
#include <cstdint>
#include <string>
#include <vector>

#include "kern/KernElement.h"

namespace kalmor {

class TKernOclVisitor;
class TKernOclSymbol;
class TKernValueTypeInfo;
class TKernMemberRTInfo;

class TKernOclNode : public TKernIndirectElement {
    KERN_CLASS(TKernOclNode, TKernIndirectElement)
public:
    TKernOclNode() = default;
    virtual void Accept(TKernOclVisitor& visitor) = 0;

    // Literal and type nodes keep the value the type check gave them for
    // every later evaluation; an evaluation never clears or takes it.
    virtual bool KeepsCheckedValue() const { return false; }
    // Hands the node's value to the destination: a value the evaluation
    // computed moves; a kept value is copied (a business element) or
    // referenced (a meta element) and stays in the node.
    void HandValueTo(TKernIndirectElement* destination);

    bool NeedsCoercion = false;    // a non-list argument where a list is expected
    bool Constant = false;         // the value does not depend on the context
    int32_t Position = 0;          // 0-based character offset of the producing token
    bool NavigationSource = false; // the value is navigated further
};

// An ordered list of nodes that owns them. A place may be empty (nullptr)
// while a rewrite moves nodes around.
class TKernOclNodeList {
public:
    TKernOclNodeList() = default;
    TKernOclNodeList(const TKernOclNodeList&) = delete;
    TKernOclNodeList& operator=(const TKernOclNodeList&) = delete;
    ~TKernOclNodeList() { FreeAll(); }

    TKernOclNode* Get(int32_t index) const;
    // Stores the node at the index without freeing what was there.
    void Put(int32_t index, TKernOclNode* node);
    void Add(TKernOclNode* node) { nodes_.push_back(node); }
    int32_t Count() const { return static_cast<int32_t>(nodes_.size()); }
    // Removes the place (the node is not freed) and closes the gap.
    void Delete(int32_t index);
    // Frees every node from the last to the first, then clears.
    void FreeAll();

private:
    void CheckIndex(int32_t index) const;
    std::vector<TKernOclNode*> nodes_;
};

// A capitalised name without context: a type.
class TKernOclTypeNode : public TKernOclNode {
    KERN_CLASS(TKernOclTypeNode, TKernOclNode)
public:
    explicit TKernOclTypeNode(std::string typeName) : TypeName(std::move(typeName)) {}
    void Accept(TKernOclVisitor& visitor) override;
    bool KeepsCheckedValue() const override { return true; }
    std::string TypeName;
};

// Inserted by the type check around an argument that must become a list.
class TKernOclLIstCoercion : public TKernOclNode {
    KERN_CLASS(TKernOclLIstCoercion, TKernOclNode)
public:
    explicit TKernOclLIstCoercion(TKernOclNode* child = nullptr) : Child(child) {}
    ~TKernOclLIstCoercion() override;
    void Accept(TKernOclVisitor& visitor) override;
    // Hands the child over (the coercion no longer owns it).
    TKernOclNode* DetachChild();
    TKernOclNode* Child;  // owned
};

// Operators, if-expressions, arrow calls and calls rewritten from method or
// member form. Arguments: the context or first operand first.
class TKernOclOperation : public TKernOclNode {
    KERN_CLASS(TKernOclOperation, TKernOclNode)
public:
    explicit TKernOclOperation(std::string operationName, uint8_t iteratorKind = 0)
        : IteratorKind(iteratorKind), OperationName(std::move(operationName)) {}
    ~TKernOclOperation() override;
    void Accept(TKernOclVisitor& visitor) override;

    uint8_t IteratorKind;           // 0 for a plain operation
    TKernOclNodeList Arguments;     // owned
    TKernOclSymbol* Symbol = nullptr;  // bound by the type check, not owned
    std::string OperationName;      // as written
};

class TKernOclVariableBinding;

// Iterator kinds of arrow calls.
enum TKernOclIteratorKind : uint8_t {
    ikNone = 0, ikSelect = 1, ikReject = 2, ikCollect = 3, ikIterate = 4, ikExists = 5,
    ikForAll = 6, ikOrderBy = 7, ikOrderDescending = 8,
};

// Arrow calls of select and the other iterators.
class TKernOclIteration : public TKernOclOperation {
    KERN_CLASS(TKernOclIteration, TKernOclOperation)
public:
    TKernOclIteration(std::string operationName, uint8_t iteratorKind, TKernOclVariableBinding* loopVariable)
        : TKernOclOperation(std::move(operationName), iteratorKind), LoopVariable(loopVariable) {}
    ~TKernOclIteration() override;
    void Accept(TKernOclVisitor& visitor) override;
    TKernOclVariableBinding* LoopVariable;  // owned
};

// A member after a dot, or a lone member name.
class TKernOclMember : public TKernOclNode {
    KERN_CLASS(TKernOclMember, TKernOclNode)
public:
    TKernOclMember(TKernOclNode* context, std::string memberName)
        : Context(context), MemberName(std::move(memberName)) {}
    ~TKernOclMember() override;
    void Accept(TKernOclVisitor& visitor) override;

    TKernOclNode* Context;                    // owned; empty until the checker supplies it
    std::string MemberName;
    TKernValueTypeInfo* MemberType = nullptr; // set by the type check
    int32_t MemberIndex = -1;
    bool LinkObject = false;                  // navigation to the link objects
    TKernOclNodeList Qualifiers;              // owned; parsed, not otherwise used
    TKernMemberRTInfo* MemberRTInfo = nullptr;
    // What evaluations learnt of the last context (its class and type: an
    // object or a single reference) and of the last member's class (a list
    // or not), so that a step over the same ones asks nothing again.
    TClass SeenContextClass = nullptr;
    TKernMetaElement* SeenContextType = nullptr;
    uint8_t SeenContextForm = 0;
    TClass SeenMemberClass = nullptr;
    bool SeenMemberIsList = false;
};

// A name with an argument list, after a dot or alone; the type check always
// rewrites it into an operation.
class TKernOclMethod : public TKernOclNode {
    KERN_CLASS(TKernOclMethod, TKernOclNode)
public:
    TKernOclMethod(TKernOclNode* context, std::string methodName)
        : Context(context), MethodName(std::move(methodName)) {}
    ~TKernOclMethod() override;
    void Accept(TKernOclVisitor& visitor) override;

    TKernOclNode* Context;  // owned
    std::string MethodName;
    TKernOclNodeList Arguments;  // owned
};

// Loop variables, Self, and variables defined by the evaluator's owner.
class TKernOclVariableBinding : public TKernOclNode {
    KERN_CLASS(TKernOclVariableBinding, TKernOclNode)
public:
    explicit TKernOclVariableBinding(std::string variableName = {}) : VariableName(std::move(variableName)) {}
    void Accept(TKernOclVisitor& visitor) override;

    std::string VariableName;
    bool SubscribeToVariable = false;
    std::vector<std::string> DeclaredTypeNameParts;  // parsed, not otherwise used
};

// A name that is a variable in scope.
class TKernOclVariableReference : public TKernOclNode {
    KERN_CLASS(TKernOclVariableReference, TKernOclNode)
public:
    TKernOclVariableReference(std::string variableName, TKernOclVariableBinding* binding)
        : VariableName(std::move(variableName)), Binding(binding) {}
    void Accept(TKernOclVisitor& visitor) override;

    std::string VariableName;
    TKernOclVariableBinding* Binding;  // not owned
};

class TKernOclLiteral : public TKernOclNode {
    KERN_CLASS(TKernOclLiteral, TKernOclNode)
public:
    void Accept(TKernOclVisitor& visitor) override;
    bool KeepsCheckedValue() const override { return true; }
};

enum TKernOclCollectionKind : uint8_t { ckSet = 0, ckBag = 1, ckSequence = 2 };

class TKernOClCollectionLiteral : public TKernOclLiteral {
    KERN_CLASS(TKernOClCollectionLiteral, TKernOclLiteral)
public:
    explicit TKernOClCollectionLiteral(uint8_t collectionKind) : CollectionKind(collectionKind) {}
    ~TKernOClCollectionLiteral() override;
    void Accept(TKernOclVisitor& visitor) override;
    // Its list is built anew by every evaluation.
    bool KeepsCheckedValue() const override { return false; }

    uint8_t CollectionKind;
    bool Range = false;
    TKernOclNode* RangeStart = nullptr;  // owned
    TKernOclNode* RangeStop = nullptr;   // owned
    TKernOclNodeList Elements;           // owned; used when not a range
};

class TKernOclStrLiteral : public TKernOclLiteral {
    KERN_CLASS(TKernOclStrLiteral, TKernOclLiteral)
public:
    explicit TKernOclStrLiteral(std::string text) : Text(std::move(text)) {}
    void Accept(TKernOclVisitor& visitor) override;
    std::string Text;
};

class TKernOclNumericLiteral : public TKernOclLiteral {
    KERN_CLASS(TKernOclNumericLiteral, TKernOclLiteral)
public:
    explicit TKernOclNumericLiteral(double value) : Value(value) {}
    void Accept(TKernOclVisitor& visitor) override;
    double Value;
};

class TKernOclIntLiteral : public TKernOclNumericLiteral {
    KERN_CLASS(TKernOclIntLiteral, TKernOclNumericLiteral)
public:
    explicit TKernOclIntLiteral(int32_t value) : TKernOclNumericLiteral(value), IntValue(value) {}
    void Accept(TKernOclVisitor& visitor) override;
    int32_t IntValue;
};

class TKernOclEnumLiteral : public TKernOclLiteral {
    KERN_CLASS(TKernOclEnumLiteral, TKernOclLiteral)
public:
    explicit TKernOclEnumLiteral(std::string literalName) : LiteralName(std::move(literalName)) {}
    void Accept(TKernOclVisitor& visitor) override;
    std::string LiteralName;  // without the number sign
};

// Fifteen visit operations, in slot order; all empty here.
class TKernOclVisitor {
public:
    virtual ~TKernOclVisitor() = default;
    virtual void VisitNode(TKernOclNode&) {}  // never called by a node
    virtual void VisitListCoercion(TKernOclLIstCoercion&) {}
    virtual void VisitCollectionLiteral(TKernOClCollectionLiteral&) {}
    virtual void VisitOperation(TKernOclOperation&) {}
    virtual void VisitIteration(TKernOclIteration&) {}
    virtual void VisitMember(TKernOclMember&) {}
    virtual void VisitMethod(TKernOclMethod&) {}
    virtual void VisitLiteral(TKernOclLiteral&) {}
    virtual void VisitStringLiteral(TKernOclStrLiteral&) {}
    virtual void VisitNumericLiteral(TKernOclNumericLiteral&) {}
    virtual void VisitEnumLiteral(TKernOclEnumLiteral&) {}
    virtual void VisitIntegerLiteral(TKernOclIntLiteral&) {}
    virtual void VisitVariableBinding(TKernOclVariableBinding&) {}
    virtual void VisitVariableReference(TKernOclVariableReference&) {}
    virtual void VisitTypeNode(TKernOclTypeNode&) {}
};

// The variables in scope: a stack of bindings, not owned except at
// destruction (the bindings still on the stack are freed, top first).
class TKernOclEnvironment {
public:
    TKernOclEnvironment() = default;
    TKernOclEnvironment(const TKernOclEnvironment&) = delete;
    TKernOclEnvironment& operator=(const TKernOclEnvironment&) = delete;
    ~TKernOclEnvironment();

    // Upper-cases the binding's name in place, then appends it.
    void Push(TKernOclVariableBinding* binding);
    // Removes the top binding without freeing it (nothing when empty).
    TKernOclVariableBinding* Pop();
    int32_t Count() const { return static_cast<int32_t>(stack_.size()); }
    TKernOclVariableBinding* Top() const { return stack_.empty() ? nullptr : stack_.back(); }
    TKernOclVariableBinding* Get(int32_t index) const { return stack_.at(static_cast<size_t>(index)); }
    // The innermost binding of that name (case does not matter), or nullptr.
    TKernOclVariableBinding* Find(const std::string& name) const;
    // "0#GenSym", "1#GenSym", ...: names no expression can write.
    std::string NewName();

private:
    int32_t counter_ = 0;
    std::vector<TKernOclVariableBinding*> stack_;
};

}  // namespace kalmor
