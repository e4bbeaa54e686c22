// Helpers on the object space's database, users found by condition, the
// database version as a number and the environment of the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "business/BusinessClasses.h"
#include "business/common/Environment.h"
#include "business/common/SystemDatabase.h"
#include "business/common/glbProjekt.h"
#include "business/tests/SystemSpace.h"
#include "foundation/PasswordHashHelper.h"
#include "foundation/xonIniFile.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "testing/base/Messages.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {
namespace {

// Exercises the database helpers in two ways: DeleteByIds is first given a callback that only
// collects its statements, while other tests fill a SystemSpace and look the objects up again
// through SQL or conditions. Where a helper reads the database afresh, the space is saved or
// reopened first, so order matters inside those tests. The tests on the Environment fixture need
// no object space: they write a configuration file, set locale variables or a command line, and
// compare the derived codes and the system information text with literal expectations.
TEST(SystemDatabaseHelpers, DeleteByIdsTakesIntegersOnlyAndDeletesTwoHundredAtATime) {
    std::vector<std::string> ids;
    for (int i = 1; i <= 450; ++i) ids.push_back(std::to_string(i));
    std::vector<size_t> batches;
    DeleteByIds("Upgrade", ids, [&](const std::string& sql) {
        EXPECT_EQ(sql.rfind("delete from Upgrade where kern_id in (", 0), 0u);
        // A list of n ids holds n - 1 commas and the rest of the statement holds none, so 199
        // commas mean a batch of 200.
        batches.push_back(static_cast<size_t>(std::count(sql.begin(), sql.end(), ',')) + 1);
    });
    EXPECT_EQ(batches, (std::vector<size_t>{200, 200, 50}));

    int runs = 0;
    const auto count = [&](const std::string&) { ++runs; };
    // The valid "3" stands before the bad id, so a helper that checked while deleting could
    // already have run a statement. The last text is a plain number but has 20 digits, more than
    // 64 bits can hold.
    for (const char* bad : {"1) or (1=1", "", "12a", "--1", "1.5", "99999999999999999999"})
        EXPECT_EQ(MessageOf<Exception>([&] { DeleteByIds("Upgrade", {"3", bad}, count); }),
                  Format("DeleteByIds: %s is not an integer", {bad}))
            << bad;
    // The id is valid here, so the exception has to come from the table name.
    EXPECT_THROW(DeleteByIds("Upgrade; drop table Lang", {"1"}, count), Exception);
    // Checking comes before the first statement: no refused call has deleted part of its list.
    EXPECT_EQ(runs, 0);
}

TEST(SystemDatabaseHelpers, StatementsCountsAndDeletesOnTheObjectSpacesDatabase) {
    SystemSpace space;
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        auto* step = space.New<TUpgrade>();
        step->IDMember()->SetAsString("step" + std::to_string(i));
        space.Save();
        // The id is read after the save, and the SQL delete below relies on it being the kern_id
        // of the stored row.
        ids.push_back(std::to_string(KernDbValueOf(step->GetId())));
    }
    EXPECT_EQ(CountObjects(TUpgrade::StaticClass(), "1=1"), 3);
    EXPECT_EQ(CountObjects(TUpgrade::StaticClass(), "ID = 'step1'"), 1);
    // Counting works on the table of the class itself, so a class without a mapping of its own is
    // refused instead of being counted in another table.
    EXPECT_EQ(MessageOf<Exception>([] { CountObjects(TIntegerProperty::StaticClass(), "1=1"); }),
              "CountObject supported only for table mapping \"own\"");
    EXPECT_EQ(ExecuteSqlScalar("SELECT COUNT(*) FROM Upgrade").AsInteger(), 3);
    // Blanks around an id are accepted. Two of the three rows go, which leaves step1.
    DeleteByIds("Upgrade", {ids[0], " " + ids[2] + " "});
    EXPECT_EQ(ExecuteSqlScalar("SELECT COUNT(*) FROM Upgrade").AsInteger(), 1);

    // Objects by the text of their id.
    space.Reopen();
    TKernObject* found = FindObjectByKernId("  " + ids[1] + " ");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(static_cast<TUpgrade*>(found)->IDMember()->GetAsString(), "step1");
    // Text that is no integer gives null here, where DeleteByIds throws. The same answer stands
    // for a negative id and for the row deleted above.
    EXPECT_EQ(FindObjectByKernId("4x2"), nullptr);
    EXPECT_EQ(FindObjectByKernId("-1"), nullptr);
    EXPECT_EQ(FindObjectByKernId(ids[0]), nullptr);
}

TEST(SystemDatabaseHelpers, UsersByLoginAndTheirFirstPassword) {
    SystemSpace space;
    const auto user = [&](const std::string& login, bool active, const std::string& password) {
        auto* u = space.New<TProjektbearbeiter>();
        u->loginNameMember()->SetAsString(login);
        u->AktivMember()->SetAsBoolean(active);
        u->passwdMember()->SetAsString(password);
        return u;
    };
    user("anna", true, "");
    user("o'brien", true, "");
    user("bert", true, "gesetzt");
    // These two logins differ only in case. The search by login ignores case, so both match and
    // neither may be picked.
    user("doppelt", true, "");
    user("DOPPELT", true, "");
    user("ruhend", false, "");
    space.Reopen();

    EXPECT_EQ(FindActiveUserByLogin("ANNA")->loginNameMember()->GetAsString(), "anna");
    // The apostrophe has to be escaped in the condition, otherwise it would end the string literal
    // early.
    EXPECT_EQ(FindActiveUserByLogin("O'Brien")->loginNameMember()->GetAsString(), "o'brien");
    // One error text covers four cases: two matches, an inactive user, an unknown login, and
    // quotes that must be read as part of a name and not of the condition.
    for (const char* missing : {"doppelt", "ruhend", "niemand", "x' or '1'='1"})
        EXPECT_EQ(MessageOf<Exception>([&] { FindActiveUserByLogin(missing); }), "user not found") << missing;
    // Unlike the search for active users, this one finds the inactive "ruhend", and a miss gives
    // null instead of an exception.
    EXPECT_NE(FindUserByAttribute(TProjektbearbeiter::StaticClass(), "loginName", "Ruhend"), nullptr);
    EXPECT_EQ(FindUserByAttribute(TProjektbearbeiter::StaticClass(), "loginName", "keiner"), nullptr);

    EXPECT_EQ(MessageOf<Exception>([] { InitializePassword("bert", "neu"); }),
              "initializing password not allowed if existing password not empty.");
    EXPECT_EQ(FindActiveUserByLogin("bert")->passwdMember()->GetAsString(), "gesetzt");
    // An empty new password leaves the stored one empty, so the call after it is still allowed to
    // set a first password.
    InitializePassword("anna", "");
    EXPECT_EQ(FindActiveUserByLogin("anna")->passwdMember()->GetAsString(), "");
    InitializePassword("anna", "Sommer2026");
    const std::string hash = FindActiveUserByLogin("anna")->passwdMember()->GetAsString();
    // A position of 0 would mean that the stored text begins with the password itself.
    EXPECT_NE(hash.find("Sommer2026"), 0u);
    EXPECT_TRUE(TPasswordHashHelper::CheckPassword("Sommer2026", hash));
}

TEST(SystemDatabaseHelpers, OlderVersionNumbersAreMappedToTheSchemasNumbering) {
    struct Case {
        const char* Text;
        const char* Mapped;
    };
    for (const Case& c : {Case{"8.1.1.5", "4.1.0.0"}, Case{"7.9.0.0", "7.9.0.0"}, Case{"8.0.0.0", "3.1.9.4"},
                          Case{"8.1.1.1", "4.0.6.1"}, Case{"8.1.1.4", "4.0.6.1"}, Case{"8.1.1.6", "4.1.0.2"},
                          Case{"8.1.0.999", "8.1.0.999"}, Case{"5.2.3.4", "5.2.3.4"}})
        EXPECT_EQ(MapDbVersionText(c.Text), c.Mapped) << c.Text;
}

// Gives a test its own configuration file in a temporary folder and puts the three locale
// variables back afterwards, because both are state of the whole process and would leak into later
// tests.
class Environment : public ::testing::Test {
protected:
    Environment() {
        ini_ = dir_.File("Kalmor.ini");
        SetIniFileName(ini_);
        // Only variables that are set are remembered. The destructor therefore unsets all three
        // first and then restores the remembered ones, so one that was unset before ends up unset
        // again.
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"})
            if (const char* old = std::getenv(v)) saved_.emplace_back(v, old);
    }
    ~Environment() override {
        SetIniFileName("");
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }
    // Replaces the whole content of the file. The temporary stream is closed at the end of the
    // statement, so the text is on disk before a helper reads it.
    void Ini(const std::string& text) { std::ofstream(ini_) << text; }

    fbtest::TempDir dir_;
    std::string ini_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(Environment, LanguageAndCountryCodesFollowTheConfigurationAndTheLocale) {
    // Both variables take precedence over LANG in a POSIX locale and would hide the values of the
    // cases.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    struct Case {
        const char* Lang;
        const char* Language;
        const char* Country;
    };
    // Country and language are not independent: de_DE gives the language DD, but de_CH and de_AT
    // give DE. en_GB becomes UK, it_IT gives the country AN, and the locale "C" falls back to DE
    // and AN.
    for (const Case& c : {Case{"de_CH.UTF-8", "DE", "CH"}, Case{"de_DE.UTF-8", "DD", "DE"}, Case{"de_AT", "DE", "AT"},
                          Case{"fr_CH.UTF-8", "FR", "CH"}, Case{"en_GB.UTF-8", "EN", "UK"}, Case{"it_IT", "IT", "AN"},
                          Case{"C", "DE", "AN"}}) {
        setenv("LANG", c.Lang, 1);
        EXPECT_EQ(GetLanguageCode(), c.Language) << c.Lang;
        EXPECT_EQ(GetCountryCode(), c.Country) << c.Lang;
    }
    // LANG is still "C" from the last case, which gave DE, so IT can only come from the
    // configuration.
    Ini("[License]\nLanguage=IT\n");
    EXPECT_EQ(GetLanguageCode(), "IT");
}

TEST_F(Environment, TheSystemInformationNeverHoldsALoginOrAPasswordOfTheDatabaseSection) {
    Ini("[Kunde]\nDatabaseName=server:/data/kunde.fdb\nUser Name=SYSDBA\nPassword=geheim1\nPlainPassword=geheim2\n"
        "PWP=geheim3\nUser ID=sa\nProvider=SQLOLEDB\n"
        "[Notif]\nHost=relay\nPort=8091\n");
    glbProjekt::SetCommandLine({"/DB", "Kunde"});
    std::string text;
    GetSystemInfoText("Kunde", text);
    EXPECT_NE(text.find("[General]\r\nProgram Version="), std::string::npos);
    // DatabaseName and Provider follow each other directly, so the login lines between them in the
    // file are left out entirely, not masked.
    EXPECT_NE(text.find("[Database]\r\nDbSection=Kunde\r\nDatabaseName=server:/data/kunde.fdb\r\nProvider=SQLOLEDB\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[Notif]\r\nHost=relay\r\nPort=8091\r\n"), std::string::npos);
    EXPECT_NE(text.find("[LoadedObjects]"), std::string::npos);
    // The line end after "sa" restricts the search to the value and ignores words that merely
    // contain these letters. The names of the keys must be absent too.
    for (const char* secret : {"geheim", "SYSDBA", "sa\r", "User Name", "Password", "PWP", "User ID"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    // The index counts from 0 and the comparison ignores case. GetParam(1) is therefore the value
    // behind the switch, and an index past the end gives an empty text.
    EXPECT_EQ(FindParamIndex("/db"), 0);
    EXPECT_EQ(GetParam(1), "Kunde");
    EXPECT_EQ(FindParamIndex("/USERNAME"), -1);
    EXPECT_EQ(GetParam(5), "");

    std::vector<std::string> list{"a=1", "B=2", "c=3"};
    // The key is the text before "=", compared without regard to case.
    RemoveListKey(list, "b");
    EXPECT_EQ(list, (std::vector<std::string>{"a=1", "c=3"}));
}

// Crash reports and support mails carry the system information: no secret
// of the configuration or the command line may reach it in clear, however
// it is written.
TEST_F(Environment, TheSystemInformationMasksEverySecret) {
    struct Case {
        const char* section;   // "Kunde" (the database section) or "Notif"
        const char* line;      // as written in the configuration
        const char* shown;     // the line of the system information
        const char* secret;    // never in the text
    };
    // A value is masked whole when its own key names a secret, otherwise only the parts of it
    // whose key does. In the braces case "}}" is a doubled brace and does not end the value, so
    // "noch" behind the ";" must vanish as well.
    const Case cases[] = {
        {"Kunde", "Server=srv1", "Server=srv1", nullptr},
        {"Kunde", "DbPassword=geheimA", "DbPassword=*****", "geheimA"},
        {"Kunde", "ApiToken=geheimB", "ApiToken=*****", "geheimB"},
        {"Kunde", "ClientSecret=geheimC", "ClientSecret=*****", "geheimC"},
        {"Kunde", "ConnectionString=Provider=SQLOLEDB;Data Source=srv;Pwd=geheimD;Initial Catalog=k",
         "ConnectionString=Provider=SQLOLEDB;Data Source=srv;Pwd=*****;Initial Catalog=k", "geheimD"},
        // A part without "=" before the password key.
        {"Kunde", "Odbc=a;PWD=geheimE", "Odbc=a;PWD=*****", "geheimE"},
        // The connection string is the value itself.
        {"Kunde", "Verbindung=Pwd=geheimF", "Verbindung=Pwd=*****", "geheimF"},
        // Blanks and case around the key, a value in braces holding ";".
        {"Kunde", "Treiber=Driver=FreeTDS; pAsSwOrD = {geheimG;noch}}G} ;Server=s",
         "Treiber=Driver=FreeTDS; pAsSwOrD =*****;Server=s", "noch"},
        // A quoted value with doubled quotes and ";".
        {"Kunde", "Zitat=Password=\"a;\"\"geheimH\"\";b\";User=x", "Zitat=Password=*****;User=x", "geheimH"},
        // Unterminated braces run to the end.
        {"Kunde", "Offen=Pwd={geheimI;rest=1", "Offen=Pwd=*****", "geheimI"},
        {"Kunde", "Zwei=Pwd=geheimJ;Password=geheimK", "Zwei=Pwd=*****;Password=*****", "geheimK"},
        {"Kunde", "Benutzerkennwort=geheimL", "Benutzerkennwort=*****", "geheimL"},
        {"Notif", "Host=relay", "Host=relay", nullptr},
        {"Notif", "SmtpPassword=geheimM", "SmtpPassword=*****", "geheimM"},
        {"Notif", "Token=geheimN", "Token=*****", "geheimN"},
        {"Notif", "Url=smtp://relay;secret=geheimO", "Url=smtp://relay;secret=*****", "geheimO"},
    };
    std::string ini;
    for (const char* section : {"Kunde", "Notif"}) {
        ini += std::string("[") + section + "]\n";
        for (const Case& c : cases)
            if (std::string(c.section) == section) ini += std::string(c.line) + "\n";
    }
    Ini(ini);
    glbProjekt::SetCommandLine({"/SetPassword", "alice", "geheimP", "PWD=geheimQ", "/DB", "Kunde"});
    std::string text;
    GetSystemInfoText("Kunde", text);
    for (const Case& c : cases) {
        // The line ends on both sides make the whole line match, so a secret left behind the stars
        // would fail here too.
        EXPECT_NE(text.find(std::string("\r\n") + c.shown + "\r\n"), std::string::npos) << c.line << "\n" << text;
        if (c.secret) {
            EXPECT_EQ(text.find(c.secret), std::string::npos) << c.line;
        }
    }
    const size_t start = text.find("Command Line=");
    ASSERT_NE(start, std::string::npos);
    const std::string commandLine = text.substr(start, text.find("\r\n", start) - start);
    // The expected tail has exactly 45 characters. What stands before it depends on the running
    // program and is not compared.
    EXPECT_EQ(commandLine.substr(commandLine.size() - 45), " /SetPassword ***** ***** PWD=***** /DB Kunde") << commandLine;
    for (const char* secret : {"alice", "geheimP", "geheimQ"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST(SystemDatabaseHelpers, TheDatabaseVersionReportsTheSystemInformationOfItsSection) {
    SystemSpace space;
    TDBVersion* version = TDBVersion::GetInstance();
    EXPECT_EQ(GetDbVersionNumber(), 0);  // a new database has no version text
    version->VersionMember()->SetAsString("8.1.1.5");
    space.Save();
    EXPECT_EQ(GetDbVersionNumber(), 4100000);
    const std::string info = version->SystemInfoMember()->GetAsString();
    EXPECT_NE(info.find("DbSection=Database"), std::string::npos);
    EXPECT_NE(info.find("   1  DBVersion"), std::string::npos) << info;  // a loaded object
}

}  // namespace
}  // namespace kalmor::test
