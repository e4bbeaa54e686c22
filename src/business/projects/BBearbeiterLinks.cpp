// Employees' project assignments: the assignment entry with its rates, the
// projects an employee may record on and is assigned to, and the link types
// that show an employee's open and billed services and expenses.
#include <string>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/addresses/BAdressen.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/Sync.h"
#include "business/projects/BProjekte.h"
#include "business/common/glbProjekt.h"
#include "business/common/SettingsByName.h"
#include "business/links/LinkRoles.h"
#include "business/users/BUsers.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"

namespace kalmor {

using projekte::IsTrue;

namespace {

// The same project can be reached by several ways, for example through its type and through a
// direct assignment. A null object, such as that of a link without a project, is passed over.
void AddOnce(TKernObjectList* list, TKernObject* object) {
    if (object && !list->Includes(object)) list->AddKernObject(object);
}

// The active projects of a project type.
void AddActiveProjects(TProjektTyp* type, TKernObjectList* list, TKernSubscriber* s) {
    TKernMultiLink* projects = type->projekteMember();
    // Asks for a resubscribe because a project that joins or leaves also changes which activity
    // flags have to be watched.
    WatchMember(projects, s, RequestResubscribe);
    // Requests the whole range before the loop instead of object by object. For an empty list the
    // range is 0 to -1.
    projects->EnsureRange(0, projects->Count() - 1);
    for (int i = 0; i < projects->Count(); ++i) {
        auto* projekt = dynamic_cast<TProjekt*>(projects->GetKernObject(i));
        if (!projekt) continue;
        // Subscribed before the test, so inactive projects are watched too and appear once they
        // become active.
        Subscribe(projekt->AktivMember(), s, RequestReevaluate);
        if (IsTrue(projekt->AktivMember())) AddOnce(list, projekt);
    }
}

}  // namespace

// --------------------------------------------------------- TProjektbearbeiter

void TProjektbearbeiter::DeriveErfProjekte(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? ErfProjekteSubscriber_.get() : nullptr;
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    // Comes before the class and link lists are read, so that pending changes are saved first.
    SaveBeforeReading();
    TKernClass* types = GetKernSystem()->GetClassByExpressionName("Projekttyp");
    WatchMember(types, s, RequestResubscribe);
    types->EnsureRange(0, types->Count() - 1);
    TKernMultiLink* typeLinks = projekttyplinksMember();
    WatchMember(typeLinks, s, RequestResubscribe);
    // Stops at the first match, so only the links up to it are watched here. If one of them
    // changes, the resubscribe runs the derivation again and the search starts over.
    auto linkedTo = [&](TProjektTyp* type) {
        for (int i = 0; i < typeLinks->Count(); ++i) {
            auto* link = dynamic_cast<TProjekttypBearbeiterLink*>(typeLinks->GetKernObject(i));
            if (!link) continue;
            Subscribe(link->projekttypMember(), s, RequestResubscribe);
            if (link->projekttypObject() == type) return true;
        }
        return false;
    };
    // Stays true in the security branch, so that directly assigned projects are added there as
    // well. The other branch works the value out from the types.
    bool restricted = true;
    if (GetBoolProperty("UseBearbeiterLinkForSecurity", s)) {
        // The types' own demand for an assignment plays no part here: a type without a link to the
        // employee contributes nothing, even if it demands none.
        for (int i = 0; i < typeLinks->Count(); ++i) {
            auto* link = dynamic_cast<TProjekttypBearbeiterLink*>(typeLinks->GetKernObject(i));
            if (!link) continue;
            Subscribe(link->projekttypMember(), s, RequestResubscribe);
            if (TProjektTyp* type = link->projekttypObject()) AddActiveProjects(type, list, s);
        }
    } else {
        restricted = false;
        for (int i = 0; i < types->Count(); ++i) {
            auto* type = dynamic_cast<TProjektTyp*>(types->GetKernObject(i));
            if (!type) continue;
            // The loop has no early exit although one demanding type settles the answer. Leaving
            // early would keep the later types unwatched, and a change of their flag would go
            // unnoticed.
            Subscribe(type->BearbeiterZuordnungMember(), s, RequestResubscribe);
            restricted = restricted || IsTrue(type->BearbeiterZuordnungMember());
        }
        if (restricted) {
            for (int i = 0; i < types->Count(); ++i) {
                auto* type = dynamic_cast<TProjektTyp*>(types->GetKernObject(i));
                // Example: type A demands no assignment, B and C do, and the employee is linked to
                // B. The active projects of A and B are added and those of C are not.
                if (type && (!IsTrue(type->BearbeiterZuordnungMember()) || linkedTo(type)))
                    AddActiveProjects(type, list, s);
            }
        } else if (TQorSession* session = glbProjekt::Session()) {
            // Takes the session's list as it is, without testing activity again. Without a session
            // the result stays empty.
            TKernObjectList* active = session->ProjekteAktivMember();
            WatchMember(active, s, RequestReevaluate);
            for (int i = 0; i < active->Count(); ++i) AddOnce(list, active->GetKernObject(i));
        }
    }
    // In the unrestricted case the list is complete, and the direct assignments are neither read
    // nor watched.
    if (!restricted) return;
    TKernObjectList* assigned = bearbProjekteMember();
    WatchMember(assigned, s, RequestResubscribe);
    for (int i = 0; i < assigned->Count(); ++i) {
        auto* projekt = dynamic_cast<TProjekt*>(assigned->GetKernObject(i));
        if (!projekt) continue;
        // The assigned projects include inactive ones, so activity is tested here, and the flag is
        // watched before the test.
        Subscribe(projekt->AktivMember(), s, RequestReevaluate);
        if (IsTrue(projekt->AktivMember())) AddOnce(list, projekt);
    }
}

// Collects the projects behind the employee's links, whether active or not; DeriveErfProjekte does
// the filtering. Two links to the same project give one entry.
void TProjektbearbeiter::DerivebearbProjekte(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? bearbProjekteSubscriber_.get() : nullptr;
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    TKernMultiLink* links = BearbeiterlinksMember();
    WatchMember(links, s, RequestResubscribe);
    for (int i = 0; i < links->Count(); ++i) {
        auto* link = dynamic_cast<TBearbeiterLink*>(links->GetKernObject(i));
        if (!link) continue;
        // A link can be pointed at another project without the list of links changing, so each
        // link's project end is watched too.
        Subscribe(link->BearbprojekteMember(), s, RequestResubscribe);
        AddOnce(list, link->BearbprojekteObject());
    }
}

void TProjektbearbeiter::DeriveBearbeiterlink(TKernElement* member, bool subscribe) {
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    TKernMultiLink* links = BearbeiterlinksMember();
    WatchMember(links, subscribe ? BearbeiterlinkSubscriber_.get() : nullptr, RequestReevaluate);
    // Copies only the ids, so the link objects need not be fetched. Nothing inside the links is
    // watched either, which is why a reevaluate is enough for this list.
    for (int i = 0; i < links->Count(); ++i) list->AddId(links->GetObjectId(i));
}

// ------------------------------------------------------------ TBearbeiterLink

void TBearbeiterLink::InitializeNew() {
    TLinkEintrag::InitializeNew();
    // Runs after the base class, so its initial values cannot replace these. Null keeps a rate
    // that was not entered apart from a rate of 0.
    for (TBACurrency* rate : {AnsatzExtMember(), AnsatzKostenMember(), AnsatzBearbeiterMember(), TagespauschaleExtMember()})
        rate->SetToNull();
}

TKernObject* TBearbeiterLink::ModifOwner() { return BearbprojekteObject(); }

bool TBearbeiterLink::CheckMemberVisible(const std::string& memberName) { return TLinkEintrag::CheckMemberVisible(memberName); }

// The base class may veto first. After that only clearing an end is refused; exchanging the
// employee or the project for another passes. The member name is compared in upper case, so its
// spelling does not matter.
bool TBearbeiterLink::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                                      bool raiseException) {
    if (!TLinkEintrag::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    if (newValue) return true;
    const std::string name = text::UpperCase(membName);
    if (name == "BEARBPROJEKTE")
        return projekte::Refuse(this, "CheckLinkMember", raiseException, "Projekt darf nicht entfernt werden");
    if (name == "BEARBEITER")
        return projekte::Refuse(this, "CheckLinkMember", raiseException, "Bearbeiter darf nicht entfernt werden");
    return true;
}

// The kind of right and the member name are ignored: whoever has the project leader right on the
// assigned project gets the same answer for all of them. Without a project the right is granted,
// so a new assignment can still be filled in.
void TBearbeiterLink::DoCheckRight(TQorSession* session, int32_t, const std::string&, TKernSubscriber* subscriber, bool&,
                                   bool& result) {
    Subscribe(BearbprojekteMember(), subscriber, RequestResubscribe);
    TProjekt* projekt = BearbprojekteObject();
    result = projekt ? projekt->HasProjektleiterRight(session, subscriber) : true;
}

// Creating is not bound to the project leader right that DoCheckRight asks for.
bool TBearbeiterLink::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

// Reports everything that is missing instead of stopping at the first gap: with neither employee
// nor project set, two messages are added. Both ends are watched in either case, so the verdict
// can change when one is filled.
bool TBearbeiterLink::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    bool valid = TLinkEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    Subscribe(BearbeiterMember(), Subscriber, RequestResubscribe);
    Subscribe(BearbprojekteMember(), Subscriber, RequestResubscribe);
    if (!BearbeiterObject()) {
        Messages.push_back("Kein Mitarbeiter zugeordnet");
        valid = false;
    }
    if (!BearbprojekteObject()) {
        Messages.push_back("Kein Projekt zugeordnet");
        valid = false;
    }
    return valid;
}

int32_t TBearbeiterLink::GetClassIconIndex() { return 10; }

TKernSingleLink* TBearbeiterLink::LinkEnd() { return BearbeiterMember(); }

TKernSingleLink* TBearbeiterLink::LinkEndB() { return BearbprojekteMember(); }

void TBearbeiterLink::DeriveProjekt(TKernElement* member, bool subscribe) {
    Subscribe(BearbprojekteMember(), subscribe ? ProjektSubscriber_.get() : nullptr, RequestResubscribe);
    static_cast<TKernObjectReference*>(member)->SetKernObject(BearbprojekteObject());
}

// Two levels are watched. Another employee calls for a resubscribe, since the text subscription
// has to move to the new object; a changed text of the same employee needs only a reevaluate.
// Without an employee the name is empty.
void TBearbeiterLink::DeriveName(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? NameSubscriber_.get() : nullptr;
    Subscribe(BearbeiterMember(), s, RequestResubscribe);
    TProjektbearbeiter* employee = BearbeiterObject();
    if (employee && s) employee->SubscribeToStringRepresentation(1, s, RequestReevaluate);
    NameMember()->SetAsString(employee ? employee->GetStringRepresentation(1) : std::string());
}

// --------------------------------------------------------------- link types

namespace {

// Role A lists the employee's entries of one kind; role B is the employee.
void MakeEmployeeEntryRoles(TWrapperLinkTyp* type, TLinkRoleSettings a, bool billed) {
    // Billed kinds need a role class of their own on side A, so the old roles are deleted and both
    // are set anew before SetWrapperRoles gets the settings. Open kinds skip this step.
    if (billed) {
        type->DeleteRollen();
        type->SetRolleAObject(MakeLinkRole(type, "VerrechneteProjektEintraegeLinkRolle", {}));
        type->SetRolleBObject(MakeLinkRole(type, "WrapperLinkRolle", {}));
    }
    // The settings came in by value, so the caller's copy is untouched. These three apply to all
    // four link types and override what a caller may have set.
    a.LinkPartnerExp = "";
    a.AlwaysCreateContainer = true;
    a.DefaultFiltered = true;
    // The partner expression for role B offers the employees of the entry's project except the one
    // the entry already has.
    SetWrapperRoles(type, a,
                    {.Bezeichnung = "Bearbeiter", .EintraegeExp = "bearbeiter", .TargetClassName = "Projektbearbeiter",
                     .LinkPartnerExp = "projekt.bearbeiter->exclude(self.bearbeiter)"});
}

}  // namespace

// The only one of the four that uses the service container; the others filter by date. Open
// entries can be created from this list.
void TBearbeiterOffeneLeistungLinkTyp::InitializeRollen() {
    MakeEmployeeEntryRoles(this, {.Bezeichnung = "offene Leistungen", .EintraegeExp = "offeneleistungen", .TargetClassName = "OffeneLeistung",
                            .ContainerClassName = "LeistungContainer", .CanCreateTarget = true, .PersistentIcon = 7, .OrderIdx = 100},
                           false);
}

void TBearbeiterOffeneSpesenLinkTyp::InitializeRollen() {
    MakeEmployeeEntryRoles(this, {.Bezeichnung = "offene Spesen", .EintraegeExp = "offenespesen", .TargetClassName = "OffeneSpesen",
                            .ContainerClassName = "DateFilterContainer", .CanCreateTarget = true, .PersistentIcon = 8, .OrderIdx = 200},
                           false);
}

// Billed entries can be listed but not created here, hence false. Services share icon 7, whether
// open or billed.
void TBearbeiterVerrechneteLeistungLinkTyp::InitializeRollen() {
    MakeEmployeeEntryRoles(
        this, {.Bezeichnung = "verrechnete Leistungen", .EintraegeExp = "verrechneteleistungen", .TargetClassName = "VerrechneteLeistung",
                            .ContainerClassName = "DateFilterContainer", .CanCreateTarget = false, .PersistentIcon = 7, .OrderIdx = 400},
        true);
}

// The order indexes 100, 200, 400 and 500 put the open kinds before the billed ones, and services
// before expenses within each pair.
void TBearbeiterVerrechneteSpesenLinkTyp::InitializeRollen() {
    MakeEmployeeEntryRoles(
        this, {.Bezeichnung = "verrechnete Spesen", .EintraegeExp = "verrechnetespesen", .TargetClassName = "VerrechneteSpesen",
                            .ContainerClassName = "DateFilterContainer", .CanCreateTarget = false, .PersistentIcon = 8, .OrderIdx = 500}, true);
}

}  // namespace kalmor
