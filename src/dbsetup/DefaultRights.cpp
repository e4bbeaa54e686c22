// The rights types, the administrators' and the standard users' groups with
// their rights, the further groups and the first user of a new database,
// the rights that newer releases gave to existing groups, and the
// working-time default of the standard users.
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "dbsetup/DefaultData.h"
#include "dbsetup/DefaultDataSupport.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "kern/KernAttributes.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/xonAttributes.h"

namespace kalmor {

using namespace upgrade;

namespace {

// Unset means that the member is not written and keeps the value the new object has, which is
// different from F.
enum Flag { F, T, Unset };

struct RightTypeRow {
    // The number under which CreateDefaultRights asks for the type. It is independent of the
    // position: 23 stands between 8 and 9, so rows can be moved but not renumbered without
    // changing the calls of Give.
    int32_t Idx;
    const char* Bezeichnung;
    const char* Beschreibung;
    Flag CanDeny, CanAssignToMembers, CanAssignToClass;
    // Added to the type list of a newly created type; an empty vector leaves that list as it was
    // created.
    std::vector<TClass> Types;
};

// In the order of the checks.
const std::vector<RightTypeRow>& RightTypeRows() {
    // A static inside the function is built at the first call, so the StaticClass() calls do not
    // run during static initialisation.
    static const std::vector<RightTypeRow> rows = {
        {1, "Lesen", "Lesezugriff", T, Unset, Unset, {TBusinessClassesRoot::StaticClass()}},
        {2, "Schreiben", "Schreibzugriff", T, Unset, Unset, {TBusinessClassesRoot::StaticClass()}},
        {3, "Erzeugen", "Einträge erzeugen", T, F, Unset, {TBusinessClassesRoot::StaticClass()}},
        {4, "Löschen", "Einträge löschen", T, F, Unset, {TBusinessClassesRoot::StaticClass()}},
        {5, "Alle", "Lesen, Schreiben, Erzeugen und Löschen", T, T, Unset, {TBusinessClassesRoot::StaticClass()}},
        {6, "Super", "Superuser Rechte (darf alles)", F, F, F, {}},
        {7, "Projekt Administrator", "hat vollen Zugriff auf alle Projekte", F, F, F, {}},
        {8, "Projekt Leiter", "hat vollen Zugriff auf eigene Projekte", F, F, F, {}},
        {23, "Team Leiter", "hat vollen Zugriff auf Mitarbeiter und Projekte seines Teams", F, F, F, {}},
        {9, "Projekt Zeiterfasser", "darf Leistungen erfassen", F, F, F, {}},
        {17, "Projekt Fremderfasser", "darf Leistungen für andere erfassen", F, F, F, {}},
        {10, "Ordner-Links Administrator", "administriert Ordner-Strukturen und Link-Definitionen", F, F, F, {}},
        {11, "Ordner-Links User", "darf Ordner und Links benutzen", F, F, F, {}},
        {12, "Adress Administrator", "hat vollen Zugriff auf Adressen", F, F, F, {}},
        {13, "Adress User", "hat Lese-Zugriff auf Adressen", F, F, F, {}},
        {14, "Benchmarking", "darf Auswertungen erstellen und betrachten", F, F, F, {TBusinessClassesRoot::StaticClass()}},
        {22, "Benchmarking ohne Bearbeiterzahlen", "darf Auswertungen ohne Bearbeiterzahlen erstellen und betrachten", F,
         F, F, {TBusinessClassesRoot::StaticClass()}},
        {15, "Baumansicht", "darf auf Baumansicht umschalten", F, F, F, {}},
        {16, "Systemeinstellungen", "kann Systemeinstellungen editieren", F, F, F, {}},
        {18, "Ausführen", "Berichte/Scripts ausführen", T, F, Unset, {TBericht::StaticClass(), TScriptEintrag::StaticClass()}},
        {19, "Rechnungen buchen", "kann Rechnungen buchen", F, F, F, {}},
        {20, "Detailmaske anzeigen", "ermöglicht es, einen einzelnen Eintrag detailliert anzuzeigen", T, F, T, {}},
        {21, "Kreditoren buchen", "kann Kreditoren buchen", F, F, F, {}},
        {24, "Exportieren", "kann Listen exportieren", T, F, F, {}},
    };
    return rows;
}

// Null when the member is missing or is not a type list.
TBATypeList* TypeList(TKernObject* object, const std::string& member) {
    return dynamic_cast<TBATypeList*>(object->MemberByName(member));
}

void SetFlag(TKernObject* object, const char* member, Flag flag) {
    if (flag != Unset) SetBool(object, member, flag == T);
}

// The stored number is compared as text, and the first type with it is taken; null means that it
// still has to be created.
TRechtTyp* FindRightType(int32_t idx) {
    for (TKernObject* type : AllOf<TRechtTyp>())
        if (Text(type, "Idx") == std::to_string(idx)) return static_cast<TRechtTyp*>(type);
    return nullptr;
}

// Constructing this object already changes the database, because missing rights types are created.
// Afterwards it maps numbers to types for Give.
class TRights {
public:
    TRights() {
        for (const RightTypeRow& row : RightTypeRows()) {
            TRechtTyp* type = FindRightType(row.Idx);
            // Only a missing type is filled in. An existing one keeps its texts, flags and
            // classes, even where they differ from the table.
            if (!type) {
                type = CreateDefault<TRechtTyp>();
                SetText(type, "Bezeichnung", row.Bezeichnung);
                SetInt(type, "Idx", row.Idx);
                SetFlag(type, "CanAssignToMembers", row.CanAssignToMembers);
                SetFlag(type, "CanDeny", row.CanDeny);
                TBATypeList* types = TypeList(type, "Types");
                for (TClass cls : row.Types) types->Add(ClassInfo(cls));
                SetText(type, "Beschreibung", row.Beschreibung);
                SetFlag(type, "CanAssignToClass", row.CanAssignToClass);
            }
            // Found and created types are both recorded, so Type returns an object for each number
            // in the table.
            types_.emplace_back(row.Idx, type);
        }
    }
    // Null for a number outside the table. Give does not test for that, so its callers must use
    // numbers from RightTypeRows.
    TRechtTyp* Type(int32_t idx) const {
        for (const auto& [number, type] : types_)
            if (number == idx) return type;
        return nullptr;
    }
    // Gives the holder a granted right of the type for the class (all
    // classes without one), unless the holder has that right already.
    void Give(TKernObject* holder, int32_t idx, TClass cls = nullptr) const {
        TRechtTyp* type = Type(idx);
        // A null info stands for all classes and is stored as an empty class list, the form
        // HasRight looks for.
        TKernClassRTInfo* info = cls ? ClassInfo(cls) : nullptr;
        // Lets the upgrade steps ask for a right the group may have received a few lines earlier
        // without creating it twice.
        if (HasRight(holder, type, info)) return;
        auto* right = CreateDefault<TClassRecht>();
        SetLink(right, "Benutzer", holder);
        TBATypeList* classes = TypeList(right, "Klassen");
        // A new right may start with classes of its own; they must go before the wanted one is
        // added, or HasRight would not recognise the result.
        classes->Clear();
        if (info) classes->Add(info);
        SetText(right, "MemberName", "");
        SetLink(right, "RechtTyp", type);
        SetBool(right, "GrantDeny", true);
    }

private:
    // Looks for the exact right that Give would create, not for one that covers it. A granted
    // right for all classes does not answer a question about one class, and Give then adds the
    // narrower right too.
    static bool HasRight(TKernObject* holder, TRechtTyp* type, TKernClassRTInfo* info) {
        TKernMultiLink* rights = Many(holder, "Rechte");
        for (int i = 0; i < rights->Count(); ++i) {
            TKernObject* right = rights->GetKernObject(i);
            if (!right || Link(right, "RechtTyp") != type || !Text(right, "MemberName").empty()) continue;
            // Denials are passed over, so a denied right does not keep Give from adding a granted
            // one.
            if (!Bool(right, "GrantDeny")) continue;
            TBATypeList* classes = TypeList(right, "Klassen");
            if (!classes) continue;
            // With a class, the list must hold that class alone; without one it must be empty. If
            // type 18 exists for TBericht and is asked for TScriptEintrag, the count is 1 but the
            // item differs, so a second right is created.
            if (info ? classes->Count() == 1 && classes->Items(0) == info : classes->Count() == 0) return true;
        }
        return false;
    }

    std::vector<std::pair<int32_t, TRechtTyp*>> types_;
};

TKernObject* Group(TClass cls, const char* id, const char* name) {
    // Any existing group of the class is taken, even if it was renamed; id and name are used only
    // for a new one.
    TKernObject* group = TBusinessClassesRoot::GetFirst(cls);
    if (group) return group;
    // The class is known only at run time here, so the template CreateDefault cannot be used.
    group = TKernObject::CreateOfClass(cls, TKernSystem::DefaultSystem());
    SetText(group, "EintragID", id);
    SetText(group, "Bezeichnung", name);
    return group;
}

// Denials count as well: a group with any entry is regarded as set up and does not receive the
// initial rights.
bool NoRights(TKernObject* holder) { return Many(holder, "Rechte")->Count() == 0; }

}  // namespace

// The order matters: the types must exist before rights are given, and both base groups before the
// groups are counted and the first user is put into them.
void CreateDefaultRights() {
    const TRights rights;

    TKernObject* admins = Group(TSuperGruppe::StaticClass(), "BenutzerGruppeSuper", "Administratoren");
    if (NoRights(admins)) rights.Give(admins, 6);

    TKernObject* users = Group(TNormalGruppe::StaticClass(), "BenutzerGruppeNormal", "Standard Benutzer");
    if (NoRights(users)) {
        for (int32_t idx : {9, 13, 11, 15, 16}) rights.Give(users, idx);
        // Type 18 is given once per class, since HasRight accepts only rights with a single class.
        rights.Give(users, 18, TBericht::StaticClass());
        rights.Give(users, 18, TScriptEintrag::StaticClass());
        rights.Give(users, 20, TBusinessClassesRoot::StaticClass());
        rights.Give(users, 24, TBusinessClassesRoot::StaticClass());
    }

    const int64_t version = GetDbVersionNumber();
    // A new database skips these steps. For others they add up: version 3200000 is past the first
    // two limits and gets only the rights of the last two, while 3100000 passes through all four.
    // Above a limit, a right that was taken away from the group is not given again by that step.
    if (version != 0) {
        if (version < 3103011) {
            rights.Give(users, 15);
            rights.Give(users, 16);
        }
        if (version < 3104003) rights.Give(users, 18, TBericht::StaticClass());
        if (version < 3202003) {
            rights.Give(users, 19);
            rights.Give(users, 20, TBusinessClassesRoot::StaticClass());
            rights.Give(users, 18, TScriptEintrag::StaticClass());
        }
        if (version < 4108007)
            if (TKernObject* supervisors = ByAttr<TBenutzerGruppe>("Eintragid", "BenutzerGruppeSupervisors"))
                rights.Give(supervisors, 21);
    }

    // Exactly two groups means that only the administrators and the standard users exist, both
    // ensured above. Any further group, standard or self-made, prevents all five from being
    // created.
    if (SpaceText("benutzergruppe->size") == "2") {
        struct Row {
            const char *Id, *Name;
            std::vector<int32_t> Rights;
        };
        const Row rows[] = {
            {"BenutzerGruppeSupervisors", "Projekt Supervisors", {7, 14, 19, 21}},
            {"BenutzerGruppeProjektleiter", "Projekt Leiter", {8}},
            {"BenutzerGruppeOrdnerAdmin", "Ordner/Links Administratoren", {10}},
            {"BenutzerGruppeAdressAdmin", "Adressen Administratoren", {12}},
            {"BenutzerGruppeBenchmarking", "Benchmarking Benutzer", {14}},
        };
        for (const Row& row : rows) {
            auto* group = CreateDefault<TBenutzerGruppe>();
            SetText(group, "EintragID", row.Id);
            SetText(group, "Bezeichnung", row.Name);
            for (int32_t idx : row.Rights) rights.Give(group, idx);
        }
    }

    // The first user is created only while there is none at all, so an existing user list is left
    // as it is.
    if (SpaceText("projektbearbeiter->size") == "0") {
        auto* user = CreateDefault<TProjektbearbeiter>();
        SetText(user, "loginName", "Administrator");
        SetText(user, "Name", "Administrator");
        SetText(user, "passwd", "");
        // Groups the new user came with are removed, from the end so that the remaining indexes
        // stay valid; only the two groups added next remain.
        TKernMultiLink* groups = Many(user, "gruppen");
        while (groups->Count() > 0) groups->RemoveByIndex(groups->Count() - 1);
        groups->AddKernObject(admins);
        if (users) groups->AddKernObject(users);
        SetLink(user, "Stufe", ByAttr<TBearbeiterStufe>("idx", "0"));
    }

    // A single existing entry, of whatever date or holder, is enough to skip this default.
    if (AllOf<TBearbeiterVorgabe>().empty()) {
        auto* vorgabe = CreateDefault<TBearbeiterVorgabe>();
        static_cast<TBADateTime*>(vorgabe->MemberByName("datum"))->SetAsDate(36526);  // 1 January 2000
        SetText(vorgabe, "WTage", "510,510,510,510,510,0,0");
        // The link takes the whole standard users' group, not a single person.
        SetLink(vorgabe, "bearbeiter", users);
    }
}

}  // namespace kalmor
