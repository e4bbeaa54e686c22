// Link types and their two roles: the wrapper, generic and custom kinds.
#include "business/common/qorSessionAccess.h"
#include "business/links/BLinks.h"

#include <cmath>
#include <memory>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/core/Sync.h"
#include "business/core/SystemContext.h"
#include "business/common/glbProjekt.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernEvaluator.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/sysdb/qorSystemDb.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "persistence/sql/SqlRegex.h"

namespace kalmor {

namespace {

// The rights check of the session's user on a member of the object (the
// whole object for an empty name).
bool UserMay(TBusinessClassesRoot* object, int32_t right, const std::string& memberName,
             TKernSubscriber* subscriber = nullptr) {
    // The whole check is left to the object, for the user of the current session. When a
    // subscriber is passed, it goes along with the check. Callers must pass a non-null object,
    // since it is dereferenced at once.
    return object->CheckRight(links::Session(), right, memberName, subscriber);
}

// The objects of the expression's value on the element; none positions
// are left out.
void AddExpressionObjects(TKernElement* element, const std::string& expression, TKernObjectList* result,
                          TKernSubscriber* subscriber) {
    TKernIndirectElement holder;
    // With a subscriber the expression is evaluated and subscribed to in one step, so the caller
    // hears of later changes. Without one it is a plain evaluation that leaves no subscription
    // behind.
    if (subscriber)
        element->EvaluateAndSubscribeToExpression(expression, subscriber, &holder, true);
    else
        element->EvaluateExpression(expression, &holder);
    links::AddObjects(holder.GetValue(), result);
}

// Removes the positions without an object id. It runs from the end because each removal shifts the
// later positions down. With ids [5, none, none] it removes index 2, then index 1, and keeps index
// 0; counting up would step over the second gap.
void RemoveEmptyPositions(TKernObjectList* list) {
    for (int i = list->Count() - 1; i >= 0; --i)
        if (!list->GetObjectId(i)) list->RemoveByIndex(i);
}

// A link type's two roles of the class, captions "RolleA" and "RolleB".
void MakeRollen(TLinkTyp* typ, const std::string& roleClass) {
    // The roles are created in the type's own system, not in the default one, so that type and
    // roles can be linked. The casts are unchecked, so roleClass must name a class derived from
    // TLinkRolle.
    TKernSystem* system = typ->GetKernSystem();
    auto* a = static_cast<TLinkRolle*>(system->CreateNewObjectByExpressionName(roleClass));
    a->BezeichnungMember()->SetAsString("RolleA");
    typ->SetRolleAObject(a);
    auto* b = static_cast<TLinkRolle*>(system->CreateNewObjectByExpressionName(roleClass));
    b->BezeichnungMember()->SetAsString("RolleB");
    typ->SetRolleBObject(b);
}

}  // namespace

// ---------------------------------------------------------------- link types

TKernObject* links::FirstOrNewObject(TClass cls, bool inSystemContext) {
    // Gives the one shared object of a class: the first of the class's extent, or a new one only
    // while the extent is empty. Calling it again after a creation therefore finds the existing
    // object.
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClassRTInfo* info = system->GetSystemRTInfo()->GetClasses().FindByClass(cls);
    // A class unknown to the model has no expression name to look up or create by, so this ends in
    // an exception rather than a null result.
    if (!info) throw Exception(Format("GetInstance: %s is no class of the model", {cls->Name}));
    TKernClass* extent = system->GetClassByExpressionName(info->GetExpressionName());
    if (extent->Count() > 0) return extent->GetKernObject(0);
    TQorSession* session = Session();
    // The creation runs in the caller's context if the caller did not ask for the system context,
    // or if there is no session that could be switched to it.
    if (!inSystemContext || !session) return system->CreateNewObjectByExpressionName(info->GetExpressionName());
    // The context object lives until the return expression has been evaluated, so it covers the
    // whole creation and ends with it, also when the creation throws.
    TSystemContext context(*session);
    return system->CreateNewObjectByExpressionName(info->GetExpressionName());
}

// The cast is unchecked, so linkTypClass must be TLinkTyp or a class derived from it. The object
// is created without the system context, under the current user's rights.
TLinkTyp* GetLinkTypInstance(TClass linkTypClass) {
    return static_cast<TLinkTyp*>(links::FirstOrNewObject(linkTypClass, false));
}

TLinkTyp* TLinkTyp::GetInstance() { return GetLinkTypInstance(StaticClass()); }

int32_t TLinkTyp::GetClassIconIndex() { return 16; }

// The base class goes first, then the type is made active, and last the virtual InitializeRollen
// adds the two roles. Each kind of link type thereby brings its own role class without overriding
// this method.
void TLinkTyp::InitializeNew() {
    TUserEintrag::InitializeNew();
    AktivMember()->SetAsBoolean(true);
    createLinkMember()->SetAsBoolean(true);
    InitializeRollen();
}

// InitializeNew calls this for each new type, so a derived class that does not override it cannot
// be created.
void TLinkTyp::InitializeRollen() { throw Exception("TLinkTyp.InitializeRollen: Methode ist abstrakt."); }

// Either entry may be null, which asks whether the other one could take part at all; with both
// null the answer is false. Derived types call this first and then add their own checks of members
// and rights.
bool TLinkTyp::IsLinkable(TUserEintrag* source, TUserEintrag* target) {
    TLinkRolle* a = RolleAObject();
    TLinkRolle* b = RolleBObject();
    if (!a || !b) throw EKernInternal("TLinkTyp.IsLinkable: a link type without its two roles");
    if (!source && !target) return false;
    // The roles cross over here. Role B names the classes that role B leads to, which are the
    // sources, so the source is tested with b->IsTarget. Whether it may hold the link is a matter
    // of its own role A.
    const bool sourceSide =
        !source || (b->IsTarget(source) && a->IsLinkableAsSource(source) && a->LinkMemberVisible());
    if (!sourceSide) return false;
    // This mirrors the source side: the target must be of a class named by role A and must be able
    // to hold the back link of role B.
    const bool targetSide =
        !target || (a->IsTarget(target) && b->IsLinkableAsSource(target) && b->LinkMemberVisible());
    // An inactive type refuses new links, whatever the entries are. Existing links are not touched
    // by this.
    return targetSide && AktivMember()->GetAsBoolean();
}

// One given entry is enough here. The wrapper and custom types narrow this with their checks of
// rights and members.
bool TLinkTyp::IsDestroyable(TUserEintrag* source, TUserEintrag* target) { return source || target; }

std::string TLinkTyp::GetLinkWarning(TUserEintrag*, TUserEintrag*) { return ""; }

// A representation supplied by xonGetStringRep wins. Otherwise the text is built from role B's
// caption first, then role A's. A new type with untouched captions reads "RolleB - RolleA" if the
// translation leaves them as they are, and a type lacking a role gives an empty text.
std::string TLinkTyp::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    TLinkRolle* a = RolleAObject();
    TLinkRolle* b = RolleBObject();
    if (!a || !b) return "";
    return Translate(b->BezeichnungMember()->GetAsString()) + " - " + Translate(a->BezeichnungMember()->GetAsString());
}

// This follows the same sources as GetStringRepresentation. Besides the captions the two role
// links are subscribed to, because exchanging a role changes the text without any caption
// changing.
void TLinkTyp::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    Subscribe(RolleAMember(), subscriber, requestedEvent);
    Subscribe(RolleBMember(), subscriber, requestedEvent);
    for (TLinkRolle* role : {RolleAObject(), RolleBObject()})
        if (role) Subscribe(role->BezeichnungMember(), subscriber, requestedEvent);
}

// All problems are collected in Messages instead of stopping at the first, so one call can report
// several for each role. Subscriptions are placed only when Resubscribe is set.
bool TLinkTyp::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    bool result = TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    if (Resubscribe) {
        // The role links are subscribed to before the roles are looked at, so that a missing role
        // assigned later leads to a new check.
        Subscribe(RolleAMember(), Subscriber, RequestResubscribe);
        Subscribe(RolleBMember(), Subscriber, RequestResubscribe);
    }
    for (TLinkRolle* role : {RolleAObject(), RolleBObject()}) {
        if (!role) {
            Messages.push_back("eine Rolle nicht zugeordnet");
            result = false;
            continue;
        }
        if (Resubscribe) {
            Subscribe(role->BezeichnungMember(), Subscriber, RequestResubscribe);
            Subscribe(role->TargetClassNameMember(), Subscriber, RequestResubscribe);
        }
        // The texts are trimmed first, so a caption made of blanks counts as missing. The class
        // name below is treated the same way.
        if (text::Trim(role->BezeichnungMember()->GetAsString()).empty()) {
            Messages.push_back("Bezeichnung bei Von oder Nach fehlt");
            result = false;
        }
        if (text::Trim(role->TargetClassNameMember()->GetAsString()).empty()) {
            Messages.push_back("Klassenname bei Von oder Nach fehlt");
            result = false;
        }
    }
    return result;
}

// Deletes from the outside in: the containers of a role, then the role, and the type itself last
// through the base class. An end without a role is skipped, so a half-built type can be deleted
// too.
void TLinkTyp::DoDeleteImpl() {
    for (TKernSingleLink* end : {RolleAMember(), RolleBMember()}) {
        auto* role = BusinessObject<TLinkRolle>(end);
        if (!role) continue;
        TKernMultiLink* containers = role->ContainersMember();
        // Counting down keeps the index valid even if a deletion takes the container out of this
        // list.
        for (int i = containers->Count() - 1; i >= 0; --i)
            if (auto* c = dynamic_cast<TBusinessClassesRoot*>(containers->GetKernObject(i))) c->DoDelete();
        // The end is cleared before the role is deleted, so the type no longer points to a role
        // that is going away. The pointer in role stays usable for the call after it.
        end->SetKernObject(nullptr);
        role->DoDelete();
    }
    TUserEintrag::DoDeleteImpl();
}

// ---------------------------------------------------------------- link roles

TLinkTyp* TLinkRolle::GetLinkTyp() { return LinkAObject() ? LinkAObject() : LinkBObject(); }

TKernObject* TLinkRolle::ModifOwner() { return GetLinkTyp(); }

// A role hangs on its type by one of two ends, and the end that is set tells which role it is:
// LinkA means it is role A, so the partner is role B. Without a type the result is null, after a
// warning, and callers have to check for that.
TLinkRolle* TLinkRolle::GetPartnerRolle() {
    if (TLinkTyp* a = LinkAObject()) return a->RolleBObject();
    if (TLinkTyp* b = LinkBObject()) return b->RolleAObject();
    // A role may have no id yet; the message then shows an empty one.
    LogWarn("links", Format("Linkrolle %s, Id=%s has no Linktyp",
                            {BezeichnungMember()->GetAsString(), GetId() ? GetId()->AsString() : std::string()}));
    return nullptr;
}

// The defaults are set after the base class has initialized the object. The wrapper and generic
// roles call this first and then add their container class.
void TLinkRolle::InitializeNew() {
    TBusinessClassesRoot::InitializeNew();
    showContainerMember()->SetAsBoolean(true);
    DeleteTargetMember()->SetAsBoolean(false);
    PersistentIconMember()->SetAsInteger(-1);
}

// Everybody may read a link type and nobody may do anything else with it here, whatever the
// member. TGenericLinkTyp starts from this result and widens it for link administrators.
void TLinkTyp::DoCheckRight(TQorSession*, int32_t right, const std::string&, TKernSubscriber*, bool&, bool& result) {
    result = right == kRightRead;
}

// Roles follow the same rule as their types: reading only. The generic and custom roles take this
// result as their starting point and then change it for single cases.
void TLinkRolle::DoCheckRight(TQorSession*, int32_t right, const std::string&, TKernSubscriber*, bool&, bool& result) {
    result = right == kRightRead;
}

// The caller speaks from the role's point of view: source is the entry that shows this role,
// target its partner. The type expects the entry of role A first, so role B swaps the two. For
// role B, MakeLink(X, Y) becomes typ->MakeLink(Y, X).
void TLinkRolle::MakeLink(TUserEintrag* source, TUserEintrag* target) {
    if (TLinkTyp* a = LinkAObject()) return a->MakeLink(source, target);
    if (TLinkTyp* b = LinkBObject()) return b->MakeLink(target, source);
    throw Exception("TLinkRolle.MakeLink: kein LinkTyp zugeordnet");
}

// Uses the same swap for role B as MakeLink. A role without a type has no links to take away, so
// the call then does nothing.
void TLinkRolle::DestroyLink(TUserEintrag* source, TUserEintrag* target) {
    if (TLinkTyp* a = LinkAObject()) return a->DestroyLink(source, target);
    if (TLinkTyp* b = LinkBObject()) b->DestroyLink(target, source);
}

// The swap for role B applies here as well. Without a type the answer is false, which fits
// MakeLink, as that throws in the same case.
bool TLinkRolle::IsLinkable(TUserEintrag* source, TUserEintrag* target) {
    if (TLinkTyp* a = LinkAObject()) return a->IsLinkable(source, target);
    if (TLinkTyp* b = LinkBObject()) return b->IsLinkable(target, source);
    return false;
}

// Creates an entry of the first target class and links it to the source at once. Either both steps
// succeed or the new object is deleted again and the exception is passed on, so that no unlinked
// entry is left over.
TUserEintrag* TLinkRolle::CreateTarget(TUserEintrag* source) {
    if (!source || !CanCreateTargetMember()->GetAsBoolean())
        throw EKernInternal("TLinkRolle.CreateTarget: no source, or a role that creates no targets");
    TKernObject* created = GetKernSystem()->CreateNewObjectByExpressionName(TargetClassNameMember()->ClassNames(0));
    auto* target = dynamic_cast<TUserEintrag*>(created);
    try {
        // This is thrown inside the try block on purpose of the cleanup below, which then also
        // deletes an object of a wrong class. The cleanup works on created, because target is null
        // in this case.
        if (!target) throw Exception(Format("TLinkRolle.CreateTarget: %s is no entry", {created->ClassName()}));
        MakeLink(source, target);
    } catch (...) {
        if (auto* root = dynamic_cast<TBusinessClassesRoot*>(created)) root->DeleteEintrag();
        throw;
    }
    return target;
}

// Only the first class of the target list is offered, which matches CreateTarget, as that also
// creates the first class.
std::string TLinkRolle::GetCreateableClasses(TKernSubscriber* subscriber) {
    return links::CreateableClassNames(this, {links::FirstClass(TargetClassNameMember())}, subscriber);
}

TClass TLinkRolle::GetContainerClass() {
    const std::string name = ContainerClassNameMember()->GetAsString();
    // An empty or unknown class name falls back to TWrapperLinkContainer. The wrapper and generic
    // roles call this method and then check that the class fits their kind.
    TKernClassRTInfo* info = name.empty() ? nullptr : GetKernClassRTInfo()->GetSystemRTInfo()->FindClassByExpressionName(name);
    return info ? info->GetObjectClass() : TWrapperLinkContainer::StaticClass();
}

// The base role knows no storage for links and leaves the result list as it is. Each kind of role
// fills the list from its own place: an expression, a container or the custom links.
void TLinkRolle::GetLinks(TUserEintrag*, TKernObjectList*, TKernSubscriber*, int32_t) {}

// An empty list of target classes accepts nothing, so a role that is not set up yet cannot be
// linked.
bool TLinkRolle::IsTarget(TUserEintrag* eintrag) {
    TBATypeList* types = TargetClassNameMember();
    if (!eintrag || types->Count() == 0) return false;
    return types->Accepts(eintrag->GetKernClassRTInfo());
}

void TLinkRolle::RefreshEintraege(TLinkContainer*) {}

bool TLinkRolle::MayAccessLinks(TUserEintrag*, TKernSubscriber*, int32_t) { return true; }

bool TLinkRolle::IsLinkableAsSource(TUserEintrag*) { return true; }

bool TLinkRolle::LinkMemberVisible() { return true; }

// Decides whether the entry shows a container for this role. The cheap switches come first, then
// the access right, then the container class, which has the last word through
// MayCreateContainerOf. The wrapper and custom roles add a check for existing links.
bool TLinkRolle::HasContainer(TUserEintrag* entry, TKernSubscriber* subscriber) {
    TLinkTyp* typ = GetLinkTyp();
    if (subscriber) {
        // The switches are subscribed to before the early returns below. Otherwise a role that is
        // hidden now would never learn that it has been switched on.
        Subscribe(showContainerMember(), subscriber, RequestResubscribe);
        if (typ) Subscribe(typ->AktivMember(), subscriber, RequestResubscribe);
    }
    if (!showContainerMember()->GetAsBoolean() || !typ || !typ->AktivMember()->GetAsBoolean()) return false;
    if (!MayAccessLinks(entry, subscriber, RequestResubscribe)) return false;
    TClass cls = GetContainerClass();
    // The container class comes from a name stored in the role, so it is checked before it is used
    // as a link container class.
    if (!cls || !cls->InheritsFrom(TLinkContainer::StaticClass())) return false;
    return TLinkContainer::MayCreateContainerOf(cls, entry, subscriber, RequestReevaluate);
}

// ---------------------------------------------------------------- wrapper links

std::string WrapperAccessCheckName(TWrapperLinkRolle* role, TKernSubscriber* subscriber, int32_t requestedEvent) {
    // The name for rights checks is the link member if one is set, else the expression for the
    // entries. The fallback is subscribed to only when it is used; the link member is subscribed
    // to either way, as filling it later changes the result.
    std::string name = role->linkMemberMember()->GetAsString();
    Subscribe(role->linkMemberMember(), subscriber, RequestResubscribe);
    if (name.empty()) {
        name = role->EintraegeExpMember()->GetAsString();
        Subscribe(role->EintraegeExpMember(), subscriber, requestedEvent);
    }
    // A custom field is written as a call, while the rights check needs the bare field name.
    // "zusatzfeldobj('Farbe')" gives "Farbe", in any letter case of the function name. Any other
    // expression with a bracket is returned unchanged.
    if (name.find('(') != std::string::npos) {
        static const TSqlRegex quoted("^zusatzfeldobj\\('(.*)'\\)$", TSqlRegex::kCaseless);
        TSqlRegexMatch match;
        if (quoted.Find(name, 0, match)) return match.Group(name, 1);
    }
    return name;
}

// Finds the member of the entry that can be written for this role, with the same order of names as
// WrapperAccessCheckName. Null means that there is no such member, which callers must expect: the
// role's expression may be fit for reading only.
TKernMember* WrapperWriteableLinkMember(TWrapperLinkRolle* role, TUserEintrag* entry) {
    if (!entry) return nullptr;
    std::string name = role->linkMemberMember()->GetAsString();
    if (name.empty()) name = role->EintraegeExpMember()->GetAsString();
    if (name.empty()) return nullptr;
    if (TKernMember* member = entry->FindMemberByName(name)) return member;
    // Only a call of zusatzfeldobj is evaluated to find a member. Other expressions are turned
    // down, since their value is a calculated result and not a member of this entry to write to.
    static const TSqlRegex customField("^zusatzfeldobj\\(.*\\)$", TSqlRegex::kCaseless);
    TSqlRegexMatch match;
    if (!customField.Find(name, 0, match)) return nullptr;
    TKernIndirectElement holder;
    entry->EvaluateExpression(name, &holder);
    // The cast gives null if the expression yields something other than a member, or nothing at
    // all.
    return dynamic_cast<TKernMember*>(holder.GetValue());
}

namespace {

std::string ClassExpressionName(TKernObject* object) { return object->GetKernClassRTInfo()->GetExpressionName(); }

TWrapperLinkRolle* WrapperRole(TLinkRolle* role) { return dynamic_cast<TWrapperLinkRolle*>(role); }

// The link-member check of an entry for a member of the role: kinds 0 (set
// a single link), 1 (add to a multi link), 2 (remove from a multi link).
bool LinkMemberAllows(TUserEintrag* entry, TWrapperLinkRolle* role, TKernObject* newValue, int32_t opType) {
    // No newValue is given for a removal or for clearing a single link. The name is the one used
    // for rights checks, so a custom field is passed by its bare name.
    return entry->CheckLinkMember(WrapperAccessCheckName(role), newValue, opType, false);
}

}  // namespace

void TWrapperLinkTyp::InitializeRollen() { MakeRollen(this, "WrapperLinkRolle"); }

// Sets the link in the members that the roles name, and nothing else is stored for it. The member
// of role A on the source decides the way: a multi link with a link class is extended, one without
// is set from the target's side, and a single link is set directly.
void TWrapperLinkTyp::MakeLink(TUserEintrag* source, TUserEintrag* target) {
    if (!IsLinkable(source, target)) throw ExonLinkError(this, "MakeLink", this, target, source);
    TWrapperLinkRolle* a = WrapperRole(RolleAObject());
    TWrapperLinkRolle* b = WrapperRole(RolleBObject());
    TKernMember* m = WrapperWriteableLinkMember(a, source);
    if (auto* multi = dynamic_cast<TKernMultiLink*>(m)) {
        auto* info = dynamic_cast<TKernRoleRTInfo*>(multi->GetKernMemberRTInfo());
        if (info && info->GetLinkClass()) {
            // With a link class the connection is an object of its own, so the target is added on
            // this side. A target already in the list is not added twice.
            if (!multi->Includes(target)) multi->AddKernObject(target);
            return;
        }
        // The other end is a single link: the target's back link is set.
        TKernMember* n = WrapperWriteableLinkMember(b, target);
        if (auto* back = dynamic_cast<TKernSingleLink*>(n)) {
            back->SetKernObject(source);
            return;
        }
        const std::string backName = WrapperAccessCheckName(b);
        // The configured back link does not fit, so a warning is logged and the model is asked for
        // the other end of the multi link. The link can then still be made if the target's class
        // has that member.
        LogWarn("BLinks", Format("Inconsistent wrapperlink configuration in <%s>. Backlink-member %s.%s is not a single-link.",
                                 {ErrorObjectText(this), ClassExpressionName(target), backName}));
        TKernRoleRTInfo* other = info ? info->GetRoleRTInfoOfOtherEnd() : nullptr;
        // The member index below is valid only for classes that conform to the class of the other
        // end. Without this check it could reach a different member of the target.
        if (!other || !target->GetKernClassRTInfo()->ConformsTo(other->GetClassRTInfo()))
            throw EXonIllegalStateError(this, "MakeLink",
                                        Format("Error on MakeLink for <%s>, unable to determine member to set (tried %s.%s).",
                                               {ErrorObjectText(this), ClassExpressionName(target), backName}));
        if (auto* end = dynamic_cast<TKernObjectReference*>(target->GetKernMembers(other->GetMemberIndex())))
            end->SetKernObject(source);
        return;
    }
    if (auto* single = dynamic_cast<TKernSingleLink*>(m)) {
        // A single link holds one object, so a former partner is replaced here.
        single->SetKernObject(target);
        return;
    }
    // Reached when the source has no writable member for role A, or one that is neither a single
    // nor a multi link. The message names the member that was tried.
    throw EXonIllegalStateError(this, "MakeLink",
                                Format("Error on MakeLink for <%s>, unable to determine member to set (tried %s.%s).",
                                       {ErrorObjectText(this), ClassExpressionName(source), WrapperAccessCheckName(a)}));
}

// Works on the source's member only. A target that is not linked leaves everything as it is, and
// without a source there is no member to change.
void TWrapperLinkTyp::DestroyLink(TUserEintrag* source, TUserEintrag* target) {
    if (!IsDestroyable(source, target)) throw ExonLinkError(this, "DestroyLink", this, target, source);
    TKernMember* m = WrapperWriteableLinkMember(WrapperRole(RolleAObject()), source);
    if (auto* multi = dynamic_cast<TKernMultiLink*>(m)) {
        if (target && multi->Includes(target)) multi->Remove(target);
    } else if (auto* single = dynamic_cast<TKernSingleLink*>(m)) {
        // The link is cleared only if it holds this very target, so a link to another entry
        // survives the call.
        if (single->GetKernObject() == target) single->SetKernObject(nullptr);
    }
}

// After the general check the rights depend on which member will be written. If one side is a
// single link, that side alone is asked. Only when neither is single must both members exist and
// both allow the adding.
bool TWrapperLinkTyp::IsLinkable(TUserEintrag* source, TUserEintrag* target) {
    // With one entry missing there is no pair to check the members for, so the general answer
    // stands.
    if (!source || !target) return TLinkTyp::IsLinkable(source, target);
    if (!TLinkTyp::IsLinkable(source, target)) return false;
    TWrapperLinkRolle* a = WrapperRole(RolleAObject());
    TWrapperLinkRolle* b = WrapperRole(RolleBObject());
    TKernMember* ma = WrapperWriteableLinkMember(a, source);
    if (dynamic_cast<TKernSingleLink*>(ma)) return LinkMemberAllows(source, a, target, 0);
    TKernMember* mb = WrapperWriteableLinkMember(b, target);
    if (dynamic_cast<TKernSingleLink*>(mb)) return LinkMemberAllows(target, b, source, 0);
    return ma && mb && LinkMemberAllows(source, a, target, 1) && LinkMemberAllows(target, b, source, 1);
}

bool TWrapperLinkTyp::IsDestroyable(TUserEintrag* source, TUserEintrag* target) {
    if (!TLinkTyp::IsDestroyable(source, target)) return false;
    // A missing entry does not object. An entry without a writable link member refuses, because
    // nothing could be taken away there. A single link is checked for being set to null, a multi
    // link for a removal.
    auto sideAllows = [](TUserEintrag* entry, TWrapperLinkRolle* role) {
        if (!entry) return true;
        TKernMember* m = WrapperWriteableLinkMember(role, entry);
        if (dynamic_cast<TKernSingleLink*>(m)) return LinkMemberAllows(entry, role, nullptr, 0);
        if (dynamic_cast<TKernMultiLink*>(m)) return LinkMemberAllows(entry, role, nullptr, 2);
        return false;
    };
    return sideAllows(source, WrapperRole(RolleAObject())) && sideAllows(target, WrapperRole(RolleBObject()));
}

// Only cuts the roles off from their type; the role objects themselves are not deleted here. Both
// ends are cleared, so it does not matter which of the two the role was using.
void TWrapperLinkTyp::DeleteRollen() {
    for (TLinkRolle* role : {RolleAObject(), RolleBObject()}) {
        if (!role) continue;
        role->SetLinkAObject(nullptr);
        role->SetLinkBObject(nullptr);
    }
}

// The general check already reports an empty class name, so only the upper limit is added here.
// LinkMemberVisible relies on it, as it looks at the first class of the partner only.
bool TWrapperLinkTyp::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    bool result = TLinkTyp::CheckIsValid(Messages, Subscriber, Resubscribe);
    for (TLinkRolle* role : {RolleAObject(), RolleBObject()}) {
        if (!role) continue;
        if (Resubscribe) Subscribe(role->TargetClassNameMember(), Subscriber, RequestResubscribe);
        if (role->TargetClassNameMember()->Count() > 1) {
            Messages.push_back("Für Wrapper-Linktyp ist nur 1 Klasse auf Rolle erlaubt");
            result = false;
        }
    }
    return result;
}

// The base class has to run first; the lines after it add the settings of the wrapper kind.
void TWrapperLinkRolle::InitializeNew() {
    TLinkRolle::InitializeNew();
    ContainerClassNameMember()->SetAsString("WrapperLinkContainer");
    DefaultFilteredMember()->SetAsBoolean(false);
}

void TWrapperLinkRolle::GetLinks(TUserEintrag* eintrag, TKernObjectList* resultlist, TKernSubscriber* subscriber,
                                 int32_t) {
    // The links are calculated anew from the role's expression at each call and appended to the
    // list. Without an entry or an expression the list stays unchanged.
    const std::string expression = EintraegeExpMember()->GetAsString();
    if (!eintrag || expression.empty()) return;
    AddExpressionObjects(eintrag, expression, resultlist, subscriber);
    // Works on the whole list, so empty positions that the caller passed in disappear as well.
    RemoveEmptyPositions(resultlist);
}

// Marks the link member as outdated instead of reading it here; the content is fetched or derived
// again when it is next used.
void TWrapperLinkRolle::RefreshEintraege(TLinkContainer* container) {
    if (!container || !container->GetParent())
        throw EKernInternal("TWrapperLinkRolle.RefreshEintraege: no container, or one without its entry");
    try {
        TKernMember* m = WrapperWriteableLinkMember(this, container->GetParent());
        if (!m) return;
        const TKernPersistenceState state = m->GetPersistenceState();
        // Virgin and new members are left alone, because there is no stored content to fetch for
        // them and marking them would put their present content at risk.
        if (state != bpsVirgin && state != bpsModifiedNew) m->SetDbFetchState(KernFetchNotFetched);
        // A member can be derived rather than stored. Its value and its subscriptions are then
        // renewed as well.
        m->SetDeriverState(KernDeriverSubscriptionsOutOfDate);
    } catch (const std::exception&) {
    }
}

TClass TWrapperLinkRolle::GetContainerClass() {
    TClass cls = TLinkRolle::GetContainerClass();
    // The container name is stored data, so a class of another kind is possible and is refused
    // here rather than failing later.
    if (!cls->InheritsFrom(TWrapperLinkContainer::StaticClass()))
        throw Exception("TWrapperLinkRolle.GetContainerClass: nicht vom Typ TWrapperLinkContainer");
    return cls;
}

// A member that the partner's target class does not show ends the check at once. After that the
// right of the user on this entry decides, with the subscriber passed on.
bool TWrapperLinkRolle::MayAccessLinks(TUserEintrag* entry, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (!LinkMemberVisible()) return false;
    return UserMay(entry, 1, WrapperAccessCheckName(this, subscriber, requestedEvent), subscriber);
}

bool TWrapperLinkRolle::HasContainer(TUserEintrag* entry, TKernSubscriber* subscriber) {
    if (subscriber) {
        // These subscriptions come before the base check, so that the decision is made again even
        // if the base class answers false now.
        Subscribe(AlwaysCreateContainerMember(), subscriber, RequestResubscribe);
        Subscribe(linkMemberMember(), subscriber, RequestReevaluate);
        Subscribe(EintraegeExpMember(), subscriber, RequestReevaluate);
    }
    if (!TLinkRolle::HasContainer(entry, subscriber)) return false;
    // This switch saves the evaluation of the expression: the container then appears for entries
    // without links too.
    if (AlwaysCreateContainerMember()->GetAsBoolean()) return true;
    const std::string expression = EintraegeExpMember()->GetAsString();
    if (expression.empty()) return false;
    TKernIndirectElement holder;
    // Only the number of links is asked for, by appending "->size" to the expression. "aufgaben"
    // becomes "aufgaben->size"; a result of 3 shows the container, 0 hides it. With a subscriber
    // the container can appear or vanish as the number changes.
    if (subscriber)
        entry->EvaluateAndSubscribeToExpression(expression + "->size", subscriber, &holder, true);
    else
        entry->EvaluateExpression(expression + "->size", &holder);
    auto* size = dynamic_cast<TKernAttribute*>(holder.GetValue());
    return size && size->GetAsVariant().AsInteger() > 0;
}

bool TWrapperLinkRolle::IsLinkableAsSource(TUserEintrag* eintrag) {
    const std::string name = WrapperAccessCheckName(this);
    // A dot or an arrow means that the name is a path over several members, with no single member
    // of this entry to write to. "projekt.kunde" and "aufgaben->first" are both refused before any
    // right is checked.
    if (name.find('.') != std::string::npos || name.find('-') != std::string::npos) return false;
    return UserMay(eintrag, 2, name);
}

// The member of this role belongs to the entries that the partner role leads to, so the class is
// taken from the partner's targets. Without a partner or a class there is nothing to check, and
// the member counts as visible.
bool TWrapperLinkRolle::LinkMemberVisible() {
    TLinkRolle* partner = GetPartnerRolle();
    TKernClassRTInfo* cls = partner ? links::FirstClass(partner->TargetClassNameMember()) : nullptr;
    if (!cls) return true;
    return TBusinessClassesRoot::CheckMemberVisibleOf(cls->GetObjectClass(), WrapperAccessCheckName(this));
}

// ---------------------------------------------------------------- generic links

namespace {

// The entry's generic container of the role; with create, a new one when
// there is none.
TGenericLinkContainer* GenericContainerOf(TUserEintrag* entry, TLinkRolle* role, bool create) {
    // An entry has its own container for each role it uses, recognized by the role object itself.
    // As a new one is made only after this search fails, a repeated call with create returns the
    // same container.
    TKernMultiLink* containers = entry->GenericContainersMember();
    for (int i = 0; i < containers->Count(); ++i) {
        auto* c = dynamic_cast<TGenericLinkContainer*>(containers->GetKernObject(i));
        if (c && c->RolleObject() == role) return c;
    }
    if (!create) return nullptr;
    // The class comes from the role, so a role can use a derived container class, as long as it
    // passes the check in GetContainerClass.
    TKernClassRTInfo* info = entry->GetKernClassRTInfo()->GetSystemRTInfo()->GetClasses().FindByClass(role->GetContainerClass());
    auto* c = static_cast<TGenericLinkContainer*>(entry->GetKernSystem()->CreateNewObjectByExpressionName(info->GetExpressionName()));
    // The role has to be set, since it is what the search above finds the container by.
    c->SetRolleObject(role);
    containers->AddKernObject(c);
    return c;
}

// The references to the entry and to the role are cleared before the deletion, so that neither
// keeps a container that no longer exists.
void DeleteGenericContainer(TGenericLinkContainer* container) {
    container->SetfromContainerObject(nullptr);
    container->SetRolleObject(nullptr);
    container->DoDelete();
}

// How many rows of the table of generic links name the container.
int32_t StoredLinkCount(TGenericLinkContainer* container) {
    IKernQuery* q = GetSystemQuery();
    // The query is borrowed and has to be returned. The destructor does this on each way out, also
    // when opening the query throws.
    struct Release {
        IKernQuery* q;
        ~Release() { ReleaseSystemQuery(q); }
    } release{q};
    // The system query is handed out for reuse, so it is closed before its text is replaced.
    q->Close();
    q->GetSQL() = {Format("SELECT COUNT(*) FROM link WHERE fromlinks=%d", {container->GetId()->AsInteger()})};
    q->Open();
    const int32_t count = q->GetFields().Fields(0).AsInteger();
    q->Close();
    return count;
}

}  // namespace

void TGenericLinkTyp::InitializeRollen() { MakeRollen(this, "GenericLinkRolle"); }

// A generic link is stored twice, once for each direction: the target goes into the source's
// container of role A, and the target's container of role B is entered at the source. Thus each
// side can list its links from its own container. Unlike IsLinkable, this needs both entries.
void TGenericLinkTyp::MakeLink(TUserEintrag* source, TUserEintrag* target) {
    if (!source || !target) throw EKernInternal("TGenericLinkTyp.MakeLink: no source or no target");
    if (!IsLinkable(source, target)) throw ExonLinkError(this, "MakeLink", this, target, source);
    TGenericLinkContainer* from = GenericContainerOf(source, RolleAObject(), true);
    // Each direction is checked for itself, so a repeated call adds nothing, and one where a
    // single direction is missing adds just that one.
    if (!from->LinksMember()->Includes(target)) from->LinksMember()->AddKernObject(target);
    TGenericLinkContainer* to = GenericContainerOf(target, RolleBObject(), true);
    if (!source->fromLinksMember()->Includes(to)) source->fromLinksMember()->AddKernObject(to);
}

// Takes both directions away separately and deletes a container once it is empty. Containers are
// only searched, not created. A missing entry makes the call do nothing.
void TGenericLinkTyp::DestroyLink(TUserEintrag* source, TUserEintrag* target) {
    if (!source || !target) return;
    if (TGenericLinkContainer* from = GenericContainerOf(source, RolleAObject(), false)) {
        if (from->LinksMember()->Includes(target)) {
            from->LinksMember()->Remove(target);
            if (from->LinksMember()->Count() == 0) DeleteGenericContainer(from);
        }
    }
    if (TGenericLinkContainer* to = GenericContainerOf(target, RolleBObject(), false)) {
        if (source->fromLinksMember()->Includes(to)) {
            source->fromLinksMember()->Remove(to);
            // The count below reads the database, so the removal has to be saved first. Otherwise
            // the row just removed would still be counted and the empty container would stay.
            SaveBeforeReading();
            // Other sessions may have linked entries that this one has not
            // loaded: the database tells whether the container is still used.
            if (StoredLinkCount(to) == 0) DeleteGenericContainer(to);
        }
    }
    GetSyncManager().UpdateDatabase();
}

void TGenericLinkTyp::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                   TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    // The base class allows reading only. Unless that answer is final, a logged-in user with the
    // right to administer folder links is allowed everything on the type.
    TLinkTyp::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    if (!isFinal && session && session->LoginObject() && UserHasRight(CurrentLogin(), kRightFolderLinksAdmin))
        result = true;
}

// Without a login nothing may be created. Link administrators may create types, and for all others
// the base class decides.
bool TGenericLinkTyp::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool& IsFinal) {
    if (!session || !session->LoginObject()) return false;
    if (UserHasRight(CurrentLogin(), kRightFolderLinksAdmin)) return true;
    return TLinkTyp::DoCheckCreate(session, subscriber, IsFinal);
}

void TGenericLinkRolle::InitializeNew() {
    TLinkRolle::InitializeNew();
    ContainerClassNameMember()->SetAsString("GenericLinkContainer");
}

void TGenericLinkRolle::GetLinks(TUserEintrag* eintrag, TKernObjectList* resultlist, TKernSubscriber* subscriber,
                                 int32_t requestedEvent) {
    if (!eintrag) return;
    // Reading must not change anything, so no container is created here. An entry without one
    // simply has no links for this role.
    TGenericLinkContainer* c = GenericContainerOf(eintrag, this, false);
    if (!c) return;
    Subscribe(c->LinksMember(), subscriber, requestedEvent);
    // The ids are passed on as they are, and positions without an id are removed afterwards.
    for (int i = 0; i < c->LinksMember()->Count(); ++i) resultlist->AddId(c->LinksMember()->GetObjectId(i));
    RemoveEmptyPositions(resultlist);
}

// A null container or one of another kind is ignored. Otherwise the list of links is marked as
// outdated and is read again at its next use.
void TGenericLinkRolle::RefreshEintraege(TLinkContainer* container) {
    auto* c = dynamic_cast<TGenericLinkContainer*>(container);
    if (!c) return;
    const TKernPersistenceState state = c->GetPersistenceState();
    // A container that has not been stored yet has nothing in the database to read again, so its
    // links stay as they are.
    if (state == bpsVirgin || state == bpsModifiedNew) return;
    c->LinksMember()->SetDbFetchState(KernFetchNotFetched);
    c->LinksMember()->SetDeriverState(KernDeriverSubscriptionsOutOfDate);
}

TClass TGenericLinkRolle::GetContainerClass() {
    TClass cls = TLinkRolle::GetContainerClass();
    if (!cls->InheritsFrom(TGenericLinkContainer::StaticClass()))
        throw Exception("TGenericLinkRolle.GetContainerClass: nicht vom Typ TGenericLinkContainer");
    return cls;
}

// Generic links live in containers and not in a named member of the entry, so there is no member
// whose right or visibility could forbid them.
bool TGenericLinkRolle::IsLinkableAsSource(TUserEintrag*) { return true; }

bool TGenericLinkRolle::LinkMemberVisible() { return true; }

void TGenericLinkRolle::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                     TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TLinkRolle::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    // For link administrators the result is set anew: reading and writing are allowed, every other
    // right is refused. For all others the answer of the base class stays, which is reading only.
    if (!isFinal && session && session->LoginObject() && UserHasRight(CurrentLogin(), kRightFolderLinksAdmin))
        result = right == kRightRead || right == kRightWrite;
}

// ---------------------------------------------------------------- custom links

namespace {

// Null stands for two cases: the object is no custom link, or it is one without a type.
TCustomLinkTyp* CustomTyp(TKernObject* linkObject) {
    auto* link = dynamic_cast<TCustomLink*>(linkObject);
    return link ? link->linktypObject() : nullptr;
}

// Rights member name of a custom role: linkMember, else the caption.
std::string RightsMemberName(TLinkRolle* role) {
    const std::string name = role->linkMemberMember()->GetAsString();
    return name.empty() ? role->BezeichnungMember()->GetAsString() : name;
}

// The role's type and the entry's member that holds the role's links: for
// role A the targets (customLinks), for role B the sources (fromCustomLinks).
TLinkTyp* TypAndMember(TLinkRolle* role, TUserEintrag* entry, TKernMultiLink*& member) {
    // The member is set in both cases, while the type is null if the role hangs on neither end.
    // Callers must pass a non-null entry.
    if (TLinkTyp* a = role->LinkAObject()) {
        member = entry->customLinksMember();
        return a;
    }
    member = entry->fromCustomLinksMember();
    return role->LinkBObject();
}

// Both the partner and the type have to match, because the customLinks of an entry hold the links
// of all custom types. Two entries can thus be linked once for each type.
bool IsLinked(TCustomLinkTyp* typ, TUserEintrag* source, TUserEintrag* target) {
    TKernMultiLink* targets = source->customLinksMember();
    for (int i = 0; i < targets->Count(); ++i)
        if (targets->GetKernObject(i) == target && CustomTyp(targets->GetLinkObject(i)) == typ) return true;
    return false;
}

// Deletes the link objects of the type in the member whose partner is not
// the one to keep.
void DeleteOtherLinks(TCustomLinkTyp* typ, TKernMultiLink* member, TUserEintrag* keep) {
    // Counts down because a deleted link drops out of the list. Links of other types and those to
    // the partner to keep are left alone, so a link that already exists is not deleted and made
    // again.
    for (int i = member->Count() - 1; i >= 0; --i) {
        if (member->GetKernObject(i) == keep) continue;
        auto* link = dynamic_cast<TCustomLink*>(member->GetLinkObject(i));
        if (link && link->linktypObject() == typ) link->DoDelete();
    }
}

bool MayWriteRightsMember(TUserEintrag* entry, TLinkRolle* role) {
    // A missing entry or role counts as allowed, since there is nothing to check on that side.
    return !entry || !role || UserMay(entry, 2, RightsMemberName(role));
}

}  // namespace

void TCustomLinkTyp::InitializeRollen() { MakeRollen(this, "CustomLinkRolle"); }

void TCustomLinkTyp::MakeLink(TUserEintrag* source, TUserEintrag* target) {
    if (!IsLinkable(source, target)) throw ExonLinkError(this, "MakeLink", this, target, source);
    // A single role allows one partner for each type, so the others are removed before the new
    // link is made. If the source is linked to X and now gets Y, the link to X is deleted first.
    // If it gets X again, that link is kept and IsLinked ends the call.
    if (RolleAObject()->IsSingleMember()->GetAsBoolean()) DeleteOtherLinks(this, source->customLinksMember(), target);
    // The same rule from the other side: if role B is single, the target loses its other sources
    // of this type.
    if (RolleBObject()->IsSingleMember()->GetAsBoolean()) DeleteOtherLinks(this, target->fromCustomLinksMember(), source);
    if (IsLinked(this, source, target)) return;
    TKernMultiLink* targets = source->customLinksMember();
    targets->AddKernObject(target);
    // Adding the target creates the link object, which is found at the last position. It must be
    // given its type here, because GetLinks, IsLinked and DestroyLink pass over links of any other
    // type or none.
    if (auto* link = dynamic_cast<TCustomLink*>(targets->GetLinkObject(targets->Count() - 1))) link->SetlinktypObject(this);
}

void TCustomLinkTyp::DestroyLink(TUserEintrag* source, TUserEintrag* target) {
    if (!IsDestroyable(source, target)) throw ExonLinkError(this, "DestroyLink", this, target, source);
    TKernMultiLink* targets = source->customLinksMember();
    for (int i = 0; i < targets->Count(); ++i) {
        // The same target can appear several times, once for each type, so the search goes on
        // until the link of this type is found. MakeLink keeps such a link from existing twice, so
        // the first match is enough.
        if (targets->GetKernObject(i) != target) continue;
        auto* link = dynamic_cast<TCustomLink*>(targets->GetLinkObject(i));
        if (link && link->linktypObject() == this) {
            link->DoDelete();
            return;
        }
    }
}

// Beyond the general check the user needs the right on the rights member of both entries, as a
// custom link shows on both sides.
bool TCustomLinkTyp::IsLinkable(TUserEintrag* source, TUserEintrag* target) {
    return TLinkTyp::IsLinkable(source, target) && MayWriteRightsMember(source, RolleAObject()) &&
           MayWriteRightsMember(target, RolleBObject());
}

bool TCustomLinkTyp::IsDestroyable(TUserEintrag* source, TUserEintrag* target) {
    if (!TLinkTyp::IsDestroyable(source, target)) return false;
    // If either role has DeleteTarget set, the link cannot be taken away by itself, whatever the
    // user's rights are.
    if (RolleAObject()->DeleteTargetMember()->GetAsBoolean() || RolleBObject()->DeleteTargetMember()->GetAsBoolean())
        return false;
    return MayWriteRightsMember(source, RolleAObject()) && MayWriteRightsMember(target, RolleBObject());
}

void TCustomLinkRolle::GetLinks(TUserEintrag* eintrag, TKernObjectList* resultlist, TKernSubscriber* subscriber,
                                int32_t requestedEvent) {
    if (!eintrag) return;
    TKernMultiLink* member = nullptr;
    TLinkTyp* typ = TypAndMember(this, eintrag, member);
    Subscribe(member, subscriber, requestedEvent);
    // The role decides the direction: role A reads the partner from the link's customLinks end,
    // role B from its fromCustomLinks end.
    const bool targets = member == eintrag->customLinksMember();
    for (int i = 0; i < member->Count(); ++i) {
        auto* link = dynamic_cast<TCustomLink*>(member->GetLinkObject(i));
        // The member holds the links of all custom types, so those of other types are skipped
        // here.
        if (!link || link->linktypObject() != typ) continue;
        TKernSingleLink* partner = targets ? link->customLinksMember() : link->fromCustomLinksMember();
        resultlist->AddId(partner->GetObjectId());
    }
    // The partners are loaded in one fetch.
    if (resultlist->Count() > 0) resultlist->EnsureRange(0, resultlist->Count() - 1);
    RemoveEmptyPositions(resultlist);
}

bool TCustomLinkRolle::MayAccessLinks(TUserEintrag* entry, TKernSubscriber* subscriber, int32_t) {
    return UserMay(entry, 1, RightsMemberName(this), subscriber);
}

bool TCustomLinkRolle::HasContainer(TUserEintrag* entry, TKernSubscriber* subscriber) {
    // The general conditions come first. After them either the switch or at least one link of this
    // type is needed.
    if (!TLinkRolle::HasContainer(entry, subscriber)) return false;
    Subscribe(AlwaysCreateContainerMember(), subscriber, RequestResubscribe);
    if (AlwaysCreateContainerMember()->GetAsBoolean()) return true;
    TKernMultiLink* member = nullptr;
    TLinkTyp* typ = TypAndMember(this, entry, member);
    // The first link of the type brings the container, the last one takes it.
    Subscribe(member, subscriber, RequestResubscribe);
    for (int i = 0; i < member->Count(); ++i)
        if (CustomTyp(member->GetLinkObject(i)) == typ) return true;
    return false;
}

void TCustomLinkRolle::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TLinkRolle::QorMemberChanged(Session, Sender);
    // Two changes at this role clear DeleteTarget at the partner: this role is no longer single,
    // or this role gets DeleteTarget itself. So DeleteTarget cannot be set on both by this way.
    // Clearing it at the partner is no such change, so the call does not bounce back and forth.
    const bool singleOff = Sender == IsSingleMember() && !IsSingleMember()->GetAsBoolean();
    const bool deleteOn = Sender == DeleteTargetMember() && DeleteTargetMember()->GetAsBoolean();
    if (!singleOff && !deleteOn) return;
    if (TLinkRolle* partner = GetPartnerRolle()) partner->DeleteTargetMember()->SetAsBoolean(false);
}

void TCustomLinkRolle::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                    TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TLinkRolle::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    // Only writing DELETETARGET is treated specially; for everything else the answer of the base
    // class stands.
    if (right != kRightWrite || memberName != "DELETETARGET") return;
    TLinkRolle* partner = GetPartnerRolle();
    const bool partnerSingle = partner && partner->IsSingleMember()->GetAsBoolean();
    // DeleteTarget may be written only while the partner role is single, the same condition that
    // QorMemberChanged keeps up afterwards. If it is not met, the refusal is made final, so that a
    // later rule that respects isFinal cannot lift it.
    result = partnerSingle;
    if (!partnerSingle) isFinal = true;
}

}  // namespace kalmor
