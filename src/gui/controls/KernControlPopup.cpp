/*
 * Picks one of three outcomes for a context-menu event (the control's own menu, the widget's
 * standard handling, or nothing) and accepts the event in the two cases that leave the caller no
 * work.
 */
#include "gui/controls/KernControlPopup.h"

#include <QContextMenuEvent>
#include <QMenu>

#include "binding/KernFollowerController.h"

namespace kalmor {

TKernPopupShown KernShowPopup(QContextMenuEvent* event, QMenu* own, bool askController, TKernPopup& popup,
                              const void* control, TKernElement* element) {
    if (own) {
        own->popup(event->globalPos());
        event->accept();
        return TKernPopupShown::Own;
    }
    if (!askController || !popup.GetMenu(control, element)) return TKernPopupShown::Standard;
    event->accept();
    return TKernPopupShown::Nothing;
}

}  // namespace kalmor
