#pragma once
// The translation module: the dictionaries of the program, the choice of the
// interface language and the translation of texts, value-set captions and
// report texts; TMultilizerTranslationMgr makes it the translation manager of
// the process (foundation/TranslationManager.h), so everything that calls
// Translate reaches it.
//
// Dictionaries lie in the program folder: "Kalmor.mld" (the program's own),
// "User.mld" (the customer's, used when it exists) and "UserDict.txt" with
// its language file "UserLng.txt" (used when both exist); their format is in
// docs/Translation.md. One chain of the three serves the interface, a second
// chain on the same files serves reports and is switched independently. A
// text is translated by the user text dictionary, else the user dictionary,
// else the standard one; a text nobody translates stays as it is.
//
// A dictionary language code is two letters and the jargon digit ("EN2");
// the first language of a dictionary is its native one and is never
// selected. The interface language comes from the setting "Language" (with
// the user's own copy once a user is logged in), else the ini key
// "License"/"Language", else the locale of LC_ALL/LC_MESSAGES/LANG ("DD" for
// German of Germany); the jargon digit from the setting "Jargon".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/TranslationDictionary.h"
#include "binding/KernRenderer.h"
#include "foundation/TranslationManager.h"

namespace kalmor {

class TDateFilterContainer;
class TKernSubscriber;

// One dictionary of a chain: the contents of its file, whether it is
// enabled, and the position of its selected language (0, the native
// language, until a code is selected).
class TDictionary {
public:
    void Open(std::shared_ptr<const TDictionaryData> data);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled && data_; }
    void SetSelected(int32_t selected) { selected_ = selected; }
    const TDictionaryData* Data() const { return data_.get(); }
    int32_t Selected() const { return selected_; }
    // The code of the selected language; empty without languages.
    std::string SelectedCode() const;
    // Selects the language whose code begins with the three characters,
    // searched from the second language on; true when there is one.
    bool Select(std::string_view code);

private:
    std::shared_ptr<const TDictionaryData> data_;
    bool enabled_ = false;
    int32_t selected_ = 0;
};

// The standard, the user and the user text dictionary, switched together.
class TDictionaryChain {
public:
    TDictionary Standard;
    TDictionary User;
    TDictionary UserText;

    // Selects the code in the standard dictionary (the result) and, when
    // present, in the user dictionaries, each enabled when it has the code
    // and disabled when not. Nothing changes when the standard dictionary is
    // on the code already.
    bool SwitchTo(std::string_view code, bool userPresent, bool userTextPresent);
    // Selects the code in the standard dictionary and, when present, in the
    // user dictionaries (enabled by success); the reports' switch.
    void SelectAll(std::string_view code, bool userPresent, bool userTextPresent);
    // The translation of the text in the selected languages; the text
    // itself when no dictionary translates it.
    std::string Lookup(const std::string& text);
    // To be called after a dictionary was opened, enabled or disabled.
    void Changed() { current_ = nullptr; }

    // The selections of the three dictionaries, to put back after a lookup
    // in another language.
    struct TState {
        int32_t Selected[3];
        bool Enabled[3];
    };
    TState State() const;
    void Restore(const TState& state);

private:
    using TTable = std::unordered_map<std::string_view, const std::string*>;
    const TTable& Current();

    // The merged lookup of every selection met so far, by the selection.
    std::unordered_map<int64_t, std::unique_ptr<TTable>> tables_;
    const TTable* current_ = nullptr;
};

// What the main data module gives the translating renderer: the default
// display text, the default write of a text and the default modify check.
struct TMainRendererDefaults {
    std::function<std::string(TKernElement* element, int32_t representation, const std::string& expression,
                              TKernSubscriber* subscriber)>
        GetAsString;
    std::function<void(TKernElement* element, int32_t representation, const std::string& expression,
                       const std::string& value)>
        SetAsString;
    std::function<bool(TKernElement* element, int32_t representation, const std::string& expression,
                       TKernSubscriber* subscriber)>
        MayModify;
};
void SetMainRendererDefaults(TMainRendererDefaults defaults);

class TdbmMultilizer;

// rndTranslate: shows texts translated. A date filter container shows its
// translated object text; anything else the main data module's default
// display text, "Y" as "Yes" and "N" as "No", translated. Writing and the
// modify check are the main data module's; a missing default raises
// "Renderer Method from dbmQor Module not assigned".
class TTranslateRenderer : public TKernRenderer {
    KERN_CLASS(TTranslateRenderer, TKernRenderer)
public:
    explicit TTranslateRenderer(TdbmMultilizer& module);
    ~TTranslateRenderer() override;
    std::string GetAsString(TKernElement* element, int32_t representation, const std::string& expression,
                            TKernSubscriber* subscriber);
    void SetAsString(TKernElement* element, int32_t representation, const std::string& expression,
                     const std::string& value);
    bool DefaultMayModify(TKernElement* element, int32_t representation, const std::string& expression,
                          TKernSubscriber* subscriber) override;

private:
    TdbmMultilizer& module_;
};

class TdbmMultilizer {
public:
    // Opens the dictionaries of the folder (the program folder when empty)
    // and chooses the language without the user's own setting. Errors are
    // logged and swallowed: a module without dictionaries leaves texts as
    // they are.
    explicit TdbmMultilizer(const std::string& folder = "");
    // Clears the value-set caption hook and the module of the process,
    // closes the dictionaries.
    ~TdbmMultilizer();
    TdbmMultilizer(const TdbmMultilizer&) = delete;
    TdbmMultilizer& operator=(const TdbmMultilizer&) = delete;

    // The translation of the interface (dicGUI).
    std::string Translate(const std::string& text);
    // The translation into the language (two letters, the jargon digit
    // optional: "EN" is "EN0"); the text itself when the dictionaries do not
    // have the language. The interface's chain is as before afterwards.
    std::string TranslateTo(const std::string& code, const std::string& text);
    // The translation of a report text (dicReports).
    std::string TranslateReport(const std::string& text);

    // Chooses and applies the language (above) and tells the subscribers;
    // answers the code.
    std::string FindLanguage(bool useUserSetting);
    // A non-empty code (trimmed, upper case) is applied, with store also
    // written to the setting "Language"; an empty one chooses the language
    // again with the user's own setting. Tells the subscribers.
    void SetLanguage(const std::string& code, bool store);
    // Applies a language code: an empty code is the native language of the
    // dictionary, a longer one is cut to two letters. With the object space
    // and changeObjectSpace, the object space's language follows ("DD" as
    // "DE") and the jargon digit is the setting "Jargon"; else it is "0".
    void ApplyLanguage(std::string code, bool changeObjectSpace);
    // The two-letter code last applied.
    const std::string& Language() const { return language_; }
    // The first two letters of the name of the standard dictionary's native
    // language, upper case ("DE" without a dictionary).
    std::string GetDictionaryLanguage() const;
    // The base-jargon languages (jargon 0) in dictionary order: their names
    // translated and their two-letter codes; answers the position of the
    // current language among them.
    int32_t GetLanguages(std::vector<std::string>* names, std::vector<std::string>* codes);
    // Switches the report chain to a dictionary language code.
    void SetReportLanguage(const std::string& code);
    // Closes and disables the dictionaries of the interface and the reports:
    // texts stay as they are from then on.
    void CloseDictionaries();
    // The role name of the container translated and, when the container's
    // own text is at least two characters longer, a blank and the
    // translation of that text from the second character after the role
    // name (at most 50 characters).
    std::string TranslateObjectText(TDateFilterContainer* container);

    TTranslateRenderer& rndTranslate() { return rndTranslate_; }
    TDictionaryChain& Gui() { return gui_; }
    TDictionaryChain& Reports() { return reports_; }
    // The dictionary language code selected for the interface and for
    // reports.
    std::string GuiCode() const;
    std::string ReportsCode() const;
    bool UserDictionaryPresent() const { return userPresent_; }
    bool UserTextDictionaryPresent() const { return userTextPresent_; }
    // Every line skipped while the dictionaries were read.
    std::vector<TDictionaryProblem> Problems() const;

private:
    std::string NativeCode() const;
    // Selects the code among the standard dictionary's languages from the
    // second on; false when there is none.
    static bool SelectIn(const TDictionary& standard, std::string_view code, int32_t& selected);

    TDictionaryChain gui_;
    TDictionaryChain reports_;
    bool userPresent_ = false;
    bool userTextPresent_ = false;
    bool guiEnabled_ = false;
    bool reportsEnabled_ = false;
    int32_t guiSelected_ = 0;
    int32_t reportsSelected_ = 0;
    std::string language_ = "DE";
    TTranslateRenderer rndTranslate_{*this};
};

// The module of the process; nullptr before it is made and after it is
// freed.
TdbmMultilizer* dbmMultilizer();

// The text translated by the module; unchanged without it.
std::string MultilizerTranslate(const std::string& text);
// The text translated into the language by the module; unchanged without it.
std::string MultilizerTranslateTo(const std::string& code, const std::string& text);
// The application title "Kalmor" translated.
std::string MultilizerTranslatedAppTitle();

// The translation manager of the process over the module. Without the
// module texts stay as they are and the language is "DE". Language changes
// reach its subscribers with event 8.
class TMultilizerTranslationMgr : public TTranslationMgr {
public:

    std::string Translate(const std::string& text) override;
    std::string TranslateToLanguage(const std::string& languageKey, const std::string& text) override;
    void SetLanguage(const std::string& code, bool save) override;
    // Chooses the language, with the user's own setting when kind is not 0.
    std::string GetLanguage(int kind) override;
    std::string GetLanguageCode() override;
    std::string GetAppTitle() override;
    int FillLanguages(std::vector<std::string>* names, std::vector<std::string>* codes) override;
    void SubscribeToLanguage(TKernSubscriber* subscriber, int requestedEvent) override;

    std::string GetDictionaryLanguage();
    // Sends event 8 to the subscribers.
    void LanguageChanged();

private:
    TKernSubscribablePersistent publisher_;
};

// Registers a TMultilizerTranslationMgr as the translation manager of the
// process (freeing the one before).
void RegisterMultilizerTranslationMgr();

}  // namespace kalmor
