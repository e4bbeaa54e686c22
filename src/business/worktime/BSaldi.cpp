// The employee's target and working time, holidays taken, the holiday and
// overtime balances with their carry-overs, the evaluation years, the
// carry-over maker and the month table.
#include <algorithm>
#include <memory>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/core/Sync.h"
#include "business/common/SystemDatabase.h"
#include "business/common/glbProjekt.h"
#include "business/common/SettingsByName.h"
#include "business/users/BUsers.h"
#include "business/worktime/Arbeitszeiten.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernPersistenceMapper.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"

namespace kalmor {
namespace {

int YearOf(int32_t day) { return DecodeDate(day).Year; }
// A missing entry date counts as day 0, so later tests such as x < entry treat the employee as
// having been there from the start.
int32_t Entry(TProjektbearbeiter* user) {
    return user->EintrittPerMember()->IsNull() ? 0 : DayOf(user->EintrittPerMember()->GetAsDateTime());
}

// The rule of the holiday year: "E" (the entry date), a day and a month, or
// none usable.
struct HolidayRule {
    // When set, Day and Month are ignored and the start follows the entry date. Left untouched,
    // the fields mean 1 January, which is what applies when no group supplies a usable rule.
    bool ByEntry = false;
    int Day = 1;
    int Month = 1;
};

// "d.m." with a valid date in the year.
bool ParseDayMonth(const std::string& text, int year, int& day, int& month) {
    // Both dots are required: "1.7." gives day 1 and month 7, while "1.7" is refused. Text after
    // the second dot is not looked at.
    const size_t first = text.find('.');
    if (first == std::string::npos) return false;
    const size_t second = text.find('.', first + 1);
    if (second == std::string::npos) return false;
    // At most four characters, digits only, so std::stoi can neither throw nor overflow; blanks
    // and signs are refused as well.
    auto number = [](const std::string& s, int& value) {
        if (s.empty() || s.size() > 4) return false;
        for (char c : s)
            if (c < '0' || c > '9') return false;
        value = std::stoi(s);
        return true;
    };
    // Only the success of the encoding counts, not the date. It depends on the year: "29.2."
    // passes for 2024 and fails for 2023, which is why callers look up the rule once per year.
    TDateTime ignored;
    return number(text.substr(0, first), day) && number(text.substr(first + 1, second - first - 1), month) &&
           TryEncodeDate(year, month, day, ignored);
}

// Groups are tried in the order of the link and the first usable mode wins; empty or unreadable
// modes are passed over. Groups behind the winner are neither read nor watched, as they cannot
// change the result while the winner stands.
HolidayRule RuleOf(TProjektbearbeiter* user, int year, TKernSubscriber* subscriber, int32_t event) {
    TKernMultiLink* groups = user->gruppenMember();
    // A changed set of groups changes which mode members have to be watched, so this always asks
    // for a new subscription, whatever event the caller requested.
    WatchMember(groups, subscriber, RequestResubscribe);
    for (int i = 0; i < groups->Count(); ++i) {
        auto* group = dynamic_cast<TBenutzerGruppe*>(groups->GetKernObject(i));
        if (!group) continue;
        // Watched before the mode is tested, so that filling in an empty mode later also reaches
        // the subscriber.
        WatchMember(group->FerienModeMember(), subscriber, event);
        const std::string mode = text::Trim(TextOf(group->FerienModeMember()));
        if (mode.empty()) continue;
        // A fresh rule per group: ParseDayMonth may already have written the day when it fails,
        // and that half-read value must not leak into the next attempt or the default.
        HolidayRule rule;
        if (mode == "E") {
            rule.ByEntry = true;
            return rule;
        }
        if (ParseDayMonth(mode, year, rule.Day, rule.Month)) return rule;
    }
    return {};
}

// The start of the holiday year that begins in the year, 0 when the day
// cannot be formed.
int32_t StartInYear(TProjektbearbeiter* user, const HolidayRule& rule, int year, TKernSubscriber* subscriber) {
    int day = rule.Day, month = rule.Month;
    if (rule.ByEntry) {
        // The entry date matters only under the "E" rule, so only then is it watched here.
        WatchMember(user->EintrittPerMember(), subscriber, RequestReevaluate);
        const DateParts entry = DecodeDate(Entry(user));
        day = entry.Day;
        month = entry.Month;
        // An entry on 29 February starts the holiday year on 28 February in ordinary years;
        // without this the date could not be encoded and the start would become 0.
        if (month == 2 && day == 29 && !IsLeapYear(year)) day = 28;
    }
    TDateTime start;
    return TryEncodeDate(year, month, day, start) ? DayOf(start) : 0;
}

// The holiday year starts of the employee around a day.
struct HolidayYears {
    TProjektbearbeiter* User;
    TKernSubscriber* Subscriber;
    int32_t Event;
    // The rule is resolved anew for each year because its validity can depend on the year. The
    // result may be 0, so loops that step from start to start must guard against it.
    int32_t Start(int year) const {
        return StartInYear(User, RuleOf(User, year, Subscriber, Event), year, Subscriber);
    }
    // The first day of the holiday year that holds the day.
    int32_t Of(int32_t day) const {
        // With a rule of "1.7.", 15 March 2024 lies before 1 July 2024 and so belongs to the year
        // begun on 1 July 2023; 1 July 2024 itself opens the new one.
        const int year = YearOf(day);
        const int32_t start = Start(year);
        return day < start ? Start(year - 1) : start;
    }
};

// Entitlement, carry-over and the record that served of one period.
int32_t Entitlement(TProjektbearbeiter* user, int32_t from, int32_t to, TKernSubscriber* subscriber, int32_t event) {
    // GetFerien of this calculator is the entitlement, not to be confused with
    // TProjektbearbeiter::GetFerien, which returns holidays taken. Note the argument order: event
    // and subscriber come before the period.
    return TBearbeitervorgabeCalc(user, event, subscriber, from, to).GetFerien();
}

int32_t DatumOf(TBearbeiterVorgabe* record) { return DayOf(record->datumMember()->GetAsDateTime()); }

// Balance = carry-over + entitlement of the holiday years since then - holidays taken. With
// delimited, the year holding x earns only up to x instead of its full entitlement. With
// dayBefore, the carry-over is looked up for x but everything else is counted up to x - 1.
int32_t HolidayBalance(TProjektbearbeiter* user, int32_t x, bool delimited, bool dayBefore,
                       TKernSubscriber* subscriber, int32_t event) {
    // Watched before the early return, so that switching the balance on later triggers a new
    // evaluation. Without the switch the balance is 0.
    WatchMember(user->HasFerienSaldoMember(), subscriber, event);
    if (!IsTrue(user->HasFerienSaldoMember())) return 0;
    TBearbeitervorgabeCalc carry(user, event, subscriber, x, x);
    // The order matters: LastDefault is read after GetFerienvortrag, since it names the record
    // that served this very query.
    const int32_t c = carry.GetFerienvortrag();
    TBearbeiterVorgabe* carried = carry.LastDefault();
    // Must stay behind the carry-over lookup. Moved up, a carry-over that first applies on x would
    // be missed and the opening value for x would be wrong.
    if (dayBefore) --x;
    WatchMember(user->EintrittPerMember(), subscriber, event);
    const int32_t entry = Entry(user);
    const HolidayYears years{user, subscriber, event};
    const int32_t e = years.Of(x);
    // The earliest holiday year start to count: the date of the carry-over, or without one the
    // holiday year of the entry. An entry on or after e is capped to e, so the year of x is still
    // visited once.
    const int32_t f = carried ? DatumOf(carried) : (entry >= e ? e : years.Of(entry));
    int64_t earned = 0;
    bool currentYear = true;
    // Walks back one holiday year at a time. With years starting on 1 January, a carry-over dated
    // 1 January 2023 and x = 15 March 2024, it adds 2024 and 2023 and stops at 2022. A start that
    // cannot be formed is 0 and also ends the walk.
    for (int32_t start = e; start >= f && start > 0; start = years.Start(YearOf(start) - 1)) {
        // Only the first pass, the year holding x, can be cut off at x; older years always run to
        // the day before the next start.
        const int32_t end = currentYear && delimited ? x : years.Start(YearOf(start) + 1) - 1;
        earned += Entitlement(user, start, end, subscriber, event);
        currentYear = false;
    }
    // Before the entry date neither carry-over nor entitlement counts.
    const int64_t balance = x < entry ? 0 : c + earned;
    // Holidays before the carry-over date are already settled in the carried value, so counting
    // them again would deduct them twice.
    const int32_t takenFrom = carried ? DatumOf(carried) : entry;
    return static_cast<int32_t>(balance - user->GetFerien(takenFrom, x, subscriber, event));
}

// Balance = carry-over + working time - target time since the carry-over. A carry-over of 600,
// 10000 worked and a target of 9800 give 800. As in HolidayBalance, the switch is watched first
// and yields 0 when off.
int32_t OvertimeBalance(TProjektbearbeiter* user, int32_t x, bool dayBefore, TKernSubscriber* subscriber,
                        int32_t event) {
    WatchMember(user->HasUeberzeitSaldoMember(), subscriber, event);
    if (!IsTrue(user->HasUeberzeitSaldoMember())) return 0;
    TBearbeitervorgabeCalc carry(user, event, subscriber, x, x);
    const int32_t b = carry.GetUeberzeitvortrag();
    // Without a carry-over record the sums start at day 0, that is, they cover everything stored
    // up to x.
    const int32_t c = carry.LastDefault() ? DatumOf(carry.LastDefault()) : 0;
    // Comes after the lookup for the same reason as in HolidayBalance: the carry-over valid on x
    // is combined with sums that end the day before.
    if (dayBefore) --x;
    // The calculator takes a flag instead of an event: only RequestResubscribe turns it on, any
    // other event leaves it off.
    const int32_t target = TArbeitszeitCalc(user, c, x, subscriber, event == RequestResubscribe).GetSollzeit();
    return user->GetArbeitsZeit(c, x, subscriber, 0) + b - target;
}

// Finds the date from which a balance is counted: that of the carry-over record serving the period
// from entry to date, else the entry date, and 0 when that is missing too.
TDateTime CarryOverDate(TProjektbearbeiter* user, TDateTime date, bool holidays, TKernSubscriber* subscriber,
                        int32_t event) {
    WatchMember(user->EintrittPerMember(), subscriber, event);
    // The getters below are called only for their effect on LastDefault; their values are dropped.
    // Removing the calls would lose the record.
    TBearbeitervorgabeCalc calc(user, event, subscriber, Entry(user), date);
    if (holidays)
        calc.GetFerienvortrag();
    else
        calc.GetUeberzeitvortrag();
    return calc.LastDefault() ? DatumOf(calc.LastDefault()) : Entry(user);
}

}  // namespace

// ------------------------------------------------------------ holiday years and entitlement

TDateTime TProjektbearbeiter::GetFerienPeriodeStart(TDateTime date, TKernSubscriber* subscriber,
                                                    int32_t requestedEvent) {
    return HolidayYears{this, subscriber, requestedEvent}.Of(DayOf(date));
}

// Splits the period at the holiday year starts and adds the entitlement of each piece. With a
// start on 1 July, 1 March 2023 to 31 December 2024 becomes March to June 2023, the full year from
// 1 July 2023, and July to December 2024.
int32_t TProjektbearbeiter::GetFerienVorgabe(TDateTime von, TDateTime bis, TKernSubscriber* subscriber,
                                             int32_t requestedEvent) {
    const int32_t from = DayOf(von), to = DayOf(bis);
    const HolidayYears years{this, subscriber, requestedEvent};
    int32_t d = years.Of(from);
    // Makes d the first holiday year start on or after from; it stays put when from is itself a
    // start.
    if (d < from) d = years.Start(YearOf(d) + 1);
    // No start falls inside the period or directly after it, so there is nothing to split.
    if (to < d - 1) return Entitlement(this, from, to, subscriber, requestedEvent);
    // The piece ahead of the first start; empty when from is a start. If to is d - 1, this piece
    // is the whole result and the steps below add nothing.
    int64_t sum = from <= d - 1 ? Entitlement(this, from, d - 1, subscriber, requestedEvent) : 0;
    int32_t start = d;
    for (;;) {
        const int32_t next = years.Start(YearOf(start) + 1);
        // A start that cannot be formed comes back as 0; next <= start then leaves the loop
        // instead of stepping backwards forever, and the remainder is added in one piece below.
        if (next <= start || next - 1 > to) break;
        sum += Entitlement(this, start, next - 1, subscriber, requestedEvent);
        start = next;
    }
    if (start <= to) sum += Entitlement(this, start, to, subscriber, requestedEvent);
    return static_cast<int32_t>(sum);
}

// ------------------------------------------------------------ balances

int32_t TProjektbearbeiter::GetFerienSaldo(TDateTime date, TKernSubscriber* subscriber, int32_t requestedEvent) {
    // Counts the full entitlement of the holiday year holding the date, including the part that
    // still lies ahead.
    return HolidayBalance(this, DayOf(date), false, false, subscriber, requestedEvent);
}

int32_t TProjektbearbeiter::GetFerienSaldoAbgegrenzt(TDateTime date, TKernSubscriber* subscriber,
                                                     int32_t requestedEvent) {
    // Unlike GetFerienSaldo, the current holiday year contributes only the entitlement up to the
    // date.
    return HolidayBalance(this, DayOf(date), true, false, subscriber, requestedEvent);
}

int32_t TProjektbearbeiter::GetFerienVortrag(TDateTime date, TKernSubscriber* subscriber, int32_t requestedEvent) {
    // The opening value for the date: the balance of the day before, yet with a carry-over record
    // that applies on the date itself.
    return HolidayBalance(this, DayOf(date), false, true, subscriber, requestedEvent);
}

TDateTime TProjektbearbeiter::GetFerienVortragDatum(TDateTime date, TKernSubscriber* subscriber,
                                                    int32_t requestedEvent) {
    return CarryOverDate(this, date, true, subscriber, requestedEvent);
}

int32_t TProjektbearbeiter::GetUeberzeitSaldo(TDateTime date, TKernSubscriber* subscriber, int32_t requestedEvent) {
    return OvertimeBalance(this, DayOf(date), false, subscriber, requestedEvent);
}

int32_t TProjektbearbeiter::GetUeberzeitVortrag(TDateTime date, TKernSubscriber* subscriber, int32_t requestedEvent) {
    // Opening value for the date, formed like GetFerienVortrag. CalcAuswertJahre uses it with 1
    // January as the overtime brought into a year.
    return OvertimeBalance(this, DayOf(date), true, subscriber, requestedEvent);
}

TDateTime TProjektbearbeiter::GetUeberzeitVortragDatum(TDateTime date, TKernSubscriber* subscriber,
                                                       int32_t requestedEvent) {
    return CarryOverDate(this, date, false, subscriber, requestedEvent);
}

// ------------------------------------------------------------ holidays, target and working time

int64_t HolidayServiceMinutes(TProjektbearbeiter* employee, int32_t from, int32_t to, TKernSubscriber* subscriber,
                              int32_t requestedEvent) {
    // Sums the minutes of services booked on the activity named by the FerienTaetigkeit property.
    // The result stays 0 when no activity is set, when employee or activity has no database id
    // yet, or when the period is reversed.
    int64_t minutes = 0;
    auto* activity = dynamic_cast<TTaetigkeit*>(GetObjectProperty("FerienTaetigkeit", subscriber, requestedEvent));
    auto* self = dynamic_cast<TKernBDEObjectId*>(employee->GetId());
    auto* activityId = activity ? dynamic_cast<TKernBDEObjectId*>(activity->GetId()) : nullptr;
    if (activity && self && self->HasDbValue() && activityId && activityId->HasDbValue() && from <= to) {
        TKernSystem* system = employee->GetKernSystem();
        // The class as a whole is watched too, because watching the services found below cannot
        // report one that is added later.
        if (TKernClass* extent = subscriber ? system->FindClassByExpressionName("Leistung") : nullptr)
            WatchMember(extent, subscriber, RequestResubscribe);
        const std::string condition = Format("(bearbeiter=%s) and (typ=%d) and (%s)",
                                             {std::to_string(KernDbValueOf(self)), KernDbValueOf(activityId),
                                              SqlHelper().BetweenDates("datum", from, to)});
        // The services lie in two classes, so each is queried with the same condition and both
        // count towards the sum.
        for (const char* cls : {"OffeneLeistung", "VerrechneteLeistung"}) {
            TKernObjectList services(system);
            system->FetchObjectsBySQLCondition(
                &services, employee->GetKernClassRTInfo()->GetSystemRTInfo()->FindClassByExpressionName(cls), condition,
                "");
            for (int i = 0; i < services.Count(); ++i) {
                auto* service = dynamic_cast<TLeistung*>(services.GetKernObject(i));
                if (!service) continue;
                // Duration and activity are both watched: a change of either alters the sum, the
                // second by taking the service out of it.
                WatchMember(service->MinutenIntMember(), subscriber, requestedEvent);
                WatchMember(service->typMember(), subscriber, requestedEvent);
                minutes += service->MinutenIntMember()->IsNull() ? 0 : service->MinutenIntMember()->GetAsInteger();
            }
        }
    }
    return minutes;
}

int32_t TProjektbearbeiter::GetFerien(TDateTime von, TDateTime bis, TKernSubscriber* subscriber,
                                      int32_t requestedEvent) {
    // Holidays taken come from two sources that are added: services booked on the holiday
    // activity, and the GetFerienbezug share of the working time calculator.
    const int32_t from = DayOf(von), to = DayOf(bis);
    const int64_t minutes = HolidayServiceMinutes(this, from, to, subscriber, requestedEvent);
    TArbeitszeitCalc calc(this, from, to, subscriber, requestedEvent == RequestResubscribe);
    return static_cast<int32_t>(minutes + calc.GetFerienbezug());
}

int32_t TProjektbearbeiter::GetSollZeitVonBis(TDateTime von, TDateTime bis, TKernSubscriber* subscriber,
                                              int32_t requestedEvent) {
    return TArbeitszeitCalc(this, von, bis, subscriber, requestedEvent == RequestResubscribe).GetSollzeit();
}

int32_t TProjektbearbeiter::GetArbeitsZeit(int32_t von, int32_t bis, TKernSubscriber* subscriber, int32_t kind) {
    // The minutes are read from stored data, so pending changes must be written first or they
    // would be missing from the sum.
    SaveBeforeReading();
    TQorSession* session = glbProjekt::Session();
    // The session flag stands in for watching single services: once it is set, the subscriber
    // evaluates again.
    if (session) WatchMember(session->LeistSumsOutOfDateMember(), subscriber, RequestReevaluate);
    const int64_t minutes = StoredServiceMinutes(this, von, bis, kind);
    // Cleared only after the sums have been read, and only when set, so that an ordinary read does
    // not write to the session.
    if (session && IsTrue(session->LeistSumsOutOfDateMember())) session->LeistSumsOutOfDateMember()->SetAsBoolean(false);
    TArbeitszeitCalc calc(this, von, bis, subscriber, false);
    // Holidays from the calculator count as working time, so they offset the target time of the
    // same days in the overtime balance.
    return static_cast<int32_t>(minutes + calc.GetFerienbezug());
}

int32_t TProjektbearbeiter::GetSollMonat(int32_t year, int32_t month, TKernSubscriber* subscriber, bool resubscribe) {
    const int32_t first = DayFrom(year, month, 1);
    // The subscriber is passed on only if resubscribe is set; otherwise the value is computed
    // without new watches.
    return GetSollZeitVonBis(first, LastDayOfMonth(first), resubscribe ? subscriber : nullptr);
}

// ------------------------------------------------------------ derived balances

namespace {
// The current balances end here, so neither the target nor the work of today enters them.
int32_t Yesterday() { return DayOf(Today()) - 1; }
// The year is that of today, so the twelve month balances move on to the new year at its turn.
// DaysInMonth takes care of leap years.
int32_t EndOfMonthThisYear(int month) {
    const int year = DecodeDate(Today()).Year;
    return DayFrom(year, month, DaysInMonth(year, month));
}
}  // namespace

// Covers the whole current calendar month, including days still ahead. As in the other Derive
// methods, a call without subscribe passes no subscriber and only sets the value.
void TProjektbearbeiter::DeriveFerien(TKernElement* member, bool subscribe) {
    const int32_t today = DayOf(Today());
    static_cast<TBAInteger*>(member)->SetAsInteger(
        GetFerien(FirstDayOfMonth(today), LastDayOfMonth(today), subscribe ? FerienSubscriber_.get() : nullptr));
}
void TProjektbearbeiter::DeriveFerienSaldo(TKernElement* member, bool subscribe) {
    static_cast<TBAInteger*>(member)->SetAsInteger(
        GetFerienSaldo(Yesterday(), subscribe ? FerienSaldoSubscriber_.get() : nullptr));
}
void TProjektbearbeiter::DeriveUeberzeitSaldo(TKernElement* member, bool subscribe) {
    static_cast<TBAInteger*>(member)->SetAsInteger(
        GetUeberzeitSaldo(Yesterday(), subscribe ? UeberzeitSaldoSubscriber_.get() : nullptr));
}

// Defines the two month-end balances for one month. The number is pasted into the method and
// subscriber names, so each balance keeps its own subscriber. For months still ahead, the target
// time up to the month's end is already deducted.
#define KALMOR_MONTH_BALANCES(n)                                                                                  \
    void TProjektbearbeiter::DeriveFerienSaldo##n(TKernElement* member, bool subscribe) {                         \
        static_cast<TBAInteger*>(member)->SetAsInteger(                                                           \
            GetFerienSaldo(EndOfMonthThisYear(n), subscribe ? FerienSaldo##n##Subscriber_.get() : nullptr));      \
    }                                                                                                             \
    void TProjektbearbeiter::DeriveUeberzeitSaldo##n(TKernElement* member, bool subscribe) {                      \
        static_cast<TBAInteger*>(member)->SetAsInteger(                                                           \
            GetUeberzeitSaldo(EndOfMonthThisYear(n), subscribe ? UeberzeitSaldo##n##Subscriber_.get() : nullptr)); \
    }
KALMOR_MONTH_BALANCES(1)
KALMOR_MONTH_BALANCES(2)
KALMOR_MONTH_BALANCES(3)
KALMOR_MONTH_BALANCES(4)
KALMOR_MONTH_BALANCES(5)
KALMOR_MONTH_BALANCES(6)
KALMOR_MONTH_BALANCES(7)
KALMOR_MONTH_BALANCES(8)
KALMOR_MONTH_BALANCES(9)
KALMOR_MONTH_BALANCES(10)
KALMOR_MONTH_BALANCES(11)
KALMOR_MONTH_BALANCES(12)
#undef KALMOR_MONTH_BALANCES

// ------------------------------------------------------------ evaluation years

namespace {

// Month members are found by name, for example "Sollzeit" and 3 give "Sollzeit3". A name that does
// not exist or is no integer member is skipped silently, so a misspelt prefix shows only as an
// unset value.
void SetMonthValue(TBearbeiterAuswertJahr* year, const char* name, int month, int32_t value) {
    if (auto* m = dynamic_cast<TBAInteger*>(year->FindMemberByName(name + std::to_string(month)))) m->SetAsInteger(value);
}

// The first and last day of the employee's stored services, false without any.
bool ServiceRange(TProjektbearbeiter* user, int32_t& first, int32_t& last) {
    // An employee without a database id cannot have stored services. On a false result first and
    // last are left as they were, so callers must test it.
    auto* id = dynamic_cast<TKernBDEObjectId*>(user->GetId());
    if (!id || !id->HasDbValue()) return false;
    bool found = false;
    for (const char* table : {"OffeneLeistung", "VerrechneteLeistung"}) {
        const std::string where = std::string(" FROM ") + table + " WHERE Bearbeiter = " + std::to_string(KernDbValueOf(id));
        const Variant low = ExecuteSqlScalar("SELECT MIN(Datum)" + where);
        const Variant high = ExecuteSqlScalar("SELECT MAX(Datum)" + where);
        // MIN and MAX over no rows are NULL; such a table is skipped, and the other one alone can
        // still provide the range.
        if (low.IsEmptyOrNull() || high.IsEmptyOrNull()) continue;
        const int32_t a = DayOf(low.AsDateTime()), b = DayOf(high.AsDateTime());
        first = found ? std::min(first, a) : a;
        last = found ? std::max(last, b) : b;
        found = true;
    }
    return found;
}

}  // namespace

void TProjektbearbeiter::CalcAuswertJahre(TDateTime von, TDateTime bis, TKernObjectList* result,
                                          TKernSubscriber* subscriber) {
    // The service range and the monthly sums are read from the database, so open changes have to
    // be saved before anything else.
    SaveBeforeReading();
    int32_t p = 0, end = 0;
    // Two zeros ask for the range to be found from the data; one given date is enough to use the
    // arguments as they are.
    if (von != 0 || bis != 0) {
        p = FirstDayOfMonth(DayOf(von));
        end = DayOf(bis);
    } else {
        int32_t first = 0, last = 0;
        // Without stored services the result stays empty: absences only widen a range that
        // services have opened.
        if (!ServiceRange(this, first, last)) return;
        p = FirstDayOfMonth(first);
        end = LastDayOfMonth(last);
        std::vector<TAbwesenheit*> absences;
        LoadAbwesenheiten(this, -1, absences, subscriber);
        if (!absences.empty()) {
            // Taking front and back as the earliest and latest absence relies on LoadAbwesenheiten
            // returning them in date order.
            const int32_t firstAbsence = DayOf(absences.front()->DatumMember()->GetAsDateTime());
            if (firstAbsence < p) p = FirstDayOfMonth(firstAbsence);
            // An absence without an end date does not extend the range.
            TBADate* lastDay = absences.back()->BisDatumMember();
            if (!lastDay->IsNull() && DayOf(lastDay->GetAsDateTime()) > end) end = LastDayOfMonth(DayOf(lastDay->GetAsDateTime()));
        }
    }
    const int32_t entry = Entry(this);
    const bool overtime = IsTrue(HasUeberzeitSaldoMember());
    TBearbeiterAuswertJahr* year = nullptr;
    // p is the first of a month throughout, so months are evaluated whole even when von or bis
    // falls in the middle of one.
    for (; p < end; p = LastDayOfMonth(p) + 1) {
        const DateParts month = DecodeDate(p);
        const int32_t monthEnd = LastDayOfMonth(p);
        // Months come in ascending order, so a change of year is enough to open a new object;
        // earlier ones are never needed again.
        if (!year || year->JahrMember()->GetAsInteger() != month.Year) {
            year = TKernObject::CreateOfClass<TBearbeiterAuswertJahr>(GetKernSystem());
            result->AddKernObject(year);
            year->bearbeiterMember()->SetKernObject(this);
            year->JahrMember()->SetAsInteger(month.Year);
            year->MehrzeitVortragMember()->SetAsInteger(0);
            const int32_t newYear = DayFrom(month.Year, 1, 1);
            year->UeberzeitVortragMember()->SetAsInteger(GetUeberzeitVortrag(newYear, subscriber));
            // In the year of entry the weekly target is read on the entry date, as on 1 January
            // the employee had not yet started.
            const int32_t weekly = GetWochenSollVorgabe(YearOf(entry) == month.Year ? entry : newYear, subscriber);
            year->WochenSollZeitMember()->SetAsInteger(weekly);
            // A threshold of 0 counts as not set, and the employee's weekly target takes its
            // place.
            const int32_t threshold = GetIntegerProperty("WochenUeberzeitSchwelle", subscriber);
            year->WochenUeberzeitSchwelleMember()->SetAsInteger(threshold != 0 ? threshold : weekly);
        }
        const int64_t a = GetArbeitsZeit(p, monthEnd, subscriber, 0);
        const int64_t s = GetSollZeitVonBis(p, monthEnd, subscriber);
        int64_t m = 0;
        bool carried = false;
        if (overtime) {
            // Queried for the whole month to learn whether a carry-over record falls inside it;
            // only then does the extra time start afresh at the record's date.
            TBearbeitervorgabeCalc carry(this, RequestReevaluate, subscriber, p, monthEnd);
            carry.GetUeberzeitvortrag();
            TBearbeiterVorgabe* record = carry.LastDefault();
            const int32_t since = record ? DatumOf(record) : 0;
            carried = record && since >= p && since <= monthEnd;
            // With a record dated the 15th, only work and target from the 15th on make up the
            // extra time, since the carried value covers what came before. Otherwise 10000 worked
            // against 9600 gives 400.
            m = carried ? GetArbeitsZeit(since, monthEnd, subscriber, 0) - GetSollZeitVonBis(since, monthEnd, subscriber)
                        : a - s;
        }
        // In the month of entry the weekly targets are read on the entry date rather than on the
        // first, which would lie before it.
        const int32_t basis = FirstDayOfMonth(entry) == p ? entry : p;
        const int64_t group = GetWochenSollGroupVorgabe(basis, subscriber);
        const int64_t own = GetWochenSollVorgabe(basis, subscriber);
        // Scales the weekly threshold to the month. With a threshold of 2700, a month target of
        // 4800, own 1200 and group 2400, t is 2700 * 4800 / 2400 = 5400. If either weekly target
        // is 0, t is 0, which also avoids dividing by zero.
        const int64_t threshold = year->WochenUeberzeitSchwelleMember()->GetAsInteger();
        // round(threshold * S * G / W) with G = own / group, computed exactly.
        const int64_t t = own != 0 && group != 0 ? MulDivRound(threshold * s, own, group * own) : 0;
        // A shortfall is passed on unchanged; otherwise only time above t counts. 10000 worked
        // with t = 9900 gives 100. In a carry-over month m + s replaces the worked time, so that
        // work before the record does not count as overtime.
        int64_t u;
        if (m < 0)
            u = m;
        else if (carried)
            u = t < m + s ? m + s - t : 0;
        else
            u = t < a ? a - t : 0;
        SetMonthValue(year, "Arbeitszeit", month.Month, static_cast<int32_t>(a));
        SetMonthValue(year, "Sollzeit", month.Month, static_cast<int32_t>(s));
        SetMonthValue(year, "Mehrzeit", month.Month, static_cast<int32_t>(m));
        SetMonthValue(year, "Ueberzeit", month.Month, static_cast<int32_t>(u));
    }
    if (subscriber) {
        if (TQorSession* session = glbProjekt::Session()) {
            // The sums have just been read, so the flag is cleared first and then watched; the
            // next time it is set, the years are evaluated again.
            session->LeistSumsOutOfDateMember()->SetAsBoolean(false);
            WatchMember(session->LeistSumsOutOfDateMember(), subscriber, RequestReevaluate);
        }
    }
}

void TProjektbearbeiter::DeriveAuswertJahre(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? AuswertJahreSubscriber_.get() : nullptr;
    TKernMultiLink* held = xAuswertJahreMember();
    // Runs backwards because deleting an object can take it out of the link and shift the ones
    // behind it.
    for (int i = held->Count() - 1; i >= 0; --i)
        if (TKernObject* old = held->GetKernObject(i)) old->Delete();
    SaveBeforeReading();
    TKernObjectList years(GetKernSystem());
    CalcAuswertJahre(0, 0, &years, subscriber);
    // The new years are kept in the link, where the next run finds and deletes them; the derived
    // list is then filled from the link.
    for (int i = 0; i < years.Count(); ++i) held->AddKernObject(years.GetKernObject(i));
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    for (int i = 0; i < held->Count(); ++i) list->AddKernObject(held->GetKernObject(i));
}

// ------------------------------------------------------------ carry-overs

void TProjektbearbeiter::MakeSaldoVortrag(bool transferUeberzeit, bool transferFerien, bool ueberzeitGiven,
                                          bool ferienGiven, int32_t ueberzeitMinuten, int32_t ferienMinuten,
                                          bool useEintritt, TDateTime stichtag) {
    // Writes the closing balance of the day before the key date as the opening value on that date.
    // Given minutes replace the computed balance, separately for overtime and holidays.
    if (!transferUeberzeit && !transferFerien) return;
    int32_t x = DayOf(stichtag);
    if (useEintritt) {
        // The key date moves back to the start of its holiday year. An employee who entered on or
        // after that day has no earlier holiday year to carry over: with a start on 1 January 2024
        // and entry on 1 March 2024 nothing is written.
        x = DayOf(GetFerienPeriodeStart(x));
        if (Entry(this) >= x) return;
    }
    // Someone who left on or before the key date gets no carry-over.
    if (!AustrittPerMember()->IsNull() && DayOf(AustrittPerMember()->GetAsDateTime()) <= x) return;
    TBearbeiterVorgabe* record = nullptr;
    TKernMultiLink* records = vorgabenMember();
    for (int i = 0; i < records->Count() && !record; ++i) {
        // Reuses a record of the same date that already holds a carry-over, so a repeated run
        // overwrites it instead of adding a second one. A record of that date without either
        // carry-over is left alone.
        auto* candidate = dynamic_cast<TBearbeiterVorgabe*>(records->GetKernObject(i));
        if (candidate && !candidate->datumMember()->IsNull() && DatumOf(candidate) == x &&
            (!candidate->UeberzeitvortragMember()->IsNull() || !candidate->FerienvortragMember()->IsNull()))
            record = candidate;
    }
    if (!record) {
        record = TKernObject::CreateOfClass<TBearbeiterVorgabe>(GetKernSystem());
        record->SetbearbeiterObject(this);
        record->datumMember()->SetAsDate(x);
    }
    // The balance is taken at x - 1 because the record opens day x; work and holidays of x itself
    // are counted from the record onwards.
    if (transferUeberzeit)
        record->UeberzeitvortragMember()->SetAsInteger(ueberzeitGiven ? ueberzeitMinuten : GetUeberzeitSaldo(x - 1));
    if (transferFerien)
        record->FerienvortragMember()->SetAsInteger(ferienGiven ? ferienMinuten : GetFerienSaldo(x - 1));
}

// ------------------------------------------------------------ month table

void TBearbJahr::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TBusinessClassesRoot::QorMemberChanged(Session, Sender);
    // Keeps year and range in step: a new year resets the range to 1 January up to 31 December.
    auto wholeYear = [this](int year) {
        vonDatumMember()->SetAsDate(EncodeDate(year, 1, 1));
        bisDatumMember()->SetAsDate(EncodeDate(year, 12, 31));
    };
    if (Sender == jahrMember() && !jahrMember()->IsNull()) {
        wholeYear(jahrMember()->GetAsInteger());
    } else if (Sender == vonDatumMember() && !vonDatumMember()->IsNull()) {
        const int year = DecodeDate(vonDatumMember()->GetAsDateTime()).Year;
        // A start date in another year moves the whole table: 15 March 2024 in a table for 2023
        // gives 2024 with the full range. Within the same year the date stays and narrows the
        // range. The comparison also ends the round trip when the writes above arrive here as
        // changes.
        if (jahrMember()->IsNull() || jahrMember()->GetAsInteger() != year) {
            jahrMember()->SetAsInteger(year);
            wholeYear(year);
        }
    }
}

namespace {

// The month of the table's year clipped to its range; false when empty.
bool MonthRange(TBearbJahr* table, int month, TKernSubscriber* subscriber, int32_t& from, int32_t& to) {
    // All three members are watched before the first return, so a table without a year is
    // evaluated again once one is set.
    for (TKernMember* m : {static_cast<TKernMember*>(table->jahrMember()), static_cast<TKernMember*>(table->vonDatumMember()),
                           static_cast<TKernMember*>(table->bisDatumMember())})
        WatchMember(m, subscriber, RequestReevaluate);
    if (table->jahrMember()->IsNull()) return false;
    const int year = table->jahrMember()->GetAsInteger();
    from = DayFrom(year, month, 1);
    to = DayFrom(year, month, DaysInMonth(year, month));
    // With a range from 15 March, month 3 becomes 15 to 31 March, while month 2 ends before it
    // starts and is reported as empty.
    if (!table->vonDatumMember()->IsNull()) from = std::max(from, DayOf(table->vonDatumMember()->GetAsDateTime()));
    if (!table->bisDatumMember()->IsNull()) to = std::min(to, DayOf(table->bisDatumMember()->GetAsDateTime()));
    return from <= to;
}

// Soll<n> or Ferien<n> of the table.
void DeriveMonth(TBearbJahr* table, TKernElement* member, TKernSubscriber* subscriber, bool holidays) {
    auto* target = static_cast<TBAInteger*>(member);
    // One routine serves all 24 members by reading the month from the member's name: "Soll11"
    // without 4 characters gives 11, "Ferien3" without 6 gives 3. Renaming these members breaks
    // the cut, and std::stoi throws if no number follows.
    const std::string name = static_cast<TKernMember*>(member)->GetKernMemberRTInfo()->GetExpressionName();
    const int month = std::stoi(name.substr(holidays ? 6 : 4));
    int32_t from = 0, to = 0;
    if (!MonthRange(table, month, subscriber, from, to)) {
        // A month outside the range is null, whereas a month inside it without an employee is 0
        // further down.
        target->SetToNull();
        return;
    }
    // Another employee brings other members to watch, hence a new subscription rather than a mere
    // evaluation.
    WatchMember(table->bearbeiterMember(), subscriber, RequestResubscribe);
    auto* employee = dynamic_cast<TProjektbearbeiter*>(table->bearbeiterMember()->GetKernObject());
    if (!employee) {
        target->SetAsInteger(0);
        return;
    }
    target->SetAsInteger(holidays ? employee->GetFerien(from, to, subscriber) : employee->GetSollZeitVonBis(from, to, subscriber));
}

void DeriveSum(TBearbJahr* table, TKernElement* member, TKernSubscriber* subscriber, const char* prefix) {
    int64_t sum = 0;
    for (int month = 1; month <= 12; ++month) {
        auto* m = dynamic_cast<TBAInteger*>(table->FindMemberByName(prefix + std::to_string(month)));
        if (!m) continue;
        // Empty months are watched too, so one that gains a value later enters the sum; until then
        // null adds nothing.
        WatchMember(m, subscriber, RequestReevaluate);
        if (!m->IsNull()) sum += m->GetAsInteger();
    }
    static_cast<TBAInteger*>(member)->SetAsInteger(static_cast<int32_t>(sum));
}

}  // namespace

// Defines target and holiday time of one month, each with its own subscriber. The last argument of
// DeriveMonth must match the member's prefix, as it also decides how many characters are cut off
// the name.
#define KALMOR_MONTH_TABLE(n)                                                                  \
    void TBearbJahr::DeriveSoll##n(TKernElement* member, bool subscribe) {                     \
        DeriveMonth(this, member, subscribe ? Soll##n##Subscriber_.get() : nullptr, false);    \
    }                                                                                          \
    void TBearbJahr::DeriveFerien##n(TKernElement* member, bool subscribe) {                   \
        DeriveMonth(this, member, subscribe ? Ferien##n##Subscriber_.get() : nullptr, true);   \
    }
KALMOR_MONTH_TABLE(1)
KALMOR_MONTH_TABLE(2)
KALMOR_MONTH_TABLE(3)
KALMOR_MONTH_TABLE(4)
KALMOR_MONTH_TABLE(5)
KALMOR_MONTH_TABLE(6)
KALMOR_MONTH_TABLE(7)
KALMOR_MONTH_TABLE(8)
KALMOR_MONTH_TABLE(9)
KALMOR_MONTH_TABLE(10)
KALMOR_MONTH_TABLE(11)
KALMOR_MONTH_TABLE(12)
#undef KALMOR_MONTH_TABLE

void TBearbJahr::DeriveSollSum(TKernElement* member, bool subscribe) {
    // The prefix joined with 1 to 12 must give the names of the month members; DeriveSum skips any
    // it cannot find.
    DeriveSum(this, member, subscribe ? SollSumSubscriber_.get() : nullptr, "Soll");
}

void TBearbJahr::DeriveFerienSum(TKernElement* member, bool subscribe) {
    DeriveSum(this, member, subscribe ? FerienSumSubscriber_.get() : nullptr, "Ferien");
}

}  // namespace kalmor
