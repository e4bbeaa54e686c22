#pragma once
// Text routines of the object framework.
#include <string>
#include <string_view>
#include <vector>

namespace kalmor {

// Appends a piece to the last line: an empty list first gets one empty line;
// when the last line and the piece together would exceed 80 characters
// (code points), the piece starts a new line. Statement texts are assembled
// with it.
void KernAppendToStrings(std::vector<std::string>& lines, std::string_view text);

// Case-insensitive equality (ASCII and Latin-1 letters folded).
bool KernAnsiSameText(std::string_view a, std::string_view b);

// The items of a comma text: separated by commas or blanks (empty items are
// dropped); an item in double quotes keeps its blanks and commas, and ""
// inside it stands for one quote. With keepEmptyItems the blanks after a
// comma are skipped but two commas in a row leave an empty item, and so does
// a comma at the end: every comma counts one item more.
std::vector<std::string> KernCommaTextItems(std::string_view text, bool keepEmptyItems = false);
// The comma text of the items, which KernCommaTextItems reads back: an item
// that is empty or holds a blank or another character up to ' ' (tab, line
// break), a comma or a double quote is enclosed in double quotes, inner
// ones doubled.
std::string KernCommaText(const std::vector<std::string>& items);

}  // namespace kalmor
