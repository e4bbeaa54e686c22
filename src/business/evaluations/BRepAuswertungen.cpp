// Report evaluations: TRepAuswertung and its result records (TReportDetail),
// and the turnover evaluation (TUmsatzauswertung).
//
// The turnover evaluation gives, for one month of one year, each employee's
// personal turnover: per project and phase the value of his services in the
// year before the month (curr1) and in the month (curr2), and what expenses
// billed below their cost lost before the month (curr3) and in it (curr4).
// A service's value is its internal value in the lead currency on a
// flat-rate phase, else its external value in the lead currency. The
// turnover of a flat-rate phase is limited to the employee's budget on it
// ("#": no budget of the employee; "*": closed in the month). One summary
// record per employee carries the carry-over (curr1), the month total
// (curr2) and their sum (curr3), with the records that have turnover in the
// month as its subdetails, ordered by project and phase code.
//
// Every value is read under the reader's read check on its member (and, for
// an amount in the lead currency, on the member it is converted from): a
// record or total that would include a value he may not read is withheld
// (WithheldValues.h), and so is a report record's member in the reader's
// read check.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/WithheldValues.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/ListedObjects.h"
#include "business/core/Sync.h"
#include "business/evaluations/LeistungSumIterator.h"
#include "business/users/RightKinds.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"
#include "platform/LocaleCompare.h"

namespace kalmor {

// -------------------------------------------------------- report evaluation

void TRepAuswertung::DeriveDetails(TKernElement*, bool) { DeleteListedObjects(DetailsMember()); }

void TRepAuswertung::Delete() {
    DeleteListedObjects(DetailsMember());
    TBusinessClassesRoot::Delete();
}

// Read, except a withheld value (made from what the reader may not read).
void TReportDetail::DoCheckRight(TQorSession*, int32_t right, const std::string& memberName, TKernSubscriber*,
                                 bool& isFinal, bool& result) {
    const bool withheld = !memberName.empty() && IsWithheld(FindMemberByName(memberName));
    result = right == kRightRead && !withheld;
    if (withheld) isFinal = true;
}

void TReportDetail::Delete() {
    TKernMultiLink* subs = subdetailsMember();
    for (int i = subs->Count() - 1; i >= 0; --i)
        if (TKernObject* sub = subs->GetKernObject(i)) sub->Delete();
    TBusinessClassesRoot::Delete();
}

// ------------------------------------------------------------------ turnover

namespace {

void AddTo(TBACurrency* m, const TCheckedAmount& value) { SetChecked(m, RowAmountOf(m).Add(value)); }
Currency AtLeastZero(Currency value) { return value < Currency{} ? Currency{} : value; }

bool IsProductive(TProjekt* projekt) {
    TProjektTyp* type = projekt ? projekt->typObject() : nullptr;
    return type && type->ProduktivMember()->GetAsBoolean();
}

// An amount in the lead currency, readable when its member and the member
// it is converted from are.
TCheckedAmount LeadAmount(TKernMember* lead, TKernMember* from) {
    return AmountUnder(lead, ReadAllowed(lead) && ReadAllowed(from));
}

TCheckedAmount ValueOf(TLeistung* service) {
    return service->GetPauschalPhase() ? LeadAmount(service->WertIntLWMember(), service->WertIntMember())
                                       : LeadAmount(service->WertExtLWMember(), service->WertExtMember());
}

TDateTime DayOf(TBADate* date) { return date->IsNull() ? 0 : DateOf(date->GetAsDateTime()); }

// The records of one employee: found by project and phase, the last used
// first.
class Records {
public:
    Records(TKernSystem* system, TProjektbearbeiter* employee) : system_(system), employee_(employee) {}
    ~Records() {
        for (TReportDetail* r : records_) r->Delete();
    }
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;

    TReportDetail* Of(TProjekt* projekt, TProjektPhase* phase) {
        if (last_ && Matches(last_, projekt, phase)) return last_;
        for (TReportDetail* r : records_)
            if (Matches(r, projekt, phase)) return last_ = r;
        auto* r = TKernObject::CreateOfClass<TReportDetail>(system_);
        r->obj1Member()->SetKernObject(employee_);
        r->obj2Member()->SetKernObject(projekt);
        r->obj3Member()->SetKernObject(phase);
        for (TBACurrency* m : {static_cast<TBACurrency*>(r->curr1Member()), static_cast<TBACurrency*>(r->curr2Member()),
                               static_cast<TBACurrency*>(r->curr3Member()), static_cast<TBACurrency*>(r->curr4Member())})
            m->SetAsCurrency(Currency{});
        records_.push_back(r);
        return last_ = r;
    }
    std::vector<TReportDetail*>& All() { return records_; }
    // Hands the records over to the caller.
    std::vector<TReportDetail*> Release() { return std::exchange(records_, {}); }

private:
    static bool Matches(TReportDetail* r, TProjekt* projekt, TProjektPhase* phase) {
        return r->obj2Member()->GetKernObject() == projekt && r->obj3Member()->GetKernObject() == phase;
    }
    TKernSystem* system_;
    TProjektbearbeiter* employee_;
    std::vector<TReportDetail*> records_;
    TReportDetail* last_ = nullptr;
};

struct Period {
    TDateTime yearStart, monthStart, monthEnd;
};

template <class Entry>
std::vector<Entry*> Fetch(TKernSystem* system, std::initializer_list<TKernMultiLink*> lists, const std::string& where,
                          const std::string& order) {
    std::vector<Entry*> found;
    for (TKernMultiLink* link : lists) {
        std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(system, Entry::StaticClass()));
        link->FetchBySQLCondition(list.get(), where, order);
        for (int i = 0; i < list->Count(); ++i)
            if (auto* e = dynamic_cast<Entry*>(list->GetKernObject(i))) found.push_back(e);
    }
    return found;
}

// The employee's budget on the phase in the lead currency at the month end;
// none without a link of the employee on the phase.
bool BudgetOn(TProjektPhase* phase, TProjektbearbeiter* employee, TDateTime monthEnd, TCheckedAmount& budget) {
    TKernMultiLink* links = phase->BearbeiterPhasenMember();
    for (int i = 0; i < links->Count(); ++i) {
        auto* link = dynamic_cast<TBearbeiterPhaseLink*>(links->GetKernObject(i));
        if (!link || link->BearbeiterObject() != employee) continue;
        budget = CheckedAmountOf(link->PlanWertExtMember());
        TProjekt* projekt = phase->GetProjekt();
        TWaehrung* currency = projekt ? projekt->WaehrungObject() : nullptr;
        TWaehrung* lead = TWaehrung::GetLeitwaehrung();
        if (!budget.Withheld && currency && lead && currency != lead)
            budget.Value = currency->ConvertTo(lead, monthEnd, budget.Value);
        return true;
    }
    budget = {};
    return false;
}

// Limits a flat-rate phase's record to the employee's budget on the phase.
void LimitToBudget(TReportDetail* r, TProjektPhase* phase, TProjektbearbeiter* employee, const Period& period) {
    TKernSystem* system = r->GetKernSystem();
    const std::string where = Format("(datum < %s) and (bearbeiter = %s)",
                                     {SqlHelper().QuotedDate(period.yearStart), std::to_string(StoredIdOf(employee))});
    TCheckedAmount checkedPrior;
    for (TLeistung* s : Fetch<TLeistung>(system, {phase->offeneLeistungenMember(), phase->verrechneteLeistungenMember()},
                                         where, ""))
        checkedPrior.Add(ValueOf(s));
    TCheckedAmount checkedBudget;
    if (!BudgetOn(phase, employee, period.monthEnd, checkedBudget))
        r->string1Member()->SetAsString(r->string1Member()->GetAsString() + "#");
    const TCheckedAmount checked1 = RowAmountOf(r->curr1Member()), checked2 = RowAmountOf(r->curr2Member());
    // Both amounts follow from the budget, the prior turnover and the year's
    // turnover; the month's from its own too.
    const bool withheld1 = checked1.Withheld || checkedPrior.Withheld || checkedBudget.Withheld;
    const bool withheld2 = withheld1 || checked2.Withheld;
    const Currency prior = checkedPrior.Value, budget = checkedBudget.Value, c1 = checked1.Value, c2 = checked2.Value;
    const Currency restAfterPrior = AtLeastZero(curr::Sub(budget, prior));
    const bool closed = phase->AbgeschlossenMember()->GetAsBoolean();
    const TDateTime closedOn = DayOf(phase->AbschlussDatumMember());
    if (!closed || closedOn > period.monthEnd) {
        Currency n1 = c1;
        if (budget < curr::Add(c1, prior)) n1 = restAfterPrior;
        r->curr1Member()->SetAsCurrency(n1);
        if (budget < curr::Add(c2, curr::Add(n1, prior)))
            r->curr2Member()->SetAsCurrency(AtLeastZero(curr::Sub(budget, curr::Add(n1, prior))));
    } else if (closedOn >= period.monthStart) {
        r->string1Member()->SetAsString("*");
        const Currency rest = curr::Sub(budget, curr::Add(c1, prior));
        if (rest > Currency{}) {
            r->curr2Member()->SetAsCurrency(rest);
        } else {
            r->curr1Member()->SetAsCurrency(restAfterPrior);
            r->curr2Member()->SetAsCurrency(Currency{});
        }
    } else if (closedOn >= period.yearStart) {
        r->curr1Member()->SetAsCurrency(restAfterPrior);
        r->curr2Member()->SetAsCurrency(Currency{});
    } else {
        r->curr1Member()->SetAsCurrency(Currency{});
        r->curr2Member()->SetAsCurrency(Currency{});
    }
    if (withheld1) SetWithheld(r->curr1Member(), true);
    if (withheld2) SetWithheld(r->curr2Member(), true);
}

std::string OrderKey(TReportDetail* r) {
    std::string key;
    if (auto* projekt = dynamic_cast<TProjekt*>(r->obj2Member()->GetKernObject())) key += projekt->CodeMember()->GetAsString();
    if (auto* phase = dynamic_cast<TProjektPhase*>(r->obj3Member()->GetKernObject())) key += phase->CodeMember()->GetAsString();
    return key;
}

// The summary record of one employee with its project and phase records.
TReportDetail* Evaluate(TProjektbearbeiter* employee, const Period& period) {
    TKernSystem* system = employee->GetKernSystem();
    Records records(system, employee);
    const std::string where = SqlHelper().BetweenDates("datum", period.yearStart, period.monthEnd);

    for (TLeistung* s : Fetch<TLeistung>(system, {employee->OffeneLeistungenMember(), employee->VerrechneteLeistungenMember()},
                                         where, "phase")) {
        TProjekt* projekt = s->GetProjekt();
        if (!IsProductive(projekt)) continue;
        TReportDetail* r = records.Of(projekt, s->GetPhase());
        AddTo(DayOf(s->DatumMember()) >= period.monthStart ? r->curr2Member() : r->curr1Member(), ValueOf(s));
    }
    for (TSpesen* e : Fetch<TSpesen>(system, {employee->OffeneSpesenMember(), employee->VerrechneteSpesenMember()}, where,
                                     "phase")) {
        TProjekt* projekt = e->GetProjekt();
        if (!IsProductive(projekt)) continue;
        const TCheckedAmount ext = LeadAmount(e->WertExtLWMember(), e->WertExtMember()),
                             cost = LeadAmount(e->WertKostenLWMember(), e->WertKostenMember());
        // Whether it counts is not known when a value is withheld: then so is the record's.
        if (!ext.Withheld && !cost.Withheld && !(ext.Value < cost.Value)) continue;
        TReportDetail* r = records.Of(projekt, e->GetPhase());
        AddTo(DayOf(e->DatumMember()) >= period.monthStart ? r->curr4Member() : r->curr3Member(),
              TCheckedAmount(ext).Sub(cost));
    }
    TKernMultiLink* links = employee->BearbeiterPhasenMember();
    for (int i = 0; i < links->Count(); ++i) {
        auto* link = dynamic_cast<TBearbeiterPhaseLink*>(links->GetKernObject(i));
        TProjektPhase* phase = link ? link->PhaseObject() : nullptr;
        if (!phase || !phase->PauschalMember()->GetAsBoolean() || !phase->AbgeschlossenMember()->GetAsBoolean()) continue;
        if (DayOf(phase->AbschlussDatumMember()) < period.yearStart) continue;
        records.Of(phase->GetProjekt(), phase);
    }
    std::vector<TReportDetail*>& all = records.All();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        auto* phase = dynamic_cast<TProjektPhase*>((*it)->obj3Member()->GetKernObject());
        if (phase && phase->PauschalMember()->GetAsBoolean()) LimitToBudget(*it, phase, employee, period);
    }

    TCheckedAmount carry, month;
    std::vector<TReportDetail*> kept;
    for (TReportDetail* r : records.Release()) {
        const TCheckedAmount inMonth = RowAmountOf(r->curr2Member()), success = RowAmountOf(r->curr4Member());
        carry.Add(RowAmountOf(r->curr1Member())).Add(RowAmountOf(r->curr3Member()));
        month.Add(inMonth).Add(success);
        if (!inMonth.Withheld && !success.Withheld && inMonth.Value == Currency{} && success.Value == Currency{})
            r->Delete();
        else
            kept.push_back(r);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](TReportDetail* a, TReportDetail* b) { return LocaleCompareStr(OrderKey(a), OrderKey(b)) < 0; });
    auto* summary = TKernObject::CreateOfClass<TReportDetail>(system);
    summary->obj1Member()->SetKernObject(employee);
    SetChecked(summary->curr1Member(), carry);
    SetChecked(summary->curr2Member(), month);
    SetChecked(summary->curr3Member(), TCheckedAmount(carry).Add(month));
    for (TReportDetail* r : kept) summary->subdetailsMember()->AddKernObject(r);
    return summary;
}

std::vector<TProjektbearbeiter*> EmployeesOf(TKernObject* root) {
    std::vector<TProjektbearbeiter*> employees;
    if (auto* employee = dynamic_cast<TProjektbearbeiter*>(root)) {
        employees.push_back(employee);
    } else if (auto* container = dynamic_cast<TContainer*>(root)) {
        TClass type = container->GetEintraegeType();
        if (!type || !type->InheritsFrom(TProjektbearbeiter::StaticClass())) return employees;
        TKernObjectList* entries = container->EintraegeMember();
        for (int i = 0; i < entries->Count(); ++i)
            if (auto* e = dynamic_cast<TProjektbearbeiter*>(entries->GetKernObject(i))) employees.push_back(e);
    }
    return employees;
}

}  // namespace

void TUmsatzauswertung::DeriveDetails(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? DetailsSubscriber_.get() : nullptr;
    Subscribe(JahrMember(), s, RequestReevaluate);
    Subscribe(MonatMember(), s, RequestReevaluate);
    Subscribe(RootObjectMember(), s, RequestResubscribe);
    TKernObjectList* details = DetailsMember();
    DeleteListedObjects(details);
    if (JahrMember()->IsNull() || MonatMember()->IsNull()) return;
    const int year = JahrMember()->GetAsInteger(), monthNo = MonatMember()->GetAsInteger();
    if (monthNo < 1 || monthNo > 12) return;
    SaveBeforeReading();
    Period period;
    period.yearStart = EncodeDate(year, 1, 1);
    period.monthStart = EncodeDate(year, monthNo, 1);
    period.monthEnd = IncMonth(period.monthStart, 1) - 1;
    for (TProjektbearbeiter* employee : EmployeesOf(RootObjectMember()->GetKernObject()))
        details->AddKernObject(Evaluate(employee, period));
}

}  // namespace kalmor
