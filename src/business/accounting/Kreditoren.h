#pragma once
// Creditor accounting as the creditor invoices see it: posting and reversing
// through the installed creditor extension (business/common/ExtensionKinds.h).
// Both need right kind 21 (book_creditor) of the logged-in user ("Keine
// Berechtigung zum Buchen von Kreditoren"). They record the extension's
// answer on the invoice and do not save: the invoice operation that calls
// them saves at once and, when that save fails, undoes the posting (see the
// rules of the commercial classes in docs/ARCHITECTURE.md).
namespace kalmor {

class TKreditor;

// Refuses an invoice already posted ("Kann den Kreditor nicht buchen, da er
// bereits gebucht ist.") and one without creditor code ("Kann den Kreditor
// nicht buchen, weil kein Personenkonto angegeben ist"); then the extension
// posts it, and BelegNummer := its voucher number, gebucht := true,
// xKrediCode := the KrediCode used. The extension's errors pass unchanged.
void KreditorenBuchen(TKreditor* invoice);
// The extension cancels the voucher (BelegNummer, KrediCode); then gebucht :=
// false, BelegNummer := empty and, with a supplier, xKrediCode := empty.
void KreditorenStornieren(TKreditor* invoice);

}  // namespace kalmor
