/*
 * Lays out an invoice cover with a payment slip in the page footer and fits that layout to the
 * settings each time the report is created. The constructor places the labels once and remembers
 * the page margins; the renderers fetch address and amount texts from the root invoice when a
 * label prints. theReportCreateReport then refuses invoices without slip data, switches the bank
 * lines, applies the print offsets and swaps in the OCR font. It finds labels by name, so the
 * names given in the constructor are part of the contract between the two.
 */
#include "reports/invoicing/InvoicePaymentSlips.h"

#include <QFontDatabase>
#include <QStringList>

#include "binding/KernStringPack.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "kern/KernObject.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/engine/ReportPainter.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportRun.h"
#include "reports/invoicing/DesignableInvoiceDocuments.h"

namespace kalmor {

// With ' as thousands separator and . as decimal separator, "1'234.50" first becomes "1234.50" and
// then the pair "1234" and "50".
std::pair<std::string, std::string> SplitSlipAmount(const std::string& amount, const TFormatSettings& fs) {
    std::string plain;
    for (size_t i = 0; i < amount.size();) {
        // The test for an empty separator comes first because an empty string matches at every
        // position and moves i by 0, so the loop would never end.
        if (!fs.ThousandSeparator.empty() && amount.compare(i, fs.ThousandSeparator.size(), fs.ThousandSeparator) == 0) {
            i += fs.ThousandSeparator.size();
            continue;
        }
        plain += amount[i++];
    }
    // An empty decimal separator would be found at position 0 and leave nothing before the split;
    // it counts as not found instead.
    const size_t at = fs.DecimalSeparator.empty() ? std::string::npos : plain.find(fs.DecimalSeparator);
    if (at == std::string::npos) return {plain, ""};
    return {plain.substr(0, at), plain.substr(at + fs.DecimalSeparator.size())};
}

std::string SlipRefusal(const std::string& reference, const std::string& codingLine) {
    // An invoice whose number could not be built answers the error's text
    // in its place ("#FEHLER#:...#"): no slip is printed with it.
    const auto missing = [](const std::string& text) {
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test; the marker further inside a text does not count as missing.
        return text.empty() || text.rfind("#FEHLER#", 0) == 0;
    };
    if (missing(codingLine)) return "VESR-Kodierzeile konnte nicht berechnet werden.";
    if (missing(reference)) return "VESR-Referenznummer konnte nicht berechnet werden.";
    return {};
}

// Each pass removes one of two adjoining line breaks and searches again from the start, so longer
// runs shrink too: "A\n\n\nB" becomes "A\n\nB" and then "A\nB". Both patterns are needed because
// "\r\n\r\n" does not contain "\n\n".
std::string WithoutEmptyLines(std::string text) {
    for (const char* blank : {"\r\n\r\n", "\n\n"})
        for (size_t at = text.find(blank); at != std::string::npos; at = text.find(blank))
            text.erase(at, std::string(blank).size() / 2);
    return text;
}

namespace {

TRechnung* InvoiceOf(TKernElement* element) { return dynamic_cast<TRechnung*>(element); }

// No invoice gives an empty text, which SlipRefusal takes as missing; a root that is not an
// invoice is therefore refused in the same way as one without a coding line.
std::string InvoiceText(TRechnung* invoice, const char* member) {
    return invoice ? invoice->EvaluateExpressionAsString(member, 1) : std::string();
}

// The address text of the address entry of an object setting.
std::string SettingAddress(TKernElement* element, const char* setting) {
    // Three cases differ here: an element that is no invoice prints nothing, a setting that does
    // not exist prints a visible placeholder, and a setting without an entry leaves the address
    // blank.
    if (!InvoiceOf(element)) return {};
    if (!TProperty::PropertyByName(setting, nullptr, RequestResubscribe)) return "###Adresse###\r\n###fehlt###";
    TKernObject* entry = GetObjectProperty(setting);
    if (!entry) return {};
    return WithoutEmptyLines(entry->EvaluateExpressionAsString("defaultadresse.adresstext", 1));
}

// Leaves value untouched when the setting does not exist; callers go by the result before they use
// it.
bool IntegerSetting(const char* name, int32_t& value) {
    if (!TProperty::PropertyByName(name, nullptr, RequestResubscribe)) return false;
    value = GetIntegerProperty(name);
    return true;
}

}  // namespace

namespace {

// Assigns the whole Style, so bold, font and height have to be set on the returned label after
// this call, as the constructor does.
TQRKernLabel& Field(TQRCustomBand& band, const std::string& name, const std::string& expression, double x, double y,
                    double width, double size = 9, TLabelAlign align = TLabelAlign::Left) {
    TQRKernLabel& label = band.AddLabel<TQRKernLabel>(name);
    label.SetExpression(expression);
    label.Style = blocks::Place(x, y, width, align, false, size);
    return label;
}

TQRKernLabel& Text(TQRCustomBand& band, const std::string& name, const std::string& caption, double x, double y,
                   double width, double size = 9, bool bold = false) {
    TQRKernLabel& label = band.AddLabel<TQRKernLabel>(name);
    label.Caption = caption;
    label.Style = blocks::Place(x, y, width, TLabelAlign::Left, bold, size);
    return label;
}

// Must contain "OCR-B": UseOcrFont recognises the labels to change by that part of their font
// name.
constexpr const char* kOcr = "OCR-B-10 BT";

}  // namespace

TrepVESRBase::TrepVESRBase(bool orange) {
    SetTitle("Rechnung");
    theReport.Page.Left = theReport.Page.Right = 0;
    theReport.Page.Top = theReport.Page.Bottom = 0;
    bndHeader.Height = 40;
    lblTitle.Style.X = 20;
    lblTitle.Style.Y = 26;
    lblTitle.Style.Width = 170;
    lblTitle.Style.Align = TLabelAlign::Left;
    // Taken by position and not by name: a further label added to the header before this point
    // would be moved in place of the line.
    bndHeader.Labels().back()->Style.X = 20;  // the line below the title
    bndHeader.Labels().back()->Style.Y = 35;
    bndHeader.Labels().back()->Style.Width = 170;

    // Evaluates the label's expression itself, on the invoice it is handed, so that the blank
    // lines an incomplete address leaves can be taken out before printing.
    rndKunde.OnGetAsString = [](TKernDirectElement* e, int32_t rep, const std::string& expression) {
        return InvoiceOf(e) ? WithoutEmptyLines(e->EvaluateExpressionAsString(expression, rep)) : std::string();
    };
    rndFirma.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string&) {
        return SettingAddress(e, "Firma");
    };
    rndBank.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string&) {
        return SettingAddress(e, "BESR-Bank");
    };
    rndVESRKndnNr.OnGetAsString = [](TKernDirectElement*, int32_t, const std::string&) {
        return GetPropertyAsString("VESRKndnNr");
    };
    // Builds the renderer for one half of the amount. Both halves evaluate the same expression and
    // split it alike, so they cannot disagree: "1'234.50" gives "1234" to one label and "50" to
    // the other. When the coding line starts with "04", both stay empty.
    const auto amountPart = [](bool whole) {
        return [whole](TKernDirectElement* e, int32_t rep, const std::string& expression) {
            TRechnung* invoice = InvoiceOf(e);
            if (!invoice || InvoiceText(invoice, "vESRKodierzeile").rfind("04", 0) == 0) return std::string();
            auto [before, after] = SplitSlipAmount(e->EvaluateExpressionAsString(expression, rep), FormatSettings());
            return whole ? before : after;
        };
    };
    rndBetragVorkomma.OnGetAsString = amountPart(true);
    rndBetragNachkomma.OnGetAsString = amountPart(false);

    // The invoice.
    bndDetail.SetKernHandle(&hdlRoot);
    bndDetail.Expression = "self";
    bndDetail.Height = 60;
    Field(bndDetail, "lblKunde", "projekt.rechnungsadressText", 120, 0, 80, 10).Renderer = &rndKunde;
    bndDetail.Labels().back()->Style.Height = 26;
    Field(bndDetail, "lblDatum", "datum", 20, 30, 40, 10);
    Text(bndDetail, "lblRechnungNrText", "Rechnung Nr:", 20, 38, 35, 10, true);
    Field(bndDetail, "lblRechnungNr", "nummer", 58, 38, 60, 10).Style.Bold = true;
    Text(bndDetail, "lblBetreffendText", "Betreffend:", 20, 44, 35, 10);
    Field(bndDetail, "lblBetreffend", "projekt.betreffend", 58, 44, 130, 10);
    Text(bndDetail, "lblPeriodeText", "Rechnungsperiode:", 20, 49, 35, 10);
    Field(bndDetail, "lblPeriode", "von.asstring + ' - ' + bis.asstring", 58, 49, 80, 10);
    Text(bndDetail, "lblBetragText", "Rechnungsbetrag:", 20, 55, 35, 10, true);
    Field(bndDetail, "lblWaehrung", "waehrung", 58, 55, 20, 10).Style.Bold = true;
    Field(bndDetail, "lblTotal", "total", 78, 55, 30, 10, TLabelAlign::Right).Style.Bold = true;

    // The slip: 106 mm high at the foot of the page; the receipt part on
    // the left (62 mm), the payment part on the right.
    bndPageFooter.KernHandle = &hdlRoot;
    bndPageFooter.Height = 106;
    // Has to run before the slip's labels are added below; otherwise they would be moved to the
    // print date's place as well.
    for (const auto& label : bndPageFooter.Labels()) {  // the print date at the top, no page number on a slip
        if (label->Name == "lblSeite" || label->Name == "sysPage") label->Enabled = false;
        label->Style.X = 150;
        label->Style.Y = 0;
        label->Style.Align = TLabelAlign::Right;
    }
    const double top = 6;
    // With top at 6 the reference stands at 39 on the classic form and at 33 on the orange one.
    // The hundredths start at 47 and 108 on the classic form, and at 53 and 114 on the orange one.
    const double refY = orange ? top + 27 : top + 33;
    const double centsX = orange ? 6 : 0;
    // The first pass places the receipt's labels from x = 3 without a suffix, the second the
    // payment part's from x = 64 with "Haupt". theReportCreateReport builds the same names to find
    // them again.
    for (bool haupt : {false, true}) {
        const std::string suffix = haupt ? "Haupt" : "";
        const double x = haupt ? 64 : 3;
        TQRKernLabel& bank = Field(bndPageFooter, "lblBank" + suffix, "self", x, top, 55, 8);
        bank.Renderer = &rndBank;
        bank.Style.Height = 11;
        // Bank and company start at the same place, so the bank stays off until
        // theReportCreateReport has read the setting and moved the company down.
        bank.Enabled = false;
        TQRKernLabel& firma = Field(bndPageFooter, "lblFirma" + suffix, "self", x, top, 55, 8);
        firma.Renderer = &rndFirma;
        firma.Style.Height = 24;
        Field(bndPageFooter, "lblVESRKndnNr" + suffix, "self", x + 22, top + 33, 30, 9).Renderer = &rndVESRKndnNr;
        TQRKernLabel& whole = Field(bndPageFooter, "lblBetragVorkomma" + suffix, "total", x, top + 41, 38, 11,
                                    TLabelAlign::Right);
        whole.Renderer = &rndBetragVorkomma;
        whole.Style.Font = kOcr;
        TQRKernLabel& cents = Field(bndPageFooter, "lblBetragNachkomma" + suffix, "total", x + 44 + centsX, top + 41,
                                    10, 11);
        cents.Renderer = &rndBetragNachkomma;
        cents.Style.Font = kOcr;
        // The customer does not follow x: it stands lower on the receipt (3, 64) than on the
        // payment part (125, 51).
        TQRKernLabel& kunde = Field(bndPageFooter, "lblKunde" + suffix, "projekt.rechnungsadressText",
                                    haupt ? 125 : 3, haupt ? top + 45 : top + 58, 60, 8);
        kunde.Renderer = &rndKunde;
        kunde.Style.Height = 24;
    }
    TQRKernLabel& refHaupt = Field(bndPageFooter, "lblReferenzNrHaupt", "vESRReferenzNr", 125, refY, 80, 10);
    refHaupt.Style.Font = kOcr;
    TQRKernLabel& ref = Field(bndPageFooter, "lblReferenzNr", "vESRReferenzNr", 3, top + 50, 58, 7);
    ref.Style.Font = kOcr;
    TQRKernLabel& coding =
        Field(bndPageFooter, "lblKodierzeile", "vESRKodierzeile", 60, top + 86, 145, 10, TLabelAlign::Right);
    coding.Style.Font = kOcr;
    coding.Style.Height = 6;
    // Kept so that every creation can start from the unshifted margins. It has to follow the last
    // change to the page setup above.
    designed_ = theReport.Page;

    theReport.OnCreateReport = [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); };
}

TrepVESRBase::~TrepVESRBase() = default;

void TrepVESRBase::theReportCreateReport(TObject*, bool& cancel) {
    auto* invoice = dynamic_cast<TRechnung*>(GetRootObject());
    const std::string message =
        SlipRefusal(InvoiceText(invoice, "vESRReferenzNr"), InvoiceText(invoice, "vESRKodierzeile"));
    if (!message.empty()) {
        dlgError.Show(message);
        cancel = true;
    }
    // The bank above the company.
    const bool bankLines = dynamic_cast<TAuswahlProperty*>(TProperty::PropertyByName("VESRBESRAuswahl", nullptr,
                                                                                     RequestResubscribe)) &&
                           GetIntegerProperty("VESRBESRAuswahl") == 1;
    // A setting that is absent or is not a choice property counts as no bank lines, since its
    // value is only read after the type test.
    for (const char* suffix : {"", "Haupt"}) {
        auto& band = bndPageFooter;
        for (const auto& label : band.Labels()) {
            if (label->Name == std::string("lblBank") + suffix) label->Enabled = bankLines;
            if (label->Name == std::string("lblFirma") + suffix) {
                // With bank lines, the bank fills 6 to 17 and the company 18 to 32; without them
                // the company takes 6 to 30. Both cases end above the customer number at 39.
                label->Style.Y = bankLines ? 18 : 6;
                label->Style.Height = bankLines ? 14 : 24;
            }
        }
    }
    // Without this reset the offsets would add up when the same form is created repeatedly: a
    // horizontal offset of 15 moves the left margin by 1.5, and a second run would make it 3.
    theReport.Page = designed_;
    int32_t offset = 0;
    if (IntegerSetting("PrintOffsetHorizontal", offset)) theReport.Page.Left += offset / 10.0;
    if (IntegerSetting("PrintOffsetVertical", offset)) theReport.Page.Bottom -= offset / 10.0;
    // Qt's font database needs a GUI application object, so this must come before the families are
    // read.
    EnsureGuiApplication();
    std::vector<std::string> families;
    for (const QString& family : QFontDatabase::families()) families.push_back(family.toStdString());
    UseOcrFont(families);
}

// The font wanted is read from the coding line's label and not from the constant, so a font
// changed on that label decides the search. The one family found then goes to each label in the
// three bands whose font name contains "OCR-B".
void TrepVESRBase::UseOcrFont(const std::vector<std::string>& families) {
    TQRCustomBand& band = bndPageFooter;
    std::string wanted;
    for (const auto& label : band.Labels())
        if (label->Name == "lblKodierzeile") wanted = label->Style.Font;
    const std::string found = FindOcrFamily(wanted, families);
    for (TQRCustomBand* each : {static_cast<TQRCustomBand*>(&bndHeader), static_cast<TQRCustomBand*>(&bndDetail),
                                static_cast<TQRCustomBand*>(&bndPageFooter)})
        for (const auto& label : each->Labels())
            if (label->Style.Font.find("OCR-B") != std::string::npos) label->Style.Font = found;
}

std::shared_ptr<TReportRun> TrepVESRBase::Generate() {
    // The offsets of this form are its margins (set on creation).
    std::shared_ptr<TReportRun> run = theReport.Generate(DateToStr(Today()));
    // Replaces the run's title with the form's own caption after generating.
    run->Title = caption_;
    return run;
}

void RegisterVesrReports() {
    GetReportManager().RegisterReport(ReportFormClassOf<TrepVESR>());
    GetReportManager().RegisterReport(ReportFormClassOf<TrepVESROrange>());
}

namespace {
// Exists for its initialiser, which hands the registration function over during static
// initialisation; no other code has to call it by name.
const bool registered = AddReportRegistration(&RegisterVesrReports);
}  // namespace

}  // namespace kalmor
