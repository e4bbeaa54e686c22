#pragma once
// The postal codes of a country, imported in bulk from a file into the
// object space's database, past the object space: each entry a row of
// businessclassesroot and one of plzeintrag, with ids taken in one block
// from the id counter of the object mapping.
//
// The file: Windows-1252 text, or UTF-8 when it begins with the byte order
// mark; line 1 the header (names separated by ";" or ",", any case; "ZIP",
// "CITY" and "ISO2" required), every further line one entry with fields
// separated by ";" (a field in double quotes loses them; "DE-BY" in the ISO2
// column is stored as "BY"). Entries whose postal code, canton and place are
// stored already are left out.
//
// The import is one transaction: a row that cannot be stored stops it with
// the row's line number and the error, and nothing of it stays stored (the
// ids reserved for it stay unused). Main thread only, on the object space's
// connection, outside a transaction of its own.
#include <cstddef>
#include <string>
#include <vector>

namespace kalmor {

// One entry of a postal-code file.
struct TPlzFileEntry {
    std::string Plz, Kanton, Ort;
    size_t Line = 0;  // in the file, the header being line 1
};

// The entries of a file's contents (the text part of the import, without the
// database): false when the contents are of no usable format (no valid UTF-8
// after the byte order mark, a header without "ZIP", "CITY" or "ISO2");
// raises "Postleitzahlen: Zeile %d: %s" for a row with too few fields.
bool ReadPlzEntries(const std::string& raw, std::vector<TPlzFileEntry>& entries);

class TPlzImporter {
public:
    void SetFileName(const std::string& fileName) { fileName_ = fileName; }
    // A missing or unusable file then does nothing instead of raising.
    void SetSilent(bool silent) { silent_ = silent; }
    // Raises ExonBusinessRuleError "Datei '%s' existiert nicht oder hat ein
    // falsches Format." or "Datei '%s' hat ein falsches Format." (unless
    // silent), and "Postleitzahlen: Zeile %d: %s" for a row that cannot be
    // read or stored.
    void Import();
    // The entries the last import stored.
    size_t GetImportedRows() const { return imported_; }

private:
    std::string fileName_;
    bool silent_ = false;
    size_t imported_ = 0;
};

// The largest file the importer reads.
inline constexpr size_t kMaxPlzFileBytes = 64u << 20;

// Imports the postal codes of a new database's country ("CH", "DE", "AT")
// from "plzimport_<country>.csv" in the folder, silently; other countries
// get none. A file that cannot be imported is logged and leaves the database
// without postal codes.
void ImportDefaultPostalCodes(const std::string& country, const std::string& folder);

}  // namespace kalmor
