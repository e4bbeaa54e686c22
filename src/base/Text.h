#pragma once
// Text routines shared by every layer. Text is UTF-8 in std::string.
// Case-insensitive comparison folds ASCII and the Latin-1 letters
// (ä/Ä, ö/Ö, ü/Ü, é/É ...) in one routine; other letters compare as they are.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalmor::text {

// Decodes the code points of a UTF-8 text. Malformed bytes decode as
// U+FFFD each, so counting never fails.
std::vector<char32_t> Decode(std::string_view s);
std::string Encode(const std::vector<char32_t>& cps);
void AppendUtf8(std::string& out, char32_t cp);
// True when the text is well-formed UTF-8.
bool IsValidUtf8(std::string_view s);

// Number of code points.
size_t Length(std::string_view s);
// Code-point based substring: start is 0-based, count code points.
std::string Sub(std::string_view s, size_t start, size_t count = std::string::npos);
// Byte offset of the code point with the given index (or s.size()).
size_t ByteOffset(std::string_view s, size_t cpIndex);

// Case folding of one code point (ASCII and Latin-1 letters).
char32_t FoldUpper(char32_t c);
char32_t FoldLower(char32_t c);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);

// Case-insensitive equality and ordering (ASCII and Latin-1 folded).
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
// Case-sensitive ordering by code point.
int CompareStr(std::string_view a, std::string_view b);

std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

}  // namespace kalmor::text
