#pragma once
// The rules of the date pop-ups without their windows, so that report
// prompts can ask the same questions in any shell:
// - the year choices (the current year - 5 to + 5, ascending) and the month
//   choices (the long month names of the user's locale, given by the
//   caller), with "-" in front for the period dialogs;
// - the month of a month name (1 when none matches) and the year of a year
//   text (the number conversion error for anything else);
// - the period: its start (0: open) and end (OpenEndDate of
//   platform/DateCalc.h: open), the year and month boxes, the two date
//   fields with their check boxes, what the boxes make of the period and
//   what the fields do to the boxes.
// Month arithmetic is IncMonth's: a day beyond the end of the target month
// becomes its last day. Dates are compared exactly.
#include <string>
#include <vector>

#include "base/Variant.h"
#include "platform/DateCalc.h"

namespace kalmor {

// The text of the boxes for "no year" and "no month".
inline constexpr const char* kNoChoice = "-";

std::vector<std::string> YearChoices(int currentYear, bool withNone);
std::vector<std::string> MonthChoices(const std::vector<std::string>& monthNames, bool withNone);
// 1 to 12: the position of the name that equals text; 1 when none does.
int MonthOfName(const std::vector<std::string>& monthNames, const std::string& text);
// The number of a year box; raises the conversion error of a text that is
// no number.
int YearOfText(const std::string& text);

// Whether end closes one year (or one month) counted from start.
bool IsOneYear(TDateTime start, TDateTime end);
bool IsOneMonth(TDateTime start, TDateTime end);

struct TDateField {
    TDateTime Date = 0;
    bool Checked = false;
};

class TDatePeriodRules {
public:
    // The state of a new dialog: the open period, both boxes "-", both
    // fields on today and unchecked.
    TDatePeriodRules(std::vector<std::string> monthNames, TDateTime today);

    // Presets the dialog with a period: the boxes where the period is one
    // year or one month from its start; a start or end other than 0 is
    // kept and shown checked in its field.
    void Preset(TDateTime start, TDateTime end);
    // After the user changed a box: nothing while the year box is "-",
    // else the year (or the month of it) becomes the period, shown checked
    // in both fields.
    void UpdateForm();
    // After the user changed a field: a checked field sets its date, an
    // unchecked one opens its side and puts both boxes on "-"; then the boxes
    // follow the period.
    void DateChanged(bool startField);

    TDateTime StartDate = 0;
    TDateTime EndDate = 0;
    // The boxes' texts: a year or "-"; a month name or "-".
    std::string YearText = kNoChoice;
    std::string MonthText = kNoChoice;
    TDateField Start, End;

    const std::vector<std::string>& MonthNames() const { return monthNames_; }

private:
    void BoxesFromPeriod(TDateTime from, TDateTime to);

    std::vector<std::string> monthNames_;
};

}  // namespace kalmor
