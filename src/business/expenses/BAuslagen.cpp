// Expenses and outlays: the money of an entry in its input currency (per
// unit or with a margin, net or gross of purchase VAT), its cost, external
// value with discount and flat-rate scale, the values in the entry's, the
// employee's and the lead currency; purchase VAT, accounts and cost centre
// for the creditor posting; forwarding and addresses of outlays;
// billability, the member-changed reactions, rights with the creditor and
// billed locks, creation, link rules and validity; billing and reopening.
//
// Every product and quotient of amounts is exact and rounded once to four
// decimals (halves to even) where a formula rounds; rounding to a currency
// or to the cent follows.
#include <memory>
#include <string>
#include <vector>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/BusinessClassSupport.h"
#include "business/projects/BProjekte.h"
#include "business/projects/BProjektEintraege.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/ObjectValues.h"
#include "business/common/glbProjekt.h"
#include "business/common/SettingsByName.h"
#include "business/users/BUsers.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernDerivedElementQueue.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"

namespace kalmor {

using projekte::IsTrue;

namespace {

// ------------------------------------------------------------ arithmetic

using i128 = __int128;

// Euclid's algorithm on the absolute values, so the result is not negative. With a = 0 it returns
// |b|, which brings a zero amount back to 0 / 1 in Scale; only two zeros give 0.
i128 Gcd(i128 a, i128 b) {
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) {
        const i128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// An exact amount: num / den ten-thousandths, rounded once when it is read.
class ExactAmount {
public:
    // Starts from the amount in ten-thousandths over 1, so 12.50 is 125000 / 1. The steps that
    // follow change only the fraction, and nothing is lost before Rounded.
    explicit ExactAmount(Currency a) : num_(a.Scaled) {}
    // Times an amount (a quantity, a factor with four decimals).
    ExactAmount& Times(Currency a) { return Scale(a.Scaled, 10000); }
    // Divided by an amount; the caller makes sure it is not 0.
    ExactAmount& Over(Currency a) { return Scale(10000, a.Scaled); }
    // Times 1 + percent / 100, and divided by it.
    ExactAmount& TimesFactor(Currency percent) { return Scale(1000000 + i128{percent.Scaled}, 1000000); }
    // Percentages carry four decimals too, so 8.1 % is 81000 and the factor 1081000 / 1000000. A
    // gross 100.00 becomes 1000000 * 1000000 / 1081000 = 925069.38 and is read as 92.5069. A rate
    // of -100 % makes the divisor 0.
    ExactAmount& OverFactor(Currency percent) { return Scale(1000000, 1000000 + i128{percent.Scaled}); }
    // Takes a plain whole number and not an amount in ten-thousandths: OverInt(100) divides by
    // 100.
    ExactAmount& OverInt(int64_t n) { return Scale(1, n); }
    Currency Rounded() const {
        // A division by 0 is not noticed when it is made. It leaves den_ at 0, later steps keep it
        // there, and reading the amount raises the error.
        if (den_ == 0) curr::RaiseDivByZero();
        // The denominator can be negative as well, after dividing by a negative amount, so the
        // sign comes from both parts and the rounding works on magnitudes.
        const bool negative = (num_ < 0) != (den_ < 0);
        const auto magnitude = [](i128 v) { return static_cast<unsigned __int128>(v < 0 ? -v : v); };
        return Currency::FromScaled(curr::RoundExact(negative, magnitude(num_), 0, magnitude(den_)));
    }

private:
    // Each step multiplies both parts and reduces them at once. Without the reduction a chain of
    // four or five factors would soon outgrow 128 bits, though its reduced value is small.
    ExactAmount& Scale(i128 num, i128 den) {
        i128 n, d;
        // The products go into n and d first, so an overflow here is raised with the fraction
        // unchanged.
        if (__builtin_mul_overflow(num_, num, &n) || __builtin_mul_overflow(den_, den, &d)) curr::RaiseOverflow();
        const i128 g = Gcd(n, d);
        // g is 0 only for 0 / 0 and 1 when nothing can be reduced; the test avoids dividing by 0
        // in the first case.
        num_ = g > 1 ? n / g : n;
        den_ = g > 1 ? d / g : d;
        // Far below the range of 128 bits, so the next step cannot overflow
        // unseen.
        if (num_ > (i128{1} << 100) || num_ < -(i128{1} << 100) || den_ > (i128{1} << 100)) curr::RaiseOverflow();
        return *this;
    }
    i128 num_;
    i128 den_ = 1;
};

// Only null means "not entered". An amount of 0 counts as set and takes part in the choices of the
// derivations below.
bool Set(TxonCurrency* member, TKernSubscriber* s) {
    Subscribe(member, s, RequestReevaluate);
    return !member->IsNull();
}

// A stored copy kept in step: written only when it is null or differs.
void KeepCopy(TxonCurrency* copy, Currency value) {
    // Without the comparison each derivation would write the stored member, even when its value
    // had not changed.
    if (copy->IsNull() || copy->GetAsCurrency() != value) copy->SetAsCurrency(value);
}

// Gives null when the object has no member of that name, when the member is no single reference,
// when the link is empty or when its target is of another type. The link is subscribed to before
// it is read, so an empty one being filled is heard as well.
template <class T>
T* Linked(TKernObject* object, const char* name, TKernSubscriber* s, int32_t event = RequestResubscribe) {
    auto* link = dynamic_cast<TKernObjectReference*>(object->FindMemberByName(name));
    if (!link) return nullptr;
    Subscribe(link, s, event);
    return dynamic_cast<T*>(link->GetKernObject());
}

// ---------------------------------------------------------------- the entry

bool IsOutlay(TAuslageBase* e) { return dynamic_cast<TAuslage*>(e) != nullptr; }

// Goes by the member's name, so one function serves expenses and outlays. Null without a creditor
// invoice.
TKreditor* CreditorOf(TAuslageBase* e, TKernSubscriber* s) { return Linked<TKreditor>(e, "Kreditor", s); }

// Only posting counts here, not passing on as in CreditorLocked. With a posted invoice the
// purchase VAT and the expense account are read from the entry's stored members instead of being
// looked up.
TKreditor* PostedCreditorOf(TAuslageBase* e, TKernSubscriber* s) {
    TKreditor* creditor = CreditorOf(e, s);
    return creditor && ReadBool(creditor->gebuchtMember(), s) ? creditor : nullptr;
}

// The entry's creditor invoice is posted or passed on.
bool CreditorLocked(TAuslageBase* e, TKernSubscriber* s) {
    TKreditor* creditor = CreditorOf(e, s);
    return creditor && (ReadBool(creditor->gebuchtMember(), s) || ReadBool(creditor->weitergeleitetMember(), s));
}

bool Billed(TProjektEintrag* e, TKernSubscriber* s) { return ReadBool(e->VerrechnetMember(), s); }

// Null without a type, so callers have to test it before asking for defaults.
TAuslageBaseTyp* TypeOf(TAuslageBase* e, TKernSubscriber* s) {
    return dynamic_cast<TAuslageBaseTyp*>(e->GetTyp(s, RequestResubscribe));
}

TWaehrung* EntryCurrency(TAuslageBase* e, TKernSubscriber* s) {
    Subscribe(e->WaehrungMember(), s, RequestResubscribe);
    return dynamic_cast<TWaehrung*>(e->WaehrungMember()->GetKernObject());
}

TWaehrung* OwnInputCurrency(TAuslageBase* e, TKernSubscriber* s) {
    Subscribe(e->EingabeWaehrungMember(), s, RequestResubscribe);
    return dynamic_cast<TWaehrung*>(e->EingabeWaehrungMember()->GetKernObject());
}

// The input currency: the entry's own, else the entry's currency.
TWaehrung* InputCurrency(TAuslageBase* e, TKernSubscriber* s) {
    TWaehrung* own = OwnInputCurrency(e, s);
    return own ? own : EntryCurrency(e, s);
}

// Both currencies of an entry are known when it has an input currency of
// its own and a currency.
bool BothCurrencies(TAuslageBase* e, TKernSubscriber* s) { return OwnInputCurrency(e, s) && EntryCurrency(e, s); }

TDateTime DateOfEntry(TAuslageBase* e, TKernSubscriber* s) {
    Subscribe(e->DatumMember(), s, RequestReevaluate);
    return e->DatumMember()->GetAsDateTime();
}

// An amount converted at the entry's date; a currency into itself keeps it.
Currency Convert(TWaehrung* from, TWaehrung* to, TDateTime date, Currency amount, TKernSubscriber* s) {
    // A missing currency on either side also leaves the amount as it is. Callers that round or
    // convert only for two known currencies ask BothCurrencies first.
    if (!from || !to || from == to) return amount;
    return from->ConvertTo(to, date, amount, s);
}

// Starts from the entry's own input currency. If there is none, the amount already is in the
// entry's currency and Convert hands it back unchanged.
Currency InputToEntry(TAuslageBase* e, Currency amount, TKernSubscriber* s) {
    return Convert(OwnInputCurrency(e, s), EntryCurrency(e, s), DateOfEntry(e, s), amount, s);
}

Currency EntryToInput(TAuslageBase* e, Currency amount, TKernSubscriber* s) {
    return Convert(EntryCurrency(e, s), OwnInputCurrency(e, s), DateOfEntry(e, s), amount, s);
}

// The VAT rounding of a currency: its rounding step with the setting
// "SpesenMWSTRunden", else the cent.
Currency VatRound(TWaehrung* currency, Currency amount, TKernSubscriber* s) {
    // With a rounding step of 0.05 an amount of 12.33 becomes 12.35; rounding to the cent leaves
    // it at 12.33.
    if (GetBoolProperty("SpesenMWSTRunden", s)) return RoundToCurrency(currency, s, amount);
    return RoundCurrency01(amount);
}

Currency PurchaseRate(TAuslageBase* e, TKernSubscriber* s) { return ReadAmount(e->MWSTSatzEKMember(), s); }
Currency OutputRate(TAuslageBase* e, TKernSubscriber* s) { return ReadAmount(e->MWSTSatzMember(), s); }

// A margin turns the prices per unit off: the quantity then is the amount itself and the margin
// its factor. A margin of 0 is still a margin; only null returns to prices per unit.
bool MarginMode(TAuslageBase* e, TKernSubscriber* s) { return Set(e->MarginMember(), s); }

bool Forwarded(TAuslageBase* e, TKernSubscriber* s) {
    auto* outlay = dynamic_cast<TAuslage*>(e);
    return outlay && ReadBool(outlay->WeiterleitenMember(), s);
}

// The positions of an outlay, fetched whole; empty for an expense.
TKernMultiLink* PositionsOf(TAuslageBase* e, TKernSubscriber* s) {
    auto* outlay = dynamic_cast<TAuslage*>(e);
    if (!outlay) return nullptr;
    TKernMultiLink* positions = outlay->PositionenMember();
    Subscribe(positions, s, RequestResubscribe);
    // Null also for an outlay without positions, so callers need only test the pointer. The
    // subscription above comes before the count, which lets the first position added be heard.
    return positions->Count() > 0 ? positions : nullptr;
}

// The member pointer chooses which amount of the positions is summed, the internal or the external
// value. No positions give 0.
Currency SumOfPositions(TKernMultiLink* positions, TxonCurrency* (TAuslagePosition::*member)() const,
                        TKernSubscriber* s) {
    // Reading an amount can run the position's own derivation, so the list is walked to its end
    // first and is not indexed while that happens.
    std::vector<TAuslagePosition*> all;
    for (int i = 0; i < positions->Count(); ++i)
        if (auto* p = dynamic_cast<TAuslagePosition*>(positions->GetKernObject(i))) all.push_back(p);
    Currency sum;
    for (TAuslagePosition* p : all) sum = curr::Add(sum, ReadAmount((p->*member)(), s));
    return sum;
}

// The phase's flat-rate phase when it is closed.
TProjektPhase* ClosedFlatRatePhase(TAuslageBase* e, TKernSubscriber* s) {
    // An open flat-rate phase gives null, so neither the scale nor the unrounded external value
    // applies until the phase is closed.
    TProjektPhase* flat = e->GetPauschalPhase(s, RequestResubscribe);
    return flat && ReadBool(flat->AbgeschlossenMember(), s) ? flat : nullptr;
}

}  // namespace

// ------------------------------------------------------- internal values

void TAuslageBase::DeriveWertIntFWEingabe(TKernElement*, bool subscribe) {
    // The amount as entered in the input currency, gross with IsBrutto and net without. An entered
    // net or gross value comes first, then the positions, then the quantity; failing these it is
    // worked back from the entered external value or cost. VAT, net and gross value start from it.
    // It reads the entered xWertExt and not the derived external value, which itself is derived
    // from this amount and would close a circle.
    TKernSubscriber* s = subscribe ? WertIntFWEingabeSubscriber_.get() : nullptr;
    const bool brutto = ReadBool(IsBruttoMember(), s);
    // Both are read ahead of the branches, so both are subscribed to whichever decides.
    const bool net = Set(xWertIntFWMember(), s);
    const bool gross = Set(xWertIntFWBruttoMember(), s);
    Currency value;
    if (net || gross) {
        const Currency rate = PurchaseRate(this, s);
        // A value entered in the kind wanted is taken as it stands, and only the other kind is
        // converted. At 8.1 % a net 100.00 gives 108.10 with IsBrutto, and a gross 108.10 gives
        // 100.00 without it.
        if (brutto) value = gross ? ReadAmount(xWertIntFWBruttoMember(), s) : ExactAmount(ReadAmount(xWertIntFWMember(), s)).TimesFactor(rate).Rounded();
        else value = net ? ReadAmount(xWertIntFWMember(), s) : ExactAmount(ReadAmount(xWertIntFWBruttoMember(), s)).OverFactor(rate).Rounded();
    } else if (TKernMultiLink* positions = PositionsOf(this, s)) {
        value = SumOfPositions(positions, &TAuslagePosition::WertIntMember, s);
    } else {
        // The cost as entered, in the entry's currency: gross with IsBrutto.
        auto cost = [&] {
            const Currency k = ReadAmount(xWertKostenMember(), s);
            return brutto ? ExactAmount(k).TimesFactor(PurchaseRate(this, s)).Rounded() : k;
        };
        const Currency perUnitInt = ReadAmount(WertProEinheitIntMember(), s);
        const Currency perUnitExt = ReadAmount(WertProEinheitExtMember(), s);
        const Currency perUnitCost = ReadAmount(WertProEinheitKostenMember(), s);
        const bool fixedExt = Set(xWertExtMember(), s);
        const bool fixedCost = Set(xWertKostenMember(), s);
        bool fromEntryCurrency = false;
        if (Set(AnzahlMember(), s)) {
            // With a margin the quantity is the amount: 3 gives 3.00. Without one it is multiplied
            // by the price per unit: 3 at 2.50 gives 7.50.
            value = MarginMode(this, s) ? ReadAmount(AnzahlMember(), s) : curr::Mul(ReadAmount(AnzahlMember(), s), perUnitInt);
        } else if (!MarginMode(this, s)) {
            // Undoes the pricing: an external value of 50.00 at 2.50 per unit stands for 20 units,
            // and at an internal 2.00 for 40.00. It is multiplied before it is divided and rounded
            // once. An external price of 0 cannot be undone, and the entered cost is tried
            // instead.
            if (fixedExt && perUnitExt != Currency{}) {
                value = ExactAmount(perUnitInt).Times(ReadAmount(xWertExtMember(), s)).Over(perUnitExt).Rounded();
                // The entered external value and cost are in the entry's currency, so the result
                // has to be converted before it can stand as an amount of the input currency.
                // Quantities and positions are in the input currency already.
                fromEntryCurrency = true;
            } else if (fixedCost && perUnitCost != Currency{}) {
                value = ExactAmount(perUnitInt).Times(cost()).Over(perUnitCost).Rounded();
                fromEntryCurrency = true;
            }
        } else if (fixedExt) {
            const Currency margin = ReadAmount(MarginMember(), s);
            // A margin of 0 cannot be divided out; the amount then stays 0.
            if (margin != Currency{})
                value = ExactAmount(ReadAmount(xWertExtMember(), s))
                            .OverFactor(OutputRate(this, s))
                            .Over(margin)
                            .TimesFactor(PurchaseRate(this, s))
                            .Rounded();
            fromEntryCurrency = true;
        } else if (fixedCost && perUnitCost != Currency{}) {
            // With a margin there is no internal price per unit, so the cost is divided by its own
            // factor alone.
            value = ExactAmount(cost()).Over(perUnitCost).Rounded();
            fromEntryCurrency = true;
        }
        if (fromEntryCurrency && BothCurrencies(this, s)) value = EntryToInput(this, value, s);
    }
    WertIntFWEingabeMember()->SetAsCurrency(value);
}

namespace {

// With both values entered nothing is left to compute: the VAT is their difference and the net
// value is the entered one.
bool BothOverrides(TAuslageBase* e, TKernSubscriber* s) {
    return Set(e->xWertIntFWMember(), s) && Set(e->xWertIntFWBruttoMember(), s);
}

}  // namespace

void TAuslageBase::DeriveMWSTBetragEKFW(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? MWSTBetragEKFWSubscriber_.get() : nullptr;
    Currency value;
    if (BothOverrides(this, s)) {
        // The difference holds even where it does not match the rate, and it is not rounded.
        value = curr::Sub(ReadAmount(xWertIntFWBruttoMember(), s), ReadAmount(xWertIntFWMember(), s));
    } else {
        // At 8.1 % a gross 108.10 contains 108.10 * 8.1 / 108.1 = 8.10, and a net 100.00 bears the
        // same 8.10.
        const Currency entered = ReadAmount(WertIntFWEingabeMember(), s);
        const Currency rate = PurchaseRate(this, s);
        // Gross: the share rate / (100 + rate) of the amount; net: rate %.
        const Currency vat = ReadBool(IsBruttoMember(), s)
                                 ? ExactAmount(entered).Times(rate).OverFactor(rate).OverInt(100).Rounded()
                                 : curr::Percent(entered, rate);
        value = VatRound(InputCurrency(this, s), vat, s);
    }
    MWSTBetragEKFWMember()->SetAsCurrency(value);
}

void TAuslageBase::DeriveWertIntFW(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertIntFWSubscriber_.get() : nullptr;
    Currency value;
    if (BothOverrides(this, s)) {
        value = ReadAmount(xWertIntFWMember(), s);
    } else {
        Currency a = ReadAmount(WertIntFWEingabeMember(), s);
        // Subtracts the VAT already rounded instead of dividing by the rate, so that the two parts
        // add up to the amount entered. Gross 50.00 at 8.1 % holds 3.7465, rounded to the cent
        // 3.75, which leaves 46.25 net.
        if (ReadBool(IsBruttoMember(), s)) a = curr::Sub(a, ReadAmount(MWSTBetragEKFWMember(), s));
        value = VatRound(InputCurrency(this, s), a, s);
    }
    WertIntFWMember()->SetAsCurrency(value);
}

void TAuslageBase::DeriveWertIntFWBrutto(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertIntFWBruttoSubscriber_.get() : nullptr;
    // Needs no branch for two entered values. With IsBrutto the amount already is the entered
    // gross; without it the entered net plus the VAT, which then is gross less net, gives the
    // gross again.
    Currency a = ReadAmount(WertIntFWEingabeMember(), s);
    if (!ReadBool(IsBruttoMember(), s)) a = curr::Add(a, ReadAmount(MWSTBetragEKFWMember(), s));
    WertIntFWBruttoMember()->SetAsCurrency(VatRound(InputCurrency(this, s), a, s));
}

void TAuslageBase::DeriveWertInt(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertIntSubscriber_.get() : nullptr;
    Currency value = ReadAmount(WertIntFWMember(), s);
    // Without an input currency of its own the entry's net value is taken over as already rounded;
    // otherwise it is converted at the entry's date and rounded anew for the entry's currency.
    if (BothCurrencies(this, s)) value = RoundToCurrency(EntryCurrency(this, s), s, InputToEntry(this, value, s));
    WertIntMember()->SetAsCurrency(value);
    // The stored copy changes only when this derivation runs, not at the moment an amount is
    // entered.
    KeepCopy(sqlWertIntMember(), value);
}

void TAuslageBase::DeriveMWSTBetragEK(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? MWSTBetragEKSubscriber_.get() : nullptr;
    Currency value = ReadAmount(MWSTBetragEKFWMember(), s);
    // Rounded by the unit of the input currency.
    if (BothCurrencies(this, s)) value = RoundToCurrency(OwnInputCurrency(this, s), s, InputToEntry(this, value, s));
    MWSTBetragEKMember()->SetAsCurrency(value);
}

namespace {

// An amount of the input currency in the employee's currency, when the
// employee has one that differs.
Currency InEmployeeCurrency(TAuslageBase* e, TxonCurrency* member, TKernSubscriber* s) {
    const Currency value = ReadAmount(member, s);
    TProjektbearbeiter* employee = e->GetBearbeiter(s, RequestResubscribe);
    if (!employee) return value;
    Subscribe(employee->WaehrungMember(), s, RequestResubscribe);
    auto* own = dynamic_cast<TWaehrung*>(employee->WaehrungMember()->GetKernObject());
    TWaehrung* input = InputCurrency(e, s);
    // The value then stays in the input currency. The conversion below goes straight from the
    // input to the employee's currency and not by way of the entry's, so it is not rounded in
    // between.
    if (!own || !input || own == input) return value;
    return RoundToCurrency(own, s, Convert(input, own, DateOfEntry(e, s), value, s));
}

}  // namespace

void TAuslageBase::DeriveWertIntBW(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertIntBWSubscriber_.get() : nullptr;
    WertIntBWMember()->SetAsCurrency(InEmployeeCurrency(this, WertIntFWMember(), s));
}

void TAuslageBase::DeriveWertIntBWBrutto(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertIntBWBruttoSubscriber_.get() : nullptr;
    WertIntBWBruttoMember()->SetAsCurrency(InEmployeeCurrency(this, WertIntFWBruttoMember(), s));
}

// ------------------------------------------------------------------ cost

void TAuslageBase::DeriveWertKosten(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertKostenSubscriber_.get() : nullptr;
    Currency value;
    // Asked first, so a forwarded outlay costs nothing even when a cost was entered.
    if (Forwarded(this, s)) {
        value = Currency{};
    } else if (Set(xWertKostenMember(), s)) {
        value = ReadAmount(xWertKostenMember(), s);
    } else {
        // The computed cost. 40.00 entered at an internal 2.00 per unit is 20 units, and at a cost
        // of 1.50 per unit this makes 30.00. Purchase VAT is taken out first, so the cost is net.
        Currency b = ReadAmount(WertIntFWEingabeMember(), s);
        if (ReadBool(IsBruttoMember(), s)) b = ExactAmount(b).OverFactor(PurchaseRate(this, s)).Rounded();
        // Converting before the division carries the exchange rate into the number of units, so a
        // cost per unit in the input currency ends up in the entry's. At a rate of 0.95 the 40.00
        // become 38.00, then 19 units, and 28.50 instead of 30.00.
        if (BothCurrencies(this, s)) b = InputToEntry(this, b, s);
        const Currency perUnitInt = ReadAmount(WertProEinheitIntMember(), s);
        // With a margin, or a price of 0, the amount is not divided, and the cost per unit acts as
        // a factor on it.
        if (!MarginMode(this, s) && perUnitInt != Currency{}) b = ExactAmount(b).Over(perUnitInt).Rounded();
        value = VatRound(EntryCurrency(this, s), curr::Mul(ReadAmount(WertProEinheitKostenMember(), s), b), s);
    }
    WertKostenMember()->SetAsCurrency(value);
}

void TAuslageBase::DeriveWertKostenLW(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertKostenLWSubscriber_.get() : nullptr;
    Currency value;
    // Converts at UmrechnungsDatum and not at the entry's own date. An entry without a currency
    // gives 0.
    if (TWaehrung* currency = EntryCurrency(this, s)) {
        Subscribe(UmrechnungsDatumMember(), s, RequestReevaluate);
        value = Convert(currency, TWaehrung::GetLeitwaehrung(), UmrechnungsDatumMember()->GetAsDateTime(),
                        ReadAmount(WertKostenMember(), s), s);
    }
    WertKostenLWMember()->SetAsCurrency(value);
}

// -------------------------------------------------------- external value

void TAuslageBase::DeriveWertExtEingabe(TKernElement*, bool subscribe) {
    // The external value before discount, in the entry's currency. An entered value wins;
    // otherwise it is computed from the positions, the quantity or the internal amount.
    TKernSubscriber* s = subscribe ? WertExtEingabeSubscriber_.get() : nullptr;
    const bool brutto = ReadBool(IsBruttoMember(), s);
    Currency value;
    if (Set(xWertExtMember(), s)) {
        // An entered value is in the entry's currency already, so it misses the conversion at the
        // end of the other branch. With IsBrutto the output VAT is taken out of it.
        ExactAmount v(ReadAmount(xWertExtMember(), s));
        if (brutto) v.OverFactor(OutputRate(this, s));
        value = v.Rounded();
    } else {
        // Entered internal values outrank the positions only when there is a margin. Without a
        // margin the positions are summed whether or not such a value is set.
        const bool overrides = Set(xWertIntFWMember(), s) || Set(xWertIntFWBruttoMember(), s);
        TKernMultiLink* positions = PositionsOf(this, s);
        if (!MarginMode(this, s)) {
            if (positions) {
                value = SumOfPositions(positions, &TAuslagePosition::WertExtMember, s);
            } else {
                const Currency perUnitInt = ReadAmount(WertProEinheitIntMember(), s);
                const bool quantity = Set(AnzahlMember(), s);
                // Without a quantity the units follow from the internal amount: 40.00 at 2.00 are
                // 20 units, and at an external 2.50 they give 50.00. With no quantity and a price
                // of 0 it starts from 0, which spares the division on the next line.
                ExactAmount q(quantity ? ReadAmount(AnzahlMember(), s)
                                       : perUnitInt != Currency{} ? ReadAmount(WertIntFWEingabeMember(), s) : Currency{});
                if (!quantity && perUnitInt != Currency{}) q.Over(perUnitInt);
                if (brutto) q.OverFactor(OutputRate(this, s));
                value = q.Times(ReadAmount(WertProEinheitExtMember(), s)).Rounded();
            }
        } else if (positions && !overrides) {
            // The positions already carry the outlay's margin in their external price, so it must
            // not be applied again to their sum.
            value = SumOfPositions(positions, &TAuslagePosition::WertExtMember, s);
        } else {
            // Here the quantity stands for the amount, as in DeriveWertIntFWEingabe. A gross
            // 108.10 at 8.1 % and a margin of 1.2 gives 100.00 * 1.2 = 120.00.
            ExactAmount q(overrides ? ReadAmount(WertIntFWEingabeMember(), s) : ReadAmount(AnzahlMember(), s));
            if (brutto) q.OverFactor(PurchaseRate(this, s));
            value = q.Times(ReadAmount(MarginMember(), s)).Rounded();
        }
        if (BothCurrencies(this, s)) value = InputToEntry(this, value, s);
    }
    WertExtEingabeMember()->SetAsCurrency(value);
}

void TAuslageBase::DeriveRabattBetrag(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? RabattBetragSubscriber_.get() : nullptr;
    Currency value;
    if (auto* outlay = dynamic_cast<TAuslage*>(this)) {
        // An entered amount comes before the percentage, and an entered 0 also switches the
        // percentage off. Expenses have no discount and keep 0. 5 % on 120.00 gives 6.00.
        if (Set(outlay->xRabattBetragMember(), s))
            value = ReadAmount(outlay->xRabattBetragMember(), s);
        else if (Set(outlay->RabattProzentMember(), s))
            value = RoundToCurrency(EntryCurrency(this, s), s,
                                    curr::Percent(ReadAmount(WertExtEingabeMember(), s), ReadAmount(outlay->RabattProzentMember(), s)));
    }
    RabattBetragMember()->SetAsCurrency(value);
    KeepCopy(sqlRabattBetragMember(), value);
}

Currency TAuslageBase::CalcWertExtUnrounded(TKernSubscriber* subscriber) {
    // Any result other than 0 means that the external value is zero, whatever was entered; a
    // forwarded outlay is one such case.
    if (GetWertExtZero(subscriber, RequestReevaluate) != 0) return Currency{};
    const Currency d = curr::Sub(ReadAmount(WertExtEingabeMember(), subscriber), ReadAmount(RabattBetragMember(), subscriber));
    TProjektPhase* flat = ClosedFlatRatePhase(this, subscriber);
    if (!flat) return d;
    // Expenses and outlays have separate scales on the phase. One that is not set counts as 1:
    // 80.00 stays 80.00, while a scale of 0.5 makes it 40.00.
    TBAFloat* scale = IsOutlay(this) ? flat->PauschalAuslagenScaleMember() : flat->PauschalSpesenScaleMember();
    Subscribe(scale, subscriber, RequestReevaluate);
    return curr::MulFactor(d, scale->IsNull() ? 1.0 : scale->GetAsFloat());
}

void TAuslageBase::DeriveWertExtUnrounded(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertExtUnroundedSubscriber_.get() : nullptr;
    Currency value;
    // A billed entry returns the value frozen by MakeVerrechnet, before forwarding, discount or
    // scale are looked at. Changes to prices or to the phase therefore no longer reach it.
    if (Billed(this, s)) value = ReadAmount(verrWertExtMember(), s);
    else if (!Forwarded(this, s)) value = CalcWertExtUnrounded(s);
    WertExtUnroundedMember()->SetAsCurrency(value);
}

void TAuslageBase::DeriveWertExt(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertExtSubscriber_.get() : nullptr;
    Currency value = ReadAmount(WertExtUnroundedMember(), s);
    // On a closed flat-rate phase the scaled share keeps its four decimals; rounding each one
    // would shift their total.
    if (!ClosedFlatRatePhase(this, s)) value = VatRound(EntryCurrency(this, s), value, s);
    projekte::SetDerivedWertExt(this, value);
}

void TAuslageBase::DeriveMWSTBetrag(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? MWSTBetragSubscriber_.get() : nullptr;
    Currency value;
    // Taken from the value before its rounding, so WertExt and its VAT are each rounded once and
    // the error of the first does not enter the second. Forwarded outlays bear no output VAT.
    if (!Forwarded(this, s))
        value = VatRound(EntryCurrency(this, s), curr::Percent(ReadAmount(WertExtUnroundedMember(), s), OutputRate(this, s)), s);
    MWSTBetragMember()->SetAsCurrency(value);
}

void TAuslage::DeriveWertBudget(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertBudgetSubscriber_.get() : nullptr;
    // A forwarded outlay has an external value of 0, so its internal value is what counts against
    // the budget.
    WertBudgetMember()->SetAsCurrency(ReadAmount(Forwarded(this, s) ? WertIntMember() : WertExtMember(), s));
}

int32_t TAuslage::GetWertExtZero(TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(WeiterleitenMember(), subscriber, requestedEvent);
    // CalcWertExtUnrounded tests this result only for being other than 0. Forwarding is asked
    // ahead of the reasons of the base class.
    if (IsTrue(WeiterleitenMember())) return 4;
    return TAuslageBase::GetWertExtZero(subscriber, requestedEvent);
}

// --------------------------------------------------------- purchase VAT

void TAuslageBase::DeriveMWSTTypEK(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? MWSTTypEKSubscriber_.get() : nullptr;
    // The entry's own purchase VAT type comes first, then that of its expense type, and last its
    // MWSTTyp. Each link is subscribed to just before it is read, so the search listens to the
    // sources it has passed and to the one that decided.
    Subscribe(xMWSTTypEKMember(), s, RequestResubscribe);
    TKernObject* vat = xMWSTTypEKMember()->GetKernObject();
    if (!vat) {
        TAuslageBaseTyp* type = TypeOf(this, s);
        if (type) {
            Subscribe(type->MWSTTypEKMember(), s, RequestResubscribe);
            vat = type->MWSTTypEKMember()->GetKernObject();
        }
        if (!vat) {
            Subscribe(MWSTTypMember(), s, RequestResubscribe);
            vat = MWSTTypMember()->GetKernObject();
        }
    }
    static_cast<TKernObjectReference*>(member)->SetKernObject(vat);
}

namespace {

TMWSTTyp* PurchaseVatType(TAuslageBase* e, TKernSubscriber* s) {
    Subscribe(e->MWSTTypEKMember(), s, RequestResubscribe);
    return dynamic_cast<TMWSTTyp*>(e->MWSTTypEKMember()->GetKernObject());
}

}  // namespace

void TAuslageBase::DeriveMWSTCodeEK(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? MWSTCodeEKSubscriber_.get() : nullptr;
    std::string code;
    // Once the creditor invoice is posted, the code stored with the entry counts, and a later
    // change of the VAT type does not alter it.
    if (PostedCreditorOf(this, s)) code = ReadText(verrMWSTCodeEKMember(), s);
    else if (TMWSTTyp* vat = PurchaseVatType(this, s)) code = ReadText(vat->CodeMember(), s);
    MWSTCodeEKMember()->SetAsString(code);
}

void TAuslageBase::DeriveMWSTSatzEK(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? MWSTSatzEKSubscriber_.get() : nullptr;
    Currency rate;
    // The splits into net and gross read this rate, so keeping the stored one after posting also
    // keeps the internal amounts from moving when the rate of the VAT type is changed.
    if (PostedCreditorOf(this, s)) rate = ReadAmount(verrMWSTSatzEKMember(), s);
    else if (TMWSTTyp* vat = PurchaseVatType(this, s)) rate = ReadAmount(vat->SatzMember(), s);
    MWSTSatzEKMember()->SetAsCurrency(rate);
}

// ---------------------------------------------------- accounts and texts

void TAuslageBase::DeriveAufwandKonto(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? AufwandKontoSubscriber_.get() : nullptr;
    // Returns at once, even when the stored account is empty: the fallbacks below would name an
    // account the posting did not use.
    if (PostedCreditorOf(this, s)) {
        AufwandKontoMember()->SetAsString(ReadText(krediAufwandKontoMember(), s));
        return;
    }
    std::string account = ReadText(xAufwandkontoMember(), s);
    if (account.empty())
        if (TAuslageBaseTyp* type = TypeOf(this, s)) account = ReadText(type->AufwandKontoMember(), s);
    // The last resort is a setting, one for outlays and one for expenses. If it is empty too, the
    // account stays empty.
    if (account.empty()) account = GetPropertyAsString(IsOutlay(this) ? "AufwandkontoAuslagen" : "AufwandkontoSpesen", s);
    AufwandKontoMember()->SetAsString(account);
}

void TAuslageBase::DeriveKostenstelleKredi(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? KostenstelleKrediSubscriber_.get() : nullptr;
    // The first text that is not empty wins: the entry's own, the employee's if the setting allows
    // it, the type's, the phase's for this kind of entry, the project's. An empty source does not
    // end the search.
    std::string centre = ReadText(xKostenstelleKrediMember(), s);
    if (centre.empty() && GetBoolProperty("UseKrediMitarbeiterKST", s))
        if (TProjektbearbeiter* employee = GetBearbeiter(s, RequestResubscribe)) {
            // KostenstelleFor takes no subscriber, so the subscription is a call of its own.
            // Without it a change of the employee's cost centre would go unheard here.
            employee->SubscribeToKostenstelleFor(this, s, false);
            centre = employee->KostenstelleFor(this);
        }
    if (centre.empty())
        if (TAuslageBaseTyp* type = TypeOf(this, s)) centre = ReadText(type->KostenstelleMember(), s);
    if (centre.empty())
        if (TProjektPhase* phase = GetPhase(s, RequestResubscribe))
            centre = ReadText(IsOutlay(this) ? phase->KostenstelleAuslagenMember() : phase->KostenstelleSpesenMember(), s);
    if (centre.empty())
        if (TProjekt* projekt = GetProjekt(s, RequestResubscribe)) {
            projekt->SubscribeToKostenstelleFor(this, s, false);
            centre = projekt->KostenstelleFor(this);
        }
    KostenstelleKrediMember()->SetAsString(centre);
}

void TAuslageBase::DeriveErtragskonto(TKernElement* member, bool subscribe) {
    // The base class writes its result into the member first; the setting steps in only where that
    // left it empty. Reading the member back must therefore follow the call.
    TProjektEintrag::DeriveErtragskonto(member, subscribe);
    if (!ErtragskontoMember()->GetAsString().empty()) return;
    TKernSubscriber* s = subscribe ? ErtragskontoSubscriber_.get() : nullptr;
    ErtragskontoMember()->SetAsString(GetPropertyAsString(IsOutlay(this) ? "ErtragskontoAuslagen" : "ErtragskontoSpesen", s));
}

void TSpesen::DeriveLohnArt(TKernElement* member, bool subscribe) {
    TAuslageBase::DeriveLohnArt(member, subscribe);
    if (!LohnArtMember()->GetAsString().empty()) return;
    LohnArtMember()->SetAsString(GetPropertyAsString("DefaultLohnArtSpesen", subscribe ? LohnArtSubscriber_.get() : nullptr));
}

void TAuslageBase::DeriveHasMargin(TKernElement*, bool subscribe) {
    HasMarginMember()->SetAsBoolean(MarginMode(this, subscribe ? HasMarginSubscriber_.get() : nullptr));
}

// A billed entry on an invoice has the invoice's currency.
void TAuslageBase::DeriveWaehrung(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? WaehrungSubscriber_.get() : nullptr;
    // If the invoice or its currency is missing, the currency is derived as for an open entry.
    if (Billed(this, s))
        if (TRechnung* invoice = GetRechnung(s, true)) {
            Subscribe(invoice->WaehrungMember(), s, RequestResubscribe);
            if (TWaehrung* currency = invoice->WaehrungObject()) {
                static_cast<TKernObjectReference*>(member)->SetKernObject(currency);
                return;
            }
        }
    TProjektEintrag::DeriveWaehrung(member, subscribe);
}

// ------------------------------------------------ forwarding and addresses

void TAuslage::DeriveWeiterleiten(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WeiterleitenSubscriber_.get() : nullptr;
    // Tells "not decided" from "no": an explicit false ends the search just as true does, and only
    // null passes the question on.
    auto decided = [&](TBABoolean* flag) {
        Subscribe(flag, s, RequestReevaluate);
        return !flag->IsNull();
    };
    bool value = false;
    // The creditor invoice decides first, then the outlay itself, then the phase and last the
    // project. A phase ends the search even if its flag is not set; the project is asked only for
    // an outlay without a phase.
    TKreditor* creditor = CreditorOf(this, s);
    if (creditor && decided(creditor->xWeiterleitenMember())) {
        value = IsTrue(creditor->xWeiterleitenMember());
    } else if (decided(xWeiterleitenMember())) {
        value = IsTrue(xWeiterleitenMember());
    } else if (TProjektPhase* phase = GetPhase(s, RequestResubscribe)) {
        value = ReadBool(phase->AuslagenWeiterleitenMember(), s);
    } else if (TProjekt* projekt = GetProjekt(s, RequestResubscribe)) {
        value = ReadBool(projekt->AuslagenWeiterleitenMember(), s);
    }
    WeiterleitenMember()->SetAsBoolean(value);
}

void TAuslage::DeriveRechnungsadresse(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? RechnungsadresseSubscriber_.get() : nullptr;
    Subscribe(xRechnungsadresseMember(), s, RequestResubscribe);
    TKernObject* address = xRechnungsadresseMember()->GetKernObject();
    if (!address) {
        // A forwarded outlay is invoiced to the project's invoice address, any other to the
        // address in the setting "Firma". An address entered on the outlay itself comes before
        // both.
        if (Forwarded(this, s)) {
            if (TProjekt* projekt = GetProjekt(s, RequestResubscribe)) {
                Subscribe(projekt->RechnungsadresseMember(), s, RequestResubscribe);
                address = projekt->RechnungsadresseMember()->GetKernObject();
            }
        } else {
            address = GetObjectProperty("Firma", s);
        }
    }
    static_cast<TKernObjectReference*>(member)->SetKernObject(address);
}

void TAuslage::DeriveLieferAdresse(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? LieferAdresseSubscriber_.get() : nullptr;
    Subscribe(xLieferadresseMember(), s, RequestResubscribe);
    TKernObject* address = xLieferadresseMember()->GetKernObject();
    // Forwarding makes no difference here: without an entered address the delivery goes to the
    // address in the setting "Firma".
    if (!address) address = GetObjectProperty("Firma", s);
    static_cast<TKernObjectReference*>(member)->SetKernObject(address);
}

int32_t TSpesen::GetClassIconIndex() { return 8; }

int32_t TAuslage::GetClassIconIndex() { return 48; }

TAdresseintrag* TAuslage::GetDefaultAdresse() { return dynamic_cast<TAdresseintrag*>(LieferantObject()); }

// ----------------------------------------------------------- billability

bool TAuslageBase::IsVerrechenbar() {
    const bool outlay = IsOutlay(this);
    // The release is required only when the setting for this kind of entry is on.
    if (GetBoolProperty(outlay ? "FreigabeAuslagen" : "FreigabeSpesen") && !IsTrue(FreigabeMember())) return false;
    if (!TProjektEintrag::IsVerrechenbar()) return false;
    // Work under a flat-rate phase is covered by the flat rate, so only entries marked as recorded
    // afterwards can be billed. PhaseChangedOfKind sets that mark for closed flat-rate phases.
    if (GetPauschalPhase() && !IsTrue(nacherfasstMember())) return false;
    // Outlays need a status above 1. A status that is not set fails; the 2 given to new outlays
    // passes.
    if (auto* o = dynamic_cast<TAuslage*>(this)) return !o->StatusMember()->IsNull() && o->StatusMember()->GetAsInteger() > 1;
    return true;
}

// ----------------------------------------------------------- type lookups

namespace {

void FillTypes(TAuslageBase* e, TKernElement* member, int32_t kind, bool withPhase, TKernSubscriber* s) {
    auto* list = static_cast<TKernObjectList*>(member);
    TProjekt* projekt = e->GetProjekt(s, RequestResubscribe);
    if (!projekt) {
        // The list has to be emptied here, or the types of the former project would stay on offer.
        list->Clear();
        return;
    }
    // The open variants of the lookups pass no phase, so the phase does not narrow their choice of
    // types.
    TProjektPhase* phase = withPhase ? e->GetPhase(s, RequestResubscribe) : nullptr;
    projekt->GetEntryTypeLookup(kind, phase, e->GetBearbeiter(s, RequestResubscribe), list, s);
}

}  // namespace

void TSpesen::DeriveSpesenTypenLookup(TKernElement* member, bool subscribe) {
    FillTypes(this, member, 1, true, subscribe ? SpesenTypenLookupSubscriber_.get() : nullptr);
}

void TSpesen::DeriveSpesenTypenLookupOpen(TKernElement* member, bool subscribe) {
    FillTypes(this, member, 1, false, subscribe ? SpesenTypenLookupOpenSubscriber_.get() : nullptr);
}

void TAuslage::DeriveAuslageTypenLookup(TKernElement* member, bool subscribe) {
    FillTypes(this, member, 2, true, subscribe ? AuslageTypenLookupSubscriber_.get() : nullptr);
}

void TAuslage::DeriveAuslageTypenLookupOpen(TKernElement* member, bool subscribe) {
    FillTypes(this, member, 2, false, subscribe ? AuslageTypenLookupOpenSubscriber_.get() : nullptr);
}

// ------------------------------------------------------------ operations

void TAuslageBase::UpdateWerteProEinheit() {
    // Takes the defaults for prices and margin from the phase links or the type, leaving alone
    // what the locks protect. Expenses do not count as locked here, whatever their creditor
    // invoice says.
    const bool locked = IsOutlay(this) && CreditorLocked(this, nullptr);
    // Without quantity or entered internal values the internal amount is worked back from external
    // prices and cost, so under a lock these must stay as well.
    const bool noOverride = AnzahlMember()->IsNull() && xWertIntFWMember()->IsNull() && xWertIntFWBruttoMember()->IsNull();
    const bool billed = IsTrue(VerrechnetMember());
    const bool billedWithoutQuantity = billed && AnzahlMember()->IsNull() && xWertExtMember()->IsNull();
    TAuslageBaseTyp* type = TypeOf(this, nullptr);
    TProjektbearbeiter* login = CurrentLogin();
    // The member of that name from the nearest phase link up the phase
    // chain, else from the type; written when one was found.
    auto take = [&](const char* name) {
        if (!type) return false;
        TKernAttribute* found = nullptr;
        // A link whose member is null does not end the search; the next parent phase is asked. The
        // type comes last, and with no value there the entry keeps its own.
        for (TProjektPhase* phase = GetPhase(); phase && !found; phase = phase->ParentPhaseObject())
            if (TUserEintrag* link = phase->GetLinkForEntryType(type, login))
                if (auto* m = dynamic_cast<TKernAttribute*>(link->FindMemberByName(name)); m && !m->IsNull()) found = m;
        if (!found)
            if (auto* m = dynamic_cast<TKernAttribute*>(type->FindMemberByName(name)); m && !m->IsNull()) found = m;
        if (!found) return false;
        // The casts are unchecked: the name passed in must be that of a currency member of the
        // entry.
        static_cast<TxonCurrency*>(FindMemberByName(name))->SetAsCurrency(static_cast<TxonCurrency*>(found)->GetAsCurrency());
        return true;
    };
    const bool frozen = locked && noOverride;
    // take writes as it searches, so the conditions have to stand before it in each of these
    // lines.
    const bool tookInt = !locked && !billedWithoutQuantity && take("WertProEinheitInt");
    const bool tookExt = !frozen && !billed && take("WertProEinheitExt");
    const bool tookMargin = !frozen && (!billed || !xWertExtMember()->IsNull()) && take("Margin");
    // A price was found but no margin. A margin left in place would keep the entry in margin mode,
    // where the new prices per unit are not used.
    if ((tookInt || tookExt) && !tookMargin) MarginMember()->SetToNull();
    // Comes last because the reaction to a new price or margin in QorMemberChanged rewrites the
    // cost per unit and would replace the value taken here.
    if (!tookMargin && !frozen && !billedWithoutQuantity) take("WertProEinheitKosten");
}

void TAuslageBase::HasMarginSetter(bool value) {
    // Switching on starts with the neutral factor 1 and leaves an existing margin alone; switching
    // off discards the margin.
    if (value && MarginMember()->IsNull()) MarginMember()->SetAsCurrency(curr::FromInt(1));
    else if (!value && !MarginMember()->IsNull()) MarginMember()->SetToNull();
}

void TAuslageBase::SetWertExt(Currency wert, bool) { xWertExtMember()->SetAsCurrency(wert); }

// Enters the amount as the net override, which DeriveWertIntFWEingabe puts ahead of positions and
// quantity.
void TAuslageBase::SetWertInt(Currency wert) { xWertIntFWMember()->SetAsCurrency(wert); }

// Billing freezes the value before the final rounding and the cost;
// reopening clears both.
TProjektEintrag* TAuslageBase::MakeVerrechnet() {
    return projekte::ReplaceEntry(this, true, [](TProjektEintrag* from, TProjektEintrag* to) {
        auto* entry = static_cast<TAuslageBase*>(from);
        auto* billed = static_cast<TAuslageBase*>(to);
        // Reads from the old entry, for the billed one would return this very frozen member as its
        // external value. Keeping the unrounded value lets DeriveWertExt round it as before.
        billed->verrWertExtMember()->SetAsCurrency(entry->WertExtUnroundedMember()->GetAsCurrency());
        billed->verrWertKostenMember()->SetAsCurrency(entry->WertKostenMember()->GetAsCurrency());
    });
}

TProjektEintrag* TAuslageBase::MakeOffen() {
    return projekte::ReplaceEntry(this, false, [](TProjektEintrag*, TProjektEintrag* to) {
        auto* open = static_cast<TAuslageBase*>(to);
        // Null and not 0, so that no frozen amount stays behind on an entry whose values are
        // calculated again.
        open->verrWertExtMember()->SetToNull();
        open->verrWertKostenMember()->SetToNull();
    });
}

TKernDerivedElementSubscriber* TOffeneSpesen::CreateDerivedElementSubscriber(TKernMember* member) {
    // Deriving WertInt also writes the stored copy sqlWertInt. The open entries give these members
    // a queue as subscriber; billed ones keep that of the base class.
    if (member == WertExtMember() || member == WertIntMember()) return new TKernDerivedElementQueue(member);
    return TSpesen::CreateDerivedElementSubscriber(member);
}

TKernDerivedElementSubscriber* TOffeneAuslage::CreateDerivedElementSubscriber(TKernMember* member) {
    // RabattBetrag joins the two values of expenses, since its derivation keeps the stored copy
    // sqlRabattBetrag.
    if (member == WertExtMember() || member == WertIntMember() || member == RabattBetragMember())
        return new TKernDerivedElementQueue(member);
    return TAuslage::CreateDerivedElementSubscriber(member);
}

// -------------------------------------------------------------- creation

void TAuslageBase::InitializeNew() {
    TProjektEintrag::InitializeNew();
    SetxMWSTTypObject(nullptr);
    DatumMember()->SetAsDate(DateOf(Now()));
    // These have to be null and not 0, because the derivations take any value, even 0, as entered.
    // A 0 in xWertExt, for instance, would fix the external value at nothing.
    for (TKernAttribute* m : {static_cast<TKernAttribute*>(FreigabeDateTimeMember()), static_cast<TKernAttribute*>(xWertExtMember()),
                              static_cast<TKernAttribute*>(xWertKostenMember()), static_cast<TKernAttribute*>(xWertIntFWMember()),
                              static_cast<TKernAttribute*>(xWertIntFWBruttoMember()), static_cast<TKernAttribute*>(AnzahlMember())})
        m->SetToNull();
    sqlWertIntMember()->SetAsCurrency(Currency{});
    sqlRabattBetragMember()->SetAsCurrency(Currency{});
    // A new entry starts with a margin of 1, so a quantity of 50 simply means 50.00 inside and,
    // without VAT, outside. Choosing a type may then replace these through UpdateWerteProEinheit.
    for (TxonCurrency* m : {WertProEinheitIntMember(), WertProEinheitExtMember(), WertProEinheitKostenMember(), MarginMember()})
        m->SetAsCurrency(curr::FromInt(1));
}

void TSpesen::InitializeNew() {
    TAuslageBase::InitializeNew();
    RuckerstattenMember()->SetAsBoolean(true);
}

void TAuslage::InitializeNew() {
    TAuslageBase::InitializeNew();
    // Null leaves the decision to the phase or the project; false would already be an answer.
    xWeiterleitenMember()->SetToNull();
    StatusMember()->SetAsInteger(2);
    xRabattBetragMember()->SetToNull();
    RabattProzentMember()->SetToNull();
}

// Open entries may be created by supervisors, managers, self-trackers and
// tracking controllers unless the rights entries say otherwise.
bool TAuslageBase::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool&) {
    for (int32_t kind : {kRightSupervisor, kRightManager, kRightSelfTracking, kRightTrackingController})
        if (UserHolds(SessionLogin(session), kind, subscriber, RequestReevaluate)) return true;
    return false;
}

// Billed entries come only from billing, which runs in the system context.
bool TVerrechneteSpesen::DoCheckCreate(TQorSession*, TKernSubscriber*, bool& IsFinal) {
    IsFinal = true;
    return false;
}

bool TVerrechneteAuslage::DoCheckCreate(TQorSession*, TKernSubscriber*, bool& IsFinal) {
    IsFinal = true;
    return false;
}

Variant TAuslageBase::GetMemberDefaultFromContext(TQorSession* session, TKernObjectList* context,
                                                  const std::string& membername, TKernObject* instance) {
    Variant value = TProjektEintrag::GetMemberDefaultFromContext(session, context, membername, instance);
    if (!context || text::UpperCase(membername) != "KREDITOR") return value;
    for (int i = 0; i < context->Count(); ++i) {
        auto* creditor = dynamic_cast<TKreditor*>(context->GetKernObject(i));
        if (!creditor) continue;
        // Only the first creditor invoice counts, and a posted one gives none.
        return IsTrue(creditor->gebuchtMember()) ? value : ObjectToVariant(creditor);
    }
    return value;
}

// ------------------------------------------------------------- reactions

namespace {

// In upper case, so the names compared below must be as well. Without a member or its type
// information the name is empty and matches no reaction.
std::string NameOf(TKernMember* member) {
    TKernMemberRTInfo* info = member ? member->GetKernMemberRTInfo() : nullptr;
    return info ? text::UpperCase(info->GetExpressionName()) : std::string();
}

void SetLink(TKernObject* object, const char* name, TKernObject* value) {
    auto* link = dynamic_cast<TKernObjectReference*>(object->FindMemberByName(name));
    // Writes only a real change, so clearing a link that is already empty sets off no further
    // reactions.
    if (link && link->GetKernObject() != value) link->SetKernObject(value);
}

// The reactions of expenses and outlays alike to a new phase: a flat-rate
// phase of the kind takes the entry off its invoice; an entry on a closed
// flat-rate phase is recorded afterwards.
void PhaseChangedOfKind(TAuslageBase* e, TBABoolean* (TProjektPhase::*flag)() const) {
    TProjektPhase* phase = e->GetPhase();
    if (phase && IsTrue((phase->*flag)())) SetLink(e, "Rechnung", nullptr);
    const bool afterwards = ClosedFlatRatePhase(e, nullptr) != nullptr;
    // Also takes the mark away again when the entry leaves a closed flat-rate phase.
    if (IsTrue(e->nacherfasstMember()) != afterwards) e->nacherfasstMember()->SetAsBoolean(afterwards);
}

// A new creditor invoice of an entry takes the entry's text when it has
// none.
void CreditorChanged(TAuslageBase* e) {
    TKreditor* creditor = CreditorOf(e, nullptr);
    // Only an empty text is filled, so a text written on the invoice stays. The entry's text is
    // cut to 255 characters.
    if (creditor && creditor->textMember()->GetAsString().empty())
        creditor->textMember()->SetAsString(text::Sub(e->TextMember()->GetAsString(), 0, 255));
}

}  // namespace

void TAuslageBase::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    // The base class reacts first; what follows works on the state it leaves behind. The
    // subclasses call this method the same way before their own reactions.
    TProjektEintrag::QorMemberChanged(Session, Sender);
    const std::string name = NameOf(Sender);
    if (name == "TYP") {
        // The phase is settled first, because UpdateWerteProEinheit looks for prices along the
        // phase chain.
        UpdatePhase();
        if (TAuslageBaseTyp* type = TypeOf(this, nullptr)) IsBruttoMember()->SetAsBoolean(IsTrue(type->IsBruttoMember()));
        UpdateWerteProEinheit();
    } else if (name == "PROJEKT") {
        // An entry that changes its project cannot stay on the invoice it was on. Its type is
        // dropped as well, below, unless the new project allows it.
        SetLink(this, "Rechnung", nullptr);
        UpdatePhase();
        TProjekt* projekt = GetProjekt();
        TAuslageBaseTyp* type = TypeOf(this, nullptr);
        if (projekt && type) {
            TKernObjectList* allowed = IsOutlay(this) ? projekt->AuslagetypenMember() : projekt->SpesentypenMember();
            if (!allowed->Includes(type)) SetLink(this, "typ", nullptr);
        }
    } else if (name == "PHASE") {
        if (TProjektPhase* phase = GetPhase()) {
            // Choosing a phase of another project moves the entry there. The comparison keeps the
            // reactions to project and phase from calling each other without end.
            if (TProjekt* projekt = phase->GetProjekt(); projekt && projekt != GetProjekt()) SetProjekt(projekt);
            UpdateWerteProEinheit();
            TProjektEintragsTyp* type = GetTyp();
            // Applies to expenses only; an outlay keeps a type that the phase does not allow.
            if (!IsOutlay(this) && type && !phase->EntryTypeAllowed(type, GetBearbeiter())) SetLink(this, "typ", nullptr);
        }
    } else if (name == "BEARBEITER") {
        TProjektPhase* phase = GetPhase();
        if (phase && !phase->BearbeiterAssigned(GetBearbeiter(), true)) SetLink(this, "phase", nullptr);
    } else if (name == "FREIGABE") {
        TProjektbearbeiter* login = SessionLogin(Session);
        // Name and time are written at each change of the release, so taking a release back is
        // recorded too.
        FreigeberMember()->SetAsString(login ? login->GetStringRepresentation(1) : std::string());
        FreigabeDateTimeMember()->SetAsDateTime(Now());
    } else if (name == "WERTPROEINHEITINT" || name == "MARGIN") {
        // Without a margin the cost per unit follows the internal price; with one it becomes the
        // factor 1. A different cost therefore has to be entered after the price or margin.
        if (MarginMember()->IsNull()) WertProEinheitKostenMember()->Assign(WertProEinheitIntMember());
        else WertProEinheitKostenMember()->SetAsCurrency(curr::FromInt(1));
    }
}

void TSpesen::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TAuslageBase::QorMemberChanged(Session, Sender);
    const std::string name = NameOf(Sender);
    // Read after the base class has reacted, so a link dropped there is no longer seen here.
    TLeistung* service = LeistungObject();
    if (name == "TYP") {
        if (TSpesentyp* type = typObject()) RuckerstattenMember()->Assign(type->RuckerstattenMember());
    } else if (name == "PROJEKT") {
        if (service && service->GetProjekt() != GetProjekt()) SetLeistungObject(nullptr);
    } else if (name == "PHASE") {
        PhaseChangedOfKind(this, &TProjektPhase::PauschalSpesenMember);
    } else if (name == "KREDITOR") {
        CreditorChanged(this);
    } else if (name == "BEARBEITER") {
        TProjektbearbeiter* employee = GetBearbeiter();
        // A service belongs to one employee and one project; when the expense moves away from
        // either, the link is cut. The project case above does the same.
        if (service && service->GetBearbeiter() != employee) SetLeistungObject(nullptr);
        // Only an employee with a currency of their own changes the input currency; otherwise the
        // former one stays.
        if (employee && employee->xwaehrungObject()) SetEingabeWaehrungObject(dynamic_cast<TWaehrung*>(employee->WaehrungMember()->GetKernObject()));
    } else if (name == "LEISTUNG" && service) {
        // The expense takes over project, employee and day of the service. The first two setters
        // set off the reactions above, which then find expense and service in agreement and keep
        // the link.
        SetProjekt(service->GetProjekt());
        SetBearbeiter(service->GetBearbeiter());
        DatumMember()->SetAsDate(DateOf(service->DatumMember()->GetAsDateTime()));
    }
}

void TAuslage::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TAuslageBase::QorMemberChanged(Session, Sender);
    const std::string name = NameOf(Sender);
    if (name == "STATUS") {
        TProjektbearbeiter* login = SessionLogin(Session);
        // Resetting the status to 0 or below removes the orderer. Raising it enters the user
        // logged in, but only where no orderer stands yet.
        if (StatusMember()->IsNull() || StatusMember()->GetAsInteger() <= 0) BestellerMember()->SetAsString("");
        else if (login && BestellerMember()->GetAsString().empty()) BestellerMember()->SetAsString(login->GetStringRepresentation(1));
    } else if (name == "PHASE") {
        PhaseChangedOfKind(this, &TProjektPhase::PauschalAuslagenMember);
    } else if (name == "KREDITOR") {
        if (TKreditor* creditor = KreditorObject()) {
            StatusMember()->SetAsInteger(2);
            CreditorChanged(this);
            // A supplier already chosen on the outlay is not replaced by that of the creditor
            // invoice.
            if (!LieferantObject()) SetLieferantObject(creditor->LieferantObject());
        }
    } else if (name == "XRABATTBETRAG") {
        // Amount and percentage exclude each other: entering one clears the other. The test for
        // null keeps this clearing from wiping out the value just entered, since it triggers the
        // opposite reaction.
        if (!xRabattBetragMember()->IsNull()) RabattProzentMember()->SetToNull();
    } else if (name == "RABATTPROZENT") {
        if (!RabattProzentMember()->IsNull()) xRabattBetragMember()->SetToNull();
    }
}

// ---------------------------------------------------------------- rights

namespace {

bool OneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// Whether writing or deleting the member is refused for good by the
// creditor lock or the billed lock.
bool FrozenByLocks(TAuslageBase* e, int32_t right, const std::string& name, TKernSubscriber* s) {
    // Other rights, such as reading, are untouched by the locks.
    if (right != kRightWrite && right != kRightDelete) return false;
    if (CreditorLocked(e, s)) {
        if (right == kRightDelete) return true;
        if (OneOf(name, {"XAUFWANDKONTO", "ANZAHL", "KREDIMWSTCODE", "WERTPROEINHEITINT", "XWERTINTFW", "XMWSTTYPEK",
                         "FREIGABEDATETIME", "KREDIAUFWANDKONTO", "FREIGEBER", "ISBRUTTO", "KREDIMWSTSATZ", "FREIGABE",
                         "XWERTINTFWBRUTTO", "EINGABEWAEHRUNG", "KREDITOR", "XWEITERLEITEN", "BESTELLER", "STATUS",
                         "IDCODE", "OFFERTNUMMER", "POSITIONEN", "BELEGBILD"}))
            return true;
        // Moving an entry with a locked creditor invoice to another project is refused only with
        // this setting.
        if (name == "PROJEKT" && GetBoolProperty("ProjektSperreKreditorGebucht", s)) return true;
        // The internal value follows from the members that remain open.
        if (!Set(e->xWertIntFWMember(), s) && !Set(e->xWertIntFWBruttoMember(), s)) {
            if (OneOf(name, {"ANZAHL", "WERTPROEINHEITINT"})) return true;
            // Mirrors the order in DeriveWertIntFWEingabe. With an external value of 50.00 at 2.50
            // and an internal price of 2.00 the internal value is 40.00; raising the 50.00 to
            // 60.00 would turn the posted 40.00 into 48.00.
            if (!Set(e->AnzahlMember(), s)) {
                if (OneOf(name, {"XWERTEXT", "WERTPROEINHEITEXT", "MARGIN"})) return true;
                // The cost decides the internal value only when no external value is entered, so
                // only then is it closed too.
                if (!Set(e->xWertExtMember(), s) && OneOf(name, {"XWERTKOSTEN", "WERTPROEINHEITKOSTEN"})) return true;
            }
        }
    }
    if (Billed(e, s)) {
        if (right == kRightDelete) return true;
        if (OneOf(name, {"STATUS", "WERTPROEINHEITEXT", "MARGIN", "ANZAHL", "IDCODE", "XWEITERLEITEN", "BESTELLER",
                         "OFFERTNUMMER", "ISBRUTTO"}))
            return true;
        // The release members are closed on a billed entry only if billing asks for a release at
        // all.
        if (OneOf(name, {"FREIGABE", "FREIGEBER", "FREIGABEDATETIME"}) &&
            GetBoolProperty(IsOutlay(e) ? "FreigabeAuslagen" : "FreigabeSpesen", s))
            return true;
    }
    return false;
}

}  // namespace

// After the entry rights. The margin switch is open wherever the margin
// itself may be written: on a billed entry or one whose creditor invoice is
// posted or passed on it is refused as the margin is, for switching it
// writes the margin and with it the frozen internal and cost values.
void TAuslageBase::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TProjektEintrag::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    const std::string name = text::UpperCase(memberName);
    const bool marginSwitch = name == "HASMARGIN";
    // The switch is checked under the name of the margin, so both are refused by the same locks.
    if (FrozenByLocks(this, right, marginSwitch ? "MARGIN" : name, subscriber)) {
        result = false;
        isFinal = true;
    } else if (marginSwitch) {
        result = true;
    }
}

void TAuslage::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                            TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TAuslageBase::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    // A refusal already final stands, and the rules below concern writing alone.
    if (isFinal || right != kRightWrite) return;
    const std::string name = text::UpperCase(memberName);
    if (name == "XWEITERLEITEN") {
        TKreditor* creditor = CreditorOf(this, subscriber);
        if (creditor) {
            Subscribe(creditor->xWeiterleitenMember(), subscriber, RequestReevaluate);
            // Once the creditor invoice has decided on forwarding, DeriveWeiterleiten no longer
            // looks at the outlay's own flag, so it cannot be written.
            if (!creditor->xWeiterleitenMember()->IsNull()) {
                result = false;
                isFinal = true;
            }
        }
    } else if (name == "IDCODE") {
        // Refused without being made final, unlike the forwarding flag above.
        result = false;
    }
}

// ---------------------------------------------------- links and validity

bool TAuslageBase::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType, bool raiseException) {
    if (!TProjektEintrag::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    if (text::UpperCase(membName) != "PROJEKT") return true;
    if (!newValue) return projekte::Refuse(this, "CheckLinkMember", raiseException, "Auslage ohne Projekt ist unzulässig.");
    // An entry on an invoice keeps its project. QorMemberChanged takes an entry off its invoice
    // only after the project has changed.
    if (GetRechnung()) return false;
    // The name of the project's list that holds entries of this concrete class; anything that is
    // not one of the first three counts as a billed outlay.
    const char* role = InheritsFrom(TOffeneSpesen::StaticClass())       ? "OFFENESPESEN"
                       : InheritsFrom(TVerrechneteSpesen::StaticClass()) ? "VERRECHNETESPESEN"
                       : InheritsFrom(TOffeneAuslage::StaticClass())     ? "OFFENEAUSLAGEN"
                                                                         : "VERRECHNETEAUSLAGEN";
    // Both projects have to agree: the present one to let the entry go, with 2, and the new one to
    // take it, with 1.
    if (TProjekt* current = GetProjekt())
        if (!current->CheckLinkMember(role, this, 2, raiseException)) return false;
    auto* projekt = dynamic_cast<TProjekt*>(newValue);
    return !projekt || projekt->CheckLinkMember(role, this, 1, raiseException);
}

bool TAuslageBase::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    bool valid = TProjektEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    TKernSubscriber* s = Resubscribe ? Subscriber : nullptr;
    // Collects the message and carries on, so the user gets all the reasons at once and not just
    // the first.
    auto fail = [&](const char* message) {
        Messages.push_back(Translate(message));
        valid = false;
    };
    TProjekt* projekt = GetProjekt(s, RequestResubscribe);
    TProjektbearbeiter* employee = GetBearbeiter(s, RequestResubscribe);
    TProjektPhase* phase = GetPhase(s, RequestResubscribe);
    if (!projekt) fail("Projekt nicht zugeordnet");
    if (!employee) fail("Bearbeiter nicht zugeordnet");
    // A phase is required only where the project has phases to choose from.
    if (projekt && !phase) {
        Subscribe(projekt->AllePhasenMember(), s, RequestResubscribe);
        if (projekt->AllePhasenMember()->Count() > 0) fail("Keine Phase angegeben");
    }
    // Billed entries are exempt, so that removing an employee from a phase later does not make
    // entries already invoiced invalid.
    if (phase && employee && !Billed(this, s) && !phase->BearbeiterAssigned(employee, false, s))
        fail("Bearbeiter ist dieser Phase nicht zugeordnet");
    return valid;
}

}  // namespace kalmor
