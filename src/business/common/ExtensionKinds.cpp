/*
 * Keeps the one installed extension of each kind in a process-wide record and hands it to the
 * business classes as a plain pointer. Debtor accounting, creditor accounting and payment import
 * can be held either as a fixed object or as a lookup, and the setters keep only one of the two
 * filled. The getters ask the lookup first and fall back to the fixed object. GetAdressLinkObj
 * builds on the same record and turns a reference into an address.
 */
#include "business/common/ExtensionKinds.h"

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "foundation/TranslationManager.h"

namespace kalmor {

namespace {

struct TInstalledExtensions {
    std::shared_ptr<IDebtorAccounting> Debi;
    std::shared_ptr<ICreditorAccounting> Kredi;
    std::shared_ptr<IAuftragExtension> Auftrag;
    std::shared_ptr<IPaymentImportExtension> PaymentImport;
    std::shared_ptr<IAdressLinkExtension> AdressLink;
    std::function<IDebtorAccounting*()> DebiLookup;
    std::function<ICreditorAccounting*()> KrediLookup;
    std::function<IPaymentImportExtension*()> PaymentImportLookup;
};

constinit ProcessValue<TInstalledExtensions> installed{"ExtensionManager.Installed"};

}  // namespace

// Clears the lookup as well, because DebiExtension prefers it and would otherwise never reach the
// new object. Passing an empty pointer therefore leaves the kind without an extension.
void TExtensionKinds::SetDebiExtension(std::shared_ptr<IDebtorAccounting> e) {
    installed->Debi = std::move(e);
    installed->DebiLookup = nullptr;
}
void TExtensionKinds::SetKrediExtension(std::shared_ptr<ICreditorAccounting> e) {
    installed->Kredi = std::move(e);
    installed->KrediLookup = nullptr;
}
void TExtensionKinds::SetAuftragExtension(std::shared_ptr<IAuftragExtension> e) { installed->Auftrag = std::move(e); }
void TExtensionKinds::SetPaymentImportExtension(std::shared_ptr<IPaymentImportExtension> e) {
    installed->PaymentImport = std::move(e);
    installed->PaymentImportLookup = nullptr;
}
// Releases the fixed object, so an empty lookup also leaves the kind without an extension.
void TExtensionKinds::SetDebiLookup(std::function<IDebtorAccounting*()> lookup) {
    installed->Debi.reset();
    installed->DebiLookup = std::move(lookup);
}
void TExtensionKinds::SetKrediLookup(std::function<ICreditorAccounting*()> lookup) {
    installed->Kredi.reset();
    installed->KrediLookup = std::move(lookup);
}
void TExtensionKinds::SetPaymentImportLookup(std::function<IPaymentImportExtension*()> lookup) {
    installed->PaymentImport.reset();
    installed->PaymentImportLookup = std::move(lookup);
}
void TExtensionKinds::SetAdressLinkExtension(std::shared_ptr<IAdressLinkExtension> e) {
    installed->AdressLink = std::move(e);
}

// The pointer stays owned by the record or by whatever the lookup draws on, so ask again at each
// use instead of keeping it across a change of extension.
IDebtorAccounting* TExtensionKinds::DebiExtension() {
    return installed->DebiLookup ? installed->DebiLookup() : installed->Debi.get();
}
ICreditorAccounting* TExtensionKinds::KrediExtension() {
    return installed->KrediLookup ? installed->KrediLookup() : installed->Kredi.get();
}
IAuftragExtension* TExtensionKinds::AuftragExtension() { return installed->Auftrag.get(); }
IPaymentImportExtension* TExtensionKinds::PaymentImportExtension() {
    return installed->PaymentImportLookup ? installed->PaymentImportLookup() : installed->PaymentImport.get();
}
IAdressLinkExtension* TExtensionKinds::AdressLinkExtension() { return installed->AdressLink.get(); }

bool TExtensionKinds::HasPaymentImportExtension() {
    if (PaymentImportExtension()) return true;
    IDebtorAccounting* debi = DebiExtension();
    return debi && debi->OffersPaymentReads();
}

TExternalAddress GetAdressLinkObj(const std::string& referenz) {
    IAdressLinkExtension* extension = TExtensionKinds::AdressLinkExtension();
    if (referenz.empty() || !extension) return {};
    std::optional<TExternalAddress> address;
    try {
        address = extension->GetAddress(referenz);
    } catch (const std::exception&) {
        // The cause is replaced by this one translated message, so callers see the same text for
        // every failure of the outside system.
        throw Exception(Translate("Adressen Schnittstelle nicht verfügbar."));
    }
    return address ? *address : TExternalAddress{};
}

}  // namespace kalmor
