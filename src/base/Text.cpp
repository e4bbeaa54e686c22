/*
 * Reads, folds, compares, trims and converts UTF-8 text. Whatever is not plain ASCII is read
 * through DecodeOne, which moves its index on by at least one byte even on failure, so the loops
 * built on it end. Its callers choose what a malformed byte becomes: a replacement character in
 * Decode and AppendUtf16, the unchanged byte in MapCase, a value of its own in CompareText.
 */
#include "base/Text.h"
#include "base/Utf16.h"

namespace kalmor::text {

namespace {

// Decodes one code point at s[i]; advances i. Returns false on malformed input
// (i is then advanced by one byte).
bool DecodeOne(std::string_view s, size_t& i, char32_t& cp) {
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) { cp = b0; ++i; return true; }
    int len = 0;
    // The smallest code point that needs this length; a smaller result is an overlong form, such
    // as C0 80 for 0.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else { ++i; return false; }
    if (i + len > s.size()) { ++i; return false; }
    for (int k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        // Only the lead byte is skipped, so the byte that broke the sequence is read again as a
        // possible start.
        if ((b & 0xC0) != 0x80) { ++i; return false; }
        // Each following byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return false; }
    i += len;
    return true;
}

}  // namespace

std::vector<char32_t> Decode(std::string_view s) {
    std::vector<char32_t> out;
    // An upper bound, since a code point takes at least one byte.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        char32_t cp;
        if (!DecodeOne(s, i, cp)) cp = 0xFFFD;
        out.push_back(cp);
    }
    return out;
}

// Picks the shortest form by range: U+00E9 becomes C3 A9. The value is not checked, so a surrogate
// is written as three bytes, which DecodeOne refuses to read back.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Encode(const std::vector<char32_t>& cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t c : cps) AppendUtf8(out, c);
    return out;
}

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        char32_t cp;
        if (!DecodeOne(s, i, cp)) return false;
    }
    return true;
}

// A malformed byte counts as one, so the result equals the size of what Decode returns.
size_t Length(std::string_view s) {
    size_t n = 0, i = 0;
    while (i < s.size()) {
        char32_t cp;
        DecodeOne(s, i, cp);
        ++n;
    }
    return n;
}

size_t ByteOffset(std::string_view s, size_t cpIndex) {
    size_t i = 0, n = 0;
    while (i < s.size() && n < cpIndex) {
        char32_t cp;
        DecodeOne(s, i, cp);
        ++n;
    }
    return i;
}

std::string Sub(std::string_view s, size_t start, size_t count) {
    size_t b = ByteOffset(s, start);
    if (count == std::string::npos) return std::string(s.substr(b));
    // The second scan starts at b, so its result is relative. For "aéb" with start 1 and count 1,
    // b is 1, the scan gives 2 and e is 3. A start past the end gives an empty text, because
    // ByteOffset stops at the size.
    size_t e = b + ByteOffset(s.substr(b), count);
    return std::string(s.substr(b, e - b));
}

char32_t FoldUpper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // Latin-1 lower-case letters à..þ except ÷ (U+00F7); ÿ maps to Ÿ (U+0178).
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    // Subtracting 32 here would give U+00DF, which is ß.
    if (c == 0xFF) return 0x178;
    return c;
}

char32_t FoldLower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // U+00D7 is the multiplication sign, the counterpart of the ÷ left out in FoldUpper.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    return c;
}

namespace {
template <class F>
std::string MapCase(std::string_view s, F f) {
    // ASCII letters map to ASCII letters of one byte: a text of ASCII is
    // mapped in place, byte by byte, the rest from its first other byte on.
    std::string out(s);
    size_t i = 0;
    for (; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0x80) break;
        out[i] = static_cast<char>(f(b));
    }
    if (i == s.size()) return out;
    // Drops the unmapped tail that came with the initial copy, before the mapped one is appended.
    out.resize(i);
    while (i < s.size()) {
        size_t start = i;
        char32_t cp;
        // A malformed byte is kept as it is, so changing case does not destroy data that is not
        // UTF-8.
        if (!DecodeOne(s, i, cp)) { out += s[start]; continue; }
        AppendUtf8(out, f(cp));
    }
    return out;
}
}  // namespace

std::string UpperCase(std::string_view s) {
    return MapCase(s, [](char32_t c) { return FoldUpper(c); });
}
std::string LowerCase(std::string_view s) {
    return MapCase(s, [](char32_t c) { return FoldLower(c); });
}

int CompareText(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ba = static_cast<unsigned char>(a[i]), bb = static_cast<unsigned char>(b[j]);
        if (ba < 0x80 && bb < 0x80) {
            // Both ASCII: one byte each, compared as FoldUpper compares them.
            const char32_t ua = FoldUpper(ba), ub = FoldUpper(bb);
            if (ua != ub) return ua < ub ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        char32_t ca, cb;
        // On failure DecodeOne has advanced exactly one byte, so i - 1 is the malformed one. The
        // added bit puts it above every code point: it sorts last, differs from a real U+FFFD and
        // is not touched by FoldUpper.
        if (!DecodeOne(a, i, ca)) ca = static_cast<unsigned char>(a[i - 1]) | 0x110000u;
        if (!DecodeOne(b, j, cb)) cb = static_cast<unsigned char>(b[j - 1]) | 0x110000u;
        ca = FoldUpper(ca);
        cb = FoldUpper(cb);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // One text is a prefix of the other under folding; the shorter sorts first.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

int CompareStr(std::string_view a, std::string_view b) {
    // UTF-8 byte order equals code point order.
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {
// The argument must be unsigned: as a negative char, each byte of a multi-byte character would
// count as blank and be trimmed.
bool IsSpace(unsigned char c) { return c <= ' '; }

// The text without its leading, respectively trailing, blanks and control
// characters, as a view into it: the trims copy only the part they keep.
std::string_view WithoutLeadingSpace(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsSpace(static_cast<unsigned char>(s[b]))) ++b;
    return s.substr(b);
}

std::string_view WithoutTrailingSpace(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsSpace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(0, e);
}
}  // namespace

std::string TrimLeft(std::string_view s) { return std::string(WithoutLeadingSpace(s)); }

std::string TrimRight(std::string_view s) { return std::string(WithoutTrailingSpace(s)); }

std::string Trim(std::string_view s) { return std::string(WithoutTrailingSpace(WithoutLeadingSpace(s))); }

void AppendUtf16(std::u16string& out, std::string_view utf8) {
    // Enough for the whole text: one to three bytes give one unit, four bytes give two.
    out.reserve(out.size() + utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        char32_t cp;
        if (!DecodeOne(utf8, i, cp)) cp = 0xFFFD;
        if (cp >= 0x10000) {
            // The 20 bits left are split in halves: U+1F600 leaves 0xF600, giving D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
}

std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    AppendUtf16(out, utf8);
    return out;
}

void AppendFromUtf16(std::string& out, std::u16string_view s) {
    out.reserve(out.size() + s.size());
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = s[i];
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        // Joins a high surrogate only with a low one right after it; any other surrogate falls
        // through to AppendUtf8 as it stands.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, cp);
    }
}

std::string FromUtf16(std::u16string_view utf16) {
    std::string out;
    AppendFromUtf16(out, utf16);
    return out;
}

}  // namespace kalmor::text
