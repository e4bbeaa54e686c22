#pragma once
// The type check of the expression language: binds every name of a parsed
// tree to a member, a variable, a type or an operation symbol, computes every
// node's static type, inserts list coercions, rewrites method calls,
// member-style calls and operations applied to collections into plain
// operations and iterations, and marks constant nodes. Errors carry the
// position of the node concerned ("%d:").
#include <cstdint>
#include <memory>

#include "ocl/KernOclNodes.h"

namespace kalmor {

class TKernSystemTypeInfo;
class TKernValueTypeInfo;
class TKernClassTypeInfo;
class TKernSymbolDictionary;
class TKernOclSymbol;
class TKernOcl;

class TKernOclSemanticsVisitor : public TKernOclVisitor {
public:
    TKernOclSemanticsVisitor(TKernSystemTypeInfo* systemTypeInfo, TKernOclEnvironment* environment,
                             TKernSymbolDictionary* symbols, TKernOcl* facade);

    // Checks the node in a place and puts a replacement, when the check
    // leaves one, in its place (the old node is freed).
    void CheckInPlace(TKernOclNode*& place);
    void CheckInPlace(std::unique_ptr<TKernOclNode>& place);
    void CheckInPlace(TKernOclNodeList& list, int32_t index);
    // Checks the places first..last of a node list in turn.
    void CheckRange(TKernOclNodeList& list, int32_t first, int32_t last);

    void VisitCollectionLiteral(TKernOClCollectionLiteral& node) override;
    void VisitOperation(TKernOclOperation& node) override;
    void VisitIteration(TKernOclIteration& node) override;
    void VisitMember(TKernOclMember& node) override;
    void VisitMethod(TKernOclMethod& node) override;
    void VisitStringLiteral(TKernOclStrLiteral& node) override;
    void VisitNumericLiteral(TKernOclNumericLiteral& node) override;
    void VisitEnumLiteral(TKernOclEnumLiteral& node) override;
    void VisitIntegerLiteral(TKernOclIntLiteral& node) override;
    void VisitVariableReference(TKernOclVariableReference& node) override;
    void VisitTypeNode(TKernOclTypeNode& node) override;

    // The nearest common superclass of two classes, or the nearest common
    // super type of two attribute types; nullptr when there is none.
    static TKernValueTypeInfo* CommonSuperType(TKernValueTypeInfo* a, TKernValueTypeInfo* b);

private:
    void CheckNode(TKernOclNode*& node, bool inList);
    void CheckOperation(TKernOclOperation& node, bool firstArgumentChecked);
    TKernOclSymbol* BindSymbol(TKernOclOperation& node);
    void CheckConformance(TKernOclNode& node, TKernValueTypeInfo* formal);
    void SettleResultType(TKernOclOperation& node);
    void InsertCoercions(TKernOclOperation& node);
    bool TestForOperation(TKernOclNode& node);
    void RequireModel(const TKernOclNode& node) const;
    // A reference to the innermost variable in scope, typed by it.
    TKernOclVariableReference* InnermostVariableReference(const TKernOclNode& node);
    TKernValueTypeInfo* ListOf(TKernValueTypeInfo* type) const;
    TKernValueTypeInfo* AttributeType(const char* name) const;
    void Replace(TKernOclNode* replacement);

    TKernSystemTypeInfo* systemTypeInfo_;
    TKernOclNode* replacement_ = nullptr;
    bool navigationSource_ = false;
    TKernSymbolDictionary* symbols_;
    TKernOclEnvironment* environment_;
    TKernOcl* facade_;
};

}  // namespace kalmor
