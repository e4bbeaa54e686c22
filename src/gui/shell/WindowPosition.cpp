/*
 * Turns the stored text of a window position into numbers and back. Reading splits the text,
 * converts its parts and then corrects sizes before corners, while writing takes the values as
 * they are.
 */
#include "gui/shell/WindowPosition.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"

namespace kalmor {

namespace {

// Empty parts are kept: an empty text gives one empty part, and "1,2," gives three.
std::vector<std::string> CommaParts(const std::string& text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == ',')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// A whole number of 32 bits (a leading "+" allowed), cut to the largest
// window side; anything else raises the conversion error.
int WholeNumber(const std::string& part) {
    const std::string trimmed = text::Trim(part);
    const char* begin = trimmed.data();
    const char* end = begin + trimmed.size();
    // from_chars accepts no leading plus, so it is skipped here; "+-5" keeps its plus and
    // therefore fails.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;
    int value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (begin == end || error != std::errc() || stop != end)
        throw Exception(Format("'%s' ist kein gültiger Integerwert", {trimmed}));
    return std::clamp(value, -kMaxWindowSide, kMaxWindowSide);
}

}  // namespace

std::optional<TWindowPosition> ReadWindowPosition(const std::string& stored, int screenWidth, int screenHeight,
                                                  int minimumWidth, int minimumHeight) {
    const std::vector<std::string> parts = CommaParts(stored);
    if (stored.empty() || parts.size() != 5) return std::nullopt;
    int v[5];
    for (int i = 0; i < 5; ++i) v[i] = WholeNumber(parts[i]);
    TWindowPosition p{v[0], v[1], v[2], v[3], v[4]};
    screenWidth = std::clamp(screenWidth, 0, kMaxWindowSide);
    screenHeight = std::clamp(screenHeight, 0, kMaxWindowSide);
    p.Width = std::max(p.Width, std::clamp(minimumWidth, 0, kMaxWindowSide));
    p.Height = std::max(p.Height, std::clamp(minimumHeight, 0, kMaxWindowSide));
    // With a screen height of 1080, top 900 and height 400 give top 680. A height of 1200 gives
    // -120, which the lower limit below turns into 0.
    if (p.Top + p.Height > screenHeight) p.Top = screenHeight - p.Height;
    if (p.Left + p.Width > screenWidth) p.Left = screenWidth - p.Width;
    p.Left = std::max(p.Left, 0);
    p.Top = std::max(p.Top, 0);
    p.Navigation = std::max(p.Navigation, 0);
    return p;
}

std::string WriteWindowPosition(const TWindowPosition& p) {
    return Format("%d,%d,%d,%d,%d", {p.Left, p.Top, p.Width, p.Height, p.Navigation});
}

}  // namespace kalmor
