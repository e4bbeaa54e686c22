#pragma once
// Colours, fonts and painting of the binding framework on Qt:
// - ToQColor: a stored colour (0x00BBGGRR) as it is; a system colour
//   (binding/Color.h) as the palette's colour of the matching role; clNone
//   transparent; clDefault the palette's window colour;
// - ToQFont: name, size in points and styles of a TFontSpec (its colour is
//   the pen's, see FontColor);
// - TQtCanvas: the ICanvas that renderers paint on, over a QPainter; it
//   fills with the painter's brush and draws text in the painter's pen.
#include <QColor>
#include <QFont>
#include <QPalette>

#include "binding/Color.h"
#include "binding/FontSpec.h"
#include "binding/ToolkitServices.h"

class QPainter;
class QRect;

namespace kalmor {

QColor ToQColor(TColor color, const QPalette& palette = QPalette());
QFont ToQFont(const TFontSpec& font);
inline QColor FontColor(const TFontSpec& font, const QPalette& palette = QPalette()) {
    return ToQColor(font.Color, palette);
}
QRect ToQRect(const TKernRect& rect);
// A control's or cell's alignment, vertically centred.
Qt::Alignment ToQtAlignment(TKernAlignment alignment);

class TQtCanvas : public ICanvas {
public:
    explicit TQtCanvas(QPainter& painter) : painter_(painter) {}
    void FillRect(const TKernRect& rect) override;
    void DrawText(const std::string& text, const TKernRect& rect, TKernDrawFlags flags) override;

private:
    QPainter& painter_;
};

}  // namespace kalmor
