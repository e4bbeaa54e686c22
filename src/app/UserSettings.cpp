/*
 * Keeps one user's settings in an ini file, with the remembered login password in it as encrypted
 * text. Reads go through the shared ini reader, while a write loads the whole file, changes or
 * adds one entry in memory and replaces the file by a rename. The password takes the same Read and
 * Write path, sealed under a key from a separate file that is made when a password is first
 * stored. The settings object itself holds nothing but the folder name.
 */
#include "app/UserSettings.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "app/UserFolders.h"
#include "base/Text.h"
#include "foundation/SecretBox.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonLoggerU.h"

namespace kalmor {

namespace fs = std::filesystem;

namespace {

const char kLoginSection[] = "Kalmor";
// Names the form of a stored password; LoginPassword refuses a value that does not begin with it.
// As an array its sizeof counts the terminating zero, hence the "- 1" where it is compared and cut
// off.
const char kStoredPrefix[] = "sb1:";
constexpr size_t kKeySize = kSecretKeySize;

std::string ErrnoText() { return std::strerror(errno); }

void InitSodium() {
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure and the call may be repeated before each use.
    if (sodium_init() < 0) throw EUserSettings("Die Verschlüsselungsbibliothek kann nicht gestartet werden.");
}

std::string ReadWhole(const std::string& fileName, bool& exists) {
    std::ifstream in(fileName, std::ios::binary);
    exists = static_cast<bool>(in);
    if (!exists) return {};
    std::stringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

// Writes the file whole for the user only: a temporary file beside it,
// renamed over it.
void WriteWhole(const std::string& fileName, const std::string& content) {
    // The temporary file has to be in the target's folder because rename cannot cross file
    // systems. mkstemp replaces the six X in place, so pattern holds the real name afterwards.
    std::string pattern = fileName + ".XXXXXX";
    int fd = mkstemp(pattern.data());
    // Returns the exception instead of throwing it, so the call sites show the throw. The reason
    // is built before the call, since close and unlink in here may change errno.
    auto fail = [&](const std::string& reason) {
        if (fd >= 0) close(fd);
        unlink(pattern.c_str());
        return EUserSettings(Format("Die Datei \"%s\" kann nicht geschrieben werden: %s", {fileName, reason}));
    };
    if (fd < 0) {
        std::string reason = ErrnoText();
        throw EUserSettings(Format("Die Datei \"%s\" kann nicht geschrieben werden: %s", {fileName, reason}));
    }
    size_t done = 0;
    while (done < content.size()) {
        // A write may take less than it was given: of 5000 bytes it may accept 4096, then done is
        // 4096 and the next round offers the remaining 904. An interrupted call is simply
        // repeated.
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw fail(ErrnoText());
        done += static_cast<size_t>(n);
    }
    // The content is forced to disk before the rename, so that after a crash the name does not
    // lead to a file whose data was never written.
    if (fchmod(fd, 0600) != 0 || fsync(fd) != 0) throw fail(ErrnoText());
    if (close(fd) != 0) {
        // A descriptor must not be closed a second time even if close reported an error; -1 makes
        // fail skip the close and only remove the temporary file.
        fd = -1;
        throw fail(ErrnoText());
    }
    fd = -1;
    if (rename(pattern.c_str(), fileName.c_str()) != 0) throw fail(ErrnoText());
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Refuses names that would read back differently. Comparing with the trimmed form rejects " Key",
// which the file would give back as "Key". The value is checked for line breaks only, because
// StoredValue takes care of outer blanks and quotes.
void CheckNames(const std::string& section, const std::string& key, const std::string& value) {
    const std::string s = text::Trim(section);
    const std::string k = text::Trim(key);
    if (s.empty() || s != section || HasLineBreak(section) || section.find(']') != std::string::npos)
        throw EUserSettings(Format("Der Abschnittsname \"%s\" kann nicht gespeichert werden.", {section}));
    if (k.empty() || k != key || HasLineBreak(key) || key.find('=') != std::string::npos || key[0] == '[' ||
        key[0] == ';')
        throw EUserSettings(Format("Der Schlüssel \"%s\" kann nicht gespeichert werden.", {key}));
    if (HasLineBreak(value))
        throw EUserSettings(Format("Der Wert von \"%s\" enthält einen Zeilenumbruch.", {key}));
}

// The value as the reader gives it back: trimmed, one pair of enclosing
// quotes removed. A value the reader would change is written in quotes.
std::string StoredValue(const std::string& value) {
    // A value already in quotes gets a second pair: "abc" is stored as ""abc"", and the reader
    // strips one pair again. A lone quote character has size 1 and is no pair, so it is stored as
    // it is.
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    if (text::Trim(value) != value || quoted) return "\"" + value + "\"";
    return value;
}

// At most one of section and key is set. Comments, blank lines and lines without "=" have neither,
// so Write carries them along by their text and never matches them.
struct Line {
    std::string text;                    // without its line end
    std::optional<std::string> section;  // the name, for a section header
    std::optional<std::string> key;      // the key, for a "key=value" line
};

std::vector<Line> ParseLines(const std::string& content) {
    std::vector<Line> lines;
    std::istringstream in(content);
    std::string raw;
    while (std::getline(in, raw)) {
        // getline splits at the line feed only, so a file with CRLF line ends leaves a carriage
        // return here.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        Line line{raw, std::nullopt, std::nullopt};
        const std::string t = text::Trim(raw);
        if (!t.empty() && t[0] == '[') {
            size_t close = t.find(']');
            // For "[Kalmor]" the bracket closes at position 7, so 6 characters are taken from
            // position 1. Without a closing bracket the rest of the line is the name.
            line.section = text::Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        } else if (!t.empty() && t[0] != ';') {
            size_t eq = t.find('=');
            if (eq != std::string::npos && !text::Trim(t.substr(0, eq)).empty()) line.key = text::Trim(t.substr(0, eq));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string ToUtf8(const std::string& content) {
    // Content that is not valid UTF-8 is taken as Latin-1, where a byte's value is its code point:
    // byte 0xFC becomes "ü".
    if (text::IsValidUtf8(content)) return content;
    std::string out;
    for (unsigned char c : content) text::AppendUtf8(out, c);
    return out;
}

// The user's key from the key file; nothing when there is none or it may
// not be used (the reason in unusable).
std::optional<std::array<unsigned char, kKeySize>> LoadKey(const std::string& keyFile, std::string& unusable) {
    // O_NOFOLLOW refuses a symbolic link in place of the key file. The tests below use the open
    // descriptor, so they apply to the very file that is read, even if the name is given to
    // another one meanwhile.
    int fd = open(keyFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        unusable = errno == ENOENT ? "keine Schlüsseldatei" : ErrnoText();
        return std::nullopt;
    }
    std::array<unsigned char, kKeySize> key{};
    struct stat st {};
    // The first test that fails gives the reason. The mask 077 covers every right of group and
    // others: mode 0600 passes, 0640 does not. The size must match exactly before the key is read.
    bool ok = fstat(fd, &st) == 0;
    if (!ok) unusable = ErrnoText();
    else if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        unusable = "die Schlüsseldatei gehört nicht allein dem Benutzer", ok = false;
    else if (st.st_size != static_cast<off_t>(kKeySize) || read(fd, key.data(), kKeySize) != static_cast<ssize_t>(kKeySize))
        unusable = "die Schlüsseldatei ist beschädigt", ok = false;
    close(fd);
    if (!ok) {
        sodium_memzero(key.data(), key.size());
        return std::nullopt;
    }
    return key;
}

// Makes the key file: written whole under a temporary name and then linked
// to its name, so that a second process never reads a half-written key and
// the first key made wins.
void MakeKey(const std::string& keyFile) {
    std::array<unsigned char, kKeySize> key{};
    randombytes_buf(key.data(), key.size());
    std::string pattern = keyFile + ".XXXXXX";
    int fd = mkstemp(pattern.data());  // mode 0600
    bool ok = fd >= 0 && write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(fd) == 0;
    // Saved at once, because close and unlink below may overwrite errno before the message is
    // built.
    int error = errno;
    sodium_memzero(key.data(), key.size());
    if (fd >= 0) close(fd);
    // Unlike rename, link never replaces an existing file; replacing a key would make passwords
    // sealed under it unreadable. EEXIST means another process was first and counts as success.
    if (ok && link(pattern.c_str(), keyFile.c_str()) != 0 && errno != EEXIST) ok = false, error = errno;
    // Removes only the temporary name; after a successful link the data lives on under the key
    // file's name.
    if (fd >= 0) unlink(pattern.c_str());
    if (!ok)
        throw EUserSettings(
            Format("Die Schlüsseldatei \"%s\" kann nicht angelegt werden: %s", {keyFile, std::strerror(error)}));
}

}  // namespace

TUserSettings::TUserSettings() : folder_(UserConfigFolder()) {}
TUserSettings::TUserSettings(std::string folder) : folder_(std::move(folder)) {}

std::string TUserSettings::FileName() const { return (fs::path(folder_) / "User.ini").string(); }
std::string TUserSettings::KeyFileName() const { return (fs::path(folder_) / "login.key").string(); }

std::string TUserSettings::Read(const std::string& section, const std::string& key, const std::string& def) const {
    // With the error code, exists reports a failed lookup as false instead of throwing, so the
    // default is returned then too.
    std::error_code ec;
    if (!fs::exists(FileName(), ec)) return def;
    return ReadIniStringFrom(FileName(), section, key, def);
}

void TUserSettings::Write(const std::string& section, const std::string& key, const std::string& value) {
    CheckNames(section, key, value);
    bool exists = false;
    std::string content = ReadWhole(FileName(), exists);
    std::string bom;
    // A byte order mark would hide the "[" of a header on the first line from ParseLines, so it is
    // set aside and put back in front of the output.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bom = content.substr(0, 3);
        content.erase(0, 3);
    }
    std::vector<Line> lines = ParseLines(ToUtf8(content));
    const std::string newLine = key + "=" + StoredValue(value);

    // The reader joins the sections of one name and takes the first
    // occurrence of a key: replace that one, else add the key after the last
    // entry of the first section of that name.
    std::optional<size_t> found, insertAfter;
    bool inSection = false, inFirst = false;
    int seen = 0;
    // With [A] x=1, [B], [A] y=2, writing y to A replaces the line in the second [A], while a new
    // key z goes after x=1 in the first.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].section) {
            inSection = text::SameText(*lines[i].section, section);
            inFirst = inSection && seen == 0;
            if (inSection) ++seen;
            // The header is the first insertion point, so a section without entries gets the key
            // directly below it.
            if (inFirst) insertAfter = i;
        } else if (inSection && lines[i].key) {
            if (!found && text::SameText(*lines[i].key, key)) found = i;
            if (inFirst) insertAfter = i;
        }
    }
    if (found) {
        lines[*found].text = newLine;
    } else if (insertAfter) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*insertAfter) + 1, Line{newLine, {}, key});
    } else {
        if (!lines.empty() && !text::Trim(lines.back().text).empty()) lines.push_back(Line{"", {}, {}});
        lines.push_back(Line{"[" + section + "]", section, {}});
        lines.push_back(Line{newLine, {}, key});
    }
    std::string out = bom;
    for (const Line& line : lines) out += line.text + "\n";
    WriteWhole(FileName(), out);
}

std::string TUserSettings::LoginName() const { return Read(kLoginSection, "LoginName"); }
void TUserSettings::SetLoginName(const std::string& name) { Write(kLoginSection, "LoginName", name); }

std::string TUserSettings::LoginPassword() const {
    const std::string stored = Read(kLoginSection, "LoginPassword");
    // SetLoginPassword clears the password by writing an empty value, so this is the normal "none
    // remembered" case and logs no warning.
    if (stored.empty()) return {};
    InitSodium();
    auto unreadable = [](const std::string& reason) {
        LogWarn("login", "The remembered login password cannot be read (" + reason + "); it is not used.");
        return std::string();
    };
    if (stored.compare(0, sizeof kStoredPrefix - 1, kStoredPrefix) != 0) return unreadable("unknown form");
    const std::string encoded = stored.substr(sizeof kStoredPrefix - 1);
    std::string reason;
    auto key = LoadKey(KeyFileName(), reason);
    if (!key) return unreadable("key file: " + reason);
    std::optional<std::string> password = OpenSecret(encoded, *key);
    sodium_memzero(key->data(), key->size());
    if (!password) return unreadable("another key or a changed value");
    return *password;
}

void TUserSettings::SetLoginPassword(const std::string& password) {
    if (password.empty()) {
        Write(kLoginSection, "LoginPassword", "");
        return;
    }
    InitSodium();
    std::string reason;
    auto key = LoadKey(KeyFileName(), reason);
    if (!key) {
        std::error_code ec;
        // A new key is made only when nothing stands under the name. symlink_status also sees a
        // link whose target is missing. A file that LoadKey refused is reported and left alone.
        if (fs::exists(fs::symlink_status(KeyFileName(), ec)))
            throw EUserSettings(
                Format("Die Schlüsseldatei \"%s\" kann nicht verwendet werden: %s", {KeyFileName(), reason}));
        MakeKey(KeyFileName());
        // The key is read back from the file because another process may have won in MakeKey; the
        // password must be sealed under the key that stays on disk.
        key = LoadKey(KeyFileName(), reason);
        if (!key)
            throw EUserSettings(
                Format("Die Schlüsseldatei \"%s\" kann nicht verwendet werden: %s", {KeyFileName(), reason}));
    }
    const std::string encoded = SealSecret(password, *key);
    // Wiped before Write, which may throw and would then skip the wiping.
    sodium_memzero(key->data(), key->size());
    Write(kLoginSection, "LoginPassword", kStoredPrefix + encoded);
}

}  // namespace kalmor
