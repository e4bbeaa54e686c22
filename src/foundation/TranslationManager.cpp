/*
 * Holds the process's one translation manager and forwards the free functions to it. Translate,
 * TranslateToLanguage and GetTranslatedAppTitle work before registration too, with a fallback;
 * GetTranslationMgr raises instead.
 */
#include "foundation/TranslationManager.h"

#include "base/Exception.h"
#include "base/ProcessValue.h"

namespace kalmor {

namespace {
constinit ProcessValue<std::unique_ptr<TTranslationMgr>> manager{"TranslationManager"};

std::unique_ptr<TTranslationMgr>& Registered() { return *manager; }
}  // namespace

std::string TTranslationMgr::Translate(const std::string& text) { return text; }
std::string TTranslationMgr::TranslateIn(const std::string&, const std::string& text) { return text; }
std::string TTranslationMgr::TranslateToLanguage(const std::string&, const std::string& text) { return text; }
std::string TTranslationMgr::GetAppTitle() { return "Kalmor"; }
int TTranslationMgr::FillLanguages(std::vector<std::string>*, std::vector<std::string>*) { return 0; }

void RegisterTranslationMgr(std::unique_ptr<TTranslationMgr> manager) {
    // The old manager is held until the function ends, so it is destroyed only after the new one
    // is in place. Registering null leaves the process without a manager.
    std::unique_ptr<TTranslationMgr> old = std::move(Registered());
    Registered() = std::move(manager);
}

// The reference holds only until the next RegisterTranslationMgr, which frees the object behind
// it.
TTranslationMgr& GetTranslationMgr() {
    if (!Registered()) throw Exception("GetTranslationMgr: no TranslationManager set.");
    return *Registered();
}

bool HasTranslationMgr() { return Registered() != nullptr; }

std::string Translate(const std::string& text) {
    return Registered() ? Registered()->Translate(text) : text;
}

std::string TranslateToLanguage(const std::string& languageKey, const std::string& text) {
    return Registered() ? Registered()->TranslateToLanguage(languageKey, text) : text;
}

std::string GetTranslatedAppTitle() { return Registered() ? Registered()->GetAppTitle() : std::string(); }

}  // namespace kalmor
