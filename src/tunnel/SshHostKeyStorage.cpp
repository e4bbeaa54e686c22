/*
 * Keeps the accepted server keys in a text file that is read again on every lookup, so a change to
 * the file counts from the next call. Check builds on Find, and Add asks Find first so that a host
 * never gets a second line. Adding rewrites the whole content into a neighbouring file, which then
 * takes the place of the old one. SetFolder decides where all this happens and so has to come
 * before the first lookup.
 */
#include "tunnel/SshHostKeyStorage.h"

#include <sodium.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Exception.h"
#include "base/Text.h"

namespace kalmor {

namespace {
namespace fs = std::filesystem;

const int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;

std::string ToBase64(const std::string& bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), kBase64Variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      kBase64Variant);
    // The length from libsodium includes the closing zero: 3 bytes give 4 characters and a buffer
    // of 5. Cutting at the zero keeps it out of the file.
    out.resize(out.find('\0'));
    return out;
}

bool FromBase64(const std::string& text, std::string& bytes) {
    // Decoded bytes are never more than the characters they came from (4 characters hold at most 3
    // bytes), so this size is enough.
    bytes.assign(text.size(), '\0');
    size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, nullptr, kBase64Variant) != 0)
        return false;
    bytes.resize(length);
    return true;
}

bool ValidHostName(const std::string& host) {
    if (host.empty()) return false;
    // Find splits lines at white space, so a blank inside a name would shift the type and key
    // fields. The unsigned type keeps bytes above 0x7f from comparing as negative.
    for (unsigned char c : host)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}
}  // namespace

const char* const TSshHostKeyStorage::KeyFileName = "KalmorTunnel.hostkeys";

std::string HexFingerprint(const unsigned char* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        if (i) out.push_back(':');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

std::string TSshHostKeyStorage::FileName() const { return (fs::path(folder_) / KeyFileName).string(); }

std::optional<TSshServerKey> TSshHostKeyStorage::Find(const std::string& host) const {
    std::ifstream in(FileName());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, type, base64;
        // Reading a field succeeds only with at least one character, so name[0] exists here.
        if (!(fields >> name >> type >> base64) || name[0] == '#') continue;
        if (!text::SameText(name, host)) continue;
        TSshServerKey key;
        key.Type = type;
        // A line whose key does not decode is passed over, and a later line of the same host can
        // still match. Fingerprint stays empty in the result.
        if (!FromBase64(base64, key.Blob)) continue;
        return key;
    }
    return std::nullopt;
}

TSshHostKeyStorage::TKeyCheck TSshHostKeyStorage::Check(const std::string& host, const TSshServerKey& key) const {
    std::optional<TSshServerKey> stored = Find(host);
    if (!stored) return TKeyCheck::Unknown;
    // Fingerprints are not compared, because a key from Find has none.
    return stored->Type == key.Type && stored->Blob == key.Blob ? TKeyCheck::Confirmed : TKeyCheck::Changed;
}

void TSshHostKeyStorage::Add(const std::string& host, const TSshServerKey& key) {
    if (!ValidHostName(host)) throw Exception(Format("Invalid host name for the key storage: '%s'", {host}));
    if (Find(host)) throw Exception(Format("A server key of %s is stored already", {host}));
    std::string content;
    {
        std::ifstream in(FileName(), std::ios::binary);
        std::stringstream buf;
        buf << in.rdbuf();
        content = buf.str();
    }
    // Without this, a last line lacking its line end would run together with the new entry.
    if (!content.empty() && content.back() != '\n') content.push_back('\n');
    content += text::LowerCase(host) + " " + key.Type + " " + ToBase64(key.Blob) + "\n";

    std::error_code ec;
    fs::create_directories(folder_, ec);
    std::string temp = FileName() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << content;
        // Brings write errors to light while the old file is still in place.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            throw Exception(Format("Could not write the server key file %s", {FileName()}));
        }
    }
    fs::rename(temp, FileName(), ec);
    if (ec) {
        fs::remove(temp, ec);
        throw Exception(Format("Could not write the server key file %s", {FileName()}));
    }
}

}  // namespace kalmor
