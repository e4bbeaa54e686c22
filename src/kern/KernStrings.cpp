#include "kern/KernStrings.h"

#include "base/Text.h"

namespace kalmor {

void KernAppendToStrings(std::vector<std::string>& lines, std::string_view text) {
    if (lines.empty()) lines.emplace_back();
    if (text::Length(lines.back()) + text::Length(text) > 80) lines.emplace_back();
    lines.back().append(text);
}

bool KernAnsiSameText(std::string_view a, std::string_view b) { return text::SameText(a, b); }

}  // namespace kalmor
