// The service list: the panels of an employee's own day, the timer on the
// injected clock (its next tick, the old-timer question, the adjustment, its
// ticks running no statement), the two-week overview against the stored
// services, presence rows, a service typed into the new row and one given up
// with Escape, and a picture of the whole window (LeistungListScreenshot).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "binding/ManualToolkit.h"
#include "business/common/AmountsAndTimes.h"
#include "business/worktime/Arbeitszeiten.h"
#include "gui/business/services/LeistungListRules.h"
#include "gui/business/services/tests/GridTyping.h"
#include "gui/business/services/tests/ServiceListSpace.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/models/KernGridModel.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernAttributes.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"

namespace kalmor::test {
namespace {

// The timer rules are checked first as plain functions, then the list is opened on a container
// filtered to one day, with its panels switched on by settings. Services are made and saved, the
// form is opened, and after Round the texts of the grid, the week overview and the timer panel are
// read back. Time stands still unless a test moves it: the pinned clock says what time it is and
// the stepped loop fires the timer, so a tick needs both moved, the clock first. Today is Friday,
// 18 December 2026, which the dates and week columns below rely on.
TEST(ServiceListRules, TheTimerTicksAtTheNextFullMinuteOfTheTimedTotal) {
    struct Case {
        int32_t timerSekunden, elapsed, interval;
    };
    // The wait is 60 seconds less what the total has passed of its current minute: 1801 + 25 =
    // 1826 seconds are 26 past a full minute, which leaves 34 seconds. A total exactly on a minute
    // waits a whole one, so the interval lies between 1000 and 60000 and is never 0.
    for (const Case& c : std::vector<Case>{{1801, 25, 34000}, {0, 0, 60000}, {59, 0, 1000}, {60, 0, 60000},
                                           {30, 45, 45000}, {0, 119, 1000}}) {
        EXPECT_EQ(TimerRestartMilliseconds(c.timerSekunden, c.elapsed), c.interval) << c.timerSekunden << "+" << c.elapsed;
    }
    // Seconds are cut off and not rounded: 1826 seconds are 30 minutes and 26 seconds and show
    // "0:30", and one second before eleven hours still shows "10:59".
    EXPECT_EQ(TimerTimeText(0), "0:00");
    EXPECT_EQ(TimerTimeText(1826), "0:30");
    EXPECT_EQ(TimerTimeText(3600 * 10 + 59 * 60 + 59), "10:59");
}

// Finds cells by the expression of their column instead of by position, so the tests do not depend
// on the order of the columns.
class ServiceList : public ServiceListSpace {
protected:
    // Gives -1 when no column has the expression.
    int Column(const std::string& expression) const {
        xongrid::TKernGridColumns& columns = form->theGrid->Grid().Columns();
        for (int i = 0; i < columns.Count(); ++i)
            if (columns.GetItem(i)->KernProperties().GetExpression() == expression) return i;
        return -1;
    }
    // Rows count from the first service here, since the model is asked directly. The grid's own
    // SetCurrentCell counts the fixed rows too, so the same service has a higher row number there.
    std::string Cell(int row, const std::string& expression) const {
        return form->theGrid->View().Model().index(row, Column(expression)).data().toString().toStdString();
    }
    // Row 0 holds the headings, row 1 the week before and row 2 the week of the filtered day.
    // Column 0 is the week number, 1 to 7 are Monday to Sunday and 8 is the total.
    std::string Week(int row, int column) const { return form->grdWoche->item(row, column)->text().toStdString(); }
    void ShowAllPanels() const {
        for (const char* name : {"ShowTimer", "ShowPraesenzList", "ShowWochenUebersicht", "ShowSollzeit"}) Show(name);
    }
    // Sets the employee's timer going without the start button, which allows a start in the past.
    TLeistungTimer* RunTimer(TOffeneLeistung* service, TDateTime started) const {
        TLeistungTimer* timer = user->GetTimer();
        timer->SetleistungObject(service);
        timer->StartZeitMember()->SetAsDateTime(started);
        return timer;
    }
};

TEST_F(ServiceList, OnlyOnesOwnDayShowsThePanelsAndOnlyTodayTheTimer) {
    ShowAllPanels();
    auto* other = New<TProjektbearbeiter>("Projektbearbeiter");
    struct Case {
        const char* what;
        TProjektbearbeiter* employee;
        TDateTime day;
        bool timer, others;
    };
    // The timer needs both the user's own list and today. The other panels need only the user's
    // own list, so yesterday still shows them.
    for (const Case& c : std::vector<Case>{{"own today", user, Today(), true, true},
                                           {"own yesterday", user, Today() - 1, false, true},
                                           {"another's today", other, Today(), false, true}}) {
        Open(Day(c.day, c.employee));
        EXPECT_EQ(form->grpTimer->isVisibleTo(form.get()), c.timer) << c.what;
        EXPECT_EQ(form->grpPraesenz->isVisibleTo(form.get()), c.others) << c.what;
        EXPECT_EQ(form->grpWoche->isVisibleTo(form.get()), c.others) << c.what;
        EXPECT_EQ(form->pnlSollzeit->isVisibleTo(form.get()), c.others) << c.what;
    }
    // Two days, or the unfiltered list, show none.
    TLeistungContainer* days = Day(Today());
    // Day filters on a single day; moving the end to tomorrow makes it a range of two.
    days->BisDatumMember()->SetAsDateTime(Today() + 1);
    Open(days);
    EXPECT_FALSE(form->pnlTimerPraesenz->isVisibleTo(form.get()));
    EXPECT_FALSE(form->grpWoche->isVisibleTo(form.get()));
    // Switching the timer's setting off hides it at once.
    Open(Day(Today()));
    ASSERT_TRUE(form->grpTimer->isVisibleTo(form.get()));
    Setting<TBooleanProperty>("ShowTimer");  // a second, false setting of the name does not count
    // The settings are searched by name because the one made by Show is not at hand here. Both
    // settings of this name end up false, the new one having been so already.
    for (int i = 0; i < System()->GetClassByExpressionName("BooleanProperty")->Count(); ++i) {
        auto* p = static_cast<TBooleanProperty*>(System()->GetClassByExpressionName("BooleanProperty")->GetKernObject(i));
        if (p->PropertyNameMember()->GetAsString() == "ShowTimer") p->PropertyValueMember()->SetAsBoolean(false);
    }
    Round();
    EXPECT_FALSE(form->grpTimer->isVisibleTo(form.get()));
    EXPECT_TRUE(form->grpPraesenz->isVisibleTo(form.get()));
}

TEST_F(ServiceList, TheTimerWritesTheMinutesAtEveryFullMinuteWithoutReadingTheDatabase) {
    ShowAllPanels();
    TProjekt* projekt = NewProjekt("P-1");
    TProjektPhase* phase = NewPhase(projekt, "10");
    TOffeneLeistung* service = NewService(projekt, Today(), 30, "Konzept");
    service->SetphaseObject(phase);
    Save();
    TSteppedEventLoop loop;
    Open(Day(Today()));
    // From here on the form's timer runs on the steps of this loop and not on real time.
    form->SetTimerEventLoop(&loop);
    EXPECT_TRUE(form->btnTimerStart->isVisibleTo(form.get()));
    EXPECT_EQ(form->edtTimer->text().toStdString(), "0:00");
    // The start button times the list's current service, so one has to be current before the
    // click.
    form->KernListHandle.SetCurrentIndex(0);
    Round();
    form->btnTimerStart->click();
    // Typed minutes go on from one second more.
    EXPECT_EQ(service->timerSekundenMember()->GetAsInteger(), 30 * 60 + 1);
    EXPECT_EQ(form->lblTimerLeistung->text().toStdString(), "P-1, 10, Konzept");
    EXPECT_TRUE(form->btnTimerRunning->isVisibleTo(form.get()));
    EXPECT_FALSE(form->btnTimerStart->isVisibleTo(form.get()));
    // The total starts at 1801 seconds, one past a full minute, so the first wait is 59 seconds.
    EXPECT_EQ(form->tmrTimer.Interval, std::chrono::milliseconds(59000));
    // A date counts in days, hence the division by the 86400 seconds of a day. The loop is not
    // moved here; the tick is called by hand to see one that falls between two full minutes.
    PinClock(Now() + 25.0 / 86400);
    form->tmrTimerTimer();
    EXPECT_EQ(form->tmrTimer.Interval, std::chrono::milliseconds(60000 - ((1801 + 25) % 60) * 1000));
    EXPECT_TRUE(form->tmrTimer.GetEnabled());
    EXPECT_EQ(form->edtTimer->text().toStdString(), "0:30");
    // The tick at the next full minute writes the minutes and waits a whole minute.
    PinClock(Now() + 34.0 / 86400);
    // The clock was moved first because the tick reads it: 1826 + 34 = 1860 seconds are exactly 31
    // minutes. With the loop advanced alone, the tick would find no time gone by.
    loop.Advance(std::chrono::milliseconds(34000));
    EXPECT_EQ(service->MinutenIntMember()->GetAsInteger(), 31);
    EXPECT_EQ(form->edtTimer->text().toStdString(), "0:31");
    EXPECT_EQ(form->tmrTimer.Interval, std::chrono::milliseconds(60000));
    EXPECT_EQ(Cell(0, "minutenInt"), "0:31");
    // The tick wrote into the object only: nothing waits for the database but the minutes.
    EXPECT_EQ(service->GetPersistenceState(), bpsModified);
    // The buttons move the running time by a minute each.
    form->btnTimerUp->click();
    // The running time goes from 31 up to 32 minutes, then with two clicks down to 30.
    EXPECT_EQ(form->edtTimer->text().toStdString(), "0:32");
    form->btnTimerDown->click();
    form->btnTimerDown->click();
    EXPECT_EQ(form->edtTimer->text().toStdString(), "0:30");
    form->btnTimerStop->click();
    EXPECT_FALSE(form->tmrTimer.GetEnabled());
    EXPECT_EQ(user->GetTimer()->leistungObject(), nullptr);
    EXPECT_TRUE(form->btnTimerStart->isVisibleTo(form.get()));
    EXPECT_EQ(form->edtTimer->text().toStdString(), "0:00");
}

// The same list with every statement of the space recorded.
class ServiceListStatements : public ServiceList {
protected:
    // Chosen in the constructor, which the test framework runs before SetUp, so the recording is
    // already asked for when the space is set up.
    ServiceListStatements() { recordStatements = true; }
};

TEST_F(ServiceListStatements, TheTimerTicksWithoutARoundTripToTheDatabase) {
    ShowAllPanels();
    TOffeneLeistung* service = NewService(NewProjekt("P-1"), Today(), 30, "Konzept");
    Save();
    TSteppedEventLoop loop;
    Open(Day(Today()));
    form->SetTimerEventLoop(&loop);
    form->KernListHandle.SetCurrentIndex(0);
    Round();
    form->btnTimerStart->click();
    Round();
    ASSERT_TRUE(form->tmrTimer.GetEnabled());
    fbtest::StatementLog& statements = fbtest::RecordedStatements();
    // Emptied only now, so that the statements run by saving, opening and starting the timer do
    // not count.
    statements.texts.clear();
    // Five full minutes: every tick writes the minutes that the list and the
    // panels then show, out of the objects in memory.
    for (int minute = 1; minute <= 5; ++minute) {
        // Copied before the loop moves, because the tick sets the next interval. The first is 59
        // seconds, since the start put the total at 1801, and the following ones are 60.
        const std::chrono::milliseconds interval = form->tmrTimer.Interval;
        PinClock(Now() + static_cast<double>(interval.count()) / 86400000.0);
        loop.Advance(interval);
        Round();
        EXPECT_EQ(service->MinutenIntMember()->GetAsInteger(), 30 + minute);
    }
    EXPECT_EQ(form->edtTimer->text().toStdString(), "0:35");
    EXPECT_EQ(Cell(0, "minutenInt"), "0:35");
    // Row 2 and column 5 are the Friday of this week, which is today.
    EXPECT_EQ(Week(2, 5), "0:35");
    EXPECT_EQ(form->lblArbeitszeit->text().toStdString(), "0:35");
    // The recorded texts are joined so that a failure names the statements and not just their
    // number.
    std::string ran;
    for (const std::string& text : statements.texts) ran += "\n" + text;
    EXPECT_TRUE(statements.texts.empty()) << statements.texts.size() << " statements:" << ran;
    // The log sees the space's connection: saving the ticked minutes runs one.
    Save();
    EXPECT_FALSE(statements.Holding("UPDATE").empty());
    form->SetTimerEventLoop(nullptr);  // the loop ends before the form
}

TEST_F(ServiceList, ATimerOfAnotherDayAsksBeforeItsMinutesAreCredited) {
    ShowAllPanels();
    TProjekt* projekt = NewProjekt("P");
    struct Case {
        bool yes;
        int32_t minutes;
    };
    // A no takes the minutes back to the 30 stored before the timer ran; a yes keeps the 150.
    for (const Case& c : std::vector<Case>{{false, 30}, {true, 150}}) {
        TOffeneLeistung* service = NewService(projekt, Today() - 1, 30, "gestern");
        // The timed seconds match the 30 minutes, so the two hours since the start below bring the
        // service to 150 minutes, and the question speaks of the 120 added.
        service->timerSekundenMember()->SetAsInteger(30 * 60);
        Save();
        RunTimer(service, Now() - 2.0 / 24);
        Open(Day(Today()));
        // Showing the panel ticks once: the running time is in the service.
        EXPECT_EQ(service->MinutenIntMember()->GetAsInteger(), 150);
        std::vector<std::string> asked;
        // The question belongs to the form object, so it is replaced after Open and before the
        // click that asks it.
        form->AskOldTimer = [&](const std::string& message) {
            asked.push_back(message);
            return c.yes;
        };
        form->btnTimerStop->click();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0],
                  "Die aktuelle Timer-Leistung ist nicht von Heute.\n"
                  "Sollen die aufgelaufenen 120 Minuten dieser Leistung vom 17.12.2026 gutgeschrieben werden ?");
        EXPECT_EQ(service->MinutenIntMember()->GetAsInteger(), c.minutes) << c.yes;
        EXPECT_EQ(user->GetTimer()->leistungObject(), nullptr);
    }
    // Today's service or no service asks nothing.
    TLeistungTimer* timer = user->GetTimer();
    EXPECT_EQ(OldTimerCaseOf(timer, Now()), TOldTimerCase::Yes);
    // Only a missing timer gives No here; a timer that holds no service gives Yes, as the line
    // above shows.
    EXPECT_EQ(OldTimerCaseOf(nullptr, Now()), TOldTimerCase::No);
    RunTimer(NewService(projekt, Today(), 5, "heute"), Now());
    EXPECT_EQ(OldTimerCaseOf(timer, Now()), TOldTimerCase::Yes);
}

TEST_F(ServiceList, TheWeekOverviewSumsTheStoredServicesOfTwoWeeks) {
    Show("ShowWochenUebersicht");
    TProjekt* projekt = NewProjekt("P");
    auto* other = New<TProjektbearbeiter>("Projektbearbeiter");
    const TDateTime monday = EncodeDate(2026, 12, 14);  // this week's
    NewService(projekt, monday - 7, 60, "Montag davor");
    NewService(projekt, monday - 5, 0, "ohne Zeit");
    NewService(projekt, monday + 2, 90, "Mittwoch");
    NewService(projekt, monday + 2, 15, "auch Mittwoch");
    NewService(projekt, monday + 4, 45, "Freitag");
    // This is the Sunday before the two weeks shown. Neither it nor the other employee's service
    // below may appear in a cell or a total.
    NewService(projekt, monday - 8, 600, "zu früh");
    NewService(projekt, monday + 2, 300, "fremd", other);
    Save();
    TLeistungContainer* container = Day(Today());
    Open(container);
    EXPECT_EQ(Week(0, 0), "Woche");
    EXPECT_EQ(Week(0, 1), "Mo");
    EXPECT_EQ(Week(0, 8), "Total");
    EXPECT_EQ(Week(1, 0), "50 ");
    EXPECT_EQ(Week(2, 0), "51 ");
    EXPECT_EQ(Week(1, 1), "1:00");
    EXPECT_EQ(Week(1, 3), "");  // 0 minutes: an empty cell
    // Both services of the day are summed: 90 + 15 = 105 minutes.
    EXPECT_EQ(Week(2, 3), "1:45");
    EXPECT_EQ(Week(2, 1), "");
    // The totals are the employee's stored minutes of each week.
    const auto day = [](TDateTime d) { return static_cast<int32_t>(d); };
    // The shown totals are compared with the separate count of stored minutes, so the overview and
    // that count cannot drift apart unnoticed.
    EXPECT_EQ(Week(1, 8), FormatMinutes(1, static_cast<double>(StoredServiceMinutes(user, day(monday - 7), day(monday - 1), 0))));
    EXPECT_EQ(Week(2, 8), FormatMinutes(1, static_cast<double>(StoredServiceMinutes(user, day(monday), day(monday + 6), 0))));
    // The fixed text guards against both sides being wrong alike: 90 + 15 + 45 = 150 minutes.
    EXPECT_EQ(Week(2, 8), "2:30");
    // A week without minutes shows its zero total.
    container->VonDatumMember()->SetAsDateTime(monday + 14);
    container->BisDatumMember()->SetAsDateTime(monday + 14);
    Round();
    // The rows now stand for the weeks from 21 and from 28 December, and neither has a service. A
    // day without minutes stays empty while a total reads "0:00".
    EXPECT_EQ(Week(2, 4), "");
    EXPECT_EQ(Week(2, 8), "0:00");
    EXPECT_EQ(Week(1, 8), "0:00");
    // A double click on a day shows it.
    form->grdWocheDblClick(1, 3);
    Round();
    // Row 1 is now the week from 21 December and column 3 its Wednesday, so the day is the 23rd,
    // nine days after the Monday this test counts from.
    EXPECT_EQ(container->VonDatumMember()->GetAsDateTime(), monday + 9);
    EXPECT_EQ(container->BisDatumMember()->GetAsDateTime(), monday + 9);
    // The heading row and the total column stand for no single day, so a double click there leaves
    // the filter as it is.
    form->grdWocheDblClick(0, 3);
    form->grdWocheDblClick(1, 8);
    EXPECT_EQ(container->VonDatumMember()->GetAsDateTime(), monday + 9);
}

TEST_F(ServiceList, ANewPresenceRowIsDatedOnTheFilteredDayOrToday) {
    Show("ShowPraesenzList");
    // A day other than today, so that the filtered day can be told apart from the fallback to
    // today.
    const TDateTime day = Today() - 3;
    TLeistungContainer* container = Day(day);
    Open(container);
    ASSERT_TRUE(form->grpPraesenz->isVisibleTo(form.get()));
    auto* time = dynamic_cast<TPraesenzZeit*>(form->PraesenzNewAtEnd());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->bearbeiterObject(), user);
    EXPECT_EQ(time->datumMember()->GetAsDateTime(), day);
    // With the filter off there is no single day to take the date from, and the new row falls back
    // to today.
    container->FilteredMember()->SetAsBoolean(false);
    Round();
    time = dynamic_cast<TPraesenzZeit*>(form->PraesenzNewAtEnd());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->datumMember()->GetAsDateTime(), Today());
    // Without an employee behind the container there is no presence row.
    auto* nobodys = New<TLeistungContainer>("LeistungContainer");
    // The container has its role but no employee, so the missing row below follows from the
    // employee alone.
    nobodys->SetRolleObject(servicesType->RolleAObject());
    Open(nobodys);
    EXPECT_EQ(form->PraesenzNewAtEnd(), nullptr);
}

TEST_F(ServiceList, AServiceTypedIntoTheNewRowIsPricedAndEscapeGivesUpAnIncompleteOne) {
    TProjekt* projekt = NewProjekt("P");
    // A rate of 120.00 an hour; the 45 minutes typed below come to 90.00, which is 900000 in
    // ten-thousandths.
    projekt->xAnsatzExtMember()->SetAsCurrency(Currency::FromScaled(1200000));
    Save();
    TLeistungContainer* container = Day(Today());
    Open(container);
    TKernGridView& view = form->theGrid->View();
    ASSERT_TRUE(form->theGrid->Grid().NewRowShown());
    TxonKernGridEditor& editor = form->theGridEditing->Editor();
    // The project chosen on the new row, then the text and the minutes typed.
    auto* project = dynamic_cast<TKernObjectReference*>(editor.GhostElement(Column("projekt")));
    ASSERT_NE(project, nullptr);
    // What is set on the new row's ghost element has to reach the service that typing then
    // creates; the check of its project below depends on it.
    project->SetKernObject(projekt);
    TxonKernGrid& grid = form->theGrid->Grid();
    // Asks for the editor anew each time, since it changes with the cell being edited; null when
    // no line edit is open.
    auto cellEdit = [&] { return qobject_cast<QLineEdit*>(form->theGridEditing->EditorWidget()); };
    auto type = [&](int row, const std::string& expression, const char* text) {
        TypeIntoCell(*form->theGrid, *form->theGridEditing, Column(expression), row, text, Round);
    };
    type(grid.RowCount() - 1, "text", "Beratung");
    // The text was typed into the last row, the new one. That made a service, which is now the
    // first row below the fixed ones, so the minutes go there.
    type(grid.GetFixedRows(), "minutenInt", "0:45");
    ASSERT_EQ(container->EintraegeMember()->Count(), 1);
    auto* service = dynamic_cast<TOffeneLeistung*>(container->EintraegeMember()->GetKernObject(0));
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->TextMember()->GetAsString(), "Beratung");
    EXPECT_EQ(service->ProjektObject(), projekt);
    EXPECT_EQ(service->BearbeiterObject(), user);
    EXPECT_EQ(service->DatumMember()->GetAsDateTime(), Today());
    EXPECT_EQ(service->MinutenIntMember()->GetAsInteger(), 45);
    // Priced by the project's rate; the list shows the service's own figures.
    EXPECT_EQ(service->AnsatzIntMember()->GetAsCurrency(), Currency::FromScaled(1200000));
    EXPECT_EQ(service->WertIntMember()->GetAsCurrency(), Currency::FromScaled(900000));
    EXPECT_EQ(Cell(0, "wertInt"), service->WertIntMember()->GetStringRepresentation(1));
    EXPECT_EQ(Cell(0, "wertInt"), "90.00");
    EXPECT_EQ(Cell(0, "minutenInt"), "0:45");
    // With a single service in the list, each sum equals that service's own cell.
    EXPECT_EQ(form->theGrid->SummaryBand().SumText(Column("wertInt")), "90.00");
    EXPECT_EQ(form->theGrid->SummaryBand().SumText(Column("minutenInt")), "0:45");
    Save();
    EXPECT_EQ(service->GetPersistenceState(), bpsOld);

    // A row begun on the new row and left with Escape is gone again.
    grid.SetCurrentCell(Column("text"), grid.RowCount() - 1);
    Round();
    // One key is enough to open the editor and to add a service to the container, which is why two
    // are counted before Escape.
    QTest::keyClick(&view, Qt::Key_X);
    Round();
    ASSERT_EQ(container->EintraegeMember()->Count(), 2);
    ASSERT_NE(cellEdit(), nullptr);
    // The key goes to the open editor, as it would for a user, and not to the grid's view.
    QTest::keyClick(cellEdit(), Qt::Key_Escape);
    Round();
    EXPECT_EQ(container->EintraegeMember()->Count(), 1);
    // The services are fetched from the database as well, because an entry gone from the container
    // could still have left a stored one behind.
    std::unique_ptr<TKernObjectList> stored(TKernObjectList::CreateTypedList(System(), TOffeneLeistung::StaticClass()));
    System()->FetchObjectsBySQLCondition(stored.get(), System()->GetSystemRTInfo()->FindClassByExpressionName("OffeneLeistung"),
                                         "", "");
    EXPECT_EQ(stored->Count(), 1);
}

TEST_F(ServiceList, Screenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest LeistungListScreenshot)";
    ShowAllPanels();
    TProjekt* projekt = NewProjekt("2026-014");
    projekt->xAnsatzExtMember()->SetAsCurrency(Currency::FromScaled(1500000));
    TProjektPhase* phase = NewPhase(projekt, "20");
    const TDateTime monday = EncodeDate(2026, 12, 14);
    const char* texts[] = {"Besprechung Bauherr", "Pläne überarbeiten", "Offerte Elektro prüfen", "Baustellenbesuch"};
    for (int d = 0; d < 5; ++d) NewService(projekt, monday - 7 + d, 420 + 15 * d, "Vorwoche");
    // Monday to Thursday hold 480, 450, 420 and 390 minutes, 1740 in all; Friday is filled by the
    // next loop.
    for (int d = 0; d < 4; ++d) NewService(projekt, monday + d, 480 - 30 * d, "Woche");
    TOffeneLeistung* running = nullptr;
    // Today's services have 30, 55, 80 and 105 minutes, and running ends up as the last of them.
    for (int i = 0; i < 4; ++i) {
        TOffeneLeistung* s = NewService(projekt, Today(), 30 + 25 * i, texts[i]);
        s->SetphaseObject(phase);
        running = s;
    }
    auto* presence = New<TPraesenzZeit>("PraesenzZeit");
    presence->SetbearbeiterObject(user);
    presence->datumMember()->SetAsDateTime(Today());
    // Times of day are fractions of a day: 7.5 / 24 is half past seven, and the presence ends at
    // noon.
    presence->vonMember()->SetAsDateTime(Today() + 7.5 / 24);
    presence->bisMember()->SetAsDateTime(Today() + 12.0 / 24);
    Save();
    RunTimer(running, Now() - 17.0 / 1440);
    // The timed seconds are set to the service's 105 minutes, so the 17 minutes since the start
    // are added to them and the timer shows 122 minutes, "2:02".
    running->timerSekundenMember()->SetAsInteger(105 * 60);
    Open(Day(Today()), 900, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    Round();
    EXPECT_EQ(form->edtTimer->text().toStdString(), "2:02");
    // 1740 minutes up to Thursday and 270 today, plus the 17 of the running timer, are 2027
    // minutes, or "33:47".
    EXPECT_EQ(Week(2, 8), "33:47");
    EXPECT_TRUE(SavedScreenshot(*form, KALMOR_SCREENSHOT_FOLDER, "LeistungList"));
}

}  // namespace
}  // namespace kalmor::test
