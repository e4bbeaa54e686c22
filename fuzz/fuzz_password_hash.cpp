// Stored password hashes: every input is tested as a hash string; one whose
// parameters are cheap (cost at most 2^10, block size at most 16, one lane)
// is also checked against a password, so that no input takes long.
#include <cstdlib>
#include <string>

#include "FuzzSpace.h"
#include "foundation/PasswordHashHelper.h"

using namespace kalmor;

namespace {

bool Cheap(const std::string& hash) {
    // "$tag$" then six hexadecimal digits.
    size_t second = hash.find('$', 1);
    if (hash.empty() || hash[0] != '$' || second == std::string::npos || hash.size() < second + 7) return true;
    const std::string digits = hash.substr(second + 1, 6);
    char* end = nullptr;
    unsigned long params = std::strtoul(digits.c_str(), &end, 16);
    if (end != digits.c_str() + digits.size()) return true;
    return (params >> 16) <= 10 && ((params >> 8) & 0xFF) <= 16 && (params & 0xFF) <= 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string hash = fuzz::Text(data, size);
    try {
        TPasswordHashHelper::IsPasswordHash(hash);
    } catch (const std::exception&) {
    }
    if (Cheap(hash)) {
        try {
            TPasswordHashHelper::CheckPassword("geheim", hash);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
