#pragma once
// UTF-8 text to UTF-16 and back, each in one pass (the wide calls of
// foreign interfaces take UTF-16). Malformed UTF-8 bytes become U+FFFD each,
// as text::Decode reads them; code points beyond U+FFFF become surrogate
// pairs. A UTF-16 surrogate without its partner is written as the code
// point it names.
#include <string>
#include <string_view>

namespace kalmor::text {

void AppendUtf16(std::u16string& out, std::string_view utf8);
std::u16string ToUtf16(std::string_view utf8);
void AppendFromUtf16(std::string& out, std::u16string_view utf16);
std::string FromUtf16(std::u16string_view utf16);

}  // namespace kalmor::text
