#pragma once
// The contents of one translation dictionary file as the translation module
// reads it: the languages it offers (the first is its native language, the
// language the source texts are written in) and, per source text, its
// translations by language. The files are UTF-8 text a translator edits;
// docs/Translation.md describes the format. A malformed line is reported with
// its file and line number (to the log and in Problems) and skipped; nothing
// in a file stops the loading of the rest.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kalmor {

// A language of a dictionary: the code of the dictionary language (two
// letters and the jargon digit, "EN0", "DD1") and its name.
struct TDictionaryLanguage {
    std::string Code;
    std::string Name;
};

// A line that was skipped: the file, the line (from 1) and why.
struct TDictionaryProblem {
    std::string File;
    int32_t Line = 0;
    std::string Reason;
    // "<file>, line <n>: <reason>"
    std::string Text() const;
};

class TDictionaryData {
public:
    // Translations of one source text: (language position, translation).
    using TTranslations = std::vector<std::pair<uint32_t, std::string>>;

    const std::vector<TDictionaryLanguage>& Languages() const { return languages_; }
    // The position of the language whose code begins with the first three
    // characters of code, from the given position on; -1 when none.
    int32_t FindLanguage(std::string_view code, size_t from = 0) const;
    // The translation of text into the language at the position; nullptr
    // when there is none (an empty translation counts as none).
    const std::string* Find(std::string_view text, uint32_t language) const;
    const std::unordered_map<std::string, TTranslations>& Entries() const { return entries_; }
    const std::vector<TDictionaryProblem>& Problems() const { return problems_; }

    // Reads the lines of a text: language lines ("!language") and entries,
    // the language lines first wherever they stand. fileName names the text
    // in the problems it reports.
    void ReadText(std::string_view text, const std::string& fileName);
    // Reads a file; a file that cannot be read or is larger than the bound
    // is one problem (line 0) and adds nothing.
    void ReadFile(const std::string& fileName);

    // The largest dictionary file that is read (64 MiB).
    static constexpr size_t kMaxFileSize = size_t{64} << 20;

private:
    void Problem(const std::string& file, int32_t line, std::string reason);

    std::vector<TDictionaryLanguage> languages_;
    std::unordered_map<std::string, TTranslations> entries_;
    std::vector<TDictionaryProblem> problems_;
};

// A dictionary file ("Kalmor.mld", "User.mld"): language lines and entries in
// one file. A text dictionary ("UserDict.txt"): its languages from the
// language file ("UserLng.txt"), read first, its entries from the dictionary
// file. Every problem is logged as a warning.
std::shared_ptr<const TDictionaryData> LoadDictionary(const std::string& fileName,
                                                      const std::string& languageFileName = "");

}  // namespace kalmor
