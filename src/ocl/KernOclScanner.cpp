/*
 * Splits an expression into tokens in one left-to-right pass over its decoded characters, and
 * gives token numbers their names. Each pass of the main loop starts at a new token and tries
 * blanks, numbers, words, quoted texts and finally operators, which take two characters where the
 * second one fits. Words are looked up in the keyword table; a quoted text becomes up to three
 * tokens. An invalid character ends the scan at once and leaves the tokens found so far without a
 * closing otEof, so a caller has to look at Error first.
 */
#include "ocl/KernOclScanner.h"

#include "base/Exception.h"
#include "base/Text.h"

namespace kalmor {

namespace {

// Indexed by token number, so the order must match TKernOclTokenKind; the two leading nulls fill
// the unused numbers 0 and 1.
const char* const kTokenNames[] = {
    nullptr, nullptr, "INTEGER", "FLOAT", "NAME", "TYPENAME", "STRINGstart", "[", "]", "(", ")", "{", "}",
    ">", "<", "=", ">=", "<=", "<>", "+", "-", "*", "/", ".", "->", ",", "@", "if", "then", "else",
    "endif", "enum", "#", "|", "::", "..", ":", "Bag", "Set", "Sequence", "Collection", "IntDIV", "MOD",
    "AND", "OR", "NOT", "XOR", "IMPLIES", "STRINGliteral", "STRINGend",
};

struct Keyword { const char* text; int token; };
// Matched with the exact case: "and" is a keyword, "And" an ordinary type name and "bag" an
// ordinary name.
const Keyword kKeywords[] = {
    {"and", otAnd}, {"div", otIntDiv}, {"else", otElse}, {"endif", otEndif}, {"enum", otEnum},
    {"if", otIf}, {"implies", otImplies}, {"mod", otMod}, {"not", otNot}, {"or", otOr},
    {"then", otThen}, {"xor", otXor}, {"Bag", otBag}, {"Collection", otCollection},
    {"Sequence", otSequence}, {"Set", otSet},
};

bool IsLower(char32_t c) { return c >= U'a' && c <= U'z'; }
bool IsUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
// ASCII alone: a word cannot start with a digit or an underscore, and accented letters outside
// quoted texts are invalid tokens.
bool IsNameChar(char32_t c) { return IsLower(c) || IsUpper(c) || IsDigit(c) || c == U'_'; }

}  // namespace

std::string OclTokenName(int token) {
    if (token == otEof) return "eof";
    if (token == otError) return "%error";
    // Starts at otInteger because entries 0 and 1 are null and must not become a std::string.
    if (token >= otInteger && token <= otStringEnd) return kTokenNames[token];
    return "Token Not Found";
}

TKernOclScan OclScan(const std::string& expression) {
    const std::vector<char32_t> s = text::Decode(expression);
    const size_t n = s.size();
    TKernOclScan result;
    auto slice = [&s](size_t from, size_t to) {
        std::string out;
        for (size_t k = from; k < to; ++k) text::AppendUtf8(out, s[k]);
        return out;
    };
    auto emit = [&result](int token, std::string text, size_t pos) {
        result.Tokens.push_back(TKernOclLexeme{token, std::move(text), static_cast<int>(pos)});
    };
    auto fail = [&result, &slice](size_t pos) {
        result.Error = true;
        result.ErrorPosition = static_cast<int>(pos);
        result.ErrorText = Format("Invalid token '%s'", {slice(pos, pos + 1)});
        return result;
    };

    size_t i = 0;
    while (i < n) {
        const char32_t c = s[i];
        // Carriage return and form feed are not skipped here; they have to be replaced by blanks
        // beforehand, or they end the scan as invalid.
        if (c == U' ' || c == U'\t' || c == U'\n') {
            ++i;
            continue;
        }
        const size_t start = i;
        // "1.5" becomes one float, while "1..5" becomes integer, range, integer, because the
        // character after the point is no digit.
        if (IsDigit(c)) {
            while (i < n && IsDigit(s[i])) ++i;
            // A point continues a number only when a digit follows it.
            if (i + 1 < n && s[i] == U'.' && IsDigit(s[i + 1])) {
                ++i;
                while (i < n && IsDigit(s[i])) ++i;
                emit(otFloat, slice(start, i), start);
            } else {
                emit(otInteger, slice(start, i), start);
            }
            continue;
        }
        if (IsLower(c) || IsUpper(c)) {
            while (i < n && IsNameChar(s[i])) ++i;
            std::string word = slice(start, i);
            int token = IsUpper(c) ? otTypeName : otName;
            for (const auto& k : kKeywords) {
                if (word == k.text) token = k.token;
            }
            emit(token, std::move(word), start);
            continue;
        }
        if (c == U'\'') {
            // The text 'ab' at offset 0 gives the start quote at 0, ab at 1 and the end quote at
            // 3.
            emit(otStringStart, "'", start);
            ++i;
            const size_t textStart = i;
            bool closed = false;
            while (i < n) {
                if (s[i] == U'\n') return fail(i);
                if (s[i] == U'\\') {
                    // The next character belongs to the text unchanged; the
                    // backslash stays in the text.
                    i += i + 1 < n ? 2 : 1;
                    continue;
                }
                if (s[i] == U'\'') {
                    closed = true;
                    break;
                }
                ++i;
            }
            // An empty text gives just the two quote tokens.
            if (i > textStart) emit(otStringLiteral, slice(textStart, i), textStart);
            // Leaves the main loop with i at n, so otEof still follows.
            if (!closed) break;  // the parser reports the open text
            emit(otStringEnd, "'", i);
            ++i;
            continue;
        }
        // Reads past the end as U+0000, which matches no second operator character.
        auto next = [&](size_t k) { return k < n ? s[k] : U'\0'; };
        int token = 0;
        size_t len = 1;
        switch (c) {
            case U'[': token = otLBracket; break;
            case U']': token = otRBracket; break;
            case U'(': token = otLParen; break;
            case U')': token = otRParen; break;
            case U'{': token = otLBrace; break;
            case U'}': token = otRBrace; break;
            case U'>':
                if (next(i + 1) == U'=') { token = otGreaterEqual; len = 2; } else token = otGreater;
                break;
            case U'<':
                if (next(i + 1) == U'=') { token = otLessEqual; len = 2; }
                else if (next(i + 1) == U'>') { token = otNotEqual; len = 2; }
                else token = otLess;
                break;
            case U'=': token = otEqual; break;
            case U'+': token = otPlus; break;
            case U'-':
                if (next(i + 1) == U'>') { token = otArrow; len = 2; } else token = otMinus;
                break;
            case U'*': token = otStar; break;
            case U'/': token = otSlash; break;
            case U'.':
                if (next(i + 1) == U'.') { token = otRange; len = 2; } else token = otDot;
                break;
            case U',': token = otComma; break;
            case U'@': token = otAt; break;
            case U'#': token = otHash; break;
            case U'|': token = otBar; break;
            case U':':
                if (next(i + 1) == U':') { token = otDoubleColon; len = 2; } else token = otColon;
                break;
            default:
                return fail(i);
        }
        emit(token, slice(i, i + len), start);
        i += len;
    }
    emit(otEof, "", n);
    return result;
}

}  // namespace kalmor
