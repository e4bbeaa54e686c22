// Posting vouchers and their lines, VAT types and payment conditions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/LoggedInSpace.h"
#include "business/tests/SystemSpace.h"
#include "kern/KernMultiLink.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Amounts are written in ten-thousandths: Amount(1000000) is 100.00 and Amount(77000) is 7.70.
Currency Amount(int64_t tenThousandths) { return Currency::FromScaled(tenThousandths); }

// Builds vouchers and lines directly, without the helpers of Belege.h, so the tests see only what
// the classes work out themselves.
class Vouchers : public LoggedInSpace {
protected:
    TBeleg* NewVoucher() { return space_->New<TBeleg>("Beleg"); }
    // Takes net and tax separately, since the gross amount is worked out by the line. A null
    // voucher leaves the line loose.
    TBuchung* AddLine(TBeleg* voucher, Currency net, Currency tax, bool credit) {
        auto* line = space_->New<TBuchung>("Buchung");
        line->BetragMember()->SetAsCurrency(net);
        line->BetragSteuerMember()->SetAsCurrency(tax);
        line->IstHabenMember()->SetAsBoolean(credit);
        if (voucher) line->SetBelegObject(voucher);
        return line;
    }
};

}  // namespace

// 100.00 net and 7.70 tax give 107.70 gross, shown on the side that IstHaben selects. The opposite
// side is null, not zero.
TEST_F(Vouchers, ALineBooksItsGrossAmountOnItsSide) {
    TBuchung* line = AddLine(nullptr, Amount(1000000), Amount(77000), false);
    EXPECT_EQ(line->BetragBruttoMember()->GetAsCurrency(), Amount(1077000));
    EXPECT_EQ(line->SollBetragMember()->GetAsCurrency(), Amount(1077000));
    EXPECT_TRUE(line->HabenBetragMember()->IsNull());
    // Changing the side moves the same gross amount across and empties the side it came from.
    line->IstHabenMember()->SetAsBoolean(true);
    EXPECT_TRUE(line->SollBetragMember()->IsNull());
    EXPECT_EQ(line->HabenBetragMember()->GetAsCurrency(), Amount(1077000));
    // 100.00 less 0.0001 gives 99.9999, which shows that the sum is not rounded to whole cents.
    line->BetragSteuerMember()->SetAsCurrency(Amount(-1));
    EXPECT_EQ(line->HabenBetragMember()->GetAsCurrency(), Amount(999999));
}

// Besides the starting values this covers members that show another one's value, such as the
// debtor account and a line's voucher number.
TEST_F(Vouchers, NewVouchersAndLinesStartPendingAndEmpty) {
    TBeleg* voucher = NewVoucher();
    EXPECT_TRUE(voucher->PendentMember()->GetAsBoolean());
    EXPECT_FALSE(voucher->GebuchtMember()->GetAsBoolean());
    EXPECT_FALSE(voucher->StorniertMember()->GetAsBoolean());
    EXPECT_EQ(voucher->BilanzMember()->GetAsCurrency(), Amount(0));
    EXPECT_EQ(voucher->RechnungsBetragMember()->GetAsCurrency(), Amount(0));
    TBuchung* line = space_->New<TBuchung>("Buchung");
    // These four start as an empty text or zero, which is not the same as null.
    for (TKernAttribute* m : std::vector<TKernAttribute*>{line->KontoMember(), line->MWSTCodeMember(),
                                                          line->BetragMember(), line->BetragSteuerMember()})
        EXPECT_FALSE(m->IsNull());
    EXPECT_EQ(line->KontoMember()->GetAsString(), "");
    EXPECT_EQ(line->BetragMember()->GetAsCurrency(), Amount(0));

    voucher->SammelKontoMember()->SetAsString("1100");
    EXPECT_EQ(voucher->DebitorenKontoMember()->GetAsString(), "1100");
    // A line shows the number of its voucher; without one it keeps its own.
    line->BelegNRMember()->SetAsString("eigene");
    EXPECT_EQ(line->BelegNRMember()->GetAsString(), "eigene");
    line->SetBelegObject(voucher);
    voucher->BelegNRMember()->SetAsString("B-7");
    EXPECT_EQ(line->BelegNRMember()->GetAsString(), "B-7");
    // The second change shows that the line follows its voucher and does not keep the number it
    // showed first.
    voucher->BelegNRMember()->SetAsString("B-8");
    EXPECT_EQ(line->BelegNRMember()->GetAsString(), "B-8");
}

// The balance is the gross debit less the gross credit. The invoice amount is the net of the
// credit lines that have no OPNr. One credit line is changed step by step, and both figures must
// follow each change.
TEST_F(Vouchers, TheBalanceAndTheInvoiceAmountFollowTheLines) {
    TBeleg* voucher = NewVoucher();
    AddLine(voucher, Amount(1077000), Amount(0), false);
    EXPECT_EQ(voucher->BilanzMember()->GetAsCurrency(), Amount(1077000));
    TBuchung* credit = AddLine(voucher, Amount(1000000), Amount(77000), true);
    EXPECT_EQ(voucher->BilanzMember()->GetAsCurrency(), Amount(0));
    // The credit line's 107.70 gross balances the debit, but only its 100.00 net counts here.
    EXPECT_EQ(voucher->RechnungsBetragMember()->GetAsCurrency(), Amount(1000000));
    // An OPNr takes the line out of the invoice amount, although it is still a credit line.
    credit->OPNrMember()->SetAsString("R-1");
    EXPECT_EQ(voucher->RechnungsBetragMember()->GetAsCurrency(), Amount(0));
    credit->OPNrMember()->SetAsString("");
    // The credit is now 108.00 gross, so the balance is 107.70 - 108.00 = -0.30.
    credit->BetragSteuerMember()->SetAsCurrency(Amount(80000));
    EXPECT_EQ(voucher->BilanzMember()->GetAsCurrency(), Amount(-3000));
    // Both lines are now debits: 107.70 + 108.00 = 215.70. With no credit line left the invoice
    // amount is zero.
    credit->IstHabenMember()->SetAsBoolean(false);
    EXPECT_EQ(voucher->BilanzMember()->GetAsCurrency(), Amount(2157000));
    EXPECT_EQ(voucher->RechnungsBetragMember()->GetAsCurrency(), Amount(0));

    // The amount its builder gives the voucher stands, whatever the lines.
    voucher->xRechnungsBetragMember()->SetAsCurrency(Amount(1234500));
    EXPECT_EQ(voucher->RechnungsBetragMember()->GetAsCurrency(), Amount(1234500));
    // The lines alone would give 100.00 again, yet the 123.45 set above stays.
    credit->IstHabenMember()->SetAsBoolean(true);
    EXPECT_EQ(voucher->RechnungsBetragMember()->GetAsCurrency(), Amount(1234500));
}

// A loose line accepts a voucher, but neither nothing nor an object of another class. Once linked
// it refuses every change tried here, even to the voucher it already has.
TEST_F(Vouchers, ALineIsGivenToOneVoucherOnce) {
    TBeleg* voucher = NewVoucher();
    TBuchung* free = AddLine(nullptr, Amount(0), Amount(0), false);
    EXPECT_TRUE(free->CheckLinkMember("Beleg", voucher, 0, false));
    // The spelling varies on purpose: a name that was not recognised would be allowed, as Konto is
    // below, so the refusals show that case does not matter.
    EXPECT_FALSE(free->CheckLinkMember("BELEG", space_->New("MWSTTyp"), 0, false));
    EXPECT_FALSE(free->CheckLinkMember("beleg", nullptr, 0, false));
    TBuchung* given = AddLine(voucher, Amount(0), Amount(0), false);
    EXPECT_FALSE(given->CheckLinkMember("Beleg", NewVoucher(), 0, false));
    EXPECT_FALSE(given->CheckLinkMember("Beleg", nullptr, 0, false));
    EXPECT_FALSE(given->CheckLinkMember("Beleg", voucher, 0, false));
    // Only the voucher link is restricted; the same null is accepted for another member.
    EXPECT_TRUE(given->CheckLinkMember("Konto", nullptr, 0, false));
}

// Runs the same checks without and with the supervisor right, so that expectations equal to
// supervisor show what depends on it and fixed ones show what does not.
TEST_F(Vouchers, RightsOfVouchersLinesAndVatTypes) {
    TBeleg* voucher = NewVoucher();
    TBuchung* line = AddLine(voucher, Amount(0), Amount(0), false);
    TBuchung* loose = AddLine(nullptr, Amount(0), Amount(0), false);
    auto* vat = space_->New<TMWSTTyp>("MWSTTyp");
    TQorSession* session = space_->Session();
    for (const bool supervisor : {false, true}) {
        SCOPED_TRACE(supervisor);
        // Only kind 7 is answered from the loop; other kinds get the default the caller passes.
        // The function holds a copy of supervisor, so it is installed anew in each pass.
        SetAnsweredRights([supervisor](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&,
                                       bool defaultResult) { return kind == 7 ? supervisor : defaultResult; });
        for (TBusinessClassesRoot* object : std::vector<TBusinessClassesRoot*>{voucher, line, vat}) {
            EXPECT_TRUE(object->CheckRight(session, 1, "BelegNR"));
            EXPECT_EQ(object->CheckRight(session, 2, "BelegNR"), supervisor);
            EXPECT_EQ(object->CheckRight(session, 4), supervisor);
        }
        // Allowed in both passes, unlike the line with a voucher: the restriction comes from
        // belonging to a voucher.
        EXPECT_TRUE(loose->CheckRight(session, 2, "Konto"));
        // Refused even with the supervisor right, whereas the same kind on the VAT type follows
        // that right.
        EXPECT_FALSE(voucher->CheckRight(session, 3, "Buchungen"));
        EXPECT_EQ(vat->CheckRight(session, 3, "Code"), supervisor);
        EXPECT_EQ(TBusinessClassesRoot::CheckCreate(TMWSTTyp::StaticClass(), session), supervisor);
    }
    // Without a login nothing of a voucher may be read.
    bool isFinal = false;
    // Starts as true, so that false at the end must have been set by the call.
    bool result = true;
    space_->Session()->SetLoginObject(nullptr);
    voucher->DoCheckRight(session, 1, "BELEGNR", nullptr, isFinal, result);
    EXPECT_FALSE(result);
}

// VAT types and conditions have a designation of their own, and their text representation must
// return it.
TEST_F(Vouchers, VatTypesAndConditionsShowTheirDesignation) {
    auto* vat = space_->New<TMWSTTyp>("MWSTTyp");
    EXPECT_TRUE(vat->AktivMember()->GetAsBoolean());
    EXPECT_FALSE(vat->VorsteuerMember()->GetAsBoolean());
    vat->BezeichnungMember()->SetAsString("Normalsatz");
    EXPECT_EQ(vat->GetStringRepresentation(1), "Normalsatz");
    auto* condition = space_->New<TDebiKondition>("DebiKondition");
    condition->bezeichnungMember()->SetAsString("30 Tage netto");
    EXPECT_EQ(condition->GetStringRepresentation(1), "30 Tage netto");
    EXPECT_EQ(TEintrag::GetClassIconIndexOf(TMWSTTyp::StaticClass()), 99);
    // Debtor and creditor conditions have the same icon as their base class.
    for (TClass cls : {TKondition::StaticClass(), TDebiKondition::StaticClass(), TKrediKondition::StaticClass()})
        EXPECT_EQ(TEintrag::GetClassIconIndexOf(cls), 97);
}

// ------------------------------------------------------------ stored conditions

namespace {

// Answers each right with true, so that a refused deletion can only come from the condition being
// in use.
class Conditions : public ::testing::Test {
protected:
    void SetUp() override {
        space_ = std::make_unique<SystemSpace>(AnsweredUserInstaller());
        space_->Session()->SetLoginObject(space_->New<TProjektbearbeiter>("Projektbearbeiter"));
        SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
    }
    // The answer function is set outside the fixture and would outlive it, so it is removed, but
    // only after the space is gone.
    void TearDown() override {
        space_.reset();
        SetAnsweredRights(nullptr);
    }
    template <class T>
    T* New(const std::string& name) {
        return space_->New<T>(name);
    }

    std::unique_ptr<SystemSpace> space_;
};

}  // namespace

// Every condition but the last is used in one way: as a default in the settings, by a project
// type, by an address or by a creditor. The uses are stored and the space is reopened before
// anything is checked.
TEST_F(Conditions, TheDefaultConditionAndConditionsInUseAreNotDeleted) {
    const std::string refused = "Die gewählte Zahlungskondition wird verwendet und kann deshalb nicht gelöscht werden.";
    auto* defaultDebi = New<TDebiKondition>("DebiKondition");
    auto* byProjectType = New<TDebiKondition>("DebiKondition");
    auto* byAddress = New<TDebiKondition>("DebiKondition");
    auto* defaultKredi = New<TKrediKondition>("KrediKondition");
    auto* byCreditor = New<TKrediKondition>("KrediKondition");
    auto* unused = New<TKrediKondition>("KrediKondition");
    New<TProjektTyp>("ProjektTyp")->xDebiKonditionMember()->SetKernObject(byProjectType);
    New<TFirma>("Firma")->xDebiKonditionMember()->SetKernObject(byAddress);
    New<TKreditor>("Kreditor")->xKrediKonditionMember()->SetKernObject(byCreditor);
    space_->Save();
    space_->Setting<TObjectProperty>("DebiKondition")->SetObject(defaultDebi);
    space_->Setting<TObjectProperty>("KrediKondition")->SetObject(defaultKredi);
    // The order counts, because the checks below pick the conditions by index.
    std::vector<TKondition*> conditions = {defaultDebi, byProjectType, byAddress, defaultKredi, byCreditor, unused};
    // From here on only the entries of the vector are used, not the pointers taken before the
    // reopening.
    space_->ReopenWith(conditions);

    // Both defaults, the address's condition and the creditor's. The check must say no, and the
    // deletion itself must refuse with the message.
    for (TKondition* c : {conditions[0], conditions[2], conditions[3], conditions[4]}) {
        EXPECT_FALSE(c->CheckDelete(false, nullptr));
        EXPECT_EQ(MessageOf([&] { c->DeleteEintrag(); }), refused);
    }
    // Index 1 is used by a project type alone, and this use does not prevent the deletion. Index 5
    // is not used at all.
    EXPECT_TRUE(conditions[1]->CheckDelete(false, nullptr));
    EXPECT_TRUE(conditions[5]->CheckDelete(false, nullptr));
}

}  // namespace kalmor::test
