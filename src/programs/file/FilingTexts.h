#pragma once
// The texts of the file manager's filing entry and of kalmor-file in four
// languages: German is the key, English, French and Italian its
// translations. The language comes from the user's locale at start and, once
// the program is connected, from its setting "Language".
#include <string>
#include <vector>

namespace kalmor::filing {

class TTranslationManager {
public:
    // Filled with the table of the entry's texts; the language is "DE".
    TTranslationManager();

    // Appends a German text with its translations (the parameters in the
    // order English, Italian, French).
    void addString(const std::string& native, const std::string& en, const std::string& it, const std::string& fr);
    // The text in the current language; a text that is not in the table, a
    // German language or an empty translation give the text itself.
    std::string translate(const std::string& text) const;
    // "EN", "FR", "IT" or "DE" (any other code, upper or lower case, is DE).
    void SetLanguage(const std::string& code);
    const std::string& Language() const { return fSprache; }
    // The language of the user's locale: LC_ALL, else LC_MESSAGES, else LANG
    // ("en_GB.UTF-8" → EN, "fr" → FR, "it_CH" → IT, anything else → DE).
    void setWindowsLanguage();

private:
    struct TRow {
        std::string Native, En, Fr, It;
    };
    std::string fSprache = "DE";
    std::vector<TRow> rows_;
};

// The language code of a locale name as setWindowsLanguage reads it.
std::string LanguageOfLocale(const std::string& locale);

// The process's translation manager.
TTranslationManager& Texts();
inline std::string Tr(const std::string& text) { return Texts().translate(text); }

}  // namespace kalmor::filing
