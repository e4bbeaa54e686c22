/*
 * Reads a postal-code file into entries, drops those the database has, and inserts the rest with
 * prepared statements. Import checks the file and its size, has ReadPlzEntries decode and split
 * the contents, compares the result with the stored keys, reserves a block of ids and then writes
 * two rows per entry. The ids are committed before the inserts begin, in a separate transaction,
 * so the connection must not be in one on entry. Problems with the file as a whole can be
 * silenced, while row errors are raised in either mode.
 */
#include "dbsetup/PlzImporter.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "base/Variant.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/db/KernDataFields.h"
#include "persistence/sysdb/qorSystemDb.h"

namespace kalmor {

namespace {

// The class number and table under which the object mapping stores
// PlzEintrag.
constexpr int32_t kPlzClass = 55;

// The characters of Windows-1252 at 0x80..0x9F (0: unassigned, read as the
// C1 control of the same number); 0xA0..0xFF are those of Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Turns each byte into one character, so no input is refused. Byte 0x41 is copied, 0x80 becomes
// U+20AC through the table, and 0xE4 becomes U+00E4 by its own number.
std::string FromCp1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else if (b < 0xA0 && kCp1252High[b - 0x80]) {
            text::AppendUtf8(out, kCp1252High[b - 0x80]);
        } else {
            text::AppendUtf8(out, b);
        }
    }
    return out;
}

// Gives one field more than there are separators: "a;;b" yields "a", "" and "b", and an empty line
// yields one empty field. The fields are views, so the text behind the line must outlive them.
std::vector<std::string_view> Split(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t at = line.find(separator, start);
        fields.push_back(line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return fields;
        start = at + 1;
    }
}

std::string Unquoted(std::string_view field) {
    // The length check keeps a lone quote from being taken as both the opening and the closing
    // one.
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
    return std::string(field);
}

// "DE-BY" is stored as "BY".
std::string Region(std::string value) {
    // Other prefixes stay: "CH-ZH" comes back unchanged.
    if (value.find("DE-") != std::string::npos) value.erase(0, value.find('-') + 1);
    return value;
}

[[noreturn]] void RowError(size_t line, const std::string& error) {
    throw ExonBusinessRuleError(nullptr, "Import", nullptr,
                                Format(Translate("Postleitzahlen: Zeile %d: %s"), {static_cast<int64_t>(line), error}));
}

// The key of an entry for the comparison with the stored ones; a stored
// null never matches a text.
std::string Key(const std::string& plz, const std::string& kanton, const std::string& ort) {
    // The control character between the parts keeps "12" + "3" apart from "1" + "23", which would
    // otherwise give the same key.
    return plz + '\x1f' + kanton + '\x1f' + ort;
}

// A query of the connection, given back to its pool when the holder goes.
class OwnQuery {
public:
    explicit OwnQuery(IKernDataBase* db) : query_(db->CreateQuery()) {}
    // Runs during unwinding too, so a statement that raises does not keep its query from the pool.
    ~OwnQuery() { query_->ReturnToPool(); }
    OwnQuery(const OwnQuery&) = delete;
    OwnQuery& operator=(const OwnQuery&) = delete;
    IKernQuery* operator->() const { return query_; }

private:
    IKernQuery* query_;
};

// The entries already stored.
std::unordered_set<std::string> StoredKeys(IKernDataBase* db) {
    std::unordered_set<std::string> keys;
    OwnQuery query(db);
    query->GetSQL() = {"SELECT plz, kanton, ort FROM plzeintrag"};
    query->Open();
    for (; !query->Eof(); query->Next()) {
        TKernFields& f = query->GetFields();
        if (f.Fields(0).IsNull() || f.Fields(1).IsNull() || f.Fields(2).IsNull()) continue;
        keys.insert(Key(text::TrimRight(f.Fields(0).AsString()), text::TrimRight(f.Fields(1).AsString()),
                        text::TrimRight(f.Fields(2).AsString())));
    }
    query->Close();
    return keys;
}

// Takes count ids in one block from the counter of the object mapping, in a
// short transaction of its own, as the mapping does: the counter is raised
// first, so that a client taking ids at the same time gets another block.
int32_t ReserveIds(IKernDataBase* db, size_t count) {
    OwnQuery query(db);
    db->StartTransaction();
    try {
        query->GetSQL() = {Format("UPDATE kern_id SET kern_id = kern_id + %d", {static_cast<int64_t>(count)})};
        // A retry repeats just this statement, inside the transaction opened above.
        RetryOnLockConflict(10, std::chrono::milliseconds(100), [&] { query->ExecSQL(); });
        query->GetSQL() = {"SELECT kern_id FROM kern_id"};
        query->Open();
        const int32_t next = query->GetFields().Fields(0).AsInteger();
        query->Close();
        db->Commit();
        // With the counter at 1000 and 3 entries it is raised to 1003; the result is 1000 and the
        // block is 1000 to 1002.
        return next - static_cast<int32_t>(count);
    } catch (...) {
        if (db->GetInTransaction()) db->Rollback();
        throw;
    }
}

}  // namespace

bool ReadPlzEntries(const std::string& raw, std::vector<TPlzFileEntry>& entries) {
    entries.clear();
    std::string content;
    if (raw.starts_with("\xEF\xBB\xBF")) {
        // The mark itself is cut off, or it would become part of the first column name. Without a
        // mark the text is taken as Windows-1252, even if it happens to be valid UTF-8.
        content = raw.substr(3);
        if (!text::IsValidUtf8(content)) return false;
    } else {
        content = FromCp1252(raw);
    }

    std::vector<std::string_view> lines = Split(content, '\n');
    // Removes the carriage return of Windows line ends, which would otherwise stick to the last
    // field of each row.
    for (std::string_view& line : lines)
        if (line.ends_with('\r')) line.remove_suffix(1);
    if (lines.empty()) return false;

    // Changed in a copy, so that either separator works for the header while the rows keep their
    // commas as text.
    std::string header(lines[0]);
    for (char& c : header)
        if (c == ';') c = ',';
    int zip = -1, city = -1, iso2 = -1;
    const std::vector<std::string_view> names = Split(header, ',');
    for (size_t i = 0; i < names.size(); ++i) {
        // Trimmed twice: once for blanks around the quotes and once for blanks inside them.
        const std::string name = text::Trim(Unquoted(text::Trim(names[i])));
        if (text::SameText(name, "ZIP")) zip = static_cast<int>(i);
        if (text::SameText(name, "CITY")) city = static_cast<int>(i);
        if (text::SameText(name, "ISO2")) iso2 = static_cast<int>(i);
    }
    if (zip < 0 || city < 0 || iso2 < 0) return false;
    // With ZIP in column 0, CITY in 2 and ISO2 in 5, a row needs 6 fields. Surplus fields are
    // ignored.
    const size_t needed = static_cast<size_t>(std::max({zip, city, iso2})) + 1;

    entries.reserve(lines.size());
    for (size_t i = 1; i < lines.size(); ++i) {
        // Skipped lines still count, because the line number comes from i, so messages name the
        // line as an editor shows it.
        if (text::Trim(lines[i]).empty()) continue;
        const std::vector<std::string_view> fields = Split(lines[i], ';');
        if (fields.size() < needed)
            RowError(i + 1, Format(Translate("%d Felder statt %d"), {static_cast<int64_t>(fields.size()),
                                                                      static_cast<int64_t>(needed)}));
        entries.push_back({Unquoted(fields[static_cast<size_t>(zip)]), Region(Unquoted(fields[static_cast<size_t>(iso2)])),
                           Unquoted(fields[static_cast<size_t>(city)]), i + 1});
    }
    return true;
}

void TPlzImporter::Import() {
    imported_ = 0;
    const std::string unusable = Format(Translate("Datei '%s' hat ein falsches Format."), {fileName_});
    // Returns normally when silent, so each caller must leave Import itself afterwards.
    auto refuse = [&](const std::string& message) {
        if (silent_) return;
        throw ExonBusinessRuleError(nullptr, "Import", nullptr, message);
    };

    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName_, ec);
    std::ifstream file(fileName_, std::ios::binary);
    if (ec || !file || !std::filesystem::is_regular_file(fileName_, ec)) {
        refuse(Format(Translate("Datei '%s' existiert nicht oder hat ein falsches Format."), {fileName_}));
        return;
    }
    // Tested before the contents are read into memory.
    if (size > kMaxPlzFileBytes) return refuse(unusable);
    const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<TPlzFileEntry> entries;
    if (!ReadPlzEntries(raw, entries)) return refuse(unusable);

    IKernDataBase* db = GetSystemDatabase();
    if (db->GetInTransaction()) throw Exception("Postleitzahlen: the connection is in a transaction already");
    const std::unordered_set<std::string> stored = StoredKeys(db);
    // Both sides lose trailing blanks before they are compared. Entries are matched with the
    // stored ones and not with each other, so a place listed twice in the file is inserted twice.
    std::erase_if(entries, [&](const TPlzFileEntry& e) {
        return stored.contains(Key(text::TrimRight(e.Plz), text::TrimRight(e.Kanton), text::TrimRight(e.Ort)));
    });
    // Leaves before any ids are taken; the count of imported rows stays 0.
    if (entries.empty()) return;

    const int32_t first = ReserveIds(db, entries.size());
    OwnQuery root(db);
    OwnQuery plz(db);
    db->StartTransaction();
    // The line being stored, for the error message; 0 means that no row is to blame.
    size_t line = 0;
    try {
        root->GetSQL() = {"INSERT INTO businessclassesroot (kern_id, kern_type) VALUES(:bid, :btid)"};
        root->Prepare();
        // keys and tags: the entry's empty search texts, which the mapping
        // stores as not null.
        plz->GetSQL() = {"INSERT INTO plzeintrag (kern_id, kern_type, plz, kanton, ort, keys, tags) "
                         "VALUES(:bid, :btid, :plz, :kanton, :ort, '', '')"};
        plz->Prepare();
        const InterfacePtr<IKernParameter> rootId = root->ParamByName("bid"), rootType = root->ParamByName("btid");
        const InterfacePtr<IKernParameter> id = plz->ParamByName("bid"), type = plz->ParamByName("btid"),
                                           code = plz->ParamByName("plz"), region = plz->ParamByName("kanton"),
                                           place = plz->ParamByName("ort");
        // Set once, as the class number is the same for each row; the loop changes the other
        // parameters.
        rootType->SetAsInteger(kPlzClass);
        type->SetAsInteger(kPlzClass);
        for (size_t i = 0; i < entries.size(); ++i) {
            const TPlzFileEntry& e = entries[i];
            line = e.Line;
            // The position in the list is the offset into the reserved block, so both rows of an
            // entry share one id.
            const int32_t kernId = first + static_cast<int32_t>(i);
            rootId->SetAsInteger(kernId);
            root->ExecSQL();
            id->SetAsInteger(kernId);
            code->SetAsString(e.Plz);
            region->SetAsString(e.Kanton);
            place->SetAsString(e.Ort);
            plz->ExecSQL();
        }
        // The rows are done: a failing commit must not be blamed on the last line.
        line = 0;
        db->Commit();
    } catch (const std::exception& error) {
        try {
            if (db->GetInTransaction()) db->Rollback();
        } catch (...) {
            // the error of the row is the one to report
        }
        // Errors of preparing or committing go on unchanged; those of a row get its line number.
        if (line == 0) throw;
        RowError(line, error.what());
    }
    // Reached after the commit, so a failed import reports 0 rows.
    imported_ = entries.size();
}

void ImportDefaultPostalCodes(const std::string& country, const std::string& folder) {
    // Compared exactly, so "ch" in small letters counts as another country.
    if (country != "CH" && country != "DE" && country != "AT") return;
    TPlzImporter importer;
    importer.SetFileName((std::filesystem::path(folder) / ("plzimport_" + country + ".csv")).string());
    importer.SetSilent(true);
    // A file that cannot be imported leaves the new database without postal
    // codes, as a missing file does; the set-up goes on.
    try {
        importer.Import();
    } catch (const Exception& error) {
        LogWarn("defaultdata", error.what());
    }
}

}  // namespace kalmor
