#pragma once
// The explorer's navigation history: the paths of the nodes a user selected
// in the explorer tree (binding/xonKernTreeView.h), and back and forward
// between them as a web browser goes between pages. An entry is a path
// (the node's object first, then the object of each enclosing node); the
// position counts the entries up to and including the current one (0 when
// empty). A new selection after going back cuts off the forward part;
// MaxEntries (0 or less: no limit) drops the oldest entries beyond it. The
// drop-down menus list at most PopupEntries (0 or less: all) entries
// forward, and PopupEntries - 1 backward, the nearest first.
//
// Entries hold their objects weakly: an object that is deleted or freed
// takes every entry that holds it out of the history, so neither Back nor a
// menu item ever reaches it.
//
// The actions and menus are the widget layer's (gui/controls/QtHistoryActions.h);
// here they are small interfaces.
#include <functional>
#include <string>
#include <vector>

#include "kern/KernSubscription.h"

namespace kalmor {

class TKernElement;
class TxonKernTreeView;

using TxonTreePath = std::vector<TKernElement*>;

// An action the history enables and whose execution it handles.
class IKernAction {
public:
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetOnExecute(std::function<void()> handler) = 0;

protected:
    ~IKernAction() = default;
};

// A drop-down menu the history fills when it pops up.
class IKernPopupMenu {
public:
    virtual void ClearItems() = 0;
    virtual void AddItem(const std::string& caption, int tag, std::function<void()> onClick) = 0;
    virtual void SetOnPopup(std::function<void()> handler) = 0;

protected:
    ~IKernPopupMenu() = default;
};

class TxonTreeViewHistory {
public:
    TxonTreeViewHistory();
    ~TxonTreeViewHistory();
    TxonTreeViewHistory(const TxonTreeViewHistory&) = delete;
    TxonTreeViewHistory& operator=(const TxonTreeViewHistory&) = delete;

    TxonKernTreeView* GetTreeView() const { return tree_; }
    // Unlinks the previous tree and links this one (its MakeHistoryEntries
    // follows).
    void SetTreeView(TxonKernTreeView* tree);
    void SetNextAction(IKernAction* action);
    void SetPreviousAction(IKernAction* action);
    void SetMenuNext(IKernPopupMenu* menu);
    void SetMenuPrevious(IKernPopupMenu* menu);
    // A linked tree, action or menu is being destroyed: forgotten.
    void ComponentRemoved(const void* component);

    int GetMaxEntries() const { return maxEntries_; }
    // Drops the oldest entries beyond the new limit at once.
    void SetMaxEntries(int value);
    int PopupEntries = 0;

    void Back();
    void Forward();
    void GoTo(int index);
    // Nothing when the path equals the current entry.
    void AddEntry(const TxonTreePath& path);
    void DeleteEntry(int index);
    void Clear();
    bool CanBack() const { return position_ > 1; }
    bool CanForward() const { return position_ < Count(); }
    int Count() const { return static_cast<int>(entries_.size()); }
    int Position() const { return position_; }
    const TxonTreePath& Entry(int index) const { return entries_.at(static_cast<size_t>(index)); }

    // The OnPopup of the menus: the items, nearest entry first.
    void PopupNext();
    void PopupPrevious();
    // The caption of an entry's item: its first object's text.
    std::string Caption(int index) const;

private:
    void UpdateActions();
    void Watch();
    void ObjectGone(TObject* object);
    void Trim();

    std::vector<TxonTreePath> entries_;
    int position_ = 0;
    int maxEntries_ = 0;
    bool destroying_ = false;
    TxonKernTreeView* tree_ = nullptr;
    IKernAction* next_ = nullptr;
    IKernAction* previous_ = nullptr;
    IKernPopupMenu* menuNext_ = nullptr;
    IKernPopupMenu* menuPrevious_ = nullptr;
    TKernPassthroughSubscriber watch_;
};

}  // namespace kalmor
