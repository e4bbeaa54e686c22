// The derived amounts of an invoice: discount, flat expenses, VAT, totals,
// the open amount, hourly rates, value and due dates, and the frozen total
// of a billed invoice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/invoicing/tests/InvoiceStandIns.h"
#include "business/invoicing/tests/InvoicingFixture.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernDerivedElementQueue.h"
#include "platform/DateTime.h"

namespace kalmor::test {
namespace {

class RechnungsBetraege : public InvoicingFixture {
protected:
    RechnungsBetraege() : InvoicingFixture(InvoiceStandInInstaller()) {}
    // An invoice with services worth 1000.00.
    TRechnung* InvoiceOf1000() {
        // The minutes matter as well as the value: 300 and 200 minutes at 120.00 an hour make 500
        // minutes, so the effective hourly rate is 1000.00 * 60 / 500 = 120.00. A service at
        // another rate would break the rate checks in the totals test.
        TRechnung* r = Invoice();
        Bill(Service(300, "120"), r);  // 600.00
        Bill(Service(200, "120"), r);  // 400.00
        return r;
    }
    // The rate is in percent, so "7.7" puts 77.00 of VAT on 1000.00. The caller still has to set
    // the type on the project, which is where the invoice takes its code and rate from.
    TMWSTTyp* Vat(const char* code, const char* rate) {
        auto* vat = space.New<TMWSTTyp>("MWSTTyp");
        vat->CodeMember()->SetAsString(code);
        vat->SatzMember()->SetAsCurrency(Amount(rate));
        return vat;
    }
};

TEST_F(RechnungsBetraege, DiscountAndFlatExpensesFollowTheirAmountOrPercentage) {
    struct Case {
        const char* name;
        const char* rabattBetrag;   // "" null
        const char* rabattProzent;  // "" null
        bool rabatt;
        const char* discount;
    };
    const std::vector<Case> cases = {
        {"10 % of 1000", "", "10", true, "100"},
        {"an amount wins", "30", "", true, "30"},
        {"neither", "", "", true, "0"},
        {"switched off", "", "", false, "0"},
    };
    TRechnung* r = InvoiceOf1000();
    EXPECT_EQ(Of(r->LeistWertExtMember()), Amount("1000"));
    // The cases run on one invoice, so their order counts. An empty text means the value is not
    // entered in this round. The case "neither" expects 0 straight after one that entered 30.00,
    // so it relies on the Rabatt switch dropping the values entered before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r->RabattMember()->SetAsBoolean(c.rabatt);
        if (*c.rabattBetrag) r->RabattBetragMember()->SetAsCurrency(Amount(c.rabattBetrag));
        if (*c.rabattProzent) r->RabattProzentMember()->SetAsCurrency(Amount(c.rabattProzent));
        if (!*c.rabattBetrag && !*c.rabattProzent) r->RabattMember()->SetAsBoolean(c.rabatt);
        EXPECT_EQ(Of(r->TotalRabattBetragMember()), Amount(c.discount));
        EXPECT_EQ(Of(r->sqlRabattBetragMember()), Amount(c.discount));
        EXPECT_EQ(Of(r->LeistWertExtNachRabattMember()), curr::Sub(Amount("1000"), Amount(c.discount)));
        r->RabattMember()->SetAsBoolean(false);
    }
    // The loop left the discount off, so 5 % applies to the full 1000.00. The amount of 40.00
    // entered afterwards wins over the 50.00 from the percentage.
    r->PauschalSpesenProzentMember()->SetAsCurrency(Amount("5"));
    EXPECT_EQ(Of(r->PauschalSpesenBetragEffMember()), Amount("50"));
    EXPECT_EQ(Of(r->SpesenExtMember()), Amount("50"));  // the flat expenses are a row of their own
    r->PauschalSpesenBetragMember()->SetAsCurrency(Amount("40"));
    EXPECT_EQ(Of(r->PauschalSpesenBetragEffMember()), Amount("40"));
    // A flat amount that is not given counts as 0.
    r->PauschalMember()->SetAsBoolean(true);
    EXPECT_EQ(Of(r->LeistWertExtMember()), Currency{});
}

TEST_F(RechnungsBetraege, TheTotalsBuildOnEachOtherDownToTheOpenAmount) {
    projekt->SetxMWSTTypObject(Vat("N", "7.7"));
    TRechnung* r = InvoiceOf1000();
    Bill(Expense("100"), r);
    Bill(Outlay("50"), r);
    EXPECT_EQ(Of(r->LeistMWSTSatzMember()), Amount("7.7"));
    EXPECT_EQ(r->LeistMWSTCodeMember()->GetAsString(), "N");
    EXPECT_EQ(Of(r->SpesenMWSTSatzMember()), Amount("7.7"));
    EXPECT_EQ(Of(r->LeistMWSTMember()), Amount("77"));
    EXPECT_EQ(Of(r->LeistWertExtMitMWSTMember()), Amount("1077"));
    EXPECT_EQ(Of(r->SpesenExtMember()), Amount("100"));
    EXPECT_EQ(Of(r->AuslagenExtMember()), Amount("50"));
    EXPECT_EQ(Of(r->UmsatzMember()), Amount("1150"));
    EXPECT_EQ(Of(r->BetragNettoMember()), Amount("1150"));
    // The gross is put together from the three parts with VAT, 1077.00 for the services plus
    // whatever expenses and outlays come to. The test therefore checks how the totals add up and
    // leaves the VAT on those two parts open.
    const Currency gross = curr::Add(curr::Add(Amount("1077"), Of(r->SpesenExtMitMWSTMember())), Of(r->AuslagenExtMitMWSTMember()));
    EXPECT_EQ(Of(r->BetragBruttoMember()), gross);
    EXPECT_EQ(Of(r->BetragMWSTMember()), curr::Sub(gross, Amount("1150")));
    EXPECT_EQ(Of(r->TotalMember()), gross);
    r->xBetragBezahltMember()->SetAsCurrency(Amount("200"));
    EXPECT_EQ(Of(r->BetragBezahltMember()), Amount("200"));
    EXPECT_EQ(Of(r->BetragOffenMember()), curr::Sub(gross, Amount("200")));
    // With a payment the stored amount is ignored.
    auto* payment = space.New<TZahlung>("Zahlung");
    // The amount is entered before the invoice is set because a payment without one takes over the
    // open amount when it is linked. The 300.00 then replaces the stored 200.00 and is not added
    // to it.
    payment->BetragMember()->SetAsCurrency(Amount("300"));
    payment->SetrechnungObject(r);
    EXPECT_EQ(Of(r->BetragBezahltMember()), Amount("300"));
    // 500 minutes for 1000.00: 120.00 an hour.
    EXPECT_EQ(r->LeistMinutenIntMember()->GetAsInteger(), 500);
    EXPECT_EQ(Of(r->StdSatzExtMember()), Amount("120"));
    EXPECT_EQ(Of(r->StdSatzEffektivMember()), Amount("120"));
    TRechnung* empty = Invoice();
    EXPECT_EQ(Of(empty->StdSatzIntMember()), Currency{});
    EXPECT_EQ(Of(empty->StdSatzEffektivMember()), Currency{});
    EXPECT_EQ(empty->KursMember()->GetAsFloat(), 1.0);
}

TEST_F(RechnungsBetraege, ABilledInvoiceKeepsItsFrozenTotalAndRates) {
    TRechnung* r = InvoiceOf1000();
    // Reading the rows stores them, and that has to happen before Verrechnet is set: from then on
    // the invoice takes its service value from the stored rows. The two services share one row.
    EXPECT_EQ(static_cast<TKernObjectList*>(r->TotaleLeistungenMember())->Count(), 1);  // the rows are stored
    r->verrTotalMember()->SetAsCurrency(Amount("1234.55"));
    r->verrLeistMWSTSatzMember()->SetAsCurrency(Amount("8"));
    r->VerrechnetMember()->SetAsBoolean(true);
    EXPECT_EQ(Of(r->TotalMember()), Amount("1234.55"));
    EXPECT_EQ(Of(r->LeistMWSTSatzMember()), Amount("8"));
    // This late service is worth 120.00, which a fresh sum would show as 1120.00.
    Bill(Service(60, "120"), r);
    EXPECT_EQ(Of(r->TotalMember()), Amount("1234.55"));
    EXPECT_EQ(Of(r->LeistWertExtMember()), Amount("1000"));  // from the stored rows
}

TEST_F(RechnungsBetraege, DueAndValueDatesFollowTheConditionTheSettingAndTheEnteredDate) {
    TRechnung* r = Invoice();
    r->DatumMember()->SetAsDate(EncodeDate(2026, 3, 10));
    // 30 days is the period without a condition: 21 days to the end of March and 9 into April. The
    // frist of a condition replaces it, 10 March plus 10 being 20 March.
    EXPECT_EQ(r->FaelligDatumMember()->GetAsDateTime(), EncodeDate(2026, 4, 9));  // Datum + 30
    auto* condition = space.New<TDebiKondition>("DebiKondition");
    condition->fristMember()->SetAsInteger(10);
    r->SetxDebiKonditionObject(condition);
    EXPECT_EQ(r->DebiKonditionMember()->GetKernObject(), condition);
    EXPECT_EQ(r->FaelligDatumMember()->GetAsDateTime(), EncodeDate(2026, 3, 20));

    // Three sources in rising order: the invoice date, the Bis date once the setting
    // RechValutaDatumBis is on, and the date entered in xValutaDatum, which wins although the
    // setting is still on.
    EXPECT_EQ(r->ValutaDatumMember()->GetAsDateTime(), EncodeDate(2026, 3, 10));
    r->BisMember()->SetAsDate(EncodeDate(2026, 2, 28));
    Setting<TBooleanProperty>("BooleanProperty", "RechValutaDatumBis")->PropertyValueMember()->SetAsBoolean(true);
    space.System()->UpdateDatabase();
    EXPECT_EQ(r->ValutaDatumMember()->GetAsDateTime(), EncodeDate(2026, 2, 28));
    r->xValutaDatumMember()->SetAsDate(EncodeDate(2026, 3, 1));
    EXPECT_EQ(r->ValutaDatumMember()->GetAsDateTime(), EncodeDate(2026, 3, 1));
    EXPECT_EQ(r->sqlValutaDatumMember()->GetAsDateTime(), EncodeDate(2026, 3, 1));
    // The discount and the value date wait on the queue.
    std::unique_ptr<TKernDerivedElementSubscriber> deferred(r->CreateDerivedElementSubscriber(r->ValutaDatumMember()));
    EXPECT_NE(dynamic_cast<TKernDerivedElementQueue*>(deferred.get()), nullptr);
    deferred.reset(r->CreateDerivedElementSubscriber(r->TotalRabattBetragMember()));
    EXPECT_NE(dynamic_cast<TKernDerivedElementQueue*>(deferred.get()), nullptr);
    // Each reset deletes the subscriber held before, as the test owns what
    // CreateDerivedElementSubscriber returns. Total is the counterpart and gets a subscriber that
    // is not a queue.
    deferred.reset(r->CreateDerivedElementSubscriber(r->TotalMember()));
    EXPECT_EQ(dynamic_cast<TKernDerivedElementQueue*>(deferred.get()), nullptr);
}

TEST_F(RechnungsBetraege, TheBillingAddressIsTheEnteredOneAndABilledInvoiceKeepsItsFrozenText) {
    TRechnung* r = Invoice();
    auto* address = space.New<TFirma>("Firma");
    address->NameMember()->SetAsString("Muster AG");
    r->SetxRechnungsadresseObject(address);
    EXPECT_EQ(r->RechnungsadresseMember()->GetKernObject(), address);
    EXPECT_EQ(r->GetDefaultAdresse(), address);
    r->VerrechnetMember()->SetAsBoolean(true);
    r->verrRechnungsAdressTextMember()->SetAsString("Frozen AG");
    EXPECT_EQ(r->RechnungsAdressTextMember()->GetAsString(), "Frozen AG");
    // Created directly instead of through Invoice(), so there is no project to take an address
    // from and the text is empty.
    auto* withoutProject = space.New<TRechnung>("Rechnung");
    EXPECT_EQ(withoutProject->RechnungsAdressTextMember()->GetAsString(), "");
}

}  // namespace
}  // namespace kalmor::test
