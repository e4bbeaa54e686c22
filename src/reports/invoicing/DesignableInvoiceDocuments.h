#pragma once
// The invoice documents: the invoice letter with the address block on the
// left (TrbRechnungLinks) or on the right (TrbRechnungRechts, for a
// windowed envelope with the window on the right; the place and date line
// follows the address), and the payment form with the ESR reference
// (TrbVesrBase). Their root is an invoice or a container of invoices; they
// ask for no parameters.
//
// Every form declares "varFirma", the address entry of the object setting
// "Firma" (none when the setting holds no address entry), read when the
// form is made; the payment form also "varBank" from "BESR-Bank".
//
// The letter: the company and the invoice address, the amounts of the
// invoice in regions that print only when they apply (flat rate, services,
// VAT, discount, expenses, outlays, advances, subtotal, advances paid),
// the total, the greeting and the payment terms; then the lists of the
// invoice: per phase the services, outlays and expenses that are not flat
// rate and the flat amounts, or for an invoice without phases the lists of
// the whole invoice.
//
// The payment form prints the invoice's head and, at the foot of the page,
// the slip: bank, payer and company addresses, the participant number, the
// amount split into whole units and hundredths on the receipt and the
// payment part, the reference number on both, and the coding line once, in
// the OCR-B font. Before a screen run the form finds that font by name
// among the installed ones: the name of the coding line's font when a font
// of exactly that name is installed, else the first installed family whose
// name contains "OCR-B" (a blank counting as the hyphen); every label whose
// font names OCR-B then prints in it.
#include <memory>
#include <string>
#include <vector>

#include "reports/forms/DesignableFormBase.h"

namespace kalmor {

class TrbRechnungRechts : public TrbQorBase {
    KERN_CLASS(TrbRechnungRechts, TrbQorBase)
public:
    TrbRechnungRechts();
};

class TrbRechnungLinks : public TrbQorBase {
    KERN_CLASS(TrbRechnungLinks, TrbQorBase)
public:
    TrbRechnungLinks();
};

class TrbVesrBase : public TrbQorBase {
    KERN_CLASS(TrbVesrBase, TrbQorBase)
public:
    TrbVesrBase();
    void DoCalcReport() override;
    // The OCR-B step on the families given (the installed ones when run).
    void UseOcrFont(const std::vector<std::string>& families);
};

// The compiled layouts.
std::unique_ptr<TReportLayout> RechnungLayout(bool addressRight);
std::unique_ptr<TReportLayout> VesrLayout();

// The family the OCR-B labels print in: the wanted name when installed,
// else the first family whose name contains "OCR-B" (blank or hyphen),
// else the wanted name.
std::string FindOcrFamily(const std::string& wanted, const std::vector<std::string>& families);

}  // namespace kalmor
