// The program's operations that read the database, on an embedded database:
// grouped service sums by their receivers, dates and groupings, the save
// before the read, exchange rates and plan values, the ids of new objects,
// and the resource plan: links by employees, projects and phases, planned
// minutes under the read right and the minutes available for planning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/resources/ResourcePlan.h"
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

// Works for a reference of any class by the member's name. The cast is unchecked, so the name must
// belong to a member that refers to a single object.
void Link(TKernObject* object, const char* member, TKernObject* target) {
    static_cast<TKernObjectReference*>(object->MemberByName(member))->SetKernObject(target);
}

// The stock of data behind the expected sums: P1 has 90 minutes in March and 30 in May 2024, P2
// has 60 in May 2023, all by the employee U, 180 in total. A service added here changes most of
// the tables below.
class SumOperations : public ::testing::Test {
protected:
    SumOperations() : space(AnsweredUserInstaller()) {
        SetFormatSettings(SwissGermanFormatSettings());
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        user->AktivMember()->SetAsBoolean(true);
        user->KuerzelMember()->SetAsString("U");
        space.Session()->SetLoginObject(user);
        // Kinds beyond kRightAnyOperation get the default answer that comes with the question, so
        // just the plain operations are opened up.
        SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool d) {
            return kind <= kRightAnyOperation ? true : d;
        });
        lead = space.New<TWaehrung>("Waehrung");
        lead->BezeichnungMember()->SetAsString("CHF");
        // The lead currency refers to itself, so an amount in it has a lead currency like one in
        // any other.
        lead->SetLeitwaehrungObject(lead);
        space.New<TTarifstufe>("Tarifstufe");
        user->SetStufeObject(space.New<TBearbeiterStufe>("BearbeiterStufe"));
        p1 = NewProjekt("P1");
        p2 = NewProjekt("P2");
        NewService(p1, EncodeDate(2024, 3, 5), 90);
        NewService(p1, EncodeDate(2024, 5, 20), 30);
        NewService(p2, EncodeDate(2023, 5, 2), 60);
        // The sums are read from the database, so the services have to be stored before the first
        // test evaluates anything.
        space.Save();
    }
    TProjekt* NewProjekt(const std::string& code) {
        auto* p = space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->SetWaehrungObject(lead);
        return p;
    }
    TOffeneLeistung* NewService(TProjekt* projekt, TDateTime day, int minutes) {
        auto* s = space.New<TOffeneLeistung>("OffeneLeistung");
        Link(s, "Projekt", projekt);
        Link(s, "Bearbeiter", user);
        s->DatumMember()->SetAsDate(day);
        // The same number goes into two members, though the sums below are compared by the open
        // internal minutes alone.
        s->MinutenIntMember()->SetAsInteger(minutes);
        s->sqlMinutenExtMember()->SetAsInteger(minutes);
        return s;
    }
    // The sums as "<project code or month>:<open minutes>", comma-separated.
    std::string Sums(const std::string& expression, TKernElement* root) {
        TKernIndirectElement result;
        ocl.Evaluate(expression, root, nullptr, false, &result);
        auto* list = dynamic_cast<TKernObjectList*>(result.GetHeldValue());
        // Keeps a result that is no list apart from an empty list, which gives an empty text.
        if (!list) return "(no list)";
        std::string text;
        for (int i = 0; i < list->Count(); ++i) {
            auto* sum = static_cast<TLeistSum*>(list->GetKernObject(i));
            auto* projekt = static_cast<TProjekt*>(sum->ProjektMember()->GetKernObject());
            auto* bearbeiter = sum->BearbeiterMember()->GetKernObject();
            // Which of the three is set depends on the grouping: the project if there is one, else
            // the employee, else the month of the date. A sum with both a project and an employee
            // would show the project.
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
        bool onSession;
        const char* sums;
    };
    // An empty date text leaves that end open, and dates may be written as 31.12.2023 or as
    // 2024-01-01. P1 has 90 + 30 = 120 minutes, of which March alone holds 90, and the employee's
    // 180 are those 120 and the 60 of P2.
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
    // The expressions beginning with self need the session as their receiver; the others name a
    // class and are evaluated on the system. The cast gives both branches one common type.
    for (const Case& c : cases)
        EXPECT_EQ(Sums(c.expression, c.onSession ? static_cast<TKernElement*>(space.Session()) : space.System()),
                  c.sums)
            << c.expression;
}

TEST_F(SumOperations, SumsSaveWhatTheUserSeesFirstButAnEmptyReceiverNeither) {
    // Left unsaved on purpose: its 15 minutes can appear in a sum only if the operation saves
    // before it reads.
    TOffeneLeistung* unsaved = NewService(p1, EncodeDate(2024, 3, 6), 15);
    // Marks the sums as out of date, so that the test can see whether an operation resets the
    // mark.
    space.Session()->LeistSumsOutOfDateMember()->SetAsBoolean(true);
    auto saved = [&] { return static_cast<TKernPersistentObjectId*>(unsaved->GetId())->HasDbValue(); };
    // An empty receiver list: nothing saved, nothing read, nothing reset.
    EXPECT_EQ(Sums("Projekt.allInstances->select(code='none')->groupleistungenP('', '', 'PROJEKT')", space.System()),
              "");
    // This has to be checked before the next evaluation, because that one saves and resets the
    // mark for good.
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
    // Drops what the evaluation itself may have sent, so that the events checked below come from
    // the change alone.
    requested.clear();
    // The change is not saved. Setting the member is enough both to mark the sums as out of date
    // again and to ask the subscriber to evaluate anew.
    unsaved->MinutenIntMember()->SetAsInteger(20);
    EXPECT_TRUE(space.Session()->LeistSumsOutOfDateMember()->GetAsBoolean());
    EXPECT_THAT(requested, ::testing::Contains(RequestReevaluate));
}

TEST_F(SumOperations, DateTextsAreReadAsDatesNeverPastedIntoTheStatement) {
    // The first text starts like a date but goes on, the second is none at all. Both must raise an
    // error, so a text is taken as a date as a whole or not at all.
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
    // The rate holds from this day on, so 1 June 2024 finds it and 31 December 2023 falls back to
    // an earlier one.
    rate->DatumVonMember()->SetAsDate(EncodeDate(2024, 1, 1));
    rate->KursMember()->SetAsFloat(0.9412345);
    auto eval = [&](const std::string& expression, TKernElement* root) {
        TKernIndirectElement result;
        ocl.Evaluate(expression, root, nullptr, false, &result);
        auto* value = dynamic_cast<TKernDirectElement*>(result.GetHeldValue());
        return value ? value->GetStringRepresentation(1) : std::string("(nil)");
    };
    // The stored 0.9412345 comes out at four decimals. For a day before any rate the result is no
    // value, which differs from a rate of 1.
    EXPECT_EQ(eval("self.kurs('01.06.2024'.strToDate)", euro), "0.9412");
    EXPECT_EQ(eval("self.kurs('31.12.2023'.strToDate)", euro), "1");  // the currency's first rate
    EXPECT_EQ(eval("self.kurs('31.12.1979'.strToDate)", euro), "(nil)");  // before any rate
    auto* phase = space.New<TProjektPhase>("ProjektPhase");
    phase->SetProjektObject(p1);
    // The phase has no plan values, and the answer is then 0 and not an empty result.
    EXPECT_EQ(eval("self.bdgValue('PlanWertExt', '01.06.2024'.strToDate, 0)", phase), "0");

    // A new object's id is reserved on the spot and kept when it is saved.
    TProjekt* fresh = NewProjekt("P3");
    // A text that is no number would make the conversion throw, so an object without an id fails
    // the test here.
    const int id = std::stoi(eval("self.kernId", fresh));
    EXPECT_GT(id, 0);
    space.Save();
    // The id read before the save may already have been used elsewhere, so the save must not give
    // the object another one.
    EXPECT_EQ(SystemSpace::IdOf(fresh), id);
}

// ------------------------------------------------------------ resource plan

class ResourcePlanOperations : public SumOperations {
protected:
    ResourcePlanOperations() {
        // The base constructor has already run and installed its own answer; this one replaces it.
        // It compares in upper case and reads planHidden at each question, so a test can hide the
        // planned minutes later on.
        SetAnsweredRights([this](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& member, bool d) {
            if (kind == kRightRead && text::UpperCase(member) == "PLANMINUTEN") return !planHidden;
            return kind <= kRightAnyOperation ? true : d;
        });
        user->EintrittPerMember()->SetAsDate(EncodeDate(2020, 1, 1));
        auto* week = space.New<TBearbeiterVorgabe>("BearbeiterVorgabe");
        week->SetbearbeiterObject(user);
        week->datumMember()->SetAsDate(EncodeDate(2020, 1, 1));
        // One number for each day, the working days first: 480 minutes on five days and none on
        // the last two. The planned and available minutes below build on these days.
        week->WTageMember()->SetAsString("480,480,480,480,480,0,0");
        other = space.New<TProjektbearbeiter>("Projektbearbeiter");
        other->KuerzelMember()->SetAsString("O");
        phase = space.New<TProjektPhase>("ProjektPhase");
        phase->SetProjektObject(p1);
        // 2400 minutes over the five working days from Monday 4 March are 480 a day. The 100
        // minutes of the next link replace Tuesday's 480, while the 30 for the phase on Wednesday
        // are added to that day's 480.
        NewLink(user, p1, EncodeDate(2024, 3, 4), kIntervallWoche, 2400);
        NewLink(user, p1, EncodeDate(2024, 3, 5), kIntervallTag, 100);  // in place of that Tuesday's share
        NewLink(user, p1, EncodeDate(2024, 3, 6), kIntervallTag, 30, phase);  // a phase of its own: adds
        NewLink(user, p1, EncodeDate(2024, 4, 1), kIntervallMonat, 1000);
        // A link of another employee on another project, so a selection that failed to heed its
        // receivers would show up in the tables.
        NewLink(other, p2, EncodeDate(2024, 3, 11), kIntervallWoche, 600);
        space.Save();
    }
    TResourceLink* NewLink(TProjektbearbeiter* e, TProjekt* p, TDateTime datum, int intervall, int minutes,
                           TProjektPhase* ph = nullptr) {
        auto* l = space.New<TResourceLink>("ResourceLink");
        l->SetbearbeiterObject(e);
        l->SetprojektObject(p);
        // Null means that the link plans the project as a whole and not one of its phases.
        l->SetphaseObject(ph);
        l->datumMember()->SetAsDate(datum);
        l->intervallMember()->SetAsInteger(intervall);
        l->planMinutenMember()->SetAsInteger(minutes);
        return l;
    }
    // Links as "<dd.mm>:<minutes>" in the order given; other values as text.
    std::string Eval(const std::string& expression, TKernElement* root) {
        TKernIndirectElement result;
        ocl.Evaluate(expression, root, nullptr, false, &result);
        if (auto* list = dynamic_cast<TKernObjectList*>(result.GetHeldValue())) {
            std::string text;
            for (int i = 0; i < list->Count(); ++i) {
                // The cast is unchecked, so an expression that ends in a list must end in a list
                // of resource links; for other lists the tests ask for the size.
                auto* l = static_cast<TResourceLink*>(list->GetKernObject(i));
                text += (i ? "," : "") + FormatDateTime("dd.mm", l->datumMember()->GetAsDateTime()) + ":" +
                        std::to_string(l->planMinutenMember()->GetAsInteger());
            }
            return text;
        }
        auto* value = dynamic_cast<TKernDirectElement*>(result.GetHeldValue());
        return value ? value->GetStringRepresentation(1) : std::string("(nil)");
    }
    std::string Eval(const std::string& expression) { return Eval(expression, user); }

    TProjektbearbeiter* other = nullptr;
    TProjektPhase* phase = nullptr;
    bool planHidden = false;
};

const std::string kUser = "Projektbearbeiter.allInstances->select(kuerzel='U')";
// An empty receiver. With ->first it also gives an operation on a single employee no employee at
// all, for which the minutes are 0.
const std::string kNobody = "Projektbearbeiter.allInstances->select(kuerzel='none')";

TEST_F(ResourcePlanOperations, LinksAndPlannedMinutesOfEmployeesProjectsAndPhases) {
    struct Case {
        std::string expression;
        const char* value;
    };
    // getResLinksB may return links outside the period; sumResPlanMinuten does the exact cutting
    // by days. Monday and Tuesday give 480 + 100 = 580, up to Wednesday it is 580 + 480 + 30 =
    // 1090, and Wednesday alone 510. March as a whole is 2400 - 480 + 100 + 30 = 2050, and April
    // adds 1000 to reach 3050. From 15 April it is 1000 * 12 / 22, cut to 545.
    const Case cases[] = {
        {kUser + "->getResLinksB('', '')", "04.03:2400,05.03:100,06.03:30,01.04:1000"},
        {kUser + "->getResLinksB('01.04.2024', '')", "01.04:1000"},
        {kUser + "->getResLinksB('2024-04-01', '30.04.2024')", "01.04:1000"},
        {kUser + "->getResLinksB('', '31.03.2024')", "04.03:2400,05.03:100,06.03:30"},
        // A week that began in the month before the period is fetched too.
        {kUser + "->getResLinksB('07.03.2024', '08.03.2024')", "04.03:2400,05.03:100,06.03:30"},
        {"Projekt.allInstances->select(code='P2')->getResLinksP('', '')", "11.03:600"},
        {"ProjektPhase.allInstances->getResLinksPh('', '')", "06.03:30"},
        {kNobody + "->getResLinksB('', '')", ""},
        // The week's 2400 without its Tuesday, that day's 100, the phase's 30
        // and April's 1000.
        {kUser + "->getResLinksB('', '')->sumResPlanMinuten('', '')", "3050"},
        {kUser + "->getResLinksB('', '')->sumResPlanMinuten('04.03.2024', '05.03.2024')", "580"},
        {kUser + "->getResLinksB('', '')->sumResPlanMinuten('', '06.03.2024')", "1090"},
        // From 15 April: 12 of April's 22 workdays.
        {kUser + "->getResLinksB('', '')->sumResPlanMinuten('15.04.2024', '')", "545"},
        {kNobody + "->getResLinksB('', '')->sumResPlanMinuten('', '')", "0"},
        {"self.getResPlanMinuten('01.03.2024'.strToDate, '31.03.2024'.strToDate)", "2050"},
        {"self.getResPlanMinuten('06.03.2024'.strToDate, '06.03.2024'.strToDate)", "510"},
        {"self.getResPlanMinuten('01.01.2025'.strToDate, '31.01.2025'.strToDate)", "0"},
        {kNobody + "->first.getResPlanMinuten('01.03.2024'.strToDate, '31.03.2024'.strToDate)", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    // The receiver decides whose plan is read, not the logged-in user: the week of 11 March lies
    // wholly in March and counts in full.
    EXPECT_EQ(Eval("self.getResPlanMinuten('01.03.2024'.strToDate, '31.03.2024'.strToDate)", other), "600");
}

TEST_F(ResourcePlanOperations, LinksAreReadAfterTheSaveAndASubscriberHearsOfNewOnes) {
    TResourceLink* fresh = NewLink(user, p1, EncodeDate(2024, 3, 12), kIntervallTag, 45);
    auto saved = [&] { return static_cast<TKernPersistentObjectId*>(fresh->GetId())->HasDbValue(); };
    // An empty receiver saves nothing, nor does a date text that is no date.
    EXPECT_EQ(Eval("Projekt.allInstances->select(code='none')->getResLinksP('', '')"), "");
    EXPECT_THAT(MessageOf([&] { Eval(kUser + "->getResLinksB('gestern', '')"); }), ::testing::HasSubstr("invalid"));
    // Both evaluations before this line must leave the link unsaved; the order matters, since the
    // next successful read saves it.
    EXPECT_FALSE(saved());
    // The links are fetched for the whole week, then summed for the one day. The 45 can only come
    // from the new link, so it was saved before the read.
    EXPECT_EQ(Eval(kUser + "->getResLinksB('11.03.2024', '17.03.2024')->sumResPlanMinuten('12.03.2024', '12.03.2024')"),
              "45");
    EXPECT_TRUE(saved());
    EXPECT_THAT(MessageOf([&] { Eval(kUser + "->getResLinksB('', '')->sumResPlanMinuten('1.1.2024 or 1=1', '')"); }),
                ::testing::HasSubstr("invalid"));

    std::vector<int32_t> requested;
    TKernPassthroughSubscriber subscriber([&](TObject*, int32_t, int32_t event) { requested.push_back(event); });
    TKernIndirectElement result;
    ocl.Evaluate(kUser + "->getResLinksB('', '')", space.System(), &subscriber, false, &result);
    // The same subscriber listens to both operations, the list of links and the planned minutes.
    ocl.Evaluate("self.getResPlanMinuten('01.03.2024'.strToDate, '31.03.2024'.strToDate)", user, &subscriber, false,
                 &result);
    requested.clear();
    // The new link belongs to an employee and a project the expressions did not ask for. It is
    // heard all the same and before it is saved, and the subscriber is asked to subscribe again,
    // not merely to evaluate again.
    NewLink(other, p2, EncodeDate(2024, 3, 18), kIntervallTag, 10);
    EXPECT_THAT(requested, ::testing::Contains(RequestResubscribe));
}

TEST_F(ResourcePlanOperations, PlannedMinutesAreReadUnderTheReadRight) {
    // Set after the fixture has stored its links, so the plan exists and is merely hidden.
    planHidden = true;
    for (const std::string& expression :
         {kUser + "->getResLinksB('', '')->sumResPlanMinuten('', '')",
          std::string("self.getResPlanMinuten('01.03.2024'.strToDate, '31.03.2024'.strToDate)")})
        EXPECT_THAT(MessageOf([&] { Eval(expression); }), ::testing::HasSubstr("read-access check failed."))
            << expression;
    // The links themselves are listed; reading their plan is what is refused.
    EXPECT_EQ(Eval(kUser + "->getResLinksB('', '')->size"), "4");
}

TEST_F(ResourcePlanOperations, TheAvailableMinutesLeaveOutHolidaysAndHolidayServices) {
    auto* holiday = space.New<TAbwesenheitsTyp>("AbwesenheitsTyp");
    holiday->CodeMember()->SetAsString("FERIEN");
    holiday->ArtMember()->SetAsInteger(1);
    // Tuesday and Wednesday of the week from 3 to 9 June. Of the 5 * 480 = 2400 minutes these two
    // days take 960, which leaves the 1440 expected below.
    for (int day : {4, 5}) {  // whole days
        auto* a = space.New<TAbwesenheit>("Abwesenheit");
        a->SetbearbeiterObject(user);
        a->SettyplinkObject(holiday);
        a->DatumMember()->SetAsDate(EncodeDate(2024, 6, day));
    }
    // The absences are stored before the available minutes are asked for.
    space.Save();
    const std::string week = "self.getResRsrcMinuten('03.06.2024'.strToDate, '09.06.2024'.strToDate)";
    EXPECT_EQ(Eval(week), "1440");
    auto* holidays = space.New<TTaetigkeit>("Taetigkeit");
    holidays->CodeMember()->SetAsString("FERIEN");
    space.Save();  // a setting names stored objects
    // The setting decides which activity counts as holiday, so services of that activity reduce
    // the available minutes from here on.
    space.Setting<TObjectProperty>("FerienTaetigkeit")->SetObject(holidays);
    Link(NewService(p1, EncodeDate(2024, 6, 6), 120), "typ", holidays);
    NewService(p1, EncodeDate(2024, 6, 7), 45);  // work, no holiday
    Link(NewService(p1, EncodeDate(2024, 6, 10), 60), "typ", holidays);  // the week after
    space.Save();
    // Just the 120 minutes of holiday on 6 June are taken off: 1440 - 120 = 1320. The 45 minutes
    // of work in the same week and the 60 minutes of holiday on the following Monday change
    // nothing.
    EXPECT_EQ(Eval(week), "1320");
    EXPECT_EQ(Eval(kNobody + "->first.getResRsrcMinuten('03.06.2024'.strToDate, '09.06.2024'.strToDate)"), "0");
}

}  // namespace
}  // namespace kalmor::test
