/*
 * Reads tab-separated dictionary text into a list of languages and a map from source text to
 * translations, and answers lookups in them. LoadDictionary reads the language file first and the
 * dictionary second into one object, because an entry is accepted only when its language is
 * already declared. Within one text, ReadText sorts lines into declarations and entries and
 * handles the declarations first, so their order in the text does not matter. Entries refer to a
 * language by its position in the list, so languages may only be appended, never reordered or
 * removed. A faulty line is recorded and logged, and reading goes on.
 */
#include "app/TranslationDictionary.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <filesystem>

#include "base/Exception.h"
#include "base/Text.h"
#include "foundation/xonLoggerU.h"

namespace kalmor {

std::string TDictionaryProblem::Text() const { return Format("%s, line %d: %s", {File, Line, Reason}); }

namespace {

// The fields of a line, split at tabs, with their escapes resolved; false
// (and the reason) for an escape that is not one.
bool SplitFields(std::string_view line, std::vector<std::string>& fields, std::string& reason) {
    // Starting with one empty field means even a line without tabs has Fields[0], and two tabs in
    // a row give an empty field. Working bytewise is fine for UTF-8, whose multi-byte characters
    // never contain the byte of a tab or backslash.
    fields.assign(1, std::string());
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
            continue;
        }
        if (c != '\\') {
            fields.back() += c;
            continue;
        }
        // Steps onto the escaped character, so the loop does not see it again. On failure the
        // fields are left half filled and the caller drops them.
        if (++i == line.size()) {
            reason = "backslash at the end of the line";
            return false;
        }
        switch (line[i]) {
            case '\\': fields.back() += '\\'; break;
            case 't': fields.back() += '\t'; break;
            case 'n': fields.back() += '\n'; break;
            case 'r': fields.back() += '\r'; break;
            case '#': fields.back() += '#'; break;
            case '!': fields.back() += '!'; break;
            default:
                reason = Format("unknown escape \\%s", {std::string(1, line[i])});
                return false;
        }
    }
    return true;
}

// Tests the ASCII ranges directly, so the result does not depend on the locale and umlauts are
// refused.
bool IsLanguageLetters(const std::string& code) {
    if (code.size() != 2) return false;
    for (char c : code)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

bool IsJargon(const std::string& jargon) { return jargon.size() == 1 && jargon[0] >= '0' && jargon[0] <= '9'; }

// The dictionary language code of the two fields, or the reason why not.
bool LanguageCode(const std::string& letters, const std::string& jargon, std::string& code, std::string& reason) {
    if (!IsLanguageLetters(letters)) {
        reason = Format("language code \"%s\" is not two letters", {letters});
        return false;
    }
    if (!IsJargon(jargon)) {
        reason = Format("jargon \"%s\" is not one digit", {jargon});
        return false;
    }
    // "de" and "1" give "DE1". The result is always three characters, the length FindLanguage
    // compares.
    code = text::UpperCase(letters) + jargon;
    return true;
}

// Keeps a split line until the languages are known, with its number for a later problem report.
struct TLine {
    int32_t Number;
    std::vector<std::string> Fields;
};

}  // namespace

// Compares only as many characters as the key has, at most three: "DE" finds the first of "DE0"
// and "DE1", and a second call with from behind that hit finds the next. Case matters; stored
// codes are in upper case.
int32_t TDictionaryData::FindLanguage(std::string_view code, size_t from) const {
    const std::string_view key = code.substr(0, 3);
    for (size_t i = from; i < languages_.size(); ++i)
        if (std::string_view(languages_[i].Code).substr(0, key.size()) == key) return static_cast<int32_t>(i);
    return -1;
}

// An empty translation counts as none, so the caller gets null just as for an unknown text. The
// pointer refers into the map and holds only while this object lives and the entry is not changed.
const std::string* TDictionaryData::Find(std::string_view text, uint32_t language) const {
    auto it = entries_.find(std::string(text));
    if (it == entries_.end()) return nullptr;
    for (const auto& [position, translation] : it->second)
        if (position == language) return translation.empty() ? nullptr : &translation;
    return nullptr;
}

void TDictionaryData::Problem(const std::string& file, int32_t line, std::string reason) {
    problems_.push_back({file, line, std::move(reason)});
    LogWarn("", "Dictionary " + problems_.back().Text() + "; the line is skipped");
}

void TDictionaryData::ReadText(std::string_view text, const std::string& fileName) {
    // A byte order mark left in place would hide a "#" or "!" at the start of the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<TLine> languageLines;
    std::vector<TLine> entryLines;
    int32_t number = 0;
    size_t start = 0;
    // With "<=" the rest after a final line break is visited as one more empty line, which is
    // skipped; start then lies past the size and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Tests the raw line before escapes are resolved, so a source text that begins with "#"
        // has to be written "\#", and one that begins with "!" as "\!".
        if (line.empty() || line.front() == '#') continue;
        if (!text::IsValidUtf8(line)) {
            Problem(fileName, number, "not UTF-8 text");
            continue;
        }
        TLine parsed{number, {}};
        std::string reason;
        if (!SplitFields(line, parsed.Fields, reason)) {
            Problem(fileName, number, reason);
            continue;
        }
        if (line.front() == '!') {
            if (parsed.Fields[0] != "!language") {
                Problem(fileName, number, Format("unknown directive \"%s\"", {parsed.Fields[0]}));
                continue;
            }
            languageLines.push_back(std::move(parsed));
        } else {
            entryLines.push_back(std::move(parsed));
        }
    }
    // Runs only after the whole text is split, so an entry may stand above the declaration of its
    // language.
    for (TLine& line : languageLines) {
        std::string code;
        std::string reason;
        if (line.Fields.size() != 4) {
            Problem(fileName, line.Number, Format("a language line has 4 fields, not %d", {line.Fields.size()}));
        } else if (!LanguageCode(line.Fields[1], line.Fields[2], code, reason)) {
            Problem(fileName, line.Number, reason);
        } else if (FindLanguage(code) >= 0) {
            // The search also covers languages from a file read earlier; the first declaration
            // stays in force.
            Problem(fileName, line.Number, Format("language %s is declared twice", {code}));
        } else {
            languages_.push_back({code, std::move(line.Fields[3])});
        }
    }
    for (TLine& line : entryLines) {
        std::string code;
        std::string reason;
        if (line.Fields.size() != 4) {
            Problem(fileName, line.Number, Format("an entry has 4 fields, not %d", {line.Fields.size()}));
            continue;
        }
        if (line.Fields[0].empty()) {
            Problem(fileName, line.Number, "the source text is empty");
            continue;
        }
        if (!LanguageCode(line.Fields[1], line.Fields[2], code, reason)) {
            Problem(fileName, line.Number, reason);
            continue;
        }
        const int32_t position = FindLanguage(code);
        if (position < 0) {
            Problem(fileName, line.Number, Format("language %s is not declared", {code}));
            continue;
        }
        // Creates the entry if it is new, and comes after all checks so that a refused line leaves
        // no empty entry behind.
        TTranslations& translations = entries_[std::move(line.Fields[0])];
        bool replaced = false;
        // Keeps one translation per language and text: a later line replaces the earlier one, also
        // across files.
        for (auto& [p, translation] : translations)
            if (p == static_cast<uint32_t>(position)) {
                translation = std::move(line.Fields[3]);
                replaced = true;
            }
        if (!replaced) translations.emplace_back(static_cast<uint32_t>(position), std::move(line.Fields[3]));
    }
}

void TDictionaryData::ReadFile(const std::string& fileName) {
    std::error_code ec;
    // The error code overload reports a missing file as a problem instead of throwing.
    const auto size = std::filesystem::file_size(fileName, ec);
    if (ec) {
        Problem(fileName, 0, "the file cannot be read");
        return;
    }
    // Checked before reading, so an oversized file is never loaded into memory; exactly the limit
    // is still accepted.
    if (size > kMaxFileSize) {
        Problem(fileName, 0, Format("the file is larger than %d bytes", {kMaxFileSize}));
        return;
    }
    std::ifstream in(fileName, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        Problem(fileName, 0, "the file cannot be read");
        return;
    }
    ReadText(content, fileName);
}

// Never returns null: an unreadable file shows up only as a problem in the data. The result is
// const, so holders can share it without changing it.
std::shared_ptr<const TDictionaryData> LoadDictionary(const std::string& fileName,
                                                      const std::string& languageFileName) {
    auto data = std::make_shared<TDictionaryData>();
    if (!languageFileName.empty()) data->ReadFile(languageFileName);
    data->ReadFile(fileName);
    return data;
}

}  // namespace kalmor
