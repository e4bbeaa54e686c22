/*
 * Computes what the service list shows around its grid: the visible panels, the timer's texts and
 * ticks, the two-week overview and the target time of a day. Functions that take a subscriber
 * register it on members they read, so that a change leads to a new computation. For the overview,
 * FetchWeekOverviewServices loads fourteen days and WeekOverviewOf sorts services into the same
 * window, so both need the same day. WeekOverviewDayAt turns a cell of the result back into a
 * date.
 */
#include "gui/business/services/LeistungListRules.h"

#include <cmath>
#include <memory>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorSessionAccess.h"
#include "business/worktime/Arbeitszeiten.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

// Does nothing for a null member or subscriber, so the rules can also run once without being
// watched.
void Watch(TKernDirectElement* member, TKernSubscriber* subscriber, int32_t event = RequestReevaluate) {
    if (member && subscriber) member->DefaultSubscribe(subscriber, event);
}

}  // namespace

TLeistungListPanels LeistungListPanelsOf(TKernObject* root, TKernSubscriber* subscriber) {
    TLeistungListPanels panels;
    auto* container = dynamic_cast<TLeistungContainer*>(root);
    if (!container) return panels;
    // Subscribed before the tests below, so that a result with all panels hidden is also computed
    // anew when the filter, the role or the owner changes.
    for (TKernDirectElement* m : std::initializer_list<TKernDirectElement*>{
             container->FilteredMember(), container->VonDatumMember(), container->BisDatumMember(),
             container->RolleMember(), container->ParentEintragMember()})
        Watch(m, subscriber, RequestResubscribe);
    auto* role = dynamic_cast<TWrapperLinkRolle*>(container->RolleObject());
    auto* owner = dynamic_cast<TProjektbearbeiter*>(container->GetParent());
    // The start date is tested for null before it is compared. DateOf drops the time, so a filter
    // from 08:00 to 17:00 of one date still counts as one day.
    if (!role || text::LowerCase(role->EintraegeExpMember()->GetAsString()) != "offeneleistungen" || !owner ||
        !container->FilteredMember()->GetAsBoolean() || container->VonDatumMember()->IsNull() ||
        DateOf(container->VonDatumMember()->GetAsDateTime()) != DateOf(container->BisDatumMember()->GetAsDateTime()))
        return panels;
    panels.Praesenz = GetBoolProperty("ShowPraesenzList", subscriber);
    // The setting is read first, so the subscriber reaches it even when the owner or the date
    // rules the timer out.
    panels.Timer = GetBoolProperty("ShowTimer", subscriber) && owner == CurrentLogin() &&
                   DateOf(container->VonDatumMember()->GetAsDateTime()) == Today();
    panels.Woche = GetBoolProperty("ShowWochenUebersicht", subscriber);
    panels.Sollzeit = GetBoolProperty("ShowSollzeit", subscriber);
    return panels;
}

std::string TimerLabelText(TLeistungTimer* timer) {
    TOffeneLeistung* s = timer ? timer->leistungObject() : nullptr;
    if (!s) return {};
    // Each code brings its own separator, so a missing project or phase leaves no stray comma.
    std::string shown;
    if (TProjekt* projekt = s->ProjektObject()) shown = projekt->CodeMember()->GetAsString() + ", ";
    if (TProjektPhase* phase = s->phaseObject()) shown += phase->CodeMember()->GetAsString() + ", ";
    return shown + s->TextMember()->GetAsString();
}

std::string TimerTimeText(int64_t seconds) {
    const int64_t minutes = seconds / 60;
    const int64_t rest = minutes % 60;
    // 3725 seconds are 62 whole minutes, shown as 1:02 with the locale's separator. The hours do
    // not wrap at 24: 90000 seconds give 25:00.
    return std::to_string(minutes / 60) + FormatSettings().TimeSeparator + (rest < 10 ? "0" : "") + std::to_string(rest);
}

int32_t TimerRestartMilliseconds(int32_t timerSekunden, int32_t elapsedSekunden) {
    // Added in 64 bits, so that two large 32-bit values cannot overflow.
    const int64_t total = static_cast<int64_t>(timerSekunden) + elapsedSekunden;
    // In C++ the remainder of a negative total is negative. Adding 60 and taking the remainder
    // again brings it into 0 to 59, for example -5 becomes 55.
    const int64_t inMinute = ((total % 60) + 60) % 60;
    // A total of 130 seconds is 10 seconds into its minute and gives 50000. On a full minute the
    // result is 60000, so the interval never becomes 0.
    return static_cast<int32_t>(60000 - inMinute * 1000);
}

TOldTimerCase OldTimerCaseOf(TLeistungTimer* timer, TDateTime today) {
    if (!timer) return TOldTimerCase::No;
    TOffeneLeistung* s = timer->leistungObject();
    // Both sides are cut to the date, so the caller may pass the current time, as ConfirmOldTimer
    // does.
    if (!s || DateOf(s->DatumMember()->GetAsDateTime()) == DateOf(today)) return TOldTimerCase::Yes;
    return TOldTimerCase::Ask;
}

std::string OldTimerQuestion(TLeistungTimer* timer, TDateTime now) {
    TOffeneLeistung* s = timer ? timer->leistungObject() : nullptr;
    if (!s) return {};
    // The difference of two TDateTime values is in days, and a day has 1440 minutes. 100 seconds
    // are about 1.67 minutes and are reported as 2.
    const auto minutes = static_cast<int>(std::llround((now - timer->StartZeitMember()->GetAsDateTime()) * 1440.0));
    return Translate("Die aktuelle Timer-Leistung ist nicht von Heute.") + "\n" +
           Format(Translate("Sollen die aufgelaufenen %d Minuten dieser Leistung vom %s gutgeschrieben werden ?"),
                  {minutes, s->DatumMember()->GetStringRepresentation(1)});
}

bool ConfirmOldTimer(TLeistungTimer* timer, TDateTime now, const std::function<bool(const std::string&)>& ask) {
    switch (OldTimerCaseOf(timer, now)) {
        case TOldTimerCase::No: return false;
        case TOldTimerCase::Yes: return true;
        case TOldTimerCase::Ask: break;
    }
    // Without a callback the answer is no.
    return ask && ask(OldTimerQuestion(timer, now));
}

void FetchWeekOverviewServices(TProjektbearbeiter* employee, TDateTime day, TKernObjectList* result) {
    // Cleared before the employee is tested, so no services of an earlier call remain when there
    // is none.
    result->Clear();
    if (!employee) return;
    // For Wednesday, October 16th, 2013 this is Monday the 7th, and the condition below reaches to
    // Sunday the 20th.
    const TDateTime monday = FirstDayOfWeek(DateOf(day)) - 7;
    const std::string where = SqlHelper().BetweenDates("datum", monday, monday + 13);
    for (TKernMultiLink* services : {employee->OffeneLeistungenMember(), employee->VerrechneteLeistungenMember()}) {
        // Each link is fetched into a temporary list of its own and then appended, the open
        // services before the billed ones.
        std::unique_ptr<TKernObjectList> found(TKernObjectList::CreateTypedList(employee->GetKernSystem(),
                                                                                TLeistung::StaticClass()));
        services->FetchBySQLCondition(found.get(), where, "");
        for (int i = 0; i < found->Count(); ++i) result->AddKernObject(found->GetKernObject(i));
    }
}

TWeekOverview WeekOverviewOf(TDateTime day, TKernObjectList* services, TKernSubscriber* subscriber) {
    TWeekOverview overview;
    overview.Monday = FirstDayOfWeek(DateOf(day)) - 7;
    overview.Week[0] = WeekOfYear(overview.Monday);
    overview.Week[1] = WeekOfYear(overview.Monday + 7);
    for (int i = 0; services && i < services->Count(); ++i) {
        auto* s = dynamic_cast<TLeistung*>(services->GetKernObject(i));
        if (!s || !KernBelongsToQueryResult(s->GetPersistenceState())) continue;
        // Watched before the range test, so that a service outside the two weeks is noticed when
        // its date moves into them.
        Watch(s->MinutenIntMember(), subscriber);
        Watch(s->DatumMember(), subscriber);
        // Days since the first Monday: 0 to 6 belong to the first week, 7 to 13 to the second. The
        // Wednesday of the second week has offset 9 and is added to Minutes[1][2].
        const auto offset = static_cast<int>(std::floor(DateOf(s->DatumMember()->GetAsDateTime()) - overview.Monday));
        if (offset < 0 || offset >= 14) continue;
        const int32_t minutes = s->MinutenIntMember()->GetAsInteger();
        overview.Minutes[offset / 7][offset % 7] += minutes;
        overview.Total[offset / 7] += minutes;
    }
    return overview;
}

std::string WeekOverviewCell(int32_t minutes, bool total) {
    if (minutes == 0 && !total) return {};
    return FormatMinutes(1, minutes);
}

TDateTime WeekOverviewDayAt(const TWeekOverview& overview, int row, int column) {
    // Rows and columns count from 1 here, while the arrays of the overview count from 0. Row 2,
    // column 3 is Monday + 7 + 2, the Wednesday of the second week.
    if (row < 1 || row > 2 || column < 1 || column > 7) return 0;
    return overview.Monday + (row - 1) * 7 + column - 1;
}

TSollzeitDay SollzeitOf(TProjektbearbeiter* employee, TDateTime day, TKernObjectList* dayServices,
                        TKernSubscriber* subscriber) {
    TSollzeitDay result;
    if (!employee) return result;
    day = DateOf(day);
    TArbeitszeitCalc calc(employee, day, day, subscriber, false);
    result.Soll = calc.GetSollzeit();
    // Holiday taken opens the sum, so it counts against the target like worked minutes.
    int32_t worked = calc.GetFerienbezug();
    // The services' dates are not checked, so the caller has to pass those of this day and no
    // others.
    for (int i = 0; dayServices && i < dayServices->Count(); ++i)
        if (auto* s = dynamic_cast<TLeistung*>(dayServices->GetKernObject(i))) {
            Watch(s->MinutenIntMember(), subscriber);
            worked += s->MinutenIntMember()->GetAsInteger();
        }
    result.Gearbeitet = worked;
    std::vector<TAbwesenheit*> absences;
    // Gathers the absences of one link. Watching the link itself makes added and removed absences
    // noticed, not just changed ones.
    auto collect = [&](TKernMultiLink* list) {
        if (!list) return;
        Watch(list, subscriber);
        for (int i = 0; i < list->Count(); ++i)
            if (auto* a = dynamic_cast<TAbwesenheit*>(list->GetKernObject(i))) absences.push_back(a);
    };
    collect(employee->abwesenheitenMember());
    // Absences can also be entered for a group, so those of each of the employee's groups are
    // added to his own.
    Watch(employee->gruppenMember(), subscriber);
    for (int g = 0; g < employee->gruppenMember()->Count(); ++g)
        if (auto* group = dynamic_cast<TBenutzerGruppe*>(employee->gruppenMember()->GetKernObject(g)))
            collect(group->abwesenheitenMember());
    for (TAbwesenheit* a : absences) {
        // Watched before the absence is tested, so that one lying on other days is noticed when
        // its dates or its type change.
        for (TKernDirectElement* m : std::initializer_list<TKernDirectElement*>{
                 a->DatumMember(), a->BisDatumMember(), a->typlinkMember(), a->BeschreibungMember()})
            Watch(m, subscriber);
        TAbwesenheitsTyp* type = a->typlinkObject();
        if (a->DatumMember()->IsNull() || !type) continue;
        const TDateTime from = DateOf(a->DatumMember()->GetAsDateTime());
        // An absence without an end date lasts one day. Otherwise both ends belong to it, so one
        // from the 14th to the 16th still shows on the 16th.
        const TDateTime to = a->BisDatumMember()->IsNull() ? from : DateOf(a->BisDatumMember()->GetAsDateTime());
        if (day < from || day > to) continue;
        Watch(type->BeschriebMember(), subscriber);
        std::string item = type->BeschriebMember()->GetStringRepresentation(1);
        const std::string description = a->BeschreibungMember()->GetAsString();
        // The result reads "type:description,type", with the colon left out where there is no
        // description.
        if (!description.empty()) item += ":" + description;
        result.Abwesenheiten += (result.Abwesenheiten.empty() ? "" : ",") + item;
    }
    return result;
}

}  // namespace kalmor
