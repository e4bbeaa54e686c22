// The link types, the folder tree and the report definitions that the
// default data gives a new database, and what it adds to an existing one.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/core/SystemContext.h"
#include "business/links/BLinks.h"
#include "kern/KernStrings.h"
#include "dbsetup/DefaultData.h"
#include "dbsetup/DefaultDataSupport.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "dbsetup/tests/UpgradeDatabase.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"

using namespace kalmor;
using namespace kalmor::test;
using namespace kalmor::upgrade;

namespace {

// Drives the default-data creators against a test database and reads the result back through
// attribute texts, run-time classes and link lists. A test first seeds or strips the database,
// saves and sometimes sets a stored version, then runs UpdateDatabaseData or single creators, and
// compares. Where it calls Reopen, it looks its objects up again afterwards and uses no pointer
// taken before. Captions come back as sets, so the comparisons do not depend on the order of the
// folders; sizes and list counts catch duplicates that a set would hide.
class DefaultTreeTest : public UpgradeDatabaseTest {
protected:
    void SetUp() override {
        // The base class prepares the database first. The fixed country and language then keep the
        // expected captions and counts independent of the locale of the machine, from which the
        // codes would otherwise come.
        UpgradeDatabaseTest::SetUp();
        SetDefaultCodes("DE", "DE");
    }
    // The objects of exactly the class (not of its subclasses).
    template <class T>
    static std::vector<TKernObject*> Exactly() {
        // AllOf also yields objects of subclasses, so the run-time class of each object is
        // compared with that of T. With 59 wrapper link types and 28 built-in ones, AllOf of
        // TLinkTyp has 87 objects, while Exactly of TWrapperLinkTyp has 59.
        std::vector<TKernObject*> objects;
        for (TKernObject* object : AllOf<T>())
            if (object->GetKernClassRTInfo() == ClassInfo(T::StaticClass())) objects.push_back(object);
        return objects;
    }
    // Equal captions collapse into one entry of the set. Where the number of folders matters, use
    // the Count of the list instead.
    static std::set<std::string> Captions(TKernMultiLink* list) {
        std::set<std::string> captions;
        for (int i = 0; i < list->Count(); ++i) captions.insert(Text(list->GetKernObject(i), "Bezeichnung"));
        return captions;
    }
    static std::set<std::string> Subfolders(TOrdner* folder) { return Captions(folder->xSubordnerMember()); }
    static std::set<std::string> Roots(TKernObject* holder) { return Captions(Many(holder, "PersRootEintraege")); }
    // The cast is unchecked: pass only a link type whose role A is a wrapper role, as the wrapper
    // link types have.
    static TWrapperLinkRolle* RoleA(TKernObject* type) { return static_cast<TWrapperLinkRolle*>(Link(type, "RolleA")); }
    static TKernObject* Report(const std::string& internalName) { return ByAttr<TBerichtIntern>("internalName", internalName); }
    static bool Active(const std::string& internalName) { return Bool(Report(internalName), "Aktiv"); }

    // What a second run must not add again.
    static std::vector<size_t> Counts() {
        // Compared as a whole, so the order must stay the same for both calls. The Word documents
        // are counted apart from the reports, because a document added twice to an existing report
        // would leave the number of reports unchanged.
        return {AllOf<TLinkTyp>().size(), AllOf<TLinkRolle>().size(), AllOf<TAbstractOrdner>().size(),
                AllOf<TBericht>().size(), AllOf<TBerichtWordDoc>().size()};
    }
};

// Both database tests use these names with opposite expectations: active in a new database,
// inactive in one that is upgraded.
const std::set<std::string> kUpgradeReports = {"rbBearbMonat", "rbBearbSpesTyp", "rbProjektanzeige", "rbBearbZeitabrechnung"};

}  // namespace

TEST_F(DefaultTreeTest, ANewDatabaseGetsTheLinkTypesFoldersAndReports) {
    for (TKernObject* language : AllOf<TLanguage>()) language->Delete();  // a new database has none
    Save();
    UpdateDatabaseData(kProgramVersion);
    Reopen();

    // Link types: 28 built-in ones, each once, and 59 wrapper link types,
    // six of them inactive.
    const std::vector<TKernObject*> wrappers = Exactly<TWrapperLinkTyp>();
    EXPECT_EQ(wrappers.size(), 59u);
    // Subtracting the exact wrapper types from the whole extent leaves the built-in types: 87 - 59
    // = 28.
    EXPECT_EQ(AllOf<TLinkTyp>().size() - wrappers.size(), 28u);
    std::set<std::string> inactive;
    // An inactive type is identified by the entries expression of its role A. Six different
    // expressions in the set therefore mean at least six inactive types.
    for (TKernObject* type : wrappers)
        if (!Bool(type, "Aktiv")) inactive.insert(RoleA(type)->EintraegeExpMember()->GetAsString());
    EXPECT_EQ(inactive, (std::set<std::string>{"skills", "projektAktivitaeten->union(aktivitaeten)", "eigeneaktivitaeten",
                                               "bearbprojekte->select(aktiv).phasen->select(aktiv)", "projekt.bearbeiter",
                                               "eigenefreigaben"}));
    // The key is spelled with a small p in "Projektphase", yet the object is found: the lookup
    // ignores case here. The next check reads the stored spelling, which has the capital P.
    TKernObject* phaseActivities = ByAttr<TWrapperLinkTyp>("EintragID", "LnkProjektphaseAktivitaeten");
    ASSERT_NE(phaseActivities, nullptr);
    EXPECT_EQ(Text(phaseActivities, "EintragID"), "LnkProjektPhaseAktivitaeten");
    TKernObject* addressActivities = ByAttr<TWrapperLinkTyp>("EintragID", "LnkAdresseintragAktivitaeten");
    // A new database reaches the activities of the contacts through "aktivitaeten"; an existing
    // one gets "adressAktivitaeten" at the same place, as the upgrade test expects.
    EXPECT_NE(RoleA(addressActivities)->EintraegeExpMember()->GetAsString().find("kontakte.aktivitaeten"), std::string::npos);
    // A billed-entries type has its own kind of role A, with the row's values.
    TWrapperLinkTyp* billed = FindWrapperLinkTyp("verrechneteLeistungen", "phase");
    ASSERT_NE(billed, nullptr);
    EXPECT_NE(dynamic_cast<TVerrechneteProjektEintraegeLinkRolle*>(billed->RolleAObject()), nullptr);
    EXPECT_EQ(Text(billed->RolleAObject(), "PersistentIcon"), "7");
    EXPECT_EQ(Text(billed->RolleAObject(), "ContainerClassName"), "DateFilterContainer");
    EXPECT_EQ(Text(billed->RolleBObject(), "TargetClassName"), "ProjektPhase");

    // Folders: six master-data folders and two of creditors, 24 settings
    // folders, the public addresses and the search, the address groups.
    auto* master = SingletonOrdnerOf<TOrdnerStammdaten>();
    auto* settings = SingletonOrdnerOf<TOrdnerEinstellungen>();
    auto* publicFolder = SingletonOrdnerOf<TOrdnerOeffentlich>();
    EXPECT_EQ(Subfolders(master), (std::set<std::string>{"Adressen", "Bearbeiters", "Projekte aktiv", "Projekte",
                                                          "provisorische Rechnungen", "Rechnungen",
                                                          "Kreditoren in Bearbeitung", "Kreditoren"}));
    // Counted on the list itself, so that two folders with the same caption would show.
    EXPECT_EQ(settings->xSubordnerMember()->Count(), 24);
    EXPECT_EQ(Subfolders(publicFolder), (std::set<std::string>{"Adressen", "Kalmor Suche"}));
    auto* groups = ByAttr<TOrdner>("EintragId", "OrdnerAdressgruppen");
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->xSubordnerMember()->Count(), 10);
    EXPECT_EQ(Subfolders(groups).count("Adressgruppe 10"), 1u);
    auto* search = ByAttr<TSqlOrdner>("EintragId", "OrdnerGlobalSuche");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(GetObjectProperty("GlobalSuchOrdner"), search);
    EXPECT_EQ(Text(search, "WhereAttributes"), "\"Kalmor Suche\",");
    auto* addresses = ByAttr<TSqlOrdner>("WhereAttributes", "Name/Alias(Teil), Name/Alias, PLZ");
    ASSERT_NE(addresses, nullptr);
    // The three formats belong, in order, to the three labels in WhereAttributes: part of a name
    // or alias, beginning of a name or alias, exact postal code. The mark \1 stands for the text
    // searched for.
    EXPECT_EQ(Text(addresses, "WhereFormats"),
              "\"(name like '%\\1%') or (alias like '%\\1%') order by name\", \"(name like '\\1%') or (alias like '\\1%') "
              "order by name\", \"standardPLZ = '\\1'\"");
    EXPECT_EQ(Text(addresses, "CreatorTypes"), "Person,Firma,Kontakt,Paar");
    // The program's own searches pass the check of conditions from outside
    // (here without a login: in the system context).
    TSystemContext context;
    for (TSqlOrdner* folder : {search, addresses}) {
        // Only the first format of each folder is tried. For the addresses it becomes (name like
        // '%x%') or (alias like '%x%') order by name. The replacement loop searches from the start
        // each time and ends because "x" brings in no new mark.
        std::string where = KernCommaTextItems(Text(folder, "WhereFormats"), true).at(0);
        for (size_t at = where.find("\\1"); at != std::string::npos; at = where.find("\\1")) where.replace(at, 2, "x");
        folder->WhereClauseMember()->SetAsString(where);
        EXPECT_NO_THROW(folder->RefreshEintraege()) << where;
    }
    // The groups see different roots: administrators get master data, settings and the public
    // folder, supervisors lack the settings, and normal users get the public folder and the
    // address groups.
    EXPECT_EQ(Roots(TBusinessClassesRoot::GetFirst(TSuperGruppe::StaticClass())),
              (std::set<std::string>{Text(master, "Bezeichnung"), Text(settings, "Bezeichnung"), Text(publicFolder, "Bezeichnung")}));
    EXPECT_EQ(Roots(ByAttr<TBenutzerGruppe>("EintragID", "BenutzerGruppeSupervisors")),
              (std::set<std::string>{Text(master, "Bezeichnung"), Text(publicFolder, "Bezeichnung")}));
    EXPECT_EQ(Roots(TBusinessClassesRoot::GetFirst(TNormalGruppe::StaticClass())),
              (std::set<std::string>{Text(publicFolder, "Bezeichnung"), "Adressgruppen"}));

    // Reports: 23 template definitions with their documents, 25 built-in
    // ones; a new database offers the four an upgrade adds inactive.
    EXPECT_EQ(Exactly<TBerichtWord>().size(), 23u);
    EXPECT_EQ(AllOf<TBerichtIntern>().size(), 25u);
    // The path is given in small letters and with an extension, while the invoice lookup further
    // down has capitals and no extension. Both must find their report, so neither case nor
    // extension may become part of the key.
    TBerichtWord* letter = FindWordReport("Projekt", "deutsch\\brief.dotx");
    ASSERT_NE(letter, nullptr);
    std::vector<std::string> languages;
    TKernMultiLink* docs = Many(letter, "Docs");
    for (int i = 0; i < docs->Count(); ++i) languages.push_back(Text(docs->GetKernObject(i), "Sprache"));
    // Sorted because the order of the documents in the link is not part of what is tested; one
    // document for each of the four languages is.
    std::sort(languages.begin(), languages.end());
    EXPECT_EQ(languages, (std::vector<std::string>{"DE", "EN", "FR", "IT"}));
    EXPECT_NE(FindWordReport("Rechnung", "Deutsch\\Rechnung"), nullptr);  // its classes were set from "rechnung"
    for (const std::string& name : kUpgradeReports) EXPECT_TRUE(Active(name)) << name;
    // Inactive in a new database, but active in the upgrade test, where it replaces a report that
    // the database already had.
    EXPECT_FALSE(Active("rbProjRekapBuchungen"));
    EXPECT_FALSE(Bool(Report("rbBearbFerien"), "TranslateFlag"));
    EXPECT_EQ(Text(Report("rbRechSpesenList"), "OrderIdx"), "30");

    // A second run finds every default again.
    const std::vector<size_t> before = Counts();
    UpdateDatabaseData(kProgramVersion);
    Reopen();
    EXPECT_EQ(Counts(), before);
}

TEST_F(DefaultTreeTest, AnExistingDatabaseKeepsWhatItHasAndGetsTheRest) {
    // The number packs the release parts: 5401010 is version 5.4.1.10. A stored version makes the
    // run treat the database as an existing one.
    SetStoredVersion(5401010);
    auto* phaseActivities = New<TWrapperLinkTyp>("WrapperLinkTyp");
    SetText(phaseActivities, "EintragID", "LnkProjektPhaseAktivitaeten");
    auto* master = SingletonOrdnerOf<TOrdnerStammdaten>();
    // One folder of the user's own is enough for the master-data folder to count as filled: the
    // six standard folders are then not added, but the two creditor folders still are.
    auto* own = New<TExpressionOrdner>("ExpressionOrdner");
    SetText(own, "Bezeichnung", "Meine Projekte");
    master->xSubordnerMember()->AddKernObject(own);
    // Carries the former internal name and leaves Aktiv as New gives it; its successor is expected
    // to end up active.
    auto* former = New<TBerichtIntern>("BerichtIntern");
    SetText(former, "InternalName", "repProjRekapBuchung");
    auto* letter = New<TBerichtWord>("BerichtWord");
    SetText(letter, "Klassen", "Projekt");
    auto* doc = New<TBerichtWordDoc>("BerichtWordDoc");
    // Differs from the default path in case and extension, and must still be recognised as the
    // default letter for the class list "Projekt".
    SetText(doc, "DocPfad", "Deutsch\\BRIEF.DOT");
    upgrade::SetLink(doc, "Bericht", letter);
    Save();
    Reopen();

    UpdateDatabaseData(kProgramVersion);
    Reopen();

    EXPECT_EQ(Exactly<TWrapperLinkTyp>().size(), 59u);  // its own phase activities count as the default
    const std::string addressActivities =
        RoleA(ByAttr<TWrapperLinkTyp>("EintragID", "LnkAdresseintragAktivitaeten"))->EintraegeExpMember()->GetAsString();
    EXPECT_EQ(addressActivities.find("kontakte.aktivitaeten"), std::string::npos);
    EXPECT_NE(addressActivities.find("kontakte.adressAktivitaeten"), std::string::npos);

    EXPECT_EQ(Subfolders(SingletonOrdnerOf<TOrdnerStammdaten>()),
              (std::set<std::string>{"Meine Projekte", "Kreditoren in Bearbeitung", "Kreditoren"}));
    EXPECT_EQ(ByAttr<TOrdner>("EintragId", "OrdnerAdressgruppen"), nullptr);

    // An existing installation gets the added reports switched off, so its list of offered reports
    // does not change by itself.
    for (const std::string& name : kUpgradeReports) EXPECT_FALSE(Active(name)) << name;
    EXPECT_TRUE(Active("rbProjRekapBuchungen"));  // takes over the state of the report it replaces
    // Each comparison adds 0 or 1, so the sum counts the default letters created for projects in
    // spite of the database's own one.
    size_t projectLetters = 0;
    for (TKernObject* report : Exactly<TBerichtWord>())
        projectLetters += Text(report, "Klassen") == "Projekt" && Text(report, "BerichtName") == "Brief (Word)";
    EXPECT_EQ(projectLetters, 0u);  // the database's own letter is the default
    // The database's own letter is one of the 23, so 22 definitions were added.
    EXPECT_EQ(Exactly<TBerichtWord>().size(), 23u);
}

// Every role of a new database's link types names what the model has: its
// target class, and on the class at the other end its entries expression
// and its link member. A database made while the leader's end was called
// "eigprojekte" takes the model's name.
TEST_F(DefaultTreeTest, EveryDefaultLinkRoleNamesTheModelsClassesAndMembers) {
    UpdateDatabaseData(kProgramVersion);
    TKernSystemRTInfo* model = space_->System()->GetSystemRTInfo();
    std::vector<std::string> wrong;
    size_t checked = 0;
    for (TKernObject* object : AllOf<TLinkTyp>()) {
        auto* type = static_cast<TLinkTyp*>(object);
        // Each link type is checked from both ends. A role's expression and link member belong to
        // the class its partner names: for the billed entries of a phase, role A's expression is
        // evaluated on ProjektPhase, the target class of role B.
        const std::pair<TLinkRolle*, TLinkRolle*> ends[] = {{type->RolleAObject(), type->RolleBObject()},
                                                           {type->RolleBObject(), type->RolleAObject()}};
        for (const auto& [role, partner] : ends) {
            auto* wrapper = dynamic_cast<TWrapperLinkRolle*>(role);
            // Roles that are not wrapper roles are passed over, as is a role without a partner,
            // since the partner names the class to evaluate on.
            if (!wrapper || !partner) continue;
            const std::string what = type->ClassName() + " " + Text(role, "Bezeichnung") + ": ";
            TKernClassRTInfo* target = model->FindClassByExpressionName(Text(role, "TargetClassName"));
            TKernClassRTInfo* holder = model->FindClassByExpressionName(Text(partner, "TargetClassName"));
            if (!target) wrong.push_back(what + "no class " + Text(role, "TargetClassName"));
            // Not recorded here: if the partner is itself a wrapper role, its unknown class is
            // reported on its own turn as the target.
            if (!holder) continue;
            const std::string expression = wrapper->EintraegeExpMember()->GetAsString();
            if (!expression.empty()) {
                ++checked;
                // A failing expression is caught and noted with its role, so that one run lists
                // all the mismatches instead of stopping at the first.
                try {
                    TKernMetaElement* context = holder->GetClassTypeInfo();
                    context->GetEvaluator()->ExpressionType(expression, context, true);
                } catch (const std::exception& error) {
                    wrong.push_back(what + expression + ": " + error.what());
                }
            }
            const std::string member = wrapper->linkMemberMember()->GetAsString();
            if (!member.empty() && !holder->FindMemberByExpressionName(member))
                wrong.push_back(what + "no member " + member + " of " + Text(partner, "TargetClassName"));
        }
    }
    // Without this lower bound, an empty extent or roles without expressions would leave the list
    // of errors empty and pass.
    EXPECT_GT(checked, 100u);
    EXPECT_EQ(wrong, std::vector<std::string>{});

    // Puts the former names into the existing role in memory. The creator must correct that same
    // object, since the checks read through the same pointer.
    auto* led = static_cast<TWrapperLinkRolle*>(LinkTypInstance<TProjektLeiterLinkTyp>()->RolleBObject());
    led->EintraegeExpMember()->SetAsString("eigprojekte->select(aktiv)");
    led->linkMemberMember()->SetAsString("eigProjekte");
    CreateDefaultLinkTypes();
    EXPECT_EQ(led->EintraegeExpMember()->GetAsString(), "leiterProjekte->select(aktiv)");
    EXPECT_EQ(led->linkMemberMember()->GetAsString(), "LeiterProjekte");
}

// The keys of the defaults: a changed expression or class list is another
// definition.
TEST_F(DefaultTreeTest, DefaultsAreFoundByTheirKeysOnly) {
    CreateDefaultLinkTypes();
    CheckDefaultBerichte();
    TWrapperLinkTyp* payments = FindWrapperLinkTyp("zahlungen", "rechnung");
    ASSERT_NE(payments, nullptr);
    // Unlike report paths, expressions are compared with their case.
    EXPECT_EQ(FindWrapperLinkTyp("Zahlungen", "rechnung"), nullptr);
    // The changed expression no longer matches the default's key, so the next run creates the
    // default beside it: 59 + 1 = 60 types.
    RoleA(payments)->EintraegeExpMember()->SetAsString("zahlungen->select(betrag>0)");
    CreateDefaultLinkTypes();
    EXPECT_NE(FindWrapperLinkTyp("zahlungen", "rechnung"), nullptr);
    EXPECT_EQ(Exactly<TWrapperLinkTyp>().size(), 60u);

    // The class list counts as a whole: a list that merely contains "Projekt" does not find the
    // letter for "Projekt".
    EXPECT_EQ(FindWordReport("Projekt,ProjektPhase", "Deutsch\\Brief"), nullptr);
    EXPECT_NE(FindWordReport("Projekt", "DEUTSCH\\BRIEF.doc"), nullptr);
    EXPECT_EQ(FindInternalReport("internalName='rbFaktVorschlag'"), Report("rbFaktVorschlag"));
    EXPECT_EQ(FindInternalReport("internalName='rbNirgends'"), nullptr);
}

// Releases before 3.0.4 kept master data and settings in plain folders of
// the captions the singleton folders bear now. The singleton master-data
// folder of a run that stopped after saving the folders stays.
TEST_F(DefaultTreeTest, AnOldDatabaseLosesItsPlainMasterDataAndSettingsFolders) {
    auto* master = SingletonOrdnerOf<TOrdnerStammdaten>();
    // A mark to recognise this object by: a newly created master-data folder would not be expected
    // to carry 777.
    SetInt(master, "Idx", 777);
    auto* settings = SingletonOrdnerOf<TOrdnerEinstellungen>();
    auto* oldSettings = New<TOrdner>("Ordner");
    SetText(oldSettings, "Bezeichnung", "Einstellungen");
    // Hangs the singleton below the plain folder that is to go. Removing the parent must neither
    // take the singleton with it nor leave the link behind.
    SetLink(settings, "Parentordner", oldSettings);
    auto* employee = New<TProjektbearbeiter>("Projektbearbeiter");
    SetText(employee, "loginName", "anna");
    auto* personal = New<TOrdner>("Ordner");
    SetText(personal, "Bezeichnung", "persönliche Ordner");
    // The folder starts in the employee's "ordner" list and is expected among the personal root
    // entries after the run.
    Many(employee, "ordner")->AddKernObject(personal);
    Save();
    SetStoredVersion(3003020);
    Reopen();

    {
        TSystemContext context;
        // Must come before the folders, which enter the search folder in the setting
        // GlobalSuchOrdner.
        CreateDefaultSettings();  // the search folder's setting
        CreateDefaultFolders();
    }
    Reopen();

    size_t plain = 0;
    // Exactly is needed here: the singleton folders are subclasses of TOrdner and bear the same
    // captions, so AllOf would count them as plain ones.
    for (TKernObject* folder : Exactly<TOrdner>())
        plain += Text(folder, "Bezeichnung") == "Stammdaten" || Text(folder, "Bezeichnung") == "Einstellungen";
    EXPECT_EQ(plain, 0u);
    EXPECT_EQ(Text(SingletonOrdnerOf<TOrdnerStammdaten>(), "Idx"), "777");  // the singleton stays
    // The kept singleton had no subfolders, so it gets the full set: six master-data folders and
    // two for creditors.
    EXPECT_EQ(Subfolders(SingletonOrdnerOf<TOrdnerStammdaten>()).size(), 8u);
    EXPECT_EQ(Link(SingletonOrdnerOf<TOrdnerEinstellungen>(), "Parentordner"), nullptr);
    EXPECT_EQ(Roots(ByAttr<TProjektbearbeiter>("loginName", "anna")), (std::set<std::string>{"persönliche Ordner"}));
}
