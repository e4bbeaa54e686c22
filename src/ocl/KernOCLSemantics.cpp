/*
 * Type checks an OCL expression tree before evaluation, binding names to symbols, variables and
 * members and giving nodes their static type and a flag for being constant. CheckNode drives each
 * visit: a visitor method checks its children through CheckInPlace, settles its own node, and may
 * hand back a substitute through Replace, which CheckNode then puts in the node's place. Member
 * and method calls that turn out to be operations are rewritten as operation nodes, and an
 * operation applied to a list becomes a Collect iteration. The visitor's shared state is the
 * pending replacement, the navigation-source flag and the environment of variables, so nested
 * checks must leave the last two as they found them.
 */
#include "ocl/KernOCLSemantics.h"

#include <memory>

#include "base/Text.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOclError.h"
#include "ocl/KernOclSymbol.h"
#include "ocl/KernOclTypeAccess.h"

namespace kalmor {

using namespace ocltypes;

namespace {

// Restores the visitor's navigation-source flag when a visit ends.
class FlagScope {
public:
    // The old value is saved before the new one is written. The value is passed by copy, so a
    // scope may be given the flag itself, which leaves it unchanged and only guarantees its
    // restoration.
    FlagScope(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
    ~FlagScope() { flag_ = saved_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool saved_;
};

[[noreturn]] void Abort(const std::string& message) { throw EKernOCLAbort(message); }
[[noreturn]] void Internal(const std::string& message) { throw EKernOCLInternalError(message); }

TKernOclNode* Arg(TKernOclOperation& node, int32_t i) { return node.Arguments.Get(i); }

// Empties every place of a node list without freeing the nodes.
void DetachAll(TKernOclNodeList& list) {
    // Runs from the end so that the remaining indexes stay valid while places disappear.
    for (int32_t i = list.Count() - 1; i >= 0; --i) list.Delete(i);
}

}  // namespace

TKernOclSemanticsVisitor::TKernOclSemanticsVisitor(TKernSystemTypeInfo* systemTypeInfo,
                                                   TKernOclEnvironment* environment,
                                                   TKernSymbolDictionary* symbols, TKernOcl* facade)
    : systemTypeInfo_(systemTypeInfo), symbols_(symbols), environment_(environment), facade_(facade) {}

void TKernOclSemanticsVisitor::CheckInPlace(TKernOclNode*& place) { CheckNode(place, false); }

void TKernOclSemanticsVisitor::CheckInPlace(std::unique_ptr<TKernOclNode>& place) {
    // Checking may delete the node and put another in its place, so ownership is given up first
    // and whatever pointer results is taken back, on failure too. Otherwise the owner could free a
    // node that is already gone.
    TKernOclNode* node = place.release();
    try {
        CheckNode(node, false);
    } catch (...) {
        place.reset(node);
        throw;
    }
    place.reset(node);
}

void TKernOclSemanticsVisitor::CheckInPlace(TKernOclNodeList& list, int32_t index) {
    TKernOclNode* node = list.Get(index);
    try {
        CheckNode(node, true);
    } catch (...) {
        // Even a failed check may have unwrapped and deleted a coercion, so the current pointer
        // has to go back into the list before the error travels on.
        list.Put(index, node);
        throw;
    }
    list.Put(index, node);
}

void TKernOclSemanticsVisitor::CheckRange(TKernOclNodeList& list, int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) CheckInPlace(list, i);
}

// The node is passed by reference because it may end up as a different object. Callers must store
// the resulting pointer even when this raises, since the old one may have been deleted.
void TKernOclSemanticsVisitor::CheckNode(TKernOclNode*& node, bool inList) {
    if (node == nullptr) Internal("0:Missing node in expression tree");
    // A coercion left from an earlier check is unwrapped first.
    if (node->InheritsFrom(TKernOclLIstCoercion::StaticClass())) {
        auto* coercion = static_cast<TKernOclLIstCoercion*>(node);
        // The child is detached first so that it outlives the wrapper that is deleted next.
        TKernOclNode* child = coercion->DetachChild();
        delete coercion;
        node = child;
        if (node == nullptr) Internal("0:Missing node in expression tree");
        // The need for a coercion is decided anew by the parent's conformance check; a flag left
        // over would wrap the argument again even if it no longer has to be a list.
        if (inList) node->NeedsCoercion = false;
    }
    node->NavigationSource = navigationSource_;
    node->Clear();
    // Each nested check resets this field, so a visitor method must call Replace after its last
    // child check or the substitute is lost.
    replacement_ = nullptr;
    {
        FlagScope scope(navigationSource_, navigationSource_);
        node->Accept(*this);
    }
    if (replacement_ != nullptr) {
        TKernOclNode* replacement = replacement_;
        replacement_ = nullptr;
        // The old node is deleted here, so a visitor that reuses its children in the replacement
        // must have detached them from it before.
        delete node;
        node = replacement;
    }
}

void TKernOclSemanticsVisitor::Replace(TKernOclNode* replacement) { replacement_ = replacement; }

void TKernOclSemanticsVisitor::RequireModel(const TKernOclNode& node) const {
    if (systemTypeInfo_ == nullptr) Abort(Format("%d:This expression needs a context/model", {node.Position}));
}

TKernValueTypeInfo* TKernOclSemanticsVisitor::ListOf(TKernValueTypeInfo* type) const {
    return ocltypes::ListOf(systemTypeInfo_, type);
}

TKernValueTypeInfo* TKernOclSemanticsVisitor::AttributeType(const char* name) const {
    return systemTypeInfo_ != nullptr ? systemTypeInfo_->GetAttributeTypeInfoByName(name) : nullptr;
}

TKernOclSymbol* TKernOclSemanticsVisitor::BindSymbol(TKernOclOperation& node) {
    // A visitor without a symbol dictionary reports every operation as undefined.
    TKernOclSymbol* symbol = symbols_ != nullptr ? symbols_->FindByName(node.OperationName) : nullptr;
    if (symbol == nullptr)
        Abort(Format("%d:Undefined operation: %s", {node.Position, node.OperationName}));
    node.Symbol = symbol;
    return symbol;
}

// Tests an argument against a formal type, where a null formal type accepts anything. A single
// value given for a list parameter is only flagged here; InsertCoercions does the wrapping later,
// so that the result type rules still see the argument's own type.
void TKernOclSemanticsVisitor::CheckConformance(TKernOclNode& node, TKernValueTypeInfo* formal) {
    if (formal == nullptr) return;
    TKernValueTypeInfo* type = StaticType(&node);
    if (type == nullptr) return;  // nothing is known to test against
    if (!ConformsTo(type, formal))
        Abort(Format("%d:%s does not conform to %s", {node.Position, ExpressionName(type), ExpressionName(formal)}));
    if (!IsList(type) && IsList(formal)) node.NeedsCoercion = true;
}

void TKernOclSemanticsVisitor::InsertCoercions(TKernOclOperation& node) {
    for (int32_t i = 0; i < node.Arguments.Count(); ++i) {
        TKernOclNode* argument = node.Arguments.Get(i);
        if (!argument->NeedsCoercion) continue;
        auto* coercion = new TKernOclLIstCoercion(argument);
        coercion->Position = argument->Position;
        coercion->Constant = argument->Constant;
        coercion->NavigationSource = argument->NavigationSource;
        // An argument of type T is wrapped in a node of type list of T, which then takes over its
        // place in the argument list.
        coercion->SetKernType(ListOf(StaticType(argument)));
        node.Arguments.Put(i, coercion);
    }
}

// Finds a type that both types conform to, by climbing the supertypes of a. For two sibling
// classes under P, the first round matches neither way; the second has P as candidate, b conforms
// to it, and P is returned. If one type already conforms to the other, the more general one comes
// back at once. Null means that a type is unknown, the kinds differ or are neither class nor
// attribute, or the climb ran out.
TKernValueTypeInfo* TKernOclSemanticsVisitor::CommonSuperType(TKernValueTypeInfo* a, TKernValueTypeInfo* b) {
    if (a == nullptr || b == nullptr) return nullptr;
    uint8_t kind = Kind(a);
    if (kind != Kind(b) || (kind != KernTypeKindClass && kind != KernTypeKindAttribute)) return nullptr;
    for (TKernValueTypeInfo* candidate = a; candidate != nullptr;) {
        if (ConformsTo(candidate, b)) return b;
        if (ConformsTo(b, candidate)) return candidate;
        if (kind == KernTypeKindClass)
            candidate = static_cast<TKernClassTypeInfo*>(candidate)->SuperClassTypeInfo();
        else
            candidate = static_cast<TKernAttributeTypeInfo*>(candidate)->GetSuperType();
    }
    return nullptr;
}

// Sets the operation's type from the symbol's declared result type or, when it has none, by the
// symbol's deduce rule, which derives it from the arguments. The arguments must be checked
// already, and the call must come before InsertCoercions, because the rules for two arguments of a
// common type may flag one of them for coercion.
void TKernOclSemanticsVisitor::SettleResultType(TKernOclOperation& node) {
    TKernOclSymbol* symbol = node.Symbol;
    TKernValueTypeInfo* result = symbol->GetResultType();
    int32_t count = node.Arguments.Count();
    auto typeOfArgument = [&](int32_t i) -> TKernValueTypeInfo* {
        // Rules may ask for an argument that the call does not have; the answer is then null and
        // not an error.
        return i < count ? StaticType(Arg(node, i)) : nullptr;
    };
    auto valueTypeOfArgument = [&](int32_t i) -> TKernValueTypeInfo* {
        // Reads the type that the argument holds as its value, as a type name node does, and not
        // the argument's own static type.
        return i < count ? AsValueType(Arg(node, i)->GetHeldValue()) : nullptr;
    };
    if (result == nullptr) {
        switch (symbol->GetDeduceMethod()) {
        case 0:
            break;
        case 1:
            if (!node.InheritsFrom(TKernOclIteration::StaticClass()))
                Internal(Format("%d:Only iterations may use CopyLoopVar-semantics! (tried with %s)",
                                {node.Position, symbol->GetName()}));
            result = StaticType(static_cast<TKernOclIteration&>(node).LoopVariable);
            break;
        case 2:
            result = typeOfArgument(0);
            break;
        case 3: {
            TKernValueTypeInfo* type = typeOfArgument(0);
            if (!IsList(type)) Abort(Format("%d:Can't take ListElement-type of a non-list", {node.Position}));
            result = ElementOf(type);
            break;
        }
        case 4:
            result = typeOfArgument(1);
            break;
        case 5:
            result = typeOfArgument(2);
            break;
        case 6:
        case 7: {
            // Rule 6 compares arguments 0 and 1, rule 7 compares arguments 1 and 2. With fewer
            // arguments the result stays untyped.
            int32_t first = symbol->GetDeduceMethod() == 6 ? 0 : 1;
            int32_t second = first + 1;
            if (second >= count) break;
            TKernValueTypeInfo* a = typeOfArgument(first);
            TKernValueTypeInfo* b = typeOfArgument(second);
            bool list = false;
            // If either side is a list, the comparison is between element types and the result is
            // a list. With a list of T and a single S, the second argument is flagged for coercion
            // and the result is a list of the common supertype of T and S.
            if (IsList(a)) {
                list = true;
                a = ElementOf(a);
                if (IsList(b))
                    b = ElementOf(b);
                else
                    Arg(node, second)->NeedsCoercion = true;
            } else if (IsList(b)) {
                list = true;
                Arg(node, first)->NeedsCoercion = true;
                b = ElementOf(b);
            }
            TKernValueTypeInfo* common = CommonSuperType(a, b);
            // A missing common type is accepted only when a list is involved and one element type
            // is unknown, as with an empty collection literal; two known but unrelated types are
            // an error.
            if (common == nullptr && !(list && (a == nullptr || b == nullptr)))
                Abort(Format("%d:The parameters of this operation have no common superclass (%s and %s)",
                             {node.Position, ExpressionName(a), ExpressionName(b)}));
            // A list of an untyped list stays untyped.
            result = list ? ListOf(common) : common;
            break;
        }
        case 8: {
            TKernValueTypeInfo* type = typeOfArgument(1);
            // The result is a list either way, but a list is not wrapped in another list.
            result = IsList(type) ? type : ListOf(type);
            break;
        }
        case 9:
            result = ListOf(valueTypeOfArgument(0));
            break;
        case 10: {
            TKernValueTypeInfo* type = typeOfArgument(0);
            result = type != nullptr ? AsValueType(type->GetKernType()) : nullptr;
            break;
        }
        case 11:
            result = valueTypeOfArgument(1);
            break;
        case 12: {
            TKernValueTypeInfo* type = typeOfArgument(0);
            result = IsList(type) ? type : ListOf(type);
            break;
        }
        default:
            Internal(Format("%d:Unknown result type rule %d", {node.Position, int(symbol->GetDeduceMethod())}));
        }
    }
    node.SetKernType(result);
}

void TKernOclSemanticsVisitor::VisitOperation(TKernOclOperation& node) { CheckOperation(node, false); }

// Checks an operation whose symbol is found by name. firstArgumentChecked is set by
// TestForOperation, whose context has been visited already and becomes argument 0. On failure the
// node is left marked as not constant.
void TKernOclSemanticsVisitor::CheckOperation(TKernOclOperation& node, bool firstArgumentChecked) {
    TKernOclSymbol* symbol = BindSymbol(node);
    // Only a pure operation can be computed once for every context.
    node.Constant = symbol->IsPure();
    try {
        int32_t count = node.Arguments.Count();
        if (count > 0 && !firstArgumentChecked) CheckInPlace(node.Arguments, 0);
        // For a call op(list, x) whose first parameter is not a list, the tree becomes a Collect
        // over the list with the body op(v, x), v being a newly named loop variable. This comes
        // before the parameter count is tested, because the inner operation receives as many
        // arguments and is tested itself.
        if (count > 0 && IsList(StaticType(Arg(node, 0))) && !IsList(symbol->GetArgumentCount() > 0 ? symbol->GetFormalArgument(0) : nullptr)) {
            // The operation applies to each element: an implicit collect.
            std::string variable = environment_->NewName();
            auto operation = std::make_unique<TKernOclOperation>(node.OperationName);
            operation->Position = node.Position;
            auto* reference = new TKernOclVariableReference(variable, nullptr);
            reference->Position = node.Position;
            operation->Arguments.Add(reference);
            // The arguments are divided between two new nodes: argument 0 becomes the collection
            // of the iteration, the others move into the inner operation.
            for (int32_t i = 1; i < count; ++i) operation->Arguments.Add(Arg(node, i));
            auto* iteration = new TKernOclIteration("Collect", ikCollect, new TKernOclVariableBinding(variable));
            iteration->Position = node.Position;
            iteration->LoopVariable->Position = node.Position;
            iteration->Arguments.Add(Arg(node, 0));
            iteration->Arguments.Add(operation.release());
            // The arguments now belong to the new tree, so this node must let go of them before
            // CheckNode deletes it.
            DetachAll(node.Arguments);
            std::unique_ptr<TKernOclNode> place(iteration);
            // The whole iteration is checked like any other node, which visits the collection a
            // second time and the remaining arguments for the first time. The unique_ptr frees the
            // new tree if this raises.
            CheckInPlace(place);
            Replace(place.release());
            node.Constant = false;
            return;
        }
        if (count != symbol->GetArgumentCount())
            Abort(Format("%d:%d parameters expected, %d found...", {node.Position, symbol->GetArgumentCount(), count}));
        CheckRange(node.Arguments, 1, count - 1);
        for (int32_t i = 0; i < count; ++i) {
            TKernOclNode* argument = Arg(node, i);
            // One argument that is not constant is enough to make the whole operation not
            // constant, even if its symbol is pure.
            if (!argument->Constant) node.Constant = false;
            CheckConformance(*argument, symbol->GetFormalArgument(i));
        }
        SettleResultType(node);
        InsertCoercions(node);
    } catch (...) {
        node.Constant = false;
        throw;
    }
}

// Checks an iteration in a fixed order: the collection first, then the loop variable, whose type
// follows from it, then the body arguments with that variable in the environment, and at last the
// result type, which may depend on the body.
void TKernOclSemanticsVisitor::VisitIteration(TKernOclIteration& node) {
    TKernOclSymbol* symbol = BindSymbol(node);
    int32_t count = node.Arguments.Count();
    if (count != symbol->GetArgumentCount())
        Abort(Format("%d:%d parameters expected, %d found...", {node.Position, symbol->GetArgumentCount(), count}));
    try {
        {
            // The flag holds for the collection only; the block ends before the body, which is
            // checked with the flag of the caller.
            FlagScope scope(navigationSource_, true);
            CheckInPlace(node.Arguments, 0);
            CheckConformance(*Arg(node, 0), symbol->GetFormalArgument(0));
        }
        node.Constant = Arg(node, 0)->Constant && symbol->IsPure();
        if (node.LoopVariable == nullptr) node.LoopVariable = new TKernOclVariableBinding();
        TKernOclVariableBinding* variable = node.LoopVariable;
        if (variable->VariableName.empty()) variable->VariableName = environment_->NewName();
        // The collection must be wrapped before its type is read: a single value of type T becomes
        // a list of T here, which gives the loop variable the type T. Without this step the list
        // test below would refuse it.
        InsertCoercions(node);
        // The loop variable always takes the collection's element type; a
        // type written in its declaration is not used.
        variable->Clear();
        TKernValueTypeInfo* collectionType = StaticType(Arg(node, 0));
        if (!IsList(collectionType))
            Internal(Format("%d:Unknown type (%s) of loop variable",
                            {node.Position, collectionType != nullptr ? collectionType->ClassName() : std::string("nil")}));
        variable->SetKernType(ElementOf(collectionType));
        environment_->Push(variable);
        try {
            CheckRange(node.Arguments, 1, count - 1);
            for (int32_t i = 1; i < count; ++i) {
                TKernOclNode* argument = Arg(node, i);
                // A body that reads the loop variable ends up here, since variable references are
                // never constant.
                if (!argument->Constant) node.Constant = false;
                CheckConformance(*argument, symbol->GetFormalArgument(i));
            }
        } catch (...) {
            // The variable must leave the environment on failure as well, or later lookups would
            // still find it.
            environment_->Pop();
            throw;
        }
        environment_->Pop();
        SettleResultType(node);
        InsertCoercions(node);
    } catch (...) {
        node.Constant = false;
        throw;
    }
}

// Builds the implicit context for a member or method written without one, referring to the
// variable on top of the environment. The new node is already bound and typed, so callers use it
// without another check. It belongs to the caller.
TKernOclVariableReference* TKernOclSemanticsVisitor::InnermostVariableReference(const TKernOclNode& node) {
    TKernOclVariableBinding* top = environment_->Top();
    if (top == nullptr) Internal(Format("%d:Can't find variable %s in environment", {node.Position, "Self"}));
    auto* reference = new TKernOclVariableReference(top->VariableName, top);
    reference->Position = node.Position;
    reference->NavigationSource = true;
    reference->SetKernType(StaticType(top));
    return reference;
}

void TKernOclSemanticsVisitor::VisitMember(TKernOclMember& node) {
    FlagScope scope(navigationSource_, true);
    RequireModel(node);
    // A node may be checked more than once, for instance as part of a list moved into an implicit
    // collect, so results of an earlier visit are cleared. The context is kept, so an implicit one
    // added before is now checked like a written one.
    node.MemberType = nullptr;
    node.MemberIndex = -1;
    node.LinkObject = false;
    node.MemberRTInfo = nullptr;
    node.Constant = false;
    if (node.Context != nullptr) {
        CheckInPlace(node.Context);
    } else if (TKernOclVariableBinding* binding = environment_->Find(node.MemberName)) {
        TKernValueTypeInfo* type = StaticType(binding);
        if (type == nullptr)
            Internal(Format("%d:This variable (%s) has no value or type", {node.Position, node.MemberName}));
        auto* reference = new TKernOclVariableReference(node.MemberName, binding);
        reference->Position = node.Position;
        reference->NavigationSource = node.NavigationSource;
        reference->SetKernType(type);
        Replace(reference);
        return;
    } else {
        node.Context = InnermostVariableReference(node);
    }
    TKernValueTypeInfo* contextType = StaticType(node.Context);
    // For a list context the member is looked up on the element type.
    TKernValueTypeInfo* type = ElementOrSelf(contextType);
    if (type == nullptr) Abort(Format("%d:This variable (%s) has no value or type", {node.Position, ""}));
    switch (Kind(type)) {
    case KernTypeKindClass: {
        auto* classType = static_cast<TKernClassTypeInfo*>(type);
        TKernValueTypeInfo* memberType = classType->MemberTypeByExpressionName(node.MemberName);
        TKernClassRTInfo* classInfo = classType->GetClassRTInfo();
        if (memberType != nullptr) {
            node.MemberIndex = classType->MemberIndexByExpressionName(node.MemberName);
            node.MemberType = memberType;
            node.MemberRTInfo = classInfo->FindMemberByExpressionName(node.MemberName);
        } else if (classInfo != nullptr) {
            // Navigation to the link objects of an association class; the
            // last such role wins.
            TKernMemberRTInfoList& members = classInfo->GetMembers();
            for (int32_t i = 0; i < members.Count(); ++i) {
                TKernMemberRTInfo* member = members.GetMember(i);
                if (!member->IsRole()) continue;
                auto* role = static_cast<TKernRoleRTInfo*>(member);
                TKernClassRTInfo* linkClass = role->GetLinkClass();
                if (linkClass == nullptr || !text::SameText(linkClass->GetExpressionName(), node.MemberName))
                    continue;
                TKernValueTypeInfo* linkType = linkClass->GetClassTypeInfo();
                node.MemberType = role->IsMultiRole() ? ListOf(linkType) : linkType;
                node.MemberIndex = role->GetMemberIndex();
                node.MemberRTInfo = role;
                node.LinkObject = true;
            }
        }
        if (node.MemberType != nullptr) {
            // A member of type T reached from a list gives a list of T. A member that is itself a
            // list keeps its type, so the result is not a list of lists.
            node.SetKernType(IsList(node.MemberType) || !IsList(contextType) ? node.MemberType
                                                                             : ListOf(node.MemberType));
        } else if (!TestForOperation(node)) {
            Abort(Format("%d:%s is not a member of %s", {node.Position, node.MemberName, ExpressionName(type)}));
        }
        break;
    }
    case KernTypeKindAttribute:
        if (!TestForOperation(node))
            Abort(Format("%d:Attributes can not have members (tried %s.%s)",
                         {node.Position, TypeText(type), node.MemberName}));
        break;
    case KernTypeKindSystem: {
        // Below the system, the name must be a class name, and the result is typed as a list of
        // that class.
        TKernClassTypeInfo* classType = systemTypeInfo_->GetClassTypeInfoByExpressionName(node.MemberName);
        if (classType == nullptr)
            Abort(Format("%d:%s is not a classname in the model", {node.Position, node.MemberName}));
        node.SetKernType(ListOf(classType));
        break;
    }
    case KernTypeKindType:
        if (!TestForOperation(node))
            Abort(Format("%d:Types can not have members (tried %s.%s)", {node.Position, TypeText(type), node.MemberName}));
        break;
    default:
        Abort(Format("%d:%s is not a member of %s", {node.Position, node.MemberName, ExpressionName(type)}));
    }
}

void TKernOclSemanticsVisitor::VisitMethod(TKernOclMethod& node) {
    RequireModel(node);
    if (node.Context != nullptr)
        CheckInPlace(node.Context);
    else
        node.Context = InnermostVariableReference(node);
    // On success the context and arguments have moved to the new operation, so this node must not
    // be read for them afterwards.
    if (!TestForOperation(node))
        Abort(Format("%d:%s is not an operation on the type %s",
                     {node.Position, node.MethodName, ExpressionName(StaticType(node.Context))}));
}

// Tries to read a member or method node as a call of an operation on its context, so that x.op(y)
// becomes op(x, y). It answers false, with the node unchanged, when no symbol has the name or the
// symbol does not allow the dot form. Otherwise it leaves a checked replacement and answers true;
// errors in the arguments are raised, not answered as false.
bool TKernOclSemanticsVisitor::TestForOperation(TKernOclNode& node) {
    TKernOclMember* member = nullptr;
    TKernOclMethod* method = nullptr;
    if (node.InheritsFrom(TKernOclMember::StaticClass()))
        member = static_cast<TKernOclMember*>(&node);
    else if (node.InheritsFrom(TKernOclMethod::StaticClass()))
        method = static_cast<TKernOclMethod*>(&node);
    else
        Internal(Format("%d:Illegal call for TestForOperation", {node.Position}));
    const std::string& name = member != nullptr ? member->MemberName : method->MethodName;
    TKernOclSymbol* symbol = symbols_ != nullptr ? symbols_->FindByName(name) : nullptr;
    if (symbol == nullptr || !symbol->GetDotCallAllowed()) return false;

    auto operation = std::make_unique<TKernOclOperation>(name);
    operation->Symbol = symbol;
    operation->Position = node.Position;
    operation->NavigationSource = node.NavigationSource;
    if (member != nullptr) {
        operation->Arguments.Add(member->Context);
        // The context now belongs to the operation; leaving it here as well would give it two
        // owners.
        member->Context = nullptr;
    } else {
        operation->Arguments.Add(method->Context);
        method->Context = nullptr;
        for (int32_t i = 0; i < method->Arguments.Count(); ++i) operation->Arguments.Add(method->Arguments.Get(i));
        DetachAll(method->Arguments);
    }
    // The context is checked already; the operation checks the rest.
    replacement_ = nullptr;
    CheckOperation(*operation, true);
    // After an implicit collect the operation is an empty shell, freed when the unique_ptr goes
    // out of scope, and the iteration set by CheckOperation stays as the replacement.
    if (replacement_ == nullptr) Replace(operation.release());  // else the implicit collect took the arguments
    return true;
}

void TKernOclSemanticsVisitor::VisitVariableReference(TKernOclVariableReference& node) {
    TKernOclVariableBinding* binding = environment_->Find(node.VariableName);
    if (binding == nullptr)
        Internal(Format("%d:Can't find variable %s in environment", {node.Position, node.VariableName}));
    // Bound by name at each visit, so the reference follows the environment in force at that
    // moment.
    node.Binding = binding;
    TKernValueTypeInfo* type = StaticType(binding);
    if (type == nullptr) Abort(Format("%d:This variable (%s) has no value or type", {node.Position, node.VariableName}));
    node.SetKernType(type);
    // The value changes with the binding, so the reference cannot be computed once.
    node.Constant = false;
}

void TKernOclSemanticsVisitor::VisitTypeNode(TKernOclTypeNode& node) {
    RequireModel(node);
    node.Constant = false;
    node.SetKernType(systemTypeInfo_->GetMetaType());
    // Class names are tried before attribute type names, so a class wins when both match.
    TKernValueTypeInfo* type = systemTypeInfo_->GetClassTypeInfoByExpressionName(node.TypeName);
    if (type == nullptr) type = systemTypeInfo_->GetAttributeTypeInfoByName(node.TypeName);
    if (type != nullptr) {
        // The type is stored as the node's value, which is where the result type rules that use a
        // held type read it from.
        node.SetReferenceValue(type);
        return;
    }
    TKernOclVariableBinding* innermost = environment_->Top();
    TKernValueTypeInfo* contextType = ElementOrSelf(innermost != nullptr ? StaticType(innermost) : nullptr);
    // Only picks the more helpful message: a name that is a member of the innermost variable's
    // class was probably meant as a member. Both ways raise.
    if (Kind(contextType) == KernTypeKindClass &&
        static_cast<TKernClassTypeInfo*>(contextType)->GetClassRTInfo()->FindMemberByExpressionName(node.TypeName) !=
            nullptr)
        Abort(Format("%d:This is not a typename (but it is a member of the current class context, use lowercase!)",
                     {node.Position}));
    Abort(Format("%d:This is not a typename", {node.Position}));
}

void TKernOclSemanticsVisitor::VisitStringLiteral(TKernOclStrLiteral& node) {
    // The value is made only when the node holds none, then locked against change, since a
    // constant node's value can serve more than one evaluation. The static type is read from the
    // value itself.
    if (node.GetHeldValue() == nullptr) symbols_->GetHelp()->SetStringResult(&node, node.Text);
    static_cast<TKernDirectElement*>(node.GetHeldValue())->MakeImmutable();
    node.SetKernType(TypeOf(node.GetHeldValue()));
    node.Constant = true;
}

void TKernOclSemanticsVisitor::VisitNumericLiteral(TKernOclNumericLiteral& node) {
    if (node.GetHeldValue() == nullptr) symbols_->GetHelp()->SetFloatResult(&node, node.Value);
    static_cast<TKernDirectElement*>(node.GetHeldValue())->MakeImmutable();
    node.SetKernType(TypeOf(node.GetHeldValue()));
    node.Constant = true;
}

void TKernOclSemanticsVisitor::VisitIntegerLiteral(TKernOclIntLiteral& node) {
    if (node.GetHeldValue() == nullptr) symbols_->GetHelp()->SetIntegerResult(&node, node.IntValue);
    static_cast<TKernDirectElement*>(node.GetHeldValue())->MakeImmutable();
    node.SetKernType(TypeOf(node.GetHeldValue()));
    node.Constant = true;
}

void TKernOclSemanticsVisitor::VisitEnumLiteral(TKernOclEnumLiteral& node) {
    // Only the type is set here, no value; without a model the type found is null.
    node.SetKernType(AttributeType("ValueSet"));
    node.Constant = true;
}

void TKernOclSemanticsVisitor::VisitCollectionLiteral(TKernOClCollectionLiteral& node) {
    if (node.Range) {
        TKernValueTypeInfo* integer = AttributeType("Integer");
        bool constant = true;
        // Going through the address of each bound lets a check put a replacement node directly
        // into the field.
        for (TKernOclNode** bound : {&node.RangeStart, &node.RangeStop}) {
            CheckInPlace(*bound);
            if (!ConformsTo(StaticType(*bound), integer))
                Abort(Format("%d:Ranges can only consist of integers", {(*bound)->Position}));
            constant = constant && (*bound)->Constant;
        }
        node.SetKernType(ListOf(integer));
        node.Constant = constant;
        return;
    }
    int32_t count = node.Elements.Count();
    CheckRange(node.Elements, 0, count - 1);
    bool constant = true;
    TKernValueTypeInfo* common = nullptr;
    uint8_t kind = count > 0 ? Kind(StaticType(node.Elements.Get(0))) : tkNone;
    // The first element decides the kind for all: a class if it is one, otherwise attribute, which
    // also covers an empty literal.
    if (kind != KernTypeKindClass) kind = KernTypeKindAttribute;
    for (int32_t i = 0; i < count; ++i) {
        TKernOclNode* element = node.Elements.Get(i);
        constant = constant && element->Constant;
        TKernValueTypeInfo* type = StaticType(element);
        // The common type is folded from left to right, so for elements of types A, B and C it is
        // the supertype of A and B, then of that and C. An element of another kind or without a
        // type gives null and is refused.
        TKernValueTypeInfo* next = Kind(type) == kind ? (i == 0 ? type : CommonSuperType(common, type)) : nullptr;
        if (next == nullptr)
            Abort(Format("%d:All elements in a collection literal must conform to a common type, this one doesn't",
                         {element->Position}));
        common = next;
    }
    // An empty literal never enters the loop, so it is constant and its element type is unknown.
    node.SetKernType(ListOf(common));
    node.Constant = constant;
}

}  // namespace kalmor
