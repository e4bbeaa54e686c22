// Advances and quotes on an embedded database: an advance's VAT, net and
// gross amounts entered either way, what stays open after billed invoices,
// when it counts as billed and which account it takes; its set-up,
// reactions, link rules and the rights of a billed advance; a quote's status
// carried over to its open phases, and its link rule and text.
#include <gtest/gtest.h>

#include <string>

#include "business/BusinessClasses.h"
#include "business/invoicing/tests/AdvanceSupport.h"
#include "business/projects/tests/ProjectsFixture.h"
#include "business/common/ObjectValues.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// An amount in cents: CentAmount(107700) is 1077.00.
Currency CentAmount(int64_t cents) { return Currency::FromScaled(cents * 100); }

// Every test gets a fresh project P1 with nothing on it, so an open amount or a billed state can
// come only from the invoices and links the test itself makes.
class Advances : public ProjectsFixture {
protected:
    Advances() {
        // The OCL evaluator is registered before the first business object is made, so it is in
        // place when a test first reads a calculated member.
        TKernOcl::RegisterAsSystemEvaluator();
        projekt = NewProjekt("P1");
    }
    // Linked to invoices by the tests themselves.
    TVorschuss* NewAdvance(bool netto, int64_t cents, int64_t rateHundredths = 770) {
        // Currency holds four decimals. A rate in hundredths of a percent is therefore scaled by
        // 100 just like cents: 770 becomes 77000, which is 7.70 percent.
        return NewDetachedAdvance(space, projekt, netto, CentAmount(cents), Currency::FromScaled(rateHundredths * 100));
    }
    // The advance deducted on the invoice, with the link's frozen amount.
    TRechnungVorschussLink* Deduct(TVorschuss* v, TRechnung* r, int64_t cents) {
        // The link object exists only once the advance is on the invoice, so the amount can be set
        // only afterwards. Passing 0 gives an advance that is deducted but has no amount yet, a
        // state several tests rely on.
        TRechnungVorschussLink* link = DeductAdvance(r, v);
        link->BetragMember()->SetAsCurrency(CentAmount(cents));
        return link;
    }
    // Only the flag is set here; MakeVerrechnet is not called. No checks run and no entries move,
    // which is enough for advances because they read the flag of the linked invoice.
    TRechnung* BilledInvoice() {
        TRechnung* r = NewInvoice(projekt);
        r->VerrechnetMember()->SetAsBoolean(true);
        return r;
    }

    TProjekt* projekt = nullptr;
};

TEST_F(Advances, ANetOrGrossAdvanceDerivesItsVatAndTheOtherAmountAndIsEnteredEitherWay) {
    struct Case {
        bool netto;
        int64_t betrag, vat, netAmount, grossAmount;
    };
    // At 7.7 percent, 1000.00 net gives 77.00 VAT and 1077.00 gross, and the second row goes the
    // same way back. In the third, 333.33 gives 25.666 VAT, rounded to 25.65. The gross amount is
    // the plain sum 358.98 and is not rounded again.
    for (const Case& c : {Case{true, 100000, 7700, 100000, 107700}, Case{false, 107700, 7700, 100000, 107700},
                          Case{true, 33333, 2565, 33333, 35898}}) {
        SCOPED_TRACE(c.betrag);
        TVorschuss* v = NewAdvance(c.netto, c.betrag);
        EXPECT_EQ(v->MWSTBetragMember()->GetAsCurrency(), CentAmount(c.vat));
        EXPECT_EQ(v->NettoBetragMember()->GetAsCurrency(), CentAmount(c.netAmount));
        EXPECT_EQ(v->BruttobetragMember()->GetAsCurrency(), CentAmount(c.grossAmount));
    }
    // Entered as the other amount: rounded by the project's currency.
    TVorschuss* gross = NewAdvance(false, 0);
    // A gross advance stores the gross amount, so a net entry is converted first: 1000.00 becomes
    // 1077.00. An entry of the kind it stores is only rounded to steps of 0.05, so 500.03 becomes
    // 500.05.
    gross->SetNettoBetrag(CentAmount(100000));
    EXPECT_EQ(gross->BetragMember()->GetAsCurrency(), CentAmount(107700));
    gross->SetBruttoBetrag(CentAmount(50003));
    EXPECT_EQ(gross->BetragMember()->GetAsCurrency(), CentAmount(50005));
    TVorschuss* net = NewAdvance(true, 0);
    // The reverse for a net advance: 1077.00 gross is stored as 1000.00, and 123.42 net is rounded
    // down to 123.40.
    net->SetBruttoBetrag(CentAmount(107700));
    EXPECT_EQ(net->BetragMember()->GetAsCurrency(), CentAmount(100000));
    net->SetNettoBetrag(CentAmount(12342));
    EXPECT_EQ(net->BetragMember()->GetAsCurrency(), CentAmount(12340));
}

TEST_F(Advances, OnlyBilledInvoicesWithAnAmountTakeFromWhatIsOpen) {
    TVorschuss* v = NewAdvance(false, 107700);
    TRechnung* open = NewInvoice(projekt);
    // Half of the advance is deducted, but on an invoice that is still open, so nothing is taken
    // off. The internal open amount is counted in the advance's own kind, here 1077.00 gross,
    // while BetragOffen is the net 1000.00.
    Deduct(v, open, 53850);
    EXPECT_EQ(v->InternBetragOffenMember()->GetAsCurrency(), CentAmount(107700));
    EXPECT_EQ(v->BetragOffenMember()->GetAsCurrency(), CentAmount(100000));
    EXPECT_FALSE(v->VerrechnetMember()->GetAsBoolean());

    TRechnung* billed = BilledInvoice();
    TRechnungVorschussLink* link = Deduct(v, billed, 0);
    // Both ends of the link are checked first, because the amounts below are worked out across it
    // and would say little if one end were not set.
    ASSERT_EQ(link->RechnungenObject(), billed);
    ASSERT_EQ(link->VorschuesseObject(), v);
    // No net share is entered on a new link.
    EXPECT_TRUE(link->xBetragNettoMember()->IsNull());
    // An amount of 0 bills nothing.
    EXPECT_FALSE(v->VerrechnetMember()->GetAsBoolean());
    // The same link now takes 538.50 of 1077.00. That leaves 538.50 gross, or 500.00 net at 7.7
    // percent. The advance counts as billed although half of it is still open: one billed invoice
    // with an amount is enough.
    link->BetragMember()->SetAsCurrency(CentAmount(53850));
    EXPECT_EQ(link->BetragBruttoMember()->GetAsCurrency(), CentAmount(53850));
    EXPECT_EQ(v->InternBetragOffenMember()->GetAsCurrency(), CentAmount(53850));
    EXPECT_EQ(v->BruttoBetragOffenMember()->GetAsCurrency(), CentAmount(53850));
    EXPECT_EQ(v->BetragOffenMember()->GetAsCurrency(), CentAmount(50000));
    EXPECT_TRUE(v->VerrechnetMember()->GetAsBoolean());
    // Reopening the invoice opens the advance again.
    billed->VerrechnetMember()->SetAsBoolean(false);
    link->BetragMember()->SetAsCurrency(Currency{});
    EXPECT_FALSE(v->VerrechnetMember()->GetAsBoolean());

    // A net advance counts net amounts; an advance of 0 has nothing open.
    TVorschuss* net = NewAdvance(true, 100000);
    TRechnung* second = BilledInvoice();
    // The 400.00 is read as net because the advance is net. 600.00 stays open, which is 646.20
    // gross with 7.7 percent added.
    TRechnungVorschussLink* netLink = Deduct(net, second, 40000);
    EXPECT_EQ(netLink->BetragNettoMember()->GetAsCurrency(), CentAmount(40000));
    EXPECT_EQ(net->InternBetragOffenMember()->GetAsCurrency(), CentAmount(60000));
    EXPECT_EQ(net->BruttoBetragOffenMember()->GetAsCurrency(), CentAmount(64620));
    EXPECT_EQ(NewAdvance(false, 0)->BetragOffenMember()->GetAsCurrency(), Currency{});

    // A billed invoice with an entered net share shows it and scales the
    // gross amount from it.
    netLink->xBetragNettoMember()->SetAsCurrency(CentAmount(30000));
    // The entered share of 300.00 takes the place of the link's own amount of 400.00, and the
    // gross follows it: 300.00 plus 7.7 percent is 323.10.
    EXPECT_EQ(netLink->BetragNettoMember()->GetAsCurrency(), CentAmount(30000));
    EXPECT_EQ(netLink->BetragBruttoMember()->GetAsCurrency(), CentAmount(32310));
}

TEST_F(Advances, AnAdvanceIsBilledByItsOwnBilledInvoiceAndThenPostsToTheFrozenAccount) {
    projekt->xVorschussKontoMember()->SetAsString("2030");
    TVorschuss* v = NewAdvance(true, 100000);
    // With no account of its own, the advance falls back to the one set on the project.
    EXPECT_EQ(v->VorschusskontoMember()->GetAsString(), "2030");
    v->xVorschusskontoMember()->SetAsString("2031");
    // The frozen account can be filled at any time but is not used before billing, so the
    // advance's own account 2031 still wins here.
    v->verrVorschusskontoMember()->SetAsString("2032");
    EXPECT_EQ(v->VorschusskontoMember()->GetAsString(), "2031");
    TRechnung* own = NewInvoice(projekt);
    // Being tied to its own invoice does not bill the advance; the flag of that invoice does. No
    // deduction link is involved, so this is a second way to become billed besides a deduction
    // with an amount.
    v->SetvorschussRechnungObject(own);
    EXPECT_FALSE(v->VerrechnetMember()->GetAsBoolean());
    own->VerrechnetMember()->SetAsBoolean(true);
    EXPECT_TRUE(v->VerrechnetMember()->GetAsBoolean());
    EXPECT_EQ(v->VorschusskontoMember()->GetAsString(), "2032");
}

TEST_F(Advances, ANewAdvanceTakesItsProjectAndVatFromWhereItIsMade) {
    TDateTime today = Today();
    // Made directly and not through NewDetachedAdvance, because that helper switches off the
    // automatic invoicing whose default is checked here.
    auto* v = space.New<TVorschuss>("Vorschuss");
    EXPECT_EQ(v->DatumMember()->GetAsDate(), today);
    EXPECT_EQ(v->BetragMember()->GetAsCurrency(), Currency{});
    EXPECT_TRUE(v->AutoAufRechnungMember()->GetAsBoolean());
    EXPECT_EQ(v->BezeichnungMember()->GetAsString(), "Vorschuss");
    std::vector<std::string> messages;
    EXPECT_FALSE(v->CheckIsValid(messages, nullptr, false));
    EXPECT_EQ(messages, std::vector<std::string>{"Projekt nicht zugeordnet"});

    // The context holds only a phase, so the default project has to be found through it. The call
    // returns a value and leaves the advance without a project, which it gets from the invoice
    // further down.
    TKernObjectList context(space.System());
    TProjektPhase* phase = NewPhase(projekt);
    context.AddKernObject(phase);
    EXPECT_EQ(VariantToObject(TVorschuss::GetMemberDefaultFromContext(space.Session(), &context, "Projekt", v)), projekt);

    // The invoice gives the project, the VAT type its code and rate.
    auto* vat = space.New<TMWSTTyp>("MWSTTyp");
    vat->CodeMember()->SetAsString("N8");
    // 81000 with four decimals is a rate of 8.10 percent. It replaces the advance's rate as soon
    // as the VAT type is assigned.
    vat->SatzMember()->SetAsCurrency(Currency::FromScaled(81000));
    v->SetvorschussRechnungObject(NewInvoice(projekt));
    EXPECT_EQ(v->ProjektObject(), projekt);
    v->SetMWSTTypObject(vat);
    EXPECT_EQ(v->MWSTCodeMember()->GetAsString(), "N8");
    EXPECT_EQ(v->MWSTSatzMember()->GetAsCurrency(), Currency::FromScaled(81000));
    EXPECT_EQ(v->GetStringRepresentation(1), projekt->GetStringRepresentation(1) + ", Vorschuss");

    // Another project drops the invoice links and the other project's invoice.
    TRechnung* deducting = NewInvoice(projekt);
    deducting->VorschuesseMember()->AddKernObject(v);
    TProjekt* other = NewProjekt("P2");
    // Changing the project clears both kinds of invoice link, the deduction and the advance's own
    // invoice, since both belong to the old project.
    v->SetProjektObject(other);
    EXPECT_EQ(v->RechnungenMember()->Count(), 0);
    EXPECT_EQ(v->vorschussRechnungObject(), nullptr);
}

TEST_F(Advances, TheProjectOfADeductedAdvanceStaysAndABilledOneKeepsItsAmountsAndVat) {
    TVorschuss* v = NewAdvance(false, 107700);
    TProjekt* other = NewProjekt("P2");
    // The last argument decides how a refusal is reported: true throws the rule's message, false
    // just returns false. The same call is made both ways.
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { v->CheckLinkMember("Projekt", nullptr, 0, true); })),
              "Vorschuss ohne Projekt ist unzulässig.");
    EXPECT_FALSE(v->CheckLinkMember("Projekt", nullptr, 0, false));
    EXPECT_TRUE(v->CheckLinkMember("Projekt", other, 0, true));
    TRechnung* r = BilledInvoice();
    // An amount of 0 makes the advance deducted but not billed. The project is therefore already
    // fixed, while the VAT type and the amount can still be changed until the link gets its 100.00
    // below.
    TRechnungVorschussLink* link = Deduct(v, r, 0);
    // Refused without a message while it is deducted.
    EXPECT_EQ(MessageOf<Exception>([&] { EXPECT_FALSE(v->CheckLinkMember("Projekt", other, 0, true)); }), "(no error)");

    auto* vat = space.New<TMWSTTyp>("MWSTTyp");
    EXPECT_TRUE(v->CheckLinkMember("MWSTTyp", vat, 0, false));
    EXPECT_TRUE(v->CheckRight(space.Session(), kRightWrite, "Betrag"));
    link->BetragMember()->SetAsCurrency(CentAmount(10000));
    ASSERT_TRUE(v->VerrechnetMember()->GetAsBoolean());
    // A billed advance's VAT type: a probe is answered false, a caller that
    // asks for the reason gets it.
    EXPECT_EQ(MessageOf<Exception>([&] { EXPECT_FALSE(v->CheckLinkMember("MWSTTyp", vat, 0, false)); }), "(no error)");
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { v->CheckLinkMember("MWSTTyp", vat, 0, true); })),
              "Bei verrechneten Vorschüssen darf MWST-Typ nicht mehr geändert werden.");
    // Final refusals, even for an administrator.
    for (const char* member : {"Betrag", "IsNetto", "MWSTSatz", "Bezeichnung", "Datum", "Projekt", "MWSTTyp",
                               "vorschussRechnung", "xVorschusskonto", "Kostenstelle"}) {
        SCOPED_TRACE(member);
        EXPECT_FALSE(v->CheckRight(space.Session(), kRightWrite, member));
    }
    EXPECT_FALSE(v->CheckRight(space.Session(), kRightDelete, ""));
    EXPECT_TRUE(v->CheckRight(space.Session(), kRightWrite, "ausgleichen"));
    EXPECT_TRUE(v->CheckRight(space.Session(), kRightWrite, "Bemerkung"));
}

TEST_F(Advances, OnlySupervisorsAndManagersCreateAdvancesAndQuotes) {
    bool final = false;
    // Each round grants one kind alone. The last round expects a refusal although kind 7 was
    // granted before, so Grant has to replace the earlier kinds and not add to them.
    for (auto [kinds, allowed] : {std::pair{std::vector<int>{7}, true}, {{8}, true}, {{9}, false}}) {
        Grant(kinds);
        EXPECT_EQ(TVorschuss::DoCheckCreate(space.Session(), nullptr, final), allowed);
        EXPECT_EQ(TOfferte::DoCheckCreate(space.Session(), nullptr, final), allowed);
    }
}

TEST_F(Advances, AQuoteCarriesItsStatusOverToItsOpenPhases) {
    auto* offerte = space.New<TOfferte>("Offerte");
    EXPECT_EQ(offerte->DatumMember()->GetAsDate(), Today());
    offerte->SetprojektObject(projekt);
    offerte->NummerMember()->SetAsString("OF-7");
    TProjektPhase* open = NewPhase(projekt, nullptr, "A");
    TProjektPhase* closed = NewPhase(projekt, nullptr, "B");
    closed->AbgeschlossenMember()->SetAsBoolean(true);
    // The status of the closed phase comes from its closed flag. It is asserted here because the
    // checks below show only that this 2 is left alone.
    ASSERT_EQ(closed->StatusMember()->GetAsInteger(), 2);
    offerte->phasenMember()->AddKernObject(open);
    offerte->phasenMember()->AddKernObject(closed);
    // The status is passed on when it is set, not when phases are added, so both phases have to be
    // on the quote first. The open phase follows to 1 and then to 3.
    offerte->StatusMember()->SetAsInteger(1);
    EXPECT_EQ(open->StatusMember()->GetAsInteger(), 1);
    EXPECT_EQ(closed->StatusMember()->GetAsInteger(), 2);
    offerte->StatusMember()->SetAsInteger(3);
    EXPECT_EQ(open->StatusMember()->GetAsInteger(), 3);

    EXPECT_EQ(offerte->GetStringRepresentation(1), "OF-7, " + projekt->GetStringRepresentation(1));
    EXPECT_EQ(offerte->GetDefaultAdresse(), nullptr);
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { offerte->CheckLinkMember("projekt", nullptr, 0, true); })),
              "Offerte kann nicht von Projekt entfernt werden");
    EXPECT_FALSE(offerte->CheckLinkMember("projekt", nullptr, 0, false));
    // A closed quote still takes phases, whatever the rights entries say.
    Grant({});
    // Every rights question is now answered with no. The phases of the closed quote stay writable
    // even so, while its text does not, which shows that the rule for the phases comes before the
    // rights entries.
    SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return false; });
    offerte->StatusMember()->SetAsInteger(2);
    EXPECT_TRUE(offerte->CheckRight(space.Session(), kRightWrite, "phasen"));
    EXPECT_FALSE(offerte->CheckRight(space.Session(), kRightWrite, "Text"));
}

}  // namespace
}  // namespace kalmor::test
