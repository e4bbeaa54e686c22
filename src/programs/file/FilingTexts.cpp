/*
 * Holds the user-visible texts in four languages and picks one by the current language. The German
 * text is itself the lookup key, so callers pass the German wording and get it back when nothing
 * better exists. One shared manager serves the whole process; its language comes from a code or
 * from the locale variables, and whatever is not English, French or Italian becomes German.
 */
#include "programs/file/FilingTexts.h"

#include <cstdlib>

#include "base/Text.h"

namespace kalmor::filing {

// The translations follow the German text in the order English, Italian, French.
TTranslationManager::TTranslationManager() {
    addString("Es ist keine Kalmor Applikation verfügbar.", "There is no Kalmor application available.",
              "L'applicazione Kalmor non è disponibile.", "L'application Kalmor n'est pas disponible.");
    addString("Soll Kalmor gestartet werden?", "Should Kalmor be started?", "Avviare Kalmor?",
              "Faut-il démarrer Kalmor?");
    addString("Kalmor kann nicht gestartet werden.", "Kalmor cannot be started.", "Impossibile avviare Kalmor.",
              "Impossible de démarrer Kalmor.");
    addString("Kein aktuelles Login. Bitte melden Sie sich in Kalmor an.",
              "No user logged in. Please log in to Kalmor.", "Il login non è attuale. Effettua il login in Kalmor.",
              "Aucun login disponible. Veuillez-vous annoncer dans Kalmor.");
    addString("In Kalmor speichern", "Save to Kalmor", "Salva in Kalmor", "Enregistrer dans Kalmor");
    addString("Die Kalmor Cloud App besitzt keine Docstore Unterstützung. Bitte benutzen Sie die Desktop App.",
              "Kalmor Cloud App does not support Docstore. Please use the Desktop App.",
              "Kalmor Cloud App does not support Docstore. Please use the Desktop App.",
              "Kalmor Cloud App does not support Docstore. Please use the Desktop App.");
    addString("Kalmor Explorer Addin", "Kalmor Explorer Addin", "Add-in Kalmor Exploratore", "Add-in Kalmor Explorateur");
    addString("Das Verzeichnis %s existiert noch nicht.\r\nMöchten Sie dieses Verzeichnis erstellen?",
              "The directory %s could not be found.\r\nShall it be created?",
              "Il registro %s non esiste ancora.\r\nVuoi crearlo?",
              "Le répertoire %s n'existe pas encore.\r\nFaut-il le créer?");
    addString("Das File %s existiert bereits. Soll es überschrieben werden ?",
              "The file %s already exists. Do you want to replace it?", "Il file %s esiste già. Vuoi sostituirlo?",
              "Le fichier %s existe déjà. Faut-il le remplacer?");
}

void TTranslationManager::addString(const std::string& native, const std::string& en, const std::string& it,
                                    const std::string& fr) {
    // The row takes French before Italian, unlike the parameters, so the last two are swapped here
    // on purpose.
    rows_.push_back({native, en, fr, it});
}

// The match is exact, including "\r\n" and "%s"; changing a German text in only one place loses
// its translation. Placeholders are returned unfilled.
std::string TTranslationManager::translate(const std::string& text) const {
    for (const TRow& row : rows_) {
        if (row.Native != text) continue;
        const std::string* chosen = fSprache == "EN" ? &row.En : fSprache == "FR" ? &row.Fr
                                  : fSprache == "IT" ? &row.It : &row.Native;
        return chosen->empty() ? text : *chosen;
    }
    return text;
}

void TTranslationManager::SetLanguage(const std::string& code) {
    const std::string upper = text::UpperCase(text::Trim(code));
    fSprache = upper == "EN" || upper == "FR" || upper == "IT" ? upper : "DE";
}

std::string LanguageOfLocale(const std::string& locale) {
    // "fr_CH.UTF-8" is cut at "_" and gives "FR"; "en" has no separator and is taken whole; "C"
    // ends as "DE".
    const std::string language = text::UpperCase(locale.substr(0, locale.find_first_of("_.@")));
    return language == "EN" || language == "FR" || language == "IT" ? language : "DE";
}

void TTranslationManager::setWindowsLanguage() {
    // The first variable that is set and not empty decides, even if its language is unsupported:
    // LC_ALL "C" gives German although LANG may say "fr_CH".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            SetLanguage(LanguageOfLocale(value));
            return;
        }
    }
    SetLanguage("DE");
}

TTranslationManager& Texts() {
    // Built on the first call and shared from then on, so a language set through one caller
    // applies to all.
    static TTranslationManager manager;
    return manager;
}

}  // namespace kalmor::filing
