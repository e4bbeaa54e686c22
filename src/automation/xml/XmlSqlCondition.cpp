#include "automation/xml/XmlSqlCondition.h"

#include <cctype>
#include <stdexcept>

#include "base/Exception.h"
#include "base/Text.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

enum class Tok { End, Name, Text, Number, Symbol };

struct Token {
    Tok kind = Tok::End;
    std::string text;  // a name as written, a text literal's value, a number, a symbol
    size_t position = 0;
};

class Parser {
public:
    Parser(const std::string& element, const std::string& source, const TXmlColumnLookup& columns)
        : element_(element), source_(source), columns_(columns) {
        if (source.size() > kMaxXmlSqlLength)
            Fail(Format("longer than %d characters", {static_cast<long long>(kMaxXmlSqlLength)}), 0);
        Tokenize();
    }

    TXmlSqlCondition Condition() {
        result_.whereText = Or();
        Expect(Tok::End, "");
        return std::move(result_);
    }

    std::string Order() {
        std::string out;
        for (;;) {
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
    [[noreturn]] void Fail(const std::string& what, size_t position) const {
        throw Exception(Format("%s: %s at position %d", {element_, what, static_cast<long long>(position + 1)}));
    }
    [[noreturn]] void Unexpected() const {
        const Token& t = Peek();
        if (t.kind == Tok::End) Fail("incomplete", source_.size());
        Fail(Format("\"%s\" not accepted", {t.kind == Tok::Text ? "'" + t.text + "'" : t.text}), t.position);
    }

    void Tokenize() {
        size_t i = 0;
        while (i < source_.size()) {
            const unsigned char c = static_cast<unsigned char>(source_[i]);
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            Token t;
            t.position = i;
            if (std::isalpha(c) || c == '_') {
                size_t end = i;
                while (end < source_.size() &&
                       (std::isalnum(static_cast<unsigned char>(source_[end])) || source_[end] == '_'))
                    ++end;
                t.kind = Tok::Name;
                t.text = source_.substr(i, end - i);
                i = end;
            } else if (std::isdigit(c)) {
                size_t end = i;
                while (end < source_.size() && std::isdigit(static_cast<unsigned char>(source_[end]))) ++end;
                if (end + 1 < source_.size() && source_[end] == '.' &&
                    std::isdigit(static_cast<unsigned char>(source_[end + 1]))) {
                    ++end;
                    while (end < source_.size() && std::isdigit(static_cast<unsigned char>(source_[end]))) ++end;
                }
                if (end < source_.size() && (std::isalpha(static_cast<unsigned char>(source_[end])) || source_[end] == '_'))
                    Fail(Format("\"%s\" not accepted", {source_.substr(i, end - i + 1)}), i);
                t.kind = Tok::Number;
                t.text = source_.substr(i, end - i);
                i = end;
            } else if (c == '\'') {
                std::string value;
                size_t j = i + 1;
                for (;;) {
                    if (j >= source_.size()) Fail("unterminated text", i);
                    if (source_[j] == '\'') {
                        if (j + 1 < source_.size() && source_[j + 1] == '\'') {
                            value += '\'';
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    value += source_[j++];
                }
                t.kind = Tok::Text;
                t.text = std::move(value);
                i = j + 1;
            } else {
                static const char* const symbols[] = {"<>", "!=", "<=", ">=", "=", "<", ">", "(", ")", ",", "-"};
                for (const char* s : symbols) {
                    const std::string symbol(s);
                    if (source_.compare(i, symbol.size(), symbol) == 0) {
                        t.kind = Tok::Symbol;
                        t.text = symbol;
                        break;
                    }
                }
                if (t.kind != Tok::Symbol) {
                    size_t end = i + 1;
                    while (end < source_.size() && (static_cast<unsigned char>(source_[end]) & 0xC0) == 0x80) ++end;
                    Fail(Format("\"%s\" not accepted", {source_.substr(i, end - i)}), i);
                }
                i += t.text.size();
            }
            tokens_.push_back(std::move(t));
        }
        Token end;
        end.position = source_.size();
        tokens_.push_back(end);
    }

    const Token& Peek(size_t ahead = 0) const {
        const size_t k = std::min(at_ + ahead, tokens_.size() - 1);
        return tokens_[k];
    }
    bool IsKeyword(const char* word, size_t ahead = 0) const {
        const Token& t = Peek(ahead);
        return t.kind == Tok::Name && text::SameText(t.text, word);
    }
    bool IsSymbol(const char* symbol) const { return Peek().kind == Tok::Symbol && Peek().text == symbol; }
    void Expect(Tok kind, const char* text) {
        const Token& t = Peek();
        if (t.kind != kind || (kind == Tok::Symbol && t.text != text) ||
            (kind == Tok::Name && !text::SameText(t.text, text)))
            Unexpected();
        ++at_;
    }

    static bool IsReserved(const std::string& name) {
        static const char* const words[] = {"AND", "OR", "NOT", "LIKE", "IN", "BETWEEN", "IS", "NULL", "ASC", "DESC"};
        for (const char* w : words)
            if (text::SameText(name, w)) return true;
        return false;
    }

    std::string Column() {
        const Token& t = Peek();
        if (t.kind != Tok::Name || IsReserved(t.text)) Unexpected();
        const std::string column = columns_(t.text);
        if (column.empty()) Fail(Format("no column %s", {t.text}), t.position);
        ++at_;
        return column;
    }

    std::string Parameter(Variant value) {
        const std::string name = "p" + std::to_string(result_.parameters.size());
        result_.parameters.push_back(std::move(value));
        return ":" + name;
    }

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
        fraction.append(4 - fraction.size(), '0');
        try {
            const long long units = std::stoll(whole);
            const long long parts = std::stoll(fraction);
            if (units > 922337203685477LL || units < -922337203685477LL) Fail("number out of range", t.position);
            const long long scaled = units * 10000 + (negative ? -parts : parts);
            return Parameter(Variant(Currency::FromScaled(scaled)));
        } catch (const std::invalid_argument&) {
            Fail("number not accepted", t.position);
        } catch (const std::out_of_range&) {
            Fail("number out of range", t.position);
        }
    }

    std::string Operand() { return AtLiteral() ? Literal() : Column(); }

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
        if (++nesting_ > 64) Fail("nested too deeply", Peek().position);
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
            const std::string low = Operand();
            Expect(Tok::Name, "AND");
            return column + " " + negation + "BETWEEN " + low + " AND " + Operand();
        }
        if (IsKeyword("IN")) {
            ++at_;
            Expect(Tok::Symbol, "(");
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
    if (text::Trim(order).empty()) return {};
    return Parser("sqlorder", order, columns).Order();
}

}  // namespace kalmor
