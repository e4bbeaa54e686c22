#pragma once
// Values that computed rows (a report's rows, an evaluation's sums) take
// from business objects, and the mark of a row's value that was made from
// something the reader may not read.
//
// A row builder reads each value under the reader's read check on that
// member of that object (the check a report label makes, ReadAllowed of
// qorOclEvaluatorProvider.h, in the reports through their read-access
// hook): a value he may not read is withheld, and so is every sum that
// would include it, never a partial sum. A withheld row member holds no
// value and refuses every read (ReadAllowed answers false), so that it
// prints as a label on an unreadable member prints (empty), and a report
// sum over it prints "#". The mark lasts as long as the member, or until it
// is taken back.
#include <cstdint>

#include "base/Variant.h"

namespace kalmor {

class TKernAttribute;
class TKernElement;
class TKernMember;

// An amount read under the read check, or a sum of such amounts (an
// amount of no object is known).
struct TCheckedAmount {
    Currency Value;
    bool Withheld = false;
    TCheckedAmount() = default;
    TCheckedAmount(Currency value, bool withheld = false) : Value(withheld ? Currency{} : value), Withheld(withheld) {}
    TCheckedAmount& Add(const TCheckedAmount& other);
    TCheckedAmount& Sub(const TCheckedAmount& other);
    // Known to be 0 (a withheld amount may be anything).
    bool IsZero() const { return !Withheld && Value == Currency{}; }
};
inline TCheckedAmount operator+(TCheckedAmount a, const TCheckedAmount& b) { return a.Add(b); }
inline TCheckedAmount operator-(TCheckedAmount a, const TCheckedAmount& b) { return a.Sub(b); }

// Minutes (or any whole number) read under the read check, or their sum.
struct TCheckedCount {
    int64_t Value = 0;
    bool Withheld = false;
    TCheckedCount() = default;
    TCheckedCount(int64_t value, bool withheld = false) : Value(withheld ? 0 : value), Withheld(withheld) {}
    TCheckedCount& Add(const TCheckedCount& other);
};

// The member's value under the verdict of the read check (a null or
// missing member counts 0); withheld without a value when not readable.
TCheckedAmount AmountUnder(TKernMember* member, bool readable);
TCheckedCount CountUnder(TKernMember* member, bool readable);
// The member's value with the read check of the object space (ReadAllowed).
TCheckedAmount CheckedAmountOf(TKernMember* member);
TCheckedCount CheckedCountOf(TKernMember* member);

// Marks a row's member withheld (its value cleared) or takes the mark back.
void SetWithheld(TKernAttribute* member, bool withheld);
bool IsWithheld(const TKernElement* element);

// Writes the value into a row's member, or marks it withheld.
void SetChecked(TKernAttribute* member, const TCheckedAmount& value);
void SetChecked(TKernAttribute* member, const TCheckedCount& value);
// What a row's member holds, a withheld member as withheld.
TCheckedAmount RowAmountOf(TKernAttribute* member);
TCheckedCount RowCountOf(TKernAttribute* member);

}  // namespace kalmor
