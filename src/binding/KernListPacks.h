#pragma once
// The list control packs: what a list control (list box, grid, tree, the
// shortcut bar) holds. The control has one follower for the whole list; its
// renderer data (TKernFollowerList) owns one sub-follower per item, with the
// item as element and the item controller (as a rule a string controller,
// binding/KernStringPack.h) that renders it. Each display of the list
// follower matches the sub-followers to the items by position and identity
// (EnsureFollower), so an append, one insert or one removal creates or frees
// one follower and the others keep their subscriptions and shown values;
// the owning controller's four item events tell the control of each
// inserted and deleted item. Only the items of the active range (the
// visible rows) are active; the others hold no subscriptions and no
// renderer data. The list keeps each item's selection flag and the anchor
// of a range selection.
//
// Three packs fill the list:
// - the cursor-element list: the elements of a list handle's list
//   (binding/KernListHandles.h; the follower's element is the handle's
//   cursor), with the cursor's index; drag and drop moves objects in and
//   out of that list;
// - the generic list: a collection of parts, each an expression (its value
//   one item, or each element of it when it is a list) with a rule that
//   picks each item's controller by name;
// - the controller list: the follower's element once per sub-controller.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernFollower.h"
#include "binding/KernFollowerController.h"
#include "binding/KernRenderer.h"

namespace kalmor {

class TKernCursorElement;
class TKernList;
class TKernObjectList;
class TKernAsFollowerListController;

class TKernFollowerList : public TKernRendererData {
    KERN_CLASS(TKernFollowerList, TKernRendererData)
public:
    using TKernRendererData::TKernRendererData;
    ~TKernFollowerList() override;

    int32_t FirstActive = 0;
    int32_t LastActive = 2147483647;
    int32_t CurrentIndex = 0;
    int32_t SelectionAnchor = 0;

    int GetSubFollowerCount() override { return static_cast<int>(followers_.size()); }
    TKernFollower* GetSubFollower(int index) override;
    int GetCurrentIndex() override { return CurrentIndex; }

    // Stores the range and activates exactly the sub-followers inside it.
    void SetActiveRange(int first, int last);
    bool InActiveRange(int index) const { return FirstActive <= index && index <= LastActive; }

    // Nothing outside the list or for an unchanged flag; selecting moves the
    // anchor to the item.
    void SetSelected(int index, bool value);
    bool GetSelected(int index);
    void SelectAll(bool value);
    void ToggleSelected(int index) { SetSelected(index, !GetSelected(index)); }
    // Selects exactly the items from the anchor to index (either direction);
    // the anchor stays.
    void SelectRange(int index);
    // The objects of the selected items.
    void AddSelectedObjects(TKernObjectList& list);

    // The selection by element: taken before the sub-followers are matched
    // to a new order of the items (which creates new followers for the
    // moved ones) and given back to the followers of the same elements.
    struct TSelectionMemo {
        std::vector<const TKernElement*> Selected;  // sorted
        const TKernElement* Anchor = nullptr;
    };
    TSelectionMemo RememberSelection() const;
    void RestoreSelection(const TSelectionMemo& memo);

    // The sub-follower at index follows element with itemController after
    // this: kept when it does already, the one before it removed when the
    // next one does, else a new one inserted.
    void EnsureFollower(TKernAsFollowerListController* controller, int index,
                        TKernFollowerController* itemController, TKernElement* element);
    void InsertFollower(TKernAsFollowerListController* controller, int index,
                        std::unique_ptr<TKernFollower> follower);
    void DeleteFollower(TKernAsFollowerListController* controller, int index);
    void TruncateTo(TKernAsFollowerListController* controller, int count);

private:
    void Renumber(int from);

    std::vector<std::unique_ptr<TKernFollower>> followers_;
};

// A follower list that also owns elements its parts computed.
class TKernFollowerListWithOwnedList : public TKernFollowerList {
    KERN_CLASS(TKernFollowerListWithOwnedList, TKernFollowerList)
public:
    using TKernFollowerList::TKernFollowerList;
    // The owned elements go before the sub-followers.
    ~TKernFollowerListWithOwnedList() override;
    void FreeOwnedElements();
    std::vector<std::unique_ptr<TKernElement>> OwnedElements;
};

class TKernAsFollowerListRenderer : public TKernRenderer {
    KERN_CLASS(TKernAsFollowerListRenderer, TKernRenderer)
public:
    TKernRendererDataClass GetRendererDataClass() override { return TKernRendererDataClass::Of<TKernFollowerList>(); }
    virtual void SetActiveRange(TKernFollower* follower, int first, int last);
};

class TKernAsFollowerListController : public TKernFollowerController {
    KERN_CLASS(TKernAsFollowerListController, TKernFollowerController)
public:
    using TKernFollowerController::TKernFollowerController;

    std::function<void(int index, TKernFollower* parent)> BeforeInsertItem;
    std::function<void(TKernFollower* follower)> AfterInsertItem;
    std::function<void(TKernFollower* follower)> BeforeDeleteItem;
    std::function<void(int index, TKernFollower* parent)> AfterDeleteItem;

    void SetActiveRange(TKernFollower* follower, int first, int last);
    void SelectAll(TKernFollower* follower, bool value) { ListData(follower).SelectAll(value); }
    void SelectRange(TKernFollower* follower, int index) { ListData(follower).SelectRange(index); }
    void SetSelected(TKernFollower* follower, int index, bool value) { ListData(follower).SetSelected(index, value); }
    void ToggleSelected(TKernFollower* follower, int index) { ListData(follower).ToggleSelected(index); }

    // Raises an invalid-cast error unless the follower's renderer data is a
    // follower list.
    static TKernFollowerList& ListData(TKernFollower* follower);

protected:
    TKernAsFollowerListRenderer* ListRenderer();
};

// ------------------------------------------------------ cursor-element list

class TKernCursorElementAsFollowerListRenderer : public TKernAsFollowerListRenderer {
    KERN_CLASS(TKernCursorElementAsFollowerListRenderer, TKernAsFollowerListRenderer)
public:
    // Fetches the objects of the range in one go before they activate.
    void SetActiveRange(TKernFollower* follower, int first, int last) override;
    // Drags the selected items' objects; raises
    // "TKernCursorElementAsFollowerListRenderer.DefaultStartDrag:
    // TKernGUIHandler.DraggedObjects not cleared" when a drag left objects.
    void DefaultStartDrag(TKernElement* element, TKernDragMode mode, TKernRendererData* data) override;
    // element: the cursor's list.
    bool DefaultDragOver(TKernElement* element, TKernDropMode mode, bool internalDrag, TKernRendererData* data,
                         int index) override;
    // Insert puts the dragged objects at index in their order (moving those
    // that are in the list already), append adds those that are not; replace
    // is not available.
    void DefaultDragDrop(TKernElement* element, TKernDropMode mode, int index) override;

    // The sub-followers become the items of the cursor's list, the current
    // index that of the cursor.
    void SyncFollowers(TKernFollower* follower, TKernFollowerController* itemController,
                       class TKernCursorElementAsFollowerListController* controller);
};

TKernCursorElementAsFollowerListRenderer* DefaultCursorListRenderer();

class TKernCursorElementAsFollowerListController : public TKernAsFollowerListController {
    KERN_CLASS(TKernCursorElementAsFollowerListController, TKernAsFollowerListController)
public:
    // itemController renders every item; it is not owned.
    TKernCursorElementAsFollowerListController(const void* owner, std::string namePath,
                                               TKernFollowerController* itemController);

    bool InternalDrag = false;
    bool DefaultDblClick = true;
    std::function<void(int index, TKernFollower* parent)> CurrentIndexSet;
    TKernFollowerController* GetItemController() const { return itemController_; }

    TKernRenderer* GetEffectiveRenderer() override;
    void MakeUptodateAndSubscribe(TKernFollower* follower, bool subscribe) override;
    bool DragOver(TKernFollower* follower, int index) override;
    void DragDrop(TKernFollower* follower, int index) override;
    void AssignFrom(const TKernFollowerController& source) override;

    // The list of the cursor that the follower follows; nullptr without.
    static TKernList* CursorList(TKernFollower* follower);

private:
    TKernFollowerController* itemController_;
};

// ------------------------------------------------------------- generic list

class TKernGenericListParts;

class TKernGenericListPart {
public:
    using TGetControllerByName = std::function<TKernFollowerController*(const std::string& name)>;
    using TGetElementEvent = std::function<void(TKernGenericListPart* part, TKernElement* element,
                                                TKernSubscriber* subscriber, TKernIndirectElement* result,
                                                bool resubscribe)>;
    using TGetFollowerControllerEvent = std::function<void(TKernElement* element, const TGetControllerByName& byName,
                                                           TKernFollowerController*& controller)>;

    explicit TKernGenericListPart(TKernGenericListParts* collection) : collection_(collection) {}

    const std::string& GetElementExpression() const { return elementExpression_; }
    void SetElementExpression(const std::string& value);
    const std::string& GetControllerExpression() const { return controllerExpression_; }
    void SetControllerExpression(const std::string& value);
    bool GetInterpretAsList() const { return interpretAsList_; }
    void SetInterpretAsList(bool value);
    const TGetElementEvent& GetOnGetElement() const { return onGetElement_; }
    void SetOnGetElement(TGetElementEvent event);
    const TGetFollowerControllerEvent& GetOnGetFollowerController() const { return onGetFollowerController_; }
    void SetOnGetFollowerController(TGetFollowerControllerEvent event);
    // Copies all five.
    void Assign(const TKernGenericListPart& source);

    void GetElement(TKernElement* element, TKernFollower* follower, bool resubscribe, TKernIndirectElement* result);
    // nullptr: the item has no controller and is left out.
    TKernFollowerController* GetFollowerController(TKernElement* element, const TGetControllerByName& byName);

private:
    void Changed();

    TKernGenericListParts* collection_;
    std::string elementExpression_;
    std::string controllerExpression_ = "self.ocltype";
    bool interpretAsList_ = false;
    TGetElementEvent onGetElement_;
    TGetFollowerControllerEvent onGetFollowerController_;
};

class TKernGenericListController;

// The parts of a generic list controller; any change tells the controller.
class TKernGenericListParts {
public:
    explicit TKernGenericListParts(TKernGenericListController* owner) : owner_(owner) {}
    TKernGenericListPart* Add();
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(parts_.size()); }
    TKernGenericListPart* Item(int index) const { return parts_.at(index).get(); }
    void Assign(const TKernGenericListParts& source);
    void Changed();

private:
    TKernGenericListController* owner_;
    std::vector<std::unique_ptr<TKernGenericListPart>> parts_;
};

class TKernGenericAsListRenderer : public TKernAsFollowerListRenderer {
    KERN_CLASS(TKernGenericAsListRenderer, TKernAsFollowerListRenderer)
public:
    TKernRendererDataClass GetRendererDataClass() override {
        return TKernRendererDataClass::Of<TKernFollowerListWithOwnedList>();
    }
};

TKernGenericAsListRenderer* DefaultGenericListRenderer();

class TKernGenericListController : public TKernAsFollowerListController {
    KERN_CLASS(TKernGenericListController, TKernAsFollowerListController)
public:
    TKernGenericListController(const void* owner, std::string namePath,
                               TKernGenericListPart::TGetControllerByName getFollowerControllerByName);
    // Releases the publisher before the parts go.
    ~TKernGenericListController() override;

    TKernGenericListParts& Parts() { return parts_; }
    void SetParts(const TKernGenericListParts& parts) { parts_.Assign(parts); }
    bool HasParts() const { return parts_.Count() > 0; }

    TKernRenderer* GetEffectiveRenderer() override;
    void MakeUptodateAndSubscribe(TKernFollower* follower, bool subscribe) override;
    void AssignFrom(const TKernFollowerController& source) override;

private:
    TKernGenericListParts parts_{this};
    TKernGenericListPart::TGetControllerByName getFollowerControllerByName_;
};

// ---------------------------------------------------------- controller list

class TKernControllerListAsFollowerListRenderer : public TKernAsFollowerListRenderer {
    KERN_CLASS(TKernControllerListAsFollowerListRenderer, TKernAsFollowerListRenderer)
};

TKernControllerListAsFollowerListRenderer* DefaultControllerListRenderer();

class TKernControllerList : public TKernAsFollowerListController {
    KERN_CLASS(TKernControllerList, TKernAsFollowerListController)
public:
    TKernControllerList(const void* owner, std::string namePath);
    ~TKernControllerList() override;

    // Takes the controller; both tell the followers.
    void Add(std::unique_ptr<TKernFollowerController> controller);
    void Delete(int index);
    // Moves a controller to another place; tells the followers.
    void Move(int from, int to);
    int Count() const { return static_cast<int>(controllers_.size()); }
    TKernFollowerController* Item(int index) const { return controllers_.at(index).get(); }

    TKernRenderer* GetEffectiveRenderer() override;
    void MakeUptodateAndSubscribe(TKernFollower* follower, bool subscribe) override;
    void ComponentRemoved(TObject* component) override;

private:
    std::vector<std::unique_ptr<TKernFollowerController>> controllers_;
};

}  // namespace kalmor
