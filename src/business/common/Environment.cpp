#include "business/common/Environment.h"

#include <sys/utsname.h>
#include <cstdlib>
#include <map>

#include "base/Text.h"
#include "business/common/glbProjekt.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonUtils.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "platform/SystemInfo.h"

namespace kalmor {

// -------------------------------------------------------------- environment

std::string GetAppDataDir() { return os::AppDataDir(); }

std::string GetCommonAppDataDir() { return os::CommonAppDataDir(); }

namespace {

// The locale of the process: language and territory of LC_ALL, LC_MESSAGES
// or LANG ("de_CH.UTF-8" gives "de" and "CH").
std::pair<std::string, std::string> LocaleParts() {
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(variable); v && *v) {
            name = v;
            break;
        }
    name = name.substr(0, name.find_first_of(".@"));
    const size_t bar = name.find('_');
    return {text::LowerCase(name.substr(0, bar)), bar == std::string::npos ? "" : text::UpperCase(name.substr(bar + 1))};
}

}  // namespace

std::string GetLanguageCode() {
    const std::string configured = ReadIniString("License", "Language", "");
    if (!configured.empty()) return configured;
    const auto [language, territory] = LocaleParts();
    if (language == "fr") return "FR";
    if (language == "en") return "EN";
    if (language == "it") return "IT";
    return language == "de" && territory == "DE" ? "DD" : "DE";
}

std::string GetCountryCode() {
    const std::string territory = LocaleParts().second;
    if (territory == "CH" || territory == "AT" || territory == "DE") return territory;
    if (territory == "GB") return "UK";
    return "AN";
}

int32_t FindParamIndex(const std::string& text) {
    const std::vector<std::string>& args = glbProjekt::CommandLine();
    for (size_t i = 0; i < args.size(); ++i)
        if (text::SameText(args[i], text)) return static_cast<int32_t>(i);
    return -1;
}

std::string GetParam(int32_t index) {
    const std::vector<std::string>& args = glbProjekt::CommandLine();
    return index >= 0 && index < static_cast<int32_t>(args.size()) ? args[static_cast<size_t>(index)] : "";
}

namespace {

// The operating system and its release ("Linux, 6.1.0-13-amd64").
std::string PlatformText() {
    utsname name{};
    if (uname(&name) != 0) return "Linux";
    return std::string(name.sysname) + ", " + name.release;
}

// Keys of a database section that name a login or hold a password: left
// out of the system information.
bool IsLoginOrPasswordKey(const std::string& key) {
    for (const char* secret : {"User Name", "User ID", "Password", "PlainPassword", "PWP"})
        if (text::SameText(text::Trim(key), secret)) return true;
    return false;
}

constexpr const char* kMasked = "*****";

// A key whose name says that its value is a secret.
bool NamesSecret(std::string_view key) {
    const std::string name = text::UpperCase(key);
    for (const char* word : {"PASSWORD", "PASSWORT", "KENNWORT", "PWD", "SECRET", "TOKEN"})
        if (name.find(word) != std::string::npos) return true;
    return false;
}

// The end of a value that starts at `from`: the next ";", except inside a
// value in braces ("}}" stands for "}") or quotes (a doubled quote for the
// quote), which runs to its closing sign (or the end of the text).
size_t ValueEnd(const std::string& text, size_t from) {
    size_t i = from;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && (text[i] == '{' || text[i] == '"' || text[i] == '\'')) {
        const char close = text[i] == '{' ? '}' : text[i];
        for (++i; i < text.size(); ++i) {
            if (text[i] != close) continue;
            if (i + 1 < text.size() && text[i + 1] == close) {
                ++i;
                continue;
            }
            ++i;
            break;
        }
    }
    const size_t end = text.find(';', i);
    return end == std::string::npos ? text.size() : end;
}

// The text with the value of every "key=value" part masked whose key names a
// secret. Parts are separated by ";" (connection strings); a value that is
// not masked is read as parts again, so that a connection string given as
// the value of a key ("ConnectionString=Provider=...;Pwd=...") is masked
// too.
std::string MaskSecretValues(const std::string& text) {
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        const size_t sign = text.find_first_of("=;", i);
        if (sign == std::string::npos) {
            result.append(text, i, std::string::npos);
            break;
        }
        result.append(text, i, sign + 1 - i);
        if (text[sign] == ';' || !NamesSecret(std::string_view(text).substr(i, sign - i))) {
            i = sign + 1;
            continue;
        }
        result += kMasked;
        i = ValueEnd(text, sign + 1);
    }
    return result;
}

// The command line with the arguments of "/setpassword" (login and
// password) and every secret value of an argument masked.
std::string MaskedCommandLine(const std::vector<std::string>& args) {
    std::string line;
    int masked = 0;
    for (const std::string& a : args) {
        if (masked > 0) {
            line += std::string(" ") + kMasked;
            --masked;
            continue;
        }
        line += " " + MaskSecretValues(a);
        if (text::SameText(a, "/setpassword")) masked = 2;
    }
    return line;
}

}  // namespace

std::string MaskSecretText(const std::string& text) {
    std::string result;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        result += MaskSecretValues(text.substr(start, end - start));
        if (end < text.size()) result += '\n';
        start = end + 1;
    }
    return result;
}

namespace {

void GeneralSystemInfo(std::vector<std::string>& lines) {
    lines.push_back("[General]");
    lines.push_back("Program Version=" + GetFileVersionString());
    lines.push_back("System Platform=" + PlatformText());
}

void LoadedObjectsInfo(std::vector<std::string>& lines, std::string& text) {
    lines.push_back("[LoadedObjects]");
    ListLoadedObjects(lines);
    text.clear();
    for (const std::string& line : lines) text += line + "\r\n";
}

// The sections that tell how the program reaches its database, the
// notification relay, the web host and the tunnel.
bool IsConnectionSection(const std::string& section) {
    if (text::SameText(section, glbProjekt::ConfigSection())) return true;
    for (const char* name : {"Notif", "KalmorTunnel", "CloudServer"})
        if (text::SameText(section, name)) return true;
    if (text::UpperCase(section).rfind("WEBSERVER", 0) == 0) return true;
    return !ReadIniString(section, "ServerName", "").empty();
}

}  // namespace

void GetSystemInfoText(const std::string& dbSection, std::string& text) {
    const std::string section = dbSection.empty() ? glbProjekt::ConfigSection() : dbSection;
    std::vector<std::string> lines;
    GeneralSystemInfo(lines);
    lines.push_back("Command Line=" + GetProgramFileName() + MaskedCommandLine(glbProjekt::CommandLine()));
    lines.push_back("");
    lines.push_back("[Database]");
    lines.push_back("DbSection=" + section);
    std::vector<std::string> keys;
    ReadIniSection(section, keys);
    for (const std::string& line : keys)
        if (!IsLoginOrPasswordKey(line.substr(0, line.find('=')))) lines.push_back(MaskSecretValues(line));
    lines.push_back("");
    std::vector<std::string> notif;
    ReadIniSection("Notif", notif);
    if (!notif.empty()) {
        lines.push_back("[Notif]");
        for (const std::string& line : notif) lines.push_back(MaskSecretValues(line));
        lines.push_back("");
    }
    LoadedObjectsInfo(lines, text);
}

void GetScriptSystemInfoText(std::string& text) {
    std::vector<std::string> lines;
    GeneralSystemInfo(lines);
    lines.push_back("");
    LoadedObjectsInfo(lines, text);
}

bool IsScriptReadableIniValue(const std::string& section, const std::string& key) {
    if (IsLoginOrPasswordKey(key) || NamesSecret(key) || IsConnectionSection(section)) return false;
    const std::string line = key + "=" + ReadIniString(section, key, "");
    return MaskSecretValues(line) == line;
}

void ListLoadedObjects(std::vector<std::string>& lines) {
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    if (!system) return;
    std::map<std::string, int32_t, bool (*)(const std::string&, const std::string&)> counts(
        [](const std::string& a, const std::string& b) { return text::CompareText(a, b) < 0; });
    for (TKernObject* o : system->GetLoadedObjects()) ++counts[o->GetKernClassRTInfo()->GetExpressionName()];
    for (const auto& [name, count] : counts) lines.push_back(Format("%4d  %s", {count, name}));
}

void RemoveListKey(std::vector<std::string>& list, const std::string& name) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (text::SameText(it->substr(0, it->find('=')), name)) {
            list.erase(it);
            return;
        }
}

}  // namespace kalmor
