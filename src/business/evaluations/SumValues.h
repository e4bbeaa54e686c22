#pragma once
// What the processors of evaluations and group sums share: stored booleans
// of result rows, adding to sum members, counting rows, the closed
// flat-rate phases that count on their own.
#include <cstdint>
#include <string>

#include "base/Variant.h"

namespace kalmor {

class TBACurrency;
class TBAInteger;
class TRechnung;

namespace auswertung {

// A stored boolean of a result row that reads false ("0", "F", "FALSE", "N").
bool IsStoredFalse(const std::string& value);
// Adds to a sum member; adding 0 leaves it untouched.
void AddTo(TBAInteger* member, int32_t value);
void AddTo(TBACurrency* member, Currency value);
// The count a select answers; 0 for null.
int32_t CountOf(const std::string& select);

// The condition on PROJEKTPHASE for the closed flat-rate phases of the
// selection (a condition) that hold no service, neither of their own nor
// (when there are sub-phases) through a sub-phase or below it.
std::string FlatRatePhasesCondition(const std::string& selection);
// The phase's invoice is a flat-rate invoice that holds no service: the
// phase counts with the flat-rate invoices, not on its own.
bool CountsWithItsInvoice(TRechnung* invoice);

}  // namespace auswertung
}  // namespace kalmor
