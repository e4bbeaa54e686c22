// The amount and date of a payment row as an accounting extension hands
// them over: the first line the amount, the second the date.
#include <string>

#include "FuzzSpace.h"
#include "app/Debitoren.h"
#include "base/Variant.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::Text(data, size);
    const size_t cut = input.find('\n');
    Currency amount;
    TDateTime date = 0;
    (void)app::Debitoren::ParsePaymentAmount(Variant(input.substr(0, cut)), amount);
    (void)app::Debitoren::ParsePaymentDate(Variant(cut == std::string::npos ? input : input.substr(cut + 1)), date);
    return 0;
}
