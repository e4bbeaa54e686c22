#pragma once
// The explorer tree: the tree of binding/KernTreeView.h that reports and
// selects a node by its path (the node's object, then the object of each
// enclosing node up to the top level) and tells its history
// (binding/xonTreeViewHistory.h) of every change of selection, once the
// selection has rested 50 ms (ChangeDelay, with an event loop).
#include "binding/KernTreeView.h"
#include "binding/xonTreeViewHistory.h"

namespace kalmor {

class TxonKernTreeView : public TKernTreeView {
public:
    // ChangeDelay 50.
    TxonKernTreeView(const void* owner, const std::string& name);
    // The history forgets it.
    ~TxonKernTreeView() override;

    // Whether selections become history entries (set by linking a history).
    bool MakeHistoryEntries = true;
    TxonTreeViewHistory* GetHistory() const { return history_; }

    // Appends the objects of the selected node and of each of its
    // ancestors, innermost first; nothing without selection.
    void GetSelectedPath(TxonTreePath& path) const;
    // Selects the node the path describes, expanding on the way; a path
    // that is not found leaves the selection as it is (answers false).
    bool SelectPath(const TxonTreePath& path);

protected:
    void Change() override;

private:
    friend class TxonTreeViewHistory;
    TxonTreeViewHistory* history_ = nullptr;
};

}  // namespace kalmor
