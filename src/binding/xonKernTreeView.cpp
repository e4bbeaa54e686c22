/*
 * Translates between the selected node and a path of objects, and records the path in the linked
 * history when the selection changes. Paths run from the inside out, so GetSelectedPath climbs to
 * the top level while SelectPath reads from the back and descends. Change adds the entry before
 * the base class reacts.
 */
#include "binding/xonKernTreeView.h"

#include "kern/KernElement.h"

namespace kalmor {

TxonKernTreeView::TxonKernTreeView(const void* owner, const std::string& name) : TKernTreeView(owner, name) {
    ChangeDelay = 50;
}

TxonKernTreeView::~TxonKernTreeView() {
    if (history_) history_->ComponentRemoved(this);
}

void TxonKernTreeView::GetSelectedPath(TxonTreePath& path) const {
    for (TKernTreeNode* node = GetSelected(); node; node = node->GetParent())
        if (TKernElement* object = node->Follower ? node->Follower->Value() : nullptr) path.push_back(object);
}

bool TxonKernTreeView::SelectPath(const TxonTreePath& path) {
    if (path.empty() || !HasWindow()) return false;
    RootFollower().EnsureSubfollowersUptodate();
    auto objectOf = [](TKernTreeNode* node) { return node->Follower ? node->Follower->Value() : nullptr; };
    TKernTreeNode* current = nullptr;
    for (int i = 0; i < Count() && !current; ++i)
        if (objectOf(Item(i)) == path.back()) current = Item(i);
    // For the path {c, b, a}, a was found at the top level; the loop then looks for b (entry 1)
    // and c (entry 0). A missing object ends it with nullptr.
    for (size_t entry = path.size() - 1; current && entry-- > 0;) {
        SetExpanded(current, true);
        TKernTreeNode* found = nullptr;
        for (int i = 0; i < current->Count() && !found; ++i)
            if (objectOf(current->Item(i)) == path[entry]) found = current->Item(i);
        current = found;
    }
    if (!current) return false;
    SetSelected(current);
    return true;
}

void TxonKernTreeView::Change() {
    if (MakeHistoryEntries && history_) {
        TxonTreePath path;
        GetSelectedPath(path);
        if (!path.empty()) history_->AddEntry(path);
    }
    TKernTreeView::Change();
}

}  // namespace kalmor
