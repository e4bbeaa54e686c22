// Patterns and subjects of the expression language's matcher: the first
// byte sets the case sensitivity and whether the meta characters of the like
// operations are used, the text up to the first line break is the pattern,
// the rest the subject.
#include "FuzzSpace.h"
#include "ocl/KernRegularExpression.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string input = fuzz::Text(data + 1, size - 1);
    const size_t cut = input.find('\n');
    TRegularExpression expression;
    try {
        expression.SetCaseSensitive((data[0] & 1) != 0);
        if ((data[0] & 2) != 0) expression.GetMetaCharacters().SetAnyChar(U'_');
        expression.SetText(input.substr(0, cut));
        expression.Match(cut == std::string::npos ? std::string() : input.substr(cut + 1));
    } catch (const std::exception&) {
    }
    return 0;
}
