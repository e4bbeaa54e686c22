#pragma once
// The one translation manager of the process. Every text shown to users is
// German in the code and passes through Translate; without a registered
// manager it stays as it is.
#include <memory>
#include <string>
#include <vector>

namespace kalmor {

class TKernSubscriber;

class TTranslationMgr {
public:
    virtual ~TTranslationMgr() = default;

    // The text in the current language; the base answers it unchanged.
    virtual std::string Translate(const std::string& text);
    virtual std::string TranslateIn(const std::string& context, const std::string& text);
    // The text in the language and jargon of the key (the language code and
    // the jargon number: "EN0", "FR1"), from the program's dictionaries; the
    // base (no dictionaries loaded) answers it unchanged.
    virtual std::string TranslateToLanguage(const std::string& languageKey, const std::string& text);
    // Switches the language; with save the choice is stored as the system
    // setting "Language".
    virtual void SetLanguage(const std::string& code, bool save) = 0;
    virtual std::string GetLanguage(int kind) = 0;
    // Two-letter code of the current language, upper case.
    virtual std::string GetLanguageCode() = 0;
    // "Kalmor" in the base.
    virtual std::string GetAppTitle();
    // Fills the language names and codes; answers the position of the current
    // language. The base fills nothing and answers 0.
    virtual int FillLanguages(std::vector<std::string>* names, std::vector<std::string>* codes);
    // Subscribes to language changes.
    virtual void SubscribeToLanguage(TKernSubscriber* subscriber, int requestedEvent) = 0;
};

// Registers the manager of the process; the one registered before is freed.
void RegisterTranslationMgr(std::unique_ptr<TTranslationMgr> manager);
// The registered manager; raises "GetTranslationMgr: no TranslationManager set."
// when there is none.
TTranslationMgr& GetTranslationMgr();
bool HasTranslationMgr();

// The registered manager's translation; the text unchanged without one.
std::string Translate(const std::string& text);
// The registered manager's translation into the language of the key; the
// text unchanged without one.
std::string TranslateToLanguage(const std::string& languageKey, const std::string& text);
// The registered manager's application title; empty without one.
std::string GetTranslatedAppTitle();

}  // namespace kalmor
