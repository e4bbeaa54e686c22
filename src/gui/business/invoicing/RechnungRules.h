#pragma once
// The rules of the invoice form that need no widget: the editing state by
// the invoice's state and the user's rights, the comparison of the fees
// with the norm costs, posting or cancelling from the post button, and a
// payment typed by the user.
#include <string>

#include "base/Variant.h"

namespace kalmor {

class TKernSubscriber;
class TQorSession;
class TRechnung;

// What the form enables and shows for an invoice.
struct TRechnungState {
    // Billed: the header, flat-rate and discount edits read-only, the four
    // check boxes and both manipulation buttons disabled, the billing
    // button reads "&verrechnen rückgängig".
    bool Verrechnet = false;
    // Posted: "Beleg-Nr:" and "Datum:" read-only.
    bool Gebucht = false;
    bool ShowBuchhaltung = true;
    bool BuchenEnabled = false;
    bool VerrechnenEnabled = false;
    bool ManipulationenEnabled = false;
    bool ExportierenEnabled = false;
    bool BezahlenEnabled = false;
};
// With an order extension (hasAuftrag) the exported flag counts; a
// subscriber is told of every member and right the state depends on.
TRechnungState RechnungState(TRechnung* invoice, TQorSession* session, bool hasAuftrag,
                             TKernSubscriber* subscriber = nullptr);

// The text beside "Norm-Kosten:" and whether it shows in red (the fees
// before discount do not exceed the norm costs).
struct TNormKosten {
    std::string Text;
    bool Red = false;
};
TNormKosten NormKosten(TRechnung* invoice, TQorSession* session, TKernSubscriber* subscriber = nullptr);

// The post button: cancels the posting of a posted invoice, posts a billed
// one, and raises "Die Rechnung kann nicht gebucht werden, da sie nicht
// verrechnet ist." for an open one; errors of the accounting pass through.
void BuchenOderStornieren(TRechnung* invoice);

// "Bezahlen...": the typed amount (the thousands separator ignored) added
// to the invoice's paid amount in one change. Refused without the write
// right on "xBetragBezahlt" or the create right on payments; an amount
// that is no number, zero or negative is invalid and changes nothing.
enum class TZahlungErfassen { Erfasst, Ungueltig, Verweigert };
TZahlungErfassen ZahlungErfassen(TRechnung* invoice, TQorSession* session, const std::string& text);
// The paid amount a valid text gives; false for an invalid one.
bool ZahlungsBetrag(const std::string& text, Currency& amount);

}  // namespace kalmor
