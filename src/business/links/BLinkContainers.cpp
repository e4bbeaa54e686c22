// The link containers that show an entry's links: wrapper, generic, SQL,
// date-filter and pseudo containers.
#include "business/links/BLinks.h"

#include <cassert>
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

// ---------------------------------------------------------------- link containers

namespace {

// The link type of the container's role; raises when the role has none.
TLinkTyp* ContainerLinkTyp(TLinkContainer* container, TLinkRolle* role) {
    // The A link object wins when the role has both; B is only asked when A is null. The exception
    // is reached with neither.
    if (TLinkTyp* a = role->LinkAObject()) return a;
    if (TLinkTyp* b = role->LinkBObject()) return b;
    throw EXonIllegalStateError(container, "CheckDelete", "LinkRolle hat keinen Link.");
}

// Brings the list to the content of the source in place: position by
// position overwrite, append the rest, remove the surplus from the end.
void AssignInPlace(TKernObjectList* list, TKernObjectList* source) {
    // Example: list 1, 2, 3 and source 1, 4. Position 0 already matches and is not written,
    // position 1 is set to 4, and position 2 is removed, leaving 1, 4. An empty source empties the
    // list.
    const int n = source->Count();
    for (int i = 0; i < n; ++i) {
        if (i < list->Count()) {
            if (list->GetObjectId(i) != source->GetObjectId(i)) list->SetIdByIndex(i, source->GetObjectId(i));
        } else {
            list->AddId(source->GetObjectId(i));
        }
    }
    // Going from the end down to n means a removal never shifts an index still to be visited.
    for (int i = list->Count() - 1; i >= n; --i) list->RemoveByIndex(i);
}

}  // namespace


// The base class refuses no parent and looks at none of its arguments.
bool TLinkContainer::MayCreateContainer(TUserEintrag*, TKernSubscriber*, int32_t) { return true; }

// Each kind of container knows where its parent entry is kept.
TUserEintrag* TLinkContainer::GetParent() { throw Exception("TLinkcontainer.GetParent: abstrakte Methode."); }

// The role does the lookup, starting from the parent. The caller's requested event is ignored and
// RequestReevaluate is passed on instead. Without a role nothing is added to the result list.
void TLinkContainer::GetEintraege(TKernObjectList* resultlist, TKernSubscriber* subscriber, int32_t) {
    if (TLinkRolle* role = RolleObject()) role->GetLinks(GetParent(), resultlist, subscriber, RequestReevaluate);
}

// Collects into a temporary list through the virtual GetEintraege, so each container kind supplies
// its own entries. Only after that succeeds is the member list changed; an exception during the
// lookup leaves it as it was.
void TLinkContainer::DeriveEintraege(TKernElement*, bool subscribe) {
    std::unique_ptr<TKernObjectList> found(new TKernObjectList(nullptr));
    // A null subscriber means the entries are read once without registering for later changes.
    GetEintraege(found.get(), subscribe ? EintraegeSubscriber_.get() : nullptr, RequestReevaluate);
    AssignInPlace(EintraegeMember(), found.get());
}

// The role refreshes its side first, and then the own list is marked out of date so that it is
// derived again. Without a role only the marking happens.
void TLinkContainer::RefreshEintraege() {
    if (TLinkRolle* role = RolleObject()) role->RefreshEintraege(this);
    EintraegeMember()->SetDeriverState(KernDeriverValueOutOfDate);
}

// Whether a pair fits is decided by the role; a container without a role accepts nothing.
bool TLinkContainer::IsLinkable(TUserEintrag* eintrag) {
    TLinkRolle* role = RolleObject();
    return role && role->IsLinkable(GetParent(), eintrag);
}

// Stricter than IsLinkable: the link type must exist and have its createLink flag set before the
// role is asked about the particular entry.
bool TLinkContainer::AllowLink(TUserEintrag* eintrag) {
    TLinkRolle* role = RolleObject();
    if (!role) return false;
    TLinkTyp* typ = role->GetLinkTyp();
    if (!typ || !typ->createLinkMember()->GetAsBoolean()) return false;
    return IsLinkable(eintrag);
}

// Without a role the call does nothing and reports nothing. IsLinkable and AllowLink are not
// consulted here.
void TLinkContainer::LinkTo(TUserEintrag* eintrag) {
    if (TLinkRolle* role = RolleObject()) role->MakeLink(GetParent(), eintrag);
}

void TLinkContainer::RemoveLink(TUserEintrag* eintrag) {
    if (TLinkRolle* role = RolleObject()) role->DestroyLink(GetParent(), eintrag);
}

// Links a newly created entry to the parent. Unlike LinkTo, it looks first at whether a wrapper
// role's member is a single link, because linking there would replace the present partner.
void TLinkContainer::LinkNewEntry(TUserEintrag* entry) {
    TLinkRolle* role = RolleObject();
    if (!role) return;
    if (auto* wrapper = dynamic_cast<TWrapperLinkRolle*>(role)) {
        // A single link that already holds an object keeps it.
        auto* single = dynamic_cast<TKernSingleLink*>(WrapperWriteableLinkMember(wrapper, GetParent()));
        // The new entry then stays unlinked, and the caller gets no error. An empty single link,
        // or a member that is no single link, goes on to MakeLink.
        if (single && single->GetKernObject()) return;
    }
    role->MakeLink(GetParent(), entry);
}

// Runs before the object exists, so the role is asked with a null entry. The class only serves the
// message text and may be null; a missing role also raises.
void TLinkContainer::CheckLinkNewEntry(TClass cls) {
    TLinkRolle* role = RolleObject();
    if (!role || !role->IsLinkable(GetParent(), nullptr))
        throw Exception(Format("Not allowed to create object of class %s inside this container", {cls ? cls->Name : ""}));
}

// Proposes the first of the role's target classes for a new entry. The result is null when there
// is no role or no target class.
TClass TLinkContainer::GetDefaultType() {
    TLinkRolle* role = RolleObject();
    TKernClassRTInfo* first = role ? links::FirstClass(role->TargetClassNameMember()) : nullptr;
    return first ? first->GetObjectClass() : nullptr;
}

// The type that covers the whole list is the common superclass of the target classes, whereas
// GetDefaultType picks just one of them.
TClass TLinkContainer::GetEintraegeType() {
    TLinkRolle* role = RolleObject();
    TKernClassRTInfo* common = role ? role->TargetClassNameMember()->CommonSuperClass() : nullptr;
    return common ? common->GetObjectClass() : nullptr;
}

// The type depends on the role's target classes, so the subscriber is registered on that member
// before the value is returned.
TClass TLinkContainer::GetValueType(TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (TLinkRolle* role = RolleObject()) Subscribe(role->TargetClassNameMember(), subscriber, requestedEvent);
    return GetEintraegeType();
}

// With no role the text is empty, which makes the loop in GetCommandNames add no command.
std::string TLinkContainer::GetCreateableClasses(TKernSubscriber* subscriber) {
    TLinkRolle* role = RolleObject();
    return role ? role->GetCreateableClasses(subscriber) : std::string();
}

TKernObjectList* TLinkContainer::GetGridDefsMember() {
    TLinkRolle* role = RolleObject();
    return role ? role->gridDefsMember() : nullptr;
}

TEintrag* TLinkContainer::GetContainerParent() { return GetParent(); }

// An icon stored at the role takes precedence over the class icon. Both the role reference and its
// icon member are subscribed, so swapping the role counts as a change just as editing its icon
// does.
int32_t TLinkContainer::CalcIconIndex(TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(RolleMember(), subscriber, requestedEvent);
    if (TLinkRolle* role = RolleObject()) {
        Subscribe(role->PersistentIconMember(), subscriber, requestedEvent);
        const int32_t icon = role->PersistentIconMember()->GetAsInteger();
        // -1 stands for no icon of its own, so 0 is a usable index.
        if (icon != -1) return icon;
    }
    return GetClassIconIndexOf(ClassType());
}

// The shared helper gets the first chance to supply the text; otherwise the role's name is shown,
// or an empty text without a role. SubscribeToStringRepresentation has to follow the same members.
std::string TLinkContainer::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    TLinkRolle* role = RolleObject();
    return role ? role->BezeichnungMember()->GetAsString() : std::string();
}

void TLinkContainer::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    // Subscribing to the role reference comes before the null test, so that a role assigned later
    // is noticed too.
    Subscribe(RolleMember(), subscriber, requestedEvent);
    if (TLinkRolle* role = RolleObject()) Subscribe(role->BezeichnungMember(), subscriber, requestedEvent);
}

// Adds one create command per creatable class after the inherited commands, provided the role
// permits creating targets and the category is 1 or 2.
void TLinkContainer::GetCommandNames(std::vector<std::string>& cmdList, int32_t category,
                                     TKernSubscriber* subscriber, int32_t reqEvent) {
    TContainer::GetCommandNames(cmdList, category, subscriber, reqEvent);
    TLinkRolle* role = RolleObject();
    if (!role || !role->CanCreateTargetMember()->GetAsBoolean()) return;
    if (category != 1 && category != 2) return;
    const std::string names = GetCreateableClasses(subscriber);
    // Splits the names at the commas: "A,B" gives CmdCreateObject_A and CmdCreateObject_B. The
    // last name has no comma after it, so its end is the end of the text.
    size_t start = 0;
    while (start < names.size()) {
        size_t end = names.find(',', start);
        if (end == std::string::npos) end = names.size();
        cmdList.push_back("CmdCreateObject_" + names.substr(start, end - start));
        start = end + 1;
    }
}

// Deletion needs the consent of the base class and a destroyable link for each entry in the list.
// The first refusal ends the check, either as an exception or as false, depending on
// raiseException. Without a role there are no links to ask about.
bool TLinkContainer::CheckDelete(bool raiseException, TKernObjectList* originator) {
    if (!TContainer::CheckDelete(raiseException, originator)) return false;
    TLinkRolle* role = RolleObject();
    if (!role) return true;
    // A role without a link object raises here even when raiseException is false.
    TLinkTyp* typ = ContainerLinkTyp(this, role);
    TUserEintrag* parent = GetParent();
    TKernObjectList* entries = EintraegeMember();
    for (int i = 0; i < entries->Count(); ++i) {
        auto* entry = dynamic_cast<TUserEintrag*>(entries->GetKernObject(i));
        if (typ->IsDestroyable(parent, entry)) continue;
        if (raiseException) throw ExonLinkError(this, "CheckDelete", typ, entry, parent);
        return false;
    }
    return true;
}

// Grants any right by default and leaves isFinal untouched; subclasses narrow the answer.
void TLinkContainer::DoCheckRight(TQorSession*, int32_t, const std::string&, TKernSubscriber*, bool&, bool& result) {
    result = true;
}

// Null when the reference is empty or its object is no TUserEintrag.
TUserEintrag* TWrapperLinkContainer::GetParent() {
    return dynamic_cast<TUserEintrag*>(ParentEintragMember()->GetKernObject());
}

void TWrapperLinkContainer::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                         TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    // The base call must come first: it sets result to true and would otherwise undo the refusal
    // of the delete right below.
    TLinkContainer::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    if (right == kRightDelete) {
        result = false;
        isFinal = true;
    }
}

TUserEintrag* TGenericLinkContainer::GetParent() { return fromContainerObject(); }

// Works like ContainsClass except for the final question, which is Includes here and Accepts
// there. A null class, a class without runtime information or a missing role gives false.
bool TGenericLinkContainer::CanContainClass(TClass cls) {
    TLinkRolle* role = RolleObject();
    TKernClassRTInfo* info = cls ? GetKernClassRTInfo()->GetSystemRTInfo()->GetClasses().FindByClass(cls) : nullptr;
    return role && info && role->TargetClassNameMember()->Includes(info);
}

bool TGenericLinkContainer::ContainsClass(TClass cls) {
    TLinkRolle* role = RolleObject();
    TKernClassRTInfo* info = cls ? GetKernClassRTInfo()->GetSystemRTInfo()->GetClasses().FindByClass(cls) : nullptr;
    return role && info && role->TargetClassNameMember()->Accepts(info);
}

// SQL link containers narrow the role's links by an SQL condition (a multi
// link read through its own mapping) or by a filter in memory.

void TSqlLinkContainer::DeriveOrderClause(TKernElement*, bool) { OrderClauseMember()->SetAsString(""); }

// Subclasses supply their condition by overriding this, as TDateFilterContainer does; the order
// clause works the same way.
void TSqlLinkContainer::DeriveWhereClause(TKernElement*, bool) { WhereClauseMember()->SetAsString(""); }

// Lets everything through unless a subclass overrides it. It is consulted only when the entries
// are not fetched by SQL.
bool TSqlLinkContainer::InMemoryFilter(TUserEintrag*, TKernSubscriber*, int32_t) { return true; }

// Takes one of three paths: unfiltered containers use the inherited lookup, a multi link is
// fetched with the SQL clauses, and anything else is read through the role and filtered entry by
// entry.
void TSqlLinkContainer::GetEintraege(TKernObjectList* resultlist, TKernSubscriber* subscriber, int32_t requestedEvent) {
    // Registered before the flag is read, so that switching the filter on or off is noticed on
    // whichever path is taken.
    Subscribe(FilteredMember(), subscriber, RequestResubscribe);
    if (!FilteredMember()->GetAsBoolean()) return TWrapperLinkContainer::GetEintraege(resultlist, subscriber, requestedEvent);
    // A filtered container without a wrapper role is a programming error: it
    // is refused in every build, never answered with an empty list.
    TLinkRolle* role = RolleObject();
    if (!role) throw EKernInternal("TSqlLinkcontainer: Rolle = nil.");
    auto* wrapper = dynamic_cast<TWrapperLinkRolle*>(role);
    if (!wrapper) throw EKernInternal("TSqlLinkContainer: Rolle is not TWrapperlinkRolle.");
    TUserEintrag* parent = GetParent();
    // The role names the parent's member that holds the links. If there is no parent, or the
    // member is no multi link, the cast below yields null and the in-memory path is used.
    TKernMember* member = parent ? parent->FindMemberByName(wrapper->EintraegeExpMember()->GetAsString()) : nullptr;
    if (auto* multi = dynamic_cast<TKernMultiLink*>(member)) {
        // The condition is evaluated on stored data, so saving has to come before the fetch.
        SaveBeforeReading();
        try {
            multi->FetchBySQLCondition(resultlist, WhereClauseMember()->GetAsString(), OrderClauseMember()->GetAsString());
        } catch (const std::exception& e) {
            // A failed query is logged and not passed on. The subscriptions below are still
            // placed, so a later change of a clause can trigger another attempt.
            LogError("BLinks", Format("TSqlLinkContainer.Refresh: %s", {e.what()}));
        }
        // The fetch receives no subscriber, so what the result depends on is registered by hand:
        // the first target class, the entries' back links and both clauses.
        if (subscriber) {
            if (TKernClassRTInfo* first = links::FirstClass(role->TargetClassNameMember()))
                Subscribe(GetKernSystem()->GetClassByExpressionName(first->GetExpressionName()), subscriber, requestedEvent);
            auto* partner = dynamic_cast<TWrapperLinkRolle*>(role->GetPartnerRolle());
            // The partner role names the member that leads from an entry back to the parent.
            // Watching it on the fetched entries reveals when one of them is linked elsewhere;
            // entries without such a member are skipped.
            const std::string back = partner ? partner->EintraegeExpMember()->GetAsString() : std::string();
            if (!back.empty())
                for (int i = 0; i < resultlist->Count(); ++i)
                    if (TKernObject* entry = resultlist->GetKernObject(i))
                        if (TKernMember* m = entry->FindMemberByName(back)) Subscribe(m, subscriber, RequestResubscribe);
            // A changed clause can alter which entries match, so it asks for a reevaluation and
            // not merely for new subscriptions.
            Subscribe(WhereClauseMember(), subscriber, RequestReevaluate);
            Subscribe(OrderClauseMember(), subscriber, RequestReevaluate);
        }
        return;
    }
    // The unfiltered links go into a list of their own, so the caller's list receives only what
    // passes. Neither clause is read on this path; InMemoryFilter alone decides.
    std::unique_ptr<TKernObjectList> links(new TKernObjectList(nullptr));
    role->GetLinks(parent, links.get(), subscriber, RequestResubscribe);
    for (int i = 0; i < links->Count(); ++i) {
        auto* entry = dynamic_cast<TUserEintrag*>(links->GetKernObject(i));
        // Objects that are no TUserEintrag are dropped before the filter sees them.
        if (entry && InMemoryFilter(entry, subscriber, RequestReevaluate)) resultlist->AddKernObject(entry);
    }
}

// With the filter on, only the own list is invalidated; the role's refresh is reserved for the
// unfiltered case, where the entries come straight from the role.
void TSqlLinkContainer::RefreshEintraege() {
    if (FilteredMember()->GetAsBoolean())
        EintraegeMember()->SetDeriverState(KernDeriverValueOutOfDate);
    else
        TWrapperLinkContainer::RefreshEintraege();
}

// Date filter containers: the entries whose "datum" lies in a range, and
// whose "typ" is the filter object when one is set.

void TDateFilterContainer::InitializeNew() {
    // A new container starts with the filter on and both bounds set to today.
    TSqlLinkContainer::InitializeNew();
    FilteredMember()->SetAsBoolean(true);
    dateFilterMember()->SetAsBoolean(true);
    // The whole part of a date value counts days and the fraction is the time, so floor turns
    // 45000.75 into 45000.
    const TDateTime today = std::floor(Now());
    VonDatumMember()->SetAsDateTime(today);
    BisDatumMember()->SetAsDateTime(today);
}

void TDateFilterContainer::DeriveOrderClause(TKernElement*, bool) { OrderClauseMember()->SetAsString("creationdatetime"); }

// Builds the condition from up to two parts. With a date condition D and a filter object of id 7
// the result is "(D) and (typ=7)"; with the object alone it is "typ=7"; with neither it stays
// empty.
void TDateFilterContainer::DeriveWhereClause(TKernElement*, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? WhereClauseSubscriber_.get() : nullptr;
    // All four inputs are watched, including those that currently add nothing, since a change in
    // one of them can add or remove a part.
    for (TKernDirectElement* m : std::initializer_list<TKernDirectElement*>{dateFilterMember(), typFilterMember(),
                                                                          VonDatumMember(), BisDatumMember()})
        Subscribe(m, subscriber, RequestResubscribe);
    std::string where;
    const TDateTime von = VonDatumMember()->GetAsDateTime();
    const TDateTime bis = BisDatumMember()->GetAsDateTime();
    // A date of 0 means not set. The range enters the condition only when the switch is on and
    // both bounds are set.
    if (dateFilterMember()->GetAsBoolean() && von != 0 && bis != 0) where = SqlHelper().BetweenDates("datum", von, bis);
    if (TKernObject* typ = typFilterMember()->GetKernObject()) {
        const std::string typCondition = Format("typ=%d", {typ->GetId()->AsInteger()});
        where = where.empty() ? typCondition : Format("(%s) and (%s)", {where, typCondition});
    }
    WhereClauseMember()->SetAsString(where);
}

// The in-memory counterpart of the where clause, reading the same four members. It ignores its
// subscriber; GetEintraege registers the dependencies instead.
bool TDateFilterContainer::InMemoryFilter(TUserEintrag* entry, TKernSubscriber*, int32_t) {
    if (!dateFilterMember()->GetAsBoolean()) return true;
    const TDateTime von = VonDatumMember()->GetAsDateTime();
    const TDateTime bis = BisDatumMember()->GetAsDateTime();
    auto* datumMember = dynamic_cast<TKernAttribute*>(entry->FindMemberByName("datum"));
    // An entry without a "datum" attribute counts as 0 and so falls below any positive lower
    // bound.
    const double datum = datumMember ? datumMember->GetAsVariant().AsDouble() : 0;
    bool passes = true;
    // Bounds are inclusive, and a bound of 0 leaves that side open. With both at 0 any date
    // passes.
    if (von != 0 && bis != 0)
        passes = von <= datum && datum <= bis;
    else if (bis != 0)
        passes = datum <= bis;
    else if (von != 0)
        passes = datum >= von;
    if (!passes) return false;
    TKernObject* typ = typFilterMember()->GetKernObject();
    if (!typ) return true;
    auto* typMember = dynamic_cast<TKernObjectReference*>(entry->FindMemberByName("typ"));
    // Compares object identity. An entry that has no "typ" reference at all is let through.
    return !typMember || typMember->GetKernObject() == typ;
}

// Registers the filter settings before the inherited lookup, because InMemoryFilter does not
// subscribe to them itself. The bounds ask for a reevaluation, the switch and the filter object
// for a resubscription.
void TDateFilterContainer::GetEintraege(TKernObjectList* resultlist, TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(VonDatumMember(), subscriber, RequestReevaluate);
    Subscribe(BisDatumMember(), subscriber, RequestReevaluate);
    Subscribe(dateFilterMember(), subscriber, RequestResubscribe);
    Subscribe(typFilterMember(), subscriber, RequestResubscribe);
    TSqlLinkContainer::GetEintraege(resultlist, subscriber, requestedEvent);
}

// Appends the date range to the inherited text, but only for a filtered container in the classic
// client.
std::string TDateFilterContainer::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    text = TSqlLinkContainer::GetStringRepresentation(representation);
    if (!FilteredMember()->GetAsBoolean() || !glbProjekt::IsClassicClient()) return text;
    // Cutting off the time compares whole days: 45000.2 and 45000.9 count as the same day and give
    // the short form.
    const TDateTime von = std::floor(VonDatumMember()->GetAsDateTime());
    const TDateTime bis = std::floor(BisDatumMember()->GetAsDateTime());
    if (von != bis)
        return Format("%s, %s-%s", {text, VonDatumMember()->GetStringRepresentation(1), BisDatumMember()->GetStringRepresentation(1)});
    const TDateTime today = std::floor(Now());
    // With today at 45000, a single day of 45000 reads "Heute", 44999 reads "Gestern", and any
    // other day is written out as a date.
    if (von == today) return Format("%s Heute", {text});
    if (von == today - 1) return Format("%s Gestern", {text});
    return Format("%s, %s", {text, VonDatumMember()->GetStringRepresentation(1)});
}

// Follows the same conditions as GetStringRepresentation. The filter flag is watched before it is
// tested, so turning it on later updates the text; the bounds matter only while it is on.
void TDateFilterContainer::SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                                           int32_t requestedEvent) {
    TSqlLinkContainer::SubscribeToStringRepresentation(representation, subscriber, requestedEvent);
    if (!glbProjekt::IsClassicClient()) return;
    Subscribe(FilteredMember(), subscriber, requestedEvent);
    if (!FilteredMember()->GetAsBoolean()) return;
    Subscribe(VonDatumMember(), subscriber, requestedEvent);
    Subscribe(BisDatumMember(), subscriber, requestedEvent);
}

// A pseudo container holds a place: it lists nothing and links nothing.

void TPseudoContainer::GetEintraege(TKernObjectList*, TKernSubscriber*, int32_t) {}
// AllowLink relies on this answer and therefore refuses as well.
bool TPseudoContainer::IsLinkable(TUserEintrag*) { return false; }
bool TPseudoContainer::GetExpandable() { return false; }
TClass TPseudoContainer::GetDefaultType() { return nullptr; }
// GetValueType returns this result, so it is null there too.
TClass TPseudoContainer::GetEintraegeType() { return nullptr; }

}  // namespace kalmor
