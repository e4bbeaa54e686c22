/*
 * Keeps a period, its year and month boxes and its two date fields in agreement. Control runs two
 * ways: UpdateForm derives the period and fields from the boxes, while Preset and DateChanged set
 * the period and let BoxesFromPeriod derive the boxes.
 */
#include "binding/DatePopUpRules.h"

#include <utility>

#include "platform/DateCalc.h"
#include "platform/LocaleText.h"

namespace kalmor {

std::vector<std::string> YearChoices(int currentYear, bool withNone) {
    std::vector<std::string> years;
    if (withNone) years.emplace_back(kNoChoice);
    for (int year = currentYear - 5; year <= currentYear + 5; ++year) years.push_back(std::to_string(year));
    return years;
}

std::vector<std::string> MonthChoices(const std::vector<std::string>& monthNames, bool withNone) {
    std::vector<std::string> months;
    if (withNone) months.emplace_back(kNoChoice);
    months.insert(months.end(), monthNames.begin(), monthNames.end());
    return months;
}

// The position is the month, so the list must come without the leading "-" that MonthChoices can
// add.
int MonthOfName(const std::vector<std::string>& monthNames, const std::string& text) {
    for (size_t i = 0; i < monthNames.size() && i < 12; ++i)
        if (monthNames[i] == text) return static_cast<int>(i) + 1;
    return 1;
}

int YearOfText(const std::string& text) { return StrToInt(text); }

// The end is the last day included: 1 Jan to 31 Dec 2024 is one year. From 31 Jan 2023 one month
// ends on 27 Feb, as IncMonth stops at 28 Feb.
bool IsOneYear(TDateTime start, TDateTime end) { return end == IncMonth(start, 12) - 1; }
bool IsOneMonth(TDateTime start, TDateTime end) { return end == IncMonth(start, 1) - 1; }

TDatePeriodRules::TDatePeriodRules(std::vector<std::string> monthNames, TDateTime today)
    : EndDate(OpenEndDate()), monthNames_(std::move(monthNames)) {
    // The time of day is dropped because the period tests compare exactly.
    Start.Date = End.Date = DateOf(today);
}

void TDatePeriodRules::BoxesFromPeriod(TDateTime from, TDateTime to) {
    YearText = MonthText = kNoChoice;
    const bool oneMonth = IsOneMonth(from, to);
    // Any other period, open ones included, leaves both boxes on "-".
    if (!oneMonth && !IsOneYear(from, to)) return;
    const DateParts start = DecodeDate(from);
    YearText = std::to_string(start.Year);
    if (oneMonth && start.Month >= 1 && static_cast<size_t>(start.Month) <= monthNames_.size())
        MonthText = monthNames_[static_cast<size_t>(start.Month) - 1];
}

// A 0 leaves that side and its field as they were.
void TDatePeriodRules::Preset(TDateTime start, TDateTime end) {
    if (start != 0) {
        StartDate = start;
        Start = {start, true};
    }
    if (end != 0) {
        EndDate = end;
        End = {end, true};
    }
    BoxesFromPeriod(start, end);
}

void TDatePeriodRules::UpdateForm() {
    if (YearText == kNoChoice) return;
    // A year text that fails to convert raises here, before the period or the fields have changed.
    StartDate = EncodeDate(YearOfText(YearText), 1, 1);
    EndDate = IncMonth(StartDate, 12) - 1;
    if (MonthText != kNoChoice) {
        // For March 2024 this moves 1 Jan on by two months to 1 Mar; the end is then 1 Apr less a
        // day, 31 Mar.
        StartDate = IncMonth(StartDate, MonthOfName(monthNames_, MonthText) - 1);
        EndDate = IncMonth(StartDate, 1) - 1;
    }
    Start = {StartDate, true};
    End = {EndDate, true};
}

void TDatePeriodRules::DateChanged(bool startField) {
    const TDateField& field = startField ? Start : End;
    TDateTime& side = startField ? StartDate : EndDate;
    if (field.Checked) {
        side = field.Date;
    } else {
        // The field keeps its own date, so checking it again brings that date back.
        side = startField ? 0 : OpenEndDate();
    }
    BoxesFromPeriod(StartDate, EndDate);
}

}  // namespace kalmor
