#pragma once
// Drag and drop of the object-aware controls. A drag between them carries
// no data of its own: the dragged objects are the GUI handler's
// (binding/KernGUIHandler.h), the drag's mime data only names the kind.
// TKernSingleDragDrop is the drag and drop of a single-value control (edit,
// memo): a left press under the controller's bdgSelection begins a drag
// once the mouse has moved the drag distance (the controller's StartDrag,
// EndDrag after it); a drag over the control is decided by the form
// (OnDragOver; refused without one) when the drop mode is bdpNone or
// OnDragOver is set, by the replace drop (binding/KernReplaceDrop.h) where
// the control allows it and it applies, else by the controller's DragOver
// at index 0; a drop goes to OnDragDrop when set, else to the replace drop
// or the controller's DragDrop.
#include <QPoint>

#include <functional>

class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QMouseEvent;
class QObject;
class QWidget;

namespace kalmor {

class TKernControlBinding;
class TKernFollower;
class TKernFollowerController;

extern const char* const KernDragFormat;

bool KernIsObjectDrag(const QMimeData* data);
// Carries a drag of objects from source (the dragged objects are already
// the GUI handler's) until it ends.
void KernExecObjectDrag(QWidget* source);
// Runs a drag from source between the controller's StartDrag and EndDrag;
// nothing when StartDrag raises (the error is reported).
void KernRunDrag(QWidget* source, TKernFollowerController& controller, TKernFollower* follower);

class TKernSingleDragDrop {
public:
    TKernSingleDragDrop(QWidget& widget, TKernFollowerController& controller, TKernControlBinding& binding,
                        bool replaceDrop);

    std::function<bool(QObject* source)> OnDragOver;
    std::function<void(QObject* source)> OnDragDrop;

    // Mouse steps of the widget: answer true when they took the event.
    bool Pressed(QMouseEvent* event);
    bool Moved(QMouseEvent* event);
    void Released() { pressed_ = false; }

    // Whether a drag from source may end on the control.
    bool Accepts(QObject* source);
    // Drops; answers whether the drop ran through.
    bool Drop(QObject* source);
    // Drag events of the widget: answer false for drags of other kinds.
    bool DragMove(QDragMoveEvent* event);
    bool Dropped(QDropEvent* event);

private:
    bool FormDecides() const;
    bool ReplaceDecides();

    QWidget& widget_;
    TKernFollowerController& controller_;
    TKernControlBinding& binding_;
    bool replaceDrop_;
    bool pressed_ = false;
    QPoint pressPos_;
};

}  // namespace kalmor
