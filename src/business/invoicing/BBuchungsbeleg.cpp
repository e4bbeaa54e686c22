// What an invoice hands to the debtor accounting and prints on its payment
// slip: the accounts it posts to (frozen when it is posted), its posting
// voucher with the debtor line first, the payment-slip parameters (frozen
// when it is billed, else its payment type's, else the settings), the
// reference number and the coding lines of the slip. A slip text that
// cannot be built shows "#FEHLER#:<message>#".
#include <string>
#include <vector>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/accounting/Belege.h"
#include "business/common/ObjectValues.h"
#include "business/core/BusinessClassSupport.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/common/SettingsByName.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/VESRUtils.h"
#include "kern/KernMultiLink.h"

namespace kalmor {

namespace {

// Passing s to the read also subscribes it, so a derived value that asks this is renewed when the
// invoice is posted or reopened. A null s just reads.
bool Posted(TRechnung* r, TKernSubscriber* s) { return ReadBool(r->GebuchtMember(), s); }

// The link is subscribed with RequestResubscribe because callers go on to read members of the
// project behind it. When the invoice gets another project, the subscriptions on the old one have
// to be replaced, not just the value. The result is null for an invoice without project.
TProjekt* ProjectOf(TRechnung* r, TKernSubscriber* s) {
    Subscribe(r->ProjektMember(), s, RequestResubscribe);
    return r->ProjektObject();
}

TAdresseintrag* BillingAddress(TRechnung* r, TKernSubscriber* s) {
    Subscribe(r->xRechnungsadresseMember(), s, RequestResubscribe);
    return r->xRechnungsadresseObject();
}

// The frozen account of a posted invoice, else the project's (empty
// without project).
void Account(TRechnung* r, TxonString* result, TxonString* frozen, TxonString* (TProjekt::*current)() const,
             TKernSubscriber* s) {
    // The posted flag picks the source, not whether the frozen text is filled: a posted invoice
    // whose frozen account is empty yields an empty account and does not fall back to the project.
    // The member pointer lets the three revenue accounts share this choice.
    std::string account;
    if (Posted(r, s)) account = ReadText(frozen, s);
    else if (TProjekt* projekt = ProjectOf(r, s)) account = ReadText((projekt->*current)(), s);
    result->SetAsString(account);
}

// Accepts null and objects of other classes, since the cast turns both into null. PaymentType can
// therefore chain its candidates without checking each address first.
TZahlungsTyp* TypeOf(TKernObject* address, TKernSubscriber* s) {
    auto* a = dynamic_cast<TAdresseintrag*>(address);
    if (!a) return nullptr;
    Subscribe(a->zahlungstypMember(), s, RequestResubscribe);
    return a->zahlungstypObject();
}

// The payment type of an open invoice: its billing address's, the
// project's, the project's billing address's, the customer's.
TZahlungsTyp* PaymentType(TRechnung* r, TKernSubscriber* s) {
    // The first payment type found ends the search. Each link is subscribed before it is tested,
    // so the steps that came up empty stay watched: if the result came from the customer and the
    // billing address later gets a type of its own, the subscriber is told.
    if (TZahlungsTyp* type = TypeOf(BillingAddress(r, s), s)) return type;
    TProjekt* projekt = ProjectOf(r, s);
    if (!projekt) return nullptr;
    Subscribe(projekt->zahlungstypMember(), s, RequestResubscribe);
    if (auto* type = dynamic_cast<TZahlungsTyp*>(projekt->zahlungstypMember()->GetKernObject())) return type;
    Subscribe(projekt->xRechnungsadresseMember(), s, RequestResubscribe);
    if (TZahlungsTyp* type = TypeOf(projekt->xRechnungsadresseObject(), s)) return type;
    Subscribe(projekt->KundeMember(), s, RequestResubscribe);
    // A null from this last step is a valid result. GetESRParams then turns to the settings.
    return TypeOf(projekt->KundeObject(), s);
}

// Bundles the seven output arguments of GetESRParams, so that the derivations below can take all
// of them and use the ones they need.
struct EsrParams {
    std::string teilnehmer, besrbank, besrkunde;
    bool referenz27 = false, plus = false, besr = false;
    int32_t pkstellen = 0;
};

EsrParams ParamsOf(TRechnung* r, TKernSubscriber* s) {
    EsrParams p;
    // The billed flag decides which set of members is read at all, so its change has to rebuild
    // the subscriptions. That is why RequestResubscribe is passed here as the requested event.
    r->GetESRParams(p.teilnehmer, p.referenz27, p.pkstellen, p.plus, p.besr, p.besrbank, p.besrkunde, s,
                    RequestResubscribe);
    return p;
}

// The text of a builder, or "#FEHLER#:<message>#" when it raises.
template <class Build>
std::string SlipText(Build build) {
    // Covers just what runs inside build. Values read before the call raise past it, and
    // exceptions not derived from std::exception also pass through. The message is translated on
    // its own before it is put into the translated frame.
    try {
        return build();
    } catch (const std::exception& e) {
        return Format(Translate("#FEHLER#:%s#"), {Translate(e.what())});
    }
}

TKernObjectList* Rows(TKernObjectList* list, TKernSubscriber* s) {
    Subscribe(list, s, RequestResubscribe);
    return list;
}

std::vector<TRechnungsTotal*> RowsOf(TKernObjectList* list, TKernSubscriber* s) {
    std::vector<TRechnungsTotal*> rows;
    Rows(list, s);
    // Entries of another class are left out, so the pointers returned are never null and callers
    // may use front() once they know the vector is not empty.
    for (int i = 0; i < list->Count(); ++i)
        if (auto* row = dynamic_cast<TRechnungsTotal*>(list->GetKernObject(i))) rows.push_back(row);
    return rows;
}

// A credit line of a total row: its account, VAT code and cost centre.
void RowLine(TBeleg* voucher, const std::string& text, TRechnungsTotal* row, Currency net, Currency tax,
             TKernSubscriber* s) {
    // The second argument makes this a credit line; the debtor line and the debits for deducted
    // advances pass false. Net and tax come from the caller, which chooses between the amounts
    // before and after discount.
    TBuchung* line = NewBuchung(voucher, true, text);
    line->KontoMember()->SetAsString(ReadText(row->ErtragsKontoMember(), s));
    line->MWSTCodeMember()->SetAsString(ReadText(row->MWSTCodeMember(), s));
    line->KostenstelleMember()->SetAsString(ReadText(row->KostenstelleMember(), s));
    line->BetragMember()->SetAsCurrency(net);
    line->BetragSteuerMember()->SetAsCurrency(tax);
}

}  // namespace

// ------------------------------------------------------------- accounts

void TRechnung::DeriveErtragskontoLeistungen(TKernElement*, bool subscribe) {
    // With subscribe false a null subscriber is handed down, so the value is computed without
    // registering for changes. The other derivations here follow the same pattern.
    Account(this, ErtragskontoLeistungenMember(), bhEKontoLeistungenMember(), &TProjekt::ErtragskontoLeistungenMember,
            subscribe ? ErtragskontoLeistungenSubscriber_.get() : nullptr);
}

void TRechnung::DeriveErtragskontoSpesen(TKernElement*, bool subscribe) {
    Account(this, ErtragskontoSpesenMember(), bhEKontoSpesenMember(), &TProjekt::ErtragskontoSpesenMember,
            subscribe ? ErtragskontoSpesenSubscriber_.get() : nullptr);
}

void TRechnung::DeriveErtragsKontoAuslagen(TKernElement*, bool subscribe) {
    Account(this, ErtragsKontoAuslagenMember(), bhEKontoAuslagenMember(), &TProjekt::ErtragsKontoAuslagenMember,
            subscribe ? ErtragsKontoAuslagenSubscriber_.get() : nullptr);
}

void TRechnung::DerivePersonenkonto(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? PersonenkontoSubscriber_.get() : nullptr;
    std::string account;
    // Does not go through Account, because an open invoice has one more source: the billing
    // address comes first, and the project is asked only when the address is missing or gives an
    // empty text. With "" from the address and "1100" in the project the result is "1100". A
    // posted invoice keeps its frozen text even when that is empty.
    if (Posted(this, s)) {
        account = ReadText(bhPersonenkontoMember(), s);
    } else {
        if (TAdresseintrag* address = BillingAddress(this, s)) account = address->GetPersonenkonto(s, RequestReevaluate);
        if (account.empty())
            if (TProjekt* projekt = ProjectOf(this, s)) account = ReadText(projekt->PersonenkontoMember(), s);
    }
    PersonenkontoMember()->SetAsString(account);
}

// ----------------------------------------------------- payment slip

void TRechnung::GetESRParams(std::string& esrteilnehmer, bool& esrreferenz27, int32_t& esrpkstellen, bool& esrplus,
                             bool& besr, std::string& besrbank, std::string& besrkunde, TKernSubscriber* subscriber,
                             int32_t requestedEvent) {
    TKernSubscriber* s = subscriber;
    // The flag is subscribed once, with the event the caller asked for, and then read with a null
    // subscriber so that the read adds no second subscription.
    Subscribe(VerrechnetMember(), s, requestedEvent);
    if (ReadBool(VerrechnetMember(), nullptr)) {
        // These values depend on the billed flag, whereas the accounts above depend on the posted
        // flag. An invoice that is billed but not yet posted has fixed slip parameters while its
        // accounts still follow the project.
        esrteilnehmer = ReadText(verrESRTeilnehmerMember(), s);
        esrreferenz27 = ReadBool(verrESRReferenz27Member(), s);
        esrpkstellen = ReadInt(verrESRPKStellenMember(), s);
        esrplus = ReadBool(verrESRPlusMember(), s);
        besr = ReadBool(verrBESRMember(), s);
        besrbank = ReadText(verrBESRBankMember(), s);
        besrkunde = ReadText(verrBESRKundeMember(), s);
        return;
    }
    // A payment type is taken as a whole. A field left empty in it stays empty and is not filled
    // from the settings.
    if (TZahlungsTyp* type = PaymentType(this, s)) {
        esrteilnehmer = ReadText(type->ESRTeilnehmerMember(), s);
        esrreferenz27 = ReadBool(type->ESRReferenz27Member(), s);
        esrpkstellen = ReadInt(type->ESRPKStellenMember(), s);
        esrplus = ReadBool(type->ESRPlusMember(), s);
        besr = ReadBool(type->BESRMember(), s);
        besrbank = ReadText(type->BESRBankMember(), s);
        besrkunde = ReadText(type->BESRKundeMember(), s);
        return;
    }
    // Only a missing setting takes the default: an existing empty one is the
    // empty text, so that the slip reports the missing number.
    auto text = [s](const char* name, const char* fallback) {
        // A missing "VESRKndnNr" gives "00-000000-0", while an existing one with an empty value
        // gives "". The lookup by name is needed because the value alone cannot tell these two
        // cases apart.
        const std::string value = GetPropertyAsString(name, s);
        return value.empty() && !TProperty::PropertyByName(name) ? std::string(fallback) : value;
    };
    esrteilnehmer = text("VESRKndnNr", "00-000000-0");
    // The setting is a number of which the value 1 switches the flag on; 0 or 2 both give false.
    // The settings for plus and besr are read the same way.
    esrreferenz27 = GetIntegerProperty("VESRRefNrLaenge", s) == 1;
    esrpkstellen = GetIntegerProperty("PKNrLaenge", s);
    esrplus = GetIntegerProperty("VESRBelegart", s) == 1;
    besr = GetIntegerProperty("VESRBESRAuswahl", s) == 1;
    // The argument belongs to the caller and may already hold a text. It is cleared first because
    // the setting may be absent or refer to an object that is no address, and then nothing is
    // assigned.
    besrbank.clear();
    if (auto* bank = dynamic_cast<TAbstractAdresseintrag*>(GetObjectProperty("BESR-Bank", s)))
        besrbank = ReadText(bank->AdresstextMember(), s);
    besrkunde = text("BESRKndnNr", "000000");
}

void TRechnung::DeriveESRTeilnehmer(TKernElement*, bool subscribe) {
    ESRTeilnehmerMember()->SetAsString(ParamsOf(this, subscribe ? ESRTeilnehmerSubscriber_.get() : nullptr).teilnehmer);
}

void TRechnung::DeriveBESRBank(TKernElement*, bool subscribe) {
    const EsrParams p = ParamsOf(this, subscribe ? BESRBankSubscriber_.get() : nullptr);
    // Blank unless besr is set, even if the source of the parameters names a bank. The customer
    // number below is treated alike, so its default "000000" does not show on a slip without besr.
    BESRBankMember()->SetAsString(p.besr ? p.besrbank : std::string());
}

void TRechnung::DeriveBESRKunde(TKernElement*, bool subscribe) {
    const EsrParams p = ParamsOf(this, subscribe ? BESRKundeSubscriber_.get() : nullptr);
    BESRKundeMember()->SetAsString(p.besr ? p.besrkunde : std::string());
}

void TRechnung::DeriveVESRReferenzNr(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? VESRReferenzNrSubscriber_.get() : nullptr;
    // Emptied before anything is read, so that an exception from the reads below, which lie
    // outside SlipText, does not leave the previous reference standing.
    VESRReferenzNrMember()->SetAsString("");
    // All inputs are read, and so subscribed, before the builder runs. If it raises and the error
    // text is shown, a corrected input still triggers a new derivation.
    const EsrParams p = ParamsOf(this, s);
    const bool asCodes = GetBoolProperty("ShowVesrAscii", s);
    const std::string account = ReadText(PersonenkontoMember(), s);
    const std::string number = ReadText(NummerMember(), s);
    VESRReferenzNrMember()->SetAsString(SlipText([&] {
        // Takes the customer number from the parameters and not from BESRKundeMember, which is
        // blank without besr. The flag is passed along so that the builder knows which case
        // applies.
        return BuildEsrReference(p.besrkunde, account, number, p.pkstellen, p.referenz27, p.besr, asCodes);
    }));
}

namespace {

// Shared by both coding lines, which differ only in the amount passed. The reference comes from
// the derived member, so a change to it renews the coding line too.
std::string CodingLine(TRechnung* r, TxonCurrency* amount, TKernSubscriber* s) {
    const EsrParams p = ParamsOf(r, s);
    const std::string number = ReadText(r->NummerMember(), s);
    const std::string reference = ReadText(r->VESRReferenzNrMember(), s);
    return SlipText([&] {
        // ESR+ prints no amount.
        const Currency value = p.plus ? Currency{} : ReadAmount(amount, s);
        return BuildCodingLine(number, reference, p.teilnehmer, value, p.plus);
    });
}

}  // namespace

void TRechnung::DeriveVESRKodierzeile(TKernElement*, bool subscribe) {
    VESRKodierzeileMember()->SetAsString(
        CodingLine(this, TotalMember(), subscribe ? VESRKodierzeileSubscriber_.get() : nullptr));
}

// With TotalMember at 100.00 and BetragOffenMember at 40.00, the line above codes 100.00 and this
// one 40.00; with plus set both pass zero.
void TRechnung::DeriveVESRKodierzeileOffen(TKernElement*, bool subscribe) {
    VESRKodierzeileOffenMember()->SetAsString(
        CodingLine(this, BetragOffenMember(), subscribe ? VESRKodierzeileOffenSubscriber_.get() : nullptr));
}

// -------------------------------------------------------------- voucher

void TRechnung::Derivebuchungsbeleg(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? buchungsbelegSubscriber_.get() : nullptr;
    auto* link = static_cast<TKernObjectReference*>(member);
    TProjekt* projekt = ProjectOf(this, s);
    // Without a project there is no voucher, even for a posted invoice, and one made earlier is
    // dropped. The code below relies on this return and uses projekt without testing it again.
    if (!projekt) {
        DropBeleg(link);
        return;
    }
    TBeleg* voucher = NewBeleg(link, this);
    const bool posted = Posted(this, s);
    // Used three times: in the voucher's head, on the debtor line and on the credit line for
    // deducted advances. Reading it once keeps the three the same.
    const std::string collective = posted ? ReadText(bhDebiKontoMember(), s) : ReadText(projekt->DebitorKontoMember(), s);
    voucher->SammelKontoMember()->SetAsString(collective);
    Subscribe(DatumMember(), s, RequestReevaluate);
    Subscribe(ValutaDatumMember(), s, RequestReevaluate);
    // The value date stands in for a missing invoice date, but not the other way round: with only
    // an invoice date the voucher's value date stays unset, and with neither both stay unset. Both
    // are subscribed before the choice, so an invoice date entered later takes over.
    TBADate* date = DatumMember()->IsNull() ? ValutaDatumMember() : DatumMember();
    if (!date->IsNull()) voucher->DatumMember()->SetAsDateTime(date->GetAsDateTime());
    if (!ValutaDatumMember()->IsNull()) voucher->ValutaDatumMember()->SetAsDateTime(ValutaDatumMember()->GetAsDateTime());
    voucher->xRechnungsBetragMember()->SetAsCurrency(ReadAmount(TotalMember(), s));
    std::string text = ReadText(bhBeschriebMember(), s);
    // The invoice's own text wins, then the setting, then the built-in pattern. The pattern is
    // translated before it is expanded, so that the placeholders are still in the text being
    // looked up. Number 1001 and project text "Bridge" give "1001, Bridge" with the built-in
    // pattern.
    if (text.empty()) {
        std::string pattern = GetPropertyAsString("BuchungsText", s);
        if (pattern.empty()) pattern = "%nummer%, %projekt.beschrieb%";
        text = ExpandExpressionText(Translate(pattern), this, s);
    }
    voucher->BuchungstextMember()->SetAsString(text);
    if (posted) voucher->BelegNRMember()->SetAsString(ReadText(BelegnrMember(), s));

    const std::string discountAccount = GetPropertyAsString("RabattKonto", s);
    const std::vector<TRechnungsTotal*> services = RowsOf(TotaleLeistungenMember(), s);
    // True when the first service row has no discounted value; that row decides for all of them.
    // The comma operator subscribes the member before testing it, and the empty check in front
    // keeps front() from being called without rows. No rows means false.
    const bool old = !services.empty() && (Subscribe(services.front()->WertExtRabattMember(), s, RequestResubscribe),
                                           services.front()->WertExtRabattMember()->IsNull());
    const Currency discount = ReadAmount(TotalRabattBetragMember(), s);
    // A line of its own for the discount needs both a discount other than zero and an account to
    // post it to. This also decides below whether the service rows are posted before or after
    // discount.
    const bool separate = discount != Currency{} && !discountAccount.empty();

    // Services.
    if (old && (ReadBool(PauschalMember(), s) || (ReadBool(RabattMember(), s) && discountAccount.empty()))) {
        // Here the rows carry no discounted values of their own, so the services go into one line
        // with the invoice's total after discount. Rows of 600 and 400 with a discount of 100 and
        // no discount account give a single line of 900.
        const Currency net = ReadAmount(LeistWertExtNachRabattMember(), s);
        const Currency tax = ReadAmount(LeistMWSTMember(), s);
        // The test is on the sum of net and tax, so a line with a net of zero is still made if
        // there is tax to post.
        if (curr::Add(net, tax) != Currency{}) {
            TBuchung* line = NewBuchung(voucher, true, text);
            line->KontoMember()->SetAsString(ReadText(ErtragskontoLeistungenMember(), s));
            line->MWSTCodeMember()->SetAsString(ReadText(LeistMWSTCodeMember(), s));
            line->BetragMember()->SetAsCurrency(net);
            line->BetragSteuerMember()->SetAsCurrency(tax);
        }
    } else {
        for (TRechnungsTotal* row : services) {
            // The test uses the value before discount even when the discounted one is posted. The
            // tax sum for the separate discount line filters by the same value, so both cover the
            // same rows.
            if (ReadAmount(row->WertExtMember(), s) == Currency{}) continue;
            // With rows of 600 and 400 and a discount of 100 that has its own line, 600 and 400
            // are posted here and the 100 follows later. Without a discount account, rows holding
            // discounted values post those, for example 540 and 360.
            if (old || separate)
                RowLine(voucher, text, row, ReadAmount(row->WertExtMember(), s), ReadAmount(row->MWSTBetragMember(), s), s);
            else
                RowLine(voucher, text, row, ReadAmount(row->WertExtRabattMember(), s), ReadAmount(row->MWSTBetragRabattMember(), s), s);
        }
    }
    // Expenses, then outlays.
    for (TKernObjectList* list : {TotaleSpesenMember(), TotaleAuslagenMember()})
        for (TRechnungsTotal* row : RowsOf(list, s))
            if (ReadAmount(row->WertExtMember(), s) != Currency{})
                RowLine(voucher, text, row, ReadAmount(row->WertExtMember(), s), ReadAmount(row->MWSTBetragMember(), s), s);
    // The discount on an account of its own.
    if (separate) {
        // Sums the tax before discount of the service rows with a value. The discount line then
        // takes the difference to the invoice's service tax: 81.00 on the rows and 72.90 on the
        // invoice give -8.10. Where the rows were posted one by one, their tax and this line
        // together match the invoice exactly, rounding included.
        Currency serviceTax;
        for (TRechnungsTotal* row : services)
            if (ReadAmount(row->WertExtMember(), s) != Currency{}) serviceTax = curr::Add(serviceTax, ReadAmount(row->MWSTBetragMember(), s));
        TBuchung* line = NewBuchung(voucher, true, text);
        line->KontoMember()->SetAsString(posted ? ReadText(bhRabattKontoMember(), s) : discountAccount);
        line->KostenstelleMember()->SetAsString(ReadText(projekt->KostenstelleLeistungenMember(), s));
        line->MWSTCodeMember()->SetAsString(ReadText(LeistMWSTCodeMember(), s));
        // The discount stays on the credit side with a negative amount, so a discount of 100 is
        // entered as -100 and reduces the revenue lines.
        line->BetragMember()->SetAsCurrency(curr::Neg(discount));
        line->BetragSteuerMember()->SetAsCurrency(curr::Sub(ReadAmount(LeistMWSTMember(), s), serviceTax));
    }
    // Advance invoices.
    TKernMultiLink* invoiced = vorschuesseAufRechnungMember();
    Subscribe(invoiced, s, RequestResubscribe);
    // Serves both lists of advances. It gives null for an entry of another class, and it
    // subscribes the advance's account because the conditions below read that directly, without a
    // subscriber. The index has to be in range, hence the Count() tests before the calls.
    auto advanceAt = [&](TKernObjectList* list, int i) {
        auto* advance = dynamic_cast<TVorschuss*>(list->GetKernObject(i));
        if (advance) Subscribe(advance->VorschusskontoMember(), s, RequestResubscribe);
        return advance;
    };
    if (ReadAmount(VorschussBetragMember(), s) != Currency{} && invoiced->Count() > 0 && advanceAt(invoiced, 0) &&
        !advanceAt(invoiced, 0)->VorschusskontoMember()->GetAsString().empty()) {
        // Reached only if the first advance has an account; that one is tested on behalf of the
        // whole list. Entries with an amount of zero get no line.
        for (int i = 0; i < invoiced->Count(); ++i) {
            TVorschuss* advance = advanceAt(invoiced, i);
            if (!advance || ReadAmount(advance->BetragMember(), s) == Currency{}) continue;
            TBuchung* line = NewBuchung(voucher, true, text);
            line->KontoMember()->SetAsString(ReadText(advance->VorschusskontoMember(), s));
            line->KostenstelleMember()->SetAsString(ReadText(advance->KostenstelleMember(), s));
            line->MWSTCodeMember()->SetAsString(ReadText(advance->MWSTCodeMember(), s));
            line->BetragMember()->SetAsCurrency(ReadAmount(advance->NettoBetragMember(), s));
            line->BetragSteuerMember()->SetAsCurrency(ReadAmount(advance->MWSTBetragMember(), s));
        }
    }
    // The debtor line balances the voucher; it comes first.
    const std::string account = ReadText(PersonenkontoMember(), s);
    const std::string number = ReadText(NummerMember(), s);
    // The balance of the lines just made (not subscribed: they are built anew
    // with the voucher).
    const Currency balance = voucher->BilanzMember()->GetAsCurrency();
    if (balance != Currency{}) {
        // The last argument puts this line at the front although it is made after the credit
        // lines, whose balance it needs. With a balance of zero there is no debtor line.
        TBuchung* debtor = NewBuchung(voucher, false, text, true);
        debtor->OPNrMember()->SetAsString(number);
        debtor->PKNrMember()->SetAsString(account);
        debtor->KontoMember()->SetAsString(collective);
        debtor->BetragMember()->SetAsCurrency(curr::Neg(balance));
    }
    // Deducted advances: the debtor is credited, their accounts debited,
    // one line per VAT code, account and cost centre.
    TKernMultiLink* deducted = VorschuesseMember();
    Subscribe(deducted, s, RequestResubscribe);
    // Requires a positive amount, unlike the invoiced advances above, where any amount other than
    // zero will do. A negative value therefore posts no deduction.
    if (ReadAmount(VorschussEffektivMember(), s) > Currency{} && deducted->Count() > 0 && advanceAt(deducted, 0) &&
        !advanceAt(deducted, 0)->VorschusskontoMember()->GetAsString().empty()) {
        // Carries the same number, personal account and collective account as the debtor line, so
        // that both concern the same debtor entry. Its amount includes VAT, while the debits below
        // split net and tax.
        TBuchung* credit = NewBuchung(voucher, true, text);
        credit->OPNrMember()->SetAsString(number);
        credit->PKNrMember()->SetAsString(account);
        credit->KontoMember()->SetAsString(collective);
        credit->BetragMember()->SetAsCurrency(ReadAmount(VorschussEffektivMitMWSTMember(), s));
        std::vector<TBuchung*> debits;
        for (int i = 0; i < deducted->Count(); ++i) {
            TVorschuss* advance = advanceAt(deducted, i);
            // The amounts come from the link object at the same index, not from the advance,
            // because they belong to the pairing of this advance with this invoice. An entry
            // without such a link is skipped.
            auto* share = dynamic_cast<TRechnungVorschussLink*>(deducted->GetLinkObject(i));
            if (!advance || !share) continue;
            const std::string code = ReadText(advance->MWSTCodeMember(), s);
            const std::string advanceAccount = ReadText(advance->VorschusskontoMember(), s);
            const std::string centre = ReadText(advance->KostenstelleMember(), s);
            TBuchung* debit = nullptr;
            // At most one line can match, since a new one is added only when the search finds
            // none. The loop therefore needs no early exit.
            for (TBuchung* d : debits)
                if (d->MWSTCodeMember()->GetAsString() == code && d->KontoMember()->GetAsString() == advanceAccount &&
                    d->KostenstelleMember()->GetAsString() == centre)
                    debit = d;
            if (!debit) {
                debit = NewBuchung(voucher, false, text);
                debit->KontoMember()->SetAsString(advanceAccount);
                debit->KostenstelleMember()->SetAsString(centre);
                debit->MWSTCodeMember()->SetAsString(code);
                debits.push_back(debit);
            }
            const Currency net = ReadAmount(share->BetragNettoMember(), s);
            const Currency gross = ReadAmount(share->BetragBruttoMember(), s);
            // Adds to what the line already holds. Shares of 100.00 net and 108.10 gross, then
            // 50.00 and 54.05 with the same code, account and cost centre, end as one debit of
            // 150.00 with 12.15 tax.
            debit->BetragMember()->SetAsCurrency(curr::Add(debit->BetragMember()->GetAsCurrency(), net));
            debit->BetragSteuerMember()->SetAsCurrency(
                curr::Add(debit->BetragSteuerMember()->GetAsCurrency(), curr::Sub(gross, net)));
        }
    }
}

}  // namespace kalmor
