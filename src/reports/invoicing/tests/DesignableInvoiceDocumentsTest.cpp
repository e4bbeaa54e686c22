// The invoice documents over an invoice of a space in memory: what the
// letter and the payment form print (record stream and PDF text), the
// regions that apply, the amount split on the slip and the OCR-B font
// found by name and embedded in the PDF.
#include "reports/invoicing/DesignableInvoiceDocuments.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/tests/EntryTestSupport.h"
#include "base/Text.h"
#include "kern/KernMember.h"
#include "reports/engine/LayoutText.h"
#include "reports/service/ReportRun.h"
#include "reports/tests/CommandOutput.h"
#include "reports/tests/InvoiceSpace.h"
#include "reports/tests/ReportSpace.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

using InvoiceDocuments = InvoiceSpace;

TEST_F(InvoiceDocuments, TheLetterPrintsTheAddressesEveryServiceAndTheTotal) {
    // The arguments are text, day, minutes and hourly rate in hundredths: 90 minutes at 150.00
    // make 225.00, the 240 minutes below 600.00, together the 825.00 expected as the total. The
    // times print as 1:30 and 4:00.
    Service("Bestandesaufnahme vor Ort", 3, 90, 15000);
    Service("Planung Regalsystem", 10, 240, 15000);
    Service("Nicht verrechenbar", 11, 0, 15000);  // zero: not listed
    TrbRechnungRechts letter;
    const std::string text = Printed(letter, "RechnungRechts.pdf");
    for (const char* expected :
         {"Muster Treuhand AG", "Bahnhofstrasse 1", "3011 Bern", "Beispiel GmbH", "Seestrasse 12", "8002 Zürich",
          "Bern, 31.03.2026", "Rechnung Nr.", "2026-017", "Umbau Lager Ost", "Bestandesaufnahme vor Ort",
          "Planung Regalsystem", "1:30", "4:00", "Total Leistungen", "825.00", "Zahlbar innert 10 Tagen netto auf",
          "PC 30-12345-6", "CHE-123.456.789 MWST", "Seite 1 von 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("Nicht verrechenbar"), std::string::npos) << text;
    // The address prints line under line, in the window of the envelope.
    const size_t name = text.find("Beispiel GmbH");
    // Stops the test here when the name is missing, because substr with npos as its start would
    // throw.
    ASSERT_NE(name, std::string::npos);
    const size_t lineEnd = text.find('\n', name);
    // The text from the name up to the line break must be the name alone, so nothing else may
    // stand to its right on that line.
    EXPECT_EQ(text.substr(name, lineEnd - name), "Beispiel GmbH") << text;
    // The following line is cut out and searched, not compared, so leading blanks before the
    // street do no harm.
    EXPECT_NE(text.substr(lineEnd + 1, text.find('\n', lineEnd + 1) - lineEnd - 1).find("Seestrasse 12"),
              std::string::npos)
        << text;
    // No phases: the whole invoice's lists; the flat-rate region is hidden.
    EXPECT_EQ(text.find("Pauschal"), std::string::npos) << text;
}

// A service text longer than its column prints whole on the lines it needs;
// the next service starts below them.
TEST_F(InvoiceDocuments, ALongServiceTextWrapsWholeAndTheNextServiceFollowsBelowIt) {
    const std::string long_ =
        "Bestandesaufnahme der Regale, Gestelle und Paletten im Lager Ost mit Fotodokumentation, Massaufnahme "
        "und Abgleich mit den Plaenen des Eigentuemers sowie Besprechung der Varianten vor Ort";
    Service(long_, 3, 90, 15000);
    Service("Planung Regalsystem", 10, 240, 15000);
    TrbRechnungRechts letter;
    const std::string text = Printed(letter, "Umbruch.pdf");
    // An ellipsis would mean that the text was cut off at the column's edge.
    EXPECT_EQ(text.find("…"), std::string::npos) << text;
    // Each word is searched from the end of the one before, so the words must appear in their
    // order while the line breaks between them may fall anywhere.
    size_t at = 0;
    std::istringstream words(long_);
    for (std::string word; words >> word;) {
        const size_t found = text.find(word, at);
        ASSERT_NE(found, std::string::npos) << word << "\n" << text;
        // Moving past the match makes a repeated word such as "und" need an occurrence of its own.
        at = found + word.size();
    }
    // The search starts after the last word of the long text, so a second service printed before
    // or between its lines would fail.
    EXPECT_NE(text.find("Planung Regalsystem", at), std::string::npos) << text;
}

TEST_F(InvoiceDocuments, AnInvoiceWithPhasesListsItsEntriesPerPhase) {
    TProjektPhase* design = Phase("A", "Entwurf", false);
    TProjektPhase* flat = Phase("B", "Bauleitung", true);
    // The flat-rate phase is billed at this fixed 2'000.00, not at the 225.00 that its 90 minutes
    // at 150.00 would make.
    flat->xPlanWertExtMember()->SetAsCurrency(Chf(200000));
    flat->SetRechnungObject(invoice);
    Service("Skizzen Variante 1", 3, 120, 15000, design);
    Service("Besprechung Bauherr", 4, 60, 15000, design);
    Service("Baustellenbesuch", 8, 90, 15000, flat);
    TrbRechnungLinks letter;
    Prepare(letter);
    // The record stream gives label names with their texts as name=text, so a check can tie a
    // value to its field, which the plain PDF text can't do.
    const std::string stream = letter.Generate()->Stream.Text();
    for (const char* expected : {"Phasenbeschreibung=Entwurf", "LeistungenText=Skizzen Variante 1",
                                 "LeistungenTotalText=Total Leistungen Phase", "PauschalLeistungenText=Leistungen pauschal",
                                 "PauschalLeistungen=2'000.00", "Phasenbeschreibung=Bauleitung", "TotalPhaseText=Total Phase"})
        EXPECT_NE(stream.find(expected), std::string::npos) << expected << "\n" << stream;
    // The lists of the whole invoice are for invoices without phases; the
    // services of the flat-rate phase print no list of their own.
    for (const char* absent : {"LeistungenOPTitel", "LeistungenText=Baustellenbesuch"})
        EXPECT_EQ(stream.find(absent), std::string::npos) << absent << "\n" << stream;
    // The same form object generates a second time here, now as a PDF, so the first run must leave
    // it usable.
    const std::string text = Printed(letter, "RechnungPhasen.pdf");
    EXPECT_NE(text.find("Total Leistungen Phase"), std::string::npos) << text;
}

TEST_F(InvoiceDocuments, AFlatRateInvoiceShowsItsAmountAndHidesTheServices) {
    Service("Beratung", 3, 60, 15000);
    invoice->PauschalMember()->SetAsBoolean(true);
    // 123405 hundredths are 1'234.05, printed with the apostrophe between the thousands. The hour
    // of service above would make 150.00 and must not bring its list onto the letter.
    invoice->PauschalBetragMember()->SetAsCurrency(Chf(123405));
    TrbRechnungLinks letter;
    Prepare(letter);
    const std::string stream = letter.Generate()->Stream.Text();
    EXPECT_NE(stream.find("PauschalText=Pauschal"), std::string::npos) << stream;
    EXPECT_NE(stream.find("Pauschal=1'234.05"), std::string::npos) << stream;
    // The match is on a part of the stream, so it also rules out a line like
    // "PauschalLeistungenText=Leistungen pauschal", which belongs to flat-rate phases.
    EXPECT_EQ(stream.find("LeistungenText=Leistungen"), std::string::npos) << stream;
}

TEST_F(InvoiceDocuments, TheSlipSplitsTheAmountAndPrintsTheCodingLineInTheOcrFont) {
    invoice->PauschalMember()->SetAsBoolean(true);
    invoice->PauschalBetragMember()->SetAsCurrency(Chf(123405));
    TrbVesrBase slip;
    // Printed also leaves the file in the test directory, where pdffonts reads it further down;
    // the call has to come before that.
    const std::string text = Printed(slip, "Einzahlungsschein.pdf");
    const std::string stream = slip.Generate()->Stream.Text();
    // The slip has separate fields for the whole francs and the hundredths: 1'234.05 becomes 1234,
    // without the apostrophe of the letter, and 05, which keeps its leading zero.
    EXPECT_NE(stream.find("TotalGZZ=1234"), std::string::npos) << stream;
    EXPECT_NE(stream.find("TotalKZZ=05"), std::string::npos) << stream;
    const std::string coding = invoice->VESRKodierzeileMember()->GetAsString();
    // An empty coding line would be found in any text, and the search below would prove nothing.
    ASSERT_FALSE(coding.empty());
    for (const std::string& expected : {std::string("Rechnung Nr:"), std::string("2026-017"), std::string("Beispiel GmbH"),
                                        coding, std::string("Muster Treuhand AG")})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // pdffonts lists the fonts of the finished PDF, so this checks the file itself and not just
    // the style in the layout. The tool and a matching OCR-B font have to be present on the
    // machine.
    const std::string fonts = Command("pdffonts " + dir.File("Einzahlungsschein.pdf"));
    EXPECT_NE(fonts.find("OCRB"), std::string::npos) << fonts;
}

TEST_F(InvoiceDocuments, WithoutTheCompanySettingTheCompanyFieldsPrintEmpty) {
    Service("Beratung", 3, 60, 15000);
    // Every lambda has a type of its own; the unary plus turns both into plain function pointers
    // of one type, which the braced list needs. The explicit return type serves the same end, as
    // the two forms are different classes.
    for (auto make : {+[]() -> std::unique_ptr<TrbQorBase> { return std::make_unique<TrbRechnungLinks>(); },
                      +[]() -> std::unique_ptr<TrbQorBase> { return std::make_unique<TrbVesrBase>(); }}) {
        std::unique_ptr<TrbQorBase> form = make();
        // The root is set directly, where the other tests go through Prepare or Printed, so the
        // form runs without the company setting.
        form->SetRootObject(invoice);
        const std::string stream = form->Generate()->Stream.Text();
        // "Firma= |" is a field with an empty text followed by the separator to the next one: the
        // label still yields its record, and the customer's address prints as usual.
        EXPECT_NE(stream.find("Firma= |"), std::string::npos) << stream;
        EXPECT_NE(stream.find("Beispiel GmbH"), std::string::npos) << stream;
    }
}

TEST(InvoiceDocumentsFont, TheOcrFontIsFoundByItsNameOrByAPartOfIt) {
    struct Case {
        const char* wanted;
        std::vector<std::string> families;
        const char* found;
    };
    // In order: an exact name is taken; with two candidates the earlier in the list wins; case is
    // ignored and the result keeps the spelling of the installed family; without a match the
    // wanted name comes back unchanged, so "OCR A" is not taken as a substitute.
    const Case cases[] = {
        {"OCR-B", {"Liberation Sans", "OCR-B"}, "OCR-B"},
        {"OCR-B", {"Liberation Sans", "OCR B", "OCR-B 10 BT"}, "OCR B"},
        {"OCR-B", {"DejaVu Sans", "ocr-b 10 bt"}, "ocr-b 10 bt"},
        {"OCR-B", {"Liberation Sans", "OCR A"}, "OCR-B"},
    };
    for (const Case& c : cases) EXPECT_EQ(FindOcrFamily(c.wanted, c.families), c.found) << c.families.size();

    ReportSpace r;
    TrbVesrBase slip;
    // "OCR B Sharp" stands before the shorter "OCR B" and is the one expected, so the position in
    // the list decides and not the closer name.
    slip.UseOcrFont({"Liberation Sans", "OCR B Sharp", "OCR B"});
    int ocr = 0;
    for (const auto& band : slip.GetReport().Details)
        for (const TReportLabel& label : band->Labels) {
            if (label.Name == "vESRKodierzeile" || label.Name == "TotalKZZ") {
                EXPECT_EQ(label.Style.Font, "OCR B Sharp");
            }
            if (label.Style.Font == "OCR B Sharp") ++ocr;
            // An ordinary text label has to keep its font; the replacement may touch only the
            // labels meant for OCR.
            if (label.Name == "Betreffend") {
                EXPECT_EQ(label.Style.Font, "Arial");
            }
        }
    // The expectations inside the loop run only for labels that exist. The count demands at least
    // three labels in the OCR font, so a layout that lost them can't pass unnoticed.
    EXPECT_GT(ocr, 2);
}

TEST(InvoiceDocumentsLayout, TheCompiledLayoutsReadBackFromTheirText) {
    ReportSpace r;
    // The lambdas fix the bool argument, so that both variants of the letter and the slip can be
    // called alike without arguments.
    for (auto make : {+[] { return RechnungLayout(false); }, +[] { return RechnungLayout(true); }, +[] { return VesrLayout(); }}) {
        std::unique_ptr<TReportLayout> layout = make();
        const std::string text = WriteLayoutText(*layout);
        // Writing, reading and writing again must give the same text, which spares a comparison of
        // the layout objects member by member.
        EXPECT_EQ(WriteLayoutText(*ReadLayoutText(text)), text) << layout->Name;
    }
    // The letter's invoice view has a field per attribute of the invoice,
    // beside its computed ones, each once.
    std::unique_ptr<TReportLayout> letter = RechnungLayout(false);
    // The invoice's view has to be the first of the layout; the fields are looked up there alone.
    const TReportDataView& rechnung = letter->DataViews.front();
    for (const char* name : {"leistWertExt", "vorschussEffektivMitMWST", "pauschalBetrag", "HasLeistungen", "nummer"}) {
        int count = 0;
        for (const TDataViewField& f : rechnung.Fields) count += text::SameText(f.Name, name) ? 1 : 0;
        // Zero means that the attribute has no field, two that a computed field repeats an
        // attribute.
        EXPECT_EQ(count, 1) << name;
    }
}

}  // namespace
}  // namespace kalmor::test
