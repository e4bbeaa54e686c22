// The shares of advances that open invoices deduct, on an embedded
// database: capped at the invoice, earlier advances first, credits of the
// opposite sign, advances deducted in full, a net advance covering the whole
// invoice, frozen at billing; and reading them saves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/links/BLinks.h"
#include "business/invoicing/tests/AdvanceSupport.h"
#include "business/invoicing/tests/InvoicingFixture.h"
#include "business/tests/FakeExtensions.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {
namespace {

Currency M(int64_t cents) { return Currency::FromScaled(cents * 100); }

class AdvanceShares : public InvoicingFixture {
protected:
    AdvanceShares() {
        TKernOcl::RegisterAsSystemEvaluator();
        projekt->xPersonenkontoMember()->SetAsString("1100-1");
    }
    // An invoice for services worth the amount (at 60.00 an hour, no VAT).
    TRechnung* InvoiceOf(int64_t cents) {
        TRechnung* r = Invoice();
        r->LeistungenMember()->AddKernObject(Service(static_cast<int32_t>(cents / 100), "60"));
        return r;
    }
    // Deducted where a test puts it.
    TVorschuss* Advance(bool netto, int64_t cents, int64_t rateHundredths = 0) {
        return NewDetachedAdvance(space, projekt, netto, M(cents), Currency::FromScaled(rateHundredths * 100));
    }
    static TRechnungVorschussLink* Deduct(TRechnung* r, TVorschuss* v) { return DeductAdvance(r, v); }
    // What was unsaved stays unsaved, and no link or advance is stored.
    void ExpectNothingSaved(const std::vector<TKernObject*>& dirty) {
        const std::vector<TKernObject*> after = space.System()->GetDirtyObjects();
        for (TKernObject* o : dirty) EXPECT_NE(std::find(after.begin(), after.end(), o), after.end());
        auto check = fbtest::Connection(fbtest::Access::Embedded, space.File());
        check->Open();
        EXPECT_EQ(fbtest::Column(*check, "SELECT COUNT(*) FROM RECHNUNGVORSCHUSSLINK").at(0).AsInteger(), 0);
        EXPECT_EQ(fbtest::Column(*check, "SELECT COUNT(*) FROM VORSCHUSS").at(0).AsInteger(), 0);
    }
};

TEST_F(AdvanceShares, AnInvoiceTakesWhatItCoversEarlierAdvancesFirst) {
    ASSERT_EQ(InvoiceOf(60000)->BetragBruttoMember()->GetAsCurrency(), M(60000));
    struct Case {
        std::vector<int64_t> advances;  // gross, negative for credits
        std::vector<int64_t> shares;
        bool ausgleichen = false;
    };
    for (const Case& c : {Case{{100000}, {60000}}, Case{{30000, 50000}, {30000, 30000}},
                          Case{{50000, -20000, 40000}, {50000, -20000, 30000}}, Case{{100000}, {100000}, true}}) {
        SCOPED_TRACE(c.shares.front());
        TRechnung* r = InvoiceOf(60000);
        std::vector<TRechnungVorschussLink*> links;
        for (int64_t a : c.advances) {
            TVorschuss* v = Advance(false, a);
            v->ausgleichenMember()->SetAsBoolean(c.ausgleichen);
            links.push_back(Deduct(r, v));
        }
        std::vector<int64_t> shares;
        for (auto* link : links) shares.push_back(link->BetragBruttoMember()->GetAsCurrency().Scaled / 100);
        EXPECT_EQ(shares, c.shares);
    }
}

TEST_F(AdvanceShares, BillingFreezesTheSharesAndTheNextInvoiceTakesTheRest) {
    TVorschuss* gross = Advance(false, 100000);
    TRechnung* first = InvoiceOf(60000);
    TRechnungVorschussLink* link = Deduct(first, gross);
    InstallDebi();
    first->MakeVerrechnet();
    EXPECT_EQ(link->BetragMember()->GetAsCurrency(), M(60000));
    EXPECT_TRUE(link->xBetragNettoMember()->IsNull());
    EXPECT_EQ(gross->InternBetragOffenMember()->GetAsCurrency(), M(40000));
    EXPECT_TRUE(gross->VerrechnetMember()->GetAsBoolean());
    TRechnung* second = InvoiceOf(60000);
    EXPECT_EQ(Deduct(second, gross)->BetragBruttoMember()->GetAsCurrency(), M(40000));
    first->MakeOffen();
    EXPECT_EQ(link->BetragMember()->GetAsCurrency(), Currency{});
    EXPECT_FALSE(gross->VerrechnetMember()->GetAsBoolean());
}

TEST_F(AdvanceShares, NetAdvancesCoveringTheInvoiceAddUpToItsGrossAmount) {
    auto* vat = space.New<TMWSTTyp>("MWSTTyp");
    vat->CodeMember()->SetAsString("N77");
    vat->SatzMember()->SetAsCurrency(Currency::FromScaled(77000));
    TRechnung* r = InvoiceOf(100000);
    r->SetxMWSTTypObject(vat);
    const Currency gross = r->BetragBruttoMember()->GetAsCurrency();
    ASSERT_EQ(gross, M(107700));
    TRechnungVorschussLink* a = Deduct(r, Advance(true, 33333, 770));
    TRechnungVorschussLink* b = Deduct(r, Advance(true, 100000, 770));
    EXPECT_EQ(a->BetragNettoMember()->GetAsCurrency(), M(33335));
    EXPECT_EQ(b->BetragNettoMember()->GetAsCurrency(), M(66665));
    EXPECT_EQ(curr::Add(a->BetragBruttoMember()->GetAsCurrency(), b->BetragBruttoMember()->GetAsCurrency()), gross);
}

TEST_F(AdvanceShares, ReadingSharesAndContainersSavesNothing) {
    LinkTypInstance<TRechnungVorschussLinkTyp>();
    TRechnung* r = InvoiceOf(60000);
    space.Save();
    TRechnungVorschussLink* link = Deduct(r, Advance(false, 100000));
    const std::vector<TKernObject*> dirty = space.System()->GetDirtyObjects();
    ASSERT_FALSE(dirty.empty());
    EXPECT_EQ(link->BetragBruttoMember()->GetAsCurrency(), M(60000));
    EXPECT_EQ(link->BetragNettoMember()->GetAsCurrency(), M(60000));
    EXPECT_EQ(r->GetVorschussAnteil(link->VorschuesseObject(), nullptr, false), M(60000));
    EXPECT_EQ(r->ContainersMember()->Count(), 1);
    EXPECT_EQ(static_cast<TLinkContainer*>(r->ContainersMember()->GetKernObject(0))->EintraegeMember()->Count(), 1);
    // The invoice's rows derived on the way are new and unsaved too.
    ExpectNothingSaved(dirty);
}

// The share asked for before the link's amounts were ever derived: the
// invoice's amounts are derived by this read alone, and it saves nothing.
TEST_F(AdvanceShares, AShareAskedForFirstSavesNothing) {
    TRechnung* r = InvoiceOf(60000);
    space.Save();
    TVorschuss* v = Advance(false, 100000);
    Deduct(r, v);
    const std::vector<TKernObject*> dirty = space.System()->GetDirtyObjects();
    ASSERT_FALSE(dirty.empty());
    EXPECT_EQ(r->GetVorschussAnteil(v, nullptr, false), M(60000));
    ExpectNothingSaved(dirty);
}

}  // namespace
}  // namespace kalmor::test
