// The root of the business classes: rights checks of objects, members and
// classes, the delete protocol over owned and linked objects, the reaction to
// member changes and the utilities every business object shares.
#include "business/core/BusinessClassesRoot.h"

#include <memory>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/Sync.h"
#include "business/core/SystemContext.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"

namespace kalmor {
namespace {

// Answers whether the session's user may read, write, create or delete, and carries out deletes
// and change reactions on that basis. CheckRight is the centre: a fast exit, the class hook or the
// user's rights entries give the verdict, and CheckMemberRight, CheckLinkMember and CheckDelete
// all go through it. A delete runs in a fixed order: CheckDelete, then DoDelete with the scripts,
// then DoDeleteImpl, which handles owned objects before the object itself. Changes arrive in
// ReceiveEventFromOwned, which runs QorMemberChanged and then passes the modification up the
// ModifOwner chain. The suppression switch, the script service and the rights counter are shared
// by the whole process.
constexpr const char* kLogCategory = "businessclassesroot";

// constinit makes the compiler insist on constant initialisation, so these three values can be
// used even while the static objects of other files are still being constructed.
constinit ProcessValue<bool> memberChangedSuppressed{"BusinessClassesRoot.MemberChangedSuppressed"};
constinit ProcessValue<TEventScriptService> eventScripts{"BusinessClassesRoot.EventScripts"};
constinit ProcessValue<uint64_t> rightsGeneration{"BusinessClassesRoot.RightsGeneration"};

// A nil session is a programming error of the caller.
void AssertSession(const TQorSession* session, const char* operation) {
    // Raised at once, so that the code after the call can use the session pointer without testing
    // it again.
    if (!session) throw EKernInternal(Format("Assertion failed: %s without session (BusinessClasses)", {operation}));
}

// Accepts null and gives null for a member that is not an association end. The static_cast relies
// on IsRole having been asked first.
TKernRoleRTInfo* RoleOf(TKernMember* member) {
    TKernMemberRTInfo* info = member ? member->GetKernMemberRTInfo() : nullptr;
    return info && info->IsRole() ? static_cast<TKernRoleRTInfo*>(info) : nullptr;
}

// An association end that holds links of its own: computed ends are left to
// what they are computed from.
TKernRoleRTInfo* StoredLinkRoleOf(TKernMember* member) {
    return member && !member->GetIsDerived() ? RoleOf(member) : nullptr;
}

// Gives null both for a null object and for an object outside the business classes. Callers use
// that one test to skip either case.
TBusinessClassesRoot* AsBusinessObject(TKernObject* object) { return dynamic_cast<TBusinessClassesRoot*>(object); }

// The member's own size; the framework has no instance size of its own.
int32_t InstanceSizeOf(TKernMember* member) {
    // The first cast that succeeds wins, so a more derived type has to be asked before its base.
    // TKernAttribute therefore comes after the special attributes, and sizeof(TKernMember) is what
    // remains when no cast fits.
    if (dynamic_cast<TKernMultiLink*>(member)) return sizeof(TKernMultiLink);
    if (dynamic_cast<TKernObjectList*>(member)) return sizeof(TKernObjectList);
    if (dynamic_cast<TKernSingleLink*>(member)) return sizeof(TKernSingleLink);
    if (dynamic_cast<TKernObjectReference*>(member)) return sizeof(TKernObjectReference);
    if (dynamic_cast<TBAString*>(member)) return sizeof(TBAString);
    if (dynamic_cast<TBABlob*>(member)) return sizeof(TBABlob);
    if (dynamic_cast<TKernAttribute*>(member)) return sizeof(TKernAttribute);
    return sizeof(TKernMember);
}

// The size of the value a member holds.
int32_t PayloadOf(TKernMember* member) {
    // Strings and blobs count the length of their text form, so a string holding "abcd" gives 4.
    // Integers give a fixed 4, the wider number types 8, and links 0, because MemFootprint counts
    // owned partners itself.
    if (dynamic_cast<TBAString*>(member) || dynamic_cast<TBABlob*>(member))
        return static_cast<int32_t>(member->GetStringRepresentation(1).size());
    if (dynamic_cast<TBAInteger*>(member)) return 4;
    if (dynamic_cast<TBACurrency*>(member) || dynamic_cast<TBAFloat*>(member) || dynamic_cast<TBADateTime*>(member))
        return 8;
    return 0;
}

}  // namespace

bool GetMemberChangedSuppressed() { return *memberChangedSuppressed; }
void SetMemberChangedSuppressed(bool value) { *memberChangedSuppressed = value; }

// previous_ is initialised before the body sets the switch, which is what lets brackets nest. If
// the outer one finds false and sets true, an inner one finds true and restores true, and only the
// end of the outer one brings false back.
TMemberChangedSuppression::TMemberChangedSuppression() : previous_(*memberChangedSuppressed) {
    *memberChangedSuppressed = true;
}
TMemberChangedSuppression::~TMemberChangedSuppression() { *memberChangedSuppressed = previous_; }

uint64_t RightsGeneration() { return *rightsGeneration; }
void RightsChanged() { ++*rightsGeneration; }

void SetEventScriptService(TEventScriptService service) { *eventScripts = std::move(service); }
const TEventScriptService& GetEventScriptService() { return *eventScripts; }

void TEventScriptManager::FireEvent(int kind, TKernObject* object, const std::string& memberName) {
    // An empty std::function throws when it is called, so the service's member is tested first.
    // That is how a process without scripting passes through here quietly.
    if (eventScripts->FireEvent && glbProjekt::EventsDisabledCount() <= 0) eventScripts->FireEvent(kind, object, memberName);
}

// Has the same gate as FireEvent, but the service runs these scripts at once. DoDelete depends on
// that, because the object is taken apart directly afterwards.
void TEventScriptManager::RunDeleteEvents(TKernObject* object) {
    if (eventScripts->RunDeleteEvents && glbProjekt::EventsDisabledCount() <= 0) eventScripts->RunDeleteEvents(object);
}

// ------------------------------------------------------------------ rights

bool TBusinessClassesRoot::CheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                      TKernSubscriber* subscriber) {
    // The verdict is built in stages: missing login, fast exits, the class hook DoCheckRight, and
    // last the user's rights entries, which receive the hook's result as their default. The order
    // matters, since each stage relies on the earlier ones having returned.
    AssertSession(session, "CheckRight");
    TProjektbearbeiter* login = session->LoginObject();
    if (!login) {
        LogWarn(kLogCategory, "CheckRight called with session.login=nil");
        return right == kRightRead && (InheritsFrom(TQorSession::StaticClass()) || InheritsFrom(TProperty::StaticClass()) ||
                              InheritsFrom(TDBVersion::StaticClass()));
    }
    std::string name = text::UpperCase(memberName);
    // The fast exits come before any subscription or rights evaluation.
    if (session->IsSystemContext()) return true;
    if (name.empty() && right == kRightRead) return true;
    // The verdict depends on who is logged in, so a change of the login must make the subscriber
    // ask again. The fast exits above return without this subscription.
    if (subscriber) session->LoginMember()->AddSubscription(subscriber, KernEventSet({EventValueChanged}), RequestResubscribe);
    // "*" is cleared only after the fast exit for empty names. Reading "" has already passed by
    // then, while reading "*" also means the whole object but goes on to the hook and the rights
    // entries.
    if (name == "*") name.clear();
    bool isFinal = false;
    bool result = false;
    // isFinal and result are passed by reference. A hook that touches neither leaves false and
    // false, while the root's own hook sets result to true.
    DoCheckRight(session, right, name, subscriber, isFinal, result);
    // A hook may not finalise a verdict on a name that is not a member (a
    // custom field, say): the rights entries decide those.
    if (!name.empty() && !FindMemberByName(name)) isFinal = false;
    // In super user mode the rights entries are asked even when the hook called its verdict final.
    // Otherwise a final result is returned as the hook left it.
    if (!isFinal || glbProjekt::IsSuperUserMode())
        result = login->HasElementRight(right, this, name, result, subscriber, RequestReevaluate);
    return result;
}

bool TBusinessClassesRoot::CheckMemberRight(TQorSession* session, int32_t right, TKernMember* member,
                                            TKernSubscriber* subscriber) {
    // A null member, or one without type information, turns into the empty name and so asks about
    // the whole object. For a logged-in user a read then passes at once.
    TKernMemberRTInfo* info = member ? member->GetKernMemberRTInfo() : nullptr;
    return CheckRight(session, right, info ? info->GetExpressionName() : std::string(), subscriber);
}

// Works on a class because no object exists yet. The order is system context, missing login
// (refused), the class's hook, and then the class rights with the hook's result as default unless
// the hook declared it final.
bool TBusinessClassesRoot::CheckCreate(TClass cls, TQorSession* session, TKernSubscriber* subscriber) {
    AssertSession(session, "CheckCreate");
    if (session->IsSystemContext()) return true;
    TProjektbearbeiter* login = session->LoginObject();
    if (!login) return false;
    bool isFinal = false;
    const bool result = DoCheckCreateOf(cls, session, subscriber, isFinal);
    if (isFinal) return result;
    return login->HasClassRight(kRightCreate, cls, "", result, nullptr, RequestReevaluate);
}

// Leaves the final flag alone, so by default a right is granted unless the user's rights entries
// decide otherwise.
void TBusinessClassesRoot::DoCheckRight(TQorSession*, int32_t, const std::string&, TKernSubscriber*, bool&,
                                        bool& result) {
    result = true;
}

// The opposite default to DoCheckRight: creating is refused unless a subclass or the class rights
// allow it.
bool TBusinessClassesRoot::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return false; }

bool TBusinessClassesRoot::CheckMemberVisible(const std::string& memberName) {
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    // "dpName" is hidden, while "Adp" stays visible.
    return text::UpperCase(memberName).rfind("DP", 0) != 0;
}

bool TBusinessClassesRoot::CheckObjectVisible() { return true; }

// ------------------------------------------------------------------ delete

bool TBusinessClassesRoot::ownsOtherEnd(TKernMember* linkMemb) {
    // Ownership is recorded at the opposite role, not at this one, so the other end has to be
    // looked up. A member that is not a role owns nothing. The delete check, the delete itself and
    // MemFootprint all take their idea of owned objects from here.
    TKernRoleRTInfo* role = RoleOf(linkMemb);
    TKernRoleRTInfo* other = role ? role->GetRoleRTInfoOfOtherEnd() : nullptr;
    return other && other->GetOwnedByTarget();
}

bool TBusinessClassesRoot::CheckLinkMember(const std::string& membName, TKernObject*, int32_t, bool raiseException) {
    // During CheckDelete the session is in system context, so this test passes there. A refusal of
    // a back link then comes from a class that overrides this method with a rule of its own. The
    // partner and the number are unused here and exist for such overrides.
    if (CheckRight(glbProjekt::Session(), kRightWrite, membName)) return true;
    if (raiseException) throw ExonMemberRightError(this, "CheckLinkMember", this, membName);
    return false;
}

namespace {

// Asks the partner's member at the opposite end of the role whether the link
// to the object may go: a single link is set to nil, a multi link loses the
// object.
bool CheckOppositeEnd(TBusinessClassesRoot* object, TKernObject* partner, TKernRoleRTInfo* role, bool raiseException) {
    TBusinessClassesRoot* business = AsBusinessObject(partner);
    // A partner that is not a business object, or that has no member at the opposite end, has no
    // rule to ask and does not hold up the delete.
    if (!business) return true;
    TKernMember* opposite = partner->GetKernMembers(role->GetIndexOfOtherEnd());
    TKernMemberRTInfo* info = opposite ? opposite->GetKernMemberRTInfo() : nullptr;
    if (!info) return true;
    if (info->IsSingleRole()) return business->CheckLinkMember(info->GetExpressionName(), nullptr, 0, raiseException);
    return business->CheckLinkMember(info->GetExpressionName(), object, 2, raiseException);
}

}  // namespace

// Works in two passes over the members: the first collects the ids of what goes along, the second
// asks the partners. They cannot be merged, because a link met early may lead to an owned object
// that is collected only later. With raiseException a refusal throws, otherwise it returns false.
bool TBusinessClassesRoot::CheckDelete(bool raiseException, TKernObjectList* originator) {
    TQorSession* session = glbProjekt::Session();
    // Comes before the super user exit, so that mode skips the nested checks but not the delete
    // right itself.
    if (!CheckRight(session, kRightDelete)) {
        if (raiseException) throw ExonMemberRightError(this, "CheckDelete", this, "");
        return false;
    }
    if (glbProjekt::IsSuperUserMode()) return true;

    // The rights of the delete were tested above: the nested checks test
    // business rules only.
    TSystemContext context(*session);
    // The objects that go with this delete.
    auto deleted = std::make_unique<TKernObjectList>(GetKernSystem());
    // Takes over what the calling check has already collected. Say X owns A and B, and A links to
    // B: when X asks A, the set holds X, A and B, so A does not ask B whether its link may go.
    if (originator)
        for (int i = 0; i < originator->Count(); ++i) deleted->AddId(originator->GetObjectId(i));
    deleted->AddKernObject(this);
    const int count = GetKernMemberCount();
    for (int m = 0; m < count; ++m) {
        TKernMember* member = InternalMember(m);
        if (!StoredLinkRoleOf(member) || !ownsOtherEnd(member)) continue;
        if (auto* list = dynamic_cast<TKernObjectList*>(member)) {
            for (int i = 0; i < list->Count(); ++i) deleted->AddId(list->GetObjectId(i));
        } else if (auto* ref = dynamic_cast<TKernObjectReference*>(member)) {
            // An empty link has no id and adds nothing. Ids are enough for the set, so the partner
            // object is not asked for in this pass.
            if (TKernObjectId* id = ref->GetObjectId()) deleted->AddId(id);
        }
    }
    // Compares ids rather than object pointers, in line with how the set was filled.
    auto inSet = [&](TKernObject* partner) { return deleted->IndexOfId(partner->GetId()) >= 0; };

    for (int m = 0; m < count; ++m) {
        TKernMember* member = InternalMember(m);
        TKernRoleRTInfo* role = StoredLinkRoleOf(member);
        if (!role) continue;
        const bool owning = ownsOtherEnd(member);
        if (auto* list = dynamic_cast<TKernObjectList*>(member)) {
            for (int i = 0; i < list->Count(); ++i) {
                TKernObject* partner = list->GetKernObject(i);
                if (!partner) continue;
                if (owning) {
                    TBusinessClassesRoot* owned = AsBusinessObject(partner);
                    // An owned object runs its own full check with this set as originator. The
                    // nested call only reads the set and builds a new one, so the loop here is not
                    // disturbed.
                    if (owned && !owned->CheckDelete(raiseException, deleted.get())) return false;
                } else if (!inSet(partner) && !CheckOppositeEnd(this, partner, role, raiseException)) {
                    return false;
                }
            }
        } else if (auto* ref = dynamic_cast<TKernObjectReference*>(member)) {
            // A failure while finding or asking the partner refuses the delete:
            // a link that cannot be checked is never taken as free to go.
            bool passed = true;
            try {
                TKernObject* partner = ref->GetKernObject();
                // Leaves the try block and goes on to the next member: an empty link has nobody to
                // ask.
                if (!partner) continue;
                if (owning) {
                    TBusinessClassesRoot* owned = AsBusinessObject(partner);
                    passed = !owned || owned->CheckDelete(raiseException, deleted.get());
                } else if (!inSet(partner)) {
                    passed = CheckOppositeEnd(this, partner, role, raiseException);
                }
            } catch (const std::exception& e) {
                // A caller that asked for raising gets the error itself.
                if (raiseException) throw;
                LogError(kLogCategory, Format("CheckDelete of %s: the check of the link %s failed: %s",
                                              {GetStringRepresentation(1), role->GetExpressionName(), e.what()}));
                passed = false;
            }
            if (!passed) return false;
        }
    }
    return true;
}

void TBusinessClassesRoot::DeleteEintrag() {
    // A refusal surfaces as an exception.
    CheckDelete(true, nullptr);
    DoDelete();
}

// The scripts run first, while the object still has its links and its owned objects and can be
// read in full.
void TBusinessClassesRoot::DoDelete() {
    TEventScriptManager::RunDeleteEvents(this);
    DoDeleteImpl();
}

// Performs no check of its own, so CheckDelete has to have passed before. Owned objects go through
// DoDelete, so their scripts run too and their own owned objects are removed below them.
void TBusinessClassesRoot::DoDeleteImpl() {
    const int count = GetKernMemberCount();
    for (int m = 0; m < count; ++m) {
        TKernMember* member = InternalMember(m);
        if (!StoredLinkRoleOf(member) || !ownsOtherEnd(member)) continue;
        if (auto* list = dynamic_cast<TKernObjectList*>(member)) {
            // Each delete takes the partner out of the list.
            for (int i = list->Count() - 1; i >= 0; --i) {
                // Deleting one object may take others out of the same list. With three entries, if
                // deleting index 2 also removes index 1, the count is 1: index 1 is skipped here
                // and index 0 is still handled.
                if (i >= list->Count()) continue;
                if (TBusinessClassesRoot* owned = AsBusinessObject(list->GetKernObject(i))) owned->DoDelete();
            }
        } else if (auto* ref = dynamic_cast<TKernObjectReference*>(member)) {
            if (TBusinessClassesRoot* owned = AsBusinessObject(ref->GetKernObject())) owned->DoDelete();
        }
    }
    // The owned objects have to be gone before this, because once the links are cleared they could
    // no longer be reached from here.
    PrepareDelete();
    Delete();
}

void TBusinessClassesRoot::PrepareDelete() { UnlinkAll(); }

void TBusinessClassesRoot::Delete() {
    const TKernPersistenceState state = GetPersistenceState();
    // A second call on an object already deleted or marked for deletion does nothing, so
    // overlapping ownership paths can arrive here twice.
    if (state == bpsToDelete || state == bpsDeletedNew || state == bpsDeletedOld) return;
    // Clears the links here as well, so a caller that uses Delete directly, without DoDeleteImpl,
    // also leaves none behind.
    UnlinkAll();
    TKernObject::Delete();
}

// ---------------------------------------------------------- member changes

void TBusinessClassesRoot::ReceiveEventFromOwned(TObject* originator, int32_t event) {
    // The entry point for changes of the object's own members. The base class handles the event
    // first, then the tests below filter out what is no real change of a stored value.
    TKernObject::ReceiveEventFromOwned(originator, event);
    // A member being destroyed must not be read any more, and the type test is what makes the
    // static_cast below valid.
    if (event == EventDestroying || !originator || !originator->InheritsFrom(TKernMember::StaticClass())) return;
    auto* member = static_cast<TKernMember*>(originator);
    // Passes only a stable, non-derived member of this very object, and only when the object
    // itself is stable and past the state bpsCreated. Without these tests, values set during
    // loading or deriving would count as changes by the user.
    if (member->GetOwningElement() != this || InheritsFrom(TQorSession::StaticClass()) || member->GetIsDerived() ||
        member->GetOperationState() != bosStable || GetOperationState() != bosStable ||
        GetPersistenceState() == bpsCreated)
        return;
    // The switch holds back only QorMemberChanged and so the scripts. The marking of owners below
    // still happens, also during CopyMemberTo.
    if (!GetMemberChangedSuppressed()) {
        TQorSession* session = glbProjekt::Session();
        if (!session) throw Exception("qorSession not assigned.");
        // The reactions run with system rights, because a user's change may need follow-up changes
        // the user may not make directly. The bracket ends before the owners are told.
        TSystemContext context(*session);
        QorMemberChanged(session, member);
    }
    // A member that is not persistent changes nothing stored, so the owner is not told of it.
    if (member->GetPersistent()) {
        if (TBusinessClassesRoot* owner = AsBusinessObject(ModifOwner())) owner->OwnedObjectChanged(this);
    }
    if (IsModifMember(member)) OwnedObjectChanged(this);
}

void TBusinessClassesRoot::QorMemberChanged(TQorSession*, TKernMember* Sender) {
    if (!Sender) return;
    TKernMemberRTInfo* info = Sender->GetKernMemberRTInfo();
    // Kind 2 is the change event. A member without type information is reported with an empty
    // name.
    TEventScriptManager::FireEvent(2, this, info ? info->GetExpressionName() : std::string());
}

// Null ends the upward chain. A subclass names its owner here, as TZusatzfeld does with its entry.
TKernObject* TBusinessClassesRoot::ModifOwner() { return nullptr; }

bool TBusinessClassesRoot::IsModifMember(TKernMember*) { return false; }

// Climbs the ModifOwner chain to its end, whatever the state of this object: a new object in the
// middle is not marked, but its stored owner still is. The chain must end in null, since the
// recursion has no other stop.
void TBusinessClassesRoot::OwnedObjectChanged(TKernObject*) {
    // Only a stored, unchanged object is marked: a new or changed one is
    // written anyway, and one that is deleted or discarded must not be.
    if (GetPersistenceState() == bpsOld) {
        GetKernSystem()->MarkDirty(this);
        Changed();
    }
    if (TBusinessClassesRoot* owner = AsBusinessObject(ModifOwner())) owner->OwnedObjectChanged(this);
}

// --------------------------------------------------------------- utilities

void TBusinessClassesRoot::GetCommandNames(std::vector<std::string>& cmdList, int32_t category,
                                           TKernSubscriber* subscriber, int32_t) {
    // Appends to cmdList and leaves entries already there in place.
    TQorSession* session = glbProjekt::Session();
    // Subscribed before the category test, so a caller whose category gets no commands still hears
    // when the login changes.
    if (subscriber && session)
        session->LoginMember()->AddSubscription(subscriber, KernEventSet({EventValueChanged}), RequestResubscribe);
    if (category != 0 && category != 2) return;
    TProjektbearbeiter* login = SessionLogin(session);
    if (login && login->HasClassRight(kRightAdmin, nullptr, "", false, nullptr, RequestReevaluate))
        cmdList.push_back("CMDSYSEDIT");
    // Offered by class alone: an object that is not stored has nothing to delete. Whether this
    // user may delete is left to CheckDelete.
    if (GetKernClassRTInfo()->GetPersistent()) cmdList.push_back("CMDDELETEOBJECT");
}

// Finds the class list through the class's type information. An unknown class and an empty list
// both give null.
TKernObject* TBusinessClassesRoot::GetFirst(TClass cls) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClassRTInfo* info = system->GetSystemRTInfo()->GetClasses().FindByClass(cls);
    TKernClass* list = info ? system->GetClassByIndex(info->GetTopSortedIndex()) : nullptr;
    return list && list->Count() > 0 ? list->GetKernObject(0) : nullptr;
}

TKernObject* TBusinessClassesRoot::GetByAttr(TClass cls, const std::string& attrName, const std::string& value) {
    // An empty value would match the first object whose attribute is empty, so it counts as not
    // found.
    if (value.empty()) return nullptr;
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClassRTInfo* info = system->GetSystemRTInfo()->GetClasses().FindByClass(cls);
    TKernClass* list = info ? system->GetClassByIndex(info->GetTopSortedIndex()) : nullptr;
    if (!list) return nullptr;
    // The values are compared in memory: nothing of them reaches a statement.
    for (int i = 0; i < list->Count(); ++i) {
        TKernObject* object = list->GetKernObject(i);
        // attrName must name a member of the class, because the result of MemberByName is used
        // directly. The text forms are compared, and the first match in list order wins.
        if (object && text::SameText(object->MemberByName(attrName)->GetStringRepresentation(1), value)) return object;
    }
    return nullptr;
}

TKernMember* TBusinessClassesRoot::GiveMemberByExpressionName(const std::string& name) { return FindMemberByName(name); }

void TBusinessClassesRoot::CopyMemberTo(TKernObject* target, TKernMember* sourceMember) {
    // Derived and transient members are passed over silently, as are members the target does not
    // have. This lets CopyToWithExceptions run over all members, even between different classes.
    if (!target || !sourceMember || sourceMember->GetIsDerived() || !sourceMember->GetPersistent()) return;
    TKernMemberRTInfo* info = sourceMember->GetKernMemberRTInfo();
    TKernMember* targetMember = info ? target->FindMemberByName(info->GetExpressionName()) : nullptr;
    if (!targetMember) return;
    TMemberChangedSuppression suppression;
    auto* sourceList = dynamic_cast<TKernObjectList*>(sourceMember);
    auto* targetList = dynamic_cast<TKernObjectList*>(targetMember);
    // Both sides must be lists or neither. A mismatch raises instead of copying half.
    if (sourceList) {
        if (!targetList)
            throw Exception(Format("TBusinessClassesRoot.CopyMemberTo: Target is not a TKernObjectList (%s)",
                                   {targetMember->ClassName()}));
        const int count = sourceList->Count();
        if (count > 0) sourceList->EnsureRange(0, count - 1);
        // Only ids are added, so both lists refer to the same partners. The target is not cleared
        // first, so what it already held stays.
        for (int i = count - 1; i >= 0; --i) targetList->AddId(sourceList->GetObjectId(i));
    } else if (targetList) {
        throw Exception(Format("TBusinessClassesRoot.CopyMemberTo: Source is not a TKernObjectList (%s)",
                               {sourceMember->ClassName()}));
    } else {
        targetMember->Assign(sourceMember);
    }
}

// exceptions holds expression names and is compared exactly, including upper and lower case. A
// name that matches no member has no effect.
void TBusinessClassesRoot::CopyToWithExceptions(TKernObject* target, std::vector<std::string>& exceptions) {
    const int count = GetKernMemberCount();
    for (int m = 0; m < count; ++m) {
        TKernMember* member = InternalMember(m);
        TKernMemberRTInfo* info = member ? member->GetKernMemberRTInfo() : nullptr;
        if (!info) continue;
        bool excepted = false;
        for (const std::string& name : exceptions) excepted = excepted || name == info->GetExpressionName();
        if (!excepted) CopyMemberTo(target, member);
    }
}

namespace {

// Reads a stored object again: its id is fetched again, and its stored
// attributes that hold no unsaved change are read again on their next use
// (the mapper reads the values of an object that is already loaded only for
// members marked so). Their subscribers hear of it.
void FetchObjectAgain(TKernObject* object) {
    object->FetchFromDb();
    // A new object has no stored values, and invalidating its attributes would put its unsaved
    // ones at risk.
    if (KernIsNewState(object->GetPersistenceState())) return;
    const int count = object->GetKernMemberCount();
    for (int m = 0; m < count; ++m) {
        // Links fail this cast and are left alone, so a partner read again by ReloadFromDB does
        // not pull in its own partners.
        auto* attribute = dynamic_cast<TKernAttribute*>(object->InternalMember(m));
        if (!attribute || !attribute->GetPersistent() || attribute->GetIsDerived() ||
            attribute->GetPersistenceState() != bpsOld || attribute->GetDbFetchState() != KernFetchCurrent)
            continue;
        // The state has to change before the event goes out: a subscriber that reads at once then
        // gets the stored value and not the old one.
        attribute->SetDbFetchState(KernFetchInvalidated);
        attribute->PublishEventDirect(attribute, EventValueChanged);
    }
}

}  // namespace

// Goes from the object's own attributes to its links and then to the partners behind them, one
// level deep.
void TBusinessClassesRoot::ReloadFromDB() {
    LogDebug(kLogCategory, Format("ReloadFromDB, class=%s, id=%s",
                                  {GetKernClassRTInfo()->GetExpressionName(), GetId() ? GetId()->AsString() : std::string()}));
    SaveBeforeReading();
    // Fetched by its id through its mapper: no text of a caller reaches a
    // statement.
    FetchObjectAgain(this);
    const int count = GetKernMemberCount();
    for (int m = 0; m < count; ++m) {
        auto* link = dynamic_cast<TKernLink*>(InternalMember(m));
        if (!link || !link->GetPersistent()) continue;
        const uint32_t fetch = link->GetDbFetchState();
        // A link not loaded yet, or already due for loading, is read from the database on its next
        // use anyway. A new link has nothing stored to read.
        if (fetch == KernFetchNotFetched || fetch == KernFetchInvalidated || fetch == KernFetchFetching ||
            KernIsNewState(link->GetPersistenceState()))
            continue;
        // Forgets the loaded partners first, so the access below finds the link as it is stored
        // now. Each partner then gets its own attributes read again.
        link->SetDbFetchState(KernFetchNotFetched);
        if (auto* ref = dynamic_cast<TKernObjectReference*>(link)) {
            if (TKernObject* partner = ref->GetKernObject()) FetchObjectAgain(partner);
        } else if (auto* list = dynamic_cast<TKernObjectList*>(link)) {
            for (int i = 0; i < list->Count(); ++i)
                if (TKernObject* partner = list->GetKernObject(i)) FetchObjectAgain(partner);
        }
    }
}

std::string TBusinessClassesRoot::GetStringRepresentation(int32_t) {
    return GetKernClassRTInfo()->GetExpressionName() + " " + (GetId() ? GetId()->AsString() : std::string());
}

// An estimate for the object with everything it owns, found by recursion. Linked objects that are
// not owned are left out, so they are not counted again at each link.
int32_t TBusinessClassesRoot::MemFootprint() {
    int32_t size = sizeof(*this);
    const int count = GetKernMemberCount();
    for (int m = 0; m < count; ++m) {
        TKernMember* member = InternalMember(m);
        if (!member) continue;
        size += InstanceSizeOf(member);
        // A value is counted only if it is derived and fetched already. PayloadOf reads text
        // forms, and asking a stale member for one would derive or load it just to measure it.
        if (member->GetDeriverState() == KernDeriverCurrent && member->GetDbFetchState() == KernFetchCurrent)
            size += PayloadOf(member);
        if (!RoleOf(member) || !ownsOtherEnd(member)) continue;
        if (auto* list = dynamic_cast<TKernObjectList*>(member)) {
            for (int i = 0; i < list->Count(); ++i)
                if (TBusinessClassesRoot* owned = AsBusinessObject(list->GetKernObject(i))) size += owned->MemFootprint();
        } else if (auto* ref = dynamic_cast<TKernObjectReference*>(member)) {
            if (TBusinessClassesRoot* owned = AsBusinessObject(ref->GetKernObject())) size += owned->MemFootprint();
        }
    }
    return size;
}

}  // namespace kalmor
