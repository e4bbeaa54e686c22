#pragma once
// Comparison of texts in the user's locale (the collation locale of the
// settings in force): linguistic order, as in sorted lists.
#include <string_view>

namespace kalmor {

enum class LocaleCompareStrength {
    IgnoreCaseAndAccents,  // "Muller" = "müller"
    IgnoreCase,            // "Äpfel" = "äpfel", "Apfel" < "Äpfel"
    CaseSensitive,         // lower case before upper case: "a" < "A" < "b"
};

// Negative, zero or positive.
int LocaleCompare(std::string_view a, std::string_view b, LocaleCompareStrength strength);
inline int LocaleCompareText(std::string_view a, std::string_view b) {
    return LocaleCompare(a, b, LocaleCompareStrength::IgnoreCase);
}
inline int LocaleCompareStr(std::string_view a, std::string_view b) {
    return LocaleCompare(a, b, LocaleCompareStrength::CaseSensitive);
}

}  // namespace kalmor
