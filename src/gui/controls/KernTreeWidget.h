#pragma once
// The object-aware tree on a QTreeWidget: one item per node of the tree's
// rules (binding/KernTreeView.h), which the widget owns. The rules tell the
// widget of every added, changed, opened and removed node; the widget hands
// the user's selection, opening and closing and label editing back to them
// (an item opens only when the rules allow it and closes again otherwise; a
// character the text's controller refuses beeps and is dropped; Escape
// discards the edited text). An item shows its node's text and the image of
// its image index (the selected index while selected) from Images, and the
// expand button exactly when its node shows one.
//
// The explorer's tree (TxonKernTreeWidget) is the same widget over the
// explorer tree of binding/xonKernTreeView.h with its navigation history
// and the actions "Zurück" and "Vorwärts", each with the drop-down menu of
// its entries.
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include <QIcon>

#include "binding/KernTreeView.h"
#include "binding/xonKernTreeView.h"
#include "binding/xonTreeViewHistory.h"

class QAction;
class QMenu;

namespace kalmor {

class TQtAction;
class TQtPopupMenu;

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

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    class TEditDelegate;
    void NodeAdded(TKernTreeNode* node) override;
    void NodeRemoving(TKernTreeNode* node) override;
    void NodeChanged(TKernTreeNode* node) override;
    void NodeExpandedChanged(TKernTreeNode* node) override;
    void SelectionChanged(TKernTreeNode* node) override;
    void Show(TKernTreeNode* node, QTreeWidgetItem* item);
    void Forget(TKernTreeNode* node);
    QIcon IconFor(const TKernTreeNode* node) const;

    std::unique_ptr<TKernTreeView> tree_;
    std::vector<QIcon> images_;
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
