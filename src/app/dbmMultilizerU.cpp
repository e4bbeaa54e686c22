/*
 * Turns texts of the program into the chosen language. A lookup goes from a free function or the
 * registered manager to the one module of the process, and from there into a chain of three
 * dictionaries that keeps a merged table for each combination of selections. A language change
 * runs through ApplyLanguage, which moves the interface chain and the module's own position
 * together, and then an event goes to the subscribers. Reports have a second chain over the same
 * loaded data, with its own selection. The renderer sits on top and translates what the main
 * module's default functions return. Without a module, texts pass through unchanged.
 */
#include "app/dbmMultilizerU.h"

#include <filesystem>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/Environment.h"
#include "business/common/SettingsByName.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "kern/KernMLString.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "kern/KernValueSet.h"

namespace kalmor {

namespace {

// Set first thing in the module's constructor and cleared in its destructor. The free functions
// and the manager test it on each call, so they may run before the module exists and after it is
// gone.
constinit ProcessValue<TdbmMultilizer*> module{"dbmMultilizer"};
// Empty until SetMainRendererDefaults is called, so the renderer tests each function before it
// calls it.
constinit ProcessValue<TMainRendererDefaults> rendererDefaults{"MainRendererDefaults"};

constexpr const char* kNativeCode = "DE0";
constexpr int32_t kLanguageChanged = 8;

// The error_code overload keeps a file system error from throwing: a path that cannot be examined
// counts as not there.
bool Exists(const std::string& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

// The cast gives nullptr when a manager of another type is registered; TellSubscribers then sends
// nothing.
TMultilizerTranslationMgr* RegisteredManager() {
    return HasTranslationMgr() ? dynamic_cast<TMultilizerTranslationMgr*>(&GetTranslationMgr()) : nullptr;
}

void TellSubscribers() {
    if (TMultilizerTranslationMgr* manager = RegisteredManager()) manager->LanguageChanged();
}

}  // namespace

// ------------------------------------------------------------ dictionaries

void TDictionary::Open(std::shared_ptr<const TDictionaryData> data) {
    data_ = std::move(data);
    // Opening with null data leaves the dictionary disabled. The selection goes back to 0 because
    // a position from earlier contents means nothing in the new language list.
    enabled_ = data_ != nullptr;
    selected_ = 0;
}

std::string TDictionary::SelectedCode() const {
    if (!data_ || data_->Languages().empty()) return {};
    return data_->Languages()[static_cast<size_t>(selected_)].Code;
}

bool TDictionary::Select(std::string_view code) {
    if (!data_) return false;
    const int32_t found = data_->FindLanguage(code, 1);
    // The search starts at position 1, so the native language at 0 is not found. On failure the
    // old selection stays, and the caller has to use the result to disable the dictionary.
    if (found < 0) return false;
    selected_ = found;
    return true;
}

bool TDictionaryChain::SwitchTo(std::string_view code, bool userPresent, bool userTextPresent) {
    // Just the first three characters are compared, so "EN" does not match a selected "EN0";
    // callers pass the code with its digit. On a match the user dictionaries are left untouched as
    // well.
    if (std::string_view(Standard.SelectedCode()).substr(0, 3) == code.substr(0, 3)) return true;
    const bool result = Standard.Select(code);
    // Select keeps the old position when the code is missing, so a user dictionary left enabled
    // would mix texts of the previous language into the new one.
    if (userPresent) User.SetEnabled(User.Select(code));
    if (userTextPresent) UserText.SetEnabled(UserText.Select(code));
    Changed();
    return result;
}

// Unlike SwitchTo, this has no early return: the user dictionaries are selected again even when
// the standard one is on the code already. A missing standard code is not reported.
void TDictionaryChain::SelectAll(std::string_view code, bool userPresent, bool userTextPresent) {
    Standard.Select(code);
    if (userPresent) User.SetEnabled(User.Select(code));
    if (userTextPresent) UserText.SetEnabled(UserText.Select(code));
    Changed();
}

TDictionaryChain::TState TDictionaryChain::State() const {
    return {{Standard.Selected(), User.Selected(), UserText.Selected()},
            {Standard.Enabled(), User.Enabled(), UserText.Enabled()}};
}

// Writes positions and flags back directly, without searching for codes, so position 0 can be
// restored too. A dictionary without data stays disabled because SetEnabled checks for it. The
// table of the restored state is found again by its key, not rebuilt.
void TDictionaryChain::Restore(const TState& state) {
    TDictionary* dictionaries[] = {&Standard, &User, &UserText};
    for (size_t i = 0; i < 3; ++i) {
        dictionaries[i]->SetSelected(state.Selected[i]);
        dictionaries[i]->SetEnabled(state.Enabled[i]);
    }
    Changed();
}

// Gives the merged table for the present selections, building it at the first use of a
// combination. Changed only drops the pointer to it; the tables stay in the cache, so switching
// back and forth between two languages costs one map lookup.
const TDictionaryChain::TTable& TDictionaryChain::Current() {
    if (current_) return *current_;
    // Adding 1 keeps an enabled dictionary on its native language (1) apart from a disabled one
    // (0).
    auto position = [](const TDictionary& d) -> int64_t { return d.Enabled() ? d.Selected() + 1 : 0; };
    // Each dictionary gets 21 bits of the key. Standard on position 2, User disabled and UserText
    // on position 1 give (3 << 42) | (0 << 21) | 2, which no other combination shares as long as
    // positions fit their bits.
    const int64_t key = (position(Standard) << 42) | (position(User) << 21) | position(UserText);
    std::unique_ptr<TTable>& table = tables_[key];
    if (!table) {
        // The lowest dictionary first: a translation of a higher one
        // replaces it.
        table = std::make_unique<TTable>();
        // An empty translation is skipped, so it does not hide one from a lower dictionary. The
        // table holds views and pointers instead of copies, so the dictionary data must live as
        // long as the table is used.
        for (const TDictionary* d : {&Standard, &User, &UserText}) {
            if (!d->Enabled()) continue;
            const auto selected = static_cast<uint32_t>(d->Selected());
            for (const auto& [source, translations] : d->Data()->Entries())
                for (const auto& [language, translation] : translations)
                    if (language == selected && !translation.empty()) (*table)[source] = &translation;
        }
    }
    // The table is held by a unique_ptr, so this pointer stays valid when the map grows and
    // rehashes.
    current_ = table.get();
    return *current_;
}

std::string TDictionaryChain::Lookup(const std::string& text) {
    const TTable& table = Current();
    if (table.empty()) return text;
    auto it = table.find(text);
    return it == table.end() ? text : *it->second;
}

// ------------------------------------------------------------ renderer

void SetMainRendererDefaults(TMainRendererDefaults defaults) { *rendererDefaults = std::move(defaults); }

namespace {

[[noreturn]] void MissingDefault() { throw Exception("Renderer Method from dbmQor Module not assigned"); }

// The object the expression gives on the element (the one a reference
// holds); nullptr for any other value.
TKernObject* ShownObject(TKernElement* element, const std::string& expression) {
    // The expression may lead to an object itself or to a reference that holds one, so both casts
    // are tried. A null target fails both and gives nullptr.
    TKernDirectElement* target = TKernRenderer::EvaluateTarget(element, expression);
    if (auto* object = dynamic_cast<TKernObject*>(target)) return object;
    if (auto* reference = dynamic_cast<TKernObjectReference*>(target)) return reference->GetKernObject();
    return nullptr;
}

}  // namespace

TTranslateRenderer::TTranslateRenderer(TdbmMultilizer& module) : module_(module) {}

TTranslateRenderer::~TTranslateRenderer() = default;

std::string TTranslateRenderer::GetAsString(TKernElement* element, int32_t representation,
                                            const std::string& expression, TKernSubscriber* subscriber) {
    // The subscription to the current language makes a shown text be evaluated again after a
    // language change, even though the element itself did not change.
    if (subscriber)
        if (TKernSystem* system = TKernSystem::FindDefaultSystem())
            CurrentLanguageAttribute(system)->DefaultSubscribe(subscriber, RequestReevaluate);
    // Containers are handled before the check for a missing default, so they can be shown without
    // the main module's functions. Their own text needs a separate subscription, as the default
    // function that receives the subscriber is not reached.
    if (auto* container = dynamic_cast<TDateFilterContainer*>(ShownObject(element, expression))) {
        if (subscriber) container->SubscribeToStringRepresentation(1, subscriber, RequestReevaluate);
        return module_.TranslateObjectText(container);
    }
    if (!rendererDefaults->GetAsString) MissingDefault();
    std::string shown = rendererDefaults->GetAsString(element, representation, expression, subscriber);
    // The replacement comes before the translation, so the dictionaries are asked for "Yes" and
    // "No" and not for the single letters.
    if (shown == "Y") shown = "Yes";
    else if (shown == "N") shown = "No";
    return module_.Translate(shown);
}

void TTranslateRenderer::SetAsString(TKernElement* element, int32_t representation, const std::string& expression,
                                     const std::string& value) {
    if (!rendererDefaults->SetAsString) MissingDefault();
    rendererDefaults->SetAsString(element, representation, expression, value);
}

bool TTranslateRenderer::DefaultMayModify(TKernElement* element, int32_t representation,
                                          const std::string& expression, TKernSubscriber* subscriber) {
    if (!rendererDefaults->MayModify) MissingDefault();
    return rendererDefaults->MayModify(element, representation, expression, subscriber);
}

// ------------------------------------------------------------ module

TdbmMultilizer::TdbmMultilizer(const std::string& folder) {
    *module = this;
    // The two enabled flags are set only after the files are loaded. If loading throws, they stay
    // false and Translate and TranslateReport return their texts unchanged, while the module
    // itself remains usable.
    try {
        std::string dir = folder.empty() ? GetProgramDir() : folder;
        if (!dir.empty() && dir.back() != '/') dir += '/';
        const std::string standardFile = dir + "Kalmor.mld";
        const std::string userFile = dir + "User.mld";
        const std::string userTextFile = dir + "UserDict.txt";
        const std::string userLanguageFile = dir + "UserLng.txt";
        if (Exists(standardFile)) {
            // Both chains share one loaded copy of the file; only the selected position and the
            // enabled flag belong to each chain.
            auto data = LoadDictionary(standardFile);
            gui_.Standard.Open(data);
            reports_.Standard.Open(data);
        }
        userPresent_ = Exists(userFile);
        if (userPresent_) {
            auto data = LoadDictionary(userFile);
            gui_.User.Open(data);
            reports_.User.Open(data);
        }
        // The text dictionary is loaded together with its language file, so one without the other
        // is ignored.
        userTextPresent_ = Exists(userTextFile) && Exists(userLanguageFile);
        if (userTextPresent_) {
            auto data = LoadDictionary(userTextFile, userLanguageFile);
            gui_.UserText.Open(data);
            reports_.UserText.Open(data);
        }
        gui_.Changed();
        reports_.Changed();
        guiEnabled_ = true;
        reportsEnabled_ = true;
        SetValueSetCaptionHook(MultilizerTranslate);
        FindLanguage(false);
    } catch (const std::exception& e) {
        LogError("", std::string("Error while opening the dictionaries: ") + e.what());
    }
}

TdbmMultilizer::~TdbmMultilizer() {
    LogFinalizationStart("dbmMultilizer.DataModuleDestroy");
    // The hook leads back to this module through the process pointer, so it is removed before the
    // module goes away. The pointer is cleared only if it still names this object, which leaves a
    // module made later in place.
    SetValueSetCaptionHook(nullptr);
    if (*module == this) *module = nullptr;
    CloseDictionaries();
    LogFinalizationEnd("dbmMultilizer.DataModuleDestroy");
}

std::string TdbmMultilizer::NativeCode() const {
    const TDictionaryData* data = gui_.Standard.Data();
    return data && !data->Languages().empty() ? data->Languages().front().Code : kNativeCode;
}

// Searches just as TDictionary::Select does, but writes the position to the caller's variable,
// which keeps its value when the code is not found.
bool TdbmMultilizer::SelectIn(const TDictionary& standard, std::string_view code, int32_t& selected) {
    const int32_t found = standard.Data() ? standard.Data()->FindLanguage(code, 1) : -1;
    if (found < 0) return false;
    selected = found;
    return true;
}

std::string TdbmMultilizer::GuiCode() const {
    const TDictionaryData* data = gui_.Standard.Data();
    return data && !data->Languages().empty() ? data->Languages()[static_cast<size_t>(guiSelected_)].Code
                                              : NativeCode();
}

std::string TdbmMultilizer::ReportsCode() const {
    const TDictionaryData* data = reports_.Standard.Data();
    return data && !data->Languages().empty() ? data->Languages()[static_cast<size_t>(reportsSelected_)].Code
                                              : NativeCode();
}

std::string TdbmMultilizer::Translate(const std::string& text) {
    if (!guiEnabled_) return text;
    // The positions differ when the chain was moved by something other than ApplyLanguage, for
    // instance through Gui(). The module's own position counts, and the chain is asked to return
    // to it before the lookup.
    if (guiSelected_ != gui_.Standard.Selected()) gui_.SwitchTo(GuiCode(), userPresent_, userTextPresent_);
    return gui_.Lookup(text);
}

std::string TdbmMultilizer::TranslateTo(const std::string& code, const std::string& text) {
    // Switching back at the next lookup of the interface would miss a switch
    // that left the standard dictionary where it was but took the user
    // dictionaries out: the chain is put back at once.
    const std::string key = code.size() == 2 ? code + "0" : code;
    // The state is taken before the switch and put back even when the switch fails, because a
    // failed SwitchTo may already have changed the user dictionaries.
    const TDictionaryChain::TState before = gui_.State();
    const std::string result = gui_.SwitchTo(key, userPresent_, userTextPresent_) ? gui_.Lookup(text) : text;
    gui_.Restore(before);
    return result;
}

std::string TdbmMultilizer::TranslateReport(const std::string& text) {
    return reportsEnabled_ ? reports_.Lookup(text) : text;
}

// Falls through its sources until one gives a non-empty code. The answer is the code as found, not
// as applied: a setting " en1 " returns "EN1" while Language() becomes "EN".
std::string TdbmMultilizer::FindLanguage(bool useUserSetting) {
    std::string code;
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    if (system) {
        if (TProperty* setting = TProperty::PropertyByName("Language")) {
            // The user's copy may be missing; the setting is then null, the code stays empty and
            // GetLanguageCode decides.
            if (useUserSetting) setting = setting->GetUserProperty(false, nullptr);
            if (setting) code = text::UpperCase(text::Trim(setting->GetStringRepresentation(1)));
        }
    }
    if (code.empty()) code = text::UpperCase(text::Trim(GetLanguageCode()));
    ApplyLanguage(code, system != nullptr);
    TellSubscribers();
    return code;
}

void TdbmMultilizer::SetLanguage(const std::string& code, bool store) {
    const std::string trimmed = text::UpperCase(text::Trim(code));
    if (trimmed.empty()) {
        // FindLanguage tells the subscribers itself, so returning here avoids a second event. The
        // store flag has no effect on this path.
        FindLanguage(true);
        return;
    }
    ApplyLanguage(trimmed, true);
    // Stored before the subscribers are told, so one that reads the setting in response sees the
    // new value. The stored text is the trimmed code, not yet cut to two letters.
    if (store) SetStringProperty("Language", trimmed);
    TellSubscribers();
}

void TdbmMultilizer::ApplyLanguage(std::string code, bool changeObjectSpace) {
    if (code.empty()) code = NativeCode();
    if (code.size() > 2) code.resize(2);
    language_ = code;
    std::string dictionaryCode = code + "0";
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    if (system && changeObjectSpace) {
        // Only the object space gets "DE" for "DD"; the dictionary code keeps the original
        // letters, as in "DD0".
        const std::string objectLanguage = code == "DD" ? "DE" : code;
        TKernClass* languages = system->FindClassByExpressionName("Language");
        if (languages && languages->GetCount() > 0) {
            // A language the object space refuses costs just a warning, and the dictionaries are
            // still switched below.
            try {
                KernSetCurrentLanguageByName(system, objectLanguage);
            } catch (const std::exception& e) {
                LogWarn("", Format("The object space has no language %s: %s", {objectLanguage, e.what()}));
            }
        }
        // With the code "EN" and a "Jargon" setting of 2 the dictionary code becomes "EN2";
        // without the setting it stays "EN0".
        if (TProperty* jargon = TProperty::PropertyByName("Jargon"))
            dictionaryCode = code + std::to_string(jargon->AsInteger());
    }
    // Chain and module position are moved by the same search, so they agree afterwards and
    // Translate has no need to switch. When the standard dictionary lacks the code, both stay
    // where they were, although language_ already holds the new code.
    gui_.SwitchTo(dictionaryCode, userPresent_, userTextPresent_);
    SelectIn(gui_.Standard, dictionaryCode, guiSelected_);
}

std::string TdbmMultilizer::GetDictionaryLanguage() const {
    const TDictionaryData* data = gui_.Standard.Data();
    if (!data || data->Languages().empty()) return "DE";
    return text::UpperCase(text::Sub(data->Languages().front().Name, 0, 2));
}

int32_t TdbmMultilizer::GetLanguages(std::vector<std::string>* names, std::vector<std::string>* codes) {
    const TDictionaryData* data = gui_.Standard.Data();
    if (!data) return 0;
    // Only the two letters are compared, so a current "EN2" still matches the listed "EN0".
    const std::string current = GuiCode().substr(0, 2);
    int32_t position = 0;
    int32_t count = 0;
    for (const TDictionaryLanguage& language : data->Languages()) {
        if (language.Code.size() < 3 || language.Code[2] != '0') continue;
        if (names) names->push_back(Translate(language.Name));
        if (codes) codes->push_back(language.Code.substr(0, 2));
        // The position counts listed entries, not dictionary positions. With DE0, EN0, EN2 and FR0
        // the list is DE, EN, FR, and a current FR gives 2 instead of 3. It stays 0 when the
        // current language is not listed.
        if (language.Code.substr(0, 2) == current) position = count;
        ++count;
    }
    return position;
}

void TdbmMultilizer::SetReportLanguage(const std::string& code) {
    // An empty code keeps the current report language. The interface chain is not touched in
    // either case.
    if (code.empty()) return;
    reports_.SelectAll(code, userPresent_, userTextPresent_);
    SelectIn(reports_.Standard, code, reportsSelected_);
}

void TdbmMultilizer::CloseDictionaries() {
    // Only the flags are cleared; the loaded data stays in the chains, so GetLanguages and GuiCode
    // still answer from it.
    guiEnabled_ = false;
    reportsEnabled_ = false;
}

std::string TdbmMultilizer::TranslateObjectText(TDateFilterContainer* container) {
    TLinkRolle* role = container->RolleObject();
    const std::string roleName = role ? role->BezeichnungMember()->GetAsString() : std::string();
    const std::string own = container->GetStringRepresentation(1);
    std::string result = Translate(roleName);
    const size_t roleLength = text::Length(roleName);
    // Role name and remainder are translated separately, so the dictionaries need no entry for
    // each combination. For the role "Datum" (5 characters) and the text "Datum Heute" (11), 11 >=
    // 7 holds and the part from offset 6, "Heute", is translated and appended after a blank.
    if (text::Length(own) >= roleLength + 2) result += " " + Translate(text::Sub(own, roleLength + 1, 50));
    return result;
}

std::vector<TDictionaryProblem> TdbmMultilizer::Problems() const {
    std::vector<TDictionaryProblem> problems;
    // The interface chain is enough here: the report chain holds the same data and would list each
    // problem twice.
    for (const TDictionary* d : {&gui_.Standard, &gui_.User, &gui_.UserText})
        if (d->Data()) problems.insert(problems.end(), d->Data()->Problems().begin(), d->Data()->Problems().end());
    return problems;
}

TdbmMultilizer* dbmMultilizer() { return *module; }

std::string MultilizerTranslate(const std::string& text) {
    TdbmMultilizer* m = *module;
    return m ? m->Translate(text) : text;
}

std::string MultilizerTranslateTo(const std::string& code, const std::string& text) {
    TdbmMultilizer* m = *module;
    return m ? m->TranslateTo(code, text) : text;
}

std::string MultilizerTranslatedAppTitle() { return MultilizerTranslate("Kalmor"); }

// ------------------------------------------------------------ manager

std::string TMultilizerTranslationMgr::Translate(const std::string& text) { return MultilizerTranslate(text); }

std::string TMultilizerTranslationMgr::TranslateToLanguage(const std::string& languageKey, const std::string& text) {
    return MultilizerTranslateTo(languageKey, text);
}

void TMultilizerTranslationMgr::SetLanguage(const std::string& code, bool save) {
    // Without a module nothing can be applied, but subscribers still get the event; with one, the
    // module sends it.
    if (TdbmMultilizer* m = *module) m->SetLanguage(code, save);
    else LanguageChanged();
}

std::string TMultilizerTranslationMgr::GetLanguage(int kind) {
    // More than a query: it chooses and applies the language again and notifies the subscribers.
    // GetLanguageCode reads the current code without these effects.
    if (TdbmMultilizer* m = *module) return m->FindLanguage(kind != 0);
    LanguageChanged();
    return "DE";
}

std::string TMultilizerTranslationMgr::GetLanguageCode() {
    TdbmMultilizer* m = *module;
    return m ? m->Language() : "DE";
}

std::string TMultilizerTranslationMgr::GetAppTitle() { return MultilizerTranslatedAppTitle(); }

int TMultilizerTranslationMgr::FillLanguages(std::vector<std::string>* names, std::vector<std::string>* codes) {
    TdbmMultilizer* m = *module;
    return m ? m->GetLanguages(names, codes) : 0;
}

void TMultilizerTranslationMgr::SubscribeToLanguage(TKernSubscriber* subscriber, int requestedEvent) {
    // A null subscriber is ignored. The subscription covers the language event alone, and
    // requestedEvent is passed along with it for the subscriber.
    if (subscriber) publisher_.AddSmallSubscription(subscriber, KernEventSet({kLanguageChanged}), requestedEvent);
}

std::string TMultilizerTranslationMgr::GetDictionaryLanguage() {
    TdbmMultilizer* m = *module;
    return m ? m->GetDictionaryLanguage() : "DE";
}

void TMultilizerTranslationMgr::LanguageChanged() { publisher_.SendEvent(&publisher_, kLanguageChanged); }

void RegisterMultilizerTranslationMgr() { RegisterTranslationMgr(std::make_unique<TMultilizerTranslationMgr>()); }

}  // namespace kalmor
