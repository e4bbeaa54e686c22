#pragma once
// The printed cross table of an entry (an employee, a project or a phase):
// FillKreuztabelle saves pending changes, deletes the entry's previous rows
// (OwnedKTInfo) and builds one TKreuztabelleninfo per project (for an
// employee) or per employee (for a project or phase) from the services of
// one week (interval 0), of the days up to the month that contains
// startDate + 31 (1), or of one year (2); a phase counts its sub-phases'
// services. Columns are days from startDate (1 = startDate), or the month of
// the service for a year. excludeFerien leaves out the holiday activity;
// with subscribe the subscriber is told when the rows would change.
#include <cstdint>

#include "platform/DateTime.h"

namespace kalmor {

class TKernSubscriber;
class TUserEintrag;

void FillKreuztabelle(TUserEintrag* root, int32_t interval, TKernSubscriber* subscriber, bool excludeFerien,
                      bool subscribe, TDateTime startDate);

}  // namespace kalmor
