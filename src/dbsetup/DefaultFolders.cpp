// The folder tree the explorer shows: the folders below the master-data,
// settings and public folders, the root entries of the groups, the search
// folder of the program and, on a new database, the address groups.
#include <string>
#include <vector>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/SystemDatabase.h"
#include "business/core/UpdateDbTracker.h"
#include "business/links/BLinks.h"
#include "dbsetup/DefaultData.h"
#include "dbsetup/DefaultDataSupport.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "foundation/TranslationManager.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"

namespace kalmor {

using namespace upgrade;

namespace {

// Search templates as the search dialog reads them: each in double quotes,
// separated by a comma and a blank.
std::string Templates(const std::vector<std::string>& templates) {
    std::string text;
    // The first template opens with a quote alone, the later ones with comma, blank and quote: a
    // and b become "a", "b", and an empty list gives an empty text. Quotes inside a template are
    // not escaped, so a template must not contain a double quote.
    for (const std::string& t : templates) text += (text.empty() ? "\"" : ", \"") + t + "\"";
    return text;
}

// The order matters: NewAddressFolder names three captions in the same order, for a match anywhere
// in name or alias, a match at their beginning, and an exact postal code. Change both lists
// together.
const std::vector<std::string> kAddressTemplates = {
    "(name like '%\\1%') or (alias like '%\\1%') order by name",
    "(name like '\\1%') or (alias like '\\1%') order by name",
    "standardPLZ = '\\1'",
};

// Where the program's search looks: addresses by alias (the class numbers of
// EinfacheAdresse, Firma, Kontakt, Paar and Person) and projects (18) by
// code, description or subject.
constexpr const char* kGlobalSearch =
    "((kern_type in (102,84,85,345,88) and kern_id in (select kern_id from adresseintrag adr where adr.alias like "
    "'%\\1%'))) or ((kern_type=18) and kern_id in (select kern_id from projekt proj where proj.code like '%\\1%' or "
    "proj.beschrieb like '%\\1%' or proj.betreffend like '%\\1%'))";

// A null parent or folder is ignored without an error, and the Includes test keeps a folder from
// being linked twice.
void AddSub(TOrdner* parent, TAbstractOrdner* sub) {
    if (parent && sub && !parent->xSubordnerMember()->Includes(sub)) parent->xSubordnerMember()->AddKernObject(sub);
}

// The holder is a user group or an employee. Groups leaves a member null when its lookup finds
// nothing, and that case ends here quietly, so callers need no test of their own. Repeated calls
// add the entry once.
void AddRoot(TKernObject* holder, TKernObject* entry) {
    if (!holder || !entry) return;
    TKernMultiLink* roots = Many(holder, "PersRootEintraege");
    if (!roots->Includes(entry)) roots->AddKernObject(entry);
}

void SetFolder(TAbstractOrdner* folder, const char* caption, int32_t idx, int32_t icon) {
    SetText(folder, "Bezeichnung", caption);
    SetInt(folder, "Idx", idx);
    SetInt(folder, "PersistentIcon", icon);
}

// The folder comes back without a parent; the caller links it with AddSub. A null creators leaves
// CreatorTypes untouched, while expression is used without a test and must not be null.
TExpressionOrdner* NewExpressionFolder(const char* caption, const char* expression, const char* creators, int32_t idx,
                                       int32_t icon) {
    auto* folder = CreateDefault<TExpressionOrdner>();
    SetFolder(folder, caption, idx, icon);
    SetText(folder, "Expression", expression);
    if (creators) SetText(folder, "CreatorTypes", creators);
    return folder;
}

// Unlike the expression folders, these take a bare class name as their expression; the condition
// comes separately through WhereClause or WhereFormats, which the caller sets along with the key
// and the dialog switch.
TSqlOrdner* NewSqlFolder(const char* caption, const char* expression, int32_t idx, int32_t icon) {
    auto* folder = CreateDefault<TSqlOrdner>();
    SetFolder(folder, caption, idx, icon);
    SetText(folder, "Expression", expression);
    return folder;
}

// Each call makes an object of its own, so the master-data and the public folder hold separate
// address folders and a change to one leaves the other alone. It gets no EintragID; the callers
// create it only while their parent folder is still without subfolders.
TSqlOrdner* NewAddressFolder() {
    TSqlOrdner* folder = NewSqlFolder("Adressen", "adresseintrag", 100, 3);
    SetText(folder, "WhereFormats", Templates(kAddressTemplates));
    SetText(folder, "WhereAttributes", "Name/Alias(Teil), Name/Alias, PLZ");
    SetBool(folder, "ShowDialog", true);
    SetText(folder, "CreatorTypes", "Person,Firma,Kontakt,Paar");
    return folder;
}

// Stands for "already filled". Any subfolder counts, also one that a user added, so a parent that
// holds just that one no longer receives its basic set.
bool HasSubfolders(TOrdner* folder) { return folder->xSubordnerMember()->Count() > 0; }

// The initializers run when the object is constructed, so the lookups see the groups that exist at
// that moment. Two groups are found as the first object of their class, the supervisors by their
// key.
struct Groups {
    TKernObject* Admins = TBusinessClassesRoot::GetFirst(TSuperGruppe::StaticClass());
    TKernObject* Users = TBusinessClassesRoot::GetFirst(TNormalGruppe::StaticClass());
    TKernObject* Supervisors = ByAttr<TBenutzerGruppe>("eintragid", "BenutzerGruppeSupervisors");
};

// The plain folder of the caption: the singleton folders, which are folders
// too and bear the same captions, are not meant.
TOrdner* PlainFolder(const std::string& caption) {
    // The class description is compared for identity because AllOf also yields objects of derived
    // folder classes; a dynamic_cast would let the singleton folders through.
    TKernClassRTInfo* plain = ClassInfo(TOrdner::StaticClass());
    for (TKernObject* folder : AllOf<TOrdner>())
        if (folder->GetKernClassRTInfo() == plain && text::SameText(Text(folder, "Bezeichnung"), caption))
            return static_cast<TOrdner*>(folder);
    return nullptr;
}

// The plain folders "Stammdaten" and "Einstellungen" of releases before
// 3.0.4 give way to the singleton folders; each employee's personal folder
// becomes one of its root entries.
void RemoveOldLayout() {
    if (TOrdner* old = PlainFolder("Stammdaten")) old->Delete();
    if (TOrdner* old = PlainFolder("Einstellungen")) {
        TKernMultiLink* subs = old->xSubordnerMember();
        // Singleton folders are detached before their old parent is deleted, so that they no
        // longer hang below it. Counting down keeps the remaining indexes valid when clearing the
        // parent takes an entry out of the list. A null entry fails the dynamic_cast and is passed
        // over.
        for (int i = subs->Count() - 1; i >= 0; --i)
            if (auto* single = dynamic_cast<TSingletonOrdner*>(subs->GetKernObject(i))) SetLink(single, "Parentordner", nullptr);
        old->Delete();
    }
    for (TKernObject* employee : Fetch(TProjektbearbeiter::StaticClass(), "")) {
        TKernMultiLink* folders = Many(employee, "ordner");
        for (int i = 0; i < folders->Count(); ++i) {
            TKernObject* folder = folders->GetKernObject(i);
            // Only the first folder with this exact caption becomes a root entry; the break leaves
            // further ones of the same name as they are.
            if (folder && Text(folder, "Bezeichnung") == "persönliche Ordner") {
                AddRoot(employee, folder);
                break;
            }
        }
    }
}

// Two kinds of test work side by side. The basic set is created as a whole while the folder has no
// subfolders; the two creditor folders are each looked up by key and so also reach databases that
// already have the basic set. The basic set must stay first: a creditor folder added before it
// would make HasSubfolders true and suppress it.
void CreateMasterDataFolders(const Groups& groups) {
    auto* master = SingletonOrdnerOf<TOrdnerStammdaten>();
    if (!HasSubfolders(master)) {
        AddSub(master, NewAddressFolder());
        AddSub(master, NewExpressionFolder("Bearbeiters", "projektbearbeiter", "Projektbearbeiter", 200, 10));
        AddSub(master, NewExpressionFolder("Projekte aktiv", "qorSession->first.projekteaktiv", "Projekt", 300, 6));
        AddSub(master, NewExpressionFolder("Projekte", "projekt", "Projekt", 400, 6));
        TSqlOrdner* open = NewSqlFolder("provisorische Rechnungen", "rechnung", 500, 9);
        SetText(open, "EintragID", "OrdnerRechnungenOffen");
        SetText(open, "WhereAttributes", "SQL");
        SetText(open, "WhereFormats", Templates({"verrechnet=0"}));
        // The condition is fixed here and the dialog switched off, so this folder lists unbilled
        // invoices directly, whereas "Rechnungen" below sets no WhereClause and turns the dialog
        // on.
        SetText(open, "WhereClause", "verrechnet=0");
        SetBool(open, "ShowDialog", false);
        AddSub(master, open);
        TSqlOrdner* invoices = NewSqlFolder("Rechnungen", "rechnung", 600, 9);
        SetText(invoices, "WhereFormats", Templates({"nummer LIKE '%\\1%'"}));
        SetText(invoices, "WhereAttributes", "Nummer");
        SetBool(invoices, "ShowDialog", true);
        AddSub(master, invoices);
        // The groups receive the entry only together with the basic set. An entry that a user
        // removes later therefore stays removed as long as the folder has subfolders.
        AddRoot(groups.Admins, master);
        AddRoot(groups.Supervisors, master);
    }
    // The key is searched among all folders of this class, not just below the master-data folder,
    // so a folder that was moved elsewhere is still found and not created again.
    if (!ByAttr<TSqlOrdner>("eintragId", "OrdnerKreditorenBearb")) {
        TSqlOrdner* pending = NewSqlFolder("Kreditoren in Bearbeitung", "kreditor", 700, 50);
        SetText(pending, "EintragID", "OrdnerKreditorenBearb");
        SetText(pending, "WhereClause", "(gebucht=0 and weitergeleitet=0)");
        SetBool(pending, "ShowDialog", false);
        AddSub(master, pending);
    }
    if (!ByAttr<TSqlOrdner>("eintragId", "OrdnerKreditoren")) {
        TSqlOrdner* creditors = NewSqlFolder("Kreditoren", "kreditor", 800, 50);
        SetText(creditors, "EintragID", "OrdnerKreditoren");
        // One format for each of the three attributes below; they can be identical because the
        // column is a placeholder too. Filled in the printf manner with Nummer and 12, it reads
        // Nummer LIKE '12%', a match at the beginning.
        const std::string like = "%s LIKE '%s%%'";
        SetText(creditors, "WhereFormats", Templates({like, like, like}));
        SetText(creditors, "WhereAttributes", "NummerIntern, Nummer, Belegnummer");
        SetBool(creditors, "ShowDialog", true);
        AddSub(master, creditors);
    }
}

// Decides how a row is recognized as present. ById and ByCaption look only at the direct
// subfolders of the settings folder, so a folder moved away is created anew, as is a renamed one
// under ByCaption. ByCount searches the key among all folders wherever they are, so a moved folder
// still counts.
enum class Test { ById, ByCount, ByCaption };
// Selects the class of the folder to create; only Expression rows use the Expression and Creators
// columns.
enum class Kind { Expression, Settings, Tariffs };

// Id may be null only in ByCaption rows, since the other two tests read it; Expression and
// Creators may be null only outside Kind::Expression, where they are passed on untested. Note that
// Icon stands before Idx, the reverse of SetFolder: a row ending in 59, 10 means icon 59 at
// position 10.
struct SettingsRow {
    Test By;
    Kind Class;
    const char *Id, *Caption, *Expression, *Creators;
    int32_t Icon, Idx;
};

// Each row is tested by itself, so a row added here also reaches existing databases at the next
// run. Changing the caption of a ByCaption row creates a second folder beside the old one, because
// the old caption no longer matches. The Idx values ascend with gaps that leave room for new rows.
const SettingsRow kSettingsFolders[] = {
    {Test::ById, Kind::Settings, "FolderSystemProperties", "Systemeinstellungen", nullptr, nullptr, 94, 5},
    {Test::ByCount, Kind::Expression, "OrdnerProjekttypen", "Projekttypen", "projekttyp->orderby(idx)", "ProjektTyp", 59, 10},
    {Test::ByCount, Kind::Expression, "OrdnerTarifstufen", "Tarifstufen", "tarifstufe->orderby(idx)", "Tarifstufe", 33, 20},
    {Test::ByCount, Kind::Expression, "OrdnerBearbeiterstufen", "Bearbeiterstufen", "bearbeiterstufe->orderby(idx)",
     "BearbeiterStufe", 34, 30},
    {Test::ByCaption, Kind::Tariffs, nullptr, "Tariftabelle", nullptr, nullptr, 35, 40},
    {Test::ByCaption, Kind::Expression, nullptr, "Tätigkeiten", "taetigkeit", "Taetigkeit", 12, 50},
    {Test::ByCaption, Kind::Expression, nullptr, "Spesentypen", "spesentyp", "Spesentyp", 15, 60},
    {Test::ByCaption, Kind::Expression, nullptr, "Auslagentypen", "auslagetyp", "AuslageTyp", 49, 70},
    {Test::ByCaption, Kind::Expression, nullptr, "Zahlungstypen", "zahlungstyp", "ZahlungsTyp", 52, 80},
    {Test::ById, Kind::Expression, "FolderKondition", "Zahlungskonditionen", "kondition", "DebiKondition,KrediKondition", 97, 82},
    {Test::ById, Kind::Expression, "FolderMwstTyp", "MWST-Typen", "mwsttyp", "MWSTTyp", 99, 83},
    {Test::ByCaption, Kind::Expression, nullptr, "Aktivitätstypen", "aktivitaetstyp", "AktivitaetsTyp", 58, 85},
    {Test::ById, Kind::Expression, "FolderPlzEintrag", "Postleitzahlen", "plzeintrag", "PlzEintrag", 95, 87},
    {Test::ById, Kind::Expression, "FolderKommMittelTyp", "Kommunikationsmittels", "kommMittelTyp", "KommMittelTyp", 96, 88},
    {Test::ByCaption, Kind::Expression, nullptr, "Währungen", "waehrung", "Waehrung", 13, 90},
    {Test::ByCaption, Kind::Expression, nullptr, "Linktypen", "linktyp", "CustomLinkTyp,WrapperLinkTyp", 16, 110},
    {Test::ByCaption, Kind::Expression, nullptr, "Report Vorlagen", "bericht", "Berichtword, BerichtRb", 37, 120},
    {Test::ByCaption, Kind::Expression, nullptr, "Benutzergruppen", "benutzergruppe", "BenutzerGruppe", 30, 130},
    {Test::ByCount, Kind::Expression, "OrdnerAbwesenheitstypen", "Abwesenheitstypen", "abwesenheitstyp", "AbwesenheitsTyp",
     63, 135},
    {Test::ByCaption, Kind::Expression, nullptr, "Scripts", "scripteintrag", "ScriptEintrag", 45, 140},
    {Test::ByCaption, Kind::Expression, nullptr, "Constraints", "qorconstraint", "QorConstraint", 44, 150},
    {Test::ByCaption, Kind::Expression, nullptr, "Zusatzfelder", "zusatzfeldklasse", "ZusatzfeldKlasse", 55, 160},
    {Test::ById, Kind::Expression, "FolderClassSettings", "Klassen-Einstellungen", "classsettings", "ClassSettings", 93, 170},
    {Test::ById, Kind::Expression, "FolderIdGenerator", "Id-Generatoren", "idGenerator", "IdGenerator", 98, 185},
};

// Looks one level deep and compares exactly, including upper and lower case; null entries are
// skipped.
bool HasSubfolder(TOrdner* folder, const char* member, const std::string& value) {
    TKernMultiLink* subs = folder->xSubordnerMember();
    for (int i = 0; i < subs->Count(); ++i)
        if (TKernObject* sub = subs->GetKernObject(i); sub && Text(sub, member) == value) return true;
    return false;
}

bool SettingsFolderPresent(TOrdner* settings, const SettingsRow& row) {
    switch (row.By) {
    case Test::ById: return HasSubfolder(settings, "EintragID", row.Id);
    case Test::ByCaption: return HasSubfolder(settings, "Bezeichnung", row.Caption);
    case Test::ByCount:
        return CountObjects(TAbstractOrdner::StaticClass(), "eintragId=" + Quoted(row.Id)) > 0;
    }
    // Reached only by a value outside the enumeration; true then means that nothing is created.
    return true;
}

void CreateSettingsFolders(const Groups& groups) {
    auto* settings = SingletonOrdnerOf<TOrdnerEinstellungen>();
    // Has to run before the loop, which fills the folder and would make the test fail. Of the
    // three groups only the administrators get the settings as a root entry.
    if (!HasSubfolders(settings)) AddRoot(groups.Admins, settings);
    for (const SettingsRow& row : kSettingsFolders) {
        if (SettingsFolderPresent(settings, row)) continue;
        TAbstractOrdner* folder = nullptr;
        switch (row.Class) {
        case Kind::Settings:
            folder = CreateDefault<TPropertyOrdner>();
            SetBool(folder, "CanHaveSubOrdner", false);
            break;
        case Kind::Tariffs: folder = CreateDefault<TTariftabellenOrdner>(); break;
        case Kind::Expression:
            folder = CreateDefault<TExpressionOrdner>();
            SetText(folder, "Expression", row.Expression);
            SetText(folder, "CreatorTypes", row.Creators);
            break;
        }
        if (row.Id) SetText(folder, "EintragID", row.Id);
        SetFolder(folder, row.Caption, row.Idx, row.Icon);
        AddSub(settings, folder);
    }
}

void CreatePublicFolders(const Groups& groups) {
    auto* publicFolder = SingletonOrdnerOf<TOrdnerOeffentlich>();
    // As with the master data, this test must precede the search folder below, whose creation
    // would otherwise keep the address folder and the root entries from being made.
    if (!HasSubfolders(publicFolder)) {
        AddSub(publicFolder, NewAddressFolder());
        AddRoot(groups.Users, publicFolder);
        AddRoot(groups.Admins, publicFolder);
        AddRoot(groups.Supervisors, publicFolder);
    }
    if (!ByAttr<TSqlOrdner>("EintragId", "OrdnerGlobalSuche")) {
        TSqlOrdner* search = NewSqlFolder("Kalmor Suche", "businessclassesroot", 0, 21);
        SetText(search, "EintragID", "OrdnerGlobalSuche");
        // Differs from the form that Templates builds: a comma follows the closing quote, and the
        // caption on the next line is written the same way.
        SetText(search, "WhereFormats", std::string("\"") + kGlobalSearch + "\",");
        SetText(search, "WhereAttributes", "\"Kalmor Suche\",");
        SetBool(search, "ShowDialog", true);
        SetBool(search, "AllowShowAll", false);
        AddSub(publicFolder, search);
        // Writes the new folder first, so that the property set next refers to an object that is
        // already stored. Both happen only when the folder is created; an existing folder leaves
        // the property as it is.
        GetUpdateDbTracker().UpdateDatabase();
        SetObjectProperty("GlobalSuchOrdner", search);
    }
}

void CreateAddressGroups(const Groups& groups) {
    // A run that fails after the folders were saved leaves the version at 0, and the next run
    // comes here again; the key then prevents a second set of groups.
    if (ByAttr<TOrdner>("EintragId", "OrdnerAdressgruppen")) return;
    auto* root = CreateDefault<TOrdner>();
    // This folder is given no parent; the user group's root entry is the only link to it made
    // here.
    AddRoot(groups.Users, root);
    SetText(root, "EintragID", "OrdnerAdressgruppen");
    SetFolder(root, "Adressgruppen", 400, 3);
    SetBool(root, "CanHaveSubOrdner", true);
    SetText(root, "SubordnerTypes", "Adresseintrag");
    SetBool(root, "Stichwort", true);
    for (int32_t n = 1; n <= 10; ++n) {
        auto* group = CreateDefault<TOrdner>();
        // Links from the child's side, whereas AddSub links from the parent's.
        SetLink(group, "Parentordner", root);
        // Only the word is translated, and its trailing blank is part of the text looked up. The
        // number follows unchanged: n = 3 gives a caption ending in 3 and the Idx 300.
        SetText(group, "Bezeichnung", Translate("Adressgruppe ") + std::to_string(n));
        SetInt(group, "Idx", n * 100);
        SetInt(group, "PersistentIcon", 3);
        SetText(group, "Types", "Adresseintrag");
        SetBool(group, "CanHaveSubOrdner", false);
    }
}

}  // namespace

void CreateDefaultFolders() {
    const int64_t version = GetDbVersionNumber();
    // Version 0 is excluded because a new database has no old layout to remove. This comes before
    // the folder steps, so they meet the singleton folders already detached from the old settings
    // folder.
    if (version > 0 && version < 3004000) RemoveOldLayout();
    const Groups groups;
    CreateMasterDataFolders(groups);
    CreateSettingsFolders(groups);
    CreatePublicFolders(groups);
    if (version == 0) CreateAddressGroups(groups);
    GetUpdateDbTracker().UpdateDatabase();
}

}  // namespace kalmor
