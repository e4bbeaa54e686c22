/*
 * Keeps the visited paths in one list and a position in it; the current entry sits at index
 * position_ - 1. The handlers given to the actions and menus lead to Back, Forward and GoTo, which
 * move the position first and then have the tree select the path. Changes to the list end in Watch
 * and UpdateActions, so that the subscriptions and the enabled states match the entries again.
 */
#include "binding/xonTreeViewHistory.h"

#include <algorithm>

#include "binding/xonKernTreeView.h"
#include "kern/KernElement.h"

namespace kalmor {

TxonTreeViewHistory::TxonTreeViewHistory() {
    watch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if (sentEvent == EventDestroying || sentEvent == EventObjectDeleted) ObjectGone(originator);
    });
}

// The linked actions and menus hold handlers that capture this, so each is unlinked here; a
// component that died earlier must have been reported to ComponentRemoved, or its pointer would be
// used again.
TxonTreeViewHistory::~TxonTreeViewHistory() {
    destroying_ = true;
    watch_.CancelAllSubscriptions();
    SetTreeView(nullptr);
    SetMenuNext(nullptr);
    SetMenuPrevious(nullptr);
    SetNextAction(nullptr);
    SetPreviousAction(nullptr);
}

// ----------------------------------------------------------------- links

void TxonTreeViewHistory::SetTreeView(TxonKernTreeView* tree) {
    if (tree == tree_) return;
    if (tree_) {
        tree_->history_ = nullptr;
        tree_->MakeHistoryEntries = false;
    }
    tree_ = tree;
    if (tree_) {
        // A tree has one history at a time. The other history's unlinking clears history_ and
        // MakeHistoryEntries on this tree, so it must run before the two assignments below.
        if (tree_->history_) tree_->history_->SetTreeView(nullptr);
        tree_->history_ = this;
        tree_->MakeHistoryEntries = true;
    }
}

void TxonTreeViewHistory::SetNextAction(IKernAction* action) {
    if (next_) next_->SetOnExecute(nullptr);
    next_ = action;
    if (next_) next_->SetOnExecute([this] { Forward(); });
    UpdateActions();
}

void TxonTreeViewHistory::SetPreviousAction(IKernAction* action) {
    if (previous_) previous_->SetOnExecute(nullptr);
    previous_ = action;
    if (previous_) previous_->SetOnExecute([this] { Back(); });
    UpdateActions();
}

void TxonTreeViewHistory::SetMenuNext(IKernPopupMenu* menu) {
    if (menuNext_) menuNext_->SetOnPopup(nullptr);
    menuNext_ = menu;
    if (menuNext_) menuNext_->SetOnPopup([this] { PopupNext(); });
}

void TxonTreeViewHistory::SetMenuPrevious(IKernPopupMenu* menu) {
    if (menuPrevious_) menuPrevious_->SetOnPopup(nullptr);
    menuPrevious_ = menu;
    if (menuPrevious_) menuPrevious_->SetOnPopup([this] { PopupPrevious(); });
}

// Only forgets the pointer and calls nothing on the component. Raw addresses are compared, so the
// caller must pass the address of the linked base: an object with several bases can have more than
// one.
void TxonTreeViewHistory::ComponentRemoved(const void* component) {
    if (component == tree_) tree_ = nullptr;
    if (component == next_) next_ = nullptr;
    if (component == previous_) previous_ = nullptr;
    if (component == menuNext_) menuNext_ = nullptr;
    if (component == menuPrevious_) menuPrevious_ = nullptr;
}

// --------------------------------------------------------------- entries

void TxonTreeViewHistory::SetMaxEntries(int value) {
    maxEntries_ = value;
    Trim();
    Watch();
    UpdateActions();
}

// Dropping the first entry shifts the rest down, so the position follows. With four entries,
// position 3 and a limit of 2, two are dropped and position 1 still names the same entry.
void TxonTreeViewHistory::Trim() {
    while (maxEntries_ > 0 && Count() > maxEntries_) {
        entries_.erase(entries_.begin());
        if (position_ > 0) --position_;
    }
}

void TxonTreeViewHistory::AddEntry(const TxonTreePath& path) {
    // Back, Forward and GoTo set the position before selecting, so a selection that reports the
    // same path back ends here and the forward part survives.
    if (position_ > 0 && entries_[static_cast<size_t>(position_ - 1)] == path) return;
    entries_.resize(static_cast<size_t>(position_));
    entries_.push_back(path);
    Trim();
    position_ = Count();
    Watch();
    UpdateActions();
}

void TxonTreeViewHistory::DeleteEntry(int index) {
    if (index < 0 || index >= Count()) return;
    entries_.erase(entries_.begin() + index);
    if (index < position_) --position_;
    Watch();
    UpdateActions();
}

void TxonTreeViewHistory::Clear() {
    entries_.clear();
    position_ = 0;
    Watch();
    UpdateActions();
}

// Paths must not contain null pointers, as each object is dereferenced here.
void TxonTreeViewHistory::Watch() {
    // The subscriptions follow the entries: every object of every entry.
    watch_.CancelAllSubscriptions();
    for (const TxonTreePath& entry : entries_)
        for (TKernElement* object : entry) {
            object->AddEventSubscription(&watch_, EventDestroying, RequestResubscribe);
            object->AddEventSubscription(&watch_, EventObjectDeleted, RequestResubscribe);
        }
}

void TxonTreeViewHistory::ObjectGone(TObject* object) {
    bool removed = false;
    // Runs from the end so that erasing does not shift entries still to be checked. At position 3
    // with the object in entries 0 and 2, the position falls to 2, then 1, and names the former
    // entry 1.
    for (int i = Count() - 1; i >= 0; --i) {
        const TxonTreePath& entry = entries_[static_cast<size_t>(i)];
        if (std::none_of(entry.begin(), entry.end(), [&](TKernElement* e) { return static_cast<TObject*>(e) == object; }))
            continue;
        entries_.erase(entries_.begin() + i);
        if (i < position_) --position_;
        removed = true;
    }
    if (!removed) return;
    Watch();
    UpdateActions();
}

// ------------------------------------------------------------ navigation

void TxonTreeViewHistory::Back() {
    if (destroying_ || !CanBack()) return;
    --position_;
    if (tree_) tree_->SelectPath(Entry(position_ - 1));
    UpdateActions();
}

void TxonTreeViewHistory::Forward() {
    if (destroying_ || !CanForward()) return;
    ++position_;
    if (tree_) tree_->SelectPath(Entry(position_ - 1));
    UpdateActions();
}

// Takes a zero-based index, as the menu items do; one that is out of range by the time of the
// click is ignored.
void TxonTreeViewHistory::GoTo(int index) {
    if (destroying_ || index < 0 || index >= Count()) return;
    position_ = index + 1;
    if (tree_) tree_->SelectPath(Entry(index));
    UpdateActions();
}

void TxonTreeViewHistory::UpdateActions() {
    if (next_) next_->SetEnabled(CanForward());
    if (previous_) previous_->SetEnabled(CanBack());
}

// ----------------------------------------------------------------- menus

std::string TxonTreeViewHistory::Caption(int index) const {
    const TxonTreePath& entry = Entry(index);
    if (entry.empty()) return std::string();
    // An entry whose first object is no direct element still gets a menu item, with an empty
    // caption.
    auto* direct = dynamic_cast<TKernDirectElement*>(entry.front());
    return direct ? direct->GetStringRepresentation(1) : std::string();
}

void TxonTreeViewHistory::PopupNext() {
    if (!menuNext_) return;
    menuNext_->ClearItems();
    if (!CanForward()) return;
    // With position 2, six entries and PopupEntries 3, last is 4 and the items are 2, 3 and 4.
    const int last = PopupEntries > 0 ? std::min(Count() - 1, position_ + PopupEntries - 1) : Count() - 1;
    for (int index = position_; index <= last; ++index)
        menuNext_->AddItem(Caption(index), index, [this, index] { GoTo(index); });
}

void TxonTreeViewHistory::PopupPrevious() {
    if (!menuPrevious_) return;
    menuPrevious_->ClearItems();
    if (!CanBack()) return;
    // The current entry uses up one of the PopupEntries: with position 5 and PopupEntries 3, first
    // is 2 and the items are 3 and 2.
    const int first = PopupEntries > 0 ? std::max(0, position_ - PopupEntries) : 0;
    for (int index = position_ - 2; index >= first; --index)
        menuPrevious_->AddItem(Caption(index), index, [this, index] { GoTo(index); });
}

}  // namespace kalmor
