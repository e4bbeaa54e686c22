// The total rows of an invoice: shared and separate rows, the rounding rest
// on the largest row, flat amounts, the discount spread, VAT per row,
// expense and outlay rows, rows set by hand, phase sums, and the save that
// reading the rows does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/invoicing/tests/InvoiceStandIns.h"
#include "business/invoicing/tests/InvoicingFixture.h"
#include "business/tests/FailingSave.h"
#include "business/common/glbProjekt.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernMultiLink.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Rows and Sum let a test compare a whole list of total rows, in order, with one expected value.
// Reading a list through Rows has an effect: the invoice works its rows out and stores them on
// that read, so a call placed earlier or later in a test can change what the stored list holds.
class RechnungsTotale : public InvoicingFixture {
protected:
    RechnungsTotale() : InvoicingFixture(InvoiceStandInInstaller()) {}
    // A service on the invoice booked on the cost centre.
    TOffeneLeistung* On(TRechnung* r, int32_t minutes, const std::string& rate, const std::string& kst) {
        TOffeneLeistung* s = Service(minutes, rate);
        s->xKostenstelleMember()->SetAsString(kst);
        Bill(s, r);
        return s;
    }
    // A discounted value that is null reads as 0 here, so a comparison of rows does not tell the
    // two apart; a test that needs the difference asks the row itself with IsNull.
    struct Row {
        std::string kst;
        Currency wertExt, wertExtRabatt, vat;
        bool operator==(const Row&) const = default;
    };
    static std::vector<Row> Rows(TKernElement* member) {
        auto* list = static_cast<TKernObjectList*>(member);
        std::vector<Row> rows;
        for (int i = 0; i < list->Count(); ++i) {
            auto* row = static_cast<TRechnungsTotal*>(list->GetKernObject(i));
            rows.push_back({row->KostenstelleMember()->GetAsString(), Of(row->WertExtMember()),
                            row->WertExtRabattMember()->IsNull() ? Currency{} : Of(row->WertExtRabattMember()),
                            Of(row->MWSTBetragMember())});
        }
        return rows;
    }
    static Currency Sum(const std::vector<Row>& rows, Currency Row::*value) {
        Currency sum{};
        for (const Row& row : rows) sum = curr::Add(sum, row.*value);
        return sum;
    }
    TMWSTTyp* Vat(const char* rate) {
        auto* vat = space.New<TMWSTTyp>("MWSTTyp");
        vat->CodeMember()->SetAsString("N");
        vat->SatzMember()->SetAsCurrency(Amount(rate));
        return vat;
    }
};

TEST_F(RechnungsTotale, ServicesShareARowPerCodeAccountCostCentreAndRate) {
    TRechnung* r = Invoice();
    On(r, 60, "120", "K1");
    On(r, 30, "120", "K1");
    On(r, 60, "100", "K2");
    // K1 joins 60 and 30 minutes at 120.00 an hour to 180.00; K2 has 60 minutes at 100.00. With no
    // discount the second value repeats the first, and with no VAT type on the project the VAT is
    // 0.
    EXPECT_EQ(Rows(r->TotaleLeistungenMember()),
              (std::vector<Row>{{"K1", Amount("180"), Amount("180"), {}}, {"K2", Amount("100"), Amount("100"), {}}}));
    EXPECT_EQ(r->LeistMinutenIntMember()->GetAsInteger(), 150);
    EXPECT_EQ(Of(r->LeistWertIntMember()), Amount("280"));
    // Rows no longer used go.
    static_cast<TOffeneLeistung*>(r->LeistungenMember()->GetKernObject(2))->SetRechnungObject(nullptr);
    EXPECT_EQ(Rows(r->TotaleLeistungenMember()), (std::vector<Row>{{"K1", Amount("180"), Amount("180"), {}}}));
    // The stored list is checked too, since the unused row has to be removed from the invoice and
    // not just left out of the result.
    EXPECT_EQ(r->xTotaleLeistungenMember()->Count(), 1);
}

TEST_F(RechnungsTotale, TheLargestRowTakesTheRestSoThatTheRowsAddUpToTheRoundedWhole) {
    // The setting keeps the 11.6667 per service unrounded, which is what creates a rest. Each row
    // rounds to 11.65, together 34.95, while the sum of 35.0001 rounds to 35.00. The missing 0.05
    // goes to one row, here the first of three equally large ones.
    Setting<TBooleanProperty>("BooleanProperty", "AnsaetzeNichtRunden")->PropertyValueMember()->SetAsBoolean(true);
    TRechnung* r = Invoice();
    for (const char* kst : {"K1", "K2", "K3"}) On(r, 7, "100", kst);  // 11.6667 each
    EXPECT_EQ(Of(r->LeistWertExtMember()), Amount("35"));
    const std::vector<Row> rows = Rows(r->TotaleLeistungenMember());
    EXPECT_EQ(rows[0].wertExt, Amount("11.70"));
    EXPECT_EQ(rows[1].wertExt, Amount("11.65"));
    EXPECT_EQ(rows[2].wertExt, Amount("11.65"));
    EXPECT_EQ(Sum(rows, &Row::wertExt), Of(r->LeistWertExtMember()));
}

TEST_F(RechnungsTotale, AFlatAmountOver480PutsTheDifferenceOnTheLargestRow) {
    TRechnung* r = Invoice();
    // The services are worth 300.00 and 180.00, together 480.00. The flat amount of 500.00 leaves
    // 20.00 over, and K1, the larger row, takes it whole while K2 keeps its 180.00.
    for (TOffeneLeistung* s : {On(r, 150, "120", "K1"), On(r, 90, "120", "K2")}) s->ExtFixiertMember()->SetAsBoolean(true);
    r->PauschalBetragMember()->SetAsCurrency(Amount("500"));
    EXPECT_EQ(Of(r->LeistWertExtMember()), Amount("500"));
    EXPECT_EQ(Rows(r->TotaleLeistungenMember()),
              (std::vector<Row>{{"K1", Amount("320"), Amount("320"), {}}, {"K2", Amount("180"), Amount("180"), {}}}));

    // Without service values the flat amount is one row on the project's
    // account and cost centre.
    projekt->xKostenstelleLeistungenMember()->SetAsString("PK");
    TRechnung* flat = Invoice();
    flat->PauschalBetragMember()->SetAsCurrency(Amount("800"));
    EXPECT_EQ(Rows(flat->TotaleLeistungenMember()), (std::vector<Row>{{"PK", Amount("800"), Amount("800"), {}}}));
}

TEST_F(RechnungsTotale, VatIsComputedPerRowAndTheDiscountSpreadsOverTheRows) {
    projekt->SetxMWSTTypObject(Vat("7.7"));
    TRechnung* r = Invoice();
    On(r, 200, "120", "K1");  // 400.00
    On(r, 100, "123", "K2");  // 205.00
    r->RabattProzentMember()->SetAsCurrency(Amount("10"));
    EXPECT_EQ(Of(r->TotalRabattBetragMember()), Amount("60.50"));
    const std::vector<Row> rows = Rows(r->TotaleLeistungenMember());
    // 7.7 % of 400.00 is 30.80; 7.7 % of 205.00 is 15.785, rounded 15.80.
    EXPECT_EQ(rows, (std::vector<Row>{{"K1", Amount("400"), Amount("360"), Amount("30.80")},
                                      {"K2", Amount("205"), Amount("184.50"), Amount("15.80")}}));
    // The 60.50 splits by value, 40.00 off K1 and 20.50 off K2, and the two discounted rows add up
    // to the invoice's discounted value of 544.50.
    EXPECT_EQ(Sum(rows, &Row::wertExtRabatt), Of(r->LeistWertExtNachRabattMember()));
    // The VAT of the invoice is that of the discounted rows.
    auto* first = static_cast<TRechnungsTotal*>(static_cast<TKernObjectList*>(r->TotaleLeistungenMember())->GetKernObject(0));
    EXPECT_EQ(Of(first->MWSTBetragRabattMember()), Amount("27.70"));  // 7.7 % of 360.00 is 27.72
    auto* second = static_cast<TRechnungsTotal*>(static_cast<TKernObjectList*>(r->TotaleLeistungenMember())->GetKernObject(1));
    EXPECT_EQ(Of(second->MWSTBetragRabattMember()), Amount("14.20"));  // 14.2065
    // Adding the rounded rows gives 27.70 + 14.20 = 41.90. Rounding 7.7 % of the whole 544.50
    // would give 41.95, so the invoice has to add up the rows for its VAT to match them.
    EXPECT_EQ(Of(r->LeistMWSTMember()), Amount("41.90"));
    EXPECT_EQ(Of(first->WertExtMitMWSTMember()), Amount("430.80"));
}

TEST_F(RechnungsTotale, AnInvoiceWithoutProjectListsItsRowsAndBooksItsDiscountOnNoAccount) {
    auto* r = space.New<TRechnung>("Rechnung");
    r->RabattBetragMember()->SetAsCurrency(Amount("50"));
    // A discount alone is enough for a row: value 0, discounted value -50.00. With a flat amount
    // of 300.00 the same row shows 300.00 and 250.00.
    EXPECT_EQ(Rows(r->TotaleLeistungenMember()), (std::vector<Row>{{"", Currency{}, Amount("-50"), {}}}));
    r->PauschalBetragMember()->SetAsCurrency(Amount("300"));
    EXPECT_EQ(Rows(r->TotaleLeistungenMember()), (std::vector<Row>{{"", Amount("300"), Amount("250"), {}}}));
    EXPECT_EQ(Rows(r->TotaleSpesenMember()), std::vector<Row>{});
    EXPECT_EQ(Rows(r->TotaleAuslagenMember()), std::vector<Row>{});
}

TEST_F(RechnungsTotale, ExpenseRowsCarryNoExternalValueWithoutExpensesButTheFlatAmountStillBooks) {
    projekt->xKostenstelleSpesenMember()->SetAsString("SP");
    TRechnung* r = Invoice();
    TOffeneSpesen* e = Expense("33.33");
    e->xKostenstelleMember()->SetAsString("E");
    Bill(e, r);
    Bill(Outlay("20"), r);
    EXPECT_EQ(Rows(r->TotaleSpesenMember()), (std::vector<Row>{{"E", Amount("33.35"), {}, {}}}));
    EXPECT_EQ(Of(r->SpesenIntMember()), Amount("33.35"));
    EXPECT_EQ(Of(r->AuslagenExtMember()), Amount("20"));
    r->UseSpesenMember()->SetAsBoolean(false);
    r->PauschalSpesenBetragMember()->SetAsCurrency(Amount("40"));
    // Switching the expenses off leaves the row of E in place with a value of 0; the flat 40.00
    // gets a row of its own on the project's cost centre SP. Before that, E showed the 33.33
    // entered as 33.35, rounded to 0.05.
    EXPECT_EQ(Rows(r->TotaleSpesenMember()), (std::vector<Row>{{"E", Currency{}, {}, {}}, {"SP", Amount("40"), {}, {}}}));
    EXPECT_EQ(Of(r->SpesenExtMember()), Amount("40"));
    EXPECT_EQ(Of(r->AuslagenExtMember()), Amount("20"));  // outlays are charged whatever the expenses do
}

TEST_F(RechnungsTotale, RowsSetByHandNeedTheSuperUserAndReplaceTheRows) {
    TRechnung* r = Invoice();
    On(r, 60, "120", "K1");
    On(r, 60, "120", "K2");
    EXPECT_EQ(r->xTotaleLeistungenMember()->Count(), 0);
    EXPECT_EQ(static_cast<TKernObjectList*>(r->TotaleLeistungenMember())->Count(), 2);
    // SetTotal takes no rate. The row derives it from the amounts, 16.00 of VAT on 200.00 being 8
    // %.
    auto set = [&] { r->SetTotal("Leistungen", 90, 80, Amount("150"), Amount("200"), Amount("90"), "N", Amount("16"), "KH", "3400"); };
    EXPECT_EQ(MessageOf<Exception>(set), "Rechnung.SetTotal nicht zulässig");
    glbProjekt::SetCommandLine({"/SUPER"});
    // Switched on beforehand so that the check after the call can show SetTotal turning it off.
    r->PauschalMember()->SetAsBoolean(true);
    set();
    EXPECT_FALSE(r->PauschalMember()->GetAsBoolean());
    ASSERT_EQ(r->xTotaleLeistungenMember()->Count(), 1);
    auto* row = static_cast<TRechnungsTotal*>(r->xTotaleLeistungenMember()->GetKernObject(0));
    EXPECT_EQ(Of(row->MWSTSatzMember()), Amount("8"));
    EXPECT_EQ(Of(row->MWSTBetragMember()), Amount("16"));
    EXPECT_EQ(row->ErtragsKontoMember()->GetAsString(), "3400");
    EXPECT_TRUE(row->WertExtRabattMember()->IsNull());
    // MessageOf gives "(no error)" when nothing is thrown, so this asks for some exception without
    // fixing its text.
    EXPECT_NE(MessageOf<Exception>([&] { r->SetTotal("Unbekannt", 0, 0, {}, {}, {}, "", {}, "", ""); }), "(no error)");
    // A billed invoice keeps the row and takes its VAT.
    r->VerrechnetMember()->SetAsBoolean(true);
    EXPECT_EQ(Of(r->LeistMWSTMember()), Amount("16"));
    EXPECT_EQ(Of(r->LeistWertExtMember()), Amount("200"));
}

TEST_F(RechnungsTotale, PhaseSumsGroupTheEntriesByTheirPhase) {
    TProjektPhase* b = NewPhase(projekt, nullptr, "B");
    TRechnung* r = Invoice();
    // This service keeps the phase the fixture gives it, so the first sum belongs to phase and
    // covers its 120.00; the 60.00 on B stays out.
    On(r, 60, "120", "");
    TOffeneLeistung* onB = Service(30, "120");
    static_cast<TKernObjectReference*>(onB->MemberByName("phase"))->SetKernObject(b);
    Bill(onB, r);
    auto* totals = static_cast<TKernObjectList*>(r->PhasenTotaleMember());
    ASSERT_EQ(totals->Count(), 2);
    auto* first = static_cast<TPhasenTotal*>(totals->GetKernObject(0));
    EXPECT_EQ(first->PhaseObject(), phase);
    EXPECT_EQ(Of(first->TotalWertExtLeistMember()), Amount("120"));
    EXPECT_EQ(first->LeistungenMember()->Count(), 1);
    auto* phases = static_cast<TKernObjectList*>(r->PhasenAufRechnungMember());
    ASSERT_EQ(phases->Count(), 2);
    EXPECT_EQ(phases->GetKernObject(1), b);
}

TEST_F(RechnungsTotale, ReadingTheRowsSavesLikeEveryReadOfStoredSumsAndSurvivesAFailingSave) {
    TRechnung* r = Invoice();
    On(r, 60, "120", "K1");
    EXPECT_EQ(Rows(r->TotaleLeistungenMember()).size(), 1u);
    // An empty dirty list shows that the read has saved the service and its row.
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
    InterfacePtr<IUpdateDbListener> failing(new FailingSave);
    GetUpdateDbTracker().AddListener(failing);
    TOffeneLeistung* unsaved = On(r, 30, "120", "K2");
    std::vector<Row> rows;
    EXPECT_EQ(MessageOf<std::exception>([&] { rows = Rows(r->TotaleLeistungenMember()); }), "(no error)");
    // MessageOf catches the standard exceptions the read could throw, so this line is still
    // reached then and the failing listener does not stay registered for later saves.
    GetUpdateDbTracker().RemoveListener(failing.get());
    EXPECT_EQ(rows.size(), 2u);
    // The read returns both rows although the save failed, and the service stays dirty, so its
    // changes are not lost and can go with a later save.
    const auto& dirty = space.System()->GetDirtyObjects();
    EXPECT_NE(std::find(dirty.begin(), dirty.end(), unsaved), dirty.end());
}

}  // namespace
}  // namespace kalmor::test
