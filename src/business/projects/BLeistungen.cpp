// Services: the values that follow from minutes, times and rates, the chain
// of member reactions, the external value and minutes of open services,
// validity, link rules, creation rights and the commands they offer.
//
// A value of minutes at an hourly rate is minutes × rate / 60 rounded once
// to four decimals, then to the step of the service's currency unless the
// setting "AnsaetzeNichtRunden" keeps the four decimals.
#include <algorithm>
#include <string>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/projects/BProjektEintraege.h"
#include "business/projects/BProjekte.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/glbProjekt.h"
#include "business/common/SettingsByName.h"
#include "business/users/BUsers.h"
#include "business/users/RightKinds.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernDerivedElementQueue.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "kern/KernObjectId.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

using projekte::IsTrue;

bool CommandCategory(int32_t category) { return category == 0 || category == 2; }

// The class tells the two states apart, not a flag: billing or reopening a service replaces the
// object through `ReplaceEntry` in `MakeVerrechnet` and `MakeOffen`.
bool IsBilled(TLeistung* s) { return s->InheritsFrom(TVerrechneteLeistung::StaticClass()); }

// Null counts as 0, so an unset pause or minutes member can go straight into a sum.
int32_t MinutesOf(TBAInteger* m) { return m->IsNull() ? 0 : m->GetAsInteger(); }

// A time of day is set when it is neither null nor -1.
bool TimeSet(TBAInteger* m) { return !m->IsNull() && m->GetAsInteger() != -1; }

// The reactions in `QorMemberChanged` write through this and its two siblings, so that a value
// that stays the same does not start another round of them. Null differs from 0 here: a null
// member gets the 0 written.
void SetInt(TBAInteger* m, int32_t value) {
    if (m->IsNull() || m->GetAsInteger() != value) m->SetAsInteger(value);
}

void SetAmount(TBACurrency* m, Currency value) {
    if (m->IsNull() || m->GetAsCurrency() != value) m->SetAsCurrency(value);
}

void SetBool(TBABoolean* m, bool value) {
    if (m->IsNull() || m->GetAsBoolean() != value) m->SetAsBoolean(value);
}

// The minutes that the times describe.
int32_t MinutesOfTimes(TLeistung* s) {
    // From 480 to 570 with a pause of 15 gives 75 before rounding. A pause longer than the span
    // gives a negative number, which the lower bound turns into 0.
    const int32_t span =
        MinutesOf(s->MinutenIntBisMember()) - MinutesOf(s->MinutenIntVonMember()) - MinutesOf(s->MinutenPauseMember());
    return std::max(0, RoundMinutes(projekte::TimerRoundUp(), span));
}

// wert / rate × 60, rounded to whole minutes and then to the rounding unit of
// minutes; 0 unless the rate is above 0.
int32_t MinutesOfValue(Currency wert, Currency rate) {
    // This guards the division below as well: a rate of 0 would be the divisor.
    if (rate.Scaled <= 0) return 0;
    // Amounts are held as integers scaled by 10000, and the rate's scale cancels the one in the
    // factor, so the result is again minutes with four decimals. 150 at a rate of 100: 1500000 ×
    // 600000 / 1000000 = 900000, that is 90.0000 minutes.
    const Currency minutes = curr::MulDiv(wert, 60 * 10000, rate.Scaled);
    // The step of 10000 is one whole minute, so the integer division in the next line cuts nothing
    // off.
    const Currency whole = curr::RoundToStep(minutes, Currency::FromScaled(10000));
    // The direction is fixed here and does not follow "TimerRoundUp", unlike the minutes made from
    // times.
    return RoundMinutes(false, static_cast<double>(whole.Scaled / 10000));
}

// Gives nullptr when the name finds no member, or one that is not a link.
TKernObjectReference* Link(TKernObject* object, const char* name) {
    return dynamic_cast<TKernObjectReference*>(object->FindMemberByName(name));
}

}  // namespace

namespace projekte {

// The link is followed with re-subscription because the conversion and rounding read further
// members of whichever currency it points to. The result is nullptr for a service without a
// currency, and callers must expect that.
TWaehrung* CurrencyOf(TLeistung* service, TKernSubscriber* s) {
    Subscribe(service->WaehrungMember(), s, RequestResubscribe);
    return dynamic_cast<TWaehrung*>(service->WaehrungMember()->GetKernObject());
}

// With `always` the setting is neither read nor followed, so a value derived that way does not
// depend on it.
Currency RoundToServiceCurrency(TLeistung* service, Currency amount, bool always, TKernSubscriber* s) {
    if (!always && GetBoolProperty("AnsaetzeNichtRunden", s)) return amount;
    return RoundToCurrency(CurrencyOf(service, s), s, amount);
}

// The existence is asked first because a missing setting has to count as true, while one that is
// present may say false.
bool TimerRoundUp() { return TProperty::PropertyByName("TimerRoundUp") ? GetBoolProperty("TimerRoundUp") : true; }

}  // namespace projekte

namespace {

// Minutes at an hourly rate, rounded to the service's currency unless the
// rates are not rounded.
Currency ValueOfMinutes(TLeistung* s, TBAInteger* minutes, TBACurrency* rate) {
    // No subscriber is passed, since the reactions store the result in a member and run again when
    // minutes or rate change. 50 minutes at 100 are 83.3333, which a currency step of 0.05 makes
    // 83.35; with "AnsaetzeNichtRunden" 83.3333 stays.
    return projekte::RoundToServiceCurrency(s, curr::MinutesAtRate(MinutesOf(minutes), rate->GetAsCurrency()), false, nullptr);
}

// The value's text is made only when the line is written.
template <class ValueText>
void LogValue(TLeistung* s, const char* member, ValueText valueText) {
    if (!IsDebugLogEnabled("BProjekte")) return;
    const std::string value = valueText();
    TProjekt* projekt = s->GetProjekt();
    TProjektbearbeiter* employee = s->GetBearbeiter();
    LogDebug("BProjekte", Format("%s = %s. Leistung %s:%s:%s:%s:%s.",
                                 {member, value, s->GetId() ? s->GetId()->AsString() : std::string(),
                                  projekt ? projekt->CodeMember()->GetAsString() : std::string(),
                                  employee ? employee->GetStringRepresentation(1) : std::string(),
                                  DateToStr(s->DatumMember()->GetAsDateTime()), s->TextMember()->GetAsString()}));
}

// Whether the activity (the phase's link for it, else the activity itself)
// prices pieces.
void SetPieceFlag(TLeistung* s) {
    // Without an activity the flag keeps its last value.
    TTaetigkeit* activity = s->typObject();
    if (!activity) return;
    TProjektPhase* phase = s->GetPhase();
    TUserEintrag* link = phase ? phase->GetLinkForEntryType(activity, s->GetBearbeiter()) : nullptr;
    // The price member is looked up by name on the link. A link that has no such currency member
    // leaves the decision to the activity.
    auto* linked = link ? dynamic_cast<TBACurrency*>(link->FindMemberByName("Stueckwert")) : nullptr;
    // What counts is null or not null, so a piece price of 0 still makes a piece service. A link
    // whose price is null wins over an activity that has one, and the service is then priced by
    // time.
    const bool piece = linked ? !linked->IsNull() : !activity->StueckwertMember()->IsNull();
    SetBool(s->IsStueckLeistungMember(), piece);
}

// The same value for every expense recorded with the service.
void ForExpenses(TLeistung* s, const char* member, const Variant& value) {
    // Expenses that lack the member, or have a link under that name, are passed over without an
    // error.
    TKernMultiLink* expenses = s->SpesenMember();
    for (int i = 0; i < expenses->Count(); ++i)
        if (TKernObject* expense = expenses->GetKernObject(i))
            if (auto* m = dynamic_cast<TKernAttribute*>(expense->FindMemberByName(member))) m->SetAsVariant(value);
}

// The variant for links writes only where the target differs. A null target clears the link, which
// is how the expenses follow a service that loses its phase.
void ForExpenses(TLeistung* s, const char* member, TKernObject* target) {
    TKernMultiLink* expenses = s->SpesenMember();
    for (int i = 0; i < expenses->Count(); ++i)
        if (TKernObject* expense = expenses->GetKernObject(i))
            if (TKernObjectReference* link = Link(expense, member); link && link->GetKernObject() != target)
                link->SetKernObject(target);
}

}  // namespace

// ----------------------------------------------------------------- values

void TLeistung::SetMinutenExt(int32_t minuten, bool dontfix) {
    // A billed service shows `verrMinutenExt`, so the open-side member is left alone.
    if (IsBilled(this)) return;
    // The write sets off the reaction that makes `xWertExt` from these minutes at the external
    // rate, unless the service is priced by piece.
    xMinutenExtMember()->SetAsInteger(minuten);
    // Once fixed, later changes of the internal minutes no longer overwrite the external ones.
    // With `dontfix` the flag stays as it was; it is not cleared.
    if (!dontfix) ExtFixiertMember()->SetAsBoolean(true);
}

void TLeistung::SetWertExt(Currency wert, bool dontFix) {
    // The minutes come from the internal rate, although the value they stand for is the external
    // one. Without a rate above 0 they are 0.
    const int32_t minutes = MinutesOfValue(wert, AnsatzIntMember()->GetAsCurrency());
    if (IsTrue(PauschalMember()) || IsTrue(IsStueckLeistungMember())) {
        // For flat and piece services the given value itself must survive. Without the suppression
        // the reaction to the new minutes would replace the value of a flat service by minutes at
        // the external rate. It ends with this block, so the write of the fixed flag below has its
        // reactions again.
        TMemberChangedSuppression quiet;
        xWertExtMember()->SetAsCurrency(wert);
        xMinutenExtMember()->SetAsInteger(minutes);
    } else {
        // Only the minutes are written; the value follows from them in `QorMemberChanged` and can
        // differ from `wert`. With both rates at 100 and a rounding unit of one minute, 99 gives
        // 59.4, hence 59 minutes, and these are worth 98.3333 before currency rounding.
        xMinutenExtMember()->SetAsInteger(minutes);
    }
    if (!dontFix) ExtFixiertMember()->SetAsBoolean(true);
}

void TLeistung::SetWertInt(Currency wert) {
    const Currency rate = AnsatzIntMember()->GetAsCurrency();
    // Without a rate above 0 no minutes can stand for the value, so the service is left unchanged
    // instead of being set to 0 minutes.
    if (rate.Scaled <= 0) return;
    // `WertInt` is not written here: the reaction to the minutes computes it, so it ends up on a
    // value that whole, rounded minutes can give.
    MinutenIntMember()->SetAsInteger(MinutesOfValue(wert, rate));
}

// What decides which members a value reads is followed with re-subscription,
// so that a value derived again on another path follows what that path reads.
Currency TLeistung::CalcWertExt(TKernSubscriber* subscriber) {
    // A reason for zero comes before everything else, even before a fixed value.
    if (GetWertExtZero(subscriber, RequestResubscribe) != 0) return {};
    Subscribe(xWertExtMember(), subscriber, RequestReevaluate);
    const Currency wert = xWertExtMember()->IsNull() ? Currency{} : xWertExtMember()->GetAsCurrency();
    Subscribe(ExtFixiertMember(), subscriber, RequestResubscribe);
    const bool fixed = IsTrue(ExtFixiertMember());
    Subscribe(RechnungMember(), subscriber, RequestResubscribe);
    if (TRechnung* invoice = RechnungObject()) {
        Subscribe(invoice->PauschalMember(), subscriber, RequestResubscribe);
        if (IsTrue(invoice->PauschalMember())) {
            // A fixed value is not scaled. Leaving before the scale is subscribed also keeps a
            // fixed service from being derived again when the scale moves.
            if (fixed) return wert;
            Subscribe(invoice->PauschalScaleMember(), subscriber, RequestReevaluate);
            // An own value of 200 with a scale of 0.9 gives 180.
            return curr::MulFactor(wert, invoice->PauschalScaleMember()->GetAsFloat());
        }
    }
    // Reached only when no flat invoice has decided the value, so the scales of invoice and phase
    // are never multiplied with each other.
    if (TProjektPhase* phase = GetPauschalPhase(subscriber)) {
        Subscribe(phase->AbgeschlossenMember(), subscriber, RequestResubscribe);
        // The phase scales its services only once it is completed; until then the own value is
        // shown.
        if (IsTrue(phase->AbgeschlossenMember())) {
            if (fixed) return wert;
            Subscribe(phase->PauschalScaleMember(), subscriber, RequestReevaluate);
            return curr::MulFactor(wert, phase->PauschalScaleMember()->GetAsFloat());
        }
    }
    return wert;
}

int32_t TLeistung::CalcMinutenExt(TKernSubscriber* subscriber) {
    Subscribe(xMinutenExtMember(), subscriber, RequestReevaluate);
    const int32_t minutes = MinutesOf(xMinutenExtMember());
    Subscribe(IsStueckLeistungMember(), subscriber, RequestResubscribe);
    Subscribe(PauschalMember(), subscriber, RequestResubscribe);
    // `follows` stays true while the service is priced by its time. Each check below can only turn
    // it to false, and the first one that does spares the later ones their reads. That loses no
    // update, because what turned it false is itself followed with re-subscription.
    bool follows = !IsTrue(IsStueckLeistungMember()) && !IsTrue(PauschalMember());
    TKernObjectReference* phaseLink = Link(this, "phase");
    Subscribe(phaseLink, subscriber, RequestResubscribe);
    if (TProjektPhase* phase = GetPhase(); follows && phase) {
        Subscribe(phase->verrechenbarMember(), subscriber, RequestResubscribe);
        Subscribe(phase->PauschalMember(), subscriber, RequestResubscribe);
        // A phase that is not billable, or is flat, cuts the tie between minutes and value.
        follows = IsTrue(phase->verrechenbarMember()) && !IsTrue(phase->PauschalMember());
    }
    Subscribe(typMember(), subscriber, RequestResubscribe);
    if (TTaetigkeit* activity = typObject(); follows && activity) {
        Subscribe(activity->VerrechenbarMember(), subscriber, RequestResubscribe);
        follows = IsTrue(activity->VerrechenbarMember());
    }
    Subscribe(RechnungMember(), subscriber, RequestResubscribe);
    if (TRechnung* invoice = RechnungObject(); follows && invoice) {
        Subscribe(invoice->PauschalMember(), subscriber, RequestResubscribe);
        follows = !IsTrue(invoice->PauschalMember());
    }
    if (follows) return minutes;
    Subscribe(AnsatzIntMember(), subscriber, RequestReevaluate);
    Subscribe(WertExtMember(), subscriber, RequestReevaluate);
    // The value is the derived one, with the scales already applied, turned back into time at the
    // internal rate: a scaled value of 90 at 120 shows as 45 minutes. With no rate above 0 the
    // result is 0.
    return MinutesOfValue(WertExtMember()->GetAsCurrency(), AnsatzIntMember()->GetAsCurrency());
}

// ------------------------------------------------------------ derivations

namespace {

// Minutes at an hourly rate, always rounded to the service's currency.
void RoundedValue(TLeistung* service, TBACurrency* rate, TBACurrency* result, TKernSubscriber* s) {
    // Minutes and rate are read on every path, so a change of them only needs a new evaluation.
    // The currency link is the one source here that is followed with re-subscription.
    Subscribe(service->MinutenIntMember(), s, RequestReevaluate);
    Subscribe(rate, s, RequestReevaluate);
    const Currency value = curr::MinutesAtRate(MinutesOf(service->MinutenIntMember()), rate->GetAsCurrency());
    // `true` leaves "AnsaetzeNichtRunden" out: cost and employee values are on the currency step
    // even where the internal and external values keep four decimals.
    result->SetAsCurrency(projekte::RoundToServiceCurrency(service, value, true, s));
}

}  // namespace

// In this and the other derivations, `subscribe` being false means a plain computation: the null
// subscriber is passed down and no source is followed.
void TLeistung::DeriveWertKosten(TKernElement*, bool subscribe) {
    RoundedValue(this, AnsatzKostenMember(), WertKostenMember(), subscribe ? WertKostenSubscriber_.get() : nullptr);
}

void TLeistung::DeriveWertBearbeiter(TKernElement*, bool subscribe) {
    RoundedValue(this, AnsatzBearbeiterMember(), WertBearbeiterMember(), subscribe ? WertBearbeiterSubscriber_.get() : nullptr);
}

void TLeistung::DeriveManipulierbar(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? ManipulierbarSubscriber_.get() : nullptr;
    Subscribe(ExtFixiertMember(), s, RequestReevaluate);
    Subscribe(VerdecktMember(), s, RequestReevaluate);
    Subscribe(IsStueckLeistungMember(), s, RequestReevaluate);
    // Fixed, hidden and piece services are excluded, each on its own. The reaction to a lost
    // invoice relies on this when it decides whose minutes to reset.
    ManipulierbarMember()->SetAsBoolean(!IsTrue(ExtFixiertMember()) && !IsTrue(VerdecktMember()) &&
                                        !IsTrue(IsStueckLeistungMember()));
}

void TLeistung::DeriveMinutenExt(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? MinutenExtSubscriber_.get() : nullptr;
    int32_t minutes = 0;
    // A billed service reads the minutes frozen at billing, so later changes of rates, phase or
    // activity do not reach them.
    if (auto* billed = dynamic_cast<TVerrechneteLeistung*>(this)) {
        Subscribe(billed->verrMinutenExtMember(), s, RequestReevaluate);
        minutes = MinutesOf(billed->verrMinutenExtMember());
    } else {
        minutes = CalcMinutenExt(s);
    }
    MinutenExtMember()->SetAsInteger(minutes);
    // The stored copy is written only on a difference, because a write to it marks the service
    // sums as out of date in `QorMemberChanged`.
    SetInt(sqlMinutenExtMember(), minutes);
}

namespace {

// A value of the service converted into the lead currency at its conversion
// date; unchanged without a currency.
void ToLeadCurrency(TLeistung* service, TBACurrency* value, TBACurrency* result, TKernSubscriber* s) {
    Subscribe(value, s, RequestReevaluate);
    const Currency amount = value->GetAsCurrency();
    TWaehrung* currency = projekte::CurrencyOf(service, s);
    TWaehrung* lead = TWaehrung::GetLeitwaehrung();
    // The same currency, a missing one or no lead currency all give the amount as it is. The
    // conversion date is then not followed, since it has no influence.
    if (!currency || !lead || currency == lead) {
        result->SetAsCurrency(amount);
        return;
    }
    Subscribe(service->UmrechnungsDatumMember(), s, RequestReevaluate);
    // The subscriber goes along so that the conversion can follow what it reads itself.
    result->SetAsCurrency(currency->ConvertTo(lead, service->UmrechnungsDatumMember()->GetAsDateTime(), amount, s));
}

}  // namespace

void TLeistung::DeriveWertIntLW(TKernElement*, bool subscribe) {
    ToLeadCurrency(this, WertIntMember(), WertIntLWMember(), subscribe ? WertIntLWSubscriber_.get() : nullptr);
}

void TLeistung::DeriveWertKostenLW(TKernElement*, bool subscribe) {
    ToLeadCurrency(this, WertKostenMember(), WertKostenLWMember(), subscribe ? WertKostenLWSubscriber_.get() : nullptr);
}

void TLeistung::DeriveWertBearbeiterLW(TKernElement*, bool subscribe) {
    ToLeadCurrency(this, WertBearbeiterMember(), WertBearbeiterLWMember(),
                   subscribe ? WertBearbeiterLWSubscriber_.get() : nullptr);
}

void TLeistung::DeriveTextVoll(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? TextVollSubscriber_.get() : nullptr;
    Subscribe(TextMember(), s, RequestReevaluate);
    // The activity decides whether its text is read at all, hence re-subscription. "Beratung" as
    // the activity's text and "Telefonat" as the service's own give "Beratung Telefonat".
    Subscribe(typMember(), s, RequestResubscribe);
    std::string text = TextMember()->GetAsString();
    if (typObject()) {
        Subscribe(TypTextMember(), s, RequestReevaluate);
        text = TypTextMember()->GetAsString() + " " + text;
    }
    TextVollMember()->SetAsString(text);
}

void TLeistung::DeriveTaetigkeitenLookup(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? TaetigkeitenLookupSubscriber_.get() : nullptr;
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    // The links are followed before any of them is read, so a list that is empty for want of a
    // project is filled as soon as one is assigned.
    Subscribe(Link(this, "Projekt"), s, RequestResubscribe);
    Subscribe(Link(this, "phase"), s, RequestResubscribe);
    Subscribe(Link(this, "Bearbeiter"), s, RequestResubscribe);
    if (TProjekt* projekt = GetProjekt())
        projekt->GetEntryTypeLookup(0, GetPhase(), GetBearbeiter(), list, s);
}

void TLeistung::DeriveTaetigkeitenLookupOpen(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? TaetigkeitenLookupOpenSubscriber_.get() : nullptr;
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    // The phase is neither passed on nor followed: this list offers the activities for project and
    // employee whatever phase the service is in.
    Subscribe(Link(this, "Projekt"), s, RequestResubscribe);
    Subscribe(Link(this, "Bearbeiter"), s, RequestResubscribe);
    if (TProjekt* projekt = GetProjekt())
        projekt->GetEntryTypeLookup(0, nullptr, GetBearbeiter(), list, s);
}

void TLeistung::DeriveWertExt(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertExtSubscriber_.get() : nullptr;
    Currency value{};
    // As with the minutes, a billed service takes the value stored at billing and an open one
    // computes it. Both go through `SetDerivedWertExt`, so the result is written in one place.
    if (auto* billed = dynamic_cast<TVerrechneteLeistung*>(this)) {
        Subscribe(billed->verrWertExtMember(), s, RequestReevaluate);
        value = billed->verrWertExtMember()->GetAsCurrency();
    } else {
        value = CalcWertExt(s);
    }
    projekte::SetDerivedWertExt(this, value);
}

namespace {

// The invoice of a billed service, nullptr for an open one or without one.
TRechnung* BilledOn(TLeistung* service, TKernSubscriber* s) {
    // An open service gives nullptr even when it is already assigned to an invoice; currency and
    // conversion date then come from the base class.
    return IsBilled(service) ? service->GetRechnung(s, true, RequestResubscribe) : nullptr;
}

}  // namespace

void TLeistung::DeriveWaehrung(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? WaehrungSubscriber_.get() : nullptr;
    if (TRechnung* invoice = BilledOn(this, s)) {
        Subscribe(invoice->WaehrungMember(), s, RequestResubscribe);
        static_cast<TKernObjectReference*>(member)->SetKernObject(invoice->WaehrungObject());
        return;
    }
    TProjektEintrag::DeriveWaehrung(member, subscribe);
}

void TLeistung::DeriveUmrechnungsDatum(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? UmrechnungsDatumSubscriber_.get() : nullptr;
    if (TRechnung* invoice = BilledOn(this, s)) {
        Subscribe(invoice->BisMember(), s, RequestReevaluate);
        // The end of the invoice's period comes before the invoice date: with `Bis` on 31 March
        // and `Datum` on 5 April, 31 March is used. `Bis` is followed in either case, since it
        // makes the choice.
        TBADate* date = invoice->BisMember()->IsNull() ? invoice->DatumMember() : invoice->BisMember();
        Subscribe(date, s, RequestReevaluate);
        // With both dates null the conversion date becomes null too; otherwise the time of day is
        // cut off.
        if (date->IsNull()) UmrechnungsDatumMember()->SetToNull();
        else UmrechnungsDatumMember()->SetAsDate(DateOf(date->GetAsDateTime()));
        return;
    }
    TProjektEintrag::DeriveUmrechnungsDatum(member, subscribe);
}

void TLeistung::DeriveMWSTBetrag(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? MWSTBetragSubscriber_.get() : nullptr;
    Subscribe(WertExtMember(), s, RequestReevaluate);
    Subscribe(MWSTSatzMember(), s, RequestReevaluate);
    // The rate is a percentage: 200 at 8 gives 16. The result is not rounded to the currency step
    // here.
    MWSTBetragMember()->SetAsCurrency(curr::Percent(WertExtMember()->GetAsCurrency(), MWSTSatzMember()->GetAsCurrency()));
}

void TLeistung::DeriveLohnArt(TKernElement* member, bool subscribe) {
    TProjektEintrag::DeriveLohnArt(member, subscribe);
    // The default is only a fallback for when the base class found nothing. It is neither read nor
    // followed while a wage type is there.
    if (!LohnArtMember()->GetAsString().empty()) return;
    TKernSubscriber* s = subscribe ? LohnArtSubscriber_.get() : nullptr;
    if (TProperty::PropertyByName("DefaultLohnArtLeistungen", s))
        LohnArtMember()->SetAsString(GetPropertyAsString("DefaultLohnArtLeistungen", s));
}

void TLeistung::DeriveWertExtReason(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertExtReasonSubscriber_.get() : nullptr;
    Subscribe(WertExtMember(), s, RequestReevaluate);
    Subscribe(xWertExtMember(), s, RequestReevaluate);
    const Currency own = xWertExtMember()->IsNull() ? Currency{} : xWertExtMember()->GetAsCurrency();
    // A reason is given only when the shown value departs from the own one. An own value of 200
    // scaled to 180 asks the base class for the reason, while a scale of 1 leaves the text empty.
    if (WertExtMember()->GetAsCurrency() == own) WertExtReasonMember()->SetAsString("");
    else TProjektEintrag::DeriveWertExtReason(member, subscribe);
}

// A billed service keeps the external value and minutes the open one had.
TProjektEintrag* TOffeneLeistung::MakeVerrechnet() {
    WertExtMember()->GetAsCurrency();  // brings the copies for the database up to date
    MinutenExtMember()->GetAsInteger();
    // The function copies from the stored copies, which is why the two reads above must come
    // first. Its casts rely on `true` asking for a billed replacement of this open service.
    return projekte::ReplaceEntry(this, true, [](TProjektEintrag* from, TProjektEintrag* to) {
        auto* open = static_cast<TOffeneLeistung*>(from);
        auto* billed = static_cast<TVerrechneteLeistung*>(to);
        billed->verrWertExtMember()->Assign(open->sqlWertExtMember());
        billed->verrMinutenExtMember()->Assign(open->sqlMinutenExtMember());
    });
}

// There is no copy function in this direction: the `verr` members belong to the billed class, and
// an open service computes its value and minutes anew.
TProjektEintrag* TVerrechneteLeistung::MakeOffen() { return projekte::ReplaceEntry(this, false); }

// The external value and minutes keep the copies that the sums of the
// database read: after a change of what they derive from, they are derived
// again before the next save even when nobody reads them.
TKernDerivedElementSubscriber* TOffeneLeistung::CreateDerivedElementSubscriber(TKernMember* member) {
    if (member == WertExtMember() || member == MinutenExtMember()) return new TKernDerivedElementQueue(member);
    return TLeistung::CreateDerivedElementSubscriber(member);
}

// ------------------------------------------------------------- reactions

void TLeistung::InitializeNew() {
    TProjektEintrag::InitializeNew();
    // Null and not 0, because `TimeSet` takes 0 as a time that was entered, namely midnight.
    MinutenIntVonMember()->SetToNull();
    MinutenIntBisMember()->SetToNull();
    MinutenPauseMember()->SetToNull();
    DatumMember()->SetAsDate(Today());
    SetxMWSTTypObject(nullptr);
    sqlMinutenExtMember()->SetAsInteger(0);
}

void TLeistung::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TProjektEintrag::QorMemberChanged(Session, Sender);
    // The comparisons below need this. For a changed attribute the three link pointers are
    // nullptr, and a null sender would be equal to them.
    if (!Sender) return;
    // Only a changed link can be one of the three links: for an attribute
    // none of them is looked up by its name.
    const bool byLink = dynamic_cast<TKernObjectReference*>(Sender) != nullptr;
    TKernObjectReference* projektLink = byLink ? Link(this, "Projekt") : nullptr;
    TKernObjectReference* phaseLink = byLink ? Link(this, "phase") : nullptr;
    TKernObjectReference* employeeLink = byLink ? Link(this, "Bearbeiter") : nullptr;
    const std::string name = Sender == projektLink ? "Projekt" : Sender == phaseLink ? "phase" : "";
    // These changes mark the session's service sums as out of date. The stored copies of external
    // value and minutes are among them, so a derivation that changes a copy counts as well.
    // Without a session there is nothing to mark.
    if ((!name.empty() || Sender == DatumMember() || Sender == MinutenIntMember() || Sender == WertIntMember() ||
         Sender == AnsatzKostenMember() || Sender == sqlMinutenExtMember() || Sender == sqlWertExtMember() ||
         Sender == RechnungMember() || Sender == IsStueckLeistungMember() || Sender == PauschalMember()) &&
        glbProjekt::Session())
        glbProjekt::Session()->LeistSumsOutOfDateMember()->SetAsBoolean(true);

    const bool piece = IsTrue(IsStueckLeistungMember());
    if (Sender == MinutenIntMember()) {
        SetAmount(WertIntMember(), ValueOfMinutes(this, MinutenIntMember(), AnsatzIntMember()));
        // The external minutes follow the internal ones until someone fixes them; their own
        // reaction then computes the external value. Piece services get their value from the count
        // instead.
        if (!IsTrue(ExtFixiertMember()) && !piece) SetInt(xMinutenExtMember(), MinutesOf(MinutenIntMember()));
        // Times that no longer describe the minutes are dropped. From 480 to 540 describes 60;
        // typing 90 clears start, end and pause. Minutes that came from the times themselves match
        // and keep them.
        if (TimeSet(MinutenIntVonMember()) && TimeSet(MinutenIntBisMember()) &&
            MinutesOfTimes(this) != MinutesOf(MinutenIntMember())) {
            // Clearing the start first makes `TimeSet` false, so the reactions to these three
            // writes cannot overwrite the minutes just typed.
            MinutenIntVonMember()->SetToNull();
            MinutenIntBisMember()->SetToNull();
            MinutenPauseMember()->SetToNull();
        }
        LogValue(this, "minutenInt", [this] { return std::to_string(MinutesOf(MinutenIntMember())); });
    } else if (Sender == WertIntMember()) {
        LogValue(this, "wertint", [this] { return CurrToStr(WertIntMember()->GetAsCurrency()); });
    } else if (Sender == MinutenIntVonMember() || Sender == MinutenIntBisMember() || Sender == MinutenPauseMember()) {
        // A range with only one end entered leaves the minutes as they are.
        if (TimeSet(MinutenIntVonMember()) && TimeSet(MinutenIntBisMember()))
            SetInt(MinutenIntMember(), MinutesOfTimes(this));
    } else if (Sender == xMinutenExtMember()) {
        if (!piece) SetAmount(xWertExtMember(), ValueOfMinutes(this, xMinutenExtMember(), AnsatzExtMember()));
    } else if (Sender == AnsatzIntMember()) {
        SetAmount(WertIntMember(), ValueOfMinutes(this, MinutenIntMember(), AnsatzIntMember()));
        // The external rate takes over the internal one, and its reaction renews the external
        // value. For a piece service it is a price per piece, so an hourly rate must not replace
        // it.
        if (!piece) SetAmount(AnsatzExtMember(), AnsatzIntMember()->GetAsCurrency());
    } else if (Sender == AnsatzExtMember()) {
        // Price times count, always on the currency step: 12.50 for 3 pieces gives 37.50. A piece
        // service without a count keeps its value.
        if (piece && !StueckZahlMember()->IsNull())
            SetAmount(xWertExtMember(),
                      projekte::RoundToServiceCurrency(
                          this, curr::MulFactor(AnsatzExtMember()->GetAsCurrency(), StueckZahlMember()->GetAsFloat()),
                          true, nullptr));
        else if (!piece)
            SetAmount(xWertExtMember(), ValueOfMinutes(this, xMinutenExtMember(), AnsatzExtMember()));
    } else if (Sender == VerdecktMember()) {
        // Hidden, the service is no longer adjustable: the others carry it.
        ManipulierbarMember()->SetDeriverState(KernDeriverValueOutOfDate);
        // The invoice is told of hiding and of showing again. The flag was marked stale before, so
        // a read of it during this call derives it anew.
        if (TRechnung* invoice = RechnungObject()) invoice->HandleVerdeckteLeistung(this);
    } else {
        if (Sender == StueckZahlMember() && piece && !StueckZahlMember()->IsNull())
            SetAmount(xWertExtMember(), curr::MulFactor(AnsatzExtMember()->GetAsCurrency(), StueckZahlMember()->GetAsFloat()));
        if (Sender == IsStueckLeistungMember()) projekte::RerateAutomatically(this);
        if (Sender == typMember()) {
            // The phase is settled first, because `SetPieceFlag` looks for the price on the
            // phase's link to the activity.
            UpdatePhase();
            if (TTaetigkeit* activity = typObject()) SetBool(VerdecktMember(), IsTrue(activity->VerdeckenMember()));
            projekte::RerateAutomatically(this);
            SetPieceFlag(this);
            UpdateStueckwert();
        } else if (Sender == projektLink) {
            // An invoice assignment does not survive a change of project.
            if (RechnungObject()) SetRechnungObject(nullptr);
            UpdatePhase();
            TProjekt* projekt = GetProjekt();
            // The activity stays only if the new project lists it; without a project it is
            // cleared.
            if (typObject() && !(projekt && projekt->TaetigkeitenMember()->Includes(typObject()))) SettypObject(nullptr);
            projekte::RerateAutomatically(this);
            ForExpenses(this, "Projekt", projekt);
        } else if (Sender == employeeLink) {
            TProjektbearbeiter* employee = GetBearbeiter();
            // Removing the phase starts the reaction for the phase link, nested in this one,
            // before the rates are determined for the new employee.
            if (TProjektPhase* phase = GetPhase(); phase && !phase->BearbeiterAssigned(employee, true))
                phaseLink->SetKernObject(nullptr);
            projekte::RerateAutomatically(this);
            ForExpenses(this, "Bearbeiter", employee);
            UpdateStueckwert();
        } else if (Sender == DatumMember()) {
            UpdatePhase();
            ForExpenses(this, "Datum", Variant(DateOf(DatumMember()->GetAsDateTime())));
        } else if (Sender == phaseLink) {
            if (TProjektPhase* phase = GetPhase()) {
                // A phase brings its project along. The comparison keeps the reactions to project
                // and phase from setting each other off without end.
                if (TProjekt* projekt = phase->GetProjekt(); projekt && projektLink->GetKernObject() != projekt)
                    projektLink->SetKernObject(projekt);
                // Services of a flat phase that is not completed yet may not sit on an invoice.
                if (IsTrue(phase->PauschalMember()) && !IsTrue(phase->AbgeschlossenMember()) && RechnungObject())
                    SetRechnungObject(nullptr);
                TProjektbearbeiter* employee = GetBearbeiter();
                if (IsTrue(phase->TaetigkeitenZuordnungMember()))
                    if (TProjekt* projekt = phase->GetProjekt()) {
                        TKernObjectList allowed(GetKernSystem());
                        projekt->GetEntryTypeLookup(0, phase, employee, &allowed, nullptr);
                        // If the phase restricts its activities and exactly one is possible, it is
                        // chosen. With none or several the present activity goes on to the check
                        // below.
                        if (allowed.Count() == 1) SettypObject(dynamic_cast<TTaetigkeit*>(allowed.GetKernObject(0)));
                    }
                if (typObject() && !phase->EntryTypeAllowed(typObject(), employee)) SettypObject(nullptr);
            }
            TProjektPhase* flat = GetPauschalPhase();
            // A service that comes into a flat phase after its completion is marked, and
            // `IsVerrechenbar` lets it be billed on its own. Without such a phase the mark is
            // taken away.
            SetBool(nacherfasstMember(), flat && IsTrue(flat->AbgeschlossenMember()));
            projekte::RerateAutomatically(this);
            ForExpenses(this, "phase", GetPhase());
            SetPieceFlag(this);
            UpdateStueckwert();
        } else if (Sender == RechnungMember()) {
            // Off the invoice, the external minutes return to the internal ones. Hidden services
            // are asked for separately because `Manipulierbar` is false for them; fixed and piece
            // services that are not hidden keep their minutes.
            if (!RechnungObject() && (IsTrue(ManipulierbarMember()) || IsTrue(VerdecktMember())))
                SetInt(xMinutenExtMember(), MinutesOf(MinutenIntMember()));
        }
    }
}

// ------------------------------------------------- rights, links, validity

bool TOffeneLeistung::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool& IsFinal) {
    TProjektbearbeiter* login = SessionLogin(session);
    if (!login) return false;
    // One of these rights is enough. Only a login holding none of them is left to the rule of the
    // base class.
    for (int kind : {kRightSupervisor, kRightManager, kRightSelfTracking, kRightTrackingController})
        if (UserHolds(login, kind, subscriber, RequestReevaluate)) return true;
    return TLeistung::DoCheckCreate(session, subscriber, IsFinal);
}

bool TVerrechneteLeistung::DoCheckCreate(TQorSession*, TKernSubscriber*, bool& IsFinal) {
    // A billed service comes into being through `MakeVerrechnet`, so direct creation is refused
    // whatever rights the login holds.
    IsFinal = true;
    return false;
}

bool TLeistung::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType, bool raiseException) {
    if (!TProjektEintrag::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    // Member names are compared without regard to case.
    const std::string name = text::UpperCase(membName);
    if (name == "PROJEKT") {
        if (!newValue)
            return projekte::Refuse(this, "CheckLinkMember", raiseException, Translate("Leistung ohne Projekt ist unzulässig."));
        TKernObjectReference* link = Link(this, "Projekt");
        auto* old = dynamic_cast<TProjekt*>(link->GetKernObject());
        if (old != newValue) {
            // A service that is on an invoice cannot be moved to another project.
            if (GetRechnung(nullptr, false)) return false;
            auto* target = dynamic_cast<TProjekt*>(newValue);
            // Both projects have to agree, the old one first, each asked about the list that holds
            // services of this state. Setting the same project again asks neither.
            const std::string list = IsBilled(this) ? "VerrechneteLeistungen" : "OffeneLeistungen";
            if (old && !old->CheckLinkMember(list, this, 2, raiseException)) return false;
            if (target && !target->CheckLinkMember(list, this, 1, raiseException)) return false;
        }
    } else if (name == "BEARBEITER") {
        // The timer belongs to the employee who runs it, so the service must stay his until it is
        // stopped. Only open services can have one.
        if (auto* open = dynamic_cast<TOffeneLeistung*>(this); open && open->timerMember()->Count() > 0)
            return projekte::Refuse(this, "CheckLinkMember", raiseException,
                                    Translate("User may not be changed when timer is running."));
    }
    return true;
}

bool TLeistung::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    bool valid = TProjektEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    TKernObjectReference* projektLink = Link(this, "Projekt");
    TKernObjectReference* employeeLink = Link(this, "Bearbeiter");
    TKernObjectReference* phaseLink = Link(this, "phase");
    // The links are watched even while empty, so that filling one brings the check up again.
    if (Resubscribe)
        for (TKernObjectReference* link : {projektLink, employeeLink, phaseLink}) WatchMember(link, Subscriber, RequestResubscribe);
    // Each failure adds its message and the checks go on, so the caller gets them all at once.
    auto invalid = [&](const char* text) {
        Messages.push_back(Translate(text));
        valid = false;
    };
    TProjekt* projekt = GetProjekt();
    TProjektbearbeiter* employee = GetBearbeiter();
    TProjektPhase* phase = GetPhase();
    if (!projekt) invalid("Projekt nicht zugeordnet");
    if (!employee) invalid("Bearbeiter nicht zugeordnet");
    // A phase is demanded only where the project has any.
    if (projekt && !phase && projekt->PhasenMember()->Count() > 0) invalid("Keine Phase angegeben");
    // Billed services are exempt, so a later change of the phase's assignments does not make them
    // invalid.
    if (!IsBilled(this) && phase && !phase->BearbeiterAssigned(employee, false, Resubscribe ? Subscriber : nullptr))
        invalid("Bearbeiter ist dieser Phase nicht zugeordnet");
    return valid;
}

void TLeistung::PrepareDelete() {
    if (TQorSession* session = glbProjekt::Session()) session->LeistSumsOutOfDateMember()->SetAsBoolean(true);
    TProjektEintrag::PrepareDelete();
}

bool TLeistung::IsVerrechenbar() {
    if (IsBilled(this)) return false;
    // Inside a flat phase the flat price covers the service, except for one recorded after the
    // phase was completed.
    return !GetPauschalPhase() || IsTrue(nacherfasstMember());
}

int32_t TLeistung::GetClassIconIndex() { return 7; }

void TLeistung::GetCommandNames(std::vector<std::string>& cmdList, int32_t category, TKernSubscriber* subscriber,
                                int32_t reqEvent) {
    TProjektEintrag::GetCommandNames(cmdList, category, subscriber, reqEvent);
    if (!CommandCategory(category)) return;
    TKernObjectReference* link = Link(this, "Projekt");
    if (!link) return;
    // Followed even without a project, so the command can appear once one with the needed right is
    // assigned.
    Subscribe(link, subscriber, RequestResubscribe);
    auto* projekt = dynamic_cast<TProjekt*>(link->GetKernObject());
    if (projekt && projekt->HasProjektleiterRight(glbProjekt::Session(), subscriber))
        cmdList.push_back("CMDANSATZNEUBERECHNEN");
}

}  // namespace kalmor
