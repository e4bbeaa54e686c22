#pragma once
// The scanner of the expression language: turns an expression text into
// tokens with their 0-based character offsets.
#include <cstdint>
#include <string>
#include <vector>

namespace kalmor {

// Token numbers shared by scanner and parser.
enum TKernOclTokenKind : int {
    otEof = -1,
    otError = -2,
    otInteger = 2,
    otFloat = 3,
    otName = 4,
    otTypeName = 5,
    otStringStart = 6,
    otLBracket = 7,
    otRBracket = 8,
    otLParen = 9,
    otRParen = 10,
    otLBrace = 11,
    otRBrace = 12,
    otGreater = 13,
    otLess = 14,
    otEqual = 15,
    otGreaterEqual = 16,
    otLessEqual = 17,
    otNotEqual = 18,
    otPlus = 19,
    otMinus = 20,
    otStar = 21,
    otSlash = 22,
    otDot = 23,
    otArrow = 24,
    otComma = 25,
    otAt = 26,
    otIf = 27,
    otThen = 28,
    otElse = 29,
    otEndif = 30,
    otEnum = 31,
    otHash = 32,
    otBar = 33,
    otDoubleColon = 34,
    otRange = 35,
    otColon = 36,
    otBag = 37,
    otSet = 38,
    otSequence = 39,
    otCollection = 40,
    otIntDiv = 41,
    otMod = 42,
    otAnd = 43,
    otOr = 44,
    otNot = 45,
    otXor = 46,
    otImplies = 47,
    otStringLiteral = 48,
    otStringEnd = 49,
};

// The name of a token number ("Token Not Found" for any other number).
std::string OclTokenName(int token);

struct TKernOclLexeme {
    int Token = otEof;
    std::string Text;   // UTF-8, as written
    int Position = 0;   // 0-based character offset of the first character
};

// The result of scanning: the tokens up to the end, or up to the first
// invalid token (then Error is set and ErrorPosition is its offset).
struct TKernOclScan {
    std::vector<TKernOclLexeme> Tokens;  // ends with otEof unless Error
    bool Error = false;
    int ErrorPosition = 0;
    std::string ErrorText;  // the scanner's own description
};

TKernOclScan OclScan(const std::string& expression);

}  // namespace kalmor
