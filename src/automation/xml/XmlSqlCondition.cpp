/*
 * Turns a condition or an order text into SQL composed anew from its tokens. The text is tokenized
 * once, then a recursive descent moves at_ through the tokens: Or calls Term, Term calls Factor,
 * and Factor recurses or ends in Predicate, each returning the SQL for what it consumed. Column
 * names come from the caller's lookup, and literals move to result_.parameters, leaving a :p<n> in
 * the text. A Parser serves one text, since parsing uses up its position and its result.
 */
#include "automation/xml/XmlSqlCondition.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/common/UserSqlCheck.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

using Tok = TUserSqlTokenKind;
using Token = TUserSqlToken;

class Parser {
public:
    Parser(const std::string& element, const std::string& source, const TXmlColumnLookup& columns)
        : element_(element), source_(source), columns_(columns), tokens_(TokenizeUserSql(element, source)) {
        // The grammar's symbols only: any other is refused where it stands.
        static const char* const symbols[] = {"<>", "!=", "<=", ">=", "=", "<", ">", "(", ")", ",", "-"};
        // Runs over the whole list before parsing begins, so a stray symbol late in the text is
        // reported ahead of a grammar error that stands before it.
        for (const Token& t : tokens_)
            if (t.kind == Tok::Symbol &&
                std::none_of(std::begin(symbols), std::end(symbols), [&t](const char* s) { return t.text == s; }))
                Fail(Format("\"%s\" not accepted", {t.text.substr(0, 1)}), t.position);
    }

    // Can be called once only, as result_ is moved out. Expecting the end refuses leftovers such
    // as the second predicate in "a = 1 b = 2".
    TXmlSqlCondition Condition() {
        result_.whereText = Or();
        Expect(Tok::End, "");
        return std::move(result_);
    }

    std::string Order() {
        std::string out;
        for (;;) {
            // A column is required after each comma, so "a," ends in the error for an incomplete
            // text.
            out += Column();
            if (IsKeyword("ASC") || IsKeyword("DESC")) {
                out += " " + text::UpperCase(Peek().text);
                ++at_;
            }
            if (!IsSymbol(",")) break;
            ++at_;
            out += ", ";
        }
        Expect(Tok::End, "");
        return out;
    }

private:
    [[noreturn]] void Fail(const std::string& what, size_t position) const { FailUserSql(element_, what, position); }
    [[noreturn]] void Unexpected() const {
        const Token& t = Peek();
        // The end has no text to quote, so the error points just behind the source. A text literal
        // gets its quotes back to look as it was written.
        if (t.kind == Tok::End) Fail("incomplete", source_.size());
        Fail(Format("\"%s\" not accepted", {t.kind == Tok::Text ? "'" + t.text + "'" : t.text}), t.position);
    }

    const Token& Peek(size_t ahead = 0) const {
        // Looking past the end stays on the last token, so callers can look ahead without a bounds
        // check. The list must hold at least one token, since size() - 1 would wrap on an empty
        // one.
        const size_t k = std::min(at_ + ahead, tokens_.size() - 1);
        return tokens_[k];
    }
    bool IsKeyword(const char* word, size_t ahead = 0) const {
        const Token& t = Peek(ahead);
        return t.kind == Tok::Name && text::SameText(t.text, word);
    }
    bool IsSymbol(const char* symbol) const { return Peek().kind == Tok::Symbol && Peek().text == symbol; }
    // The text is compared only for symbols and names; for the end it is ignored.
    void Expect(Tok kind, const char* text) {
        const Token& t = Peek();
        if (t.kind != kind || (kind == Tok::Symbol && t.text != text) ||
            (kind == Tok::Name && !text::SameText(t.text, text)))
            Unexpected();
        ++at_;
    }

    // Keeps keywords from being taken for columns, so "AND = 1" fails here and never reaches the
    // lookup.
    static bool IsReserved(const std::string& name) {
        static const char* const words[] = {"AND", "OR", "NOT", "LIKE", "IN", "BETWEEN", "IS", "NULL", "ASC", "DESC"};
        for (const char* w : words)
            if (text::SameText(name, w)) return true;
        return false;
    }

    std::string Column() {
        const Token& t = Peek();
        if (t.kind != Tok::Name || IsReserved(t.text)) Unexpected();
        // The name that the lookup returns goes into the SQL, not the one written in the text. The
        // lookup may raise errors of its own, hence the position.
        const std::string column = columns_(t.text, t.position);
        if (column.empty()) Fail(Format("no column %s", {t.text}), t.position);
        ++at_;
        return column;
    }

    // The number is taken before the value is appended, so :p0 belongs to parameters[0]. Literals
    // must therefore be parsed in the order in which they appear in the SQL.
    std::string Parameter(Variant value) {
        const std::string name = "p" + std::to_string(result_.parameters.size());
        result_.parameters.push_back(std::move(value));
        return ":" + name;
    }

    // A minus counts only with a number behind it. In "a = -b" the operand is tried as a column
    // and refused at the minus.
    bool AtLiteral() const {
        const Token& t = Peek();
        return t.kind == Tok::Text || t.kind == Tok::Number ||
               (t.kind == Tok::Symbol && t.text == "-" && Peek(1).kind == Tok::Number);
    }

    std::string Literal() {
        if (Peek().kind == Tok::Text) {
            std::string value = Peek().text;
            ++at_;
            return Parameter(Variant(std::move(value)));
        }
        bool negative = false;
        if (IsSymbol("-")) {
            negative = true;
            ++at_;
        }
        if (Peek().kind != Tok::Number) Unexpected();
        const Token& t = Peek();
        const std::string digits = (negative ? "-" : "") + t.text;
        ++at_;
        // Whole numbers take the smallest type that fits: 12 becomes a 32-bit value, 3000000000 a
        // 64-bit one.
        if (digits.find('.') == std::string::npos) {
            int32_t small = 0;
            if (TryStrToInt(digits, small)) return Parameter(Variant(small));
            try {
                return Parameter(Variant(static_cast<int64_t>(std::stoll(digits))));
            } catch (const std::exception&) {
                Fail("number out of range", t.position);
            }
        }
        // Decimals as amounts: four places at most, never binary floating point.
        const size_t point = digits.find('.');
        const std::string whole = digits.substr(0, point);
        std::string fraction = digits.substr(point + 1);
        if (fraction.size() > 4) Fail("more than four decimals", t.position);
        // Pads to four places so that the digits count ten-thousandths: "5" becomes "5000", which
        // is 0.5.
        fraction.append(4 - fraction.size(), '0');
        try {
            const long long units = std::stoll(whole);
            const long long parts = std::stoll(fraction);
            if (units > 922337203685477LL || units < -922337203685477LL) Fail("number out of range", t.position);
            // For -1.5 this gives -1 * 10000 - 5000 = -15000. The sign of the fraction comes from
            // the flag because for -0.5 the whole part is 0 and has lost it.
            const long long scaled = units * 10000 + (negative ? -parts : parts);
            return Parameter(Variant(Currency::FromScaled(scaled)));
        } catch (const std::invalid_argument&) {
            Fail("number not accepted", t.position);
        } catch (const std::out_of_range&) {
            Fail("number out of range", t.position);
        }
    }

    std::string Operand() { return AtLiteral() ? Literal() : Column(); }

    // AND binds tighter because each side of an OR is a whole Term. SQL ranks them the same way,
    // so no brackets need adding.
    std::string Or() {
        std::string out = Term();
        while (IsKeyword("OR")) {
            ++at_;
            out += " OR " + Term();
        }
        return out;
    }
    std::string Term() {
        std::string out = Factor();
        while (IsKeyword("AND")) {
            ++at_;
            out += " AND " + Factor();
        }
        return out;
    }
    std::string Factor() {
        // Limits the recursion, so that a long run of brackets or NOTs can't exhaust the stack.
        // Each of them costs one level, as does the predicate inside.
        if (++nesting_ > 64) Fail("nested too deeply", Peek().position);
        // Gives the level back on every way out, so that 64 limits the depth and not the number of
        // factors in the text.
        struct Leave {
            int& n;
            ~Leave() { --n; }
        } leave{nesting_};
        if (IsKeyword("NOT")) {
            ++at_;
            return "NOT " + Factor();
        }
        if (IsSymbol("(")) {
            ++at_;
            const std::string inner = Or();
            Expect(Tok::Symbol, ")");
            return "(" + inner + ")";
        }
        return Predicate();
    }
    // Must begin with a column, so "1 = a" is refused while "a = 1" and "a = b" pass.
    std::string Predicate() {
        const std::string column = Column();
        const Token& t = Peek();
        if (t.kind == Tok::Symbol && (t.text == "=" || t.text == "<>" || t.text == "!=" || t.text == "<" ||
                                      t.text == "<=" || t.text == ">" || t.text == ">=")) {
            const std::string op = t.text == "!=" ? "<>" : t.text;
            ++at_;
            return column + " " + op + " " + Operand();
        }
        if (IsKeyword("IS")) {
            ++at_;
            bool negated = false;
            if (IsKeyword("NOT")) {
                negated = true;
                ++at_;
            }
            Expect(Tok::Name, "NULL");
            return column + (negated ? " IS NOT NULL" : " IS NULL");
        }
        // A NOT behind the column fits only LIKE, BETWEEN and IN; "a NOT = 1" falls through to the
        // error at the end.
        std::string negation;
        if (IsKeyword("NOT")) {
            negation = "NOT ";
            ++at_;
        }
        if (IsKeyword("LIKE")) {
            ++at_;
            return column + " " + negation + "LIKE " + Operand();
        }
        if (IsKeyword("BETWEEN")) {
            ++at_;
            // Parsed in a statement of its own so that the lower bound gets the lower parameter
            // number. The AND is consumed here and so never seen by Term.
            const std::string low = Operand();
            Expect(Tok::Name, "AND");
            return column + " " + negation + "BETWEEN " + low + " AND " + Operand();
        }
        if (IsKeyword("IN")) {
            ++at_;
            Expect(Tok::Symbol, "(");
            // Takes literals only and at least one, so "IN ()" and a column in the list are
            // refused.
            std::string list = Literal();
            while (IsSymbol(",")) {
                ++at_;
                list += ", " + Literal();
            }
            Expect(Tok::Symbol, ")");
            return column + " " + negation + "IN (" + list + ")";
        }
        Unexpected();
    }

    std::string element_;
    // This and the lookup are references, so a Parser must not outlive the arguments it was built
    // from; both functions below use it up within one expression.
    const std::string& source_;
    const TXmlColumnLookup& columns_;
    std::vector<Token> tokens_;
    size_t at_ = 0;
    int nesting_ = 0;
    TXmlSqlCondition result_;
};

}  // namespace

TXmlSqlCondition ParseXmlSqlCondition(const std::string& condition, const TXmlColumnLookup& columns) {
    return Parser("sqlwhere", condition, columns).Condition();
}

std::string ParseXmlSqlOrder(const std::string& order, const TXmlColumnLookup& columns) {
    // A blank order means no order, whereas a condition has to hold at least one predicate.
    if (text::Trim(order).empty()) return {};
    return Parser("sqlorder", order, columns).Order();
}

}  // namespace kalmor
