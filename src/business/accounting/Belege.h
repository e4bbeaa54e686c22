#pragma once
// What the builders of posting vouchers share (invoices and creditor
// invoices derive their voucher anew whenever an input changes): the
// voucher built before goes with its lines, a new one takes its place, and
// lines are added to it.
#include <string>

namespace kalmor {

class TBeleg;
class TBuchung;
class TKernObject;
class TKernObjectReference;

// Deletes the voucher the member holds, with its lines, and empties the
// member.
void DropBeleg(TKernObjectReference* member);
// A new transient voucher of the owner (its Rechnung), held by the member.
TBeleg* NewBeleg(TKernObjectReference* member, TKernObject* owner);
// A new line of the voucher on the given side with the posting text;
// appended, or inserted at the front with first.
TBuchung* NewBuchung(TBeleg* voucher, bool credit, const std::string& text, bool first = false);

}  // namespace kalmor
