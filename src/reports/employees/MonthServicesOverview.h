#pragma once
// The monthly services overview (REPKREUZTABELLE,
// "Monats-Leistungsübersicht") on landscape paper: it asks for a month and
// prints the cross table of the employee or project the report runs on
// (business/evaluations/Kreuztabellen.h): one line per project of the
// employee (the holiday activity left out) or per employee of the project,
// ordered by their text, with the minutes of each day and of the month (a
// day without minutes prints empty). Below: for an employee the "Ferien"
// line (the holidays of each day, a zero time too), the day totals
// (services and holidays; empty where 0), "Soll-Stunden" and "Überzeit"
// (only where the user may read the rows' month sum); for a project only
// the day totals of the employee lines. A day whose minutes the reader may
// not read prints empty, its total and the month's "#", and no overtime.
// Any other root, or a declined prompt, runs nothing.
#include <array>
#include <memory>
#include <string>

#include "platform/DateTime.h"
#include "reports/engine/ReportLayout.h"

namespace kalmor {

class TUserEintrag;

// The month's figures below the lines.
struct TKreuztabelleMonth {
    bool Employee = false;
    TDateTime Start = 0;  // the first day of the month
    std::array<int32_t, 31> Holidays{};
    std::array<int32_t, 31> DayTotals{};
    std::array<bool, 31> DayWithheld{};  // a day total that holds a withheld value
    std::string HolidayTotal, Target, Overtime;
};

// Builds the rows of the root for the month that begins on start and
// answers the figures; nullptr for a root that is neither employee nor
// project.
std::shared_ptr<TKreuztabelleMonth> BuildKreuztabelleMonth(TUserEintrag* root, TDateTime start);
std::unique_ptr<TReportLayout> KreuztabelleLayout(TUserEintrag* root, std::shared_ptr<TKreuztabelleMonth> month);

void RegisterKreuztabelleReport();

}  // namespace kalmor
