#pragma once
// Debtor accounting as the invoices see it: posting and reversing an
// invoice's voucher, importing its payments and the payment synchronisation,
// each through the installed extensions (business/common/ExtensionKinds.h). These
// operations hand money to the outside system and record what it answers in
// the object space; they do not save: the invoice operation that calls them
// saves at once and, when that save fails, undoes the posting (see the rules
// of the commercial classes in docs/ARCHITECTURE.md).
#include <string>

namespace kalmor {

class TRechnung;

// Posts the invoice's voucher through the debtor extension and answers its
// voucher number in belegNr. Refuses an invoice already posted ("Kann die
// Rechnung nicht buchen, da sie bereits gebucht ist.") and one whose project
// has no debtor ("Kann die Rechnung nicht buchen, weil das Projekt keinen
// Debitor zugeordnet hat."); with the setting "AutoUpdateDebitor" the debtor
// address (the invoice's billing address, else the project's customer) is
// updated first. The extension's errors pass unchanged.
void DebitorenBuchen(TRechnung* invoice, std::string& belegNr);
// Reverses the posting; refuses an invoice not posted ("Kann die Rechnung
// nicht stornieren, da sie nicht gebucht ist.").
void DebitorenStornieren(TRechnung* invoice);
// Imports the invoice's payments through the payment import (or the debtor
// extension that reads payments): one payment per voucher number of
// accounting (a payment imported before is updated, not doubled), then
// Bezahlt and xBetragBezahlt as accounting reports them.
void DebitorenImportZahlungen(TRechnung* invoice);
// The payment synchronisation: every payment the debtor extension reports is
// recorded on the invoice of its number (payments of unknown invoices are
// skipped); answers the number of payments recorded.
int Debitoren();

}  // namespace kalmor
