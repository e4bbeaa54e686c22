#pragma once
// The SSH server keys the operator has accepted: one file of lines
// "<host> <key type> <key in Base64>" in a folder, one key per host name
// (compared without regard to case). A host whose key is stored is confirmed
// only by that same key; any other key of that host is a changed key.
//
// tunnel/SshHostKeyStorage.h: accepted host keys, one line per host name ("host type base64"),
// written whole and put in place; a host's key is never replaced, a different key is refused.
#include <optional>
#include <string>

namespace kalmor {

// A server key as the SSH host presents it.
struct TSshServerKey {
    std::string Type;         // "ssh-ed25519", "ssh-rsa", "ecdsa-sha2-nistp256", ...
    std::string Blob;         // the key in SSH public-key form (binary)
    std::string Fingerprint;  // SHA-1 of Blob, lower-case hexadecimal pairs joined by ":"
};

// Lower-case hexadecimal pairs joined by ":" ("0a:ff:...").
std::string HexFingerprint(const unsigned char* bytes, size_t length);

class TSshHostKeyStorage {
public:
    enum class TKeyCheck { Unknown, Confirmed, Changed };

    static const char* const KeyFileName;  // "KalmorTunnel.hostkeys"

    void SetFolder(const std::string& folder) { folder_ = folder; }
    const std::string& Folder() const { return folder_; }
    std::string FileName() const;

    // The stored key of a host, if any. A file that cannot be read counts as
    // empty; lines that do not fit the form are passed over.
    std::optional<TSshServerKey> Find(const std::string& host) const;
    TKeyCheck Check(const std::string& host, const TSshServerKey& key) const;
    // Stores the key under the host name, replacing nothing: a host that
    // already has a key raises, so that a changed key is never taken in
    // silently. The file is written whole and then put in place, so it is
    // never left half written. Raises when it cannot be written.
    void Add(const std::string& host, const TSshServerKey& key);

private:
    std::string folder_;
};

}  // namespace kalmor
