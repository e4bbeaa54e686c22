/*
 * Brings the content of an existing database up to date in separate steps, each the Execute of a
 * class named after the id of its change. RegisterIdSteps hands the classes to the upgrade manager
 * in ascending order. The steps work on business objects: they find them by class, attribute or
 * setting name, then change, create or delete them. The first step is different, as it only
 * records ids as applied for databases whose version already covers them. Some steps build on
 * others, such as two that change the same link type and two that remove the same folder.
 */
#include "dbsetup/IdUpgradeSteps.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/Environment.h"
#include "business/common/SettingsByName.h"
#include "business/core/UpdateDbTracker.h"
#include "business/links/BLinks.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "foundation/PasswordHashHelper.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernElement.h"
#include "kern/KernMLString.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/xonAttributes.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

using namespace upgrade;

namespace {

// The cast is unchecked, so the link must hold a wrapper role; a null link stays null, and callers
// that may meet one test for it.
TWrapperLinkRolle* RoleA(TLinkTyp* type) { return static_cast<TWrapperLinkRolle*>(Link(type, "RolleA")); }
TWrapperLinkRolle* RoleB(TLinkTyp* type) { return static_cast<TWrapperLinkRolle*>(Link(type, "RolleB")); }

// The settings subfolder "Sprachen" of the settings folder.
void DeleteLanguagesFolder() {
    // Does nothing if there is no settings folder or no such subfolder: an empty selection yields
    // no object and the dynamic_cast gives null. That lets two steps call it one after the other.
    TOrdnerEinstellungen* settings = SingletonOrdnerOf<TOrdnerEinstellungen>();
    if (!settings) return;
    TKernIndirectElement result;
    settings->EvaluateExpression("xsubordner->select(bezeichnung='Sprachen')->first", &result);
    if (auto* folder = dynamic_cast<TKernObject*>(result.GetValue())) folder->Delete();
}

}  // namespace

// Ids that a database of at least their number has in any case.
void TIdConv5600000::Execute() {
    // The ids of the eight steps registered directly after this one.
    static const char* const ids[] = {"5602000", "5603013", "5605000", "5607005",
                                      "5607007", "5700008", "5700015", "5800000"};
    for (const char* id : ids) {
        // With a DbVersion of 5605000 the first three ids are recorded and 5607005 and later ones
        // are left open. Ids already recorded are skipped, so none is entered twice.
        if (DbVersion < std::stoll(id) || IsIdApplied(id)) continue;
        // Only marks the id as applied; the work of that step is not done here.
        RecordIdApplied(id, DbVersion);
        GetUpdateDbTracker().UpdateDatabase();
    }
}

void TIdConv5602000::Execute() {
    // The order is fixed by the old codes: dpArt 0, 1 and 2 serve as index into this list, so code
    // 1 leads to AbwesenheitsTypFerien. Absences with another code keep their link as it is.
    static const char* const keys[] = {"AbwesenheitsTypFrei", "AbwesenheitsTypFerien", "AbwesenheitsTypKompensation"};
    TKernObject* types[3] = {};
    for (int i = 0; i < 3; ++i) types[i] = ByAttr<TAbwesenheitsTyp>("eintragId", keys[i]);
    for (TKernObject* absence : AllOf<TAbwesenheit>()) {
        const int32_t kind = Code(absence, "dpArt");
        if (kind >= 0 && kind <= 2) SetLink(absence, "typlink", types[kind]);
    }
}

// Sets the entry expressions of both roles; TIdConv5700008 later adds the linkMember of role B on
// the same link type.
void TIdConv5603013::Execute() {
    TLinkTyp* type = LinkTypInstance<TProjektErfBearbeiterLinkTyp>();
    SetText(RoleA(type), "EintraegeExp", "bearbeiter");
    SetText(RoleB(type), "EintraegeExp", "erfprojekte");
    SetBool(type, "createLink", false);
}

// Points role A of two resource plan links to new targets, then adapts the columns of the first
// grid definition of each. A link type, role or grid that is absent is passed over.
void TIdConv5605000::Execute() {
    struct Target {
        const char *Key, *TargetClass, *Entries, *LinkMember;
    };
    static const Target targets[] = {
        {"LnkBearbeiterRessourcenplan", "Projekt", "bearbprojekte->select(aktiv)", "bearbprojekte"},
        {"LnkProjektRessourcenplan", "Projektbearbeiter", "bearbeiter", ""},
    };
    for (const Target& t : targets) {
        auto* type = ByAttr<TWrapperLinkTyp>("EintragId", t.Key);
        if (!type) continue;
        TWrapperLinkRolle* role = RoleA(type);
        if (!role) continue;
        SetText(role, "TargetClassName", t.TargetClass);
        SetText(role, "EintraegeExp", t.Entries);
        SetText(role, "linkMember", t.LinkMember);
        SetText(role, "ContainerClassName", "ResourceContainer");
        TKernMultiLink* defs = Many(role, "gridDefs");
        if (defs->Count() == 0) continue;
        TKernMultiLink* cols = Many(defs->GetKernObject(0), "gridcols");
        // Runs backwards, because deleting a column shortens the list and would make a forward
        // loop skip the next one.
        for (int i = cols->Count() - 1; i >= 0; --i) {
            TKernObject* col = cols->GetKernObject(i);
            // Lower-cased for comparison only, so the texts searched for below must be in lower
            // case as well.
            const std::string expression = text::LowerCase(Text(col, "Expression"));
            if (expression.find("bearbeiterlink") != std::string::npos) {
                // This one sum is kept as a column and reads planminuten directly; other columns
                // that go through bearbeiterlink are deleted.
                if (expression == "detailobj->oclastype(projekt).bearbeiterlink.resourcelinks.planminuten->sum")
                    SetText(col, "Expression", "planminuten");
                else
                    col->Delete();
            } else if (const size_t at = expression.find("->at("); at != std::string::npos) {
                // "->at(" is five characters long, so this is the character after the bracket, or
                // '\0' if the text ends there. A column with "->at(2)" is deleted, one with
                // "->at(1)" stays.
                const char digit = at + 5 < expression.size() ? expression[at + 5] : '\0';
                if (std::isdigit(static_cast<unsigned char>(digit)) && digit - '0' > 1) col->Delete();
            }
        }
    }
    DeleteSetting("EffPlanungsIntervall");
}

// Removes the settings by class and name together; a setting of the same name but another class
// stays. CreateDefaultSettings creates Kalenderansicht anew when it finds none.
void TIdConv5607005::Execute() {
    for (TKernObject* setting : AllOf<TAuswahlProperty>())
        if (Text(setting, "PropertyName") == "Kalenderansicht") setting->Delete();
    for (TKernObject* setting : AllOf<TBooleanProperty>())
        if (Text(setting, "PropertyName") == "ResourcePlanPhases") setting->Delete();
}

// Cuts the extension off document paths. The dot must come after the last separator, so that a dot
// in a folder name does not count: "C:\Docs.v2\Brief.doc" becomes "C:\Docs.v2\Brief", while
// "C:\Docs.v2\Brief" is left alone.
void TIdConv5607007::Execute() {
    for (TKernObject* doc : AllOf<TBerichtWordDoc>()) {
        const std::string path = Text(doc, "DocPfad");
        const size_t dot = path.find_last_of('.');
        const size_t separator = path.find_last_of("\\/:");
        if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
            SetText(doc, "DocPfad", path.substr(0, dot));
    }
}

void TIdConv5700008::Execute() {
    SetText(RoleB(LinkTypInstance<TProjektErfBearbeiterLinkTyp>()), "linkMember", "erfprojekte");
}

// Grants the right with idx "24" to the first normal group, but only while nobody has a record for
// that right, so existing grants or denials are not added to.
void TIdConv5700015::Execute() {
    auto* right = static_cast<TRechtTyp*>(nullptr);
    for (TKernObject* candidate : AllOf<TRechtTyp>())
        if (Text(candidate, "idx") == "24") {
            right = static_cast<TRechtTyp*>(candidate);
            break;
        }
    if (!right || Many(right, "BenutzerRechte")->Count() > 0) return;
    TKernObject* group = TBusinessClassesRoot::GetFirst(TNormalGruppe::StaticClass());
    if (!group) return;
    // Created only after all checks have passed, so no record without group or right is left
    // behind.
    auto* record = TKernObject::CreateOfClass<TClassRecht>(TKernSystem::DefaultSystem());
    SetLink(record, "Benutzer", group);
    SetLink(record, "RechtTyp", right);
    SetBool(record, "GrantDeny", true);
}

// Finds the language in which the most absence types have a description. If there are no
// descriptions or two languages share the top count, the current language code decides.
std::string AbsenceTextLanguage() {
    std::map<std::string, int> counts;
    std::vector<std::string> order;
    const std::vector<TKernObject*> types = AllOf<TAbwesenheitsTyp>();
    for (TKernObject* language : AllOf<TLanguage>()) {
        const std::string name = Text(language, "LanguageName");
        // Several language objects may bear the same name; counting each would double its texts.
        if (counts.count(name)) continue;
        order.push_back(name);
        int& count = counts[name];
        for (TKernObject* type : types) {
            auto* text = dynamic_cast<TBAMLString*>(type->MemberByName("Beschrieb"));
            // Texts of blanks only count as missing.
            if (text && !text::Trim(text->GetStringByLanguage(name)->GetAsString()).empty()) ++count;
        }
    }
    std::string best;
    int bestCount = 0;
    bool tie = false;
    for (const std::string& name : order) {
        // A higher count also clears an earlier tie: counts of 5, 5 and 7 give the third language,
        // whereas 5 and 5 alone end in a tie.
        if (counts[name] > bestCount) {
            best = name;
            bestCount = counts[name];
            tie = false;
        } else if (counts[name] == bestCount && bestCount > 0) {
            tie = true;
        }
    }
    if (bestCount == 0 || tie) best = GetLanguageCode();
    // Applies to the counted language as well as to the fallback.
    return best == "DD" ? "DE" : best;
}

// Copies the description in one common language into Code. The language is settled once before the
// loop, so all types are treated alike.
void TIdConv5800000::Execute() {
    const std::string language = AbsenceTextLanguage();
    for (TKernObject* type : AllOf<TAbwesenheitsTyp>())
        if (auto* text = dynamic_cast<TBAMLString*>(type->MemberByName("Beschrieb")))
            SetText(type, "Code", text->GetStringByLanguage(language)->GetAsString());
    if (auto* link = ByAttr<TWrapperLinkTyp>("EintragId", "LnkBearbeiterAbwesenheiten")) SetBool(link, "Aktiv", true);
}

// The dynamic_cast gives null if the setting holds no object or one of another class; then nothing
// is changed.
void TIdConv5802008::Execute() {
    if (auto* folder = dynamic_cast<TSqlOrdner*>(GetObjectProperty("GlobalSuchOrdner"))) {
        SetBool(folder, "ShowDialog", true);
        SetBool(folder, "AllowShowAll", false);
    }
}

// Turns a leading lower-case class name into a full expression: "adresse->orderby(code)" becomes
// "Adresse.allInstances->orderby(code)". A text that starts with a capital, such as
// "Taetigkeit.allInstances", comes back unchanged, so a second pass alters nothing.
std::string ClassExpressionOf(const std::string& expression) {
    const size_t point = expression.find('.');
    const size_t arrow = expression.find("->");
    // npos is the largest value of its type, so the minimum is the first separator found, and npos
    // only if both are absent.
    const size_t cut = std::min(point, arrow);
    const std::string head = cut == std::string::npos ? expression : expression.substr(0, cut);
    const std::string rest = cut == std::string::npos ? std::string() : expression.substr(cut);
    if (head.empty() || !std::islower(static_cast<unsigned char>(head[0]))) return expression;
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(head[0])))) + head.substr(1) +
           ".allInstances" + rest;
}

void TIdConv5802023::Execute() {
    const std::vector<TKernObject*> folders = AllOf<TPropertyOrdner>();
    // Counts down with an unsigned index: the test comes before the decrement, so the loop ends
    // after index 0 without wrapping round.
    for (size_t i = folders.size(); i-- > 0;)
        if (Many(folders[i], "AbstractUserAsRoot")->Count() > 0) folders[i]->Delete();
    for (TKernObject* setting : Fetch(TProperty::StaticClass(), "auswahltyp=1 and expression <> ''")) {
        const std::string expression = Text(setting, "Expression");
        // Repeats the conditions of the query on the object's own attributes before changing it.
        if (Code(setting, "AuswahlTyp") != 1 || expression.empty()) continue;
        const std::string changed = ClassExpressionOf(expression);
        if (changed != expression) SetText(setting, "Expression", changed);
    }
}

void TIdConv5803003::Execute() {
    for (const char* name : {"UseInitialsInt", "UseInitialsExt"})
        if (TProperty* setting = Setting(name)) SetInt(setting, "Gruppe", 99);
    DeleteSetting("CreateProjectsInactive");
    DeleteSetting("UseGroupLeistungenForSums");
    // These settings lose their per-user values: the scope becomes 0 and the copies of the users
    // are removed, even if the general setting is not found.
    for (const char* name : {"ShowTimer", "TimerRoundUp", "DocLinkToProject"}) {
        if (TProperty* setting = Setting(name)) SetCode(setting, "Scope", 0);
        RemoveUserCopies(name);
    }
}

// AnzeigeMinuten becomes a general setting and loses its user copies, whereas ShowPraesenzList
// moves to scope 1, so no copies are removed for it.
void TIdConv6000000::Execute() {
    if (TProperty* setting = Setting("AnzeigeMinuten")) SetCode(setting, "Scope", 0);
    RemoveUserCopies("AnzeigeMinuten");
    if (TProperty* setting = Setting("ShowPraesenzList")) SetCode(setting, "Scope", 1);
    TLinkTyp* type = LinkTypInstance<TLeistungSpesenLinkTyp>();
    if (TWrapperLinkRolle* role = RoleA(type)) SetBool(role, "CanCreateTarget", true);
    if (TWrapperLinkRolle* role = RoleB(type)) SetBool(role, "CanCreateTarget", false);
    DeleteLanguagesFolder();
}

void TIdConv6000001::Execute() {
    static const char* const pairs[][2] = {{"cmbProjektBeschrieb", "rndProjektBeschrieb"},
                                           {"cmbProjektBetreffend", "rndProjektBetreffend"},
                                           {"cmbPhaseBeschreibung", "rndPhaseBeschreibung"}};
    for (const auto& pair : pairs) {
        // Matches control names by their beginning, so names with a suffix are covered too.
        // Columns already converted have an empty WriteableExpression and are not fetched again.
        const std::string where = SqlHelper().StartsWithCondition("CONTROLNAME", pair[0]) + " AND WRITEABLEEXPRESSION <> ''";
        for (TKernObject* col : Fetch(TGridColDef::StaticClass(), where)) {
            SetText(col, "RendererName", pair[1]);
            // Has to come before the next assignment, which clears the source.
            SetText(col, "Expression", Text(col, "WriteableExpression"));
            SetText(col, "WriteableExpression", "");
        }
    }
}

void TIdConv6000010::Execute() {
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClassRTInfo* entry = system->GetSystemRTInfo()->GetClasses().FindByClass(TProjektEintrag::StaticClass());
    TKernClassRTInfo* activity = system->GetSystemRTInfo()->GetClasses().FindByClass(TAktivitaet::StaticClass());
    for (TKernObject* role : AllOf<TWrapperLinkRolle>()) {
        auto* targets = dynamic_cast<TBATypeList*>(role->MemberByName("TargetClassName"));
        // Read once before any change, so a role moves by one container at most in a run. The
        // first test wins for a role that meets both.
        const std::string container = text::LowerCase(Text(role, "ContainerClassName"));
        if (targets && targets->IncludesDescendantOf(entry) && container == "wrapperlinkcontainer")
            SetText(role, "ContainerClassName", "DateFilterContainer");
        else if (targets && targets->Includes(activity) &&
                 (container == "wrapperlinkcontainer" || container == "datefiltercontainer"))
            SetText(role, "ContainerClassName", "AktivitaetenDateFilterContainer");
    }
}

// Has no effect if TIdConv6000000 has already removed the folder.
void TIdConv6000013::Execute() { DeleteLanguagesFolder(); }

void TIdConv6100000::Execute() {
    LogInfo("Conv6100000", "start converting passwords to hashes");
    const std::vector<TKernObject*> users = AllOf<TProjektbearbeiter>();
    for (size_t i = 0; i < users.size(); ++i) {
        auto* user = static_cast<TProjektbearbeiter*>(users[i]);
        const std::string stored = user->passwdMember()->GetAsString();
        // Values that are already hashes are left alone, so the step can be repeated after an
        // interruption without hashing a hash.
        if (!TPasswordHashHelper::IsPasswordHash(stored)) {
            std::string plain = DescrambleSetting(stored, kLegacyUserPasswordKey);
            // An empty password stays empty instead of becoming the hash of an empty text.
            user->passwdMember()->SetAsString(plain.empty() ? std::string() : TPasswordHashHelper::HashPassword(plain));
            std::fill(plain.begin(), plain.end(), '\0');
        }
        if (i % 100 == 0) UpgradeProcessMessages();
    }
    LogInfo("Conv6100000", "finished converting passwords to hashes");
}

// Moves four settings into members of the user objects. A user's own setting goes to that user,
// the general one to all users without their own, and then the settings are deleted.
void TIdConv6100001::Execute() {
    struct Target {
        const char *Setting, *Member;
        bool AsText;
    };
    static const Target targets[] = {{"FormPosMain", "FormPosMain", true},
                                     {"KTGroupingProjekt", "KTGroupingProjekt", false},
                                     {"KTGroupingProjektPhase", "KTGroupingPhase", false},
                                     {"KTGroupingProjektbearbeiter", "KTGroupingBearbeiter", false}};
    for (const Target& t : targets) {
        // Captures the row by reference, which is sound because the lambda is used only within the
        // same pass of the loop.
        auto copy = [&t](TProperty* setting, TKernObject* user) {
            const std::string value = setting->MemberByName("PropertyValue")->GetStringRepresentation(1);
            if (t.AsText)
                SetText(user, t.Member, value);
            else
                SetInt(user, t.Member, setting->AsInteger());
        };
        const std::vector<TKernObject*> settings =
            Fetch(TProperty::StaticClass(), "propertyName=" + Quoted(t.Setting));
        std::set<TKernObject*> done;
        TProperty* general = nullptr;
        for (TKernObject* object : settings) {
            auto* setting = static_cast<TProperty*>(object);
            if (TKernObject* user = setting->BearbeiterObject()) {
                copy(setting, user);
                done.insert(user);
            } else {
                // A setting without a user is the general one; if there are several, the last one
                // fetched counts.
                general = setting;
            }
        }
        // Has to wait until all settings have been seen, since only then is it known who has an
        // own value. If A has one and B and C do not, only B and C get the general value.
        if (general)
            for (TKernObject* user : AllOf<TProjektbearbeiter>())
                if (!done.count(user)) copy(general, user);
        // Comes last, as the general setting is still read in the loop above.
        for (TKernObject* setting : settings) setting->Delete();
    }
}

// A step takes part in the upgrade only if it is entered here. TIdConv5600000 stands ahead of the
// eight steps whose ids it may record as applied.
void RegisterIdSteps(TUpgradeManager& manager) {
    manager.RegisterIdHandler<TIdConv5600000>();
    manager.RegisterIdHandler<TIdConv5602000>();
    manager.RegisterIdHandler<TIdConv5603013>();
    manager.RegisterIdHandler<TIdConv5605000>();
    manager.RegisterIdHandler<TIdConv5607005>();
    manager.RegisterIdHandler<TIdConv5607007>();
    manager.RegisterIdHandler<TIdConv5700008>();
    manager.RegisterIdHandler<TIdConv5700015>();
    manager.RegisterIdHandler<TIdConv5800000>();
    manager.RegisterIdHandler<TIdConv5802008>();
    manager.RegisterIdHandler<TIdConv5802023>();
    manager.RegisterIdHandler<TIdConv5803003>();
    manager.RegisterIdHandler<TIdConv6000000>();
    manager.RegisterIdHandler<TIdConv6000001>();
    manager.RegisterIdHandler<TIdConv6000010>();
    manager.RegisterIdHandler<TIdConv6000013>();
    manager.RegisterIdHandler<TIdConv6100000>();
    manager.RegisterIdHandler<TIdConv6100001>();
}

}  // namespace kalmor
