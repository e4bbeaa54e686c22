/*
 * Parses expression texts and compares the resulting trees, or the errors raised, with expected
 * values. A visitor turns a tree into compact prefix notation, so one string shows grouping, node
 * kinds and, on request, positions. Accepted texts go through a helper that parses and prints;
 * refused ones go through another that catches the parser's exception and copies its message,
 * position and expression. Further tests cover the two depth bounds, one for nested constructs and
 * one for the height of the tree that long chains build.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ocl/KernOclError.h"
#include "ocl/KernOclParser.h"

using namespace kalmor;

namespace {

// Writes a tree as a compact text: operations as (name args), members as
// context.name, method calls as context.name(args), iterations as
// (name[kind] var | args), literals as written, positions after "@" when
// asked for.
class TreePrinter : public TKernOclVisitor {
public:
    explicit TreePrinter(bool positions = false) : positions_(positions) {}
    // A fresh printer collects the subtree's text, so the position can be appended directly behind
    // it: b at place 5 under a minus at place 4 prints as (unary- b@5)@4. A missing node prints as
    // an underscore.
    std::string Print(TKernOclNode* node) {
        if (!node) return "_";
        TreePrinter inner(positions_);
        node->Accept(inner);
        std::string s = inner.out_.str();
        if (positions_) s += "@" + std::to_string(node->Position);
        return s;
    }

    void VisitOperation(TKernOclOperation& n) override {
        out_ << "(" << n.OperationName;
        for (int i = 0; i < n.Arguments.Count(); ++i) out_ << " " << Print(n.Arguments.Get(i));
        out_ << ")";
    }
    // The kind is printed as its enum number, so reordering that enum changes the expected texts.
    // The first argument is the collection in front of the arrow, the second the body. Without a
    // loop variable its name is empty, which leaves two blanks before the bar.
    void VisitIteration(TKernOclIteration& n) override {
        out_ << "(" << n.OperationName << "[" << int(n.IteratorKind) << "] " << n.LoopVariable->VariableName;
        for (const auto& part : n.LoopVariable->DeclaredTypeNameParts) out_ << ":" << part;
        out_ << " |";
        for (int i = 0; i < n.Arguments.Count(); ++i) out_ << " " << Print(n.Arguments.Get(i));
        out_ << ")";
    }
    void VisitMember(TKernOclMember& n) override {
        if (n.Context) out_ << Print(n.Context) << ".";
        out_ << n.MemberName;
        if (n.Qualifiers.Count() > 0) {
            out_ << "[";
            for (int i = 0; i < n.Qualifiers.Count(); ++i) out_ << (i ? "," : "") << Print(n.Qualifiers.Get(i));
            out_ << "]";
        }
    }
    void VisitMethod(TKernOclMethod& n) override {
        if (n.Context) out_ << Print(n.Context) << ".";
        out_ << n.MethodName << "(";
        for (int i = 0; i < n.Arguments.Count(); ++i) out_ << (i ? "," : "") << Print(n.Arguments.Get(i));
        out_ << ")";
    }
    void VisitTypeNode(TKernOclTypeNode& n) override { out_ << "Type:" << n.TypeName; }
    void VisitStringLiteral(TKernOclStrLiteral& n) override { out_ << "'" << n.Text << "'"; }
    void VisitNumericLiteral(TKernOclNumericLiteral& n) override { out_ << "float:" << n.Value; }
    void VisitIntegerLiteral(TKernOclIntLiteral& n) override { out_ << n.IntValue; }
    void VisitEnumLiteral(TKernOclEnumLiteral& n) override { out_ << "#" << n.LiteralName; }
    void VisitCollectionLiteral(TKernOClCollectionLiteral& n) override {
        // Indexed by the enum value, so the names must stay in the order of the collection kinds.
        static const char* kinds[] = {"Set", "Bag", "Sequence"};
        out_ << kinds[n.CollectionKind] << "{";
        if (n.Range) {
            out_ << Print(n.RangeStart) << ".." << Print(n.RangeStop);
        } else {
            for (int i = 0; i < n.Elements.Count(); ++i) out_ << (i ? "," : "") << Print(n.Elements.Get(i));
        }
        out_ << "}";
    }

private:
    bool positions_;
    std::ostringstream out_;
};

std::string Tree(const std::string& expression, bool positions = false) {
    // The tree is owned here until printing is done; the returned string holds no pointer into it.
    std::unique_ptr<TKernOclNode> root = OclParse(expression);
    return TreePrinter(positions).Print(root.get());
}

struct ParseError {
    std::string message;
    int32_t position;
    std::string expression;
};

// Uses EXPECT because ASSERT can't be used in a function that returns a value. If nothing is
// raised, the position is -99, which matches no table entry.
ParseError ErrorOf(const std::string& expression) {
    try {
        OclParse(expression);
    } catch (const EKernOCLAbort& e) {
        EXPECT_TRUE(e.PositionKnown);
        return ParseError{e.what(), e.Position, e.Expression};
    }
    return ParseError{"no error", -99, ""};
}

}  // namespace

TEST(OclParser, BuildsTreesWithTheDialectsPrecedence) {
    // In the first entry and binds before either comparison, and the comparisons then group from
    // the left: (a = (b and c)) = d. Prefix minus takes operators tighter than infix minus, so a *
    // -b + c stops before the plus. A capitalised name on its own becomes a type, but after a dot
    // it is a member. String literals keep their backslashes.
    struct Case { const char* expression; const char* tree; } cases[] = {
        // comparisons are loosest; and, or, xor share one level
        {"a = b and c = d", "(= a (= (and b c) d))"},
        {"(a = b) and (c = d)", "(and (= a b) (= c d))"},
        {"a and b or c xor d", "(xor (or (and a b) c) d)"},
        {"a implies b and c", "(implies a (and b c))"},
        {"a implies b implies c", "(implies (implies a b) c)"},
        {"a < b implies c", "(< a (implies b c))"},
        // prefix minus binds like infix minus, not tighter than every infix operator
        {"-2 * 3", "(unary- (* 2 3))"},
        {"-a + b", "(+ (unary- a) b)"},
        {"a * -b + c", "(+ (* a (unary- b)) c)"},
        {"-a.b", "(unary- a.b)"},
        {"a - b - c", "(- (- a b) c)"},
        {"a / b * c div d mod e", "(mod (div (* (/ a b) c) d) e)"},
        {"a + b * c", "(+ a (* b c))"},
        // prefix not binds tighter than every infix operator
        {"not a or b", "(or (not a) b)"},
        {"not a * b", "(* (not a) b)"},
        {"not a and b", "(and (not a) b)"},
        {"not not a", "(not (not a))"},
        {"- not a * b", "(unary- (* (not a) b))"},
        // conditionals, navigation, calls
        {"if a then b else c endif", "(if a b c)"},
        {"if a then 1 else 2 endif.abs", "(if a 1 2).abs"},
        {"self.name.size", "self.name.size"},
        {"x.toUpper()", "x.toUpper()"},
        {"x.pad(4, 'ab')", "x.pad(4,'ab')"},
        {"max(a, b)", "max(a,b)"},
        {"x.select(y | y.a)", "x.select(y.a)"},  // a loop variable of a dot call is ignored
        {"x->size", "(size x)"},
        {"x->including(y)", "(including x y)"},
        {"x->Select(y | y.a)", "(Select[1] y | x y.a)"},
        {"x->select(y.a)", "(select[1]  | x y.a)"},
        {"x->orderDescending(n)", "(orderDescending[8]  | x n)"},
        {"x->forAll(y : Person | y.ok)", "(forAll[6] y:Person | x y.ok)"},
        {"x->exists(y : | y.ok)", "(exists[5] y | x y.ok)"},
        {"x->iterate(a)", "(iterate[4]  | x a)"},
        {"x->collect", "(collect[3]  | x)"},
        {"a.b[1, 2]", "a.b[1,2]"},
        {"Person", "Type:Person"},
        {"Person[1]", "Type:Person"},  // qualifiers on a type are dropped
        {"x.Person", "x.Person"},
        {"Person.allInstances", "Type:Person.allInstances"},
        // literals
        {"Set{1..3}", "Set{1..3}"},
        {"Sequence{1, 2.5, 'x', #rot}", "Sequence{1,float:2.5,'x',#rot}"},
        {"Bag{a}", "Bag{a}"},
        {"''", "''"},
        {"'It\\'s'", "'It\\'s'"},
        {"'a\tb'", "'a\tb'"},
        {"2147483647", "2147483647"},
    };
    for (const auto& c : cases) EXPECT_EQ(Tree(c.expression), c.tree) << c.expression;
}

TEST(OclParser, GivesNodesTheirTokensPositions) {
    // Positions are zero-based. An operation has the place of its operator, a member access that
    // of the member name, so x.y at place 4 is reported as 6. Conditionals and collection literals
    // have the place of their first word, iterations that of the iterator name.
    EXPECT_EQ(Tree("a + -b", true), "(+ a@0 (unary- b@5)@4)@2");
    EXPECT_EQ(Tree("not x.y", true), "(not x@4.y@6)@0");
    EXPECT_EQ(Tree("if c then 'x' else 1.5 endif", true), "(if c@3 'x'@10 float:1.5@19)@0");
    EXPECT_EQ(Tree("Set{#a}", true), "Set{#a@5}@0");
    EXPECT_EQ(Tree("s->select(e | e)", true), "(select[1] e | s@0 e@14)@3");
    std::unique_ptr<TKernOclNode> root = OclParse("s->select(e : T | e)");
    auto* iteration = dynamic_cast<TKernOclIteration*>(root.get());
    // ASSERT stops the test here, since the next lines dereference the pointer.
    ASSERT_NE(iteration, nullptr);
    EXPECT_EQ(iteration->LoopVariable->Position, 10);
    // The two arguments are the collection s and the body e; the loop variable is held apart from
    // them.
    EXPECT_EQ(iteration->Arguments.Count(), 2);
    EXPECT_FALSE(iteration->Constant || iteration->NeedsCoercion || iteration->NavigationSource);
}

TEST(OclParser, ReportsErrorsWithTheirPositions) {
    // Positions count characters, not bytes: in 'Grüße' + x! the exclamation mark is at 11, though
    // ü and ß take two bytes each in UTF-8. Such letters are accepted inside a string and refused
    // outside it. The last two entries exceed the largest 32-bit integer, 2147483647, which the
    // tree test above still accepts.
    struct Case { const char* expression; const char* message; int32_t position; } cases[] = {
        {"'abc", "0:Unterminated string in expression", 0},
        {"x + 'abc", "4:Unterminated string in expression", 4},
        {"(a + b", "0:Parenthesis are not in balance", 0},
        {"f(a, (b + c)", "5:Parenthesis are not in balance", 5},  // the last opening one
        {"Collection{1}", "0:You can not create a literal of type \"Collection\", try Set, Sequence or Bag instead", 0},
        {"x + Grüße", "6:Expression contains an invalid character", 6},
        {"'Grüße' + x!", "11:Expression contains an invalid character", 11},
        {"a \v b", "2:Expression contains an invalid character", 2},
        {"_a", "0:Invalid token '_'", 0},
        {"a + \xC2\xAB", "4:Invalid token '\xC2\xAB'", 4},
        {"x@pre", "1:Timeexpressions aren't implemented", 1},
        {"x->select(y : enum{#a, #b} | y)", "14:User specified enumerations aren't implemented", 14},
        {"x->select(y : A::B | y)", "14:Package specification in types aren't implemented", 14},
        {"x->select(y : A B | y)", "16:This Multiple parts in typenames are not implemented", 16},
        {"a::b", "0:Member names may not be type path-names, only single names", 0},
        {"x.a::b", "2:Member names may not be type path-names, only single names", 2},
        {"A::B", "0:This Multiple parts in typenames are not implemented", 0},
        {"x.a::b(1)", "2:Method names may not be type path-names, only single names", 2},
        {"x->a::b(1)", "3:Method names may not be type path-names, only single names", 3},
        {"f[1](2)", "0:Qualifiers aren't legal here", 0},
        {"x->size[1]", "3:Qualifiers aren't legal here", 3},
        {"x->size(y | y)", "3:This function (size) may not define a loop variable", 3},
        {"2147483648", "0:Strange... Conversion failed in OCL parser (tried to convert 2147483648 to integer)", 0},
        {"1 + 99999999999", "4:Strange... Conversion failed in OCL parser (tried to convert 99999999999 to integer)", 4},
    };
    // The position is checked both as the prefix of the message and as a field, and the exception
    // must carry the full expression text.
    for (const auto& c : cases) {
        const ParseError e = ErrorOf(c.expression);
        EXPECT_EQ(e.message, c.message) << c.expression;
        EXPECT_EQ(e.position, c.position) << c.expression;
        EXPECT_EQ(e.expression, c.expression);
    }
}

TEST(OclParser, BoundsTheNestingDepth) {
    // Parentheses and prefix operators are bounded at 500 levels, so 600 of either are refused.
    // The hundred below pass and print as a plain 1, because parentheses leave no node behind.
    const std::string deep = std::string(600, '(') + "1" + std::string(600, ')');
    EXPECT_EQ(ErrorOf(deep).message, "0:Expression nested deeper than 500 levels");
    std::string minus;
    for (int i = 0; i < 600; ++i) minus += "- ";
    EXPECT_EQ(ErrorOf(minus + "1").message, "0:Expression nested deeper than 500 levels");
    const std::string fine = std::string(100, '(') + "1" + std::string(100, ')');
    EXPECT_EQ(Tree(fine), "1");
}

// Chains nest the tree as parentheses do: texts of 100,000 terms are refused
// before their tree grows deep, without exhausting the stack.
TEST(OclParser, BoundsTheDepthOfChains) {
    // Builds first followed by links copies of link: "1", "+1" and 2 give 1+1+1. Reserving the
    // full length avoids repeated reallocation for the long texts.
    auto chain = [](const std::string& first, const std::string& link, int links) {
        std::string text = first;
        text.reserve(first.size() + link.size() * static_cast<size_t>(links));
        for (int i = 0; i < links; ++i) text += link;
        return text;
    };
    // These texts have hardly any brackets, so the nesting bound of 500 does not catch them; the
    // height of the tree has its own bound of 1000. The last one checks that a chain inside a
    // collection literal is bounded as well.
    for (const std::string& text : {chain("1", "+1", 100000), chain("self", ".manager", 100000),
                                    chain("x", "->including(1)", 100000), chain("a", ".f()", 100000),
                                    chain("true", " and true", 100000), chain("2", " * 2", 100000),
                                    "Set{" + chain("1", "+1", 100000) + "}"}) {
        // The texts are hundreds of thousands of characters long, so a failure shows just the
        // first 40.
        EXPECT_EQ(ErrorOf(text).message, "0:Expression nested deeper than 1000 levels") << text.substr(0, 40);
    }
    // A chain within the bound is a tree as deep as the chain is long.
    const std::string sum = chain("1", "+1", 998);
    // Each link adds one plus on top of the tree so far: 998 additions and the innermost literal
    // make 999 levels.
    std::unique_ptr<TKernOclNode> root = OclParse(sum);
    int depth = 0;
    // Follows the left operands down from the root. The literal at the bottom is not an operation,
    // so it is counted and ends the loop.
    for (TKernOclNode* node = root.get(); node != nullptr; ++depth) {
        auto* operation = dynamic_cast<TKernOclOperation*>(node);
        node = operation != nullptr ? operation->Arguments.Get(0) : nullptr;
    }
    EXPECT_EQ(depth, 999);
    // Two more links make 1000 additions and one literal, 1001 levels, which is over the bound.
    EXPECT_EQ(ErrorOf(sum + "+1+1").message, "0:Expression nested deeper than 1000 levels");
}

TEST(OclParser, RejectsWhatTheGrammarDoesNotHold) {
    // Syntax errors report position 0 wherever the fault lies. In the last text the brackets are
    // equal in number but in the wrong order, and that gives a syntax error, not the message about
    // balance.
    for (const char* expression : {"Set{}", "x y", "a +", "", "Collection", "true and", "a..b", "x->", "f(a,)",
                                   "if a then b endif", "x.(a)", "#", "a) + (b"}) {
        const ParseError e = ErrorOf(expression);
        // Searching backwards from index 0 can match only at the start, so this tests the prefix
        // and leaves the rest of the message open.
        EXPECT_EQ(e.message.rfind("0:Syntax error", 0), 0u) << expression << ": " << e.message;
        EXPECT_EQ(e.position, 0) << expression;
    }
}
