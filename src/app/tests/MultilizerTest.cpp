/*
 * Checks how TdbmMultilizer picks a language from settings, ini file and locale, and how it
 * translates texts through layered dictionary files. The tests set the process locale first, fill
 * an object space where settings or business objects matter, and construct the module last,
 * because it chooses its language during construction. Locals are destroyed in reverse, so the
 * module goes before the space. Later tests put the renderer and the process-wide translation
 * manager in front of the module and check that both pass texts through its dictionaries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dbmMultilizerU.h"
#include "business/BusinessClasses.h"
#include "business/common/dmModelU.h"
#include "business/common/glbProjekt.h"
#include "foundation/TranslationManager.h"
#include "kern/KernMLString.h"
#include "kern/KernObjectId.h"
#include "kern/KernRegistries.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "kern/KernValueSet.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"
#include "testing/foundation/ScopedEnv.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// The locale of the process for one test: LANG, with LC_ALL and LC_MESSAGES
// cleared.
struct Locale {
    // LC_ALL and LC_MESSAGES outrank LANG in POSIX, so values from the shell that runs the tests
    // would win if they stayed set. Inside the initializer the inner lang is the parameter, not
    // the member.
    explicit Locale(const std::string& lang) : lang("LANG", lang) {}
    ScopedEnv all{"LC_ALL", std::nullopt};
    ScopedEnv messages{"LC_MESSAGES", std::nullopt};
    ScopedEnv lang;
};

// An object space of the business model in memory with a session and the
// languages DE, EN, FR and IT; the default system while it lives.
class Space {
public:
    Space() {
        // The registration outlives a Space, and one process builds several of them, so an entry
        // under this name is removed before it is added again. This comes before the system is
        // created and makes its first objects.
        if (ObjectIdClasses().DescriptorByName("<default>")) ObjectIdClasses().RemoveObjectIdClass("<default>");
        ObjectIdClasses().AddObjectIdClass("<default>", TKernTransientObjectId::StaticClass());
        system_ = TKernSystem::CreateWithRTInfo(nullptr, nullptr, BusinessRTModel(false, nullptr));
        TKernSystem::SetDefaultSystem(system_);
        glbProjekt::SetSession(New<TQorSession>("QorSession"));
        // The codes follow the order of the names: DE 1, EN 2, FR 3, IT 4. DD has no object here;
        // the dictionary language DD goes with the object language DE.
        int code = 1;
        for (const char* name : {"DE", "EN", "FR", "IT"}) {
            auto* language = New<TLanguage>("Language");
            language->LanguageNameMember()->SetAsString(name);
            language->IntValueMember()->SetAsInteger(code++);
        }
    }
    ~Space() {
        TKernSystem::SetDefaultSystem(nullptr);
        system_->Discard();
        system_->Free();
    }
    template <class T>
    T* New(const std::string& name) const {
        return static_cast<T*>(system_->CreateNewObjectByExpressionName(name));
    }
    void Language(const std::string& value) const {
        auto* p = New<TStringProperty>("StringProperty");
        p->PropertyNameMember()->SetAsString("Language");
        p->PropertyValueMember()->SetAsString(value);
    }
    void Jargon(int value) const {
        auto* p = New<TIntegerProperty>("IntegerProperty");
        p->PropertyNameMember()->SetAsString("Jargon");
        p->PropertyValueMember()->SetAsInteger(value);
    }
    std::string ObjectLanguage() const { return CurrentLanguageAttribute(system_)->GetStringRepresentation(1); }
    TKernSystem* System() const { return system_; }

private:
    TKernSystem* system_ = nullptr;
};

// The fields are key, language, jargon and text, separated by tabs. The key !language declares a
// language and its name. Language and jargon form the code: EN with 2 is EN2 and turns Abbrechen
// into Abort, while EN0 gives Cancel. DE has no entries beyond its declaration, so a German
// interface shows the key itself.
const char* const kStandard =
    "!language\tDE\t0\tDeutsch\n"
    "!language\tDD\t0\tDeutsch (Deutschland)\n"
    "!language\tEN\t0\tEnglish\n"
    "!language\tEN\t2\tEnglish (Treuhand)\n"
    "!language\tFR\t0\tFrançais\n"
    "Abbrechen\tEN\t0\tCancel\n"
    "Abbrechen\tEN\t2\tAbort\n"
    "Abbrechen\tDD\t0\tAbbrechen (DD)\n"
    "Abbrechen\tFR\t0\tAnnuler\n"
    "Nein\tEN\t0\tNo\n"
    "Yes\tFR\t0\tOui\n"
    "No\tFR\t0\tNon\n"
    "English\tFR\t0\tAnglais\n"
    "Kalmor\tFR\t0\tKalmor (FR)\n"
    "Leistungen\tFR\t0\tPrestations\n"
    "Gestern\tFR\t0\tHier\n";

// Declares neither EN2 nor FR, and its text for Nein is empty. These gaps fall through to the
// standard dictionary, where Nein becomes No.
const char* const kUser =
    "!language\tDE\t0\tDeutsch\n"
    "!language\tEN\t0\tEnglish\n"
    "Abbrechen\tEN\t0\tCancel (user)\n"
    "Nein\tEN\t0\t\n";

class Dictionaries : public ::testing::Test {
protected:
    void SetUp() override { dir.Write("Kalmor.mld", kStandard); }
    TestDir dir;
};

}  // namespace

TEST_F(Dictionaries, TheLanguageComesFromTheSettingsTheIniFileOrTheLocale) {
    struct Case {
        std::string name;
        std::string language;  // the setting "Language"; none when empty
        int jargon;            // the setting "Jargon"; none when below 0
        std::string ini;       // License/Language
        std::string locale;
        std::string dictionaryCode;
        std::string objectLanguage;
        std::string cancel;  // "Abbrechen" translated
    };
    // The setting " fr " is trimmed and put in upper case, beats IT of the ini file and gives FR0.
    // de_DE picks DD, which the dictionary declares, but the objects stay with DE. The dictionary
    // has no IT, so the code is DE0 and Abbrechen stays as it is, while the objects still use IT.
    const std::vector<Case> cases = {
        {"setting with jargon", "EN", 2, "", "de_CH.UTF-8", "EN2", "EN", "Abort"},
        {"German of Germany", "", -1, "", "de_DE.UTF-8", "DD0", "DE", "Abbrechen (DD)"},
        {"setting without jargon", " fr ", -1, "IT", "de_CH.UTF-8", "FR0", "FR", "Annuler"},
        {"ini before locale", "", -1, "EN", "fr_CH.UTF-8", "EN0", "EN", "Cancel"},
        {"French locale", "", 0, "", "fr_FR.UTF-8", "FR0", "FR", "Annuler"},
        {"a language the dictionary lacks", "IT", -1, "", "de_CH.UTF-8", "DE0", "IT", "Abbrechen"},
    };
    for (const Case& c : cases) {
        Locale locale(c.locale);
        // The cases share one directory, so the file is written even without a value; otherwise
        // the ini of the case before would still count.
        dir.Write("Kalmor.ini", c.ini.empty() ? "" : "[License]\nLanguage=" + c.ini + "\n");
        Space space;
        if (!c.language.empty()) space.Language(c.language);
        if (c.jargon >= 0) space.Jargon(c.jargon);
        TdbmMultilizer module(dir.Path());
        EXPECT_EQ(module.GuiCode(), c.dictionaryCode) << c.name;
        EXPECT_EQ(space.ObjectLanguage(), c.objectLanguage) << c.name;
        EXPECT_EQ(module.Translate("Abbrechen"), c.cancel) << c.name;
    }
}

TEST_F(Dictionaries, ALoggedInUserChoosesWithTheirOwnCopyOfTheSetting) {
    Locale locale("de_CH.UTF-8");
    Space space;
    auto* setting = space.New<TStringProperty>("StringProperty");
    setting->PropertyNameMember()->SetAsString("Language");
    setting->PropertyValueMember()->SetAsString("EN");
    setting->ScopeMember()->SetAsInteger(1);
    TdbmMultilizer module(dir.Path());
    EXPECT_EQ(module.GuiCode(), "EN0");

    auto* user = space.New<TProjektbearbeiter>("Projektbearbeiter");
    auto* own = space.New<TStringProperty>("StringProperty");
    own->PropertyNameMember()->SetAsString("Language");
    own->PropertyValueMember()->SetAsString("FR");
    own->SetBearbeiterObject(user);
    glbProjekt::Session()->SetLoginObject(user);
    // Logging in does not switch the language by itself: both calls still give the shared EN.
    // SetLanguage with an empty name makes the module choose again, and now the user's own FR wins
    // over the shared EN and the locale.
    EXPECT_EQ(module.FindLanguage(false), "EN");
    EXPECT_EQ(module.GuiCode(), "EN0");
    module.SetLanguage("", false);
    EXPECT_EQ(module.GuiCode(), "FR0");
    EXPECT_EQ(space.ObjectLanguage(), "FR");
}

// No Space is made here, so there is no setting to read and the code ends in 0. Language gives the
// code without the jargon digit, DD for DD0, and a name in lower case is accepted.
TEST_F(Dictionaries, WithoutAnObjectSpaceTheJargonIsZero) {
    Locale locale("de_DE.UTF-8");
    TdbmMultilizer module(dir.Path());
    EXPECT_EQ(module.GuiCode(), "DD0");
    EXPECT_EQ(module.Language(), "DD");
    module.SetLanguage("en", false);
    EXPECT_EQ(module.GuiCode(), "EN0");
    EXPECT_EQ(module.Translate("Abbrechen"), "Cancel");
}

TEST_F(Dictionaries, UserDictionariesComeBeforeTheStandardOneWhenTheirFilesExist) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> files;
        bool user;
        bool userText;
        std::string cancel;
    };
    const std::string textLanguages = "!language\tDE\t0\tDeutsch\n!language\tEN\t0\tEnglish\n";
    const std::string text = "Abbrechen\tEN\t0\tCancel (text)\n";
    // The text dictionary comes before the user dictionary and that before the standard one; the
    // last case has all three. UserDict.txt counts only together with UserLng.txt, and UserLng.txt
    // alone adds nothing.
    const std::vector<Case> cases = {
        {"standard only", {}, false, false, "Cancel"},
        {"user dictionary", {{"User.mld", kUser}}, true, false, "Cancel (user)"},
        // Even one that declares its languages itself.
        {"text dictionary without language file", {{"User.mld", kUser}, {"UserDict.txt", textLanguages + text}}, true,
         false, "Cancel (user)"},
        {"language file without text dictionary", {{"UserLng.txt", textLanguages}}, false, false, "Cancel"},
        {"text dictionary", {{"User.mld", kUser}, {"UserDict.txt", text}, {"UserLng.txt", textLanguages}}, true, true,
         "Cancel (text)"},
    };
    Locale locale("en_GB.UTF-8");
    for (const Case& c : cases) {
        TestDir folder;
        folder.Write("Kalmor.mld", kStandard);
        for (const auto& [name, content] : c.files) folder.Write(name, content);
        TdbmMultilizer module(folder.Path());
        EXPECT_EQ(module.UserDictionaryPresent(), c.user) << c.name;
        EXPECT_EQ(module.UserTextDictionaryPresent(), c.userText) << c.name;
        EXPECT_EQ(module.Translate("Abbrechen"), c.cancel) << c.name;
        // An empty translation of a user dictionary is no translation.
        EXPECT_EQ(module.Translate("Nein"), "No") << c.name;
        EXPECT_EQ(module.Translate("Unbekannt"), "Unbekannt") << c.name;
    }
}

TEST_F(Dictionaries, TranslatingIntoAnotherLanguageLeavesTheInterfaceLanguage) {
    dir.Write("User.mld", kUser);
    Locale locale("en_GB.UTF-8");
    TdbmMultilizer module(dir.Path());
    // A language the dictionaries lack leaves the interface's chain whole.
    EXPECT_EQ(module.TranslateTo("ES", "Abbrechen"), "Abbrechen");
    EXPECT_EQ(module.Translate("Abbrechen"), "Cancel (user)");
    // The user dictionary has no EN2: it is left out for that language.
    EXPECT_EQ(module.TranslateTo("EN2", "Abbrechen"), "Abort");
    EXPECT_EQ(module.TranslateTo("FR", "Abbrechen"), "Annuler");
    // ES is asked again after a successful call: the key must come back, not Annuler left over
    // from FR.
    EXPECT_EQ(module.TranslateTo("ES", "Abbrechen"), "Abbrechen");
    EXPECT_EQ(module.Translate("Abbrechen"), "Cancel (user)");
    EXPECT_EQ(module.GuiCode(), "EN0");
}

TEST_F(Dictionaries, ReportsHaveTheirOwnLanguage) {
    Locale locale("en_GB.UTF-8");
    TdbmMultilizer module(dir.Path());
    module.SetReportLanguage("FR0");
    EXPECT_EQ(module.TranslateReport("Abbrechen"), "Annuler");
    EXPECT_EQ(module.Translate("Abbrechen"), "Cancel");
    EXPECT_EQ(module.ReportsCode(), "FR0");
    module.CloseDictionaries();
    EXPECT_EQ(module.Translate("Abbrechen"), "Abbrechen");
    EXPECT_EQ(module.TranslateReport("Abbrechen"), "Abbrechen");
}

TEST_F(Dictionaries, GetLanguagesListsTheBaseJargonLanguagesWithTheCurrentOne) {
    Locale locale("fr_CH.UTF-8");
    TdbmMultilizer module(dir.Path());
    std::vector<std::string> names;
    std::vector<std::string> codes;
    // The result is the index of the current language in the lists: DE 0, DD 1, EN 2, FR 3. EN2 is
    // left out, as its jargon is not 0.
    EXPECT_EQ(module.GetLanguages(&names, &codes), 3);
    EXPECT_EQ(codes, (std::vector<std::string>{"DE", "DD", "EN", "FR"}));
    // The names are looked up themselves: English has a French entry and becomes Anglais, the
    // others have none and stay.
    EXPECT_EQ(names, (std::vector<std::string>{"Deutsch", "Deutsch (Deutschland)", "Anglais", "Français"}));
    EXPECT_EQ(module.GetDictionaryLanguage(), "DE");
}

TEST_F(Dictionaries, AMalformedLineIsReportedAndTheRestIsTranslated) {
    const std::string standard = kStandard;
    const auto badLine = static_cast<int>(std::count(standard.begin(), standard.end(), '\n')) + 1;
    dir.Write("Kalmor.mld", standard + "Speichern\tEN\t0\n" + "Schliessen\tEN\t0\tClose\n");
    Locale locale("en_GB.UTF-8");
    TdbmMultilizer module(dir.Path());
    ASSERT_EQ(module.Problems().size(), 1u);
    EXPECT_EQ(module.Problems()[0].Text(), dir.File("Kalmor.mld") + ", line " + std::to_string(badLine) + ": an entry has 4 fields, not 3");
    EXPECT_EQ(module.Translate("Schliessen"), "Close");
    EXPECT_EQ(module.Translate("Speichern"), "Speichern");
}

TEST_F(Dictionaries, WithoutDictionariesTextsStayAsTheyAre) {
    TestDir empty;
    Locale locale("en_GB.UTF-8");
    TdbmMultilizer module(empty.Path());
    EXPECT_EQ(module.Translate("Abbrechen"), "Abbrechen");
    // Both lists may be null when just the index is wanted. Without a dictionary the language
    // still comes from the locale, as checked below.
    EXPECT_EQ(module.GetLanguages(nullptr, nullptr), 0);
    EXPECT_EQ(module.GetDictionaryLanguage(), "DE");
    EXPECT_EQ(module.Language(), "EN");
}

TEST_F(Dictionaries, TheTranslatingRendererShowsYesAndNoTranslated) {
    Locale locale("fr_CH.UTF-8");
    TdbmMultilizer module(dir.Path());
    EXPECT_EQ(MessageOf<Exception>([&] { module.rndTranslate().GetAsString(nullptr, 1, "", nullptr); }),
              "Renderer Method from dbmQor Module not assigned");
    std::string shown;
    // Just the string function is assigned, so MayModify still throws at the end. Capturing shown
    // by reference lets the loop change what the main renderer gives.
    SetMainRendererDefaults({[&](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return shown; },
                             nullptr, nullptr});
    // The dictionary has no entry for the single letters, yet Y gives Oui and N gives Non, the
    // texts of Yes and No. Ja has no entry and stays.
    for (const auto& [value, expected] : std::vector<std::pair<std::string, std::string>>{
             {"Y", "Oui"}, {"N", "Non"}, {"Abbrechen", "Annuler"}, {"Yes", "Oui"}, {"Ja", "Ja"}}) {
        shown = value;
        EXPECT_EQ(module.rndTranslate().GetAsString(nullptr, 1, "", nullptr), expected) << value;
    }
    EXPECT_EQ(MessageOf<Exception>([&] { module.rndTranslate().MayModify(nullptr, 1, "", nullptr); }),
              "Renderer Method from dbmQor Module not assigned");
}

TEST_F(Dictionaries, ADateFilterContainerShowsItsRoleAndItsFilterTranslated) {
    Locale locale("fr_CH.UTF-8");
    TKernOcl::RegisterAsSystemEvaluator();
    Space space;
    TdbmMultilizer module(dir.Path());
    auto* role = space.New<TGenericLinkRolle>("GenericLinkRolle");
    role->BezeichnungMember()->SetAsString("Leistungen");
    auto* container = space.New<TDateFilterContainer>("DateFilterContainer");
    container->SetRolleObject(role);
    container->FilteredMember()->SetAsBoolean(false);
    EXPECT_EQ(module.rndTranslate().GetAsString(container, 1, "", nullptr), "Prestations");
    container->FilteredMember()->SetAsBoolean(true);
    container->VonDatumMember()->SetAsDateTime(Today() - 1);
    container->BisDatumMember()->SetAsDateTime(Today() - 1);
    // No entry holds this whole text, so the renderer has to translate role and filter apart:
    // Leistungen to Prestations and Gestern to Hier.
    ASSERT_EQ(container->GetStringRepresentation(1), "Leistungen Gestern");
    EXPECT_EQ(module.rndTranslate().GetAsString(container, 1, "", nullptr), "Prestations Hier");
}

TEST_F(Dictionaries, TheManagerOfTheProcessTranslatesThroughTheModuleAndTellsLanguageChanges) {
    Locale locale("de_CH.UTF-8");
    Space space;
    // An empty setting chooses nothing, so the locale gives DE. The object is there to receive the
    // choice that SetLanguage stores below.
    space.Language("");
    RegisterMultilizerTranslationMgr();
    int changes = 0;
    TKernPassthroughSubscriber watcher([&](TObject*, int32_t, int32_t requested) {
        if (requested == 42) ++changes;
    });
    GetTranslationMgr().SubscribeToLanguage(&watcher, 42);
    EXPECT_EQ(GetTranslationMgr().GetLanguage(0), "DE");
    EXPECT_EQ(changes, 1);
    {
        // The block ends the module while the manager lives on. Inside it the manager hands texts
        // to the module; after it, texts come back unchanged and the language is DE again.
        TdbmMultilizer module(dir.Path());
        EXPECT_EQ(changes, 2);
        GetTranslationMgr().SetLanguage(" fr ", true);
        EXPECT_EQ(changes, 3);
        EXPECT_EQ(TProperty::PropertyByName("Language")->GetStringRepresentation(1), "FR");
        EXPECT_EQ(GetTranslationMgr().GetLanguageCode(), "FR");
        EXPECT_EQ(Translate("Abbrechen"), "Annuler");
        EXPECT_EQ(TranslateToLanguage("EN2", "Abbrechen"), "Abort");
        EXPECT_EQ(GetTranslatedAppTitle(), "Kalmor (FR)");
        EXPECT_EQ(TranslateValueSetCaption("No"), "Non");
        EXPECT_EQ(GetTranslationMgr().FillLanguages(nullptr, nullptr), 3);
    }
    EXPECT_EQ(Translate("Abbrechen"), "Abbrechen");
    EXPECT_EQ(TranslateValueSetCaption("No"), "No");
    EXPECT_EQ(GetTranslationMgr().GetLanguage(1), "DE");
    EXPECT_EQ(GetTranslatedAppTitle(), "Kalmor");
}
