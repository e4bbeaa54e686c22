#pragma once
// Where an image control draws its picture: the stretch modes, the scale
// and centring, without a widget.
// - bsmNoStretch: the picture's own size, scale 1;
// - bsmStretchProportional: the largest size with the picture's aspect
//   ratio that fits the client area (scale 1 for a picture without size);
// - bsmStretchToFit: the whole client area, scale 1;
// - bsmStretchToScale: the picture's size times the scale.
// Centre moves the rectangle by half the free space (integer halves).
// Scale reads the factor in percent; setting a positive value other than
// the current one switches to bsmStretchToScale.
#include "binding/ToolkitServices.h"

namespace kalmor {

enum class TKernStretchMode { bsmNoStretch, bsmStretchProportional, bsmStretchToFit, bsmStretchToScale };

class TKernImageLayout {
public:
    TKernStretchMode StretchMode = TKernStretchMode::bsmNoStretch;
    bool Center = false;

    double ScaleFactor() const { return scale_; }
    int GetScale() const;
    // Answers whether anything changed (the control repaints then).
    bool SetScale(int percent);
    // Computes the scale for the mode and answers the rectangle.
    TKernRect DrawRect(int width, int height, int clientWidth, int clientHeight);

private:
    double scale_ = 1.0;
};

}  // namespace kalmor
