#pragma once
// Debtor accounting through the extensions of kind DEBI (and the payment
// import ZAHLIMP): posting and cancelling invoices, exporting debtors, the
// choosers of the forms, and the payment synchronisation (the command-line
// mode PAYSYNC). An extension whose automation object offers the early-bound
// IDebiExtension (app/ExtDebiTlb.h) is driven method by method; any other
// receives one late-bound call with the business object
// (ObjectForExtension) and reads what it needs itself.
//
// Errors: the checks raise translated business-rule errors; the accounting
// package's errors pass unchanged (an early-bound connection is closed
// first); a missing extension raises the not-installed error of the
// extension manager, except in BookInvoice and CancelInvoice, which then do
// nothing. Nothing here saves: the invoice operations that call these save
// (and undo a posting whose save fails). Main thread only.
//
// Payment rows of ReadZahlungen: Betrag is a text with "." as decimal
// separator and at most four decimals (no thousands separator), Datum a text
// "YYYY-MM-DD" (or a date value). A row that does not parse is logged under
// "debitoren" and skipped.
#include <string>
#include <vector>

#include "base/Variant.h"

namespace kalmor {

class TKernObject;
class TMWSTTyp;
class TRechnung;

namespace app::Debitoren {

// The posting number of the accounting package (empty without a DEBI
// extension).
void BookInvoice(TRechnung* invoice, std::string& postingNumber);
void CancelInvoice(TRechnung* invoice);
// The part of posting and cancelling that talks to the extension, after the
// checks (the business layer's seam runs the checks itself).
std::string PostThroughExtension(TRechnung* invoice);
void CancelThroughExtension(TRechnung* invoice);

void ExportNewDebitor(TKernObject* object);
void ExportChangedDebitor(TKernObject* object);

std::string ChooseDebitor(const std::string& current, TKernObject* object);
std::string ChooseMandant(const std::string& current);
std::string ChooseKonto(const std::string& current, TKernObject* object);
std::string ChooseKostenstelle(const std::string& current, TKernObject* object);
void ChooseVatCode(TMWSTTyp* vatType);

// PAYSYNC: every posted, unpaid invoice, grouped by the accounting database
// and login of its project; one failing invoice ends the run.
void SynchronizeAllPayments();
// The run over the given invoices: Login(), then per invoice in that order
// Login(project), SynchronizePayments, Logout(); Logout() at the end in any
// case.
void SynchronizePaymentsOf(std::vector<TRechnung*> invoices);
void SynchronizePayments(TRechnung* invoice);

// The exchange rate as a posting document takes it: the rate multiplied by
// 10000 and rounded to the nearest whole number (half away from zero), as an
// exact amount (1.2345 gives 12345).
Currency PostingRate(double rate);

// A payment row's amount and date in the one format above; false when the
// text does not parse.
bool ParsePaymentAmount(const Variant& value, Currency& amount);
bool ParsePaymentDate(const Variant& value, TDateTime& date);

}  // namespace app::Debitoren
}  // namespace kalmor
