/*
 * Works out the weekly entry table without any widget: it groups grid columns by day, derives the
 * presence grid from those groups, converts typed cells and sums up a week. The day character
 * after an expression's prefix links the parts: DayCharOf reads it, DayGroups joins neighbours
 * that share it, and DayHeader and PresenceColumns turn it into titles, columns and label places.
 * DayControls is separate from the layout; it adds up the details of the tables per day and then
 * asks the working-time calculation for each day. Nothing is kept between calls.
 */
#include "gui/business/services/WochenLeistRules.h"

#include <cmath>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/worktime/Arbeitszeiten.h"
#include "foundation/TranslationManager.h"
#include "kern/KernList.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"

namespace kalmor::wochenleist {

namespace {

// From this width a day header has room for the date.
constexpr int kDateHeaderWidth = 71;
// The presence grid's labels begin right of its fixed column.
constexpr int kLabelsLeft = 24;

// The whole day of a date member. A missing or null date gives -1, which lies before the Monday of
// any current week, so SumByDay drops the detail.
TDateTime DayOf(TKernObject* detail, const char* member) {
    auto* date = dynamic_cast<TKernAttribute*>(detail->MemberByName(member));
    return date && !date->IsNull() ? std::floor(date->GetAsVariant().AsDouble()) : -1;
}

int64_t MinutesOf(TKernObject* detail, const char* member, TKernSubscriber* subscriber) {
    auto* minutes = dynamic_cast<TKernAttribute*>(detail->MemberByName(member));
    if (!minutes) return 0;
    // Subscribed before the null test, so that minutes filled in later are noticed too.
    if (subscriber) minutes->DefaultSubscribe(subscriber, RequestReevaluate);
    return minutes->IsNull() ? 0 : minutes->GetAsVariant().AsInt64();
}

// The minutes of the table's details per day of its week.
void SumByDay(TTabellenContainer* table, const char* member, TDateTime monday, TKernSubscriber* subscriber,
              std::vector<TDayControl>& days, int64_t TDayControl::*field) {
    // A table that isn't given adds nothing. The member pointer lets the same walk fill Services
    // from one table and Presence from the other.
    if (!table) return;
    TKernObjectList* details = table->detailObjekteMember();
    if (subscriber) details->DefaultSubscribe(subscriber, RequestResubscribe);
    for (int i = 0; i < details->Count(); ++i) {
        TKernObject* detail = details->GetKernObject(i);
        if (!detail) continue;
        // The date is watched before the range test: a detail dated outside the week counts as
        // soon as its date moves into it.
        if (subscriber)
            if (auto* date = dynamic_cast<TKernMember*>(detail->MemberByName("datum")))
                date->DefaultSubscribe(subscriber, RequestReevaluate);
        // Both sides are whole days, so the difference is the index: Wednesday less Monday is 2.
        // Anything outside 0 to 6 must be skipped, as it would index past the seven entries.
        const int day = static_cast<int>(DayOf(detail, "datum") - monday);
        if (day < 0 || day > 6) continue;
        days[static_cast<size_t>(day)].*field += MinutesOf(detail, member, subscriber);
    }
}

// Joins the absences by "," and puts ":" before a description, without blanks:
// "Ferien:Sommer,Arzt". An absence without a type is left out, even if it has a description.
std::string AbsenceText(const std::vector<TAbwesenheit*>& absences) {
    std::string text;
    for (TAbwesenheit* absence : absences) {
        TAbwesenheitsTyp* type = absence ? absence->typlinkObject() : nullptr;
        if (!type) continue;
        std::string one = type->BeschriebMember()->GetStringRepresentation(1);
        const std::string description = absence->BeschreibungMember()->GetAsString();
        if (!description.empty()) one += ":" + description;
        text += text.empty() ? one : "," + one;
    }
    return text;
}

}  // namespace

// The prefix is compared without regard to case and the day character is upper-cased, so
// "Leist3.x" gives '3' and "leistt" gives 'T'. An expression that ends with the prefix has no day
// character; the size test also keeps the index in range.
char DayCharOf(const std::string& expression, const std::string& prefix) {
    if (expression.size() <= prefix.size() || !text::SameText(expression.substr(0, prefix.size()), prefix)) return '\0';
    return static_cast<char>(std::toupper(static_cast<unsigned char>(expression[prefix.size()])));
}

int DayIndexOf(char day) { return day >= '0' && day <= '6' ? day - '0' : -1; }

// A change of day character starts a new group, so the same day met again further on forms a
// second one. Columns without the prefix share '\0' and join up likewise. Two columns of 40 with a
// line of 1 make a width of 81.
std::vector<TDayGroup> DayGroups(const std::vector<TColumnShape>& columns, const std::string& prefix,
                                 int gridLineWidth) {
    std::vector<TDayGroup> groups;
    for (size_t i = 0; i < columns.size(); ++i) {
        const char day = DayCharOf(columns[i].Expression, prefix);
        if (groups.empty() || groups.back().Day != day) {
            groups.push_back({day, static_cast<int>(i), 1, columns[i].Width});
            continue;
        }
        TDayGroup& group = groups.back();
        ++group.Count;
        group.Width += gridLineWidth + columns[i].Width;
    }
    return groups;
}

// 15 can't be a month, so a date text that begins with it puts the day first: "15.10.2013" does,
// "10/15/2013" and "2013-10-15" don't.
bool DayFirst() {
    return FormatDateTime(FormatSettings().ShortDateFormat, EncodeDate(2013, 10, 15)).rfind("15", 0) == 0;
}

std::string DayHeader(char day, TDateTime monday, int groupWidth) {
    if (day == 'T') return Translate("Total");
    const int index = DayIndexOf(day);
    if (index < 0) return {};
    // The index counts from 0 for Monday, the weekday name from 1.
    const std::string name = ShortWeekdayName(index + 1);
    if (groupWidth < kDateHeaderWidth) return name;
    return name + " " + FormatDateTime(DayFirst() ? "dd/mm/yy" : "mm/dd/yy", monday + index);
}

TPresencePlan PresenceColumns(const std::vector<TColumnShape>& mainColumns, int gridLineWidth) {
    TPresencePlan plan;
    const std::vector<TDayGroup> groups = DayGroups(mainColumns, "leist", gridLineWidth);
    int left = kLabelsLeft;
    // The last group (normally the total) ends the walk without a column.
    for (size_t g = 0; g + 1 < groups.size(); ++g) {
        const TDayGroup& group = groups[g];
        const int day = DayIndexOf(group.Day);
        if (day < 0) {
            // The filler shows an empty text but takes the group's width, which keeps the day
            // columns after it in step with the main grid.
            plan.Columns.push_back({"''", "", "", false, group.Width});
        } else {
            const std::string n = std::to_string(day);
            const std::string colour = "if praes" + n + "->isnull or praes" + n +
                                       "->oclAsType(Praesenzzeit).isValid then '' else 'clRed' endif";
            // The group's width is split over two columns: with 81 and a line of 1, "von" gets 40
            // and "bis" 81 - 40 - 2 = 39.
            const int first = group.Width / 2;
            // The presence column of the group's first column: 2 + 2k for day k.
            const int at = static_cast<int>(plan.Columns.size()) + 1;
            plan.Columns.push_back(
                {"praes" + n + "->oclAsType(PraesenzZeit).von", Translate("Von_t"), colour, true, first});
            plan.Columns.push_back({"praes" + n + "->oclAsType(PraesenzZeit).bis", Translate("Bis_t"), colour, true,
                                    group.Width - first - 2 * gridLineWidth});
            // The label's day comes from the position, not from the digit. After one filler,
            // Monday's first column is at 2 and gives label 0, Tuesday's is at 4 and gives 1. An
            // odd position gets no label, so the labels depend on a single filler ahead of the
            // days.
            if (at >= 2 && at % 2 == 0 && at <= 14) plan.Labels.push_back({(at - 2) / 2, left, group.Width});
        }
        left += group.Width + gridLineWidth;
    }
    return plan;
}

bool GroupsByTyp(const std::vector<std::string>& expressionsAfterFixed) {
    for (size_t i = 1; i < expressionsAfterFixed.size(); ++i)
        if (expressionsAfterFixed[i] == "typ") return true;
    return false;
}

// A blank cell hands on an empty text rather than "0", so that no entry stays distinct from zero
// minutes.
std::string MinutesCellText(const std::string& typed) {
    if (text::Trim(typed).empty()) return {};
    return std::to_string(StrToMinutes(text::Trim(typed), 1));
}

// Any time of day in the given day is cut off before the typed time is added.
std::string TimeCellText(const std::string& typed, TDateTime day) {
    if (text::Trim(typed).empty()) return {};
    return DateTimeToStr(std::floor(day) + ClockTextToTime(typed));
}

// Tries the same conversion as TimeCellText and takes an exception as the answer no. Blank text
// passes, since TimeCellText turns it into an empty text.
bool ValidTimeText(const std::string& typed) {
    if (text::Trim(typed).empty()) return true;
    try {
        ClockTextToTime(typed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<TDayControl> DayControls(TTabellenContainer* services, TTabellenContainer* presence,
                                     TKernSubscriber* subscriber, bool targets) {
    std::vector<TDayControl> days(7);
    // The result has seven entries even without a table or a date; they are then zero and without
    // absences.
    if (!services || services->DatumMember()->IsNull()) return days;
    if (subscriber) services->DatumMember()->DefaultSubscribe(subscriber, RequestResubscribe);
    // The table's date is used as day 0 as it stands; no step here moves it to a Monday.
    const TDateTime monday = std::floor(services->DatumMember()->GetAsDateTime());
    SumByDay(services, "minutenInt", monday, subscriber, days, &TDayControl::Services);
    SumByDay(presence, "minuten", monday, subscriber, days, &TDayControl::Presence);
    TProjektbearbeiter* employee = targets ? services->GetBearbeiter(subscriber, RequestResubscribe) : nullptr;
    if (!employee) return days;
    for (int i = 0; i < 7; ++i) {
        // From and to are the same day, so target, holiday and absences belong to that day alone.
        TArbeitszeitCalc calc(employee, monday + i, monday + i, subscriber, subscriber != nullptr);
        TDayControl& day = days[static_cast<size_t>(i)];
        day.Target = calc.GetSollzeit();
        day.Holiday = calc.GetFerienbezug();
        day.Absences = AbsenceText(calc.ActiveAbsences());
    }
    return days;
}

}  // namespace kalmor::wochenleist
