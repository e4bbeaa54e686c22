// The extensions and the accounting operations on them: what is handed over,
// what comes back, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/accounting/Debitoren.h"
#include "business/accounting/Kreditoren.h"
#include "business/common/ExtensionKinds.h"
#include "business/tests/FakeExtensions.h"
#include "business/tests/LoggedInSpace.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// kBook is granted alone to show that another right does not open creditor posting.
constexpr int kBook = 19;
constexpr int kBookCreditor = 21;

// Builds the little an invoice needs to pass the posting checks. Each test installs just the
// extensions it needs, so that the behaviour without them can be tested too.
class AccountingSeams : public LoggedInSpace {
protected:
    // The account is stored in xPersonenkonto, while posting reads Personenkonto. An empty text
    // makes a project without a debtor.
    TProjekt* NewProjekt(const std::string& personenkonto) {
        auto* p = space_->New<TProjekt>("Projekt");
        p->xPersonenkontoMember()->SetAsString(personenkonto);
        return p;
    }
    // A null project is allowed and serves the refusal of an invoice without one. The number
    // matters to the synchronisation, which finds the invoice by it.
    TRechnung* NewRechnung(TProjekt* projekt, const std::string& nummer = "R-1") {
        auto* r = space_->New<TRechnung>("Rechnung");
        r->NummerMember()->SetAsString(nummer);
        r->SetProjektObject(projekt);
        return r;
    }
};

}  // namespace

// Goes from nothing installed to one extension after another. The payment import can be present in
// two ways, as an extension of its own or through a debtor extension that reads payments, and each
// way is tried alone.
TEST_F(AccountingSeams, WithoutExtensionsEveryHasIsFalseAndInstalledOnesAnswer) {
    EXPECT_FALSE(TExtensionKinds::HasDebiExtension());
    EXPECT_FALSE(TExtensionKinds::HasKrediExtension());
    EXPECT_FALSE(TExtensionKinds::HasAuftragExtension());
    EXPECT_FALSE(TExtensionKinds::HasPaymentImportExtension());
    EXPECT_FALSE(TExtensionKinds::HasAdressLinkExtension());
    // With no address link installed the lookup gives an empty address and does not throw.
    EXPECT_EQ(GetAdressLinkObj("A-1").FullName, "");

    auto debi = InstallDebi();
    EXPECT_TRUE(TExtensionKinds::HasDebiExtension());
    EXPECT_FALSE(TExtensionKinds::HasPaymentImportExtension());  // the debtor extension reads no payments
    // Switched after the installation, which shows that the ability is asked for at each call and
    // not fixed when the extension is set.
    debi->PaymentReads = true;
    EXPECT_TRUE(TExtensionKinds::HasPaymentImportExtension());
    InstallKredi();
    InstallAuftrag();
    EXPECT_TRUE(TExtensionKinds::HasKrediExtension());
    EXPECT_TRUE(TExtensionKinds::HasAuftragExtension());
    // With the debtor extension gone, only the payment import installed next can make the last
    // answer true.
    TExtensionKinds::SetDebiExtension(nullptr);
    InstallPaymentImport();
    EXPECT_TRUE(TExtensionKinds::HasPaymentImportExtension());
}

// Runs through a known reference, an unknown one, an empty one and a failing interface.
TEST_F(AccountingSeams, TheAddressLinkGivesTheOutsideAddressOrEmptyTextsAndReportsAFailingInterface) {
    auto link = InstallAdressLink();
    link->Addresses["A-1"] = {"Muster AG", "Muster AG\nBahnhofstr. 1", "Sehr geehrte Damen und Herren", "Freundliche Grüsse"};
    const TExternalAddress a = GetAdressLinkObj("A-1");
    EXPECT_EQ(a.FullName, "Muster AG");
    EXPECT_EQ(a.Adresstext, "Muster AG\nBahnhofstr. 1");
    EXPECT_EQ(a.Briefanrede, "Sehr geehrte Damen und Herren");
    EXPECT_EQ(a.Grussformel, "Freundliche Grüsse");
    EXPECT_EQ(GetAdressLinkObj("A-2").FullName, "");
    EXPECT_EQ(GetAdressLinkObj("").FullName, "");  // an empty reference is not asked for
    // Three different references were looked up, but only two reached the extension.
    EXPECT_EQ(link->Asked, (std::vector<std::string>{"A-1", "A-2"}));
    // A-1 is known, so only the failure can change the result. The interface's own text is
    // replaced by a general message, whereas the accounting operations let the extension's text
    // through.
    link->Failure = "connection refused";
    EXPECT_EQ(MessageOf([] { GetAdressLinkObj("A-1"); }), "Adressen Schnittstelle nicht verfügbar.");
}

// One posting that succeeds comes first; its single entry in Posted is the measure for the
// refusals that follow.
TEST_F(AccountingSeams, ADebtorPostingHandsTheInvoiceOverAndReceivesTheVoucherNumber) {
    auto debi = InstallDebi();
    TRechnung* invoice = NewRechnung(NewProjekt("1100-77"));
    std::string belegNr;
    DebitorenBuchen(invoice, belegNr);
    EXPECT_EQ(belegNr, "DB-1001");
    EXPECT_EQ(debi->Posted, (std::vector<TRechnung*>{invoice}));
    EXPECT_TRUE(debi->UpdatedDebtors.empty());  // only with "AutoUpdateDebitor"

    // The refusals, before anything reaches accounting.
    struct Case {
        const char* name;
        TRechnung* invoice;
        bool posted;
        std::string message;
    };
    // The first invoice has a valid debtor, so only its posted flag can cause the refusal. The
    // last one shows that a missing project is reported like a project without a debtor.
    const std::vector<Case> cases = {
        {"already posted", NewRechnung(NewProjekt("1100-77")), true,
         "Kann die Rechnung nicht buchen, da sie bereits gebucht ist."},
        {"project without debtor", NewRechnung(NewProjekt("")), false,
         "Kann die Rechnung nicht buchen, weil das Projekt keinen Debitor zugeordnet hat."},
        {"no project", NewRechnung(nullptr), false,
         "Kann die Rechnung nicht buchen, weil das Projekt keinen Debitor zugeordnet hat."},
    };
    for (const Case& c : cases) {
        c.invoice->GebuchtMember()->SetAsBoolean(c.posted);
        EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { DebitorenBuchen(c.invoice, belegNr); }), c.message) << c.name;
    }
    // Still the one posting from the start of the test, so none of the three refused invoices was
    // handed over.
    EXPECT_EQ(debi->Posted.size(), 1u);

    // The extension's own error passes unchanged.
    debi->Failure = "Buchhaltung gesperrt";
    // A new invoice that passes the checks, so the error can only come from the extension.
    EXPECT_EQ(MessageOf([&] { DebitorenBuchen(NewRechnung(NewProjekt("1100-77")), belegNr); }), "Buchhaltung gesperrt");
}

// The extension is installed from the start, so the first refusal is due to the posted flag and
// not to a missing interface.
TEST_F(AccountingSeams, AReversalNeedsAPostedInvoice) {
    auto debi = InstallDebi();
    TRechnung* invoice = NewRechnung(NewProjekt("1100-77"));
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { DebitorenStornieren(invoice); }),
              "Kann die Rechnung nicht stornieren, da sie nicht gebucht ist.");
    // Set by hand, because DebitorenBuchen leaves the flag to its caller.
    invoice->GebuchtMember()->SetAsBoolean(true);
    DebitorenStornieren(invoice);
    EXPECT_EQ(debi->Reversed, (std::vector<TRechnung*>{invoice}));
}

// Imports the same answer twice, then runs the synchronisation over a second invoice. Together
// they cover finding, creating and skipping.
TEST_F(AccountingSeams, ImportedPaymentsAreRecordedOncePerVoucherWithTheirPaymentTypes) {
    // Only BANK exists beforehand; POST, the code of the second payment, has to be created by the
    // import.
    auto* bank = space_->New<TZahlungsTyp>("ZahlungsTyp");
    bank->codeMember()->SetAsString("BANK");
    TRechnung* invoice = NewRechnung(NewProjekt("1100-77"));
    auto import = InstallPaymentImport();
    import->Answer.Payments = {{"R-1", "Z-1", 45000, Currency::FromScaled(1000000), "Teilzahlung", "1020", "BANK"},
                               {"R-1", "Z-2", 45010, Currency::FromScaled(500000), "Rest", "1020", "POST"}};
    import->Answer.Bezahlt = true;
    import->Answer.BetragBezahlt = Currency::FromScaled(1500000);
    DebitorenImportZahlungen(invoice);
    DebitorenImportZahlungen(invoice);  // again: no payment twice

    TKernMultiLink* payments = invoice->zahlungenMember();
    // The second run finds Z-1 and Z-2 by their voucher numbers and updates them, so there are two
    // payments and not four.
    ASSERT_EQ(payments->Count(), 2);
    auto* first = static_cast<TZahlung*>(payments->GetKernObject(0));
    auto* second = static_cast<TZahlung*>(payments->GetKernObject(1));
    EXPECT_EQ(first->belegnummerMember()->GetAsString(), "Z-1");
    EXPECT_EQ(first->DatumMember()->GetAsDateTime(), 45000);
    // The scaled value counts ten-thousandths: 1000000 is 100.00.
    EXPECT_EQ(first->BetragMember()->GetAsCurrency().Scaled, 1000000);
    EXPECT_EQ(first->TextMember()->GetAsString(), "Teilzahlung");
    EXPECT_EQ(first->xKontoMember()->GetAsString(), "1020");
    // Compared by pointer: the existing type is used, not a second one with the same code.
    EXPECT_EQ(first->typObject(), bank);
    TZahlungsTyp* made = second->typObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->codeMember()->GetAsString(), "POST");
    EXPECT_FALSE(made->aktivMember()->GetAsBoolean());
    EXPECT_EQ(made->BezeichnungMember()->GetAsString(), "automatisch erzeugt durch Zahlungsabgleich");
    EXPECT_TRUE(invoice->BezahltMember()->GetAsBoolean());
    // 150.00 as given in the answer; the import does not add up 100.00 and 50.00 itself.
    EXPECT_EQ(invoice->xBetragBezahltMember()->GetAsCurrency().Scaled, 1500000);

    // The synchronisation records the payments of known invoices.
    auto debi = InstallDebi();
    // The payment reported for R-2 can reach this invoice only through its number.
    TRechnung* other = NewRechnung(NewProjekt("1100-78"), "R-2");
    debi->Payments = {{"R-2", "Z-9", 45020, Currency::FromScaled(10000), "", "", "BANK"},
                      {"R-404", "Z-10", 45020, Currency::FromScaled(10000), "", "", "BANK"}};
    // Two payments are reported, but no invoice has the number R-404, so one is recorded and
    // counted.
    EXPECT_EQ(Debitoren(), 1);
    ASSERT_EQ(other->zahlungenMember()->Count(), 1);
    EXPECT_EQ(static_cast<TZahlung*>(other->zahlungenMember()->GetKernObject(0))->belegnummerMember()->GetAsString(),
              "Z-9");
}

// The stages share one invoice and build on each other: refused, posted, reversed, then posted
// again with a failing extension. Moving a stage changes what the later ones start from.
TEST_F(AccountingSeams, CreditorPostingNeedsTheRightAndRecordsTheVoucher) {
    auto kredi = InstallKredi();
    auto* invoice = space_->New<TKreditor>("Kreditor");
    // The invoice has a code of its own and no supplier, which decides what the reversal does with
    // the code.
    invoice->xKrediCodeMember()->SetAsString("K-7");
    const std::string noRight = "Keine Berechtigung zum Buchen von Kreditoren";
    Grant({kBook});
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { KreditorenBuchen(invoice); }), noRight);
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { KreditorenStornieren(invoice); }), noRight);
    // The login is taken away while the needed right is granted, to show that the right alone is
    // not enough.
    space_->Session()->SetLoginObject(nullptr);
    Grant({kBookCreditor});
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { KreditorenBuchen(invoice); }), noRight);  // nobody logged in
    space_->Session()->SetLoginObject(user_);
    // Neither of the two refused postings got as far as the extension.
    EXPECT_TRUE(kredi->Posted.empty());

    KreditorenBuchen(invoice);
    EXPECT_EQ(kredi->Posted, (std::vector<TKreditor*>{invoice}));
    EXPECT_EQ(invoice->BelegNummerMember()->GetAsString(), "KB-1001");
    EXPECT_TRUE(invoice->gebuchtMember()->GetAsBoolean());
    EXPECT_EQ(invoice->xKrediCodeMember()->GetAsString(), "K-7");
    // Refused without setting the flag by hand, because the first posting has set it itself.
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { KreditorenBuchen(invoice); }),
              "Kann den Kreditor nicht buchen, da er bereits gebucht ist.");

    KreditorenStornieren(invoice);
    ASSERT_EQ(kredi->Reversed.size(), 1u);
    // The extension receives the number the invoice had before the reversal cleared it.
    EXPECT_EQ(kredi->Reversed[0].BelegNummer, "KB-1001");
    EXPECT_EQ(kredi->Reversed[0].KrediCode, "K-7");
    EXPECT_FALSE(invoice->gebuchtMember()->GetAsBoolean());
    EXPECT_EQ(invoice->BelegNummerMember()->GetAsString(), "");
    EXPECT_EQ(invoice->xKrediCodeMember()->GetAsString(), "K-7");  // kept without a supplier

    // Without a code of its own or of a supplier there is no personal account.
    auto* bare = space_->New<TKreditor>("Kreditor");
    // The user has the right and the invoice is not posted, so only the missing code is left to
    // refuse it.
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { KreditorenBuchen(bare); }),
              "Kann den Kreditor nicht buchen, weil kein Personenkonto angegeben ist");
    // A failing extension records nothing.
    kredi->Failure = "Kreditorenbuchhaltung nicht erreichbar";
    // The code kept by the reversal lets this invoice pass the checks again, so the posting gets
    // as far as the failing extension.
    EXPECT_EQ(MessageOf([&] { KreditorenBuchen(invoice); }), "Kreditorenbuchhaltung nicht erreichbar");
    // The flag is written after the extension returns, so the error leaves it at false.
    EXPECT_FALSE(invoice->gebuchtMember()->GetAsBoolean());
}

}  // namespace kalmor::test
