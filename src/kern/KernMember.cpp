/*
 * Implements object members: the common base, attributes that hold a value, and references and
 * links that hold an object id. A member finds its index, derive handler, mapper and system
 * through its member info and the chain of owning elements. Reads bring the value up to date
 * first, which can fetch it through the member's persistence mapper. A single link without a link
 * class stores the new id, then NotifyOtherEnd calls ReLink on the opposite links, and Changed
 * comes last. Both ends therefore hold the new state before subscribers hear of it. Order numbers
 * share one process-wide change counter.
 */
#include "kern/KernMember.h"

#include <atomic>
#include <memory>

#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernPersistenceMapper.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"

namespace kalmor {

namespace {

// The constant exists so that its initializer runs: the factories are registered during static
// initialization, before code can ask for these classes by way of this file.
const bool g_registered = [] {
    RegisterKernClassFactory(KernMemberClassFactory<TKernObjectReference>());
    RegisterKernClassFactory(KernMemberClassFactory<TKernSingleLink>());
    return true;
}();

// The list type of a type, from the type's own system type information.
TKernListTypeInfo* ListTypeOf(TKernElement* type) {
    // Null means the type is no value type or has no system type information. Callers then leave
    // their list without a type instead of failing.
    auto* vt = dynamic_cast<TKernValueTypeInfo*>(type);
    if (!vt || !vt->GetSystemTypeInfo()) return nullptr;
    return vt->GetSystemTypeInfo()->GetListTypeInfoByElement(vt);
}

}  // namespace

// ------------------------------------------------------------------ member

TKernMember::TKernMember(TKernElement* owningElement) : TKernBusinessElement(owningElement) {
    // Without member info the member also runs InitializeNew. The constructors that take an info
    // stop at InitializeStates.
    InitializeStates();
    InitializeNew();
}

TKernMember::TKernMember(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TKernMember(owningElement, memberInfo, true) {}

// A null info is accepted and leaves type and persistence as the base constructor set them. Pass
// takeType as false when the caller gives the member a type other than the one in the info.
TKernMember::TKernMember(TKernElement* owningElement, TKernElementRTInfo* info, bool takeType)
    : TKernBusinessElement(owningElement) {
    SetRTInfo(info);
    if (info) {
        if (takeType) SetKernType(info->GetKernType());
        auto* owner = owningElement && owningElement->InheritsFrom(TKernBusinessElement::StaticClass())
                          ? static_cast<TKernBusinessElement*>(owningElement)
                          : nullptr;
        // Both the owner and the member info must be persistent, so a persistent member info under
        // a transient owner does not make the member persistent. This comes before
        // InitializeStates, which thus runs with type and persistence in place.
        if (owner && owner->GetPersistent() && info->GetPersistent()) SetPersistent(true);
    }
    InitializeStates();
}

// The state is set in the body because the base destructors run afterwards and may reach code that
// asks for it.
TKernMember::~TKernMember() { SetOperationState(bosDestroying); }

// The class test guards the unchecked cast. Callers must handle null, as MemberIndex does by
// answering -1.
TKernMemberRTInfo* TKernMember::GetKernMemberRTInfo() const {
    TKernMetaElement* info = GetRTInfo();
    return info && info->InheritsFrom(TKernMemberRTInfo::StaticClass()) ? static_cast<TKernMemberRTInfo*>(info)
                                                                         : nullptr;
}

int TKernMember::MemberIndex() const {
    TKernMemberRTInfo* info = GetKernMemberRTInfo();
    return info ? info->GetMemberIndex() : -1;
}

// An info can be shared by elements that are not the object's real member. The handler is
// therefore given out just when the owner is an object and its slot at the member index holds this
// very instance; otherwise the result is null and DoDerive does nothing.
TKernMemberDeriveHandler TKernMember::ClassDeriveHandler() const {
    TKernMemberRTInfo* info = GetKernMemberRTInfo();
    if (!info || !info->GetDeriveHandler()) return nullptr;
    TKernElement* owner = GetOwningElement();
    if (!owner || !owner->InheritsFrom(TKernObject::StaticClass()) ||
        static_cast<TKernObject*>(owner)->InternalMember(info->GetMemberIndex()) != this)
        return nullptr;
    return info->GetDeriveHandler();
}

void TKernMember::DoDerive(bool subscribe) {
    if (TKernMemberDeriveHandler derive = ClassDeriveHandler()) derive(this, subscribe);
}

// The returned function captures the derive handler and not this member, so it works on the
// element it is called with. That element must be a TKernMember, as the cast is unchecked. Slots
// other than KernDeriveHandler give an empty function.
TKernElementHandler TKernMember::ClassEventHandler(int slot) const {
    TKernMemberDeriveHandler derive = slot == KernDeriveHandler ? ClassDeriveHandler() : nullptr;
    if (!derive) return {};
    return [derive](TKernElement* element, bool subscribe) { derive(static_cast<TKernMember*>(element), subscribe); };
}

TKernObject* TKernMember::GetOwningObject() const { return dynamic_cast<TKernObject*>(GetOwningElement()); }

// Climbs from the owner upwards until it meets a system. An owner that is no TKernDirectElement
// ends the climb, and the result is then an exception, not null, so callers need no null check.
TKernSystem* TKernMember::GetKernSystem() const {
    for (TKernElement* e = GetOwningElement(); e;) {
        if (auto* s = dynamic_cast<TKernSystem*>(e)) return s;
        auto* d = dynamic_cast<TKernDirectElement*>(e);
        e = d ? d->GetOwningElement() : nullptr;
    }
    throw EKern(Format("%s: Member not part of system", {ClassName()}));
}

// The first modifier has the member to itself: with modifier A registered, A may modify, while B
// or a null modifier may not. With none registered the modifier makes no difference.
bool TKernMember::CanModify(TObject* modifier) {
    if (!GetMutable() || GetIsDerived()) return false;
    TObject* current = GetModifier();
    return !current || current == modifier;
}

TKernBusinessElement* TKernMember::CreateCopy() {
    TKernBusinessElement* copy = TKernBusinessElement::CreateCopy();
    copy->MakeImmutable();
    return copy;
}

// The holder owns an immutable copy, so it does not depend on the lifetime of this member.
void TKernMember::PutAsReferenceValue(TKernIndirectElement* holder) { holder->SetOwnedValue(CreateCopy()); }

// The unique_ptr frees the list if setting its type or adding the element throws. Ownership passes
// to the holder in the last step.
void TKernMember::GetAsList(TKernIndirectElement* holder) {
    auto list = std::make_unique<TKernMemberList>(nullptr);
    if (TKernListTypeInfo* lt = ListTypeOf(GetKernType())) list->SetKernType(lt);
    list->AddElement(this);
    holder->SetOwnedValue(list.release());
}

// Null is a normal answer: the member has no owning object, the object's id is not persistent, or
// the id has no object mapper.
TKernMemberPersistenceMapper* TKernMember::GetMemberPersistenceMapper() const {
    TKernObject* obj = GetOwningObject();
    if (!obj) return nullptr;
    auto* pid = dynamic_cast<TKernPersistentObjectId*>(obj->GetId());
    TKernObjectPersistenceMapper* om = pid ? pid->GetObjectMapper() : nullptr;
    return om ? om->GetMemberMappers().GetMapper(MemberIndex()) : nullptr;
}

// --------------------------------------------------------------- attribute

TKernAttribute::TKernAttribute(TKernElement* owningElement) : TKernMember(owningElement) {}

TKernAttribute::TKernAttribute(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TKernMember(owningElement, memberInfo) {}

// Looks for the system type information in the owner itself, then in the owner's type, and uses
// the default system when there is no owner. The two failures differ: no owner and no default
// system raises, while an owner that leads to no type information leaves the attribute without a
// type. The type is looked up by the class name.
void TKernAttribute::AssignFreeStandingType() {
    TKernSystemTypeInfo* sti = nullptr;
    TKernElement* owner = GetOwningElement();
    if (owner) {
        sti = dynamic_cast<TKernSystemTypeInfo*>(owner);
        if (!sti) {
            if (auto* vt = dynamic_cast<TKernValueTypeInfo*>(owner->GetKernType())) sti = vt->GetSystemTypeInfo();
        }
    } else {
        TKernSystem* def = TKernSystem::FindDefaultSystem();
        if (!def)
            throw EKern(Format("%s: Tried to create an attribute without an owning element and no default Kern system.",
                               {ClassName()}));
        sti = def->GetSystemTypeInfo();
    }
    if (sti) {
        if (TKernAttributeTypeInfo* t = sti->GetAttributeTypeInfoByCodeName(ClassName())) SetKernType(t);
    }
}

// Reads the bare flag without bringing the value up to date; IsNull is the call for a current
// answer.
bool TKernAttribute::NullFlag() const { return GetElementFlag(KernFlagNull); }
void TKernAttribute::SetNullFlag(bool value) { SetElementFlag(KernFlagNull, value); }

// During a fetch the flag is taken as it stands, so that asking for null does not request the
// value again while it is being stored.
bool TKernAttribute::IsNull() {
    if (GetOperationState() != bosFetching) BringUpToDate();
    return NullFlag();
}

// An attribute that is already null returns before the permission check and sends nothing. The
// check comes before the flag is set, so a refused call leaves the value untouched. Without member
// info null is allowed.
void TKernAttribute::SetToNull() {
    if (IsNull()) return;
    TKernMemberRTInfo* info = GetKernMemberRTInfo();
    if (info && !info->GetAllowNull())
        throw EKern(Format("%s.SetToNull: Null value not allowed for attribute", {ClassName()}));
    SetNullFlag(true);
    Changed();
}

// Signals a change even when the flag was already clear, unlike SetToNull.
void TKernAttribute::SetToNonNull() {
    SetNullFlag(false);
    Changed();
}

void TKernAttribute::EnsureNotNull() {
    if (IsNull()) throw EKernAccessNullValue(Format("%s: Attempt to access Value of Attribute that is null", {ClassName()}));
}

bool TKernAttribute::NullEqual(TKernElement*) {
    throw EKern(Format("%s.NullEqual: NullEqual is void of meaning", {ClassName()}));
}

bool TKernAttribute::EitherIsNull(TKernAttribute* a, TKernAttribute* b) { return a->IsNull() || b->IsNull(); }

// Null sorts before a value: null against 5 gives -1, and 5 against null gives 1. Zero means both
// are null or neither is, so a caller must tell these apart, for instance with EitherIsNull,
// before it compares values.
int TKernAttribute::CompareNull(TKernElement* other) {
    auto* o = dynamic_cast<TKernAttribute*>(other);
    if (!o) CompareError(other);
    const bool mine = IsNull(), theirs = o->IsNull();
    if (mine == theirs) return 0;
    return mine ? -1 : 1;
}

int TKernAttribute::CompareToAs(TKernCompareType kind, TKernElement*) {
    CompareTypeError(kind);
    return 0;
}

Variant TKernAttribute::GetAsVariant() { return Variant(GetStringRepresentation(1)); }

void TKernAttribute::SetAsVariant(const Variant& value) { SetStringRepresentation(1, value.AsString()); }

// An immutable attribute gets no subscription.
void TKernAttribute::DefaultSubscribe(TKernSubscriber* subscriber, int requestedEvent) {
    if (GetMutable()) AddSubscription(subscriber, KernEventSet({EventValueChanged}), requestedEvent);
}

// The silence needs both conditions: a transient attribute sends its event in state bpsCreated
// too. The state is read after the base call, so a state change made there counts.
void TKernAttribute::Changed() {
    TKernMember::Changed();
    // values stored while an object is being loaded are silent
    if (!(GetPersistent() && GetPersistenceState() == bpsCreated)) SendEvent(this, EventValueChanged);
}

// Fetches this one attribute and then decides whether the whole object now counts as loaded. An
// object id that is not persistent raises, but a missing mapper just skips the fetch and the check
// on the object still runs.
void TKernAttribute::DoMakeDbCurrent(bool) {
    TKernObject* obj = GetOwningObject();
    auto* pid = obj ? dynamic_cast<TKernPersistentObjectId*>(obj->GetId()) : nullptr;
    if (!pid) throw EKern("TKernAttribute.DoMakeDbCurrent: OwningObject.Id is not persistent");
    TKernMemberPersistenceMapper* mapper = GetMemberPersistenceMapper();
    if (mapper) {
        TKernForceFetchCondition force;
        mapper->DBFetch(this, nullptr, &force, obj->GetKernSystem());
    }
    // The object counts as loaded when none of its members carries a change.
    // An object marked for deletion stays marked: reading one of its values
    // must not cancel the deletion.
    if (obj->GetPersistenceState() == bpsToDelete) return;
    // Empty member slots are passed over. If the second of three members is dirty, the loop
    // returns at i = 1 and the object keeps its state.
    for (int i = 0; i < obj->GetKernMemberCount(); ++i) {
        TKernMember* m = obj->InternalMember(i);
        if (m && KernIsDirtyState(m->GetPersistenceState())) return;
    }
    obj->GetKernSystem()->MarkClean(obj);
    obj->PreFetch();
    obj->PostFetch(true);
}

// -------------------------------------------------------------------- link

TKernRoleRTInfo* TKernLink::GetRoleRTInfo() const {
    // The IsRole test is what makes the static cast valid.
    TKernMemberRTInfo* info = GetKernMemberRTInfo();
    return info && info->IsRole() ? static_cast<TKernRoleRTInfo*>(info) : nullptr;
}

bool TKernLink::CanModify(TObject* modifier) {
    if (!TKernMember::CanModify(modifier)) return false;
    TKernRoleRTInfo* role = GetRoleRTInfo();
    return !(role && role->GetIsLinkRole());
}

void TKernLink::ReLink(TKernObjectId*, TKernObjectId*, int) {
    throw EKern(Format("%s.ReLink: Only callable for TKernSinglelink and TKernMultiLink", {ClassName()}));
}

// Tells the link at the opposite end that this object was added or removed. If object X lets go of
// A, A's link receives ReLink(X, null); if X takes B, B's link receives ReLink(null, X). A null id
// is ignored, so callers pass old and new ids unchecked.
void TKernLink::NotifyOtherEnd(TKernObjectId* otherId, bool adding, int position) {
    TKernRoleRTInfo* role = GetRoleRTInfo();
    if (!otherId || !role || role->GetIndexOfOtherEnd() == -1) return;
    // Without ForceOtherEnd an id that has no object yet ends the call below, so linking does not
    // bring the other object into memory.
    if (role->GetForceOtherEnd()) otherId->EnsureKernObject();
    TKernObject* other = otherId->GetKernObject();
    if (!other) return;
    // The opposite end's own member index: for a direct association it is
    // IndexOfOtherEnd; for an end with a link class the opposite end is the
    // link object's reference back to this end's class.
    TKernRoleRTInfo* otherRole = role->GetRoleRTInfoOfOtherEnd();
    const int otherIndex = otherRole ? otherRole->GetMemberIndex() : role->GetIndexOfOtherEnd();
    auto* otherLink = dynamic_cast<TKernLink*>(other->InternalMember(otherIndex));
    if (!otherLink) return;
    // With ForceOtherEnd set and this link not in a fetch, the other end is told even in this
    // fetch state.
    if (otherLink->GetDbFetchState() == 1 && (GetOperationState() == bosFetching || !role->GetForceOtherEnd()))
        return;  // the other end reads its value from the database when it is first read
    TKernObject* owner = GetOwningObject();
    TKernObjectId* ownId = owner ? owner->GetId() : nullptr;
    if (adding)
        otherLink->ReLink(nullptr, ownId, position);
    else
        otherLink->ReLink(ownId, nullptr, position);
}

// ------------------------------------------------------------ object reference

TKernObjectReference::TKernObjectReference(TKernElement* owningElement) : TKernLink(owningElement) {}

TKernObjectReference::TKernObjectReference(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TKernLink(owningElement, memberInfo) {}

TKernObjectId* TKernObjectReference::GetObjectId() {
    BringUpToDate();
    return objectId_;
}

// Asking for the object, unlike asking for the id, can bring it into memory. GetCount, comparisons
// and the string representations go through here and share that cost.
TKernObject* TKernObjectReference::GetKernObject() {
    TKernObjectId* id = GetObjectId();
    if (!id) return nullptr;
    id->EnsureKernObject();
    return id->GetKernObject();
}

// Stores the id without signalling and reports whether it changed. This lets TKernSingleLink
// update both ends before it calls Changed.
bool TKernObjectReference::HoldObjectId(TKernObjectId* id) {
    if (id == objectId_) return false;
    objectId_ = id;
    return true;
}

void TKernObjectReference::SetObjectId(TKernObjectId* id) {
    if (HoldObjectId(id)) Changed();
}

void TKernObjectReference::SetKernObject(TKernObject* object) { SetObjectId(object ? object->GetId() : nullptr); }

int TKernObjectReference::GetCount() { return GetKernObject() ? 1 : 0; }

void TKernObjectReference::Clear() { SetKernObject(nullptr); }

// Unlike the attribute's test, this one does not look at persistence, so in state bpsCreated a
// transient reference is silent as well.
void TKernObjectReference::Changed() {
    TKernLink::Changed();
    if (GetPersistenceState() != bpsCreated) SendEvent(this, EventValueChanged);
}

TKernBusinessElement* TKernObjectReference::Create(TKernElement* owningElement) const {
    return new TKernObjectReference(owningElement);
}

namespace {
// A single reference stands for the object it holds.
TKernElement* StandIn(TKernElement* e) {
    // An empty reference becomes null here, and null passes through the cast as null.
    if (auto* r = dynamic_cast<TKernObjectReference*>(e)) return r->GetKernObject();
    return e;
}
}  // namespace

// With an object held, the other element goes to that object's own comparison as it is. With none
// held, the reference equals null and any other empty reference, and the compare type is not
// checked.
bool TKernObjectReference::IsEqualAs(TKernCompareType kind, TKernElement* other) {
    TKernObject* held = GetKernObject();
    if (held) {
        if (kind != ctDefault) throw EKern(Format("%s.IsEqualAs: Unknown Comparetype", {ClassName()}));
        return held->IsEqualAs(kind, other);
    }
    return StandIn(other) == nullptr;
}

// A null element counts as an empty reference, and empty sorts first: empty against a held object
// gives -1, the reverse gives 1, two empties give 0. Two different objects are ordered by the held
// object's own comparison.
int TKernObjectReference::CompareToAs(TKernCompareType kind, TKernElement* other) {
    if (kind != ctDefault) CompareTypeError(kind);
    TKernObject* otherObj = nullptr;
    if (other) {
        if (auto* o = dynamic_cast<TKernObject*>(other))
            otherObj = o;
        else if (auto* r = dynamic_cast<TKernObjectReference*>(other))
            otherObj = r->GetKernObject();
        else
            throw EKern(Format("TKernObjectReference.CompareToAs: unknown type of object (%s)", {other->ClassName()}));
    }
    TKernObject* held = GetKernObject();
    if (held == otherObj) return 0;
    if (!otherObj) return 1;
    if (!held) return -1;
    return held->CompareToAs(kind, otherObj);
}

std::string TKernObjectReference::GetStringRepresentation(int representation) {
    TKernObject* held = GetKernObject();
    return held ? held->GetStringRepresentation(representation) : std::string();
}

// Writes into the held object, not the reference, so every other holder of that object sees the
// new text.
void TKernObjectReference::SetStringRepresentation(int representation, const std::string& value) {
    if (TKernObject* held = GetKernObject()) held->SetStringRepresentation(representation, value);
}

// Two things can change the text. A switch to another object asks for a resubscribe, since the
// second subscription hangs on the object held now; a change inside that object sends the event
// the caller asked for.
void TKernObjectReference::SubscribeToStringRepresentation(int representation, TKernSubscriber* subscriber,
                                                           int requestedEvent) {
    if (GetMutable()) AddSubscription(subscriber, KernEventSet({EventValueChanged}), RequestResubscribe);
    if (TKernObject* held = GetKernObject()) held->SubscribeToStringRepresentation(representation, subscriber, requestedEvent);
}

void TKernObjectReference::DefaultSubscribe(TKernSubscriber* subscriber, int requestedEvent) {
    if (GetMutable()) AddSubscription(subscriber, KernEventSet({EventValueChanged}), requestedEvent);
}

// A source reference hands over the object it holds, so the two references do not become tied to
// each other. A null source empties this one.
void TKernObjectReference::Assign(TKernElement* source) {
    if (!source) {
        SetKernObject(nullptr);
    } else if (auto* o = dynamic_cast<TKernObject*>(source)) {
        SetKernObject(o);
    } else if (auto* r = dynamic_cast<TKernObjectReference*>(source)) {
        SetKernObject(r->GetKernObject());
    } else {
        AssignError(source);
    }
}

// Lists the held object and not the reference itself, as the base method would; an empty reference
// gives an empty list.
void TKernObjectReference::GetAsList(TKernIndirectElement* holder) {
    auto list = std::make_unique<TKernObjectList>(nullptr);
    if (TKernListTypeInfo* lt = ListTypeOf(GetKernType())) list->SetKernType(lt);
    if (TKernObject* held = GetKernObject()) list->AddKernObject(held);
    holder->SetOwnedValue(list.release());
}

// More lenient than the attribute's method: a transient owner is not an error, and the object's
// own state is left alone. The first test keeps a running fetch from starting another one.
void TKernObjectReference::DoMakeDbCurrent(bool) {
    if (GetOperationState() == bosFetching) return;
    TKernObject* obj = GetOwningObject();
    if (!obj || !dynamic_cast<TKernPersistentObjectId*>(obj->GetId())) return;
    if (TKernMemberPersistenceMapper* mapper = GetMemberPersistenceMapper()) {
        TKernForceFetchCondition force;
        mapper->DBFetch(this, nullptr, &force, obj->GetKernSystem());
    }
}

// --------------------------------------------------------------- single link

TKernSingleLink::TKernSingleLink(TKernElement* owningElement) : TKernObjectReference(owningElement) {}

TKernSingleLink::TKernSingleLink(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TKernObjectReference(owningElement, memberInfo) {}

namespace {
// One counter serves the links of all systems in the process. Relaxed order is enough for a bare
// count, but it gives no ordering for other data read alongside it.
std::atomic<uint64_t> orderNoChanges{0};
}  // namespace

uint64_t TKernSingleLink::OrderNoChanges() { return orderNoChanges.load(std::memory_order_relaxed); }

void TKernSingleLink::SetOrderNo(int n) {
    // A number that replaces -1 belongs to an object that was just loaded or
    // linked, which its multi link hears of through the link itself; any
    // other change may alter a number the multi link holds as written.
    if (n != orderNo_ && orderNo_ != -1) orderNoChanges.fetch_add(1, std::memory_order_relaxed);
    // The count comes first because this call overwrites orderNo_. Going from -1 to 4 leaves the
    // counter alone, 4 to 2 adds one, and 4 to 4 does nothing at all.
    NumberAs(n);
}

// Renumbers and signals without touching the counter, so OrderNoChanges does not show this change.
void TKernSingleLink::NumberAs(int n) {
    if (n == orderNo_) return;
    orderNo_ = n;
    Changed();
}

TKernObject* TKernSingleLink::GetLinkObject() {
    throw EKernFeatureNotImplementedYet("TKernSingleLink.GetLinkObject is not implemented yet...");
}

// For a direct association this stores the id and informs both partners. With a link class, the
// object given is the target, while the object this end holds is the link object in between. The
// value is brought up to date first so that the old partner is known and can be released.
void TKernSingleLink::SetKernObject(TKernObject* object) {
    BringUpToDate();
    TKernObject* current = GetKernObject();
    if (object == current) return;  // also when both are empty
    TKernRoleRTInfo* role = GetRoleRTInfo();
    if (!role || !role->GetIsIndirect()) {
        TKernObjectId* oldId = InternalObjectId();
        TKernObjectId* newId = object ? object->GetId() : nullptr;
        if (oldId == newId) return;
        // The change is told once, when both ends hold it (and also when
        // an end fails to follow).
        HoldObjectId(newId);
        // This link already holds newId here, which ends the recursion: when the new partner's
        // side calls back with the same id, ReLink returns at once. Moving from A to B releases A
        // first and then links B.
        try {
            NotifyOtherEnd(oldId, false, orderNo_);
            NotifyOtherEnd(newId, true, orderNo_);
        } catch (...) {
            // The new id stays in place on failure. Subscribers are told before the exception goes
            // on, so they do not keep showing the old partner.
            Changed();
            throw;
        }
        // Reset after the notifications, which still need the old position, and written directly
        // so that a single Changed covers both the id and the number.
        if (!newId) orderNo_ = -1;
        Changed();
        return;
    }
    // An association with a link class: this end references the link object.
    if (object) {
        // An existing link object is kept and just pointed at the new target. A new one gets its
        // reference to the owning object first and then the target. Nothing in this branch stores
        // an id in this link directly.
        TKernObject* linkObject = current;
        if (!linkObject) {
            linkObject = TKernObject::InternalCreateNew(role->GetLinkClass(), GetKernSystem());
            auto* own = dynamic_cast<TKernObjectReference*>(linkObject->GetKernMembers(role->GetIndexOfLinkObjectOwnRole()));
            if (own) own->SetKernObject(GetOwningObject());
        }
        auto* target = dynamic_cast<TKernObjectReference*>(linkObject->GetKernMembers(role->GetIndexOfLinkObjectRole()));
        if (target) target->SetKernObject(object);
    } else if (current) {
        // Both references are looked up before either is cleared, and both are cleared before the
        // link object is deleted, so the two partners are released while it still exists.
        auto* own = dynamic_cast<TKernObjectReference*>(current->GetKernMembers(role->GetIndexOfLinkObjectOwnRole()));
        auto* target = dynamic_cast<TKernObjectReference*>(current->GetKernMembers(role->GetIndexOfLinkObjectRole()));
        if (own) own->SetKernObject(nullptr);
        if (target) target->SetKernObject(nullptr);
        current->Delete();
    }
}

// The receiving side of NotifyOtherEnd. It works on the id as held, without bringing the link up
// to date, and ignores the position, which has no meaning for a single end.
void TKernSingleLink::ReLink(TKernObjectId* oldId, TKernObjectId* newId, int) {
    TKernObjectId* former = InternalObjectId();
    if (newId == former) return;
    // An end that no longer holds the object that leaves keeps what it holds.
    if (!newId && oldId && former != oldId) return;
    TKernRoleRTInfo* role = GetRoleRTInfo();
    HoldObjectId(newId);
    // A one-to-one partner that is displaced must let go too. If B held X and now takes Y, B
    // stores Y first and then tells X to drop B. X's own call back asks B to drop X, but B holds Y
    // by then and the test above returns, so the new link survives. With a multi link at the other
    // end this step is skipped.
    if (former && role && role->GetRoleRTInfoOfOtherEnd() && !role->GetRoleRTInfoOfOtherEnd()->GetIsMulti()) {
        try {
            NotifyOtherEnd(former, false, -1);
        } catch (...) {
            Changed();
            throw;
        }
    }
    Changed();
}

}  // namespace kalmor
