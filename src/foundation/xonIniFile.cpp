/*
 * Reads settings from an ini file and converts setting texts to and from a scrambled printable
 * form. The readers without a file name get it from GetIniFileName and pass it to their
 * counterparts ending in From, which parse the whole file again on each call, so an edited file
 * takes effect at the next read. The override name is shared between threads and guarded by its
 * mutex. The two scrambling functions use no file; they must agree on table, bit order and key.
 */
#include "foundation/xonIniFile.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "platform/SystemInfo.h"

namespace kalmor {

namespace {
namespace fs = std::filesystem;

// The file that SetIniFileName names; read from any thread.
struct IniOverride {
    std::mutex mutex;
    std::string fileName;
};
// The function given here empties the name, which sends GetIniFileName back to its search from the
// program folder.
constinit ProcessValue<IniOverride> iniOverride{"xonIniFile.FileName", [](IniOverride& o) {
    std::lock_guard<std::mutex> lock(o.mutex);
    o.fileName.clear();
}};

struct IniEntry {
    std::string key;
    std::string value;
};
struct IniSection {
    std::string name;
    std::vector<IniEntry> entries;
};

// Latin-1 byte values equal the Unicode code points, so each byte is one character: 0xE4 becomes
// C3 A4. The loop variable has to be unsigned, or bytes from 0x80 up could turn negative.
std::string Latin1ToUtf8(const std::string& s) {
    std::string out;
    for (unsigned char c : s) text::AppendUtf8(out, c);
    return out;
}

std::string Unquote(std::string v) {
    // The size test keeps a lone quote character from counting as both ends of a pair. Unequal
    // quotes stay in the value.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Reads the whole file; false when it does not exist or cannot be opened.
bool LoadIni(const std::string& fileName, std::vector<IniSection>& sections) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    std::stringstream buf;
    buf << in.rdbuf();
    std::string content = buf.str();
    // The byte order mark has to go first, or the first line would not begin with '[' and its
    // section would be missed.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);
    if (!text::IsValidUtf8(content)) content = Latin1ToUtf8(content);

    IniSection* current = nullptr;
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
        std::string t = text::Trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            size_t close = t.find(']');
            // The name starts at index 1, so its length is close - 1: "[Log]" has close = 4 and
            // gives 3 characters. Without a ']' the rest of the line is the name.
            std::string name = text::Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            // A repeated header continues the section that is already there, so FindSection never
            // has to look at two of the same name.
            current = nullptr;
            for (IniSection& s : sections)
                if (text::SameText(s.name, name)) current = &s;
            if (!current) {
                sections.push_back(IniSection{name, {}});
                // The push_back may move the sections, but current is set anew right after it, so
                // it does not dangle.
                current = &sections.back();
            }
            continue;
        }
        // The first '=' divides the line, so "a=b=c" gives key "a" and value "b=c". Entries before
        // the first header are dropped.
        size_t eq = t.find('=');
        if (!current || eq == std::string::npos) continue;
        std::string key = text::Trim(t.substr(0, eq));
        if (key.empty()) continue;
        bool known = false;
        for (const IniEntry& e : current->entries)
            if (text::SameText(e.key, key)) known = true;
        if (!known) current->entries.push_back(IniEntry{key, Unquote(text::Trim(t.substr(eq + 1)))});
    }
    return true;
}

const IniSection* FindSection(const std::vector<IniSection>& sections, const std::string& name) {
    for (const IniSection& s : sections)
        if (text::SameText(s.name, name)) return &s;
    return nullptr;
}

// 64 printable characters of the stored-setting form; must never change.
const char kTable[] = "Qw3Er5Ty7Ui9Op0As2Df4Gh6Jk8LzXcVbNmqW1eR_tYuIoPaSdFgHjKlZxCvBnM-";
// 64 characters plus the terminating null; six bits can then index each character.
static_assert(sizeof kTable == 65);

int TableValue(char c) {
    for (int i = 0; i < 64; ++i)
        if (kTable[i] == c) return i;
    // A character outside the table counts as 0, so a malformed text still decodes to something
    // instead of raising.
    return 0;
}
}  // namespace

const std::string& ProductName() {
    static const std::string name = "Kalmor";
    return name;
}

std::string IniFileNameIn(const std::string& programDir) {
    fs::path dir(programDir);
    fs::path beside = dir / (ProductName() + ".ini");
    std::error_code ec;
    if (fs::exists(beside, ec)) return beside.string();
    // The path is normalized as text: program folder /opt/app gives /opt/Kalmor.ini.
    fs::path up = fs::absolute(dir / ".." / (ProductName() + ".ini"), ec).lexically_normal();
    return up.string();
}

std::string GetIniFileName() {
    {
        // The name is copied while the lock is held, and the block ends the lock before the file
        // system is searched.
        std::lock_guard<std::mutex> lock(iniOverride->mutex);
        if (!iniOverride->fileName.empty()) return iniOverride->fileName;
    }
    return IniFileNameIn(os::ProgramDir());
}

void SetIniFileName(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(iniOverride->mutex);
    iniOverride->fileName = fileName;
}

std::string ReadIniStringFrom(const std::string& fileName, const std::string& section, const std::string& key,
                              const std::string& def) {
    std::vector<IniSection> sections;
    if (!LoadIni(fileName, sections)) return {};
    // A key that is present with an empty value returns the empty text, not the default.
    if (const IniSection* s = FindSection(sections, section))
        for (const IniEntry& e : s->entries)
            if (text::SameText(e.key, key)) return e.value;
    return def;
}

void ReadIniSectionFrom(const std::string& fileName, const std::string& section, std::vector<std::string>& lines) {
    lines.clear();
    std::vector<IniSection> sections;
    if (!LoadIni(fileName, sections)) return;
    if (const IniSection* s = FindSection(sections, section))
        for (const IniEntry& e : s->entries) lines.push_back(e.key + "=" + e.value);
}

void ReadIniSectionNamesFrom(const std::string& fileName, std::vector<std::string>& names) {
    names.clear();
    std::vector<IniSection> sections;
    if (!LoadIni(fileName, sections)) return;
    for (const IniSection& s : sections) names.push_back(s.name);
}

std::string ReadIniString(const std::string& section, const std::string& key, const std::string& def) {
    return ReadIniStringFrom(GetIniFileName(), section, key, def);
}

void ReadIniSection(const std::string& section, std::vector<std::string>& lines) {
    ReadIniSectionFrom(GetIniFileName(), section, lines);
}

void ReadIniSectionNames(std::vector<std::string>& names) { ReadIniSectionNamesFrom(GetIniFileName(), names); }

std::string DescrambleSetting(const std::string& stored, char key) {
    std::string result;
    size_t length = 0;
    for (size_t start = 0; start < stored.size(); start += 8) {
        // Zeroed for each group, because bits are only ever set below and a short last group
        // leaves some untouched.
        unsigned char bytes[6] = {};
        int bit = 0;
        for (size_t i = start; i < stored.size() && i < start + 8; ++i, bit += 6) {
            int v = TableValue(stored[i]);
            for (int b = 5; b >= 0; --b) {
                int pos = bit + (5 - b);
                // The highest bit of a character comes first. For the second character's top bit,
                // pos is 6, which is mask 0x02 in byte 0.
                if (v & (1 << b)) bytes[pos / 8] |= static_cast<unsigned char>(0x80 >> (pos % 8));
            }
        }
        // XOR undoes itself with the same key. It has to run before the length is read, since the
        // length byte is combined with the key too.
        for (unsigned char& b : bytes) b ^= static_cast<unsigned char>(key);
        if (start == 0) {
            length = bytes[0];
            result.append(reinterpret_cast<char*>(bytes) + 1, 5);
        } else {
            result.append(reinterpret_cast<char*>(bytes), 6);
        }
    }
    // Cuts off the padding: a 6-byte text yields 5 + 6 = 11 bytes and is cut to 6. A length beyond
    // the decoded bytes changes nothing.
    if (result.size() > length) result.resize(length);
    return result;
}

std::string ScrambleSetting(const std::string& plain, char key) {
    // The length has to fit into the single leading byte.
    if (plain.size() > 255) throw Exception("ScrambleSetting: text longer than 255 bytes");
    std::string bytes(1, static_cast<char>(plain.size()));
    // Length and text are padded to whole groups of 6: 5 bytes of text fill one group (8
    // characters), 6 bytes need two (16 characters).
    bytes += plain;
    while (bytes.size() % 6) bytes.push_back('\0');
    std::string out;
    for (size_t g = 0; g < bytes.size(); g += 6) {
        unsigned char group[6];
        for (int i = 0; i < 6; ++i) group[i] = static_cast<unsigned char>(bytes[g + i]) ^ static_cast<unsigned char>(key);
        for (int c = 0; c < 8; ++c) {
            int v = 0;
            for (int b = 0; b < 6; ++b) {
                int pos = c * 6 + b;
                // Collects six bits, highest first, mirroring DescrambleSetting. The result lies
                // in 0 to 63 and so always hits the table.
                v = (v << 1) | ((group[pos / 8] >> (7 - pos % 8)) & 1);
            }
            out.push_back(kTable[v]);
        }
    }
    return out;
}

}  // namespace kalmor
