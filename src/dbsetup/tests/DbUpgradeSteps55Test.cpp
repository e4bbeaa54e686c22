// The steps of the releases 5.5.0.68 to 5.6.0.22 on databases the tests
// bring to the state those releases left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "business/links/BLinks.h"
#include "dbsetup/DbUpgradeSteps55.h"
#include "dbsetup/UpgradeManager.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "dbsetup/tests/UpgradeDatabase.h"
#include "kern/KernMultiLink.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "testing/persistence/FbTestSupport.h"

using namespace kalmor;
using namespace kalmor::test;
using namespace kalmor::upgrade;

namespace {

class Steps55Test : public UpgradeDatabaseTest {
protected:
    TStringProperty* StringSetting(const std::string& name, const std::string& value) const {
        auto* setting = New<TStringProperty>("StringProperty");
        setting->PropertyNameMember()->SetAsString(name);
        setting->PropertyValueMember()->SetAsString(value);
        return setting;
    }
    std::string Id(TKernObject* object) const { return std::to_string(KernDbValueOf(object->GetId())); }
    TKernObject* ById(const std::string& id) const { return FindObjectByKernId(id); }
};

// A database of release 5.5.0.40 goes through the late phase: the
// telephony settings become per-user ones, the document folder settings move
// into the class settings (an existing one is reused, a missing one made)
// and relative document folders keep their place below the document root,
// holidays of users' targets become absolute, the link-type folder creates
// custom link types instead of generic ones; the database ends at the last
// step.
TEST_F(Steps55Test, ADatabaseOfRelease55GetsItsSettingsTargetsAndLinkTypeFolder) {
    SetStoredVersion(5500040);
    for (const char* name : {"TapiDevice", "TeleIncomingSkype", "TeleDialWithURI"}) SetCode(StringSetting(name, "x"), "Scope", 0);
    StringSetting("AdressDokPfad", "/srv/adressen/%name%");
    StringSetting("ProjektDokPfad", "/srv/dok/%code%");
    StringSetting("GlobalDokPfad", "/srv/dok");
    auto* vatDefault = New<TObjectProperty>("ObjectProperty");
    vatDefault->PropertyNameMember()->SetAsString("MWSTTypDefault");
    SetText(vatDefault, "Expression", "Mwsttyp.allInstances");
    auto* projects = New<TClassSettings>("ClassSettings");
    SetText(projects, "Klasse", "Projekt");
    SetText(projects, "ClassDokpfad", "Projekte\\%code%");
    auto* project = New<TProjekt>("Projekt");
    SetText(project, "Code", "P7");
    SetText(project, "xDokPfad", "Ablage\\P7");  // below the document root

    auto* user = New<TProjektbearbeiter>("Projektbearbeiter");
    auto* group = New<TNormalGruppe>("NormalGruppe");
    struct Target {
        TKernObject* Owner;
        int32_t Ferien;  // -1: none
    };
    for (const Target& t : {Target{user, 25}, Target{group, 20}, Target{user, -1}}) {
        auto* target = New<TBearbeiterVorgabe>("BearbeiterVorgabe");
        SetLink(target, "bearbeiter", t.Owner);
        if (t.Ferien >= 0) SetInt(target, "Ferien", t.Ferien);
    }

    TKernMultiLink* subfolders = Many(SingletonOrdnerOf<TOrdnerEinstellungen>(), "xSubordner");
    for (const char* caption : {"Andere", "Linktypen"}) {
        auto* folder = New<TExpressionOrdner>("ExpressionOrdner");
        SetText(folder, "Bezeichnung", caption);
        SetText(folder, "CreatorTypes", "GenericLinkTyp,WrapperLinkTyp");
        subfolders->AddKernObject(folder);
    }
    Save();
    const std::string projectId = Id(project);
    Reopen();

    UpgradeManager().RunLateConversions(5500040);

    EXPECT_EQ(GetDbVersionNumber(), 5500040) << "the data update moves the version";
    EXPECT_TRUE(IsIdApplied(VersionStepRecordId("ConvertLate", 6000000)));
    EXPECT_EQ(CommittedTexts("select propertyname || '=' || scope from property where propertyname like 'Te%' or propertyname like 'Tapi%' "
                             "order by propertyname"),
              (std::vector<std::string>{"TapiDevice=1", "TeleDialWithURI=0", "TeleIncomingSkype=1"}));
    EXPECT_TRUE(Committed("select kern_id from property where propertyname in ('AdressDokPfad', 'ProjektDokPfad')").empty());
    EXPECT_EQ(CommittedTexts("select klasse || '=' || classdokpfad from classsettings order by klasse"),
              (std::vector<std::string>{"Adresseintrag=/srv/adressen/%name%", "Projekt=/srv/dok/%code%"}));
    // The project's folder stays where it was, though its base folder moved.
    Reopen();
    EXPECT_EQ(Text(ById(projectId), "DokPfad"), "/srv/dok/Ablage/P7");
    EXPECT_EQ(CommittedTexts("select expression from property where propertyname = 'MWSTTypDefault'"),
              (std::vector<std::string>{"mwsttyp->select(aktiv)"}));
    EXPECT_EQ(CommittedTexts("select coalesce(ferien, -1) || '/' || coalesce(ferienabsolut, -1) from bearbeitervorgabe "
                             "order by 1"),
              (std::vector<std::string>{"-1/-1", "-1/25", "20/-1"}));
    EXPECT_EQ(CommittedTexts("select bezeichnung || '=' || creatortypes from abstractordner where creatortypes is not null "
                             "order by bezeichnung"),
              (std::vector<std::string>{"Andere=GenericLinkTyp,WrapperLinkTyp", "Linktypen=WrapperLinkTyp,CustomLinkTyp"}));
}

// Relative document folders of projects, addresses and activities were read
// from the document root; the step keeps them there, whatever the entry's
// own base folder is now. Absolute ones stay as they are.
TEST_F(Steps55Test, RelativeDocumentFoldersStayBelowTheDocumentRoot) {
    struct Case {
        const char* Global;  // nullptr: no setting
        const char* Class;
        const char* Folder;
        const char* Shown;
    };
    const Case cases[] = {
        {"/srv/dok/", "Projekt", "Alt\\P1", "/srv/dok/Alt/P1"},
        {"/srv/dok/", "Projekt", "\\Alt\\P1", "\\Alt\\P1"},
        {"/srv/dok/", "Firma", "Kunden", "/srv/dok/Kunden"},
        {"/srv/dok/", "Aktivitaet", "/ablage/a1", "/ablage/a1"},
        {nullptr, "Projekt", "P2", "c:/P2"},
    };
    auto* projects = New<TClassSettings>("ClassSettings");
    SetText(projects, "Klasse", "Projekt");
    SetText(projects, "ClassDokpfad", "Projekte\\%code%");
    TProperty* global = StringSetting("GlobalDokPfad", "/srv/dok/");
    Save();
    for (bool withRoot : {true, false}) {
        std::vector<std::pair<const Case*, TKernObject*>> made;
        for (const Case& c : cases) {
            if ((c.Global != nullptr) != withRoot) continue;
            TKernObject* entry = space_->New(c.Class);
            if (std::string(c.Class) == "Projekt") SetText(entry, "Code", "C1");
            SetText(entry, "xDokPfad", c.Folder);
            made.emplace_back(&c, entry);
        }
        if (!withRoot) global->Delete();
        Save();
        std::vector<std::pair<const Case*, std::string>> entries;
        for (const auto& [c, entry] : made) entries.emplace_back(c, Id(entry));
        Reopen();
        RunInOwnTransaction([] { TConv5500095().ConvertLate(5500000); });
        Reopen();
        for (const auto& [c, id] : entries) EXPECT_EQ(Text(ById(id), "DokPfad"), c->Shown) << c->Class << " " << c->Folder;
        global = Setting("GlobalDokPfad");
    }
}

// The entries of posted creditor invoices keep the purchase VAT and the
// expense account they showed before: from their own VAT type or their
// type's, their own account, their type's or the default of the setting
// (a text with a quote stays as it is); entries of unposted invoices are
// left alone.
TEST_F(Steps55Test, EntriesOfPostedCreditorInvoicesKeepTheirVatAndAccount) {
    auto vat = [this](const char* code, int64_t rate) {
        auto* v = New<TMWSTTyp>("MWSTTyp");
        v->CodeMember()->SetAsString(code);
        v->SatzMember()->SetAsCurrency(Currency::FromScaled(rate));
        return v;
    };
    TMWSTTyp* v1 = vat("V1", 81000);
    TMWSTTyp* v2 = vat("V2", 26000);
    auto* typed = New<TSpesentyp>("Spesentyp");
    typed->SetMWSTTypEKObject(v2);
    typed->AufwandKontoMember()->SetAsString("6000");
    auto* plain = New<TSpesentyp>("Spesentyp");
    auto* outlayType = New<TAuslageTyp>("AuslageTyp");
    StringSetting("AufwandkontoSpesen", "65'00 Reise");
    StringSetting("AufwandkontoAuslagen", "6600");
    auto* posted = New<TKreditor>("Kreditor");
    auto* open = New<TKreditor>("Kreditor");

    struct Entry {
        const char* Class;
        TKreditor* Creditor;
        TMWSTTyp* Vat;
        const char* Account;
        TKernObject* Type;
        TMWSTTyp* SalesVat = nullptr;
    };
    const Entry entries[] = {
        {"OffeneSpesen", posted, v1, "6100", typed},      // own VAT type and account
        {"VerrechneteSpesen", posted, nullptr, "", typed},  // the type's
        {"VerrechneteSpesen", posted, nullptr, "", plain},  // neither: the setting
        {"OffeneAuslage", posted, nullptr, "", outlayType, v1},  // no purchase VAT type: the sales one
        {"VerrechneteAuslage", posted, v2, "", nullptr},
        {"OffeneSpesen", open, v1, "6100", typed},
    };
    std::vector<TKernObject*> made;
    for (const Entry& e : entries) {
        auto* entry = static_cast<TAuslageBase*>(space_->New(e.Class));
        SetLink(entry, "Kreditor", e.Creditor);
        if (e.Vat) entry->SetxMWSTTypEKObject(e.Vat);
        entry->xAufwandkontoMember()->SetAsString(e.Account);
        if (e.Type) SetLink(entry, "typ", e.Type);
        if (e.SalesVat) SetLink(entry, "xMWSTTyp", e.SalesVat);
        made.push_back(entry);
    }
    Save();
    std::vector<std::string> ids;
    for (TKernObject* entry : made) ids.push_back(Id(entry));
    const std::string postedId = Id(posted);
    // The empty own accounts as an older release stored them.
    for (const char* table : {"OFFENESPESEN", "VERRECHNETESPESEN", "OFFENEAUSLAGE", "VERRECHNETEAUSLAGE"})
        fbtest::Exec(*check_, {std::string("UPDATE ") + table + " SET XAUFWANDKONTO='' WHERE XAUFWANDKONTO IS NULL"});
    Reopen();
    auto shown = [this](const std::string& id) {
        auto* entry = static_cast<TAuslageBase*>(ById(id));
        return entry->MWSTCodeEKMember()->GetAsString() + "/" + entry->MWSTSatzEKMember()->GetStringRepresentation(1) + "/" +
               entry->AufwandKontoMember()->GetAsString();
    };
    std::vector<std::string> before;
    for (const std::string& id : ids) before.push_back(shown(id));
    EXPECT_EQ(before[2], "/0.00/65'00 Reise");
    EXPECT_EQ(before[3], "V1/8.10/6600");
    // Posted by an older release, which stored nothing of it in the entries.
    space_.reset();
    fbtest::Exec(*check_, {"UPDATE KREDITOR SET GEBUCHT=1 WHERE KERN_ID=" + postedId});
    Reopen();

    RunInOwnTransaction([] { TConv5500099().ConvertLate(5500040); });
    Reopen();

    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(shown(ids[i]), before[i]) << entries[i].Class << " " << i;
    EXPECT_EQ(CommittedTexts("select verrmwstcodeek || '/' || krediaufwandkonto from offenespesen where kern_id = " + ids.back()),
              (std::vector<std::string>{"/"}));
}

}  // namespace
