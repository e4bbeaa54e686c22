// The link types around projects: customer, open and billed services and
// expenses, advances, invoices, leader, employees, employees who record,
// and the expenses of a service; the customer's counterparty warning, the
// leader who is always also an employee of the project, and the containers
// of billed entries that show only with "ShowVerrechneteProjektEintraegeContainer".
#include <memory>
#include <optional>
#include <string>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/addresses/BAdressen.h"
#include "business/core/BusinessClassSupport.h"
#include "business/links/BLinks.h"
#include "business/common/SettingsByName.h"
#include "foundation/TranslationManager.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/mapping/KernDefaultMapper.h"

namespace kalmor {

namespace {

// What a link type sets on one of its roles; what is not given stays at the
// role's defaults.
struct TRole {
    const char* RoleClass;
    const char* Bezeichnung;
    const char* EintraegeExp;
    const char* TargetClassName;
    const char* LinkPartnerExp = nullptr;
    const char* ContainerClassName = nullptr;
    const char* LinkMember = nullptr;
    std::optional<bool> CanCreateTarget{};
    std::optional<bool> AlwaysCreateContainer{};
    std::optional<bool> DefaultFiltered{};
    std::optional<bool> ShowContainer{};
    std::optional<int32_t> PersistentIcon{};
    std::optional<int32_t> OrderIdx{};
};

constexpr const char* kWrapper = "WrapperLinkRolle";
constexpr const char* kActiveProjects = "OrdnerProjektAktiv.allInstances->first.eintraege->exclude(self.projekt)";

TLinkRolle* MakeRole(TLinkTyp* type, const TRole& r) {
    auto* role = static_cast<TWrapperLinkRolle*>(type->GetKernSystem()->CreateNewObjectByExpressionName(r.RoleClass));
    role->BezeichnungMember()->SetAsString(r.Bezeichnung);
    role->EintraegeExpMember()->SetAsString(r.EintraegeExp);
    role->TargetClassNameMember()->SetAsString(r.TargetClassName);
    if (r.LinkPartnerExp) role->LinkPartnerExpMember()->SetAsString(r.LinkPartnerExp);
    if (r.ContainerClassName) role->ContainerClassNameMember()->SetAsString(r.ContainerClassName);
    if (r.LinkMember) role->linkMemberMember()->SetAsString(r.LinkMember);
    if (r.CanCreateTarget) role->CanCreateTargetMember()->SetAsBoolean(*r.CanCreateTarget);
    if (r.AlwaysCreateContainer) role->AlwaysCreateContainerMember()->SetAsBoolean(*r.AlwaysCreateContainer);
    if (r.DefaultFiltered) role->DefaultFilteredMember()->SetAsBoolean(*r.DefaultFiltered);
    if (r.ShowContainer) role->showContainerMember()->SetAsBoolean(*r.ShowContainer);
    if (r.PersistentIcon) role->PersistentIconMember()->SetAsInteger(*r.PersistentIcon);
    if (r.OrderIdx) role->orderIdxMember()->SetAsInteger(*r.OrderIdx);
    return role;
}

void MakeRoles(TLinkTyp* type, const TRole& a, const TRole& b) {
    type->SetRolleAObject(MakeRole(type, a));
    type->SetRolleBObject(MakeRole(type, b));
}

// Role A of the open and billed entries of a project.
TRole EntriesRole(const char* roleClass, const char* bezeichnung, const char* exp, const char* target, int32_t icon,
                  int32_t order, bool canCreate) {
    TRole r{roleClass, bezeichnung, exp, target, "", "DateFilterContainer"};
    if (canCreate) r.CanCreateTarget = true;
    r.DefaultFiltered = false;
    r.PersistentIcon = icon;
    r.AlwaysCreateContainer = true;
    r.OrderIdx = order;
    return r;
}

const TRole kServicesProject{kWrapper, "Projekt", "projekt", "Projekt", kActiveProjects};
const TRole kExpensesProject{kWrapper, "Projekt", "projekt", "Projekt", "OrdnerProjektAktiv.allInstances->exclude(self.projekt)"};

}  // namespace

void TProjektKundeLinkTyp::InitializeRollen() {
    TRole a{kWrapper, "Kunde", "kunde", "AbstractAdressEintrag", "AbstractAdressEintrag.allInstances"};
    a.OrderIdx = 1500;
    a.PersistentIcon = 3;
    TRole b{kWrapper, "Projekte als Kunde", "projekte", "Projekt", "OrdnerProjektAktiv.allInstances->first.eintraege"};
    b.CanCreateTarget = true;
    b.PersistentIcon = 6;
    MakeRoles(this, a, b);
}

// An address that is a counterparty of a project is named with the first
// such project.
std::string TProjektKundeLinkTyp::GetLinkWarning(TUserEintrag*, TUserEintrag* trg) {
    if (!trg) return "";
    const int32_t dbId = KernDbValueOf(trg->GetId());
    if (dbId < 0) return "";
    TKernSystem* system = trg->GetKernSystem();
    std::unique_ptr<TKernObjectList> found(TKernObjectList::CreateTypedList(system, TProjektGegenparteiLink::StaticClass()));
    system->FetchObjectsBySQLCondition(
        found.get(), system->GetSystemRTInfo()->FindClassByExpressionName("ProjektGegenparteiLink"),
        Format("GEGENPARTEIEN=%d", {dbId}), "");
    if (found->Count() == 0) return "";
    auto* link = static_cast<TProjektGegenparteiLink*>(found->GetKernObject(0));
    TProjekt* projekt = link->GegenprojekteObject();
    return Format(Translate("Die Adresse \"%s\" ist beim Projekt \"%s\" als Gegenpartei eingetragen."),
                  {trg->GetStringRepresentation(1), projekt ? projekt->GetStringRepresentation(1) : std::string()});
}

void TProjektOffeneLeistungLinkTyp::InitializeRollen() {
    MakeRoles(this, EntriesRole(kWrapper, "offene Leistungen", "offeneleistungen", "OffeneLeistung", 7, 300, true),
              kServicesProject);
}

void TProjektVerrechneteLeistungLinkTyp::InitializeRollen() {
    DeleteRollen();
    MakeRoles(this,
              EntriesRole("VerrechneteProjektEintraegeLinkRolle", "verrechnete Leistungen", "verrechneteleistungen",
                          "VerrechneteLeistung", 7, 600, false),
              kServicesProject);
}

void TProjektOffeneSpesenLinkTyp::InitializeRollen() {
    MakeRoles(this, EntriesRole(kWrapper, "offene Spesen", "offenespesen", "OffeneSpesen", 8, 400, true), kExpensesProject);
}

void TProjektVerrechneteSpesenLinkTyp::InitializeRollen() {
    DeleteRollen();
    MakeRoles(this,
              EntriesRole("VerrechneteProjektEintraegeLinkRolle", "verrechnete Spesen", "verrechnetespesen",
                          "VerrechneteSpesen", 8, 700, false),
              kExpensesProject);
}

void TProjektVorschussLinkTyp::InitializeRollen() {
    TRole a{kWrapper, "Vorschuesse", "vorschuesse", "Vorschuss", "", "LinkContainerVorschuss"};
    a.CanCreateTarget = true;
    a.PersistentIcon = 14;
    a.OrderIdx = 1000;
    MakeRoles(this, a, kServicesProject);
}

void TProjektRechnungLinkTyp::InitializeRollen() {
    TRole a{"ProjektRechnungLinkRolle", "Rechnungen", "rechnungen", "Rechnung", "", "LinkContainerRechnung"};
    a.CanCreateTarget = true;
    a.PersistentIcon = 9;
    a.OrderIdx = 200;
    TRole b{kWrapper, "Projekt", "projekt", "Projekt", ""};
    b.OrderIdx = 500;
    MakeRoles(this, a, b);
}

void TProjektLeiterLinkTyp::InitializeRollen() {
    TRole a{kWrapper, "Projektleiter", "projektleiter", "Projektbearbeiter"};
    a.ShowContainer = false;
    a.OrderIdx = 1400;
    TRole b{kWrapper, "eigene Projekte", "eigprojekte->select(aktiv)", "Projekt"};
    b.LinkMember = "eigProjekte";
    b.CanCreateTarget = true;
    b.PersistentIcon = 6;
    b.OrderIdx = 800;
    MakeRoles(this, a, b);
}

// The leader is also made an employee of the project.
void TProjektLeiterLinkTyp::MakeLink(TUserEintrag* source, TUserEintrag* target) {
    TWrapperLinkTyp::MakeLink(source, target);
    LinkTypInstance<TProjektBearbeiterLinkTyp>()->MakeLink(source, target);
}

void TProjektBearbeiterLinkTyp::InitializeRollen() {
    TRole a{kWrapper, "Bearbeiter", "bearbeiter", "Projektbearbeiter", "Projektbearbeiter.allInstances"};
    a.ShowContainer = false;
    a.OrderIdx = 1200;
    TRole b{kWrapper, "Projekte", "bearbprojekte", "Projekt", ""};
    b.ShowContainer = false;
    b.PersistentIcon = 6;
    MakeRoles(this, a, b);
}

void TProjektBearbeiterLinkTyp::MakeLink(TUserEintrag* source, TUserEintrag* target) {
    if (!IsLinkable(source, target)) return;
    auto* projekt = dynamic_cast<TProjekt*>(source);
    auto* bearbeiter = dynamic_cast<TProjektbearbeiter*>(target);
    if (projekt && bearbeiter) projekt->AddBearbeiter(bearbeiter);
}

void TProjektBearbeiterLinkTyp::DestroyLink(TUserEintrag* source, TUserEintrag* target) {
    auto* projekt = dynamic_cast<TProjekt*>(source);
    auto* bearbeiter = dynamic_cast<TProjektbearbeiter*>(target);
    if (projekt && bearbeiter) projekt->RemoveBearbeiter(bearbeiter);
}

void TProjektErfBearbeiterLinkTyp::InitializeRollen() {
    DeleteRollen();
    TRole a{kWrapper, "Bearbeiters", "bearbeiter", "Projektbearbeiter"};
    a.ShowContainer = false;
    a.AlwaysCreateContainer = false;
    TRole b{"ErfProjekteRolle", "erfprojekte", "erfprojekte.list", "Projekt"};
    b.LinkMember = "erfprojekte";
    b.ShowContainer = true;
    b.AlwaysCreateContainer = true;
    b.PersistentIcon = 6;
    b.OrderIdx = 900;
    MakeRoles(this, a, b);
    createLinkMember()->SetAsBoolean(false);
}

void TLeistungSpesenLinkTyp::InitializeRollen() {
    TRole a{kWrapper, "Spesen", "spesen", "Spesen", "", "DateFilterContainer"};
    a.CanCreateTarget = true;
    TRole b{kWrapper, "Leistung", "leistung", "Leistung", ""};
    b.CanCreateTarget = false;
    MakeRoles(this, a, b);
}

// The containers of billed services and expenses show only with the setting.
bool TVerrechneteProjektEintraegeLinkRolle::HasContainer(TUserEintrag* entry, TKernSubscriber* subscriber) {
    if (!GetBoolProperty("ShowVerrechneteProjektEintraegeContainer", subscriber, RequestResubscribe)) return false;
    return TWrapperLinkRolle::HasContainer(entry, subscriber);
}

}  // namespace kalmor
