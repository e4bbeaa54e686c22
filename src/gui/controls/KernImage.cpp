/*
 * Shows a picture held by the follower and lets the user replace, cut, copy or discard it. The
 * widget keeps no picture of its own: each paint and each query asks the controller for the
 * current viewer. New content takes one path, SetContent and then Changed, which repaints and may
 * write. Actions from the keyboard and the write on leaving run inside RunReported, while a
 * program calling LoadFromFile directly gets the exception itself.
 */
#include "gui/controls/KernImage.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "base/Exception.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/platform/QtPaint.h"
#include "gui/platform/QtViewAdapters.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

TKernImage::TKernImage(QWidget* parent, const std::string& name)
    : QWidget(parent), control_(parent ? static_cast<const void*>(parent) : this, name) {
    EnsureImageViewAdapters();
    setObjectName(QString::fromStdString(name));
    resize(105, 105);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer erases the widget before a paint, so both branches of paintEvent must fill the
    // whole rectangle or old pixels stay visible.
    setAttribute(Qt::WA_OpaquePaintEvent);
    control_.Binding().OnDisplayed = [this](TKernFollower*) { update(); };
}

// The callback captures this and the members die after this body, so it is cleared first; a late
// display would otherwise call update on a half-destroyed widget.
TKernImage::~TKernImage() {
    // Not written: a pending picture goes with the follower.
    control_.Binding().OnDisplayed = nullptr;
}

void TKernImage::SetStretchMode(TKernStretchMode mode) {
    layout_.StretchMode = mode;
    update();
}

void TKernImage::SetScale(int percent) {
    if (layout_.SetScale(percent)) update();
}

void TKernImage::SetCenter(bool center) {
    layout_.Center = center;
    update();
}

TKernAbstractViewAdapter* TKernImage::Viewer() { return control_.Controller().GetViewer(&control_.Follower()); }

void TKernImage::SetContent(std::unique_ptr<TKernAbstractViewAdapter> adapter) {
    control_.Controller().MayHaveChanged(std::move(adapter), &control_.Follower());
}

bool TKernImage::IsReadOnly() { return ReadOnly || !control_.Binding().MayModify(); }

bool TKernImage::IsAccessDenied() { return dynamic_cast<TKernAccessDeniedViewAdapter*>(Viewer()) != nullptr; }

// Call it after SetContent, since Apply writes what the follower then holds. With the focus here
// the write waits for focusOutEvent.
void TKernImage::Changed() {
    update();
    if (!hasFocus() && control_.Controller().ApplyPolicy == TKernApplyPolicy::bapExit) control_.Follower().Apply();
}

// The first class that accepts the name wins, so the order of the adapter list matters. The file
// is read before SetContent, so a failing read leaves the shown picture as it was. A read-only
// control returns silently, even for an unknown format.
void TKernImage::LoadFromFile(const std::string& fileName) {
    if (IsReadOnly()) return;
    for (int i = 0; i < ViewAdapterCount(); ++i) {
        const TKernViewAdapterClass* adapterClass = ViewAdapterClass(i);
        if (!adapterClass->CanLoadFromFile(fileName)) continue;
        std::unique_ptr<TKernAbstractViewAdapter> adapter = adapterClass->Create();
        adapter->LoadFromFile(fileName);
        SetContent(std::move(adapter));
        Changed();
        return;
    }
    throw EKern(Format("%s.LoadFromFile: Fileformat unknown: File: '%s'", {std::string("TKernImage"), fileName}));
}

void TKernImage::CopyToClipboard() {
    if (TKernAbstractViewAdapter* viewer = Viewer()) viewer->CopyToClipboard();
}

// The copy comes before the read-only test, so cutting from a read-only control still fills the
// clipboard. If the copy throws, the picture is not removed.
void TKernImage::CutToClipboard() {
    CopyToClipboard();
    if (IsReadOnly()) return;
    SetContent(nullptr);
    Changed();
}

// The clipboard test needs an instance, so one is created per class and dropped when it declines.
// If none accepts, nothing happens and no error is raised, unlike LoadFromFile.
void TKernImage::PasteFromClipboard() {
    if (IsReadOnly()) return;
    for (int i = 0; i < ViewAdapterCount(); ++i) {
        std::unique_ptr<TKernAbstractViewAdapter> adapter = ViewAdapterClass(i)->Create();
        if (!adapter->CanPasteFromClipboard(ContentTypeOnPaste)) continue;
        adapter->PasteFromClipboard();
        SetContent(std::move(adapter));
        Changed();
        return;
    }
}

void TKernImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor background = ToQColor(Color, palette());
    TKernAbstractViewAdapter* viewer = Viewer();
    if (viewer && !viewer->IsEmpty()) {
        drawRect_ = layout_.DrawRect(viewer->Width(), viewer->Height(), width(), height());
        // A picture without width or height leaves the widget's size alone, which keeps it from
        // shrinking to nothing.
        if (AutoSize && viewer->Width() > 0 && viewer->Height() > 0) {
            const int w = drawRect_.Right - drawRect_.Left, h = drawRect_.Bottom - drawRect_.Top;
            // Resizing leads to another paint, so it is done only on a difference; once the widget
            // has the size of the rectangle the cycle ends.
            if (w != width() || h != height()) resize(w, h);
        }
        // The background first: a picture with transparent parts and the
        // placeholder draw on it.
        painter.fillRect(rect(), background);
        TQtViewCanvas canvas(painter);
        viewer->DrawViewer(canvas, drawRect_);
    } else {
        // Emptied so that DrawRect() does not go on reporting the place of a picture that is gone.
        drawRect_ = {};
        painter.fillRect(rect(), background);
    }
    if (DrawFocus && hasFocus()) {
        painter.setPen(ToQColor(TColor{static_cast<int32_t>(0x80000006u)}, palette()));  // the window frame
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past the rectangle's width and height. At 105 by
        // 105 the adjusted rectangle is 104 by 104 and its lines lie on pixels 0 and 104, just
        // inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TKernImage::keyPressEvent(QKeyEvent* event) {
    // Only Ctrl and Shift count and the match is exact: Ctrl+Shift+C is no copy, while a held Alt
    // makes no difference. Escape works with any modifiers.
    const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    const int key = event->key();
    const bool ctrl = mods == Qt::ControlModifier, shift = mods == Qt::ShiftModifier;
    if ((ctrl && key == Qt::Key_C) || (ctrl && key == Qt::Key_Insert)) {
        RunReported([&] { CopyToClipboard(); });
    } else if ((ctrl && key == Qt::Key_X) || (shift && key == Qt::Key_Delete)) {
        RunReported([&] { CutToClipboard(); });
    } else if ((ctrl && key == Qt::Key_V) || (shift && key == Qt::Key_Insert)) {
        RunReported([&] { PasteFromClipboard(); });
    } else if (key == Qt::Key_Escape) {
        control_.Follower().Discard();
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TKernImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && focusPolicy() != Qt::NoFocus && isEnabled()) setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void TKernImage::focusInEvent(QFocusEvent* event) {
    if (DrawFocus) update();
    QWidget::focusInEvent(event);
}

void TKernImage::focusOutEvent(QFocusEvent* event) {
    if (DrawFocus) update();
    QWidget::focusOutEvent(event);
    // A refused write keeps the focus here.
    if (!RunReported([&] { control_.Binding().Exited(); })) setFocus(Qt::OtherFocusReason);
}

// A resize made by AutoSize arrives here too, so OnResize can run in the middle of a paint.
void TKernImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!loading_ && OnResize) RunReported([&] { OnResize(); });
}

}  // namespace kalmor
