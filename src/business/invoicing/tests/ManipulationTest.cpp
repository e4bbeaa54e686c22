// An open invoice's services adjusted on an embedded database: external
// minutes and values spread by one factor so that they add up exactly,
// hidden services carried by the others, the recorded state restored, and a
// billed invoice left as it is.
#include <gtest/gtest.h>

#include <vector>

#include "business/BusinessClasses.h"
#include "business/projects/tests/ProjectsFixture.h"
#include "ocl/KernOcl.h"

namespace kalmor::test {
namespace {

Currency Cents(int64_t cents) { return Currency::FromScaled(cents * 100); }

class Manipulation : public ProjectsFixture {
protected:
    Manipulation() {
        TKernOcl::RegisterAsSystemEvaluator();
        space.New<TWaehrung>("Waehrung");
        space.New<TTarifstufe>("Tarifstufe");
        user->SetStufeObject(space.New<TBearbeiterStufe>("BearbeiterStufe"));
        projekt = NewProjekt("P1");
        invoice = NewInvoice(projekt);
    }
    // Services on the invoice at 60.00 an hour: a minute is worth 1.00.
    std::vector<TOffeneLeistung*> Services(std::vector<int32_t> minutes) {
        std::vector<TOffeneLeistung*> services;
        for (int32_t m : minutes) {
            TOffeneLeistung* s = NewService(projekt);
            s->AnsatzIntMember()->SetAsCurrency(Cents(6000));
            s->MinutenIntMember()->SetAsInteger(m);
            invoice->LeistungenMember()->AddKernObject(s);
            services.push_back(s);
        }
        return services;
    }
    static std::vector<int32_t> MinutesExt(const std::vector<TOffeneLeistung*>& services) {
        std::vector<int32_t> m;
        for (auto* s : services) m.push_back(s->MinutenExtMember()->GetAsInteger());
        return m;
    }
    static std::vector<Currency> ValuesExt(const std::vector<TOffeneLeistung*>& services) {
        std::vector<Currency> v;
        for (auto* s : services) v.push_back(s->WertExtMember()->GetAsCurrency());
        return v;
    }

    TProjekt* projekt = nullptr;
    TRechnung* invoice = nullptr;
};

TEST_F(Manipulation, MinutesAreSpreadByOneFactorRoundedAndTheLargestTakesTheRest) {
    Setting<TIntegerProperty>("IntegerProperty", "RundenMinuten")->PropertyValueMember()->SetAsInteger(15);
    // Listed not in order of their minutes: the largest takes the rest.
    const auto services = Services({150, 60, 90});
    invoice->ManipulateMinuten(30);
    EXPECT_EQ(MinutesExt(services), (std::vector<int32_t>{165, 60, 105}));
    // A difference that leaves nothing changes nothing.
    invoice->ManipulateMinuten(-330);
    EXPECT_EQ(MinutesExt(services), (std::vector<int32_t>{165, 60, 105}));
    // A fixed service is not adjusted.
    services[0]->SetMinutenExt(200);
    invoice->ManipulateMinuten(-15);
    EXPECT_EQ(MinutesExt(services), (std::vector<int32_t>{200, 60, 90}));
}

TEST_F(Manipulation, ValuesAreSpreadByOneFactorAndTheLastNeverBelowZero) {
    const auto services = Services({300, 100});
    invoice->ManipulateWert(Cents(-10000));
    EXPECT_EQ(ValuesExt(services), (std::vector<Currency>{Cents(22500), Cents(7500)}));
    EXPECT_FALSE(services[0]->ExtFixiertMember()->GetAsBoolean());
    // Minutes rounded up leave the last one nothing, not less.
    for (auto* s : services) invoice->LeistungenMember()->Remove(s);
    const auto small = Services({1, 1, 1});
    invoice->ManipulateWert(Cents(-120));
    EXPECT_EQ(ValuesExt(small), (std::vector<Currency>{Cents(100), Cents(100), Currency{}}));
}

TEST_F(Manipulation, TheRecordedStateComesBackAndHiddenServicesAreCarriedByTheOthers) {
    Setting<TIntegerProperty>("IntegerProperty", "RundenMinuten")->PropertyValueMember()->SetAsInteger(15);
    const auto services = Services({60, 90, 150});
    invoice->ManipulateMinuten(30);
    ASSERT_EQ(MinutesExt(services), (std::vector<int32_t>{60, 105, 165}));
    invoice->ManipulateToOriginalState();
    EXPECT_EQ(MinutesExt(services), (std::vector<int32_t>{60, 90, 150}));

    // Hiding a service worth 60.00 adds it to the others (their minutes
    // rounded to 15, the last takes the rest); showing it again takes its
    // internal value back and restores its minutes.
    services[0]->VerdecktMember()->SetAsBoolean(true);
    EXPECT_EQ(services[0]->xMinutenExtMember()->GetAsInteger(), 0);
    EXPECT_EQ(MinutesExt(services), (std::vector<int32_t>{0, 105, 195}));
    EXPECT_EQ(invoice->LeistWertExtMember()->GetAsCurrency(), Cents(30000));
    services[0]->VerdecktMember()->SetAsBoolean(false);
    EXPECT_EQ(MinutesExt(services), (std::vector<int32_t>{60, 90, 150}));

    // A wanted total, gross or net of VAT.
    invoice->ManipulateToTotalBetrag(Cents(60000), false, false);
    EXPECT_EQ(invoice->LeistWertExtMember()->GetAsCurrency(), Cents(60000));
    invoice->ManipulateToOriginalState();
    EXPECT_EQ(MinutesExt(services), (std::vector<int32_t>{60, 90, 150}));
}

TEST_F(Manipulation, ABilledInvoiceIsLeftAsItIs) {
    const auto services = Services({60, 90});
    invoice->VerrechnetMember()->SetAsBoolean(true);
    invoice->ManipulateMinuten(30);
    invoice->ManipulateWert(Cents(10000));
    invoice->ManipulateToTotalBetrag(Cents(10000), false, false);
    invoice->ManipulateToOriginalState();
    services[0]->VerdecktMember()->SetAsBoolean(true);
    EXPECT_EQ(MinutesExt(services), (std::vector<int32_t>{60, 90}));
}

}  // namespace
}  // namespace kalmor::test
