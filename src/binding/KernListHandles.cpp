/*
 * Derives a list from an expression, filters it, sorts it and keeps a current element in it.
 * TKernListHandle chains these steps as rooted elements, each taking the value of the one before:
 * expression, optional filter, optional sort, then the cursor. A filter or sort stage edits a list
 * of its own with SyncList and, when it can, looks only at the elements that reported a change;
 * otherwise it makes a full pass. The value-set and SQL handles put a list they own at the head of
 * that chain in place of a root set from outside.
 */
#include "binding/KernListHandles.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "kern/KernEvaluator.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernValueSet.h"
#include "kerncore/KernExceptions.h"
#include "binding/MainThread.h"

namespace kalmor {

namespace {

// Sorts can nest when a comparison needs another sorted list; the last entry is the innermost one
// running, which CurrentKernComparer answers.
constinit MainThreadValue<std::vector<TKernComparer*>> comparerStack{"binding.KernComparerStack"};

// The comparer is on the stack while its sort runs, also when it raises.
class ComparerInUse {
public:
    explicit ComparerInUse(TKernComparer* comparer) { comparerStack->push_back(comparer); }
    ~ComparerInUse() { comparerStack->pop_back(); }
    ComparerInUse(const ComparerInUse&) = delete;
    ComparerInUse& operator=(const ComparerInUse&) = delete;
};

TKernDirectElement* Direct(TKernElement* element) { return dynamic_cast<TKernDirectElement*>(element); }

void ElementsOf(TKernList* list, std::vector<TKernElement*>& elements) {
    const int count = list->GetCount();
    elements.clear();
    elements.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) elements.push_back(list->GetElement(i));
}

// An element goes into a list: a member list owns what it is given, so it
// gets a copy of an element that another list owns.
void InsertInto(TKernList* target, int index, TKernElement* element) {
    if (auto* members = dynamic_cast<TKernMemberList*>(target)) {
        auto* member = dynamic_cast<TKernBusinessElement*>(element);
        if (!member) throw EKern("SyncList: Element not a TKernMember");
        members->Insert(index, member->CreateCopy());
    } else {
        target->Insert(index, element);
    }
}

// Gives the component to the stage, made when missing; without component
// the stage is handed back to be freed once nothing is rooted on it.
template <class Stage, class Component>
std::unique_ptr<Stage> PlaceStage(std::unique_ptr<Stage>& stage, Component* component, bool track,
                                  void (Stage::*give)(Component*)) {
    // Moving the pointer out leaves the handle's own stage empty, so ChainStages passes it by,
    // while the caller's local keeps the old stage alive until the chain no longer refers to it.
    if (!component) return std::move(stage);
    if (!stage) stage = std::make_unique<Stage>();
    stage->SetTrackKern(track);
    ((*stage).*give)(component);
    return nullptr;
}

// Equality by value matters for member lists: they hold copies, so a copy and its source element
// are never the same pointer. A null element equals only another null.
bool Same(TKernElement* a, TKernElement* b) {
    if (a == b) return true;
    TKernDirectElement* direct = Direct(a);
    return direct && b && direct->IsEqual(b);
}

}  // namespace

TKernComparer* CurrentKernComparer() { return comparerStack->empty() ? nullptr : comparerStack->back(); }

int KernComparerStackDepth() { return static_cast<int>(comparerStack->size()); }

// Turns target into source with single edits, so items already in place are left alone. Source A B
// C against target A C: A matches, C is the next source item so B is inserted before it, then B
// and C match. Source A C against target A B C: B is neither, so it is removed.
void SyncList(const std::vector<TKernElement*>& source, TKernList* target) {
    size_t index = 0;
    while (index < source.size()) {
        const int i = static_cast<int>(index);
        if (i >= target->GetCount()) {
            // The index does not advance after adding, inserting or removing; the next round
            // compares again and steps on. This relies on a newly added item being Same as its
            // source element, or the loop would not end.
            target->Add(source[index]);
            continue;
        }
        TKernElement* current = target->GetElement(i);
        if (Same(current, source[index]))
            ++index;
        else if (index + 1 < source.size() && source[index + 1] == current)
            InsertInto(target, i, source[index]);
        else
            target->RemoveByIndex(i);
    }
    while (target->GetCount() > static_cast<int>(index)) target->RemoveByIndex(target->GetCount() - 1);
}

// -------------------------------------------------------------------- filter

TKernFilter::~TKernFilter() {
    try {
        GetPublisher()->NotifySubscribersDestroyed(this);
    } catch (...) {
        // A destructor stays silent.
    }
}

void TKernFilter::Subscribe(TKernElement* element, TKernSubscriber* subscriber) {
    if (OnSubscribe) OnSubscribe(element, subscriber);
}

bool TKernFilter::Filter(TKernDirectElement* element) { return OnFilter ? OnFilter(element) : true; }

// -------------------------------------------------------------------- cursor

TKernCursorElement::TKernCursorElement() {
    currentWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        // The current element is freed (its list owned it): forget it; the
        // index stays and the next derivation takes what is there now.
        if (sentEvent != EventDestroying || originator != static_cast<TObject*>(GetHeldValue())) return;
        currentWatch_.CancelAllSubscriptions();
        SetReferenceValue(nullptr);
        if (GetDeriverState() == KernDeriverCurrent) SetDeriverState(KernDeriverValueOutOfDate);
    });
}

TKernCursorElement::~TKernCursorElement() { currentWatch_.CancelAllSubscriptions(); }

TKernList* TKernCursorElement::RootList() { return dynamic_cast<TKernList*>(RootValue()); }

int TKernCursorElement::Count() {
    TKernList* list = RootList();
    return list ? list->GetCount() : 0;
}

int TKernCursorElement::GetCurrentIndex() {
    // The derivation may move the index along with its element, so it runs before the index is
    // read.
    BringUpToDate();
    return currentIndex_;
}

TKernElement* TKernCursorElement::GetCurrentElement() { return GetValue(); }

void TKernCursorElement::SetCurrentIndex(int index) {
    BringUpToDate();
    StoreIndex(index);
}

// Index -1 is valid and means no current element. An unchanged index returns early without looking
// at the list, which is why DoDerive calls UpdateCurrentElement itself: the same index can then
// hold another element.
void TKernCursorElement::StoreIndex(int index) {
    const int count = Count();
    if (index < -1 || index >= count)
        throw EKern(Format("TKernCursorElement: Index out of bounds. Valid range from 0 to %d. Attemted to set %d",
                           {count, index}));
    if (index == currentIndex_) return;
    currentIndex_ = index;
    UpdateCurrentElement();
}

void TKernCursorElement::UpdateCurrentElement() {
    TKernElement* element = nullptr;
    if (currentIndex_ != -1) {
        TKernList* list = RootList();
        element = list ? list->GetElement(currentIndex_) : nullptr;
    }
    if (element == GetHeldValue()) return;
    // Storing sends the value change to the followers and rooted handles.
    SetReferenceValue(element);
    WatchCurrent();
}

void TKernCursorElement::WatchCurrent() {
    currentWatch_.CancelAllSubscriptions();
    if (TKernElement* element = GetHeldValue())
        element->AddSubscription(&currentWatch_, KernEventSet({EventDestroying}), RequestReevaluate);
}

void TKernCursorElement::SetAutoFirst(bool value) {
    if (value == autoFirst_) return;
    autoFirst_ = value;
    // GetCurrentIndex may derive, and that derivation already picks index 0 as autoFirst_ is set;
    // the explicit StoreIndex serves a cursor that was up to date before the switch.
    if (value && GetCurrentIndex() == -1 && Count() > 0) StoreIndex(0);
}

bool TKernCursorElement::HasPrior() { return GetCurrentIndex() > 0; }

bool TKernCursorElement::HasNext() { return GetCurrentIndex() < Count() - 1; }

void TKernCursorElement::Prior() {
    if (!HasPrior()) throw EKern("TKernCursorElement: No previous element");
    StoreIndex(currentIndex_ - 1);
}

// HasNext brings the cursor up to date, so currentIndex_ can be used directly. From -1 in a list
// of three, -1 < 2 holds and the cursor goes to 0.
void TKernCursorElement::Next() {
    if (!HasNext()) throw EKern("TKernCursorElement: No next element");
    StoreIndex(currentIndex_ + 1);
}

void TKernCursorElement::First() {
    BringUpToDate();
    if (Count() > 0) StoreIndex(0);
}

void TKernCursorElement::Last() {
    BringUpToDate();
    // An empty list gives 0 - 1 = -1, which StoreIndex takes as no current element.
    StoreIndex(Count() - 1);
}

void TKernCursorElement::EnsureCurrentElement() {
    if (GetCurrentIndex() == -1) throw EKern("TKernCursorElement.EnsureCurrentElement: No current element");
}

void TKernCursorElement::RemoveCurrentElement() {
    EnsureCurrentElement();
    if (TKernList* list = RootList()) list->RemoveByIndex(currentIndex_);
}

// Keeps the cursor on its element when the list changed, and on its index when the element is
// gone. With A B C and B current at 1: sorted to B A C, the index becomes 0; with B removed, index
// 1 stays and C becomes current. With C current at 2 and removed, 2 >= 2 moves the index to 1, so
// B.
void TKernCursorElement::DoDerive(bool resubscribe) {
    if (resubscribe) Subscriber().CancelAllSubscriptions();
    TKernList* list = RootList();
    const int count = list ? list->GetCount() : 0;
    TKernElement* current = GetHeldValue();
    int found = -1;
    if (list && current) {
        // Where it was is where it is, as a rule.
        if (currentIndex_ >= 0 && currentIndex_ < count && list->GetElement(currentIndex_) == current)
            found = currentIndex_;
        else
            found = list->IndexOf(current);
    }
    if (found >= 0) StoreIndex(found);
    if (autoFirst_ && currentIndex_ == -1 && count > 0) StoreIndex(0);
    if (currentIndex_ >= count) StoreIndex(count - 1);
    UpdateCurrentElement();
    if (resubscribe)
        if (TKernElement* root = GetRoot()) root->SubscribeToExpression("", &Subscriber(), false);
}

// ---------------------------------------------------------------- the stages

// One per element of the source: its events name the element, so a change
// of what the filter or comparer read of it is looked at for it alone.
class TKernListStageWatch : public TKernSubscriber {
    KERN_CLASS(TKernListStageWatch, TKernSubscriber)
public:
    TKernListStageWatch(TKernListStage* stage, TKernElement* element) : stage_(stage), element_(element) {}
    void Receive(TObject* originator, int32_t originalEvent, int32_t requestedEvent) override {
        // The element itself is freed (an item its list owned): the list
        // tells its change, and another element may come at its address.
        if (originalEvent == EventDestroying && originator == static_cast<TObject*>(element_)) {
            // The watch cannot be deleted here, as its own Receive is running. It stays marked
            // until FullPass replaces or erases it, and WatchOf answers null for it meanwhile.
            Freed = true;
            stage_->NeedFullPass();
            return;
        }
        stage_->ElementChanged(element_, this, originalEvent, requestedEvent);
    }
    bool Freed = false;
    // Its subscriptions are to be made (again) by the filter or comparer.
    bool NeedsSubscribe = true;
    // The full pass that last found it in the source; the filter's answer.
    uint64_t Seen = 0;
    bool Kept = false;

private:
    TKernListStage* stage_;
    TKernElement* element_;
};

struct TKernListStage::TWatches {
    // Owns the watches. They live on the heap, so the plain pointers in sourceWatches_ stay valid
    // when the map rehashes; an element that occurs twice in the source has one watch for both
    // places.
    std::unordered_map<TKernElement*, std::unique_ptr<TKernListStageWatch>> byElement;
};

TKernListStage::TKernListStage() : watches_(std::make_unique<TWatches>()) {
    listWatch_.SetMethod([this](TObject* originator, int32_t originalEvent, int32_t requestedEvent) {
        // Set here besides in Receive, which does not ask for a full pass when the sender is the
        // stage's root itself and only changed.
        fullPass_ = true;
        Receive(originator, originalEvent, requestedEvent);
    });
}

TKernListStage::~TKernListStage() {
    try {
        ReleasePublisher();
    } catch (...) {
        // A destructor stays silent.
    }
    listWatch_.CancelAllSubscriptions();
    watches_.reset();
    // The value refers to the own list, which goes first.
    SetReferenceValue(nullptr);
}

void TKernListStage::Receive(TObject* originator, int32_t originalEvent, int32_t requestedEvent) {
    // The root holder changing state only: its list tells its own changes.
    if (originator != static_cast<TObject*>(GetRoot()) || originalEvent == EventDestroying) fullPass_ = true;
    TKernRootedElement::Receive(originator, originalEvent, requestedEvent);
}

// Notes an element for the next ChangedPass. Without tracking nothing is noted, and events that
// arrive during the stage's own derivation are ignored. A further change while the stage is
// already out of date is still recorded, as ChangedPass looks only at the noted elements.
void TKernListStage::ElementChanged(TKernElement* element, TKernListStageWatch* watch, int32_t originalEvent,
                                    int32_t requestedEvent) {
    if (!GetTrackKern()) return;
    const uint32_t state = GetDeriverState();
    if (state == KernDeriverDeriving) return;
    if (requestedEvent == RequestResubscribe || originalEvent == EventDestroying) {
        // What the element's subscriptions rest on changed: made anew with
        // the next derivation, full or not.
        watch->CancelAllSubscriptions();
        watch->NeedsSubscribe = true;
    }
    if (!fullPass_) changed_.push_back(element);
    if (state == KernDeriverCurrent) SetDeriverState(KernDeriverValueOutOfDate);
}

void TKernListStage::DropWatches() { watches_->byElement.clear(); }

// Forgets the source list and what was made for it. The pointers in sourceWatches_ go before the
// watches they refer to; the own list stays, to be synchronised by the next FullPass.
void TKernListStage::Unsource() {
    listWatch_.CancelAllSubscriptions();
    sourceList_ = nullptr;
    source_.clear();
    sourceWatches_.clear();
    changed_.clear();
    DropWatches();
    fullPass_ = true;
}

void TKernListStage::DoDerive(bool resubscribe) {
    if (resubscribe) {
        Subscriber().CancelAllSubscriptions();
        Unsource();
        if (TKernElement* root = GetRoot())
            root->AddSubscription(&Subscriber(), KernEventSet({EventDestroying, EventValueChanged}), RequestReevaluate);
    }
    TKernElement* value = RootValue();
    if (!HasComponent() || !value) {
        Unsource();
        SetReferenceValue(nullptr);
        return;
    }
    auto* list = dynamic_cast<TKernList*>(value);
    if (!list) throw EKern(Format("%s: Root.Value (%s) is not a TKernList", {StageName(), value->ClassName()}));
    // While the source list stays the same object, its watches and the results of the last pass
    // remain usable; another list starts from nothing.
    if (list != sourceList_) {
        Unsource();
        sourceList_ = list;
        list->DefaultSubscribe(&listWatch_, RequestReevaluate);
    }
    // A list of the source's kind, kept for the stage's life (a source of
    // another type or kind gets a new one).
    const bool members = dynamic_cast<TKernMemberList*>(list) != nullptr;
    if (!ownList_ || ownList_->GetKernType() != list->GetKernType() ||
        members != (dynamic_cast<TKernMemberList*>(ownList_.get()) != nullptr)) {
        // The value still refers to the own list, so it is cleared before reset frees that list.
        SetReferenceValue(nullptr);
        ownList_.reset(list->CreateEmptyLike(nullptr));
        fullPass_ = true;
    }
    // ChangedPass answers false when it cannot bring the own list up to date from the changes
    // alone; the full pass then does the work in the same derivation.
    if (!fullPass_ && ChangedPass()) {
        ++changedPasses_;
    } else {
        FullPass(list);
        ++fullPasses_;
    }
    SetReferenceValue(ownList_.get());
}

// Reduces the noted elements to those still in the source, each once, renews their subscriptions
// where asked and lets Update place them. WatchOf compares the address and does not read the
// element. If none remain the own list needs no change, and Update is not called.
bool TKernListStage::ChangedPass() {
    std::vector<TKernElement*> changed;
    std::unordered_set<TKernElement*> seen;
    for (TKernElement* element : changed_)
        if (WatchOf(element) && seen.insert(element).second) changed.push_back(element);
    changed_.clear();
    for (TKernElement* element : changed) {
        TKernListStageWatch* watch = WatchOf(element);
        if (watch->NeedsSubscribe) {
            watch->NeedsSubscribe = false;
            SubscribeElement(element, watch);
        }
    }
    return changed.empty() || Update(changed);
}

void TKernListStage::FullPass(TKernList* list) {
    changed_.clear();
    ElementsOf(list, source_);
    // Every element of the source is watched, once; the watches of those
    // that left go.
    ++generation_;
    auto& byElement = watches_->byElement;
    byElement.reserve(source_.size());
    sourceWatches_.clear();
    sourceWatches_.reserve(source_.size());
    for (TKernElement* element : source_) {
        // A known element keeps its watch and subscriptions; a new one gets an empty entry here,
        // filled on the next line.
        auto& watch = byElement[element];
        if (!watch || watch->Freed) watch = std::make_unique<TKernListStageWatch>(this, element);
        watch->Seen = generation_;
        sourceWatches_.push_back(watch.get());
    }
    // Watches not stamped in this pass belong to elements that left. In pass 7 without B, B's
    // watch still says 6 and is erased.
    for (auto it = byElement.begin(); it != byElement.end();)
        it = it->second->Seen == generation_ ? std::next(it) : byElement.erase(it);
    std::vector<TKernElement*> result;
    // Build only fills a temporary result; SyncList then applies the differences, so the own list
    // stays the same object for those who hold it and items already in place are not touched.
    Build(source_, result);
    SyncList(result, ownList_.get());
    for (size_t i = 0; i < source_.size(); ++i) {
        TKernListStageWatch* watch = sourceWatches_[i];
        if (!watch->NeedsSubscribe) continue;
        watch->NeedsSubscribe = false;
        SubscribeElement(source_[i], watch);
    }
    // Cleared last: if the filter or comparer raises above, a full pass that was due stays due.
    fullPass_ = false;
}

TKernListStageWatch* TKernListStage::WatchOf(TKernElement* element) const {
    const auto watch = watches_->byElement.find(element);
    if (watch == watches_->byElement.end() || watch->second->Seen != generation_ || watch->second->Freed) return nullptr;
    return watch->second.get();
}

void TKernFilteredList::SetFilter(TKernFilter* filter) {
    if (filter == filter_) return;
    filter_ = filter;
    NeedFullPass();
    // The watches hold subscriptions made through the former filter. A derivation with resubscribe
    // drops them in Unsource, so the new filter makes its own.
    SetDeriverState(KernDeriverSubscriptionsOutOfDate);
}

void TKernFilteredList::Build(const std::vector<TKernElement*>& source, std::vector<TKernElement*>& result) {
    const std::vector<TKernListStageWatch*>& watches = SourceWatches();
    for (size_t i = 0; i < source.size(); ++i) {
        watches[i]->Kept = filter_->Filter(static_cast<TKernDirectElement*>(source[i]));
        if (watches[i]->Kept) result.push_back(source[i]);
    }
}

// Asks the filter about the changed elements only. With 1000 elements and one change that is one
// call; if the answer is as before, the own list is not touched.
bool TKernFilteredList::Update(const std::vector<TKernElement*>& changed) {
    bool moved = false;
    for (TKernElement* element : changed) {
        TKernListStageWatch* watch = WatchOf(element);
        const bool keep = filter_->Filter(static_cast<TKernDirectElement*>(element));
        if (keep == watch->Kept) continue;
        moved = true;
        watch->Kept = keep;
    }
    if (!moved) return true;
    std::vector<TKernElement*> result;
    const std::vector<TKernElement*>& source = SourceElements();
    // Collected in source order instead of appended, so an element that now passes appears at its
    // source position.
    for (size_t i = 0; i < source.size(); ++i)
        if (SourceWatches()[i]->Kept) result.push_back(source[i]);
    SyncList(result, OwnList());
    return true;
}

void TKernFilteredList::SubscribeElement(TKernElement* element, TKernSubscriber* subscriber) {
    filter_->Subscribe(element, subscriber);
}

void TKernSortedListElement::SetComparer(TKernComparer* comparer) {
    if (comparer == comparer_) return;
    comparer_ = comparer;
    // A pin from earlier use of the comparer could name an element of another list, and Build
    // moves the pinned element to the end.
    if (comparer) comparer->SetPinnedElement(nullptr);
    NeedFullPass();
    SetDeriverState(KernDeriverSubscriptionsOutOfDate);
}

void TKernSortedListElement::SetRoot(TKernElement* root) {
    // ChainStages calls this with an unchanged root as well; returning here keeps the pin then.
    if (root == GetRoot()) return;
    if (comparer_) comparer_->SetPinnedElement(nullptr);
    TKernListStage::SetRoot(root);
}

// Below zero only: equal elements are not Less, as the ordering algorithms require, and
// stable_sort leaves them in source order.
bool TKernSortedListElement::Less(TKernElement* a, TKernElement* b) {
    // The items of lists are direct elements (objects, members).
    return comparer_->Compare(static_cast<TKernDirectElement*>(a), static_cast<TKernDirectElement*>(b)) < 0;
}

void TKernSortedListElement::Build(const std::vector<TKernElement*>& source, std::vector<TKernElement*>& result) {
    result = source;
    if (!comparer_->NoSorting()) {
        const ComparerInUse inUse(comparer_);
        // A merge sort: it stays within the list whatever OnCompare answers.
        std::stable_sort(result.begin(), result.end(), [this](TKernElement* a, TKernElement* b) { return Less(a, b); });
    } else if (TKernElement* pinned = comparer_->GetPinnedElement()) {
        const auto at = std::find(result.begin(), result.end(), pinned);
        // Moves the pinned element to the end and keeps the order of the others: P B C becomes B C
        // P.
        if (at != result.end()) std::rotate(at, at + 1, result.end());
    }
    // sorted_ repeats the order given to the own list; Update depends on both having the same
    // positions.
    sorted_ = result;
    KeepPlaces();
}

bool TKernSortedListElement::Update(const std::vector<TKernElement*>& changed) {
    if (comparer_->NoSorting()) return false;
    const ComparerInUse inUse(comparer_);
    auto less = [this](TKernElement* a, TKernElement* b) { return Less(a, b); };
    if (changed.size() == 1) {
        TKernElement* element = changed.front();
        const auto at = sorted_.begin() + Position(element);
        // Position answers the size when the element is not found, so at is the end and a full
        // pass follows.
        if (at == sorted_.end()) return false;
        // Its place among the others, which are still in order.
        auto place = std::upper_bound(sorted_.begin(), at, element, less);
        // The changed element itself is left out of both searches, as it may be out of order. For
        // 1 3 5 7 with 3 changed to 6: at is 1, the left search ends at 1, the right one at 3,
        // less 1 for the gap it leaves gives 2, and the rotation makes 1 5 6 7.
        if (place == at) place = std::upper_bound(at + 1, sorted_.end(), element, less) - 1;
        const int from = static_cast<int>(at - sorted_.begin());
        const int to = static_cast<int>(place - sorted_.begin());
        if (to < from)
            std::rotate(place, at, at + 1);
        else
            std::rotate(at, at + 1, place + 1);
        if (from != to) {
            OwnList()->Move(from, to);
            // Only the moved element is noted at its new place. The ones it passed are off by one,
            // which drift_ counts and Position allows for; past kMaxDrift the places are written
            // anew.
            places_[element] = to;
            // Every other element moved by one place at the most.
            if (++drift_ > kMaxDrift) KeepPlaces();
        }
        return true;
    }
    const std::unordered_set<TKernElement*> moving(changed.begin(), changed.end());
    // All changed elements leave before the first is put back, because upper_bound needs the
    // remaining ones to be in order.
    std::erase_if(sorted_, [&](TKernElement* element) { return moving.count(element) > 0; });
    for (TKernElement* element : changed)
        sorted_.insert(std::upper_bound(sorted_.begin(), sorted_.end(), element, less), element);
    SyncList(sorted_, OwnList());
    KeepPlaces();
    return true;
}

void TKernSortedListElement::KeepPlaces() {
    places_.clear();
    places_.reserve(sorted_.size());
    for (size_t i = 0; i < sorted_.size(); ++i) places_[sorted_[i]] = static_cast<int32_t>(i);
    drift_ = 0;
}

// Searches outward from the noted place: for place 5 and drift_ 2 the order is 5, 4, 6, 3, 7. An
// element without a noted place, or not met there, is searched from the start; the size of sorted_
// means not found.
size_t TKernSortedListElement::Position(TKernElement* element) const {
    const auto place = places_.find(element);
    if (place != places_.end()) {
        // Within drift_ places of where it was kept.
        const int64_t kept = place->second, count = static_cast<int64_t>(sorted_.size());
        for (int64_t d = 0; d <= drift_; ++d) {
            if (kept - d >= 0 && kept - d < count && sorted_[static_cast<size_t>(kept - d)] == element)
                return static_cast<size_t>(kept - d);
            if (kept + d < count && sorted_[static_cast<size_t>(kept + d)] == element) return static_cast<size_t>(kept + d);
        }
    }
    return static_cast<size_t>(std::find(sorted_.begin(), sorted_.end(), element) - sorted_.begin());
}

void TKernSortedListElement::SubscribeElement(TKernElement* element, TKernSubscriber* subscriber) {
    comparer_->Subscribe(element, subscriber);
}

// --------------------------------------------------------------- list handle

TKernListHandle::TKernListHandle() : TKernListHandle(std::make_unique<TKernExpressionAsListElement>()) {}

TKernListHandle::TKernListHandle(std::unique_ptr<TKernExpressionAsListElement> expressionStage)
    : TKernRootedHandle(std::make_unique<TKernCursorElement>()),
      expressionStage_(std::move(expressionStage)),
      listElement_(std::make_unique<TKernExpressionAsListElement>()) {
    // With "self" this element hands out the whole list, whereas the cursor, as the handle's
    // value, hands out one element.
    listElement_->SetExpression("self");
    ChainStages();
    GetCursor()->SetAutoFirst(true);
}

TKernListHandle::~TKernListHandle() {
    NotifyDestroying();
    sortStage_.reset();
    filterStage_.reset();
    expressionStage_.reset();
    listElement_.reset();
}

TKernCursorElement* TKernListHandle::GetCursor() const { return static_cast<TKernCursorElement*>(GetValueElement()); }

// Roots each stage that exists on the one before. With both, expression, filter and sort follow
// each other; with a comparer alone, the sort stage sits directly on the expression. The list
// element and the cursor share the last stage.
void TKernListHandle::ChainStages() {
    TKernRootedElement* current = expressionStage_.get();
    if (filterStage_) {
        filterStage_->SetRoot(current);
        current = filterStage_.get();
    }
    if (sortStage_) {
        sortStage_->SetRoot(current);
        current = sortStage_.get();
    }
    listElement_->SetRoot(current);
    GetCursor()->SetRoot(current);
}

const std::string& TKernListHandle::GetExpression() const { return expressionStage_->GetExpression(); }

void TKernListHandle::SetExpression(const std::string& expression) { expressionStage_->SetExpression(expression); }

bool TKernListHandle::GetAutoFirst() const { return GetCursor()->GetAutoFirst(); }

void TKernListHandle::SetAutoFirst(bool value) { GetCursor()->SetAutoFirst(value); }

TKernFilter* TKernListHandle::GetKernFilter() const { return filterStage_ ? filterStage_->GetFilter() : nullptr; }

TKernComparer* TKernListHandle::GetKernComparer() const { return sortStage_ ? sortStage_->GetComparer() : nullptr; }

void TKernListHandle::SetKernFilter(TKernFilter* filter) {
    if (IsDestroying() || filter == GetKernFilter()) return;
    const auto gone = PlaceStage(filterStage_, filter, GetTrackKern(), &TKernFilteredList::SetFilter);
    Watch(filterWatch_, filter);
    // Rechained before a stage goes, so nothing stays rooted on it.
    ChainStages();
}

void TKernListHandle::SetKernComparer(TKernComparer* comparer) {
    if (IsDestroying() || comparer == GetKernComparer()) return;
    const auto gone = PlaceStage(sortStage_, comparer, GetTrackKern(), &TKernSortedListElement::SetComparer);
    Watch(comparerWatch_, comparer);
    ChainStages();
}

TKernList* TKernListHandle::GetList() {
    GetCursor()->BringUpToDate();
    return dynamic_cast<TKernList*>(listElement_->GetValue());
}

int TKernListHandle::GetCount() { return GetCursor()->Count(); }
int TKernListHandle::GetCurrentIndex() { return GetCursor()->GetCurrentIndex(); }
void TKernListHandle::SetCurrentIndex(int index) { GetCursor()->SetCurrentIndex(index); }
bool TKernListHandle::HasNext() { return GetCursor()->HasNext(); }
bool TKernListHandle::HasPrior() { return GetCursor()->HasPrior(); }
void TKernListHandle::First() { GetCursor()->First(); }
void TKernListHandle::Prior() { GetCursor()->Prior(); }
void TKernListHandle::Next() { GetCursor()->Next(); }
void TKernListHandle::Last() { GetCursor()->Last(); }
void TKernListHandle::RemoveCurrentElement() { GetCursor()->RemoveCurrentElement(); }
TKernElement* TKernListHandle::GetCurrentElement() { return GetCursor()->GetCurrentElement(); }

TKernObject* TKernListHandle::GetCurrentKernObject() {
    TKernElement* element = GetCurrentElement();
    if (!element) return nullptr;
    auto* object = dynamic_cast<TKernObject*>(element);
    if (!object) throw EKern("TKernListHandle.CurrentKernObject: Current element is not a TKernObject");
    return object;
}

// The head of the chain, where a root and an expression from outside take effect; the cursor at
// the other end is the handle's value.
TKernRootedElement* TKernListHandle::GetRootedElement() { return expressionStage_.get(); }

void TKernListHandle::SetTrackKern(bool track) {
    expressionStage_->SetTrackKern(track);
    if (filterStage_) filterStage_->SetTrackKern(track);
    if (sortStage_) sortStage_->SetTrackKern(track);
    GetCursor()->SetTrackKern(track);
}

// Only for a handle that does not track; it derives from front to back, because each stage reads
// the value of the one before.
void TKernListHandle::RefreshValue() {
    if (GetTrackKern()) return;
    expressionStage_->RunDerivation(false);
    if (filterStage_) filterStage_->RunDerivation(false);
    if (sortStage_) sortStage_->RunDerivation(false);
    GetCursor()->RunDerivation(false);
}

// Works from types alone: the expression is typed against the declared type of the handle before
// it, and the element type of the resulting list is the answer. An expression that gives no list
// answers null.
TKernMetaElement* TKernListHandle::GetDeclaredValueType() {
    TKernElementHandle* handle = GetKernHandle();
    TKernMetaElement* context = handle ? handle->GetDeclaredValueType() : nullptr;
    if (!context) return nullptr;
    TKernMetaElement* type = context->GetEvaluator()->ExpressionType(GetExpression(), context, false);
    auto* list = dynamic_cast<TKernListTypeInfo*>(type);
    return list ? list->GetElementType() : nullptr;
}

void TKernListHandle::ComponentRemoved(TObject* component) {
    if (!component) return;
    if (component == static_cast<TObject*>(GetKernFilter())) SetKernFilter(nullptr);
    if (component == static_cast<TObject*>(GetKernComparer())) SetKernComparer(nullptr);
    TKernRootedHandle::ComponentRemoved(component);
}

// ------------------------------------------------------- system list handles

void TKernSystemListHandle::SetKernHandle(TKernElementHandle* handle) {
    if (handle == systemHandle_) return;
    // The check precedes the assignment, so a wrong handle leaves the former one in place; null is
    // accepted and clears it.
    auto* system = dynamic_cast<TKernSystemHandle*>(handle);
    if (handle && !system) throw EKern(Format("%s.KernHandle: Must be a TKernSystemHandle", {ComponentName()}));
    systemHandle_ = system;
    Watch(systemWatch_, system);
}

// These handles supply their root list themselves through InternalSetRoot.
void TKernSystemListHandle::SetRoot(TKernElement*) {
    throw EKern(Format("%s.SetRoot: Not allowed", {ComponentName()}));
}

void TKernSystemListHandle::ComponentRemoved(TObject* component) {
    if (systemHandle_ && component == static_cast<TObject*>(systemHandle_)) {
        systemWatch_.CancelAllSubscriptions();
        systemHandle_ = nullptr;
    }
    TKernListHandle::ComponentRemoved(component);
}

TKernSystem* TKernSystemListHandle::ActiveSystem() const {
    return systemHandle_ && systemHandle_->GetActive() ? systemHandle_->GetSystem() : nullptr;
}

// ---------------------------------------------------------- value-set handle

TKernValueSetHandle::TKernValueSetHandle() = default;

TKernValueSetHandle::~TKernValueSetHandle() {
    NotifyDestroying();
    // The base class still holds the chain when valueList_ is destroyed, so the root is taken off
    // first.
    InternalSetRoot(nullptr);
}

void TKernValueSetHandle::Loaded() {
    TKernSystemListHandle::Loaded();
    BuildValueList();
}

// Runs once per list: it returns when a list exists, and without an active system it leaves the
// work to a later call.
void TKernValueSetHandle::BuildValueList() {
    if (valueList_) return;
    TKernSystem* system = ActiveSystem();
    if (!system) return;
    TKernSystemTypeInfo* types = system->GetSystemTypeInfo();
    TKernAttributeTypeInfo* type = types->GetAttributeTypeInfoByName(valueSetName_);
    if (!type) throw EKern(Format("%s: No such ValueSet (%s)", {ComponentName(), valueSetName_}));
    // Must come before the probe below, which casts the new attribute to TBAValueSet without a
    // check.
    if (!type->GetAttributeClass()->InheritsFrom(TBAValueSet::StaticClass()))
        throw EKern(Format("%s: %s is not a ValueSet-subclass", {ComponentName(), valueSetName_}));
    auto list = std::make_unique<TKernMemberList>(nullptr);
    if (TKernListTypeInfo* listType = types->GetListTypeInfoByElement(type)) list->SetKernType(listType);
    std::vector<std::string> texts;
    {
        std::unique_ptr<TKernDirectElement> probe(type->NewDirectElementWithType(nullptr));
        if (TBAValueSetValueList* values = static_cast<TBAValueSet*>(probe.get())->GetValues())
            texts = values->ToStrings(1);
    }
    if (Sorted)
        std::stable_sort(texts.begin(), texts.end(),
                         [](const std::string& a, const std::string& b) { return text::CompareText(a, b) < 0; });
    for (const std::string& value : texts) {
        std::unique_ptr<TKernDirectElement> attribute(type->NewDirectElementWithType(nullptr));
        attribute->SetStringRepresentation(1, value);
        list->InsertElement(list->InternalCount(), attribute.release());
    }
    // Stored only when complete: if a value raised above, valueList_ is still null and a later
    // call starts again.
    valueList_ = std::move(list);
    if (!IsDesigning()) InternalSetRoot(valueList_.get());
}

TKernMetaElement* TKernValueSetHandle::GetDeclaredValueType() {
    TKernSystemHandle* handle = GetKernHandle();
    TKernSystemTypeInfo* types = handle ? handle->GetDeclaredSystemType() : nullptr;
    return types ? types->GetAttributeTypeInfoByName(valueSetName_) : nullptr;
}

void TKernValueSetHandle::ComponentRemoved(TObject* component) {
    if (component && component == static_cast<TObject*>(GetKernHandle())) {
        // The values are of the system's types, which go with it.
        InternalSetRoot(nullptr);
        valueList_.reset();
    }
    TKernSystemListHandle::ComponentRemoved(component);
}

// ---------------------------------------------------------------- SQL handle

bool IsProgramSqlFragment(const std::string& sql) {
    auto digits = [](const std::string& s, size_t from, size_t n) {
        if (from + n > s.size()) return false;
        for (size_t i = from; i < from + n; ++i)
            if (s[i] < '0' || s[i] > '9') return false;
        return true;
    };
    // 'dd.mm.yyyy' or 'yyyymmdd', each optionally followed by ' hh:nn:ss'.
    auto isDate = [&](const std::string& s) {
        size_t rest = 0;
        if (s.size() >= 10 && digits(s, 0, 2) && s[2] == '.' && digits(s, 3, 2) && s[5] == '.' && digits(s, 6, 4))
            rest = 10;
        else if (s.size() >= 8 && digits(s, 0, 8))
            rest = 8;
        else
            return false;
        if (rest == s.size()) return true;
        // The time part takes 9 characters with its leading space, so the whole text has 19 or 17.
        return s.size() == rest + 9 && s[rest] == ' ' && digits(s, rest + 1, 2) && s[rest + 3] == ':' &&
               digits(s, rest + 4, 2) && s[rest + 6] == ':' && digits(s, rest + 7, 2);
    };
    // The text is scanned once from left to right. It is refused at a semicolon, a comment opener,
    // an unclosed quote, a single-quoted text that is not in date form or a double-quoted one with
    // characters other than letters, digits, _ and $; everything else passes.
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == ';') return false;
        // A lone minus or slash passes: a - b is accepted, a -- b is refused.
        if ((c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') || (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*'))
            return false;
        if (c == '\'' || c == '"') {
            const size_t end = sql.find(c, i + 1);
            if (end == std::string::npos) return false;
            const std::string inner = sql.substr(i + 1, end - i - 1);
            if (c == '\'' && !isDate(inner)) return false;
            if (c == '"')
                for (char n : inner)
                    if (!(std::isalnum(static_cast<unsigned char>(n)) || n == '_' || n == '$')) return false;
            i = end;
        }
    }
    return true;
}

TKernSQLListHandle::TKernSQLListHandle() : objectList_(std::make_unique<TKernObjectList>(nullptr)) {
    InternalSetRoot(objectList_.get());
}

TKernSQLListHandle::~TKernSQLListHandle() {
    NotifyDestroying();
    InternalSetRoot(nullptr);
}

void TKernSQLListHandle::Loaded() {
    // The list gets its type before the base class finishes loading. SetListType raises without an
    // active system, so at run time the system must be active before this handle is loaded.
    if (!IsDesigning()) SetListType();
    TKernSystemListHandle::Loaded();
}

void TKernSQLListHandle::SetListType() {
    if (!GetKernHandle())
        throw EKern(Format("%s.SetListType: KernHandle Must be set to a systemhandle in designtime", {ComponentName()}));
    TKernSystem* system = ActiveSystem();
    if (!system) throw EKern(Format("%s.SetListType: System not Active", {ComponentName()}));
    TKernSystemTypeInfo* types = system->GetSystemTypeInfo();
    TKernClassTypeInfo* type = types->GetClassTypeInfoByExpressionName(SQLClassName);
    if (!type) throw EKern(Format("%s.SetListType: unknown KernClassName: %s", {ComponentName(), SQLClassName}));
    TKernListTypeInfo* listType = types->GetListTypeInfoByElement(type);
    if (objectList_->GetKernType() != listType) {
        objectList_->Clear();
        // The qualified call runs the base version, bypassing any override in the list, to clear
        // the old type before the new one is set.
        objectList_->TKernElement::SetKernType(nullptr);
        objectList_->SetKernType(listType);
    }
    classInfo_ = type->GetClassRTInfo();
}

void TKernSQLListHandle::Refresh() {
    // Raises without an active system or a known class, so the ActiveSystem call below has a
    // system to answer and classInfo_ is set.
    SetListType();
    // Tested before Clear, so a refused condition does not empty the list.
    if (!IsProgramSqlFragment(SQLWhere) || !IsProgramSqlFragment(SQLOrderBy))
        throw EKern(Format("%s.Refresh: SQLWhere and SQLOrderBy hold only names, numbers and date literals",
                           {ComponentName()}));
    objectList_->Clear();
    ActiveSystem()->FetchObjectsBySQLCondition(objectList_.get(), classInfo_, SQLWhere, SQLOrderBy);
}

void TKernSQLListHandle::ClearList() { objectList_->Clear(); }

TKernMetaElement* TKernSQLListHandle::GetDeclaredValueType() {
    TKernSystemHandle* handle = GetKernHandle();
    TKernSystemTypeInfo* types = handle ? handle->GetDeclaredSystemType() : nullptr;
    return types ? types->GetClassTypeInfoByExpressionName(SQLClassName) : nullptr;
}

}  // namespace kalmor
