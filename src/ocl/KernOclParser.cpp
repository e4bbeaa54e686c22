/*
 * Turns expression text into a tree of nodes by recursive descent. OclParse first scans the whole
 * text into tokens; Parser then reads them, with ParseExpression handling infix operators,
 * ParseUnary the prefixes and ParsePostfix the dot and arrow chains that follow a ParsePrimary.
 * Constructs that are recognised but refused raise EKernOCLAbort at once. SyntaxError and
 * InvalidToken are internal signals, which OclParse turns into EKernOCLAbort after walking the
 * text again for a more telling cause. Two limits bound the recursion of the parser and the depth
 * of the tree it builds.
 */
#include "ocl/KernOclParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "ocl/KernOclError.h"
#include "ocl/KernOclScanner.h"

namespace kalmor {

// Replaces one character by one, so offsets into the result are also offsets into the original.
// Texts between quotes are not spared: a tab or line break inside them becomes a blank too.
std::string OclReplaceLineBreaks(const std::string& expression) {
    std::string out = expression;
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\f' || c == '\r') c = ' ';
    }
    return out;
}

namespace {

using NodePtr = std::unique_ptr<TKernOclNode>;

// The parser found no valid continuation.
struct SyntaxError {
    std::string description;
};
// The parser reached the scanner's invalid token.
struct InvalidToken {};

// capital records that the scanner delivered a type name token; Member uses it to tell a type from
// a member.
struct NamePart {
    std::string text;
    int32_t position;
    bool capital;
};

// present is kept apart from nodes because empty brackets give no nodes, yet Call and ArrowCall
// must still refuse them.
struct Qualifiers {
    bool present = false;
    std::vector<NodePtr> nodes;
};

// What stands between parentheses: an optional loop variable with an optional type, then the
// argument expressions. declaredType stays empty when no type was written.
struct Arguments {
    bool hasLoopVariable = false;
    std::string loopVariable;
    int32_t loopVariablePosition = 0;
    std::vector<std::string> declaredType;
    std::vector<NodePtr> nodes;
};

// The pattern must hold exactly one %d, for the position, which goes into both the message and the
// exception.
[[noreturn]] void Abort(const char* pattern, int32_t position) {
    throw EKernOCLAbort(Format(pattern, {position}), position);
}

// Compares in upper case, so select and SELECT are the same iterator. ikNone makes ArrowCall build
// a plain operation.
uint8_t IteratorKindOf(const std::string& name) {
    static const std::pair<const char*, uint8_t> kinds[] = {
        {"SELECT", ikSelect}, {"REJECT", ikReject}, {"COLLECT", ikCollect}, {"ITERATE", ikIterate},
        {"EXISTS", ikExists}, {"FORALL", ikForAll}, {"ORDERBY", ikOrderBy},
        {"ORDERDESCENDING", ikOrderDescending},
    };
    const std::string upper = text::UpperCase(name);
    for (const auto& [n, k] : kinds) {
        if (upper == n) return k;
    }
    return ikNone;
}

// Level of an infix operator (0: not one) and the operation name it builds.
int BinaryLevel(int token, const char** name) {
    // A higher level binds tighter: 1 + 2 * 3 groups as 1 + (2 * 3), because * has level 5 and +
    // level 4. Comparisons bind loosest of all, even below implies and the logical operators. For
    // any other token the name is left untouched.
    switch (token) {
        case otEqual: *name = "="; return 1;
        case otLess: *name = "<"; return 1;
        case otGreater: *name = ">"; return 1;
        case otLessEqual: *name = "<="; return 1;
        case otGreaterEqual: *name = ">="; return 1;
        case otNotEqual: *name = "<>"; return 1;
        case otImplies: *name = "implies"; return 2;
        case otAnd: *name = "and"; return 3;
        case otOr: *name = "or"; return 3;
        case otXor: *name = "xor"; return 3;
        case otPlus: *name = "+"; return 4;
        case otMinus: *name = "-"; return 4;
        case otStar: *name = "*"; return 5;
        case otSlash: *name = "/"; return 5;
        case otIntDiv: *name = "div"; return 5;
        case otMod: *name = "mod"; return 5;
        default: return 0;
    }
}

constexpr int kComparisonLevel = 1;
// Bounds the recursion of ParseExpression, which is counted by Nesting; kMaxTreeDepth bounds the
// result instead.
constexpr int kMaxNesting = 500;
// The deepest tree an expression may build: chains of operators, dots and
// arrows nest the tree as deeply as parentheses do, and the type check, the
// evaluation and the freeing of a tree walk it recursively.
constexpr int kMaxTreeDepth = 1000;
// So -a * b is -(a * b), while -a + b is (-a) + b.
constexpr int kUnaryMinusOperandLevel = 5;  // prefix - binds like infix -
// No infix operator reaches this level, so not a = b is (not a) = b.
constexpr int kNotOperandLevel = 7;         // prefix not binds tighter than every infix operator

class Parser {
public:
    // A failed scan still leaves the tokens before the error. The marker appended behind them
    // makes the parser signal the scan error only when it gets that far, so a syntax error earlier
    // in the text is found first.
    explicit Parser(const TKernOclScan& scan) : tokens_(scan.Tokens) {
        if (scan.Error) tokens_.push_back(TKernOclLexeme{otError, "", scan.ErrorPosition});
    }

    NodePtr ParseGoal() {
        NodePtr root = ParseExpression(1);
        // Refuses text left over after a complete expression, such as the second number in "1 2".
        Expect(otEof);
        return root;
    }

private:
    // The index is clamped to the last token, so looking ahead near the end is allowed. Meeting
    // the error marker throws, even during look-ahead, so the grammar methods never have to handle
    // otError. The returned reference stays valid because the token list does not change after
    // construction.
    const TKernOclLexeme& Peek(size_t ahead = 0) {
        const size_t i = std::min(pos_ + ahead, tokens_.size() - 1);
        if (tokens_[i].Token == otError) throw InvalidToken{};
        return tokens_[i];
    }
    // Returns a copy and stays on otEof, so reading at the end yields the same token again.
    TKernOclLexeme Next() {
        TKernOclLexeme t = Peek();
        if (t.Token != otEof) ++pos_;
        return t;
    }
    bool At(int token) { return Peek().Token == token; }
    [[noreturn]] void Unexpected() {
        const TKernOclLexeme& t = Peek();
        std::string what = t.Token == otEof ? std::string("end of expression")
                                            : Format("%s \"%s\"", {OclTokenName(t.Token), t.Text});
        throw SyntaxError{Format("Syntax error at offset %d: unexpected %s", {t.Position, what})};
    }
    TKernOclLexeme Expect(int token) {
        if (!At(token)) Unexpected();
        return Next();
    }

    // The depth of the tree under a node: one more than its deepest child.
    // Every node the parser builds is recorded; a tree deeper than the bound
    // is refused before it grows further.
    void Record(const TKernOclNode* node) {
        int deepest = 0;
        auto see = [&](const TKernOclNode* child) {
            if (child == nullptr) return;
            // Depths are looked up instead of recomputed, so recording a node costs no more than a
            // visit to its direct children. This requires children to be recorded before their
            // parent.
            auto it = depths_.find(child);
            deepest = std::max(deepest, it == depths_.end() ? 1 : it->second);
        };
        auto seeAll = [&](const TKernOclNodeList& list) {
            for (int32_t i = 0; i < list.Count(); ++i) see(list.Get(i));
        };
        // Iterations are handled here too, since TKernOclIteration derives from TKernOclOperation.
        // Nodes that fit none of these branches, such as simple literals, have depth 1.
        if (auto* operation = dynamic_cast<const TKernOclOperation*>(node)) {
            seeAll(operation->Arguments);
        } else if (auto* member = dynamic_cast<const TKernOclMember*>(node)) {
            see(member->Context);
            seeAll(member->Qualifiers);
        } else if (auto* method = dynamic_cast<const TKernOclMethod*>(node)) {
            see(method->Context);
            seeAll(method->Arguments);
        } else if (auto* literal = dynamic_cast<const TKernOClCollectionLiteral*>(node)) {
            see(literal->RangeStart);
            see(literal->RangeStop);
            seeAll(literal->Elements);
        }
        // A depth of exactly 1000 is accepted; 1001 is refused.
        if (deepest + 1 > kMaxTreeDepth)
            throw SyntaxError{Format("Expression nested deeper than %d levels", {kMaxTreeDepth})};
        depths_[node] = deepest + 1;
    }

    // Nesting is bounded, so that no expression text can exhaust the stack.
    struct Nesting {
        // Counts one level for the lifetime of the object: "((1))" reaches 3, one for the whole
        // expression and one for each parenthesis. When the constructor throws, the destructor
        // does not run and the count stays raised, which has no effect because the parser is given
        // up then.
        explicit Nesting(int& depth) : depth_(depth) {
            if (++depth_ > kMaxNesting)
                throw SyntaxError{Format("Expression nested deeper than %d levels", {kMaxNesting})};
        }
        ~Nesting() { --depth_; }
        int& depth_;
    };

    // Takes operators of at least minLevel and leaves weaker ones to the caller. In 1 - 2 - 3 the
    // right side of the first minus is parsed with level 5, so it stops at the second minus, and
    // the loop builds (1 - 2) - 3.
    NodePtr ParseExpression(int minLevel) {
        Nesting nesting(depth_);
        NodePtr left = ParseUnary();
        while (true) {
            const char* name = nullptr;
            const int level = BinaryLevel(Peek().Token, &name);
            if (level == 0 || level < minLevel) break;
            const TKernOclLexeme op = Next();
            // Comparisons group to the right (a = b and c = d is
            // a = ((b and c) = d)); every other operator to the left.
            NodePtr right = ParseExpression(level == kComparisonLevel ? level : level + 1);
            left = MakeOperation(name, op.Position, std::move(left), std::move(right));
            // Needed on each turn: a long chain such as 1 + 1 + 1 deepens the tree through this
            // loop without deepening the recursion, so Nesting does not notice it.
            Record(left.get());
        }
        return left;
    }

    NodePtr ParseUnary() {
        if (At(otMinus) || At(otNot)) {
            const TKernOclLexeme op = Next();
            const bool minus = op.Token == otMinus;
            // Going through ParseExpression means that repeated prefixes, as in not not a, are
            // counted by Nesting as well.
            NodePtr operand = ParseExpression(minus ? kUnaryMinusOperandLevel : kNotOperandLevel);
            NodePtr operation = MakeOperation(minus ? "unary-" : "not", op.Position, std::move(operand), nullptr);
            Record(operation.get());
            return operation;
        }
        return ParsePostfix();
    }

    // The operation takes over both nodes. A null b marks a prefix operation, which gets a single
    // argument.
    static NodePtr MakeOperation(const char* name, int32_t position, NodePtr a, NodePtr b) {
        auto op = std::make_unique<TKernOclOperation>(name);
        op->Position = position;
        op->Arguments.Add(a.release());
        if (b) op->Arguments.Add(b.release());
        return op;
    }

    // Each dot or arrow takes the node built so far as the context of the next one: in a.b->size,
    // member b wraps a, and the operation size wraps that member. After a dot, parentheses decide
    // between a method and a member; after an arrow they may be left out and the result is an
    // operation either way.
    NodePtr ParsePostfix() {
        NodePtr node = ParsePrimary();
        Record(node.get());
        while (At(otDot) || At(otArrow)) {
            const bool arrow = Next().Token == otArrow;
            std::vector<NamePart> path = ParsePath();
            ParseTime();
            Qualifiers quals = ParseQualifiers();
            if (arrow) {
                const bool withArguments = At(otLParen);
                Arguments args;
                if (withArguments) args = ParseArguments();
                node = ArrowCall(std::move(node), path, std::move(quals), std::move(args));
            } else if (At(otLParen)) {
                node = Call(std::move(node), path, quals, ParseArguments());
            } else {
                node = Member(std::move(node), path, std::move(quals));
            }
            Record(node.get());
        }
        return node;
    }

    NodePtr ParsePrimary() {
        switch (Peek().Token) {
            case otSet: case otBag: case otSequence: case otCollection:
                return ParseCollectionLiteral();
            case otStringStart: {
                const TKernOclLexeme quote = Next();
                std::string value;
                // Between the quotes of an empty text there is no literal token, so value stays
                // empty. The node's position is that of the opening quote.
                if (At(otStringLiteral)) value = Next().Text;
                Expect(otStringEnd);
                auto literal = std::make_unique<TKernOclStrLiteral>(value);
                literal->Position = quote.Position;
                return literal;
            }
            case otInteger: {
                const TKernOclLexeme number = Next();
                int32_t value = 0;
                const char* end = number.Text.data() + number.Text.size();
                const auto [p, ec] = std::from_chars(number.Text.data(), end, value);
                // A number that is too large is reported through ec, so 2147483648 is refused
                // instead of wrapping. The minus sign is an operator of its own, so the digits
                // alone must fit into 32 bits. The test of p refuses digits followed by anything
                // else.
                if (ec != std::errc() || p != end) ConversionFailed(number, "integer");
                auto literal = std::make_unique<TKernOclIntLiteral>(value);
                literal->Position = number.Position;
                return literal;
            }
            case otFloat: {
                // The text always has a point; it converts the same in every locale.
                const TKernOclLexeme number = Next();
                double value = 0;
                const char* end = number.Text.data() + number.Text.size();
                const auto [p, ec] = std::from_chars(number.Text.data(), end, value);
                if (ec != std::errc() || p != end || !std::isfinite(value)) ConversionFailed(number, "real");
                auto literal = std::make_unique<TKernOclNumericLiteral>(value);
                literal->Position = number.Position;
                return literal;
            }
            case otHash: {
                Next();
                const NamePart name = ParseSimpleName();
                auto literal = std::make_unique<TKernOclEnumLiteral>(name.text);
                // The position is that of the name, not of the hash before it.
                literal->Position = name.position;
                return literal;
            }
            case otLParen: {
                Next();
                // Parentheses start again at the lowest level and leave no node of their own; the
                // grouping survives in the shape of the tree.
                NodePtr inner = ParseExpression(1);
                Expect(otRParen);
                return inner;
            }
            case otIf:
                return ParseConditional();
            case otName: case otTypeName: {
                // A name at the start has no context, so null is passed on. A following
                // parenthesis makes it a call; otherwise Member decides between a member and a
                // type.
                std::vector<NamePart> path = ParsePath();
                ParseTime();
                Qualifiers quals = ParseQualifiers();
                if (At(otLParen)) return Call(nullptr, path, quals, ParseArguments());
                return Member(nullptr, path, std::move(quals));
            }
            default:
                Unexpected();
        }
    }

    [[noreturn]] static void ConversionFailed(const TKernOclLexeme& number, const char* kind) {
        throw EKernOCLAbort(
            Format("%d:Strange... Conversion failed in OCL parser (tried to convert %s to %s)",
                   {number.Position, number.Text, kind}),
            number.Position);
    }

    // Builds an operation named "if" whose three arguments are the condition, the then part and
    // the else part, in that order. The else part and the closing endif are both required.
    NodePtr ParseConditional() {
        const TKernOclLexeme keyword = Next();
        NodePtr condition = ParseExpression(1);
        Expect(otThen);
        NodePtr thenPart = ParseExpression(1);
        Expect(otElse);
        NodePtr elsePart = ParseExpression(1);
        Expect(otEndif);
        auto op = std::make_unique<TKernOclOperation>("if");
        op->Position = keyword.Position;
        op->Arguments.Add(condition.release());
        op->Arguments.Add(thenPart.release());
        op->Arguments.Add(elsePart.release());
        return op;
    }

    NodePtr ParseCollectionLiteral() {
        const TKernOclLexeme kind = Next();
        // Refused in either case; an opening brace only earns the more specific message.
        if (kind.Token == otCollection) {
            if (At(otLBrace)) {
                throw EKernOCLAbort(
                    Format("%d:You can not create a literal of type \"Collection\", try Set, Sequence or Bag instead",
                           {kind.Position}),
                    kind.Position);
            }
            Unexpected();
        }
        Expect(otLBrace);
        auto literal = std::make_unique<TKernOClCollectionLiteral>(
            kind.Token == otSet ? ckSet : kind.Token == otBag ? ckBag : ckSequence);
        literal->Position = kind.Position;
        // At least one element is required: Set{} fails here with a syntax error at the closing
        // brace.
        NodePtr first = ParseExpression(1);
        // A range stands alone: Set{1..3} is accepted, while Set{1..3, 5} fails at the comma,
        // because the closing brace is expected after the stop value.
        if (At(otRange)) {
            Next();
            NodePtr stop = ParseExpression(1);
            literal->Range = true;
            literal->RangeStart = first.release();
            literal->RangeStop = stop.release();
        } else {
            literal->Elements.Add(first.release());
            while (At(otComma)) {
                Next();
                literal->Elements.Add(ParseExpression(1).release());
            }
        }
        Expect(otRBrace);
        return literal;
    }

    NamePart ParseSimpleName() {
        if (!At(otName) && !At(otTypeName)) Unexpected();
        const TKernOclLexeme t = Next();
        return NamePart{t.Text, t.Position, t.Token == otTypeName};
    }

    // The result has at least one part, which Member, Call and ArrowCall rely on when they take
    // the front one. Longer paths are accepted here and refused there with a message of their own.
    std::vector<NamePart> ParsePath() {
        std::vector<NamePart> parts{ParseSimpleName()};
        while (At(otDoubleColon)) {
            Next();
            parts.push_back(ParseSimpleName());
        }
        return parts;
    }

    // Reads the name after the at sign before refusing it, so a malformed time expression is
    // reported as a syntax error and a well-formed one as not implemented.
    void ParseTime() {
        if (!At(otAt)) return;
        const TKernOclLexeme at = Next();
        ParseSimpleName();
        Abort("%d:Timeexpressions aren't implemented", at.Position);
    }

    Qualifiers ParseQualifiers() {
        Qualifiers q;
        if (!At(otLBracket)) return q;
        Next();
        q.present = true;
        q.nodes = ParseList(otRBracket);
        Expect(otRBracket);
        return q;
    }

    // Leaves the closing token for the caller to consume. An empty list is allowed, but a trailing
    // comma is not, since an expression must follow it.
    std::vector<NodePtr> ParseList(int closer) {
        std::vector<NodePtr> nodes;
        if (At(closer)) return nodes;
        nodes.push_back(ParseExpression(1));
        while (At(otComma)) {
            Next();
            nodes.push_back(ParseExpression(1));
        }
        return nodes;
    }

    Arguments ParseArguments() {
        Expect(otLParen);
        Arguments args;
        // Two tokens are needed to tell a loop variable, as in x | x.a or x : T | x.a, from an
        // argument that merely starts with a name. A name scanned as a type name does not qualify
        // as a loop variable.
        if (At(otName) && (Peek(1).Token == otBar || Peek(1).Token == otColon)) {
            const TKernOclLexeme name = Next();
            args.hasLoopVariable = true;
            args.loopVariable = name.Text;
            args.loopVariablePosition = name.Position;
            if (At(otColon)) {
                Next();
                args.declaredType = ParseType();
            }
            Expect(otBar);
        }
        args.nodes = ParseList(otRParen);
        Expect(otRParen);
        return args;
    }

    // type -> (empty) | type type-path | enumeration type
    std::vector<std::string> ParseType() {
        std::vector<std::string> parts;
        // An enumeration type is read to its closing brace before it is refused, so errors inside
        // it surface as syntax errors first.
        if (At(otEnum)) {
            const TKernOclLexeme keyword = Next();
            Expect(otLBrace);
            Expect(otHash);
            ParseSimpleName();
            while (At(otComma)) {
                Next();
                Expect(otHash);
                ParseSimpleName();
            }
            Expect(otRBrace);
            Abort("%d:User specified enumerations aren't implemented", keyword.Position);
        }
        // Further type names are accepted by the loop only to be refused with a precise message,
        // so the result holds no name or one. With none, as in x : | x.a, the list stays empty and
        // no error is raised.
        while (At(otTypeName)) {
            const TKernOclLexeme first = Next();
            bool package = false;
            while (At(otDoubleColon)) {
                Next();
                Expect(otTypeName);
                package = true;
            }
            if (package) Abort("%d:Package specification in types aren't implemented", first.Position);
            if (!parts.empty()) Abort("%d:This Multiple parts in typenames are not implemented", first.Position);
            parts.push_back(first.Text);
        }
        return parts;
    }

    // Productions 23 and 31.
    static NodePtr Member(NodePtr context, const std::vector<NamePart>& path, Qualifiers quals) {
        const NamePart& name = path.front();
        // After a dot each name is a member, whether capital or not; a capital name on its own
        // becomes a type node. So a.B gives member B of a, while B alone gives the type B.
        if (context || !name.capital) {
            if (path.size() > 1) Abort("%d:Member names may not be type path-names, only single names", name.position);
            auto member = std::make_unique<TKernOclMember>(context.release(), name.text);
            member->Position = name.position;
            for (auto& q : quals.nodes) member->Qualifiers.Add(q.release());
            return member;
        }
        if (path.size() > 1) Abort("%d:This Multiple parts in typenames are not implemented", name.position);
        auto type = std::make_unique<TKernOclTypeNode>(name.text);  // qualifiers are dropped
        type->Position = name.position;
        return type;
    }

    // Productions 24 and 32; a loop variable is ignored.
    static NodePtr Call(NodePtr context, const std::vector<NamePart>& path, const Qualifiers& quals, Arguments args) {
        const NamePart& name = path.front();
        if (path.size() > 1) Abort("%d:Method names may not be type path-names, only single names", name.position);
        if (quals.present) Abort("%d:Qualifiers aren't legal here", name.position);
        auto method = std::make_unique<TKernOclMethod>(context.release(), name.text);
        method->Position = name.position;
        for (auto& a : args.nodes) method->Arguments.Add(a.release());
        return method;
    }

    // Productions 25 and 26.
    static NodePtr ArrowCall(NodePtr context, const std::vector<NamePart>& path, Qualifiers quals, Arguments args) {
        const NamePart& name = path.front();
        if (path.size() > 1) Abort("%d:Method names may not be type path-names, only single names", name.position);
        if (quals.present) Abort("%d:Qualifiers aren't legal here", name.position);
        const uint8_t kind = IteratorKindOf(name.text);
        std::unique_ptr<TKernOclOperation> op;
        if (kind != ikNone) {
            // An iteration gets a binding even when no loop variable was written; its position and
            // declared type then keep their defaults.
            auto binding = std::make_unique<TKernOclVariableBinding>(args.hasLoopVariable ? args.loopVariable : "");
            if (args.hasLoopVariable) {
                binding->Position = args.loopVariablePosition;
                binding->DeclaredTypeNameParts = args.declaredType;
            }
            op = std::make_unique<TKernOclIteration>(name.text, kind, binding.release());
        } else {
            if (args.hasLoopVariable) {
                throw EKernOCLAbort(
                    Format("%d:This function (%s) may not define a loop variable", {name.position, name.text}),
                    name.position);
            }
            op = std::make_unique<TKernOclOperation>(name.text);
        }
        op->Position = name.position;
        // The receiver becomes the first argument, ahead of the written ones, so a->f(b) has the
        // arguments a and b. A loop variable is not among them: it lives in the binding.
        op->Arguments.Add(context.release());
        for (auto& a : args.nodes) op->Arguments.Add(a.release());
        return op;
    }

    std::vector<TKernOclLexeme> tokens_;
    size_t pos_ = 0;
    int depth_ = 0;
    // Keyed by address. A node dropped during the parse may leave its address to a later one,
    // whose Record then overwrites the old entry.
    std::unordered_map<const TKernOclNode*, int> depths_;
};

// Characters that may stand outside a text (besides the line breaks the
// facade turns into blanks).
bool AllowedOutsideText(char32_t c) {
    // Serves only to choose the message in ReportInvalidToken; which tokens an expression may
    // contain is decided by the scan.
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
    switch (c) {
        case U'\t': case U'\r': case U' ': case U'#': case U'\'': case U'(': case U')': case U'*':
        case U'+': case U',': case U'-': case U'.': case U'/': case U':': case U'<': case U'=':
        case U'>': case U'@': case U'[': case U']': case U'_': case U'{': case U'|': case U'}':
        case 0xAB: case 0xBB:
            return true;
        default:
            return false;
    }
}

// Walks the characters outside texts as the scanner sees them (a single
// quote opens or closes a text; inside, a backslash takes the next character
// with it). Calls visit(offset, character, insideText) for each character.
template <class Visit>
void WalkTexts(const std::vector<char32_t>& s, Visit visit) {
    bool inText = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char32_t c = s[i];
        // This step and the loop's own increment together pass over the backslash and the
        // character after it, so an escaped quote does not close the text. Neither of the two is
        // visited.
        if (inText && c == U'\\') {
            ++i;
            continue;
        }
        // Flips before the visit, so an opening quote is reported as inside and a closing quote as
        // outside. ReportSyntaxError reads from the last quote whether a text was left open.
        if (c == U'\'') inText = !inText;
        visit(static_cast<int32_t>(i), c, inText);
    }
}

// Looks for the first character that may not stand outside a text and reports it, even if the
// scanner stopped elsewhere. If there is none, as with an error inside a text, the scanner's own
// message and position are used. Offsets count decoded characters, not bytes.
[[noreturn]] void ReportInvalidToken(const std::string& expression, const TKernOclScan& scan) {
    const std::vector<char32_t> s = text::Decode(expression);
    int32_t invalid = -1;
    WalkTexts(s, [&invalid](int32_t offset, char32_t c, bool inText) {
        if (invalid < 0 && !inText && c != U'\'' && !AllowedOutsideText(c)) invalid = offset;
    });
    if (invalid >= 0) Abort("%d:Expression contains an invalid character", invalid);
    throw EKernOCLAbort(Format("%d:%s", {scan.ErrorPosition, scan.ErrorText}), scan.ErrorPosition);
}

// Tries likely causes in order: unbalanced parentheses, then an open text, then the parser's own
// description. For "a + (b" the depth ends at 1 and the message points to offset 4, the last
// opening parenthesis. Only the totals are compared, so ")(" counts as balanced. With a surplus
// closing parenthesis and no opening one, the position is 0.
[[noreturn]] void ReportSyntaxError(const std::string& expression, const SyntaxError& error) {
    const std::vector<char32_t> s = text::Decode(expression);
    int32_t depth = 0;
    int32_t lastOpen = 0;
    int32_t lastQuote = 0;
    bool openText = false;
    WalkTexts(s, [&](int32_t offset, char32_t c, bool inText) {
        if (c == U'\'') {
            lastQuote = offset;
            openText = inText;
        } else if (!inText && c == U'(') {
            ++depth;
            lastOpen = offset;
        } else if (!inText && c == U')') {
            --depth;
        }
    });
    if (depth != 0) Abort("%d:Parenthesis are not in balance", lastOpen);
    if (openText) Abort("%d:Unterminated string in expression", lastQuote);
    // The position is 0 here; for an unexpected token the description already names the offset.
    throw EKernOCLAbort("0:" + error.description, 0);
}

}  // namespace

// The inner handlers turn the parser's internal signals into EKernOCLAbort. As these are thrown
// inside the outer try, the outer handler catches them together with the ones the parser raises
// directly, so both kinds leave with the expression attached and the position computed. A tree
// built before a failure is freed while the stack unwinds.
std::unique_ptr<TKernOclNode> OclParse(const std::string& expression) {
    const TKernOclScan scan = OclScan(expression);
    try {
        try {
            Parser parser(scan);
            return parser.ParseGoal();
        } catch (const InvalidToken&) {
            ReportInvalidToken(expression, scan);
        } catch (const SyntaxError& error) {
            ReportSyntaxError(expression, error);
        }
    } catch (EKernOCLAbort& e) {
        e.Expression = expression;
        OclComputePosition(e);
        // Rethrows the same object, which was caught by reference, so the additions made above
        // reach the caller.
        throw;
    }
}

}  // namespace kalmor
