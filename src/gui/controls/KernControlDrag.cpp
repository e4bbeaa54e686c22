/*
 * Runs object drags for the controls and decides what a single-value control accepts. Pressed
 * remembers a possible start, Moved turns it into a drag through KernRunDrag, and DragMove and
 * Dropped handle the receiving side through Accepts and Drop. The widget, controller and binding
 * are held by reference and must outlive the helper.
 */
#include "gui/controls/KernControlDrag.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include "binding/KernControlBinding.h"
#include "binding/KernReplaceDrop.h"
#include "gui/controls/KernControlErrors.h"

namespace kalmor {

const char* const KernDragFormat = "application/x-kalmor-objects";

bool KernIsObjectDrag(const QMimeData* data) { return data && data->hasFormat(KernDragFormat); }

void KernExecObjectDrag(QWidget* source) {
    auto* drag = new QDrag(source);
    auto* data = new QMimeData;
    // An empty payload is enough, because KernIsObjectDrag tests only that the format is present.
    data->setData(KernDragFormat, QByteArray());
    drag->setMimeData(data);
    // exec returns when the drag has ended, which lets KernRunDrag call EndDrag right after it. Qt
    // deletes the drag object, and the drag owns its mime data.
    drag->exec(Qt::MoveAction | Qt::CopyAction);
}

void KernRunDrag(QWidget* source, TKernFollowerController& controller, TKernFollower* follower) {
    if (!RunReported([&] { controller.StartDrag(follower); })) return;
    KernExecObjectDrag(source);
    RunReported([&] { controller.EndDrag(); });
}

TKernSingleDragDrop::TKernSingleDragDrop(QWidget& widget, TKernFollowerController& controller,
                                         TKernControlBinding& binding, bool replaceDrop)
    : widget_(widget), controller_(controller), binding_(binding), replaceDrop_(replaceDrop) {}

bool TKernSingleDragDrop::Pressed(QMouseEvent* event) {
    // Assigned on each press, so a press of another button also cancels a start still pending.
    pressed_ = event->button() == Qt::LeftButton && controller_.GetDragMode() == TKernDragMode::bdgSelection;
    pressPos_ = event->position().toPoint();
    return pressed_;
}

bool TKernSingleDragDrop::Moved(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return false;
    // The distance is the sum of both directions: with a start distance of 10, a move by 6 and 3
    // is too short, one by 6 and 4 begins the drag.
    if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return false;
    // Cleared before the drag runs, so that further moves cannot begin a second drag from the same
    // press.
    pressed_ = false;
    KernRunDrag(&widget_, controller_, &binding_.Follower());
    return true;
}

bool TKernSingleDragDrop::FormDecides() const {
    return controller_.GetDropMode() == TKernDropMode::bdpNone || static_cast<bool>(OnDragOver);
}

bool TKernSingleDragDrop::ReplaceDecides() {
    return replaceDrop_ && KernReplaceDropApplies(binding_.GetKernHandle(), controller_.GetDropMode());
}

bool TKernSingleDragDrop::Accepts(QObject* source) {
    // Stays false when a decision raises, so an error refuses the drag.
    bool accepted = false;
    RunReported([&] {
        if (FormDecides()) accepted = OnDragOver && OnDragOver(source);
        else if (ReplaceDecides()) accepted = KernReplaceDropAccepted(binding_.GetKernHandle());
        else accepted = binding_.Displayed() && controller_.DragOver(&binding_.Follower(), 0);
    });
    return accepted;
}

bool TKernSingleDragDrop::Drop(QObject* source) {
    // The question is asked again at the drop, so Drop also holds its rules when called without a
    // preceding DragMove.
    if (!Accepts(source)) return false;
    return RunReported([&] {
        if (OnDragDrop) OnDragDrop(source);
        else if (ReplaceDecides()) KernReplaceDropOnto(binding_.GetKernHandle());
        else controller_.DragDrop(&binding_.Follower(), 0);
    });
}

bool TKernSingleDragDrop::DragMove(QDragMoveEvent* event) {
    if (!KernIsObjectDrag(event->mimeData())) return false;
    // A refused object drag still answers true: it was handled here, and the widget must not treat
    // it as a drag of another kind.
    if (Accepts(event->source())) event->acceptProposedAction();
    else event->ignore();
    return true;
}

bool TKernSingleDragDrop::Dropped(QDropEvent* event) {
    if (!KernIsObjectDrag(event->mimeData())) return false;
    if (Drop(event->source())) event->acceptProposedAction();
    else event->ignore();
    return true;
}

}  // namespace kalmor
