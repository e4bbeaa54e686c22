/*
 * Keeps the sub-followers of a follower in step with what it shows: the elements of a cursor's
 * list, the items that generic parts yield, or one sub-follower per controller of a controller
 * list. The controllers' MakeUptodateAndSubscribe walks the wanted items in order, calls
 * EnsureFollower for each position and ends with TruncateTo, so followers that still fit are kept.
 * Followers, active range and selection live in the TKernFollowerList that is the follower's
 * renderer data, which lets the default renderers be shared. Dragging goes through the GUI
 * handler's DraggedObjects: the start fills it from the selection, the drop puts its objects into
 * the list.
 */
#include "binding/KernListPacks.h"

#include <algorithm>
#include <utility>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "binding/KernGUIHandler.h"
#include "binding/KernListHandles.h"
#include "binding/KernPackCast.h"
#include "foundation/TranslationManager.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

namespace {

// constinit demands constant initialization, so these three do not depend on the order in which
// translation units are initialized; the renderers themselves come from the lambdas.
constinit ProcessValue<std::unique_ptr<TKernCursorElementAsFollowerListRenderer>> defaultCursorListRenderer{
    "binding.DefaultCursorListRenderer", [] { return std::make_unique<TKernCursorElementAsFollowerListRenderer>(); }};
constinit ProcessValue<std::unique_ptr<TKernGenericAsListRenderer>> defaultGenericListRenderer{
    "binding.DefaultGenericListRenderer", [] { return std::make_unique<TKernGenericAsListRenderer>(); }};
constinit ProcessValue<std::unique_ptr<TKernControllerListAsFollowerListRenderer>> defaultControllerListRenderer{
    "binding.DefaultControllerListRenderer",
    [] { return std::make_unique<TKernControllerListAsFollowerListRenderer>(); }};

}  // namespace

// The ProcessValue keeps ownership; callers get a plain pointer and must not free it.
TKernCursorElementAsFollowerListRenderer* DefaultCursorListRenderer() { return defaultCursorListRenderer->get(); }
TKernGenericAsListRenderer* DefaultGenericListRenderer() { return defaultGenericListRenderer->get(); }
TKernControllerListAsFollowerListRenderer* DefaultControllerListRenderer() {
    return defaultControllerListRenderer->get();
}

// ------------------------------------------------------------ follower list

TKernFollowerList::~TKernFollowerList() = default;

TKernFollower* TKernFollowerList::GetSubFollower(int index) {
    // A bad index raises here, whereas SetSelected, GetSelected and DeleteFollower pass over it
    // quietly.
    if (index < 0 || index >= GetSubFollowerCount())
        throw EKern(Format("%s: List index out of bounds (%d)", {ClassName(), index}));
    return followers_[static_cast<size_t>(index)].get();
}

// Both bounds are inclusive and may lie outside the list; the loops clamp them to the followers
// that exist. From 0..9 to 5..14 in a list of 12, followers 0 to 4 are switched off and 5 to 11
// on. Followers that come later get their state in EnsureFollower.
void TKernFollowerList::SetActiveRange(int first, int last) {
    const int count = GetSubFollowerCount();
    // Only the items of the old range are active: a scroll touches the two
    // ranges, not the whole list.
    const int oldFrom = std::max(FirstActive, 0), oldTo = std::min(LastActive, count - 1);
    // Stored before the loops, because the InActiveRange test below has to be about the new range.
    FirstActive = first;
    LastActive = last;
    for (int i = oldFrom; i <= oldTo; ++i)
        if (!InActiveRange(i)) followers_[static_cast<size_t>(i)]->SetActive(false);
    for (int i = std::max(first, 0); i <= std::min(last, count - 1); ++i) followers_[static_cast<size_t>(i)]->SetActive(true);
}

// The anchor moves only when an item turns from unselected to selected. Selecting it again or
// unselecting it leaves the anchor where it was.
void TKernFollowerList::SetSelected(int index, bool value) {
    if (index < 0 || index >= GetSubFollowerCount()) return;
    TKernFollower* follower = followers_[static_cast<size_t>(index)].get();
    if (follower->Selected == value) return;
    follower->Selected = value;
    if (value) SelectionAnchor = index;
}

bool TKernFollowerList::GetSelected(int index) {
    return index >= 0 && index < GetSubFollowerCount() && followers_[static_cast<size_t>(index)]->Selected;
}

void TKernFollowerList::SelectAll(bool value) {
    for (auto& follower : followers_) follower->Selected = value;
}

// Replaces the whole selection by the items between anchor and index, both included. The anchor
// stays, so repeated calls pivot around it: with anchor 3, index 1 selects 1 to 3, and index 5
// afterwards selects 3 to 5 and drops 1 and 2.
void TKernFollowerList::SelectRange(int index) {
    const int from = std::min(SelectionAnchor, index);
    const int to = std::max(SelectionAnchor, index);
    for (int i = 0; i < GetSubFollowerCount(); ++i) followers_[static_cast<size_t>(i)]->Selected = from <= i && i <= to;
}

void TKernFollowerList::AddSelectedObjects(TKernObjectList& list) {
    for (auto& follower : followers_) {
        if (!follower->Selected) continue;
        // Selected followers whose value is no object, such as attribute values, are left out.
        if (auto* object = dynamic_cast<TKernObject*>(follower->Value())) list.AddKernObject(object);
    }
}

// Remembers elements instead of indexes, because a reordered list gives moved elements new
// followers at other places. Without a selection the memo stays empty and the anchor is not
// remembered either.
TKernFollowerList::TSelectionMemo TKernFollowerList::RememberSelection() const {
    TSelectionMemo memo;
    for (const auto& follower : followers_)
        if (follower->Selected) memo.Selected.push_back(follower->GetElement());
    if (memo.Selected.empty()) return memo;
    // RestoreSelection looks the elements up with binary_search, which needs this order. The
    // pointers serve for comparison and are not dereferenced there.
    std::sort(memo.Selected.begin(), memo.Selected.end());
    // DeleteFollower does not adjust SelectionAnchor, so it may point past the end by now.
    if (SelectionAnchor >= 0 && SelectionAnchor < static_cast<int>(followers_.size()))
        memo.Anchor = followers_[static_cast<size_t>(SelectionAnchor)]->GetElement();
    return memo;
}

// Only adds to the selection: followers that were kept still have their own Selected flag, and new
// ones get it back here. If the anchor's element has left the list, SelectionAnchor keeps its old
// index.
void TKernFollowerList::RestoreSelection(const TSelectionMemo& memo) {
    if (memo.Selected.empty()) return;
    for (int i = 0; i < GetSubFollowerCount(); ++i) {
        TKernFollower* follower = followers_[static_cast<size_t>(i)].get();
        const TKernElement* element = follower->GetElement();
        if (std::binary_search(memo.Selected.begin(), memo.Selected.end(), element)) follower->Selected = true;
        if (memo.Anchor && element == memo.Anchor) SelectionAnchor = i;
    }
}

// Followers carry their own index, so each insertion or deletion has to renumber everything from
// the changed place on.
void TKernFollowerList::Renumber(int from) {
    for (int i = std::max(from, 0); i < GetSubFollowerCount(); ++i) followers_[static_cast<size_t>(i)]->SetIndex(i);
}

// Makes position index follow the given element with the given controller, provided the positions
// before it are already right; callers therefore go upwards from 0. It looks just one place ahead.
// From A B C to A C, position 1 finds C at 2 and deletes B. From A B C to C A B, position 0 gets a
// new follower for C, A and B are kept behind it, and TruncateTo removes the old C.
void TKernFollowerList::EnsureFollower(TKernAsFollowerListController* controller, int index,
                                       TKernFollowerController* itemController, TKernElement* element) {
    auto follows = [&](int at) {
        if (at < 0 || at >= GetSubFollowerCount()) return false;
        TKernFollower* follower = followers_[static_cast<size_t>(at)].get();
        // The element alone is not enough: in a controller list all sub-followers share one
        // element and differ by controller.
        return follower->GetElement() == element && follower->GetController() == itemController;
    };
    if (follows(index)) {
        followers_[static_cast<size_t>(index)]->SetActive(InActiveRange(index));
        return;
    }
    // Reached for a single removal. When two neighbours leave, as from A B C D to A D, the look
    // ahead misses D, so D gets a new follower and the old ones go with TruncateTo.
    if (follows(index + 1)) {
        // The element at index left the list.
        followers_[static_cast<size_t>(index + 1)]->SetActive(InActiveRange(index));
        DeleteFollower(controller, index);
        return;
    }
    // Its active state is set before InsertFollower, so the AfterInsertItem handler already sees
    // it.
    std::unique_ptr<TKernFollower> follower = TKernFollower::CreateSubFollower(GetFollower(), element, itemController);
    follower->SetActive(InActiveRange(index));
    InsertFollower(controller, index, std::move(follower));
}

void TKernFollowerList::InsertFollower(TKernAsFollowerListController* controller, int index,
                                       std::unique_ptr<TKernFollower> follower) {
    // An index beyond the end appends, and a negative one inserts at the front.
    index = std::clamp(index, 0, GetSubFollowerCount());
    if (controller && controller->BeforeInsertItem) controller->BeforeInsertItem(index, GetFollower());
    TKernFollower* inserted = follower.get();
    followers_.insert(followers_.begin() + index, std::move(follower));
    // Comes before AfterInsertItem, so the handler gets a follower with its final index.
    Renumber(index);
    if (controller && controller->AfterInsertItem) controller->AfterInsertItem(inserted);
}

void TKernFollowerList::DeleteFollower(TKernAsFollowerListController* controller, int index) {
    if (index < 0 || index >= GetSubFollowerCount()) return;
    // The handler still gets a live follower at its old place; AfterDeleteItem gets just the
    // index, as the follower is gone by then.
    if (controller && controller->BeforeDeleteItem) controller->BeforeDeleteItem(followers_[static_cast<size_t>(index)].get());
    // Freeing takes it out of the display queue and the apply list.
    std::unique_ptr<TKernFollower> gone = std::move(followers_[static_cast<size_t>(index)]);
    // The slot leaves the vector before the follower is freed, so whatever its destruction sets
    // off finds no half-dead entry in the list.
    followers_.erase(followers_.begin() + index);
    gone.reset();
    Renumber(index);
    if (controller && controller->AfterDeleteItem) controller->AfterDeleteItem(index, GetFollower());
}

// Deletes from the back, so no remaining follower has to be renumbered. A negative count empties
// the list.
void TKernFollowerList::TruncateTo(TKernAsFollowerListController* controller, int count) {
    while (GetSubFollowerCount() > std::max(count, 0)) DeleteFollower(controller, GetSubFollowerCount() - 1);
}

TKernFollowerListWithOwnedList::~TKernFollowerListWithOwnedList() { FreeOwnedElements(); }

// Frees from the back: an element goes before those that were taken over earlier.
void TKernFollowerListWithOwnedList::FreeOwnedElements() {
    while (!OwnedElements.empty()) OwnedElements.pop_back();
}

// ------------------------------------------------------ list renderer, controller

void TKernAsFollowerListRenderer::SetActiveRange(TKernFollower* follower, int first, int last) {
    TKernAsFollowerListController::ListData(follower).SetActiveRange(first, last);
}

TKernFollowerList& TKernAsFollowerListController::ListData(TKernFollower* follower) {
    return KernPackCast<TKernFollowerList>(follower->GetRendererData());
}

TKernAsFollowerListRenderer* TKernAsFollowerListController::ListRenderer() {
    return &KernPackCast<TKernAsFollowerListRenderer>(GetEffectiveRenderer());
}

// Goes through the renderer and not straight to the list data, so that a renderer can prepare the
// elements first, as the cursor renderer does with EnsureRange.
void TKernAsFollowerListController::SetActiveRange(TKernFollower* follower, int first, int last) {
    ListRenderer()->SetActiveRange(follower, first, last);
}

// ------------------------------------------------------ cursor-element list

TKernCursorElementAsFollowerListController::TKernCursorElementAsFollowerListController(
    const void* owner, std::string namePath, TKernFollowerController* itemController)
    : TKernAsFollowerListController(owner, std::move(namePath)), itemController_(itemController) {
    SetDragMode(TKernDragMode::bdgSelection);
    SetDropMode(TKernDropMode::bdpAppend);
}

TKernRenderer* TKernCursorElementAsFollowerListController::GetEffectiveRenderer() {
    return GetRenderer() ? GetRenderer() : DefaultCursorListRenderer();
}

// The list hangs on the cursor's root, not on the cursor, whose value is the current element.
// Gives nullptr when the follower's element is no cursor, the cursor has no root, or the root's
// value is no list.
TKernList* TKernCursorElementAsFollowerListController::CursorList(TKernFollower* follower) {
    auto* cursor = dynamic_cast<TKernCursorElement*>(follower->GetElement());
    if (!cursor || !cursor->GetRoot()) return nullptr;
    return dynamic_cast<TKernList*>(cursor->GetRoot()->GetValue());
}

void TKernCursorElementAsFollowerListRenderer::SyncFollowers(TKernFollower* follower,
                                                             TKernFollowerController* itemController,
                                                             TKernCursorElementAsFollowerListController* controller) {
    TKernFollowerList& data = TKernAsFollowerListController::ListData(follower);
    auto* cursor = dynamic_cast<TKernCursorElement*>(follower->GetElement());
    TKernList* list = TKernCursorElementAsFollowerListController::CursorList(follower);
    int current = -1;
    // Without a cursor or list all followers go and the current index becomes -1.
    if (!cursor || !list) {
        data.TruncateTo(controller, 0);
    } else {
        const int count = list->GetCount();
        // A new order of the list brings new followers for the moved
        // elements; the selection stays with the elements.
        const TKernFollowerList::TSelectionMemo selection = data.RememberSelection();
        for (int i = 0; i < count; ++i) data.EnsureFollower(controller, i, itemController, list->GetElement(i));
        data.TruncateTo(controller, count);
        data.RestoreSelection(selection);
        // Read after the followers match the list, so the index that CurrentIndexSet receives fits
        // them. The handler is called on each pass, with -1 when there is no current element.
        current = cursor->GetCurrentIndex();
    }
    data.CurrentIndex = current;
    if (controller->CurrentIndexSet) controller->CurrentIndexSet(current, follower);
}

void TKernCursorElementAsFollowerListController::MakeUptodateAndSubscribe(TKernFollower* follower, bool subscribe) {
    TKernAsFollowerListController::MakeUptodateAndSubscribe(follower, subscribe);
    // SyncFollowers belongs to this renderer class, so a renderer set on the controller has to
    // derive from it.
    KernPackCast<TKernCursorElementAsFollowerListRenderer>(GetEffectiveRenderer())
        .SyncFollowers(follower, itemController_, this);
    if (subscribe && follower->GetElement()) {
        // A new current element or a changed list displays the list again.
        follower->GetElement()->SubscribeToExpression("", follower, false);
        if (TKernList* list = CursorList(follower))
            list->AddEventSubscription(follower, EventValueChanged, RequestReevaluate);
    }
}

bool TKernCursorElementAsFollowerListController::DragOver(TKernFollower* follower, int index) {
    // The drop target is the list behind the cursor. It is nullptr without a list, and
    // DefaultDragOver answers that with false.
    return GetEffectiveRenderer()->DragOver(CursorList(follower), GetDropMode(), InternalDrag,
                                            follower->GetRendererData(), index);
}

void TKernCursorElementAsFollowerListController::DragDrop(TKernFollower* follower, int index) {
    GetEffectiveRenderer()->DragDrop(CursorList(follower), GetDropMode(), index);
}

void TKernCursorElementAsFollowerListController::AssignFrom(const TKernFollowerController& source) {
    auto* cursor = dynamic_cast<const TKernCursorElementAsFollowerListController*>(&source);
    // Checked before anything is copied, so a wrong source leaves this controller unchanged.
    if (!cursor) throw EKernInternal("TKernCursorElementAsFollowerListController.AssignFrom: Wrong class");
    TKernAsFollowerListController::AssignFrom(source);
    DefaultDblClick = cursor->DefaultDblClick;
    InternalDrag = cursor->InternalDrag;
}

void TKernCursorElementAsFollowerListRenderer::SetActiveRange(TKernFollower* follower, int first, int last) {
    if (!dynamic_cast<TKernCursorElement*>(follower->GetElement()))
        throw EKernInternal("TKernCursorElementAsFollowerListRenderer.SetActiveRange: Element is no cursor");
    // The list gets the visible range, clamped to its elements, before the followers turn active.
    // For 15..30 in a list of 20 that is 15..19; in an empty list the upper bound is at most -1
    // and EnsureRange is not called.
    if (TKernList* list = TKernCursorElementAsFollowerListController::CursorList(follower)) {
        const int from = std::max(first, 0);
        const int to = std::min(last, list->GetCount() - 1);
        if (from <= to) list->EnsureRange(from, to);
    }
    TKernAsFollowerListRenderer::SetActiveRange(follower, first, last);
}

void TKernCursorElementAsFollowerListRenderer::DefaultStartDrag(TKernElement*, TKernDragMode mode,
                                                                TKernRendererData* data) {
    if (mode != TKernDragMode::bdgSelection) return;
    TKernObjectList& dragged = KernGUIHandler().DraggedObjects();
    // DraggedObjects is shared by all drags, so leftovers of an earlier one would be dropped
    // together with the new selection.
    if (dragged.GetCount() > 0)
        throw EKern(Translate(
            "TKernCursorElementAsFollowerListRenderer.DefaultStartDrag: TKernGUIHandler.DraggedObjects not cleared"));
    KernPackCast<TKernFollowerList>(data).AddSelectedObjects(dragged);
}

bool TKernCursorElementAsFollowerListRenderer::DefaultDragOver(TKernElement* element, TKernDropMode, bool,
                                                               TKernRendererData*, int) {
    TKernGUIHandler& gui = KernGUIHandler();
    return element && gui.DraggedObjects().GetCount() > 0 && gui.DraggedObjectsFitLink(element);
}

void TKernCursorElementAsFollowerListRenderer::DefaultDragDrop(TKernElement* element, TKernDropMode mode, int index) {
    if (mode == TKernDropMode::bdpNone) return;
    if (mode == TKernDropMode::bdpReplace)
        throw EKernFeatureNotImplementedYet(
            "TKernCursorElementAsFollowerListRenderer.DefaultDragDrop: Replace not implemented yet");
    // The mode is looked at first: bdpNone returns even without a list, while the other supported
    // modes need one.
    auto* list = dynamic_cast<TKernList*>(element);
    if (!list)
        throw EKern(Format("%s: Invalid class typecast to TKernList", {element ? element->ClassName() : "nil"}));
    TKernObjectList& dragged = KernGUIHandler().DraggedObjects();
    if (mode == TKernDropMode::bdpAppend) {
        for (int i = 0; i < dragged.GetCount(); ++i) {
            TKernObject* object = dragged.GetKernObject(i);
            // Objects already in the list keep their place and are not added twice.
            if (!list->Includes(object)) list->Add(object);
        }
        return;
    }
    int position = std::max(index, 0);
    for (int i = 0; i < dragged.GetCount(); ++i) {
        TKernObject* object = dragged.GetKernObject(i);
        const int found = list->IndexOf(object);
        // A new object goes in at position, which then steps on so that the next one lands behind
        // it: X and Y dropped at 1 into A B give A X Y B. A position past the end appends.
        if (found < 0) {
            if (position < list->GetCount()) list->Insert(position, object);
            else list->Add(object);
            ++position;
        } else {
            list->Move(found, std::min(position, list->GetCount() - 1));
            if (position < found) ++position;
        }
    }
}

// ------------------------------------------------------------- generic list

void TKernGenericListPart::Changed() {
    // A change travels from the part to its collection and from there to the collection's owner.
    if (collection_) collection_->Changed();
}

void TKernGenericListPart::SetElementExpression(const std::string& value) {
    if (value == elementExpression_) return;
    elementExpression_ = value;
    Changed();
}

void TKernGenericListPart::SetControllerExpression(const std::string& value) {
    if (value == controllerExpression_) return;
    controllerExpression_ = value;
    Changed();
}

void TKernGenericListPart::SetInterpretAsList(bool value) {
    if (value == interpretAsList_) return;
    interpretAsList_ = value;
    Changed();
}

// Function objects cannot be compared, so setting a handler reports a change each time, unlike the
// setters above.
void TKernGenericListPart::SetOnGetElement(TGetElementEvent event) {
    onGetElement_ = std::move(event);
    Changed();
}

void TKernGenericListPart::SetOnGetFollowerController(TGetFollowerControllerEvent event) {
    onGetFollowerController_ = std::move(event);
    Changed();
}

// Writes the fields directly instead of through the setters, so the copy reports one change and
// not one per property.
void TKernGenericListPart::Assign(const TKernGenericListPart& source) {
    elementExpression_ = source.elementExpression_;
    controllerExpression_ = source.controllerExpression_;
    interpretAsList_ = source.interpretAsList_;
    onGetElement_ = source.onGetElement_;
    onGetFollowerController_ = source.onGetFollowerController_;
    Changed();
}

void TKernGenericListPart::GetElement(TKernElement* element, TKernFollower* follower, bool resubscribe,
                                      TKernIndirectElement* result) {
    // A handler replaces ElementExpression altogether and is called even without an element.
    // Without a handler, a null element leaves the result untouched.
    if (onGetElement_) {
        onGetElement_(this, element, follower, result, resubscribe);
        return;
    }
    if (element) element->EvaluateAndSubscribeToExpression(elementExpression_, follower, result, resubscribe);
}

TKernFollowerController* TKernGenericListPart::GetFollowerController(TKernElement* element,
                                                                    const TGetControllerByName& byName) {
    // Starts as nullptr, so a handler that chooses nothing makes MakeUptodateAndSubscribe skip the
    // item.
    TKernFollowerController* controller = nullptr;
    if (onGetFollowerController_) {
        onGetFollowerController_(element, byName, controller);
        return controller;
    }
    if (!element || !byName) return nullptr;
    // ControllerExpression is evaluated on the item itself, and its text is the name to look up;
    // items of one list can thus get different controllers.
    return byName(element->EvaluateExpressionAsString(controllerExpression_, 1));
}

TKernGenericListPart* TKernGenericListParts::Add() {
    parts_.push_back(std::make_unique<TKernGenericListPart>(this));
    Changed();
    // The collection owns the part. The pointer survives later calls of Add, as the vector moves
    // only the owning pointers, and ends with Delete, Clear or Assign.
    return parts_.back().get();
}

void TKernGenericListParts::Delete(int index) {
    parts_.erase(parts_.begin() + index);
    Changed();
}

void TKernGenericListParts::Clear() {
    parts_.clear();
    Changed();
}

void TKernGenericListParts::Assign(const TKernGenericListParts& source) {
    // Clearing the parts would otherwise empty the source before it is copied.
    if (&source == this) return;
    parts_.clear();
    for (const auto& part : source.parts_) {
        parts_.push_back(std::make_unique<TKernGenericListPart>(this));
        parts_.back()->Assign(*part);
    }
    // Needed for an empty source, where no part has reported the change.
    Changed();
}

void TKernGenericListParts::Changed() {
    if (owner_) owner_->Changed();
}

TKernGenericListController::TKernGenericListController(
    const void* owner, std::string namePath, TKernGenericListPart::TGetControllerByName getFollowerControllerByName)
    : TKernAsFollowerListController(owner, std::move(namePath)),
      getFollowerControllerByName_(std::move(getFollowerControllerByName)) {}

TKernGenericListController::~TKernGenericListController() {
    try {
        // Runs in the destructor body, while parts_ and the other members still exist. An
        // exception leaving a destructor would end the program, hence the catch.
        GetPublisher()->NotifySubscribersDestroyed(this);
    } catch (...) {
        // A destructor stays silent.
    }
}

TKernRenderer* TKernGenericListController::GetEffectiveRenderer() {
    return GetRenderer() ? GetRenderer() : DefaultGenericListRenderer();
}

void TKernGenericListController::AssignFrom(const TKernFollowerController& source) {
    auto* generic = dynamic_cast<const TKernGenericListController*>(&source);
    if (!generic) throw EKernInternal("TKernGenericListController.AssignFrom: Wrong class");
    TKernAsFollowerListController::AssignFrom(source);
    parts_.Assign(generic->parts_);
}

void TKernGenericListController::MakeUptodateAndSubscribe(TKernFollower* follower, bool subscribe) {
    TKernAsFollowerListController::MakeUptodateAndSubscribe(follower, subscribe);
    auto* data = &KernPackCast<TKernFollowerListWithOwnedList>(follower->GetRendererData());
    data->FreeOwnedElements();
    // Counts the followers and not the parts: a part may yield none, one or many. Items without a
    // controller do not advance it, so the positions have no gaps.
    int position = 0;
    for (int p = 0; p < parts_.Count(); ++p) {
        TKernGenericListPart* part = parts_.Item(p);
        TKernIndirectElement temporary;
        part->GetElement(follower->GetElement(), follower, false, &temporary);
        TKernElement* value = nullptr;
        // A value that the temporary owns would die with it at the end of this pass, while the
        // follower still refers to it. The renderer data takes it over until the next
        // FreeOwnedElements.
        if (temporary.GetOwnsValue()) {
            value = temporary.RelinquishValue();
            if (value) data->OwnedElements.emplace_back(value);
        } else {
            value = temporary.GetHeldValue();
            temporary.Clear();
        }
        if (!value) continue;
        std::vector<TKernElement*> items;
        // With InterpretAsList set, a value that is no list still counts, as a single item.
        auto* list = part->GetInterpretAsList() ? dynamic_cast<TKernList*>(value) : nullptr;
        if (list) {
            for (int i = 0; i < list->GetCount(); ++i) items.push_back(list->GetElement(i));
        } else {
            items.push_back(value);
        }
        for (TKernElement* item : items) {
            TKernFollowerController* controller = part->GetFollowerController(item, getFollowerControllerByName_);
            if (!controller) continue;
            data->EnsureFollower(this, position, controller, item);
            ++position;
        }
    }
    // Removes what is left of a longer earlier result; when no part yields anything, all followers
    // go.
    data->TruncateTo(this, position);
}

// ---------------------------------------------------------- controller list

TKernControllerList::TKernControllerList(const void* owner, std::string namePath)
    : TKernAsFollowerListController(owner, std::move(namePath)) {
    SetDragMode(TKernDragMode::bdgSelection);
    SetDropMode(TKernDropMode::bdpInsert);
}

TKernControllerList::~TKernControllerList() {
    try {
        GetPublisher()->NotifySubscribersDestroyed(this);
    } catch (...) {
        // A destructor stays silent.
    }
}

// Takes ownership of the controller; its place in the vector is the place of its sub-follower.
void TKernControllerList::Add(std::unique_ptr<TKernFollowerController> controller) {
    controllers_.push_back(std::move(controller));
    Changed();
}

void TKernControllerList::Delete(int index) {
    controllers_.erase(controllers_.begin() + index);
    Changed();
}

// The target is the index after the move: in A B C D, moving 0 to 2 gives B C A D. Equal or
// invalid indexes change nothing and report nothing.
void TKernControllerList::Move(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count()) return;
    std::unique_ptr<TKernFollowerController> moved = std::move(controllers_[static_cast<size_t>(from)]);
    controllers_.erase(controllers_.begin() + from);
    controllers_.insert(controllers_.begin() + to, std::move(moved));
    Changed();
}

// Unlike the other two list controllers, this one does not consult GetRenderer.
TKernRenderer* TKernControllerList::GetEffectiveRenderer() { return DefaultControllerListRenderer(); }

void TKernControllerList::MakeUptodateAndSubscribe(TKernFollower* follower, bool subscribe) {
    TKernAsFollowerListController::MakeUptodateAndSubscribe(follower, subscribe);
    TKernFollowerList& data = ListData(follower);
    // All sub-followers get the follower's own element, each with another controller, like the
    // columns of one row.
    for (int i = 0; i < Count(); ++i) data.EnsureFollower(this, i, Item(i), follower->GetElement());
    data.TruncateTo(this, Count());
}

void TKernControllerList::ComponentRemoved(TObject* component) {
    TKernAsFollowerListController::ComponentRemoved(component);
    // The sub-controllers are owned here, so the news of a removed component is handed on to them.
    for (auto& controller : controllers_) controller->ComponentRemoved(component);
}

}  // namespace kalmor
