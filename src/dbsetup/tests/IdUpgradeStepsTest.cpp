/*
 * Runs the id upgrade steps on a database that each test first fills with rows in an older form.
 * The steps go either through a manager that picks and records what runs, or straight through one
 * handler's Execute, which bypasses the manager. Rows are made in the object space, saved,
 * converted and mostly read back over a second connection, where a change shows only once it has
 * been committed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/common/Environment.h"
#include "business/links/BLinks.h"
#include "dbsetup/IdUpgradeSteps.h"
#include "dbsetup/UpgradeManager.h"
#include "dbsetup/tests/UpgradeDatabase.h"
#include "foundation/PasswordHashHelper.h"
#include "foundation/xonIniFile.h"
#include "kern/KernMLString.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

class IdStepsTest : public UpgradeDatabaseTest {
protected:
    void SetUp() override {
        UpgradeDatabaseTest::SetUp();
        RegisterIdSteps(steps_);
    }
    // Makes an active user whose password text is stored as given, so a test can plant a scrambled
    // password, a hash or an empty text. Nothing is committed until the test calls Save.
    TProjektbearbeiter* User(const std::string& login, const std::string& storedPassword) {
        auto* user = New<TProjektbearbeiter>("Projektbearbeiter");
        user->loginNameMember()->SetAsString(login);
        user->AktivMember()->SetAsBoolean(true);
        user->passwdMember()->SetAsString(storedPassword);
        return user;
    }
    TUpgradeManager steps_;
};

}  // namespace

// The first early id step records the ids that a database of at least
// their number has already, so that those steps never run on it.
TEST_F(IdStepsTest, ADatabaseAt5605000HasTheStepsUpToItsVersionRecordedFirst) {
    SetStoredVersion(5605000);
    auto* planLink = New<TWrapperLinkTyp>("WrapperLinkTyp");
    planLink->EintragIDMember()->SetAsString("LnkBearbeiterRessourcenplan");
    auto* interval = New<TIntegerProperty>("IntegerProperty");
    interval->PropertyNameMember()->SetAsString("EffPlanungsIntervall");
    Save();
    // Four of the expected ids are at most 5605000 and are recorded without running; 5607005 lies
    // above the version, so its record comes from its own turn in the early phase. The part after
    // the @ is the version passed here.
    steps_.RunEarlyConversions(5605000);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"5600000@5605000", "5602000@5605000", "5603013@5605000",
                                                    "5605000@5605000", "5607005@5605000"}));
    // 5605000 did not run: its setting is still there.
    EXPECT_EQ(Committed("select kern_id from property where propertyname = 'EffPlanungsIntervall'").size(), 1u);
}

// Passwords still in the scrambled form of older releases become hashes;
// hashes stay as they are, an empty password stays empty, and the users log
// in with the passwords they had.
TEST_F(IdStepsTest, PasswordsBecomeHashesAndTheUsersLogInAsBefore) {
    const std::string kept = TPasswordHashHelper::HashPassword("schon-gehasht");
    User("anna", ScrambleSetting("Geheim-1", kLegacyUserPasswordKey));
    User("beat", ScrambleSetting("zweites Wort", kLegacyUserPasswordKey));
    User("cleo", kept);
    User("dora", ScrambleSetting("", kLegacyUserPasswordKey));
    Save();
    steps_.RunLateConversions(6000000);

    // Sorting by login name fixes the positions: 0 is anna, 1 beat, 2 cleo, 3 dora. The coalesce
    // lets dora's password count as empty whether it is stored as null or as an empty text.
    const std::vector<std::string> stored =
        CommittedTexts("select coalesce(passwd, '') from projektbearbeiter order by loginname");
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_TRUE(TPasswordHashHelper::IsPasswordHash(stored[0]));
    EXPECT_TRUE(TPasswordHashHelper::IsPasswordHash(stored[1]));
    EXPECT_EQ(stored[2], kept);
    EXPECT_EQ(stored[3], "");
    const std::vector<std::string> recorded = Recorded();
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), "6100000@6000000"), recorded.end());

    // A new object space makes the logins work on the stored passwords instead of the objects
    // changed above; the users created before go with the old space.
    Reopen();
    struct Case {
        const char* login;
        const char* password;
        bool valid;
    };
    // The last case differs from anna's password just in the case of its first letter and must be
    // refused.
    for (const Case& c : {Case{"anna", "Geheim-1", true}, Case{"beat", "zweites Wort", true},
                          Case{"cleo", "schon-gehasht", true}, Case{"dora", "", true}, Case{"anna", "geheim-1", false}})
        EXPECT_EQ(space_->Session()->DoLogin(c.login, c.password), c.valid) << c.login << " / " << c.password;
}

TEST(IdSteps, ExpressionsOfSelectionSettingsNameTheClassInstances) {
    // The leading class name gets a capital and .allInstances, and what follows the first dot or
    // arrow stays: projekt.name becomes Projekt.allInstances.name. An expression that already
    // names the instances comes back unchanged.
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {{"projekt->select(aktiv)", "Projekt.allInstances->select(aktiv)"},
                 {"projekt.name", "Projekt.allInstances.name"},
                 {"Projekt.allInstances->select(aktiv)", "Projekt.allInstances->select(aktiv)"},
                 {"adresse", "Adresse.allInstances"},
                 {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(ClassExpressionOf(c.before), c.after) << c.before;
}

// The absence types' texts are read in the language most of them are
// written in; a tie takes the program's language.
TEST_F(IdStepsTest, AbsenceTypeCodesComeFromTheLanguageMostTextsAreIn) {
    for (const char* name : {"DE", "FR"}) New<TLanguage>("Language")->LanguageNameMember()->SetAsString(name);
    auto type = [this](const char* de, const char* fr) {
        auto* t = New<TAbwesenheitsTyp>("AbwesenheitsTyp");
        auto* text = static_cast<TBAMLString*>(t->BeschriebMember());
        if (*de) text->GetStringByLanguage("DE")->SetAsString(de);
        if (*fr) text->GetStringByLanguage("FR")->SetAsString(fr);
        return t;
    };
    type("Ferien", "");
    type("Frei", "");
    type("Kompensation", "");
    TAbwesenheitsTyp* french = type("", "Maladie");
    type("", "Armee");
    type("", "Formation");
    // Three German and three French texts tie, so the program's language decides, with DD read as
    // DE. The fourth German text below makes it 4 to 3.
    EXPECT_EQ(AbsenceTextLanguage(), GetLanguageCode() == "DD" ? "DE" : GetLanguageCode());
    TAbwesenheitsTyp* german = type("Krank", "");
    EXPECT_EQ(AbsenceTextLanguage(), "DE");
    // The codes are read from the objects in memory, so no Save is needed here. With German
    // chosen, the type that has just a French text gets no code.
    TIdConv5800000(5700000).Execute();
    EXPECT_EQ(german->CodeMember()->GetAsString(), "Krank");
    EXPECT_EQ(french->CodeMember()->GetAsString(), "");
}

// Per-user copies of a setting become the user's own member; the users
// without one get the general setting's value; the settings go.
TEST_F(IdStepsTest, PerUserSettingsBecomeMembersOfTheirUsers) {
    std::vector<TProjektbearbeiter*> users;
    for (const char* login : {"u0", "u1", "u2", "u3", "u4"}) users.push_back(User(login, ""));
    auto setting = [this](TProjektbearbeiter* user, const char* value) {
        auto* s = New<TStringProperty>("StringProperty");
        s->PropertyNameMember()->SetAsString("FormPosMain");
        s->PropertyValueMember()->SetAsString(value);
        if (user) s->SetBearbeiterObject(user);
    };
    setting(nullptr, "allgemein");
    setting(users[1], "eigen-1");
    setting(users[3], "eigen-3");
    Save();
    TIdConv6100001(6000000).Execute();
    // The selects below see committed rows only, so the step's changes have to be saved first.
    Save();
    EXPECT_EQ(CommittedTexts("select formposmain from projektbearbeiter where loginname like 'u%' order by loginname"),
              (std::vector<std::string>{"allgemein", "eigen-1", "allgemein", "eigen-3", "allgemein"}));
    EXPECT_TRUE(Committed("select kern_id from property where propertyname = 'FormPosMain'").empty());
}
