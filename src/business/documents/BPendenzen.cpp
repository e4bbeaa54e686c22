// Pending tasks (`TPendenz`) of a user or a project with their done flag and
// date, the task containers (`TPendenzenContainer`) that list an entry's
// tasks by open/done and a look-ahead deadline, and skill entries
// (`TSkillEintrag`) of employees, named by the folder they are filed in.
//
// A task container lists by SQL condition when its role's member is a multi
// link (and the container is filtered), else by an OCL condition on the
// parent's list; both forms say the same: open (erledigt 0), done, both or
// none, and due up to `bisTermin` or without deadline.
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/BUserEintrag.h"
#include "business/links/BLinks.h"
#include "business/projects/BProjekte.h"
#include "business/common/ObjectValues.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/SettingsByName.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

// Walks the list in order and returns the first object that inherits from the class, passing over
// null slots and the instance itself, so an object being created is not offered as its own
// default. A null context gives null.
TKernObject* FirstOfClass(TKernObjectList* context, TClass cls, TKernObject* instance) {
    for (int i = 0; context && i < context->Count(); ++i)
        if (TKernObject* o = context->GetKernObject(i); o && o != instance && o->InheritsFrom(cls)) return o;
    return nullptr;
}

// The state filter of a task container: "" for both, done, open, or none;
// in SQL or in OCL.
std::string StateCondition(TPendenzenContainer* c, bool sql) {
    // The two flags are independent switches, not opposites, so all four combinations occur and
    // each needs its own condition.
    const bool offen = IsTrue(c->offenMember());
    const bool erledigt = IsTrue(c->erledigtMember());
    // An empty result means no restriction; both callers test for it before they join the deadline
    // with AND.
    if (offen && erledigt) return std::string();
    if (erledigt) return sql ? "(erledigt=1)" : "erledigt";
    if (offen) return sql ? "(erledigt=0)" : "(not erledigt)";
    // Neither state is wanted, so the condition is one that can never hold. An empty string here
    // would list everything instead. The text goes into SQL and OCL alike.
    return "(1=2)";
}

// These are the three members the conditions of both the SQL and the OCL way are built from, so
// both derivations subscribe here. The subscriber is null when the caller derives without
// subscribing.
void SubscribeToFilters(TPendenzenContainer* c, TKernSubscriber* s) {
    Subscribe(c->offenMember(), s, RequestResubscribe);
    Subscribe(c->erledigtMember(), s, RequestResubscribe);
    Subscribe(c->bisTerminMember(), s, RequestResubscribe);
}

}  // namespace

// ------------------------------------------------------------------ TPendenz

int32_t TPendenz::GetClassIconIndex() { return 21; }

// The base goes first so that the values set here have the last word. With the login as user, a
// new task already meets the rule in CheckIsValid before a project is chosen.
void TPendenz::InitializeNew() {
    TUserEintrag::InitializeNew();
    DatumMember()->SetAsDateTime(Today());
    // Without a deadline the task passes the look-ahead filter of the containers, which accepts an
    // empty termin beside the dates up to bisTermin.
    TerminMember()->SetToNull();
    ErledigtDatumMember()->SetToNull();
    SetBenutzerObject(CurrentLogin());
}

// Text and subscription both name TitelMember; another source for the text has to be changed in
// both methods, or displays stop following it.
std::string TPendenz::GetStringRepresentation(int32_t representation) {
    return StringRepOrMember(this, representation, TitelMember());
}

void TPendenz::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    SubscribeToStringRepOrMember(this, subscriber, requestedEvent, TitelMember());
}

// Proposes project and user from the objects the task is created among. The value of the base is
// fetched first and stays the answer whenever nothing suitable is found.
Variant TPendenz::GetMemberDefaultFromContext(TQorSession* session, TKernObjectList* context,
                                              const std::string& membername, TKernObject* instance) {
    Variant value = TUserEintrag::GetMemberDefaultFromContext(session, context, membername, instance);
    // Comparing in upper case makes the spelling of the member name irrelevant.
    const std::string name = text::UpperCase(membername);
    TProjektbearbeiter* login = SessionLogin(session);
    if (name == "PROJEKT") {
        if (TKernObject* projekt = FirstOfClass(context, TProjekt::StaticClass(), instance)) return ObjectToVariant(projekt);
    } else if (name == "BENUTZER") {
        // Only a login with the tracking controller right gets an employee from the context as the
        // user. Anyone else gets the login, even when the context holds another employee.
        TKernObject* user = UserHasRight(login, kRightTrackingController)
                                ? FirstOfClass(context, TProjektbearbeiter::StaticClass(), instance)
                                : login;
        if (user) return ObjectToVariant(user);
    }
    return value;
}

// Keeps flag and date in step whichever of them is changed. Each branch writes only when the other
// member disagrees, so a write that leads back here finds nothing left to do: setting the flag
// fills in today, and seen from the date the flag is then already true.
void TPendenz::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TUserEintrag::QorMemberChanged(Session, Sender);
    if (Sender == ErledigtDatumMember()) {
        const bool done = !ErledigtDatumMember()->IsNull();
        // A null flag counts as disagreeing and is written too, so that it ends up with a definite
        // value.
        if (erledigtMember()->IsNull() || erledigtMember()->GetAsBoolean() != done) erledigtMember()->SetAsBoolean(done);
    } else if (Sender == erledigtMember()) {
        if (!IsTrue(erledigtMember())) {
            // An open task carries no done date, so taking the flag back loses the earlier date.
            if (!ErledigtDatumMember()->IsNull()) ErledigtDatumMember()->SetToNull();
        } else if (ErledigtDatumMember()->IsNull()) {
            // Reached only when the date is empty; a date entered before, say two days ago,
            // survives setting the flag again.
            ErledigtDatumMember()->SetAsDateTime(Today());
        }
    }
}

// For writing and deleting, the answer of the base is replaced, not combined; for other rights it
// stands.
void TPendenz::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                            TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TUserEintrag::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    if (right != kRightWrite && right != kRightDelete) return;
    // User and project decide the answer, so both are subscribed before they are read, and with a
    // request to resubscribe, because another project also brings other leadership rights to
    // watch.
    Subscribe(BenutzerMember(), subscriber, RequestResubscribe);
    Subscribe(ProjektMember(), subscriber, RequestResubscribe);
    TProjektbearbeiter* login = session ? session->LoginObject() : CurrentLogin();
    TProjekt* projekt = ProjektObject();
    // Either condition is enough. Without a project only the task's own user passes.
    result = (login && BenutzerObject() == login) || (projekt && projekt->HasProjektleiterRight(session, subscriber));
}

bool TPendenz::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

// A task must belong to someone: a user or a project suffices. Messages of the base end the check
// early, so the text below is added only when the base is content.
bool TPendenz::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    if (!TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe)) return false;
    // Subscribed before the decision, so that a failed check is also evaluated again once one of
    // the two links is set.
    Subscribe(ProjektMember(), Subscriber, RequestReevaluate);
    Subscribe(BenutzerMember(), Subscriber, RequestReevaluate);
    if (ProjektObject() || BenutzerObject()) return true;
    Messages.push_back(Translate("Es muss ein Bearbeiter oder ein Projekt angegeben sein"));
    return false;
}

// ------------------------------------------------------- TPendenzenContainer

void TPendenzenContainer::InitializeNew() {
    TSqlLinkContainer::InitializeNew();
    offenMember()->SetAsBoolean(true);
    erledigtMember()->SetAsBoolean(false);
    // The look-ahead is a number of days added to today: 7 on 4 March gives 11 March. It is worked
    // out once, on creation, and stored as a date, so it does not move on with the calendar.
    bisTerminMember()->SetAsDateTime(Today() + GetIntegerProperty("PendenzenVorschauTage"));
}

std::string TPendenzenContainer::GetStringRepresentation(int32_t representation) {
    return TSqlLinkContainer::GetStringRepresentation(representation);
}

// Adds the state flags to what the base watches, so that switching between open and done also
// sends the requested event to whoever shows the container's text.
void TPendenzenContainer::SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                                          int32_t requestedEvent) {
    TSqlLinkContainer::SubscribeToStringRepresentation(representation, subscriber, requestedEvent);
    Subscribe(offenMember(), subscriber, requestedEvent);
    Subscribe(erledigtMember(), subscriber, requestedEvent);
}

int32_t TPendenzenContainer::CalcIconIndex(TKernSubscriber*, int32_t) { return 21; }

void TPendenzenContainer::DeriveOrderClause(TKernElement*, bool) { OrderClauseMember()->SetAsString("termin"); }

// Builds the SQL condition from state and deadline, for instance (erledigt=0) AND ((termin <= 11
// March) OR (termin is null)), with the date in the quoting of the database.
void TPendenzenContainer::DeriveWhereClause(TKernElement*, bool subscribe) {
    SubscribeToFilters(this, subscribe ? WhereClauseSubscriber_.get() : nullptr);
    std::string where = StateCondition(this, true);
    // A null bisTermin means no limit, so the deadline part is left out altogether.
    if (!bisTerminMember()->IsNull()) {
        // The OR pair carries its own outer parentheses because AND binds tighter; without them a
        // done task with no deadline would slip into a list of open ones.
        if (!where.empty()) where += " AND ";
        where += Format("((termin <= %s) OR (termin is null))", {SqlHelper().QuotedDate(bisTerminMember()->GetAsDateTime())});
    }
    WhereClauseMember()->SetAsString(where);
}

// Decides between the two ways of listing. The name of a multi link, such as "Pendenzen", goes to
// the base and its SQL clauses; "self.Pendenzen" is no member name and is evaluated as OCL.
void TPendenzenContainer::DeriveEintraege(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? EintraegeSubscriber_.get() : nullptr;
    auto* role = dynamic_cast<TWrapperLinkRolle*>(RolleObject());
    TUserEintrag* parent = GetParent();
    if (role) Subscribe(role->EintraegeExpMember(), s, RequestResubscribe);
    const std::string expression = role ? role->EintraegeExpMember()->GetAsString() : std::string();
    // Without a role or a parent there is nothing to evaluate an expression on, so these cases are
    // left to the base as well.
    if (!role || !parent || dynamic_cast<TKernMultiLink*>(parent->FindMemberByName(expression))) {
        TSqlLinkContainer::DeriveEintraege(member, subscribe);
        if (!s) return;
        TKernObjectList* list = EintraegeMember();
        // Whether a task belongs in the list depends on values inside it, so flag and deadline of
        // each listed task are watched; marking one done asks for the list to be evaluated again.
        for (int i = 0; i < list->Count(); ++i)
            if (auto* task = dynamic_cast<TPendenz*>(list->GetKernObject(i))) {
                Subscribe(task->erledigtMember(), s, RequestReevaluate);
                Subscribe(task->TerminMember(), s, RequestReevaluate);
            }
        return;
    }
    SubscribeToFilters(this, s);
    std::string condition = StateCondition(this, false);
    if (!bisTerminMember()->IsNull()) {
        // The expression takes the date in parts, so 11 March 2026 becomes encodeDate(2026,3,11),
        // and a missing deadline is recognised by its empty text. This must keep the meaning of
        // the SQL form in DeriveWhereClause.
        const DateParts d = DecodeDate(bisTerminMember()->GetAsDateTime());
        if (!condition.empty()) condition += " and ";
        condition += Format("((termin <= encodeDate(%d,%d,%d)) or (termin.asstring =''))", {d.Year, d.Month, d.Day});
    }
    TKernObjectList* list = EintraegeMember();
    // Cleared before the evaluation, so that a failing expression leaves an empty list and not the
    // previous entries.
    list->Clear();
    TKernIndirectElement holder;
    try {
        // The filter is wrapped around the role's expression, as in self.Pendenzen->select((not
        // erledigt)); with no condition the expression runs as it is.
        EvaluateOclReadChecked(parent, condition.empty() ? expression : expression + "->select(" + condition + ")",
                               &holder, s != nullptr, s);
    } catch (const std::exception& e) {
        // A list that cannot be read lists nothing.
        LogError("BLinks", Format("TPendenzenContainer.Eintraege: %s", {e.what()}));
        return;
    }
    // A result that is not a list, or no result, adds nothing.
    if (dynamic_cast<TKernObjectList*>(holder.GetValue())) links::AddObjects(holder.GetValue(), list);
}

// ----------------------------------------------------------- TSkillEintrag

int32_t TSkillEintrag::GetClassIconIndex() { return 53; }

void TSkillEintrag::InitializeNew() {
    TUserEintrag::InitializeNew();
    jahrMember()->SetAsInteger(DecodeDate(Today()).Year);
}

// A text supplied by xonGetStringRep takes precedence. Otherwise the name is put together from the
// employee and the first folder, as in "Muster, Englisch"; further folders do not show.
std::string TSkillEintrag::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    if (TProjektbearbeiter* employee = bearbeiterObject()) text = employee->GetStringRepresentation(1);
    TKernMultiLink* folders = ordnerMember();
    if (folders->Count() > 0)
        if (TKernObject* folder = folders->GetKernObject(0)) text += ", " + folder->GetStringRepresentation(1);
    return text;
}

// Follows the same parts as GetStringRepresentation. A change of the employee or folder link asks
// to resubscribe, since another object must then be watched; a change in the text of either sends
// the requested event itself.
void TSkillEintrag::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    Subscribe(bearbeiterMember(), subscriber, RequestResubscribe);
    if (TProjektbearbeiter* employee = bearbeiterObject())
        employee->SubscribeToStringRepresentation(1, subscriber, requestedEvent);
    TKernMultiLink* folders = ordnerMember();
    Subscribe(folders, subscriber, RequestResubscribe);
    if (folders->Count() > 0)
        if (auto* folder = dynamic_cast<TEintrag*>(folders->GetKernObject(0)))
            folder->SubscribeToStringRepresentation(1, subscriber, requestedEvent);
}

// Replaces the answer of the base for every right, not just for writing. An entry without an
// employee is open to everyone, otherwise it belongs to that employee and to supervisors.
void TSkillEintrag::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                 TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TUserEintrag::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    // The answer hangs on who the employee is, so a new employee has to renew the subscriptions as
    // well as the result.
    Subscribe(bearbeiterMember(), subscriber, RequestResubscribe);
    TProjektbearbeiter* login = session ? session->LoginObject() : CurrentLogin();
    TProjektbearbeiter* employee = bearbeiterObject();
    result = !employee || employee == login || UserHolds(login, kRightSupervisor, subscriber, RequestReevaluate);
}

bool TSkillEintrag::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

}  // namespace kalmor
