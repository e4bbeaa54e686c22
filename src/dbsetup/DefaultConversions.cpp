// The conversions of data that releases before 4.0.6 wrote, each applied to
// a database older than its threshold, in ascending order, then the late
// phase of the upgrade registry.
#include <string>
#include <vector>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/common/SystemDatabase.h"
#include "business/links/BLinks.h"
#include "dbsetup/DefaultData.h"
#include "dbsetup/DefaultDataSupport.h"
#include "dbsetup/UpgradeManager.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "foundation/CurrencyMath.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "kern/xonAttributes.h"

namespace kalmor {

using namespace upgrade;

namespace {

// Both helpers accept null, so the result of a link type lookup can be passed in directly, and a
// missing type simply yields no role.
TKernObject* RoleA(TKernObject* type) { return type ? Link(type, "RolleA") : nullptr; }
TKernObject* RoleB(TKernObject* type) { return type ? Link(type, "RolleB") : nullptr; }

// Gives zero when the member is missing, is not a currency or is null. Callers can calculate with
// the result but can't tell these cases from a real zero.
Currency MoneyOf(TKernObject* object, const std::string& member) {
    auto* value = dynamic_cast<TBACurrency*>(object->MemberByName(member));
    return value && !value->IsNull() ? value->GetAsCurrency() : Currency{};
}

// The objects of an expression on the element.
std::vector<TKernObject*> ObjectsOf(TKernElement* element, const std::string& expression) {
    // The result element ends with this function, so the object pointers are copied out of its
    // list. An expression that yields no object list gives an empty vector.
    TKernIndirectElement result;
    element->EvaluateExpression(expression, &result);
    std::vector<TKernObject*> objects;
    if (auto* list = dynamic_cast<TKernObjectList*>(result.GetValue()))
        for (int i = 0; i < list->Count(); ++i)
            if (TKernObject* object = list->GetKernObject(i)) objects.push_back(object);
    return objects;
}

// Looks the report up by its internal name, which stays as it is; only the visible name changes. A
// database without the report is left alone.
void RenameReport(const std::string& internalName, const std::string& name) {
    if (TKernObject* report = ByAttr<TBerichtIntern>("internalName", internalName)) SetText(report, "BerichtName", name);
}

// Only the column's expression is put in lower case before the comparison, so the expressions
// passed in must be in lower case already or they never match.
void SetRendererWhere(const std::vector<std::string>& expressions, const std::string& renderer) {
    for (TKernObject* column : AllOf<TGridColDef>())
        for (const std::string& expression : expressions)
            if (text::LowerCase(Text(column, "Expression")) == expression) SetText(column, "RendererName", renderer);
}

// Spreads the flat amount of each flat-rate invoice over its adjustable services again. Services
// that can't be adjusted keep their external value, which is summed up as the fixed part. For a
// flat amount of 1000, one fixed service of 200 and two adjustable ones with internal values of
// 300 and 500, the split receives 1000, 200 and {300, 500}.
void RedistributeFlatRates() {
    for (TKernObject* invoice : Fetch(TRechnung::StaticClass(), "pauschal = 1")) {
        std::vector<TLeistung*> adjustable;
        std::vector<Currency> internal;
        Currency fixed{};
        for (TKernObject* object : ObjectsOf(invoice, "leistungen")) {
            auto* service = dynamic_cast<TLeistung*>(object);
            if (!service) continue;
            if (Bool(service, "Manipulierbar")) {
                // The two vectors grow together, so index i in the callback below means the same
                // service in both.
                adjustable.push_back(service);
                internal.push_back(MoneyOf(service, "WertInt"));
            } else {
                fixed = curr::Add(fixed, MoneyOf(service, "WertExt"));
            }
        }
        // The callback returns the value read back from the service and not the one it was given,
        // so the split sees what the service really holds after setting.
        SplitFlatRate(MoneyOf(invoice, "PauschalBetrag"), fixed, internal, [&](size_t i, Currency value) {
            adjustable[i]->SetWertExt(value);
            return MoneyOf(adjustable[i], "WertExt");
        });
    }
}

// Puts all advance payments on the VAT type "Keine". Without that type nothing is changed.
void AdvancePaymentsWithoutVat() {
    TKernObject* none = ByAttr<TMWSTTyp>("Bezeichnung", "Keine");
    if (!none) return;
    for (TKernObject* payment : AllOf<TVorschuss>()) {
        SetLink(payment, "MWSTTyp", none);
        // Rate and code are stored in the payment beside the link, so all three have to change
        // together.
        static_cast<TVorschuss*>(payment)->MWSTSatzMember()->SetAsCurrency(MoneyOf(none, "Satz"));
        SetText(payment, "MWSTCode", Text(none, "Code"));
    }
}

// Adds the VAT to advance payments not marked as net. An amount of 1000 at a rate of 8 becomes
// 1080. Nothing in the payment shows that this has happened, so a second pass would add the VAT
// again; it must be applied only once to a database.
void GrossAdvancePayments() {
    for (TKernObject* object : AllOf<TVorschuss>()) {
        auto* payment = static_cast<TVorschuss*>(object);
        // A payment without the mark counts as gross. The mark is written before it is read below,
        // so from here on it is never null.
        if (payment->IsNettoMember()->IsNull()) payment->IsNettoMember()->SetAsBoolean(false);
        const Currency rate = MoneyOf(payment, "MWSTSatz");
        // A missing rate reads as zero through MoneyOf, so such payments are passed over as well.
        if (payment->IsNettoMember()->GetAsBoolean() || rate.Scaled <= 0) continue;
        const Currency amount = MoneyOf(payment, "Betrag");
        // Only the VAT share is rounded; the original amount goes into the sum unchanged.
        payment->BetragMember()->SetAsCurrency(curr::Add(amount, RoundCurrency05(curr::Percent(amount, rate))));
    }
}

void ReportsAsSingleAndFolders() {
    // Reports that are not list reports become single reports. List reports keep whatever they
    // have.
    for (TKernObject* report : AllOf<TBericht>())
        if (!Bool(report, "ListReport")) SetBool(report, "SingleReport", true);
    TKernClassRTInfo* rb = ClassInfo(TBerichtRb::StaticClass());
    TKernClassRTInfo* intern = ClassInfo(TBerichtIntern::StaticClass());
    for (TKernObject* folder : AllOf<TExpressionOrdner>()) {
        if (Text(folder, "Expression") != "bericht") continue;
        auto* creators = dynamic_cast<TBATypeList*>(folder->MemberByName("CreatorTypes"));
        if (!creators) continue;
        // The check before adding keeps the class from being listed twice, and the one before
        // removing limits the call to lists that contain it.
        if (rb && !creators->Includes(rb)) creators->Add(rb);
        if (intern && creators->Includes(intern)) creators->Remove(intern);
    }
}

// The folders the employees hold, by their caption.
void RenamePersonalFolders() {
    for (TKernObject* employee : Fetch(TProjektbearbeiter::StaticClass(), "")) {
        TKernMultiLink* folders = Many(employee, "ordner");
        for (int i = 0; i < folders->Count(); ++i)
            if (TKernObject* folder = folders->GetKernObject(i); folder && Text(folder, "Bezeichnung") == "persönliche Ordner")
                SetText(folder, "Bezeichnung", "persoenliche Ordner");
    }
}

void Renumber(TKernObjectList* list, const char* attribute) { MoveAndRenumOrderIdx(list, 0, 0, attribute); }

// Gives the phases new order numbers, first within their parent phases and then within their
// projects, and masks the password setting. The cast also covers a missing setting, which is then
// skipped.
void RenumberPhasesAndMaskFibuPassword() {
    for (TKernObject* phase : AllOf<TProjektPhase>()) Renumber(static_cast<TProjektPhase*>(phase)->SubPhasenMember(), "orderidx");
    for (TKernObject* project : AllOf<TProjekt>()) Renumber(static_cast<TProjekt*>(project)->PhasenMember(), "orderidx");
    if (auto* password = dynamic_cast<TStringProperty*>(Setting("PasswordFibu"))) SetBool(password, "Masked", true);
}

// The flag picks the side of the link type whose role gets the icon. A missing type or role is
// passed over.
void SetRoleIcon(TLinkTyp* type, bool roleA, int32_t icon) {
    if (TKernObject* role = roleA ? RoleA(type) : RoleB(type)) SetInt(role, "PersistentIcon", icon);
}

void NumberFoldersAndSetIcons() {
    for (TKernObject* folder : AllOf<TAbstractOrdner>()) {
        const std::string caption = Text(folder, "Bezeichnung");
        // Both spellings are accepted, because RenamePersonalFolders reaches only the folders that
        // employees hold.
        if (caption == "persönliche Ordner" || caption == "persoenliche Ordner") SetInt(folder, "Idx", 100);
        if (caption == "Projekte") SetInt(folder, "PersistentIcon", 6);
    }
    // Together with the 100 given to the personal folders above, the numbers rise from personal to
    // public, master data and settings folders. The gaps leave room for others in between.
    SetInt(SingletonOrdnerOf<TOrdnerOeffentlich>(), "Idx", 200);
    SetInt(SingletonOrdnerOf<TOrdnerStammdaten>(), "Idx", 300);
    SetInt(SingletonOrdnerOf<TOrdnerEinstellungen>(), "Idx", 500);
    SetRoleIcon(LinkTypInstance<TBenutzerBenutzerGruppeLinkTyp>(), true, 30);
    SetRoleIcon(LinkTypInstance<TPhaseLeistungLinkTyp>(), true, 7);
    SetRoleIcon(LinkTypInstance<TPhaseSpesenLinktyp>(), true, 8);
    SetRoleIcon(LinkTypInstance<TProjektPhaseLinkTyp>(), true, 32);
    SetRoleIcon(LinkTypInstance<TProjektRechnungLinkTyp>(), true, 9);
    SetRoleIcon(LinkTypInstance<TRechnungLeistungLinkTyp>(), true, 7);
    SetRoleIcon(LinkTypInstance<TRechnungSpesenLinkTyp>(), true, 8);
    SetRoleIcon(LinkTypInstance<TRechnungVorschussLinkTyp>(), true, 14);
    SetRoleIcon(LinkTypInstance<TPhaseBearbeiterPhaseLinkLinkTyp>(), true, 43);
    SetRoleIcon(LinkTypInstance<TProjektBearbeiterLinkTyp>(), false, 6);
    SetRoleIcon(LinkTypInstance<TProjektErfBearbeiterLinkTyp>(), false, 6);
    SetRoleIcon(LinkTypInstance<TProjektLeiterLinkTyp>(), false, 6);
    struct RoleIcon {
        const char* Caption;
        int32_t Icon;
    };
    static const RoleIcon icons[] = {{"Pendenzen", 21},       {"Pauschalphasen", 32},        {"Offene Leistungen", 7},
                                     {"Offene Spesen", 8},    {"Verrechnete Leistungen", 7}, {"Verrechnete Spesen", 8}};
    // These roles are found by caption and not by link type, so a role with a changed caption
    // keeps its icon.
    for (TKernObject* role : AllOf<TWrapperLinkRolle>())
        for (const RoleIcon& icon : icons)
            if (Text(role, "Bezeichnung") == icon.Caption) SetInt(role, "PersistentIcon", icon.Icon);
}

void InitializeRoles(TLinkTyp* type) {
    if (type) type->InitializeRollen();
}

// Apply is a plain function pointer, so the lambdas in the table can't capture anything and have
// to fetch all they need from the database.
struct Conversion {
    int64_t Threshold;
    void (*Apply)();
};

// In ascending order of their thresholds.
const Conversion kConversions[] = {
    {3003015,
     [] {
         // The description falls back to the customer's text only where it is empty and a customer
         // is linked, so descriptions already entered survive.
         for (TKernObject* project : Fetch(TProjekt::StaticClass(), "(kunde<>-1) and (beschrieb='')"))
             if (TKernObject* customer = Link(project, "Kunde"))
                 SetText(project, "Beschrieb", customer->GetStringRepresentation(1));
     }},
    {3003018,
     [] {
         for (TKernObject* contact : Fetch(TKontakt::StaticClass(), "")) static_cast<TKontakt*>(contact)->UpdateAlias();
     }},
    {3003022, [] { DeleteSetting("Sprache"); }},
    {3004000,
     [] {
         InitializeRoles(LinkTypInstance<TBearbeiterVerrechneteLeistungLinkTyp>());
         InitializeRoles(LinkTypInstance<TBearbeiterVerrechneteSpesenLinkTyp>());
         InitializeRoles(LinkTypInstance<TProjektVerrechneteSpesenLinkTyp>());
         InitializeRoles(LinkTypInstance<TProjektVerrechneteLeistungLinkTyp>());
         if (TKernObject* role = RoleB(LinkTypInstance<TProjektBearbeiterLinkTyp>())) {
             SetBool(role, "showContainer", false);
             SetBool(role, "AlwaysCreateContainer", false);
         }
         DeleteSetting("LohnMandant");
     }},
    {3006000, [] { InitializeRoles(LinkTypInstance<TProjektErfBearbeiterLinkTyp>()); }},
    {3006002, [] { DeleteSetting(""); }},
    {3008000,
     [] {
         for (TKernObject* type : AllOf<TLinkTyp>()) SetBool(type, "Aktiv", true);
     }},
    {3100000,
     [] {
         DeleteSetting("BenutzteFibu");
         if (TProperty* login = Setting("LoginFibu")) SetText(login, "PropertyCaption", "Login Fibu");
         if (TProperty* password = Setting("PasswordFibu")) SetText(password, "PropertyCaption", "Passwort Fibu");
         // The path moves into the database setting only if both settings exist. It has to be
         // copied before its own setting is deleted; if one is missing, the other stays untouched.
         TProperty* database = Setting("DatenbankFibu");
         TProperty* path = Setting("PfadFibu");
         if (database && path) {
             database->SetStringRepresentation(1, path->GetStringRepresentation(1));
             path->Delete();
         }
     }},
    {3100001,
     [] {
         RenameReport("repRechLeistListVorg", "Leistungen gruppiert nach Projektphasen");
         RenameReport("repRechProjektphasen", "Leistungen summiert nach Projektphasen");
     }},
    {3101006,
     [] {
         RenameReport("repFakturavorschlagP", "Fakturavorschläge nach Projektleitern");
         RenamePersonalFolders();
     }},
    {3103000,
     [] {
         if (TKernObject* role = RoleA(LinkTypInstance<TRechnungLeistungLinkTyp>()))
             SetBool(role, "AlwaysCreateContainer", true);
     }},
    {3105013, &RedistributeFlatRates},
    {3105023, &AdvancePaymentsWithoutVat},
    {3106000, &RenumberPhasesAndMaskFibuPassword},
    {3200000,
     [] {
         if (TKernObject* role = RoleA(LinkTypInstance<TPhaseLeistungLinkTyp>())) SetText(role, "EintraegeExp", "leistungen");
         if (TKernObject* role = RoleA(LinkTypInstance<TPhaseSpesenLinktyp>())) SetText(role, "EintraegeExp", "spesen");
     }},
    {3203007,
     [] {
         for (TKernObject* folder : AllOf<TAbfrageOrdner>()) Renumber(static_cast<TAbfrageOrdner*>(folder)->sourcesMember(), "orderidx");
     }},
    {3204002, &NumberFoldersAndSetIcons},
    {3204003, &GrossAdvancePayments},
    {3204006, [] { SetRendererWhere({"minutenext"}, "dbmQor.MinutenExtRenderer"); }},
    {4004000, &ReportsAsSingleAndFolders},
    {4006000,
     [] {
         SetRendererWhere({"planminutenint"}, "dbmQor.CascMinuteRenderer");
         SetRendererWhere({"planwertext", "planspesenwert", "plankostenleistung", "plankostenspesen"},
                          "dbmQor.CascCurrencyRenderer");
     }},
};

}  // namespace

// Runs the table's conversions whose threshold lies above the database version, then the late
// conversions of the upgrade registry. The comparison is strict: version 3204002 skips the entry
// 3204002 and starts with 3204003.
void DoConversions() {
    const int64_t version = GetDbVersionNumber();
    // Version 0 passes over the whole table and goes straight to the late conversions.
    if (version != 0)
        for (const Conversion& conversion : kConversions)
            if (conversion.Threshold > version)
                RunRecordedStep(VersionStepRecordId("Conversion", conversion.Threshold), version, conversion.Apply);
    // The version read at the start is handed on, so both phases judge the database by the same
    // number. The table must come first, since the later steps expect the older data converted.
    UpgradeManager().RunLateConversions(version);
}

}  // namespace kalmor
