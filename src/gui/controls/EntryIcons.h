#pragma once
// The icons of the explorer's entries by their IconIndex, for the windows
// that show entries outside the explorer (the folder chooser, the property
// dialogs). A source set by SetEntryIconSource answers first; else the
// program's icon module (gui/platform/dmIcons.h) by the entry's IconIndex;
// without either, or for an index the module has no picture of, a container
// shows the style's folder icon, a user the home icon and any other entry the
// file icon.
#include <QPixmap>

#include <functional>

namespace kalmor {

class TKernObject;
class TKernSubscriber;

// The picture of an icon index at a size in pixels (16 small, 32 large).
using TEntryIconSource = std::function<QPixmap(int iconIndex, int size)>;
void SetEntryIconSource(TEntryIconSource source);

// The icon of the object at the size; with a subscriber its IconIndex is
// watched.
QPixmap EntryIcon(TKernObject* object, int size, TKernSubscriber* subscriber = nullptr);

}  // namespace kalmor
