/*
 * Builds the controllers behind the nodes of a tree and resolves an element's type name to the
 * description that shapes its node. A description wraps one node controller, whose list, icon and
 * text parts forward their events to callbacks held by the tree controller, so a view hooks in at
 * a single place. The children list resolves its items through the same tree controller, which
 * makes the structure recursive. Edits to descriptions go through the collection's Changed, which
 * notifies the tree controller and then each children list. When a follower's data is freed, it
 * reports back through NodeOwner.
 */
#include "binding/KernNodeControlPack.h"

#include <utility>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "binding/KernPackCast.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

namespace {

// One renderer serves the node controllers, which all get it from GetEffectiveRenderer. With
// constinit the holder needs no code run at startup, so its use does not depend on the
// initialization order of other files.
constinit ProcessValue<std::unique_ptr<TKernNodeFollowerRenderer>> defaultNodeFollowerRenderer{
    "binding.DefaultNodeFollowerRenderer", [] { return std::make_unique<TKernNodeFollowerRenderer>(); }};

}  // namespace

TKernNodeFollowerRenderer* DefaultNodeFollowerRenderer() { return defaultNodeFollowerRenderer->get(); }

// Runs when the renderer data of a node follower is freed. ControlData is tested first, because
// without it no tree node is attached and there is nobody to tell.
TKernNodeFollowerData::~TKernNodeFollowerData() {
    TKernFollower* follower = GetFollower();
    if (!follower || !follower->ControlData) return;
    // The cast gives nullptr for a missing controller or one of another class, and the owner is
    // then not called. It succeeds only while the controller's own class part is alive, which is
    // why the node controller's destructor notifies its subscribers itself.
    auto* controller = dynamic_cast<TKernNodeFollowerController*>(follower->GetController());
    if (controller && controller->GetTreeController()->NodeOwner)
        controller->GetTreeController()->NodeOwner->NodeFollowerGone(follower);
}

// ------------------------------------------------------- node controller

TKernNodeFollowerController::TKernNodeFollowerController(TKernTreeFollowerController* tree,
                                                         const std::string& namePath)
    : TKernControllerList(tree->GetOwner(), namePath), tree_(tree) {
    // The children are resolved by type name through the tree, like the top level. The lambda
    // looks the name up at call time, so descriptions added or renamed later are found too.
    auto list = std::make_unique<TKernGenericListController>(
        tree->GetOwner(), namePath + ".ListController",
        [tree](const std::string& name) { return tree->GetFollowerControllerByName(name); });
    // The hooks below test the tree's callback at each call instead of copying it here. A view may
    // therefore assign or clear its callbacks after the descriptions exist. They capture the tree
    // pointer, so the tree controller must outlive this controller.
    list->BeforeInsertItem = [tree](int index, TKernFollower* parent) {
        if (tree->BeforeInsertItem) tree->BeforeInsertItem(index, parent);
    };
    list->AfterInsertItem = [tree](TKernFollower* follower) {
        if (tree->AfterInsertItem) tree->AfterInsertItem(follower);
    };
    list->BeforeDeleteItem = [tree](TKernFollower* follower) {
        if (tree->BeforeDeleteItem) tree->BeforeDeleteItem(follower);
    };
    list->AfterDeleteItem = [tree](int index, TKernFollower* parent) {
        if (tree->AfterDeleteItem) tree->AfterDeleteItem(index, parent);
    };
    auto icon = std::make_unique<TKernIntegerFollowerController>(tree->GetOwner(), namePath + ".IconController");
    icon->SetExpression("-1");
    icon->AfterMakeUptodate = [tree](TKernFollower* follower) {
        if (tree->IconChanged) tree->IconChanged(follower);
    };
    auto text = std::make_unique<TKernStringFollowerController>(tree->GetOwner(), namePath + ".TextController");
    text->AfterMakeUptodate = [tree](TKernFollower* follower) {
        if (tree->TextChanged) tree->TextChanged(follower);
    };
    // The order of these calls fixes the indexes: 0 is the list, 1 the icon, 2 the text. The
    // unchecked casts in the accessors below, the active range 1 to 2 and the static sub-follower
    // functions of the class rely on it.
    Add(std::move(list));
    Add(std::move(icon));
    Add(std::move(text));
    // A node follower is computed with its children list inactive.
    BeforeMakeUptodate = [this](TKernFollower* follower) { SetActiveRange(follower, 1, 2); };
    AfterMakeUptodate = [tree](TKernFollower* follower) {
        if (tree->NodeUpdated) tree->NodeUpdated(follower);
    };
}

TKernNodeFollowerController::~TKernNodeFollowerController() {
    try {
        // The followers learn of it while this is still a node controller,
        // so that their nodes leave the tree.
        GetPublisher()->NotifySubscribersDestroyed(this);
    } catch (...) {
        // A destructor stays silent.
    }
}

TKernGenericListController& TKernNodeFollowerController::ListController() const {
    return static_cast<TKernGenericListController&>(*Item(0));
}

TKernIntegerFollowerController& TKernNodeFollowerController::IconController() const {
    return static_cast<TKernIntegerFollowerController&>(*Item(1));
}

TKernStringFollowerController& TKernNodeFollowerController::TextController() const {
    return static_cast<TKernStringFollowerController&>(*Item(2));
}

TKernRenderer* TKernNodeFollowerController::GetEffectiveRenderer() { return DefaultNodeFollowerRenderer(); }

// ------------------------------------------------------------ description

TKernNodeDescription::TKernNodeDescription(TKernNodeDescriptions* collection, TKernTreeFollowerController* tree)
    : collection_(collection),
      controller_(std::make_unique<TKernNodeFollowerController>(tree, tree->GetNamePath() + ".NodeDescriptions")) {
    controller_->SetDragMode(TKernDragMode::bdgSelection);
    controller_->SetDropMode(TKernDropMode::bdpInsert);
}

// Names are unique ignoring case, but any number of descriptions may be unnamed. Renaming "Order"
// to "order" passes the exact comparison, then Find returns this same description, so the change
// is accepted; a second description asking for "ORDER" raises.
void TKernNodeDescription::SetName(const std::string& name) {
    if (name == name_) return;
    if (!name.empty()) {
        TKernNodeDescription* other = collection_->Find(name);
        if (other && other != this) throw EKern(Format("'%s' is not a valid name", {name}));
    }
    name_ = name;
    collection_->Changed();
}

std::string TKernNodeDescription::DisplayName() const { return name_.empty() ? "TKernNodeDescription" : name_; }

void TKernNodeDescription::SetHideNodeWithNoChildren(bool value) {
    if (value == controller_->HideNodeWithNoChildren) return;
    controller_->HideNodeWithNoChildren = value;
    // Nodes of this description are made anew with the flag.
    controller_->Changed();
    collection_->Changed();
}

// The name is assigned first, so a clash within this collection raises before the flag or the
// controllers are touched.
void TKernNodeDescription::Assign(const TKernNodeDescription& source) {
    if (&source == this) return;
    SetName(source.name_);
    SetHideNodeWithNoChildren(source.GetHideNodeWithNoChildren());
    ListController().Assign(source.ListController());
    IconController().Assign(source.IconController());
    TextController().Assign(source.TextController());
}

// The description enters the collection unnamed and is named afterwards. If naming raises, it is
// removed again, so a refused name leaves no half-made entry behind.
TKernNodeDescription* TKernNodeDescriptions::Add(const std::string& name) {
    items_.push_back(std::make_unique<TKernNodeDescription>(this, owner_));
    TKernNodeDescription* added = items_.back().get();
    if (!name.empty()) {
        try {
            added->SetName(name);
        } catch (...) {
            items_.pop_back();
            throw;
        }
    }
    Changed();
    return added;
}

// Item checks the index, so a bad one raises before anything changes. The tree drops its default
// while the description still exists; after the erase its pointer would dangle.
void TKernNodeDescriptions::Delete(int index) {
    TKernNodeDescription* gone = Item(index);
    owner_->DescriptionDeleted(gone);
    items_.erase(items_.begin() + index);
    Changed();
}

void TKernNodeDescriptions::Clear() {
    while (!items_.empty()) {
        owner_->DescriptionDeleted(items_.back().get());
        items_.pop_back();
    }
    Changed();
}

// Unnamed descriptions are skipped, so an empty name finds nothing and GetFollowerControllerByName
// falls back to the default.
TKernNodeDescription* TKernNodeDescriptions::Find(const std::string& name) const {
    for (const auto& item : items_)
        if (!item->GetName().empty() && text::SameText(item->GetName(), name)) return item.get();
    return nullptr;
}

// Clearing first frees the names for the copies, and also drops the tree's default. A caller that
// wants a default must set it afterwards, as AssignFrom does.
void TKernNodeDescriptions::Assign(const TKernNodeDescriptions& source) {
    if (&source == this) return;
    Clear();
    for (const auto& item : source.items_) Add()->Assign(*item);
}

void TKernNodeDescriptions::Changed() {
    if (!owner_) return;
    owner_->Changed();
    // Every level looks its items' descriptions up anew.
    for (const auto& item : items_) item->ListController().Changed();
}

// ------------------------------------------------------- tree controller

TKernTreeFollowerController::TKernTreeFollowerController(const void* owner, std::string namePath)
    : TKernGenericListController(owner, std::move(namePath),
                                 [this](const std::string& name) { return GetFollowerControllerByName(name); }) {}

TKernTreeFollowerController::~TKernTreeFollowerController() {
    try {
        GetPublisher()->NotifySubscribersDestroyed(this);
    } catch (...) {
        // A destructor stays silent.
    }
    // The descriptions are members and are destroyed after this body, and their controllers then
    // notify their followers. With NodeOwner cleared, follower data freed at that stage no longer
    // calls the view.
    NodeOwner = nullptr;
    default_ = nullptr;
}

std::string TKernTreeFollowerController::GetDefaultNodeDescriptionName() const {
    return default_ ? default_->GetName() : std::string();
}

// The default is kept as a pointer, not as a name, so it survives a renaming of its description.
// An unknown name raises and leaves the present default in place.
void TKernTreeFollowerController::SetDefaultNodeDescriptionName(const std::string& name) {
    TKernNodeDescription* found = nullptr;
    if (!name.empty()) {
        found = descriptions_.Find(name);
        if (!found)
            throw EKern(Format("TKernTreeFollowerController.DefaultNodeControllerName: '%s' is not a valid name", {name}));
    }
    if (found == default_) return;
    default_ = found;
    descriptions_.Changed();
}

void TKernTreeFollowerController::DescriptionDeleted(TKernNodeDescription* description) {
    // The default leaves with its description: none remains.
    if (default_ == description) default_ = nullptr;
}

// An assigned event has the last word: if it leaves the controller null, the result is null and
// neither the descriptions nor the default are tried. A controller of another class raises, since
// callers treat the result as a node controller.
TKernFollowerController* TKernTreeFollowerController::GetFollowerControllerByName(const std::string& name) {
    if (OnGetFollowerController) {
        TKernFollowerController* controller = nullptr;
        OnGetFollowerController(name, controller);
        if (controller && !dynamic_cast<TKernNodeFollowerController*>(controller))
            throw EKern(Format("%s: Invalid class typecast to TKernNodeFollowerController", {controller->ClassName()}));
        return controller;
    }
    TKernNodeDescription* description = descriptions_.Find(name);
    if (!description) description = default_;
    return description ? description->GetNodeFollowerController() : nullptr;
}

void TKernTreeFollowerController::AssignFrom(const TKernFollowerController& source) {
    auto* tree = dynamic_cast<const TKernTreeFollowerController*>(&source);
    if (!tree) throw EKernInternal("TKernTreeFollowerController.AssignFrom: Wrong class");
    TKernGenericListController::AssignFrom(source);
    // The default is looked up by name among the copied descriptions, so it can only be set after
    // them. The view's callbacks and NodeOwner are not copied here; they belong to the view of
    // each tree.
    descriptions_.Assign(tree->descriptions_);
    SetDefaultNodeDescriptionName(tree->GetDefaultNodeDescriptionName());
    OnGetFollowerController = tree->OnGetFollowerController;
}

}  // namespace kalmor
