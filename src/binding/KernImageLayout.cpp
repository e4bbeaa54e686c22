/*
 * Computes where a picture is drawn for the chosen stretch mode. DrawRect also sets the stored
 * scale, except in bsmStretchToScale, which applies it as it stands.
 */
#include "binding/KernImageLayout.h"

#include <algorithm>
#include <cmath>

namespace kalmor {

int TKernImageLayout::GetScale() const { return static_cast<int>(std::lround(scale_ * 100.0)); }

bool TKernImageLayout::SetScale(int percent) {
    // Compared in whole percent: at a factor of 0.333, setting 33 answers false and the mode
    // stays.
    if (percent <= 0 || percent == GetScale()) return false;
    scale_ = percent / 100.0;
    StretchMode = TKernStretchMode::bsmStretchToScale;
    return true;
}

TKernRect TKernImageLayout::DrawRect(int width, int height, int clientWidth, int clientHeight) {
    int w = width, h = height;
    switch (StretchMode) {
    case TKernStretchMode::bsmNoStretch: scale_ = 1.0; break;
    case TKernStretchMode::bsmStretchProportional:
        if (width < 1 || height < 1) {
            scale_ = 1.0;
        } else {
            // A 200x100 picture in a 100x100 client area: min(0.5, 1.0) = 0.5, so 100x50.
            scale_ = std::min(static_cast<double>(clientWidth) / width, static_cast<double>(clientHeight) / height);
            w = static_cast<int>(std::lround(width * scale_));
            h = static_cast<int>(std::lround(height * scale_));
        }
        break;
    case TKernStretchMode::bsmStretchToFit:
        scale_ = 1.0;
        w = clientWidth;
        h = clientHeight;
        break;
    case TKernStretchMode::bsmStretchToScale:
        w = static_cast<int>(std::lround(width * scale_));
        h = static_cast<int>(std::lround(height * scale_));
        break;
    }
    TKernRect rect{0, 0, w, h};
    if (Center) {
        // Negative for a picture larger than the client area: 300 in 100 gives -100.
        const int dx = (clientWidth - w) / 2, dy = (clientHeight - h) / 2;
        rect = {dx, dy, dx + w, dy + h};
    }
    return rect;
}

}  // namespace kalmor
