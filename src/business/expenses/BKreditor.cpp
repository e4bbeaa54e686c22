// Creditor invoices: a supplier's invoice over the outlays and expenses it
// covers. Its sums, the consistency of its entries with its gross amount,
// the accounts, the payment condition and due date, the posting voucher,
// posting and reversal through the creditor accounting (saved at once: a
// save that fails takes the posting back), the locks of a posted or
// forwarded invoice, creation from an entry and the commands it offers.
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/accounting/Belege.h"
#include "business/accounting/Kreditoren.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/Sync.h"
#include "business/projects/BProjekte.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/ExtensionKinds.h"
#include "business/common/ObjectValues.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/common/glbProjekt.h"
#include "business/common/SettingsByName.h"
#include "business/users/RightKinds.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

using projekte::IsTrue;

// The outlays, then the expenses of the invoice.
std::vector<TAuslageBase*> Entries(TKernMultiLink* list, TKernSubscriber* s) {
    // A change of the list asks for a resubscription, because entries that are added must be
    // watched as well. With a null subscriber the list is only read.
    Subscribe(list, s, RequestResubscribe);
    std::vector<TAuslageBase*> entries;
    for (int i = 0; i < list->Count(); ++i)
        if (auto* e = dynamic_cast<TAuslageBase*>(list->GetKernObject(i))) entries.push_back(e);
    return entries;
}
std::vector<TAuslageBase*> Outlays(TKreditor* k, TKernSubscriber* s) { return Entries(k->AuslagenMember(), s); }
std::vector<TAuslageBase*> Expenses(TKreditor* k, TKernSubscriber* s) { return Entries(k->SpesenMember(), s); }

TWaehrung* CurrencyOf(TKernObjectReference* link, TKernSubscriber* s) {
    Subscribe(link, s, RequestResubscribe);
    return dynamic_cast<TWaehrung*>(link->GetKernObject());
}

// An entry's input currency: its own, else its currency.
TWaehrung* InputCurrency(TAuslageBase* e, TKernSubscriber* s) {
    // The second link is read and watched only while the first is empty. Filling the first one
    // triggers a resubscription, so the choice is made anew.
    TWaehrung* own = CurrencyOf(e->EingabeWaehrungMember(), s);
    return own ? own : CurrencyOf(e->WaehrungMember(), s);
}

TProjekt* ProjectOf(TAuslageBase* e, TKernSubscriber* s) { return e->GetProjekt(s, RequestResubscribe); }

// Only outlays carry the forwarding flag; for an expense the answer is false.
bool Forwarded(TAuslageBase* e, TKernSubscriber* s) {
    auto* outlay = dynamic_cast<TAuslage*>(e);
    return outlay && ReadBool(outlay->WeiterleitenMember(), s);
}

// Null gives an empty text, which DetailText uses to leave out a missing project or phase.
std::string Representation(TKernObject* object, TKernSubscriber* s) {
    if (!object) return std::string();
    if (auto* entry = dynamic_cast<TEintrag*>(object)) entry->SubscribeToStringRepresentation(1, s, RequestReevaluate);
    return object->GetStringRepresentation(1);
}

std::string Translated(const char* text, const std::string& arg) { return Format(Translate(text), {arg}); }

// Two decimals in the locale, in place of each "%f" of the text.
std::string WithAmounts(const std::string& text, Currency a, Currency b) {
    // The amounts are formatted beforehand and inserted as text, so each "%f" becomes "%s". An
    // amount of 1234.5 appears with two decimals and the decimal sign of the locale, without a
    // thousands separator.
    std::string pattern;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'f') {
            pattern += "%s";
            ++i;
        } else {
            pattern += text[i];
        }
    }
    auto shown = [](Currency c) { return RemoveThousandSeparators(CurrToStrNumber(c, 2)); };
    return Format(pattern, {shown(a), shown(b)});
}

// The first inconsistency of the invoice's entries, empty when none.
std::string Inconsistency(TKreditor* k, TKernSubscriber* s) {
    const std::vector<TAuslageBase*> outlays = Outlays(k, s);
    const std::vector<TAuslageBase*> expenses = Expenses(k, s);
    TWaehrung* currency = CurrencyOf(k->waehrungMember(), s);
    std::string message;
    if (!outlays.empty()) {
        // The first outlay sets the measure: its forwarding flag, and for forwarded outlays its
        // project, must be shared by the others. The currency is compared with that of the invoice
        // instead.
        const bool forwarded = Forwarded(outlays.front(), s);
        TProjekt* projekt = ProjectOf(outlays.front(), s);
        for (TAuslageBase* outlay : outlays) {
            if (InputCurrency(outlay, s) != currency)
                message = Translated("Auslage (%s) hat andere Währung als Kreditor", Representation(outlay, s));
            else if (Forwarded(outlay, s) != forwarded)
                message = Translate("Auslagen mit unterschiedlicher Verrechnungsart vorhanden");
            else if (forwarded && ProjectOf(outlay, s) != projekt)
                message = Translate("Weiterzuleitende Auslagen gehören zu verschiedenen Projekten");
        }
        // A forwarded invoice may hold outlays only, so a single expense is enough to make it
        // inconsistent.
        if (message.empty() && forwarded && !expenses.empty())
            message = Translate("Spesen sind unzulässig auf Kreditor mit Verrechnungsart \"Weiterleiten\"");
    }
    // Amounts and approvals are examined only when the outlays fit together, since a sum over
    // different currencies would mean nothing.
    if (message.empty()) {
        Currency sum;
        auto add = [&](TAuslageBase* e) {
            // An entry counts with its net value plus input tax, both in foreign currency: 100.00
            // net and 8.00 tax add 108.00.
            sum = curr::Add(sum, curr::Add(ReadAmount(e->WertIntFWMember(), s), ReadAmount(e->MWSTBetragEKFWMember(), s)));
        };
        const bool approveOutlays = GetBoolProperty("FreigabeAuslagen", s);
        for (TAuslageBase* outlay : outlays) {
            add(outlay);
            // Approval is demanded only when the setting for the kind of entry is on; outlays and
            // expenses have separate settings.
            if (approveOutlays && !ReadBool(outlay->FreigabeMember(), s)) {
                message = Translated("Auslage (%s) nicht freigegeben", Representation(outlay, s));
                break;
            }
        }
        const bool approveExpenses = GetBoolProperty("FreigabeSpesen", s);
        for (TAuslageBase* expense : expenses) {
            add(expense);
            if (approveExpenses && !ReadBool(expense->FreigabeMember(), s)) {
                message = Translated("Spesen (%s) nicht freigegeben", Representation(expense, s));
                break;
            }
            if (InputCurrency(expense, s) != currency) {
                message = Translated("Speseneintrag (%s) hat andere Währung als Kreditor", Representation(expense, s));
                break;
            }
        }
        const Currency gross = ReadAmount(k->BetragBruttoMember(), s);
        // Stopping at an entry leaves the sum incomplete, so it is compared only while no message
        // exists. Both sides are rounded by the invoice's currency first, so a difference that
        // vanishes in rounding does not count. An invoice without entries has the sum 0 and is
        // consistent only with a gross amount that rounds to 0.
        if (message.empty() && RoundToCurrency(currency, s, sum) != RoundToCurrency(currency, s, gross))
            message = WithAmounts(Translate("Summe der Auslagen und Spesen (%f) stimmt nicht mit Kreditorbetrag (%f) überein"),
                                  sum, gross);
    }
    // With this setting the projects of all entries must agree on their accounting database.
    // Entries without a project are passed over.
    if (message.empty() && GetBoolProperty("KrediUseProjektMandant", s)) {
        std::string kept;
        auto walk = [&](const std::vector<TAuslageBase*>& entries, bool emptyCounts) {
            for (TAuslageBase* e : entries) {
                TProjekt* projekt = ProjectOf(e, s);
                if (!projekt) continue;
                const std::string fibu = ReadText(projekt->DatenbankFibuMember(), s);
                // While nothing is kept yet, a name is accepted and kept unless emptyCounts is
                // set. After outlays whose projects name no database, an expense whose project
                // names "A" is therefore a conflict; without outlays, "A" would simply be kept.
                if (fibu != kept && (!kept.empty() || emptyCounts)) {
                    message = Translated("Inkonsistente Angabe für Datenbank Fibu auf Projekt %s", Representation(projekt, s));
                    return;
                }
                if (kept.empty()) kept = fibu;
            }
        };
        walk(outlays, false);
        if (message.empty()) walk(expenses, !outlays.empty());
    }
    return message;
}

// Adds the given member over expenses and outlays alike. The lists and each amount are watched, so
// a derived sum follows both new entries and changed values.
Currency SumOf(TKreditor* k, TxonCurrency* (TAuslageBase::*member)() const, TKernSubscriber* s) {
    Currency sum;
    for (auto* list : {k->AuslagenMember(), k->SpesenMember()})
        for (TAuslageBase* e : Entries(list, s)) sum = curr::Add(sum, ReadAmount((e->*member)(), s));
    return sum;
}

// The frozen value of a posted invoice when it has one, else the current.
std::string FrozenOr(TKreditor* k, TxonString* frozen, TKernSubscriber* s, const std::string& current) {
    // The flag is watched as well, so posting or reversing switches the derived value. A posted
    // invoice whose frozen value is empty still falls back to the current one.
    if (ReadBool(k->gebuchtMember(), s)) {
        const std::string value = ReadText(frozen, s);
        if (!value.empty()) return value;
    }
    return current;
}

TAbstractAdresseintrag* Supplier(TKreditor* k, TKernSubscriber* s) {
    Subscribe(k->LieferantMember(), s, RequestResubscribe);
    return k->LieferantObject();
}

}  // namespace

// ------------------------------------------------------------- creation

void TKreditor::InitializeNew() {
    TUserEintrag::InitializeNew();
    // Null means not decided here: the derivations then take the forwarding from the first outlay
    // and the due date from the payment condition. A stored false would count as a decision.
    xWeiterleitenMember()->SetToNull();
    xFaelligDatumMember()->SetToNull();
    DatumMember()->SetAsDate(DateOf(Now()));
    SetwaehrungObject(TWaehrung::GetLeitwaehrung());
    gebuchtMember()->SetAsBoolean(false);
    weitergeleitetMember()->SetAsBoolean(false);
}

// Made from an outlay or expense without creditor invoice: the entry goes
// on the new invoice, which takes its supplier, currency and gross value.
void TKreditor::InitFromContext(TQorSession* session, TKernObjectList* context) {
    TUserEintrag::InitFromContext(session, context);
    if (!context || context->Count() == 0) return;
    // Only the first object of the context is considered; if it is not an outlay or expense, the
    // invoice stays as the inherited method left it.
    auto* entry = dynamic_cast<TAuslageBase*>(context->GetKernObject(0));
    if (!entry) return;
    auto* link = dynamic_cast<TKernObjectReference*>(entry->FindMemberByName("Kreditor"));
    // An entry that already belongs to an invoice is not moved to this one, and none of its values
    // are taken over.
    if (!link || link->GetKernObject()) return;
    link->SetKernObject(this);
    if (auto* outlay = dynamic_cast<TAuslage*>(entry)) {
        SetLieferantObject(outlay->LieferantObject());
    } else if (TProjektbearbeiter* employee = entry->GetBearbeiter()) {
        // An expense has no supplier of its own, so the invoice is owed to the employee and takes
        // his address if he has one.
        if (TAdresseintrag* address = employee->AdresseObject()) SetLieferantObject(address);
    }
    // An entry without any currency leaves the invoice's currency as it is.
    if (TWaehrung* currency = InputCurrency(entry, nullptr)) SetwaehrungObject(currency);
    // The gross amount is copied once and does not follow later changes of the entry. Such a
    // difference shows up in the consistency message.
    BetragBruttoMember()->SetAsCurrency(entry->WertIntFWBruttoMember()->GetAsCurrency());
}

// Gives null when there is no supplier or the supplier is another kind of address entry.
TAdresseintrag* TKreditor::GetDefaultAdresse() { return dynamic_cast<TAdresseintrag*>(LieferantObject()); }

std::string TKreditor::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    // The result reads supplier, number, date; without a supplier it begins with the number.
    text = NummerMember()->GetAsString() + ", " + DatumMember()->GetStringRepresentation(1);
    if (TAbstractAdresseintrag* supplier = LieferantObject()) text = supplier->GetStringRepresentation(1) + ", " + text;
    return text;
}

void TKreditor::SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                                int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    Subscribe(NummerMember(), subscriber, requestedEvent);
    Subscribe(DatumMember(), subscriber, requestedEvent);
    // A new supplier must be watched in place of the old one, hence the resubscription on this
    // link.
    Subscribe(LieferantMember(), subscriber, RequestResubscribe);
    if (TAbstractAdresseintrag* supplier = LieferantObject())
        supplier->SubscribeToStringRepresentation(representation, subscriber, requestedEvent);
}

int32_t TKreditor::GetClassIconIndex() { return 50; }

// ----------------------------------------------------------------- rights

// Reading is open, supervisors may do everything; a posted invoice is
// read-only except its posted flag, a forwarded one except its forwarded
// flag.
void TKreditor::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                             TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    result = right == kRightRead;
    TProjektbearbeiter* login = SessionLogin(session);
    if (login && login->HasClassRight(kRightSupervisor, nullptr, "", false, subscriber)) result = true;
    if (right != kRightWrite && right != kRightDelete) return;
    const std::string name = text::UpperCase(memberName);
    // The lock comes after the supervisor's right and is final, so it binds supervisors too. Each
    // flag stays writable under its own lock so that it can be taken back. If both flags are set,
    // each lock also covers the flag of the other, and all writing is refused.
    if ((ReadBool(gebuchtMember(), subscriber) && name != "GEBUCHT") ||
        (ReadBool(weitergeleitetMember(), subscriber) && name != "WEITERGELEITET")) {
        result = false;
        isFinal = true;
    }
}

// Only a logged-in supervisor may create invoices directly.
bool TKreditor::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool&) {
    TProjektbearbeiter* login = SessionLogin(session);
    return login && login->HasClassRight(kRightSupervisor, nullptr, "", false, subscriber);
}

// ---------------------------------------------------------------- sums

void TKreditor::DeriveSumNetto(TKernElement*, bool subscribe) {
    // Without subscribe the subscriber is null, and the value is calculated without watching its
    // sources. The other derivations follow the same pattern.
    TKernSubscriber* s = subscribe ? SumNettoSubscriber_.get() : nullptr;
    SumNettoMember()->SetAsCurrency(SumOf(this, &TAuslageBase::WertIntFWMember, s));
}

void TKreditor::DeriveSumMWST(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? SumMWSTSubscriber_.get() : nullptr;
    SumMWSTMember()->SetAsCurrency(SumOf(this, &TAuslageBase::MWSTBetragEKFWMember, s));
}

void TKreditor::DeriveSumBrutto(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? SumBruttoSubscriber_.get() : nullptr;
    // The gross value of each entry is read from the entry itself, not built from the two sums
    // above.
    SumBruttoMember()->SetAsCurrency(SumOf(this, &TAuslageBase::WertIntFWBruttoMember, s));
}

void TKreditor::DeriveKonsistenzMsg(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? KonsistenzMsgSubscriber_.get() : nullptr;
    const std::string message = Inconsistency(this, s);
    // The text "OK" is stored untranslated because Derivekonsistent compares with exactly this
    // text; changing it in one place would make every invoice inconsistent.
    KonsistenzMsgMember()->SetAsString(message.empty() ? std::string("OK") : message);
}

void TKreditor::Derivekonsistent(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? konsistentSubscriber_.get() : nullptr;
    konsistentMember()->SetAsBoolean(ReadText(KonsistenzMsgMember(), s) == "OK");
}

// ------------------------------------------------------------- accounts

// The frozen code of a posted invoice, the invoice's own, else the
// supplier's.
void TKreditor::DeriveKrediCode(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? KrediCodeSubscriber_.get() : nullptr;
    // Passing an empty current value lets an empty result mean that nothing was frozen, and the
    // sources that follow are then tried in turn.
    std::string code = FrozenOr(this, bhKrediCodeMember(), s, "");
    if (code.empty()) code = ReadText(xKrediCodeMember(), s);
    if (code.empty())
        if (TAbstractAdresseintrag* supplier = Supplier(this, s)) code = ReadText(supplier->KrediCodeMember(), s);
    KrediCodeMember()->SetAsString(code);
}

void TKreditor::DeriveSammelKonto(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? SammelKontoSubscriber_.get() : nullptr;
    std::string account = FrozenOr(this, bhSammelKontoMember(), s, "");
    if (account.empty())
        if (TWaehrung* currency = CurrencyOf(waehrungMember(), s)) {
            // After the frozen account comes the one in the currency's additional field, then the
            // general setting. The field is watched even while it is empty, so entering an account
            // there takes effect.
            currency->SubscribeToZusatzfeld("KreditorKonto", s, RequestReevaluate);
            const Variant own = currency->GetZusatzfeld("KreditorKonto", true);
            if (!own.IsEmptyOrNull()) account = own.AsString();
        }
    if (account.empty()) account = GetPropertyAsString("KreditorenKonto", s);
    SammelKontoMember()->SetAsString(account);
}

void TKreditor::DeriveAufwandkontoSpesen(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? AufwandkontoSpesenSubscriber_.get() : nullptr;
    // The account comes from the setting until the posting freezes it, so a later change of the
    // setting does not alter a posted invoice.
    std::string account = FrozenOr(this, bhAufwandkontoSpesenMember(), s, "");
    if (account.empty()) account = GetPropertyAsString("AufwandkontoSpesen", s);
    AufwandkontoSpesenMember()->SetAsString(account);
}

void TKreditor::DeriveAufwandkontoAuslagen(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? AufwandkontoAuslagenSubscriber_.get() : nullptr;
    std::string account = FrozenOr(this, bhAufwandkontoAuslagenMember(), s, "");
    if (account.empty()) account = GetPropertyAsString("AufwandkontoAuslagen", s);
    AufwandkontoAuslagenMember()->SetAsString(account);
}

void TKreditor::DeriveWeiterleiten(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WeiterleitenSubscriber_.get() : nullptr;
    Subscribe(xWeiterleitenMember(), s, RequestResubscribe);
    bool forwarded = false;
    // A value entered on the invoice wins, false included. Only null passes the question on to the
    // outlays.
    if (!xWeiterleitenMember()->IsNull()) {
        forwarded = xWeiterleitenMember()->GetAsBoolean();
    } else {
        const std::vector<TAuslageBase*> outlays = Outlays(this, s);
        // Looking at the first outlay is enough, as Inconsistency reports outlays that differ in
        // this flag. Without outlays the invoice is not forwarded.
        forwarded = !outlays.empty() && Forwarded(outlays.front(), s);
    }
    WeiterleitenMember()->SetAsBoolean(forwarded);
}

void TKreditor::DeriveKrediKondition(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? KrediKonditionSubscriber_.get() : nullptr;
    Subscribe(xKrediKonditionMember(), s, RequestResubscribe);
    // The invoice's own condition comes first, then the supplier's, then the setting.
    TKernObject* condition = xKrediKonditionMember()->GetKernObject();
    if (!condition)
        if (TAbstractAdresseintrag* supplier = Supplier(this, s))
            if (auto* own = dynamic_cast<TKernObjectReference*>(supplier->FindMemberByName("KrediKondition"))) {
                Subscribe(own, s, RequestResubscribe);
                condition = own->GetKernObject();
            }
    if (!condition) condition = GetObjectProperty("KrediKondition", s);
    static_cast<TKernObjectReference*>(member)->SetKernObject(condition);
}

void TKreditor::DeriveFaelligDatum(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? FaelligDatumSubscriber_.get() : nullptr;
    // All three sources are watched before the choice is made, so entering or clearing a due date
    // on the invoice switches between the branches.
    Subscribe(xFaelligDatumMember(), s, RequestReevaluate);
    Subscribe(KrediKonditionMember(), s, RequestResubscribe);
    Subscribe(DatumMember(), s, RequestReevaluate);
    if (!xFaelligDatumMember()->IsNull()) {
        FaelligDatumMember()->SetAsDateTime(xFaelligDatumMember()->GetAsDateTime());
    } else if (auto* condition = dynamic_cast<TKondition*>(KrediKonditionMember()->GetKernObject())) {
        Subscribe(condition->fristMember(), s, RequestReevaluate);
        // The period is added in days: an invoice of 10 March with 30 days is due on 9 April. A
        // condition without a period makes it due on the invoice date.
        const int32_t days = condition->fristMember()->IsNull() ? 0 : condition->fristMember()->GetAsInteger();
        FaelligDatumMember()->SetAsDateTime(DatumMember()->GetAsDateTime() + days);
    } else {
        // With neither a date of its own nor a condition, the due date stays open.
        FaelligDatumMember()->SetToNull();
    }
}

void TKreditor::DeriveKurs(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? KursSubscriber_.get() : nullptr;
    Subscribe(DatumMember(), s, RequestReevaluate);
    TWaehrung* currency = CurrencyOf(waehrungMember(), s);
    // The rate is that of the invoice date, so changing the date changes the rate. Without a
    // currency the rate is 1, which leaves amounts unchanged.
    KursMember()->SetAsFloat(
        currency ? currency->GetKursTo(TWaehrung::GetLeitwaehrung(), DatumMember()->GetAsDateTime(), s) : 1.0);
}

// ------------------------------------------------------------- voucher

namespace {

// An entry's posting text: the setting "KrediDetailText" expanded on it,
// else its text (an outlay: its supplier), project and phase.
std::string DetailText(TAuslageBase* e, TKernSubscriber* s) {
    const std::string pattern = GetPropertyAsString("KrediDetailText", s);
    // The pattern is translated before it is expanded, so the translation must keep its
    // expressions intact.
    if (!pattern.empty()) return ExpandExpressionText(Translate(pattern), e, s);
    std::string text;
    if (auto* outlay = dynamic_cast<TAuslage*>(e)) {
        Subscribe(outlay->LieferantMember(), s, RequestResubscribe);
        text = Representation(outlay->LieferantObject(), s);
    } else {
        text = ReadText(e->TextMember(), s);
    }
    for (TKernObject* part : {static_cast<TKernObject*>(ProjectOf(e, s)),
                              static_cast<TKernObject*>(e->GetPhase(s, RequestResubscribe))}) {
        const std::string shown = Representation(part, s);
        // Missing parts are skipped together with their comma: "Hotel", no project and "Phase 1"
        // give "Hotel, Phase 1".
        if (shown.empty()) continue;
        text += text.empty() ? shown : ", " + shown;
    }
    return text;
}

}  // namespace

void TKreditor::DeriveBuchungsbeleg(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? BuchungsbelegSubscriber_.get() : nullptr;
    auto* link = static_cast<TKernObjectReference*>(member);
    TAbstractAdresseintrag* supplier = Supplier(this, s);
    // No creditor can be credited without a supplier, so there is no voucher either. The supplier
    // link is already watched, and the voucher is derived again once one is entered.
    if (!supplier) {
        DropBeleg(link);
        return;
    }
    TBeleg* voucher = NewBeleg(link, this);
    voucher->SammelKontoMember()->SetAsString(ReadText(SammelKontoMember(), s));
    Subscribe(DatumMember(), s, RequestReevaluate);
    voucher->DatumMember()->SetAsDateTime(DatumMember()->GetAsDateTime());
    voucher->ValutaDatumMember()->SetAsDateTime(DatumMember()->GetAsDateTime());
    // The voucher uses the sum of the entries, not the gross amount typed into the invoice, so
    // that credit and debit sides come from the same entries.
    const Currency gross = ReadAmount(SumBruttoMember(), s);
    voucher->xRechnungsBetragMember()->SetAsCurrency(gross);
    std::string text = GetPropertyAsString("KrediSammelText", s);
    if (!text.empty()) {
        text = ExpandExpressionText(Translate(text), this, s);
    } else {
        text = Representation(supplier, s);
        const std::string own = ReadText(textMember(), s);
        if (!own.empty()) text += ", " + own;
    }
    voucher->BuchungstextMember()->SetAsString(text);
    // The number is shown on the voucher only while the invoice is posted.
    if (ReadBool(gebuchtMember(), s)) voucher->BelegNRMember()->SetAsString(ReadText(BelegNummerMember(), s));

    // One credit line for the supplier faces one debit line per entry. Entries of 100.00 net with
    // 8.00 tax and 50.00 net without tax, whose gross values are 108.00 and 50.00, give a credit
    // of 158.00 and debits of 100.00 and 50.00, the 8.00 standing as tax on the first debit.
    TBuchung* credit = NewBuchung(voucher, true, text);
    credit->PKNrMember()->SetAsString(ReadText(KrediCodeMember(), s));
    credit->OPNrMember()->SetAsString(ReadText(NummerMember(), s));
    credit->KontoMember()->SetAsString(voucher->SammelKontoMember()->GetAsString());
    credit->BetragMember()->SetAsCurrency(gross);
    for (auto* list : {SpesenMember(), AuslagenMember()})
        for (TAuslageBase* e : Entries(list, s)) {
            const Currency net = ReadAmount(e->WertIntFWMember(), s);
            // An entry with a net value of zero gets no debit line.
            if (net == Currency{}) continue;
            TBuchung* debit = NewBuchung(voucher, false, DetailText(e, s));
            debit->KontoMember()->SetAsString(ReadText(e->AufwandKontoMember(), s));
            debit->BetragMember()->SetAsCurrency(net);
            debit->BetragSteuerMember()->SetAsCurrency(ReadAmount(e->MWSTBetragEKFWMember(), s));
            debit->MWSTCodeMember()->SetAsString(ReadText(e->MWSTCodeEKMember(), s));
            debit->KostenstelleMember()->SetAsString(ReadText(e->KostenstelleKrediMember(), s));
            debit->ProjektMember()->SetKernObject(ProjectOf(e, s));
        }
}

// ------------------------------------------------- posting and reversal

namespace {

// The values a posting writes, to be put back when its save fails.
class PostingState {
public:
    // Must be built before the first value is changed. It covers the entries that are on the
    // invoice at that moment, not any added later.
    explicit PostingState(TKreditor* k) {
        for (TKernAttribute* m : std::initializer_list<TKernAttribute*>{
                 k->gebuchtMember(), k->BelegNummerMember(), k->xKrediCodeMember(), k->bhKrediCodeMember(),
                 k->bhSammelKontoMember(), k->bhAufwandkontoSpesenMember(), k->bhAufwandkontoAuslagenMember()})
            Keep(m);
        for (auto* list : {k->SpesenMember(), k->AuslagenMember()})
            for (TAuslageBase* e : Entries(list, nullptr))
                for (TKernAttribute* m : std::initializer_list<TKernAttribute*>{
                         e->verrMWSTCodeEKMember(), e->verrMWSTSatzEKMember(), e->krediAufwandKontoMember()})
                    Keep(m);
    }
    void Restore() const {
        for (const Kept& k : kept_) {
            // Null is put back as null, so a member that was never filled does not come back as an
            // empty text or zero.
            if (k.null) k.member->SetToNull();
            else k.member->SetAsVariant(k.value);
        }
    }

private:
    struct Kept {
        // The pointer is borrowed from the invoice or an entry, so these must outlive the saved
        // state.
        TKernAttribute* member;
        bool null;
        Variant value;
    };
    void Keep(TKernAttribute* m) { kept_.push_back({m, m->IsNull(), m->IsNull() ? Variant() : m->GetAsVariant()}); }
    std::vector<Kept> kept_;
};

// Each expense, then each outlay of the invoice.
template <class F>
void ForEachEntry(TKreditor* k, F f) {
    for (auto* list : {k->SpesenMember(), k->AuslagenMember()})
        for (TAuslageBase* e : Entries(list, nullptr)) f(e);
}

}  // namespace

// Posts the invoice through the creditor accounting and saves at once; a
// save that fails reverses the posting and puts the invoice and its entries
// back as they were.
void TKreditor::Buchen() {
    if (IsTrue(gebuchtMember()))
        throw ExonBusinessRuleError(this, "Buchen", nullptr, Translate("Kreditor ist bereits gebucht."));
    // All entries are checked before anything is written, so a refusal here leaves the invoice and
    // the accounting untouched.
    for (auto [list, kind] : {std::pair{SpesenMember(), "Spesen"}, std::pair{AuslagenMember(), "Auslagen"}})
        for (TAuslageBase* e : Entries(list, nullptr))
            if (!IsTrue(e->IsValidMember()))
                throw ExonBusinessRuleError(
                    this, "Buchen", nullptr,
                    Translated("Kreditor kann nicht gebucht werden, da er ungültige %s enthält.", Translate(kind)));
    // Taken before the loop below, which already writes to the entries; otherwise the values to
    // restore would be lost.
    const PostingState before(this);
    ForEachEntry(this, [](TAuslageBase* e) {
        // Tax code, tax rate and expense account are copied from the derived members to stored
        // ones, so the entry keeps what it was posted with.
        e->verrMWSTCodeEKMember()->SetAsString(e->MWSTCodeEKMember()->GetAsString());
        e->verrMWSTSatzEKMember()->SetAsCurrency(e->MWSTSatzEKMember()->GetAsCurrency());
        e->krediAufwandKontoMember()->SetAsString(e->AufwandKontoMember()->GetAsString());
    });
    // The derived accounts are read before the posting and before the flag is set, since a posted
    // invoice prefers its frozen values.
    const std::string code = KrediCodeMember()->GetAsString();
    const std::string collective = SammelKontoMember()->GetAsString();
    const std::string expenseAccount = AufwandkontoSpesenMember()->GetAsString();
    const std::string outlayAccount = AufwandkontoAuslagenMember()->GetAsString();
    try {
        KreditorenBuchen(this);
    } catch (...) {
        // The posting itself failed, so there is nothing to reverse in the accounting; only the
        // members are put back and the error is passed on.
        before.Restore();
        throw;
    }
    gebuchtMember()->SetAsBoolean(true);
    // From here on FrozenOr returns these texts, and later changes to the supplier, currency or
    // settings no longer affect the invoice.
    bhKrediCodeMember()->SetAsString(code);
    bhSammelKontoMember()->SetAsString(collective);
    bhAufwandkontoSpesenMember()->SetAsString(expenseAccount);
    bhAufwandkontoAuslagenMember()->SetAsString(outlayAccount);
    SaveOrUndo([this, &before] {
        // The reversal comes before the restoring, because it needs the voucher number and
        // creditor code of the posting, and Restore puts the earlier number back.
        TExtensionKinds::KrediExtension()->Stornieren(this, BelegNummerMember()->GetAsString(), KrediCodeMember()->GetAsString());
        before.Restore();
    });
}

// Reverses the posting through the creditor accounting, clears the frozen
// values and saves at once; a save that fails posts the invoice again.
void TKreditor::Stornieren() {
    // Here the state kept is that of the posted invoice, with its number and frozen values.
    const PostingState before(this);
    // If this throws, the method ends before any member is cleared, and the invoice remains marked
    // as posted.
    KreditorenStornieren(this);
    gebuchtMember()->SetAsBoolean(false);
    for (TxonString* m : {bhKrediCodeMember(), bhSammelKontoMember(), bhAufwandkontoSpesenMember(), bhAufwandkontoAuslagenMember()})
        m->SetAsString("");
    // Emptying the stored tax values and accounts of the entries undoes what Buchen wrote to them;
    // the next posting fills them again.
    ForEachEntry(this, [](TAuslageBase* e) {
        e->verrMWSTCodeEKMember()->SetAsString("");
        e->verrMWSTSatzEKMember()->SetToNull();
        e->krediAufwandKontoMember()->SetAsString("");
    });
    SaveOrUndo([this, &before] {
        // The order is the opposite of that in Buchen: the frozen values must be back before the
        // invoice is posted again. The new posting returns its own voucher number, which then
        // replaces the restored one.
        before.Restore();
        BelegNummerMember()->SetAsString(TExtensionKinds::KrediExtension()->Buchen(this));
    });
}

void TKreditor::GetCommandNames(std::vector<std::string>& cmdList, int32_t category, TKernSubscriber* subscriber,
                                int32_t reqEvent) {
    TUserEintrag::GetCommandNames(cmdList, category, subscriber, reqEvent);
    // The commands are offered in categories 0 and 2 only; the inherited ones are added in any
    // case.
    if (category != 0 && category != 2) return;
    TQorSession* session = glbProjekt::Session();
    TProjektbearbeiter* login = SessionLogin(session);
    if (!login || !login->HasClassRight(kRightBook, nullptr, "", false, subscriber, reqEvent)) return;
    if (!TExtensionKinds::HasKrediExtension()) return;
    // Both commands need a consistent invoice that is not forwarded, so an inconsistent one offers
    // neither posting nor reversal.
    if (!ReadBool(konsistentMember(), subscriber) || ReadBool(WeiterleitenMember(), subscriber)) return;
    // Only one of the two is offered at a time. The flag is watched, so the list can change over
    // after a posting or a reversal.
    cmdList.push_back(ReadBool(gebuchtMember(), subscriber) ? "CMDKREDISTORNIEREN" : "CMDKREDIBUCHEN");
}

}  // namespace kalmor
