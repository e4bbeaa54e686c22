// The invoice cover with the payment slip: the amount split, the addresses
// without blank lines, the refusal of an invoice without reference or coding
// line, the bank lines, the print offsets, and the slip's reference and
// coding line in the PDF as the invoice computes them.
#include "reports/invoicing/InvoicePaymentSlips.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "business/BusinessClasses.h"
#include "foundation/VESRUtils.h"
#include "kern/KernMember.h"
#include "platform/FormatSettings.h"
#include "reports/engine/ReportPainter.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/tests/CommandOutput.h"
#include "reports/tests/InvoiceSpace.h"

namespace kalmor::test {
namespace {

// Thousands separators are removed and the rest is cut at the decimal separator: 1'234.50 gives
// 1234 and 50. Without a decimal part the cents stay empty, and the zeros of 0.00 and the 05 of
// 1'234'567.05 are kept as digits.
TEST(SlipAmount, SplitsAtTheDecimalSeparatorWithoutThousandsSeparators) {
    TFormatSettings swiss;
    swiss.ThousandSeparator = "'";
    swiss.DecimalSeparator = ".";
    TFormatSettings german;
    german.ThousandSeparator = ".";
    german.DecimalSeparator = ",";
    // With both separators empty there is nothing to remove and no place to cut, so 1234.50 comes
    // back whole and the cents are empty.
    TFormatSettings none;
    none.ThousandSeparator = "";
    none.DecimalSeparator = "";
    struct Case {
        const char* amount;
        const TFormatSettings* fs;
        const char* whole;
        const char* cents;
    };
    for (const Case& c : {Case{"1'234.50", &swiss, "1234", "50"}, Case{"1'234'567.05", &swiss, "1234567", "05"},
                          Case{"12", &swiss, "12", ""}, Case{"1.234,50", &german, "1234", "50"},
                          Case{"0.00", &swiss, "0", "00"}, Case{"1234.50", &none, "1234.50", ""}}) {
        // The settings are handed in, so the result depends on the case and not on the format of
        // the machine.
        const auto [whole, cents] = SplitSlipAmount(c.amount, *c.fs);
        EXPECT_EQ(whole, c.whole) << c.amount;
        EXPECT_EQ(cents, c.cents) << c.amount;
    }
}

// A run of several breaks must shrink to one. Replacing each double break only once would not do:
// the four breaks between A and B in the second case would leave two. The kind of break, with or
// without carriage return, stays as it was.
TEST(SlipAddress, LosesEveryEmptyLine) {
    for (const auto& [in, out] : {std::pair<std::string, std::string>{"A\r\n\r\nB", "A\r\nB"},
                                  {"A\r\n\r\n\r\n\r\nB\r\nC", "A\r\nB\r\nC"},
                                  {"A\n\n\nB", "A\nB"},
                                  {"A\r\nB", "A\r\nB"}})
        EXPECT_EQ(WithoutEmptyLines(in), out) << in;
}

// Fixture around one invoice that has what the slip needs. Create starts the report on it and
// tells whether it was accepted; Generate then gives the run, whose slip fields Field reads.
// Settings are objects in the same space and have to be in place before Create.
class Slip : public InvoiceSpace {
protected:
    Slip() {
        // A flat amount of 1234.50 replaces a sum over services, so the expected parts 1234 and 50
        // are known.
        invoice->PauschalMember()->SetAsBoolean(true);
        invoice->PauschalBetragMember()->SetAsCurrency(Chf(123450));
        String("VESRKndnNr", "01-162-8");
        projekt->SetxRechnungsadresseObject(customer);
    }
    template <class T>
    T* Setting(const std::string& name, const char* className) {
        // Adds a new setting object with each call. A test that wants to change a value keeps the
        // returned pointer instead of calling this again. The class name must fit T.
        auto* p = r.space.New<T>(className);
        p->PropertyNameMember()->SetAsString(name);
        return p;
    }
    void String(const std::string& name, const std::string& value) {
        Setting<TStringProperty>(name, "StringProperty")->PropertyValueMember()->SetAsString(value);
    }
    void Integer(const std::string& name, int32_t value) {
        Setting<TIntegerProperty>(name, "IntegerProperty")->PropertyValueMember()->SetAsInteger(value);
    }
    void Choice(const std::string& name, int32_t value) {
        Setting<TAuswahlProperty>(name, "AuswahlProperty")->PropertyValueMember()->SetAsInteger(value);
    }
    // Creates the report on the invoice: false when it was cancelled.
    bool Create(TrepVESRBase& form) {
        form.SetRootObject(invoice);
        // Starts as false, so a true afterwards can only come from BeforeRun refusing the invoice;
        // the reason is then in dlgError.Message.
        bool cancel = false;
        form.BeforeRun(nullptr, cancel);
        return !cancel;
    }
    std::string Field(const TReportRun& run, const std::string& name) {
        for (const TReportField& f : run.Stream.PageFooter.Fields)
            if (f.Label && f.Label->Name == name) return f.Text;
        return "<none>";
    }
};

TEST_F(Slip, PrintsTheReferenceAndCodingLineTheInvoiceComputesOnBothForms) {
    const std::string reference = invoice->VESRReferenzNrMember()->GetAsString();
    const std::string coding = invoice->VESRKodierzeileMember()->GetAsString();
    ASSERT_FALSE(reference.empty());
    // Rebuilds the coding line from its parts and compares it with the invoice's own, so the
    // search in the PDF further down rests on a value that has been checked.
    EXPECT_EQ(coding, BuildCodingLine("2026-017", reference, "01-162-8", Chf(123450), false));
    for (bool orange : {false, true}) {
        // The two make_unique calls give unrelated pointer types. Naming the base type in one
        // branch lets the other convert to it, without which the conditional would not compile.
        std::unique_ptr<TrepVESRBase> form =
            orange ? std::unique_ptr<TrepVESRBase>(std::make_unique<TrepVESROrange>()) : std::make_unique<TrepVESR>();
        ASSERT_TRUE(Create(*form)) << form->dlgError.Message;
        std::shared_ptr<TReportRun> run = form->Generate();
        // The slip carries its data twice, under labels with and without the ending Haupt, and
        // both must show the same.
        for (const char* part : {"", "Haupt"}) {
            EXPECT_EQ(Field(*run, std::string("lblBetragVorkomma") + part), "1234");
            EXPECT_EQ(Field(*run, std::string("lblBetragNachkomma") + part), "50");
            EXPECT_EQ(Field(*run, std::string("lblVESRKndnNr") + part), "01-162-8");
            // Position 0 means that the address begins with the customer's name; a name further
            // down, or none, fails.
            EXPECT_EQ(Field(*run, std::string("lblKunde") + part).find("Beispiel GmbH"), 0u);
        }
        const std::string file = orange ? "VesrOrange.pdf" : "Vesr.pdf";
        WritePdf(run->Pages, dir.File(file), run->Title);
        if (const char* keep = std::getenv("KALMOR_REPORT_PDF_DIR"))
            std::filesystem::copy_file(dir.File(file), std::string(keep) + "/" + file,
                                       std::filesystem::copy_options::overwrite_existing);
        // Reads the text back from the written file, which shows that reference and coding line
        // reach the page exactly as the invoice gives them.
        const std::string text = Command("pdftotext -layout " + dir.File(file) + " -");
        for (const std::string& expected :
             {std::string("Rechnung Nr:"), std::string("2026-017"), std::string("Umbau Lager Ost"), reference, coding,
              std::string("Rechnungsbetrag:"), std::string("1'234.50")})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        // The list of fonts must name OCR-B, the typeface made for machine reading that coding
        // lines on payment slips use.
        const std::string fonts = Command("pdffonts " + dir.File(file));
        EXPECT_NE(fonts.find("OCRB"), std::string::npos) << fonts;
    }
}

TEST_F(Slip, ASlipWithoutAmountLeavesTheAmountFieldsEmpty) {
    // Selects the kind of slip without an amount. The invoice still has its 1234.50, so the empty
    // fields come from this setting alone.
    Choice("VESRBelegart", 1);
    // Confirms that the setting took effect before the fields are looked at: the coding line now
    // begins with 04.
    ASSERT_EQ(invoice->VESRKodierzeileMember()->GetAsString().substr(0, 2), "04");
    TrepVESR form;
    ASSERT_TRUE(Create(form));
    std::shared_ptr<TReportRun> run = form.Generate();
    for (const char* name : {"lblBetragVorkomma", "lblBetragNachkomma", "lblBetragVorkommaHaupt", "lblBetragNachkommaHaupt"})
        EXPECT_EQ(Field(*run, name), "") << name;
}

// An empty text and one that begins with #FEHLER# both count as missing. When both parts are
// missing only the coding line is named, and an empty message means that the slip can be printed.
TEST(SlipRefusal, NamesTheMissingPartTheCodingLineFirst) {
    struct Case {
        const char* reference;
        const char* coding;
        const char* message;
    };
    for (const Case& c : {Case{"", "0100001234505>000000000000020260170000>011628+", "VESR-Referenznummer konnte nicht berechnet werden."},
                          Case{"00 00000 00000 00000 20260 17006", "", "VESR-Kodierzeile konnte nicht berechnet werden."},
                          Case{"", "", "VESR-Kodierzeile konnte nicht berechnet werden."},
                          Case{"#FEHLER#:Keine Teilnehmernummer#", "0100001234505>", "VESR-Referenznummer konnte nicht berechnet werden."},
                          Case{"00 00000 00000 00000 20260 17006", "#FEHLER#:Keine Teilnehmernummer#", "VESR-Kodierzeile konnte nicht berechnet werden."},
                          Case{"00 00000 00000 00000 20260 17006", "0100001234505>", ""}})
        EXPECT_EQ(SlipRefusal(c.reference, c.coding), c.message) << c.reference << " / " << c.coding;
}

TEST_F(Slip, RefusesARootThatGivesNoCodingLine) {
    TrepVESR form;
    // A project in place of the invoice. Create is not used here, because it sets the invoice as
    // root.
    form.SetRootObject(projekt);
    bool cancel = false;
    form.BeforeRun(nullptr, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(form.dlgError.Message, "VESR-Kodierzeile konnte nicht berechnet werden.");
}

TEST_F(Slip, BankLinesAndPrintOffsetsFollowTheSettings) {
    // Created and printed before any of the settings exist, as the state against which the second
    // report is measured.
    TrepVESR plain;
    ASSERT_TRUE(Create(plain));
    std::shared_ptr<TReportRun> before = plain.Generate();
    EXPECT_EQ(Field(*before, "lblBank"), "<none>") << "no bank lines without the bank slip";

    Choice("VESRBESRAuswahl", 1);
    Integer("PrintOffsetHorizontal", 25);
    Integer("PrintOffsetVertical", 40);
    TrepVESR moved;
    ASSERT_TRUE(Create(moved)) << moved.dlgError.Message;
    std::shared_ptr<TReportRun> after = moved.Generate();
    // The settings count in tenths of a millimetre: 25 widens the left margin by 2.5 and 40 takes
    // 4.0 from the bottom one, so the content goes right and down.
    EXPECT_DOUBLE_EQ(after->Pages.Page.Left - before->Pages.Page.Left, 2.5);
    EXPECT_DOUBLE_EQ(before->Pages.Page.Bottom - after->Pages.Page.Bottom, 4.0);
    EXPECT_DOUBLE_EQ(after->Pages.Page.OffsetX, 0) << "the offset moves the slip once, in tenths of a millimetre";
    EXPECT_DOUBLE_EQ(after->Pages.Page.OffsetY, 0);
    // A missing bank address does not cancel the report, as the successful Create above shows; a
    // placeholder is printed in its place.
    EXPECT_EQ(Field(*after, "lblBank"), "###Adresse###\r\n###fehlt###") << "the bank setting is missing";
}

TEST_F(Slip, EveryReportIsMovedByThePrintOffsetsInTenthsOfAMillimetre) {
    struct Case {
        int horizontal, vertical;
        double x, y;
    };
    // Both settings are created once and changed in the loop, so there is one object per name in
    // each round.
    auto* horizontal = Setting<TIntegerProperty>("PrintOffsetHorizontal", "IntegerProperty");
    auto* vertical = Setting<TIntegerProperty>("PrintOffsetVertical", "IntegerProperty");
    // 25 gives 2.5 and a negative -15 gives -1.5. The horizontal 600 gives 0 and not a reduced
    // value, so an offset that is too large is dropped instead of limited, while the vertical 499
    // still passes as 49.9.
    for (const Case& c : {Case{25, 40, 2.5, 4.0}, Case{-15, 0, -1.5, 0}, Case{600, 499, 0, 49.9}}) {
        horizontal->PropertyValueMember()->SetAsInteger(c.horizontal);
        vertical->PropertyValueMember()->SetAsInteger(c.vertical);
        // A new page setup for each case, so no offset of the round before is left in it.
        TPageSetup page;
        ApplyPrintOffsets(page);
        EXPECT_DOUBLE_EQ(page.OffsetX, c.x) << c.horizontal;
        EXPECT_DOUBLE_EQ(page.OffsetY, c.y) << c.vertical;
    }
}

}  // namespace
}  // namespace kalmor::test
