#pragma once
// What the processors of evaluations and group sums share: stored booleans
// of result rows, adding to sum members, counting rows.
#include <cstdint>
#include <string>

#include "base/Variant.h"

namespace kalmor {

class TBACurrency;
class TBAInteger;

namespace auswertung {

// A stored boolean of a result row that reads false ("0", "F", "FALSE", "N").
bool IsStoredFalse(const std::string& value);
// Adds to a sum member; adding 0 leaves it untouched.
void AddTo(TBAInteger* member, int32_t value);
void AddTo(TBACurrency* member, Currency value);
// The count a select answers; 0 for null.
int32_t CountOf(const std::string& select);

}  // namespace auswertung
}  // namespace kalmor
