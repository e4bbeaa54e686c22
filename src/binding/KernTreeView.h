#pragma once
// The tree control's rules without a widget library: a tree of nodes that
// follow elements of the object space. The top-level nodes are the items of
// the tree's settings (KernProperties, binding/KernNodeControlPack.h) on the
// value of its handle; the children, icon and text of every node come from
// the node description that the element's type name picks. A widget
// (gui/controls/KernTreeWidget.h) shows the nodes: it is told of every added,
// changed, expanded and removed node through its sink and hands the user's
// selection, expansion and label editing back here.
//
// Children are computed lazily by default (neDemand: when a node expands; a
// collapsed node shows its expand button when its description's list has a
// part), one level ahead of what is visible (neVisible) or at once (neAll).
// MaxLevels limits the depth (levels 0 to MaxLevels hold nodes), a node
// whose element and description repeat an ancestor's never expands (the
// recursion guard), a description with HideNodeWithNoChildren shows its
// node only while it has child nodes, AutoExpandLevels expands the levels
// up to it, and SelectInserted selects a node that a change of the object
// space inserted (never one the tree made while expanding: those are made
// inside the internal update depth).
//
// The tree tells of a change of selection (Change, OnChange) at once, or,
// with a ChangeDelay and an event loop, once the selection has rested that
// long (a timer of binding/ToolkitServices.h; every further change starts
// it again). SortType keeps siblings in order: by text (stText, stBoth,
// compared by the locale, case ignored) or by OnCompare (stData, stBoth;
// OnCompare, when assigned, orders the text kinds too); a node takes its
// place when it is made and when its text changes.
//
// Drag and drop go through the node descriptions' controllers: the node
// under the mouse when its button went down gives the drag follower, whose
// controller starts the drag (its renderer fills the dragged objects of
// binding/KernGUIHandler.h) and ends it; the node under the point decides
// and performs a drop unless OnDragOver and OnDragDrop take it over.
//
// No node points to a freed follower: a follower's data takes its node out
// when it goes (a discarded children list takes its child nodes along), and
// a node whose element was freed answers no element until the display
// queue removes it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernHandles.h"
#include "binding/KernNodeControlPack.h"

namespace kalmor {

class IEventLoop;
class ISound;
class TKernTreeView;

enum class TKernNodeExpansionMethod { neAll, neVisible, neDemand };
enum class TKernSortType { stNone, stData, stText, stBoth };

class TKernTreeNode {
public:
    TKernTreeNode(TKernTreeView* tree, TKernTreeNode* parent) : tree_(tree), parent_(parent) {}
    TKernTreeNode(const TKernTreeNode&) = delete;
    TKernTreeNode& operator=(const TKernTreeNode&) = delete;

    TKernTreeView* GetTree() const { return tree_; }
    // nullptr at the top level.
    TKernTreeNode* GetParent() const;
    int Count() const { return static_cast<int>(children_.size()); }
    TKernTreeNode* Item(int index) const { return children_.at(static_cast<size_t>(index)).get(); }
    int IndexOf(const TKernTreeNode* child) const;
    // The top level is 0.
    int Level() const;
    // The next node by index: first child, else next sibling, else the next
    // sibling of the nearest ancestor that has one.
    TKernTreeNode* GetNext() const;
    // Every ancestor is expanded.
    bool IsVisible() const;

    TKernFollower* Follower = nullptr;
    std::string Text;
    int32_t ImageIndex = -1;
    int32_t SelectedIndex = -1;
    // The expand button asked for before children exist.
    bool HasChildren = false;
    bool GetExpanded() const { return expanded_; }
    // What the widget shows: the expand button.
    bool ShowsButton() const { return HasChildren || !children_.empty(); }
    // The widget's item; not owned.
    void* WidgetData = nullptr;

private:
    friend class TKernTreeView;
    TKernTreeView* tree_;
    TKernTreeNode* parent_;
    bool expanded_ = false;
    // The place among its siblings (kept by the tree on every insert and
    // delete).
    int index_ = 0;
    // Closed because its children list was discarded: opens again when its
    // follower is computed anew.
    bool reopen_ = false;
    std::vector<std::unique_ptr<TKernTreeNode>> children_;
};

// What the widget is told. The node is in place when added, still in place
// when removed (with its subtree).
class IKernTreeSink {
public:
    virtual void NodeAdded(TKernTreeNode* node) = 0;
    virtual void NodeRemoving(TKernTreeNode* node) = 0;
    virtual void NodeChanged(TKernTreeNode* node) = 0;
    virtual void NodeExpandedChanged(TKernTreeNode* node) = 0;
    virtual void SelectionChanged(TKernTreeNode* node) = 0;
    // The node took another place among its siblings (with its subtree).
    virtual void NodeMoved(TKernTreeNode* node) = 0;

protected:
    ~IKernTreeSink() = default;
};

class TKernTreeView : private IKernNodeOwner {
public:
    // owner: the form (the root follower's owner object); name: the
    // component's name for messages.
    TKernTreeView(const void* owner, const std::string& name);
    virtual ~TKernTreeView();
    TKernTreeView(const TKernTreeView&) = delete;
    TKernTreeView& operator=(const TKernTreeView&) = delete;

    void SetSink(IKernTreeSink* sink) { sink_ = sink; }
    // The sound of a refused character while editing a label.
    void SetSound(ISound* sound) { sound_ = sound; }
    // The loop whose timer delays the change of selection; a change that
    // waits on the previous loop is told at once. The loop outlives the
    // tree (or is replaced first).
    void SetEventLoop(IEventLoop* loop);

    TKernElementHandle* GetKernHandle() const { return handle_; }
    // Ignored when unchanged; the root follower follows the handle's value
    // element (nothing without a handle); a freed handle is forgotten.
    void SetKernHandle(TKernElementHandle* handle);
    TKernTreeFollowerController& KernProperties() { return *properties_; }
    void SetKernProperties(const TKernTreeFollowerController& source) { properties_->Assign(source); }
    TKernFollower& RootFollower() { return *root_; }

    // The window exists: the root follower is active and the nodes are
    // built; destroying it clears every node.
    void CreateWindow();
    void DestroyWindow();
    bool HasWindow() const { return windowed_; }

    int GetMaxLevels() const { return maxLevels_; }
    void SetMaxLevels(int value);
    int GetAutoExpandLevels() const { return autoExpandLevels_; }
    void SetAutoExpandLevels(int value);
    int GetSelectedIndexDelta() const { return selectedIndexDelta_; }
    void SetSelectedIndexDelta(int value);
    TKernNodeExpansionMethod NodeExpansion = TKernNodeExpansionMethod::neDemand;
    bool SelectInserted = false;
    std::function<void(TKernTreeView& tree)> OnChange;
    // Milliseconds the selection rests before Change; 0: at once (so too
    // without an event loop).
    int ChangeDelay = 0;
    // A change of selection waits for the delay.
    bool ChangePending() const { return changeTimer_ != 0; }
    // A change that waits for the delay is told now.
    void FlushChange();

    TKernSortType GetSortType() const { return sortType_; }
    // Sorts every level when the new kind orders.
    void SetSortType(TKernSortType value);
    // Below 0: a before b.
    std::function<int(const TKernTreeNode* a, const TKernTreeNode* b)> OnCompare;

    // The top-level nodes.
    int Count() const { return root_node_.Count(); }
    TKernTreeNode* Item(int index) const { return root_node_.Item(index); }
    TKernTreeNode* GetFirstNode() const { return Count() > 0 ? Item(0) : nullptr; }
    // The place of a top-level node; -1 for another.
    int IndexOf(const TKernTreeNode* node) const { return root_node_.IndexOf(node); }
    int NodeCount() const;
    TKernTreeNode* GetSelected() const { return selected_; }
    // Selects the node (nullptr: none) and runs Change when it differs.
    void SetSelected(TKernTreeNode* node);
    // The selected node's element's value; nullptr without one.
    TKernElement* GetSelectedElement() const;
    // Expanding asks CanExpand; a refused node stays collapsed. Answers the
    // node's expanded state afterwards.
    bool SetExpanded(TKernTreeNode* node, bool expanded);
    // The tree is asked whether a node may expand (and computes its children
    // when it may).
    bool CanExpand(TKernTreeNode* node);
    // A node without children or with the recursion guard holding.
    bool IsLimited(TKernTreeNode* node);
    int UpdateDepth() const { return updateDepth_; }

    // Label editing: may the node's label be edited (its text follower then
    // is the editing follower); a character of the editor (false: refused,
    // beeped); the end with the text, or the cancel.
    std::function<bool(TKernTreeNode* node)> OnEditing;
    std::function<void(TKernTreeNode* node, std::string& text)> OnEdited;
    bool StartEditing(TKernTreeNode* node);
    bool EditCharacter(char32_t character);
    void EndEditing(TKernTreeNode* node, const std::string& text);
    void CancelEditing();
    TKernFollower* EditingFollower() const { return editing_; }

    // Drag and drop. The left mouse button went down on the node (nullptr:
    // on no node): answers whether a drag may begin once the mouse moves
    // (its controller's DragMode is bdgSelection). StartDrag: the node under
    // the cursor gives the drag follower when none was recorded; its
    // controller starts the drag. EndDrag ends it (the dragged objects are
    // emptied also when the node went meanwhile). DragOver and DragDrop:
    // the node under the point (nullptr: none).
    std::function<bool(TKernTreeNode* node)> OnDragOver;
    std::function<void(TKernTreeNode* node)> OnDragDrop;
    bool MouseDown(TKernTreeNode* node);
    void StartDrag(TKernTreeNode* node);
    void EndDrag();
    bool DragOver(TKernTreeNode* node);
    void DragDrop(TKernTreeNode* node);
    TKernFollower* DragFollower() const { return drag_; }

    // The node that shows the follower, or nullptr.
    static TKernTreeNode* NodeOf(TKernFollower* follower) { return static_cast<TKernTreeNode*>(follower->ControlData); }

protected:
    // The selection changed: raises OnChange.
    virtual void Change();

private:
    friend class TKernTreeNode;
    class TDepth;
    void NodeFollowerGone(TKernFollower* follower) override;
    void AfterInsertItem(TKernFollower* follower);
    void BeforeDeleteItem(TKernFollower* follower);
    void NodeRecomputed(TKernFollower* follower);
    void TextChanged(TKernFollower* follower);
    void IconChanged(TKernFollower* follower);
    TKernTreeNode* CreateNode(TKernFollower* follower);
    // The follower current, then its active range set and its sub-followers
    // current.
    void Compute(TKernFollower* follower, int first, int last);
    void ChildrenRule(TKernTreeNode* node);
    // deactivate: a limited follower is switched off (on insert and level
    // changes).
    void HiddenNodeRule(TKernFollower* follower, bool deactivate);
    bool IsLimitedFollower(TKernFollower* follower, int level);
    void DeleteNode(TKernTreeNode* node);
    static void Renumber(TKernTreeNode* parent, int from);
    void DeleteChildNodes(TKernTreeNode* node);
    void Unlink(TKernTreeNode* node);
    void WalkLevels(TKernFollower* list);
    void ShowExpanded(TKernTreeNode* node, bool expanded);
    // Change now or after the delay.
    void SelectionMoved();
    void StopChangeTimer();
    bool Sorts() const;
    int CompareNodes(const TKernTreeNode* a, const TKernTreeNode* b) const;
    // The place a node takes among the children of parent (without it).
    int SortedIndex(TKernTreeNode* parent, const TKernTreeNode* node) const;
    // Moves the node to its sorted place.
    void Place(TKernTreeNode* node);
    void SortChildren(TKernTreeNode* parent);
    void ClearNodes();
    void HandleFreed();
    static TKernNodeFollowerController* NodeController(TKernFollower* follower);
    static int FollowerLevel(TKernFollower* follower);
    static bool ChildrenActive(TKernFollower* follower);

    IKernTreeSink* sink_ = nullptr;
    ISound* sound_ = nullptr;
    IEventLoop* loop_ = nullptr;
    uint64_t changeTimer_ = 0;
    TKernSortType sortType_ = TKernSortType::stNone;
    TKernFollower* drag_ = nullptr;
    bool dragging_ = false;
    std::unique_ptr<TKernTreeFollowerController> properties_;
    std::unique_ptr<TKernFollower> root_;
    TKernTreeNode root_node_{this, nullptr};
    TKernElementHandle* handle_ = nullptr;
    TKernPassthroughSubscriber handleWatch_;
    TKernTreeNode* selected_ = nullptr;
    TKernFollower* editing_ = nullptr;
    bool windowed_ = false;
    bool destroying_ = false;
    int maxLevels_ = -1;
    int autoExpandLevels_ = -1;
    int selectedIndexDelta_ = 0;
    int updateDepth_ = 0;
};

}  // namespace kalmor
