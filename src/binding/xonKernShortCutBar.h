#pragma once
// The shortcut bar filled from the object space: the tree's settings
// (KernProperties, binding/KernNodeControlPack.h) turn the handle's value
// into a tree of node followers, and the bar shows the first level as
// sheets and the second as the items of each sheet's list. Deeper levels
// are never evaluated: an item's follower keeps only its icon and text
// active. Sheets and items come and go only through the controller's
// callbacks; once the tree is up to date the sheet that was active before
// is active again (else the first). A click on an item tells OnItemClick,
// which reads ClickedElement (weak: a deleted object is forgotten).
#include <memory>
#include <string>
#include <vector>

#include "binding/KernHandles.h"
#include "binding/KernNodeControlPack.h"
#include "binding/ShortcutBar.h"
#include "kern/KernSubscription.h"

namespace kalmor {

class TKernElement;
class TKernFollower;

class TxonKernShortCutSheet : public TShortcutSheet {
public:
    // The node follower the sheet shows; not owned.
    TKernFollower* Follower = nullptr;
};

class TxonKernShortCutBar : public TShortcutBar, private IKernNodeOwner {
public:
    // owner: the form (the root follower's owner object); name: the
    // component's name for messages.
    TxonKernShortCutBar(const void* owner, const std::string& name);
    ~TxonKernShortCutBar() override;

    TKernElementHandle* GetKernHandle() const { return handle_; }
    // The root follower takes the handle's value now (nothing without one).
    void SetKernHandle(TKernElementHandle* handle);
    TKernTreeFollowerController& KernProperties() { return *properties_; }
    void SetKernProperties(const TKernTreeFollowerController& source) { properties_->Assign(source); }
    TKernFollower& RootFollower() { return *root_; }
    bool HideNodesWithNoItems = false;
    // The sizes of the images given to each new sheet's list (0: defaults).
    int ImageWidth = 0, ImageHeight = 0;
    std::function<void(TxonKernShortCutBar& bar)> OnItemClick;
    // Handed to each new sheet's list (its OnDragOver, OnDragDrop, OnPopup).
    std::function<bool(TShortcutList& list, int x, int y)> OnShortCutListDragOver;
    std::function<void(TShortcutList& list, int x, int y)> OnShortCutListDragDrop;
    std::function<void(TShortcutList& list, int x, int y)> ShortCutListPopup;
    // The element of the item clicked last; nullptr until the first click
    // and once that object is deleted or freed.
    TKernElement* ClickedElement() const { return clicked_; }
    // ClickedElement, then the element of the active sheet's node (nullptr
    // without an active sheet).
    void AddContextElements(std::vector<TKernElement*>& list) const;
    // The node of a sheet or item.
    static TKernFollower* FollowerOf(const TShortcutItem* item) { return static_cast<TKernFollower*>(item->Data); }

protected:
    virtual void AfterTreeUpdate(TKernFollower* follower);
    virtual void BeforeTreeUpdate(TKernFollower* follower);
    virtual void DeleteNode(TKernFollower* follower);
    virtual void SetNodeText(TKernFollower* follower);
    virtual void SetNodeImageIndex(TKernFollower* follower);
    virtual void InsertNode(TKernFollower* follower);
    virtual TxonKernShortCutSheet* CreateSheet();

private:
    void NodeFollowerGone(TKernFollower* follower) override;
    TxonKernShortCutSheet* SheetOf(const TKernFollower* follower) const;
    TShortcutItem* ItemOf(const TKernFollower* follower) const;
    void FreeSheet(TxonKernShortCutSheet* sheet);
    void ItemClicked(TShortcutList& list);
    static void Compute(TKernFollower* follower, int first, int last);

    std::unique_ptr<TKernTreeFollowerController> properties_;
    std::unique_ptr<TKernFollower> root_;
    TKernElementHandle* handle_ = nullptr;
    TShortcutSheet* remembered_ = nullptr;
    TKernElement* clicked_ = nullptr;
    TKernPassthroughSubscriber clickedWatch_;
    bool destroying_ = false;
};

}  // namespace kalmor
