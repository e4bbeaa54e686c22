#include "kern/KernStrings.h"

#include "base/Text.h"

namespace kalmor {

void KernAppendToStrings(std::vector<std::string>& lines, std::string_view text) {
    if (lines.empty()) lines.emplace_back();
    if (text::Length(lines.back()) + text::Length(text) > 80) lines.emplace_back();
    lines.back().append(text);
}

bool KernAnsiSameText(std::string_view a, std::string_view b) { return text::SameText(a, b); }

std::vector<std::string> KernCommaTextItems(std::string_view text) {
    std::vector<std::string> items;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ',' || static_cast<unsigned char>(text[i]) <= ' ')) ++i;
        if (i >= text.size()) break;
        std::string item;
        if (text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != ',' && static_cast<unsigned char>(text[i]) > ' ') item += text[i++];
        }
        items.push_back(item);
    }
    return items;
}

}  // namespace kalmor
