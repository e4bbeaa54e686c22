/*
 * Reads members of the object model with null turned into a plain value, carries objects through
 * variants, and aligns links, lists and class types. ObjectToVariant and VariantToObject share one
 * process-wide table: the first gives an object's id a number, the second finds the id by that
 * number and asks it for the object. The table watches each object space whose ids it holds and
 * forgets them when the space is destroyed.
 */
#include "business/common/ObjectValues.h"

#include <unordered_map>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernValueSet.h"

namespace kalmor {

// ------------------------------------------------------------------ values

bool IsTrue(TBABoolean* member) { return member && !member->IsNull() && member->GetAsBoolean(); }

std::string TextOf(TKernAttribute* member) { return member ? member->GetStringRepresentation(1) : std::string(); }

std::string TextOf(TKernObject* object) { return object ? object->GetStringRepresentation(1) : std::string(); }

// The member must exist here, whereas IsTrue and TextOf also accept a missing one.
Currency AmountOf(TBACurrency* member) { return member->IsNull() ? Currency{} : member->GetAsCurrency(); }

namespace {
void Watch(TKernDirectElement* member, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (member && subscriber) member->DefaultSubscribe(subscriber, requestedEvent);
}
}  // namespace

// Subscribing comes before the null test, so a member that is null now is still followed and its
// first value is noticed.
Currency ReadAmount(TBACurrency* member, TKernSubscriber* subscriber, int32_t requestedEvent) {
    Watch(member, subscriber, requestedEvent);
    return AmountOf(member);
}

int32_t ReadInt(TBAInteger* member, TKernSubscriber* subscriber, int32_t requestedEvent) {
    Watch(member, subscriber, requestedEvent);
    return member->IsNull() ? 0 : member->GetAsInteger();
}

std::string ReadText(TBAString* member, TKernSubscriber* subscriber, int32_t requestedEvent) {
    Watch(member, subscriber, requestedEvent);
    return member->IsNull() ? std::string() : member->GetAsString();
}

bool ReadBool(TBABoolean* member, TKernSubscriber* subscriber, int32_t requestedEvent) {
    Watch(member, subscriber, requestedEvent);
    return IsTrue(member);
}

bool ReadFlag(TBABoolean* member, TKernSubscriber* subscriber) { return ReadBool(member, subscriber, RequestResubscribe); }

// Takes integer and value set attributes, null counting as 0 for both; another attribute type
// raises an exception that names its class.
int32_t GetSafeInteger(TKernAttribute* attribute) {
    if (auto* i = dynamic_cast<TBAInteger*>(attribute)) return i->IsNull() ? 0 : i->GetAsInteger();
    if (auto* v = dynamic_cast<TBAValueSet*>(attribute)) return v->IsNull() ? 0 : v->GetAsInteger();
    throw Exception("GetSafeInteger: Attribute of type " + std::string(attribute->ClassName()) + " not supported.");
}

namespace {

// The ids that object variants carry, by handle, and the handles of each
// object space: they go when their space is destroyed (its ids are still
// alive then: the space tells of its end before it frees them). Handles
// are not given twice while the process lives, so an old handle of a freed
// space names nothing, never an object of another space.
struct ObjectHandles {
    // The handle given out last; 0 is kept for "no object".
    uint32_t last = 0;
    std::unordered_map<uint32_t, TKernObjectId*> ids;
    // The reverse of ids, grouped by space, so that one object keeps one handle and a whole space
    // can be dropped at once.
    std::unordered_map<const TObject*, std::unordered_map<TKernObjectId*, uint32_t>> spaces;
    TKernPassthroughSubscriber watcher;
};

void DropHandles(ObjectHandles& h) {
    h.watcher.CancelAllSubscriptions();
    h.ids.clear();
    h.spaces.clear();
}

constinit ProcessValue<ObjectHandles> objectHandles{"ObjectValues.ObjectHandles", &DropHandles};

// The space serves only as a lookup key here. The handles must leave ids before the group that
// lists them is erased.
void SpaceDestroying(ObjectHandles& h, const TObject* space) {
    const auto it = h.spaces.find(space);
    if (it == h.spaces.end()) return;
    for (const auto& entry : it->second) h.ids.erase(entry.second);
    h.spaces.erase(it);
}

}  // namespace

Variant ObjectToVariant(TKernObject* object) {
    if (!object || !object->GetId()) return Variant::FromUInt32(0);
    ObjectHandles& h = *objectHandles;
    TKernObjectId* id = object->GetId();
    TKernSystem* space = id->GetSystem();
    auto known = h.spaces.find(space);
    // The first object of a space sets up the watch on it; later objects find the space known and
    // do not subscribe again.
    if (known == h.spaces.end()) {
        h.watcher.SetMethod([](TObject* originator, int32_t sentEvent, int32_t) {
            if (sentEvent == EventDestroying) SpaceDestroying(*objectHandles, originator);
        });
        space->AddEventSubscription(&h.watcher, EventDestroying, RequestReevaluate);
        known = h.spaces.emplace(space, std::unordered_map<TKernObjectId*, uint32_t>()).first;
    }
    // The 0 is a placeholder that is replaced below if the id is new. An id already present keeps
    // its handle: two objects first get 1 and 2, and asking for the first again gives 1.
    auto [it, added] = known->second.emplace(id, 0);
    if (added) {
        // After the counter wraps round, this passes over 0 and the handles still in use.
        do ++h.last;
        while (h.last == 0 || h.ids.count(h.last));
        it->second = h.last;
        h.ids.emplace(h.last, id);
    }
    return Variant::FromUInt32(it->second);
}

// Only an unsigned 32-bit variant counts as a handle, so the same number in another integer type
// gives nullptr. The object may be loaded by this call, and also by VariantIsObject, which goes
// through here.
TKernObject* VariantToObject(const Variant& value) {
    if (value.Kind() != VarKind::UInt32) return nullptr;
    const ObjectHandles& h = *objectHandles;
    const auto it = h.ids.find(static_cast<uint32_t>(value.AsInt64()));
    return it == h.ids.end() ? nullptr : it->second->EnsureKernObject();
}

bool VariantIsObject(const Variant& value) { return VariantToObject(value) != nullptr; }

// A derived link has its deriver marked out of date instead, and its fetch state is left alone.
void MarkLinkCurrent(TKernLink* link) {
    if (link->GetIsDerived()) {
        link->SetDeriverState(KernDeriverSubscriptionsOutOfDate);
        return;
    }
    // What is in memory is the link's content from now on: those who read the
    // current link hear of the change, and no fetch replaces it.
    if (link->GetDbFetchState() == KernFetchCurrent)
        link->SendEvent(link, dynamic_cast<TKernMultiLink*>(link) ? EventItemAdded : EventValueChanged);
    link->SetDbFetchState(KernFetchCurrent);
}

// Makes target equal to source in place; before step i the first i entries already agree. With
// source A, B, C and target C, A, D, step 0 moves A to the front, step 1 inserts B, step 2 finds C
// in place, and the closing loop removes D.
void SyncListOrder(TKernObjectList* source, TKernObjectList* target) {
    const int count = source->Count();
    for (int i = 0; i < count; ++i) {
        TKernObjectId* id = source->GetObjectId(i);
        if (i < target->Count() && target->GetObjectId(i) == id) continue;
        // Gives a position behind i when the id only has to move up; otherwise the id is inserted.
        const int at = target->IndexOfId(id);
        if (at > i) target->Move(at, i);
        else target->InsertId(i, id);
    }
    while (target->Count() > count) target->RemoveByIndex(target->Count() - 1);
}

TKernValueTypeInfo* GetTypeInfoForClass(TKernClassRTInfo* cls, bool asList) {
    if (!cls) return nullptr;
    TKernSystemTypeInfo* system = cls->GetSystemRTInfo()->GetSystemTypeInfo();
    TKernValueTypeInfo* type = system->GetClassTypeInfoByExpressionName(cls->GetExpressionName());
    return asList ? system->GetListTypeInfoByElement(type) : type;
}

// A list type is first replaced by its element type, so a class and a list of it give the same
// answer; a type that is neither, or none at all, gives nullptr.
TKernClassRTInfo* GetClassOfTypeInfo(TKernValueTypeInfo* type) {
    if (auto* list = dynamic_cast<TKernListTypeInfo*>(type)) type = list->GetElementType();
    auto* cls = dynamic_cast<TKernClassTypeInfo*>(type);
    return cls ? cls->GetClassRTInfo() : nullptr;
}

// Climbs from a itself towards the root and stops at the first class that b conforms to, which is
// the nearest shared one. If b descends from a, the answer is a.
TKernClassRTInfo* CommonBaseClass(TKernClassRTInfo* a, TKernClassRTInfo* b) {
    if (!a || !b) return nullptr;
    for (TKernClassRTInfo* c = a; c; c = c->GetSuperClass())
        if (b->ConformsTo(c)) return c;
    return nullptr;
}

}  // namespace kalmor
