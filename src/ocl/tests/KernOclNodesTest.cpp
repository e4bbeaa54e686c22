/*
 * Checks the building blocks of the expression tree without running a parser or evaluator: visitor
 * dispatch, ownership of child nodes, the variable environment and error positions. Dispatch is
 * observed through a visitor that logs its calls, ownership through literals that count their own
 * destruction in a shared global. Nodes free their children, whereas a node list gives up or
 * replaces an entry without freeing it, so the tests take over such pointers themselves. The
 * environment hands a popped binding back to its caller and frees those still on it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ocl/KernOclError.h"
#include "ocl/KernOclNodes.h"

using namespace kalmor;

namespace {

// Records which visit operation each node calls.
class SlotRecorder : public TKernOclVisitor {
public:
    std::vector<std::string> Calls;
    // The expected list holds no "Node", so a kind that reached this general slot instead of its
    // own would fail the comparison.
    void VisitNode(TKernOclNode&) override { Calls.push_back("Node"); }
    void VisitListCoercion(TKernOclLIstCoercion&) override { Calls.push_back("ListCoercion"); }
    void VisitCollectionLiteral(TKernOClCollectionLiteral&) override { Calls.push_back("CollectionLiteral"); }
    void VisitOperation(TKernOclOperation&) override { Calls.push_back("Operation"); }
    void VisitIteration(TKernOclIteration&) override { Calls.push_back("Iteration"); }
    void VisitMember(TKernOclMember&) override { Calls.push_back("Member"); }
    void VisitMethod(TKernOclMethod&) override { Calls.push_back("Method"); }
    void VisitLiteral(TKernOclLiteral&) override { Calls.push_back("Literal"); }
    void VisitStringLiteral(TKernOclStrLiteral&) override { Calls.push_back("StringLiteral"); }
    void VisitNumericLiteral(TKernOclNumericLiteral&) override { Calls.push_back("NumericLiteral"); }
    void VisitEnumLiteral(TKernOclEnumLiteral&) override { Calls.push_back("EnumLiteral"); }
    void VisitIntegerLiteral(TKernOclIntLiteral&) override { Calls.push_back("IntegerLiteral"); }
    void VisitVariableBinding(TKernOclVariableBinding&) override { Calls.push_back("VariableBinding"); }
    void VisitVariableReference(TKernOclVariableReference&) override { Calls.push_back("VariableReference"); }
    void VisitTypeNode(TKernOclTypeNode&) override { Calls.push_back("TypeNode"); }
};

// Counts destructions of the nodes of a tree.
int gDestroyed = 0;
// The count is a global because it must outlive the literals. Trees delete these through base
// pointers, which reaches this destructor because the base destructor is virtual.
class CountedLiteral : public TKernOclIntLiteral {
public:
    explicit CountedLiteral(int32_t v) : TKernOclIntLiteral(v) {}
    ~CountedLiteral() override { ++gDestroyed; }
};

}  // namespace

TEST(OclNodes, EachKindCallsItsOwnVisitSlot) {
    std::vector<std::unique_ptr<TKernOclNode>> nodes;
    nodes.emplace_back(new TKernOclLIstCoercion());
    nodes.emplace_back(new TKernOClCollectionLiteral(ckSet));
    nodes.emplace_back(new TKernOclOperation("+"));
    nodes.emplace_back(new TKernOclIteration("select", ikSelect, new TKernOclVariableBinding()));
    nodes.emplace_back(new TKernOclMember(nullptr, "name"));
    nodes.emplace_back(new TKernOclMethod(nullptr, "f"));
    nodes.emplace_back(new TKernOclLiteral());
    nodes.emplace_back(new TKernOclStrLiteral("x"));
    nodes.emplace_back(new TKernOclNumericLiteral(1.5));
    nodes.emplace_back(new TKernOclEnumLiteral("rot"));
    nodes.emplace_back(new TKernOclIntLiteral(3));
    nodes.emplace_back(new TKernOclVariableBinding("v"));
    nodes.emplace_back(new TKernOclVariableReference("v", nullptr));
    nodes.emplace_back(new TKernOclTypeNode("Person"));
    SlotRecorder recorder;
    for (auto& n : nodes) {
        // A new node starts with its flags unset and position 0, whichever constructor made it.
        EXPECT_FALSE(n->NeedsCoercion || n->Constant || n->NavigationSource);
        EXPECT_EQ(n->Position, 0);
        n->Accept(recorder);
    }
    const std::vector<std::string> expected{
        "ListCoercion", "CollectionLiteral", "Operation", "Iteration", "Member", "Method", "Literal",
        "StringLiteral", "NumericLiteral", "EnumLiteral", "IntegerLiteral", "VariableBinding",
        "VariableReference", "TypeNode"};
    EXPECT_EQ(recorder.Calls, expected);
}

TEST(OclNodes, DestroyingANodeFreesWhatItOwns) {
    // The counter keeps its value between tests, so it has to start from zero here.
    gDestroyed = 0;
    {
        auto op = std::make_unique<TKernOclOperation>("if");
        op->Arguments.Add(new CountedLiteral(1));
        auto* member = new TKernOclMember(new CountedLiteral(2), "m");
        member->Qualifiers.Add(new CountedLiteral(3));
        op->Arguments.Add(member);
        auto* literal = new TKernOClCollectionLiteral(ckSequence);
        literal->Range = true;
        literal->RangeStart = new CountedLiteral(4);
        literal->RangeStop = new CountedLiteral(5);
        op->Arguments.Add(literal);
        auto* coercion = new TKernOclLIstCoercion(new CountedLiteral(6));
        op->Arguments.Add(coercion);
        auto* method = new TKernOclMethod(new CountedLiteral(7), "f");
        method->Arguments.Add(new CountedLiteral(8));
        op->Arguments.Add(method);
        op->Arguments.Add(nullptr);  // an emptied place
    }
    // The block has ended, so op and its whole tree are gone. The eight are one direct argument, a
    // member's context and qualifier, both range bounds, the coercion's child, and a method's
    // context and argument. The null argument must be skipped without harm.
    EXPECT_EQ(gDestroyed, 8);

    TKernOclLIstCoercion coercion(new CountedLiteral(9));
    // Detaching passes ownership to the caller. Child must become null, or the literal would be
    // deleted twice, by the coercion and by the unique_ptr.
    std::unique_ptr<TKernOclNode> child(coercion.DetachChild());
    EXPECT_EQ(coercion.Child, nullptr);
}

TEST(OclNodes, NodeListsPutDeleteAndFreeInOrder) {
    TKernOclNodeList list;
    list.Add(new TKernOclIntLiteral(1));
    list.Add(new TKernOclIntLiteral(2));
    list.Add(new TKernOclIntLiteral(3));
    std::unique_ptr<TKernOclNode> second(list.Get(1));
    // Delete closes the gap but leaves the node alive, which is why second was taken over
    // beforehand. The list now holds 1 and 3.
    list.Delete(1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(static_cast<TKernOclIntLiteral*>(list.Get(1))->IntValue, 3);
    TKernOclNode* first = list.Get(0);
    // Put does not free the node it replaces, so the old first one is deleted by hand. The list
    // now holds 2 and 3, which makes index 2 out of range.
    list.Put(0, second.release());
    delete first;
    EXPECT_EQ(static_cast<TKernOclIntLiteral*>(list.Get(0))->IntValue, 2);
    EXPECT_THROW(list.Get(2), EKernContainerError);
    EXPECT_THROW(list.Put(-1, nullptr), EKernContainerError);
    list.FreeAll();
    EXPECT_EQ(list.Count(), 0);
}

TEST(OclEnvironment, FindsUpperCasedNamesFromTheTopDown) {
    TKernOclEnvironment env;
    auto* self = new TKernOclVariableBinding("Self");
    env.Push(self);
    EXPECT_EQ(self->VariableName, "SELF");
    for (const char* name : {"self", "Self", "SELF"}) EXPECT_EQ(env.Find(name), self) << name;
    auto* shadow = new TKernOclVariableBinding("self");
    env.Push(shadow);
    EXPECT_EQ(env.Find("Self"), shadow);
    EXPECT_EQ(env.Top(), shadow);
    // Pop returns ownership along with the pointer, hence the delete. The outer binding of the
    // same name becomes visible again.
    EXPECT_EQ(env.Pop(), shadow);
    delete shadow;
    EXPECT_EQ(env.Find("self"), self);
    EXPECT_EQ(env.Find("other"), nullptr);
    EXPECT_EQ(env.Count(), 1);
    env.Push(new TKernOclVariableBinding("x"));  // freed with the environment
}

TEST(OclEnvironment, GeneratesNamesNoExpressionCanWrite) {
    TKernOclEnvironment env;
    EXPECT_EQ(env.NewName(), "0#GenSym");
    EXPECT_EQ(env.NewName(), "1#GenSym");
    // Popping an empty environment gives null instead of raising, which also shows that NewName
    // pushes no binding.
    EXPECT_EQ(env.Pop(), nullptr);
}

TEST(OclErrors, TakeThePositionFromTheMessage) {
    struct Case { const char* message; int32_t position; } cases[] = {
        {"12:Undefined operation: x", 12}, {"Undefined operation", 0}, {"abc:def", 0}, {":x", 0},
        {"-1: boom", -1}, {"0:Division By Zero", 0}, {"7", 0},
    };
    // The abort and the error start at position 99, so a result of 0 proves that it was written. A
    // text with no integer before a colon gives 0, and the position counts as known even then.
    for (const auto& c : cases) {
        EKernOCLAbort abort(c.message, 99);
        OclComputePosition(abort);
        EXPECT_EQ(abort.Position, c.position) << c.message;
        EXPECT_TRUE(abort.PositionKnown);
        EKernOclRunTimeError error(c.message, 99);
        OclComputePosition(error);
        EXPECT_EQ(error.Position, c.position) << c.message;
    }
    EKernOCLError known("5:x", 3);
    // With the flag set, the 5 in the message must not replace the 3.
    known.PositionKnown = true;
    OclComputePosition(known);
    EXPECT_EQ(known.Position, 3);  // a known position stays
    EKernOCLInternalError internal("1:x");
    EXPECT_NE(dynamic_cast<EKern*>(&internal), nullptr);
    EKernOCLAbort parseError("0:x");
    // The pointer goes through Exception so that the cast tests the object's real class at run
    // time.
    EXPECT_NE(dynamic_cast<EAbort*>(static_cast<Exception*>(&parseError)), nullptr);
}
