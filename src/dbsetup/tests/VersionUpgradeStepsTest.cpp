#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "dbsetup/UpgradeManager.h"
#include "dbsetup/VersionUpgradeSteps.h"
#include "dbsetup/tests/UpgradeDatabase.h"
#include "persistence/mapping/KernDefaultMapper.h"

using namespace kalmor;
using namespace kalmor::test;

TEST(VersionSteps, OldSettingKindsGiveKindExpressionAndOwner) {
    struct Case {
        const char *oldKind, *owner;
        bool objectSetting;
        int32_t kind;
        const char *expression, *newOwner;
    } cases[] = {
        {"Plugin_Lohn", "Plugin_Lohn", false, 6, "Plugin_Lohn", "Lohn"},
        {"Extension_{ABC}", "Extension_{ABC}", false, 6, "{ABC}", "{ABC}"},
        {"Ordner_Projekte", "", false, 3, "Projekte", ""},
        {"Path", "", false, 5, "", ""},
        {"File", "", false, 4, "", ""},
        {"", "", true, 1, "", ""},
        {"", "Kalmor", false, -1, "", "Kalmor"},
    };
    for (const Case& c : cases) {
        const TSettingKind kind = SettingKindOf(c.oldKind, c.owner, c.objectSetting);
        EXPECT_EQ(kind.AuswahlTyp, c.kind) << c.oldKind;
        EXPECT_EQ(kind.Expression, c.expression) << c.oldKind;
        EXPECT_EQ(kind.Owner, c.newOwner) << c.oldKind;
    }
}

// A database of release 4.0 goes through every step of the program, each
// phase in order, and ends with every id step and both parts of every
// version step recorded; its version is the data update's to move.
TEST_F(UpgradeDatabaseTest, ADatabaseOfRelease4GoesThroughEveryStep) {
    SetStoredVersion(4000000);
    auto* extra = New<TStringProperty>("StringProperty");
    extra->PropertyNameMember()->SetAsString("ZusatzKlasse3Name");
    extra->PropertyValueMember()->SetAsString("Kunde");
    auto* owned = New<TStringProperty>("StringProperty");
    owned->PropertyNameMember()->SetAsString("PfadLohnMandant");
    owned->OldAuswahlTypMember()->SetAsString("Path");
    Save();
    Reopen();

    UpgradeManager().RunEarlyConversions(4000000);
    UpgradeManager().RunLateConversions(4000000);

    EXPECT_EQ(GetDbVersionNumber(), 4000000);
    size_t versionSteps = 0;
    UpgradeManager().RunVersionHandlers(4000000, [&](TUpgradeHandler&, int64_t) { ++versionSteps; });
    size_t early = 0, late = 0, ids = 0;
    for (const std::string& record : Recorded()) {
        if (record.rfind("ConvertEarly ", 0) == 0)
            ++early;
        else if (record.rfind("ConvertLate ", 0) == 0)
            ++late;
        else
            ++ids;
    }
    EXPECT_EQ(ids, 18u);
    EXPECT_EQ(early, versionSteps);
    EXPECT_EQ(late, versionSteps);
    EXPECT_EQ(CommittedTexts("select classnameexpression from classsettings where klasse = 'ZusatzKlasse3'"),
              (std::vector<std::string>{"'Kunde'"}));
    EXPECT_TRUE(Committed("select kern_id from property where propertyname = 'ZusatzKlasse3Name'").empty());
    EXPECT_EQ(CommittedTexts("select owner from property where propertyname = 'PfadLohnMandant'"),
              (std::vector<std::string>{"LohnExport"}));
}

// Project types: without projects of the product kind no product type is
// made; an activity that lists all three kinds gets no link, one that lists
// the productive kind is linked to the productive type.
TEST_F(UpgradeDatabaseTest, ProjectTypeStepLinksActivitiesToTheTypesTheyList) {
    auto* productive = New<TProjektTyp>("ProjektTyp");
    productive->EintragIDMember()->SetAsString("ProjekttypProduktiv");
    auto* all = New<TTaetigkeit>("Taetigkeit");
    all->dpProjekttypenMember()->SetAsString("0,1,2");
    auto* one = New<TTaetigkeit>("Taetigkeit");
    one->dpProjekttypenMember()->SetAsString("0");
    Save();
    RunInOwnTransaction([] { TConv520200().ConvertLate(5200014); });
    EXPECT_TRUE(Committed("select kern_id from projekttyp where eintragid = 'ProjekttypProdukt'").empty());
    EXPECT_EQ(CommittedTexts("select taetigkeit || '-' || projekttyp from projekttyptaetigkeitlink"),
              (std::vector<std::string>{std::to_string(KernDbValueOf(one->GetId())) + "-" +
                                        std::to_string(KernDbValueOf(productive->GetId()))}));
}

// The name of a custom class becomes the text of its naming expression: a
// name with a quote or a backslash still makes an expression that parses,
// so that the class shows a name and not its model name.
TEST_F(UpgradeDatabaseTest, ACustomClassNameWithAQuoteStillNamesTheClass) {
    struct Case {
        const char *name, *expression, *shown;
    } cases[] = {
        {"Kunde", "'Kunde'", "Kunde"},
        {"O'Neil AG", "'O\\'Neil AG'", "O\\'Neil AG"},
        {"Ende\\", "'Ende\\\\'", "Ende\\\\"},
    };
    for (int n = 0; n < 3; ++n) {
        auto* setting = New<TStringProperty>("StringProperty");
        setting->PropertyNameMember()->SetAsString("ZusatzKlasse" + std::to_string(n) + "Name");
        setting->PropertyValueMember()->SetAsString(cases[n].name);
    }
    Save();
    RunInOwnTransaction([] { TConv540110().ConvertLate(5401100); });
    for (int n = 0; n < 3; ++n) {
        const std::string cls = "ZusatzKlasse" + std::to_string(n);
        EXPECT_EQ(CommittedTexts("select classnameexpression from classsettings where klasse = '" + cls + "'"),
                  (std::vector<std::string>{cases[n].expression}))
            << cases[n].name;
        auto* entry = static_cast<TEintrag*>(space_->New(cls));
        EXPECT_EQ(entry->GetDisplayClassName(nullptr, 0), cases[n].shown) << cases[n].name;
    }
}
