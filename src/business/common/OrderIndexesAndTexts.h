#pragma once
// Order indexes over ordered lists (sorted in code by the attribute), and
// texts: %expression% texts, names of weekdays, months and kinds of
// communication means, colour texts.
#include <cstdint>
#include <string>

namespace kalmor {

class TKernElement;
class TKernObject;
class TKernObjectList;
class TKernSubscriber;

// --- Order indexes (attrName: an integer attribute of the list's objects) --
int32_t GetNextOrderIdx(TKernObjectList* list, const std::string& attrName);
void IncOrderIdx(TKernObjectList* owner, TKernObject* object, int32_t delta, const std::string& attrName);
void MoveAndRenumOrderIdx(TKernObjectList* list, int32_t fromIndex, int32_t toIndex, const std::string& attrName);

// --- Texts ---------------------------------------------------------------
// Every %expression% evaluated on the element (read-checked) and replaced by
// its text; "%%" is "%".
std::string ExpandExpressionText(const std::string& text, TKernElement* element, TKernSubscriber* subscriber);
std::string WeekdayName(int32_t day);
std::string ShortWeekdayName(int32_t day);
std::string MonthName(int32_t month);
std::string KommMittelKindName(const std::string& code);
bool IsValidColorText(const std::string& text);
int32_t StrToColorSafe(const std::string& text);

}  // namespace kalmor
