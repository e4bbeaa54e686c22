// The program's operations that read the database, on an embedded database:
// grouped service sums by their receivers, dates and groupings, the save
// before the read, exchange rates and plan values, and the ids of new
// objects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "business/users/RightKinds.h"
#include "kern/KernList.h"
#include "kern/KernObjectId.h"
#include "kern/KernPersistenceMapper.h"
#include "kern/KernSubscription.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// The cast is unchecked, so the name has to be that of a reference to a single object.
void Link(TKernObject* object, const char* member, TKernObject* target) {
    static_cast<TKernObjectReference*>(object->MemberByName(member))->SetKernObject(target);
}

// Each test starts from the same saved data: P1 with 90 minutes on 5 March 2024 and 30 on 20 May
// 2024, P2 with 60 on 2 May 2023, all worked by the user U. That gives the totals expected below:
// 120 for P1, 60 for P2 and 180 for U.
class SumOperations : public ::testing::Test {
protected:
    SumOperations() : space(AnsweredUserInstaller()) {
        // Set before any expression runs, since the date texts in the expressions are mostly
        // written day first, as in '31.12.2023'.
        SetFormatSettings(SwissGermanFormatSettings());
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        user->AktivMember()->SetAsBoolean(true);
        user->KuerzelMember()->SetAsString("U");
        space.Session()->SetLoginObject(user);
        // Kinds up to kRightAnyOperation are granted outright; for the rest the answer is the
        // default handed in.
        SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool d) {
            return kind <= kRightAnyOperation ? true : d;
        });
        lead = space.New<TWaehrung>("Waehrung");
        lead->BezeichnungMember()->SetAsString("CHF");
        // The lead currency refers to itself.
        lead->SetLeitwaehrungObject(lead);
        space.New<TTarifstufe>("Tarifstufe");
        user->SetStufeObject(space.New<TBearbeiterStufe>("BearbeiterStufe"));
        p1 = NewProjekt("P1");
        p2 = NewProjekt("P2");
        NewService(p1, EncodeDate(2024, 3, 5), 90);
        NewService(p1, EncodeDate(2024, 5, 20), 30);
        NewService(p2, EncodeDate(2023, 5, 2), 60);
        // The sums are read from the database, so the services have to be stored before a test
        // asks for them.
        space.Save();
    }
    TProjekt* NewProjekt(const std::string& code) {
        auto* p = space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->SetWaehrungObject(lead);
        return p;
    }
    // The service is left unsaved. The constructor saves its three together, and the test of
    // saving before reading depends on getting one that is not stored yet.
    TOffeneLeistung* NewService(TProjekt* projekt, TDateTime day, int minutes) {
        auto* s = space.New<TOffeneLeistung>("OffeneLeistung");
        Link(s, "Projekt", projekt);
        Link(s, "Bearbeiter", user);
        s->DatumMember()->SetAsDate(day);
        s->MinutenIntMember()->SetAsInteger(minutes);
        s->sqlMinutenExtMember()->SetAsInteger(minutes);
        return s;
    }
    // The sums as "<project code or month>:<open minutes>", comma-separated.
    std::string Sums(const std::string& expression, TKernElement* root) {
        TKernIndirectElement result;
        ocl.Evaluate(expression, root, nullptr, false, &result);
        auto* list = dynamic_cast<TKernObjectList*>(result.GetHeldValue());
        // Kept apart from a list without sums, which gives an empty text.
        if (!list) return "(no list)";
        std::string text;
        for (int i = 0; i < list->Count(); ++i) {
            auto* sum = static_cast<TLeistSum*>(list->GetKernObject(i));
            auto* projekt = static_cast<TProjekt*>(sum->ProjektMember()->GetKernObject());
            auto* bearbeiter = sum->BearbeiterMember()->GetKernObject();
            // The grouping shows in which link is filled: a sum with a project is named by its
            // code, one with only an employee by the short name, one with neither by its month. So
            // 'BEARBEITER' gives "U:180" and 'MONTH' gives "03.2024:90".
            std::string key = projekt ? projekt->CodeMember()->GetAsString()
                              : bearbeiter ? static_cast<TProjektbearbeiter*>(bearbeiter)->KuerzelMember()->GetAsString()
                                           : FormatDateTime("mm.yyyy", sum->datumMember()->GetAsDateTime());
            text += (i ? "," : "") + key + ":" + std::to_string(sum->MinutenIntOffenMember()->GetAsInteger());
        }
        return text;
    }

    // Before the space: its type information takes the evaluator that sorted
    // lists use.
    struct SystemEvaluator {
        // As a member ahead of space, this constructor runs before that of space and before the
        // body of the fixture's constructor. Moving it below space would reverse the order.
        SystemEvaluator() { TKernOcl::RegisterAsSystemEvaluator(); }
    } systemEvaluator;
    SystemSpace space;
    TKernOcl ocl;
    TProjektbearbeiter* user = nullptr;
    TWaehrung* lead = nullptr;
    TProjekt* p1 = nullptr;
    TProjekt* p2 = nullptr;
};

TEST_F(SumOperations, GroupedSumsByReceiverDatesAndGrouping) {
    const std::string p1only = "Projekt.allInstances->select(code='P1')";
    struct Case {
        std::string expression;
        // True evaluates on the session, whose operations the expression reaches through self;
        // false evaluates on the system, where it starts from allInstances.
        bool onSession;
        const char* sums;
    };
    // The bounds pick from the three services. An end of 31.12.2023 leaves the one of P2, a start
    // of 2024-01-01 the two of P1, March 2024 only the 90 minutes. The range from 01.05.2023 to
    // 31.05.2024 holds all three, hence 90 + 30 for P1 and 60 for P2.
    const Case cases[] = {
        {"self.groupLeistungen('', '', 'PROJEKT')", true, "P1:120,P2:60"},
        {"self.groupLeistungen('', '31.12.2023', 'PROJEKT')", true, "P2:60"},
        {"self.groupLeistungen('2024-01-01', '', 'PROJEKT')", true, "P1:120"},
        {"self.groupLeistungenPWG('01.05.2023', '31.05.2024', 'PROJEKT')", true, "P1:120,P2:60"},
        {p1only + "->groupleistungenP('', '', 'PROJEKT')", false, "P1:120"},
        {p1only + "->groupleistungenPW('01.03.2024', '31.03.2024', 'PROJEKT')", false, "P1:90"},
        {"Projekt.allInstances->groupLeistungenW('', '', 'PROJEKT', 'CHF')", false, "P1:120,P2:60"},
        {"Projektbearbeiter.allInstances->groupleistungenB('', '', 'BEARBEITER')", false, "U:180"},
        // A year with its months, those without work empty.
        {p1only + "->groupleistungenP('01.01.2024', '31.12.2024', 'MONTH')", false,
         "01.2024:0,02.2024:0,03.2024:90,04.2024:0,05.2024:30,06.2024:0,07.2024:0,08.2024:0,09.2024:0,10.2024:0,"
         "11.2024:0,12.2024:0"},
        // An open end: no empty months after the last one with work.
        {p1only + "->groupleistungenP('01.01.2024', '', 'MONTH')", false,
         "01.2024:0,02.2024:0,03.2024:90,04.2024:0,05.2024:30"},
        {"Projekt.allInstances->select(code='none')->groupleistungenP('', '', 'PROJEKT')", false, ""},
    };
    // The cast gives both branches of the conditional the common type TKernElement*.
    for (const Case& c : cases)
        EXPECT_EQ(Sums(c.expression, c.onSession ? static_cast<TKernElement*>(space.Session()) : space.System()),
                  c.sums)
            << c.expression;
}

TEST_F(SumOperations, SumsSaveWhatTheUserSeesFirstButAnEmptyReceiverNeither) {
    TOffeneLeistung* unsaved = NewService(p1, EncodeDate(2024, 3, 6), 15);
    // Set by hand, so that a reset by the operation, or its absence, can be seen.
    space.Session()->LeistSumsOutOfDateMember()->SetAsBoolean(true);
    auto saved = [&] { return static_cast<TKernPersistentObjectId*>(unsaved->GetId())->HasDbValue(); };
    // An empty receiver list: nothing saved, nothing read, nothing reset.
    EXPECT_EQ(Sums("Projekt.allInstances->select(code='none')->groupleistungenP('', '', 'PROJEKT')", space.System()),
              "");
    EXPECT_FALSE(saved());
    EXPECT_TRUE(space.Session()->LeistSumsOutOfDateMember()->GetAsBoolean());
    // Otherwise the new service is saved and counted.
    EXPECT_EQ(Sums("self.groupLeistungen('01.03.2024', '31.03.2024', 'PROJEKT')", space.Session()), "P1:105");
    EXPECT_TRUE(saved());
    EXPECT_FALSE(space.Session()->LeistSumsOutOfDateMember()->GetAsBoolean());

    // A subscribed sum hears when services change.
    std::vector<int32_t> requested;
    TKernPassthroughSubscriber subscriber([&](TObject*, int32_t, int32_t event) { requested.push_back(event); });
    TKernIndirectElement result;
    ocl.Evaluate("self.groupLeistungen('', '', 'PROJEKT')", space.Session(), &subscriber, false, &result);
    // Drops whatever the evaluation itself sent, so that only events caused by the following
    // change are checked.
    requested.clear();
    // The service is already stored here. Changing it from 15 to 20 minutes has to raise the
    // out-of-date flag again and ask the subscriber to evaluate anew.
    unsaved->MinutenIntMember()->SetAsInteger(20);
    EXPECT_TRUE(space.Session()->LeistSumsOutOfDateMember()->GetAsBoolean());
    EXPECT_THAT(requested, ::testing::Contains(RequestReevaluate));
}

// One text begins with a proper date and goes on, the other holds no date. Both must be refused
// whole, with a message containing "invalid", and not be cut down to a usable beginning.
TEST_F(SumOperations, DateTextsAreReadAsDatesNeverPastedIntoTheStatement) {
    for (const char* bad : {"1.1.2024 or 1=1", "gestern"}) {
        const std::string expression = std::string("self.groupLeistungen('") + bad + "', '', 'PROJEKT')";
        EXPECT_THAT(MessageOf([&] { Sums(expression, space.Session()); }), ::testing::HasSubstr("invalid")) << bad;
    }
}

TEST_F(SumOperations, ExchangeRatesPlanValuesAndIds) {
    auto* euro = space.New<TWaehrung>("Waehrung");
    euro->BezeichnungMember()->SetAsString("EUR");
    auto* rate = space.New<TKurs>("Kurs");
    rate->SetWaehrungObject(euro);
    rate->SetLeitwaehrungObject(lead);
    rate->DatumVonMember()->SetAsDate(EncodeDate(2024, 1, 1));
    rate->KursMember()->SetAsFloat(0.9412345);
    // Gives the value as text. "(nil)" means that the expression held no single value, which keeps
    // a missing rate apart from a rate of 0 or 1.
    auto eval = [&](const std::string& expression, TKernElement* root) {
        TKernIndirectElement result;
        ocl.Evaluate(expression, root, nullptr, false, &result);
        auto* value = dynamic_cast<TKernDirectElement*>(result.GetHeldValue());
        return value ? value->GetStringRepresentation(1) : std::string("(nil)");
    };
    // The rate entered with seven decimals comes back with four: 0.9412345 reads as 0.9412.
    EXPECT_EQ(eval("self.kurs('01.06.2024'.strToDate)", euro), "0.9412");
    EXPECT_EQ(eval("self.kurs('31.12.2023'.strToDate)", euro), "1");  // the currency's first rate
    EXPECT_EQ(eval("self.kurs('31.12.1979'.strToDate)", euro), "(nil)");  // before any rate
    auto* phase = space.New<TProjektPhase>("ProjektPhase");
    phase->SetProjektObject(p1);
    // The phase has no plan values entered, and the result is then 0 and not nil.
    EXPECT_EQ(eval("self.bdgValue('PlanWertExt', '01.06.2024'.strToDate, 0)", phase), "0");

    // A new object's id is reserved on the spot and kept when it is saved.
    TProjekt* fresh = NewProjekt("P3");
    // Reading the id comes before the save on purpose: the number handed out now must be the one
    // the stored object carries afterwards.
    const int id = std::stoi(eval("self.kernId", fresh));
    EXPECT_GT(id, 0);
    space.Save();
    EXPECT_EQ(SystemSpace::IdOf(fresh), id);
}

}  // namespace
}  // namespace kalmor::test
