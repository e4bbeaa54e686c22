// Payments and payment types: a payment records money received on an
// invoice (proposing the amount still open), locked once accounting has it;
// a payment type names a way of paying with its account and the settings of
// the payment slip, and stays while addresses or projects choose it.
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/BusinessClassSupport.h"
#include "business/common/ObjectValues.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"

namespace kalmor {

// -------------------------------------------------------------- payments

void TZahlung::InitializeNew() {
    TUserEintrag::InitializeNew();
    // Only the day counts, so the time is cut off. It is a proposal that can be overwritten until
    // the payment is posted.
    DatumMember()->SetAsDate(DateOf(Now()));
    buchdatumMember()->SetToNull();
}

Variant TZahlung::GetMemberDefaultFromContext(TQorSession* session, TKernObjectList* context,
                                             const std::string& membername, TKernObject* instance) {
    // The context comes before the inherited default here: the first invoice in the list is taken,
    // and the base class is asked only if there is none.
    if (context && text::UpperCase(membername) == "RECHNUNG")
        for (int i = 0; i < context->Count(); ++i)
            if (auto* invoice = dynamic_cast<TRechnung*>(context->GetKernObject(i))) return ObjectToVariant(invoice);
    return TUserEintrag::GetMemberDefaultFromContext(session, context, membername, instance);
}

// A payment given an invoice proposes the amount still open.
void TZahlung::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TUserEintrag::QorMemberChanged(Session, Sender);
    if (Sender != rechnungMember()) return;
    TRechnung* invoice = rechnungObject();
    // Only an amount of 0 is filled in, so one already entered survives the choice of an invoice.
    // With 250.00 open, an empty payment becomes 250.00 while an entered 100.00 stays. Changing to
    // a second invoice keeps the first proposal too, as it is no longer 0.
    if (invoice && BetragMember()->GetAsCurrency() == Currency{})
        BetragMember()->SetAsCurrency(invoice->BetragOffenMember()->GetAsCurrency());
}

// The account it was posted to, else its type's; none without a type.
void TZahlung::DeriveKonto(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? KontoSubscriber_.get() : nullptr;
    // This flag decides whether the payment's own account or its type's is read, so a change of it
    // has to renew the subscriptions.
    Subscribe(gebuchtMember(), s, RequestResubscribe);
    if (IsTrue(gebuchtMember())) {
        // Once posted, the payment stays with its own recorded account, even an empty one.
        // Choosing another type or changing the type's account no longer affects it.
        Subscribe(xKontoMember(), s, RequestReevaluate);
        KontoMember()->SetAsString(xKontoMember()->GetAsString());
        return;
    }
    Subscribe(typMember(), s, RequestResubscribe);
    TZahlungsTyp* type = typObject();
    if (!type) {
        KontoMember()->SetToNull();
        return;
    }
    // Until posting, the account follows the type live, so a new account on the type shows up in
    // its unposted payments.
    Subscribe(type->KontoMember(), s, RequestReevaluate);
    KontoMember()->SetAsString(type->KontoMember()->GetAsString());
}

// Open without an invoice of a project; on one, the project's managers
// decide, and a posted payment keeps what accounting has of it.
void TZahlung::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                            TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    // Starts from permission and does not ask the base class. The early returns below leave that
    // permission standing for a payment without an invoice, or on an invoice without a project.
    result = true;
    Subscribe(rechnungMember(), subscriber, RequestResubscribe);
    TRechnung* invoice = rechnungObject();
    if (!invoice) return;
    Subscribe(invoice->ProjektMember(), subscriber, RequestResubscribe);
    TProjekt* projekt = invoice->ProjektObject();
    if (!projekt) return;
    // The project's answer covers reading, writing and deleting alike. It stays non-final, and for
    // a payment that is not posted it is the last word here.
    result = projekt->HasProjektleiterRight(session, subscriber);
    Subscribe(gebuchtMember(), subscriber, RequestReevaluate);
    if (!IsTrue(gebuchtMember())) return;
    const std::string name = text::UpperCase(memberName);
    // Deleting is refused for the posted payment as a whole, writing only for these members;
    // reading and writes to other members keep the project's answer. The names are matched in
    // upper case.
    if (right == kRightDelete ||
        (right == kRightWrite &&
         (name == "RECHNUNG" || name == "TYP" || name == "DATUM" || name == "BETRAG" || name == "XKONTO" || name == "TEXT"))) {
        result = false;
        // Marks the refusal as final, which the project's answer above is not.
        isFinal = true;
    }
}

bool TZahlung::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool&) {
    TProjektbearbeiter* login = SessionLogin(session);
    // Either right is enough. No project is consulted, since the payment has no invoice yet at
    // this point.
    return UserHolds(login, kRightSupervisor, subscriber, RequestReevaluate) ||
           UserHolds(login, kRightManager, subscriber, RequestReevaluate);
}

bool TZahlung::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    bool valid = TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    // Subscriptions are made only when the caller asks for them; otherwise the check runs with a
    // null subscriber.
    TKernSubscriber* s = Resubscribe ? Subscriber : nullptr;
    // Failures are collected instead of ending the check, so a new payment lacking date, invoice,
    // type and amount gets all four messages in one pass.
    auto fail = [&](const char* message) {
        Messages.push_back(Translate(message));
        valid = false;
    };
    // The four members are subscribed before the first test, so that filling in whichever was
    // missing triggers a new check.
    Subscribe(DatumMember(), s, RequestReevaluate);
    Subscribe(rechnungMember(), s, RequestReevaluate);
    Subscribe(typMember(), s, RequestReevaluate);
    Subscribe(BetragMember(), s, RequestReevaluate);
    if (DatumMember()->IsNull()) fail("keine Zahlungsdatum angegeben");
    if (!rechnungObject()) fail("keine Rechnung zugeordnet");
    if (!typObject()) fail("Zahlungstyp fehlt");
    // Only exactly 0 is refused; a negative amount passes.
    if (BetragMember()->GetAsCurrency() == Currency{}) fail("Betrag ist 0");
    return valid;
}

// Builds type, invoice number, currency and amount in that order, leaving out what is missing
// along with its separator. The requested representation is ignored, and the currency and amount
// use representation 1.
std::string TZahlung::GetStringRepresentation(int32_t) {
    std::string text;
    if (TZahlungsTyp* type = typObject()) text = type->BezeichnungMember()->GetAsString() + ", ";
    if (TRechnung* invoice = rechnungObject()) {
        text += invoice->NummerMember()->GetAsString() + ", ";
        if (TWaehrung* currency = invoice->WaehrungObject()) text += currency->GetStringRepresentation(1) + " ";
    }
    return text + BetragMember()->GetStringRepresentation(1);
}

void TZahlung::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    // Follows the same path as the text above. A link that changes leads to other objects and
    // needs a resubscribe; the members shown use the caller's event. Whatever is added to the text
    // must be subscribed here too.
    Subscribe(typMember(), subscriber, RequestResubscribe);
    Subscribe(rechnungMember(), subscriber, RequestResubscribe);
    Subscribe(BetragMember(), subscriber, requestedEvent);
    if (TZahlungsTyp* type = typObject()) Subscribe(type->BezeichnungMember(), subscriber, requestedEvent);
    if (TRechnung* invoice = rechnungObject()) {
        Subscribe(invoice->NummerMember(), subscriber, requestedEvent);
        // The currency is reached through the invoice, so this link is watched as well, even while
        // it is still empty.
        Subscribe(invoice->WaehrungMember(), subscriber, RequestResubscribe);
        if (TWaehrung* currency = invoice->WaehrungObject())
            currency->SubscribeToStringRepresentation(1, subscriber, requestedEvent);
    }
}

int32_t TZahlung::GetClassIconIndex() { return 51; }

// --------------------------------------------------------- payment types

void TZahlungsTyp::InitializeNew() {
    TUserEintrag::InitializeNew();
    // New types are active from the start.
    aktivMember()->SetAsBoolean(true);
    BESRKundeMember()->SetAsString("000000");
    ESRTeilnehmerMember()->SetAsString("00-000000-0");
    ESRReferenz27Member()->SetAsBoolean(true);
}

void TZahlungsTyp::DoCheckRight(TQorSession* session, int32_t right, const std::string&, TKernSubscriber* subscriber,
                                bool&, bool& result) {
    // Anyone may read, which is settled before the user is looked up. Every other right needs the
    // supervisor right, whichever member is named.
    result = right == kRightRead || UserHolds(SessionLogin(session), kRightSupervisor, subscriber, RequestReevaluate);
}

bool TZahlungsTyp::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool&) {
    // The same condition as for changing a type.
    return UserHolds(SessionLogin(session), kRightSupervisor, subscriber, RequestReevaluate);
}

// Addresses and projects that choose the type keep it; its payments and the
// project types that name it do not.
bool TZahlungsTyp::CheckDelete(bool raiseException, TKernObjectList* originator) {
    if (!TUserEintrag::CheckDelete(raiseException, originator)) return false;
    // Pairs each list that blocks deletion with its message. Another blocking relation needs just
    // one more entry, whose text must hold one %s for the name.
    const std::pair<TKernMultiLink*, const char*> users[] = {
        {ztAdressenMember(), "Der Zahlungstyp kann nicht gelöscht werden, da er einer Adresse zugeordnet ist (Adresse: %s)"},
        {ztprojekteMember(), "Der Zahlungstyp kann nicht gelöscht werden, da er einem Projekt zugeordnet ist (Projekt: %s)"},
    };
    // Addresses are looked at before projects, so a type used by both is reported with an address.
    for (const auto& [list, text] : users) {
        if (list->Count() == 0) continue;
        // A caller that only probes gets false; one that wants the reason gets the exception
        // below, which names the first user in the list and no others.
        if (!raiseException) return false;
        TKernObject* first = list->GetKernObject(0);
        // If the first entry yields no object, the message is still raised, with an empty name.
        throw ExonBusinessRuleError(this, "CheckDelete", nullptr,
                                    Format(Translate(text), {first ? first->GetStringRepresentation(1) : std::string()}));
    }
    return true;
}

std::string TZahlungsTyp::GetStringRepresentation(int32_t) {
    return codeMember()->GetAsString() + ", " + BezeichnungMember()->GetAsString();
}

void TZahlungsTyp::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    // Code and name are the two parts of the text above, so both are watched with the caller's
    // event.
    Subscribe(codeMember(), subscriber, requestedEvent);
    Subscribe(BezeichnungMember(), subscriber, requestedEvent);
}

int32_t TZahlungsTyp::GetClassIconIndex() { return 52; }

}  // namespace kalmor
