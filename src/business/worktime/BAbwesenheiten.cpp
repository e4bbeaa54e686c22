// Absences and absence types: defaults, the kind taken from the type, date
// corrections, rights with the lock period, validity, names.
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/glbProjekt.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/BUsers.h"
#include "business/users/NewlyCreatedObjects.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"

namespace kalmor {
namespace {

// A null date reads as day 0.0, so callers for whom an empty last day means something else test
// IsNull first.
TDateTime DateOf(TBADateTime* member) { return member->IsNull() ? 0.0 : member->GetAsDateTime(); }

// A missing login or a missing employee counts as no team leader, so callers may pass null for
// either.
bool IsTeamLeaderOf(TProjektbearbeiter* login, TProjektbearbeiter* employee, TKernSubscriber* subscriber) {
    return login && employee && employee->HasTeamleiterRight(login, subscriber, RequestReevaluate, nullptr);
}

// Is the first or (when set) last day of the absence in the employee's lock
// period?
bool InLockPeriod(TAbwesenheit* absence, TProjektbearbeiter* employee, TKernSubscriber* subscriber) {
    if (employee->CheckSperrperiode(DateOf(absence->DatumMember()), subscriber)) return true;
    // An open end is skipped here; otherwise DateOf would ask about day 0.0.
    return !absence->BisDatumMember()->IsNull() && employee->CheckSperrperiode(DateOf(absence->BisDatumMember()), subscriber);
}

}  // namespace

// ------------------------------------------------------------ absences

void TAbwesenheit::InitializeNew() {
    TUserEintrag::InitializeNew();
    AktivMember()->SetAsBoolean(true);
    MinutenAbwesendMember()->SetToNull();
    DatumMember()->SetAsDate(Today());
    // The date comparisons in QorMemberChanged and CheckIsValid skip a null last day, so a new
    // absence starts with no end to keep in order.
    BisDatumMember()->SetToNull();
}

// Works out the absence's kind from the linked type, 0 without one. The type link asks for a new
// subscription because another type brings another ArtMember to watch; a changed kind on the same
// type only needs a new value. Without subscribe the null subscriber is passed on to both watches.
void TAbwesenheit::DeriveTyp(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? TypSubscriber_.get() : nullptr;
    WatchMember(typlinkMember(), subscriber, RequestResubscribe);
    int32_t kind = 0;
    if (TAbwesenheitsTyp* type = typlinkObject()) {
        WatchMember(type->ArtMember(), subscriber, RequestReevaluate);
        kind = type->ArtMember()->GetAsInteger();
    }
    // The cast is unchecked, so this may only be attached to a member of class TBAAbwesenheitsArt.
    static_cast<TBAAbwesenheitsArt*>(member)->SetAsInteger(kind);
}

void TAbwesenheit::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TUserEintrag::QorMemberChanged(Session, Sender);
    const bool datum = Sender == DatumMember();
    const bool bisDatum = Sender == BisDatumMember();
    // The date just edited wins and the other one follows. With days 10 to 20, setting the first
    // day to 25 gives 25 to 25, and setting the last day to 5 gives 5 to 5. Both dates are then
    // equal, so a further call for the moved member changes nothing.
    if (datum && !BisDatumMember()->IsNull() && DateOf(DatumMember()) > DateOf(BisDatumMember()))
        BisDatumMember()->SetAsDate(DateOf(DatumMember()));
    if (bisDatum && !BisDatumMember()->IsNull() && DateOf(DatumMember()) > DateOf(BisDatumMember()))
        DatumMember()->SetAsDate(DateOf(BisDatumMember()));
    if (!datum && !bisDatum) return;
    TProjektbearbeiter* login = SessionLogin(Session ? Session : glbProjekt::Session());
    // Without a login there is nobody to record, and an absence already among the login's new
    // objects needs no second mark.
    if (!login || InNewlyCreatedObjects(login, this)) return;
    // Validated again by the session, so that a move into a locked period
    // makes the absence invalid.
    if (GetBoolProperty("CheckSperreAfterDatumChanged")) SetnewlyCreatedByObject(login);
}

// Decides in stages, later ones overriding earlier ones: read is granted and everything else
// refused, then write and delete are opened by ownership or role, then the lock period may close
// them again, and last comes the rule for the owner link.
void TAbwesenheit::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TProjektbearbeiter* login = SessionLogin(session);
    result = right == kRightRead;
    TAbstractUser* owner = bearbeiterObject();
    // Null when the owner is a group or missing; the role branch and the lock check below then do
    // not apply.
    auto* employee = dynamic_cast<TProjektbearbeiter*>(owner);
    const bool changes = right == kRightWrite || right == kRightDelete;
    if (changes) {
        if (!owner || owner == login)
            result = true;
        else if (employee && (UserHolds(login, kRightSupervisor, subscriber, RequestResubscribe) ||
                              IsTeamLeaderOf(login, employee, subscriber)))
            result = true;
        else
            result = false;
    }
    if (employee && changes && !UserHolds(login, kRightAdmin, subscriber, RequestResubscribe)) {
        // With the setting off, supervisors and team leaders are bound by the lock period like
        // anyone else; only the admin right skips this block.
        const bool breaksLocks = GetBoolProperty("SupervisorBrichtSperren", subscriber) &&
                                 (UserHolds(login, kRightSupervisor, subscriber, RequestResubscribe) ||
                                  IsTeamLeaderOf(login, employee, subscriber));
        if (!breaksLocks && InLockPeriod(this, employee, subscriber)) {
            result = false;
            isFinal = true;
        }
    }
    // Handing an absence that has an owner to someone else takes the supervisor right, even for
    // the owner himself. An absence without an owner keeps the result from above, so it can still
    // be assigned.
    if (right == kRightWrite && memberName == "BEARBEITER" && owner)
        result = UserHolds(login, kRightSupervisor, subscriber, RequestReevaluate);
}

bool TAbwesenheit::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

TKernObject* TAbwesenheit::ModifOwner() { return bearbeiterObject(); }

bool TAbwesenheit::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                                   bool raiseException) {
    if (!TUserEintrag::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    // Only clearing the link is refused; replacing one user by another passes this check.
    if (text::SameText(membName, "BEARBEITER") && !newValue) {
        if (raiseException)
            throw ExonBusinessRuleError(this, "CheckLinkMember", nullptr, Translate("Bearbeiter can't be removed."));
        return false;
    }
    return true;
}

// Adds one message per broken rule, so several can be reported at once. When the inherited check
// fails or the owner is not an employee, its result is returned and the rules below are not
// tested.
bool TAbwesenheit::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    bool valid = TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    if (Resubscribe) {
        // The lock check depends on the owner, so a changed owner needs new subscriptions, while
        // changed dates only need a new evaluation.
        WatchMember(bearbeiterMember(), Subscriber, RequestResubscribe);
        WatchMember(DatumMember(), Subscriber, RequestReevaluate);
        WatchMember(BisDatumMember(), Subscriber, RequestReevaluate);
    }
    auto* employee = dynamic_cast<TProjektbearbeiter*>(bearbeiterObject());
    if (!valid || !employee) return valid;
    TProjektbearbeiter* login = SessionLogin(glbProjekt::Session());
    // A missing login is bound by the lock. With the setting on, a supervisor, an admin or the
    // employee's team leader is exempt.
    const bool lockApplies =
        !GetBoolProperty("SupervisorBrichtSperren", Subscriber) || !login ||
        (!UserHolds(login, kRightSupervisor, Subscriber, RequestResubscribe) &&
         !UserHolds(login, kRightAdmin, Subscriber, RequestResubscribe) &&
         !IsTeamLeaderOf(login, employee, Subscriber));
    // The lock counts only while newlyCreatedBy is set, which QorMemberChanged does after a date
    // change. An absence without that mark stays valid when its days are locked later.
    if (lockApplies && newlyCreatedByMember()->GetObjectId() && InLockPeriod(this, employee, Subscriber)) {
        Messages.push_back(Translate("Datum liegt in gesperrtem Bereich"));
        valid = false;
    }
    WatchMember(typlinkMember(), Subscriber, RequestReevaluate);
    if (!typlinkObject()) {
        Messages.push_back(Translate("Abwesenheit hat keinen Typ"));
        valid = false;
    }
    // A single day is valid: 10 to 10 passes, 10 to 9 does not.
    if (!BisDatumMember()->IsNull() && DateOf(BisDatumMember()) < DateOf(DatumMember())) {
        Messages.push_back(Translate("Datum ist grösser als Bis-Datum"));
        valid = false;
    }
    return valid;
}

std::string TAbwesenheit::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    return Format("%s, %s: %s", {TextOf(DatumMember()), TextOf(TypMember()), TextOf(BeschreibungMember())});
}

// Must watch the same members that GetStringRepresentation puts into the text, or a displayed name
// would go stale.
void TAbwesenheit::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    WatchMember(DatumMember(), subscriber, requestedEvent);
    WatchMember(TypMember(), subscriber, requestedEvent);
    WatchMember(BeschreibungMember(), subscriber, requestedEvent);
}

int32_t TAbwesenheit::GetClassIconIndex() { return 62; }

// ------------------------------------------------------------ absence types

void TAbwesenheitsTyp::InitializeNew() {
    TUserEintrag::InitializeNew();
    ArtMember()->SetAsInteger(0);
    AktivMember()->SetAsBoolean(true);
    PriorityMember()->SetAsInteger(1);
}

bool TAbwesenheitsTyp::CheckDelete(bool raiseException, TKernObjectList* originator) {
    if (!TUserEintrag::CheckDelete(raiseException, originator)) return false;
    // Deleting a type in use would leave absences without one, which CheckIsValid reports as
    // invalid.
    if (abwesenheitenMember()->Count() > 0) {
        if (raiseException)
            throw ExonBusinessRuleError(this, "CheckDelete", nullptr,
                                        Translate("Der Abwesenheits-Typ kann nicht gelöscht werden, da er verwendet wird."));
        return false;
    }
    return true;
}

std::string TAbwesenheitsTyp::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    return TextOf(CodeMember());
}

void TAbwesenheitsTyp::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    // The code is the whole default text of a type, so no other member needs watching.
    WatchMember(CodeMember(), subscriber, requestedEvent);
}

int32_t TAbwesenheitsTyp::GetClassIconIndex() { return 63; }

}  // namespace kalmor
