#pragma once
// The object-aware list box: the elements of a list handle as owner-drawn
// rows, one row follower each (the cursor-element list pack of
// binding/KernListPacks.h with a string controller per row). The current
// row is the handle's current element both ways: choosing a row (click or
// keys) moves the handle, and a change of the handle moves the row and the
// focus frame. The highlight shows the rows' own selection (the rules of
// binding/KernListBoxRules.h: ranges and toggles only with MultiSelect),
// not the widget's. A row is as high as its text, |font height| + 2 when it
// is empty. Drags start from the selected rows; a drag over the box goes to
// the list controller unless it comes from the box itself while
// InternalDrag is off.
#include <QListWidget>

#include <functional>
#include <memory>
#include <string>

#include "binding/Color.h"
#include "binding/FontSpec.h"
#include "binding/KernListPacks.h"
#include "binding/KernStringPack.h"

class QMenu;

namespace kalmor {

class TKernListHandle;

class TKernListBox : public QListWidget {
public:
    explicit TKernListBox(QWidget* parent = nullptr, const std::string& name = "lst");
    ~TKernListBox() override;

    TKernCursorElementAsFollowerListController& KernProperties() { return listController_; }
    TKernStringFollowerController& KernRowProperties() { return rowController_; }
    TKernFollower& Follower() { return follower_; }

    TKernListHandle* GetKernHandle() const { return handle_; }
    void SetKernHandle(TKernListHandle* handle);
    // The handle's current element; nullptr without handle.
    TKernElement* GetCurrentElement();

    bool MultiSelect = false;
    TKernAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TKernAlignment alignment);
    TFontSpec BaseFont;
    TColor BaseColor{static_cast<int32_t>(0x80000005u)};

    // The row's height as the box measures it.
    int RowHeight(int row) const;
    // Whether a drag from source may end at pos (the list controller's
    // answer, or a refusal).
    bool AcceptsDrag(QObject* source, const QPoint& pos);
    // The drop position of a point: the row under it, or the row count.
    int DropIndex(const QPoint& pos) const;

    // The box's own context menu (not owned); without one the list
    // controller's pop-up settings decide (gui/controls/KernControlPopup.h).
    QMenu* PopupMenu = nullptr;
    // A double click does the widget's double-click handling and calls this
    // only when it is set; without it a double click does nothing.
    std::function<void()> OnDblClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions actions) override;

private:
    class TRowDelegate;
    TKernFollower* RowFollower(int row) const;
    void Select(Qt::KeyboardModifiers modifiers);
    void RowDisplayed(TKernFollower* row);
    void ShowCurrentIndex(int index);

    TKernStringFollowerController rowController_;
    TKernCursorElementAsFollowerListController listController_;
    TKernFollower follower_;
    TKernListHandle* handle_ = nullptr;
    TKernPassthroughSubscriber handleWatch_;
    TKernAlignment alignment_ = TKernAlignment::Left;
    bool updating_ = false;
};

}  // namespace kalmor
