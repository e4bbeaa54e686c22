#pragma once
// The object-aware tree on a QTreeWidget: one item per node of the tree's
// rules (binding/KernTreeView.h), which the widget owns. The rules tell the
// widget of every added, changed, opened and removed node; the widget hands
// the user's selection, opening and closing and label editing back to them
// (an item opens only when the rules allow it and closes again otherwise; a
// character the text's controller refuses beeps and is dropped; Escape
// discards the edited text). An item shows its node's text and the image of
// its image index (the selected index while selected) from Images, and the
// expand button exactly when its node shows one. Items keep the order of
// their nodes (SortType moves them, open items stay open).
//
// Dragging: the item the left button went down on is dragged when its
// controller drags by selection; the drag carries only the mark that
// objects of the binding framework are being dragged (the dragged objects
// themselves, binding/KernGUIHandler.h), shows the item as its image, and
// the item under the point decides and takes the drop. The change of
// selection waits on the widget's own Qt timers (SetEventLoop replaces them).
//
// The explorer's tree (TxonKernTreeWidget) is the same widget over the
// explorer tree of binding/xonKernTreeView.h with its navigation history
// and the actions "Zurück" and "Vorwärts", each with the drop-down menu of
// its entries; its drag shows no image.
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include <QIcon>

#include "binding/KernTreeView.h"
#include "binding/xonKernTreeView.h"
#include "binding/xonTreeViewHistory.h"

class QAction;
class QDrag;
class QMenu;

namespace kalmor {

class IEventLoop;
class TQtAction;
class TQtPopupMenu;
class TQtToolkit;

class TKernTreeWidget : public QTreeWidget, private IKernTreeSink {
public:
    // tree: the rules (a plain tree without one); the widget's window
    // exists from here on.
    explicit TKernTreeWidget(QWidget* parent = nullptr, const std::string& name = "tree",
                             std::unique_ptr<TKernTreeView> tree = nullptr);
    ~TKernTreeWidget() override;

    TKernTreeView& Tree() { return *tree_; }
    // The images by image index.
    void SetImages(std::vector<QIcon> images);
    bool ReadOnly = false;

    QTreeWidgetItem* ItemOf(const TKernTreeNode* node) const;
    TKernTreeNode* NodeOf(const QTreeWidgetItem* item) const;
    // The node follower (its element) of the item at a point of the
    // viewport; nullptr when none.
    TKernFollower* GetFollowerAt(int x, int y) const;
    TKernElement* GetElementAt(int x, int y) const;
    // The loop of the delayed change of selection (nullptr: the widget's
    // own Qt timers); it outlives the widget.
    void SetEventLoop(IEventLoop* loop);
    // The drag of the objects dragged from the item, with the item's image;
    // owned by the widget until Qt frees it after the drag.
    QDrag* MakeDrag(QTreeWidgetItem* item);
    // The image that a drag shows: the item as the widget paints it.
    virtual QPixmap DragImage(QTreeWidgetItem* item);
    // The mime type that marks a drag of the binding framework's objects.
    static const char* DragMimeType();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class TEditDelegate;
    void NodeAdded(TKernTreeNode* node) override;
    void NodeRemoving(TKernTreeNode* node) override;
    void NodeChanged(TKernTreeNode* node) override;
    void NodeExpandedChanged(TKernTreeNode* node) override;
    void SelectionChanged(TKernTreeNode* node) override;
    void NodeMoved(TKernTreeNode* node) override;
    // Opens the items of the open nodes of the subtree.
    void ShowExpansion(TKernTreeNode* node);
    bool AcceptsDrag(QDropEvent* event);
    void Show(TKernTreeNode* node, QTreeWidgetItem* item);
    void Forget(TKernTreeNode* node);
    QIcon IconFor(const TKernTreeNode* node) const;

    std::unique_ptr<TQtToolkit> toolkit_;
    std::unique_ptr<TKernTreeView> tree_;
    std::vector<QIcon> images_;
    // The button went down on an item whose controller drags.
    bool mayDrag_ = false;
    // Set while the widget shows what the rules did: the widget's own
    // signals are not handed back.
    int mirroring_ = 0;
};

// The explorer's tree with its history: MaxEntries 50, PopupEntries 20.
class TxonKernTreeWidget : public TKernTreeWidget {
public:
    explicit TxonKernTreeWidget(QWidget* parent = nullptr, const std::string& name = "tvExplorer");
    ~TxonKernTreeWidget() override;

    TxonKernTreeView& ExplorerTree() { return static_cast<TxonKernTreeView&>(Tree()); }
    TxonTreeViewHistory& History() { return history_; }
    QAction* BackAction() const { return back_; }
    QAction* ForwardAction() const { return forward_; }
    QMenu* BackMenu() const { return backMenu_; }
    QMenu* ForwardMenu() const { return forwardMenu_; }
    // None.
    QPixmap DragImage(QTreeWidgetItem* item) override;

private:
    QAction* back_;
    QAction* forward_;
    QMenu* backMenu_;
    QMenu* forwardMenu_;
    std::unique_ptr<TQtAction> backAction_, forwardAction_;
    std::unique_ptr<TQtPopupMenu> backPopup_, forwardPopup_;
    TxonTreeViewHistory history_;
};

}  // namespace kalmor
