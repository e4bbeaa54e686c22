#pragma once
// The state that object-aware controls share: the element and control that
// last asked for their pop-up menu, the objects of a drag in progress
// between controls (filled and emptied by the renderers' drag defaults,
// binding/KernRenderer.h), and the shared pop-up menu without items that a
// control shows instead of its own when its pop-up is not enabled. One
// handler per process (KernGUIHandler); main thread only.
#include <memory>

#include "kern/KernList.h"

namespace kalmor {

class TKernElement;

// The shared pop-up menu: it has no items; the widget layer shows it as an
// empty menu (so the toolkit's own menu does not appear).
struct TKernSharedPopupMenu {};

class TKernGUIHandler {
public:
    TKernGUIHandler();
    TKernGUIHandler(TKernGUIHandler&&) noexcept;
    TKernGUIHandler& operator=(TKernGUIHandler&&) noexcept;
    ~TKernGUIHandler();

    TKernElement* PopupElement = nullptr;
    const void* PopupControl = nullptr;

    // The objects being dragged: a list without owner or system.
    TKernObjectList& DraggedObjects() { return *draggedObjects_; }
    TKernSharedPopupMenu* SharedPopupMenu() { return &sharedMenu_; }

    // Whether the dragged objects may be dropped on the link: every one
    // conforms to the class of the link's other end, any number on a multi
    // link, at most one on a single link.
    bool DraggedObjectsFitLink(TKernElement* link);

private:
    std::unique_ptr<TKernObjectList> draggedObjects_;
    TKernSharedPopupMenu sharedMenu_;
};

// The handler of the process, made on first use.
TKernGUIHandler& KernGUIHandler();

}  // namespace kalmor
