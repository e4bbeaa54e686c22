/*
 * Posts and reverses invoices and takes in their payments by way of the extensions registered in
 * TExtensionKinds. Posting and reversal check the invoice before they look up the extension, so a
 * refused invoice never gets outside. They read Gebucht but do not set it. Both payment paths end
 * in Record, which finds or makes the payment on the invoice and has PaymentTypeOf supply its
 * type.
 */
#include "business/accounting/Debitoren.h"

#include "business/BusinessClasses.h"
#include "business/common/ExtensionKinds.h"
#include "business/common/SettingsByName.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

// Since this never returns, callers can use a pointer right after the check that refuses null.
[[noreturn]] void Refuse(TRechnung* invoice, const char* operation, const char* text) {
    throw ExonBusinessRuleError(invoice, operation, nullptr, Translate(text));
}

IDebtorAccounting& Debi(TRechnung* invoice, const char* operation) {
    IDebtorAccounting* extension = TExtensionKinds::DebiExtension();
    if (!extension) Refuse(invoice, operation, "Keine Debitoren-Schnittstelle installiert.");
    return *extension;
}

// Searches the existing types one by one and creates an inactive type for an unknown code. An
// empty code gives null, which leaves the payment without a type.
TZahlungsTyp* PaymentTypeOf(const std::string& code) {
    if (code.empty()) return nullptr;
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClass* extent = system->GetClassByExpressionName("ZahlungsTyp");
    for (int i = 0; i < extent->Count(); ++i) {
        auto* type = static_cast<TZahlungsTyp*>(extent->GetKernObject(i));
        if (type->codeMember()->GetAsString() == code) return type;
    }
    auto* type = static_cast<TZahlungsTyp*>(system->CreateNewObjectByExpressionName("ZahlungsTyp"));
    type->codeMember()->SetAsString(code);
    type->aktivMember()->SetAsBoolean(false);
    type->BezeichnungMember()->SetAsString("automatisch erzeugt durch Zahlungsabgleich");
    return type;
}

// The invoice's payment of that voucher number, made when there is none.
void Record(TRechnung* invoice, const TDebiPayment& payment) {
    TKernMultiLink* payments = invoice->zahlungenMember();
    TZahlung* zahlung = nullptr;
    for (int i = 0; i < payments->Count() && !zahlung; ++i) {
        auto* z = static_cast<TZahlung*>(payments->GetKernObject(i));
        // Payments without a voucher number cannot be told apart, so an empty number matches
        // nothing and gets a new record instead of overwriting another.
        if (!payment.Belegnummer.empty() && z->belegnummerMember()->GetAsString() == payment.Belegnummer) zahlung = z;
    }
    if (!zahlung) {
        zahlung = static_cast<TZahlung*>(invoice->GetKernSystem()->CreateNewObjectByExpressionName("Zahlung"));
        // Linking from the payment's side also puts it into the invoice's zahlungen, where the
        // next import looks for it.
        zahlung->SetrechnungObject(invoice);
    }
    // Written for found and new payments alike, so that later changes in accounting reach a
    // payment already recorded.
    zahlung->belegnummerMember()->SetAsString(payment.Belegnummer);
    zahlung->DatumMember()->SetAsDateTime(payment.Datum);
    zahlung->BetragMember()->SetAsCurrency(payment.Betrag);
    zahlung->TextMember()->SetAsString(payment.Text);
    zahlung->xKontoMember()->SetAsString(payment.Konto);
    zahlung->SettypObject(PaymentTypeOf(payment.ZahlungsTypCode));
}

}  // namespace

void DebitorenBuchen(TRechnung* invoice, std::string& belegNr) {
    if (invoice->GebuchtMember()->GetAsBoolean())
        Refuse(invoice, "DebitorenBuchen", "Kann die Rechnung nicht buchen, da sie bereits gebucht ist.");
    TProjekt* projekt = invoice->ProjektObject();
    // The null test must come first, because the account is read from the project.
    if (!projekt || projekt->PersonenkontoMember()->GetAsString().empty())
        Refuse(invoice, "DebitorenBuchen", "Kann die Rechnung nicht buchen, weil das Projekt keinen Debitor zugeordnet hat.");
    IDebtorAccounting& debi = Debi(invoice, "DebitorenBuchen");
    if (GetBoolProperty("AutoUpdateDebitor")) {
        TAdresseintrag* address = invoice->xRechnungsadresseObject();
        // A customer that is not a TAdresseintrag gives null here, and the posting then goes on
        // without an update.
        if (!address) address = dynamic_cast<TAdresseintrag*>(projekt->KundeObject());
        if (address) debi.UpdateDebitor(address);
    }
    // Assigned only after the extension has returned; when it throws, belegNr keeps its old value.
    belegNr = debi.Buchen(invoice);
}

void DebitorenStornieren(TRechnung* invoice) {
    if (!invoice->GebuchtMember()->GetAsBoolean())
        Refuse(invoice, "DebitorenStornieren", "Kann die Rechnung nicht stornieren, da sie nicht gebucht ist.");
    Debi(invoice, "DebitorenStornieren").Stornieren(invoice);
}

void DebitorenImportZahlungen(TRechnung* invoice) {
    TPaymentImport imported;
    // The dedicated payment import takes precedence; the debtor extension is asked only when there
    // is none.
    if (IPaymentImportExtension* import = TExtensionKinds::PaymentImportExtension())
        imported = import->ImportZahlungen(invoice);
    else if (IDebtorAccounting* debi = TExtensionKinds::DebiExtension(); debi && debi->OffersPaymentReads())
        imported = debi->ImportZahlungen(invoice);
    else
        Refuse(invoice, "DebitorenImportZahlungen", "Keine Schnittstelle für den Zahlungsimport installiert.");
    // The invoice number inside the payment is not compared here: the whole answer is taken to
    // belong to this invoice.
    for (const TDebiPayment& payment : imported.Payments) Record(invoice, payment);
    invoice->BezahltMember()->SetAsBoolean(imported.Bezahlt);
    invoice->xBetragBezahltMember()->SetAsCurrency(imported.BetragBezahlt);
}

// Records payments only; unlike the import for a single invoice it leaves Bezahlt and
// xBetragBezahlt alone. The count includes payments that were merely updated.
int Debitoren() {
    IDebtorAccounting* debi = TExtensionKinds::DebiExtension();
    if (!debi) throw ExonBusinessRuleError(nullptr, "Debitoren", nullptr, Translate("Keine Debitoren-Schnittstelle installiert."));
    int recorded = 0;
    for (const TDebiPayment& payment : debi->ReadPayments()) {
        auto* invoice = static_cast<TRechnung*>(
            TBusinessClassesRoot::GetByAttr(TRechnung::StaticClass(), "Nummer", payment.RechnungNummer));
        // An empty number could match an invoice that has no number yet, so it is skipped whatever
        // the lookup finds.
        if (!invoice || payment.RechnungNummer.empty()) continue;
        Record(invoice, payment);
        ++recorded;
    }
    return recorded;
}

}  // namespace kalmor
