/*
 * Edits lists of name=value lines for a database conversion, chooses the preset options for a
 * target and holds the converter that the program registers. PreparePasswords ties these together:
 * it writes the typed passwords into both lists, lets the registered converter compare them with
 * the stored ones, and strips the stored ones. SetDbConversionService must have run before that,
 * otherwise fetching the service raises an error.
 */
#include "app/DbConversion.h"

#include <utility>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"

namespace kalmor {

namespace {

constinit ProcessValue<TDbConversionService> service{"app.DbConversionService"};

// The line's name when it is a name=value line.
bool NameIs(const std::string& line, const std::string& name) {
    const std::string::size_type equals = line.find('=');
    // A line without an equals sign has no name and matches nothing, so SetParamValue carries it
    // over unchanged.
    return equals != std::string::npos && text::SameText(text::Trim(line.substr(0, equals)), name);
}

// A line such as "Driver=" counts as present here, although ParamValue gives an empty text for it
// just as for a missing line.
bool HasParam(const std::vector<std::string>& params, const std::string& name) {
    for (const std::string& line : params)
        if (NameIs(line, name)) return true;
    return false;
}

bool HasLines(const std::vector<std::string>& params) {
    for (const std::string& line : params)
        if (!text::Trim(line).empty()) return true;
    return false;
}

}  // namespace

std::string ParamValue(const std::vector<std::string>& params, const std::string& name) {
    for (const std::string& line : params)
        if (NameIs(line, name)) return text::Trim(line.substr(line.find('=') + 1));
    return std::string();
}

// The first matching line is replaced where it stands and later duplicates are dropped: setting A
// to 9 in A=1, B=2, a=3 leaves A=9, B=2.
void SetParamValue(std::vector<std::string>& params, const std::string& name, const std::string& value) {
    std::vector<std::string> kept;
    bool placed = false;
    for (std::string& line : params) {
        if (!NameIs(line, name)) {
            kept.push_back(std::move(line));
        } else if (!placed && !value.empty()) {
            kept.push_back(name + "=" + value);
            placed = true;
        }
    }
    if (!placed && !value.empty()) kept.push_back(name + "=" + value);
    params = std::move(kept);
}

TDbConvertOptions PresetForTarget(const std::vector<std::string>& targetLines, TDbConvertOptions options) {
    const std::string driver = ParamValue(targetLines, "Driver");
    // An empty list has none of the three names and therefore counts as Firebird.
    const bool firebird = text::SameText(driver, "INTRBASE") ||
                          (!HasParam(targetLines, "Driver") && !HasParam(targetLines, "Alias") &&
                           !HasParam(targetLines, "Provider"));
    const bool sqlServer = text::SameText(driver, "MSSQL") ||
                           text::UpperCase(ParamValue(targetLines, "Provider")).rfind("SQLOLEDB", 0) == 0;
    // The values follow the field order of TDbConvertOptions: InPlace, CreateTables, CopyData,
    // UseSQL, UseIBO. Reordering the struct would silently change both presets.
    if (firebird) return {true, true, true, true, true};
    if (sqlServer) return {false, true, true, true, false};
    return options;
}

void SetDbConversionService(TDbConversionService value) { *service = std::move(value); }

const TDbConversionService& DbConversionService() {
    if (!service->Run || !service->PasswordMatches) throw EGuiError(Translate("Der Datenbank Converter ist in diesem Programm nicht enthalten."));
    return *service;
}

std::string PreparePasswords(TDbConvertRequest& request, const std::string& sourcePassword,
                             const std::string& targetPassword) {
    // Fetched first, so that an absent converter raises before the request is changed.
    const TDbConversionService& converter = DbConversionService();
    // Every box that holds parameters is checked, one line as well as many:
    // a single line names a database as fully as several. An empty box is
    // not (its only line is the password put in below).
    const bool checkSource = HasLines(request.SourceParams);
    const bool checkTarget = HasLines(request.TargetParams);
    const std::string source = text::Trim(sourcePassword);
    const std::string target = text::Trim(targetPassword);
    // With only one password typed, both sides get it; with none typed, any PlainPassword line is
    // removed.
    SetParamValue(request.SourceParams, "PlainPassword", source.empty() ? target : source);
    SetParamValue(request.TargetParams, "PlainPassword", target.empty() ? source : target);
    std::string message;
    if (checkSource && !converter.PasswordMatches(request.SourceParams))
        message = Translate("Falsches Passwort für die Quelldatenbank");
    else if (checkTarget && !converter.PasswordMatches(request.TargetParams))
        message = Translate("Falsches Passwort für die Zieldatenbank");
    // Must follow the comparison, which needs the stored values. The lines go on a mismatch too.
    SetParamValue(request.SourceParams, "Password", "");
    SetParamValue(request.TargetParams, "Password", "");
    return message;
}

}  // namespace kalmor
