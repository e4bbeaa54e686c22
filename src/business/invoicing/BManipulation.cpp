// What an open invoice charges for its services, adjusted without touching
// the recorded work: the external minutes or values of the adjustable
// services scaled by one factor so that they add up exactly to the wanted
// sum, a wanted total reached, hidden services carried by the others, and
// the recorded state restored. A billed invoice is left as it is.
#include <algorithm>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/projects/BProjekte.h"
#include "business/common/SettingsByName.h"
#include "foundation/CurrencyMath.h"
#include "foundation/xonUtils.h"
#include "kern/KernMultiLink.h"

namespace kalmor {

using projekte::IsTrue;

namespace {

// A null member counts as 0 minutes, so the sums below need no null check of their own.
int64_t Minutes(TBAInteger* member) { return member->IsNull() ? 0 : member->GetAsInteger(); }

// The invoice's adjustable services, ordered ascending by the value (stable:
// equal values keep the invoice's order).
template <class Key>
std::vector<TLeistung*> Adjustable(TRechnung* invoice, Key key) {
    std::vector<TLeistung*> services;
    TKernMultiLink* list = invoice->LeistungenMember();
    for (int i = 0; i < list->Count(); ++i)
        if (auto* service = dynamic_cast<TLeistung*>(list->GetKernObject(i)); service && IsTrue(service->ManipulierbarMember()))
            services.push_back(service);
    // The keys are read once, before sorting, so the comparison works on fixed values. The order
    // matters to both callers: the last service, the one with the largest value, takes the
    // remainder, where a rounding difference weighs least.
    std::vector<std::pair<decltype(key(services.front())), TLeistung*>> keyed;
    for (TLeistung* service : services) keyed.emplace_back(key(service), service);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    services.clear();
    for (const auto& k : keyed) services.push_back(k.second);
    return services;
}

// (sum + diff) / sum to four decimals.
Currency Factor(Currency sum, Currency diff) { return curr::Div(curr::Add(sum, diff), sum); }

}  // namespace

// DiffValue is the change in minutes, not the new total. With 60, 120 and 180 minutes, a DiffValue
// of 36 and a rounding unit of 1, the factor is 396 / 360 = 1.1; the first two become 66 and 132,
// and the last gets 396 - 198 = 198.
void TRechnung::ManipulateMinuten(int32_t DiffValue) {
    if (IsTrue(VerrechnetMember())) return;
    const auto minutes = [](TLeistung* s) { return Minutes(s->MinutenExtMember()); };
    const std::vector<TLeistung*> services = Adjustable(this, minutes);
    int64_t sum = 0;
    for (TLeistung* s : services) sum += minutes(s);
    // Also covers an invoice without adjustable services: beyond this point the division has a
    // positive divisor and services.back() exists.
    if (sum <= 0) return;
    const Currency factor = Factor(curr::FromInt(sum), curr::FromInt(DiffValue));
    // A reduction by the whole sum or more gives no positive factor; the services then stay as
    // they are.
    if (factor.Scaled <= 0) return;
    const int32_t unit = GetIntegerProperty("RundenMinuten");
    int64_t spread = 0;
    for (size_t i = 0; i + 1 < services.size(); ++i) {
        const Currency scaled = curr::RoundToStep(curr::MulInt(factor, minutes(services[i])), curr::FromInt(1));
        // Scaled carries four decimals, so 66 minutes are held as 660000.
        const int64_t whole = scaled.Scaled / 10000;
        services[i]->xMinutenExtMember()->SetAsInteger(static_cast<int32_t>(RoundToMultiple(unit, static_cast<double>(whole))));
        // Read back from the member instead of adding the number just written, so the remainder
        // rests on what the service really shows.
        spread += minutes(services[i]);
    }
    // The remainder is not rounded to the unit; this is what makes the total come out at sum +
    // DiffValue.
    services.back()->xMinutenExtMember()->SetAsInteger(static_cast<int32_t>(sum + DiffValue - spread));
}

void TRechnung::ManipulateWert(Currency DiffValue) {
    if (IsTrue(VerrechnetMember())) return;
    const auto value = [](TLeistung* s) { return AmountOf(s->WertExtMember()); };
    const std::vector<TLeistung*> services = Adjustable(this, value);
    Currency sum;
    for (TLeistung* s : services) sum = curr::Add(sum, value(s));
    if (sum.Scaled <= 0) return;
    const Currency factor = Factor(sum, DiffValue);
    if (factor.Scaled <= 0) return;
    Currency spread;
    for (size_t i = 0; i + 1 < services.size(); ++i) {
        // As with the minutes, the value is read back after setting, so a difference between the
        // amount asked for and the amount kept goes into the remainder.
        services[i]->SetWertExt(curr::Mul(factor, value(services[i])), true);
        spread = curr::Add(spread, value(services[i]));
    }
    const Currency rest = curr::Sub(curr::Add(sum, DiffValue), spread);
    // A remainder of zero or less is set as a zero amount, so the last service gets no negative
    // value.
    services.back()->SetWertExt(rest.Scaled > 0 ? rest : Currency{}, true);
}

// The discount is not taken into account.
void TRechnung::ManipulateToTotalBetrag(Currency NewTotalBetrag, bool MitSpesen, bool MitMWST) {
    if (IsTrue(VerrechnetMember()) || IsTrue(PauschalMember())) return;
    // The difference must be measured from the recorded state; otherwise a second call would build
    // on the first one's adjustment.
    ManipulateToOriginalState();
    Currency target = NewTotalBetrag;
    if (MitSpesen)
        target = curr::Sub(target, MitMWST ? curr::Add(AmountOf(SpesenExtMitMWSTMember()), AmountOf(AuslagenExtMitMWSTMember()))
                                           : curr::Add(AmountOf(SpesenExtMember()), AmountOf(AuslagenExtMember())));
    // Takes the VAT out of the target: the rate is a percentage with four decimals, so 1000000
    // stands for 100 %. At a rate of 8, a target of 1080.00 becomes 1080 * 1000000 / 1080000 =
    // 1000.00. Expenses and outlays have to be off the target by then, since this is the rate of
    // the services.
    if (MitMWST) target = curr::MulDiv(target, 1000000, 1000000 + AmountOf(LeistMWSTSatzMember()).Scaled);
    ManipulateWert(curr::Sub(target, AmountOf(LeistWertExtMember())));
}

void TRechnung::ManipulateVerdeckteLeistungen() {
    if (IsTrue(VerrechnetMember())) return;
    // Read before the loop sets the minutes of these services to 0.
    const Currency hidden = AmountOf(LeistWertExtVerdecktMember());
    if (hidden.Scaled <= 0) return;
    TKernMultiLink* list = LeistungenMember();
    for (int i = 0; i < list->Count(); ++i) {
        auto* service = dynamic_cast<TLeistung*>(list->GetKernObject(i));
        if (!service || !IsTrue(service->VerdecktMember())) continue;
        // Null is not the same as 0 here: it is replaced by an explicit 0, while an existing 0 is
        // not written again.
        if (service->xMinutenExtMember()->IsNull() || service->xMinutenExtMember()->GetAsInteger() != 0)
            service->xMinutenExtMember()->SetAsInteger(0);
    }
    ManipulateWert(hidden);
}

// Does for a single service what the method above does for the whole list, and also the way back:
// a service no longer hidden has its internal value taken off the adjustable services and gets its
// recorded minutes again.
void TRechnung::HandleVerdeckteLeistung(TLeistung* Leistung) {
    if (!Leistung || IsTrue(VerrechnetMember()) || IsTrue(Leistung->VerrechnetMember())) return;
    if (IsTrue(Leistung->VerdecktMember())) {
        ManipulateWert(AmountOf(Leistung->WertExtMember()));
        Leistung->xMinutenExtMember()->SetAsInteger(0);
    } else {
        ManipulateWert(curr::Neg(AmountOf(Leistung->WertIntMember())));
        Leistung->xMinutenExtMember()->SetAsInteger(static_cast<int32_t>(Minutes(Leistung->MinutenIntMember())));
    }
}

void TRechnung::ManipulateToOriginalState() {
    if (IsTrue(VerrechnetMember())) return;
    TKernMultiLink* list = LeistungenMember();
    for (int i = 0; i < list->Count(); ++i) {
        auto* service = dynamic_cast<TLeistung*>(list->GetKernObject(i));
        if (!service || !(IsTrue(service->ManipulierbarMember()) || IsTrue(service->VerdecktMember()))) continue;
        service->xMinutenExtMember()->SetAsInteger(static_cast<int32_t>(Minutes(service->MinutenIntMember())));
    }
    // Restoring has given the hidden services their minutes back, so their value must be passed to
    // the others again as the last step.
    ManipulateVerdeckteLeistungen();
}

}  // namespace kalmor
