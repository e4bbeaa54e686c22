// Working time on an embedded database with the clock pinned: weekly
// distributions, target records and their order, absences, the two
// calculators, holidays, salary, balances and their carry-overs, the
// evaluation years and the month table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/core/SystemContext.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "business/tests/WorktimeEntries.h"
#include "business/worktime/Arbeitszeiten.h"
#include "foundation/CurrencyMath.h"
#include "foundation/xonErrors.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"
#include "platform/RuntimeErrors.h"
#include "base/Text.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Checks the working time rules against a real object space, with figures small enough to work out
// by hand. The fixture pins the clock, answers questions about rights from a list the tests can
// change, and creates the normal group before the first employee. Its short helpers then create
// employees, records, absences and services. A typical test builds such objects, saves them, asks
// an employee or a calculator for a period and compares minutes. Several tests change an object
// afterwards and ask again, so the order of the steps within a test matters.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }
// Amounts are held in ten-thousandths, so 2400 minutes are stored as 24000000.
Currency Minutes(int64_t m) { return Currency::FromScaled(m * 10000); }

class Worktime : public ::testing::Test {
protected:
    Worktime() : space(AnsweredUserInstaller()) {
        // The clock must stand before objects are created, because new records take their date
        // from it. Noon, and not midnight, shows whether code drops the time of day where it needs
        // a date.
        PinClock(D(2024, 6, 15) + 0.5);
        // The answer reads the list at each question, so a test changes the rights of the login by
        // assigning to it.
        SetAnsweredRights([this](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool) {
            // Kinds up to 5 are granted to everyone; a higher one, such as the supervisor right,
            // has to be listed.
            return kind <= 5 || std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
        });
        // Every new employee joins the normal group.
        group = space.New<TNormalGruppe>("NormalGruppe");
        // The group exists by now, so the login is a member too, and records of the group reach
        // each employee made here.
        login = Employee();
        space.Session()->SetLoginObject(login);
    }
    // The counter keeps the names apart: the login is u1 and the first employee of a test is u2.
    TProjektbearbeiter* Employee() { return worktime::NewEmployee(space, "u" + std::to_string(++users)); }
    TBearbeiterVorgabe* Record(TAbstractUser* owner, TDateTime from, const std::string& wtage = "") {
        return worktime::NewRecord(space, owner, from, wtage);
    }
    TAbwesenheitsTyp* Type(int art, const std::string& code) { return worktime::NewAbsenceType(space, art, code); }
    // Minutes of -1 stand for the whole day. The helper called here takes the end date before the
    // minutes, the other way round from this one.
    TAbwesenheit* Absence(TAbstractUser* owner, TAbwesenheitsTyp* type, TDateTime from, int minutes = -1,
                          TDateTime to = 0) {
        return worktime::NewAbsence(space, owner, type, from, to, minutes);
    }
    TLeistung* Service(TProjektbearbeiter* employee, TDateTime day, int minutes, bool billed = false) {
        return worktime::NewService(space, employee, day, minutes, billed);
    }
    // Only the messages are returned. An empty list is how the tests recognise a valid entry.
    static std::vector<std::string> Messages(TUserEintrag* e) {
        std::vector<std::string> m;
        e->CheckIsValid(m, nullptr, false);
        return m;
    }

    SystemSpace space;
    // Empty at the start of each test, so the login begins without supervisor or administrator
    // rights.
    std::vector<int> kinds;
    TProjektbearbeiter* login = nullptr;
    TNormalGruppe* group = nullptr;
    int users = 0;
};

// ------------------------------------------------------------ weekly distributions

TEST_F(Worktime, WeeklyDistributionsAreReadAndWrittenExactly) {
    const std::string week = "480,480,480,480,480,0,0";
    // 3 June 2024 is a Monday.
    EXPECT_EQ(WeekDistributionDays(week, D(2024, 6, 9), D(2024, 6, 3)), Minutes(2400));
    // The end date comes first and the start second. From Thursday to Sunday only Thursday and
    // Friday count: 2 * 480 = 960.
    EXPECT_EQ(WeekDistributionDays(week, D(2024, 6, 9), D(2024, 6, 6)), Minutes(960));
    // An end before the start is an empty period and gives zero, not a negative amount.
    EXPECT_EQ(WeekDistributionDays(week, D(2024, 6, 2), D(2024, 6, 3)), Currency{});
    EXPECT_EQ(WeekDistributionTotal(week), 2400);
    struct Case {
        const char* text;
        int64_t mondayToSunday;  // ten-thousandths
        int32_t total;
    };
    for (const Case& c : std::vector<Case>{
             {"480,480,480,480,480", 24000000, 2400},     // Saturday and Sunday missing
             {"480, 480, x,480,480,0,0", 19200000, 1920},  // blanks after commas, a word counts 0
             {"480,,480,480,480,0,0", 19200000, 1920},     // an empty item keeps its weekday
             {"425.2,425.2,425.2,425.2,425.2,0,0", 21260000, 2126},
             {"100 200", 3000000, 300}}) {  // a blank separates too
        // Each text is read twice, once over a full week in ten-thousandths and once as a total in
        // whole minutes, so both readers must agree on blanks, words and missing items.
        EXPECT_EQ(WeekDistributionDays(c.text, D(2024, 6, 9), D(2024, 6, 3)).Scaled, c.mondayToSunday) << c.text;
        EXPECT_EQ(WeekDistributionTotal(c.text), c.total) << c.text;
    }
    EXPECT_EQ(MakeWeekDistribution(true, Minutes(2400)), week);
    EXPECT_EQ(MakeWeekDistribution(true, Minutes(2520)), "504,504,504,504,504,0,0");
    // In whole minutes the remainder is lost: 2502 / 5 = 500.4 is written as 500, and the week
    // reads back as 2500.
    EXPECT_EQ(MakeWeekDistribution(true, Minutes(2502)), "500,500,500,500,500,0,0");
    // With fractions allowed the same kind of total survives: 5 * 425.2 = 2126.
    EXPECT_EQ(MakeWeekDistribution(false, Minutes(2126)), "425.2,425.2,425.2,425.2,425.2,0,0");
    // What does not divide by five goes to the first days, a ten-thousandth each.
    EXPECT_EQ(MakeWeekDistribution(false, Currency::FromScaled(5001)), "0.1001,0.1,0.1,0.1,0.1,0,0");
    // A negative remainder is shared out in the same way: three of the five days get a
    // ten-thousandth less than zero and the other two stay at 0.
    EXPECT_EQ(MakeWeekDistribution(false, Currency::FromScaled(-3)), "-0.0001,-0.0001,-0.0001,0,0,0,0");
    // June 2024 has 30 days, ten of them on weekends, which leaves 20.
    EXPECT_EQ(WorkdaysBetween(D(2024, 6, 30), D(2024, 6, 1)), 20);
    EXPECT_EQ(WorkdaysBetween(D(2024, 6, 9), D(2024, 6, 8)), 0);
}

TEST_F(Worktime, AWeeklyDistributionReadsToExactMinutesOrIsRefused) {
    const std::string refused = "is not a valid integer value";
    // Items or sums beyond 2147483647 minutes either way.
    for (const char* text : {"922337203685477.5807,1", "3000000000", "2147483647.0001", "-2147483648",
                             "2000000000,2000000000", "99999999999999999999999999,0"}) {
        // The cases pass the limit in different ways: by one item, by a ten-thousandth, on the
        // negative side, by a sum of two allowed items, and by a number too long for 64 bits.
        EXPECT_NE(MessageOf<EConvertError>([&] { WeekDistributionTotal(text); }).find(refused), std::string::npos)
            << text;
        // The reader for a period has to refuse the same texts, although it adds up days and not
        // the week's total.
        EXPECT_NE(MessageOf<EConvertError>([&] { WeekDistributionDays(text, D(2024, 6, 9), D(2024, 6, 3)); })
                      .find(refused),
                  std::string::npos)
            << text;
    }
    // The limits themselves are still read. The range is the same on both sides, so -2147483648 is
    // refused above even though it fits 32 bits.
    EXPECT_EQ(WeekDistributionTotal("2147483647"), 2147483647);
    EXPECT_EQ(WeekDistributionTotal("-2147483647"), -2147483647);
    // The days of the whole calendar (521722 weeks and Monday to Friday) stay
    // exact, or raise where they leave the range of amounts.
    EXPECT_EQ(WeekDistributionDays("0,0,0,0,0,0,1000000", D(9999, 12, 31), D(1, 1, 1)),
              curr::MulInt(Minutes(1000000), 521722));
    // One allowed item can still overflow over many weeks: 2147483647 * 10000 * 521722 is about
    // 1.12e19, beyond the 9.22e18 a 64-bit amount holds.
    EXPECT_EQ(MessageOf<EIntOverflow>([&] { WeekDistributionDays("0,0,0,0,0,0,2147483647", D(9999, 12, 31), D(1, 1, 1)); }),
              "Currency overflow");
    // What is written reads back to the same total; a total beyond is refused.
    for (int64_t scaled : {int64_t{5001}, int64_t{1}, int64_t{-7}, int64_t{21474836470000}, int64_t{-21474836470000},
                           int64_t{123456789}}) {
        // The amounts cover a remainder, a single ten-thousandth, a negative remainder and both
        // limits. For -7 the first two days get -2 and the other three -1, which adds up again.
        const std::string text = MakeWeekDistribution(false, Currency::FromScaled(scaled));
        EXPECT_EQ(WeekDistributionSum(text).Scaled, scaled) << text;
    }
    // The total is rounded to whole minutes, so 0.5001 becomes 1.
    EXPECT_EQ(WeekDistributionTotal(MakeWeekDistribution(false, Currency::FromScaled(5001))), 1);
    for (bool asIntegers : {true, false}) {
        // The extreme amounts must be refused in both forms and not wrap around into a small
        // distribution.
        EXPECT_NE(MessageOf<EConvertError>([&] { MakeWeekDistribution(asIntegers, Currency::FromScaled(INT64_MAX)); })
                      .find(refused),
                  std::string::npos);
        EXPECT_NE(MessageOf<EConvertError>([&] { MakeWeekDistribution(asIntegers, Currency::FromScaled(INT64_MIN)); })
                      .find(refused),
                  std::string::npos);
    }
    // The average of a week over one day is a seventh, unrounded.
    EXPECT_EQ(WeekDistributionAverage("2400", D(2024, 6, 3), D(2024, 6, 3)), 2400.0 / 7);
    // Monday alone has 2400 minutes. The 14 days hold two Mondays, and the average stretches the
    // week over the period: 2400 * 14 / 7 = 4800.
    EXPECT_DOUBLE_EQ(WeekDistributionAverage("2400", D(2024, 6, 16), D(2024, 6, 3)), 4800.0);
}

TEST_F(Worktime, WhetherARecordCarriesAValueFallsBackAndRefusesOtherMembers) {
    TProjektbearbeiter* e = Employee();
    TBearbeiterVorgabe* r = Record(e, D(2024, 1, 1));
    TBearbeitervorgabeCalc calc(e, RequestReevaluate, nullptr, D(2024, 6, 1), D(2024, 6, 30));
    // The record has neither a distribution nor a Soll yet, so there is nothing to fall back on.
    EXPECT_FALSE(calc.IsAssingned("WTage", r));
    r->SollMember()->SetAsInteger(9600);
    EXPECT_TRUE(calc.IsAssingned("WTage", r)) << "a distribution falls back to Soll";
    // This has to be asked before FerienAbsolut is set, because Ferien falls back to it two lines
    // on.
    EXPECT_FALSE(calc.IsAssingned("ferien", r));
    r->FerienAbsolutMember()->SetAsInteger(100);
    EXPECT_TRUE(calc.IsAssingned("Ferien", r)) << "Ferien falls back to FerienAbsolut";
    EXPECT_FALSE(calc.IsAssingned("soll", nullptr));
    // A boolean, a date and a link: none of these types can be summed. The names are accepted in
    // any case, and the message gives them in lower case.
    for (const char* member : {"IsMonth", "datum", "bearbeiter"})
        EXPECT_EQ(MessageOf([&] { calc.IsAssingned(member, r); }),
                  std::string("TBearbeitervorgabeCalc.IsAssingned: unsupported type for member ") +
                      text::LowerCase(member))
            << member;
    // The sum asks each record on its walk: a member of another type is
    // refused by that test, a name without a member as unsupported.
    for (const char* member : {"IsMonth", "datum"})
        EXPECT_EQ(MessageOf([&] { calc.GetValue(member); }),
                  std::string("TBearbeitervorgabeCalc.IsAssingned: unsupported type for member ") +
                      text::LowerCase(member))
            << member;
    // A name that matches no member gets a different message from a member of the wrong type.
    EXPECT_EQ(MessageOf([&] { calc.GetValue("gibtsnicht"); }),
              "BearbeitervorgabeCalc.GetValue: unsupported member gibtsnicht");
}

// ------------------------------------------------------------ target records

TEST_F(Worktime, AMonthlyTargetIsSpreadOverTheWorkdaysOfItsMonth) {
    TProjektbearbeiter* e = Employee();
    TBearbeiterVorgabe* r = Record(e, D(2023, 1, 1));
    r->SollMember()->SetAsInteger(10000);
    r->IsMonthMember()->SetAsBoolean(true);
    space.Save();
    // February 2023 has 20 workdays; 6 to 12 February is one week.
    EXPECT_EQ(e->GetSollVorgabe(D(2023, 2, 1), D(2023, 2, 28)), 10000.0);
    // Five of the month's 20 workdays: 10000 * 5 / 20 = 2500.
    EXPECT_EQ(e->GetSollVorgabe(D(2023, 2, 6), D(2023, 2, 12)), 2500.0);
    // These two days are a Saturday and a Sunday, so the monthly target has no share in them.
    EXPECT_EQ(e->GetSollVorgabe(D(2023, 2, 11), D(2023, 2, 12)), 0.0);
    // The piece holds five workdays, three of them in March, yet the divisor stays the 20 of
    // February: 100000000 * 5 / 20 = 25000000.
    EXPECT_EQ(GetSollAnteil(true, DayOf(D(2023, 2, 27)), DayOf(D(2023, 3, 3)), 100000000), 25000000)
        << "a piece into the next month is divided by the workdays of its first month";
    // The weekly target of the record: 10000 / 28 * 7.
    EXPECT_EQ(e->GetWochenSollVorgabe(D(2023, 2, 10)), 2500);
    // From here the same Soll is spread over months of different length, 9600 * 7 / 30 and 9600 *
    // 7 / 31.
    r->SollMember()->SetAsInteger(9600);
    EXPECT_EQ(e->GetWochenSollVorgabe(D(2023, 6, 10)), 2240);  // 30 days
    EXPECT_EQ(e->GetWochenSollVorgabe(D(2023, 7, 10)), 2168);  // 31 days: 2167.7
    r->WTageMember()->SetAsString("420,420,420,420,422,0,0");
    // The distribution adds up to 4 * 420 + 422 = 2102 and hides the Soll, which is still set.
    EXPECT_EQ(e->GetWochenSollVorgabe(D(2023, 7, 10)), 2102) << "a distribution goes before Soll";
    // The period sum does not come to 2102 but to the Soll's share, 9600 * 5 / 20 = 2400.
    EXPECT_EQ(e->GetSollVorgabe(D(2023, 2, 6), D(2023, 2, 12)), 2400.0) << "but the calculator reads Soll first";
}

TEST_F(Worktime, RecordsApplyInTheirOrderAndOwnRecordsResume) {
    TProjektbearbeiter* e = Employee();
    TBearbeiterVorgabe* a = Record(e, D(2024, 1, 1), "480,480,480,480,480,0,0");
    TBearbeiterVorgabe* b = Record(e, D(2024, 4, 1), "240,240,240,240,240,0,0");
    // Only this record ends, so the case of May can show what applies once it is over.
    b->EndDatumMember()->SetAsDate(D(2024, 4, 30));
    Record(group, D(2024, 3, 1), "360,360,360,360,360,0,0");
    space.Save();
    struct Case {
        TDateTime monday;
        double week;
        TBearbeiterVorgabe* applied;
    };
    // One week lies in each stretch: before the group record, after it, during the limited record
    // and after its end.
    for (const Case& c : std::vector<Case>{{D(2024, 2, 5), 2400, a},
                                           {D(2024, 3, 4), 2400, a},  // the group does not interrupt A
                                           {D(2024, 4, 8), 1200, b},
                                           {D(2024, 5, 6), 2400, a}}) {  // A again after B's end
        // Each week gets its own calculator, running from Monday to the Sunday six days later.
        TBearbeitervorgabeCalc calc(e, RequestReevaluate, nullptr, c.monday, c.monday + 6);
        EXPECT_EQ(calc.GetWTage(), c.week) << DayOf(c.monday);
        // The record is compared as well as the sum, because the February, March and May weeks all
        // give 2400 and the sum alone would not show its source.
        EXPECT_EQ(calc.LastDefault(), c.applied) << DayOf(c.monday);
    }
    // An own record that ends gives way to the group record it passed.
    a->EndDatumMember()->SetAsDate(D(2024, 5, 31));
    // The limited record ended in April and the other own one in May, so the group's record since
    // March is what remains: 5 * 360 = 1800.
    EXPECT_EQ(e->GetSollVorgabe(D(2024, 6, 3), D(2024, 6, 9)), 1800.0);
    // Before the first record nothing counts.
    EXPECT_EQ(e->GetSollVorgabe(D(2023, 12, 25), D(2023, 12, 31)), 0.0);
}

TEST_F(Worktime, AtTheSameDateOwnRecordsWinAndRecordsWithAnEndComeFirst) {
    TProjektbearbeiter* e = Employee();
    TBearbeiterVorgabe* own = Record(e, D(2024, 1, 1), "384,384,384,384,384,0,0");
    TBearbeiterVorgabe* groupRecord = Record(group, D(2024, 1, 1), "480,480,480,480,480,0,0");
    // This record carries only overtime and no distribution. It takes its place in the order
    // without changing the weekly target.
    TBearbeiterVorgabe* ended = Record(e, D(2024, 1, 1), "");
    ended->EndDatumMember()->SetAsDate(D(2024, 1, 31));
    ended->UeberzeitvortragMember()->SetAsInteger(60);
    space.Save();
    TKernObjectList* ordered = e->orderedvorgabenMember();
    ASSERT_EQ(ordered->Count(), 3);
    // All three start on the same day, so the later keys decide: a record with an end comes first,
    // then the group's, then the own one.
    EXPECT_EQ(ordered->GetKernObject(0), ended);
    EXPECT_EQ(ordered->GetKernObject(1), groupRecord);
    EXPECT_EQ(ordered->GetKernObject(2), own);
    // The own record stands last and wins: 5 * 384 = 1920, against 5 * 480 = 2400 for the group
    // alone.
    EXPECT_EQ(e->GetWochenSollVorgabe(D(2024, 3, 4)), 1920);
    EXPECT_EQ(e->GetWochenSollGroupVorgabe(D(2024, 3, 4)), 2400);
    EXPECT_DOUBLE_EQ(e->GetBeschaeftigungsGradPer(D(2024, 3, 4)), 0.8);
    // The member gives per cent where the method above gives a fraction, and it is derived for the
    // pinned day, on which the same two open records apply.
    EXPECT_DOUBLE_EQ(e->BeschaeftigungsGradMember()->GetAsFloat(), 80.0);
    EXPECT_EQ(e->WochenSollZeitMember()->GetAsInteger(), 1920);
    EXPECT_EQ(e->TagesSollZeitMember()->GetAsInteger(), 384);
    EXPECT_EQ(e->WTageMember()->GetAsString(), "384,384,384,384,384,0,0");
    // The earlier reads have already derived the members, so the next line also checks that a
    // change of the record reaches the daily target through the weekly one.
    own->WTageMember()->SetAsString("420,420,420,420,422,0,0");
    EXPECT_EQ(e->TagesSollZeitMember()->GetAsInteger(), 420) << "2102 / 5 = 420.4, and the member follows";
}

TEST_F(Worktime, RecordsNeedAValueAnOwnerAndSupervisorsToCreateThem) {
    TProjektbearbeiter* e = Employee();
    TBearbeiterVorgabe* r = Record(e, D(2024, 1, 1));
    EXPECT_EQ(Messages(r), std::vector<std::string>{"Vorgabe hat keinen Wert gesetzt"});
    // Zero is a value and null is none, so a carry-over of 0 makes the record valid.
    r->UeberzeitvortragMember()->SetAsInteger(0);
    EXPECT_TRUE(Messages(r).empty());
    // The record has a Soll but no owner, so the missing owner must be the one message.
    auto* orphan = space.New<TBearbeiterVorgabe>("BearbeiterVorgabe");
    orphan->SollMember()->SetAsInteger(1);
    EXPECT_EQ(Messages(orphan), std::vector<std::string>{"Bearbeiter nicht zugeordnet"});
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] {
                  // The context has to stay alive during the call below; it lies in the same
                  // lambda for that reason.
                  TSystemContext context(*space.Session());  // past the member rights, which refuse it finally
                  r->CheckLinkMember("BEARBEITER", login, 0, true);
              })
                  .find("Bearbeiter einer Vorgabe kann nicht geändert werden."),
              0u);
    bool isFinal = false;
    // The supervisor right lies above the kinds everyone has, so the empty list refuses it and the
    // next line grants it.
    EXPECT_FALSE(TBearbeiterVorgabe::DoCheckCreate(space.Session(), nullptr, isFinal));
    kinds = {kRightSupervisor};
    EXPECT_TRUE(TBearbeiterVorgabe::DoCheckCreate(space.Session(), nullptr, isFinal));
    auto* fresh = space.New<TBearbeiterVorgabe>("BearbeiterVorgabe");
    // The date is the pinned day without its half day, which shows that the time of the clock was
    // dropped.
    EXPECT_EQ(fresh->datumMember()->GetAsDateTime(), D(2024, 6, 15));
    EXPECT_TRUE(fresh->SollMember()->IsNull());
    r->WTageMember()->SetAsString("480,480,480,480,480,0,0");
    EXPECT_EQ(r->WSollMember()->GetAsInteger(), 2400);
}

TEST_F(Worktime, TheWeeklyDistributionAidSpreadsATargetAndALevel) {
    auto* h = space.New<TWTageHelper>();
    // The standard week has to be set first, because a level without a positive standard changes
    // nothing.
    h->stdWochensollMember()->SetAsFloat(2400);
    // Half of 2400 is 1200, which makes 240 on each of the first five days.
    h->SetBeschaeftigungsgrad(50);
    std::vector<double> days;
    for (TBAFloat* m : {h->soll0Member(), h->soll1Member(), h->soll2Member(), h->soll3Member(), h->soll4Member(),
                        h->soll5Member(), h->soll6Member()})
        days.push_back(m->GetAsFloat());
    EXPECT_EQ(days, (std::vector<double>{240, 240, 240, 240, 240, 0, 0}));
    EXPECT_DOUBLE_EQ(h->wochensollMember()->GetAsFloat(), 1200);
    // The level is derived again from the days, 1200 / 2400 * 100, so the way back gives the
    // number that was set.
    EXPECT_DOUBLE_EQ(h->BeschaeftigungsgradMember()->GetAsFloat(), 50);
}

// ------------------------------------------------------------ absences

TEST_F(Worktime, AbsencesTakeFreeTimeThenHolidaysThenCompensation) {
    TProjektbearbeiter* e = Employee();
    // The day has 504 minutes, which no case uses as a given length, so a whole-day absence cannot
    // be mistaken for one in minutes.
    Record(e, D(2024, 1, 1), "504,504,504,504,504,0,0");
    TAbwesenheitsTyp* frei = Type(0, "FREI");
    TAbwesenheitsTyp* ferien = Type(1, "FERIEN");
    TAbwesenheitsTyp* kompensation = Type(2, "KOMP");
    space.Save();
    struct Case {
        const char* name;
        std::vector<std::pair<TAbwesenheitsTyp*, int>> absences;  // minutes, -1 the whole day
        int sollzeit, ferienbezug, verfuegbar, frei;
    };
    // The five cases run on 3 to 7 June, so none sees the absences of another and the week can be
    // summed at the end.
    int day = 3;  // a Monday to Friday each, in June 2024
    // Free time lowers the target itself, 504 - 120 = 384, and the holiday of 480 is then cut to
    // those 384. Compensation leaves the target at 504 and lowers only the time available: 504 -
    // 100 = 404.
    for (const Case& c : std::vector<Case>{
             {"whole-day holiday", {{ferien, -1}}, 504, 504, 0, 0},
             {"holiday of 240 minutes", {{ferien, 240}}, 504, 240, 264, 0},
             {"free 120 and holiday 480", {{frei, 120}, {ferien, 480}}, 384, 384, 0, 120},
             {"whole-day compensation", {{kompensation, -1}}, 504, 0, 0, 0},
             {"compensation of 100 minutes", {{kompensation, 100}}, 504, 0, 404, 0}}) {
        for (const auto& [type, minutes] : c.absences) Absence(e, type, D(2024, 6, day), minutes);
        // Each case is asked for its single day, by a new calculator made after its absences
        // exist.
        TArbeitszeitCalc calc(e, D(2024, 6, day), D(2024, 6, day), nullptr, false);
        EXPECT_EQ(calc.GetSollzeit(), c.sollzeit) << c.name;
        EXPECT_EQ(calc.GetFerienbezug(), c.ferienbezug) << c.name;
        EXPECT_EQ(calc.GetVerfuegbar(), c.verfuegbar) << c.name;
        EXPECT_EQ(calc.GetFreiMinuten(), c.frei) << c.name;
        ++day;
    }
    // The week of 3 to 9 June with all of them, and the inactive one that does not count.
    TAbwesenheit* off = Absence(e, ferien, D(2024, 6, 10));
    // The inactive holiday lies on Monday 10 June. That day keeps its full target and adds nothing
    // to the holidays taken.
    off->AktivMember()->SetAsBoolean(false);
    TArbeitszeitCalc week(e, D(2024, 6, 3), D(2024, 6, 10), nullptr, false);
    // Four of the five days and the 10th have 504 each, the day with 120 free minutes 384. The
    // weekend between them adds nothing.
    EXPECT_EQ(week.GetSollzeit(), 504 * 4 + 384 + 504);
    EXPECT_EQ(week.GetFerienbezug(), 504 + 240 + 384);
    // Before the entry nothing counts.
    e->EintrittPerMember()->SetAsDate(D(2024, 7, 1));
    EXPECT_EQ(TArbeitszeitCalc(e, D(2024, 6, 3), D(2024, 6, 10), nullptr, false).GetSollzeit(), 0);
}

TEST_F(Worktime, PersonalAbsencesGovernGroupAbsencesOfTheSameDays) {
    TProjektbearbeiter* e = Employee();
    Record(e, D(2024, 1, 1), "504,504,504,504,504,0,0");
    TAbwesenheitsTyp* ferien = Type(1, "FERIEN");
    Absence(group, ferien, D(2024, 6, 3), 300, D(2024, 6, 7));
    Absence(e, ferien, D(2024, 6, 4), 100, D(2024, 6, 5));
    space.Save();
    TArbeitszeitCalc calc(e, D(2024, 6, 3), D(2024, 6, 9), nullptr, false);
    // Tuesday and Wednesday count the employee's own 100 minutes in place of the group's 300, not
    // on top of them; the other three days keep the group's.
    EXPECT_EQ(calc.GetFerienbezug(), 300 + 100 + 100 + 300 + 300);
    // Holidays are not taken off the target, so five full days remain.
    EXPECT_EQ(calc.GetSollzeit(), 5 * 504);
    TArbeitszeitCalc groupOnly(e, D(2024, 6, 3), D(2024, 6, 9), nullptr, false);
    // The option is set before the first question. With personal absences left out, the group's
    // 300 minutes apply on each of the five days.
    groupOnly.OnlyGroupAbsences = true;
    EXPECT_EQ(groupOnly.GetFerienbezug(), 5 * 300);
}

TEST_F(Worktime, AbsencesCorrectTheirDatesAndNeedATypeWhenTheyBelongToAnEmployee) {
    TProjektbearbeiter* e = Employee();
    TAbwesenheitsTyp* ferien = Type(1, "FERIEN");
    TAbwesenheit* a = Absence(e, ferien, D(2024, 6, 10), -1, D(2024, 6, 12));
    // The type was made with the number 1, and the absence takes that number over when it is given
    // the type.
    EXPECT_EQ(a->TypMember()->GetAsInteger(), 1);
    // The end moves before the start of 10 June and pulls the start along, so that the period does
    // not run backwards.
    a->BisDatumMember()->SetAsDate(D(2024, 6, 5));
    EXPECT_EQ(a->DatumMember()->GetAsDateTime(), D(2024, 6, 5));
    // The other way round, a start after the end pushes the end to the same day.
    a->DatumMember()->SetAsDate(D(2024, 6, 8));
    EXPECT_EQ(a->BisDatumMember()->GetAsDateTime(), D(2024, 6, 8));
    // The missing type is an error for an employee's absence, while the group's absence below
    // passes without one.
    TAbwesenheit* untyped = Absence(e, nullptr, D(2024, 6, 10));
    EXPECT_EQ(Messages(untyped), std::vector<std::string>{"Abwesenheit hat keinen Typ"});
    TAbwesenheit* ofGroup = Absence(group, nullptr, D(2024, 6, 10));
    EXPECT_TRUE(Messages(ofGroup).empty());
    // The first absence uses this type, which blocks its deletion. The unused type below may go.
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { ferien->CheckDelete(true, nullptr); })
                  .find("Der Abwesenheits-Typ kann nicht gelöscht werden, da er verwendet wird."),
              0u);
    EXPECT_TRUE(Type(0, "UNUSED")->CheckDelete(false, nullptr));
    // Null as the new value stands for removing the owner, and that is refused.
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { a->CheckLinkMember("BEARBEITER", nullptr, 0, true); })
                  .find("Bearbeiter can't be removed."),
              0u);
    auto* fresh = space.New<TAbwesenheit>("Abwesenheit");
    // A new absence takes the pinned day and is active. Its minutes stay null, which is different
    // from 0.
    EXPECT_EQ(fresh->DatumMember()->GetAsDateTime(), D(2024, 6, 15));
    EXPECT_TRUE(fresh->AktivMember()->GetAsBoolean());
    EXPECT_TRUE(fresh->MinutenAbwesendMember()->IsNull());
}

TEST_F(Worktime, TheLockPeriodBindsEmployeesAndSupervisorsOnlyWhenTheSettingSaysSo) {
    TProjektbearbeiter* e = Employee();
    // The entry date draws the line: 20 May lies in the locked time and 20 June does not.
    e->EintrittPerMember()->SetAsDate(D(2024, 6, 1));  // before the entry is locked
    TAbwesenheit* locked = Absence(e, Type(1, "FERIEN"), D(2024, 5, 20));
    TAbwesenheit* open = Absence(e, nullptr, D(2024, 6, 20));
    // Both answers are reset before each question, so nothing of the previous one can leak into
    // the next.
    auto mayWrite = [&](TAbwesenheit* a, bool& isFinal) {
        bool result = false;
        isFinal = false;
        a->DoCheckRight(space.Session(), kRightWrite, "", nullptr, isFinal, result);
        return result;
    };
    bool isFinal = false;
    EXPECT_FALSE(mayWrite(open, isFinal)) << "another employee's absence";
    kinds = {kRightSupervisor};
    EXPECT_TRUE(mayWrite(open, isFinal));
    // A supervisor may write the employee's open absence, but the lock still refuses the earlier
    // one, and finally.
    EXPECT_FALSE(mayWrite(locked, isFinal));
    EXPECT_TRUE(isFinal);
    auto* setting = space.Setting<TBooleanProperty>("SupervisorBrichtSperren");
    // With the setting on, the same supervisor and the same absence give the opposite answer.
    setting->PropertyValueMember()->SetAsBoolean(true);
    EXPECT_TRUE(mayWrite(locked, isFinal));
    kinds = {kRightAdmin};
    // The setting is switched off again so that the next answers rest on the administrator right
    // alone.
    setting->PropertyValueMember()->SetAsBoolean(false);
    EXPECT_FALSE(mayWrite(locked, isFinal)) << "an administrator is no supervisor of the employee";
    EXPECT_FALSE(isFinal) << "but the lock does not bind him";
    // A saved absence moved into the locked period is validated again.
    kinds = {};
    // The login gets the same entry date, because the next steps use the login's own absence.
    login->EintrittPerMember()->SetAsDate(D(2024, 6, 1));
    TAbwesenheit* own = Absence(login, Type(1, "FERIEN2"), D(2024, 6, 20));
    // Saving comes first, so that the absence is no longer new when its date is changed.
    space.Save();
    EXPECT_TRUE(Messages(own).empty());
    space.Setting<TBooleanProperty>("CheckSperreAfterDatumChanged")->PropertyValueMember()->SetAsBoolean(true);
    // One day before the entry is enough to reach the locked time.
    own->DatumMember()->SetAsDate(D(2024, 5, 31));
    // The saved absence is listed among the newly created ones again, and the next line shows that
    // its date is now refused.
    EXPECT_TRUE(login->newlyCreatedObjectsMember()->Includes(own));
    EXPECT_EQ(Messages(own), std::vector<std::string>{"Datum liegt in gesperrtem Bereich"});
}

// ------------------------------------------------------------ holidays and salary

TEST_F(Worktime, HolidayEntitlementFollowsTheOwnTargetAgainstTheGroups) {
    TProjektbearbeiter* e = Employee();
    // The own week is half of the group's, 1200 against 2400 minutes, and that ratio drives the
    // entitlement below.
    TBearbeiterVorgabe* own = Record(e, D(2024, 1, 1), "240,240,240,240,240,0,0");
    TBearbeiterVorgabe* g = Record(group, D(2024, 1, 1), "480,480,480,480,480,0,0");
    g->FerienMember()->SetAsInteger(10080);
    space.Save();
    // The group's 10080 minutes are halved by the employment level: 10080 * 0.5 = 5040.
    EXPECT_EQ(e->GetFerienVorgabe(D(2024, 1, 1), D(2024, 12, 31)), 5040);
    EXPECT_EQ(e->GetFerienVorgabe(D(2024, 1, 1), D(2025, 12, 31)), 2 * 5040) << "two holiday years";
    // The absolute entitlement is not scaled by the level, so the half-time employee gets the full
    // 10080.
    own->FerienAbsolutMember()->SetAsInteger(10080);
    EXPECT_EQ(e->GetFerienVorgabe(D(2024, 1, 1), D(2024, 12, 31)), 10080);
    // The balance counts the whole current holiday year, the delimited one
    // only up to the date; before the entry only holidays taken count.
    e->EintrittPerMember()->SetAsDate(D(2024, 1, 1));
    Absence(e, Type(1, "FERIEN"), D(2024, 2, 5));  // a Monday of 240 minutes
    EXPECT_EQ(e->GetFerienSaldo(D(2024, 6, 30)), 10080 - 240);
    // The entitlement up to the end of June is taken from the calculation and not written as a
    // number; the test fixes how the delimited balance uses it, and that it is less than the whole
    // year's.
    const int32_t firstHalf = e->GetFerienVorgabe(D(2024, 1, 1), D(2024, 6, 30));
    EXPECT_EQ(e->GetFerienSaldoAbgegrenzt(D(2024, 6, 30)), firstHalf - 240);
    EXPECT_LT(firstHalf, 10080);
    // The carry-over on a day is the balance of the day before, so the holiday of 5 February is
    // not yet taken off.
    EXPECT_EQ(e->GetFerienVortrag(D(2024, 2, 5)), 10080) << "the day before the holiday";
    // The entry moves past the holiday already taken, so neither that day nor the year's
    // entitlement counts in February.
    e->EintrittPerMember()->SetAsDate(D(2024, 3, 1));
    EXPECT_EQ(e->GetFerienSaldo(D(2024, 2, 20)), 0);
}

TEST_F(Worktime, AMonthlySalaryIsSharedByTheDaysOfTheMonth) {
    TProjektbearbeiter* e = Employee();
    TBearbeiterVorgabe* r = Record(e, D(2024, 1, 1), "480,480,480,480,480,0,0");
    r->IsMonthMember()->SetAsBoolean(true);
    r->LohnMember()->SetAsCurrency(curr::FromInt(6000));
    r->GemeinkostenMember()->SetAsCurrency(curr::FromInt(3100));
    space.Save();
    // Calendar days are counted, not workdays: 6000 * 15 / 30 = 3000.
    EXPECT_EQ(e->GetLohn(D(2024, 6, 1), D(2024, 6, 15)), curr::FromInt(3000));
    EXPECT_EQ(e->GetLohn(D(2024, 6, 1), D(2024, 6, 30)), curr::FromInt(6000));
    EXPECT_EQ(e->GetGemeinkosten(D(2024, 7, 1), D(2024, 7, 1)), curr::FromInt(100));  // a day of 31
    // The member covers June because the clock is pinned there, and a full month gives the full
    // salary.
    EXPECT_EQ(e->LohnMember()->GetAsCurrency(), curr::FromInt(6000));  // the current month
}

TEST_F(Worktime, TheHolidayYearFollowsTheFirstUsableRuleOfTheGroups) {
    TProjektbearbeiter* e = Employee();
    auto* empty = space.New<TBenutzerGruppe>("BenutzerGruppe");
    auto* april = space.New<TBenutzerGruppe>("BenutzerGruppe");
    // The order of joining decides which rule is tried first, so the empty group is asked before
    // the one with the April rule.
    e->gruppenMember()->AddKernObject(empty);
    e->gruppenMember()->AddKernObject(april);
    // The blanks around the rule must not keep it from being read.
    april->FerienModeMember()->SetAsString(" 1.4. ");
    // The 15th of March lies before this year's start, so the holiday year began in April of the
    // year before. On 1 April itself the new one has begun.
    EXPECT_EQ(e->GetFerienPeriodeStart(D(2024, 3, 15)), D(2023, 4, 1));
    EXPECT_EQ(e->GetFerienPeriodeStart(D(2024, 4, 1)), D(2024, 4, 1));
    empty->FerienModeMember()->SetAsString("1.13.");  // no date: skipped
    EXPECT_EQ(e->GetFerienPeriodeStart(D(2024, 3, 15)), D(2023, 4, 1));
    // This rule starts the year on the day of entry. It stands in the earlier group and therefore
    // goes before the April rule.
    empty->FerienModeMember()->SetAsString("E");
    e->EintrittPerMember()->SetAsDate(D(2016, 2, 29));
    // The entry on 29 February has no such day in 2023, so the year starts on the 28th.
    EXPECT_EQ(e->GetFerienPeriodeStart(D(2023, 3, 10)), D(2023, 2, 28));
    // Without groups there is no rule left, and the holiday year is the calendar year.
    e->gruppenMember()->Clear();
    EXPECT_EQ(e->GetFerienPeriodeStart(D(2023, 3, 10)), D(2023, 1, 1));
}

// ------------------------------------------------------------ working time and balances

TEST_F(Worktime, WorkingTimeCountsServicesOfTheKindAndHolidays) {
    TProjektbearbeiter* e = Employee();
    Record(e, D(2024, 1, 1), "480,480,480,480,480,0,0");
    // A whole day on a Wednesday, so 480 minutes are added to each working time of the week.
    Absence(e, Type(1, "FERIEN"), D(2024, 6, 5));
    Service(e, D(2024, 6, 3), 300);
    Service(e, D(2024, 6, 4), 200, true);
    Service(e, D(2024, 6, 20), 1000);     // outside the period
    Service(Employee(), D(2024, 6, 3), 50);  // another employee's
    space.Save();
    const int32_t from = DayOf(D(2024, 6, 3)), to = DayOf(D(2024, 6, 9));
    // The last argument picks the services: 0 takes both kinds, 1 those not billed and 2 the
    // billed ones. The holiday of 480 counts in each.
    EXPECT_EQ(e->GetArbeitsZeit(from, to, nullptr, 0), 300 + 200 + 480);
    EXPECT_EQ(e->GetArbeitsZeit(from, to, nullptr, 1), 300 + 480);
    EXPECT_EQ(e->GetArbeitsZeit(from, to, nullptr, 2), 200 + 480);
    Service(e, D(2024, 6, 6), 7);  // unsaved: saved before the sum
    EXPECT_EQ(e->GetArbeitsZeit(from, to, nullptr, 0), 300 + 200 + 480 + 7);
    EXPECT_EQ(e->GetSollZeitVonBis(D(2024, 6, 3), D(2024, 6, 9)), 5 * 480);
    // The services in June are not holidays yet, because no holiday activity has been named in the
    // settings.
    EXPECT_EQ(e->GetFerien(D(2024, 6, 1), D(2024, 6, 30)), 480);
    // Services on the holiday activity are holidays taken too, open and billed.
    auto* holidays = space.New<TTaetigkeit>("Taetigkeit");
    holidays->CodeMember()->SetAsString("FERIEN");
    space.Save();  // a setting names stored objects
    space.Setting<TObjectProperty>("FerienTaetigkeit")->SetObject(holidays);
    for (bool billed : {false, true}) {
        // One service is open with 120 minutes and one billed with 60, so the sum shows whether
        // both kinds are counted.
        TLeistung* s = Service(e, D(2024, 6, 12), billed ? 60 : 120, billed);
        static_cast<TKernObjectReference*>(s->MemberByName("typ"))->SetKernObject(holidays);
    }
    Service(e, D(2024, 6, 13), 45);  // no activity: work, no holiday
    space.Save();
    // The absence and the two services on the holiday activity make 660; the service of 45 minutes
    // stays out.
    EXPECT_EQ(e->GetFerien(D(2024, 6, 1), D(2024, 6, 30)), 480 + 120 + 60);
}

TEST_F(Worktime, ACarryOverStartsTheNextYearsBalances) {
    TProjektbearbeiter* e = Employee();
    e->EintrittPerMember()->SetAsDate(D(2024, 1, 1));
    TBearbeiterVorgabe* r = Record(e, D(2024, 1, 1), "480,480,480,480,480,0,0");
    // An absolute entitlement keeps the holiday side simple: 12000 for the year, whatever the
    // employment level.
    r->FerienAbsolutMember()->SetAsInteger(12000);
    TLeistung* december = Service(e, D(2024, 12, 2), 2000);
    Service(e, D(2025, 1, 6), 500);
    // Monday to Friday, which makes 5 * 480 = 2400 minutes taken.
    Absence(e, Type(1, "FERIEN"), D(2024, 3, 4), -1, D(2024, 3, 8));
    space.Save();
    const int32_t overtime = e->GetUeberzeitSaldo(D(2024, 12, 31));
    const int32_t holidays = e->GetFerienSaldo(D(2024, 12, 31));
    // Worked: 2000 and a week of holidays; target: the workdays of 2024.
    EXPECT_EQ(overtime, 2000 + 2400 - WorkdaysBetween(D(2024, 12, 31), D(2024, 1, 1)) * 480);
    EXPECT_EQ(holidays, 12000 - 2400);
    // The January balances are read before the carry-over exists, so the later lines can show that
    // it changes nothing.
    const int32_t january = e->GetUeberzeitSaldo(D(2025, 1, 10));
    const int32_t januaryHolidays = e->GetFerienSaldo(D(2025, 1, 10));
    // The balances themselves are carried over here; the two zeros are not what gets written, as
    // the values below show.
    e->MakeSaldoVortrag(true, true, false, false, 0, 0, false, D(2025, 1, 1));
    space.Save();
    TKernMultiLink* records = e->vorgabenMember();
    ASSERT_EQ(records->Count(), 2);
    // The second record in the list is the new one, after the record of 2024.
    auto* carry = static_cast<TBearbeiterVorgabe*>(records->GetKernObject(1));
    EXPECT_EQ(carry->datumMember()->GetAsDateTime(), D(2025, 1, 1));
    EXPECT_EQ(carry->UeberzeitvortragMember()->GetAsInteger(), overtime);
    EXPECT_EQ(carry->FerienvortragMember()->GetAsInteger(), holidays);
    EXPECT_EQ(e->GetUeberzeitVortrag(D(2025, 1, 1)), overtime);
    // The calculation now starts from the carry-over in place of the whole of 2024, and has to
    // arrive at the same figure.
    EXPECT_EQ(e->GetUeberzeitSaldo(D(2025, 1, 10)), january);
    EXPECT_EQ(e->GetFerienSaldo(D(2025, 1, 10)), januaryHolidays);
    EXPECT_EQ(e->GetUeberzeitVortragDatum(D(2025, 3, 1)), D(2025, 1, 1));
    EXPECT_EQ(e->GetFerienVortragDatum(D(2024, 3, 1)), D(2024, 1, 1)) << "the entry before any carry-over";
    // From now on the carry-over stands for 2024.
    december->MinutenIntMember()->SetAsInteger(1000);
    EXPECT_EQ(e->GetUeberzeitSaldo(D(2025, 1, 10)), january);
    EXPECT_EQ(e->GetUeberzeitSaldo(D(2024, 12, 31)), overtime - 1000);
    // A second transfer on the same key date writes into the same record.
    e->MakeSaldoVortrag(true, false, true, false, 77, 0, false, D(2025, 1, 1));
    EXPECT_EQ(records->Count(), 2);
    EXPECT_EQ(carry->UeberzeitvortragMember()->GetAsInteger(), 77);
    e->HasUeberzeitSaldoMember()->SetAsBoolean(false);
    // An employee marked as having no overtime balance gets 0, even though a carry-over of 77 is
    // stored.
    EXPECT_EQ(e->GetUeberzeitSaldo(D(2025, 1, 10)), 0);
}

TEST_F(Worktime, EvaluationYearsCoverTheServiceMonthsAndTheAbsencesAfterThem) {
    TProjektbearbeiter* e = Employee();
    e->EintrittPerMember()->SetAsDate(D(2024, 1, 1));
    Record(e, D(2024, 1, 1), "480,480,480,480,480,0,0");
    Record(group, D(2024, 1, 1), "480,480,480,480,480,0,0");
    // April is the first month with a service, so the sums start there although the employee
    // entered in January.
    Service(e, D(2024, 4, 10), 9000);
    Service(e, D(2024, 5, 10), 600);
    // The absence runs over the end of May, five workdays in May and three in June, while the last
    // service lies in May.
    Absence(e, Type(1, "FERIEN"), D(2024, 5, 27), -1, D(2024, 6, 5));
    space.Save();
    TKernObjectList years(space.System());
    // The results go into a list owned by the test; the member read further down derives its own.
    e->CalcAuswertJahre(0, 0, &years, nullptr);
    ASSERT_EQ(years.Count(), 1);
    auto* y = static_cast<TBearbeiterAuswertJahr*>(years.GetKernObject(0));
    EXPECT_EQ(y->JahrMember()->GetAsInteger(), 2024);
    EXPECT_EQ(y->WochenSollZeitMember()->GetAsInteger(), 2400);
    // March comes before the first service and stays at 0.
    EXPECT_EQ(y->Arbeitszeit3Member()->GetAsInteger(), 0);
    EXPECT_EQ(y->Arbeitszeit4Member()->GetAsInteger(), 9000);
    // April 2024 has 22 workdays, which makes a target of 10560 minutes.
    EXPECT_EQ(y->Sollzeit4Member()->GetAsInteger(), 22 * 480);
    EXPECT_EQ(y->Mehrzeit4Member()->GetAsInteger(), 9000 - 22 * 480);
    // The running overtime equals April's own difference, 9000 - 10560 = -1560, because no earlier
    // month counts.
    EXPECT_EQ(y->Ueberzeit4Member()->GetAsInteger(), 9000 - 22 * 480);
    // The five holidays of late May are added to the service: 600 + 2400 = 3000.
    EXPECT_EQ(y->Arbeitszeit5Member()->GetAsInteger(), 600 + 5 * 480);
    EXPECT_EQ(y->Arbeitszeit6Member()->GetAsInteger(), 3 * 480) << "June holds the rest of the absence";
    // After the last day of the absence nothing is left to count.
    EXPECT_EQ(y->Arbeitszeit7Member()->GetAsInteger(), 0);
    EXPECT_EQ(e->AuswertJahreMember()->Count(), 1);
    e->HasUeberzeitSaldoMember()->SetAsBoolean(false);
    // A fresh list keeps the second run apart from the first, which was calculated with the
    // overtime balance still on.
    TKernObjectList again(space.System());
    e->CalcAuswertJahre(0, 0, &again, nullptr);
    ASSERT_EQ(again.Count(), 1);
    EXPECT_EQ(static_cast<TBearbeiterAuswertJahr*>(again.GetKernObject(0))->Mehrzeit4Member()->GetAsInteger(), 0);
}

TEST_F(Worktime, TheMonthTableClipsItsMonthsToItsRange) {
    TProjektbearbeiter* e = Employee();
    Record(e, D(2024, 1, 1), "480,480,480,480,480,0,0");
    space.Save();
    auto* t = space.New<TBearbJahr>();
    t->bearbeiterMember()->SetKernObject(e);
    // Setting the year fills in the range, from the first to the last day of that year.
    t->jahrMember()->SetAsInteger(2024);
    EXPECT_EQ(t->vonDatumMember()->GetAsDateTime(), D(2024, 1, 1));
    EXPECT_EQ(t->bisDatumMember()->GetAsDateTime(), D(2024, 12, 31));
    // A start within the same year only shortens the range, and the year stays.
    t->vonDatumMember()->SetAsDate(D(2024, 3, 15));
    EXPECT_EQ(t->jahrMember()->GetAsInteger(), 2024);
    // Months wholly before the start are null and not 0, so the table can tell them from a month
    // without a target.
    EXPECT_TRUE(t->Soll1Member()->IsNull());
    EXPECT_TRUE(t->Soll2Member()->IsNull());
    // 15 March is a Friday; with the ten workdays of the next two full weeks that makes 11.
    EXPECT_EQ(t->Soll3Member()->GetAsInteger(), 11 * 480);  // 15 to 31 March
    EXPECT_EQ(t->Soll12Member()->GetAsInteger(), 22 * 480);
    // A month within the range that has no holidays shows 0, unlike the months before it.
    EXPECT_EQ(t->Ferien3Member()->GetAsInteger(), 0);
    int32_t sum = 0;
    // The sum is built month by month over the range, with March beginning on the 15th as in the
    // table.
    for (int month = 3; month <= 12; ++month)
        sum += e->GetSollZeitVonBis(std::max(D(2024, month, 1), D(2024, 3, 15)), D(2024, month, DaysInMonth(2024, month)));
    EXPECT_EQ(t->SollSumMember()->GetAsInteger(), sum);
    // A start in another year takes that whole year.
    t->vonDatumMember()->SetAsDate(D(2023, 5, 1));
    // The requested 1 May does not survive: the range below runs from 1 January to 31 December
    // 2023.
    EXPECT_EQ(t->jahrMember()->GetAsInteger(), 2023);
    EXPECT_EQ(t->vonDatumMember()->GetAsDateTime(), D(2023, 1, 1));
    EXPECT_EQ(t->bisDatumMember()->GetAsDateTime(), D(2023, 12, 31));
}

}  // namespace
}  // namespace kalmor::test
