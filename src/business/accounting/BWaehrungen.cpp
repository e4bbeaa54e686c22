// Currencies and their exchange rates: the rate valid at a date, factors and
// conversions through the lead currency, the change of the lead currency,
// creation, the delete check, validity and rights.
//
// Every currency names the one lead currency (the first currency of a space is its own); a rate
// is the price of one unit of its lead currency in its currency, from its date on. GetKurs takes
// the rate with the latest date not after the date (of one date the later in the list);
// GetKursTo is the quotient of the two rates (1.0 to itself, without a rate), ConvertTo divides
// by the source rate and multiplies by the target rate through curr::DivFactor/MulFactor, each
// rounded to 0.0001; both raise plain errors for a missing rate or rates of different lead
// currencies. ChangeToLeitwaehrung checks every currency for a rate of the day before and
// computes every new factor before it writes the first rate, so a failure changes nothing. The
// delete counts are fixed statements that carry the currency's database id as a number.
#include <string>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/accounting/BAccounting.h"
#include "business/common/ObjectValues.h"
#include "business/core/BUserEintrag.h"
#include "business/common/SystemDatabase.h"
#include "business/users/BUsers.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObjectId.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {
namespace {

constexpr int kCurrencyIcon = 13;

// The lead currency of an object space: the one the first currency names.
TWaehrung* LeadCurrencyOf(TKernSystem* system) {
    if (!system) return nullptr;
    TKernClass* extent = system->GetClassByExpressionName("Waehrung");
    if (extent->Count() == 0) return nullptr;
    return static_cast<TWaehrung*>(extent->GetKernObject(0))->LeitwaehrungObject();
}

TKurs* NewRate(TWaehrung* currency, TDateTime from, double value, TWaehrung* lead) {
    auto* rate = static_cast<TKurs*>(currency->GetKernSystem()->CreateNewObjectByExpressionName("Kurs"));
    rate->DatumVonMember()->SetAsDate(DateOf(from));
    rate->KursMember()->SetAsFloat(value);
    rate->SetLeitwaehrungObject(lead);
    currency->KurseMember()->AddKernObject(rate);
    return rate;
}

// The rates of both currencies at the date; raises the two failures of a
// conversion under the operation's name.
std::pair<TKurs*, TKurs*> RatesOf(TWaehrung* from, TWaehrung* to, TDateTime date, TKernSubscriber* subscriber,
                                  int32_t requestedEvent, const char* operation) {
    TKurs* r1 = from->GetKurs(date, subscriber);
    TKurs* r2 = to->GetKurs(date, subscriber);
    if (!r1 || !r2) throw Exception(Format("%s: Für mind. eine Währung kein Kurs gefunden.", {operation}));
    Subscribe(r1->KursMember(), subscriber, requestedEvent);
    Subscribe(r2->KursMember(), subscriber, requestedEvent);
    if (r1->LeitwaehrungMember()->GetKernObject() != r2->LeitwaehrungMember()->GetKernObject())
        throw Exception(Format("%s: Kurse haben nicht die gleiche Leitwährung.", {operation}));
    return {r1, r2};
}

// One scalar count of the rows that name the currency; the statement holds
// the object id as a number and nothing else from outside.
int64_t CountRows(const char* statement, int32_t id) {
    const Variant count = ExecuteSqlScalar(Format(statement, {std::to_string(id)}));
    return count.IsEmptyOrNull() ? 0 : count.AsInt64();
}

}  // namespace

// ------------------------------------------------------------ rates and conversions

TWaehrung* TWaehrung::GetLeitwaehrung() { return LeadCurrencyOf(TKernSystem::FindDefaultSystem()); }

TWaehrung* TWaehrung::GetWaehrung(const std::string& Bezeichnung) {
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    if (!system) return nullptr;
    TKernClass* extent = system->GetClassByExpressionName("Waehrung");
    auto same = [&](TxonString* member) { return !member->IsNull() && member->GetAsString() == Bezeichnung; };
    for (int i = 0; i < extent->Count(); ++i) {
        auto* currency = static_cast<TWaehrung*>(extent->GetKernObject(i));
        if (same(currency->BezeichnungMember()) || same(currency->ZeichenMember())) return currency;
    }
    return nullptr;
}

TKurs* TWaehrung::GetKurs(TDateTime Datum, TKernSubscriber* subscriber) {
    TKernMultiLink* rates = KurseMember();
    WatchMember(rates, subscriber, RequestResubscribe);
    TKurs* best = nullptr;
    double bestDistance = -1;
    for (int i = 0; i < rates->Count(); ++i) {
        auto* rate = static_cast<TKurs*>(rates->GetKernObject(i));
        if (!rate) continue;
        TBADate* from = rate->DatumVonMember();
        WatchMember(from, subscriber, RequestResubscribe);
        if (from->IsNull()) continue;
        const double distance = Datum - from->GetAsDateTime();
        if (distance < 0) continue;
        // Of rates with one date the later in the list wins.
        if (!best || distance <= bestDistance) {
            best = rate;
            bestDistance = distance;
        }
    }
    return best;
}

double TWaehrung::GetKursTo(TWaehrung* Zielwaehrung, TDateTime Datum, TKernSubscriber* subscriber,
                            int32_t requestedEvent) {
    if (!Zielwaehrung) throw EKernInternal("TWaehrung.GetKursTo: Zielwaehrung = nil");
    if (Zielwaehrung == this) return 1.0;
    const auto [r1, r2] = RatesOf(this, Zielwaehrung, Datum, subscriber, requestedEvent, "TWaehrung.GetKursTo");
    const double from = r1->KursMember()->GetAsFloat();
    return from == 0 ? 0.0 : r2->KursMember()->GetAsFloat() / from;
}

Currency TWaehrung::ConvertTo(TWaehrung* zielwaehrung, TDateTime datum, Currency betrag, TKernSubscriber* subscriber) {
    if (!zielwaehrung) throw EKernInternal("TWaehrung.ConvertTo: Zielwaehrung = nil");
    const auto [r1, r2] = RatesOf(this, zielwaehrung, datum, subscriber, RequestReevaluate, "TWaehrung.ConvertTo");
    const double from = r1->KursMember()->GetAsFloat();
    const Currency lead = from == 0 ? Currency{} : curr::DivFactor(betrag, from);
    return curr::MulFactor(lead, r2->KursMember()->GetAsFloat());
}

void TWaehrung::ChangeToLeitwaehrung(TDateTime Datum) {
    TWaehrung* lead = LeadCurrencyOf(GetKernSystem());
    if (!lead) throw EKernInternal("TWaehrung.ChangeToLeitwaehrung: Leitwaehrung = nil");
    // Setting a currency's lead currency moves it out of the list: the
    // currencies are taken first, from the last to the first.
    std::vector<TWaehrung*> currencies;
    TKernMultiLink* list = lead->WaehrungenMember();
    for (int i = list->Count() - 1; i >= 0; --i)
        if (auto* w = static_cast<TWaehrung*>(list->GetKernObject(i))) currencies.push_back(w);
    const TDateTime dayBefore = Datum - 1;
    for (TWaehrung* w : currencies)
        if (!w->GetKurs(dayBefore))
            throw Exception(Format("Die Währung '%s' hat keinen Kurs vor Datum '%s'.",
                                   {w->GetStringRepresentation(1), FormatDateTime("dd.mm.yyyy", Datum)}));
    // Every factor is known before the first rate is made, so a failure
    // (rates of the day before under different lead currencies) changes
    // nothing.
    std::vector<double> factors;
    for (TWaehrung* w : currencies) factors.push_back(GetKursTo(w, dayBefore));
    for (size_t i = 0; i < currencies.size(); ++i) {
        NewRate(currencies[i], Datum, factors[i], this);
        currencies[i]->SetLeitwaehrungObject(this);
    }
}

void TWaehrung::DeriveKurs(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? KursSubscriber_.get() : nullptr;
    auto* value = static_cast<TBAFloat*>(member);
    TKurs* rate = GetKurs(Now(), subscriber);
    if (!rate) {
        // No rate holds now: the currency has no current rate.
        value->SetToNull();
        return;
    }
    Subscribe(rate->KursMember(), subscriber, RequestReevaluate);
    value->SetAsFloat(rate->KursMember()->GetAsFloat());
}

// ------------------------------------------------------------ creation

void TWaehrung::InitializeNew() {
    TUserEintrag::InitializeNew();
    AktivMember()->SetAsBoolean(true);
    TWaehrung* lead = LeadCurrencyOf(GetKernSystem());
    // The first currency is its own lead currency.
    SetLeitwaehrungObject(lead ? lead : this);
    TarifeMember()->AddKernObject(GetKernSystem()->CreateNewObjectByExpressionName("Tariftabelle"));
    NewRate(this, EncodeDate(1980, 1, 1), 1.0, LeitwaehrungObject());
    RoundStepMember()->SetAsCurrency(Currency::FromScaled(500));
}

void TKurs::InitializeNew() {
    TUserEintrag::InitializeNew();
    SetLeitwaehrungObject(LeadCurrencyOf(GetKernSystem()));
    KursMember()->SetAsFloat(1.0);
    TBADateTime* created = CreationDateTimeMember();
    DatumVonMember()->SetAsDate(DateOf(created->IsNull() ? Now() : created->GetAsDateTime()));
}

// ------------------------------------------------------------ delete, links, validity

bool TWaehrung::CheckDelete(bool raiseException, TKernObjectList* originator) {
    if (!TUserEintrag::CheckDelete(raiseException, originator)) return false;
    auto refuse = [&](const std::string& text) {
        if (raiseException) throw ExonBusinessRuleError(this, "CheckDelete", nullptr, text);
        return false;
    };
    if (LeitwaehrungMember()->GetKernObject() == this) return refuse(Translate("Leitwährung darf nicht gelöscht werden."));
    auto used = [&](const char* text) {
        return refuse(Translate("Verwendete Währung kann nicht gelöscht werden.") + "\r\n" + Translate(text));
    };
    const int32_t id = KernDbValueOf(GetId());
    struct Use {
        std::vector<const char*> counts;
        const char* text;
    };
    static const Use uses[] = {
        {{"select count(kern_id) from projekttyp where waehrung=%s"}, "Verknüpfung zum Projekttyp ist noch vorhanden."},
        {{"select count(kern_id) from projekt where waehrung=%s"}, "Verknüpfung zum Projekt ist noch vorhanden."},
        {{"select count(kern_id) from rechnung where waehrung=%s"}, "Verknüpfung zur Rechnung ist noch vorhanden."},
        {{"select count(kern_id) from projektbearbeiter where xwaehrung=%s"},
         "Verknüpfung zum Projektbearbeiter ist noch vorhanden."},
        {{"select count(kern_id) from offenespesen where eingabewaehrung=%s",
          "select count(kern_id) from verrechnetespesen where eingabewaehrung=%s",
          "select count(kern_id) from offeneauslage where eingabewaehrung=%s",
          "select count(kern_id) from verrechneteauslage where eingabewaehrung=%s"},
         "Verknüpfung zu Leistungen, Spesen oder Auslagen ist noch vorhanden."},
        {{"select count(kern_id) from kreditor where waehrung=%s"}, "Verknüpfung zum Kreditor ist noch vorhanden."},
    };
    for (const Use& use : uses) {
        int64_t rows = 0;
        for (const char* count : use.counts) rows += CountRows(count, id);
        if (rows >= 1) return used(use.text);
    }
    if (auswertperiodenMember()->Count() > 0) return used("Verknüpfung zur Benchmarking-Auswertperiode ist noch vorhanden.");
    if (dispPeriodenMember()->Count() > 0) return used("Währung wird als Anzeigewährung in Benchmarking verwendet.");
    return true;
}

bool TKurs::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType, bool raiseException) {
    if (!TUserEintrag::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    if (text::UpperCase(membName) != "WAEHRUNG") return true;
    // A rate never moves from one currency to another.
    TKernObject* current = WaehrungMember()->GetKernObject();
    if (newValue == current) return true;
    return newValue && !current;
}

TKernObject* TKurs::ModifOwner() { return WaehrungMember()->GetKernObject(); }

bool TWaehrung::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    bool valid = TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    if (Resubscribe) {
        WatchMember(LeitwaehrungMember(), Subscriber, RequestReevaluate);
        WatchMember(BezeichnungMember(), Subscriber, RequestReevaluate);
        WatchMember(KurseMember(), Subscriber, RequestReevaluate);
    }
    auto invalid = [&](const char* text) {
        Messages.push_back(Translate(text));
        valid = false;
    };
    if (!LeitwaehrungMember()->GetKernObject()) invalid("Leitwaehrung nicht zugeordnet");
    if (text::Trim(TextOf(BezeichnungMember())).empty()) invalid("Bezeichnung ist leer");
    if (KurseMember()->Count() == 0) invalid("Keine Kurse zugeordnet");
    return valid;
}

bool TKurs::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    bool valid = TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    if (Resubscribe) WatchMember(KursMember(), Subscriber, RequestReevaluate);
    if (KursMember()->IsNull() || !(KursMember()->GetAsFloat() > 0)) {
        Messages.push_back(Translate("Kurs ist ungültig"));
        valid = false;
    }
    return valid;
}

// ------------------------------------------------------------ rights and display

void TWaehrung::DoCheckRight(TQorSession* session, int32_t right, const std::string&, TKernSubscriber* subscriber,
                             bool&, bool& result) {
    result = right == kRightRead || HoldsSupervisorRight(session, subscriber);
}

void TKurs::DoCheckRight(TQorSession* session, int32_t right, const std::string&, TKernSubscriber* subscriber, bool&,
                         bool& result) {
    result = right == kRightRead || HoldsSupervisorRight(session, subscriber);
}

bool TWaehrung::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool& IsFinal) {
    if (!session || !session->LoginObject()) throw EKernInternal("TWaehrung.DoCheckCreate: no login");
    if (HoldsSupervisorRight(session, subscriber)) return true;
    return TUserEintrag::DoCheckCreate(session, subscriber, IsFinal);
}

bool TKurs::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool& IsFinal) {
    if (HoldsSupervisorRight(session, subscriber)) return true;
    return TUserEintrag::DoCheckCreate(session, subscriber, IsFinal);
}

std::string TWaehrung::GetStringRepresentation(int32_t representation) {
    return StringRepOrMember(this, representation, BezeichnungMember());
}

void TWaehrung::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    SubscribeToStringRepOrMember(this, subscriber, requestedEvent, BezeichnungMember());
}

int32_t TWaehrung::GetClassIconIndex() { return kCurrencyIcon; }

}  // namespace kalmor
