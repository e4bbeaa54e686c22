/*
 * Builds the layouts of an invoice letter, with its address on the right or the left, and of an
 * invoice with a payment slip, and registers their report classes as designable. Small helpers put
 * captions, values, totals and entry lists on bands; RechnungLayout and VesrLayout combine them
 * with the data views. The report constructors first define the address variables that the
 * layout's expressions name, then hand the finished layout to SetReport. When the payment form is
 * calculated, it also looks among the installed fonts for a family to use on its OCR-B labels.
 * Positions and sizes are in millimetres.
 */
#include "reports/invoicing/DesignableInvoiceDocuments.h"

#include <QFontDatabase>
#include <QStringList>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "reports/engine/ReportPainter.h"
#include "reports/forms/DesignableLayoutParts.h"
#include "reports/forms/DesignableReports.h"

namespace kalmor {

namespace {

using namespace layout;

// 210 - 20 - 15 = 175. RechnungLayout sets the two margins itself, so a change to them there needs
// the same change here.
constexpr double kWidth = 175;     // A4 less 20 mm on the left and 15 mm on the right
// The amount column ends at the right edge of the text: 140 + 35 = 175 = kWidth. Moving the column
// means changing its width as well.
constexpr double kAmountX = 140;   // the amount column of the totals block
constexpr double kAmountW = 35;
// Leaves 98 mm for the caption and 38 mm for the middle text (140 - 100 - 2), with a 2 mm gap
// after both.
constexpr double kMiddleX = 100;   // rates and texts between caption and amount

// The variable of an address entry setting; without one it still has its
// type, so that the expressions on it evaluate on no object.
void DeclareSetting(TrbQorBase& form, const std::string& variable, const std::string& setting) {
    // The cast gives null both when the setting holds no object and when it holds one of another
    // class; the type found below then has to describe the variable.
    TKernObject* entry = dynamic_cast<TAdresseintrag*>(GetObjectProperty(setting));
    TKernMetaElement* type = nullptr;
    // Without a default system the type stays null, and the variable is defined with whatever
    // entry was found.
    if (TKernSystem* system = TKernSystem::FindDefaultSystem())
        type = system->GetSystemTypeInfo()->GetClassTypeInfoByExpressionName("Adresseintrag");
    form.DefineVariable(variable, entry, type);
}

// One line of the totals block: caption, an optional middle text, the amount.
void TotalLine(TReportBand& band, const std::string& name, const std::string& caption, const std::string& middle,
               const std::string& middleFormat, const std::string& amount, double y, bool bold = false,
               const std::string& format = kAmount) {
    // The labels are named after the line: name + "Text", name + "Mitte", and the bare name for
    // the amount. A name passed in is therefore the stem of up to three labels.
    band.Add(Caption(name + "Text", caption, 0, y, kMiddleX - 2, TLabelAlign::Left, 9, bold));
    // An empty middle expression adds no label at all, so a line has two or three labels. The
    // amount is added last in both cases, and RechnungLayout relies on that when it changes the
    // format of the advances paid.
    if (!middle.empty())
        band.Add(Value(name + "Mitte", middle, kMiddleX, y, kAmountX - kMiddleX - 2, TLabelAlign::Right, middleFormat));
    band.Add(Amount(name, amount, kAmountX, y, kAmountW, bold, format));
}

// One conditional line of the totals block, in a region of its own that is appended to the detail
// band. The regions follow each other in the order of the calls, so the order of the calls in
// RechnungLayout is the order of the lines on the invoice.
void TotalRegion(TReportBand& detail, const std::string& name, const std::string& condition,
                 const std::string& caption, const std::string& middle, const std::string& middleFormat,
                 const std::string& amount) {
    TotalLine(Region(detail, name, condition, kLine + 0.5), name, caption, middle, middleFormat, amount, 0);
}

// A conditional pair of lines: the VAT with its rate in the middle column, and below it the total
// including that VAT. Both share one region, so a single condition governs them and the total does
// not appear without its VAT line.
void VatRegion(TReportBand& detail, const std::string& name, const std::string& condition, const std::string& rate,
               const std::string& vat, const std::string& totalCaption, const std::string& total) {
    // Room for two lines of kLine + 0.5 each; the second line starts at exactly that offset.
    TReportBand& region = Region(detail, name, condition, 2 * kLine + 1);
    TotalLine(region, name + "MWST", "Mehrwertsteuer", rate, "0.00 %", vat, 0);
    TotalLine(region, name + "Total", totalCaption, "", "", total, kLine + 0.5);
}

// A list over the pipeline: its title and the column heads before the
// first entry, the date and the employee of each, a rule and the total's
// caption after the last.
TReportBand& EntryWalk(TReportBand& parent, const std::string& pipeline, const std::string& title,
                       const char* const (&heads)[3], const std::string& totalCaption) {
    // The pipeline name serves as the name of the walk and as the prefix of its labels, so one
    // helper can build several lists in the same report.
    TReportBand& list = Walk(parent, pipeline, pipeline, kLine);
    // The 12 mm hold the title at 1, the column heads at 6.5 and the rule at 11.5.
    list.Header = MakeBand(pipeline + "Kopf", TBandKind::Header, 12);
    list.Header->KeepTogether = true;
    list.Header->Add(Caption(pipeline + "Titel", title, 0, 1, 60, TLabelAlign::Left, 10, true));
    // The columns leave 2 mm between neighbours and fill the width: date 0-18, employee 20-45,
    // text 47-120, then 120-136, 138-155 and 157-175. The callers place their row values at the
    // same positions, so a column moved here has to be moved in ServiceList and EntryList too.
    const struct {
        const char* caption;
        double x, w;
        TLabelAlign align;
    } columns[] = {{"Datum:", 0, 18, TLabelAlign::Left}, {"Bearbeiter:", 20, 25, TLabelAlign::Left},
                   {"Text:", 47, 73, TLabelAlign::Left}, {heads[0], 120, 16, TLabelAlign::Right},
                   {heads[1], 138, 17, TLabelAlign::Right}, {heads[2], 157, 18, TLabelAlign::Right}};
    for (const auto& c : columns)
        list.Header->Add(Caption(pipeline + c.caption, c.caption, c.x, 6.5, c.w, c.align, 8, true));
    list.Header->Add(Rule(0, 11.5, kWidth));
    list.Add(Value(pipeline + "Datum", "datum", 0, 0, 18, TLabelAlign::Left, "dd.mm.yyyy", 8));
    TReportLabel who = Value(pipeline + "Bearbeiter", "bearbeiter", 20, 0, 25, TLabelAlign::Left, "", 8);
    who.Representation = 3;
    list.Add(who);
    list.Footer = MakeBand(pipeline + "Fuss", TBandKind::Footer, 8);
    // The rule runs from the first number column to the right edge, 120 to 175, above the sums
    // that the callers add to this footer.
    list.Footer->Add(Rule(120, 0.5, kWidth - 120));
    list.Footer->Add(Caption(pipeline + "TotalText", totalCaption, 0, 1, 60, TLabelAlign::Left, 8, true));
    // The caller gets the band itself and adds the text and number columns to the row and the sums
    // to the footer, which exists by now.
    return list;
}

// A service list over the pipeline, with the sums of time and fees.
void ServiceList(TReportBand& parent, const std::string& pipeline, const std::string& totalCaption,
                 const std::string& totalSuffix) {
    // The heads match the three number columns filled below, in this order: time, rate, fee.
    TReportBand& list = EntryWalk(parent, pipeline, "Leistungen", {"Aufwand:", "Ansatz:", "Honorar:"}, totalCaption);
    // A long text wraps, and its row grows with it.
    list.Add(Value(pipeline + "Text", "textvoll", 47, 0, 73, TLabelAlign::Left, "", 8)).Style.WordWrap = true;
    list.Add(Value(pipeline + "Aufwand", "minutenext", 120, 0, 16, TLabelAlign::Right, "h:nn", 8));
    // The rate is tied to the field NichtPauschal of the same pipeline, which entryFields declares
    // as "not pauschal". A pipeline passed to this helper needs a field of that name.
    list.Add(When(Value(pipeline + "Ansatz", "ansatzext", 138, 0, 17, TLabelAlign::Right, kAmount, 8), pipeline,
                  "NichtPauschal"));
    list.Add(Value(pipeline + "Honorar", "wertext", 157, 0, 18, TLabelAlign::Right, kAmount, 8));
    // totalSuffix is an expression, not a fixed text: the phase lists pass kPhase, so the caption
    // is followed by the phase's name. The list for the whole invoice passes an empty string and
    // gets no such label.
    if (!totalSuffix.empty())
        list.Footer->Add(Value(pipeline + "TotalPhase", totalSuffix, 47, 1, 73, TLabelAlign::Left, "", 8, true));
    // The sums refer to the row labels by name, here pipeline + "Aufwand" and below pipeline +
    // "Honorar". Renaming a row label requires the same change in its sum.
    list.Footer->Add(Sum(pipeline + "SummeAufwand", pipeline + "Aufwand", 120, 1, 16, "h:nn"));
    // The second part of the format is for negative sums, which appear in brackets: -120.50 as
    // (120.50).
    list.Footer->Add(Sum(pipeline + "SummeHonorar", pipeline + "Honorar", 157, 1, 18, "#,0.00;(#,0.00)"));
}

// An expense or outlay list over the pipeline, with the sum of the values.
void EntryList(TReportBand& parent, const std::string& pipeline, const std::string& title,
               const std::string& totalCaption) {
    // Outlays and expenses share this helper, since their columns are the same; the pipeline, the
    // title and the total's caption are what differs.
    TReportBand& list = EntryWalk(parent, pipeline, title, {"Menge:", "Preis:", "Total:"}, totalCaption);
    // The type's text goes before the entry's own text: 'Bahn' and 'Zürich' give 'Bahn, Zürich'.
    // With an empty typtext the text stands alone, without a leading comma. The label wraps like
    // the one in the service list.
    list.Add(Value(pipeline + "Text", "if typtext <> '' then typtext + ', ' + text else text endif", 47, 0, 73,
                   TLabelAlign::Left, "", 8))
        .Style.WordWrap = true;
    // Quantity and price depend on hasPreis, which holds when the entry's margin is empty; the
    // value column has no such condition. The field exists just in the views built with expenses
    // set, so this helper suits those pipelines and not the service ones.
    list.Add(When(Value(pipeline + "Menge", "anzahl", 120, 0, 16, TLabelAlign::Right, kAmount, 8), pipeline,
                  "hasPreis"));
    list.Add(When(Value(pipeline + "Preis", "typ.wertproeinheitext", 138, 0, 17, TLabelAlign::Right, kAmount, 8),
                  pipeline, "hasPreis"));
    list.Add(Value(pipeline + "Wert", "wertext", 157, 0, 18, TLabelAlign::Right, kAmount, 8));
    list.Footer->Add(Sum(pipeline + "Summe", pipeline + "Wert", 157, 1, 18));
}

// The description of the entry's phase, or its code when the description is empty. It is evaluated
// on an entry, hence the path through phase; the Phasen view and its bands use the same rule
// directly on the phase.
const char* const kPhase = "if phase.beschreibung = '' then phase.code else phase.beschreibung endif";

// The head of the letter: the company's address text, and the invoice
// address (where an envelope's window shows it).
void AddLetterHead(TReportBand& band, double companyX, double companyY, double addressX, double addressY) {
    // varFirma has to be defined by the report, which the constructors do through DeclareSetting.
    // The cast to Adresseintrag gives access to the address fields.
    TReportLabel company =
        Value("Firma", "varFirma->oclAsType(Adresseintrag).defaultadresse.adresstext", companyX, companyY, 90);
    // The address texts can have several lines, so the label gets a height of its own: 22 mm here,
    // 30 mm for the invoice address below.
    company.Style.Height = 22;
    band.Add(company);
    TReportLabel address =
        Value("Rechnungsadresse", "rechnungsAdressText", addressX, addressY, 77, TLabelAlign::Left, "", 10);
    address.Style.Height = 30;
    band.Add(address);
}

}  // namespace

// Both variants come from this one function. The side changes the layout's name, the place of the
// invoice address and of the date line, and the blanks in two expressions; views, totals and lists
// are the same. The caller owns the result and passes it on to SetReport.
std::unique_ptr<TReportLayout> RechnungLayout(bool addressRight) {
    auto l = std::make_unique<TReportLayout>();
    l->Name = addressRight ? "RBRECHNUNGRECHTS" : "RBRECHNUNGLINKS";
    // These margins give the 175 mm of kWidth on an A4 page.
    l->Page.Left = 20;
    l->Page.Right = 15;
    l->Page.Top = 12;
    l->Page.Bottom = 12;
    l->FirstPageHeader = false;
    // Shared by the view's field HasLeistungen and the region of the services line, so that the
    // two cannot drift apart. A flat-rate invoice shows the line "Pauschal" in its place.
    const char* hasLeistungen = "(not pauschal) and (leistwertext <> 0)";
    const char* noLeistungen = addressRight ? "leistwertext=0" : "leistwertext = 0";
    // The fields of the invoice. Many of the calculated ones, such as HasSpesen, RabattText or
    // Zwischentotal, are written out again as expressions on the bands below, so a changed rule
    // has to be changed in both places. Some conditions are counts and not booleans, for example
    // HasPhasen with the size of the phase list.
    l->DataViews.push_back(DataView(
        "Rechnung", "Eintraege", "", "self",
        {{"nummer", "nummer"},
         {"datum", "datum"},
         {"total", "total"},
         {"pauschal", "pauschal"},
         {"rabatt", "rabatt"},
         {"pauschalSpesen", "pauschalSpesen"},
         {"spesen.wertext->sum", ""},
         {"waehrung.asstring", ""},
         {"rechnungsAdressText", ""},
         {"rechnungsbriefanrede", ""},
         {"rechnungsGrussFormel", ""},
         {"HasLeistungen", hasLeistungen},
         {"HasSpesen", "(usespesen) and (spesenext - pauschalSpesenBetragEff > 0)"},
         {"HasVorschuss", "vorschussbetrag > 0"},
         {"HasVorschussGeleistet", "vorschuesse->size"},
         {"HasAuslagen", "auslagenext > 0"},
         {"Periodentext",
          "'Wir stellen unsere Leistungen' + (if (von.asstring <> '') and (bis.asstring <> '') then ' in der Periode vom ' "
          "+ von.asstring + ' bis ' + bis.asstring else '' endif) + ' betreffend' "},
         {"Projektbetreff", "projekt.betreffend"},
         {"RabattText", "if rabattProzent > 0 then rabattProzent.asstring + '%' else 'pauschal' endif"},
         {"HasLeistMWST", "leistmwst > 0"},
         {"PauSpesentext",
          "if pauschalspesenbetrag > 0 then 'pauschal' else 'prozentual ' + pauschalspesenprozent.asstring + '%' endif"},
         {"HasSpesenMWST", "spesenmwst > 0"},
         {"HasAuslagenMWST", "auslagenmwst > 0"},
         {"HasVorschussMWST", "vorschussmwst > 0"},
         {"vorschussmitmwst", "vorschussbetrag + vorschussmwst"},
         {"Zwischentotaltext",
          "if vorschussbetrag > 0 then 'Vorschüsse' + (if ((spesenext > 0) and (auslagenext > 0)) then ', Spesen und "
          "Auslagen' else if (spesenext > 0) then ' und Spesen' else if (auslagenext > 0) then ' und Auslagen' else '' "
          "endif endif endif) else (if ((spesenext > 0) and (auslagenext > 0)) then 'Spesen und Auslagen' else if "
          "(spesenext > 0) then ' und Spesen' else if (auslagenext > 0) then ' und Auslagen' else '' endif endif endif) "
          "endif"},
         {"DisplayZwischentotal",
          "((spesenext > 0) or (auslagenext > 0) or (vorschussbetrag > 0)) and ((leistspesenextmitmwst + "
          "vorschussbetrag + vorschussmwst) <> total)"},
         {"Zwischentotal", "leistspesenextmitmwst + vorschussbetrag + vorschussmwst"},
         {"vorschusseffmwsttext",
          "if vorschusseffektivmwst > 0 then '(inkl. MWST ' + vorschusseffektivmwst.asstring + ')' else '' endif"},
         {"HasVorschussEffektiv", "vorschusseffektiv > 0"},
         {"Projektleiter", "projekt.projektleiter.briefname"},
         {"HasPhasen", "phasenaufrechnung.list->size"},
         {"HasNoPhasen", "phasenaufrechnung.list->size=0"},
         {"Spesenband", "(phasenaufrechnung.list->size = 0) and usespesen"},
         {"ortschaftDatum", "varFirma->oclAsType(Adresseintrag).standardOrt + ', ' + datum.asstring"},
         {"bankverbindung", "varFirma->oclAsType(Adresseintrag).bankverbindung"},
         {"MWSTNr", "varFirma->oclAsType(Adresseintrag).mWSTNr"},
         {"HasNoLeistungen", noLeistungen},
         {"SpesenExtNotPauschal", "spesenext - pauschalSpesenBetragEff"}}));
    // Works on the view pushed last, so it has to stay directly behind the push of the Rechnung
    // view; after the next push, back() would be the Phasen view.
    ImportAttributes(l->DataViews.back(), "Rechnung");
    // The phases hang below the invoice as their master. For services, expenses and outlays there
    // is a flat-rate field, which also asks for a planned value above zero, and a field for
    // billing by entry. A flat-rate phase with a planned value of 0 thus gets neither the
    // flat-rate line nor the list.
    l->DataViews.push_back(DataView(
        "Phasen", "", "Rechnung", "phasenAufRechnung.list.oclAsType(Projektphase)",
        {{"Total", "phasentotal.totalWertExtLeist + phasentotal.totalWertExtSpesen + phasentotal.totalWertExtAuslagen"},
         {"Phasenbeschreibung", "if beschreibung = '' then code else beschreibung endif"},
         {"PauschalLeistungen", addressRight ? "pauschal and (planWertExt>0)" : "pauschal and (planwertext > 0)"},
         {"PauschalSpesen", "pauschalspesen and (planSpesenWert>0)"},
         {"PauschalAuslagen", "pauschalAuslagen and (planAuslagenWert>0)"},
         {"NotPauschalLeistungen", "not pauschal"},
         {"NotPauschalSpesen", "(not pauschalspesen) and varRechnung.useSpesen"},
         {"NotPauschalAuslagen", "not pauschalAuslagen"},
         {"code", ""},
         {"planWertExt", ""},
         {"planSpesenWert", ""},
         {"planAuslagenWert", ""}}));
    // The fields common to the entry views; outlays and expenses get hasPreis in addition. The
    // order matters: the loop below removes a field by its position.
    const auto entryFields = [](bool expenses) {
        std::vector<TDataViewField> fields = {{"datum", ""}, {"text", ""}, {"wertext", ""}, {"Phase", kPhase},
                                              {"NichtPauschal", "not pauschal"}};
        if (expenses) fields.push_back({"hasPreis", "margin.asstring=''"});
        return fields;
    };
    // Three lists per phase and three for the whole invoice, the latter ending in OP. Those below
    // a phase are filtered on varRechnung, so that entries of the phase that belong to another
    // invoice stay out. A service worth 0 is still listed if printleistungalways is set, unless it
    // is verdeckt; outlays and expenses worth 0 are dropped.
    const struct {
        const char* name;
        const char* master;
        const char* expression;
        bool expenses;
    } entries[] = {
        {"Leistungen", "Phasen",
         "leistungen.list.oclAsType(Leistung)->select((wertext<>0) or printleistungalways)->select(not "
         "verdeckt)->select(rechnung = varRechnung)->orderby(datum)",
         false},
        {"Auslagen", "Phasen",
         "auslagen.list.oclAsType(Auslage)->select(wertext <>0)->select(rechnung = varRechnung)->orderby(datum)", true},
        {"Spesen", "Phasen",
         "spesen.list.oclAsType(Spesen)->select(wertext <> 0)->select(rechnung=varRechnung)->orderby(datum)", true},
        {"LeistungenOP", "Rechnung",
         "leistungen->select((wertext<>0) or printleistungalways)->select(not verdeckt)->orderby(datum)", false},
        {"SpesenOP", "Rechnung", "spesen->select(wertext <> 0)->orderby(datum)", true},
        {"AuslagenOP", "Rechnung", "auslagen->select(wertext <>0)->select(rechnung = varRechnung)->orderby(datum)",
         true},
    };
    for (const auto& e : entries) {
        TReportDataView view = DataView(e.name, "", e.master, e.expression, {});
        view.Fields = entryFields(e.expenses);
        // Position 1 is the field "text". Services print "textvoll" instead, see ServiceList. A
        // field inserted before "text" in entryFields would shift the position, and this line
        // would remove the wrong one.
        if (!e.expenses) view.Fields.erase(view.Fields.begin() + 1);
        l->DataViews.push_back(view);
    }

    // One invoice per page: the company, the invoice address in the
    // envelope's window, place and date, then the invoice.
    TReportBand& detail = l->AddDetail("Rechnung", "");
    detail.PipelineName = "Rechnung";
    // Ends 2 mm below the rule that closes the head of the letter: 88 + 34 = 122.
    detail.Height = 124;
    PagePerElement(detail);
    // On the right the address spans 98 to 175, its 77 mm ending at the right edge of the text.
    const double addressX = addressRight ? 98 : 0;
    AddLetterHead(detail, 0, 0, addressX, 38);
    // With the address on the right, place and date start at the same left edge as the address.
    // With the address on the left they are aligned right over the full width, so they end at the
    // right margin.
    detail.Add(Value("ortschaftDatum", "varFirma->oclAsType(Adresseintrag).standardOrt + ', ' + datum.asstring",
                     addressRight ? addressX : 0, 78, addressRight ? 77 : kWidth,
                     addressRight ? TLabelAlign::Left : TLabelAlign::Right));
    // The lines from the invoice number to the rule are offsets from here, so the block can be
    // moved as a whole; the height of the band has to follow.
    constexpr double top = 88;
    detail.Add(Caption("RechnungNr", "Rechnung Nr. ", 0, top, 32, TLabelAlign::Left, 12, true));
    detail.Add(Value("nummer", "nummer", 32, top, 60, TLabelAlign::Left, "", 12, true));
    detail.Add(Value("rechnungsbriefanrede", "rechnungsbriefanrede", 0, top + 10, kWidth));
    // The period appears when both dates are set. With one of them empty, the sentence reads 'Wir
    // stellen unsere Leistungen betreffend'.
    detail.Add(Value("Periodentext",
                     "'Wir stellen unsere Leistungen' + (if (von.asstring <> '') and (bis.asstring <> '') then ' in der "
                     "Periode vom ' + von.asstring + ' bis ' + bis.asstring else '' endif) + ' betreffend' ",
                     0, top + 16, kWidth));
    detail.Add(Value("Projektbetreff", "projekt.betreffend", 0, top + 21, kWidth, TLabelAlign::Left, "", 9, true));
    detail.Add(Caption("inRechnung", "in Rechnung:", 0, top + 26, 60));
    detail.Add(Rule(0, top + 34, kWidth));

    // From here on, the order of the calls is the order of the totals block: services, discount,
    // flat expenses, other expenses, outlays, advances, subtotal, advances paid and the closing
    // part.
    TotalRegion(detail, "Pauschal", "pauschal", "Pauschal", "", "", "pauschalBetrag");
    TotalRegion(detail, "Leistungen", hasLeistungen, "Leistungen", "", "", "leistWertExt");
    VatRegion(detail, "LeistMWST", "leistmwst > 0", "leistMWSTSatz", "leistMWST", "Total Leistungen inkl. MWST",
              "leistWertExtMitMWST");
    {
        // Not a VatRegion, because the first line shows the discount's rate or the word
        // 'pauschal': a rabattProzent of 5 gives '5%', one of 0 gives 'pauschal'. The second line
        // shows the fees after the discount.
        TReportBand& region = Region(detail, "Rabatt", "rabatt", 2 * kLine + 1);
        TotalLine(region, "Rabatt", "Rabatt",
                  "if rabattProzent > 0 then rabattProzent.asstring + '%' else 'pauschal' endif", "",
                  "totalRabattBetrag", 0);
        TotalLine(region, "NachRabatt", "Total abzüglich Rabatt", "", "", "leistWertExtNachRabatt", kLine + 0.5);
    }
    TotalRegion(detail, "PauschalSpesen", "pauschalSpesen", "Spesen",
                "if pauschalspesenbetrag > 0 then 'pauschal' else 'prozentual ' + pauschalspesenprozent.asstring + '%' "
                "endif",
                "", "pauschalSpesenBetragEff");
    // The flat part has its own line above, so it is taken off here: expenses of 150 with a flat
    // part of 100 leave 50 on this line. If nothing is left, the condition fails and the line is
    // not shown twice.
    TotalRegion(detail, "Spesen", "(usespesen) and (spesenext - pauschalSpesenBetragEff > 0)", "Spesen", "", "",
                "spesenext - pauschalSpesenBetragEff");
    VatRegion(detail, "SpesenMWST", "spesenmwst > 0", "spesenMWSTSatz", "spesenMWST", "Total Spesen ink. MWST",
              "spesenExtMitMWST");
    TotalRegion(detail, "Auslagen", "auslagenext > 0", "Auslagen", "", "", "auslagenExt");
    VatRegion(detail, "AuslagenMWST", "auslagenmwst > 0", "spesenMWSTSatz", "auslagenMWST",
              "Total Auslagen inkl. MWST", "auslagenExtMitMWST");
    TotalRegion(detail, "Vorschuss", "vorschussbetrag > 0", "Vorschüsse", "", "", "vorschussBetrag");
    VatRegion(detail, "VorschussMWST", "vorschussmwst > 0", "leistMWSTSatz", "vorschussMWST",
              "Total Vorschüsse inkl. MWST", "vorschussbetrag + vorschussmwst");
    // Shown when expenses, outlays or advances are present and the sum differs from the final
    // total. With 1000 for services and expenses, 200 of advances and 16 of VAT on them, the
    // subtotal is 1216; if the total is 1216 as well, the line would repeat it and is left out.
    TotalRegion(detail, "Zwischentotal",
                "((spesenext > 0) or (auslagenext > 0) or (vorschussbetrag > 0)) and ((leistspesenextmitmwst + "
                "vorschussbetrag + vorschussmwst) <> total)",
                "Subtotal", "", "", "leistspesenextmitmwst + vorschussbetrag + vorschussmwst");
    // TotalRegion takes no format for the amount, so the statement below changes it afterwards
    // through the last label of the last region. Another region added between the two would get
    // the minus sign instead. An amount of 500 then prints as -500.00.
    TotalRegion(detail, "VorschussEffektiv", "vorschusseffektiv > 0", "Geleistete Vorschüsse",
                "if vorschusseffektivmwst > 0 then '(inkl. MWST ' + vorschusseffektivmwst.asstring + ')' else '' endif",
                "", "vorschussEffektivMitMWST");
    // The vorschussEffektivMitMWST amount prints as a deduction.
    detail.SubDetails.back()->Labels.back().DisplayFormat = "-#,0.00";
    {
        // The final total, under a short rule in the amount column, is followed by the currency,
        // the closing formula, the project leader and the payment details. The last line starts at
        // 43, within the region's 52 mm.
        TReportBand& close = Region(detail, "Schluss", "", 52);
        close.Add(Rule(kAmountX, 0.5, kAmountW));
        TotalLine(close, "Total", "Total", "", "", "total", 1.5, true);
        close.Add(Caption("AlleBetraege", "Alle Beträge in", 0, 7, 21, TLabelAlign::Left, 8));
        close.Add(Value("Waehrung", "waehrung.asstring", 21, 7, 40, TLabelAlign::Left, "", 8));
        close.Add(Value("rechnungsGrussFormel", "rechnungsGrussFormel", 0, 16, kWidth));
        close.Add(Value("Projektleiter", "projekt.projektleiter.briefname", 0, 26, 90));
        close.Add(Caption("Zahlbar", "Zahlbar innert 10 Tagen netto auf ", 0, 38, 55, TLabelAlign::Left, 8));
        close.Add(Value("bankverbindung", "varFirma->oclAsType(Adresseintrag).bankverbindung", 55, 38, 120,
                        TLabelAlign::Left, "", 8));
        close.Add(Caption("MWSTNrText", "MWST-Nr:", 0, 43, 20, TLabelAlign::Left, 8));
        close.Add(Value("MWSTNr", "varFirma->oclAsType(Adresseintrag).mWSTNr", 20, 43, 80, TLabelAlign::Left, "", 8));
    }

    // The lists: per phase, or for the whole invoice.
    {
        // An invoice without phases has no elements in this pipeline; the three lists for the
        // whole invoice further down have the opposite condition, so one of the two sets is used.
        TReportBand& phases = Walk(detail, "Phasen", "Phasen", 7);
        phases.Add(Value("Phasenbeschreibung", "if beschreibung = '' then code else beschreibung endif", 0, 2,
                         kWidth, TLabelAlign::Left, "", 10, true));
        // The regions around the lists have height 0, because they hold nothing but the list and
        // carry its condition.
        ServiceList(Region(phases, "NotPauschalLeistungen", "not pauschal", 0), "Leistungen",
                    "Total Leistungen Phase", kPhase);
        EntryList(Region(phases, "NotPauschalAuslagen", "not pauschalAuslagen", 0), "Auslagen", "Auslagen",
                  "Total Auslagen Phase");
        EntryList(Region(phases, "NotPauschalSpesen", "(not pauschalspesen) and varRechnung.useSpesen", 0), "Spesen",
                  "Spesen", "Total Spesen Phase");
        // The flat-rate counterparts of the lists above: a phase billed at a flat rate shows its
        // planned value in one line instead of its entries.
        TotalLine(Region(phases, "PauschalLeistungen", "pauschal and (planwertext > 0)", kLine + 0.5),
                  "PauschalLeistungen", "Leistungen pauschal", "", "", "planWertExt", 0);
        // The ending "Phase" keeps this name apart from the region PauschalSpesen of the invoice's
        // totals.
        TotalLine(Region(phases, "PauschalSpesenPhase", "pauschalspesen and (planSpesenWert>0)", kLine + 0.5),
                  "PauschalSpesenPhase", "Spesen pauschal", "", "", "planSpesenWert", 0);
        TotalLine(Region(phases, "PauschalAuslagen", "pauschalAuslagen and (planAuslagenWert>0)", kLine + 0.5),
                  "PauschalAuslagen", "Auslagen pauschal", "", "", "planAuslagenWert", 0);
        TReportBand& phaseTotal = Region(phases, "TotalPhase", "", 8);
        phaseTotal.Add(Rule(kAmountX, 1, kAmountW));
        phaseTotal.Add(Caption("TotalPhaseText", "Total Phase", 0, 2, 25, TLabelAlign::Left, 9, true));
        phaseTotal.Add(Value("TotalPhaseName", "if beschreibung = '' then code else beschreibung endif", 25, 2, 100,
                             TLabelAlign::Left, "", 9, true));
        // The sum of the phase's three totals, for example 800 + 50 + 30 = 880. The field Total of
        // the Phasen view has the same expression.
        phaseTotal.Add(Amount("TotalPhase",
                              "phasentotal.totalWertExtLeist + phasentotal.totalWertExtSpesen + "
                              "phasentotal.totalWertExtAuslagen",
                              kAmountX, 2, kAmountW, true));
    }
    // The lists for invoices without phases. Expenses also ask for usespesen, as they do within a
    // phase, and here they come before the outlays.
    ServiceList(Region(detail, "HasNoPhasen", "phasenaufrechnung.list->size=0", 0), "LeistungenOP",
                "Total Leistungen", "");
    EntryList(Region(detail, "Spesenband", "(phasenaufrechnung.list->size = 0) and usespesen", 0), "SpesenOP",
              "Spesen", "Total Spesen");
    EntryList(Region(detail, "HasNoPhasenAuslagen", "phasenaufrechnung.list->size=0", 0), "AuslagenOP", "Auslagen",
              "Total Auslagen");

    l->PageFooter = PageFooter(kWidth);
    return l;
}

// The variable is defined before the layout is set, since the layout's expressions name varFirma.
// The same order holds in the other two constructors.
TrbRechnungRechts::TrbRechnungRechts() {
    DeclareSetting(*this, "varFirma", "Firma");
    SetReport(RechnungLayout(true));
}

// The same report with the address on the left, at the edge of the text.
TrbRechnungLinks::TrbRechnungLinks() {
    DeclareSetting(*this, "varFirma", "Firma");
    SetReport(RechnungLayout(false));
}

// ----------------------------------------------------------- payment form

std::unique_ptr<TReportLayout> VesrLayout() {
    auto l = std::make_unique<TReportLayout>();
    l->Name = "RBVESRBASE";
    // The slip is printed to the edges of the page.
    l->Page.Left = l->Page.Right = 0;
    // With no margins, the coordinates on the band count from the corner of the sheet, which the
    // position of the slip depends on.
    l->Page.Top = l->Page.Bottom = 0;
    // The slip prints the amount in two parts. A total of 1234.05 gives '1234' from floor, and the
    // remainder 0.05 * 100, rounded and padded, gives '05'; without the padding it would read '5'.
    // vonbisEval is a text: the start date, else the end date, else empty.
    l->DataViews.push_back(DataView(
        "Liste", "Eintraege", "", "self",
        {{"Rechnungsadresse", "rechnungsAdressText"},
         {"Rechnungsdatum", "datum.asstring"},
         {"Rechnungsnummer", "nummer"},
         {"Rechnungstotal", "total"},
         {"Betreffend", "projekt.betreffend"},
         {"vonbisEval", "if von.asstring<>'' then von.asstring else if bis.asstring<>'' then bis.asstring else ''endif endif"},
         {"von", "von"},
         {"bis", "bis"},
         {"waehrung.bezeichnung", ""},
         {"vESRReferenzNr", ""},
         {"vESRKodierzeile", ""},
         {"VESRTeilnehmer", "eSRTeilnehmer"},
         {"TotalGZ", "total.floor.asstring"},
         {"TotalKZ", "((total-(total.floor))*100).round.pad(2,'0')"},
         {"FirmaAdresstext", "varFirma->oclAsType(Adresseintrag).defaultadresse.adresstext"},
         {"BankAdresstext", "besrBank"}}));

    // One invoice per page: its head in the margins of the letter, the
    // slip (106 mm high) at the foot of the page.
    TReportBand& detail = l->AddDetail("Liste", "");
    detail.PipelineName = "Liste";
    // The full height of an A4 page, so that the slip can be placed on the same band as the
    // letter.
    detail.Height = 297;
    PagePerElement(detail);
    AddLetterHead(detail, 20, 12, 118, 50);
    detail.Add(Caption("RechnungNrText", "Rechnung Nr:", 20, 86, 30, TLabelAlign::Left, 10, true));
    detail.Add(Value("Rechnungsnummer", "nummer", 50, 86, 40, TLabelAlign::Left, "", 10, true));
    detail.Add(Value("Rechnungsdatum", "datum.asstring", 90, 86, 30, TLabelAlign::Left, "", 10));
    detail.Add(Caption("BetreffendText", "Betreffend:", 20, 92, 30));
    detail.Add(Value("Betreffend", "projekt.betreffend", 50, 92, 140));
    // The caption, the two dates and the dash share one condition, so they show or hide together.
    // One date alone is enough to show them.
    detail.Add(When(Caption("PeriodeText", "Rechnungsperiode:", 20, 97, 30), "Liste", "vonbisEval"));
    detail.Add(When(Value("von", "von", 50, 97, 20, TLabelAlign::Left, "dd.mm.yyyy"), "Liste", "vonbisEval"));
    detail.Add(When(Caption("PeriodeBis", "-", 70, 97, 4, TLabelAlign::Center), "Liste", "vonbisEval"));
    detail.Add(When(Value("bis", "bis", 74, 97, 20, TLabelAlign::Left, "dd.mm.yyyy"), "Liste", "vonbisEval"));
    detail.Add(Caption("BetragText", "Rechnungsbetrag:", 20, 103, 35, TLabelAlign::Left, 10, true));
    detail.Add(Value("Rechnungstotal", "total", 55, 103, 30, TLabelAlign::Right, kAmount, 10, true));
    detail.Add(Value("Waehrung", "waehrung.bezeichnung", 87, 103, 40, TLabelAlign::Left, "", 10, true));

    // The slip: 106 mm high at the foot of the page; the receipt part on
    // the left (62 mm), the payment part on the right.
    TReportBand& slip = detail;
    // The slip's top edge: 297 - 106 = 191. The labels of the slip are placed relative to it.
    constexpr double s = 191;
    slip.Add(Rule(0, s, 210));
    slip.Add(Caption("EmpfangsscheinText", "Empfangsschein", 3, s + 2, 55, TLabelAlign::Left, 8, true));
    slip.Add(Caption("EinzahlungText", "Einzahlung für / Versement pour", 64, s + 2, 80, TLabelAlign::Left, 7));
    // The fields that both parts have in common, once from x = 3 for the receipt and once from x =
    // 64 for the payment part. The ending E or Z follows from the position and distinguishes the
    // label names.
    for (double x : {3.0, 64.0}) {
        const std::string part = x < 60 ? "E" : "Z";
        TReportLabel bank = Value("Bank" + part, "besrBank", x, s + 6, 55, TLabelAlign::Left, "", 8);
        bank.Style.Height = 12;
        slip.Add(bank);
        TReportLabel firm =
            Value("FirmaAdresse" + part, "varFirma->oclAsType(Adresseintrag).defaultadresse.adresstext", x, s + 19, 55,
                  TLabelAlign::Left, "", 8);
        firm.Style.Height = 14;
        slip.Add(firm);
        slip.Add(Caption("KontoText" + part, "Konto / Compte", x, s + 35, 22, TLabelAlign::Left, 7));
        slip.Add(Value("Teilnehmer" + part, "eSRTeilnehmer", x + 22, s + 35, 30, TLabelAlign::Left, "", 9, true));
        // Francs are aligned right up to x + 38 and centimes start at x + 44, which leaves a gap
        // for the division between the two.
        TReportLabel whole = Value("TotalGZ" + part, "total.floor.asstring", x, s + 41, 38, TLabelAlign::Right, "", 11);
        whole.Style.Font = "OCR-B";
        slip.Add(whole);
        TReportLabel cents =
            Value("TotalKZ" + part, "((total-(total.floor))*100).round.pad(2,'0')", x + 44, s + 41, 10, TLabelAlign::Left,
                  "", 11);
        cents.Style.Font = "OCR-B";
        slip.Add(cents);
        // The payer does not follow x in the payment part: it stands at 125, below its caption at
        // s + 45, and in the receipt at 3, below the caption at s + 58.
        TReportLabel payer = Value("Zahler" + part, "rechnungsAdressText", x < 60 ? 3 : 125, s + (x < 60 ? 62 : 50), 60,
                                   TLabelAlign::Left, "", 8);
        payer.Style.Height = 24;
        slip.Add(payer);
    }
    slip.Add(Caption("ZahlerTextE", "Einbezahlt von / Versé par", 3, s + 58, 55, TLabelAlign::Left, 7));
    slip.Add(Caption("ZahlerTextZ", "Einbezahlt von / Versé par", 125, s + 45, 60, TLabelAlign::Left, 7));
    slip.Add(Caption("ReferenzTextZ", "Referenz-Nr. / N° de référence", 125, s + 30, 60, TLabelAlign::Left, 7));
    TReportLabel referenceZ = Value("vESRReferenzNr", "vESRReferenzNr", 125, s + 35, 82, TLabelAlign::Left, "", 10);
    referenceZ.Style.Font = "OCR-B";
    slip.Add(referenceZ);
    // The reference appears a second time on the receipt, in size 7 so that it fits: 3 + 58 = 61
    // stays within the 62 mm of that part.
    TReportLabel referenceE = Value("vESRReferenzNrE", "vESRReferenzNr", 3, s + 52, 58, TLabelAlign::Left, "", 7);
    referenceE.Style.Font = "OCR-B";
    slip.Add(referenceE);
    // UseOcrFont finds this label by its name and takes the wanted font from it, so the name here
    // and the one there have to agree.
    TReportLabel coding = Value("vESRKodierzeile", "vESRKodierzeile", 60, s + 90, 145, TLabelAlign::Right, "", 10);
    coding.Style.Font = "OCR-B";
    coding.Style.Height = 6;
    slip.Add(coding);
    return l;
}

// An exact match wins. Otherwise the first family whose name contains OCR-B is taken, ignoring
// case and treating blanks as hyphens: "Ocr B Std" is compared as "OCR-B-STD" and matches. The
// result has the spelling from the list, not the compared one. With no match the wanted name comes
// back unchanged, so the caller needs no special case.
std::string FindOcrFamily(const std::string& wanted, const std::vector<std::string>& families) {
    for (const std::string& f : families)
        if (f == wanted) return f;
    for (const std::string& f : families) {
        std::string spaced = text::UpperCase(f);
        for (char& c : spaced)
            if (c == ' ') c = '-';
        if (spaced.find("OCR-B") != std::string::npos) return f;
    }
    return wanted;
}

namespace {

// Uses the same comparison as FindOcrFamily. The two have to stay alike, so that a label already
// switched to "Ocr B Std" is still recognised when the report is calculated again.
bool NamesOcrB(const std::string& family) {
    std::string spaced = text::UpperCase(family);
    for (char& c : spaced)
        if (c == ' ') c = '-';
    return spaced.find("OCR-B") != std::string::npos;
}

// Calls visit on the labels of the band, then on those of its header, footer, groups, children and
// sub-details, recursively. The labels are passed by reference, so a visitor can change them in
// place.
template <class Visit>
void EachLabel(TReportBand* band, const Visit& visit) {
    // Headers, footers and the layout's single bands are optional; a null pointer ends the
    // recursion here, so no caller has to check.
    if (!band) return;
    for (TReportLabel& label : band->Labels) visit(label);
    EachLabel(band->Header.get(), visit);
    EachLabel(band->Footer.get(), visit);
    for (TReportGroup& g : band->Groups) {
        EachLabel(g.Header.get(), visit);
        EachLabel(g.Footer.get(), visit);
    }
    for (auto& child : band->Children) EachLabel(child.get(), visit);
    for (auto& sub : band->SubDetails) EachLabel(sub.get(), visit);
}

// The same walk for a whole layout: the title, page header, page footer and summary first, then
// the details.
template <class Visit>
void EachLabel(TReportLayout& layout, const Visit& visit) {
    for (TReportBand* band : {layout.Title.get(), layout.PageHeader.get(), layout.PageFooter.get(), layout.Summary.get()})
        EachLabel(band, visit);
    for (auto& detail : layout.Details) EachLabel(detail.get(), visit);
}

}  // namespace

// In addition to the company, the slip needs the bank entry, under the variable varBank.
TrbVesrBase::TrbVesrBase() {
    DeclareSetting(*this, "varFirma", "Firma");
    DeclareSetting(*this, "varBank", "BESR-Bank");
    SetReport(VesrLayout());
}

// Two passes over the labels: the first reads the font of the coding line, the second gives the
// family found for it to the labels whose font names OCR-B. Labels in other fonts keep theirs. The
// families are a parameter, so the choice does not depend on the fonts of the machine.
void TrbVesrBase::UseOcrFont(const std::vector<std::string>& families) {
    std::string wanted;
    EachLabel(GetReport(), [&](TReportLabel& label) {
        if (text::SameText(label.Name, "vESRKodierzeile")) wanted = label.Style.Font;
    });
    // Without a coding line, or with one that names no font, there is nothing to look for and the
    // labels stay as they are.
    if (wanted.empty()) return;
    const std::string found = FindOcrFamily(wanted, families);
    EachLabel(GetReport(), [&](TReportLabel& label) {
        if (NamesOcrB(label.Style.Font)) label.Style.Font = found;
    });
}

void TrbVesrBase::DoCalcReport() {
    TrbQorBase::DoCalcReport();
    // Qt's font database needs a GUI application object, so this has to come before the call to
    // families().
    EnsureGuiApplication();
    std::vector<std::string> families;
    for (const QString& family : QFontDatabase::families()) families.push_back(family.toStdString());
    UseOcrFont(families);
}

namespace {
// The initialiser registers the three reports as a side effect when the program's static objects
// are set up; the constant itself is not read here. A further report class of this kind has to be
// added to the list.
const bool designable = AddDesignableReports([] {
    return std::vector{
        Designable<TrbRechnungRechts>(),
        Designable<TrbRechnungLinks>(),
        Designable<TrbVesrBase>(),
    };
});
}  // namespace

}  // namespace kalmor
