/*
 * Turns the stored texts of column definitions into typed column plans. PlanGridColumns walks the
 * definitions once, in the given order, and passes their colour, font and renderer texts through
 * the helpers. ColumnColourToText goes the other way, for storing a colour.
 */
#include "binding/GridDefRules.h"

#include "base/Text.h"

namespace kalmor {

TColumnColour ColumnColourFromText(const std::string& own, const std::string& gridDefault, TColor fallback) {
    // Only a text without any character takes the grid's text; one made of blanks is kept as the
    // column's own.
    const std::string text = own.empty() ? gridDefault : own;
    if (text::SameText(text::Trim(text), "clTransparent")) return {clWhite, {}};
    if (const std::optional<TColor> colour = ColorFromText(text)) return {*colour, {}};
    return {fallback, text::Trim(text).empty() ? std::string() : text};
}

std::string ColumnColourToText(const TColumnColour& colour, TColor fallback) {
    if (!colour.Expression.empty()) return colour.Expression;
    // The empty text stored for the fallback colour makes ColumnColourFromText take the grid's
    // text when it is read again.
    if (colour.Color == fallback) return {};
    return ColorToText(colour.Color);
}

std::string ZusatzfeldName(const std::string& expression) {
    const std::string lower = text::LowerCase(expression);
    size_t call = lower.find("zusatzfeldobj(");
    // The obj call is searched first, so it wins even when an int call stands earlier in the
    // expression.
    if (call == std::string::npos) call = lower.find("zusatzfeldint(");
    if (call == std::string::npos) return {};
    // Both call names have 14 characters with their bracket. For "ZusatzfeldObj('Farbe')" call is
    // 0, open 14 and close 20, so the 5 characters from 15 on are returned in their original case.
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
    // "A.B.C" gives owner "A" and component "B.C". The limit of 100 applies only to a name with a
    // point.
    return {trimmed.substr(0, point), trimmed.substr(point + 1, 100)};
}

TGridPlan PlanGridColumns(const std::vector<TGridColDefValues>& definitions, const std::string& gridColor,
                          const std::string& gridFontColor, const std::function<bool(const std::string&)>& visible) {
    constexpr TColor clWindow{static_cast<std::int32_t>(0x80000005u)};
    TGridPlan plan;
    for (const TGridColDefValues& d : definitions) {
        if (visible && !visible(d.Expression)) continue;
        TGridColumnPlan c;
        c.Expression = d.Expression;
        if (d.WriteableExpression != d.Expression) c.WriteableExpression = d.WriteableExpression;
        c.Caption = d.Titel;
        c.Alignment = d.Alignment;
        c.TitleAlignment = d.TitelAlignment;
        c.Width = d.Breite;
        c.Summed = d.Summiert;
        plan.ShowSummary = plan.ShowSummary || d.Summiert;
        c.Representation = d.Representation;
        c.ReadOnly = d.NurLesen;
        c.TabStop = d.TabStop;
        if (d.SortOrder > 0) {
            // The index is taken before the column is added and counts only columns kept. If the
            // second of three definitions is hidden and the third is sorted, SortColumn is 1.
            plan.SortColumn = static_cast<int>(plan.Columns.size());
            plan.Order = d.SortOrder == 2 ? coDescending : coAscending;
        }
        c.TitleColor = ColorFromText(d.TitelColor).value_or(clBtnFace);
        c.TitleFont = {d.TitelFontName, d.TitelFontSize, ColorFromText(d.TitelFontColor).value_or(clWindowText),
                       FontStylesFromText(d.TitelFontStyle)};
        c.Colour = ColumnColourFromText(d.Color, gridColor, clWindow);
        c.FontColour = ColumnColourFromText(d.FontColor, gridFontColor, clWindowText);
        // FontColour must be set before this line. When it holds an expression, the font gets the
        // fallback clWindowText.
        c.Font = {d.FontName, d.FontSize, c.FontColour.Color, FontStylesFromText(d.FontStyle)};
        const std::string control = text::Trim(d.ControlName);
        // The special name only sets the flag and leaves ControlName empty, so a column never
        // carries both.
        if (text::SameText(control, "CMBZUSATZFELD")) c.ZusatzfeldCombo = true;
        else c.ControlName = control;
        c.Renderer = SplitRendererName(d.RendererName);
        plan.Columns.push_back(std::move(c));
    }
    return plan;
}

}  // namespace kalmor
