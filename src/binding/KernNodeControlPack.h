#pragma once
// The node descriptions of a tree control (binding/KernTreeView.h): which
// children, icon and text an element shows, chosen by the element's type
// name. The tree's settings (TKernTreeFollowerController, the tree's
// KernProperties) are a generic list controller (binding/KernListPacks.h)
// whose parts give the top-level elements, plus the collection of node
// descriptions and the name of the default one.
//
// Each description owns a node follower controller: a controller list of
// three controllers in this order, the children list (a generic list
// controller whose items are node followers again), the icon (an integer
// controller, "-1" for no image) and the text (a string controller). A node
// follower is brought up to date with only icon and text active (active
// range 1..2); the tree activates the children list when it needs them.
//
// The renderer data of a node follower (TKernNodeFollowerData) is where a
// tree node learns that its follower is gone: freeing it (the follower is
// freed, deactivated, or its children list was discarded with it) takes the
// node out of its tree, so that no node points to a freed follower.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernListPacks.h"
#include "binding/KernStringPack.h"

namespace kalmor {

class TKernTreeFollowerController;
class TKernNodeDescriptions;

// The renderer data of a node follower: its three sub-followers.
class TKernNodeFollowerData : public TKernFollowerList {
    KERN_CLASS(TKernNodeFollowerData, TKernFollowerList)
public:
    using TKernFollowerList::TKernFollowerList;
    // Tells the node of the follower (ControlData) first.
    ~TKernNodeFollowerData() override;
};

// What a node follower's data tells when it goes: the node attached to the
// follower (ControlData) must leave its tree.
class IKernNodeOwner {
public:
    virtual void NodeFollowerGone(TKernFollower* follower) = 0;

protected:
    ~IKernNodeOwner() = default;
};

class TKernNodeFollowerRenderer : public TKernControllerListAsFollowerListRenderer {
    KERN_CLASS(TKernNodeFollowerRenderer, TKernControllerListAsFollowerListRenderer)
public:
    TKernRendererDataClass GetRendererDataClass() override {
        return TKernRendererDataClass::Of<TKernNodeFollowerData>();
    }
};

TKernNodeFollowerRenderer* DefaultNodeFollowerRenderer();

// The node controller of one description: children list, icon, text.
class TKernNodeFollowerController : public TKernControllerList {
    KERN_CLASS(TKernNodeFollowerController, TKernControllerList)
public:
    TKernNodeFollowerController(TKernTreeFollowerController* tree, const std::string& namePath);
    // Tells its followers while it is whole.
    ~TKernNodeFollowerController() override;

    TKernGenericListController& ListController() const;
    TKernIntegerFollowerController& IconController() const;
    TKernStringFollowerController& TextController() const;
    TKernTreeFollowerController* GetTreeController() const { return tree_; }
    bool HideNodeWithNoChildren = false;

    TKernRenderer* GetEffectiveRenderer() override;

    // The sub-followers of a node follower.
    static TKernFollower* ChildrenFollower(TKernFollower* node) { return node->SubFollowers(0); }
    static TKernFollower* IconFollower(TKernFollower* node) { return node->SubFollowers(1); }
    static TKernFollower* TextFollower(TKernFollower* node) { return node->SubFollowers(2); }

private:
    TKernTreeFollowerController* tree_;
};

class TKernNodeDescription {
public:
    TKernNodeDescription(TKernNodeDescriptions* collection, TKernTreeFollowerController* tree);

    const std::string& GetName() const { return name_; }
    // Raises "'%s' is not a valid name" when another description has the
    // name (ignoring case); a change of case only is allowed.
    void SetName(const std::string& name);
    // The name, else "TKernNodeDescription".
    std::string DisplayName() const;
    bool GetHideNodeWithNoChildren() const { return controller_->HideNodeWithNoChildren; }
    void SetHideNodeWithNoChildren(bool value);
    TKernGenericListController& ListController() const { return controller_->ListController(); }
    TKernIntegerFollowerController& IconController() const { return controller_->IconController(); }
    TKernStringFollowerController& TextController() const { return controller_->TextController(); }
    TKernNodeFollowerController* GetNodeFollowerController() const { return controller_.get(); }
    // Copies name and flag and assigns the three controllers.
    void Assign(const TKernNodeDescription& source);

private:
    TKernNodeDescriptions* collection_;
    std::string name_;
    std::unique_ptr<TKernNodeFollowerController> controller_;
};

// The descriptions of a tree; any change tells the tree controller's
// subscribers.
class TKernNodeDescriptions {
public:
    explicit TKernNodeDescriptions(TKernTreeFollowerController* owner) : owner_(owner) {}
    TKernNodeDescription* Add(const std::string& name = std::string());
    // The default description leaves with it.
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    TKernNodeDescription* Item(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    // By name, ignoring case; nullptr when none.
    TKernNodeDescription* Find(const std::string& name) const;
    void Assign(const TKernNodeDescriptions& source);
    void Changed();

private:
    TKernTreeFollowerController* owner_;
    std::vector<std::unique_ptr<TKernNodeDescription>> items_;
};

// The settings of a tree: the parts of the top level, the descriptions, the
// default description and the targets the tree view sets.
class TKernTreeFollowerController : public TKernGenericListController {
    KERN_CLASS(TKernTreeFollowerController, TKernGenericListController)
public:
    using TGetFollowerControllerByNameEvent =
        std::function<void(const std::string& name, TKernFollowerController*& controller)>;

    TKernTreeFollowerController(const void* owner, std::string namePath);
    ~TKernTreeFollowerController() override;

    TKernNodeDescriptions& NodeDescriptions() { return descriptions_; }
    // Empty when there is none.
    std::string GetDefaultNodeDescriptionName() const;
    // Raises "TKernTreeFollowerController.DefaultNodeControllerName: '%s' is
    // not a valid name" for a name no description has; empty clears.
    void SetDefaultNodeDescriptionName(const std::string& name);
    TKernNodeDescription* GetDefaultNodeDescription() const { return default_; }
    TGetFollowerControllerByNameEvent OnGetFollowerController;

    // The node controller for a type name: the event's answer when it is
    // assigned, else the description of that name, else the default one,
    // else none.
    TKernFollowerController* GetFollowerControllerByName(const std::string& name);

    // Set by the tree view.
    std::function<void(TKernFollower* follower)> IconChanged;
    std::function<void(TKernFollower* follower)> TextChanged;
    // A node follower was brought up to date.
    std::function<void(TKernFollower* follower)> NodeUpdated;
    // The node owner the node followers' data tell.
    IKernNodeOwner* NodeOwner = nullptr;

    void AssignFrom(const TKernFollowerController& source) override;

private:
    friend class TKernNodeDescriptions;
    void DescriptionDeleted(TKernNodeDescription* description);

    TKernNodeDescriptions descriptions_{this};
    TKernNodeDescription* default_ = nullptr;
};

}  // namespace kalmor
