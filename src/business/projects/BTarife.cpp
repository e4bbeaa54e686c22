// Rate tables (one per currency, optionally per activity), their rows for a
// rate step and an employee level, the rate steps and employee levels with
// their rights; the rate lookup of a service and its re-rating.
//
// A service's rate of one kind comes from the first source that gives it:
// the phase chain upwards (on each phase the activity link, the first
// active employee link, the phase itself), the project's employee link, the
// project, the table row of the employee's level, the employee (converted
// into the service's currency). Every rate of a re-rating is looked up
// before the first is written, so a lookup that fails leaves the service as
// it was.
#include <array>
#include <set>
#include <string>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/accounting/BAccounting.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/BUserEintrag.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/core/SystemContext.h"
#include "business/projects/BProjekte.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/glbProjekt.h"
#include "business/common/SettingsByName.h"
#include "business/users/BUsers.h"
#include "business/users/RightKinds.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

using projekte::IsTrue;

// The rate members of a row by rate kind code.
TxonCurrency* RateOfRow(TAnsatz* row, int32_t kind) {
    switch (kind) {
    case 0: return row->AnsatzExtMember();
    case 1: return row->AnsatzKostenMember();
    case 2: return row->AnsatzBearbeiterMember();
    case 3: return row->TagespauschaleExtMember();
    default: return nullptr;
    }
}

// Runs f with every rights check passing.
template <class F>
auto InSystemContext(F f) {
    TSystemContext context;
    return f();
}

// One more than the largest Idx of the objects of the class, 1 without any.
int32_t NextIdx(TKernSystem* system, const char* className) {
    int32_t largest = 0;
    TKernClass* objects = system ? system->GetClassByExpressionName(className) : nullptr;
    if (!objects) return 1;
    for (int i = 0; i < objects->Count(); ++i) {
        auto* idx = objects->GetKernObject(i) ? dynamic_cast<TBAInteger*>(objects->GetKernObject(i)->FindMemberByName("Idx"))
                                              : nullptr;
        if (idx && !idx->IsNull() && idx->GetAsInteger() > largest) largest = idx->GetAsInteger();
    }
    return largest + 1;
}

// The rate of that name on a source, when the source has such a member and
// it is not null (names compare without regard to case).
bool GivenRate(TBACurrency* member, TKernSubscriber* s, Currency& rate) {
    if (!member) return false;
    Subscribe(member, s, RequestReevaluate);
    if (member->IsNull()) return false;
    rate = member->GetAsCurrency();
    return true;
}

bool GivenRate(TKernObject* source, const std::string& name, TKernSubscriber* s, Currency& rate) {
    return GivenRate(source ? dynamic_cast<TBACurrency*>(source->FindMemberByName(name)) : nullptr, s, rate);
}

int32_t RateKindCode(const std::string& name) {
    static const std::array<const char*, 4> names = {"AnsatzExt", "AnsatzKosten", "AnsatzBearbeiter", "TagespauschaleExt"};
    for (size_t i = 0; i < names.size(); ++i)
        if (text::SameText(name, names[i])) return static_cast<int32_t>(i);
    return -1;
}

// The rate member of a kind (RateKindCode) on a source of a class that carries
// the rates; nothing when the class has no member of that kind.
template <class T>
TBACurrency* RateMember(T* source, int32_t kind) {
    if (!source) return nullptr;
    switch (kind) {
    case 0: return source->AnsatzExtMember();
    case 1: return source->AnsatzKostenMember();
    case 2: return source->AnsatzBearbeiterMember();
    case 3:
        if constexpr (requires { source->TagespauschaleExtMember(); }) return source->TagespauschaleExtMember();
        return nullptr;
    default: return nullptr;
    }
}

bool RatesNotRounded() { return GetBoolProperty("AnsaetzeNichtRunden"); }

}  // namespace

// ------------------------------------------------------------ TTariftabelle

TTariftabelle* TTariftabelle::GetTabelle(TWaehrung* Waehrung, TTaetigkeit* Taetigkeit) {
    if (Taetigkeit) {
        TKernMultiLink* own = Taetigkeit->TarifeMember();
        for (int i = 0; i < own->Count(); ++i)
            if (auto* table = dynamic_cast<TTariftabelle*>(own->GetKernObject(i)); table && table->WaehrungObject() == Waehrung)
                return table;
    }
    if (!Waehrung) return nullptr;
    TKernMultiLink* general = Waehrung->TarifeMember();
    for (int i = 0; i < general->Count(); ++i)
        if (auto* table = dynamic_cast<TTariftabelle*>(general->GetKernObject(i)); table && !table->TaetigkeitObject())
            return table;
    return nullptr;
}

TAnsatz* TTariftabelle::GetAnsatz(TTarifstufe* Tarif, TBearbeiterStufe* BearbeiterStufe) {
    if (!Tarif) throw Exception("Fehler bei Tariftabelle.GetSatz: Tarif = nil");
    if (!BearbeiterStufe) throw Exception("Fehler bei Tariftabelle.GetSatz: BearbeiterStufe = nil");
    TKernMultiLink* rows = AnsaetzeMember();
    for (int i = 0; i < rows->Count(); ++i)
        if (auto* row = dynamic_cast<TAnsatz*>(rows->GetKernObject(i));
            row && row->TarifstufeObject() == Tarif && row->BearbeiterStufeObject() == BearbeiterStufe)
            return row;
    return nullptr;
}

namespace {

TAnsatz* FindOrCreateRow(TTariftabelle* table, TTarifstufe* step, TBearbeiterStufe* level) {
    if (TAnsatz* row = table->GetAnsatz(step, level)) return row;
    auto* row = static_cast<TAnsatz*>(table->GetKernSystem()->CreateNewObjectByExpressionName("Ansatz"));
    for (int32_t kind = 0; kind <= 3; ++kind) RateOfRow(row, kind)->SetToNull();
    row->SetTarifstufeObject(step);
    row->SetBearbeiterStufeObject(level);
    row->SetTariftabelleObject(table);
    return row;
}

}  // namespace

void TTariftabelle::SetAnsatz(TTarifstufe* Tarif, TBearbeiterStufe* BearbeiterStufe, int32_t AnsatzTyp, Currency val) {
    InSystemContext([&] {
        TAnsatz* row = FindOrCreateRow(this, Tarif, BearbeiterStufe);
        if (TxonCurrency* rate = RateOfRow(row, AnsatzTyp)) {
            rate->SetAsCurrency(val);
            return;
        }
        for (int32_t kind = 0; kind <= 3; ++kind)
            if (!RateOfRow(row, kind)->IsNull()) return;
        row->DoDelete();
    });
}

void TTariftabelle::SetAnsatzToNull(TTarifstufe* Tarif, TBearbeiterStufe* BearbeiterStufe, int32_t AnsatzTyp) {
    InSystemContext([&] {
        TAnsatz* row = FindOrCreateRow(this, Tarif, BearbeiterStufe);
        if (TxonCurrency* rate = RateOfRow(row, AnsatzTyp)) rate->SetToNull();
    });
}

std::string TTariftabelle::GetAnsatzWithTypAsString(TTarifstufe* Tarif, TBearbeiterStufe* BearbeiterStufe, int32_t AnsatzTyp) {
    return InSystemContext([&]() -> std::string {
        TAnsatz* row = GetAnsatz(Tarif, BearbeiterStufe);
        TxonCurrency* rate = row ? RateOfRow(row, AnsatzTyp) : nullptr;
        if (!rate || rate->IsNull()) return {};
        const Currency value = rate->GetAsCurrency();
        const bool fourDecimals = RatesNotRounded() || value.Scaled % 100 != 0;
        return CurrToStrNumber(value, fourDecimals ? 4 : 2);
    });
}

void TTariftabelle::DoCheckRight(TQorSession* session, int32_t, const std::string&, TKernSubscriber* subscriber, bool&,
                                 bool& result) {
    result = HoldsSupervisorRight(session, subscriber);
}

bool TTariftabelle::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool& IsFinal) {
    if (!session || !session->LoginObject()) return false;
    if (HoldsSupervisorRight(session, subscriber)) return true;
    return TBusinessClassesRoot::DoCheckCreate(session, subscriber, IsFinal);
}

// ------------------------------------------------------------------ TAnsatz

void TAnsatz::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName, TKernSubscriber* subscriber,
                           bool& isFinal, bool& result) {
    TBusinessClassesRoot::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    if (right == kRightRead || right == kRightWrite) result = HoldsSupervisorRight(session, subscriber);
}

// -------------------------------------------------- rate steps and levels

namespace {

// A step of the rate tables (a project's rate step, an employee level):
// readable by everybody, everything else for supervisors.
void StepRight(TQorSession* session, int32_t right, TKernSubscriber* subscriber, bool& result) {
    result = right == kRightRead || HoldsSupervisorRight(session, subscriber);
}

}  // namespace

void TTarifstufe::InitializeNew() {
    TUserEintrag::InitializeNew();
    AktivMember()->SetAsBoolean(true);
    IdxMember()->SetAsInteger(NextIdx(GetKernSystem(), "Tarifstufe"));
}

void TTarifstufe::DoCheckRight(TQorSession* session, int32_t right, const std::string&, TKernSubscriber* subscriber, bool&,
                               bool& result) {
    StepRight(session, right, subscriber, result);
}

bool TTarifstufe::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool& IsFinal) {
    if (!session || !session->LoginObject()) return false;
    if (HoldsSupervisorRight(session, subscriber)) return true;
    return TUserEintrag::DoCheckCreate(session, subscriber, IsFinal);
}

std::string TTarifstufe::GetStringRepresentation(int32_t representation) {
    return StringRepOrMember(this, representation, BezeichnungMember());
}

void TTarifstufe::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    SubscribeToStringRepOrMember(this, subscriber, requestedEvent, BezeichnungMember());
}

int32_t TTarifstufe::GetClassIconIndex() { return 33; }

void TBearbeiterStufe::InitializeNew() {
    TUserEintrag::InitializeNew();
    AktivMember()->SetAsBoolean(true);
    IdxMember()->SetAsInteger(NextIdx(GetKernSystem(), "BearbeiterStufe"));
}

void TBearbeiterStufe::DoCheckRight(TQorSession* session, int32_t right, const std::string&, TKernSubscriber* subscriber,
                                    bool&, bool& result) {
    StepRight(session, right, subscriber, result);
}

bool TBearbeiterStufe::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool& IsFinal) {
    if (!session || !session->LoginObject()) throw EKernInternal("TBearbeiterStufe.DoCheckCreate: no login");
    if (HoldsSupervisorRight(session, subscriber)) return true;
    return TUserEintrag::DoCheckCreate(session, subscriber, IsFinal);
}

bool TBearbeiterStufe::CheckDelete(bool raiseException, TKernObjectList* originator) {
    if (BearbeiterMember()->Count() > 0 || bearbeiterlinksMember()->Count() > 0 || phasenlinksMember()->Count() > 0)
        return projekte::Refuse(this, "CheckDelete", raiseException,
                                Translate("Die Bearbeiterstufe wird noch verwendet und kann nicht gelöscht werden."));
    return TUserEintrag::CheckDelete(raiseException, originator);
}

std::string TBearbeiterStufe::GetStringRepresentation(int32_t representation) {
    return StringRepOrMember(this, representation, BezeichnungMember());
}

void TBearbeiterStufe::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber,
                                                       int32_t requestedEvent) {
    SubscribeToStringRepOrMember(this, subscriber, requestedEvent, BezeichnungMember());
}

int32_t TBearbeiterStufe::GetClassIconIndex() { return 34; }

// ------------------------------------------------------- rates of services

namespace {

// The table rate of a level for the service: nothing without a table, a row
// or a rate; a table with a project without rate step or without a level
// fails as GetAnsatz does.
bool TableRate(TLeistung* service, TProjekt* projekt, TBearbeiterStufe* level, int32_t kind, Currency& rate) {
    TTariftabelle* table = TTariftabelle::GetTabelle(projekte::CurrencyOf(service), service->typObject());
    if (!table) return false;
    TAnsatz* row = table->GetAnsatz(projekt ? projekt->TarifstufeObject() : nullptr, level);
    return row && GivenRate(RateMember(row, kind), nullptr, rate);
}

// The first of the phase's links of the employee that is active.
TBearbeiterPhaseLink* ActiveEmployeeLink(TProjektPhase* phase, TProjektbearbeiter* employee) {
    TKernMultiLink* links = phase->BearbeiterPhasenMember();
    for (int i = 0; i < links->Count(); ++i)
        if (auto* link = dynamic_cast<TBearbeiterPhaseLink*>(links->GetKernObject(i));
            link && link->BearbeiterObject() == employee && IsTrue(link->AktivMember()))
            return link;
    return nullptr;
}

// The rate on the phase's link for an activity: an activity link's own rate
// member, on any other link the member of that name.
bool LinkRate(TUserEintrag* link, int32_t kind, const std::string& name, Currency& rate) {
    if (auto* typed = dynamic_cast<TTaetigkeitPhaseLink*>(link)) return GivenRate(RateMember(typed, kind), nullptr, rate);
    return GivenRate(link, name, nullptr, rate);
}

bool LookUp(TLeistung* service, int32_t kind, const std::string& name, Currency& rate) {
    TProjekt* projekt = service->GetProjekt();
    TProjektbearbeiter* employee = service->GetBearbeiter();
    TTaetigkeit* activity = service->typObject();
    std::set<TProjektPhase*> seen;
    for (TProjektPhase* phase = service->GetPhase(); phase && seen.insert(phase).second;
         phase = phase->ParentPhaseObject()) {
        if (activity && LinkRate(phase->GetLinkForEntryType(activity, employee), kind, name, rate)) return true;
        if (employee)
            if (TBearbeiterPhaseLink* link = ActiveEmployeeLink(phase, employee)) {
                if (GivenRate(RateMember(link, kind), nullptr, rate)) return true;
                if (TBearbeiterStufe* level = link->bearbeiterstufeObject(); level && TableRate(service, projekt, level, kind, rate))
                    return true;
            }
        if (GivenRate(RateMember(phase, kind), nullptr, rate)) return true;
    }
    if (projekt && employee)
        if (TBearbeiterLink* link = projekt->FindBearbeiterLink(employee)) {
            if (GivenRate(RateMember(link, kind), nullptr, rate)) return true;
            if (TBearbeiterStufe* level = link->bearbeiterstufeObject(); level && TableRate(service, projekt, level, kind, rate))
                return true;
        }
    if (projekt && GivenRate(RateMember(projekt, kind), nullptr, rate)) return true;
    if (projekt && employee && TableRate(service, projekt, employee->StufeObject(), kind, rate)) return true;
    if (employee && GivenRate(RateMember(employee, kind), nullptr, rate)) {
        TWaehrung* own = dynamic_cast<TWaehrung*>(employee->WaehrungMember()->GetKernObject());
        TWaehrung* target = projekte::CurrencyOf(service);
        if (own && target && own != target)
            rate = own->ConvertTo(target, DateOf(service->DatumMember()->GetAsDateTime()), rate, nullptr);
        return true;
    }
    return false;
}

}  // namespace

Currency TLeistung::CalculateRate(const std::string& R) {
    Currency rate{};
    const int32_t kind = RateKindCode(R);
    if (kind < 0) return rate;
    LookUp(this, kind, R, rate);
    return projekte::RoundToServiceCurrency(this, rate, false);
}

void TLeistung::UpdateStueckwert() {
    if (!IsTrue(IsStueckLeistungMember())) return;
    TTaetigkeit* activity = typObject();
    if (!activity) return;
    Currency value{};
    TProjektPhase* phase = GetPhase();
    if (phase && GivenRate(phase->GetLinkForEntryType(activity, GetBearbeiter()), "Stueckwert", nullptr, value))
        AnsatzExtMember()->SetAsCurrency(value);
    else if (GivenRate(activity, "Stueckwert", nullptr, value))
        AnsatzExtMember()->SetAsCurrency(value);
}

void TLeistung::UpdateSatz() {
    if (IsTrue(VerrechnetMember()) || !GetProjekt()) return;
    // Every rate is known before the first is written.
    const Currency ext = CalculateRate("AnsatzExt");
    const Currency employee = CalculateRate("AnsatzBearbeiter");
    const Currency daily = CalculateRate("TagespauschaleExt");
    const Currency cost = CalculateRate("AnsatzKosten");
    AnsatzIntMember()->SetAsCurrency(ext);
    if (IsTrue(IsStueckLeistungMember())) UpdateStueckwert();
    AnsatzBearbeiterMember()->SetAsCurrency(employee);
    if (TTaetigkeit* activity = typObject(); activity && IsTrue(activity->UseTagespauschaleMember())) {
        PauschalMember()->SetAsBoolean(true);
        ExtFixiertMember()->SetAsBoolean(true);
        SetWertExt(daily, true);
    }
    AnsatzKostenMember()->SetAsCurrency(cost);
    TEventScriptManager::FireEvent(5, this, "CalculateRate");
}

namespace projekte {

void RerateAutomatically(TLeistung* service) {
    auto* lock = dynamic_cast<TDateTimeProperty*>(TProperty::PropertyByName("SperrdatumUpdateSatz"));
    if (lock && !lock->PropertyValueMember()->IsNull() &&
        !(service->DatumMember()->GetAsDateTime() > lock->PropertyValueMember()->GetAsDateTime()))
        return;
    service->UpdateSatz();
}

}  // namespace projekte

}  // namespace kalmor
