/*
 * Works out what an invoice allows and shows, and carries out posting, cancelling and payment,
 * with no widget involved. RechnungState and NormKosten read members and rights into plain result
 * structs; a caller that passes a subscriber is also registered on what was read, so it can
 * compute the result again after a change. BuchenOderStornieren and ZahlungErfassen change the
 * invoice and decide from its state at the moment of the call, whatever a button showed before. A
 * null invoice is accepted by all four: it gives default results, does nothing or is refused.
 */
#include "gui/business/invoicing/RechnungRules.h"

#include <cstdlib>

#include "business/BusinessClasses.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonUtils.h"
#include "kern/KernSubscription.h"

namespace kalmor {

namespace {

// Does nothing without a subscriber, so one code path serves both the one-off read and the read
// that is to be repeated after a change.
template <class TMember>
void Watch(TMember* member, TKernSubscriber* subscriber) {
    if (subscriber) member->DefaultSubscribe(subscriber, RequestResubscribe);
}

bool HoldsBookingRight(TQorSession* session, TKernSubscriber* subscriber) {
    if (subscriber) session->LoginMember()->DefaultSubscribe(subscriber, RequestResubscribe);
    TProjektbearbeiter* login = session ? session->LoginObject() : nullptr;
    return login && login->HasClassRight(kRightBook, nullptr, "", false, subscriber);
}

}  // namespace

TRechnungState RechnungState(TRechnung* invoice, TQorSession* session, bool hasAuftrag, TKernSubscriber* subscriber) {
    TRechnungState state;
    if (!invoice) return state;
    // Registered before any value is tested, because the conditions below stop at the first false
    // part and would otherwise leave out members that can change the result later.
    Watch(invoice->VerrechnetMember(), subscriber);
    Watch(invoice->proformaMember(), subscriber);
    Watch(invoice->StorniertMember(), subscriber);
    Watch(invoice->GebuchtMember(), subscriber);
    state.Verrechnet = invoice->VerrechnetMember()->GetAsBoolean();
    state.Gebucht = invoice->GebuchtMember()->GetAsBoolean();
    state.ShowBuchhaltung = invoice->CheckRight(session, kRightRead, "buchungsbeleg", subscriber);
    const bool booking = HoldsBookingRight(session, subscriber);
    // Gebucht is not part of the condition: a posted invoice keeps the button enabled, since the
    // same button then cancels the posting.
    state.BuchenEnabled = booking && state.Verrechnet && !invoice->proformaMember()->GetAsBoolean() &&
                          !invoice->StorniertMember()->GetAsBoolean();
    state.VerrechnenEnabled = invoice->CheckRight(session, kRightWrite, "verrechnet", subscriber);
    Watch(invoice->ProjektMember(), subscriber);
    TProjekt* projekt = invoice->ProjektObject();
    // For a billed invoice the project leader right is not asked for and so not subscribed to.
    // That is enough, because Verrechnet is watched and its change leads to a new evaluation.
    state.ManipulationenEnabled = !state.Verrechnet && projekt && projekt->HasProjektleiterRight(session, subscriber);
    if (hasAuftrag) {
        Watch(invoice->ExportiertMember(), subscriber);
        // An exported invoice loses the billing button even where the write right on "verrechnet"
        // was granted above, so this block must stay behind that check.
        if (invoice->ExportiertMember()->GetAsBoolean()) {
            state.VerrechnenEnabled = false;
            state.ExportierenEnabled = false;
        } else {
            state.ExportierenEnabled = state.Verrechnet && booking;
        }
    }
    state.BezahlenEnabled = invoice->CheckRight(session, kRightWrite, "xBetragBezahlt", subscriber) &&
                            TBusinessClassesRoot::CheckCreate(TZahlung::StaticClass(), session, subscriber);
    return state;
}

TNormKosten NormKosten(TRechnung* invoice, TQorSession* session, TKernSubscriber* subscriber) {
    TNormKosten result;
    if (!invoice) return result;
    Watch(invoice->LeistWertIntKostenMember(), subscriber);
    Watch(invoice->LeistWertExtNachRabattMember(), subscriber);
    Watch(invoice->LeistWertExtMember(), subscriber);
    // The percentage would reveal one value to a user who may read the other, so both read rights
    // are needed. Without them the text is masked and Red stays false.
    if (!invoice->CheckRight(session, kRightRead, "LeistWertIntKosten", subscriber) ||
        !invoice->CheckRight(session, kRightRead, "LeistWertExtNachRabatt", subscriber)) {
        result.Text = "####";
        return result;
    }
    const int64_t kosten = invoice->LeistWertIntKostenMember()->GetAsCurrency().Scaled;
    const int64_t honorar = invoice->LeistWertExtNachRabattMember()->GetAsCurrency().Scaled;
    if (kosten != 0) {
        // The percentage rounded half away from zero, in whole numbers.
        const __int128 scaled = static_cast<__int128>(honorar) * 200 / kosten;
        // The value holds twice the percentage, so one step away from zero and a halving do the
        // rounding: fees 1005 and costs 1000 give 201, then 202 / 2 = 101. The product is formed
        // in 128 bits because 200 times a large amount may not fit into 64.
        const int64_t percent = static_cast<int64_t>((scaled + (scaled >= 0 ? 1 : -1)) / 2);
        result.Text = Translate("Honorar = ") + std::to_string(percent) + Translate("% von Norm-Kosten");
    } else {
        result.Text = Translate("Norm-Kosten < Honorar verrechnete Leistungen");
    }
    // Compares the fees before discount, while the text uses those after it. With 1000 before, 900
    // after and costs of 950 the text says 95 but is not red; equal values are red.
    result.Red = invoice->LeistWertExtMember()->GetAsCurrency().Scaled <= kosten;
    return result;
}

void BuchenOderStornieren(TRechnung* invoice) {
    if (!invoice) return;
    // Tested first, so that an invoice both posted and billed is cancelled and not posted a second
    // time.
    if (invoice->IsGebuchtMember()->GetAsBoolean())
        invoice->Stornieren(true);
    else if (invoice->VerrechnetMember()->GetAsBoolean())
        invoice->Buchen(true);
    else
        throw ExonBusinessRuleError(invoice, "Buchen", nullptr,
                                    Translate("Die Rechnung kann nicht gebucht werden, da sie nicht verrechnet ist."));
}

bool ZahlungsBetrag(const std::string& text, Currency& amount) {
    Currency value;
    // Parsed into a local value, so the caller's amount keeps its content when the text is
    // refused.
    if (!TryStrToCurrNoThousands(text, value) || value.Scaled <= 0) return false;
    amount = value;
    return true;
}

TZahlungErfassen ZahlungErfassen(TRechnung* invoice, TQorSession* session, const std::string& text) {
    // The rights come before the text, so a user without them gets Verweigert even for an
    // unreadable amount.
    if (!invoice || !invoice->CheckRight(session, kRightWrite, "xBetragBezahlt") ||
        !TBusinessClassesRoot::CheckCreate(TZahlung::StaticClass(), session))
        return TZahlungErfassen::Verweigert;
    Currency amount;
    if (!ZahlungsBetrag(text, amount)) return TZahlungErfassen::Ungueltig;
    TxonCurrency* paid = invoice->xBetragBezahltMember();
    // Adds to what is already paid: 100 paid and 50 typed set the member once, to 150.
    paid->SetAsCurrency(Currency::FromScaled(paid->GetAsCurrency().Scaled + amount.Scaled));
    return TZahlungErfassen::Erfasst;
}

}  // namespace kalmor
