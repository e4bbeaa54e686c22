#pragma once
// The rules of the creditor invoice form that need no widget: finding the
// outlays of an order code that belong to no creditor invoice, assigning
// them, putting the invoice amount onto its single outlay, and whether the
// invoice may be posted. Main thread only.
#include <functional>
#include <string>
#include <vector>

namespace kalmor {

class TAuslage;
class TKernSubscriber;
class TKernSystem;
class TKreditor;
class TQorSession;

namespace kreditorrules {

// The stored outlays whose order code is exactly the code and that belong to
// no creditor invoice. The code never becomes SQL text: the database is
// asked for the unassigned outlays only, and their codes are compared here.
std::vector<TAuslage*> UnassignedOutlays(TKernSystem* system, const std::string& code);

// Of the outlays, those the logged-in user may move (the write right on
// their member "kreditor"), all assigned to the invoice, or, when one
// assignment fails, none: the links already set are taken back and the
// error passes. Answers how many were assigned.
int AssignOutlays(TKreditor* invoice, const std::vector<TAuslage*>& outlays, TQorSession* session);

// The invoice's only outlay, or none when it has none or several.
TAuslage* SingleOutlay(TKreditor* invoice, TKernSubscriber* subscriber = nullptr);
// The invoice amount onto its only outlay: no quantity, the gross purchase
// value in the input currency set to betragBrutto. False without a single
// outlay or without the write rights on the outlay's "anzahl" and
// "xWertIntFWBrutto".
bool AmountOntoOutlay(TKreditor* invoice, TQorSession* session);

// Whether the invoice may be posted or its posting cancelled: consistent,
// not forwarded, and the logged-in user holds the right to post creditor
// invoices.
bool PostingEnabled(TKreditor* invoice, TQorSession* session, TKernSubscriber* subscriber = nullptr);

}  // namespace kreditorrules
}  // namespace kalmor
