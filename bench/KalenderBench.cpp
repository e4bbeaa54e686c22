// Activity calendar benchmark, on an embedded Firebird database with the
// schema of the whole business model: a project with N activities (default
// 2,000) in one month (one in twenty all day, the others between 07:00 and
// 17:00 of 30 to 120 minutes). On Qt's offscreen platform in a 1100 by 700
// window:
// - opening: making the form, rooting it on the project's calendar in the
//   month view (its activities read from the database), the display passes
//   and one paint of the month;
// - a drag: pressing on an event and moving it over 20 positions, each move
//   painted at once; the statements the database ran meanwhile are counted
//   (goal: none), and apart from them the release that saves the move;
// - the calendar's list alone (read and filtered, no form), for comparison;
// - the raw baseline: the same events (built from plain rows, no object
//   space, no binding) put into the calendar view and painted.
// Printed: medians in milliseconds of the main thread's processor time and of
// the wall clock (goal: opening under 300 ms), the statements of the drags
// and of the saves.
//
//   kalmor_bench_kalender [--runs=10] [--activities=2000]
#include <QApplication>
#include <QMouseEvent>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "business/tests/ProjektKalender.h"
#include "gui/business/activities/KalenderRules.h"
#include "gui/business/activities/KalenderView.h"
#include "gui/business/activities/frmAktivitaetListKalender.h"
#include "gui/tests/FormsEnvironment.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "persistence/firebird/FbClient.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

using namespace kalmor;
using namespace kalmor::bench;
using namespace kalmor::test;

namespace {

// Serves both as the number of moves in a drag and as the divisor that turns a drag's time into
// the time of one step.
constexpr int kMoves = 20;
// The month shown (functions: the date calculation is not ready while the
// program's statics are made).
TDateTime First() { return EncodeDate(2026, 12, 1); }

// Handling an event can post further ones, so the queue is worked off four times. The fixed number
// keeps the passes the same for the form and for the raw view.
void Round() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Plain data of one activity, independent of any object space: day counts from 0 for the first of
// the month, minute from midnight, dauer is in minutes.
struct Row {
    int day, minute;
    int dauer;  // 0: all day
    std::string titel;
};

// The result depends on the count alone, so Fill and the raw baseline work from identical events,
// and main can expect exactly that many in the view.
std::vector<Row> Rows(long count) {
    std::vector<Row> rows;
    // Row 21, for example: day 21 is the 22nd; 21 * 37 % 600 = 177, rounded down to a quarter hour
    // 165, plus 420 gives minute 585, or 09:45; 21 % 4 = 1 gives 60 minutes. Starts thus lie
    // between 07:00 and 16:45.
    for (long i = 0; i < count; ++i)
        rows.push_back({static_cast<int>(i % 31), 7 * 60 + static_cast<int>(i * 37 % 600) / 15 * 15,
                        i % 20 == 0 ? 0 : 30 + static_cast<int>(i % 4) * 30, "Aktivität " + std::to_string(i)});
    return rows;
}

// Stores what main later looks up again by value: the login name "bench", the project code "P-KAL"
// and the calendar role. A change to one of these strings must be made in both places.
void Fill(const std::string& file, long count) {
    BusinessSpace space(file, true, AnsweredUserInstaller());
    TKernSystem* system = space.System();
    auto* employee = space.New<TProjektbearbeiter>("Projektbearbeiter");
    employee->AktivMember()->SetAsBoolean(true);
    employee->loginNameMember()->SetAsString("bench");
    space.Session()->SetLoginObject(employee);
    auto* projekt = space.New<TProjekt>("Projekt");
    projekt->CodeMember()->SetAsString("P-KAL");
    TWrapperLinkRolle* role = ProjektKalenderRolle(space);
    role->BezeichnungMember()->SetAsString("Kalender");
    // The employee, the project and the role are saved before the activities that refer to them;
    // the activities then follow in one update at the end.
    system->UpdateDatabase();
    for (const Row& r : Rows(count)) {
        auto* a = space.New<TAktivitaet>("Aktivitaet");
        a->TitelMember()->SetAsString(r.titel);
        a->SetprojektObject(projekt);
        a->SeterfasserObject(employee);
        a->DatumMember()->SetAsDateTime(First() + r.day);
        // The time of day is kept apart from the date: minute 585 becomes 09:45 here, while the
        // day goes into Datum alone.
        a->KalenderVonMember()->SetAsDateTime(EncodeTime(r.minute / 60, r.minute % 60, 0, 0));
        // An all-day row is stored with its start time but without a duration; the raw baseline
        // tells such rows by the same zero.
        if (r.dauer > 0) a->KalenderDauerMember()->SetAsInteger(r.dauer);
    }
    system->UpdateDatabase();
}

// Makes a new filtered month calendar at each call, and the caller deletes it. The days come from
// KalenderTage with the same arguments as in the raw baseline, so both views cover the same range.
TCalendarContainer* Calendar(BusinessSpace& space, TProjekt* projekt, TWrapperLinkRolle* role) {
    auto* calendar = space.New<TCalendarContainer>("CalendarContainer");
    calendar->SetRolleObject(role);
    calendar->ParentEintragMember()->SetKernObject(projekt);
    calendar->FilteredMember()->SetAsBoolean(true);
    calendar->KalenderAnsichtMember()->SetAsInteger(kKalenderMonat);
    const auto [von, bis] = KalenderTage(First(), kKalenderMonat);
    calendar->KalenderSelVonMember()->SetAsDateTime(von);
    calendar->KalenderSelBisMember()->SetAsDateTime(bis);
    return calendar;
}

// A move changes no button, hence NoButton, while the held left button is what marks it as part of
// a drag. sendEvent and repaint both work at once, so the cost of handling and painting falls
// inside the caller's measurement.
void Move(QWidget* view, QPoint to) {
    QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    view->repaint();
}

}  // namespace

int main(int argc, char** argv) {
    const long runs = Option(argc, argv, "runs", 10);
    const long count = Option(argc, argv, "activities", 2000);
    const BenchDatabase database("kalender.fdb");
    // Must come before the QApplication is made, which picks its platform then. The final 0 leaves
    // a platform already set in the environment in force.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TKernOcl::RegisterAsSystemEvaluator();
    SetFormatSettings(SwissGermanFormatSettings());
    const double fillStart = Seconds();
    Fill(database.File(), count);
    std::printf("%ld activities of one project in a month stored in %.1f s\n", count, Seconds() - fillStart);
    std::fflush(stdout);
    RestartProcess();
    // Evaluator and format settings are set again after the restart, so that the measured part
    // does not rest on what was set up for filling.
    TKernOcl::RegisterAsSystemEvaluator();
    SetFormatSettings(SwissGermanFormatSettings());

    // Qt is shown the program name only, so the benchmark's own options never reach it.
    // QApplication keeps a reference to this variable, which must therefore live as long as app.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    auto space = std::make_unique<BusinessSpace>(database.File(), false, AnsweredUserInstaller());
    AnswerRights([](int, TClass, TKernObject*, const std::string&, bool) { return true; });
    const std::unique_ptr<TKernObjectList> employees = LoadAll<TAnsweredUser>(space->System(), "Projektbearbeiter");
    TProjektbearbeiter* employee = nullptr;
    // The objects made by Fill belonged to a space that is gone, so each is found again by its
    // stored value; the loops stop at the first match.
    for (int i = 0; i < employees->Count() && !employee; ++i) {
        auto* candidate = static_cast<TProjektbearbeiter*>(employees->GetKernObject(i));
        if (candidate->loginNameMember()->GetAsString() == "bench") employee = candidate;
    }
    const std::unique_ptr<TKernObjectList> projects = LoadAll<TProjekt>(space->System(), "Projekt");
    const std::unique_ptr<TKernObjectList> roles = LoadAll<TWrapperLinkRolle>(space->System(), "WrapperLinkRolle");
    TWrapperLinkRolle* role = nullptr;
    for (int i = 0; i < roles->Count() && !role; ++i) {
        auto* candidate = static_cast<TWrapperLinkRolle*>(roles->GetKernObject(i));
        if (candidate->ContainerClassNameMember()->GetAsString() == "CalendarContainer") role = candidate;
    }
    TProjekt* projekt = nullptr;
    for (int i = 0; i < projects->Count() && !projekt; ++i)
        if (static_cast<TProjekt*>(projects->GetKernObject(i))->CodeMember()->GetAsString() == "P-KAL")
            projekt = static_cast<TProjekt*>(projects->GetKernObject(i));
    if (!employee || !projekt || !role) {
        std::fprintf(stderr, "the employee, the project or the calendar role is not stored\n");
        return 1;
    }
    space->Session()->SetLoginObject(employee);
    // A TDateTime counts in days, so this is 17 December 2026 at 09:36 (0.4 of a day), whatever
    // the day of the run.
    PinClock(First() + 16 + 0.4);
    int failures = 0;
    {
        // This block ends the forms environment before the object space is released below.
        const FormsEnvironment forms;
        std::vector<double> openThread, openWall, dragThread, dragWall, rawThread, rawWall, loadThread, loadWall;
        int64_t dragStatements = 0, saveStatements = 0;
        const std::vector<Row> rows = Rows(count);
        // Makes one pass more than asked for: with 10 runs the body runs 11 times, and pass 0 only
        // warms up.
        for (long run = 0; run <= runs; ++run) {
            // What the calendar's list costs alone (read from the database
            // and filtered), on a calendar of its own.
            TCalendarContainer* alone = Calendar(*space, projekt, role);
            // Asking for the count is what makes the list be evaluated. This calendar is deleted
            // before the form gets a new one, so the form does not find a list already built.
            const CpuTimes load = CpuTimesOf([&] { alone->EintraegeMember()->Count(); });
            alone->Delete();
            TCalendarContainer* calendar = Calendar(*space, projekt, role);
            std::unique_ptr<TfrmAktivitaetListKalender> form;
            // The root is set before the form is shown, and the posted events are worked off
            // before the final repaint, so the time covers everything up to a filled, painted
            // month.
            const CpuTimes open = CpuTimesOf([&] {
                form.reset(TfrmBase::Create<TfrmAktivitaetListKalender>());
                form->resize(1100, 700);
                form->SetRootObject(calendar);
                form->show();
                Round();
                form->Scheduler->repaint();
            });
            TKalenderView* view = form->Scheduler;
            // Times of a view that lacks events would mean nothing, so the run ends here and the
            // program returns 1; medians of the passes completed before are still printed.
            if (view->EventCount() != count) {
                std::fprintf(stderr, "the month shows %d events, expected %ld\n", view->EventCount(), count);
                ++failures;
                break;
            }
            // A timed event of a day in the middle of the month.
            int index = -1;
            // Day 15 from the first is the 16th. An event with an empty rectangle offers no point
            // to press on. Row 15 is the first that fits, so fewer than 16 activities end in the
            // failure below.
            for (int i = 0; i < view->EventCount() && index < 0; ++i)
                if (!view->Event(i).GanzerTag && !view->EventRect(i).isEmpty() && DateOf(view->Event(i).Start) == First() + 15)
                    index = i;
            if (index < 0) {
                std::fprintf(stderr, "no event shown on the 16th\n");
                ++failures;
                break;
            }
            const QPoint from = view->EventRect(index).center();
            // The offset between two neighbouring days' cells. The 16th to 18th of December 2026
            // are Wednesday to Friday, so in a layout with one week per row even two such steps
            // stay in the same row.
            const QPoint day = view->PointAt(First() + 16) - view->PointAt(First() + 15);
            QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(view, &press);
            // Read after the press, so that the count and the time below cover the moves alone.
            const int64_t before = fb::TFbDataSet::ExecutedCount();
            const CpuTimes drag = CpuTimesOf([&] {
                // The remainder switches the day at every step: move 1 lies one day on, move 2 two
                // days, move 3 back on the first day. The growing x offset keeps positions on the
                // same day apart.
                for (int m = 1; m <= kMoves; ++m) Move(view, from + QPoint(0, 4) + day * (m % 3) + QPoint(m, 0));
            });
            dragStatements += fb::TFbDataSet::ExecutedCount() - before;
            const QPoint to = from + day;
            // The last timed move, 20 % 3 = 2, ended two days on. This one, neither timed nor
            // counted, brings the event to the next day, where it is released.
            Move(view, to);
            // A second reading keeps the statements of the release out of the drag's count.
            const int64_t saving = fb::TFbDataSet::ExecutedCount();
            QMouseEvent release(QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(view, &release);
            saveStatements += fb::TFbDataSet::ExecutedCount() - saving;
            // The form is rooted on the calendar, so it goes first, and what its closing posted is
            // worked off before the calendar is deleted.
            form.reset();
            Round();
            calendar->Delete();

            // The same events without the object space.
            TKalenderView* raw = nullptr;
            // Held outside the measured function so that taking the window down is not timed. The
            // window owns the raw view as its child and deletes it.
            std::unique_ptr<QWidget> window;
            const CpuTimes plain = CpuTimesOf([&] {
                window = std::make_unique<QWidget>();
                window->resize(1100, 700);
                raw = new TKalenderView(window.get());
                raw->setGeometry(4, 34, 850, 662);
                raw->SetMonat(true);
                const auto [von, bis] = KalenderTage(First(), kKalenderMonat);
                raw->SetTage(von, bis);
                raw->BeginUpdate();
                int i = 0;
                for (const Row& r : rows) {
                    TKalenderEvent e;
                    e.GanzerTag = r.dauer == 0;
                    // Row 21 starts on the 22nd at 09:45 and, with 60 / 1440 of a day added, ends
                    // at 10:45. An all-day event starts at midnight and has an end equal to its
                    // start.
                    e.Start = First() + r.day + (e.GanzerTag ? 0 : EncodeTime(r.minute / 60, r.minute % 60, 0, 0));
                    e.Ende = e.Start + r.dauer / 1440.0;
                    e.Caption = r.titel;
                    e.Message = "P-KAL \r\n";
                    raw->InsertEvent(i++, e);
                }
                raw->EndUpdate();
                window->show();
                Round();
                raw->repaint();
            });
            window.reset();
            Round();
            // Only the times of the warm-up are dropped; its statements are already in the sums.
            if (run == 0) continue;  // warm-up
            loadThread.push_back(load.thread * 1000);
            loadWall.push_back(load.wall * 1000);
            openThread.push_back(open.thread * 1000);
            openWall.push_back(open.wall * 1000);
            dragThread.push_back(drag.thread * 1000 / kMoves);
            dragWall.push_back(drag.wall * 1000 / kMoves);
            rawThread.push_back(plain.thread * 1000);
            rawWall.push_back(plain.wall * 1000);
        }
        // Empty if the warm-up failed or no runs were asked for; there is then no median to take.
        if (!openThread.empty()) {
            std::printf("activity calendar, month view, %ld activities, %ld runs (medians)\n", count, runs);
            std::printf("  opening:        %8.1f ms processor, %8.1f ms wall (goal: under 300 ms)\n", Median(openThread),
                        Median(openWall));
            std::printf("  of it the list: %8.1f ms processor, %8.1f ms wall (the container's activities alone)\n",
                        Median(loadThread), Median(loadWall));
            std::printf("  raw baseline:   %8.1f ms processor, %8.1f ms wall (the same events painted unbound)\n",
                        Median(rawThread), Median(rawWall));
            std::printf("  one drag step:  %8.2f ms processor, %8.2f ms wall (moved and painted)\n", Median(dragThread),
                        Median(dragWall));
            // The added one is the warm-up's drag, whose statements are counted. It also holds
            // after an early end, because both checks that leave the loop come before the drag.
            std::printf("  statements during %ld drags of %d steps: %lld (goal: 0); saving the %ld moves: %lld\n",
                        static_cast<long>(openThread.size() + 1), kMoves, static_cast<long long>(dragStatements),
                        static_cast<long>(openThread.size() + 1), static_cast<long long>(saveStatements));
            std::fflush(stdout);
        }
    }
    SetAnsweredRights(nullptr);
    space.reset();
    return failures == 0 ? 0 : 1;
}
