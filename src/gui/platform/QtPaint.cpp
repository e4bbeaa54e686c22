#include "gui/platform/QtPaint.h"

#include <QPainter>
#include <QRect>

#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

// The palette role of a system colour index (-1: none of the palette's).
struct TSystemRole {
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

bool RoleOfSystemColor(int index, TSystemRole& out) {
    const QPalette::ColorGroup active = QPalette::Active, inactive = QPalette::Inactive, disabled = QPalette::Disabled;
    switch (index) {
    case 0: out = {active, QPalette::Button}; return true;              // scroll bar
    case 1: out = {active, QPalette::Dark}; return true;                // desktop background
    case 2: out = {active, QPalette::Highlight}; return true;           // active caption
    case 3: out = {inactive, QPalette::Highlight}; return true;         // inactive caption
    case 4: out = {active, QPalette::Window}; return true;              // menu
    case 5: out = {active, QPalette::Base}; return true;                // window
    case 6: out = {active, QPalette::Shadow}; return true;              // window frame
    case 7: out = {active, QPalette::WindowText}; return true;          // menu text
    case 8: out = {active, QPalette::Text}; return true;                // window text
    case 9: out = {active, QPalette::HighlightedText}; return true;     // caption text
    case 10: out = {active, QPalette::Button}; return true;             // active border
    case 11: out = {inactive, QPalette::Button}; return true;           // inactive border
    case 12: out = {active, QPalette::Dark}; return true;               // application work space
    case 13: out = {active, QPalette::Highlight}; return true;          // highlight
    case 14: out = {active, QPalette::HighlightedText}; return true;    // highlight text
    case 15: out = {active, QPalette::Button}; return true;             // button face
    case 16: out = {active, QPalette::Mid}; return true;                // button shadow
    case 17: out = {disabled, QPalette::Text}; return true;             // grey text
    case 18: out = {active, QPalette::ButtonText}; return true;         // button text
    case 19: out = {inactive, QPalette::HighlightedText}; return true;  // inactive caption text
    case 20: out = {active, QPalette::Light}; return true;              // button highlight
    case 21: out = {active, QPalette::Shadow}; return true;             // 3-D dark shadow
    case 22: out = {active, QPalette::Midlight}; return true;           // 3-D light
    case 23: out = {active, QPalette::ToolTipText}; return true;        // info text
    case 24: out = {active, QPalette::ToolTipBase}; return true;        // info background
    case 26: out = {active, QPalette::Link}; return true;               // hot light
    case 27: out = {active, QPalette::Highlight}; return true;          // gradient active caption
    case 28: out = {inactive, QPalette::Highlight}; return true;        // gradient inactive caption
    case 29: out = {active, QPalette::Highlight}; return true;          // menu highlight
    case 30: out = {active, QPalette::Window}; return true;             // menu bar
    default: return false;
    }
}

}  // namespace

QColor ToQColor(TColor color, const QPalette& palette) {
    if (color == clNone) return QColor(Qt::transparent);
    if (color == clDefault) return palette.color(QPalette::Active, QPalette::Window);
    if (color.IsSystemColor()) {
        TSystemRole role{};
        if (RoleOfSystemColor(color.SystemIndex(), role)) return palette.color(role.Group, role.Role);
        return palette.color(QPalette::Active, QPalette::Window);
    }
    return QColor(color.Red(), color.Green(), color.Blue());
}

QFont ToQFont(const TFontSpec& spec) {
    QFont font;
    if (!spec.Name.empty()) font.setFamily(ToQString(spec.Name));
    if (spec.Size > 0) font.setPointSize(spec.Size);
    font.setBold(spec.Styles.Bold);
    font.setItalic(spec.Styles.Italic);
    font.setUnderline(spec.Styles.Underline);
    font.setStrikeOut(spec.Styles.StrikeOut);
    return font;
}

Qt::Alignment ToQtAlignment(TKernAlignment alignment) {
    switch (alignment) {
    case TKernAlignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TKernAlignment::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case TKernAlignment::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QRect ToQRect(const TKernRect& rect) {
    return QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1));
}

void TQtCanvas::FillRect(const TKernRect& rect) { painter_.fillRect(ToQRect(rect), painter_.brush()); }

void TQtCanvas::DrawText(const std::string& text, const TKernRect& rect, TKernDrawFlags flags) {
    int alignment = Qt::AlignVCenter;
    switch (flags.Alignment) {
    case TKernAlignment::Center: alignment |= Qt::AlignHCenter; break;
    case TKernAlignment::Right: alignment |= Qt::AlignRight; break;
    case TKernAlignment::Left: alignment |= Qt::AlignLeft; break;
    }
    if (flags.WordBreak) alignment |= Qt::TextWordWrap;
    // Without the no-prefix flag an ampersand marks the next letter as a
    // shortcut, as in captions.
    if (!flags.NoPrefix) alignment |= Qt::TextShowMnemonic;
    painter_.save();
    // Inside the clip the caller set, if any.
    painter_.setClipRect(ToQRect(rect), painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter_.drawText(ToQRect(rect), alignment, ToQString(text));
    painter_.restore();
}

}  // namespace kalmor
