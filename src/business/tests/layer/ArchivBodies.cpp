// The hand-written bodies of the small layer, written with their return types
// on lines of their own: the linker, not the layout of the text, decides that
// they replace the defaults.
#include "business/BusinessClasses.h"

namespace kalmor {

bool
TAkte::Pruefen(bool streng, std::string& grund) {
    grund = streng ? "streng" : "";
    return streng;
}

std::string
TAkte::Kennung() {
    return "Akte";
}

int32_t
TAkte::Symbol(bool gross) {
    return gross ? 20 : 10;
}

}  // namespace kalmor
