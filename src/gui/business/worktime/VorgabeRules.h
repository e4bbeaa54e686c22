#pragma once
// The rules of the staff-target forms that need no widget.
// - The weekly target per weekday (TBearbeiterVorgabe.WTage): seven
//   positions, Monday first, of minutes with "." as decimal point, an empty
//   position a day without value. A position that is missing or holds no
//   number reads as empty; seven empty days write an empty text.
// - The current values of an employee at a day (the list's panel): the
//   target in force with its weekly or monthly target, the employment
//   level, the overtime carry-over and its date, the balances, the holiday
//   period with entitlement, carry-over and holidays taken, and the last
//   manual carry-overs when they lie before the dates shown.
// - The values of an employee over a period as text, one labelled line
//   "%-25.25s %10.10s" each.
// Dates show as short dates, durations in the minutes format of the
// setting "AnzeigeMinuten". Main thread only.
#include <array>
#include <optional>
#include <string>

#include "base/Variant.h"

namespace kalmor {

class TBearbeiterVorgabe;
class TKernSubscriber;
class TProjektbearbeiter;
class TWTageHelper;

namespace vorgaben {

using TWeekDays = std::array<std::optional<Currency>, 7>;

TWeekDays DecodeWTage(const std::string& wtage);
std::string EncodeWTage(const TWeekDays& days);
// The days of the text into the helper's soll0 ... soll6 and back.
void FillHelper(TWTageHelper* helper, const std::string& wtage);
std::string HelperWTage(TWTageHelper* helper);

struct TCurrentValues {
    std::string Caption;  // "Aktuelle Werte per <today>"
    std::string SollLabel, Soll;
    std::array<std::string, 7> Days;
    std::string Beschaeftigungsgrad;
    std::string Ueberzeitvortrag, UeberzeitvortragDatum;
    std::string Ueberzeitsaldo, UeberzeitsaldoDatum;
    std::string Feriensaldo, FeriensaldoDatum;
    std::string Ferien, FerienIntervall;
    std::string Ferienvortrag, FerienvortragDatum;
    std::string Ferienbezug, FerienbezugIntervall;
    bool ShowsManUeberzeitvortrag = false;
    std::string ManUeberzeitvortrag, ManUeberzeitvortragDatum;
    bool ShowsManFerienvortrag = false;
    std::string ManFerienvortrag, ManFerienvortragDatum;
};

// The subscriber hears of a change of anything the values were made of.
TCurrentValues CurrentValues(TProjektbearbeiter* employee, TDateTime today, TKernSubscriber* subscriber);

// One labelled line of the period values.
std::string PeriodLine(const std::string& label, const std::string& value);
// The period values of the employee from von (0: open) to bis.
std::string PeriodValuesText(TProjektbearbeiter* employee, TDateTime von, TDateTime bis);

}  // namespace vorgaben
}  // namespace kalmor
