#pragma once
// What the bodies of advances and their invoice links share: amounts read
// as 0 when null, exact ratios rounded once, rounding by the currency of the
// advance's project (the lead currency without one).
#include "base/Variant.h"
#include "business/BusinessClasses.h"

namespace kalmor::vorschuss {

// How a link operation changes a list (CheckLinkMember's opType).
inline constexpr int32_t kLinkOpInsert = 1;
inline constexpr int32_t kLinkOpRemove = 2;

Currency Amount(TxonCurrency* member);
// The amount, subscribing the subscriber to it.
Currency Read(TxonCurrency* member, TKernSubscriber* subscriber);
// Whether the advance is kept net, subscribing to that.
bool IsNetto(TVorschuss* advance, TKernSubscriber* subscriber);
// amount × num / den rounded once to four decimals; 0 when den is 0.
Currency Ratio(Currency amount, Currency num, Currency den);
// The amount rounded by the currency of the advance's project.
Currency RoundByProject(TVorschuss* advance, TKernSubscriber* subscriber, Currency amount);

}  // namespace kalmor::vorschuss
