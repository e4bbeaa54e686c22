// Advances: the amount entered net or gross with its VAT, the part still
// open after the billed invoices that deduct it, whether it counts as
// billed, its account; set-up, reactions, rights, link rules and validity.
// Amounts are exact fractions rounded once, then by the currency of the
// advance's project.
#include <string>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/invoicing/Advances.h"
#include "business/invoicing/BRechnung.h"
#include "business/projects/BProjekte.h"
#include "business/common/ObjectValues.h"
#include "business/common/AmountsAndTimes.h"
#include "business/users/BUsers.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"

namespace kalmor {

using projekte::IsTrue;

namespace vorschuss {

Currency Read(TxonCurrency* member, TKernSubscriber* s) { return ReadAmount(member, s); }

// The basis decides which members a derivation goes on to read, so a change of it asks for a
// resubscribe and not just a re-evaluation.
bool IsNetto(TVorschuss* advance, TKernSubscriber* s) {
    Subscribe(advance->IsNettoMember(), s, RequestResubscribe);
    return IsTrue(advance->IsNettoMember());
}

Currency Ratio(Currency amount, Currency num, Currency den) {
    if (den.Scaled == 0) return Currency{};
    return curr::MulDiv(amount, num.Scaled, den.Scaled);
}

// The currency hangs on two links, advance to project and project to currency, and both are
// subscribed with a resubscribe because exchanging either leads to other objects. Without a
// project or its currency, the rounding is called with a null currency.
Currency RoundByProject(TVorschuss* advance, TKernSubscriber* subscriber, Currency amount) {
    Subscribe(advance->ProjektMember(), subscriber, RequestResubscribe);
    TWaehrung* currency = nullptr;
    if (TProjekt* projekt = advance->ProjektObject()) {
        Subscribe(projekt->WaehrungMember(), subscriber, RequestResubscribe);
        currency = projekt->WaehrungObject();
    }
    return RoundToCurrency(currency, subscriber, amount);
}

}  // namespace vorschuss

using vorschuss::Amount;
using vorschuss::IsNetto;
using vorschuss::Ratio;
using vorschuss::Read;

namespace {

// 100 % plus the rate, in the scale of percentages with four decimals.
int64_t HundredPlus(Currency rate) { return 1000000 + rate.Scaled; }

// A new rate changes only the value and not the set of members read, so a re-evaluation is enough
// here.
Currency RateOf(TVorschuss* advance, TKernSubscriber* s) {
    Subscribe(advance->MWSTSatzMember(), s, RequestReevaluate);
    return AmountOf(advance->MWSTSatzMember());
}

}  // namespace

// ------------------------------------------------------------- amounts

void TVorschuss::DeriveMWSTBetrag(TKernElement*, bool subscribe) {
    // A null subscriber means the caller wants the value only. The other derivations below use the
    // same pattern.
    TKernSubscriber* s = subscribe ? MWSTBetragSubscriber_.get() : nullptr;
    const Currency betrag = Read(BetragMember(), s);
    const Currency rate = RateOf(this, s);
    // On a net amount the VAT is a percentage of it; in a gross amount it is already contained and
    // has to be taken out. At 7.7 % the rate is scaled to 77000: 1000.00 net gives 77.00, and
    // 1077.00 gross gives 1077.00 * 77000 / 1077000 = 77.00 as well.
    const Currency vat = IsNetto(this, s) ? curr::Percent(betrag, rate)
                                          : curr::MulDiv(betrag, rate.Scaled, HundredPlus(rate));
    // The VAT is rounded here, and the net and gross amounts are then formed by subtracting or
    // adding this rounded value. That keeps net plus VAT equal to gross to the last unit; deriving
    // either from the rate again could break the sum.
    MWSTBetragMember()->SetAsCurrency(vorschuss::RoundByProject(this, s, vat));
}

void TVorschuss::DeriveNettoBetrag(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? NettoBetragSubscriber_.get() : nullptr;
    const Currency betrag = Read(BetragMember(), s);
    // For a gross advance the net is what remains after the rounded VAT: 100.00 gross at 7.7 %
    // contains 7.1495, rounded to 7.15, which leaves 92.85. For a net advance it is the entered
    // amount, and the VAT is not read at all.
    NettoBetragMember()->SetAsCurrency(IsNetto(this, s) ? betrag : curr::Sub(betrag, Read(MWSTBetragMember(), s)));
}

void TVorschuss::DeriveBruttobetrag(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? BruttobetragSubscriber_.get() : nullptr;
    const Currency betrag = Read(BetragMember(), s);
    BruttobetragMember()->SetAsCurrency(IsNetto(this, s) ? curr::Add(betrag, Read(MWSTBetragMember(), s)) : betrag);
}

// What the billed invoices deduct, in the advance's own basis, taken from
// its own total. The links and their invoices are loaded in one fetch.
void TVorschuss::DeriveInternBetragOffen(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? InternBetragOffenSubscriber_.get() : nullptr;
    // The whole sum stays in one basis, net or gross, as the advance was entered. The two
    // derivations that follow convert the result into the other basis.
    const bool netto = IsNetto(this, s);
    TKernMultiLink* links = RechnungenMember();
    // Each link brings its own invoice and amounts to watch, so a change in the list must renew
    // the subscriptions.
    Subscribe(links, s, RequestResubscribe);
    // The range includes both ends, and the guard keeps an empty list from asking for 0 to -1.
    if (links->Count() > 0) links->EnsureRange(0, links->Count() - 1);
    Currency deducted;
    for (int i = 0; i < links->Count(); ++i) {
        auto* invoice = dynamic_cast<TRechnung*>(links->GetKernObject(i));
        auto* link = dynamic_cast<TRechnungVorschussLink*>(links->GetLinkObject(i));
        if (!invoice || !link) continue;
        // An invoice that is still open reserves nothing: its share does not lower the open amount
        // until it is billed.
        if (!rechnung::IsBilled(invoice, s)) continue;
        deducted = curr::Add(deducted, Read(netto ? link->BetragNettoMember() : link->BetragBruttoMember(), s));
    }
    // A gross advance of 1000.00 with 600.00 deducted on a billed invoice leaves 400.00. Nothing
    // is capped here, so deductions above the total give a negative amount.
    const Currency total = Read(netto ? NettoBetragMember() : BruttobetragMember(), s);
    InternBetragOffenMember()->SetAsCurrency(curr::Sub(total, deducted));
}

void TVorschuss::DeriveBetragOffen(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? BetragOffenSubscriber_.get() : nullptr;
    // This is the open part in net terms. A gross advance converts it by its own ratio of net to
    // gross, so the rounding of its VAT carries through: when nothing is deducted, the open net
    // equals the full net amount.
    const Currency open = Read(InternBetragOffenMember(), s);
    BetragOffenMember()->SetAsCurrency(
        IsNetto(this, s) ? open : Ratio(open, Read(NettoBetragMember(), s), Read(BruttobetragMember(), s)));
}

void TVorschuss::DeriveBruttoBetragOffen(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? BruttoBetragOffenSubscriber_.get() : nullptr;
    // The mirror case: a net advance scales up by gross over net, so 500.00 open of 1000.00 net
    // and 1077.00 gross becomes 538.50.
    const Currency open = Read(InternBetragOffenMember(), s);
    BruttoBetragOffenMember()->SetAsCurrency(
        IsNetto(this, s) ? Ratio(open, Read(BruttobetragMember(), s), Read(NettoBetragMember(), s)) : open);
}

// Billed by its own billed advance invoice, or deducted with an amount on a
// billed invoice.
void TVorschuss::DeriveVerrechnet(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? VerrechnetSubscriber_.get() : nullptr;
    Subscribe(vorschussRechnungMember(), s, RequestResubscribe);
    bool billed = false;
    if (TRechnung* own = vorschussRechnungObject()) {
        billed = rechnung::IsBilled(own, s);
    }
    TKernMultiLink* links = RechnungenMember();
    Subscribe(links, s, RequestResubscribe);
    // The search stops at the first billing found, the advance's own invoice included. Later links
    // are then neither read nor subscribed, as they cannot change the answer while the one found
    // still holds.
    for (int i = 0; i < links->Count() && !billed; ++i) {
        auto* invoice = dynamic_cast<TRechnung*>(links->GetKernObject(i));
        auto* link = dynamic_cast<TRechnungVorschussLink*>(links->GetLinkObject(i));
        if (!invoice || !link) continue;
        // A link with amount 0 does not make the advance billed, while a negative one, as for a
        // credit, does. The amount is read only when the invoice is billed.
        billed = rechnung::IsBilled(invoice, s) && Read(link->BetragMember(), s).Scaled != 0;
    }
    VerrechnetMember()->SetAsBoolean(billed);
}

void TVorschuss::DeriveVorschusskonto(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? VorschusskontoSubscriber_.get() : nullptr;
    // All four members that steer the choice are subscribed before it is made, so a change in one
    // that did not win still leads to a new choice.
    Subscribe(VerrechnetMember(), s, RequestResubscribe);
    Subscribe(verrVorschusskontoMember(), s, RequestResubscribe);
    Subscribe(xVorschusskontoMember(), s, RequestResubscribe);
    Subscribe(ProjektMember(), s, RequestResubscribe);
    std::string account;
    // The first account that is filled wins: the one kept for billed advances, then the advance's
    // own, then the project's. A billed advance whose kept account is empty falls through to the
    // others, and with no project either the result is an empty string.
    if (IsTrue(VerrechnetMember()) && !verrVorschusskontoMember()->GetAsString().empty())
        account = verrVorschusskontoMember()->GetAsString();
    else if (!xVorschusskontoMember()->GetAsString().empty())
        account = xVorschusskontoMember()->GetAsString();
    else if (TProjekt* projekt = ProjektObject()) {
        Subscribe(projekt->VorschussKontoMember(), s, RequestReevaluate);
        account = projekt->VorschussKontoMember()->GetAsString();
    }
    VorschusskontoMember()->SetAsString(account);
}

// Only the entered amount is stored, so a net value given to a gross advance is first raised by
// the VAT: 1000.00 at 7.7 % is stored as 1077.00. Set the rate and the basis beforehand, because
// changing them later leaves the stored amount and reinterprets it. Since that amount is rounded,
// the net derived from it can differ slightly from the value given.
void TVorschuss::SetNettoBetrag(Currency value) {
    const Currency rate = AmountOf(MWSTSatzMember());
    const Currency betrag = IsTrue(IsNettoMember()) ? value : curr::MulDiv(value, HundredPlus(rate), 1000000);
    BetragMember()->SetAsCurrency(vorschuss::RoundByProject(this, nullptr, betrag));
}

// The counterpart for a gross value: a net advance stores it without the VAT, 1077.00 at 7.7 %
// becoming 1000.00.
void TVorschuss::SetBruttoBetrag(Currency value) {
    const Currency rate = AmountOf(MWSTSatzMember());
    const Currency betrag = IsTrue(IsNettoMember()) ? curr::MulDiv(value, 1000000, HundredPlus(rate)) : value;
    BetragMember()->SetAsCurrency(vorschuss::RoundByProject(this, nullptr, betrag));
}

// ------------------------------------------------- set-up and reactions

void TVorschuss::InitializeNew() {
    TUserEintrag::InitializeNew();
    // The date comes from the creation time and not from a second look at the clock, so the two
    // cannot fall on different days around midnight.
    DatumMember()->SetAsDate(DateOf(CreationDateTimeMember()->GetAsDateTime()));
    BetragMember()->SetAsCurrency(Currency{});
    AutoAufRechnungMember()->SetAsBoolean(true);
    BezeichnungMember()->SetAsString(Translate("Vorschuss"));
}

Variant TVorschuss::GetMemberDefaultFromContext(TQorSession* session, TKernObjectList* context,
                                                const std::string& membername, TKernObject* instance) {
    Variant value = TUserEintrag::GetMemberDefaultFromContext(session, context, membername, instance);
    // Only the project is looked up in the context; other members keep the inherited default, and
    // so does the project when the context holds neither a project nor a phase.
    if (!context || text::UpperCase(membername) != "PROJEKT") return value;
    for (int i = 0; i < context->Count(); ++i) {
        TKernObject* o = context->GetKernObject(i);
        if (!o || o == instance) continue;
        // The first project or phase in list order decides, a phase standing for the project it
        // belongs to.
        if (o->InheritsFrom(TProjekt::StaticClass())) return ObjectToVariant(o);
        if (auto* phase = dynamic_cast<TProjektPhase*>(o)) return ObjectToVariant(phase->GetProjekt());
    }
    return value;
}

void TVorschuss::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TUserEintrag::QorMemberChanged(Session, Sender);
    // A billed advance takes part in none of the reactions below, so its project, invoice links,
    // VAT code and rate stay as they were billed.
    if (IsTrue(VerrechnetMember())) return;
    if (Sender == vorschussRechnungMember()) {
        // The project follows the chosen advance invoice; clearing that invoice leaves the project
        // alone.
        if (TRechnung* invoice = vorschussRechnungObject()) SetProjektObject(invoice->ProjektObject());
    } else if (Sender == ProjektMember()) {
        TProjekt* projekt = ProjektObject();
        if (!projekt) return;
        RechnungenMember()->Clear();
        // An advance invoice of the new project is kept. Without this comparison, a project taken
        // over from the invoice in the branch above would drop that very invoice again.
        if (TRechnung* invoice = vorschussRechnungObject(); invoice && invoice->ProjektObject() != projekt)
            SetvorschussRechnungObject(nullptr);
        // The VAT type comes from the project's type for services, and a project without one
        // clears it.
        SetMWSTTypObject(dynamic_cast<TMWSTTyp*>(projekt->MWSTTypLeistungenMember()->GetKernObject()));
    } else if (Sender == MWSTTypMember()) {
        if (TMWSTTyp* type = MWSTTypObject()) {
            // Code and rate are copied, and the amounts derive from the copy, so a later change to
            // the type's rate does not alter existing advances. Clearing the type leaves the last
            // code and rate in place.
            MWSTCodeMember()->SetAsString(type->CodeMember()->GetAsString());
            MWSTSatzMember()->SetAsCurrency(AmountOf(type->SatzMember()));
        }
    }
}

// ------------------------------------------------- rights, links, validity

// A billed advance's VAT type is refused before the inherited write right
// (which a billed advance refuses too), so that a caller asking for the
// reason gets this one; a probing caller gets false.
bool TVorschuss::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                                 bool raiseException) {
    const std::string name = text::UpperCase(membName);
    if (name == "MWSTTYP" && IsTrue(VerrechnetMember()))
        return projekte::Refuse(this, "CheckLinkMember", raiseException,
                                "Bei verrechneten Vorschüssen darf MWST-Typ nicht mehr geändert werden.");
    if (!TUserEintrag::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    if (name != "PROJEKT") return true;
    if (!newValue) return projekte::Refuse(this, "CheckLinkMember", raiseException, "Vorschuss ohne Projekt ist unzulässig.");
    auto* projekt = dynamic_cast<TProjekt*>(newValue);
    if (!projekt) return true;
    // As long as an invoice deducts this advance, billed or not, the project cannot be exchanged.
    if (RechnungenMember()->Count() > 0) return false;
    // Moving to another project needs the consent of both: the old one must let the advance go and
    // the new one must accept it. Assigning the same project again skips the first question.
    if (TProjekt* old = ProjektObject(); old && old != projekt &&
                                         !old->CheckLinkMember("VORSCHUESSE", this, vorschuss::kLinkOpRemove, raiseException))
        return false;
    return projekt->CheckLinkMember("VORSCHUESSE", this, vorschuss::kLinkOpInsert, raiseException);
}

void TVorschuss::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                              TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TUserEintrag::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    // A final verdict of the base class stands, and nothing below may reopen it.
    if (isFinal) return;
    Subscribe(VerrechnetMember(), subscriber, RequestReevaluate);
    Subscribe(ProjektMember(), subscriber, RequestResubscribe);
    if (IsTrue(VerrechnetMember())) {
        static const char* const kFrozen[] = {"BETRAG", "ISNETTO",           "MWSTSATZ",        "BEZEICHNUNG",
                                              "DATUM",  "PROJEKT",           "MWSTTYP",         "VORSCHUSSRECHNUNG",
                                              "XVORSCHUSSKONTO", "KOSTENSTELLE"};
        const std::string name = text::UpperCase(memberName);
        // Deleting is frozen whatever member is named, writing only for the members listed. Names
        // are compared in upper case, so new entries in the list must be written that way. Reading
        // falls through to the project's rule.
        bool frozen = right == kRightDelete;
        for (const char* member : kFrozen) frozen = frozen || (right == kRightWrite && name == member);
        if (frozen) {
            result = false;
            isFinal = true;
            return;
        }
    }
    TProjekt* projekt = ProjektObject();
    // This replaces the inherited, non-final verdict: the project's managers decide, and an
    // advance not yet assigned to a project is open to everyone who gets this far.
    result = projekt ? projekt->HasProjektleiterRight(session, subscriber) : true;
}

bool TVorschuss::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool&) {
    // No session user, no creation. Either right is enough, and the project plays no part because
    // none need be chosen yet.
    TProjektbearbeiter* login = SessionLogin(session);
    if (!login) return false;
    return login->HasClassRight(kRightSupervisor, nullptr, "", false, subscriber) ||
           login->HasClassRight(kRightManager, nullptr, "", false, subscriber);
}

bool TVorschuss::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    // Starts from the inherited verdict and only ever turns it to false, so earlier messages and
    // failures are kept.
    bool valid = TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    Subscribe(ProjektMember(), Subscriber, RequestResubscribe);
    if (!ProjektObject()) {
        Messages.push_back(Translate("Projekt nicht zugeordnet"));
        valid = false;
    }
    return valid;
}

std::string TVorschuss::GetStringRepresentation(int32_t representation) {
    std::string text;
    // A text supplied here takes precedence. The subscription method below asks its counterpart
    // first in the same way; the two must stay in step, or a displayed text misses changes.
    if (xonGetStringRep(representation, text)) return text;
    const std::string bezeichnung = BezeichnungMember()->GetAsString();
    if (TProjekt* projekt = ProjektObject()) return projekt->GetStringRepresentation(representation) + ", " + bezeichnung;
    return bezeichnung;
}

void TVorschuss::SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                                 int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    Subscribe(BezeichnungMember(), subscriber, requestedEvent);
    // Another project brings another text to follow, hence the resubscribe here, while the texts
    // themselves use the event the caller asked for.
    Subscribe(ProjektMember(), subscriber, RequestResubscribe);
    if (TProjekt* projekt = ProjektObject()) projekt->SubscribeToStringRepresentation(representation, subscriber, requestedEvent);
}

int32_t TVorschuss::GetClassIconIndex() { return 14; }

}  // namespace kalmor
