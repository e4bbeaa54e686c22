/*
 * Keeps object ids, the chained hash table that owns them and a list that only refers to them. A
 * concrete id sets its hash and then enters itself into the table, which links ids through their
 * own next_ field. Ids bind, load and unload their objects, but reach object code only through the
 * function pointers given to SetKernObjectIdBinding, so that must run before Unload, DiscardObject
 * or IdOfObjectIs meet an object. New ids come from the factory registered for their class.
 */
#include "kern/KernObjectId.h"

#include <bit>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "kern/KernClassFactory.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernHashIndex.h"
#include "kern/KernRegistries.h"

namespace kalmor {

// ---------------------------------------------------------------------------
// Binding to the object module

namespace {

// Installed by the object module: kept.
constinit ProcessValue<TKernObjectIdBinding> binding{"kern.ObjectIdBinding", kKeptOnReset};

TKernObjectIdBinding& Binding() { return *binding; }

[[noreturn]] void NoBinding(const char* operation) {
    throw EKernInternal(Format("TKernObjectId.%s: Objects are not bound to ids", {operation}));
}

// The serial counter of transient ids.
constinit ProcessValue<uint32_t> nextSerial{"kern.TransientObjectIdSerial"};

uint32_t& NextSerial() { return *nextSerial; }

}  // namespace

void SetKernObjectIdBinding(const TKernObjectIdBinding& binding) { Binding() = binding; }

void StartKernObjectIdModule() {
    TKernClassFactory factory;
    factory.Class = TKernTransientObjectId::StaticClass();
    // The constructor has already entered the id into the table when the pointer is returned. The
    // table owns it, so the caller only borrows it.
    factory.NewId = [](TKernSystem* system, TKernDirectElementIdList& table) -> TKernObjectId* {
        return new TKernTransientObjectId(system, table);
    };
    RegisterKernClassFactory(factory);
    ObjectIdClasses().AddObjectIdClass("<transient>", TKernTransientObjectId::StaticClass());
}

// ---------------------------------------------------------------------------
// TKernObjectId

void TKernObjectId::EnterIdTable(TKernDirectElementIdList& idTable) { idTable.Add(this); }

TKernObjectId::~TKernObjectId() = default;

void TKernObjectId::Free(TKernObjectId* id) {
    if (!id) return;
    // Only this path tests for a bound object. The table's destructor deletes ids directly and
    // relies on their objects being gone.
    if (id->kernObject_) throw EKernInternal("TKernObjectId.Destroy: KernObject assigned");
    delete id;
}

TKernObjectId* TKernObjectId::CreateNew(TClass idClass, TKernSystem* system, TKernDirectElementIdList& idTable) {
    const TKernClassFactory* factory = FindKernClassFactory(idClass);
    // A class registered without NewId fails in the same way as a class with no factory.
    if (!factory || !factory->NewId)
        throw EKernInternal(Format("%s.CreateNew is abstract.", {idClass ? idClass->Name : "TKernObjectId"}));
    return factory->NewId(system, idTable);
}

TKernObject* TKernObjectId::EnsureKernObject() {
    // A null answer from FetchKernObject is not remembered, so the next call fetches again.
    if (!kernObject_) kernObject_ = FetchKernObject();
    return kernObject_;
}

void TKernObjectId::Unload() {
    if (!kernObject_) return;
    const TKernObjectIdBinding& binding = Binding();
    // Both functions are tested before either runs. Otherwise a missing Free would show up only
    // after the object had forgotten its id.
    if (!binding.ForgetId || !binding.Free) NoBinding("Unload");
    TKernObject* object = kernObject_;
    binding.ForgetId(object);
    binding.Free(object);
    kernObject_ = nullptr;
}

void TKernObjectId::DiscardObject() {
    if (!kernObject_) return;
    if (!Binding().Discard) NoBinding("DiscardObject");
    Binding().Discard(kernObject_);
}

bool TKernObjectId::IdOfObjectIs(const TKernObjectId* id, const TKernObject* object) {
    // No object matches only no id. This case is settled before the binding is needed.
    if (!object) return !id;
    if (!Binding().IdOf) NoBinding("IdOfObjectIs");
    return Binding().IdOf(object) == id;
}

// ---------------------------------------------------------------------------
// TKernTransientObjectId

TKernTransientObjectId::TKernTransientObjectId(TKernSystem* system, TKernDirectElementIdList& idTable)
    : TKernObjectId(system) {
    uint32_t& next = NextSerial();
    // The mask keeps serials from 0 to 2147483647. After 2147483647 the sum is 0x80000000, which
    // the mask turns into 0.
    serial_ = static_cast<int32_t>(next & 0x7FFFFFFFu);
    next = (next + 1) & 0x7FFFFFFFu;
    // Must follow the assignment of serial_, because Add files the id under HashCode. The base
    // constructor could not do this, as the override is not yet in force there.
    EnterIdTable(idTable);
}

std::string TKernTransientObjectId::AsString() const { return Format("Transient id: %d", {serial_}); }

TKernObject* TKernTransientObjectId::FetchKernObject() {
    throw EKernInternal("TKernTransientObjectId.FetchKernObject: Can't fetch transient object");
}

void TKernTransientObjectId::SetNextSerial(int32_t serial) {
    // Negative arguments lose their sign bit: -1 sets the counter to 2147483647.
    NextSerial() = static_cast<uint32_t>(serial) & 0x7FFFFFFFu;
}

// ---------------------------------------------------------------------------
// TKernDirectElementIdList

TKernDirectElementIdList::TKernDirectElementIdList()
    : heads_(static_cast<size_t>(InitialChainCount), nullptr), shift_(32 - std::countr_zero(heads_.size())) {}

TKernDirectElementIdList::~TKernDirectElementIdList() {
    auto freeChain = [](TKernObjectId*& head) {
        while (head) {
            TKernObjectId* id = head;
            // The head moves on before the delete, because the link to the next id lies inside the
            // id being freed.
            head = id->next_;
            delete id;
        }
    };
    freeChain(unnumbered_);
    for (TKernObjectId*& head : heads_) freeChain(head);
}

// Answers the address of the chain's head, so that Add and Unlink can change it in place. The
// remainder takes the sign of the hash: -1 and -1024 both give -1 and share the unnumbered chain,
// while -2 has none.
TKernObjectId** TKernDirectElementIdList::Slot(int32_t hash) {
    if (hash >= 0) return &heads_[ChainIndex(hash)];
    return HasChain(hash) ? &unnumbered_ : nullptr;
}

void TKernDirectElementIdList::Add(TKernObjectId* id) {
    const int32_t hash = id->HashCode();
    TKernObjectId** slot = Slot(hash);
    if (!slot) throw EKernInternal(Format("TKernDirectElementIdList.Add: No chain for hash %d", {hash}));
    id->next_ = *slot;
    *slot = id;
    ++count_;
    // Only hashes from 0 up count towards growth, since more chains would not shorten the
    // unnumbered one. With 1024 chains the 2049th such id triggers Grow.
    if (hash >= 0 && ++numbered_ > 2 * ChainCount()) Grow();
}

TKernObjectId* TKernDirectElementIdList::GetChain(int32_t hash) const {
    if (hash >= 0) return heads_[ChainIndex(hash)];
    return HasChain(hash) ? unnumbered_ : nullptr;
}

// Needs the hash the id was filed under, which may differ from its present HashCode. The walk
// holds the address of each link, so the head and later ids are removed alike. An id not found in
// that chain leaves the links and counts as they were.
void TKernDirectElementIdList::Unlink(TKernObjectId* id, int32_t hash) {
    TKernObjectId** slot = Slot(hash);
    for (TKernObjectId** link = slot; link && *link; link = &(*link)->next_) {
        if (*link == id) {
            *link = id->next_;
            id->next_ = nullptr;
            --count_;
            if (hash >= 0) --numbered_;
            return;
        }
    }
}

// Doubles the chains: with one more bit of the multiplicative hash, chain i
// splits into chains 2i and 2i + 1, each keeping the order of the ids.
void TKernDirectElementIdList::Grow() {
    // Allocated before shift_ changes: if it throws, the old chains and the old shift still fit
    // together.
    std::vector<TKernObjectId*> heads(heads_.size() * 2, nullptr);
    --shift_;
    for (size_t i = 0; i < heads_.size(); ++i) {
        // For example, hash 1 stands in chain 632 of 1024 (shift 22) and moves to chain 1265 of
        // 2048 (shift 21), which is 2 * 632 + 1, so it goes to the second tail.
        TKernObjectId** tails[2] = {&heads[2 * i], &heads[2 * i + 1]};
        for (TKernObjectId* id = heads_[i]; id;) {
            TKernObjectId* next = id->next_;
            TKernObjectId**& tail = tails[ChainIndex(id->HashCode()) - 2 * i];
            *tail = id;
            // The id's old link stays in place until the next id of the same half overwrites it.
            // The last id of each half may therefore still point into the other half, which is why
            // both tails are closed with nullptr after the loop.
            tail = &id->next_;
            id = next;
        }
        *tails[0] = nullptr;
        *tails[1] = nullptr;
    }
    heads_.swap(heads);
}

// Call it after the id has taken its new hash: Add reads the current one, and only the old one has
// to be passed in.
void TKernDirectElementIdList::Rehash(TKernObjectId* id, int32_t oldHash) {
    Unlink(id, oldHash);
    Add(id);
}

// ---------------------------------------------------------------------------
// TKernObjectIDList

namespace {

class TKernObjectIDIndex : public TKernObjectHashIndex {
public:
    // The id is its own key, so a lookup compares identity and not the number an id carries.
    const void* ItemAsKeyObject(TObject* item) const override { return item; }
};

}  // namespace

TKernObjectIDList::TKernObjectIDList() {
    // The ids belong to their table, which deletes them, so the list must not free them too.
    SetOwnsEntries(false);
    // Includes takes this index from position 0 and casts it without a check, so it has to stay
    // the first one added.
    AddIndex(std::make_unique<TKernObjectIDIndex>());
}

// The new list belongs to the caller and refers to the same ids in the same order, repeated ones
// included.
TKernObjectIDList* TKernObjectIDList::CreateCopy() const {
    auto* copy = new TKernObjectIDList;
    for (int32_t i = 0; i < Count(); ++i) copy->AddId(GetItem(i));
    return copy;
}

void TKernObjectIDList::AddId(TKernObjectId* id) { Add(id); }

bool TKernObjectIDList::Includes(const TKernObjectId* id) const {
    return id && static_cast<TKernObjectHashIndex*>(Indexes(0))->FindByObject(id) != nullptr;
}

}  // namespace kalmor
