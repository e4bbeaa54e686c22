#pragma once
// What the tests of the planning grid share: the service forms' space (a
// database of its own, a logged-in employee who may do everything, the
// clock on Wednesday 16 October 2013) with employees of a full week,
// stored plans, planning grids below a project or an employee, and the
// stored plans of an employee as the resource plan loads them.
#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/resources/ResourcePlan.h"
#include "gui/business/services/tests/ServiceFormsSpace.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"

namespace kalmor::test {

class ResourceFormsSpace : public ServiceFormsSpace {
protected:
    void SetUp() override {
        ServiceFormsSpace::SetUp();
        projekt = Projekt("2013-041", "Umbau Schulhaus");
    }
    // The grids go before the space (they are never saved).
    void TearDown() override {
        Round();
        for (TResourceContainer* c : grids_) c->Delete();
        grids_.clear();
        ServiceFormsSpace::TearDown();
    }
    TProjektbearbeiter* Employee(const std::string& name, const char* week = "480,480,480,480,480,0,0") {
        auto* e = New<TProjektbearbeiter>("Projektbearbeiter");
        e->AktivMember()->SetAsBoolean(true);
        e->NameMember()->SetAsString(name);
        e->loginNameMember()->SetAsString(name);
        e->EintrittPerMember()->SetAsDate(EncodeDate(2010, 1, 1));
        auto* r = New<TBearbeiterVorgabe>("BearbeiterVorgabe");
        r->SetbearbeiterObject(e);
        r->datumMember()->SetAsDate(EncodeDate(2010, 1, 1));
        r->WTageMember()->SetAsString(week);
        return e;
    }
    TResourceLink* Link(TProjektbearbeiter* e, TProjekt* p, TDateTime datum, int intervall, int minutes) {
        auto* l = New<TResourceLink>("ResourceLink");
        l->SetbearbeiterObject(e);
        l->SetprojektObject(p);
        l->datumMember()->SetAsDate(datum);
        l->intervallMember()->SetAsInteger(intervall);
        l->planMinutenMember()->SetAsInteger(minutes);
        return l;
    }
    // (datum, intervall, minutes) of the employee's stored plans on the
    // project, sorted.
    std::vector<std::tuple<TDateTime, int, int>> Stored(TProjektbearbeiter* e, TProjekt* p) {
        std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(System(), TResourceLink::StaticClass()));
        LoadResourceLinks(std::vector<TKernObject*>{e}, list.get(), -1, -1);
        std::vector<std::tuple<TDateTime, int, int>> links;
        for (int i = 0; i < list->Count(); ++i) {
            auto* l = static_cast<TResourceLink*>(list->GetKernObject(i));
            if (l->projektObject() != p || l->planMinutenMember()->IsNull()) continue;
            links.emplace_back(l->datumMember()->GetAsDateTime(), l->intervallMember()->GetAsInteger(),
                               l->planMinutenMember()->GetAsInteger());
        }
        std::sort(links.begin(), links.end());
        return links;
    }
    TWrapperLinkRolle* Role(const char* source, const char* target, const char* rows) {
        auto* typ = New<TWrapperLinkTyp>("WrapperLinkTyp");
        typ->RolleAObject()->TargetClassNameMember()->SetAsString(target);
        typ->RolleBObject()->TargetClassNameMember()->SetAsString(source);
        auto* role = static_cast<TWrapperLinkRolle*>(typ->RolleAObject());
        role->EintraegeExpMember()->SetAsString(rows);
        return role;
    }
    // A grid of the project's employees.
    TResourceContainer* Grid(TKernObject* parent, TLinkRolle* role, int intervall, TDateTime start, TDateTime end) {
        auto* c = New<TResourceContainer>("ResourceContainer");
        c->SetRolleObject(role);
        c->ParentEintragMember()->SetKernObject(parent);
        c->intervallTypMember()->SetAsInteger(intervall);
        c->startDatumMember()->SetAsDate(start);
        c->endDatumMember()->SetAsDate(end);
        grids_.push_back(c);
        return c;
    }
    TResourceContainer* ProjectGrid(int intervall, TDateTime start, TDateTime end) {
        return Grid(projekt, Role("Projekt", "Projektbearbeiter", "bearbeiter"), intervall, start, end);
    }
    static TResourceZeile* RowOf(TResourceContainer* c, TKernObject* object) {
        TKernObjectList* rows = c->zeilenMember();
        for (int i = 0; i < rows->Count(); ++i) {
            auto* row = static_cast<TResourceZeile*>(rows->GetKernObject(i));
            if (row->detailObjMember()->GetKernObject() == object) return row;
        }
        return nullptr;
    }

    TProjekt* projekt = nullptr;
    std::vector<TResourceContainer*> grids_;
};

}  // namespace kalmor::test
