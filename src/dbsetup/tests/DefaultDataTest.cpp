#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/common/Environment.h"
#include "business/common/SystemDatabase.h"
#include "dbsetup/DefaultData.h"
#include "dbsetup/DefaultDataSupport.h"
#include "dbsetup/UpgradeManager.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "dbsetup/tests/UpgradeDatabase.h"
#include "kern/KernMultiLink.h"
#include "testing/foundation/ScopedEnv.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

class DefaultDataTest : public UpgradeDatabaseTest {
protected:
    void SetUp() override {
        UpgradeDatabaseTest::SetUp();
        SetDefaultCodes("DE", "DE");
    }
    int64_t Count(const std::string& table, const std::string& where = "") {
        return Committed("select count(*) from " + table + (where.empty() ? "" : " where " + where)).at(0).AsInt64();
    }
    static TProperty* SettingOf(const std::string& name) { return TProperty::PropertyByName(name); }
    static bool Flag(const std::string& name) { return SettingOf(name)->AsBoolean(); }
    // The texts of an attribute of every object of the class, in extent
    // order (the order of creation in the space that created them).
    template <class T>
    static std::vector<std::string> Texts(const std::string& member) {
        std::vector<std::string> texts;
        for (TKernObject* object : upgrade::AllOf<T>()) texts.push_back(upgrade::Text(object, member));
        return texts;
    }
    // The rights numbers a holder has, sorted as texts.
    static std::vector<std::string> Rights(TKernObject* holder) {
        std::vector<std::string> numbers;
        TKernMultiLink* rights = upgrade::Many(holder, "Rechte");
        for (int i = 0; i < rights->Count(); ++i)
            numbers.push_back(upgrade::Text(upgrade::Link(rights->GetKernObject(i), "RechtTyp"), "Idx"));
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
    // An object of the class with the attribute shown as the text.
    template <class T>
    static T* By(const std::string& member, const std::string& value) {
        return upgrade::ByAttr<T>(member, value);
    }
    static std::string Money(TKernObject* object, const std::string& member) {
        return upgrade::Text(object, member);
    }
};

}  // namespace

// The entry of the start-up fills a new database and records the program's
// version.
TEST_F(DefaultDataTest, ANewDatabaseIsFilledAndGetsTheProgramVersion) {
    for (TKernObject* language : upgrade::AllOf<TLanguage>()) language->Delete();
    Save();
    Reopen();
    ASSERT_EQ(GetDbVersionNumber(), 0);
    UpdateDatabaseData(kProgramVersion);  // the extents keep the order of creation until reopened

    EXPECT_EQ(Committed("select version from dbversion").at(0).AsString(), "6.1.0.1");
    EXPECT_EQ(Count("property"), 124);
    EXPECT_TRUE(Flag("ShowTimer"));
    EXPECT_FALSE(Flag("ShowOrdnerList"));
    EXPECT_TRUE(Flag("DublettenCheck"));
    EXPECT_EQ(SettingOf("DefaultCountry")->GetStringRepresentation(1), "DE");
    EXPECT_EQ(SettingOf("GlobalDokPfad")->GetStringRepresentation(1), GetAppDataDir() + "/Dokumente")
        << "the documents lie in the user's data folder";
    EXPECT_EQ(CommittedTexts("select languagename from lang order by idx"), (std::vector<std::string>{"DE", "EN", "FR", "IT"}));

    // Rights, groups and the first user.
    EXPECT_EQ(upgrade::AllOf<TRechtTyp>().size(), 24u);
    TKernObject* admins = By<TSuperGruppe>("EintragID", "BenutzerGruppeSuper");
    TKernObject* users = By<TNormalGruppe>("EintragID", "BenutzerGruppeNormal");
    ASSERT_TRUE(admins && users);
    EXPECT_EQ(upgrade::Text(admins, "Bezeichnung"), "Administratoren");
    EXPECT_EQ(Rights(admins), (std::vector<std::string>{"6"}));
    EXPECT_EQ(Rights(users), (std::vector<std::string>{"11", "13", "15", "16", "18", "18", "20", "24", "9"}));
    EXPECT_EQ(upgrade::AllOf<TBenutzerGruppe>().size(), 7u);
    EXPECT_EQ(Rights(By<TBenutzerGruppe>("EintragID", "BenutzerGruppeSupervisors")), (std::vector<std::string>{"14", "19", "21", "7"}));
    const std::vector<TKernObject*> employees = upgrade::AllOf<TProjektbearbeiter>();
    ASSERT_EQ(employees.size(), 1u);
    EXPECT_EQ(upgrade::Text(employees[0], "loginName"), "Administrator");
    EXPECT_EQ(upgrade::Text(employees[0], "passwd"), "");
    EXPECT_EQ(upgrade::Many(employees[0], "gruppen")->Count(), 2);
    EXPECT_EQ(Texts<TBearbeiterVorgabe>("WTage"), (std::vector<std::string>{"510,510,510,510,510,0,0"}));
    EXPECT_EQ(upgrade::Link(upgrade::AllOf<TBearbeiterVorgabe>()[0], "bearbeiter"), users);

    // Reference data of the country.
    EXPECT_EQ(Texts<TWaehrung>("Bezeichnung"), (std::vector<std::string>{"EUR", "CHF", "USD", "GBP"}));
    EXPECT_EQ(Texts<TMWSTTyp>("Bezeichnung"), (std::vector<std::string>{"Normal", "Ermässigt", "Export", "Befreit"}));
    std::vector<int64_t> rates;
    for (TKernObject* type : upgrade::AllOf<TMWSTTyp>())
        rates.push_back(static_cast<TMWSTTyp*>(type)->SatzMember()->GetAsCurrency().Scaled);
    EXPECT_EQ(rates, (std::vector<int64_t>{190000, 70000, 0, 0}));
    EXPECT_EQ(SettingOf("MWSTTypDefault")->AsObject(), By<TMWSTTyp>("Bezeichnung", "Normal"));
    EXPECT_EQ(Texts<TKommMittelTyp>("InternerTyp"), (std::vector<std::string>{"T", "M", "F", "E", "H"}));
    EXPECT_EQ(upgrade::AllOf<TAdressmuster>().size(), 5u);
    EXPECT_EQ(upgrade::AllOf<TTarifstufe>().size(), 10u);
    EXPECT_EQ(upgrade::AllOf<TQorConstraint>().size(), 7u);
    EXPECT_EQ(upgrade::AllOf<TGridColDef>().size(), 11u);

    // A second run creates nothing again.
    const size_t rightsBefore = upgrade::AllOf<TClassRecht>().size();
    UpdateDatabaseData(kProgramVersion);
    Reopen();
    EXPECT_EQ(upgrade::AllOf<TClassRecht>().size(), rightsBefore);
    EXPECT_EQ(Count("property"), 124);
    EXPECT_EQ(upgrade::AllOf<TGridColDef>().size(), 11u);
    EXPECT_EQ(upgrade::AllOf<TWaehrung>().size(), 4u);
}

// Switzerland: its currency first, rounded to 0.05, and today's rates.
TEST_F(DefaultDataTest, ASwissDatabaseGetsFrancsFirstAndTheSwissRates) {
    SetDefaultCodes("CH", "DE");
    UpdateDatabaseData(kProgramVersion);

    EXPECT_EQ(Texts<TWaehrung>("Bezeichnung"), (std::vector<std::string>{"CHF", "EUR", "USD", "GBP"}));
    EXPECT_EQ(static_cast<TWaehrung*>(By<TWaehrung>("Bezeichnung", "CHF"))->RoundStepMember()->GetAsCurrency().Scaled, 500);
    EXPECT_EQ(static_cast<TWaehrung*>(By<TWaehrung>("Bezeichnung", "EUR"))->RoundStepMember()->GetAsCurrency().Scaled, 100);
    auto* reduced = static_cast<TMWSTTyp*>(By<TMWSTTyp>("Bezeichnung", "Reduziert"));
    auto* normal = static_cast<TMWSTTyp*>(By<TMWSTTyp>("Bezeichnung", "Normal"));
    ASSERT_TRUE(reduced && normal);
    EXPECT_EQ(reduced->SatzMember()->GetAsCurrency().Scaled, 26000);
    EXPECT_EQ(normal->SatzMember()->GetAsCurrency().Scaled, 81000);
    EXPECT_EQ(SettingOf("MWSTTypDefault")->AsObject(), normal);
}

// An existing database gets only what it lacks, with the values that keep
// its former behaviour; what is there stays as it is.
TEST_F(DefaultDataTest, AnExistingDatabaseGetsOnlyWhatItLacks) {
    SetStoredVersion(5401010);
    auto* timer = New<TBooleanProperty>("BooleanProperty");
    timer->PropertyNameMember()->SetAsString("RundenMinuten");
    auto* unnamed = New<TStringProperty>("StringProperty");
    unnamed->PropertyNameMember()->SetAsString("");
    auto* old = New<TStringProperty>("StringProperty");
    old->PropertyNameMember()->SetAsString("GlobalExtPfad");
    auto* usd = New<TWaehrung>("Waehrung");
    usd->BezeichnungMember()->SetAsString("USD");
    Save();
    Reopen();

    UpdateDatabaseData(kProgramVersion);
    Reopen();

    EXPECT_FALSE(Flag("ShowTimer"));
    EXPECT_TRUE(Flag("ShowOrdnerList"));
    EXPECT_FALSE(Flag("DublettenCheck"));
    EXPECT_NE(dynamic_cast<TBooleanProperty*>(SettingOf("RundenMinuten")), nullptr);  // kept, not replaced
    EXPECT_EQ(SettingOf("GlobalExtPfad"), nullptr);
    EXPECT_EQ(Count("property"), 124);
    EXPECT_EQ(Count("property", "propertyname = ''"), 0);
    EXPECT_EQ(Texts<TWaehrung>("Bezeichnung"), (std::vector<std::string>{"USD"}));
    // The database had no VAT types: the defaults come, the setting finds
    // the normal one.
    EXPECT_EQ(SettingOf("MWSTTypDefault")->AsObject(), By<TMWSTTyp>("Bezeichnung", "Normal"));
}

// A database older than the releases that gave the standard users more
// rights gets them once, beside the ones its group has already.
TEST_F(DefaultDataTest, AnOldDatabaseGetsTheNewerRightsOnce) {
    UpdateDatabaseData(kProgramVersion);  // the groups with their rights
    SetStoredVersion(3103009);
    Reopen();
    TKernObject* users = By<TNormalGruppe>("EintragID", "BenutzerGruppeNormal");
    TKernObject* supervisors = By<TBenutzerGruppe>("EintragID", "BenutzerGruppeSupervisors");
    const std::vector<std::string> supervisorRights = Rights(supervisors);

    CreateDefaultRights();
    Save();
    Reopen();

    users = By<TNormalGruppe>("EintragID", "BenutzerGruppeNormal");
    EXPECT_EQ(Rights(users), (std::vector<std::string>{"11", "13", "15", "16", "18", "18", "19", "20", "24", "9"}));
    EXPECT_EQ(Rights(By<TBenutzerGruppe>("EintragID", "BenutzerGruppeSupervisors")), supervisorRights);  // 21 there already
    EXPECT_EQ(upgrade::AllOf<TProjektbearbeiter>().size(), 1u);
    EXPECT_EQ(upgrade::AllOf<TBenutzerGruppe>().size(), 7u);
}

// The report definitions may fail without stopping the step; a failure of
// the folder tree stops it before the version is recorded.
TEST_F(DefaultDataTest, OnlyAReportDefinitionErrorIsDropped) {
    DefaultDataSubSteps().ReportDefinitions = [] { throw Exception("report broken"); };
    UpdateDatabaseData(kProgramVersion);
    EXPECT_EQ(CommittedTexts("select version from dbversion"), (std::vector<std::string>{"6.1.0.1"}));

    SetStoredVersion(5401010);
    DefaultDataSubSteps().FolderTree = [] { throw Exception("folder tree broken"); };
    EXPECT_THROW(UpdateDatabaseData(kProgramVersion), Exception);
    EXPECT_EQ(CommittedTexts("select version from dbversion"), (std::vector<std::string>{"5.4.1.10"}));
}

// The values given to the adjustable services, in the order given; each
// service holds what the holding function makes of its value.
std::vector<Currency> GivenShares(Currency flat, Currency fixed, const std::vector<Currency>& internal,
                                  const std::function<Currency(Currency)>& held, std::vector<Currency>* holds = nullptr) {
    std::vector<Currency> given(internal.size(), Currency{-1});
    size_t count = 0;
    SplitFlatRate(flat, fixed, internal, [&](size_t i, Currency value) {
        EXPECT_EQ(i, count++);
        given.at(i) = value;
        const Currency kept = held(value);
        if (holds) holds->push_back(kept);
        return kept;
    });
    given.resize(count);
    return given;
}

TEST(DefaultDataValues, FlatRateSharesAddUpToTheFlatAmount) {
    auto money = [](int64_t units) { return Currency{units * 10000}; };
    struct Case {
        Currency Flat, Fixed;
        std::vector<Currency> Internal, Shares;
    } cases[] = {
        {money(1000), money(200), {money(300), money(300), money(400)}, {money(240), money(240), money(320)}},
        // A factor of 1/3 rounds; the last part takes the remainder.
        {money(100), money(0), {money(100), money(100), money(100)},
         {Currency{333300}, Currency{333300}, Currency{333400}}},
        {money(100), money(0), {money(0)}, {}},        // nothing adjustable to scale
        {money(100), money(150), {money(50)}, {}},     // fixed values above the flat amount
        {money(100), money(0), {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Currency> shares = GivenShares(c.Flat, c.Fixed, c.Internal, [](Currency v) { return v; });
        ASSERT_EQ(shares.size(), c.Shares.size()) << c.Flat.Scaled;
        for (size_t i = 0; i < shares.size(); ++i) EXPECT_EQ(shares[i].Scaled, c.Shares[i].Scaled) << i;
    }
}

// A service rounds the value it is given (to its minutes at its rate, to
// its currency): the last part is the remainder of what the others hold, so
// that the held values add up to the flat amount.
TEST(DefaultDataValues, TheLastFlatRateShareIsTheRemainderOfWhatTheOthersHold) {
    auto money = [](int64_t units) { return Currency{units * 10000}; };
    auto toFrancs = [](Currency v) { return Currency{(v.Scaled + 5000) / 10000 * 10000}; };
    std::vector<Currency> holds;
    // Factor 0.9: 90.09 and 180.18 are held as 90 and 180.
    const std::vector<Currency> shares =
        GivenShares(money(1000), money(100), {Currency{1001000}, Currency{2002000}, Currency{6997000}}, toFrancs, &holds);
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_EQ(shares[0].Scaled, 900900);
    EXPECT_EQ(shares[1].Scaled, 1801800);
    EXPECT_EQ(shares[2].Scaled, money(630).Scaled);
    Currency total = money(100);
    for (Currency h : holds) total.Scaled += h.Scaled;
    EXPECT_EQ(total.Scaled, money(1000).Scaled);
}

TEST(DefaultDataValues, TheCountryComesFromTheLocaleAndGivesTheCurrency) {
    struct Case {
        const char *Locale, *Country, *Currency;
    } cases[] = {
        {"de_CH.UTF-8", "CH", "CHF"}, {"de_DE.UTF-8", "DE", "EUR"}, {"de_AT", "AT", "EUR"},
        {"en_GB.UTF-8", "UK", "GBP"}, {"en_US.UTF-8", "AN", "EUR"}, {"C", "AN", "EUR"},
    };
    for (const Case& c : cases) {
        ScopedEnv locale("LC_ALL", c.Locale);
        ResetProcessState();
        EXPECT_EQ(DefaultCodes().Country, c.Country) << c.Locale;
        EXPECT_EQ(DefaultCodes().Currency, c.Currency) << c.Locale;
    }
}

TEST(DefaultDataValues, VatNamesAndRatesFollowTheCountry) {
    struct Case {
        const char *Country, *Reduced;
        int64_t Normal, ReducedRate;
    } cases[] = {
        {"DE", "Ermässigt", 190000, 70000}, {"AT", "Ermässigt", 200000, 100000}, {"UK", "Reduziert", 200000, 50000},
        {"CH", "Reduziert", 81000, 26000},  {"AN", "Reduziert", 0, 0},
    };
    for (const Case& c : cases) {
        SetDefaultCodes(c.Country, "DE");
        EXPECT_EQ(DefaultVatName(0), "Normal");
        EXPECT_EQ(DefaultVatName(1), c.Reduced) << c.Country;
        EXPECT_EQ(DefaultVatRate(0).Scaled, c.Normal) << c.Country;
        EXPECT_EQ(DefaultVatRate(1).Scaled, c.ReducedRate) << c.Country;
        EXPECT_EQ(DefaultVatRate(2).Scaled, 0);
    }
}
