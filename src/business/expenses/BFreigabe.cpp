// Approvals: an employee's approval of his recorded entries for a period,
// given by himself and optionally by another person. Successive approvals
// of an employee cover consecutive periods a month at a time; with the
// setting "SperreFreigaben" an approved period locks his entries and his own
// approval.
#include <string>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/projects/BProjekte.h"
#include "business/common/ObjectValues.h"
#include "business/common/SettingsByName.h"
#include "business/users/RightKinds.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/xonUtils.h"
#include "kern/KernMultiLink.h"
#include "platform/DateCalc.h"
#include "base/Exception.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

using projekte::IsTrue;

// The latest end (date part) of the employee's approvals, leaving out one;
// 0 without any.
TDateTime LatestEnd(TProjektbearbeiter* employee, TKernObject* leftOut) {
    // Date 0 stands for no approval with an end, also when the employee is null. PeriodDefault
    // relies on this with its test latest > 0.
    TDateTime latest = 0;
    if (!employee) return latest;
    TKernMultiLink* approvals = employee->eigeneFreigabenMember();
    for (int i = 0; i < approvals->Count(); ++i) {
        auto* approval = dynamic_cast<TFreigabe*>(approvals->GetKernObject(i));
        // An approval without an end is passed over, since it gives no day after which the next
        // period could start.
        if (!approval || approval == leftOut || approval->bisMember()->IsNull()) continue;
        // Cutting off the time keeps the result a whole day, so that adding 1 gives the start of
        // the following day.
        const TDateTime end = DateOf(approval->bisMember()->GetAsDateTime());
        if (end > latest) latest = end;
    }
    return latest;
}

// The default of "VON" or "BIS" (null for another member): the period after
// the employee's latest approval, else the previous calendar month.
Variant PeriodDefault(TKernObjectList* context, const std::string& name, TKernObject* leftOut) {
    // The comparison is case-sensitive, so callers must pass the name in capitals. The empty value
    // tells them to use the inherited default instead.
    if (name != "VON" && name != "BIS") return Variant();
    if (!context || context->Count() == 0) return Variant::FromDateTime(0);
    TProjektbearbeiter* employee = nullptr;
    // The first employee found in the context counts. Without one, LatestEnd gets null and returns
    // 0, which leads to the previous calendar month.
    for (int i = 0; i < context->Count() && !employee; ++i)
        employee = dynamic_cast<TProjektbearbeiter*>(context->GetKernObject(i));
    const TDateTime latest = LatestEnd(employee, leftOut);
    const TDateTime previousMonth = IncMonth(Today(), -1);
    // With a latest end of 31 March the period is 1 to 30 April; with 15 March it is 16 to 31
    // March. Without an approval, on 10 May, it is 1 to 30 April.
    if (name == "VON") return Variant::FromDateTime(latest > 0 ? latest + 1 : FirstDayOfMonth(previousMonth));
    // The end is taken from the month of the start day, not of the latest end. Otherwise a latest
    // end on the last day of a month would give an end before the start.
    return Variant::FromDateTime(LastDayOfMonth(latest > 0 ? latest + 1 : previousMonth));
}

// Refuses for good: with isFinal set, the negative answer is not meant to be refined by further
// rights entries.
bool Refused(bool& isFinal, bool& result) {
    result = false;
    isFinal = true;
    return true;
}

}  // namespace

// A new approval has not been given by anyone yet, so both stamps start as null. QorMemberChanged
// fills them when the flags are set.
void TFreigabe::InitializeNew() {
    TUserEintrag::InitializeNew();
    freigabeSelbstDatumMember()->SetToNull();
    freigabeAndererDatumMember()->SetToNull();
}

// Nothing is left out of the search for the latest end here; the instance is only handed on to the
// inherited method.
Variant TFreigabe::GetMemberDefaultFromContext(TQorSession* session, TKernObjectList* context,
                                              const std::string& membername, TKernObject* instance) {
    const Variant value = PeriodDefault(context, membername, nullptr);
    if (!value.IsEmpty()) return value;
    return TUserEintrag::GetMemberDefaultFromContext(session, context, membername, instance);
}

void TFreigabe::InitMemberFromContext(TQorSession* session, TKernObjectList* context, const std::string& membername,
                                      TKernMember* member) {
    // The approval being initialised may already be in the employee's list. It is left out so that
    // its own end does not push its period a month further.
    TKernObject* self = member ? dynamic_cast<TKernObject*>(member->GetOwningElement()) : nullptr;
    const Variant value = PeriodDefault(context, text::UpperCase(membername), self);
    auto* date = dynamic_cast<TBADateTime*>(member);
    if (value.IsEmpty() || !date) {
        TUserEintrag::InitMemberFromContext(session, context, membername, member);
        return;
    }
    date->SetAsDateTime(value.AsDateTime());
}

// Keeps the stamps in step with the flags and the start no later than the end. The inherited
// handling runs first.
void TFreigabe::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TUserEintrag::QorMemberChanged(Session, Sender);
    auto stamp = [](TBABoolean* flag, TBADateTime* when) {
        // Withdrawing an approval clears its stamp, so a stamp exists only as long as the flag is
        // set.
        if (IsTrue(flag)) when->SetAsDateTime(Now());
        else when->SetToNull();
    };
    if (Sender == freigabeSelbstMember()) {
        stamp(freigabeSelbstMember(), freigabeSelbstDatumMember());
    } else if (Sender == freigabeAndererMember()) {
        stamp(freigabeAndererMember(), freigabeAndererDatumMember());
    } else if (Sender == vonMember() && !vonMember()->IsNull()) {
        // The date just entered wins and the other follows: with an end of 31 May, a start of 10
        // June moves the end to 10 June. An end that is still null is filled with the start.
        if (bisMember()->IsNull() || bisMember()->GetAsDateTime() < vonMember()->GetAsDateTime())
            bisMember()->SetAsDateTime(vonMember()->GetAsDateTime());
    } else if (Sender == bisMember() && !bisMember()->IsNull()) {
        // An unset start stays unset here, unlike an unset end above.
        if (!vonMember()->IsNull() && vonMember()->GetAsDateTime() > bisMember()->GetAsDateTime())
            vonMember()->SetAsDateTime(bisMember()->GetAsDateTime());
    }
}

std::string TFreigabe::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    TProjektbearbeiter* employee = bearbeiterObject();
    return Format("%s, %s - %s", {employee ? employee->GetStringRepresentation(1) : std::string("-"),
                                  vonMember()->GetStringRepresentation(1), bisMember()->GetStringRepresentation(1)});
}

void TFreigabe::SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                                int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    // Another employee brings another text to watch, hence a resubscription; the dates only need
    // the requested event.
    Subscribe(bearbeiterMember(), subscriber, RequestResubscribe);
    Subscribe(vonMember(), subscriber, requestedEvent);
    Subscribe(bisMember(), subscriber, requestedEvent);
    if (TProjektbearbeiter* employee = bearbeiterObject())
        employee->SubscribeToStringRepresentation(representation, subscriber, requestedEvent);
}

int32_t TFreigabe::GetClassIconIndex() { return 64; }

// Reading is open. The employee writes his approval (with "SperreFreigaben"
// only until he has given it), his team leaders always; only the other
// person gives the other approval, and the stamps are the system's.
void TFreigabe::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                             TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    // Rights other than reading, writing and deleting stay refused at this point, without being
    // final.
    result = right == kRightRead;
    if (right != kRightWrite && right != kRightDelete) return;
    TProjektbearbeiter* login = SessionLogin(session);
    Subscribe(bearbeiterMember(), subscriber, RequestResubscribe);
    TProjektbearbeiter* employee = bearbeiterObject();
    // As long as no employee is entered, everyone may write, so that a new approval can be filled
    // in.
    if (!employee) {
        result = true;
    } else if (login && employee->HasTeamleiterRight(login, subscriber, RequestReevaluate, nullptr)) {
        result = true;
    } else if (employee == login && GetBoolProperty("SperreFreigaben", subscriber)) {
        // Watching the flag makes the right change as soon as the employee gives or withdraws his
        // approval.
        Subscribe(freigabeSelbstMember(), subscriber, RequestReevaluate);
        result = !IsTrue(freigabeSelbstMember());
    } else {
        result = employee == login;
    }
    // The rules for single members come last and override the general answer above, that for team
    // leaders included.
    const std::string name = text::UpperCase(memberName);
    if (name == "FREIGABEANDERER") {
        Subscribe(andererMember(), subscriber, RequestResubscribe);
        // Once another person is named, the answer depends on him alone; without one, nobody can
        // give this approval.
        if (TProjektbearbeiter* other = andererObject()) result = other == login;
        else Refused(isFinal, result);
    } else if (name == "ANDERER") {
        Subscribe(freigabeAndererMember(), subscriber, RequestReevaluate);
        // The other person cannot be exchanged while his approval stands; it must be withdrawn
        // first.
        if (IsTrue(freigabeAndererMember())) result = false;
    } else if (name == "BEARBEITER") {
        // The employee can be entered once and is then fixed for everyone, as the periods are
        // counted per employee.
        if (employee) Refused(isFinal, result);
    } else if (name == "FREIGABESELBSTDATUM" || name == "FREIGABEANDERERDATUM") {
        result = false;
    }
}

bool TFreigabe::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

}  // namespace kalmor
