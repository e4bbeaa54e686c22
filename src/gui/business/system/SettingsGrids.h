#pragma once
// What the frames of the settings window and the rights editor share: a
// read-only or in-place editable grid over a list handle with an icon
// column in front, and the subscription by which a renderer of the
// handle's current element follows a change of that element.
#include <vector>

#include "binding/KernRenderer.h"

class QWidget;

namespace kalmor {

class TKernElement;
class TKernListHandle;
class TKernObjectGrid;
class TKernSubscriber;

struct TSettingsColumn {
    const char* Title;
    const char* Expression;
    TKernRenderer* Renderer;
    int Width;
    TKernAlignment Alignment = TKernAlignment::Left;
};

// Read-only grids select whole rows and let the columns move.
TKernObjectGrid* SettingsGrid(QWidget* parent, const char* name, TKernListHandle& handle,
                              const std::vector<TSettingsColumn>& columns, bool editing);

void WatchShown(TKernElement* element, TKernSubscriber* subscriber);

}  // namespace kalmor
