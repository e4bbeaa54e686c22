#pragma once
// User passwords as self-describing scrypt hash strings:
//   "$s1$" + 6 hex digits of the parameters (cost · 65536 + block size · 256
//   + parallelization, here "081001") + "$" + 16 random salt bytes in Base64
//   + "$" + 64 key bytes in Base64.
// A password's bytes are its UTF-8 text.
//
// Passwords are hashed with scrypt through libsodium (crypto_pwhash_scryptsalsa208sha256_ll,
// Debian libsodium-dev) into "$s1$081001$<salt>$<key>"; the salt comes from the system's
// cryptographic random source. A password's bytes are its UTF-8 text (there are no older hashes to
// stay compatible with). Errors of reading a hash string never carry the stored text, so they may
// be logged.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Exception.h"

namespace kalmor {

// Errors of the scrypt layer: a text that is no hash string, bad parameters,
// a failed derivation. Their messages never carry the password or the key.
class EScryptError : public Exception {
public:
    using Exception::Exception;
};

// scrypt (RFC 7914) of the given bytes; n must be a power of two above 1.
std::vector<uint8_t> ScryptDerive(const std::string& password, const std::vector<uint8_t>& salt, uint64_t n,
                                  uint32_t r, uint32_t p, size_t keyLength);

class TPasswordHashHelper {
public:
    // A new hash string (cost 8, block size 16, parallelization 1, a fresh
    // salt from the system's cryptographic random source).
    static std::string HashPassword(const std::string& password);
    // True when the password, derived with the salt and parameters stored in
    // the hash, gives the stored key. A hash that cannot be read logs one
    // error line (without the stored text) and answers false.
    static bool CheckPassword(const std::string& password, const std::string& hash);
    // True when the text reads as an "s1" or "s0" hash string (tag in any
    // case); false for an empty text, a text not starting with "$", fewer
    // than five "$"-separated parts or the tag "7"; another tag raises
    // EScryptError "Unknown scrypt hash format \"<tag>\"".
    static bool IsPasswordHash(const std::string& text);
};

}  // namespace kalmor
