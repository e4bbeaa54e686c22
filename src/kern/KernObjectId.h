#pragma once
// Object ids: every object has one, and the id outlives the object, so lists
// and links hold ids and load their objects on demand. Each object system
// keeps its ids in a hash table of chains that grows with it
// (TKernDirectElementIdList);
// transient objects get ids numbered by a process-wide counter.
#include <cstdint>
#include <string>
#include <vector>

#include "kerncore/KernClass.h"
#include "kern/KernIndexableList.h"

namespace kalmor {

class TKernObject;
class TKernSystem;
class TKernDirectElementIdList;
class TKernObjectId;

class TKernDirectElementId : public TObject {
    KERN_CLASS(TKernDirectElementId, TObject)
public:
    virtual int32_t HashCode() const = 0;
    virtual std::string AsString() const = 0;
    // The id's number, -1 when it has none.
    virtual int32_t AsInteger() const = 0;
};

// What an id needs of the objects bound to it. The object module installs
// it when it starts (objects are defined above ids).
struct TKernObjectIdBinding {
    // The object forgets its id.
    void (*ForgetId)(TKernObject* object) = nullptr;
    // Frees the object (after it forgot its id).
    void (*Free)(TKernObject* object) = nullptr;
    // The object's Discard.
    void (*Discard)(TKernObject* object) = nullptr;
    // The object's id.
    TKernObjectId* (*IdOf)(const TKernObject* object) = nullptr;
};
void SetKernObjectIdBinding(const TKernObjectIdBinding& binding);

// The id module's start: registers TKernTransientObjectId as the id class
// "<transient>" (the registries call it before the other modules' starts).
void StartKernObjectIdModule();

class TKernObjectId : public TKernDirectElementId {
    KERN_CLASS(TKernObjectId, TKernDirectElementId)
public:
    // Stores the system. The concrete class's constructor enters the id into
    // the system's id table (EnterIdTable) as soon as its hash is set.
    explicit TKernObjectId(TKernSystem* system) : system_(system) {}
    // Silent; ids are freed by their table. See Free.
    ~TKernObjectId() override;
    // The checked free: raises EKernInternal "TKernObjectId.Destroy:
    // KernObject assigned" while an object is bound.
    static void Free(TKernObjectId* id);

    // The virtual constructor of an id class: the id of a new object, made
    // through the factory registered for idClass; raises EKernInternal
    // "%s.CreateNew is abstract." when the class has none.
    static TKernObjectId* CreateNew(TClass idClass, TKernSystem* system, TKernDirectElementIdList& idTable);

    // Loads the object of this id.
    virtual TKernObject* FetchKernObject() = 0;

    TKernObjectId* GetNext() const { return next_; }
    TKernSystem* GetSystem() const { return system_; }
    TKernObject* GetKernObject() const { return kernObject_; }
    // Binds the object (or none).
    void SetKernObject(TKernObject* object) { kernObject_ = object; }

    // When no object is bound, fetches and binds it; answers the object.
    TKernObject* EnsureKernObject();
    // When an object is bound: the object forgets its id, is freed, and the
    // id forgets the object. The id stays valid.
    void Unload();
    // When an object is bound, its Discard.
    void DiscardObject();
    // True when both are none, or the object exists and its id is that id.
    static bool IdOfObjectIs(const TKernObjectId* id, const TKernObject* object);

    // How often the id stands in the class lists of one depth of the class
    // hierarchy (all systems together): 0, 1, 2, or 3 for three or more,
    // which is no longer counted down. Kept by the class lists, which learn
    // from it that an id is not theirs without searching or an index.
    static constexpr int kClassListDepths = 16;
    int ClassListMark(int depth) const { return static_cast<int>((classListMarks_ >> (2 * depth)) & 3u); }
    void AddClassListMark(int depth) {
        if (ClassListMark(depth) < 3) classListMarks_ += 1u << (2 * depth);
    }
    void DropClassListMark(int depth) {
        const int mark = ClassListMark(depth);
        if (mark > 0 && mark < 3) classListMarks_ -= 1u << (2 * depth);
    }

protected:
    void EnterIdTable(TKernDirectElementIdList& idTable);

private:
    friend class TKernDirectElementIdList;
    TKernObjectId* next_ = nullptr;
    TKernSystem* system_;
    TKernObject* kernObject_ = nullptr;
    // Two bits per depth (ClassListMark); the serial of a transient id still
    // fits beside it in the same 40 bytes.
    uint32_t classListMarks_ = 0;
};

// The id of a transient object: numbered by a process-wide counter from 0.
// The counter wraps from the largest 32-bit value to 0, so a serial is never
// negative and always has a chain.
class TKernTransientObjectId : public TKernObjectId {
    KERN_CLASS(TKernTransientObjectId, TKernObjectId)
public:
    TKernTransientObjectId(TKernSystem* system, TKernDirectElementIdList& idTable);

    int32_t GetSerial() const { return serial_; }
    int32_t HashCode() const override { return serial_; }
    // "Transient id: %d"
    std::string AsString() const override;
    int32_t AsInteger() const override { return -1; }
    // Raises: a transient object cannot be fetched.
    TKernObject* FetchKernObject() override;

    // Sets the serial the next transient id receives (tests of the wrap).
    static void SetNextSerial(int32_t serial);

private:
    int32_t serial_;
};

// The id table of a system. Ids with a hash from 0 up stand in chains picked
// by a multiplicative hash of it; the table starts with 1024 chains and
// doubles them whenever it holds more than two ids per chain, keeping the
// order of every chain, so a chain stays short however many ids there are.
// Ids without a number yet (hash -1) stand in a chain of their own, which
// also takes the negative hashes whose remainder divided by 1023 is -1;
// other negative hashes have no chain. Ids are pushed at the head of their
// chain. The table owns its ids.
class TKernDirectElementIdList {
public:
    static constexpr int32_t InitialChainCount = 1024;

    TKernDirectElementIdList();
    TKernDirectElementIdList(const TKernDirectElementIdList&) = delete;
    TKernDirectElementIdList& operator=(const TKernDirectElementIdList&) = delete;
    // Frees every id, the chain of ids without number first. Every id must
    // have lost its object before (the system unloads its objects first).
    ~TKernDirectElementIdList();

    // Whether ids of this hash can stand in the table.
    static bool HasChain(int32_t hash) { return hash >= 0 || hash % 1023 == -1; }

    // Pushes the id at the head of the chain of its hash; raises
    // EKernInternal for a hash without chain.
    void Add(TKernObjectId* id);
    // The first id of the chain of a hash (walk on with GetNext); nullptr for
    // an empty chain or a hash without one. The chain may hold ids of other
    // hashes too.
    TKernObjectId* GetChain(int32_t hash) const;
    // Moves the id from the chain of its old hash to the chain of its current
    // hash (a new persistent id that received its database number).
    void Rehash(TKernObjectId* id, int32_t oldHash);
    int32_t Count() const { return count_; }
    // The number of chains for hashes from 0 up.
    int32_t ChainCount() const { return static_cast<int32_t>(heads_.size()); }

private:
    size_t ChainIndex(int32_t hash) const {
        return static_cast<size_t>((static_cast<uint32_t>(hash) * 2654435769u) >> shift_);
    }
    TKernObjectId** Slot(int32_t hash);
    void Unlink(TKernObjectId* id, int32_t hash);
    void Grow();

    std::vector<TKernObjectId*> heads_;
    // 32 minus the binary logarithm of the chain count.
    uint32_t shift_;
    TKernObjectId* unnumbered_ = nullptr;
    int32_t count_ = 0;
    int32_t numbered_ = 0;
};

// A list of ids, not owning them, with an index on the id itself.
class TKernObjectIDList : public TKernIndexableList {
    KERN_CLASS(TKernObjectIDList, TKernIndexableList)
public:
    TKernObjectIDList();

    // The ids of an object list, in its order (GetObjectId of the list).
    template <class TObjectList>
    static TKernObjectIDList* CreateFromList(TObjectList& list) {
        auto* result = new TKernObjectIDList;
        for (int32_t i = 0; i < list.Count(); ++i) result->AddId(list.GetObjectId(i));
        return result;
    }
    TKernObjectIDList* CreateCopy() const;

    TKernObjectId* GetItem(int32_t i) const { return static_cast<TKernObjectId*>(Items(i)); }
    int32_t Count() const { return TKernIndexableList::Count(); }
    // Appends and indexes; duplicates are not looked for.
    void AddId(TKernObjectId* id);
    bool Includes(const TKernObjectId* id) const;
    // Adds to the object list, in id-list order, every id it does not hold
    // (IndexOfId = -1).
    template <class TObjectList>
    void AddMissingTo(TObjectList& list) const {
        for (int32_t i = 0; i < Count(); ++i)
            if (list.IndexOfId(GetItem(i)) == -1) list.AddId(GetItem(i));
    }
};

}  // namespace kalmor
