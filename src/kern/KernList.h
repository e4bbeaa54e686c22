#pragma once
// Lists: members that hold an ordered sequence of elements. Member lists own
// members (values); object lists hold object ids and own nothing; a class
// list holds every object of one model class in one system.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kern/KernMember.h"
#include "kern/KernPointerArray.h"

namespace kalmor {

class TKernClassRTInfo;
class TKernObjectPersistenceMapper;

class TKernList : public TKernLink {
    KERN_CLASS(TKernList, TKernLink)
public:
    // Duplicate modes: 0 an element already present is not added again,
    // 1 duplicates allowed, 2 adding a duplicate raises.
    enum : uint8_t { dmIgnore = 0, dmAllow = 1, dmRaise = 2 };

    // A free-standing list.
    explicit TKernList(TKernElement* owningElement);
    // The member constructor used by objects.
    TKernList(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);
    ~TKernList() override;

    int GetCount() override;
    int Count() { return GetCount(); }
    // The number of elements without bringing the list up to date.
    int InternalCount() const { return static_cast<int>(elements_.size()); }
    uint8_t GetDuplicateMode() const { return duplicateMode_; }
    void SetDuplicateMode(uint8_t mode);

    virtual int AddElement(TKernElement* element) = 0;
    virtual void InsertElement(int index, TKernElement* element) = 0;
    virtual TKernElement* GetElement(int index) = 0;
    virtual void SetElement(int index, TKernElement* element) = 0;
    virtual bool CanCreateNew();
    virtual TKernElement* CreateNew();
    virtual void EnsureRange(int fromIndex, int toIndex);
    virtual void AddList(TKernList* other);
    virtual int IndexOf(TKernElement* element);
    virtual void Remove(TKernElement* element);
    virtual void RemoveByIndex(int index);
    virtual void Move(int fromIndex, int toIndex);
    virtual int AddNew();
    virtual void InsertNew(int index);

    bool Includes(TKernElement* element) { return IndexOf(element) >= 0; }
    int Add(TKernElement* element);
    void Insert(int index, TKernElement* element);
    void InternalRemoveByIndex(int index);
    void Clear() override;
    void EnsureCanCreateNew();

    void DefaultSubscribe(TKernSubscriber* subscriber, int requestedEvent) override;
    std::string GetStringRepresentation(int representation) override;
    void GetAsList(TKernIndirectElement* holder) override;
    TKernBusinessElement* CreateCopy() override;
    // A new empty list of the same kind with the same type and duplicate mode.
    virtual TKernList* CreateEmptyLike(TKernElement* owner);

protected:
    TKernList(TKernElement* owningElement, TKernElementRTInfo* info, bool takeType);
    // Whether the elements at two positions are equal (SetDuplicateMode).
    virtual bool ElementsEqual(int a, int b) = 0;
    // Frees what the list owns of the element at a position (member lists).
    virtual void ReleaseStored(void*) {}
    void CheckIndex(int index, int count) const;
    void ChangeImmutable(const std::string& newText);

    // Every entry that comes into the list or leaves it passes these (Move
    // only reorders).
    void StoreAppend(void* item) {
        ChangedAt(InternalCount());
        elements_.push_back(item);
        EntryStored(item);
    }
    void StoreInsert(int index, void* item) {
        ChangedAt(index);
        elements_.insert(static_cast<size_t>(index), item);
        EntryStored(item);
    }
    void* StoreErase(int index) {
        ChangedAt(index);
        void* item = elements_[static_cast<size_t>(index)];
        elements_.erase(static_cast<size_t>(index));
        EntryDropped(item);
        return item;
    }
    void StoreReplace(int index, void* item) {
        ChangedAt(index);
        void* old = elements_[static_cast<size_t>(index)];
        elements_[static_cast<size_t>(index)] = item;
        EntryDropped(old);
        EntryStored(item);
    }
    virtual void EntryStored(void*) {}
    virtual void EntryDropped(void*) {}

    // The positions from the first one whose entry came, left, was
    // replaced or moved since SetUnchangedBelow; the ordered many end of an
    // association renumbers its back links from there.
    int ChangedFrom() const { return changedFrom_; }
    void ChangedAt(int index) {
        if (index < changedFrom_) changedFrom_ = index;
    }
    void SetUnchangedBelow(int index) { changedFrom_ = index; }

    TKernPointerArray<void*> elements_;
    uint8_t duplicateMode_ = dmIgnore;

private:
    int32_t changedFrom_ = 0;
};

// A list of members (values) that the list owns.
class TKernMemberList : public TKernList {
    KERN_CLASS(TKernMemberList, TKernList)
public:
    explicit TKernMemberList(TKernElement* owningElement);
    TKernMemberList(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);
    ~TKernMemberList() override;

    TKernBusinessElement* Create(TKernElement* owningElement) const override;
    // Appends a copy of the member.
    int AddElement(TKernElement* element) override;
    // Inserts the member itself; the list owns it from then on.
    void InsertElement(int index, TKernElement* element) override;
    TKernElement* GetElement(int index) override;
    TKernMember* GetMember(int index);
    void SetElement(int index, TKernElement* element) override;
    int IndexOf(TKernElement* element) override;
    // Appends the member itself (the system's class lists).
    void AddMemberWithoutCopy(TKernMember* member);
    void Assign(TKernElement* source) override;

protected:
    bool ElementsEqual(int a, int b) override;
    void ReleaseStored(void* p) override;

private:
    TKernMember* At(int index) const { return static_cast<TKernMember*>(elements_[static_cast<size_t>(index)]); }
};

// A list of objects, held by their ids.
class TKernObjectList : public TKernList {
    KERN_CLASS(TKernObjectList, TKernList)
public:
    explicit TKernObjectList(TKernElement* owningElement);
    TKernObjectList(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);

    // A new list typed by the list type of the business class whose object
    // class is the given one, owned by the given system or object, or by the
    // default system.
    TKernBusinessElement* Create(TKernElement* owningElement) const override;
    static TKernObjectList* CreateTypedList(TKernElement* systemOrObject, TClass objectClass);
    // The same for a list of another class, constructed by make (owner).
    static TKernObjectList* CreateTypedListWith(TKernElement* systemOrObject, TClass objectClass,
                                                const std::string& listClassName,
                                                const std::function<TKernObjectList*(TKernElement*)>& make);

    virtual TKernObjectId* GetIdByIndex(int index);
    virtual void SetIdByIndex(int index, TKernObjectId* id);
    virtual int AddKernObject(TKernObject* object);
    virtual int AddId(TKernObjectId* id);
    virtual void InsertKernObject(int index, TKernObject* object);
    virtual void InsertId(int index, TKernObjectId* id);
    virtual int IndexOfId(TKernObjectId* id);

    TKernObjectId* GetObjectId(int index);
    TKernObject* GetKernObject(int index);
    void SetKernObject(int index, TKernObject* object);
    int InternalAddId(TKernObjectId* id);
    void InternalSetIdByIndex(int index, TKernObjectId* id);
    int InternalIndexOfId(TKernObjectId* id) const;
    // The stored id at a position, without bringing the list up to date.
    TKernObjectId* InternalId(int index) const {
        return static_cast<TKernObjectId*>(elements_[static_cast<size_t>(index)]);
    }

    int AddElement(TKernElement* element) override;
    void InsertElement(int index, TKernElement* element) override;
    TKernElement* GetElement(int index) override;
    void SetElement(int index, TKernElement* element) override;
    int IndexOf(TKernElement* element) override;
    void AddList(TKernList* other) override;
    void Assign(TKernElement* source) override;
    // Loads the objects at the positions that are not in memory with one
    // fetch.
    void EnsureRange(int fromIndex, int toIndex) override;

    bool CheckAdd(TKernObjectId* id);
    bool CheckReplace(int index, TKernObjectId* id);

    // How often the id is in the list (through the id index once the list
    // has grown past a few entries).
    int InternalCountOfId(TKernObjectId* id) const;

protected:
    TKernObjectList(TKernElement* owningElement, TKernElementRTInfo* info, bool takeType);
    bool ElementsEqual(int a, int b) override;
    void EntryStored(void* item) override;
    void EntryDropped(void* item) override;

private:
    class TIdIndex;
    struct TIdIndexDeleter {
        void operator()(TIdIndex* index) const;
    };
    // The ids of the list with their number of occurrences, kept beside the
    // list once it holds more than a few entries; positions are still found
    // in the list itself.
    std::unique_ptr<TIdIndex, TIdIndexDeleter> index_;

protected:
    // A class list at a depth below TKernObjectId::kClassListDepths keeps
    // no index: its ids count their entries in the class lists of its depth
    // (TKernObjectId::ClassListMark), so that an id of none of them is
    // answered at once. -1 for every other list.
    int8_t markDepth_ = -1;
};

// The list of all objects of one model class in one system.
class TKernClass : public TKernObjectList {
    KERN_CLASS(TKernClass, TKernObjectList)
public:
    TKernClass(TKernSystem* system, TKernClassRTInfo* classInfo);

    // Class lists are created by their system only.
    [[noreturn]] TKernBusinessElement* Create(TKernElement* owningElement) const override;
    TKernClassRTInfo* GetKernClassRTInfo() const { return classInfo_; }
    TKernObjectPersistenceMapper* GetObjectMapper() const { return objectMapper_; }

    bool CanModify(TObject* modifier) override;
    std::string GetStringRepresentation(int representation) override;
    bool IsEqualAs(TKernCompareType kind, TKernElement* other) override;
    // Deletes the object at the position (it leaves the list through the
    // class event).
    void RemoveByIndex(int index) override;
    bool CanCreateNew() override;
    TKernElement* CreateNew() override;
    int AddNew() override;
    void InsertNew(int index) override;

    // An object of this class or a subclass was created or removed: the
    // superclass lists first (root first), then this list when it is loaded.
    // The id is the object's (an object being unloaded has already forgotten
    // it, but leaves the lists with it).
    void ReceiveClassEvent(TKernObject* object, TKernObjectId* id, int event);

protected:
    void DoMakeDbCurrent(bool invalidated) override;

private:
    TKernClassRTInfo* classInfo_;
    TKernObjectPersistenceMapper* objectMapper_ = nullptr;
};

}  // namespace kalmor
