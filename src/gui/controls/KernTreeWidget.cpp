/*
 * Mirrors a TKernTreeView in a QTreeWidget and feeds the user's gestures back into it. The tree
 * view decides: it reports through the sink methods (NodeAdded, NodeMoved and the like), which
 * change the items while mirroring_ is raised, so that the Qt signals this causes are not taken
 * for the user's. Node and item find each other through WidgetData and kNodeRole. A drag carries
 * just a marker format, the objects themselves being held by KernGUIHandler. The explorer variant
 * adds a history with back and forward actions and their menus.
 */
#include "gui/controls/KernTreeWidget.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>

#include "binding/KernGUIHandler.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/QtHistoryActions.h"
#include "gui/platform/QtText.h"
#include "gui/platform/QtToolkit.h"
#include "gui/platform/Guarded.h"

namespace kalmor {

namespace {

// The item data slot that holds the pointer to the node, read back by NodeOf.
constexpr int kNodeRole = Qt::UserRole + 1;

// Raised while the widget shows what the rules did.
class TMirror {
public:
    // A depth and not a flag, since one sink call may run inside another: the inner one's end must
    // not lower the guard of the outer. The destructor lowers it on an exception too.
    explicit TMirror(int& depth) : depth_(depth) { ++depth_; }
    ~TMirror() { --depth_; }
    TMirror(const TMirror&) = delete;
    TMirror& operator=(const TMirror&) = delete;

private:
    int& depth_;
};

}  // namespace

// The label editor: its characters go through the rules, its text back into
// the object space; Escape cancels.
class TKernTreeWidget::TEditDelegate : public QStyledItemDelegate {
public:
    explicit TEditDelegate(TKernTreeWidget& tree) : QStyledItemDelegate(&tree), tree_(tree) {
        connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, EndEditHint hint) {
            // Qt closes an editor with this hint on Escape; a committed edit closes with another
            // one and has gone through setModelData.
            if (hint == RevertModelCache) tree_.Tree().CancelEditing();
        });
    }

    // The text goes to the tree and not into the item, whose label changes when the tree reports
    // the node through NodeChanged. A text that the tree turns down thus leaves the old label
    // standing.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        TKernTreeNode* node = tree_.NodeOf(tree_.itemFromIndex(index));
        if (line && node) tree_.Tree().EndEditing(node, FromQString(line->text()));
    }

protected:
    // The view makes the delegate its editors' event filter.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            // Keys without text, such as the arrows, skip the loop and go to the base. toUcs4
            // joins surrogate pairs, so a character beyond the basic plane is asked about once, as
            // a whole. One refused character swallows the key.
            for (const char32_t character : text.toUcs4())
                if (!tree_.Tree().EditCharacter(character)) return true;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    TKernTreeWidget& tree_;
};

TKernTreeWidget::TKernTreeWidget(QWidget* parent, const std::string& name, std::unique_ptr<TKernTreeView> tree)
    : QTreeWidget(parent),
      toolkit_(std::make_unique<TQtToolkit>()),
      tree_(tree ? std::move(tree) : std::make_unique<TKernTreeView>(this, name)) {
    setObjectName(ToQString(name));
    setHeaderHidden(true);
    setColumnCount(1);
    setItemDelegate(new TEditDelegate(*this));
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    tree_->SetSink(this);
    tree_->SetSound(toolkit_.get());
    tree_->SetEventLoop(toolkit_.get());
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The user's opening, closing and selection enter the tree's rules: an
    // error of them is shown, and an item that did not open stays closed.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (mirroring_) return;
        TKernTreeNode* node = NodeOf(item);
        if (!node) return;
        bool opened = false;
        // opened stays false when SetExpanded throws, so an error and a refusal both close the
        // item again. That closing runs under TMirror, or itemCollapsed would report it to the
        // tree as the user's.
        Guarded([&] { opened = tree_->SetExpanded(node, true); });
        if (!opened) {
            TMirror mirror(mirroring_);
            item->setExpanded(false);
        }
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (mirroring_) return;
        if (TKernTreeNode* node = NodeOf(item)) Guarded([&] { tree_->SetExpanded(node, false); });
    });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
        Guarded([&] {
            for (QTreeWidgetItem* item : {current, previous})
                if (TKernTreeNode* node = NodeOf(item)) item->setIcon(0, IconFor(node));
            if (!mirroring_) tree_->SetSelected(NodeOf(current));
        });
    });
    // Comes last, so that whatever the tree reports from here on finds the sink, the sound, the
    // event loop and the signal handlers in place.
    tree_->CreateWindow();
}

// The sink is taken away first, so that tearing down the window makes no more calls into this
// widget. The tree is then destroyed explicitly, while the toolkit it was given for sound and
// events is still alive.
TKernTreeWidget::~TKernTreeWidget() {
    tree_->SetSink(nullptr);
    tree_->DestroyWindow();
    tree_.reset();
    TKernQueueable::OwnerFreed(this);
}

void TKernTreeWidget::SetImages(std::vector<QIcon> images) {
    images_ = std::move(images);
    for (TKernTreeNode* node = tree_->GetFirstNode(); node; node = node->GetNext())
        if (QTreeWidgetItem* item = ItemOf(node)) item->setIcon(0, IconFor(node));
}

// Null for a null node and for one that has no item, so callers must test the result.
QTreeWidgetItem* TKernTreeWidget::ItemOf(const TKernTreeNode* node) const {
    return node ? static_cast<QTreeWidgetItem*>(node->WidgetData) : nullptr;
}

TKernTreeNode* TKernTreeWidget::NodeOf(const QTreeWidgetItem* item) const {
    return item ? static_cast<TKernTreeNode*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}

// x and y are viewport coordinates, as itemAt takes them; empty space gives null.
TKernFollower* TKernTreeWidget::GetFollowerAt(int x, int y) const {
    TKernTreeNode* node = NodeOf(itemAt(x, y));
    return node ? node->Follower : nullptr;
}

TKernElement* TKernTreeWidget::GetElementAt(int x, int y) const {
    TKernFollower* follower = GetFollowerAt(x, y);
    return follower ? follower->Value() : nullptr;
}

// An index outside the images gives an empty icon: with three images 0 to 2 are valid, while -1
// and 3 show nothing.
QIcon TKernTreeWidget::IconFor(const TKernTreeNode* node) const {
    const bool selected = node == tree_->GetSelected();
    const int32_t index = selected ? node->SelectedIndex : node->ImageIndex;
    if (index < 0 || index >= static_cast<int32_t>(images_.size())) return QIcon();
    return images_[static_cast<size_t>(index)];
}

void TKernTreeWidget::Show(TKernTreeNode* node, QTreeWidgetItem* item) {
    item->setText(0, ToQString(node->Text));
    item->setIcon(0, IconFor(node));
    // ShowIndicator draws the button even while the item has no child items, so the user can open
    // a node whose children are not there yet.
    item->setChildIndicatorPolicy(node->ShowsButton() ? QTreeWidgetItem::ShowIndicator
                                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    // ReadOnly is read at the moment of this call; edit() tests it again when an editor is to
    // open.
    if (!ReadOnly) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
}

void TKernTreeWidget::NodeAdded(TKernTreeNode* node) {
    TMirror mirror(mirroring_);
    TKernTreeNode* parent = node->GetParent();
    QTreeWidgetItem* parentItem = parent ? ItemOf(parent) : invisibleRootItem();
    // A node whose parent has no item gets none either; ItemOf then gives null for it and the
    // other sink methods pass it over.
    if (!parentItem) return;
    const int index = parent ? parent->IndexOf(node) : tree_->IndexOf(node);
    auto* item = new QTreeWidgetItem();
    item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(node)));
    node->WidgetData = item;
    Show(node, item);
    parentItem->insertChild(index, item);
    if (parent) {
        // The parent is shown again because its first child may change its button, and it is
        // opened if the tree already holds it as expanded.
        Show(parent, parentItem);
        if (parent->GetExpanded()) parentItem->setExpanded(true);
    }
}

// Deleting an item deletes its child items with it, so the whole branch must drop its pointers
// first, or ItemOf would hand out freed items.
void TKernTreeWidget::Forget(TKernTreeNode* node) {
    node->WidgetData = nullptr;
    for (int i = 0; i < node->Count(); ++i) Forget(node->Item(i));
}

void TKernTreeWidget::NodeRemoving(TKernTreeNode* node) {
    TMirror mirror(mirroring_);
    QTreeWidgetItem* item = ItemOf(node);
    Forget(node);
    // Deleting takes the item out of the widget, which may move the current item; the mirror above
    // keeps that from reaching the tree as a selection. A null item is harmless to delete.
    delete item;
}

void TKernTreeWidget::NodeChanged(TKernTreeNode* node) {
    TMirror mirror(mirroring_);
    if (QTreeWidgetItem* item = ItemOf(node)) Show(node, item);
}

void TKernTreeWidget::NodeExpandedChanged(TKernTreeNode* node) {
    TMirror mirror(mirroring_);
    if (QTreeWidgetItem* item = ItemOf(node)) item->setExpanded(node->GetExpanded());
}

void TKernTreeWidget::SelectionChanged(TKernTreeNode* node) {
    TMirror mirror(mirroring_);
    // A null node clears the current item.
    setCurrentItem(ItemOf(node));
}

void TKernTreeWidget::NodeMoved(TKernTreeNode* node) {
    TMirror mirror(mirroring_);
    QTreeWidgetItem* item = ItemOf(node);
    TKernTreeNode* parent = node->GetParent();
    QTreeWidgetItem* parentItem = parent ? ItemOf(parent) : invisibleRootItem();
    if (!item || !parentItem) return;
    // The index is the final place, so it needs no correction after the removal: moving A to the
    // end of A, B, C gives index 2 and at 0; taking A out leaves B, C, and inserting at 2 gives B,
    // C, A. An item found under another parent has at -1 and is left where it is.
    const int index = parent ? parent->IndexOf(node) : tree_->IndexOf(node);
    const int at = parentItem->indexOfChild(item);
    if (at < 0 || at == index) return;
    // Taken out, the items forget that they were open and current.
    parentItem->takeChild(at);
    parentItem->insertChild(index, item);
    ShowExpansion(node);
    if (QTreeWidgetItem* selected = ItemOf(tree_->GetSelected())) setCurrentItem(selected);
}

// Goes through the whole branch, as the descendants lose their open state together with the item
// that was taken out.
void TKernTreeWidget::ShowExpansion(TKernTreeNode* node) {
    if (QTreeWidgetItem* item = ItemOf(node)) item->setExpanded(node->GetExpanded());
    for (int i = 0; i < node->Count(); ++i) ShowExpansion(node->Item(i));
}

// Null brings back the toolkit's own loop, so the tree is not left without one.
void TKernTreeWidget::SetEventLoop(IEventLoop* loop) { tree_->SetEventLoop(loop ? loop : toolkit_.get()); }

const char* TKernTreeWidget::DragMimeType() { return "application/x-kalmor-objects"; }

QPixmap TKernTreeWidget::DragImage(QTreeWidgetItem* item) {
    return item ? viewport()->grab(visualItemRect(item)) : QPixmap();
}

// The drag takes over the mime data, and the widget is the drag's parent. The payload is empty:
// the format alone marks the drag as one of objects.
QDrag* TKernTreeWidget::MakeDrag(QTreeWidgetItem* item) {
    auto* drag = new QDrag(this);
    auto* data = new QMimeData();
    data->setData(DragMimeType(), QByteArray());
    drag->setMimeData(data);
    const QPixmap image = DragImage(item);
    if (!image.isNull()) drag->setPixmap(image);
    return drag;
}

void TKernTreeWidget::mousePressEvent(QMouseEvent* event) {
    // The tree hears of the press before the base handler can change the current item. Its answer
    // is kept for startDrag, which Qt calls later, once the mouse has moved far enough.
    if (event->button() == Qt::LeftButton) mayDrag_ = tree_->MouseDown(NodeOf(itemAt(event->position().toPoint())));
    QTreeWidget::mousePressEvent(event);
}

void TKernTreeWidget::startDrag(Qt::DropActions) {
    if (!mayDrag_) return;
    // The permission holds for one drag; the next needs a new press.
    mayDrag_ = false;
    QTreeWidgetItem* item = itemAt(viewport()->mapFromGlobal(QCursor::pos()));
    tree_->StartDrag(NodeOf(item));
    // Nothing to drag: the drag begun in the tree is ended again before leaving.
    if (KernGUIHandler().DraggedObjects().GetCount() == 0) {
        tree_->EndDrag();
        return;
    }
    // The item the drag began on, else the one under the cursor.
    if (TKernFollower* follower = tree_->DragFollower())
        if (QTreeWidgetItem* from = ItemOf(TKernTreeView::NodeOf(follower))) item = from;
    QDrag* drag = MakeDrag(item);
    // exec returns when the drag is over, so the dragged objects stay available to the drop until
    // EndDrag.
    drag->exec(Qt::MoveAction | Qt::CopyAction | Qt::LinkAction, Qt::MoveAction);
    tree_->EndDrag();
}

// Both tests are needed: a drag from another process may carry the same format, but its objects
// are not in this program's handler.
bool TKernTreeWidget::AcceptsDrag(QDropEvent* event) {
    return event->mimeData()->hasFormat(DragMimeType()) && KernGUIHandler().DraggedObjects().GetCount() > 0;
}

void TKernTreeWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptsDrag(event)) event->acceptProposedAction();
    else event->ignore();
}

void TKernTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsDrag(event) && tree_->DragOver(NodeOf(itemAt(event->position().toPoint())))) event->acceptProposedAction();
    else event->ignore();
}

void TKernTreeWidget::dropEvent(QDropEvent* event) {
    if (!AcceptsDrag(event)) {
        event->ignore();
        return;
    }
    tree_->DragDrop(NodeOf(itemAt(event->position().toPoint())));
    event->acceptProposedAction();
}

bool TKernTreeWidget::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Qt calls edit() for many events that open no editor, and the tree must not start editing on
    // those. AllEditTriggers is what a call of edit(index) from code passes; other triggers count
    // when they are among the view's edit triggers.
    const bool opens = trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger);
    if (opens && index.isValid() && !ReadOnly) {
        TKernTreeNode* node = NodeOf(itemFromIndex(index));
        // Refused by the tree, the edit ends here and no editor opens.
        if (!node || !tree_->StartEditing(node)) return false;
    }
    return QTreeWidget::edit(index, trigger, event);
}

// ----------------------------------------------------------- explorer tree

TxonKernTreeWidget::TxonKernTreeWidget(QWidget* parent, const std::string& name)
    : TKernTreeWidget(parent, name, std::make_unique<TxonKernTreeView>(this, name)),
      back_(new QAction(ToQString(Translate("Zurück")), this)),
      forward_(new QAction(ToQString(Translate("Vorwärts")), this)),
      backMenu_(new QMenu(this)),
      forwardMenu_(new QMenu(this)),
      backAction_(std::make_unique<TQtAction>(back_)),
      forwardAction_(std::make_unique<TQtAction>(forward_)),
      backPopup_(std::make_unique<TQtPopupMenu>(backMenu_)),
      forwardPopup_(std::make_unique<TQtPopupMenu>(forwardMenu_)) {
    back_->setObjectName("actBack");
    forward_->setObjectName("actForward");
    back_->setMenu(backMenu_);
    forward_->setMenu(forwardMenu_);
    history_.SetMaxEntries(50);
    history_.PopupEntries = 20;
    // The tree view exists already, as the base constructor has taken it over. The history gets
    // plain pointers to the adapters, which this widget owns.
    history_.SetTreeView(&ExplorerTree());
    history_.SetPreviousAction(backAction_.get());
    history_.SetNextAction(forwardAction_.get());
    history_.SetMenuPrevious(backPopup_.get());
    history_.SetMenuNext(forwardPopup_.get());
}

// A null pixmap makes MakeDrag set no picture.
QPixmap TxonKernTreeWidget::DragImage(QTreeWidgetItem*) { return QPixmap(); }

// The history lets go of everything here, because the adapters are destroyed with the members and
// the tree after them, in the base destructor.
TxonKernTreeWidget::~TxonKernTreeWidget() {
    history_.SetTreeView(nullptr);
    history_.SetPreviousAction(nullptr);
    history_.SetNextAction(nullptr);
    history_.SetMenuPrevious(nullptr);
    history_.SetMenuNext(nullptr);
}

}  // namespace kalmor
