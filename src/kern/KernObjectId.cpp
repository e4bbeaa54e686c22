#include "kern/KernObjectId.h"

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
    if (id->kernObject_) throw EKernInternal("TKernObjectId.Destroy: KernObject assigned");
    delete id;
}

TKernObjectId* TKernObjectId::CreateNew(TClass idClass, TKernSystem* system, TKernDirectElementIdList& idTable) {
    const TKernClassFactory* factory = FindKernClassFactory(idClass);
    if (!factory || !factory->NewId)
        throw EKernInternal(Format("%s.CreateNew is abstract.", {idClass ? idClass->Name : "TKernObjectId"}));
    return factory->NewId(system, idTable);
}

TKernObject* TKernObjectId::EnsureKernObject() {
    if (!kernObject_) kernObject_ = FetchKernObject();
    return kernObject_;
}

void TKernObjectId::Unload() {
    if (!kernObject_) return;
    const TKernObjectIdBinding& binding = Binding();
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
    if (!object) return !id;
    if (!Binding().IdOf) NoBinding("IdOfObjectIs");
    return Binding().IdOf(object) == id;
}

// ---------------------------------------------------------------------------
// TKernTransientObjectId

TKernTransientObjectId::TKernTransientObjectId(TKernSystem* system, TKernDirectElementIdList& idTable)
    : TKernObjectId(system) {
    uint32_t& next = NextSerial();
    serial_ = static_cast<int32_t>(next & 0x7FFFFFFFu);
    next = (next + 1) & 0x7FFFFFFFu;
    EnterIdTable(idTable);
}

std::string TKernTransientObjectId::AsString() const { return Format("Transient id: %d", {serial_}); }

TKernObject* TKernTransientObjectId::FetchKernObject() {
    throw EKernInternal("TKernTransientObjectId.FetchKernObject: Can't fetch transient object");
}

void TKernTransientObjectId::SetNextSerial(int32_t serial) {
    NextSerial() = static_cast<uint32_t>(serial) & 0x7FFFFFFFu;
}

// ---------------------------------------------------------------------------
// TKernDirectElementIdList

TKernDirectElementIdList::~TKernDirectElementIdList() {
    for (TKernObjectId*& head : heads_) {
        while (head) {
            TKernObjectId* id = head;
            head = id->next_;
            delete id;
        }
    }
}

TKernObjectId** TKernDirectElementIdList::Slot(int32_t hash) {
    int32_t chain = ChainOf(hash);
    if (chain < -1) return nullptr;
    return &heads_[static_cast<size_t>(chain + 1)];
}

void TKernDirectElementIdList::Add(TKernObjectId* id) {
    TKernObjectId** slot = Slot(id->HashCode());
    if (!slot) throw EKernInternal(Format("TKernDirectElementIdList.Add: No chain for hash %d", {id->HashCode()}));
    id->next_ = *slot;
    *slot = id;
    ++count_;
}

TKernObjectId* TKernDirectElementIdList::GetChain(int32_t hash) const {
    int32_t chain = ChainOf(hash);
    return chain < -1 ? nullptr : heads_[static_cast<size_t>(chain + 1)];
}

void TKernDirectElementIdList::Unlink(TKernObjectId* id, int32_t hash) {
    TKernObjectId** slot = Slot(hash);
    for (TKernObjectId** link = slot; link && *link; link = &(*link)->next_) {
        if (*link == id) {
            *link = id->next_;
            id->next_ = nullptr;
            --count_;
            return;
        }
    }
}

void TKernDirectElementIdList::Rehash(TKernObjectId* id, int32_t oldHash) {
    Unlink(id, oldHash);
    Add(id);
}

// ---------------------------------------------------------------------------
// TKernObjectIDList

namespace {

class TKernObjectIDIndex : public TKernObjectHashIndex {
public:
    const void* ItemAsKeyObject(TObject* item) const override { return item; }
};

}  // namespace

TKernObjectIDList::TKernObjectIDList() {
    SetOwnsEntries(false);
    AddIndex(std::make_unique<TKernObjectIDIndex>());
}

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
