#pragma once
// The value rules of the standard operations that do not depend on the
// object space: integer division, rounding, text cutting and padding, and the
// pattern operations. The operation symbols apply them to argument values.
#include <cstdint>
#include <string>

namespace kalmor {

// Truncates toward zero. A zero divisor, and the most negative integer
// divided by -1 (whose quotient does not fit), raise EKernOclRunTimeError
// "0:Division By Zero".
int32_t OclIntDiv(int32_t dividend, int32_t divisor);
// The remainder with the sign of the dividend; a zero divisor raises
// "0:Division By Zero".
int32_t OclIntMod(int32_t dividend, int32_t divisor);

// The nearest whole number, a half rounding to the even neighbour; outside
// the 32-bit range ERangeError, not a number EInvalidOp.
int32_t OclRound(double value);
// The largest whole number not above the value, as a 32-bit integer.
int32_t OclFloor(double value);

// The size limit: the most elements a range or a collect may produce and the
// most characters a padding may produce (one million at start and after the
// process-state reset). An operation that would go beyond it raises
// EKernOclRunTimeError "<position>:Result too large: <size> elements or
// characters, at most <limit> allowed" instead of exhausting the memory.
int32_t GetOclSizeLimit();
void SetOclSizeLimit(int32_t limit);
void OclCheckSize(int64_t size, int32_t position);

// Characters from position `from` to `to`, counted from 1, both included.
std::string OclSubString(const std::string& s, int32_t from, int32_t to);
// The decimal text of n, filled in front (pad) or behind (postPad) with the
// filler to the width; an empty filler where filling is needed raises
// "0:Trying to pad with an empty string doesn't really get me anywhere...".
std::string OclPad(int32_t n, int32_t width, const std::string& filler);
std::string OclPostPad(int32_t n, int32_t width, const std::string& filler);
// Only A-Z and a-z change case.
std::string OclToUpper(const std::string& s);
std::string OclToLower(const std::string& s);

// The pattern found anywhere in s, case-sensitive, default meta characters.
bool OclRegExpMatch(const std::string& s, const std::string& pattern);
// The whole of s matches the like pattern (% any run, _ one character).
bool OclSqlLike(const std::string& s, const std::string& pattern, bool caseSensitive);
// The anchored matcher text of a like pattern in the control-character
// meta characters of the like matcher.
std::string OclTranslateLikePattern(const std::string& pattern);

}  // namespace kalmor
