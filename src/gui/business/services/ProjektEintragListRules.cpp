/*
 * Decides how the date filter of an entry list is shown, which employee its lookups use, and which
 * phase a typed code stands for. DateFilterViewOf reads the dates from the root if that is a link
 * container, otherwise from the separate filter. SetPhaseByCode evaluates the expression to a
 * link, checks the right to write it, and has FindPhaseByCode search with the employee from
 * PhaseCodeEmployee. The link is changed last, so a failed step leaves the old phase.
 */
#include "gui/business/services/ProjektEintragListRules.h"

#include <memory>

#include "base/Exception.h"
#include "base/Text.h"
#include "binding/QorKernFilters.h"
#include "business/BusinessClasses.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "kern/KernAttributes.h"
#include "kern/KernMember.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

int DateFilterPanelHeight(bool showBis) { return showBis ? 53 : 30; }

bool RootCarriesFilter(TKernObject* root) { return dynamic_cast<TSqlLinkContainer*>(root) != nullptr; }

TDateFilterView DateFilterViewOf(TKernObject* root, TqorKernFilter* filter, TDateTime now) {
    TDateFilterView view;
    // Every early return relies on this start: both dates filled with now and neither of them
    // shown.
    view.Von = view.Bis = now;
    if (auto* sql = dynamic_cast<TSqlLinkContainer*>(root)) {
        auto* dated = dynamic_cast<TDateFilterContainer*>(sql);
        // A link container settles the matter alone: even when its own filter is off, the separate
        // filter is not consulted.
        if (!sql->FilteredMember()->GetAsBoolean() || !dated) return view;
        if (dated->VonDatumMember()->IsNull() || dated->BisDatumMember()->IsNull()) {
            view.Von = view.Bis = DateOf(now);
            return view;
        }
        view.Von = dated->VonDatumMember()->GetAsDateTime();
        view.Bis = dated->BisDatumMember()->GetAsDateTime();
        view.ShowVon = true;
        // Compared by date, so 08:00 to 17:00 of the same day is shown as a single day without an
        // end date.
        view.ShowBis = DateOf(view.Von) != DateOf(view.Bis);
        view.Intervall = view.ShowBis;
        view.Einzeln = !view.ShowBis;
        return view;
    }
    // SingleDay has three states: null means no date filter, true a single day and false an
    // interval with both dates.
    if (!filter || filter->SingleDay()->IsNull()) return view;
    auto orNow = [now](TBADateTime* d) { return d->IsNull() ? now : d->GetAsDateTime(); };
    view.ShowVon = true;
    view.Von = orNow(filter->DateFrom());
    if (filter->SingleDay()->GetAsBoolean()) {
        view.Einzeln = true;
    } else {
        view.ShowBis = view.Intervall = true;
        view.Bis = orNow(filter->DateTo());
    }
    return view;
}

TProjektbearbeiter* LookupBearbeiter(TKernElement* row, TEintrag* containerOwner, TKernSubscriber* subscriber) {
    // An entry decides by itself, even if it has no employee. The owner and then the login are
    // used just for rows that are no entries.
    if (auto* entry = dynamic_cast<TProjektEintrag*>(row)) return entry->GetBearbeiter(subscriber, RequestResubscribe);
    if (auto* employee = dynamic_cast<TProjektbearbeiter*>(containerOwner)) return employee;
    TQorSession* session = BusinessSession();
    if (!session) return nullptr;
    // Only this branch depends on the login, so only here is it watched.
    if (subscriber) session->LoginMember()->DefaultSubscribe(subscriber, RequestResubscribe);
    return dynamic_cast<TProjektbearbeiter*>(session->LoginMember()->GetKernObject());
}

// Null means that no employee is known, and FindPhaseByCode then leaves out its tests of
// assignment and open phases.
TProjektbearbeiter* PhaseCodeEmployee(TKernObject* row) {
    if (auto* entry = dynamic_cast<TProjektEintrag*>(row)) return entry->GetBearbeiter();
    if (auto* tableRow = dynamic_cast<TTabellenZeile*>(row))
        if (TTabellenContainer* table = tableRow->ownerObject()) return table->GetBearbeiter();
    return nullptr;
}

std::string PhaseCodeCondition(const std::string& code, bool mainPhase) {
    // Both sides are in upper case, so the code is found however it was typed. QuotedString makes
    // it an SQL literal, so a quote character in it does not end the text.
    return Format("(upper(code)=%s) and (%s)",
                  {SqlHelper().QuotedString(text::UpperCase(code)), mainPhase ? "projekt<>-1" : "projekt=-1"});
}

TProjektPhase* FindPhaseByCode(TKernSystem* system, const std::string& code, bool mainPhase,
                               TProjektbearbeiter* employee) {
    TKernClassRTInfo* phases = system ? system->GetSystemRTInfo()->FindClassByExpressionName("ProjektPhase") : nullptr;
    if (!phases) return nullptr;
    std::unique_ptr<TKernObjectList> found(TKernObjectList::CreateTypedList(system, TProjektPhase::StaticClass()));
    system->FetchObjectsBySQLCondition(found.get(), phases, PhaseCodeCondition(code, mainPhase), "");
    // The same code can occur in several projects, so the hits are tried in turn until one passes
    // all tests.
    for (int i = 0; i < found->Count(); ++i) {
        auto* phase = dynamic_cast<TProjektPhase*>(found->GetKernObject(i));
        TProjekt* projekt = phase ? phase->GetProjekt() : nullptr;
        if (!projekt || !projekt->AktivMember()->GetAsBoolean()) continue;
        if (employee) {
            if (!projekt->ProjektbearbeiterIsAssigned(employee)) continue;
            std::unique_ptr<TKernObjectList> open(TKernObjectList::CreateTypedList(system, TProjektPhase::StaticClass()));
            // Being assigned to the project is not enough: the phase must also be among those the
            // project offers this employee.
            projekt->GetPhasenLookup(employee, nullptr, open.get());
            if (open->IndexOf(phase) < 0) continue;
        }
        return phase;
    }
    return nullptr;
}

bool SetPhaseByCode(TKernObject* row, const std::string& expression, const std::string& code, bool mainPhase) {
    if (!row) return false;
    TKernIndirectElement result;
    if (!TryEvaluateOcl(row, expression, &result)) return false;
    // The expression has to lead to a link. A plain value cannot take a phase and ends the call.
    auto* link = dynamic_cast<TKernObjectReference*>(result.GetValue());
    if (!link) return false;
    // The expression may navigate away from the row, so the right is checked on the object that
    // owns the link, for that member.
    if (auto* owner = dynamic_cast<TBusinessClassesRoot*>(link->GetOwningObject())) {
        const std::string member = link->GetKernMemberRTInfo() ? link->GetKernMemberRTInfo()->GetExpressionName() : "";
        if (!owner->CheckRight(BusinessSession(), kRightWrite, member)) return false;
    }
    TProjektPhase* phase = FindPhaseByCode(row->GetKernSystem(), code, mainPhase, PhaseCodeEmployee(row));
    if (!phase) return false;
    link->SetKernObject(phase);
    return true;
}

}  // namespace kalmor
