#pragma once
// What the processors of evaluations and group sums share: stored booleans
// of result rows, adding to sum members, counting rows, the closed
// flat-rate phases that count on their own, and the read rights on the
// members of sums.
#include <cstdint>
#include <string>

#include "base/Variant.h"

namespace kalmor {

class TBACurrency;
class TBAInteger;
class TKernSubscriber;
class TQorSession;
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

// The member of services (upper case) whose read right guards the member
// (upper case) of a sum of services: a service sum (TLeistSum) or a stored
// row of an evaluation period (TAuswertSumme); empty for the members that
// stay readable.
std::string GuardingServiceMember(const std::string& name);
// Whether the logged-in user may read the member of the stored rows of
// evaluation periods: a minute, value or cost sum only with the read right
// on its member of services (GuardingServiceMember), except for a
// supervisor; granted without login and in the system context. A value or
// cost sum also needs the read right on the members of the other objects
// it may be made of: the planned values, planned costs and discounts of
// flat-rate phases and invoices, and for the direct costs the employees'
// salaries and overheads. A refusal
// is the rows' own verdict, final before their rights entries.
bool MayReadPeriodSum(TQorSession* session, const std::string& member, TKernSubscriber* subscriber);
// Whether the logged-in user may read the column of the stored rows of
// evaluation periods: the verdict of MayReadPeriodSum and then the user's
// class rights on the member, as the rights check of a row gives them.
bool MayReadPeriodColumn(TQorSession* session, const std::string& column);

}  // namespace auswertung
}  // namespace kalmor
