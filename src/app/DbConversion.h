#pragma once
// What the conversion dialog (gui/shell/DBConvertDialog.h) decides before it
// hands a conversion to the database converter, and the seam through which
// it reaches the converter: the program fills TDbConversionService with the
// converter of src/dbsetup (programs/start); without it Start raises
// EGuiError "Der Datenbank Converter ist in diesem Programm nicht
// enthalten.".
//
// Parameters are lists of name=value lines (names compared without regard
// to case, values trimmed).
#include <functional>
#include <string>
#include <vector>

namespace kalmor {

struct TDbConvertOptions {
    bool InPlace = false;
    bool CreateTables = false;
    bool CopyData = true;
    bool UseSQL = false;
    bool UseIBO = true;  // else DTS
};

// The options for a target: a Firebird target (Driver INTRBASE, or none of
// Driver, Alias and Provider) in place, create tables, copy data, SQL, IBO;
// an SQL Server target (Driver MSSQL, or a Provider beginning with
// SQLOLEDB) not in place, create tables, copy data, SQL, DTS; any other
// target leaves the options as they are.
TDbConvertOptions PresetForTarget(const std::vector<std::string>& targetLines, TDbConvertOptions options);

// The value of the name, empty when there is none.
std::string ParamValue(const std::vector<std::string>& params, const std::string& name);
// Sets the value (replacing the name's line); an empty value removes it.
void SetParamValue(std::vector<std::string>& params, const std::string& name, const std::string& value);

struct TDbConvertRequest {
    std::vector<std::string> SourceParams, TargetParams;
    TDbConvertOptions Options;
    bool UseDTS() const { return !Options.UseIBO; }
    // The version written into the target's DBVERSION at the end.
    std::string NewVersion;
    // Whether the dialog was given the business model (the tables are
    // created from it).
    bool WithModel = false;
    std::function<void(const std::string&)> OnLog;
};

struct TDbConversionService {
    // Whether the parameters' stored "Password" unscrambles to their
    // "PlainPassword" (an absent one to the empty text).
    std::function<bool(const std::vector<std::string>& params)> PasswordMatches;
    // Runs the converter; its errors are raised.
    std::function<void(const TDbConvertRequest& request)> Run;
};
void SetDbConversionService(TDbConversionService service);
const TDbConversionService& DbConversionService();

// Puts the typed passwords into the request as "PlainPassword" (the
// source's, else the target's for the source; the target's, else the
// source's for the target; both trimmed) and compares them with the stored
// ones: a parameter list that is not empty is checked, also one of a single
// line. Answers the message of the first mismatch ("Falsches Passwort für
// die Quelldatenbank", "Falsches Passwort für die Zieldatenbank"), empty
// when both match; then removes the stored "Password" lines.
std::string PreparePasswords(TDbConvertRequest& request, const std::string& sourcePassword,
                             const std::string& targetPassword);

}  // namespace kalmor
