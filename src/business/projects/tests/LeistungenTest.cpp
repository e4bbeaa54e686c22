// Services: minutes from times, values from minutes and rates, piece
// services, validity and link rules, on an embedded database.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/projects/tests/ProjectTestSupport.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

class Leistungen : public ::testing::Test {
protected:
    Leistungen() : space(AnsweredUserInstaller()) {
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        user->AktivMember()->SetAsBoolean(true);
        space.Session()->SetLoginObject(user);
        GrantKinds({6, 7});
        chf = space.New<TWaehrung>("Waehrung");  // rounds to 0.05, with a general rate table
        space.New<TTarifstufe>("Tarifstufe");
        user->SetStufeObject(space.New<TBearbeiterStufe>("BearbeiterStufe"));
        projekt = space.New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString("P");
        service = space.New<TOffeneLeistung>("OffeneLeistung");
        service->SetBearbeiterObject(user);
        service->SetProjektObject(projekt);
    }
    void RatesNotRounded() {
        space.Setting<TBooleanProperty>("AnsaetzeNichtRunden")->PropertyValueMember()->SetAsBoolean(true);
    }

    SystemSpace space;
    TProjektbearbeiter* user = nullptr;
    TWaehrung* chf = nullptr;
    TProjekt* projekt = nullptr;
    TOffeneLeistung* service = nullptr;
};

TEST_F(Leistungen, TimesGiveRoundedMinutesAndOtherMinutesClearTheTimes) {
    EXPECT_TRUE(service->MinutenIntVonMember()->IsNull());
    EXPECT_EQ(service->DatumMember()->GetAsDateTime(), Today());
    space.Setting<TIntegerProperty>("RundenMinuten")->PropertyValueMember()->SetAsInteger(15);
    auto* roundUp = space.Setting<TBooleanProperty>("TimerRoundUp");
    struct Case {
        bool up;
        int32_t pause, minutes;
    };
    for (const Case& c : std::vector<Case>{{true, 0, 75}, {false, 0, 60}, {true, 10, 60}, {true, 100, 0}}) {
        roundUp->PropertyValueMember()->SetAsBoolean(c.up);
        service->MinutenIntVonMember()->SetToNull();
        service->MinutenPauseMember()->SetAsInteger(c.pause);
        service->MinutenIntBisMember()->SetAsInteger(545);
        service->MinutenIntVonMember()->SetAsInteger(480);
        EXPECT_EQ(service->MinutenIntMember()->GetAsInteger(), c.minutes) << c.up << " pause " << c.pause;
    }
    roundUp->PropertyValueMember()->SetAsBoolean(true);
    service->MinutenPauseMember()->SetAsInteger(0);
    ASSERT_EQ(service->MinutenIntMember()->GetAsInteger(), 75);
    service->MinutenIntMember()->SetAsInteger(90);
    EXPECT_TRUE(service->MinutenIntVonMember()->IsNull());
    EXPECT_TRUE(service->MinutenIntBisMember()->IsNull());
    EXPECT_TRUE(service->MinutenPauseMember()->IsNull());
    EXPECT_EQ(service->xMinutenExtMember()->GetAsInteger(), 90);
}

TEST_F(Leistungen, ValuesFollowMinutesAndRatesRoundedOnceToTheCurrency) {
    service->AnsatzIntMember()->SetAsCurrency(C(1000000));
    service->AnsatzKostenMember()->SetAsCurrency(C(1000000));
    service->AnsatzBearbeiterMember()->SetAsCurrency(C(1000000));
    service->MinutenIntMember()->SetAsInteger(7);
    EXPECT_EQ(service->WertIntMember()->GetAsCurrency(), C(116500));
    EXPECT_EQ(service->AnsatzExtMember()->GetAsCurrency(), C(1000000));
    EXPECT_EQ(service->xMinutenExtMember()->GetAsInteger(), 7);
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(116500));
    RatesNotRounded();
    service->MinutenIntMember()->SetAsInteger(8);
    service->MinutenIntMember()->SetAsInteger(7);
    EXPECT_EQ(service->WertIntMember()->GetAsCurrency(), C(116667));
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(116667));
    // The values at cost and at the employee's rate are always rounded.
    EXPECT_EQ(service->WertKostenMember()->GetAsCurrency(), C(116500));
    EXPECT_EQ(service->WertBearbeiterMember()->GetAsCurrency(), C(116500));
    EXPECT_TRUE(service->ManipulierbarMember()->GetAsBoolean());

    // Fixed external minutes stay when the minutes change.
    service->SetMinutenExt(20);
    EXPECT_TRUE(service->ExtFixiertMember()->GetAsBoolean());
    EXPECT_FALSE(service->ManipulierbarMember()->GetAsBoolean());
    service->MinutenIntMember()->SetAsInteger(30);
    EXPECT_EQ(service->xMinutenExtMember()->GetAsInteger(), 20);
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(333333));

    // Values set through minutes at the internal rate.
    service->SetWertInt(C(750000));
    EXPECT_EQ(service->MinutenIntMember()->GetAsInteger(), 45);
    service->SetWertExt(C(250000), true);
    EXPECT_EQ(service->xMinutenExtMember()->GetAsInteger(), 15);
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(250000));
    service->AnsatzIntMember()->SetAsCurrency(C(0));
    service->SetWertInt(C(100000));
    EXPECT_EQ(service->MinutenIntMember()->GetAsInteger(), 45);
}

TEST_F(Leistungen, APieceServiceValuesItsPiecesExactlyOnACountAndRoundedOnAPrice) {
    service->IsStueckLeistungMember()->SetAsBoolean(true);
    service->AnsatzExtMember()->SetAsCurrency(C(123450));
    service->StueckZahlMember()->SetAsFloat(3);
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(370350));
    service->AnsatzExtMember()->SetAsCurrency(C(123451));
    service->AnsatzExtMember()->SetAsCurrency(C(123450));
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(370500));
    // The internal rate no longer carries over, nor do the minutes.
    service->AnsatzIntMember()->SetAsCurrency(C(1000000));
    service->MinutenIntMember()->SetAsInteger(60);
    EXPECT_EQ(service->AnsatzExtMember()->GetAsCurrency(), C(123450));
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(370500));

    // An activity's piece price, or its phase link's.
    auto* activity = space.New<TTaetigkeit>("Taetigkeit");
    activity->StueckwertMember()->SetAsCurrency(C(50000));
    service->SettypObject(activity);
    EXPECT_EQ(service->AnsatzExtMember()->GetAsCurrency(), C(50000));
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency(), C(150000));
    activity->StueckwertMember()->SetToNull();
    auto* plain = space.New<TTaetigkeit>("Taetigkeit");
    service->SettypObject(plain);
    EXPECT_FALSE(service->IsStueckLeistungMember()->GetAsBoolean());
}

TEST_F(Leistungen, AServiceNamesWhatIsMissingAndRefusesBadLinks) {
    auto messages = [](TLeistung* s) {
        std::vector<std::string> m;
        s->CheckIsValid(m, nullptr, false);
        return m;
    };
    auto has = [](const std::vector<std::string>& list, const std::string& text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    };
    auto* loose = space.New<TOffeneLeistung>("OffeneLeistung");
    loose->SetBearbeiterObject(nullptr);
    std::vector<std::string> m = messages(loose);
    EXPECT_TRUE(has(m, "Projekt nicht zugeordnet"));
    EXPECT_TRUE(has(m, "Bearbeiter nicht zugeordnet"));
    EXPECT_FALSE(has(messages(service), "Keine Phase angegeben"));
    auto* phase = space.New<TProjektPhase>("ProjektPhase");
    phase->SetProjektObject(projekt);  // takes the phase-less service
    service->SetphaseObject(nullptr);
    EXPECT_TRUE(has(messages(service), "Keine Phase angegeben"));
    phase->BearbeiterZuordnungMember()->SetAsBoolean(true);
    service->SetphaseObject(phase);
    m = messages(service);
    EXPECT_FALSE(has(m, "Keine Phase angegeben"));
    EXPECT_TRUE(has(m, "Bearbeiter ist dieser Phase nicht zugeordnet"));

    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { service->CheckLinkMember("Projekt", nullptr, 0, true); })),
              "Leistung ohne Projekt ist unzulässig.");
    EXPECT_FALSE(service->CheckLinkMember("Projekt", nullptr, 0, false));
    auto* other = space.New<TProjektbearbeiter>("Projektbearbeiter");
    EXPECT_TRUE(service->CheckLinkMember("Bearbeiter", other, 0, false));
    auto* timer = space.New<TLeistungTimer>("LeistungTimer");
    timer->SetleistungObject(service);
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { service->CheckLinkMember("Bearbeiter", other, 0, true); })),
              "User may not be changed when timer is running.");

    // A billed service stays on its project.
    auto* billed = space.New<TVerrechneteLeistung>("VerrechneteLeistung");
    billed->SetProjektObject(projekt);
    auto* second = space.New<TProjekt>("Projekt");
    EXPECT_FALSE(billed->CheckLinkMember("Projekt", second, 0, false));
}

TEST_F(Leistungen, ADateAloneDoesNotReRateButTheProjectDoes) {
    projekt->xAnsatzExtMember()->SetAsCurrency(C(1000000));
    service->UpdateSatz();
    ASSERT_EQ(service->AnsatzIntMember()->GetAsCurrency(), C(1000000));
    projekt->xAnsatzExtMember()->SetAsCurrency(C(2000000));
    service->DatumMember()->SetAsDate(EncodeDate(2026, 1, 5));
    EXPECT_EQ(service->AnsatzIntMember()->GetAsCurrency(), C(1000000));
    auto* second = space.New<TProjekt>("Projekt");
    second->xAnsatzExtMember()->SetAsCurrency(C(1500000));
    service->SetProjektObject(second);
    EXPECT_EQ(service->AnsatzIntMember()->GetAsCurrency(), C(1500000));
    EXPECT_TRUE(space.Session()->LeistSumsOutOfDateMember()->GetAsBoolean());
}

}  // namespace
}  // namespace kalmor::test
