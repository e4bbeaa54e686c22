// System settings: found by name without regard to case, typed values and
// their text forms, object settings and masked settings.
#include <gtest/gtest.h>

#include <filesystem>

#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "business/common/SettingsByName.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/SystemSpace.h"
#include "foundation/SecretBox.h"
#include "foundation/xonErrors.h"
#include "foundation/xonIniFile.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "platform/FormatSettings.h"
#include "testing/base/Messages.h"
#include "testing/foundation/ScopedSecretKey.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {
namespace {

// Two settings carry the same name and differ in their user, so the lookup has a wrong candidate
// it could return.
TEST(SystemSettings, FoundByNameInAnyCaseNeverAsAUsersCopyAndUnderANewNameAtOnce) {
    SystemSpace space;
    auto* lock = space.Setting<TDateTimeProperty>("Sperrdatum");
    auto* user = space.New<TProjektbearbeiter>();
    auto* copy = space.Setting<TDateTimeProperty>("Sperrdatum");
    copy->SetBearbeiterObject(user);
    // Both settings survive the reopening although nothing was saved explicitly; from here on the
    // test works with objects fetched again, not with the pointers made before.
    space.Reopen();

    TProperty* found = TProperty::PropertyByName("sperrdatum");
    ASSERT_NE(found, nullptr);
    // No user id on the found object tells that it is the general setting and not the copy.
    EXPECT_EQ(found->BearbeiterMember()->GetObjectId(), nullptr);
    EXPECT_EQ(TProperty::PropertyByName("SPERRDATUM"), found);
    EXPECT_EQ(TProperty::PropertyByName("Sperrdatum2"), nullptr);
    (void)lock;

    // "Sperrdatum2" was just looked up without a hit, so a lookup that remembered misses or old
    // names would fail here. No save lies between the renaming and the two lookups.
    found->PropertyNameMember()->SetAsString("Sperrdatum2");
    EXPECT_EQ(TProperty::PropertyByName("sperrdatum"), nullptr);
    EXPECT_EQ(TProperty::PropertyByName("sperrdatum2"), found);
    // A setting made now is found too; one that is given a user no longer.
    auto* fresh = space.Setting<TBooleanProperty>("Neu");
    EXPECT_EQ(TProperty::PropertyByName("neu"), fresh);
    // The user is fetched again from its class list because the pointer from before the reopening
    // is not used any more; index 0 is the one user this test made.
    fresh->SetBearbeiterObject(static_cast<TProjektbearbeiter*>(space.System()->GetClassByExpressionName("Projektbearbeiter")->GetKernObject(0)));
    EXPECT_EQ(TProperty::PropertyByName("neu"), nullptr);
}

TEST(SystemSettings, TextFormsOfYesNoChoiceMinutesAndNumbers) {
    SystemSpace space;
    // Swiss German settings use a point as decimal sign, as the texts "1.50" and "12.3456" below
    // do.
    SetFormatSettings(SwissGermanFormatSettings());
    auto* yes = space.Setting<TBooleanProperty>("JaNein");
    struct BoolCase {
        const char* Text;
        bool Value;
    };
    // The expected values alternate, so a text that was silently ignored would leave the previous
    // value and be noticed. Whatever word was written, the text read back is "Ja" or "Nein".
    for (const BoolCase& c : {BoolCase{"ja", true}, BoolCase{"No", false}, BoolCase{"Y", true}, BoolCase{"nein", false},
                              BoolCase{"YES", true}}) {
        yes->SetStringRepresentation(1, c.Text);
        EXPECT_EQ(yes->AsBoolean(), c.Value) << c.Text;
        EXPECT_EQ(yes->GetStringRepresentation(1), c.Value ? "Ja" : "Nein");
    }
    EXPECT_EQ(MessageOf<Exception>([&] { yes->SetStringRepresentation(1, "1"); }),
              "TBooleanProperty.SetStringRepresentation: kein gültiger boolscher Wert.");
    // The refused "1" leaves the value that "YES" set in the last round.
    EXPECT_TRUE(yes->AsBoolean());
    // Leaves the setting at no, which the reader by name expects further down.
    yes->SetStringRepresentation(1, "N");

    auto* choice = space.Setting<TAuswahlProperty>("Auswahl");
    // The quotes keep the entry with the blank together and are not part of its text. Indexes
    // count from 0: rot is 0, hell grün 1, blau 2.
    choice->AuswahllisteMember()->SetAsString("rot,\"hell grün\",blau");
    // Writing takes the index as text while reading gives the entry, so the text read back cannot
    // simply be written again.
    choice->SetStringRepresentation(1, "1");
    EXPECT_EQ(choice->GetStringRepresentation(1), "hell grün");
    choice->SetStringRepresentation(1, "2");
    EXPECT_EQ(choice->AsInteger(), 2);
    EXPECT_EQ(choice->GetStringRepresentation(1), "blau");
    // With three entries the highest index is 2, so "3" is the first one too high.
    for (const char* refused : {"3", "-2"})
        EXPECT_EQ(MessageOf<Exception>([&] { choice->SetStringRepresentation(1, refused); }),
                  "TAuswahlProperty.SetStringRepresentation: Value liegt nicht innerhalb des Auswahlbereichs.")
            << refused;
    // Unlike an index out of range, a text that is no number raises nothing; the choice stays at
    // 2, as it also did through both refusals.
    choice->SetStringRepresentation(1, "x");
    EXPECT_EQ(choice->AsInteger(), 2);

    // The value of this setting selects how minutes are shown: with 1 the 90 minutes read "1:30",
    // with 2 they read as decimal hours, 90 / 60 = "1.50". The stored number stays the same.
    auto* display = space.Setting<TIntegerProperty>("AnzeigeMinuten");
    auto* minutes = space.Setting<TMinutenProperty>("Dauer");
    minutes->SetStringRepresentation(1, " ");
    EXPECT_EQ(minutes->GetStringRepresentation(1), "");
    display->PropertyValueMember()->SetAsInteger(1);
    minutes->SetStringRepresentation(1, "1:30");
    EXPECT_EQ(minutes->AsInteger(), 90);
    EXPECT_EQ(minutes->GetStringRepresentation(1), "1:30");
    display->PropertyValueMember()->SetAsInteger(2);
    EXPECT_EQ(minutes->GetStringRepresentation(1), "1.50");
    // An empty text clears the value to null, which differs from a duration of 0 minutes.
    minutes->SetStringRepresentation(1, "");
    EXPECT_TRUE(minutes->PropertyValueMember()->IsNull());

    auto* amount = space.Setting<TCurrencyProperty>("Betrag");
    // Currency values are held as integers scaled by 10000: 12.3456 becomes 123456, and the
    // integer 7 below converts to 70000.
    amount->SetStringRepresentation(1, "12.3456");
    EXPECT_EQ(amount->AsCurrency().Scaled, 123456);
    auto* count = space.Setting<TIntegerProperty>("Anzahl");
    count->SetStringRepresentation(1, "7");
    EXPECT_EQ(count->AsCurrency().Scaled, 70000);
    EXPECT_EQ(MessageOf<Exception>([&] { count->AsBoolean(); }), "TIntegerProperty.AsBoolean: Umwandlung nicht möglich.");
    EXPECT_EQ(MessageOf<Exception>([&] { yes->AsInteger(); }), "TBooleanProperty.AsInteger: Umwandlung nicht möglich.");

    // The typed readers by name; missing settings count as empty.
    EXPECT_EQ(GetIntegerProperty("anzahl"), 7);
    EXPECT_FALSE(GetBoolProperty("JaNein"));
    EXPECT_EQ(GetPropertyAsString("Auswahl"), "blau");
    // Reading a missing name gives 0 or an empty text, whereas writing to one raises an error, as
    // the last check shows.
    EXPECT_EQ(GetIntegerProperty("Fehlt"), 0);
    EXPECT_EQ(GetPropertyAsString("Fehlt"), "");
    SetBoolProperty("janein", true);
    EXPECT_TRUE(GetBoolProperty("JaNein"));
    // A setting of another type is refused with the same message as a name that does not exist.
    EXPECT_EQ(MessageOf<Exception>([] { SetBoolProperty("Anzahl", true); }), "falscher Propertyname Anzahl");
    EXPECT_EQ(MessageOf<Exception>([] { SetStringProperty("Fehlt", "x"); }), "falscher Propertyname Fehlt");
}

TEST(SystemSettings, AnObjectSettingWhoseObjectIsGoneReadsAsNone) {
    SystemSpace space;
    auto* setting = space.Setting<TObjectProperty>("Standardsprache");
    EXPECT_EQ(setting->ObjectKernIDMember()->GetAsInteger(), -1);
    EXPECT_EQ(setting->AsObject(), nullptr);
    auto* language = space.New<TLanguage>();
    language->LanguageNameMember()->SetAsString("Deutsch");
    // The language is saved before the setting refers to it, since the setting holds its object by
    // id.
    space.Save();
    setting->SetObject(language);
    space.Reopen();
    auto* stored = static_cast<TObjectProperty*>(TProperty::PropertyByName("standardsprache"));
    TKernObject* found = stored->AsObject();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(static_cast<TLanguage*>(found)->LanguageNameMember()->GetAsString(), "Deutsch");

    // Another client deletes the language.
    fbtest::Exec(*space.Database(), {"DELETE FROM Lang"});
    space.Reopen();
    stored = static_cast<TObjectProperty*>(TProperty::PropertyByName("standardsprache"));
    EXPECT_EQ(stored->AsObject(), nullptr);
    // The id is back at -1, the same state as in a setting that was never given an object.
    EXPECT_EQ(stored->ObjectKernIDMember()->GetAsInteger(), -1);
}

// The masked setting "PasswordFibu" with the value, saved.
TStringProperty* SavedMaskedSetting(SystemSpace& space, const std::string& value) {
    auto* secret = space.Setting<TStringProperty>("PasswordFibu");
    // The mask is set before the value, so that the value is already sealed when it is written.
    secret->MaskedMember()->SetAsBoolean(true);
    // An empty value leaves the setting without one, for a test that puts its own text into the
    // database.
    if (!value.empty()) secret->SetStringRepresentation(1, value);
    space.Save();
    return secret;
}

TEST(SystemSettings, AMaskedValueIsStoredSealedAndNotReadWithoutLogin) {
    // Declared before the space, the key is also destroyed after it and is there for as long as
    // the space is.
    const ScopedSecretKey key;
    SystemSpace space;
    TStringProperty* secret = SavedMaskedSetting(space, "geheim-123");
    // The query has no condition and relies on the table holding just this setting.
    const std::string stored = space.Scalar("SELECT stringPropValue FROM Property").AsString();
    EXPECT_EQ(stored.rfind("{S1}", 0), 0u) << stored;
    EXPECT_EQ(stored.find("geheim"), std::string::npos);
    EXPECT_NE(DescrambleSetting(stored, 'P'), "geheim-123");  // not the fixed-key form of older releases
    // This function opens the stored text without asking for rights; the two readers below ask and
    // refuse, as nobody is logged in.
    EXPECT_EQ(MaskedSettingClearText(stored), "geheim-123");
    EXPECT_THROW(secret->GetStringRepresentation(1), ExonMemberRightError);
    EXPECT_THROW(GetPropertyAsString("PasswordFibu"), ExonMemberRightError);
}

// The fixed-key form of older releases is still read and is stored sealed
// at the setting's next save.
TEST(SystemSettings, AnOlderMaskedValueIsStoredSealedAtTheNextSave) {
    const ScopedSecretKey key;
    SystemSpace space;
    TStringProperty* secret = SavedMaskedSetting(space, "");
    const std::string older = ScrambleSetting("alt-456", 'P');
    // Written by SQL, the old form reaches the table without passing the setting's members, which
    // would seal it.
    fbtest::Exec(*space.Database(), {"UPDATE Property SET stringPropValue = '" + older + "'"});
    space.Reopen();
    secret = static_cast<TStringProperty*>(TProperty::PropertyByName("PasswordFibu"));
    EXPECT_EQ(MaskedSettingClearText(secret->PropertyValueMember()->GetAsString()), "alt-456");
    // Changing the caption gives the save a reason to write this setting; the value itself is not
    // touched, yet it must come out sealed.
    secret->PropertyCaptionMember()->SetAsString("Passwort der Buchhaltung");
    GetUpdateDbTracker().UpdateDatabase();  // the program's save
    const std::string renewed = space.Scalar("SELECT stringPropValue FROM Property").AsString();
    EXPECT_EQ(renewed.rfind("{S1}", 0), 0u) << renewed;
    EXPECT_EQ(MaskedSettingClearText(renewed), "alt-456");
}

// Without a usable key a new value is refused and the setting keeps the one
// it had, written by name or into its value member.
TEST(SystemSettings, AMaskedValueRefusedForWantOfTheKeyKeepsTheValueItHad) {
    const ScopedSecretKey key;
    SystemSpace space;
    TStringProperty* secret = SavedMaskedSetting(space, "geheim-123");
    const std::string stored = secret->PropertyValueMember()->GetAsString();
    // The key has already sealed one value in this test, so the refusals below show that its file
    // is needed again for each new value.
    std::filesystem::remove(key.File());
    EXPECT_THROW(secret->SetStringRepresentation(1, "neu-789"), ESecretKeyError);
    EXPECT_EQ(secret->PropertyValueMember()->GetAsString(), stored);
    EXPECT_THROW(secret->PropertyValueMember()->SetAsString("neu-789"), ESecretKeyError);
    EXPECT_EQ(secret->PropertyValueMember()->GetAsString(), stored);
    // Saving still works without the key, and the sealed text in the database stays as it was.
    space.Save();
    EXPECT_EQ(space.Scalar("SELECT stringPropValue FROM Property").AsString(), stored);
}

}  // namespace
}  // namespace kalmor::test
