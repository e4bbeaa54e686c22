/*
 * Builds and takes apart the framework's line lists and comma texts. KernCommaText and
 * KernCommaTextItems are a pair: what the first quotes and doubles, the second undoes.
 */
#include "kern/KernStrings.h"

#include "base/Text.h"

namespace kalmor {

void KernAppendToStrings(std::vector<std::string>& lines, std::string_view text) {
    if (lines.empty()) lines.emplace_back();
    // A piece is never split: one of 90 characters gets a line to itself, even beyond 80.
    if (text::Length(lines.back()) + text::Length(text) > 80) lines.emplace_back();
    lines.back().append(text);
}

bool KernAnsiSameText(std::string_view a, std::string_view b) { return text::SameText(a, b); }

std::vector<std::string> KernCommaTextItems(std::string_view text, bool keepEmptyItems) {
    std::vector<std::string> items;
    size_t i = 0;
    auto blank = [&](size_t k) { return k < text.size() && static_cast<unsigned char>(text[k]) <= ' '; };
    if (keepEmptyItems)
        while (blank(i)) ++i;
    while (i < text.size()) {
        // Here any run of commas and blanks is one separator, so "a,,b" gives two items; with
        // keepEmptyItems the second comma yields an empty item, giving three.
        if (!keepEmptyItems) {
            while (i < text.size() && (text[i] == ',' || blank(i))) ++i;
            if (i >= text.size()) break;
        }
        std::string item;
        if (text[i] == '"') {
            ++i;
            // A quoted item without its closing quote runs to the end of the text.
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
            while (i < text.size() && text[i] != ',' && !blank(i)) item += text[i++];
        }
        items.push_back(item);
        if (keepEmptyItems) {
            // One comma (and the blanks after it) ends the item; a comma at
            // the end leaves one more, empty item.
            while (blank(i)) ++i;
            if (i < text.size() && text[i] == ',') {
                if (i + 1 == text.size()) items.emplace_back();
                ++i;
                while (blank(i)) ++i;
            }
        }
    }
    return items;
}

std::string KernCommaText(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += ',';
        const std::string& item = items[i];
        // An empty item must be written as "", since the default reading drops a bare gap between
        // commas. The items a, an empty one and b c become a,"","b c".
        bool quote = item.empty();
        for (char c : item)
            if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"') quote = true;
        if (!quote) {
            text += item;
            continue;
        }
        text += '"';
        for (char c : item) {
            if (c == '"') text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

}  // namespace kalmor
