#pragma once
// The invoice cover with the payment slip at the foot of the page, for
// pre-printed slip paper: TrepVESR for the classic form, TrepVESROrange for
// the orange one (the same fields; the reference of the payment part stands
// higher and the hundredths further right). The root is an invoice.
//
// Creation refuses an invoice without a reference or coding line (the error
// "VESR-Referenznummer konnte nicht berechnet werden." or "VESR-Kodierzeile
// konnte nicht berechnet werden.", the latter winning), shows the bank above
// the company with "VESRBESRAuswahl" = 1, shifts the page by the settings
// "PrintOffsetHorizontal" (to the right) and "PrintOffsetVertical" (up), in
// tenths of a millimetre, and prints every OCR-B label in the installed
// OCR-B font.
#include <string>
#include <utility>
#include <vector>

#include "binding/KernStringPack.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

struct TFormatSettings;

// The amount text split for the slip: every thousands separator removed,
// the part before the decimal separator and the part after it (the whole
// text and nothing when there is none).
std::pair<std::string, std::string> SplitSlipAmount(const std::string& amount, const TFormatSettings& fs);
// Why a slip cannot print: the message for an empty reference or coding
// line (the coding line's wins); empty when both are there.
std::string SlipRefusal(const std::string& reference, const std::string& codingLine);
// The text without empty lines.
std::string WithoutEmptyLines(std::string text);

class TrepVESRBase : public TrepQorKernSingle {
    KERN_CLASS(TrepVESRBase, TrepQorKernSingle)
public:
    explicit TrepVESRBase(bool orange = false);
    ~TrepVESRBase() override;

    TKernAsStringRenderer rndKunde;
    TKernAsStringRenderer rndFirma;
    TKernAsStringRenderer rndBank;
    TKernAsStringRenderer rndVESRKndnNr;
    TKernAsStringRenderer rndBetragVorkomma;
    TKernAsStringRenderer rndBetragNachkomma;
    TFormMessage dlgError;

    void theReportCreateReport(TObject* sender, bool& cancel);
    std::shared_ptr<TReportRun> Generate() override;
    // The OCR-B step on the families given (the installed ones on creation).
    void UseOcrFont(const std::vector<std::string>& families);

private:
    TPageSetup designed_;
};

class TrepVESR : public TrepVESRBase {
    KERN_CLASS(TrepVESR, TrepVESRBase)
public:
    TrepVESR() : TrepVESRBase(false) {}
};

class TrepVESROrange : public TrepVESRBase {
    KERN_CLASS(TrepVESROrange, TrepVESRBase)
public:
    TrepVESROrange() : TrepVESRBase(true) {}
};

void RegisterVesrReports();

}  // namespace kalmor
