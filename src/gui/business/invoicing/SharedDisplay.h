#pragma once
// A renderer of the invoicing forms that shows through a renderer of the
// main data module by its name ("TwoDigitCurrencyRenderer",
// "MinuteRenderer"): the read-checked default text without the module. Its
// display text is an event, so that a grid's summary row shows its sums
// the same way as its rows.
#include <string>

#include "binding/KernStringPack.h"

namespace kalmor {

void ShowThroughShared(TKernAsStringRenderer& renderer, const std::string& sharedName);

}  // namespace kalmor
