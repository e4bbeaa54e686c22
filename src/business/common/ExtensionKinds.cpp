#include "business/common/ExtensionManager.h"

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "foundation/TranslationManager.h"

namespace kalmor {

namespace {

struct TInstalledExtensions {
    std::shared_ptr<IDebiExtension> Debi;
    std::shared_ptr<IKrediExtension> Kredi;
    std::shared_ptr<IAuftragExtension> Auftrag;
    std::shared_ptr<IPaymentImportExtension> PaymentImport;
    std::shared_ptr<IAdressLinkExtension> AdressLink;
    std::function<IDebiExtension*()> DebiLookup;
    std::function<IKrediExtension*()> KrediLookup;
    std::function<IPaymentImportExtension*()> PaymentImportLookup;
};

constinit ProcessValue<TInstalledExtensions> installed{"ExtensionManager.Installed"};

}  // namespace

void TExtensionManager::SetDebiExtension(std::shared_ptr<IDebiExtension> e) {
    installed->Debi = std::move(e);
    installed->DebiLookup = nullptr;
}
void TExtensionManager::SetKrediExtension(std::shared_ptr<IKrediExtension> e) {
    installed->Kredi = std::move(e);
    installed->KrediLookup = nullptr;
}
void TExtensionManager::SetAuftragExtension(std::shared_ptr<IAuftragExtension> e) { installed->Auftrag = std::move(e); }
void TExtensionManager::SetPaymentImportExtension(std::shared_ptr<IPaymentImportExtension> e) {
    installed->PaymentImport = std::move(e);
    installed->PaymentImportLookup = nullptr;
}
void TExtensionManager::SetDebiLookup(std::function<IDebiExtension*()> lookup) {
    installed->Debi.reset();
    installed->DebiLookup = std::move(lookup);
}
void TExtensionManager::SetKrediLookup(std::function<IKrediExtension*()> lookup) {
    installed->Kredi.reset();
    installed->KrediLookup = std::move(lookup);
}
void TExtensionManager::SetPaymentImportLookup(std::function<IPaymentImportExtension*()> lookup) {
    installed->PaymentImport.reset();
    installed->PaymentImportLookup = std::move(lookup);
}
void TExtensionManager::SetAdressLinkExtension(std::shared_ptr<IAdressLinkExtension> e) {
    installed->AdressLink = std::move(e);
}

IDebiExtension* TExtensionManager::DebiExtension() {
    return installed->DebiLookup ? installed->DebiLookup() : installed->Debi.get();
}
IKrediExtension* TExtensionManager::KrediExtension() {
    return installed->KrediLookup ? installed->KrediLookup() : installed->Kredi.get();
}
IAuftragExtension* TExtensionManager::AuftragExtension() { return installed->Auftrag.get(); }
IPaymentImportExtension* TExtensionManager::PaymentImportExtension() {
    return installed->PaymentImportLookup ? installed->PaymentImportLookup() : installed->PaymentImport.get();
}
IAdressLinkExtension* TExtensionManager::AdressLinkExtension() { return installed->AdressLink.get(); }

bool TExtensionManager::HasPaymentImportExtension() {
    if (PaymentImportExtension()) return true;
    IDebiExtension* debi = DebiExtension();
    return debi && debi->OffersPaymentReads();
}

TExternalAddress GetAdressLinkObj(const std::string& referenz) {
    IAdressLinkExtension* extension = TExtensionManager::AdressLinkExtension();
    if (referenz.empty() || !extension) return {};
    std::optional<TExternalAddress> address;
    try {
        address = extension->GetAddress(referenz);
    } catch (const std::exception&) {
        throw Exception(Translate("Adressen Schnittstelle nicht verfügbar."));
    }
    return address ? *address : TExternalAddress{};
}

}  // namespace kalmor
