/*
 * Three adapters without state of their own turn the business layer's accounting interfaces into
 * calls of the Debitoren and Kreditoren functions. InstallAccountingSeams registers one lookup for
 * each interface. A lookup asks the extension manager first and then hands out its adapter or
 * null, so a caller has to fetch the adapter anew for each use instead of keeping it.
 */
#include "app/AccountingSeams.h"

#include <memory>

#include "app/Debitoren.h"
#include "app/ExtensionManager.h"
#include "app/Kreditoren.h"
#include "business/BusinessClasses.h"
#include "business/common/ExtensionKinds.h"

namespace kalmor::app {

namespace {

// The synchronisation has to come first: the paid flag and the amount are read back from the
// invoice's own members, which before it would still show the old state.
TPaymentImport Synchronized(TRechnung* invoice) {
    Debitoren::SynchronizePayments(invoice);
    TPaymentImport state;  // the payments are on the invoice already
    state.Bezahlt = invoice->BezahltMember()->GetAsBoolean();
    state.BetragBezahlt = invoice->xBetragBezahltMember()->GetAsCurrency();
    return state;
}

class TDebiSeam final : public IDebtorAccounting {
public:
    std::string Buchen(TRechnung* invoice) override { return Debitoren::PostThroughExtension(invoice); }
    void Stornieren(TRechnung* invoice) override { Debitoren::CancelThroughExtension(invoice); }
    void UpdateDebitor(TAdresseintrag* address) override { Debitoren::ExportChangedDebitor(address); }
    bool OffersPaymentReads() override { return ExtensionManager::HasPaymentImportExtension(); }
    TPaymentImport ImportZahlungen(TRechnung* invoice) override { return Synchronized(invoice); }
    // The synchronisation records the payments on their invoices itself.
    std::vector<TDebiPayment> ReadPayments() override {
        Debitoren::SynchronizeAllPayments();
        return {};
    }
};

// Does the same as the debtor seam's import, but its lookup depends on a payment import extension
// alone, so it also works where no debtor extension is active.
class TPaymentImportSeam final : public IPaymentImportExtension {
public:
    TPaymentImport ImportZahlungen(TRechnung* invoice) override { return Synchronized(invoice); }
};

class TKrediSeam final : public ICreditorAccounting {
public:
    std::string Buchen(TKreditor* invoice) override { return Kreditoren::PostThroughExtension(invoice); }
    void Stornieren(TKreditor* invoice, const std::string& belegNummer, const std::string& krediCode) override {
        Kreditoren::CancelThroughExtension(invoice, belegNummer, krediCode);
    }
};

}  // namespace

void InstallAccountingSeams() {
    // Asked at every call, so that an extension installed or removed during
    // the session is used, or no longer used, at once.
    TExtensionKinds::SetDebiLookup([seam = std::make_shared<TDebiSeam>()]() -> IDebtorAccounting* {
        // The lookup owns the seam through the shared pointer, and copies of the lookup share it.
        // The raw pointer handed out holds only while a lookup lives.
        return ExtensionManager::HasDebiExtension() ? seam.get() : nullptr;
    });
    TExtensionKinds::SetKrediLookup([seam = std::make_shared<TKrediSeam>()]() -> ICreditorAccounting* {
        return ExtensionManager::HasKrediExtension() ? seam.get() : nullptr;
    });
    TExtensionKinds::SetPaymentImportLookup(
        [seam = std::make_shared<TPaymentImportSeam>()]() -> IPaymentImportExtension* {
            return ExtensionManager::HasPaymentImportExtension() ? seam.get() : nullptr;
        });
}

}  // namespace kalmor::app
