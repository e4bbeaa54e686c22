#pragma once
// Durations as text and back, amounts rounded to a currency and summed
// over lists, and report periods. RoundToCurrency rounds through
// curr::RoundToStep: the currency's RoundStep, the lead currency's without
// one, 0.05 without a step.
#include <cstdint>
#include <string>

#include "base/Variant.h"

namespace kalmor {

class TKernElement;
class TKernSubscriber;
class TWaehrung;

// --- Durations -----------------------------------------------------------
// Modes: 1 the setting "AnzeigeMinuten" (0, 1, 2 are modes 2, 3, 4), 2
// minutes as a number, 3 hours and minutes, 4 decimal hours.
std::string FormatMinutes(int32_t mode, double minutes);
// displayMode < 0: the setting "AnzeigeMinuten"; roundUnit 0: the setting
// "RundenMinuten" (below 0: no rounding). Minutes beyond the range of the
// answer, rounded or not, raise EConvertError "'%s' is not a valid integer
// value".
int32_t StrToMinutes(const std::string& text, int32_t mode, int32_t displayMode = -1, int32_t roundUnit = 0);
// The nearest multiple of "RundenMinuten"; roundUp rounds every value above
// a multiple up.
int32_t RoundMinutes(bool roundUp, double minutes);
// A time of day ("8:30") as a fraction of a day.
TDateTime ClockTextToTime(const std::string& text);

// --- Amounts -------------------------------------------------------------
// The amount rounded to the currency's rounding step (the lead currency's
// when currency is nullptr; 0.05 when the step is not above 0): halves away
// from zero with "CurrencyRoundToNearest", else to the even multiple.
Currency RoundToCurrency(TWaehrung* currency, TKernSubscriber* subscriber, Currency amount);
// Adds the member of that name of every object of the list (of every link
// object with viaLinkObjects) to sum; answers the number of values added.
int32_t SumCurrencyList(TKernElement* list, const std::string& memberName, Currency& sum, bool viaLinkObjects,
                        bool subscribe, TKernSubscriber* subscriber);
int32_t SumCurrencyListExp(TKernElement* element, const std::string& expression, const std::string& memberName,
                           bool subscribe, TKernSubscriber* subscriber, Currency& sum);

// Kinds: 1 previous month, 2 previous quarter, 3 previous half year, 4
// previous year; 0 answers false; other kinds answer true and set nothing.
bool GetPreviousPeriod(int32_t kind, TDateTime& from, TDateTime& to, TDateTime date);

}  // namespace kalmor
