#pragma once
// Secrets kept at rest, sealed with libsodium's secret box (XSalsa20-Poly1305
// with a fresh random nonce each time, Debian libsodium-dev) under a key of
// 32 bytes; the sealed form is Base64(nonce + box), so a changed text or
// another key never opens.
//
// The installation key seals what the program keeps in the database (the
// accounting password of project types and projects). It is not in the
// program: 32 random bytes in the key file $KALMOR_SECRET_KEY_FILE, else
// /etc/kalmor/secret.key, beside the SYSDBA password file. scripts/install-deps.sh
// makes it when it is missing (owner root, group firebird: the users who run
// Kalmor, mode 0640). The file is read each time a secret is sealed or opened;
// a missing, unreadable or damaged file, or one that every user may read, is
// an error, never a reason to keep a secret in another form.
#include <array>
#include <optional>
#include <string>

#include "base/Exception.h"

namespace kalmor {

// A key file that cannot be used, a sealed text that does not open. The
// messages name the file and the reason, never a key or a secret.
class ESecretKeyError : public Exception {
public:
    using Exception::Exception;
};

constexpr size_t kSecretKeySize = 32;
using TSecretKey = std::array<unsigned char, kSecretKeySize>;

// The Base64 text of the sealed clear text.
std::string SealSecret(const std::string& clear, const TSecretKey& key);
// The clear text of a sealed text; nothing for a text that is no sealed form,
// was changed or was sealed under another key.
std::optional<std::string> OpenSecret(const std::string& sealed, const TSecretKey& key);
// The length of the sealed text of a clear text of that many bytes.
size_t SealedSecretLength(size_t clearLength);

// The path of the installation's key file (see above).
std::string InstallationKeyFile();
// The installation key. Raises ESecretKeyError "Der Schlüssel der
// Installation (<file>) kann nicht verwendet werden: <reason>." for a file
// that is missing or unreadable, is not a plain file of 32 bytes, or may be
// read by every user.
TSecretKey InstallationKey();
// Seals and opens with the installation key, which is wiped again after use.
// Opening a text that does not open raises ESecretKeyError "Der geschützte
// Wert kann mit dem Schlüssel der Installation (<file>) nicht geöffnet
// werden: er wurde verändert oder mit einem anderen Schlüssel geschützt.".
std::string SealWithInstallationKey(const std::string& clear);
std::string OpenWithInstallationKey(const std::string& sealed);

}  // namespace kalmor
