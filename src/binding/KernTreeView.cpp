/*
 * Keeps a tree of nodes in step with a tree of followers bound to the element behind a handle.
 * Once CreateWindow activates the root follower, callbacks from the followers create, update and
 * remove nodes, and sink_ is told of the changes so that it can show them. A node and its follower
 * point at each other through Follower and ControlData, and Unlink cuts that pair before the node
 * is freed. How deep children are computed depends on maxLevels_, autoExpandLevels_ and
 * NodeExpansion. Label edits and drags run the other way, from the user interface through a node's
 * follower to its controller.
 */
#include "binding/KernTreeView.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/Text.h"
#include "binding/KernGUIHandler.h"
#include "binding/ToolkitServices.h"
#include "kern/KernElement.h"
#include "platform/LocaleCompare.h"

namespace kalmor {

namespace {

// The longest node text.
constexpr size_t kNodeTextLength = 259;

}  // namespace

// Raised while the tree itself creates or expands nodes.
class TKernTreeView::TDepth {
public:
    // A counter and not a flag, because scopes nest: SetMaxLevels holds one while ChildrenRule
    // opens another. AfterInsertItem and NodeRecomputed read it to tell the tree's own work from
    // changes in the object space. Copying is deleted since a second destructor would lower the
    // count twice.
    explicit TDepth(TKernTreeView* tree) : tree_(tree) { ++tree_->updateDepth_; }
    ~TDepth() { --tree_->updateDepth_; }
    TDepth(const TDepth&) = delete;
    TDepth& operator=(const TDepth&) = delete;

private:
    TKernTreeView* tree_;
};

// ------------------------------------------------------------------ nodes

TKernTreeNode* TKernTreeNode::GetParent() const {
    // Top-level nodes hang under the hidden root_node_, which has no parent of its own. For them
    // this gives nullptr, so callers never see the hidden root.
    return parent_ && parent_->parent_ ? parent_ : nullptr;
}

// Uses the cached index_ instead of searching, and checks it against the list. A foreign child, or
// one whose index_ is out of date, gives -1, so every change to children_ must be followed by
// renumbering.
int TKernTreeNode::IndexOf(const TKernTreeNode* child) const {
    return child && child->parent_ == this && child->index_ < Count() && Item(child->index_) == child ? child->index_
                                                                                                   : -1;
}

int TKernTreeNode::Level() const {
    int level = 0;
    for (TKernTreeNode* above = GetParent(); above; above = above->GetParent()) ++level;
    return level;
}

// Walks in depth-first order and ignores whether nodes are open. With A holding A1 and A2,
// followed by B, the order is A, A1, A2, B: from A2 the loop climbs to A and takes A's next
// sibling.
TKernTreeNode* TKernTreeNode::GetNext() const {
    if (!children_.empty()) return children_.front().get();
    for (const TKernTreeNode* node = this; node->parent_; node = node->parent_) {
        const int index = node->parent_->IndexOf(node);
        if (index + 1 < node->parent_->Count()) return node->parent_->Item(index + 1);
    }
    return nullptr;
}

// Looks at the ancestors and not at the node's own state, so a top-level node is visible even when
// it is closed.
bool TKernTreeNode::IsVisible() const {
    for (TKernTreeNode* above = GetParent(); above; above = above->GetParent())
        if (!above->expanded_) return false;
    return true;
}

// ------------------------------------------------------------------- life

TKernTreeView::TKernTreeView(const void* owner, const std::string& name)
    : properties_(std::make_unique<TKernTreeFollowerController>(owner, name)),
      root_(std::make_unique<TKernFollower>(owner, properties_.get())) {
    // These callbacks capture this, so the destructor has to clear them before the controller
    // goes.
    properties_->AfterInsertItem = [this](TKernFollower* follower) { AfterInsertItem(follower); };
    properties_->BeforeDeleteItem = [this](TKernFollower* follower) { BeforeDeleteItem(follower); };
    properties_->TextChanged = [this](TKernFollower* follower) { TextChanged(follower); };
    properties_->IconChanged = [this](TKernFollower* follower) { IconChanged(follower); };
    properties_->NodeUpdated = [this](TKernFollower* follower) { NodeRecomputed(follower); };
    properties_->NodeOwner = this;
    handleWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if (sentEvent == EventDestroying && handle_ && originator == static_cast<TObject*>(handle_)) HandleFreed();
    });
    // Active only while the window exists.
    root_->SetActive(false);
}

TKernTreeView::~TKernTreeView() {
    // Set first, so that callbacks raised during the teardown create nothing and DeleteNode does
    // not move the selection or start a new change timer.
    destroying_ = true;
    StopChangeTimer();
    // Dropped before ClearNodes, so the sink hears nothing of the nodes removed here.
    sink_ = nullptr;
    ClearNodes();
    properties_->NodeOwner = nullptr;
    properties_->AfterInsertItem = nullptr;
    properties_->BeforeDeleteItem = nullptr;
    properties_->TextChanged = nullptr;
    properties_->IconChanged = nullptr;
    properties_->NodeUpdated = nullptr;
    handleWatch_.CancelAllSubscriptions();
    // The root follower was built with a raw pointer to the controller in properties_, so it has
    // to go first.
    root_.reset();
    properties_.reset();
}

void TKernTreeView::SetKernHandle(TKernElementHandle* handle) {
    if (handle == handle_) return;
    // Cancelled before the switch, so the old handle's destruction can no longer reach this tree.
    // A null handle is allowed and empties the root follower.
    handleWatch_.CancelAllSubscriptions();
    handle_ = handle;
    if (handle_) handle_->AddSmallSubscription(&handleWatch_, KernEventSet({EventDestroying}), RequestResubscribe);
    root_->SetElement(handle_ ? handle_->GetValueElement() : nullptr);
}

// The handle is being destroyed, so the raw pointer is dropped here and the root follower loses
// its element.
void TKernTreeView::HandleFreed() {
    handleWatch_.CancelAllSubscriptions();
    handle_ = nullptr;
    root_->SetElement(nullptr);
}

void TKernTreeView::CreateWindow() {
    if (windowed_) return;
    windowed_ = true;
    root_->SetActive(true);
}

void TKernTreeView::DestroyWindow() {
    if (!windowed_) return;
    // The nodes go while their followers still exist, because Unlink writes to the followers.
    // handle_ is kept, so a later CreateWindow can fill the tree again.
    ClearNodes();
    root_->SetActive(false);
    windowed_ = false;
}

// -------------------------------------------------------------- followers

TKernNodeFollowerController* TKernTreeView::NodeController(TKernFollower* follower) {
    // Also serves as the test for whether a follower stands for a node: null followers and
    // followers with another kind of controller give nullptr.
    return follower ? dynamic_cast<TKernNodeFollowerController*>(follower->GetController()) : nullptr;
}

// Counts the node followers above and passes over the lists between them. It works for a follower
// that has no tree node yet, where Level() cannot be asked.
int TKernTreeView::FollowerLevel(TKernFollower* follower) {
    int level = 0;
    for (TKernFollower* above = follower->GetParentFollower(); above; above = above->GetParentFollower())
        if (NodeController(above)) ++level;
    return level;
}

bool TKernTreeView::ChildrenActive(TKernFollower* follower) {
    // The count is tested first, because a follower that has not been computed has no children
    // follower to ask for.
    return follower->Active() && follower->SubFollowerCount() > 0 &&
           TKernNodeFollowerController::ChildrenFollower(follower)->Active();
}

bool TKernTreeView::IsLimitedFollower(TKernFollower* follower, int level) {
    // A maxLevels_ of -1 means no limit. The second test stops an element that contains itself
    // from unfolding without end.
    return (maxLevels_ != -1 && level >= maxLevels_) || follower->HasSameElementAbove();
}

bool TKernTreeView::IsLimited(TKernTreeNode* node) {
    return !node->Follower || IsLimitedFollower(node->Follower, node->Level());
}

void TKernTreeView::AfterInsertItem(TKernFollower* follower) {
    TKernNodeFollowerController* controller = NodeController(follower);
    if (!controller || destroying_) return;
    // A node of this kind is not created here. It comes into being through CreateNode when its
    // first child needs a parent.
    if (controller->HideNodeWithNoChildren) {
        HiddenNodeRule(follower, true);
        return;
    }
    TKernTreeNode* node = CreateNode(follower);
    ChildrenRule(node);
    // Selects nodes that arrive from the object space, not those the tree makes while expanding.
    // The NodeOf test is needed because ChildrenRule may have removed the node again.
    if (SelectInserted && updateDepth_ == 0 && NodeOf(follower) == node) SetSelected(node);
}

// Finds the place from the first later sibling follower that has a node, since hidden siblings
// have none. With followers A, B and C where B has no node, a new A is put in front of C. Without
// such a sibling the node goes last under its owner's node, and a missing owner node is made
// first, which may recurse upwards.
TKernTreeNode* TKernTreeView::CreateNode(TKernFollower* follower) {
    TKernFollower* list = follower->GetParentFollower();
    TKernTreeNode* before = nullptr;
    if (list) {
        const int count = list->SubFollowerCount();
        for (int i = follower->GetIndex() + 1; i < count && !before; ++i) before = NodeOf(list->SubFollowers(i));
    }
    TKernTreeNode* parent = before ? before->parent_ : &root_node_;
    if (!before) {
        if (TKernFollower* owner = list ? list->GetParentFollower() : nullptr; NodeController(owner)) {
            parent = NodeOf(owner);
            if (!parent) {
                parent = CreateNode(owner);
                ChildrenRule(parent);
            }
        }
    }
    auto made = std::make_unique<TKernTreeNode>(this, parent);
    TKernTreeNode* node = made.get();
    node->Follower = follower;
    follower->ControlData = node;
    // A computed node follower has three parts: text, icon and children. A part still in state New
    // has no value yet, and TextChanged or IconChanged supplies it later.
    if (follower->Active() && follower->SubFollowerCount() == 3) {
        TKernFollower* text = TKernNodeFollowerController::TextFollower(follower);
        TKernFollower* icon = TKernNodeFollowerController::IconFollower(follower);
        if (text->Active() && text->GetState() != TKernFollowerState::New)
            node->Text = text::Sub(NodeController(follower)->TextController().GetCurrentAsString(text), 0,
                                   kNodeTextLength);
        if (icon->Active() && icon->GetState() != TKernFollowerState::New) {
            node->ImageIndex = NodeController(follower)->IconController().GetCurrentAsInteger(icon);
            node->SelectedIndex = node->ImageIndex + selectedIndexDelta_;
        }
    }
    // When sorting, the order of the followers no longer counts, though it has still settled the
    // parent.
    const int at = Sorts() ? SortedIndex(parent, node) : before ? parent->IndexOf(before) : parent->Count();
    parent->children_.insert(parent->children_.begin() + at, std::move(made));
    // Runs before the sink is told, so that NodeAdded sees correct indices in the new node and the
    // siblings behind it.
    Renumber(parent, at);
    if (sink_) sink_->NodeAdded(node);
    return node;
}

void TKernTreeView::Compute(TKernFollower* follower, int first, int last) {
    // A follower computed now starts with 1..2 (its controller's rule): it
    // is made current before its range is set.
    if (!follower->IsCurrentOrDirty()) follower->EnsureSubfollowersUptodate();
    // The range chooses the parts: 0..2 includes the children list, 1..2 leaves it out, and 0..0
    // takes the children alone. The second update then computes what the new range has added.
    NodeController(follower)->SetActiveRange(follower, first, last);
    follower->EnsureSubfollowersUptodate();
}

// Decides how much of a node's follower is computed. A limited node loses its children, a node
// whose expansion is put off gets just a button, and any other node has its children computed at
// once. It is safe to call again after a setting or the follower has changed.
void TKernTreeView::ChildrenRule(TKernTreeNode* node) {
    TKernFollower* follower = node->Follower;
    TKernNodeFollowerController* controller = NodeController(follower);
    if (!controller) return;
    // Nothing the rule makes is an inserted node of the object space.
    TDepth depth(this);
    if (controller->HideNodeWithNoChildren) {
        Compute(follower, 0, 2);
        return;
    }
    const int level = node->Level();
    if (IsLimited(node)) {
        DeleteChildNodes(node);
        ShowExpanded(node, false);
        if (node->HasChildren) {
            node->HasChildren = false;
            if (sink_) sink_->NodeChanged(node);
        }
        Compute(follower, 1, 2);
        return;
    }
    // With autoExpandLevels_ 1 and neDemand, nodes at levels 0 and 1 have their children computed
    // now, while level 2 waits for CanExpand. With a method other than neAll or neDemand, waiting
    // also requires that the node is hidden under a closed ancestor.
    if (NodeExpansion != TKernNodeExpansionMethod::neAll && level > autoExpandLevels_ &&
        (NodeExpansion == TKernNodeExpansionMethod::neDemand || !node->IsVisible())) {
        // Children that are already active are left alone. Otherwise HasParts decides on the
        // button without the children being built.
        if (follower->SubFollowerCount() == 0 || !ChildrenActive(follower)) {
            const bool button = controller->ListController().HasParts();
            if (button != node->HasChildren) {
                node->HasChildren = button;
                if (sink_) sink_->NodeChanged(node);
            }
            Compute(follower, 1, 2);
        }
        return;
    }
    Compute(follower, 0, 2);
    // Computing the children may have removed this node, so it is looked up again before it is
    // opened.
    if (level <= autoExpandLevels_ && NodeOf(follower) == node) SetExpanded(node, true);
}

// Handles nodes that show themselves only while they have children. With maxLevels_ 2 such a node
// is already dropped at level 1, whereas an ordinary node at level 1 may still have children.
void TKernTreeView::HiddenNodeRule(TKernFollower* follower, bool deactivate) {
    const int level = FollowerLevel(follower);
    if ((maxLevels_ != -1 && level >= maxLevels_ - 1) || follower->HasSameElementAbove()) {
        if (TKernTreeNode* node = NodeOf(follower)) DeleteNode(node);
        if (deactivate) follower->SetActive(false);
        return;
    }
    TDepth depth(this);
    // Undoes an earlier deactivation, for instance after maxLevels_ was raised. Computing the
    // children then calls AfterInsertItem for them, which creates this node if there is a child to
    // hold.
    follower->SetActive(true);
    Compute(follower, 0, 0);
    // Without children there is still no node here, and nothing to open.
    if (TKernTreeNode* node = NodeOf(follower); node && level <= autoExpandLevels_) SetExpanded(node, true);
}

void TKernTreeView::NodeRecomputed(TKernFollower* follower) {
    // Only a node follower that the display queue computed anew (one that
    // is in its list, outside the tree's own work); its children list was
    // discarded and with it the child nodes.
    if (updateDepth_ > 0 || destroying_ || follower->GetIndex() < 0) return;
    TKernNodeFollowerController* controller = NodeController(follower);
    if (!controller) return;
    // The rules bring the follower up to date again: not once more here.
    TDepth depth(this);
    if (controller->HideNodeWithNoChildren) {
        HiddenNodeRule(follower, false);
        return;
    }
    TKernTreeNode* node = NodeOf(follower);
    if (!node) return;
    // The node may have been closed by the loss of its last child and not by the user. In that
    // case reopen_, set by NodeFollowerGone, carries the open state over.
    const bool expanded = node->expanded_ || node->reopen_;
    node->reopen_ = false;
    // Closed first because SetExpanded returns early when the state already matches, and CanExpand
    // would then not compute the new children.
    ShowExpanded(node, false);
    ChildrenRule(node);
    if (expanded && NodeOf(follower) == node) SetExpanded(node, true);
}

void TKernTreeView::BeforeDeleteItem(TKernFollower* follower) {
    if (!NodeController(follower)) return;
    TKernTreeNode* node = NodeOf(follower);
    if (!node) return;
    // Read before DeleteNode, which frees the node.
    TKernTreeNode* parent = node->GetParent();
    DeleteNode(node);
    if (!parent || !parent->Follower || parent->Count() > 0) return;
    TKernNodeFollowerController* above = NodeController(parent->Follower);
    // A parent of the hiding kind goes with its last child, and the call repeats upwards. If such
    // a node P holds such a node Q, and Q holds only C, deleting C removes Q and then P.
    if (above && above->HideNodeWithNoChildren) {
        TKernFollower* parentFollower = parent->Follower;
        above->SetActiveRange(parentFollower, 0, 0);
        BeforeDeleteItem(parentFollower);
    }
}

void TKernTreeView::NodeFollowerGone(TKernFollower* follower) {
    TKernTreeNode* node = NodeOf(follower);
    if (!node) return;
    TKernTreeNode* parent = node->parent_;
    const bool open = parent->expanded_;
    DeleteNode(node);
    // DeleteNode closes a parent that has lost its last child. The mark lets NodeRecomputed open
    // it again once the children are back.
    if (open && !parent->expanded_) parent->reopen_ = true;
}

// The follower passed in is the text part, so its parent is the node's follower. The cast relies
// on that part having a string controller.
void TKernTreeView::TextChanged(TKernFollower* follower) {
    TKernTreeNode* node = NodeOf(follower->GetParentFollower());
    if (!node) return;
    auto& controller = static_cast<TKernStringFollowerController&>(*follower->GetController());
    node->Text = text::Sub(controller.GetCurrentAsString(follower), 0, kNodeTextLength);
    if (sink_) sink_->NodeChanged(node);
    // A new text may change the sort position.
    if (Sorts()) Place(node);
}

void TKernTreeView::IconChanged(TKernFollower* follower) {
    TKernTreeNode* node = NodeOf(follower->GetParentFollower());
    if (!node) return;
    auto& controller = static_cast<TKernIntegerFollowerController&>(*follower->GetController());
    node->ImageIndex = controller.GetCurrentAsInteger(follower);
    node->SelectedIndex = node->ImageIndex + selectedIndexDelta_;
    if (sink_) sink_->NodeChanged(node);
}

// ------------------------------------------------------------ node store

void TKernTreeView::Unlink(TKernTreeNode* node) {
    // Clears every pointer the tree holds into the subtree: the selection, the label being edited
    // and the drag source. With ControlData null, later callbacks for these followers find no
    // node.
    for (auto& child : node->children_) Unlink(child.get());
    if (node == selected_) selected_ = nullptr;
    if (node->Follower) {
        if (editing_ && editing_->GetParentFollower() == node->Follower) editing_ = nullptr;
        if (drag_ == node->Follower) drag_ = nullptr;
        node->Follower->ControlData = nullptr;
        node->Follower = nullptr;
    }
}

void TKernTreeView::DeleteNode(TKernTreeNode* node) {
    TKernTreeNode* parent = node->parent_;
    const int index = parent->IndexOf(node);
    if (index < 0) return;
    // The sink is told while the node, its children and its index are still intact.
    if (sink_) sink_->NodeRemoving(node);
    // Kept for comparison: Unlink clears selected_ if the selection lies anywhere in the removed
    // subtree, not just on the node itself.
    TKernTreeNode* selected = selected_;
    Unlink(node);
    // Taken out of the list before it is freed, so the parent's list holds no empty entry while
    // the node is destroyed.
    std::unique_ptr<TKernTreeNode> gone = std::move(parent->children_[static_cast<size_t>(index)]);
    parent->children_.erase(parent->children_.begin() + index);
    gone.reset();
    // The siblings behind the gap move up: after removing index 1 of four, the former 2 and 3
    // become 1 and 2.
    Renumber(parent, index);
    if (parent != &root_node_) {
        // Keeps the rule that a node without children is not open.
        if (parent->children_.empty() && parent->expanded_) ShowExpanded(parent, false);
        if (sink_) sink_->NodeChanged(parent);
    }
    if (selected && !selected_ && !destroying_) {
        // The selection goes to the node that held the removed one.
        if (parent != &root_node_) selected_ = parent;
        if (sink_) sink_->SelectionChanged(selected_);
        SelectionMoved();
    }
}

void TKernTreeView::Renumber(TKernTreeNode* parent, int from) {
    for (int i = from; i < parent->Count(); ++i) parent->children_[static_cast<size_t>(i)]->index_ = i;
}

void TKernTreeView::DeleteChildNodes(TKernTreeNode* node) {
    while (node->Count() > 0) DeleteNode(node->Item(node->Count() - 1));
}

// The children go from last to first, so no sibling has to be renumbered on the way.
void TKernTreeView::ClearNodes() { DeleteChildNodes(&root_node_); }

int TKernTreeView::NodeCount() const {
    int count = 0;
    for (TKernTreeNode* node = GetFirstNode(); node; node = node->GetNext()) ++count;
    return count;
}

// Sets the state and tells the sink, without computing children. SetExpanded is the entry that
// applies the rules.
void TKernTreeView::ShowExpanded(TKernTreeNode* node, bool expanded) {
    if (node->expanded_ == expanded) return;
    node->expanded_ = expanded;
    if (sink_) sink_->NodeExpandedChanged(node);
}

// ------------------------------------------------------------- expanding

bool TKernTreeView::CanExpand(TKernTreeNode* node) {
    // More than a query: the children are computed here if they are not active yet. Limited nodes,
    // and nodes without a follower, are refused.
    if (!node || node->tree_ != this || IsLimited(node)) return false;
    TKernFollower* follower = node->Follower;
    TKernNodeFollowerController* controller = NodeController(follower);
    if (!controller) return false;
    TDepth depth(this);
    if (follower->SubFollowerCount() == 0 || !ChildrenActive(follower)) {
        // The button stood in for children not yet computed. Real child nodes, or their absence,
        // now take its place.
        if (node->HasChildren) {
            node->HasChildren = false;
            if (sink_) sink_->NodeChanged(node);
        }
        Compute(follower, 0, 2);
    }
    if (NodeExpansion == TKernNodeExpansionMethod::neVisible && NodeOf(follower) == node) {
        // One level ahead: the children know whether they have children.
        for (int i = 0; i < node->Count(); ++i) {
            TKernTreeNode* child = node->Item(i);
            TKernFollower* childFollower = child->Follower;
            if (!childFollower || IsLimited(child) || ChildrenActive(childFollower)) continue;
            if (child->HasChildren) {
                child->HasChildren = false;
                if (sink_) sink_->NodeChanged(child);
            }
            Compute(childFollower, 0, 2);
        }
    }
    // True also for a node that turned out to have no children. It is false if computing removed
    // the node, which must then not be touched.
    return NodeOf(follower) == node;
}

bool TKernTreeView::SetExpanded(TKernTreeNode* node, bool expanded) {
    if (expanded == node->expanded_) return expanded;
    if (expanded && !CanExpand(node)) return false;
    // A node without children cannot be open.
    ShowExpanded(node, expanded && node->Count() > 0);
    // Reports the state reached, which may be closed although opening was asked for.
    return node->expanded_;
}

// --------------------------------------------------------------- settings

void TKernTreeView::SetMaxLevels(int value) {
    // Pending changes are brought in under the old limit before the new one is applied.
    if (windowed_) root_->EnsureSubfollowersUptodate();
    if (value < -1) value = -1;
    if (value == maxLevels_) return;
    maxLevels_ = value;
    if (!windowed_) return;
    TDepth depth(this);
    WalkLevels(root_.get());
}

// Works from the top down: the rule runs on a node first, so a branch it has just cut off is not
// entered. The count is read again on each pass because the rules may change followers.
void TKernTreeView::WalkLevels(TKernFollower* list) {
    for (int i = 0; i < list->SubFollowerCount(); ++i) {
        TKernFollower* follower = list->SubFollowers(i);
        TKernNodeFollowerController* controller = NodeController(follower);
        if (!controller) continue;
        if (controller->HideNodeWithNoChildren) HiddenNodeRule(follower, true);
        else if (TKernTreeNode* node = NodeOf(follower)) ChildrenRule(node);
        if (follower->Active() && ChildrenActive(follower))
            WalkLevels(TKernNodeFollowerController::ChildrenFollower(follower));
    }
}

void TKernTreeView::SetAutoExpandLevels(int value) {
    if (windowed_) root_->EnsureSubfollowersUptodate();
    if (value < -1) value = -1;
    autoExpandLevels_ = value;
    // With -1 the nodes stay as they are. Any other value opens nodes up to that level and closes
    // deeper ones, so 0 leaves just the top level open. GetNext runs after SetExpanded, so
    // children computed on the way are visited too.
    if (value == -1 || !windowed_) return;
    TDepth depth(this);
    for (TKernTreeNode* node = GetFirstNode(); node; node = node->GetNext()) SetExpanded(node, value >= node->Level());
}

void TKernTreeView::SetSelectedIndexDelta(int value) {
    if (value == selectedIndexDelta_) return;
    selectedIndexDelta_ = value;
    for (TKernTreeNode* node = GetFirstNode(); node; node = node->GetNext()) {
        // An image index of 4 with a delta of 1 gives 5 for the selected state.
        node->SelectedIndex = node->ImageIndex + value;
        if (sink_) sink_->NodeChanged(node);
    }
}

// -------------------------------------------------------------- selection

void TKernTreeView::SetSelected(TKernTreeNode* node) {
    // Null clears the selection, and nodes of another tree are ignored. The sink hears at once,
    // while OnChange may be delayed by SelectionMoved.
    if (node && node->tree_ != this) return;
    if (node == selected_) return;
    selected_ = node;
    if (sink_) sink_->SelectionChanged(node);
    SelectionMoved();
}

TKernElement* TKernTreeView::GetSelectedElement() const {
    if (!selected_ || !selected_->Follower) return nullptr;
    return selected_->Follower->Value();
}

void TKernTreeView::Change() {
    if (OnChange) OnChange(*this);
}

// ---------------------------------------------------------- label editing

bool TKernTreeView::StartEditing(TKernTreeNode* node) {
    editing_ = nullptr;
    if (!node) return false;
    if (OnEditing && !OnEditing(node)) return false;
    TKernFollower* follower = node->Follower;
    // A node without a follower may still be edited. As editing_ stays null, EndEditing then
    // changes the node's text and nothing else.
    if (!follower) return true;
    if (!follower->Active() || follower->SubFollowerCount() != 3) return false;
    TKernFollower* text = TKernNodeFollowerController::TextFollower(follower);
    if (!text->Active() || !text->GetController()->MayModify(text)) return false;
    editing_ = text;
    return true;
}

bool TKernTreeView::EditCharacter(char32_t character) {
    // Space and control characters pass without validation, as does everything when no follower is
    // being edited. False means the character is refused.
    if (!editing_ || character <= 32) return true;
    auto& controller = static_cast<TKernStringFollowerController&>(*editing_->GetController());
    if (controller.ValidateCharacter(character, editing_)) return true;
    if (sound_) sound_->Beep();
    return false;
}

void TKernTreeView::EndEditing(TKernTreeNode* node, const std::string& text) {
    std::string edited = text;
    if (OnEdited) OnEdited(node, edited);
    if (node) {
        // The node shows at most 259 characters, while the controller below receives the full
        // text.
        node->Text = text::Sub(edited, 0, kNodeTextLength);
        if (sink_) sink_->NodeChanged(node);
        if (Sorts()) Place(node);
    }
    TKernFollower* follower = editing_;
    // Cleared before the value is applied, so that updates set off by Apply find no edit in
    // progress.
    editing_ = nullptr;
    if (!follower) return;
    static_cast<TKernStringFollowerController&>(*follower->GetController()).MayHaveChanged(edited, follower);
    follower->Apply();
}

void TKernTreeView::CancelEditing() {
    TKernFollower* follower = editing_;
    editing_ = nullptr;
    if (follower) follower->Discard();
}

}  // namespace kalmor

namespace kalmor {

// ------------------------------------------------------- change of selection

void TKernTreeView::SetEventLoop(IEventLoop* loop) {
    if (loop == loop_) return;
    const bool pending = ChangePending();
    // The timer belongs to the old loop and must be stopped there before loop_ changes. A pending
    // change is then reported at once instead of being lost.
    StopChangeTimer();
    loop_ = loop;
    if (pending) Change();
}

// Gathers quick selection changes into one OnChange by restarting the timer. With a ChangeDelay of
// 200, moves at 0, 100 and 150 ms give one call at about 350 ms. Without a loop or a positive
// delay the call is immediate.
void TKernTreeView::SelectionMoved() {
    if (ChangeDelay <= 0 || !loop_) {
        Change();
        return;
    }
    StopChangeTimer();
    changeTimer_ = loop_->StartTimer(std::chrono::milliseconds(ChangeDelay), [this] {
        // Stopped before OnChange runs: if the handler selects another node, the timer it starts
        // must not be cancelled afterwards.
        StopChangeTimer();
        Change();
    });
}

void TKernTreeView::FlushChange() {
    if (!ChangePending()) return;
    StopChangeTimer();
    Change();
}

void TKernTreeView::StopChangeTimer() {
    // Zero stands for no timer. A nonzero value was given by loop_, so loop_ is set whenever the
    // next line runs.
    if (changeTimer_ == 0) return;
    loop_->StopTimer(changeTimer_);
    changeTimer_ = 0;
}

// ---------------------------------------------------------------- sorting

bool TKernTreeView::Sorts() const {
    // stData sorts only when OnCompare is set, as it has no order of its own.
    return sortType_ == TKernSortType::stText || sortType_ == TKernSortType::stBoth ||
           (sortType_ == TKernSortType::stData && OnCompare);
}

int TKernTreeView::CompareNodes(const TKernTreeNode* a, const TKernTreeNode* b) const {
    // OnCompare takes precedence for the text sort types too. It must order nodes consistently,
    // since the binary search and the sort both rely on it.
    return OnCompare ? OnCompare(a, b) : LocaleCompareText(a->Text, b->Text);
}

// The siblings must already be sorted and must not include the node itself. For a node equal to b
// among a, b, c the result is 2.
int TKernTreeView::SortedIndex(TKernTreeNode* parent, const TKernTreeNode* node) const {
    // After the siblings that are not behind it: equal nodes keep the order
    // in which they came.
    auto& children = parent->children_;
    auto at = std::upper_bound(children.begin(), children.end(), node,
                               [this](const TKernTreeNode* made, const std::unique_ptr<TKernTreeNode>& sibling) {
                                   return CompareNodes(made, sibling.get()) < 0;
                               });
    return static_cast<int>(at - children.begin());
}

void TKernTreeView::Place(TKernTreeNode* node) {
    TKernTreeNode* parent = node->parent_;
    const int from = parent->IndexOf(node);
    if (from < 0) return;
    // The node leaves the list first so that it is not compared with itself. Indices are out of
    // date until Renumber, but if it returns to the same place they are still right.
    std::unique_ptr<TKernTreeNode> moving = std::move(parent->children_[static_cast<size_t>(from)]);
    parent->children_.erase(parent->children_.begin() + from);
    const int to = SortedIndex(parent, node);
    parent->children_.insert(parent->children_.begin() + to, std::move(moving));
    if (to == from) return;
    // Only positions from the smaller index on can have changed: a move from 3 to 1 renumbers from
    // 1.
    Renumber(parent, std::min(from, to));
    if (sink_) sink_->NodeMoved(node);
}

void TKernTreeView::SortChildren(TKernTreeNode* parent) {
    auto& children = parent->children_;
    // Stable, so equal siblings keep their present order. The recursion below sorts the children
    // of each node in turn.
    std::stable_sort(children.begin(), children.end(),
                     [this](const std::unique_ptr<TKernTreeNode>& a, const std::unique_ptr<TKernTreeNode>& b) {
                         return CompareNodes(a.get(), b.get()) < 0;
                     });
    for (int i = 0; i < parent->Count(); ++i) {
        TKernTreeNode* child = parent->Item(i);
        const bool moved = child->index_ != i;
        child->index_ = i;
        // In order: each told node's place is final, those before it are.
        if (moved && sink_) sink_->NodeMoved(child);
        SortChildren(child);
    }
}

void TKernTreeView::SetSortType(TKernSortType value) {
    if (value == sortType_) return;
    sortType_ = value;
    // Turning sorting off leaves the nodes where they are, and later nodes are placed by follower
    // order again.
    if (Sorts()) SortChildren(&root_node_);
}

// ---------------------------------------------------------- drag and drop

bool TKernTreeView::MouseDown(TKernTreeNode* node) {
    // Remembers the follower and not the node. Unlink clears drag_ if the node is removed before
    // the drag starts or ends.
    drag_ = node && node->tree_ == this ? node->Follower : nullptr;
    TKernNodeFollowerController* controller = NodeController(drag_);
    return controller && controller->GetDragMode() == TKernDragMode::bdgSelection;
}

void TKernTreeView::StartDrag(TKernTreeNode* node) {
    // Covers a drag that starts without a node noted by MouseDown.
    if (!drag_ && node && node->tree_ == this) drag_ = node->Follower;
    if (TKernNodeFollowerController* controller = NodeController(drag_)) {
        dragging_ = true;
        controller->StartDrag(drag_);
    }
}

void TKernTreeView::EndDrag() {
    TKernFollower* follower = drag_;
    drag_ = nullptr;
    // Tells a drag that lost its node from one that never began. In the second case the shared
    // dragged objects must be left alone.
    const bool dragging = dragging_;
    dragging_ = false;
    if (TKernNodeFollowerController* controller = NodeController(follower)) controller->EndDrag();
    // The node went during the drag: what its renderer put there goes too.
    else if (dragging) KernGUIHandler().DraggedObjects().Clear();
}

bool TKernTreeView::DragOver(TKernTreeNode* node) {
    TKernFollower* follower = node && node->tree_ == this ? node->Follower : nullptr;
    TKernNodeFollowerController* controller = NodeController(follower);
    // An OnDragOver handler replaces the controller's answer. With neither a handler nor a drop
    // mode, the drop is refused.
    if (controller && controller->GetDropMode() != TKernDropMode::bdpNone && !OnDragOver)
        return controller->DragOver(follower, 0);
    return OnDragOver && OnDragOver(node);
}

void TKernTreeView::DragDrop(TKernTreeNode* node) {
    TKernFollower* follower = node && node->tree_ == this ? node->Follower : nullptr;
    TKernNodeFollowerController* controller = NodeController(follower);
    // A handler takes over the drop completely, even when the node has a controller.
    if (!controller || OnDragDrop) {
        if (OnDragDrop) OnDragDrop(node);
        return;
    }
    controller->DragDrop(follower, 0);
}

}  // namespace kalmor
