#pragma once
// The program's environment: XDG data folders of platform/SystemInfo.h,
// language and country from the locale of LC_ALL/LC_MESSAGES/LANG, the
// command line, and the system-information text ("System Platform" from
// uname), which never carries "User Name", "User ID", "Password",
// "PlainPassword" or "PWP" of the database section.
#include <cstdint>
#include <string>
#include <vector>

namespace kalmor {

// --- Environment ---------------------------------------------------------
std::string GetAppDataDir();
std::string GetCommonAppDataDir();
// "License"/"Language" of the ini file, else by the locale (LANG): "FR",
// "EN", "IT", "DD" for German of Germany, else "DE".
std::string GetLanguageCode();
// By the territory of the locale: "CH", "AT", "UK", "DE", else "AN".
std::string GetCountryCode();
int32_t FindParamIndex(const std::string& text);
std::string GetParam(int32_t index);
// The ini-style text of the program, the database section (never its user
// name, user id or password) and the loaded objects. dbSection empty: the
// current section. Secrets are masked: the arguments of "/setpassword" and
// the value of every key whose name says password, pwd, secret or token, in
// the sections and the command line, inside connection strings too.
void GetSystemInfoText(const std::string& dbSection, std::string& text);
// The system information as restricted scripts read it: the program's
// version and platform and the loaded objects, without the command line and
// the sections that tell where the database and the servers are.
void GetScriptSystemInfoText(std::string& text);
// Whether a restricted script may read the ini value: no secret (by its key,
// or inside its value), no login name, and nothing of a section that tells
// how to reach a database, a server or a tunnel.
bool IsScriptReadableIniValue(const std::string& section, const std::string& key);
// The text with the same secrets masked as in the system information, line
// by line: for logs and reports of errors whose text may carry one.
std::string MaskSecretText(const std::string& text);
void ListLoadedObjects(std::vector<std::string>& lines);
void RemoveListKey(std::vector<std::string>& list, const std::string& name);

}  // namespace kalmor
