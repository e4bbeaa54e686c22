#pragma once
// The mouse, drag and context-menu events of a single-value text control
// (edit, memo) on its Qt base: drags and drops through the control's
// TKernSingleDragDrop (gui/controls/KernControlDrag.h), the context menu
// through KernShowPopup (gui/controls/KernControlPopup.h: the own menu,
// else the standard one without handle, else the pop-up settings with the
// handle's value); everything else goes to the base.
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QMenu>
#include <QMouseEvent>

#include "binding/KernControlBinding.h"
#include "binding/KernHandles.h"
#include "gui/controls/KernControlDrag.h"
#include "gui/controls/KernControlPopup.h"

namespace kalmor {

template <class TBase>
class TKernSingleControlEvents : public TBase {
public:
    using TBase::TBase;

    // The control's own context menu (not owned).
    QMenu* PopupMenu = nullptr;

protected:
    virtual TKernSingleDragDrop& DragSite() = 0;
    virtual TKernControlBinding& BindingSite() = 0;
    virtual TKernPopup& PopupSite() = 0;

    void contextMenuEvent(QContextMenuEvent* event) override {
        TKernElementHandle* handle = BindingSite().GetKernHandle();
        if (KernShowPopup(event, PopupMenu, handle != nullptr, PopupSite(), this,
                          handle ? handle->GetValue() : nullptr) == TKernPopupShown::Standard)
            TBase::contextMenuEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        DragSite().Pressed(event);
        TBase::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!DragSite().Moved(event)) TBase::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        DragSite().Released();
        TBase::mouseReleaseEvent(event);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (KernIsObjectDrag(event->mimeData())) event->acceptProposedAction();
        else TBase::dragEnterEvent(event);
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (!DragSite().DragMove(event)) TBase::dragMoveEvent(event);
    }
    void dropEvent(QDropEvent* event) override {
        if (!DragSite().Dropped(event)) TBase::dropEvent(event);
    }
};

}  // namespace kalmor
