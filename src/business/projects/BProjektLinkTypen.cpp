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
#include "business/links/LinkRoles.h"
#include "foundation/TranslationManager.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/mapping/KernDefaultMapper.h"

namespace kalmor {

namespace {

// A role of a link type: the role class (by expression name) and its settings.
struct TRole {
    // Either kWrapper or the name of a role class with behaviour of its own, such as the one for
    // billed entries, whose HasContainer at the end of the file asks a setting first.
    const char* RoleClass;
    TLinkRoleSettings S;
};

constexpr const char* kWrapper = "WrapperLinkRolle";
constexpr const char* kActiveProjects = "OrdnerProjektAktiv.allInstances->first.eintraege->exclude(self.projekt)";

// In the calls below role A leads from the first end of the link to what hangs on it, role B leads
// back. For open services, role A has the target OffeneLeistung and role B the target Projekt, so
// swapping the two arguments turns the link round.
void MakeRoles(TLinkTyp* type, const TRole& a, const TRole& b) {
    type->SetRolleAObject(MakeLinkRole(type, a.RoleClass, a.S));
    type->SetRolleBObject(MakeLinkRole(type, b.RoleClass, b.S));
}

// Role A of the open and billed entries of a project.
TRole EntriesRole(const char* roleClass, const char* bezeichnung, const char* exp, const char* target, int32_t icon,
                  int32_t order, bool canCreate) {
    // The settings are filled by position. The empty fourth string has to stay, or the container
    // name would slip into the place where other roles pass the expression for their candidates.
    TRole r{roleClass, {bezeichnung, exp, target, "", "DateFilterContainer"}};
    if (canCreate) r.S.CanCreateTarget = true;
    r.S.DefaultFiltered = false;
    r.S.PersistentIcon = icon;
    r.S.AlwaysCreateContainer = true;
    r.S.OrderIdx = order;
    return r;
}

// The projects a user leads, by the model's end of the leader link.
constexpr const char* kLedProjects = "leiterProjekte->select(aktiv)";

// Role B of three link types: open services, billed services and also the advances. A change here
// reaches all three.
const TRole kServicesProject{kWrapper, {"Projekt", "projekt", "Projekt", kActiveProjects}};
const TRole kExpensesProject{kWrapper, {"Projekt", "projekt", "Projekt", "OrdnerProjektAktiv.allInstances->exclude(self.projekt)"}};

}  // namespace

void TProjektKundeLinkTyp::InitializeRollen() {
    TRole a{kWrapper, {"Kunde", "kunde", "AbstractAdressEintrag", "AbstractAdressEintrag.allInstances"}};
    a.S.OrderIdx = 1500;
    a.S.PersistentIcon = 3;
    TRole b{kWrapper, {"Projekte als Kunde", "projekte", "Projekt", "OrdnerProjektAktiv.allInstances->first.eintraege"}};
    b.S.CanCreateTarget = true;
    b.S.PersistentIcon = 6;
    MakeRoles(this, a, b);
}

// An address that is a counterparty of a project is named with the first
// such project.
std::string TProjektKundeLinkTyp::GetLinkWarning(TUserEintrag*, TUserEintrag* trg) {
    if (!trg) return "";
    // The query below compares database ids. An address without a valid one gets no warning,
    // because no stored link can name it.
    const int32_t dbId = KernDbValueOf(trg->GetId());
    if (dbId < 0) return "";
    TKernSystem* system = trg->GetKernSystem();
    std::unique_ptr<TKernObjectList> found(TKernObjectList::CreateTypedList(system, TProjektGegenparteiLink::StaticClass()));
    // For an address with the database id 42 the condition reads GEGENPARTEIEN=42.
    system->FetchObjectsBySQLCondition(
        found.get(), system->GetSystemRTInfo()->FindClassByExpressionName("ProjektGegenparteiLink"),
        Format("GEGENPARTEIEN=%d", {dbId}), "");
    if (found->Count() == 0) return "";
    auto* link = static_cast<TProjektGegenparteiLink*>(found->GetKernObject(0));
    // A link without a project still gives the warning, with an empty project name in the text.
    TProjekt* projekt = link->GegenprojekteObject();
    return Format(Translate("Die Adresse \"%s\" ist beim Projekt \"%s\" als Gegenpartei eingetragen."),
                  {trg->GetStringRepresentation(1), projekt ? projekt->GetStringRepresentation(1) : std::string()});
}

void TProjektOffeneLeistungLinkTyp::InitializeRollen() {
    MakeRoles(this, EntriesRole(kWrapper, "offene Leistungen", "offeneleistungen", "OffeneLeistung", 7, 300, true),
              kServicesProject);
}

void TProjektVerrechneteLeistungLinkTyp::InitializeRollen() {
    // Has to run before MakeRoles; afterwards it would take away the roles just set.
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

// An advance can be created from the project. The way back to the project uses the same role as
// the services, including its choice among the active projects.
void TProjektVorschussLinkTyp::InitializeRollen() {
    TRole a{kWrapper, {"Vorschuesse", "vorschuesse", "Vorschuss", "", "LinkContainerVorschuss"}};
    a.S.CanCreateTarget = true;
    a.S.PersistentIcon = 14;
    a.S.OrderIdx = 1000;
    MakeRoles(this, a, kServicesProject);
}

void TProjektRechnungLinkTyp::InitializeRollen() {
    TRole a{"ProjektRechnungLinkRolle", {"Rechnungen", "rechnungen", "Rechnung", "", "LinkContainerRechnung"}};
    a.S.CanCreateTarget = true;
    a.S.PersistentIcon = 9;
    a.S.OrderIdx = 200;
    TRole b{kWrapper, {"Projekt", "projekt", "Projekt", ""}};
    b.S.OrderIdx = 500;
    MakeRoles(this, a, b);
}

void TProjektLeiterLinkTyp::InitializeRollen() {
    TRole a{kWrapper, {"Projektleiter", "projektleiter", "Projektbearbeiter"}};
    a.S.ShowContainer = false;
    a.S.OrderIdx = 1400;
    TRole b{kWrapper, {"eigene Projekte", kLedProjects, "Projekt"}};
    // The expression of this role filters by `aktiv` and is no plain member name, so the member
    // behind the link is named separately.
    b.S.LinkMember = "LeiterProjekte";
    b.S.CanCreateTarget = true;
    b.S.PersistentIcon = 6;
    b.S.OrderIdx = 800;
    MakeRoles(this, a, b);
}

// The leader is also made an employee of the project.
void TProjektLeiterLinkTyp::MakeLink(TUserEintrag* source, TUserEintrag* target) {
    // The second call ends in TProjektBearbeiterLinkTyp::MakeLink, which tests IsLinkable for
    // itself. If it declines, the leader link stays and only the employee entry is left out.
    TWrapperLinkTyp::MakeLink(source, target);
    LinkTypInstance<TProjektBearbeiterLinkTyp>()->MakeLink(source, target);
}

void TProjektBearbeiterLinkTyp::InitializeRollen() {
    TRole a{kWrapper, {"Bearbeiter", "bearbeiter", "Projektbearbeiter", "Projektbearbeiter.allInstances"}};
    a.S.ShowContainer = false;
    a.S.OrderIdx = 1200;
    TRole b{kWrapper, {"Projekte", "bearbprojekte", "Projekt", ""}};
    b.S.ShowContainer = false;
    b.S.PersistentIcon = 6;
    MakeRoles(this, a, b);
}

// Does not call the inherited MakeLink: the project itself enters the employee through
// AddBearbeiter. Ends of other classes, or a pair that IsLinkable declines, are passed over
// without an error.
void TProjektBearbeiterLinkTyp::MakeLink(TUserEintrag* source, TUserEintrag* target) {
    if (!IsLinkable(source, target)) return;
    auto* projekt = dynamic_cast<TProjekt*>(source);
    auto* bearbeiter = dynamic_cast<TProjektbearbeiter*>(target);
    if (projekt && bearbeiter) projekt->AddBearbeiter(bearbeiter);
}

// Unlike MakeLink it does not ask IsLinkable, so an employee can be taken off a project even when
// the same link could no longer be made.
void TProjektBearbeiterLinkTyp::DestroyLink(TUserEintrag* source, TUserEintrag* target) {
    auto* projekt = dynamic_cast<TProjekt*>(source);
    auto* bearbeiter = dynamic_cast<TProjektbearbeiter*>(target);
    if (projekt && bearbeiter) projekt->RemoveBearbeiter(bearbeiter);
}

void TProjektErfBearbeiterLinkTyp::InitializeRollen() {
    DeleteRollen();
    TRole a{kWrapper, {"Bearbeiters", "bearbeiter", "Projektbearbeiter"}};
    // Only role B shows a container, on the side of the employee. From the project these employees
    // get no container of their own.
    a.S.ShowContainer = false;
    a.S.AlwaysCreateContainer = false;
    TRole b{"ErfProjekteRolle", {"erfprojekte", "erfprojekte.list", "Projekt"}};
    b.S.LinkMember = "erfprojekte";
    b.S.ShowContainer = true;
    b.S.AlwaysCreateContainer = true;
    b.S.PersistentIcon = 6;
    b.S.OrderIdx = 900;
    MakeRoles(this, a, b);
    createLinkMember()->SetAsBoolean(false);
}

void TLeistungSpesenLinkTyp::InitializeRollen() {
    // An expense can be created from its service, but not a service from an expense.
    TRole a{kWrapper, {"Spesen", "spesen", "Spesen", "", "DateFilterContainer"}};
    a.S.CanCreateTarget = true;
    TRole b{kWrapper, {"Leistung", "leistung", "Leistung", ""}};
    b.S.CanCreateTarget = false;
    MakeRoles(this, a, b);
}

// The containers of billed services and expenses show only with the setting.
bool TVerrechneteProjektEintraegeLinkRolle::HasContainer(TUserEintrag* entry, TKernSubscriber* subscriber) {
    // Passing the subscriber lets a change of the setting reach a container that is already shown.
    // With the setting off the inherited test is not asked at all; with it on, that test still
    // decides.
    if (!GetBoolProperty("ShowVerrechneteProjektEintraegeContainer", subscriber, RequestResubscribe)) return false;
    return TWrapperLinkRolle::HasContainer(entry, subscriber);
}

}  // namespace kalmor
