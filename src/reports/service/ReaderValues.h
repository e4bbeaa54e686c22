#pragma once
// The values computed reports take from business objects. Every one passes
// the reader's read check on that member of that object, the check a label
// makes (LabelMayRead of engine/BandEngine.h): a value he may not read is
// withheld, and so is every sum that would include it
// (business/common/WithheldValues.h). A row member written withheld refuses
// its reads, so that it prints as a label on an unreadable member prints
// (empty) and a report sum over it prints "#", in every report alike.
#include <string>
#include <vector>

#include "business/common/WithheldValues.h"

namespace kalmor {

class TKernDirectElement;
class TKernElement;
class TKernIndirectElement;
class TKernObject;

// Whether the reader may read the element: the check of the report labels.
bool ReaderMayRead(TKernElement* element);

// The object's member (by name, any case) read under that check; a missing
// or null member counts 0.
TCheckedAmount ReadAmount(TKernObject* object, const std::string& member);
TCheckedCount ReadCount(TKernObject* object, const std::string& member);
// The sum of the member over the entries.
TCheckedAmount ReadSum(const std::vector<TKernObject*>& entries, const std::string& member);

// The element a renderer's expression reaches on its element, as it is,
// when the reader may read it; nullptr when he may not (or for none). Only
// something he may read answers whether a computed value may be shown.
TKernDirectElement* ReadElement(TKernDirectElement* on, const std::string& expression);
bool MayReadAt(TKernDirectElement* on, const std::string& expression);

// Hands a label's evaluation a new currency value (the result owns it); a
// withheld amount as a withheld value, which the label's read check refuses.
void HoldChecked(TKernIndirectElement* result, const TCheckedAmount& value);

}  // namespace kalmor
