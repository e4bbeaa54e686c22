// The payment form's outstanding amounts before and after the payment
// against the invoice's own, the payment types it offers, and the account
// chooser of the payment type.
#include "gui/business/invoicing/frmZahlung.h"

#include <gtest/gtest.h>

#include <QTest>

#include "gui/business/expenses/frmAuslagePosition.h"
#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"

namespace kalmor::test {
namespace {

// Builds invoices with payments on them and renders amounts the way the form's labels do. The
// expected label texts are thus computed from the invoice and not written out.
class PaymentForm : public MoneyForms {
protected:
    // Uses a flat amount of 1200.00, so the invoice has something outstanding without any
    // positions.
    TRechnung* Invoice() {
        auto* invoice = New<TRechnung>("Rechnung");
        invoice->SetProjektObject(projekt);
        invoice->PauschalMember()->SetAsBoolean(true);
        invoice->PauschalBetragMember()->SetAsCurrency(Currency::FromScaled(12000000));
        return invoice;
    }
    // Linking the payment to the invoice makes it count there: a scaled amount of 2000000 lowers
    // the outstanding amount by 200.00.
    TZahlung* Payment(TRechnung* invoice, int64_t scaled) {
        auto* payment = New<TZahlung>("Zahlung");
        payment->DatumMember()->SetAsDate(EncodeDate(2026, 12, 10));
        payment->SetrechnungObject(invoice);
        payment->BetragMember()->SetAsCurrency(Currency::FromScaled(scaled));
        return payment;
    }
    // Evaluates an expression on the object through the two-digit renderer, so texts can be
    // compared with labels without repeating the number format here.
    std::string Shown(TKernObject* object, const std::string& expression) {
        return forms->dbm->Renderer("TwoDigitCurrencyRenderer").GetAsString(object, 0, expression);
    }
};

TEST_F(PaymentForm, ItShowsTheOutstandingAmountBeforeAndAfterThePayment) {
    TRechnung* invoice = Invoice();
    // An earlier payment keeps the amount outstanding before the tested payment apart from the
    // invoice total; otherwise a label showing the wrong one of the two could pass.
    Payment(invoice, 2000000);
    const Currency before = invoice->BetragOffenMember()->GetAsCurrency();
    TZahlung* payment = Payment(invoice, 4000000);
    const Currency after = invoice->BetragOffenMember()->GetAsCurrency();
    // Checks the premise first: the payment of 400.00 is already taken off the invoice's own
    // outstanding amount.
    ASSERT_EQ(after.Scaled, before.Scaled - 4000000);
    auto& f = Open<TfrmZahlung>(payment);
    // The invoice only knows the amount after the payment, so the one before it is that amount
    // plus the payment. The expression takes whole currency units, 400, not the scaled 4000000.
    EXPECT_EQ(f.lblAusstehend->Text(), Shown(invoice, "betragoffen+" + std::to_string(400)));
    EXPECT_EQ(f.lblSaldo->Text(), Shown(invoice, "betragoffen"));
    EXPECT_EQ(f.lblRechnungsbetrag->Text(), Shown(invoice, "total"));
    // Changing the amount moves both.
    payment->BetragMember()->SetAsCurrency(Currency::FromScaled(5000000));
    Round();
    EXPECT_EQ(invoice->BetragOffenMember()->GetAsCurrency().Scaled, before.Scaled - 5000000);
    EXPECT_EQ(f.lblSaldo->Text(), Shown(invoice, "betragoffen"));
    // With 500.00 the balance falls by another 100.00, while this label again works out to the
    // amount before the payment, as the 500 taken off is added back.
    EXPECT_EQ(f.lblAusstehend->Text(), Shown(invoice, "betragoffen+" + std::to_string(500)));
}

TEST_F(PaymentForm, ThePaymentTypeAccountIsChosenOnlyWithTheWriteRight) {
    auto* type = New<TZahlungsTyp>("ZahlungsTyp");
    type->codeMember()->SetAsString("PC");
    type->KontoMember()->SetAsString("1010");
    std::string asked;
    // A copy, not a reference, so it survives the next assignment. It is put back at the end
    // because the lambda refers to the local asked.
    auto save = TfrmZahlungstyp::ChooseKonto();
    TfrmZahlungstyp::ChooseKonto() = [&](const std::string& current) {
        asked = current;
        return std::string("1020");
    };
    auto& f = Open<TfrmZahlungstyp>(type);
    f.edtKontoButtonClick();
    EXPECT_EQ(asked, "1010");
    EXPECT_EQ(type->KontoMember()->GetAsString(), "1020");
    // Refused before the second form is opened, so that form works without the right from the
    // start.
    refusedWrite = {"KONTO"};
    auto& g = Open<TfrmZahlungstyp>(type);
    g.edtKontoButtonClick();
    EXPECT_EQ(type->KontoMember()->GetAsString(), "1020");
    TfrmZahlungstyp::ChooseKonto() = save;
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(PaymentForm, Screenshot) {
    TdmIcons icons;
    TRechnung* invoice = Invoice();
    TZahlung* payment = Payment(invoice, 4000000);
    payment->TextMember()->SetAsString("Teilzahlung PostFinance");
    auto& f = Open<TfrmZahlung>(payment, 560, 520);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "PaymentForm"));
    auto* outlay = New<TOffeneAuslage>("OffeneAuslage");
    outlay->SetProjektObject(projekt);
    auto* position = New<TAuslagePosition>("AuslagePosition");
    // The position gets its outlay, and through it the project, before its form opens. Four units
    // at 189.50 make 758.00.
    position->SetAuslageObject(outlay);
    position->TextMember()->SetAsString("Leuchte Typ A, Sitzungszimmer");
    position->AnzahlMember()->SetAsInteger(4);
    position->WertProEinheitIntMember()->SetAsCurrency(Currency::FromScaled(1895000));
    auto& p = Open<TfrmAuslagePosition>(position, 560, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    EXPECT_TRUE(SavedScreenshot(p, KALMOR_SCREENSHOT_FOLDER, "OutlayPositionForm"));
}
#endif

}  // namespace
}  // namespace kalmor::test
