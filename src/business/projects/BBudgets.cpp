// Budgets: the plan values and actual sums of phases and employee-phase
// links, the roll-up of plans up the phase tree, the invoiced sums and
// flat-rate scales of phases, the logged changes of plan values and the plan
// value as of a date; the employee-phase link, the phase totals of invoices
// and the checks of the links between entry types and phases.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/projects/BProjekte.h"
#include "business/projects/BProjektEintraege.h"
#include "business/common/ObjectValues.h"
#include "business/common/glbProjekt.h"
#include "business/common/SettingsByName.h"
#include "business/users/BUsers.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

using projekte::IsTrue;

namespace {

// Adds the value of the named member of every object of the list that has
// one set and not zero (amounts, and whole numbers as amounts) and answers
// how many did; `keep` may leave objects out.
template <class Keep>
int AddValues(TKernObjectList* list, const std::string& member, Currency& sum, TKernSubscriber* s, Keep keep) {
    // A missing list counts as an empty one, which lets callers pass the result of a failed cast
    // or lookup by name straight in.
    if (!list) return 0;
    // The subscriber is null when a value is derived without subscribing. Otherwise membership
    // changes of the list and changes of each value read below cause a new derivation.
    WatchMember(list, s, RequestResubscribe);
    list->EnsureRange(0, list->Count() - 1);
    int added = 0;
    for (int i = 0; i < list->Count(); ++i) {
        TKernObject* o = list->GetKernObject(i);
        if (!o || !keep(o)) continue;
        TKernMember* m = o->FindMemberByName(member);
        // The cast also yields null when the object has no member of that name, so lists may mix
        // objects with and without it.
        auto* attribute = dynamic_cast<TKernAttribute*>(m);
        if (!attribute) continue;
        // The subscription comes before the null test. Otherwise a value that is null now and
        // filled in later would not cause a new derivation.
        Subscribe(attribute, s, RequestResubscribe);
        if (attribute->IsNull()) continue;
        Currency value{};
        if (auto* amount = dynamic_cast<TBACurrency*>(attribute)) value = amount->GetAsCurrency();
        else if (auto* whole = dynamic_cast<TBAInteger*>(attribute)) value = curr::FromInt(whole->GetAsInteger());
        else continue;
        // A zero is left out of the count as well as the sum, because DerivePhasePlan takes a
        // count of 0 as the sign to try the next source. Values of 5 and -5 still count as two,
        // although they add up to 0.
        if (value.Scaled == 0) continue;
        sum = curr::Add(sum, value);
        ++added;
    }
    return added;
}

// The variant without a filter, for lists in which each object may count.
int AddValues(TKernObjectList* list, const std::string& member, Currency& sum, TKernSubscriber* s) {
    return AddValues(list, member, sum, s, [](TKernObject*) { return true; });
}

// An amount as a whole number, halves to even.
int32_t Whole(Currency value) {
    // Scaled holds ten-thousandths, so 2.5 is 25000. Rounding to the step of 1 gives 20000 and the
    // division gives 2, while 3.5 goes to 4. Since the rounding comes first, the integer division
    // has no remainder to cut off.
    return static_cast<int32_t>(curr::RoundToStep(value, curr::FromInt(1)).Scaled / 10000);
}

// A sum written to an amount or a whole-number member (rounded to whole
// numbers, halves to even).
void SetSum(TKernMember* result, Currency sum) {
    // The type of the target member decides the form, so one derivation serves both money and
    // minutes. A member of another type is left unchanged.
    if (auto* amount = dynamic_cast<TBACurrency*>(result)) amount->SetAsCurrency(sum);
    else if (auto* whole = dynamic_cast<TBAInteger*>(result))
        whole->SetAsInteger(Whole(sum));
}

// The value of an amount or whole-number member as an amount, 0 when null.
Currency ValueOf(TKernMember* member) {
    // A null pointer is accepted too and gives 0, since the cast of null is null. Callers can
    // therefore pass on the result of FindMemberByName unchecked.
    auto* attribute = dynamic_cast<TKernAttribute*>(member);
    if (!attribute || attribute->IsNull()) return Currency{};
    if (auto* amount = dynamic_cast<TBACurrency*>(attribute)) return amount->GetAsCurrency();
    if (auto* whole = dynamic_cast<TBAInteger*>(attribute)) return curr::FromInt(whole->GetAsInteger());
    return Currency{};
}

// How a plan value of a phase rolls up.
struct TPlanRule {
    // The same name is used three ways: for the derived member of the phase, for the equally named
    // member of its sub-phases and employee links, and with a leading "x" for the stored override.
    const char* Name;
    bool GrantedSubPhasesOnly;  // only sub-phases neither offered nor rejected
    bool EmployeeLinks;         // the employee-phase links next
    // Null when the plan value has no entry-type source. The search then ends with the employee
    // links, as for PlanKostenLeistung.
    const char* TypeLinks;      // then the entry-type links of this list
    const char* TypeMember;     // with their member of this name
};

// Answers null for an unknown name. DerivePlan dereferences the result unchecked, so each name
// handed to it must have a row here. The pointer stays valid because the table is static.
const TPlanRule* PlanRuleOf(const std::string& name) {
    // The eight plan values count only granted sub-phases and may fall back to employee links. The
    // four min and max limits count sub-phases of any status and go from there directly to the
    // entry-type links.
    static const TPlanRule rules[] = {
        {"PlanWertExt", true, true, "taetigkeitphaselink", "planwertleist"},
        {"PlanWertInt", true, true, "taetigkeitphaselink", "planwertint"},
        {"PlanMinutenInt", true, true, "taetigkeitphaselink", "planminutenint"},
        {"PlanSpesenWert", true, true, "spesentypphaselink", "planwertspesen"},
        {"PlanAuslagenWert", true, true, "auslagetypphaselink", "planwertauslagen"},
        {"PlanKostenLeistung", true, true, nullptr, nullptr},
        {"PlanKostenSpesen", true, true, "spesentypphaselink", "plankostenspesen"},
        {"PlanKostenAuslagen", true, true, "auslagetypphaselink", "planKostenAuslagen"},
        {"maxPlanWertLeist", false, false, "taetigkeitphaselink", "maxPlanWertLeist"},
        {"minPlanWertLeist", false, false, "taetigkeitphaselink", "minPlanWertLeist"},
        {"maxPlanWertSpesen", false, false, "spesentypphaselink", "maxPlanWertSpesen"},
        {"minPlanWertSpesen", false, false, "spesentypphaselink", "minPlanWertSpesen"}};
    for (const TPlanRule& rule : rules)
        if (text::SameText(rule.Name, name)) return &rule;
    return nullptr;
}

// A plan value of a phase: its own override, else the sum over its
// sub-phases, its employee links, its entry-type links, else 0.
void DerivePhasePlan(TProjektPhase* phase, const TPlanRule& rule, TKernMember* result, TKernSubscriber* s) {
    // For the rule PlanWertExt this finds xPlanWertExt.
    TKernMember* own = phase->FindMemberByName(std::string("x") + rule.Name);
    bool ownValue = false;
    projekte::OwnOrInherited(own, s, [&] { ownValue = true; }, [] {});
    // An override ends the derivation before the sub-phases and links are looked at or watched, so
    // later changes below the phase do not touch this value.
    if (ownValue) {
        SetSum(result, ValueOf(own));
        return;
    }
    Currency sum{};
    // The sub-phases are read through their own derived member of the same name. Each phase
    // therefore looks only at its direct children, and deeper levels arrive already rolled up.
    int added = AddValues(phase->SubPhasenMember(), rule.Name, sum, s, [&](TKernObject* o) {
        // This one return covers two cases: it is false for the phase itself, which must not add
        // its own value to itself, and true for any other sub-phase when the rule does not look at
        // the status.
        if (o == phase || !rule.GrantedSubPhasesOnly) return o != phase;
        auto* sub = static_cast<TProjektPhase*>(o);
        // The status is watched even for a sub-phase that is left out, so that granting an offered
        // sub-phase brings its plan into the sum.
        Subscribe(sub->StatusMember(), s, RequestResubscribe);
        const int32_t status = sub->StatusMember()->GetAsInteger();
        return status != kPhaseStatusAngebot && status != kPhaseStatusAbgelehnt;
    });
    // The sources are alternatives and are not added together. Sub-phases with 100 and 250 give
    // 350, and an employee link with 80 is ignored. If both sub-phases stand at 0, the employee
    // link supplies 80.
    if (added == 0 && rule.EmployeeLinks) added = AddValues(phase->BearbeiterPhasenMember(), rule.Name, sum, s);
    if (added == 0 && rule.TypeLinks)
        AddValues(dynamic_cast<TKernObjectList*>(phase->FindMemberByName(rule.TypeLinks)), rule.TypeMember, sum, s);
    SetSum(result, sum);
}

// A plan value of an employee-phase link: its override or 0 for the plans a
// link carries, none for the others.
void DeriveLinkPlan(TBearbeiterPhaseLink* link, const TPlanRule& rule, TKernMember* result, TKernSubscriber* s) {
    // The names are in upper case to match the converted rule name. Not carried are
    // PlanAuslagenWert, PlanKostenAuslagen and the four min and max limits. The set matches the
    // overrides that TBearbeiterPhaseLink::InitializeNew sets to 0.
    static const std::set<std::string> kCarried = {"PLANWERTEXT",     "PLANWERTINT",        "PLANMINUTENINT",
                                                   "PLANSPESENWERT",  "PLANKOSTENLEISTUNG", "PLANKOSTENSPESEN"};
    auto* attribute = static_cast<TKernAttribute*>(result);
    if (!kCarried.count(text::UpperCase(rule.Name))) {
        // Null is skipped by AddValues, so for a plan value that links do not carry, the phase
        // moves on from its employee links to its entry-type links.
        attribute->SetToNull();
        return;
    }
    // Each carried plan needs a member with the "x" prefix on the link. It is watched, because it
    // is the only source of the value.
    TKernMember* own = link->FindMemberByName(std::string("x") + rule.Name);
    Subscribe(static_cast<TKernAttribute*>(own), s, RequestResubscribe);
    SetSum(result, ValueOf(own));
}

// How an actual sum adds up.
struct TSumRule {
    const char* Name;
    const char* PhaseList;    // the phase's own entries
    const char* EntryMember;  // their member
    // For a phase it also turns on the flat-rate case, in which the plan replaces the sum of the
    // entries.
    bool InvoicedOnly;        // of an employee link: only entries on an invoice
};

// As with the plan rules, an unknown name gives null and the callers dereference unchecked, so a
// new sum needs its row here first.
const TSumRule* SumRuleOf(const std::string& name) {
    // The last five rows are used by phases alone, through PhaseOnlySum. SumAuslagenWert adds
    // WertBudget where the external sums of services and expenses add WertExt.
    static const TSumRule rules[] = {{"SumWertExt", "Leistungen", "WertExt", false},
                                     {"SumWertExtRech", "Leistungen", "WertExt", true},
                                     {"SumWertInt", "Leistungen", "WertInt", false},
                                     {"SumMinutenInt", "Leistungen", "MinutenInt", false},
                                     {"SumKostenLeistung", "Leistungen", "WertKosten", false},
                                     {"SumSpesenWert", "Spesen", "WertExt", false},
                                     {"SumSpesenWertRech", "Spesen", "WertExt", true},
                                     {"SumKostenSpesen", "Spesen", "WertKosten", false},
                                     {"SumAuslagenWert", "Auslagen", "WertBudget", false},
                                     {"SumKostenAuslagen", "Auslagen", "WertKosten", false},
                                     {"SumWertExtOffen", "offeneLeistungen", "WertExt", false},
                                     {"SumMinutenIntOffen", "offeneLeistungen", "MinutenInt", false},
                                     {"SumLeistungWertInt", "Leistungen", "WertInt", false},
                                     {"SumSpesenWertInt", "Spesen", "WertInt", false},
                                     {"SumAuslagenWertInt", "Auslagen", "WertInt", false}};
    for (const TSumRule& rule : rules)
        if (text::SameText(rule.Name, name)) return &rule;
    return nullptr;
}

// An entry without a "Rechnung" member counts as not invoiced. The link is watched before it is
// read, so putting the entry on an invoice later updates the sums that left it out.
bool OnInvoice(TKernObject* entry, TKernSubscriber* s) {
    auto* link = dynamic_cast<TKernObjectReference*>(entry->FindMemberByName("Rechnung"));
    if (!link) return false;
    Subscribe(link, s, RequestResubscribe);
    return link->GetKernObject() != nullptr;
}

// An actual sum of a phase: its own entries and the same sum of every
// sub-phase. The invoiced sums of a flat-rate phase are its plan on an
// invoice.
void DerivePhaseSum(TProjektPhase* phase, const TSumRule& rule, TKernMember* result, TKernSubscriber* s) {
    Currency sum{};
    const bool invoiced = rule.InvoicedOnly;
    if (invoiced) {
        // The comparison goes through std::string because comparing two char pointers would
        // compare addresses. The rules with InvoicedOnly name either "Leistungen" or "Spesen", so
        // the other case means expenses.
        const bool services = std::string(rule.PhaseList) == "Leistungen";
        TBABoolean* flag = services ? phase->PauschalMember() : phase->PauschalSpesenMember();
        Subscribe(flag, s, RequestResubscribe);
        if (IsTrue(flag)) {
            Subscribe(phase->RechnungMember(), s, RequestResubscribe);
            TBACurrency* plan = services ? phase->PlanWertExtMember() : phase->PlanSpesenWertMember();
            Subscribe(plan, s, RequestResubscribe);
            // With a plan of 5000 the sum is 0 while the phase has no invoice and 5000 once it has
            // one, whatever its entries add up to. The return below also leaves out the
            // sub-phases.
            SetSum(result, phase->RechnungObject() ? ValueOf(plan) : Currency{});
            return;
        }
    }
    // The filter lets each entry pass for the ordinary sums and asks for an invoice only for the
    // invoiced ones, so no invoice link is watched without need.
    AddValues(dynamic_cast<TKernObjectList*>(phase->FindMemberByName(rule.PhaseList)), rule.EntryMember, sum, s,
              [&](TKernObject* entry) { return !invoiced || OnInvoice(entry, s); });
    // Own entries and sub-phases are added together here, unlike the plan values, where one source
    // replaces the next. An invoiced sum may meet a flat-rate sub-phase, which then contributes
    // its plan.
    AddValues(phase->SubPhasenMember(), rule.Name, sum, s, [phase](TKernObject* o) { return o != phase; });
    SetSum(result, sum);
}

// An actual sum of an employee-phase link: the employee's entries on the
// phase and below.
void DeriveLinkSum(TBearbeiterPhaseLink* link, const TSumRule& rule, TKernMember* result, TKernSubscriber* s) {
    Currency sum{};
    // Both links are watched before the test, so that a link still lacking its phase or employee,
    // whose sum is 0, is derived again when it is completed.
    Subscribe(link->PhaseMember(), s, RequestResubscribe);
    Subscribe(link->BearbeiterMember(), s, RequestResubscribe);
    TProjektPhase* phase = link->PhaseObject();
    TProjektbearbeiter* employee = link->BearbeiterObject();
    // The sub-phases' own derived sums cannot be used, since they cover the entries of all
    // employees. The walk down the tree therefore filters entry by entry.
    if (phase && employee)
        phase->SumCurrencyListForBearbeiter(employee, rule.PhaseList, rule.EntryMember, rule.InvoicedOnly, sum, s,
                                            s != nullptr);
    SetSum(result, sum);
}

}  // namespace

// ------------------------------------------------------------ budget entries

void TBudgetEintrag::InitializeNew() {
    TUserEintrag::InitializeNew();
    // A null override means that the phase has no value of its own and rolls up from below,
    // whereas a stored amount would stand in the way of that. The list type is spelled out because
    // amounts and whole-number members have no common type the compiler could deduce.
    for (TKernAttribute* own : std::initializer_list<TKernAttribute*>{
             xPlanWertExtMember(), xPlanWertIntMember(), xPlanMinutenIntMember(), xPlanKostenLeistungMember(),
             xMinPlanWertLeistMember(), xMaxPlanWertLeistMember(), xPlanSpesenWertMember(), xPlanKostenSpesenMember(),
             xMinPlanWertSpesenMember(), xMaxPlanWertSpesenMember(), xPlanAuslagenWertMember(), xPlanKostenAuslagenMember()})
        own->SetToNull();
}

namespace {

void DerivePlan(TBudgetEintrag* entry, const char* name, TKernMember* result, TKernSubscriber* s) {
    // The name comes from the macros below and must have a row in the rule table. An entry that is
    // neither a phase nor an employee link leaves the result untouched.
    const TPlanRule* rule = PlanRuleOf(name);
    if (auto* phase = dynamic_cast<TProjektPhase*>(entry)) DerivePhasePlan(phase, *rule, result, s);
    else if (auto* link = dynamic_cast<TBearbeiterPhaseLink*>(entry)) DeriveLinkPlan(link, *rule, result, s);
}

void DeriveSum(TBudgetEintrag* entry, const char* name, TKernMember* result, TKernSubscriber* s) {
    // The same split as in DerivePlan, with the rules of the actual sums.
    const TSumRule* rule = SumRuleOf(name);
    if (auto* phase = dynamic_cast<TProjektPhase*>(entry)) DerivePhaseSum(phase, *rule, result, s);
    else if (auto* link = dynamic_cast<TBearbeiterPhaseLink*>(entry)) DeriveLinkSum(link, *rule, result, s);
}

}  // namespace

// From the one word M the macro forms the method, the member, its subscriber and the text used to
// find the rule. Without `subscribe` a null subscriber goes down the chain and nothing is watched.
#define KALMOR_BUDGET_PLAN(M)                                                          \
    void TBudgetEintrag::Derive##M(TKernElement*, bool subscribe) {                     \
        DerivePlan(this, #M, M##Member(), subscribe ? M##Subscriber_.get() : nullptr); \
    }
#define KALMOR_BUDGET_SUM(M)                                                          \
    void TBudgetEintrag::Derive##M(TKernElement*, bool subscribe) {                    \
        DeriveSum(this, #M, M##Member(), subscribe ? M##Subscriber_.get() : nullptr); \
    }
// Each line needs a row in PlanRuleOf or SumRuleOf with the same name, as the lookup happens only
// at run time and the compiler cannot notice a missing row.
KALMOR_BUDGET_PLAN(PlanWertExt)
KALMOR_BUDGET_PLAN(PlanWertInt)
KALMOR_BUDGET_PLAN(PlanMinutenInt)
KALMOR_BUDGET_PLAN(PlanSpesenWert)
KALMOR_BUDGET_PLAN(PlanAuslagenWert)
KALMOR_BUDGET_PLAN(PlanKostenLeistung)
KALMOR_BUDGET_PLAN(PlanKostenSpesen)
KALMOR_BUDGET_PLAN(PlanKostenAuslagen)
KALMOR_BUDGET_PLAN(maxPlanWertLeist)
KALMOR_BUDGET_PLAN(minPlanWertLeist)
KALMOR_BUDGET_PLAN(maxPlanWertSpesen)
KALMOR_BUDGET_PLAN(minPlanWertSpesen)
KALMOR_BUDGET_SUM(SumWertExt)
KALMOR_BUDGET_SUM(SumWertExtRech)
KALMOR_BUDGET_SUM(SumWertInt)
KALMOR_BUDGET_SUM(SumMinutenInt)
KALMOR_BUDGET_SUM(SumKostenLeistung)
KALMOR_BUDGET_SUM(SumSpesenWert)
KALMOR_BUDGET_SUM(SumSpesenWertRech)
KALMOR_BUDGET_SUM(SumKostenSpesen)
KALMOR_BUDGET_SUM(SumAuslagenWert)
KALMOR_BUDGET_SUM(SumKostenAuslagen)
#undef KALMOR_BUDGET_PLAN
#undef KALMOR_BUDGET_SUM

// ------------------------------------------------------------ phase sums

namespace {
void PhaseOnlySum(TProjektPhase* phase, const char* name, TKernMember* result, TKernSubscriber* s) {
    // Goes directly to the phase derivation, because these sums are members of TProjektPhase and
    // not of the common base class.
    DerivePhaseSum(phase, *SumRuleOf(name), result, s);
}
}  // namespace

// Adds the entries of the "offeneLeistungen" list instead of all services, plus the same open sums
// of the sub-phases.
void TProjektPhase::DeriveSumWertExtOffen(TKernElement*, bool subscribe) {
    PhaseOnlySum(this, "SumWertExtOffen", SumWertExtOffenMember(), subscribe ? SumWertExtOffenSubscriber_.get() : nullptr);
}
void TProjektPhase::DeriveSumMinutenIntOffen(TKernElement*, bool subscribe) {
    PhaseOnlySum(this, "SumMinutenIntOffen", SumMinutenIntOffenMember(), subscribe ? SumMinutenIntOffenSubscriber_.get() : nullptr);
}
// Uses the same list and entry member as the rule for SumWertInt.
void TProjektPhase::DeriveSumLeistungWertInt(TKernElement*, bool subscribe) {
    PhaseOnlySum(this, "SumLeistungWertInt", SumLeistungWertIntMember(), subscribe ? SumLeistungWertIntSubscriber_.get() : nullptr);
}
void TProjektPhase::DeriveSumSpesenWertInt(TKernElement*, bool subscribe) {
    PhaseOnlySum(this, "SumSpesenWertInt", SumSpesenWertIntMember(), subscribe ? SumSpesenWertIntSubscriber_.get() : nullptr);
}
// Adds WertInt of the outlays, where SumAuslagenWert adds their WertBudget.
void TProjektPhase::DeriveSumAuslagenWertInt(TKernElement*, bool subscribe) {
    PhaseOnlySum(this, "SumAuslagenWertInt", SumAuslagenWertIntMember(), subscribe ? SumAuslagenWertIntSubscriber_.get() : nullptr);
}

namespace {

// The factor that scales the counting entries of the kind on the phase and
// below so that together they bill the plan: entries recorded after closing
// and entries whose value does not count are left out.
double FlatRateScale(TProjektPhase* phase, int kind, TKernSubscriber* s) {
    // Open and billed entries go into one list, so the factor covers both and does not depend on
    // which of them are already billed.
    TKernObjectList entries(phase->GetKernSystem());
    phase->GetEintraegeFromSubphasen(projekte::OpenEntries(phase, kind), &entries, false, s);
    phase->GetEintraegeFromSubphasen(projekte::BilledEntries(phase, kind), &entries, false, s);
    // `fixed` collects service values that are pinned and must not be scaled. `free` collects what
    // the factor applies to.
    Currency fixed{}, free{};
    for (int i = 0; i < entries.Count(); ++i) {
        auto* entry = dynamic_cast<TProjektEintrag*>(entries.GetKernObject(i));
        // GetWertExtZero gets the subscriber as well, so the question whether an entry counts
        // takes part in the dependencies.
        if (!entry || entry->GetWertExtZero(s) != 0) continue;
        if (kind == kEntryKindServices) {
            Subscribe(entry->xWertExtMember(), s, RequestResubscribe);
            auto* pinned = dynamic_cast<TBABoolean*>(entry->FindMemberByName("ExtFixiert"));
            Subscribe(pinned, s, RequestResubscribe);
            Currency& part = IsTrue(pinned) ? fixed : free;
            part = curr::Add(part, ValueOf(entry->xWertExtMember()));
        } else {
            // Entries of the other kinds have no pinned values here: the input less the discount
            // goes into the free part as a whole.
            TKernMember* input = entry->FindMemberByName("WertExtEingabe");
            TKernMember* discount = entry->FindMemberByName("RabattBetrag");
            Subscribe(dynamic_cast<TKernAttribute*>(input), s, RequestResubscribe);
            Subscribe(dynamic_cast<TKernAttribute*>(discount), s, RequestResubscribe);
            free = curr::Add(free, curr::Sub(ValueOf(input), ValueOf(discount)));
        }
    }
    // Without free values there is nothing to scale, and the division below would be by zero. The
    // neutral factor does not depend on the plan, so the plan is not watched in this case.
    if (free.Scaled == 0) return 1.0;
    TBACurrency* plan =
        OfEntryKind<TBACurrency>(kind, phase->PlanWertExtMember(), phase->PlanSpesenWertMember(), phase->PlanAuslagenWertMember());
    Subscribe(plan, s, RequestResubscribe);
    // The pinned values are taken off the plan first and the rest is spread over the free ones.
    // With a plan of 1000, 200 pinned and 1600 free, the factor is 800 / 1600 = 0.5, and 200 +
    // 1600 * 0.5 gives the plan again.
    return curr::Sub(ValueOf(plan), fixed).ToDouble() / free.ToDouble();
}

}  // namespace

// The three scales differ only in the entry kind passed on, 0 here and 1 and 2 in the next two
// methods, which selects both the entries and the plan.
void TProjektPhase::DerivePauschalScale(TKernElement*, bool subscribe) {
    PauschalScaleMember()->SetAsFloat(FlatRateScale(this, 0, subscribe ? PauschalScaleSubscriber_.get() : nullptr));
}
void TProjektPhase::DerivePauschalSpesenScale(TKernElement*, bool subscribe) {
    PauschalSpesenScaleMember()->SetAsFloat(FlatRateScale(this, 1, subscribe ? PauschalSpesenScaleSubscriber_.get() : nullptr));
}
void TProjektPhase::DerivePauschalAuslagenScale(TKernElement*, bool subscribe) {
    PauschalAuslagenScaleMember()->SetAsFloat(
        FlatRateScale(this, 2, subscribe ? PauschalAuslagenScaleSubscriber_.get() : nullptr));
}

// Adds to `sumVar` without resetting it, so the caller must start it at zero. Answers the number
// of entries visited, not of those that matched: with three entries here, one of them the
// employee's, and two in a sub-phase, the answer is 5.
int32_t TProjektPhase::SumCurrencyListForBearbeiter(TProjektbearbeiter* bearb, const std::string& listmemb,
                                                    const std::string& attrName, bool rechFilter, Currency& sumVar,
                                                    TKernSubscriber* subscriber, bool resubscribe) {
    // The subscriber counts only together with `resubscribe`. Both are handed on unchanged to the
    // sub-phases, where the same choice is made again.
    TKernSubscriber* s = resubscribe ? subscriber : nullptr;
    auto* list = dynamic_cast<TKernObjectList*>(FindMemberByName(listmemb));
    // A name that does not lead to a list is a caller's mistake and raises, since an answer of 0
    // would look like a phase without entries.
    if (!list) throw Exception("SumCurrencyListForBearbeiter: invalid Listmember.");
    WatchMember(list, s, RequestResubscribe);
    list->EnsureRange(0, list->Count() - 1);
    int32_t visited = 0;
    for (int i = 0; i < list->Count(); ++i) {
        TKernObject* element = list->GetKernObject(i);
        if (!element) continue;
        ++visited;
        auto* employeeLink = dynamic_cast<TKernObjectReference*>(element->FindMemberByName("bearbeiter"));
        // Watched for entries of other employees too, so that reassigning one of them to this
        // employee updates the sum.
        Subscribe(employeeLink, s, RequestResubscribe);
        if (!employeeLink || employeeLink->GetKernObject() != bearb) continue;
        auto* value = dynamic_cast<TKernAttribute*>(element->FindMemberByName(attrName));
        Subscribe(value, s, RequestResubscribe);
        if (!value || value->IsNull()) continue;
        // The invoice filter applies to project entries only. Objects of other classes pass it.
        if (rechFilter && dynamic_cast<TProjektEintrag*>(element) && !OnInvoice(element, s)) continue;
        sumVar = curr::Add(sumVar, ValueOf(value));
    }
    // Sub-phases are visited by recursion, all adding to the same `sumVar`. The phase itself is
    // skipped if it appears among its own sub-phases, as the recursion would not end otherwise.
    TKernMultiLink* subs = SubPhasenMember();
    WatchMember(subs, s, RequestResubscribe);
    for (int i = 0; i < subs->Count(); ++i)
        if (auto* sub = dynamic_cast<TProjektPhase*>(subs->GetKernObject(i)); sub && sub != this)
            visited += sub->SumCurrencyListForBearbeiter(bearb, listmemb, attrName, rechFilter, sumVar, subscriber,
                                                         resubscribe);
    return visited;
}

// ------------------------------------------------------------ plan changes

namespace {

// The phase's logged changes of one plan value, newest first (of two at the
// same moment, the one logged later).
void FillChanges(TProjektPhase* phase, const std::string& name, TKernElement* member, TKernSubscriber* s) {
    auto* list = static_cast<TKernObjectList*>(member);
    // The derivation runs repeatedly on the same list, so old contents must go before it is filled
    // again.
    list->Clear();
    TKernMultiLink* all = phase->budgetchangesMember();
    WatchMember(all, s, RequestResubscribe);
    std::vector<TBudgetChange*> changes;
    for (int i = 0; i < all->Count(); ++i)
        if (auto* change = dynamic_cast<TBudgetChange*>(all->GetKernObject(i))) {
            // Name and moment are watched for each logged change, including those of other plan
            // values, because an edit of either can move a change into this list or to another
            // place in it.
            Subscribe(change->membernameMember(), s, RequestResubscribe);
            Subscribe(change->datumMember(), s, RequestResubscribe);
            if (text::UpperCase(change->membernameMember()->GetAsString()) == text::UpperCase(name)) changes.push_back(change);
        }
    // The stable sort keeps the order of equal moments, so reversing first puts the later logged
    // one ahead. Logged as A at 10:00, B at 10:00 and C at 9:00, the list becomes C, B, A and
    // after sorting B, A, C.
    std::reverse(changes.begin(), changes.end());
    std::stable_sort(changes.begin(), changes.end(), [](TBudgetChange* a, TBudgetChange* b) {
        return a->datumMember()->GetAsDateTime() > b->datumMember()->GetAsDateTime();
    });
    for (TBudgetChange* change : changes) list->AddKernObject(change);
}

}  // namespace

// GetPlanWert and ValueAfter find these lists as "changes" plus the name of the plan member. A
// list named differently would not be found by them.
void TProjektPhase::DerivechangesPlanWertExt(TKernElement* m, bool subscribe) {
    FillChanges(this, "PlanWertExt", m, subscribe ? changesPlanWertExtSubscriber_.get() : nullptr);
}
void TProjektPhase::DerivechangesPlanWertInt(TKernElement* m, bool subscribe) {
    FillChanges(this, "PlanWertInt", m, subscribe ? changesPlanWertIntSubscriber_.get() : nullptr);
}
void TProjektPhase::DerivechangesPlanMinutenInt(TKernElement* m, bool subscribe) {
    FillChanges(this, "PlanMinutenInt", m, subscribe ? changesPlanMinutenIntSubscriber_.get() : nullptr);
}
void TProjektPhase::DerivechangesPlanSpesenWert(TKernElement* m, bool subscribe) {
    FillChanges(this, "PlanSpesenWert", m, subscribe ? changesPlanSpesenWertSubscriber_.get() : nullptr);
}
void TProjektPhase::DerivechangesPlanAuslagenWert(TKernElement* m, bool subscribe) {
    FillChanges(this, "PlanAuslagenWert", m, subscribe ? changesPlanAuslagenWertSubscriber_.get() : nullptr);
}
void TProjektPhase::DerivechangesPlanKostenLeistung(TKernElement* m, bool subscribe) {
    FillChanges(this, "PlanKostenLeistung", m, subscribe ? changesPlanKostenLeistungSubscriber_.get() : nullptr);
}
void TProjektPhase::DerivechangesPlanKostenSpesen(TKernElement* m, bool subscribe) {
    FillChanges(this, "PlanKostenSpesen", m, subscribe ? changesPlanKostenSpesenSubscriber_.get() : nullptr);
}
void TProjektPhase::DerivechangesPlanKostenAuslagen(TKernElement* m, bool subscribe) {
    FillChanges(this, "PlanKostenAuslagen", m, subscribe ? changesPlanKostenAuslagenSubscriber_.get() : nullptr);
}

// Takes the new value as typed text. The type of the derived plan member decides whether it is
// read as an amount or as whole minutes, and both ways end in ChangePlan.
void TProjektPhase::ChangePlanWert(const std::string& membername, const std::string& value) {
    TKernMember* member = MemberByName(membername);
    const std::string trimmed = text::Trim(value);
    if (dynamic_cast<TBACurrency*>(member)) {
        // Empty text removes the override instead of setting 0, so the plan value rolls up from
        // below again.
        if (trimmed.empty()) return ChangePlanCurrency(membername, Currency{}, true);
        std::string digits = trimmed;
        const std::string& thousands = FormatSettings().ThousandSeparator;
        // All thousands separators are removed before the conversion: with an apostrophe as
        // separator, 1'234'567 becomes 1234567. An empty separator is excluded because searching
        // for it would match at every position and never end.
        if (!thousands.empty())
            for (size_t at = digits.find(thousands); at != std::string::npos; at = digits.find(thousands, at))
                digits.erase(at, thousands.size());
        return ChangePlanCurrency(membername, StrToCurr(digits), false);
    }
    if (dynamic_cast<TBAInteger*>(member)) {
        if (trimmed.empty()) return ChangePlanMinutes(membername, 0, true);
        return ChangePlanMinutes(membername, StrToInt(trimmed), false);
    }
    throw EKernInternal("ChangePlanWert: " + membername + " is neither an amount nor a whole number");
}

namespace {

// Sets the override of a plan value and, with "LogBudgetChanges", logs the
// value that was in force before.
template <class Attribute, class Value>
void ChangePlan(TProjektPhase* phase, const std::string& memberName, Value value, bool isNull, bool minutes) {
    auto* derived = dynamic_cast<Attribute*>(phase->MemberByName(memberName));
    auto* own = dynamic_cast<Attribute*>(phase->MemberByName("x" + memberName));
    // Both the derived member and its "x" override must exist and have the type of the chosen
    // variant, otherwise nothing is changed or logged.
    if (!derived || !own) throw EKernInternal("ChangePlan: " + memberName + " is no plan value of its kind");
    // Must be read before the override is written, because the derived value follows the override.
    // Read afterwards, the log would hold the new value as the old one.
    const Currency before = ValueOf(derived);
    // With `isNull` set, `value` is ignored.
    if (isNull) own->SetToNull();
    else if constexpr (std::is_same_v<Attribute, TBACurrency>) own->SetAsCurrency(value);
    else own->SetAsInteger(value);
    // The override is already set here, so switching the setting off drops the log entry and not
    // the change itself.
    if (!GetBoolProperty("LogBudgetChanges")) return;
    auto* change = static_cast<TBudgetChange*>(phase->GetKernSystem()->CreateNewObjectByExpressionName("BudgetChange"));
    change->datumMember()->SetAsDateTime(Now());
    change->membernameMember()->SetAsString(memberName);
    // Just one of the two old values carries the figure, depending on the kind of plan. The other
    // is set to 0.
    change->oldWertMember()->SetAsCurrency(minutes ? Currency{} : before);
    change->oldMinutenMember()->SetAsInteger(minutes ? Whole(before) : 0);
    change->SetphaseObject(phase);
    // The values after the change are derived once, so that their copies
    // are written at once.
    change->newWertMember()->GetAsCurrency();
    change->newMinutenMember()->GetAsInteger();
}

}  // namespace

void TProjektPhase::ChangePlanCurrency(const std::string& memberName, Currency value, bool isNull) {
    ChangePlan<TBACurrency>(this, memberName, value, isNull, false);
}

void TProjektPhase::ChangePlanMinutes(const std::string& memberName, int32_t value, bool isNull) {
    ChangePlan<TBAInteger>(this, memberName, value, isNull, true);
}

Currency TProjektPhase::GetPlanWert(const std::string& memberName, TDateTime date, int32_t status,
                                    TKernSubscriber* subscriber, int32_t requestedEvent) {
    auto* changes = dynamic_cast<TKernObjectList*>(MemberByName("changes" + memberName));
    if (!changes) throw Exception(Format(Translate("Ungültiger Name für Planwert: %s"), {memberName}));
    // The status selects the date from which the plan counts. For a status other than these four
    // there is no such date and the test below is skipped.
    TBADate* reference = status == kPhaseStatusAngebot         ? OffertDatumMember()
                         : status == kPhaseStatusErteilt       ? ErteiltDatumMember()
                         : status == kPhaseStatusAbgeschlossen ? AbschlussDatumMember()
                         : status == kPhaseStatusAbgelehnt     ? AbgelehntDatumMember()
                                                               : nullptr;
    if (reference) {
        Subscribe(reference, subscriber, requestedEvent);
        // A phase that had not reached the status by the given date, or has no date for it, has no
        // plan value yet.
        if (reference->IsNull() || date < reference->GetAsDateTime()) return Currency{};
    }
    WatchMember(changes, subscriber, RequestResubscribe);
    TKernMember* current = MemberByName(memberName);
    const bool minutes = dynamic_cast<TBAInteger*>(current) != nullptr;
    // The list runs from newest to oldest, so counting down visits the oldest first. The first
    // change made after the date holds the value then in force. With changes on day 10 (old value
    // 100) and day 20 (old value 150) and 200 now, day 5 gives 100, day 15 gives 150 and day 25
    // gives 200.
    for (int i = changes->Count() - 1; i >= 0; --i) {
        auto* change = dynamic_cast<TBudgetChange*>(changes->GetKernObject(i));
        if (!change) continue;
        Subscribe(change->datumMember(), subscriber, requestedEvent);
        // The time of day is cut off, so a change made during the given day already counts for
        // that day: in the example above, day 10 gives 150.
        if (DateOf(change->datumMember()->GetAsDateTime()) <= date) continue;
        TKernAttribute* old = minutes ? static_cast<TKernAttribute*>(change->oldMinutenMember())
                                      : static_cast<TKernAttribute*>(change->oldWertMember());
        Subscribe(old, subscriber, requestedEvent);
        return ValueOf(old);
    }
    // No change lies after the date, so today's value was already in force.
    Subscribe(static_cast<TKernAttribute*>(current), subscriber, requestedEvent);
    return ValueOf(current);
}

// ------------------------------------------------------------ budget changes

namespace {

// The value after a change: the phase's current value for the newest change,
// else what the next newer change found before it.
Currency ValueAfter(TBudgetChange* change, bool minutes, TKernSubscriber* s) {
    Subscribe(change->phaseMember(), s, RequestResubscribe);
    Subscribe(change->membernameMember(), s, RequestResubscribe);
    TProjektPhase* phase = change->phaseObject();
    if (!phase) return Currency{};
    const std::string name = change->membernameMember()->GetAsString();
    TKernMember* current = phase->FindMemberByName(name);
    // A change of an amount has no new minutes and a change of minutes has no new amount. A name
    // that matches no member also ends here with 0.
    if (minutes ? !dynamic_cast<TBAInteger*>(current) : !dynamic_cast<TBACurrency*>(current)) return Currency{};
    auto* changes = dynamic_cast<TKernObjectList*>(phase->FindMemberByName("changes" + name));
    if (!changes) return Currency{};
    WatchMember(changes, s, RequestResubscribe);
    const int at = changes->IndexOf(change);
    // Position 0 is the newest change. A change not found in the list gives -1 and is treated the
    // same way.
    if (at <= 0) {
        Subscribe(static_cast<TKernAttribute*>(current), s, RequestResubscribe);
        return ValueOf(current);
    }
    // With the newest at the front, the next newer change is one place before. If the older change
    // found 100, the newer one found 150 and the plan is 200 now, the older change led to 150 and
    // the newer to 200.
    auto* newer = static_cast<TBudgetChange*>(changes->GetKernObject(at - 1));
    TKernAttribute* old = minutes ? static_cast<TKernAttribute*>(newer->oldMinutenMember())
                                  : static_cast<TKernAttribute*>(newer->oldWertMember());
    Subscribe(old, s, RequestResubscribe);
    return ValueOf(old);
}

}  // namespace

void TBudgetChange::DerivenewWert(TKernElement*, bool subscribe) {
    const Currency value = ValueAfter(this, false, subscribe ? newWertSubscriber_.get() : nullptr);
    newWertMember()->SetAsCurrency(value);
    // The copy is written only when it is null or differs, so deriving the same value again
    // changes nothing. The null test makes sure that a new value of 0 is stored as well.
    if (shadowNewWertMember()->IsNull() || shadowNewWertMember()->GetAsCurrency() != value)
        shadowNewWertMember()->SetAsCurrency(value);
}

void TBudgetChange::DerivenewMinuten(TKernElement*, bool subscribe) {
    // The minutes travel as an amount through ValueAfter and are turned back into a whole number
    // here, before the comparison with the copy.
    const int32_t value = Whole(ValueAfter(this, true, subscribe ? newMinutenSubscriber_.get() : nullptr));
    newMinutenMember()->SetAsInteger(value);
    if (shadowNewMinutenMember()->IsNull() || shadowNewMinutenMember()->GetAsInteger() != value)
        shadowNewMinutenMember()->SetAsInteger(value);
}

void TBudgetChange::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                 TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    (void)memberName;
    (void)isFinal;
    // A change has no rights of its own: they come from the phase, for the plan member that was
    // logged. Without a phase everything is allowed.
    Subscribe(phaseMember(), subscriber, RequestResubscribe);
    TProjektPhase* phase = phaseObject();
    if (!phase) {
        result = true;
        return;
    }
    Subscribe(membernameMember(), subscriber, RequestResubscribe);
    // Deleting a log entry asks for the right to write the plan value, not for the right to delete
    // the phase.
    result = phase->CheckRight(session, right == kRightDelete ? kRightWrite : right, membernameMember()->GetAsString(),
                               subscriber);
}

// ------------------------------------------------------------ employee-phase links

void TBearbeiterPhaseLink::InitializeNew() {
    // The base class sets all overrides to null, so it must run before the plans carried by a link
    // are set to 0.
    TBudgetEintrag::InitializeNew();
    AktivMember()->SetAsBoolean(true);
    for (TBACurrency* rate : {AnsatzBearbeiterMember(), AnsatzExtMember(), AnsatzKostenMember(), TagesPauschaleExtMember()})
        rate->SetToNull();
    for (TBACurrency* plan : {xPlanWertExtMember(), xPlanWertIntMember(), xPlanSpesenWertMember(), xPlanKostenLeistungMember(),
                              xPlanKostenSpesenMember()})
        plan->SetAsCurrency(Currency{});
    xPlanMinutenIntMember()->SetAsInteger(0);
}

void TBearbeiterPhaseLink::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TBudgetEintrag::QorMemberChanged(Session, Sender);
    if (Sender != BearbeiterMember()) return;
    // The employee joins the project only if the phase is already set at this moment, so code that
    // fills a link should set the phase before the employee.
    if (TProjektPhase* phase = PhaseObject())
        if (TProjekt* projekt = phase->GetProjekt()) projekt->AddBearbeiter(BearbeiterObject());
}

void TBearbeiterPhaseLink::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                        TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    Subscribe(PhaseMember(), subscriber, RequestResubscribe);
    TProjektPhase* phase = PhaseObject();
    TProjekt* projekt = phase ? phase->GetProjekt() : nullptr;
    // Project leaders have all rights unless the rule below intervenes, and a link not yet tied to
    // a project is open to everyone.
    result = !projekt || projekt->HasProjektleiterRight(session, subscriber);
    if (!phase) return;
    Subscribe(phase->verrechnetMember(), subscriber, RequestResubscribe);
    // Once the phase is marked as charged, the link can no longer be deleted nor its external plan
    // changed, not even by the project leader. The answer is marked final, and the other members
    // stay writable under the rule above.
    if (IsTrue(phase->verrechnetMember()) &&
        (right == kRightDelete || (right == kRightWrite && text::UpperCase(memberName) == "XPLANWERTEXT"))) {
        result = false;
        isFinal = true;
    }
}

bool TBearbeiterPhaseLink::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

bool TBearbeiterPhaseLink::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                                           bool raiseException) {
    if (!TBudgetEintrag::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    const std::string name = text::UpperCase(membName);
    auto refuse = [&](const char* message) {
        return projekte::Refuse(this, "CheckLinkMember", raiseException, Translate(message));
    };
    // Employee and phase can be exchanged for others but not emptied.
    static const char* const kReference = "Die Referenz eines BearbeiterPhasen kann nicht gelöscht werden.";
    if (name == "BEARBEITER" && !newValue) return refuse(kReference);
    if (name == "PHASE")
        if (TProjektPhase* current = PhaseObject()) {
            if (!newValue) return refuse(kReference);
            auto* phase = dynamic_cast<TProjektPhase*>(newValue);
            if (!phase || phase->GetProjekt() != current->GetProjekt())
                return refuse("Eine Bearbeiterphase kann nicht auf eine Phase eines anderen Projekts gewechselt werden.");
        }
    return true;
}

bool TBearbeiterPhaseLink::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    bool valid = TBudgetEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    Subscribe(PhaseMember(), Subscriber, RequestResubscribe);
    Subscribe(BearbeiterMember(), Subscriber, RequestResubscribe);
    // Both links are checked before returning, so the user gets both messages at once.
    if (!PhaseObject()) {
        Messages.push_back(Translate("Phase nicht zugeordnet"));
        valid = false;
    }
    if (!BearbeiterObject()) {
        Messages.push_back(Translate("Bearbeiter nicht zugeordnet"));
        valid = false;
    }
    return valid;
}

TKernObject* TBearbeiterPhaseLink::ModifOwner() { return PhaseObject(); }

Variant TBearbeiterPhaseLink::GetMemberDefaultFromContext(TQorSession* session, TKernObjectList* context,
                                                         const std::string& membername, TKernObject* instance) {
    Variant value = TBudgetEintrag::GetMemberDefaultFromContext(session, context, membername, instance);
    // Creating a link from a context that contains a phase presets that phase. The first one found
    // wins, and the new object itself is passed over.
    if (!context || text::UpperCase(membername) != "PHASE") return value;
    for (int i = 0; i < context->Count(); ++i)
        if (TKernObject* o = context->GetKernObject(i); o && o != instance && o->InheritsFrom(TProjektPhase::StaticClass()))
            return ObjectToVariant(o);
    return value;
}

std::string TBearbeiterPhaseLink::GetStringRepresentation(int32_t representation) {
    std::string own;
    if (xonGetStringRep(representation, own)) return own;
    std::string text;
    // The text reads employee, project, then the phases from the top down, separated by commas.
    // Without an employee its comma is missing too, while the comma after the project is written
    // in any case.
    if (TProjektbearbeiter* employee = BearbeiterObject()) text = employee->GetStringRepresentation(1) + ",";
    std::vector<std::string> phases;
    TProjekt* projekt = nullptr;
    std::set<TProjektPhase*> seen;
    // The set ends the climb if a phase is met twice, so a circular parent chain cannot hang the
    // program.
    for (TProjektPhase* p = PhaseObject(); p && seen.insert(p).second; p = p->ParentPhaseObject()) {
        // The climb starts at the lowest phase, so each parent goes in front to bring the top
        // phase first. The project is taken from the phase that has no parent.
        phases.insert(phases.begin(), p->GetStringRepresentation(1));
        if (!p->ParentPhaseObject()) projekt = p->ProjektObject();
    }
    text += (projekt ? projekt->GetStringRepresentation(1) : std::string()) + ",";
    for (size_t i = 0; i < phases.size(); ++i) text += (i ? "," : "") + phases[i];
    return text;
}

void TBearbeiterPhaseLink::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    // Follows the same path as GetStringRepresentation and must be kept in step with it, otherwise
    // a part of the text could change unnoticed.
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    Subscribe(BearbeiterMember(), subscriber, RequestResubscribe);
    if (TProjektbearbeiter* employee = BearbeiterObject())
        employee->SubscribeToStringRepresentation(1, subscriber, requestedEvent);
    Subscribe(PhaseMember(), subscriber, RequestResubscribe);
    std::set<TProjektPhase*> seen;
    for (TProjektPhase* p = PhaseObject(); p && seen.insert(p).second; p = p->ParentPhaseObject()) {
        p->SubscribeToStringRepresentation(1, subscriber, requestedEvent);
        // The parent and project links are watched at each level, because moving a phase anywhere
        // in the chain changes the text although no name has changed.
        Subscribe(p->ParentPhaseMember(), subscriber, RequestResubscribe);
        Subscribe(p->ProjektMember(), subscriber, RequestResubscribe);
        if (TProjekt* projekt = p->ProjektObject()) projekt->SubscribeToStringRepresentation(1, subscriber, requestedEvent);
    }
}

int32_t TBearbeiterPhaseLink::GetClassIconIndex() { return 43; }

// ------------------------------------------------------------ phase totals

void TPhasenTotal::InitializeNew() {
    TBusinessClassesRoot::InitializeNew();
    for (TBACurrency* total :
         {TotalWertExtSpesenMember(), TotalWertIntSpesenMember(), TotalWertExtLeistMember(), TotalWertIntLeistMember()})
        total->SetAsCurrency(Currency{});
}

// The entry lists of a phase total hold what the invoice's phase sums add.
void TPhasenTotal::DeriveLeistungen(TKernElement*, bool) {}
void TPhasenTotal::DeriveSpesen(TKernElement*, bool) {}
void TPhasenTotal::DeriveAuslagen(TKernElement*, bool) {}

// ------------------------------------------------------------ entry-type phase links

TKernSingleLink* TProjekteintragstypPhaseLink::LinkEndB() {
    // The phase link is found by name, and the answer is null if the object has no single link
    // called "phasen".
    return dynamic_cast<TKernSingleLink*>(FindMemberByName("phasen"));
}

bool TProjekteintragstypPhaseLink::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                                                   bool raiseException) {
    if (!TLinkEintrag::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    const std::string name = text::UpperCase(membName);
    auto refuse = [&](const char* message) {
        return projekte::Refuse(this, "CheckLinkMember", raiseException, Translate(message));
    };
    if (name == "PHASEN") {
        // Unlike the employee link, this refuses an empty phase even when none has been set yet.
        if (!newValue) return refuse("Phase darf nicht entfernt werden");
        TKernSingleLink* end = LinkEndB();
        auto* current = end ? dynamic_cast<TProjektPhase*>(end->GetKernObject()) : nullptr;
        auto* phase = dynamic_cast<TProjektPhase*>(newValue);
        // Without a current phase there is no project to compare with, so the first assignment
        // passes.
        if (current && phase && phase->GetProjekt() != current->GetProjekt())
            return refuse("Typzuordnung kann nicht auf eine Phase eines anderen Projekts gewechselt werden.");
    } else if (!newValue) {
        // The type at the other end of the link may be exchanged but not removed. The three names
        // cover services, expenses and outlays.
        if (name == "TAETIGKEITEN") return refuse("Tätigkeit darf nicht entfernt werden");
        if (name == "SPESENTYPEN") return refuse("Spesentyp darf nicht entfernt werden");
        if (name == "AUSLAGETYPEN") return refuse("Auslagentyp darf nicht entfernt werden");
    }
    return true;
}

}  // namespace kalmor
