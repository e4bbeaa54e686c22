#include "binding/GridDefRules.h"

#include "base/Text.h"

namespace kalmor {

TColumnColour ColumnColourFromText(const std::string& own, const std::string& gridDefault, TColor fallback) {
    const std::string text = own.empty() ? gridDefault : own;
    if (text::SameText(text::Trim(text), "clTransparent")) return {clWhite, {}};
    if (const std::optional<TColor> colour = ColorFromText(text)) return {*colour, {}};
    return {fallback, text::Trim(text).empty() ? std::string() : text};
}

std::string ColumnColourToText(const TColumnColour& colour, TColor fallback) {
    if (!colour.Expression.empty()) return colour.Expression;
    if (colour.Color == fallback) return {};
    return ColorToText(colour.Color);
}

std::string ZusatzfeldName(const std::string& expression) {
    const std::string lower = text::LowerCase(expression);
    size_t call = lower.find("zusatzfeldobj(");
    if (call == std::string::npos) call = lower.find("zusatzfeldint(");
    if (call == std::string::npos) return {};
    const size_t open = expression.find('\'', call + 14);
    if (open == std::string::npos) return {};
    const size_t close = expression.find('\'', open + 1);
    if (close == std::string::npos) return {};
    return expression.substr(open + 1, close - open - 1);
}

TRendererName SplitRendererName(const std::string& name) {
    const std::string trimmed = text::Trim(name);
    const size_t point = trimmed.find('.');
    if (point == std::string::npos) return {{}, trimmed};
    return {trimmed.substr(0, point), trimmed.substr(point + 1, 100)};
}

}  // namespace kalmor
