/*
 * Converts weekday targets between the stored comma text, a seven-slot array and the members of a
 * TWTageHelper, and gathers the figures that the staff-target forms display. The array is the
 * common middle step: text is decoded into it before a helper is filled, and a helper is read into
 * it before text is encoded. The two reports ask calculators and the employee for raw minutes and
 * dates and return finished strings. CurrentValues registers the caller's subscriber along the
 * way, while PeriodValuesText is a plain snapshot.
 */
#include "gui/business/worktime/VorgabeRules.h"

#include <vector>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/ObjectValues.h"
#include "business/worktime/Arbeitszeiten.h"
#include "foundation/TranslationManager.h"
#include "kern/KernSubscription.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"
#include "platform/NumberFormat.h"

namespace kalmor::vorgaben {

namespace {

// The position in this list is the weekday index used by DecodeWTage and EncodeWTage, so the order
// soll0 to soll6 must not change.
std::vector<TBAFloat*> HelperDays(TWTageHelper* helper) {
    return {helper->soll0Member(), helper->soll1Member(), helper->soll2Member(), helper->soll3Member(),
            helper->soll4Member(), helper->soll5Member(), helper->soll6Member()};
}

std::string Minutes(int64_t minutes) { return FormatMinutes(1, static_cast<double>(minutes)); }
std::string Date(TDateTime date) { return DateToStr(date); }
std::string Interval(TDateTime from, TDateTime to) { return Date(from) + " - " + Date(to); }

// Either pointer may be null, so CurrentValues also works without a subscriber.
void Watch(TKernElement* element, TKernSubscriber* subscriber) {
    if (element && subscriber) element->AddEventSubscription(subscriber, EventValueChanged, RequestResubscribe);
}

// The record in force at the end of the calculator's period for the member:
// the one that served its last piece, when it carries the member.
TBearbeiterVorgabe* InForce(TBearbeitervorgabeCalc& calc, const std::string& member, bool carryOver) {
    // The getters run for their side effect: their results are dropped, and LastDefault then names
    // the record the query used. Another query on the same calculator in between could change that
    // answer, so getter and LastDefault must stay together.
    if (carryOver) {
        if (member == "ueberzeitvortrag")
            calc.GetUeberzeitvortrag();
        else
            calc.GetFerienvortrag();
    } else {
        calc.GetValue(member);
    }
    TBearbeiterVorgabe* record = calc.LastDefault();
    // A record can have served the query without carrying the member itself; the caller then gets
    // null, just as when there is no record.
    return record && calc.IsAssingned(member, record) ? record : nullptr;
}

// A missing date becomes 0, so it never displaces a real start date in the comparisons of
// CurrentValues.
TDateTime DateIn(TBADate* member) { return member->IsNull() ? 0 : DayOf(member->GetAsDateTime()); }

}  // namespace

TWeekDays DecodeWTage(const std::string& wtage) {
    TWeekDays days;
    const std::vector<std::optional<Currency>> positions = WeekDistributionPositions(wtage);
    // Both bounds matter: a short text leaves the remaining days empty, and positions beyond the
    // seventh are ignored.
    for (size_t i = 0; i < days.size() && i < positions.size(); ++i) days[i] = positions[i];
    return days;
}

std::string EncodeWTage(const TWeekDays& days) {
    bool any = false;
    std::string text;
    for (size_t i = 0; i < days.size(); ++i) {
        if (i > 0) text += ",";
        if (days[i]) {
            text += WeekDistributionItemText(*days[i]);
            any = true;
        }
    }
    // Monday and Tuesday at 480 give "480,480,,,,,", with six commas however many days are filled.
    // Seven empty days would leave only the commas, so they collapse to an empty text. A day of 0
    // counts as filled and keeps the text.
    return any ? text : std::string();
}

void FillHelper(TWTageHelper* helper, const std::string& wtage) {
    const TWeekDays days = DecodeWTage(wtage);
    std::vector<TBAFloat*> members = HelperDays(helper);
    for (size_t i = 0; i < days.size(); ++i) {
        // An empty day must become null rather than 0, because HelperWTage tells the two apart
        // when it reads the days back.
        if (days[i])
            members[i]->SetAsFloat(days[i]->ToDouble());
        else
            members[i]->SetToNull();
    }
}

std::string HelperWTage(TWTageHelper* helper) {
    TWeekDays days;
    std::vector<TBAFloat*> members = HelperDays(helper);
    for (size_t i = 0; i < days.size(); ++i)
        if (!members[i]->IsNull()) days[i] = Currency::FromDouble(members[i]->GetAsFloat());
    return EncodeWTage(days);
}

TCurrentValues CurrentValues(TProjektbearbeiter* employee, TDateTime today, TKernSubscriber* subscriber) {
    TCurrentValues v;
    const TDateTime t = DayOf(today);
    const TDateTime yesterday = t - 1;
    v.Caption = Format(Translate("Aktuelle Werte per %s"), {Date(t)});
    v.SollLabel = Translate("Wochensollzeit:");
    // Without an employee only the caption and the weekly label are filled, and nothing is
    // subscribed.
    if (!employee) return v;

    TBearbeitervorgabeCalc calc(employee, RequestResubscribe, subscriber, t, t);
    if (TBearbeiterVorgabe* target = InForce(calc, "wtage", false)) {
        // SollMember decides between the monthly and the weekly display, so it is watched in both
        // cases; a value appearing or vanishing there switches the branch.
        Watch(target->SollMember(), subscriber);
        if (target->SollMember()->IsNull()) {
            Watch(target->WSollMember(), subscriber);
            Watch(target->WTageMember(), subscriber);
            // The subscription was already made by Watch above, hence no subscriber here.
            v.Soll = Minutes(ReadInt(target->WSollMember(), nullptr));
            const TWeekDays days = DecodeWTage(TextOf(target->WTageMember()));
            for (size_t i = 0; i < days.size(); ++i)
                if (days[i]) v.Days[i] = FormatMinutes(1, days[i]->ToDouble());
        } else {
            v.SollLabel = Translate("Monatssollzeit:");
            v.Soll = Minutes(target->SollMember()->GetAsInteger());
        }
    }
    v.Beschaeftigungsgrad =
        Format("%3.2f%%", {employee->GetBeschaeftigungsGradPer(t, subscriber, RequestResubscribe) * 100});

    Watch(employee->EintrittPerMember(), subscriber);
    const TDateTime entry = DateIn(employee->EintrittPerMember());
    const int year = DecodeDate(t).Year;

    // The overtime carry-over: the latest of 1 January, the last manual one
    // and the entry.
    TBearbeiterVorgabe* ov = InForce(calc, "ueberzeitvortrag", true);
    TDateTime d = EncodeDate(year, 1, 1);
    // With 1 January 2024, a manual carry-over of 1 March and an entry in 2020, d becomes 1 March;
    // an entry on 1 April would move it on to 1 April.
    if (ov && DateIn(ov->datumMember()) > d) d = DateIn(ov->datumMember());
    if (entry > d) d = entry;
    v.UeberzeitvortragDatum = Date(d);
    v.Ueberzeitvortrag = Minutes(employee->GetUeberzeitVortrag(d, subscriber, RequestResubscribe));
    // Balances run up to yesterday, so the current day is not yet counted in them.
    v.Ueberzeitsaldo = Minutes(employee->GetUeberzeitSaldo(yesterday, subscriber, RequestResubscribe));
    v.UeberzeitsaldoDatum = Date(yesterday);
    v.Feriensaldo = Minutes(employee->GetFerienSaldo(yesterday, subscriber, RequestResubscribe));
    v.FeriensaldoDatum = Date(yesterday);

    // The holiday period that holds today.
    TBearbeiterVorgabe* fv = InForce(calc, "ferienvortrag", true);
    const TDateTime periodStart = DayOf(employee->GetFerienPeriodeStart(t, subscriber, RequestResubscribe));
    // The last day of the twelve months: a period starting 1 January 2024 ends 31 December 2024.
    const TDateTime periodEnd = IncMonth(periodStart, 12) - 1;
    TDateTime s = periodStart;
    int32_t entitlement = 0;
    // Only a manual carry-over dated after the period's first day moves the start, and the
    // entitlement then stays 0. One dated exactly on the first day falls through to the branches
    // below.
    if (fv && DateIn(fv->datumMember()) > periodStart) {
        s = DateIn(fv->datumMember());
    } else if (entry > periodStart) {
        s = entry;
        entitlement = employee->GetFerienVorgabe(entry, periodEnd, subscriber, RequestResubscribe);
    } else {
        entitlement = employee->GetFerienVorgabe(periodStart, periodEnd, subscriber, RequestResubscribe);
    }
    v.Ferien = Minutes(entitlement);
    v.FerienIntervall = Interval(s, periodEnd);
    v.Ferienvortrag = Minutes(employee->GetFerienVortrag(s, subscriber, RequestResubscribe));
    v.FerienvortragDatum = Date(s);
    v.Ferienbezug = Minutes(employee->GetFerien(s, yesterday, subscriber, RequestResubscribe));
    v.FerienbezugIntervall = Interval(s, yesterday);

    if (ov) {
        const TDateTime ovDate = DateIn(ov->datumMember());
        // d is never before ovDate, so ovDate < d means that 1 January or the entry overtook it,
        // and the entry test leaves 1 January. A carry-over of 1 July 2023 is therefore shown in
        // 2024 if the entry was earlier. The text and date are filled even when the flag is false.
        v.ShowsManUeberzeitvortrag = ovDate < d && entry < ovDate;
        v.ManUeberzeitvortrag = Minutes(ReadInt(ov->UeberzeitvortragMember(), subscriber, RequestResubscribe));
        v.ManUeberzeitvortragDatum = Date(ovDate);
    }
    if (fv) {
        const TDateTime fvDate = DateIn(fv->datumMember());
        // Unlike the overtime test, a carry-over dated on the entry day itself still counts.
        v.ShowsManFerienvortrag = fvDate < periodStart && entry <= fvDate;
        v.ManFerienvortrag = Minutes(ReadInt(fv->FerienvortragMember(), subscriber, RequestResubscribe));
        v.ManFerienvortragDatum = Date(fvDate);
    }
    return v;
}

std::string PeriodLine(const std::string& label, const std::string& value) {
    // Label and value are padded and also cut to their widths, so each line has 25 + 1 + 10 = 36
    // columns and the values line up on the right.
    return Format("%-25.25s %10.10s", {label, value});
}

std::string PeriodValuesText(TProjektbearbeiter* employee, TDateTime von, TDateTime bis) {
    if (!employee) return {};
    const TDateTime from = von == 0 ? 0 : DayOf(von);
    const TDateTime to = DayOf(bis);
    std::vector<std::string> lines;
    lines.push_back(Format(Translate("Mitarbeiter: %s"), {TextOf(employee->NameMember())}));
    lines.push_back(Format(Translate("Kürzel: %s"), {TextOf(employee->KuerzelMember())}));
    lines.push_back(Format("%s - %s", {from == 0 ? std::string() : Date(from), Date(to)}));
    lines.emplace_back();
    TBearbeitervorgabeCalc targets(employee, RequestReevaluate, nullptr, from, to);
    const int32_t target = targets.GetWTage();
    TArbeitszeitCalc work(employee, from, to, nullptr, false);
    const int32_t effective = work.GetSollzeit();
    lines.push_back(PeriodLine(Translate("Sollzeit Vorgabe:"), Minutes(target)));
    // Free time is the difference between the two targets: 9600 minutes prescribed and 8640
    // effective leave 960. Widening to 64 bits first keeps the subtraction from overflowing.
    lines.push_back(PeriodLine(Translate("Frei:"), Minutes(static_cast<int64_t>(target) - effective)));
    lines.push_back(PeriodLine(Translate("Sollzeit Effektiv:"), Minutes(effective)));
    lines.emplace_back();
    lines.push_back(PeriodLine(Translate("Ferienguthaben:"), Minutes(targets.GetFerien())));
    lines.push_back(PeriodLine(Translate("Ferienbezug:"), Minutes(employee->GetFerien(from, to))));
    lines.emplace_back();
    lines.push_back(PeriodLine(Translate("Lohn:"), FormatFloat("#0.00", targets.GetLohn())));
    lines.push_back(PeriodLine(Translate("Gemeinkosten:"), FormatFloat("#0.00", targets.GetGemeinkosten())));
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace kalmor::vorgaben
