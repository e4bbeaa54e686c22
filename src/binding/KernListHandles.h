#pragma once
// List handles: the result of an expression as a list with a current
// element. The pipeline of a TKernListHandle, each stage a rooted element
// (binding/KernHandles.h) rooted on the one before, all computed lazily when
// read after a change:
//   expression stage (the Expression on the handle's root, as a list)
//   -> filter stage (TKernFilteredList, only while KernFilter is set)
//   -> sort stage (TKernSortedListElement, only while KernComparer is set)
//   -> ListElement (the handle's list, GetList) and the cursor
//      (TKernCursorElement, the handle's value element: the handle's value
//      is the current element).
// The filter and sort stages each keep one list object of their own for
// their life and bring it to the new content with SyncList, element by
// element, so the followers of unchanged items stay in place. When only
// elements of the list changed (their members, as the filter's or
// comparer's OnSubscribe subscribed them), a stage looks again only at those
// elements: the filter asks OnFilter for them alone, the sort stage moves
// each to its place by binary search instead of sorting everything again.
//
// The cursor follows its element: when the list is reordered the current
// element stays current at its new index; when it leaves the list the
// index stays (or moves to the new last element); AutoFirst makes the first
// element current in a list that had none.
//
// Descendants that fill the list by other means:
// - TKernValueSetHandle: the values of a value-set attribute type of the
//   system of a system handle (built at Loaded, or by BuildValueList).
// - TKernSQLListHandle: the objects of a class whose rows match SQLWhere,
//   in the order of SQLOrderBy (Refresh). Both texts are the program's own
//   and may hold only names, numbers and date literals: Refresh refuses any
//   other literal, comments and a second statement, so text that a user
//   typed never reaches the database this way.
//
// Comparers in use are on a process-wide stack (CurrentKernComparer), so a
// comparison may sort another list with another comparer. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "binding/KernHandles.h"
#include "kern/KernComparer.h"

namespace kalmor {

class TKernList;
class TKernMemberList;
class TKernObject;
class TKernObjectList;
class TKernClassRTInfo;
class TKernListStageWatch;

// The comparers of the sort stage are TKernComparer (kern/KernComparer.h).

// Decides which elements the filter stage keeps: OnFilter (all without it).
// OnSubscribe subscribes the stage to what OnFilter reads of an element.
class TKernFilter : public TKernSubscribableComponent {
    KERN_CLASS(TKernFilter, TKernSubscribableComponent)
public:
    using TFilterEvent = std::function<bool(TKernDirectElement* element)>;
    using TSubscribeEvent = std::function<void(TKernElement* element, TKernSubscriber* subscriber)>;
    ~TKernFilter() override;

    TFilterEvent OnFilter;
    TSubscribeEvent OnSubscribe;

    virtual void Subscribe(TKernElement* element, TKernSubscriber* subscriber);
    virtual bool Filter(TKernDirectElement* element);
};

// The comparer of the innermost sort that is running; nullptr outside.
TKernComparer* CurrentKernComparer();
int KernComparerStackDepth();

// Makes target equal to source with few changes (the target list object
// stays): equal elements are kept, an element missing before a kept one is
// inserted, others are removed, missing ones appended.
void SyncList(const std::vector<TKernElement*>& source, TKernList* target);

// The current element of the list that the root holds.
class TKernCursorElement : public TKernRootedElement {
    KERN_CLASS(TKernCursorElement, TKernRootedElement)
public:
    TKernCursorElement();
    ~TKernCursorElement() override;

    bool GetAutoFirst() const { return autoFirst_; }
    void SetAutoFirst(bool value);
    // Brings the cursor up to date first.
    int GetCurrentIndex();
    // -1 to count - 1, else raises "TKernCursorElement: Index out of
    // bounds. Valid range from 0 to %d. Attemted to set %d" (count, index)
    // and leaves the cursor as it was.
    void SetCurrentIndex(int index);
    TKernElement* GetCurrentElement();
    // The number of elements of the root's list (0 without one).
    int Count();
    bool HasPrior();
    bool HasNext();
    // Raise "TKernCursorElement: No previous element" / "... No next element".
    void Prior();
    void Next();
    void First();
    void Last();
    // Raises "TKernCursorElement.EnsureCurrentElement: No current element".
    void EnsureCurrentElement();
    // Removes the current element from the list.
    void RemoveCurrentElement();

    void DoDerive(bool resubscribe) override;

private:
    TKernList* RootList();
    void StoreIndex(int index);
    void UpdateCurrentElement();
    void WatchCurrent();

    bool autoFirst_ = false;
    int32_t currentIndex_ = -1;
    // Learns that the current element is freed (an item of a member list).
    TKernPassthroughSubscriber currentWatch_;
};

// What the filter and sort stages share: the own list, the elements of the
// source at the last full pass, one watch per element (the filter's or
// comparer's Subscribe subscribes it), and the elements whose watches heard
// of a change since. A change of the source list itself, a new root or new
// subscriptions make the next derivation a full pass.
class TKernListStage : public TKernRootedElement {
    KERN_CLASS(TKernListStage, TKernRootedElement)
public:
    TKernListStage();
    ~TKernListStage() override;
    void Receive(TObject* originator, int32_t originalEvent, int32_t requestedEvent) override;
    void DoDerive(bool resubscribe) override;
    // Marks the next derivation a full pass.
    void NeedFullPass() { fullPass_ = true; }
    // What the watch of an element heard.
    void ElementChanged(TKernElement* element, TKernListStageWatch* watch, int32_t originalEvent,
                        int32_t requestedEvent);
    // Full passes and passes over changed elements only (diagnostics).
    int64_t FullPasses() const { return fullPasses_; }
    int64_t ChangedPasses() const { return changedPasses_; }

protected:
    // Whether the component (filter or comparer) is set.
    virtual bool HasComponent() const = 0;
    virtual const char* StageName() const = 0;
    // The new content from the whole source.
    virtual void Build(const std::vector<TKernElement*>& source, std::vector<TKernElement*>& result) = 0;
    // Brings the own list up to date after the given elements (of the
    // source) changed; false when a full pass is needed.
    virtual bool Update(const std::vector<TKernElement*>& changed) = 0;
    virtual void SubscribeElement(TKernElement* element, TKernSubscriber* subscriber) = 0;
    TKernList* OwnList() const { return ownList_.get(); }
    const std::vector<TKernElement*>& SourceElements() const { return source_; }
    // The watches of the source elements, in the same order.
    const std::vector<TKernListStageWatch*>& SourceWatches() const { return sourceWatches_; }
    // The watch of an element of the source; nullptr for another element.
    TKernListStageWatch* WatchOf(TKernElement* element) const;

private:
    struct TWatches;
    bool ChangedPass();
    void FullPass(TKernList* list);
    void DropWatches();
    // Forgets the source list and everything learnt of it.
    void Unsource();

    std::unique_ptr<TKernList> ownList_;
    TKernList* sourceList_ = nullptr;
    TKernPassthroughSubscriber listWatch_;
    std::unique_ptr<TWatches> watches_;
    std::vector<TKernElement*> source_;
    std::vector<TKernListStageWatch*> sourceWatches_;
    uint64_t generation_ = 0;
    std::vector<TKernElement*> changed_;
    bool fullPass_ = true;
    int64_t fullPasses_ = 0;
    int64_t changedPasses_ = 0;
};

// The filter stage: the elements of the source for which Filter holds, in
// source order.
class TKernFilteredList : public TKernListStage {
    KERN_CLASS(TKernFilteredList, TKernListStage)
public:
    TKernFilter* GetFilter() const { return filter_; }
    void SetFilter(TKernFilter* filter);

protected:
    bool HasComponent() const override { return filter_ != nullptr; }
    const char* StageName() const override { return "TKernFilteredList"; }
    void Build(const std::vector<TKernElement*>& source, std::vector<TKernElement*>& result) override;
    bool Update(const std::vector<TKernElement*>& changed) override;
    void SubscribeElement(TKernElement* element, TKernSubscriber* subscriber) override;

private:
    TKernFilter* filter_ = nullptr;
};

// The sort stage: the elements of the source in the comparer's order.
class TKernSortedListElement : public TKernListStage {
    KERN_CLASS(TKernSortedListElement, TKernListStage)
public:
    TKernComparer* GetComparer() const { return comparer_; }
    // Also clears the comparer's PinnedElement.
    void SetComparer(TKernComparer* comparer);
    // Rooted elsewhere: the comparer's PinnedElement is cleared first.
    void SetRoot(TKernElement* root) override;

protected:
    bool HasComponent() const override { return comparer_ != nullptr; }
    const char* StageName() const override { return "TKernSortedList"; }
    void Build(const std::vector<TKernElement*>& source, std::vector<TKernElement*>& result) override;
    bool Update(const std::vector<TKernElement*>& changed) override;
    void SubscribeElement(TKernElement* element, TKernSubscriber* subscriber) override;

private:
    // The comparer's order (a strict weak order only when OnCompare is one;
    // the sort stays in range either way).
    bool Less(TKernElement* a, TKernElement* b);
    // Where the element is in sorted_: found near its kept place.
    size_t Position(TKernElement* element) const;
    void KeepPlaces();

    TKernComparer* comparer_ = nullptr;
    // The own list's content, in order.
    std::vector<TKernElement*> sorted_;
    // The places of the elements in sorted_ as they were kept, and how many
    // single moves happened since (no element is farther from its kept
    // place); kept again after kMaxDrift moves.
    static constexpr int32_t kMaxDrift = 1024;
    std::unordered_map<TKernElement*, int32_t> places_;
    int32_t drift_ = 0;
};

class TKernListHandle : public TKernRootedHandle {
    KERN_CLASS(TKernListHandle, TKernRootedHandle)
public:
    TKernListHandle();
    // Frees the sort, filter and expression stages and ListElement; the
    // cursor goes with the base.
    ~TKernListHandle() override;

    const std::string& GetExpression() const;
    void SetExpression(const std::string& expression);
    bool GetAutoFirst() const;
    void SetAutoFirst(bool value);
    TKernFilter* GetKernFilter() const;
    void SetKernFilter(TKernFilter* filter);
    TKernComparer* GetKernComparer() const;
    void SetKernComparer(TKernComparer* comparer);

    // The handle's list (brings the cursor up to date first); nullptr when
    // the result is no list.
    TKernList* GetList();
    TKernExpressionAsListElement* GetListElement() const { return listElement_.get(); }
    TKernCursorElement* GetCursor() const;
    TKernExpressionAsListElement* GetExpressionStage() const { return expressionStage_.get(); }
    TKernFilteredList* GetFilterStage() const { return filterStage_.get(); }
    TKernSortedListElement* GetSortStage() const { return sortStage_.get(); }

    int GetCount();
    int GetCurrentIndex();
    void SetCurrentIndex(int index);
    bool HasNext();
    bool HasPrior();
    void First();
    void Prior();
    void Next();
    void Last();
    void RemoveCurrentElement();
    TKernElement* GetCurrentElement();
    // The current element when it is an object; nullptr without one; raises
    // "TKernListHandle.CurrentKernObject: Current element is not a
    // TKernObject" otherwise.
    TKernObject* GetCurrentKernObject();

    TKernRootedElement* GetRootedElement() override;
    void SetTrackKern(bool track) override;
    void RefreshValue() override;
    // The element type of Expression's static type on the KernHandle's
    // declared value type; nil without handle or when no list.
    TKernMetaElement* GetDeclaredValueType() override;
    void ComponentRemoved(TObject* component) override;

protected:
    // Kinds with their own expression stage (the maker's list handles).
    explicit TKernListHandle(std::unique_ptr<TKernExpressionAsListElement> expressionStage);

private:
    void ChainStages();

    std::unique_ptr<TKernExpressionAsListElement> expressionStage_;
    std::unique_ptr<TKernFilteredList> filterStage_;
    std::unique_ptr<TKernSortedListElement> sortStage_;
    std::unique_ptr<TKernExpressionAsListElement> listElement_;
    TKernPassthroughSubscriber filterWatch_;
    TKernPassthroughSubscriber comparerWatch_;
};

// A list handle whose KernHandle is a system handle (any other handle
// raises "%s.KernHandle: Must be a TKernSystemHandle"); it lists what it
// builds itself, so its Root cannot be set ("%s.SetRoot: Not allowed").
class TKernSystemListHandle : public TKernListHandle {
    KERN_CLASS(TKernSystemListHandle, TKernListHandle)
public:
    TKernSystemHandle* GetKernHandle() const { return systemHandle_; }
    void SetKernHandle(TKernElementHandle* handle) override;
    void SetRoot(TKernElement* root) override;
    void ComponentRemoved(TObject* component) override;

protected:
    using TKernListHandle::TKernListHandle;
    // The system of the handle, nullptr without handle or when inactive.
    TKernSystem* ActiveSystem() const;

private:
    TKernSystemHandle* systemHandle_ = nullptr;
    TKernPassthroughSubscriber systemWatch_;
};

// The values of the value-set attribute type ValueSetName of the system
// handle's system, in code order or, Sorted, in text order. Errors: "%s: No
// such ValueSet (%s)", "%s: %s is not a ValueSet-subclass" (component name,
// type name).
class TKernValueSetHandle : public TKernSystemListHandle {
    KERN_CLASS(TKernValueSetHandle, TKernSystemListHandle)
public:
    TKernValueSetHandle();
    ~TKernValueSetHandle() override;

    const std::string& GetValueSetName() const { return valueSetName_; }
    void SetValueSetName(const std::string& name) { valueSetName_ = name; }
    bool Sorted = false;

    // Once, with an active system: the value list, which becomes the root
    // at run time.
    void BuildValueList();
    TKernMemberList* GetValueList() const { return valueList_.get(); }

    void Loaded() override;
    TKernMetaElement* GetDeclaredValueType() override;
    void ComponentRemoved(TObject* component) override;

private:
    std::string valueSetName_;
    std::unique_ptr<TKernMemberList> valueList_;
};

// The objects of SQLClassName whose rows match SQLWhere, ordered by
// SQLOrderBy, as Refresh fetches them. Errors: "%s.SetListType: KernHandle
// Must be set to a systemhandle in designtime", "%s.SetListType: System not
// Active", "%s.SetListType: unknown KernClassName: %s".
class TKernSQLListHandle : public TKernSystemListHandle {
    KERN_CLASS(TKernSQLListHandle, TKernSystemListHandle)
public:
    TKernSQLListHandle();
    ~TKernSQLListHandle() override;

    std::string SQLWhere;
    std::string SQLOrderBy;
    std::string SQLClassName;

    void SetListType();
    // SetListType, then the list holds the objects that match. Raises
    // "%s.Refresh: SQLWhere and SQLOrderBy hold only names, numbers and date
    // literals" for any other literal, a comment or a semicolon.
    void Refresh();
    void ClearList();
    TKernObjectList* ObjectList() const { return objectList_.get(); }

    void Loaded() override;
    TKernMetaElement* GetDeclaredValueType() override;

private:
    TKernClassRTInfo* classInfo_ = nullptr;
    std::unique_ptr<TKernObjectList> objectList_;
};

// Whether an SQL fragment holds only names, numbers, operators and date
// literals ('dd.mm.yyyy', 'yyyymmdd', each optionally with ' hh:nn:ss'),
// without comments or a semicolon.
bool IsProgramSqlFragment(const std::string& sql);

}  // namespace kalmor
