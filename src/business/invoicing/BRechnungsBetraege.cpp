// The derived amounts of an invoice: VAT rate and code, the service value
// with flat amount and discount, expenses, outlays, advances, the totals and
// the open amount, hourly rates, exchange rates, value and due dates, the
// payment condition and the billing address texts.
//
// Rounded means rounded to the invoice's currency (its lead currency
// without one); products and quotients of amounts are exact to four
// decimals first. While the invoice is open every amount follows its entries
// and total rows; once billed, the frozen `verr` members and the stored rows
// stand in for them.
#include <string>

#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/invoicing/BRechnung.h"
#include "business/common/SettingsByName.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernMultiLink.h"
#include "kern/KernMLString.h"
#include "platform/DateTime.h"

namespace kalmor {

using rechnung::AmountOf;
using rechnung::IsBilled;
using rechnung::IsTrue;
using rechnung::ProjektOf;
using rechnung::Read;
using rechnung::ReadInt;
using rechnung::ReadText;
using rechnung::Rounded;
using rechnung::WatchList;
using rechnung::SetAmount;
using rechnung::SumOf;

namespace {

// The invoice's services as entries.
template <class F>
void ForServices(TRechnung* r, TKernSubscriber* s, F f) {
    // The list is watched before the loop, so an invoice without services still notices the first
    // one added. Linked objects that are not a TLeistung are skipped.
    TKernMultiLink* services = r->LeistungenMember();
    WatchList(services, s);
    for (int i = 0; i < services->Count(); ++i)
        if (auto* service = dynamic_cast<TLeistung*>(services->GetKernObject(i))) f(service);
}

// The flat-rate phases of the invoice that bill services as a flat amount.
template <class F>
void ForFlatServicePhases(TRechnung* r, TKernSubscriber* s, F f) {
    // The flag is read with the subscriber for phases that fail the test too, so a phase that is
    // switched to flat later comes into the sums without a change of the list.
    TKernMultiLink* phases = r->PauschalphasenMember();
    WatchList(phases, s);
    for (int i = 0; i < phases->Count(); ++i)
        if (auto* phase = dynamic_cast<TProjektPhase*>(phases->GetKernObject(i)); phase && ReadBool(phase->PauschalMember(), s))
            f(phase);
}

// The cast is unchecked: the element handed to a Derive method that ends here has to be the
// currency member it derives.
void SetCurrency(TKernElement* member, Currency value) { static_cast<TBACurrency*>(member)->SetAsCurrency(value); }

// An unchanged target is not written again. A null value counts as a target like another, so a
// reference that no longer has a source is cleared.
void SetReference(TKernElement* member, TKernObject* value) {
    auto* ref = static_cast<TKernObjectReference*>(member);
    if (ref->GetKernObject() != value) ref->SetKernObject(value);
}

// Value divided by hours of minutes, rounded; 0 for minutes not above 0.
Currency HourlyRate(TRechnung* r, Currency value, int32_t minutes, TKernSubscriber* s) {
    // The guard also keeps the division from meeting a zero.
    if (minutes <= 0) return {};
    // Multiplying by 60 and dividing by the minutes in one step avoids a rounded number of hours
    // in between. 1000.00 for 450 minutes gives 133.3333, then 133.33 in a currency with a step of
    // 0.01.
    return Rounded(r, curr::MulDiv(value, 60, minutes), s);
}

}  // namespace

// ----------------------------------------------------------------- VAT

void TRechnung::Derivemwsttyp(TKernElement* member, bool subscribe) {
    // Without subscribe, s is null and the values are read without leaving subscriptions. The
    // other Derive methods follow the same pattern, each with the subscriber of its own member.
    TKernSubscriber* s = subscribe ? mwsttypSubscriber_.get() : nullptr;
    Subscribe(xMWSTTypMember(), s, RequestResubscribe);
    TKernObject* type = xMWSTTypObject();
    // The type entered on the invoice wins. The project is looked at, and subscribed to, just when
    // there is none; entering one later triggers a resubscription through xMWSTTyp, which drops
    // the need for the project.
    if (!type)
        if (TProjekt* projekt = ProjektOf(this, s)) {
            Subscribe(projekt->MWSTTypMember(), s, RequestResubscribe);
            type = projekt->MWSTTypMember()->GetKernObject();
        }
    SetReference(member, type);
}

namespace {
// Goes through the derived mwsttyp, so the rate and the code both follow the choice between the
// invoice's and the project's type. Null when neither names one.
TMWSTTyp* VatTypeOf(TRechnung* r, TKernSubscriber* s) {
    Subscribe(r->mwsttypMember(), s, RequestResubscribe);
    return dynamic_cast<TMWSTTyp*>(r->mwsttypMember()->GetKernObject());
}
}  // namespace

// An open invoice without a VAT type gets the rate 0. A billed one no longer looks at the type, so
// changing the type's rate afterwards leaves its amounts alone.
void TRechnung::DeriveLeistMWSTSatz(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? LeistMWSTSatzSubscriber_.get() : nullptr;
    Currency rate{};
    if (IsBilled(this, s)) rate = Read(verrLeistMWSTSatzMember(), s);
    else if (TMWSTTyp* type = VatTypeOf(this, s)) rate = Read(type->SatzMember(), s);
    SetCurrency(member, rate);
}

// Takes the same two sources as the rate, so that code and rate belong together; empty when an
// open invoice has no VAT type.
void TRechnung::DeriveLeistMWSTCode(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? LeistMWSTCodeSubscriber_.get() : nullptr;
    std::string code;
    if (IsBilled(this, s)) code = ReadText(verrLeistMWSTCodeMember(), s);
    else if (TMWSTTyp* type = VatTypeOf(this, s)) code = ReadText(type->CodeMember(), s);
    LeistMWSTCodeMember()->SetAsString(code);
}

// Expenses have no VAT type of their own here: while the invoice is open they take the rate for
// services. The frozen rate is a separate member, so after billing the two are read independently.
void TRechnung::DeriveSpesenMWSTSatz(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? SpesenMWSTSatzSubscriber_.get() : nullptr;
    SetCurrency(member, IsBilled(this, s) ? Read(verrSpesenMWSTSatzMember(), s) : Read(LeistMWSTSatzMember(), s));
}

// The counterpart of the expense rate: the code for services while open, its own frozen code once
// billed.
void TRechnung::DeriveSpesenMWSTCode(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? SpesenMWSTCodeSubscriber_.get() : nullptr;
    SpesenMWSTCodeMember()->SetAsString(IsBilled(this, s) ? ReadText(verrSpesenMWSTCodeMember(), s)
                                                          : ReadText(LeistMWSTCodeMember(), s));
}

// -------------------------------------------------------------- services

void TRechnung::DeriveLeistWertExt(TKernElement* member, bool subscribe) {
    // The order of the cases matters: a flat-rate invoice shows its flat amount whether billed or
    // not, and neither services nor rows are added to it. The flag is read with RequestResubscribe
    // because it decides which members are followed.
    TKernSubscriber* s = subscribe ? LeistWertExtSubscriber_.get() : nullptr;
    Currency value{};
    if (ReadBool(PauschalMember(), s, RequestResubscribe)) {
        value = Read(PauschalBetragMember(), s);
    } else if (IsBilled(this, s)) {
        // The stored rows replace the entries, so later changes to services or phases do not reach
        // the billed value.
        value = SumOf(TotaleLeistungenMember(), "WertExt", s);
    } else {
        // Services count with their external value and flat phases with their planned one:
        // services of 100.00 and 250.00 and a phase of 500.00 give 850.00. Rounding comes once,
        // after the sum.
        ForServices(this, s, [&](TLeistung* service) { value = curr::Add(value, Read(service->WertExtMember(), s)); });
        ForFlatServicePhases(this, s, [&](TProjektPhase* phase) {
            value = curr::Add(value, Read(phase->PlanWertExtMember(), s));
        });
    }
    SetCurrency(member, Rounded(this, value, s));
}

// What the services alone are worth, whatever the flat-rate flag says and whether or not the
// invoice is billed. Flat phases are left out and the sum is not rounded, so it can differ from
// LeistWertExt even on an invoice without a flat amount.
void TRechnung::DeriveLeistWertExtNotPauschal(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? LeistWertExtNotPauschalSubscriber_.get() : nullptr;
    Currency value{};
    ForServices(this, s, [&](TLeistung* service) { value = curr::Add(value, Read(service->WertExtMember(), s)); });
    SetCurrency(member, value);
}

// The part of the services' value that lies on entries flagged Manipulierbar. The flag of each
// service is subscribed to, and its value just when the flag is set.
void TRechnung::DeriveLeistWertExtManipulierbar(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? LeistWertExtManipulierbarSubscriber_.get() : nullptr;
    Currency value{};
    ForServices(this, s, [&](TLeistung* service) {
        if (ReadBool(service->ManipulierbarMember(), s)) value = curr::Add(value, Read(service->WertExtMember(), s));
    });
    SetCurrency(member, value);
}

void TRechnung::DeriveLeistMinutenExtManipulierbar(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? LeistMinutenExtManipulierbarSubscriber_.get() : nullptr;
    // Added up in 64 bits so that the sum itself cannot overflow on the way; the member takes 32
    // bits, so the total has to fit there.
    int64_t minutes = 0;
    ForServices(this, s, [&](TLeistung* service) {
        // The same filter as for the value above; the two have to stay alike if value and minutes
        // are to describe the same services.
        if (ReadBool(service->ManipulierbarMember(), s)) minutes += ReadInt(service->MinutenExtMember(), s);
    });
    LeistMinutenExtManipulierbarMember()->SetAsInteger(static_cast<int32_t>(minutes));
}

// The part of the services' value on entries flagged Verdeckt. Such services are not taken out of
// LeistWertExt, which adds up an open invoice's services without looking at this flag.
void TRechnung::DeriveLeistWertExtVerdeckt(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? LeistWertExtVerdecktSubscriber_.get() : nullptr;
    Currency value{};
    ForServices(this, s, [&](TLeistung* service) {
        if (ReadBool(service->VerdecktMember(), s)) value = curr::Add(value, Read(service->WertExtMember(), s));
    });
    SetCurrency(member, value);
}

// Internal values come from the total rows in both states, open and billed, unlike LeistWertExt,
// which reads the entries while the invoice is open.
void TRechnung::DeriveLeistWertInt(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? LeistWertIntSubscriber_.get() : nullptr;
    SetCurrency(member, Rounded(this, SumOf(TotaleLeistungenMember(), "WertInt", s), s));
}

// The costs are kept as the rows add up, without rounding to the invoice's currency.
void TRechnung::DeriveLeistWertIntKosten(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? LeistWertIntKostenSubscriber_.get() : nullptr;
    SetCurrency(member, SumOf(TotaleLeistungenMember(), "WertKosten", s));
}

namespace {
// The accessor is passed as a member pointer, so internal and external minutes share one loop and
// cannot drift apart in how they treat rows. Objects that are not a TRechnungsTotal are skipped.
int32_t SumOfMinutes(TKernObjectList* rows, TBAInteger* (TRechnungsTotal::*minutes)() const, TKernSubscriber* s) {
    WatchList(rows, s);
    int64_t sum = 0;
    for (int i = 0; i < rows->Count(); ++i)
        if (auto* row = dynamic_cast<TRechnungsTotal*>(rows->GetKernObject(i))) sum += ReadInt((row->*minutes)(), s);
    return static_cast<int32_t>(sum);
}
}  // namespace

// The internal minutes feed both StdSatzInt and StdSatzEffektiv.
void TRechnung::DeriveLeistMinutenInt(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? LeistMinutenIntSubscriber_.get() : nullptr;
    LeistMinutenIntMember()->SetAsInteger(
        SumOfMinutes(static_cast<TKernObjectList*>(TotaleLeistungenMember()), &TRechnungsTotal::MinutenIntMember, s));
}

// The external minutes are the divisor of StdSatzExt alone.
void TRechnung::DeriveLeistMinutenExt(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? LeistMinutenExtSubscriber_.get() : nullptr;
    LeistMinutenExtMember()->SetAsInteger(
        SumOfMinutes(static_cast<TKernObjectList*>(TotaleLeistungenMember()), &TRechnungsTotal::MinutenExtMember, s));
}

// The factor by which the flat amount scales the services whose value is not
// fixed: (flat amount − fixed values) / free values, 1 without free values.
void TRechnung::DerivePauschalScale(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? PauschalScaleSubscriber_.get() : nullptr;
    // With a flat amount of 1000.00, fixed values of 200.00 and free values of 1600.00 the factor
    // is (1000 − 200) / 1600 = 0.5. It turns negative when the fixed values exceed the flat
    // amount: 100.00 with 200.00 fixed and 50.00 free gives −2.0.
    Currency fixed{}, free{};
    ForServices(this, s, [&](TLeistung* service) {
        // Services for which GetWertExtZero answers other than 0 are left out of both sums, so
        // they neither use up the flat amount nor take a share of it.
        if (service->GetWertExtZero(s) != 0) return;
        // Reads xWertExt, not the WertExt that the sums of the invoice read.
        const Currency own = Read(service->xWertExtMember(), s);
        if (ReadBool(service->ExtFixiertMember(), s)) fixed = curr::Add(fixed, own);
        else free = curr::Add(free, own);
    });
    // A flat phase has a planned value that the factor must not change, so it uses up part of the
    // flat amount just like a fixed service.
    ForFlatServicePhases(this, s, [&](TProjektPhase* phase) { fixed = curr::Add(fixed, Read(phase->PlanWertExtMember(), s)); });
    const Currency rest = curr::Sub(Read(PauschalBetragMember(), s), fixed);
    // Both amounts carry the same scaling, so it cancels out in the quotient. The test for 0 also
    // covers free values that cancel each other, such as 50.00 and −50.00.
    PauschalScaleMember()->SetAsFloat(free.Scaled == 0 ? 1.0
                                                       : static_cast<double>(rest.Scaled) / static_cast<double>(free.Scaled));
}

// -------------------------------------------------------------- discount

void TRechnung::DeriveTotalRabattBetrag(TKernElement* member, bool subscribe) {
    // With the discount flag off the result is 0, even if an amount or a percentage is still
    // entered.
    TKernSubscriber* s = subscribe ? TotalRabattBetragSubscriber_.get() : nullptr;
    Currency value{};
    if (ReadBool(RabattMember(), s)) {
        // Both members are subscribed to before either is tested, so that entering an amount takes
        // over from a percentage in use, and clearing it gives way to the percentage again.
        Subscribe(RabattBetragMember(), s, RequestResubscribe);
        Subscribe(RabattProzentMember(), s, RequestResubscribe);
        // An entered amount wins over the percentage. The test is for null, not for zero, so an
        // amount of 0.00 means no discount even beside a percentage. Otherwise 2.5 percent of
        // 1233.30 gives 30.8325, which the rounding below brings to the currency's step.
        if (!RabattBetragMember()->IsNull())
            value = RabattBetragMember()->GetAsCurrency();
        else if (!RabattProzentMember()->IsNull())
            value = curr::Percent(Read(LeistWertExtMember(), s), RabattProzentMember()->GetAsCurrency());
    }
    value = Rounded(this, value, s);
    SetCurrency(member, value);
    // Copies the result into a second member. This is a write from within a derivation, so it goes
    // through SetAmount, which leaves an equal value untouched.
    SetAmount(sqlRabattBetragMember(), value);
}

// Both operands are already rounded to the invoice's currency, so the difference needs no rounding
// of its own.
void TRechnung::DeriveLeistWertExtNachRabatt(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? LeistWertExtNachRabattSubscriber_.get() : nullptr;
    SetCurrency(member, curr::Sub(Read(LeistWertExtMember(), s), Read(TotalRabattBetragMember(), s)));
}

// The yield is the discounted value of the services; expenses, outlays and advances do not count
// towards it.
void TRechnung::DeriveTotalErtrag(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? TotalErtragSubscriber_.get() : nullptr;
    SetCurrency(member, Read(LeistWertExtNachRabattMember(), s));
}

// VAT on services: the rows' VAT after their share of the discount; rows
// without that share (older rows, rows set by hand) give their own VAT, or
// the invoice's rate on the discounted value for a flat-rate invoice or a
// discount booked without an account of its own.
void TRechnung::DeriveLeistMWST(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? LeistMWSTSubscriber_.get() : nullptr;
    auto* rows = static_cast<TKernObjectList*>(TotaleLeistungenMember());
    WatchList(rows, s);
    // The first row decides for all of them whether they carry a share of the discount. Its member
    // is subscribed to because its being null or not selects the rule below.
    auto* first = rows->Count() > 0 ? dynamic_cast<TRechnungsTotal*>(rows->GetKernObject(0)) : nullptr;
    if (first) Subscribe(first->WertExtRabattMember(), s, RequestResubscribe);
    Currency value{};
    if (first && first->WertExtRabattMember()->IsNull()) {
        // Without an account in RabattKonto the discount is not in the rows' own VAT, so adding
        // that VAT up would tax the value before the discount.
        const bool rabattOhneKonto = ReadBool(RabattMember(), s) && GetPropertyAsString("RabattKonto", s).empty();
        // The rows' own VAT is usable as it stands just when neither a flat amount nor such a
        // discount changes the value they were computed on. Otherwise the rate is applied to the
        // discounted total: 900.00 at 8 percent gives 72.00.
        if (!ReadBool(PauschalMember(), s) && !rabattOhneKonto)
            value = SumOf(rows, "MWSTBetrag", s);
        else
            value = Rounded(this, curr::Percent(Read(LeistWertExtNachRabattMember(), s), Read(LeistMWSTSatzMember(), s)), s);
    } else {
        // Also reached without rows, where the empty sum gives a VAT of 0.
        value = SumOf(rows, "MWSTBetragRabatt", s);
    }
    SetCurrency(member, value);
}

// Services net after the discount plus their VAT; one of the three gross parts that
// LeistSpesenExtMitMWST adds up.
void TRechnung::DeriveLeistWertExtMitMWST(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? LeistWertExtMitMWSTSubscriber_.get() : nullptr;
    SetCurrency(member, curr::Add(Read(LeistWertExtNachRabattMember(), s), Read(LeistMWSTMember(), s)));
}

// ------------------------------------------------------ expenses, outlays

void TRechnung::DerivePauschalSpesenBetragEff(TKernElement* member, bool subscribe) {
    // Follows the rule of the discount: the flag switches it on, an entered amount wins over a
    // percentage, and a null in both gives 0. The percentage applies to the value of the services
    // before the discount. DeriveSpesenExt does not read this amount itself; it adds up the
    // expense rows.
    TKernSubscriber* s = subscribe ? PauschalSpesenBetragEffSubscriber_.get() : nullptr;
    Currency value{};
    if (ReadBool(PauschalSpesenMember(), s)) {
        Subscribe(PauschalSpesenBetragMember(), s, RequestResubscribe);
        Subscribe(PauschalSpesenProzentMember(), s, RequestResubscribe);
        if (!PauschalSpesenBetragMember()->IsNull())
            value = PauschalSpesenBetragMember()->GetAsCurrency();
        else if (!PauschalSpesenProzentMember()->IsNull())
            value = curr::Percent(Read(LeistWertExtMember(), s), PauschalSpesenProzentMember()->GetAsCurrency());
    }
    SetCurrency(member, Rounded(this, value, s));
}

// The sum of the expense rows is taken over as it is, while the internal value below is rounded
// once more.
void TRechnung::DeriveSpesenExt(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? SpesenExtSubscriber_.get() : nullptr;
    SetCurrency(member, SumOf(TotaleSpesenMember(), "WertExt", s));
}

void TRechnung::DeriveSpesenInt(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? SpesenIntSubscriber_.get() : nullptr;
    SetCurrency(member, Rounded(this, SumOf(TotaleSpesenMember(), "WertInt", s), s));
}

void TRechnung::DeriveSpesenMWST(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? SpesenMWSTSubscriber_.get() : nullptr;
    SetCurrency(member, SumOf(TotaleSpesenMember(), "MWSTBetrag", s));
}

// Net plus VAT as derived above, so net, VAT and gross of the expenses fit together to the last
// digit.
void TRechnung::DeriveSpesenExtMitMWST(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? SpesenExtMitMWSTSubscriber_.get() : nullptr;
    SetCurrency(member, curr::Add(Read(SpesenExtMember(), s), Read(SpesenMWSTMember(), s)));
}

// Outlays run through their own rows in the same way as expenses, but their external sum is
// rounded here as well.
void TRechnung::DeriveAuslagenExt(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? AuslagenExtSubscriber_.get() : nullptr;
    SetCurrency(member, Rounded(this, SumOf(TotaleAuslagenMember(), "WertExt", s), s));
}

void TRechnung::DeriveAuslagenInt(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? AuslagenIntSubscriber_.get() : nullptr;
    SetCurrency(member, Rounded(this, SumOf(TotaleAuslagenMember(), "WertInt", s), s));
}

// As with expenses, the VAT comes from the rows; no rate of the invoice is applied to outlays
// here.
void TRechnung::DeriveAuslagenMWST(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? AuslagenMWSTSubscriber_.get() : nullptr;
    SetCurrency(member, SumOf(TotaleAuslagenMember(), "MWSTBetrag", s));
}

// The gross part of the outlays for LeistSpesenExtMitMWST.
void TRechnung::DeriveAuslagenExtMitMWST(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? AuslagenExtMitMWSTSubscriber_.get() : nullptr;
    SetCurrency(member, curr::Add(Read(AuslagenExtMember(), s), Read(AuslagenMWSTMember(), s)));
}

// -------------------------------------------------------------- advances

namespace {

// The deducted advances' link objects, loaded in one fetch.
TKernMultiLink* DeductedAdvances(TRechnung* r) {
    TKernMultiLink* links = r->VorschuesseMember();
    // An empty list must not ask for the range 0 to −1. No subscription is made here, so a caller
    // that loops over the links itself has to watch the list.
    if (links->Count() > 0) links->EnsureRange(0, links->Count() - 1);
    return links;
}

}  // namespace

// These are the advances charged on this invoice, a different list from the deducted ones. They
// raise BetragNetto, BetragBrutto and Total, whereas the deducted ones lower Total.
void TRechnung::DeriveVorschussBetrag(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? VorschussBetragSubscriber_.get() : nullptr;
    SetCurrency(member, SumOf(vorschuesseAufRechnungMember(), "NettoBetrag", s));
}

// Uses the VAT of the advances themselves, not the invoice's rate on their net amount.
void TRechnung::DeriveVorschussMWST(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? VorschussMWSTSubscriber_.get() : nullptr;
    SetCurrency(member, SumOf(vorschuesseAufRechnungMember(), "MWSTBetrag", s));
}

// The open gross amounts of the linked advances in full, that is what could be deducted at most,
// not the share this invoice takes. The values sit on the advances, so the sum does not go over
// the link objects.
void TRechnung::DeriveVorschussMoeglich(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? VorschussMoeglichSubscriber_.get() : nullptr;
    SetCurrency(member, SumOf(DeductedAdvances(this), "BruttoBetragOffen", s));
}

void TRechnung::DeriveVorschussEffektiv(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? VorschussEffektivSubscriber_.get() : nullptr;
    // The last argument sends the sum to the link objects, because the share taken belongs to the
    // pair of invoice and advance. On an open invoice each link gets it from GetVorschussAnteil.
    SetCurrency(member, IsBilled(this, s) ? Read(verrVorschussEffektivMember(), s)
                                          : SumOf(DeductedAdvances(this), "BetragNetto", s, true));
}

void TRechnung::DeriveVorschussEffektivMitMWST(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? VorschussEffektivMitMWSTSubscriber_.get() : nullptr;
    Currency value{};
    if (IsBilled(this, s)) {
        Subscribe(verrVorschussEffektivMitMWSTMember(), s, RequestResubscribe);
        // Null means that no gross amount was frozen; a frozen 0.00 is a valid value and is used.
        if (!verrVorschussEffektivMitMWSTMember()->IsNull()) {
            value = verrVorschussEffektivMitMWSTMember()->GetAsCurrency();
        } else {
            TKernMultiLink* links = DeductedAdvances(this);
            // Without a frozen gross amount the VAT is taken from the links as gross less net and
            // put on the frozen net amount. A frozen net of 500.00 with links of 540.50 gross and
            // 500.00 net gives 540.50.
            value = curr::Add(Read(verrVorschussEffektivMember(), s),
                              curr::Sub(SumOf(links, "BetragBrutto", s, true), SumOf(links, "BetragNetto", s, true)));
        }
    } else {
        value = SumOf(DeductedAdvances(this), "BetragBrutto", s, true);
    }
    SetCurrency(member, value);
}

// Derived as gross less net, so the three amounts add up whichever way the gross one was found.
void TRechnung::DeriveVorschussEffektivMWST(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? VorschussEffektivMWSTSubscriber_.get() : nullptr;
    SetCurrency(member, curr::Sub(Read(VorschussEffektivMitMWSTMember(), s), Read(VorschussEffektivMember(), s)));
}

// The VAT difference between the own VAT of the advances kept net and the
// invoice's rate on them.
void TRechnung::DeriveVorschussEffektivDiff(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? VorschussEffektivDiffSubscriber_.get() : nullptr;
    // After billing the frozen difference counts, since the links and the rate may have changed.
    if (IsBilled(this, s)) {
        SetCurrency(member, Read(verrVorschussEffektivDiffMember(), s));
        return;
    }
    TKernMultiLink* links = DeductedAdvances(this);
    // Needed here because the loop reads the links itself: SumOf would watch the list,
    // DeductedAdvances does not.
    WatchList(links, s);
    Currency net{}, gross{};
    for (int i = 0; i < links->Count(); ++i) {
        auto* advance = dynamic_cast<TVorschuss*>(links->GetKernObject(i));
        auto* link = dynamic_cast<TRechnungVorschussLink*>(links->GetLinkObject(i));
        // Advances kept gross are passed over. The flag is read with the subscriber, so switching
        // an advance to net brings it into the sum.
        if (!advance || !link || !ReadBool(advance->IsNettoMember(), s)) continue;
        net = curr::Add(net, Read(link->BetragNettoMember(), s));
        gross = curr::Add(gross, Read(link->BetragBruttoMember(), s));
    }
    // The rate is applied to the sum and rounded once, not per advance. With 1000.00 net, 1077.00
    // gross and a rate of 8.1 percent the VAT is 81.00 and the difference 1000.00 + 81.00 −
    // 1077.00 = 4.00.
    const Currency vat = Rounded(this, curr::Percent(net, Read(LeistMWSTSatzMember(), s)), s);
    SetCurrency(member, curr::Sub(curr::Add(net, vat), gross));
}

// ---------------------------------------------------------------- totals

void TRechnung::DeriveUmsatz(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? UmsatzSubscriber_.get() : nullptr;
    SetCurrency(member, curr::Add(curr::Add(Read(LeistWertExtNachRabattMember(), s), Read(SpesenExtMember(), s)),
                                  Read(AuslagenExtMember(), s)));
}

// The gross counterpart of Umsatz, built from the same three parts; a part added to one has to be
// added to the other.
void TRechnung::DeriveLeistSpesenExtMitMWST(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? LeistSpesenExtMitMWSTSubscriber_.get() : nullptr;
    SetCurrency(member, curr::Add(curr::Add(Read(LeistWertExtMitMWSTMember(), s), Read(SpesenExtMitMWSTMember(), s)),
                                  Read(AuslagenExtMitMWSTMember(), s)));
}

// Must not take in the deducted advances: GetVorschussAnteil reads this amount, or the gross one,
// to work out their shares, so including VorschussEffektiv here would make the derivation depend
// on itself.
void TRechnung::DeriveBetragNetto(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? BetragNettoSubscriber_.get() : nullptr;
    SetCurrency(member, curr::Add(Read(UmsatzMember(), s), Read(VorschussBetragMember(), s)));
}

// Leaves out the deducted advances for the same reason as the net amount. The advances charged on
// the invoice come in with their own VAT.
void TRechnung::DeriveBetragBrutto(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? BetragBruttoSubscriber_.get() : nullptr;
    SetCurrency(member, curr::Add(curr::Add(Read(LeistSpesenExtMitMWSTMember(), s), Read(VorschussBetragMember(), s)),
                                  Read(VorschussMWSTMember(), s)));
}

// As the difference of gross and net it holds the VAT of services, expenses, outlays and the
// advances charged here, but not that of the deducted ones.
void TRechnung::DeriveBetragMWST(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? BetragMWSTSubscriber_.get() : nullptr;
    SetCurrency(member, curr::Sub(Read(BetragBruttoMember(), s), Read(BetragNettoMember(), s)));
}

// The amount due: gross, less the deducted advances gross.
void TRechnung::DeriveTotal(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? TotalSubscriber_.get() : nullptr;
    if (IsBilled(this, s)) {
        SetCurrency(member, Read(verrTotalMember(), s));
        return;
    }
    // The first three terms are those of BetragBrutto; just here do the deducted advances come
    // off. A gross of 1081.00 with 540.50 deducted leaves 540.50 due. VorschussEffektivDiff does
    // not enter into it.
    SetCurrency(member, curr::Sub(curr::Add(curr::Add(Read(LeistSpesenExtMitMWSTMember(), s), Read(VorschussBetragMember(), s)),
                                            Read(VorschussMWSTMember(), s)),
                                  Read(VorschussEffektivMitMWSTMember(), s)));
}

void TRechnung::DeriveBetragBezahlt(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? BetragBezahltSubscriber_.get() : nullptr;
    // The amount entered by hand counts as long as no payment is linked; from the first payment on
    // it is replaced, not added to. With 200.00 entered and one payment of 150.00 the result is
    // 150.00. Watching the list first makes that switch noticed.
    TKernMultiLink* payments = zahlungenMember();
    WatchList(payments, s);
    SetCurrency(member, payments->Count() == 0 ? Read(xBetragBezahltMember(), s) : SumOf(payments, "Betrag", s));
}

// Payments keep counting after billing, while Total is then frozen. An overpaid invoice comes out
// negative: 540.50 less 600.00 gives −59.50.
void TRechnung::DeriveBetragOffen(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? BetragOffenSubscriber_.get() : nullptr;
    SetCurrency(member, curr::Sub(Read(TotalMember(), s), Read(BetragBezahltMember(), s)));
}

// ---------------------------------------------------------- hourly rates

void TRechnung::DeriveStdSatzInt(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? StdSatzIntSubscriber_.get() : nullptr;
    SetCurrency(member, HourlyRate(this, Read(LeistWertIntMember(), s), ReadInt(LeistMinutenIntMember(), s), s));
}

void TRechnung::DeriveStdSatzExt(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? StdSatzExtSubscriber_.get() : nullptr;
    SetCurrency(member, HourlyRate(this, Read(LeistWertExtMember(), s), ReadInt(LeistMinutenExtMember(), s), s));
}

// Sets the external value against the internal minutes, so it shows what an hour worked brings in.
// With 1200.00, 480 external and 600 internal minutes StdSatzExt is 150.00 and this rate 120.00.
void TRechnung::DeriveStdSatzEffektiv(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? StdSatzEffektivSubscriber_.get() : nullptr;
    SetCurrency(member, HourlyRate(this, Read(LeistWertExtMember(), s), ReadInt(LeistMinutenIntMember(), s), s));
}

// -------------------------------------------------------- exchange rates

void TRechnung::DeriveKurs(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? KursSubscriber_.get() : nullptr;
    Subscribe(WaehrungMember(), s, RequestResubscribe);
    double rate = 1.0;
    TWaehrung* lead = TWaehrung::GetLeitwaehrung();
    if (TWaehrung* currency = WaehrungObject(); currency && lead) {
        Subscribe(ValutaDatumMember(), s, RequestReevaluate);
        rate = currency->GetKursTo(lead, ValutaDatumMember()->GetAsDateTime(), s, RequestReevaluate);
    }
    KursMember()->SetAsFloat(rate);
}

// The rate to the currency of the project's type, if that type has an entry in xDatenbankFibu and
// a currency; in the other cases the same rate as Kurs.
void TRechnung::DeriveDebiKurs(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? DebiKursSubscriber_.get() : nullptr;
    TProjekt* projekt = ProjektOf(this, s);
    TProjektTyp* type = nullptr;
    if (projekt) {
        Subscribe(projekt->typMember(), s, RequestResubscribe);
        type = projekt->typObject();
    }
    // Both conditions are subscribed to before they are tested, so that filling in the missing one
    // later leads from the fallback to the type's currency.
    if (type) {
        Subscribe(type->xDatenbankFibuMember(), s, RequestResubscribe);
        Subscribe(type->waehrungMember(), s, RequestResubscribe);
    }
    Subscribe(WaehrungMember(), s, RequestResubscribe);
    TWaehrung* currency = WaehrungObject();
    // The invoice needs a currency of its own as well; without it there is nothing to convert from
    // and the fallback applies.
    if (type && !type->xDatenbankFibuMember()->GetAsString().empty() && type->waehrungObject() && currency) {
        Subscribe(ValutaDatumMember(), s, RequestReevaluate);
        DebiKursMember()->SetAsFloat(
            currency->GetKursTo(type->waehrungObject(), ValutaDatumMember()->GetAsDateTime(), s, RequestReevaluate));
        return;
    }
    // Reading the derived Kurs keeps the two rates equal here, its 1.0 for a missing currency
    // included.
    Subscribe(KursMember(), s, RequestReevaluate);
    DebiKursMember()->SetAsFloat(KursMember()->GetAsFloat());
}

// ----------------------------------------------------------------- dates

void TRechnung::DeriveValutaDatum(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? ValutaDatumSubscriber_.get() : nullptr;
    Subscribe(xValutaDatumMember(), s, RequestResubscribe);
    TDateTime date = 0;
    if (!xValutaDatumMember()->IsNull()) {
        date = xValutaDatumMember()->GetAsDate();
    } else {
        Subscribe(BisMember(), s, RequestResubscribe);
        // With the property on but Bis empty, the search goes on to the invoice date.
        if (GetBoolProperty("RechValutaDatumBis", s) && !BisMember()->IsNull()) {
            date = BisMember()->GetAsDate();
        } else {
            Subscribe(DatumMember(), s, RequestResubscribe);
            // The creation time is cut down to its day, because the other sources are plain dates
            // and the result is compared as a date below.
            date = DatumMember()->IsNull() ? DateOf(CreationDateTimeMember()->GetAsDateTime()) : DatumMember()->GetAsDate();
        }
    }
    ValutaDatumMember()->SetAsDate(date);
    // Keeps a second member in step with the derived date. It is written just when it is null or
    // differs, so that a mere recalculation does not change the object.
    if (sqlValutaDatumMember()->IsNull() || sqlValutaDatumMember()->GetAsDate() != date) sqlValutaDatumMember()->SetAsDate(date);
}

void TRechnung::DeriveFaelligDatum(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? FaelligDatumSubscriber_.get() : nullptr;
    Subscribe(DatumMember(), s, RequestReevaluate);
    // Without an invoice date there is no due date; the value date is not used in its place.
    if (DatumMember()->IsNull()) {
        FaelligDatumMember()->SetToNull();
        return;
    }
    Subscribe(DebiKonditionMember(), s, RequestResubscribe);
    // Holds when no condition is found, neither on the invoice nor through the project or the
    // property.
    int32_t days = 30;
    if (auto* condition = dynamic_cast<TDebiKondition*>(DebiKonditionMember()->GetKernObject()))
        days = ReadInt(condition->fristMember(), s);
    // Dates count in days, so adding the period moves the date by whole days: 15 January plus 30
    // is 14 February.
    FaelligDatumMember()->SetAsDate(DatumMember()->GetAsDate() + days);
}

// ---------------------------------------------- condition and address texts

void TRechnung::DeriveDebiKondition(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? DebiKonditionSubscriber_.get() : nullptr;
    Subscribe(xDebiKonditionMember(), s, RequestResubscribe);
    TKernObject* condition = xDebiKonditionObject();
    if (!condition) {
        if (TProjekt* projekt = ProjektOf(this, s)) {
            Subscribe(projekt->DebiKonditionMember(), s, RequestResubscribe);
            condition = projekt->DebiKonditionMember()->GetKernObject();
        } else {
            condition = GetObjectProperty("DebiKondition", s, RequestResubscribe);
        }
    }
    SetReference(member, condition);
}

// Needs a condition and a project, because the project gives the language; without either the text
// is empty, even if the invoice has a condition of its own.
void TRechnung::DeriveKonditionText(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? KonditionTextSubscriber_.get() : nullptr;
    std::string text;
    Subscribe(DebiKonditionMember(), s, RequestResubscribe);
    auto* condition = dynamic_cast<TKondition*>(DebiKonditionMember()->GetKernObject());
    TProjekt* projekt = ProjektOf(this, s);
    if (condition && projekt) {
        Subscribe(projekt->SpracheMember(), s, RequestReevaluate);
        const std::string language =
            projekt->SpracheMember()->IsNull() ? std::string() : projekt->SpracheMember()->GetStringRepresentation(1);
        TBAMLString* name = condition->bezeichnungMember();
        // With a language on the project the name is read, and subscribed to, in that language;
        // without one the name's own text is taken.
        if (!language.empty()) {
            name->SubscribeToLanguage(language, s, RequestReevaluate);
            text = name->GetStringByLanguage(language)->GetAsString();
        } else {
            text = ReadText(name, s);
        }
    }
    KonditionTextMember()->SetAsString(text);
}

// The address entered on the invoice, else the project's. The billing texts below do not start
// from this result but make the choice themselves.
void TRechnung::DeriveRechnungsadresse(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? RechnungsadresseSubscriber_.get() : nullptr;
    Subscribe(xRechnungsadresseMember(), s, RequestResubscribe);
    TKernObject* address = xRechnungsadresseObject();
    if (!address)
        if (TProjekt* projekt = ProjektOf(this, s)) {
            Subscribe(projekt->RechnungsadresseMember(), s, RequestResubscribe);
            address = projekt->RechnungsadresseMember()->GetKernObject();
        }
    SetReference(member, address);
}

namespace {

// A billing text: frozen when billed with a frozen address text, else from
// the entered billing address, else from the project; empty without project.
std::string BillingText(TRechnung* r, TKernSubscriber* s, TBAString* frozen, TBAString* (*ofAddress)(TAdresseintrag*),
                        TBAString* (*ofProject)(TProjekt*)) {
    // The frozen address text decides for all three texts. Once it is filled, an empty frozen
    // salutation stays empty, so a billed invoice does not mix frozen and current texts.
    if (IsBilled(r, s) && !ReadText(r->verrRechnungsAdressTextMember(), s).empty()) return ReadText(frozen, s);
    // Looks at the entered address, not the derived one: without an entry the project's own
    // billing texts apply, which need not be those of the project's billing address.
    Subscribe(r->xRechnungsadresseMember(), s, RequestResubscribe);
    if (TAdresseintrag* address = r->xRechnungsadresseObject()) return ReadText(ofAddress(address), s);
    if (TProjekt* projekt = ProjektOf(r, s)) return ReadText(ofProject(projekt), s);
    return {};
}

}  // namespace

// The lambdas name TBAString* as return type because a function pointer converts just from an
// exactly matching signature, even if a member has a derived string type.
void TRechnung::DeriveRechnungsAdressText(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? RechnungsAdressTextSubscriber_.get() : nullptr;
    RechnungsAdressTextMember()->SetAsString(BillingText(
        this, s, verrRechnungsAdressTextMember(), [](TAdresseintrag* a) -> TBAString* { return a->AdresstextMember(); },
        [](TProjekt* p) -> TBAString* { return p->RechnungsAdressTextMember(); }));
}

// The salutation follows the same source as the address text, so letter and address speak to the
// same recipient.
void TRechnung::DeriveRechnungsBriefanrede(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? RechnungsBriefanredeSubscriber_.get() : nullptr;
    RechnungsBriefanredeMember()->SetAsString(BillingText(
        this, s, verrRechnungsBriefanredeMember(), [](TAdresseintrag* a) -> TBAString* { return a->BriefanredeMember(); },
        [](TProjekt* p) -> TBAString* { return p->RechnungsBriefanredeMember(); }));
}

// The closing formula, chosen in the same way; the project's member spells Formel with a capital
// letter.
void TRechnung::DeriveRechnungsGrussformel(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? RechnungsGrussformelSubscriber_.get() : nullptr;
    RechnungsGrussformelMember()->SetAsString(BillingText(
        this, s, verrRechnungsGrussformelMember(), [](TAdresseintrag* a) -> TBAString* { return a->GrussformelMember(); },
        [](TProjekt* p) -> TBAString* { return p->RechnungsGrussFormelMember(); }));
}

// Passes the stored flag Gebucht on as a derived value; it depends on nothing else, not even on
// whether the invoice is billed.
void TRechnung::DeriveIsGebucht(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? IsGebuchtSubscriber_.get() : nullptr;
    IsGebuchtMember()->SetAsBoolean(ReadBool(GebuchtMember(), s));
}

}  // namespace kalmor
