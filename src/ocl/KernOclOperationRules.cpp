/*
 * Computes results for the standard operations from plain values: 32-bit division and rounding,
 * substrings, padding, ASCII case change and pattern matching. Numbers that do not fit raise an
 * exception instead of wrapping, and string positions and widths count characters rather than
 * bytes. The two pattern operations share one holder of matchers, each built at first use and
 * given its pattern again on each call. The size limit is process-wide as well, and padding checks
 * it before it builds any filling.
 */
#include "ocl/KernOclOperationRules.h"

#include <cmath>
#include <limits>
#include <memory>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "ocl/KernOclError.h"
#include "ocl/KernRegularExpression.h"
#include "platform/RuntimeErrors.h"

namespace kalmor {

namespace {

[[noreturn]] void DivisionByZero() { throw EKernOclRunTimeError("0:Division By Zero", 0); }

// The range is tested on the double, because casting an out-of-range value to int32_t is
// undefined. Both bounds are exact as doubles: 2147483647.0 passes and 2147483648.0 raises
// ERangeError. NaN would slip through both comparisons, hence its own test.
int32_t ToInt32(double whole) {
    if (std::isnan(whole)) throw EInvalidOp();
    if (whole < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
        whole > static_cast<double>(std::numeric_limits<int32_t>::max()))
        throw ERangeError();
    return static_cast<int32_t>(whole);
}

}  // namespace

namespace {

constinit ProcessValue<int32_t> sizeLimit{"ocl.sizeLimit", [] { return int32_t{1000000}; }};

}  // namespace

int32_t GetOclSizeLimit() { return *sizeLimit; }

void SetOclSizeLimit(int32_t limit) { *sizeLimit = limit; }

// A size equal to the limit passes. The size is 64 bits wide so that a caller can report a count
// beyond the 32-bit range.
void OclCheckSize(int64_t size, int32_t position) {
    if (size <= *sizeLimit) return;
    throw EKernOclRunTimeError(Format("%d:Result too large: %s elements or characters, at most %d allowed",
                                      {position, std::to_string(size), *sizeLimit}),
                               position);
}

int32_t OclIntDiv(int32_t dividend, int32_t divisor) {
    if (divisor == 0) DivisionByZero();
    // The quotient would be 2147483648, one more than int32_t holds, and the division itself would
    // be undefined in C++.
    if (divisor == -1 && dividend == std::numeric_limits<int32_t>::min()) DivisionByZero();
    return dividend / divisor;
}

int32_t OclIntMod(int32_t dividend, int32_t divisor) {
    if (divisor == 0) DivisionByZero();
    // Every integer divides evenly by -1; answering here avoids evaluating the remainder of the
    // most negative integer, which is undefined in C++.
    if (divisor == -1) return 0;  // also for the most negative integer
    return dividend % divisor;
}

int32_t OclRound(double value) {
    if (std::isnan(value)) throw EInvalidOp();
    // 2.5 gives 2 and 3.5 gives 4, as long as the floating-point rounding mode has not been
    // changed.
    return ToInt32(std::nearbyint(value));  // the default rounding mode: half to even
}

// Rounds toward minus infinity, so -2.5 gives -3. NaN and values out of range are caught by
// ToInt32.
int32_t OclFloor(double value) { return ToInt32(std::floor(value)); }

// The arithmetic is done in 64 bits because to - from + 1 can overflow 32 bits. An end past the
// text is cut back: for "hello" from 2 to 9, the count 8 becomes 4 and the result is "ello". A
// start past the end, or an end before the start, gives an empty text.
std::string OclSubString(const std::string& s, int32_t from, int32_t to) {
    int64_t count = static_cast<int64_t>(to) - from + 1;
    int64_t start = from < 1 ? 1 : from;
    const int64_t length = static_cast<int64_t>(text::Length(s));
    if (count <= 0 || start > length) return {};
    if (start - 1 + count > length) count = length - start + 1;
    return text::Sub(s, static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

namespace {

// Appends whole fillers until the width is reached, then cuts the surplus on the side away from
// the number. For 7, width 4 and filler "ab" the filling becomes "abab": in front, "abab7" loses
// its first character and gives "bab7"; behind, "7abab" is cut to "7aba". The surplus is shorter
// than one filler, so no digit is lost.
std::string Fill(int32_t n, int32_t width, const std::string& filler, bool inFront) {
    std::string s = std::to_string(n);
    size_t length = s.size();
    // Comes before the filler test, so an empty filler is accepted when nothing has to be filled.
    // It also keeps a negative width from being cast to size_t.
    if (width <= 0 || length >= static_cast<size_t>(width)) return s;
    OclCheckSize(width, 0);
    const size_t fillerLength = text::Length(filler);
    // Without this test an empty filler would keep the loop below running forever.
    if (fillerLength == 0)
        throw EKernOclRunTimeError("0:Trying to pad with an empty string doesn't really get me anywhere...", 0);
    std::string fill;
    size_t fillLength = 0;
    while (length + fillLength < static_cast<size_t>(width)) {
        fill += filler;
        fillLength += fillerLength;
    }
    const size_t total = length + fillLength;
    const size_t excess = total - static_cast<size_t>(width);
    if (inFront) return text::Sub(fill + s, excess);          // the last width characters
    return text::Sub(s + fill, 0, static_cast<size_t>(width));  // the first width characters
}

}  // namespace

std::string OclPad(int32_t n, int32_t width, const std::string& filler) { return Fill(n, width, filler, true); }

std::string OclPostPad(int32_t n, int32_t width, const std::string& filler) { return Fill(n, width, filler, false); }

// Working byte by byte is enough: the bytes of a multi-byte UTF-8 character all lie outside the
// ASCII letters and stay as they are.
std::string OclToUpper(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string OclToLower(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// ---------------------------------------------------------------- matchers

namespace {

// Meta characters of the like matcher: control characters that cannot occur
// in patterns, so every printable character stands for itself.
constexpr char32_t kLikeAnyChar = 1;
constexpr char32_t kLikeSetClose = 2;
constexpr char32_t kLikeSetComplement = 3;
constexpr char32_t kLikeSetOpen = 4;
constexpr char32_t kLikeRange = 5;
constexpr char32_t kLikeEndOfLine = 6;
constexpr char32_t kLikeQuote = 7;
constexpr char32_t kLikeZeroOrMore = 8;
constexpr char32_t kLikeOneOrMore = 9;
constexpr char32_t kLikeStartOfLine = 11;

// Kept apart because their lasting settings differ: regExp has the default meta characters, like
// has the control characters above.
struct Matchers {
    std::unique_ptr<TRegularExpression> regExp;
    std::unique_ptr<TRegularExpression> like;
};

constinit ProcessValue<Matchers> matchers{"ocl.matchers"};

Matchers& TheMatchers() { return *matchers; }

TRegularExpression& RegExpMatcher() {
    Matchers& m = TheMatchers();
    if (!m.regExp) {
        m.regExp = std::make_unique<TRegularExpression>();
        // Set once, since OclRegExpMatch is the one user of this matcher. LikeMatcher leaves case
        // sensitivity to OclSqlLike, which sets it on each call.
        m.regExp->SetCaseSensitive(true);
    }
    return *m.regExp;
}

TRegularExpression& LikeMatcher() {
    Matchers& m = TheMatchers();
    if (!m.like) {
        m.like = std::make_unique<TRegularExpression>();
        TMetaCharacters meta;
        // Set in an order in which no new character is still in use.
        meta.SetStartOfLine(kLikeStartOfLine);
        meta.SetRepeat1OrMoreTimes(kLikeOneOrMore);
        meta.SetRepeat0OrMoreTimes(kLikeZeroOrMore);
        meta.SetQuoteChar(kLikeQuote);
        meta.SetEndOfLine(kLikeEndOfLine);
        meta.SetCharSetRange(kLikeRange);
        meta.SetCharSetOpen(kLikeSetOpen);
        meta.SetCharSetComplement(kLikeSetComplement);
        meta.SetCharSetClose(kLikeSetClose);
        meta.SetAnyChar(kLikeAnyChar);
        m.like->SetMetaCharacters(meta);
    }
    return *m.like;
}

}  // namespace

bool OclRegExpMatch(const std::string& s, const std::string& pattern) {
    TRegularExpression& re = RegExpMatcher();
    re.SetText(pattern);
    return re.Match(s) > 0;
}

// The pattern "a%_" becomes start of line, a, any character, zero or more, any character, end of
// line. The two anchors force the whole text to match. There is no escape, so a percent sign or an
// underscore is a wildcard wherever it stands.
std::string OclTranslateLikePattern(const std::string& pattern) {
    std::string out;
    text::AppendUtf8(out, kLikeStartOfLine);
    for (char32_t c : text::Decode(pattern)) {
        if (c == U'%') {
            text::AppendUtf8(out, kLikeAnyChar);
            text::AppendUtf8(out, kLikeZeroOrMore);
        } else if (c == U'_') {
            text::AppendUtf8(out, kLikeAnyChar);
        } else {
            text::AppendUtf8(out, c);
        }
    }
    text::AppendUtf8(out, kLikeEndOfLine);
    return out;
}

bool OclSqlLike(const std::string& s, const std::string& pattern, bool caseSensitive) {
    TRegularExpression& re = LikeMatcher();
    re.SetCaseSensitive(caseSensitive);
    re.SetText(OclTranslateLikePattern(pattern));
    return re.Match(s) > 0;
}

}  // namespace kalmor
