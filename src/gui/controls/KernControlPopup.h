#pragma once
// The context menu of an object-aware control: its own menu (PopupMenu)
// when it has one; else, when it asks its controller, the controller's
// pop-up settings decide (TKernPopup::GetMenu records the control and the
// element in the GUI handler): enabled, the widget's standard menu shows;
// not enabled, the shared menu without items, that is nothing. A control
// that does not ask shows its standard menu.
class QContextMenuEvent;
class QMenu;

namespace kalmor {

class TKernElement;
class TKernPopup;

enum class TKernPopupShown { Own, Standard, Nothing };

// Shows the own menu at the event's position; answers what the control
// shows (Standard: the caller runs the widget's own handling).
TKernPopupShown KernShowPopup(QContextMenuEvent* event, QMenu* own, bool askController, TKernPopup& popup,
                              const void* control, TKernElement* element);

}  // namespace kalmor
