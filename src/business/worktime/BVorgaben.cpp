// Target records of employees and groups: defaults, rights, validity, names,
// the order the calculators walk them in, the employee's weekly target,
// employment level, salary and overhead, and the weekly distribution aid.
#include <algorithm>
#include <cmath>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/BUsers.h"
#include "business/worktime/Arbeitszeiten.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"

namespace kalmor {
namespace {

// Works out what an employee owes and earns on a date from dated target records.
// Deriveorderedvorgaben merges the records of an employee and of the employee's groups into one
// sorted list. The Get methods build a TBearbeitervorgabeCalc for each call, and the weekly ones
// then turn the record it settled on into minutes. The Derive methods of the employee ask for
// today or the current month and hand over their own subscriber, or null when no subscription is
// wanted. The record's own methods guard its rights, its owner and its validity, and the aid at
// the end turns a weekly total or a level into seven days.
double FloatOf(TBAFloat* member) { return member->IsNull() ? 0.0 : member->GetAsFloat(); }

// The weekly target of a record on a date: its distribution, else its
// monthly or yearly target spread over the days of the date's month or year.
int32_t WeeklyTargetOf(TBearbeiterVorgabe* record, TDateTime date, TKernSubscriber* subscriber, int32_t event) {
    // No record gives 0, the same answer as a record with neither a distribution nor a Soll, so
    // callers cannot tell the two apart.
    if (!record) return 0;
    // The three members are watched before the first return. A record answered from its Soll must
    // also notice a distribution that is entered later.
    WatchMember(record->WTageMember(), subscriber, event);
    WatchMember(record->SollMember(), subscriber, event);
    WatchMember(record->IsMonthMember(), subscriber, event);
    const std::string distribution = TextOf(record->WTageMember());
    if (!distribution.empty()) return WeekDistributionTotal(distribution);
    if (record->SollMember()->IsNull()) return 0;
    const DateParts p = DecodeDate(date);
    const bool isMonth = IsTrue(record->IsMonthMember());
    // The days are calendar days, not workdays, so the same monthly Soll gives a different week in
    // each length of month.
    const int64_t days = isMonth ? DaysInMonth(p.Year, p.Month) : (IsLeapYear(p.Year) ? 366 : 365);
    // The product is formed in 64 bits so that a large Soll cannot overflow before the division. A
    // monthly 9600 in a month of 31 days gives 67200 / 31 = 2167.7, stored as 2168; an exact half
    // goes to the even neighbour.
    return static_cast<int32_t>(
        curr::detail::DivHalfEven(static_cast<int64_t>(record->SollMember()->GetAsInteger()) * 7, days));
}

// The record that applies on the date (own or group, or group only).
TBearbeiterVorgabe* ApplicableRecord(TProjektbearbeiter* user, TDateTime date, bool groupOnly,
                                     TKernSubscriber* subscriber, int32_t event) {
    // The period is the single day, so the walk can settle on the record that governs just this
    // date.
    TBearbeitervorgabeCalc calc(user, event, subscriber, date, date);
    if (groupOnly) {
        // Both options have to be set before GetWTage, because that call does the walk they steer.
        calc.OnlyGroupDefaults = true;
        calc.ClipToEmployment = false;
    }
    // The sum itself is dropped. The call is needed because LastDefault names the record found by
    // this calculation.
    calc.GetWTage();
    return calc.LastDefault();
}

// Keys of the order of the records that apply to an employee: date; at the
// same date records with an end first, the later end first; group records
// before own ones; the normal group's before other groups'.
struct OrderKey {
    double Datum;
    // The end is negated so that the ascending sort puts the later end first. No end gives 0,
    // which comes after the negative value of an end date of today's era.
    double End;
    int Own;
    int NotNormal;
};
// The start date must not be null here; the sort settles null dates before it asks for keys.
OrderKey KeyOf(TBearbeiterVorgabe* record) {
    TAbstractUser* owner = record->bearbeiterObject();
    // DayOf and floor drop the time of day, so two records of the same day tie and the next keys
    // decide.
    return {DayOf(record->datumMember()->GetAsDateTime()) * 1.0,
            record->EndDatumMember()->IsNull() ? 0.0 : -std::floor(record->EndDatumMember()->GetAsDateTime()),
            dynamic_cast<TProjektbearbeiter*>(owner) ? 1 : 0, dynamic_cast<TNormalGruppe*>(owner) ? 0 : 1};
}

}  // namespace

// ------------------------------------------------------------ the order of the records

void TAbstractUser::Deriveorderedvorgaben(TKernElement* member, bool subscribe) {
    // An employee's list draws on the groups and the employee's own records, a user group's list
    // on its own records, and another kind of user gets an empty list.
    TKernSubscriber* subscriber = subscribe ? orderedvorgabenSubscriber_.get() : nullptr;
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    std::vector<TKernMultiLink*> sources;
    auto* employee = dynamic_cast<TProjektbearbeiter*>(this);
    if (employee) {
        TKernMultiLink* groups = employee->gruppenMember();
        // A changed membership changes which record lists must be watched, so a new subscription
        // is requested and not just a new value.
        WatchMember(groups, subscriber, RequestResubscribe);
        for (int i = 0; i < groups->Count(); ++i)
            if (auto* group = dynamic_cast<TAbstractUser*>(groups->GetKernObject(i))) sources.push_back(group->vorgabenMember());
        sources.push_back(vorgabenMember());
    } else if (dynamic_cast<TBenutzerGruppe*>(this)) {
        sources.push_back(vorgabenMember());
    }
    std::vector<TBearbeiterVorgabe*> records;
    for (TKernMultiLink* source : sources) {
        WatchMember(source, subscriber, RequestResubscribe);
        for (int i = 0; i < source->Count(); ++i) {
            auto* record = dynamic_cast<TBearbeiterVorgabe*>(source->GetKernObject(i));
            if (!record) continue;
            // The date is watched before undated records are skipped, so that filling it in later
            // brings the record into the list.
            WatchMember(record->datumMember(), subscriber, RequestResubscribe);
            if (employee) {
                WatchMember(record->EndDatumMember(), subscriber, RequestResubscribe);
                // An employee's list leaves undated records out, while a group's list keeps them
                // and sorts them to the front.
                if (record->datumMember()->IsNull()) continue;
            }
            records.push_back(record);
        }
    }
    // The sort is stable, so records with equal keys keep the order of their sources: groups in
    // the order of membership, and within a source the order of the link.
    std::stable_sort(records.begin(), records.end(), [employee](TBearbeiterVorgabe* a, TBearbeiterVorgabe* b) {
        const bool aNull = a->datumMember()->IsNull(), bNull = b->datumMember()->IsNull();
        // An undated record comes before a dated one and two undated ones tie. That keeps the
        // comparison a valid ordering, and KeyOf never sees a null date.
        if (aNull || bNull) return aNull && !bNull;
        const OrderKey x = KeyOf(a), y = KeyOf(b);
        if (x.Datum != y.Datum) return x.Datum < y.Datum;
        // Within a group's list the date alone decides; end, owner and kind of group matter only
        // when several sources are merged.
        if (!employee) return false;
        if (x.End != y.End) return x.End < y.End;
        // Later places in the list take precedence at the same date. With a group record and an
        // own one both from 1 January, the own one stands last and sets the weekly target.
        if (x.Own != y.Own) return x.Own < y.Own;
        return x.NotNormal < y.NotNormal;
    });
    for (TBearbeiterVorgabe* record : records) list->AddKernObject(record);
}

// ------------------------------------------------------------ target records

void TBearbeiterVorgabe::InitializeNew() {
    TUserEintrag::InitializeNew();
    datumMember()->SetAsDate(Today());
    // Null means "not set" here, while 0 is a value: CheckIsValid accepts a record whose
    // carry-over is 0. The casts give the members of different types one common type for the loop.
    for (TKernAttribute* m : {static_cast<TKernAttribute*>(EndDatumMember()), static_cast<TKernAttribute*>(SollMember()),
                              static_cast<TKernAttribute*>(FerienMember()),
                              static_cast<TKernAttribute*>(FerienAbsolutMember()),
                              static_cast<TKernAttribute*>(LohnMember()),
                              static_cast<TKernAttribute*>(GemeinkostenMember()),
                              static_cast<TKernAttribute*>(FerienvortragMember()),
                              static_cast<TKernAttribute*>(UeberzeitvortragMember())})
        m->SetToNull();
}

// A record without a distribution gets null and not 0, because GetStringRepresentation tests for
// null to decide whether the record names a Soll. A distribution of zeros still yields 0.
void TBearbeiterVorgabe::DeriveWSoll(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? WSollSubscriber_.get() : nullptr;
    WatchMember(WTageMember(), subscriber, RequestReevaluate);
    auto* target = static_cast<TBAInteger*>(member);
    const std::string distribution = TextOf(WTageMember());
    if (distribution.empty())
        target->SetToNull();
    else
        target->SetAsInteger(WeekDistributionTotal(distribution));
}

// Creating a record takes a logged-in user with the supervisor right. Without a login the answer
// is no, and the right is not asked for.
bool TBearbeiterVorgabe::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool&) {
    TProjektbearbeiter* login = SessionLogin(session);
    return login && login->HasClassRight(kRightSupervisor, nullptr, "", false, subscriber);
}

// The base class answers first. Once the record has an owner, that owner's VORGABEN right replaces
// the answer; without an owner the base's answer stands.
void TBearbeiterVorgabe::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                      TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TUserEintrag::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    // Deleting a record is judged by the right to write the owner's records.
    const int32_t kind = right == kRightDelete ? kRightWrite : right;
    TAbstractUser* owner = bearbeiterObject();
    if (!owner) return;
    WatchMember(bearbeiterMember(), subscriber, RequestResubscribe);
    result = session && owner->CheckRight(session, kind, "VORGABEN", subscriber);
    // This comes after the owner's answer so that it overrides it: even someone who may write the
    // record may not write its owner link, and the refusal is marked final.
    if (right == kRightWrite && memberName == "BEARBEITER") {
        result = false;
        isFinal = true;
    }
}

TKernObject* TBearbeiterVorgabe::ModifOwner() { return bearbeiterObject(); }

// The first assignment of an owner passes, since the link is still empty. After that a change of
// the link is refused, also one to null or to the same owner.
bool TBearbeiterVorgabe::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                                         bool raiseException) {
    if (!TUserEintrag::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    if (text::SameText(membName, "BEARBEITER") && bearbeiterObject()) {
        // The caller chooses how a refusal arrives: as a business rule error with a translated
        // text, or as a plain false.
        if (raiseException)
            throw ExonBusinessRuleError(this, "CheckLinkMember", nullptr,
                                        Translate("Bearbeiter einer Vorgabe kann nicht geändert werden."));
        return false;
    }
    return true;
}

// The checks stop at the first failure, so a record without an owner is not also reported as
// having no value.
bool TBearbeiterVorgabe::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber,
                                      bool Resubscribe) {
    if (!TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe)) return false;
    WatchMember(bearbeiterMember(), Subscriber, RequestResubscribe);
    if (!bearbeiterObject()) {
        Messages.push_back(Translate("Bearbeiter nicht zugeordnet"));
        return false;
    }
    WatchMember(WTageMember(), Subscriber, RequestReevaluate);
    // The text is trimmed, so a distribution of nothing but blanks does not count as a value.
    if (!text::Trim(TextOf(WTageMember())).empty()) return true;
    for (TKernAttribute* m : {static_cast<TKernAttribute*>(FerienMember()), static_cast<TKernAttribute*>(SollMember()),
                              static_cast<TKernAttribute*>(UeberzeitvortragMember()),
                              static_cast<TKernAttribute*>(FerienvortragMember()),
                              static_cast<TKernAttribute*>(FerienAbsolutMember()),
                              static_cast<TKernAttribute*>(LohnMember()),
                              static_cast<TKernAttribute*>(GemeinkostenMember())}) {
        // The loop ends at the first member that is set, leaving the later ones unwatched. They
        // cannot change the verdict while this one keeps its value.
        WatchMember(m, Subscriber, RequestReevaluate);
        if (!m->IsNull()) return true;
    }
    Messages.push_back(Translate("Vorgabe hat keinen Wert gesetzt"));
    return false;
}

std::string TBearbeiterVorgabe::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    std::vector<std::string> names;
    // WSoll is null without a distribution, so either form of target, weekly or plain, puts one
    // "Soll" into the list.
    if (!WSollMember()->IsNull() || !SollMember()->IsNull()) names.push_back(Translate("Soll"));
    if (!UeberzeitvortragMember()->IsNull()) names.push_back(Translate("Überzeitvortrag"));
    if (!FerienMember()->IsNull()) names.push_back(Translate("Ferien"));
    if (!FerienvortragMember()->IsNull()) names.push_back(Translate("Ferienvortrag"));
    if (!LohnMember()->IsNull()) names.push_back(Translate("Lohn"));
    if (!GemeinkostenMember()->IsNull()) names.push_back(Translate("Gemeinkosten"));
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    if (!EndDatumMember()->IsNull())
        return Format("%s-%s, %s", {TextOf(datumMember()), TextOf(EndDatumMember()), list});
    return Format("%s, %s", {TextOf(datumMember()), list});
}

void TBearbeiterVorgabe::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    // These are the members the text is built from, so a member added to GetStringRepresentation
    // has to be added here too. The distribution is covered through WSoll, which is derived from
    // it.
    for (TKernMember* m : {static_cast<TKernMember*>(datumMember()), static_cast<TKernMember*>(WSollMember()),
                           static_cast<TKernMember*>(SollMember()), static_cast<TKernMember*>(UeberzeitvortragMember()),
                           static_cast<TKernMember*>(FerienMember()), static_cast<TKernMember*>(FerienvortragMember()),
                           static_cast<TKernMember*>(LohnMember()), static_cast<TKernMember*>(GemeinkostenMember()),
                           static_cast<TKernMember*>(EndDatumMember())})
        WatchMember(m, subscriber, requestedEvent);
}

int32_t TBearbeiterVorgabe::GetClassIconIndex() { return 100; }

// ------------------------------------------------------------ the employee's targets

int32_t TProjektbearbeiter::GetWochenSollVorgabe(TDateTime date, TKernSubscriber* subscriber, int32_t requestedEvent) {
    // One date serves twice: it picks the record, and it picks the month or year over which a Soll
    // is spread.
    return WeeklyTargetOf(ApplicableRecord(this, date, false, subscriber, requestedEvent), date, subscriber,
                          requestedEvent);
}

int32_t TProjektbearbeiter::GetWochenSollGroupVorgabe(TDateTime date, TKernSubscriber* subscriber,
                                                      int32_t requestedEvent) {
    return WeeklyTargetOf(ApplicableRecord(this, date, true, subscriber, requestedEvent), date, subscriber,
                          requestedEvent);
}

// The result is a fraction: 1920 own minutes against 2400 of the group give 0.8. A group target of
// 0 gives 0 and avoids the division.
double TProjektbearbeiter::GetBeschaeftigungsGradPer(TDateTime date, TKernSubscriber* subscriber,
                                                     int32_t requestedEvent) {
    const int32_t group = GetWochenSollGroupVorgabe(date, subscriber, requestedEvent);
    const int32_t own = GetWochenSollVorgabe(date, subscriber, requestedEvent);
    return group == 0 ? 0.0 : static_cast<double>(own) / group;
}

double TProjektbearbeiter::GetSollVorgabe(TDateTime von, TDateTime bis, TKernSubscriber* subscriber,
                                          int32_t requestedEvent) {
    TBearbeitervorgabeCalc calc(this, requestedEvent, subscriber, von, bis);
    // The calculator sums in ten-thousandths of a minute, so a week of 2400 minutes arrives as
    // 24000000.
    return static_cast<double>(calc.GetValue("wtage")) / 10000.0;
}

double TProjektbearbeiter::GetSollGroupVorgabe(TDateTime von, TDateTime bis, TKernSubscriber* subscriber,
                                               int32_t requestedEvent) {
    TBearbeitervorgabeCalc calc(this, requestedEvent, subscriber, von, bis);
    // These are the settings ApplicableRecord uses for groups, so that period sums and weekly
    // targets of the group rest on the same records.
    calc.OnlyGroupDefaults = true;
    calc.ClipToEmployment = false;
    return static_cast<double>(calc.GetValue("wtage")) / 10000.0;
}

Currency TProjektbearbeiter::GetLohn(TDateTime von, TDateTime bis, TKernSubscriber* subscriber, int32_t requestedEvent) {
    return TBearbeitervorgabeCalc(this, requestedEvent, subscriber, von, bis).GetLohn();
}

Currency TProjektbearbeiter::GetGemeinkosten(TDateTime von, TDateTime bis, TKernSubscriber* subscriber,
                                             int32_t requestedEvent) {
    return TBearbeitervorgabeCalc(this, requestedEvent, subscriber, von, bis).GetGemeinkosten();
}

void TProjektbearbeiter::DeriveWTage(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? WTageSubscriber_.get() : nullptr;
    TBearbeiterVorgabe* record = ApplicableRecord(this, Today(), false, subscriber, RequestReevaluate);
    auto* target = static_cast<TKernAttribute*>(member);
    if (!record) {
        target->SetToNull();
        return;
    }
    // ApplicableRecord only finds the record. Its distribution is read here, so it has to be
    // watched here as well.
    WatchMember(record->WTageMember(), subscriber, RequestReevaluate);
    target->SetAsVariant(Variant(TextOf(record->WTageMember())));
}

void TProjektbearbeiter::DeriveWochenSollZeit(TKernElement* member, bool subscribe) {
    static_cast<TBAInteger*>(member)->SetAsInteger(
        GetWochenSollVorgabe(Today(), subscribe ? WochenSollZeitSubscriber_.get() : nullptr));
}

void TProjektbearbeiter::DeriveTagesSollZeit(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? TagesSollZeitSubscriber_.get() : nullptr;
    // The day hangs on the derived weekly member, so a changed distribution reaches it through
    // that member.
    WatchMember(WochenSollZeitMember(), subscriber, RequestReevaluate);
    const int32_t week = WochenSollZeitMember()->IsNull() ? 0 : WochenSollZeitMember()->GetAsInteger();
    // The week is divided by five whatever its distribution: 2102 / 5 = 420.4 gives 420.
    static_cast<TBAInteger*>(member)->SetAsInteger(static_cast<int32_t>(curr::detail::DivHalfEven(week, 5)));
}

void TProjektbearbeiter::DeriveBeschaeftigungsGrad(TKernElement* member, bool subscribe) {
    // The member holds per cent while the method returns a fraction, so 0.8 becomes 80.
    static_cast<TBAFloat*>(member)->SetAsFloat(
        GetBeschaeftigungsGradPer(Today(), subscribe ? BeschaeftigungsGradSubscriber_.get() : nullptr) * 100);
}

void TProjektbearbeiter::DeriveLohn(TKernElement* member, bool subscribe) {
    // The period is the whole current month, so a monthly salary comes out in full and not as the
    // share up to today.
    static_cast<TBACurrency*>(member)->SetAsCurrency(
        GetLohn(FirstDayOfMonth(DayOf(Today())), LastDayOfMonth(DayOf(Today())), subscribe ? LohnSubscriber_.get() : nullptr));
}

void TProjektbearbeiter::DeriveGemeinkosten(TKernElement* member, bool subscribe) {
    static_cast<TBACurrency*>(member)->SetAsCurrency(GetGemeinkosten(
        FirstDayOfMonth(DayOf(Today())), LastDayOfMonth(DayOf(Today())), subscribe ? GemeinkostenSubscriber_.get() : nullptr));
}

// ------------------------------------------------------------ the weekly distribution aid

namespace {
// The order matters: SetWochensoll fills the first five entries and sets the last two to 0.
std::vector<TBAFloat*> DaysOf(TWTageHelper* helper) {
    return {helper->soll0Member(), helper->soll1Member(), helper->soll2Member(), helper->soll3Member(),
            helper->soll4Member(), helper->soll5Member(), helper->soll6Member()};
}
}  // namespace

void TWTageHelper::Derivewochensoll(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? wochensollSubscriber_.get() : nullptr;
    double sum = 0;
    for (TBAFloat* day : DaysOf(this)) {
        WatchMember(day, subscriber, RequestReevaluate);
        if (!day->IsNull()) sum += day->GetAsFloat();
    }
    static_cast<TBAFloat*>(member)->SetAsFloat(sum);
}

// Without a standard week there is nothing to compare with, and the level reads 100.
void TWTageHelper::DeriveBeschaeftigungsgrad(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? BeschaeftigungsgradSubscriber_.get() : nullptr;
    WatchMember(wochensollMember(), subscriber, RequestReevaluate);
    WatchMember(stdWochensollMember(), subscriber, RequestReevaluate);
    const double standard = FloatOf(stdWochensollMember());
    static_cast<TBAFloat*>(member)->SetAsFloat(standard != 0 ? FloatOf(wochensollMember()) / standard * 100 : 100);
}

void TWTageHelper::SetWochensoll(double value) {
    // A total that already matches leaves the days alone, so an uneven week is not flattened by
    // setting its own sum again.
    if (FloatOf(wochensollMember()) == value) return;
    std::vector<TBAFloat*> days = DaysOf(this);
    // The total is derived and cannot be stored itself, so it is set through the days: 1200
    // becomes five times 240 and two zeros.
    for (int i = 0; i < 7; ++i) days[i]->SetAsFloat(i < 5 ? value / 5 : 0);
}

void TWTageHelper::SetBeschaeftigungsgrad(double value) {
    const double standard = FloatOf(stdWochensollMember());
    // A level needs a positive standard and is otherwise ignored. With a standard of 2400, 50 per
    // cent asks SetWochensoll for 50 * 2400 / 100 = 1200.
    if (FloatOf(BeschaeftigungsgradMember()) != value && standard > 0) SetWochensoll(value * standard / 100);
}

}  // namespace kalmor
