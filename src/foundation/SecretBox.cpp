/*
 * Seals short texts under a 32-byte key and opens them again. SealSecret and OpenSecret work with
 * a key given by the caller; the two functions at the end fetch the installation's key from its
 * file for a single use and wipe it afterwards. A text that does not open is an empty optional at
 * the lower level and an ESecretKeyError at the upper one, while a key file that cannot be used
 * raises at once.
 */
#include "foundation/SecretBox.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/TranslationManager.h"

namespace kalmor {

namespace {

constexpr const char* kDefaultKeyFile = "/etc/kalmor/secret.key";
// 24 nonce bytes and 16 bytes of authentication tag, so sealed bytes are 40 longer than the clear
// text.
constexpr size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
static_assert(kSecretKeySize == crypto_secretbox_KEYBYTES);

void InitSodium() {
    if (sodium_init() < 0) throw ESecretKeyError("Die Verschlüsselungsbibliothek kann nicht gestartet werden.");
}

[[noreturn]] void Unusable(const std::string& file, const std::string& reason) {
    throw ESecretKeyError(
        Format(Translate("Der Schlüssel der Installation (%s) kann nicht verwendet werden: %s."), {file, reason}));
}

}  // namespace

std::string SealSecret(const std::string& clear, const TSecretKey& key) {
    InitSodium();
    // Layout: nonce, tag, encrypted text. crypto_secretbox_easy puts the tag in front of the
    // encrypted text itself; OpenSecret relies on the same order.
    std::vector<unsigned char> bytes(kOverhead + clear.size());
    randombytes_buf(bytes.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(bytes.data() + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(clear.data()),
                          clear.size(), bytes.data(), key.data());
    std::string encoded(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    // The buffer was sized with room for the terminating zero, which must not become part of the
    // text.
    encoded.resize(std::strlen(encoded.c_str()));
    return encoded;
}

std::optional<std::string> OpenSecret(const std::string& sealed, const TSecretKey& key) {
    InitSodium();
    std::vector<unsigned char> bytes(sealed.size());
    size_t length = 0;
    // The minimum length has to be tested before the subtractions below, which would wrap around
    // for fewer than 40 bytes. Exactly 40 bytes are valid: they are a sealed empty text, which
    // opens as an empty string and not as nullopt.
    if (sealed.empty() ||
        sodium_base642bin(bytes.data(), bytes.size(), sealed.data(), sealed.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < kOverhead)
        return std::nullopt;
    const size_t boxLength = length - crypto_secretbox_NONCEBYTES;
    std::string clear(boxLength - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()), bytes.data() + crypto_secretbox_NONCEBYTES,
                                   boxLength, bytes.data(), key.data()) != 0) {
        sodium_memzero(clear.data(), clear.size());
        return std::nullopt;
    }
    return clear;
}

// The - 1 takes off the terminating zero that the macro counts. 10 clear bytes become 50 sealed
// ones and 68 characters; an empty text still needs 56.
size_t SealedSecretLength(size_t clearLength) {
    return sodium_base64_ENCODED_LEN(kOverhead + clearLength, sodium_base64_VARIANT_ORIGINAL) - 1;
}

// A variable that is set but empty counts as not set.
std::string InstallationKeyFile() {
    const char* file = std::getenv("KALMOR_SECRET_KEY_FILE");
    return file && *file ? file : kDefaultKeyFile;
}

TSecretKey InstallationKey() {
    const std::string file = InstallationKeyFile();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Unusable(file, std::strerror(errno));
    TSecretKey key{};
    struct stat st {};
    std::string reason;
    // The tests use the open descriptor, not the path, so the file examined is the one that is
    // read. The size must be exactly 32: a line break after the key makes 33 bytes and is refused.
    // The reason is collected rather than raised here, so that the descriptor is closed on every
    // path.
    if (::fstat(fd, &st) != 0)
        reason = std::strerror(errno);
    else if (!S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(kSecretKeySize))
        reason = Translate("die Datei enthält keinen Schlüssel von 32 Bytes");
    else if ((st.st_mode & S_IROTH) != 0)
        reason = Translate("die Datei ist für alle Benutzer lesbar");
    else if (::read(fd, key.data(), key.size()) != static_cast<ssize_t>(key.size()))
        reason = Translate("die Datei kann nicht gelesen werden");
    ::close(fd);
    if (!reason.empty()) {
        sodium_memzero(key.data(), key.size());
        Unusable(file, reason);
    }
    return key;
}

namespace {

// The installation key for the time of one use.
class TUsedKey {
public:
    TUsedKey() : key_(InstallationKey()) {}
    // Runs also when sealing or opening raises. Copying is forbidden so that no second key holder
    // comes into being.
    ~TUsedKey() { sodium_memzero(key_.data(), key_.size()); }
    TUsedKey(const TUsedKey&) = delete;
    TUsedKey& operator=(const TUsedKey&) = delete;
    const TSecretKey& Get() const { return key_; }

private:
    TSecretKey key_;
};

}  // namespace

std::string SealWithInstallationKey(const std::string& clear) {
    const TUsedKey key;
    return SealSecret(clear, key.Get());
}

// The key is read anew for each call, so after the key file is replaced, texts sealed under the
// former key end in this error.
std::string OpenWithInstallationKey(const std::string& sealed) {
    const TUsedKey key;
    std::optional<std::string> clear = OpenSecret(sealed, key.Get());
    if (!clear)
        throw ESecretKeyError(Format(Translate("Der geschützte Wert kann mit dem Schlüssel der Installation (%s) nicht "
                                               "geöffnet werden: er wurde verändert oder mit einem anderen Schlüssel "
                                               "geschützt."),
                                     {InstallationKeyFile()}));
    return *clear;
}

}  // namespace kalmor
