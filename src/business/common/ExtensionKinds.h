#pragma once
// The extensions of the program: outside systems that the business classes
// reach through interfaces of their own. The program installs one
// implementation per kind (debtor accounting "DEBI", creditor accounting
// "KREDI", the order interface "AUFTRAG", the payment import "ZAHLIMP", the
// external addresses); an installed extension is active. Without one every
// Has... answers false. What an extension does in its outside system is its
// own affair. (The extension manager that finds, loads and activates the
// extensions is app/ExtensionManager.h; the accounting packages' own
// early-bound interfaces are ExtDebi's, app/ExtDebiTlb.h.) Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Variant.h"

namespace kalmor {

class TAdresseintrag;
class TKreditor;
class TRechnung;

// A payment as accounting reports it.
struct TDebiPayment {
    std::string RechnungNummer;   // the Nummer of the invoice it pays
    std::string Belegnummer;      // its voucher number in accounting
    TDateTime Datum = 0;
    Currency Betrag;
    std::string Text;
    std::string Konto;
    std::string ZahlungsTypCode;  // the code of its payment type
};

// The payments of one invoice and whether they settle it.
struct TPaymentImport {
    std::vector<TDebiPayment> Payments;
    bool Bezahlt = false;
    Currency BetragBezahlt;
};

// Debtor accounting as the business classes ask it.
class IDebtorAccounting {
public:
    virtual ~IDebtorAccounting() = default;
    // Posts the invoice's voucher (its buchungsbeleg); answers the voucher
    // number. Raises on failure.
    virtual std::string Buchen(TRechnung* invoice) = 0;
    // Reverses the posting of the invoice.
    virtual void Stornieren(TRechnung* invoice) = 0;
    // Creates or updates the debtor of the address.
    virtual void UpdateDebitor(TAdresseintrag* address) = 0;
    // Whether payments can be read through this extension.
    virtual bool OffersPaymentReads() = 0;
    // The payments of one invoice, and of every invoice (the synchronisation).
    virtual TPaymentImport ImportZahlungen(TRechnung* invoice) = 0;
    virtual std::vector<TDebiPayment> ReadPayments() = 0;
};

// The payment import on its own.
class IPaymentImportExtension {
public:
    virtual ~IPaymentImportExtension() = default;
    virtual TPaymentImport ImportZahlungen(TRechnung* invoice) = 0;
};

// Creditor accounting as the business classes ask it.
class ICreditorAccounting {
public:
    virtual ~ICreditorAccounting() = default;
    // Posts the creditor invoice: the extension reads its Lieferant,
    // waehrung, SumBrutto and, of each outlay and expense, AufwandKonto,
    // WertIntFW, MWSTBetragEKFW, MWSTCodeEK, project and phase. Answers the
    // voucher number.
    virtual std::string Buchen(TKreditor* invoice) = 0;
    // Cancels the posting of that voucher.
    virtual void Stornieren(TKreditor* invoice, const std::string& belegNummer, const std::string& krediCode) = 0;
};

// The order interface.
class IAuftragExtension {
public:
    virtual ~IAuftragExtension() = default;
    virtual void ExportRechnung(TRechnung* invoice) = 0;
};

// An address of an outside address system.
struct TExternalAddress {
    std::string FullName;
    std::string Adresstext;
    std::string Briefanrede;
    std::string Grussformel;
};

class IAdressLinkExtension {
public:
    virtual ~IAdressLinkExtension() = default;
    // The address of the reference ("Referenz"); none when there is none.
    virtual std::optional<TExternalAddress> GetAddress(const std::string& referenz) = 0;
};

class TExtensionKinds {
public:
    // Installs (or, with none, removes) the extension of a kind. The
    // process-state reset removes them all.
    static void SetDebiExtension(std::shared_ptr<IDebtorAccounting> extension);
    static void SetKrediExtension(std::shared_ptr<ICreditorAccounting> extension);
    static void SetAuftragExtension(std::shared_ptr<IAuftragExtension> extension);
    static void SetPaymentImportExtension(std::shared_ptr<IPaymentImportExtension> extension);
    static void SetAdressLinkExtension(std::shared_ptr<IAdressLinkExtension> extension);
    // Installs, instead of a fixed extension, a lookup asked at every call:
    // it answers the extension of the kind present now, or none (so that one
    // installed or removed during the session is followed at once).
    static void SetDebiLookup(std::function<IDebtorAccounting*()> lookup);
    static void SetKrediLookup(std::function<ICreditorAccounting*()> lookup);
    static void SetPaymentImportLookup(std::function<IPaymentImportExtension*()> lookup);

    static IDebtorAccounting* DebiExtension();
    static ICreditorAccounting* KrediExtension();
    static IAuftragExtension* AuftragExtension();
    static IPaymentImportExtension* PaymentImportExtension();
    static IAdressLinkExtension* AdressLinkExtension();

    static bool HasDebiExtension() { return DebiExtension() != nullptr; }
    static bool HasKrediExtension() { return KrediExtension() != nullptr; }
    static bool HasAuftragExtension() { return AuftragExtension() != nullptr; }
    // A payment import, or a debtor extension that reads payments.
    static bool HasPaymentImportExtension();
    static bool HasAdressLinkExtension() { return AdressLinkExtension() != nullptr; }
};

// The external address of the reference: the empty address without a
// reference, without an address-link extension or when the extension knows
// none. An extension that fails raises "Adressen Schnittstelle nicht
// verfügbar.".
TExternalAddress GetAdressLinkObj(const std::string& referenz);

}  // namespace kalmor
