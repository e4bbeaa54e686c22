// Accounting: the posting voucher and its lines (transient, built by the
// invoices and creditor invoices), VAT types and payment conditions.
//
// Vouchers and their lines are transient: a builder creates them and sets xRechnungsBetrag,
// which the derived RechnungsBetrag shows (a voucher that no builder gave an amount sums its
// credit lines without open-item number); Bilanz and the gross amounts are exact sums. VAT types
// and payment conditions (the default conditions are the object settings "DebiKondition" and
// "KrediKondition") are stored entries.
#include <string>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/accounting/BAccounting.h"
#include "business/common/ObjectValues.h"
#include "business/core/BUserEintrag.h"
#include "business/common/SettingsByName.h"
#include "business/users/BUsers.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"

namespace kalmor {
namespace {

// Net plus tax of a line, subscribed to both.
Currency GrossOf(TBuchung* line, TKernSubscriber* subscriber) {
    WatchMember(line->BetragMember(), subscriber, RequestReevaluate);
    WatchMember(line->BetragSteuerMember(), subscriber, RequestReevaluate);
    return curr::Add(line->BetragMember()->GetAsCurrency(), line->BetragSteuerMember()->GetAsCurrency());
}

// What a derivation reads next depends on the side: a change renews its
// subscriptions.
bool IsCredit(TBuchung* line, TKernSubscriber* subscriber) {
    WatchMember(line->IstHabenMember(), subscriber, RequestResubscribe);
    return IsTrue(line->IstHabenMember());
}

// The gross amount on the side the line books, null on the other side.
void SideAmount(TBuchung* line, TKernElement* member, TKernSubscriber* subscriber, bool credit) {
    auto* amount = static_cast<TxonCurrency*>(member);
    if (IsCredit(line, subscriber) != credit)
        amount->SetToNull();
    else
        amount->SetAsCurrency(GrossOf(line, subscriber));
}

void Refuse(TKondition* condition, bool raiseException) {
    if (raiseException)
        throw ExonBusinessRuleError(
            condition, "CheckDelete", nullptr,
            Translate("Die gewählte Zahlungskondition wird verwendet und kann deshalb nicht gelöscht werden."));
}

}  // namespace

// ------------------------------------------------------------ vouchers

void TBeleg::InitializeNew() {
    TBusinessClassesRoot::InitializeNew();
    GebuchtMember()->SetAsBoolean(false);
    StorniertMember()->SetAsBoolean(false);
    PendentMember()->SetAsBoolean(true);
    // No builder has given it an invoice amount yet.
    xRechnungsBetragMember()->SetToNull();
}

void TBeleg::DoCheckRight(TQorSession* session, int32_t right, const std::string&, TKernSubscriber* subscriber,
                          bool&, bool& result) {
    if (!session || !session->LoginObject()) {
        result = false;
        return;
    }
    result = right == kRightRead ||
             ((right == kRightWrite || right == kRightDelete) && HoldsSupervisorRight(session, subscriber));
}

void TBeleg::DeriveDebitorenKonto(TKernElement* member, bool subscribe) {
    WatchMember(SammelKontoMember(), subscribe ? DebitorenKontoSubscriber_.get() : nullptr, RequestReevaluate);
    static_cast<TKernAttribute*>(member)->SetAsVariant(Variant(SammelKontoMember()->GetAsString()));
}

// The invoice amount its builder gave the voucher; a voucher that no
// builder filled sums the net amounts of its credit lines without an
// open-item number.
void TBeleg::DeriveRechnungsBetrag(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? RechnungsBetragSubscriber_.get() : nullptr;
    auto* amount = static_cast<TxonCurrency*>(member);
    WatchMember(xRechnungsBetragMember(), subscriber, RequestResubscribe);
    if (!xRechnungsBetragMember()->IsNull()) {
        amount->SetAsCurrency(xRechnungsBetragMember()->GetAsCurrency());
        return;
    }
    TKernMultiLink* lines = BuchungenMember();
    WatchMember(lines, subscriber, RequestResubscribe);
    Currency sum;
    for (int i = 0; i < lines->Count(); ++i) {
        auto* line = static_cast<TBuchung*>(lines->GetKernObject(i));
        if (!line) continue;
        WatchMember(line->OPNrMember(), subscriber, RequestReevaluate);
        WatchMember(line->BetragMember(), subscriber, RequestReevaluate);
        if (IsCredit(line, subscriber) && TextOf(line->OPNrMember()).empty())
            sum = curr::Add(sum, line->BetragMember()->GetAsCurrency());
    }
    amount->SetAsCurrency(sum);
}

void TBeleg::DeriveBilanz(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? BilanzSubscriber_.get() : nullptr;
    TKernMultiLink* lines = BuchungenMember();
    WatchMember(lines, subscriber, RequestResubscribe);
    Currency balance;
    for (int i = 0; i < lines->Count(); ++i) {
        auto* line = static_cast<TBuchung*>(lines->GetKernObject(i));
        if (!line) continue;
        const Currency gross = GrossOf(line, subscriber);
        balance = IsCredit(line, subscriber) ? curr::Sub(balance, gross) : curr::Add(balance, gross);
    }
    static_cast<TxonCurrency*>(member)->SetAsCurrency(balance);
}

// ------------------------------------------------------------ posting lines

void TBuchung::InitializeNew() {
    TBusinessClassesRoot::InitializeNew();
    KontoMember()->SetAsString("");
    MWSTCodeMember()->SetAsString("");
    BetragMember()->SetAsCurrency(Currency{});
    BetragSteuerMember()->SetAsCurrency(Currency{});
}

void TBuchung::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                            TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    WatchMember(BelegMember(), subscriber, RequestResubscribe);
    if (TBeleg* voucher = BelegObject())
        voucher->DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    else
        TBusinessClassesRoot::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
}

bool TBuchung::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                               bool raiseException) {
    if (!TBusinessClassesRoot::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    if (text::UpperCase(membName) != "BELEG") return true;
    // A line is given to its voucher once and stays with it.
    return !BelegMember()->GetKernObject() && newValue && newValue->InheritsFrom(TBeleg::StaticClass());
}

void TBuchung::DeriveSollBetrag(TKernElement* member, bool subscribe) {
    SideAmount(this, member, subscribe ? SollBetragSubscriber_.get() : nullptr, false);
}

void TBuchung::DeriveBetragBrutto(TKernElement* member, bool subscribe) {
    static_cast<TxonCurrency*>(member)->SetAsCurrency(GrossOf(this, subscribe ? BetragBruttoSubscriber_.get() : nullptr));
}

void TBuchung::DeriveHabenBetrag(TKernElement* member, bool subscribe) {
    SideAmount(this, member, subscribe ? HabenBetragSubscriber_.get() : nullptr, true);
}

void TBuchung::DeriveBelegNR(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? BelegNRSubscriber_.get() : nullptr;
    WatchMember(BelegMember(), subscriber, RequestResubscribe);
    TBeleg* voucher = BelegObject();
    // A line without voucher keeps its number.
    if (!voucher) return;
    WatchMember(voucher->BelegNRMember(), subscriber, RequestReevaluate);
    static_cast<TKernAttribute*>(member)->SetAsVariant(Variant(voucher->BelegNRMember()->GetAsString()));
}

// ------------------------------------------------------------ VAT types

void TMWSTTyp::InitializeNew() {
    TUserEintrag::InitializeNew();
    VorsteuerMember()->SetAsBoolean(false);
    AktivMember()->SetAsBoolean(true);
}

void TMWSTTyp::DoCheckRight(TQorSession* session, int32_t right, const std::string&, TKernSubscriber* subscriber,
                            bool&, bool& result) {
    result = right == kRightRead || HoldsSupervisorRight(session, subscriber);
}

bool TMWSTTyp::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool& IsFinal) {
    if (HoldsSupervisorRight(session, subscriber)) return true;
    return TUserEintrag::DoCheckCreate(session, subscriber, IsFinal);
}

std::string TMWSTTyp::GetStringRepresentation(int32_t representation) {
    return StringRepOrMember(this, representation, BezeichnungMember());
}

void TMWSTTyp::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    SubscribeToStringRepOrMember(this, subscriber, requestedEvent, BezeichnungMember());
}

int32_t TMWSTTyp::GetClassIconIndex() { return 99; }

// ------------------------------------------------------------ payment conditions

std::string TKondition::GetStringRepresentation(int32_t) { return TextOf(bezeichnungMember()); }

void TKondition::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(bezeichnungMember(), subscriber, requestedEvent);
}

int32_t TKondition::GetClassIconIndex() { return 97; }

bool TDebiKondition::CheckDelete(bool raiseException, TKernObjectList* originator) {
    if (!TKondition::CheckDelete(raiseException, originator)) return false;
    // The project types that name it do not keep it.
    if (GetObjectProperty("DebiKondition") != this && projekteMember()->Count() == 0 &&
        adressenMember()->Count() == 0 && rechnungenMember()->Count() == 0)
        return true;
    Refuse(this, raiseException);
    return false;
}

bool TKrediKondition::CheckDelete(bool raiseException, TKernObjectList* originator) {
    if (!TKondition::CheckDelete(raiseException, originator)) return false;
    if (GetObjectProperty("KrediKondition") != this && adressenMember()->Count() == 0 &&
        kreditorenMember()->Count() == 0)
        return true;
    Refuse(this, raiseException);
    return false;
}

}  // namespace kalmor
