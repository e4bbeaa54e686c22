/*
 * Converts between a comma list of style digits and four flags. In both directions a flag's place
 * in the array is its stored number, so the two arrays must keep the same order.
 */
#include "binding/FontSpec.h"

#include "base/Text.h"

namespace kalmor {

TFontStyles FontStylesFromText(const std::string& text) {
    TFontStyles styles;
    bool* const byNumber[] = {&styles.Bold, &styles.Italic, &styles.Underline, &styles.StrikeOut};
    size_t start = 0;
    // With <= a trailing comma yields one last empty entry, which the size test drops. "0, 2,12"
    // sets Bold and Underline.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text::Trim(std::string_view(text).substr(start, end - start));
        if (entry.size() == 1 && entry[0] >= '0' && entry[0] <= '3') *byNumber[entry[0] - '0'] = true;
        start = end + 1;
    }
    return styles;
}

std::string FontStylesToText(const TFontStyles& styles) {
    std::string text;
    const bool set[] = {styles.Bold, styles.Italic, styles.Underline, styles.StrikeOut};
    for (int i = 0; i < 4; ++i) {
        if (!set[i]) continue;
        if (!text.empty()) text += ',';
        text += static_cast<char>('0' + i);
    }
    return text;
}

}  // namespace kalmor
