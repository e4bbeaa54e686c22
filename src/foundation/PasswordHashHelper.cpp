/*
 * Turns passwords into scrypt hash strings and checks passwords against them. HashPassword draws a
 * salt, derives a key and joins parameters, salt and key with "$"; CheckPassword takes such a text
 * apart, derives a key again from the stored salt and parameters and compares the two. ShapeOf
 * sorts a text by its outer form, and both ParseHash and IsPasswordHash start from its answer.
 * Unreadable texts and failed derivations travel as EScryptError, which CheckPassword turns into
 * false.
 */
#include "foundation/PasswordHashHelper.h"

#include <sodium.h>

#include <cstdio>

#include "base/Text.h"
#include "foundation/xonLoggerU.h"

namespace kalmor {

namespace {
// The cost is an exponent: 8 gives n = 2^8 = 256. Each of the three values is written as two hex
// digits, so it must stay within 1 to 255, the cost within 1 to 63. Other values affect new hashes
// only, since CheckPassword takes the parameters from the stored text.
constexpr int kCost = 8;
constexpr int kBlockSize = 16;
constexpr int kParallel = 1;
constexpr size_t kSaltLength = 16;
// 16 salt bytes make 24 Base64 characters and 64 key bytes make 88, so a hash string has 4 + 6 + 1
// + 24 + 1 + 88 = 124 characters.
constexpr size_t kKeyLength = 64;

// sodium_init may be called repeatedly: it answers 1 once the library is running, and only a
// negative result is a failure.
void EnsureSodium() {
    if (sodium_init() < 0) throw EScryptError("The cryptographic library cannot be initialised");
}

std::string ToBase64(const std::vector<uint8_t>& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

// An empty part is no Base64 text of a salt or key.
bool FromBase64(const std::string& text, std::vector<uint8_t>& bytes) {
    if (text.empty()) return false;
    // Decoded bytes are fewer than the Base64 characters, so the text's own length is room enough;
    // the surplus is cut off below.
    bytes.assign(text.size(), 0);
    size_t length = 0;
    // Without a list of characters to ignore and without an end pointer, a blank, a line break or
    // trailing text makes the decoding fail instead of being skipped.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    bytes.resize(length);
    return true;
}

// Empty parts are kept, so the leading "$" yields an empty parts[0], and the tag, parameters, salt
// and key stand at indexes 1 to 4.
std::vector<std::string> SplitDollar(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('$', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

struct ParsedHash {
    int cost = 0, blockSize = 0, parallel = 0;
    std::vector<uint8_t> salt;
    std::vector<uint8_t> key;
};

enum class Shape { NotAHash, UnknownTag, Hash };

// Sorts the text by its outer form; parts receives its "$"-separated parts.
Shape ShapeOf(const std::string& text, std::vector<std::string>& parts) {
    if (text.empty() || text[0] != '$') return Shape::NotAHash;
    parts = SplitDollar(text);
    if (parts.size() < 5 || parts[1] == "7") return Shape::NotAHash;
    std::string tag = text::LowerCase(parts[1]);
    if (tag != "s1" && tag != "s0") return Shape::UnknownTag;
    return Shape::Hash;
}

// Exactly six hex digits in either letter case; the largest value, FFFFFF, fits an unsigned. On
// false, value may hold a partial result.
bool ReadHex6(const std::string& s, unsigned& value) {
    if (s.size() != 6) return false;
    value = 0;
    for (char c : s) {
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return true;
}

// Reads a hash string; raises EScryptError with a message that names no part
// of the text, so that it may be logged.
ParsedHash ParseHash(const std::string& text) {
    std::vector<std::string> parts;
    switch (ShapeOf(text, parts)) {
        case Shape::NotAHash:
            throw EScryptError("Invalid scrypt hash string");
        case Shape::UnknownTag:
            throw EScryptError("Unknown scrypt hash format");
        case Shape::Hash:
            break;
    }
    ParsedHash h;
    unsigned params = 0;
    if (!ReadHex6(parts[2], params)) throw EScryptError("Invalid scrypt hash parameters");
    // "081001" splits into 08, 10 and 01: cost 8, block size 16, parallelization 1.
    h.cost = static_cast<int>(params >> 16);
    h.blockSize = static_cast<int>((params >> 8) & 0xFF);
    h.parallel = static_cast<int>(params & 0xFF);
    for (int v : {h.cost, h.blockSize, h.parallel})
        if (v < 1 || v > 255) throw EScryptError("Invalid scrypt hash parameters");
    // CheckPassword shifts a 64-bit 1 left by the cost, and a shift by 64 or more is undefined.
    if (h.cost > 63) throw EScryptError("Invalid scrypt hash parameters");
    // An empty key is refused because CheckPassword derives as many bytes as the stored key has:
    // comparing zero bytes would succeed for every password.
    if (!FromBase64(parts[3], h.salt) || !FromBase64(parts[4], h.key) || h.key.empty())
        throw EScryptError("Invalid scrypt hash string");
    return h;
}
}  // namespace

std::vector<uint8_t> ScryptDerive(const std::string& password, const std::vector<uint8_t>& salt, uint64_t n,
                                  uint32_t r, uint32_t p, size_t keyLength) {
    EnsureSodium();
    // A power of two has a single bit set, so n & (n - 1) is 0 (256 & 255). 0 and 1 would pass
    // that test too, hence the separate lower bound.
    if (n < 2 || (n & (n - 1)) != 0) throw EScryptError("Invalid scrypt parameters");
    std::vector<uint8_t> key(keyLength);
    static const uint8_t none = 0;  // the library wants a pointer even for an empty salt
    if (crypto_pwhash_scryptsalsa208sha256_ll(reinterpret_cast<const uint8_t*>(password.data()), password.size(),
                                              salt.empty() ? &none : salt.data(), salt.size(), n, r, p, key.data(),
                                              key.size()) != 0)
        throw EScryptError("scrypt derivation failed");
    return key;
}

std::string TPasswordHashHelper::HashPassword(const std::string& password) {
    EnsureSodium();
    std::vector<uint8_t> salt(kSaltLength);
    randombytes_buf(salt.data(), salt.size());
    std::vector<uint8_t> key = ScryptDerive(password, salt, uint64_t{1} << kCost, kBlockSize, kParallel, kKeyLength);
    // Room for the six hex digits and the terminating zero.
    char params[8];
    std::snprintf(params, sizeof params, "%02X%02X%02X", kCost, kBlockSize, kParallel);
    std::string result = "$s1$" + std::string(params) + "$" + ToBase64(salt) + "$" + ToBase64(key);
    sodium_memzero(key.data(), key.size());
    return result;
}

bool TPasswordHashHelper::CheckPassword(const std::string& password, const std::string& hash) {
    try {
        ParsedHash h = ParseHash(hash);
        std::vector<uint8_t> key = ScryptDerive(password, h.salt, uint64_t{1} << h.cost,
                                                static_cast<uint32_t>(h.blockSize), static_cast<uint32_t>(h.parallel),
                                                h.key.size());
        // sodium_memcmp takes the same time wherever the first difference lies. Both keys have the
        // same length, as the derivation was asked for h.key.size() bytes.
        bool equal = sodium_memcmp(key.data(), h.key.data(), key.size()) == 0;
        sodium_memzero(key.data(), key.size());
        return equal;
    } catch (const EScryptError&) {
        LogException("qzbAuthenticationService", "Error while validating password");
        return false;
    }
}

bool TPasswordHashHelper::IsPasswordHash(const std::string& text) {
    std::vector<std::string> parts;
    switch (ShapeOf(text, parts)) {
        case Shape::NotAHash:
            return false;
        case Shape::UnknownTag:
            throw EScryptError("Unknown scrypt hash format \"" + parts[1] + "\"");
        case Shape::Hash:
            break;
    }
    // The outer form fits; parameters, salt and key must still decode, and a failure there means
    // false, not an error.
    try {
        ParseHash(text);
        return true;
    } catch (const EScryptError&) {
        return false;
    }
}

}  // namespace kalmor
