#pragma once
// The mouse, drag, context-menu and key events of a single-value text control
// (edit, memo) on its Qt base: drags and drops through the control's
// TKernSingleDragDrop (gui/controls/KernControlDrag.h), the context menu
// through KernShowPopup (gui/controls/KernControlPopup.h: the own menu,
// else the standard one without handle, else the pop-up settings with the
// handle's value); everything else goes to the base.
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QDragMoveEvent>
#include <QMenu>
#include <QMouseEvent>

#include "binding/KernControlBinding.h"
#include "binding/KernHandles.h"
#include "binding/KernStringPack.h"
#include "gui/controls/KernControlErrors.h"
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

// The keys of a text control over a string controller (edit, memo): Escape
// discards the pending value and selects all, also after the next display; a
// typed character that the controller refuses beeps and goes no further.
// Answers whether the key was handled here; else it belongs to the base.
template <class TTextWidget>
bool KernTextKeyPressed(TTextWidget& widget, QKeyEvent* event,
                        TKernSingleControl<TKernStringFollowerController>& control, bool& selectAllAfterDisplay) {
    if (event->key() == Qt::Key_Escape) {
        control.Follower().Discard();
        selectAllAfterDisplay = true;
        widget.selectAll();
        event->accept();
        return true;
    }
    const QString typed = event->text();
    if (widget.isReadOnly() || typed.size() != 1 || typed[0].unicode() < 32 ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const char32_t character = typed[0].unicode();
    bool accepted = true;
    RunReported([&] { accepted = control.Controller().ValidateCharacter(character, &control.Follower()); });
    if (accepted) return false;
    QApplication::beep();
    event->accept();
    return true;
}

}  // namespace kalmor
