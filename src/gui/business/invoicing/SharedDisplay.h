#pragma once
// A renderer of the invoicing forms that shows through a renderer of the
// main data module by its name ("TwoDigitCurrencyRenderer",
// "MinuteRenderer"): the read-checked default text without the module. Its
// display text is an event, so that a grid's summary row shows its sums
// the same way as its rows. And the grid of a booking document's bookings
// that the invoice and the creditor invoice forms show.
#include <string>

#include "binding/KernStringPack.h"

class QWidget;

namespace kalmor {

class TKernListHandle;
class TKernObjectGrid;
class TSharedColumnRenderers;

void ShowThroughShared(TKernAsStringRenderer& renderer, const std::string& sharedName);

// The grid "grdBuchungen" over the bookings of the list handle, without
// adding rows: account, person account, open item, text, debit or credit,
// net, gross, tax, tax code and cost centre; the columns "S/H", "Brutto" and
// "KST" may be edited.
TKernObjectGrid* BookingsGrid(QWidget* parent, TKernListHandle& bookings, TSharedColumnRenderers& shared);

}  // namespace kalmor
