// The activity calendar: an activity as an event and back (all or nothing,
// with the write right), the days a single day selects, a new activity from
// a selection; the form over a project's calendar with the mouse and the
// keys: moving, stretching, refusals and a failed save that put the event
// back, Enter and the double-click, Delete and the events' menu in and out
// of the main window, the views and the drag list; the caption edited in
// place (with the right, not right after a double-click) and several days
// chosen in the navigator.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "binding/KernGUIHandler.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/FailingSave.h"
#include "business/tests/ProjektKalender.h"
#include "business/users/RightKinds.h"
#include "gui/business/activities/KalenderRules.h"
#include "gui/business/activities/KalenderView.h"
#include "gui/business/activities/frmAktivitaetListKalender.h"
#include "gui/business/activities/tests/BusinessFormSpace.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/forms/ExplorerCommands.h"
#include "gui/shell/frmExplorer.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/ShownErrors.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kerncore/KernInterfaced.h"
#include "platform/LocaleText.h"
#include "kern/KernMember.h"
#include "platform/DateTime.h"

namespace kalmor::test {
namespace {

// Dates default to December 2026, so Day(15) is 15 December 2026 and Day(3, 1, 2027) is 3 January
// 2027. A date is a count of days and At gives the fraction of one, so Day(15) + At(10) is that
// day at 10:00.
TDateTime Day(int day, int month = 12, int year = 2026) { return EncodeDate(year, month, day); }
TDateTime At(int hour, int minute = 0) { return EncodeTime(hour, minute, 0, 0); }

// Holds one project, one responsible person and the form under test. The tests steer the rights
// through refuseAllWrites and refused, and read from opened which objects would have got a window
// of their own. Activities are built with Aktivitaet, shown with Open(Kalender()), and then
// checked twice: in the view's events and in the stored members through SlotOf.
class ActivityCalendar : public BusinessFormSpace {
protected:
    void SetUp() override {
        // The fraction 0.4 is 9:36 in the morning. The clock is pinned before the base sets up, so
        // that code already sees this day, and the step "today" further down can expect the week
        // of 14 December.
        PinClock(Day(17) + 0.4);  // a Thursday
        BusinessFormSpace::SetUp();
        // The lambda reads the two refusal settings at each call, so a test can take a right away
        // or give it back in the middle of its run. Only the write right is refused; kinds up to 5
        // are otherwise granted, and the rest keep their default answer.
        AnswerRights([this](int kind, TClass, TKernObject*, const std::string& member, bool defaultResult) {
            if (kind == kRightWrite && (refuseAllWrites || refused.count(member))) return false;
            return defaultResult || kind <= 5;
        });
        projekt = space->New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString("P-100");
        chef = space->New<TProjektbearbeiter>("Projektbearbeiter");
        chef->NameMember()->SetAsString("Keller");
        user->NameMember()->SetAsString("Meier");
        // Takes the place of opening a window: the object is only noted, in the order of the
        // requests.
        OpenInFurtherWindow() = [this](TKernObject* object) { opened.push_back(object); };
    }
    void TearDown() override {
        // The hook captures this fixture, so it must be gone before the fixture is.
        OpenInFurtherWindow() = nullptr;
        BusinessFormSpace::TearDown();
        SetClock({});
    }
    // The form is owned by this fixture, not by the base, which therefore has to be told how to
    // drop it.
    void CloseForms() override { form.reset(); }

    // The calendar of the project, rooted at the week of 14 December.
    TCalendarContainer* Kalender() {
        TWrapperLinkRolle* role = ProjektKalenderRolle(*space);
        auto* calendar = space->New<TCalendarContainer>("CalendarContainer");
        calendar->SetRolleObject(role);
        // The project set here is the one a new activity made from a selection in this calendar is
        // expected to get.
        calendar->ParentEintragMember()->SetKernObject(projekt);
        calendar->FilteredMember()->SetAsBoolean(false);
        calendar->KalenderAnsichtMember()->SetAsInteger(kKalenderWoche);
        // Both ends are included: 14 to 20 December is Monday to Sunday, seven days.
        calendar->KalenderSelVonMember()->SetAsDateTime(Day(14));
        calendar->KalenderSelBisMember()->SetAsDateTime(Day(20));
        return calendar;
    }
    // minutes without value: a whole day.
    TAktivitaet* Aktivitaet(const std::string& titel, TDateTime day, TDateTime von, std::optional<int> minutes) {
        auto* a = space->New<TAktivitaet>("Aktivitaet");
        a->TitelMember()->SetAsString(titel);
        // Each activity starts out in the project of the calendar, which is why the form shows it.
        // Tests that need one without a project take it away again.
        a->SetprojektObject(projekt);
        a->DatumMember()->SetAsDateTime(day);
        a->KalenderVonMember()->SetAsDateTime(von);
        if (minutes) a->KalenderDauerMember()->SetAsInteger(*minutes);
        else a->KalenderDauerMember()->SetToNull();
        return a;
    }
    TfrmAktivitaetListKalender& Open(TCalendarContainer* calendar, QSize size = QSize(980, 640)) {
        // A form opened earlier in the same test is destroyed here, so references and indexes
        // taken from it no longer hold.
        form.reset(TfrmBase::Create<TfrmAktivitaetListKalender>());
        form->SetRootObject(calendar);
        form->resize(size);
        form->show();
        Round();
        // The tests work with events from 10:00 on and reach them with the mouse, so the day is
        // scrolled to begin at 8:00. This comes after the form is shown and has its size; the
        // Round after it lets the view settle before a test reads rectangles.
        form->Scheduler->ScrollToMinute(8 * 60);
        Round();
        return *form;
    }
    // Valid only after Open, since it reaches through the form.
    TKalenderView& View() { return *form->Scheduler; }
    // The position in the form's list is also the number of the event in the view. It can change
    // when activities come or go, so the tests ask again after each change and do not keep it. An
    // activity that is not shown gives -1.
    int EventOf(TAktivitaet* a) {
        const std::vector<TAktivitaet*>& list = form->Aktivitaeten();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == a) return static_cast<int>(i);
        return -1;
    }
    // The three stored values that place an activity in the calendar, compared as one, so a check
    // on a move also notices a change in a value that should have stayed.
    struct Slot {
        TDateTime datum;
        TDateTime von;
        std::optional<int> dauer;
        bool operator==(const Slot&) const = default;
    };
    static Slot SlotOf(TAktivitaet* a) {
        std::optional<int> dauer;
        if (!a->KalenderDauerMember()->IsNull()) dauer = a->KalenderDauerMember()->GetAsInteger();
        // Only the time of day of the start counts, so a date part stored with it is cut off
        // before comparing.
        return {a->DatumMember()->GetAsDateTime(), TimeOf(a->KalenderVonMember()->GetAsDateTime()), dauer};
    }
    // Drags with the mouse from one point of the view to another.
    void Drag(QPoint from, QPoint to, const std::function<void()>& during = {}) {
        QWidget* view = &View();
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        // A first small step of three pixels, then the middle, then the target: the view sees a
        // movement that grows, as from a hand, and not a single jump.
        QTest::mouseMove(view, from + QPoint(0, 3));
        const QPoint mid = from + (to - from) / 2;
        // Built by hand so that the event carries the left button as held down, and sent directly
        // so that the view has handled it when sendEvent returns.
        QMouseEvent move(QEvent::MouseMove, mid, view->mapToGlobal(mid), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QMouseEvent last(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &last);
        // Runs with the button still down at the target, the only moment at which the drag list
        // and the shifted rectangle can be seen.
        if (during) during();
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
        Round();
    }

    TProjekt* projekt = nullptr;
    TProjektbearbeiter* chef = nullptr;
    bool refuseAllWrites = false;
    // Members the user may not write (as the rights check names them).
    std::set<std::string> refused;
    // Grows over the whole test. A test that wants to see only what follows has to clear it first.
    std::vector<TKernObject*> opened;
    std::unique_ptr<TfrmAktivitaetListKalender> form;
};

// ------------------------------------------------------------ without a display

TEST_F(ActivityCalendar, AnActivityBecomesAnEventWhoseMessageNamesWhatTheCalendarDoesNot) {
    auto* typ = Typ("Besprechung");
    struct Case {
        const char* what;
        std::function<void(TAktivitaet*)> set;
        bool projektKalender;
        TKalenderEvent event;
    };
    // Each expected event lists whole day, start, end, caption and message. A whole day starts and
    // ends on the same date. The message is the prefix, then a blank and a line break, then the
    // text; without a prefix the text stands alone.
    const std::vector<Case> cases{
        {"without a duration: all day on its date, in an employee's calendar the project's code",
         [](TAktivitaet*) {}, false, {true, Day(15), Day(15), "Termin", "P-100 \r\nNotiz"}},
        {"a start with a date part counts by its time of day only, the type follows the prefix",
         [&](TAktivitaet* a) {
             // The start carries 3 March, the activity's date is 15 December. Expected is 15
             // December at 10:00, and with 90 minutes an end at 11:30, so the date part of the
             // start must not leak into the event.
             a->KalenderVonMember()->SetAsDateTime(Day(3, 3) + At(10));
             a->KalenderDauerMember()->SetAsInteger(90);
             a->SettypObject(typ);
         },
         false, {false, Day(15) + At(10), Day(15) + At(11, 30), "Termin", "P-100, Besprechung \r\nNotiz"}},
        {"in a project's calendar the one who recorded it, unless someone is responsible",
         [&](TAktivitaet* a) { a->SeterfasserObject(user); }, true,
         {true, Day(15), Day(15), "Termin", user->GetStringRepresentation(1) + " \r\nNotiz"}},
        {"the responsible one goes first",
         [&](TAktivitaet* a) {
             // Both people are set, so the case shows which of them wins: the responsible one
             // stands in the message and the recorder does not appear.
             a->SeterfasserObject(user);
             a->SetzustaendigObject(chef);
         },
         true, {true, Day(15), Day(15), "Termin", chef->GetStringRepresentation(1) + " \r\nNotiz"}},
        {"no prefix: the text alone", [](TAktivitaet*) {}, true, {true, Day(15), Day(15), "Termin", "Notiz"}},
        {"only a type", [&](TAktivitaet* a) { a->SettypObject(typ); }, true,
         {true, Day(15), Day(15), "Termin", "Besprechung \r\nNotiz"}},
    };
    for (const Case& c : cases) {
        TAktivitaet* a = Aktivitaet("Termin", Day(15), At(0), std::nullopt);
        a->TextMember()->SetStringRepresentation(1, "Notiz");
        // Clears whatever recorder the new activity has, so that the message holds one only where
        // the case sets it. It must come before c.set.
        a->SeterfasserObject(nullptr);
        c.set(a);
        const TKalenderEvent event = KalenderEventOf(a, c.projektKalender);
        EXPECT_EQ(event.GanzerTag, c.event.GanzerTag) << c.what;
        EXPECT_DOUBLE_EQ(event.Start, c.event.Start) << c.what;
        // The end is a sum of fractions of a day and may be off in the last digits. The tolerance
        // of 1e-9 days is under a tenth of a millisecond.
        EXPECT_NEAR(event.Ende, c.event.Ende, 1e-9) << c.what;
        EXPECT_EQ(event.Caption, c.event.Caption) << c.what;
        EXPECT_EQ(event.Message, c.event.Message) << c.what;
    }
}

TEST_F(ActivityCalendar, AMoveChangesDateAndStartAStretchOnlyTheDurationEachWithItsRight) {
    struct Case {
        const char* what;
        // Receives the event as it stands and returns the one wanted, so each case states only the
        // difference.
        std::function<TKalenderEvent(const TKalenderEvent&)> change;
        // Members the user may not write (as the rights check names them).
    std::set<std::string> refused;
        TKalenderSchreiben result;
        Slot after;
    };
    // Only a value that really changes needs its right. A move is refused without the right on the
    // start but does not ask for the duration; a stretch asks for the duration and not for the
    // date; an event left in place needs none. Stretching the end from 11:00 to 12:30 makes 150
    // minutes out of 60, and an end at 8:00, before the start at 10:00, is held at the start and
    // gives 0.
    const std::vector<Case> cases{
        {"moved to the next afternoon", [](const TKalenderEvent& e) { return Verschoben(e, Day(16) + At(14)); }, {},
         TKalenderSchreiben::Geschrieben, {Day(16), At(14), 60}},
        {"moved without the right on the duration", [](const TKalenderEvent& e) { return Verschoben(e, Day(16) + At(14)); },
         {"KALENDERDAUER"}, TKalenderSchreiben::Geschrieben, {Day(16), At(14), 60}},
        {"moved without the right on the start", [](const TKalenderEvent& e) { return Verschoben(e, Day(16) + At(14)); },
         {"KALENDERVON"}, TKalenderSchreiben::Verweigert, {Day(15), At(10), 60}},
        {"stretched by an hour and a half", [](const TKalenderEvent& e) { return Gestreckt(e, Day(15) + At(12, 30)); }, {},
         TKalenderSchreiben::Geschrieben, {Day(15), At(10), 150}},
        {"stretched without the right on the date", [](const TKalenderEvent& e) { return Gestreckt(e, Day(15) + At(12, 30)); },
         {"DATUM"}, TKalenderSchreiben::Geschrieben, {Day(15), At(10), 150}},
        {"stretched without the right on the duration",
         [](const TKalenderEvent& e) { return Gestreckt(e, Day(15) + At(12, 30)); }, {"KALENDERDAUER"},
         TKalenderSchreiben::Verweigert, {Day(15), At(10), 60}},
        {"stretched above its start ends where it starts", [](const TKalenderEvent& e) { return Gestreckt(e, Day(15) + At(8)); },
         {}, TKalenderSchreiben::Geschrieben, {Day(15), At(10), 0}},
        {"left where it was", [](const TKalenderEvent& e) { return e; }, {"DATUM", "KALENDERVON", "KALENDERDAUER"},
         TKalenderSchreiben::Unveraendert, {Day(15), At(10), 60}},
    };
    for (const Case& c : cases) {
        // Neither recorded by the user nor of a project: both would give
        // every right on it.
        TAktivitaet* a = Aktivitaet("Termin", Day(15), At(10), 60);
        a->SetprojektObject(nullptr);
        a->SeterfasserObject(nullptr);
        // Set only after the activity has been built, and replaced as a whole, so nothing refused
        // in the case before carries over.
        refused = c.refused;
        EXPECT_EQ(SchreibeKalenderEvent(a, c.change(KalenderEventOf(a, true))), c.result) << c.what;
        // A refused write must leave date, start and duration together as they were, not just the
        // value that lacked its right.
        EXPECT_EQ(SlotOf(a), c.after) << c.what;
    }
    refused.clear();

    // An all-day event moves by whole days and stays all day.
    TAktivitaet* ganz = Aktivitaet("Ganz", Day(15), At(0), std::nullopt);
    // The target is 18 December at 9:00, but only the day is taken over: the start stays at 0:00
    // and the duration stays null.
    EXPECT_EQ(SchreibeKalenderEvent(ganz, Verschoben(KalenderEventOf(ganz, true), Day(18) + At(9))),
              TKalenderSchreiben::Geschrieben);
    EXPECT_EQ(SlotOf(ganz), (Slot{Day(18), At(0), std::nullopt}));
}

TEST_F(ActivityCalendar, AFailedSavePutsEveryValueBack) {
    TAktivitaet* a = Aktivitaet("Termin", Day(15), At(10), 60);
    InterfacePtr<IUpdateDbListener> failing(new FailingSave);
    GetUpdateDbTracker().AddListener(failing);
    // The move puts the event at 14:00 to 15:00 on the 16th, the stretch then ends it at 16:00.
    // With the new caption this changes date, start, duration and title at once, so putting back
    // any of them cannot be forgotten unnoticed.
    TKalenderEvent moved = Gestreckt(Verschoben(KalenderEventOf(a, true), Day(16) + At(14)), Day(16) + At(16));
    moved.Caption = "Verschoben";
    // The error reaches the caller: the values are put back and the exception still goes on, so
    // the form can show it.
    EXPECT_THROW(SchreibeKalenderEvent(a, moved), std::runtime_error);
    // The listener is registered with the tracker, which outlasts this block, so it is taken out
    // before anything else can save.
    GetUpdateDbTracker().RemoveListener(failing.get());
    EXPECT_EQ(SlotOf(a), (Slot{Day(15), At(10), 60}));
    EXPECT_EQ(a->TitelMember()->GetAsString(), "Termin");
}

TEST_F(ActivityCalendar, ASingleDaySelectsItsWeekOrTheWholeWeeksOfItsMonth) {
    struct Case {
        TDateTime day;
        int ansicht;
        TDateTime first, last;
    };
    // Weeks run from Monday to Sunday and both ends are included. A month is widened to whole
    // weeks: December 2026 becomes 30 November to 3 January, 35 days, while 1 May, a Friday, pulls
    // the start back to 27 April.
    const Case cases[] = {
        {Day(17), kKalenderWoche, Day(14), Day(20)},
        // A Sunday belongs to the week before, a Monday starts its own.
        {Day(20), kKalenderWoche, Day(14), Day(20)},
        {Day(21), kKalenderWoche, Day(21), Day(27)},
        // December 2026 starts on a Tuesday and ends on a Thursday.
        {Day(17), kKalenderMonat, Day(30, 11), Day(3, 1, 2027)},
        // June 2026 starts on a Monday, May 2026 ends on a Sunday.
        {Day(30, 6), kKalenderMonat, Day(1, 6), Day(5, 7)},
        {Day(1, 5), kKalenderMonat, Day(27, 4), Day(31, 5)},
        // A time of day changes nothing.
        {Day(3, 1, 2027) + At(23, 59), kKalenderWoche, Day(28), Day(3, 1, 2027)},
    };
    for (const Case& c : cases) {
        const auto [first, last] = KalenderTage(c.day, c.ansicht);
        EXPECT_EQ(first, c.first) << DateToStr(c.day) << " " << c.ansicht;
        EXPECT_EQ(last, c.last) << DateToStr(c.day) << " " << c.ansicht;
    }
}

TEST_F(ActivityCalendar, ASelectionMakesAnActivityOfTheCalendarsProject) {
    TCalendarContainer* calendar = Kalender();
    // From 10:00 to 11:30 gives a start of 10:00 and 90 minutes.
    TAktivitaet* timed = NeueKalenderAktivitaet(calendar, Day(15) + At(10), Day(15) + At(11, 30));
    ASSERT_NE(timed, nullptr);
    EXPECT_EQ(timed->projektObject(), projekt);
    EXPECT_EQ(SlotOf(timed), (Slot{Day(15), At(10), 90}));
    // The end of a selection is not included, so 16 to 17 December at midnight is exactly the one
    // day of the 16th and gives a whole day, with null as its duration.
    TAktivitaet* whole = NeueKalenderAktivitaet(calendar, Day(16), Day(17));
    EXPECT_EQ(SlotOf(whole), (Slot{Day(16), At(0), std::nullopt}));
    // The start must hold 0:00 and not be null, because an activity without a start is not shown
    // in the calendar.
    EXPECT_FALSE(whole->KalenderVonMember()->IsNull());
    // Two whole days are a slot of 48 hours.
    EXPECT_EQ(SlotOf(NeueKalenderAktivitaet(calendar, Day(16), Day(18))), (Slot{Day(16), At(0), 48 * 60}));
}

// ------------------------------------------------------------ the form

TEST_F(ActivityCalendar, TheFormShowsTheCalendarsActivitiesAndFollowsThem) {
    TAktivitaet* timed = Aktivitaet("Sitzung", Day(15), At(10), 60);
    TAktivitaet* ganz = Aktivitaet("Messe", Day(16), At(0), std::nullopt);
    Aktivitaet("Später", Day(20, 3, 2027), At(9), 30);  // outside the two months
    TAktivitaet* ohne = Aktivitaet("Ohne Termin", Day(15), At(0), std::nullopt);
    // Its date lies in the week shown, so only the missing start can keep it out.
    ohne->KalenderVonMember()->SetToNull();
    TfrmAktivitaetListKalender& f = Open(Kalender());
    EXPECT_EQ(f.windowTitle(), "Aktivitäten-Kalender");
    EXPECT_EQ(View().ErsterTag(), Day(14));
    EXPECT_EQ(View().TagAnzahl(), 7);
    // Compared as sets, because the order of the form's list is not what is being checked.
    ASSERT_EQ(std::set<TAktivitaet*>(f.Aktivitaeten().begin(), f.Aktivitaeten().end()),
              (std::set<TAktivitaet*>{timed, ganz}));
    EXPECT_FALSE(View().Event(EventOf(timed)).GanzerTag);
    EXPECT_TRUE(View().Event(EventOf(ganz)).GanzerTag);
    EXPECT_FALSE(View().EventRect(EventOf(ganz)).isEmpty());

    timed->TitelMember()->SetAsString("Sitzung neu");
    timed->KalenderDauerMember()->SetAsInteger(120);
    // The view follows changes of the activities when pending updates are worked off, so each
    // change needs a Round before the view is read.
    Round();
    EXPECT_EQ(View().Event(EventOf(timed)).Caption, "Sitzung neu");
    // The start at 10:00 stays and 120 minutes move the end to 12:00.
    EXPECT_NEAR(View().Event(EventOf(timed)).Ende, Day(15) + At(12), 1e-9);
    timed->SetzustaendigObject(chef);
    Round();
    // The activity has no text, so the message is the prefix followed by the separator and nothing
    // else.
    EXPECT_EQ(View().Event(EventOf(timed)).Message, chef->GetStringRepresentation(1) + " \r\n");

    TAktivitaet* neu = Aktivitaet("Neu", Day(18), At(15), 45);
    // The date leaves the loaded period, so the event has to vanish, while the new activity above
    // has to appear without the form being opened again.
    ganz->DatumMember()->SetAsDateTime(Day(10, 5, 2027));
    Round();
    EXPECT_EQ(std::set<TAktivitaet*>(f.Aktivitaeten().begin(), f.Aktivitaeten().end()),
              (std::set<TAktivitaet*>{timed, neu}));
    EXPECT_EQ(View().EventCount(), 2);

    // Selecting an event makes its activity the current one.
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, View().EventRect(EventOf(neu)).center());
    // The current object, the selection and the object at a point must agree, since they are
    // separate questions to the form.
    EXPECT_EQ(f.GetCurrentObject(), neu);
    TfrmObjectBase::TObjects selected;
    f.GetSelectedObjects(&View(), selected);
    EXPECT_EQ(selected, TfrmObjectBase::TObjects{neu});
    EXPECT_EQ(f.GetObjectAt(&View(), {}), neu);
}

TEST_F(ActivityCalendar, EnterOnASelectionCreatesTheActivityAndOpensIt) {
    TAktivitaet* vorhanden = Aktivitaet("Sitzung", Day(17), At(14), 60);
    TfrmAktivitaetListKalender& f = Open(Kalender());
    // 10:00 to 11:30: the slots of 10:00, 10:30 and 11:00.
    const QPoint from = View().PointAt(Day(15) + At(10));
    // The point lies in the slot that begins at 11:00. The whole slot belongs to the selection,
    // which therefore ends at 11:30.
    const QPoint to = View().PointAt(Day(15) + At(11));
    QTest::mousePress(&View(), Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, View().mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&View(), &move);
    QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_DOUBLE_EQ(View().SelStart(), Day(15) + At(10));
    EXPECT_NEAR(View().SelEnde(), Day(15) + At(11, 30), 1e-9);

    // The entry for a new activity is offered because a span of time is selected and no event.
    f.SchedulerContextMenu(View().mapToGlobal(to));
    EXPECT_TRUE(f.itmNeueAktivitaet->isVisible());
    f.popScheduler->close();

    QTest::keyClick(&View(), Qt::Key_Return);
    Round();
    ASSERT_EQ(opened.size(), 1u);
    auto* neu = dynamic_cast<TAktivitaet*>(opened[0]);
    ASSERT_NE(neu, nullptr);
    // The new activity has to be the one that opens, even though another one is already shown in
    // the same week.
    EXPECT_NE(neu, vorhanden);
    EXPECT_EQ(neu->projektObject(), projekt);
    EXPECT_EQ(SlotOf(neu), (Slot{Day(15), At(10), 90}));
    // The new activity is also in the form's list at once, without loading the calendar again.
    EXPECT_GE(EventOf(neu), 0);

    // With an event selected Enter opens its activity and makes none.
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, View().EventRect(EventOf(vorhanden)).center());
    QTest::keyClick(&View(), Qt::Key_Return);
    Round();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], vorhanden);
    // The existing activity and the one made before: the second Enter created nothing.
    EXPECT_EQ(View().EventCount(), 2);

    // A double-click on the one selected event opens it too.
    QTest::mouseDClick(&View(), Qt::LeftButton, Qt::NoModifier, View().EventRect(EventOf(vorhanden)).center());
    // No Round comes first: the double-click opens the activity while it is being handled.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], vorhanden);

    // A whole day selected in the all-day strip offers no new activity.
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, QPoint(View().PointAt(Day(16)).x(), 30));
    EXPECT_DOUBLE_EQ(View().SelStart(), Day(16));
    f.SchedulerContextMenu(View().mapToGlobal(QPoint(10, 10)));
    EXPECT_FALSE(f.itmNeueAktivitaet->isVisible());
    f.popScheduler->close();
}

TEST_F(ActivityCalendar, DraggingMovesStretchingChangesTheDurationAndTheDragListHoldsTheActivity) {
    TAktivitaet* a = Aktivitaet("Sitzung", Day(15), At(10), 60);
    Open(Kalender());
    // Taken before the drag as the place to grab the event; after the move it is stale and is read
    // again.
    const QRect rect = View().EventRect(EventOf(a));
    ASSERT_FALSE(rect.isEmpty());
    std::vector<TKernObject*> dragged;
    // One day to the right, one hour down.
    const QPoint from = rect.center();
    // The distance is the difference of two points the view itself names, so the test does not
    // depend on column widths or the height of an hour.
    const QPoint to = from + (View().PointAt(Day(16) + At(11)) - View().PointAt(Day(15) + At(10)));
    Drag(from, to, [&] {
        TKernObjectList& list = KernGUIHandler().DraggedObjects();
        for (int i = 0; i < list.Count(); ++i) dragged.push_back(list.GetKernObject(i));
    });
    EXPECT_EQ(dragged, std::vector<TKernObject*>{a});
    // The list is filled only while the drag lasts, and letting go empties it, so a later drop
    // cannot find an old activity in it.
    EXPECT_EQ(KernGUIHandler().DraggedObjects().Count(), 0);
    EXPECT_EQ(SlotOf(a), (Slot{Day(16), At(11), 60}));

    // The lower edge, one hour further down.
    const QRect moved = View().EventRect(EventOf(a));
    // One pixel above the bottom is still inside the event but on its edge, so the drag stretches
    // instead of moving.
    const QPoint edge(moved.center().x(), moved.bottom() - 1);
    // Only the height between two times matters, so they need no date. One hour added to 60
    // minutes gives 120.
    Drag(edge, edge + (View().PointAt(At(13)) - View().PointAt(At(12))));
    EXPECT_EQ(SlotOf(a), (Slot{Day(16), At(11), 120}));

    // In the month an event moves by whole days, a week down is seven.
    form->cmbAnsicht->setCurrentIndex(kKalenderMonat);
    Round();
    const QPoint line = View().EventRect(EventOf(a)).center();
    // From the 16th to the 23rd is one row down in the month. The start of 11:00 and the 120
    // minutes stay.
    Drag(line, line + View().PointAt(Day(23)) - View().PointAt(Day(16)));
    EXPECT_EQ(SlotOf(a), (Slot{Day(23), At(11), 120}));
}

TEST_F(ActivityCalendar, WithoutTheWriteRightOrWhenTheSaveFailsTheEventSnapsBack) {
    TAktivitaet* a = Aktivitaet("Sitzung", Day(15), At(10), 60);
    Open(Kalender());
    ShownErrors errors;
    // Measured once and used for three drags. That works only because the event returns to the
    // same place after each of them.
    const QRect before = View().EventRect(EventOf(a));
    const QPoint step = View().PointAt(Day(16) + At(10)) - View().PointAt(Day(15) + At(10));
    const QPoint edge(before.center().x(), before.bottom() - 1);
    const QPoint hour = View().PointAt(At(13)) - View().PointAt(At(12));

    refuseAllWrites = true;
    std::optional<QRect> during;
    // The rectangle is taken with the button still down, to show that a refusal comes on letting
    // go and not at the start of the drag.
    Drag(before.center(), before.center() + step, [&] { during = View().EventRect(EventOf(a)); });
    EXPECT_NE(*during, before);  // the drag showed it moving
    Drag(edge, edge + hour);
    EXPECT_EQ(SlotOf(a), (Slot{Day(15), At(10), 60}));
    EXPECT_EQ(View().EventRect(EventOf(a)), before);
    // A missing right is no error: the event goes back without a message.
    EXPECT_TRUE(errors.texts.empty());
    refuseAllWrites = false;

    InterfacePtr<IUpdateDbListener> failing(new FailingSave("Die Datenbank antwortet nicht"));
    GetUpdateDbTracker().AddListener(failing);
    Drag(before.center(), before.center() + step);
    GetUpdateDbTracker().RemoveListener(failing.get());
    EXPECT_EQ(SlotOf(a), (Slot{Day(15), At(10), 60}));
    EXPECT_EQ(View().EventRect(EventOf(a)), before);
    // A failed save, unlike a refusal, is reported, and exactly once, with the text of the
    // exception in it.
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_NE(errors.texts[0].find("Die Datenbank antwortet nicht"), std::string::npos);
}

// An explorer window that the form docks in: it counts its deletes and its
// object menus.
class Host : public QWidget, public IExplorerHost {
public:
    // The form is held by reference and not owned, so it has to be taken out of the host before
    // either is destroyed.
    Host(TfrmObjectBase& form, bool main) : form_(form), main_(main) {}
    int deletes = 0, menus = 0;
    TfrmObjectBase& ExplorerForm() override { return form_; }
    bool IsMainWindow() override { return main_; }
    TKernElementHandle& SelectedHandle() override { return handle_; }
    TKernElementHandle& DetailObjectHandle() override { return handle_; }
    TKernObject* SelectedEntry() override { return nullptr; }
    std::vector<TKernObject*> DetailContextObjects(TKernSubscriber*) override { return {}; }
    bool IsNavigationShown() override { return false; }
    bool IsShortcutBarMode() override { return false; }
    void ViewAsTree() override {}
    void ViewAsShortcutBar() override {}
    QAction* HistoryAction(bool) override { return nullptr; }
    QAction* ViewAction(bool) override { return nullptr; }
    void OpenFurtherWindow(TKernObject*) override {}
    void MakeRootAndFocus(TKernObject*) override {}
    void AttachCloseSubscriber() override {}
    void RootOnUser() override {}
    void ShowUserStartContainer() override {}
    void QuickSearch() override {}
    void CloseWindow() override {}
    // Only counts and deletes nothing, so the test can check that the form hands the request on
    // and does not also delete by itself.
    void DeleteDetail() override { ++deletes; }
    void PopupObjectMenu(QWidget*, QPoint) override { ++menus; }

private:
    TfrmObjectBase& form_;
    bool main_;
    TKernExpressionHandle handle_;
};

TEST_F(ActivityCalendar, DeleteAndTheEventsMenuAreTheMainWindowsAndNothingElsewhere) {
    TAktivitaet* a = Aktivitaet("Sitzung", Day(15), At(10), 60);
    // In the main window, in a further explorer window, on its own.
    for (const std::optional<bool> main : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
        const std::string what = main ? (*main ? "main window" : "further window") : "alone";
        TfrmAktivitaetListKalender& f = Open(Kalender());
        std::unique_ptr<Host> host;
        if (main) {
            host = std::make_unique<Host>(f, *main);
            // Makes the form a child inside the host, so that f.window() now gives the host and no
            // longer the form.
            f.setParent(host.get(), Qt::Widget);
            host->resize(f.size());
            host->show();
            Round();
            ASSERT_EQ(f.window(), host.get());
        }
        // Read only after docking, since the new parent can change the layout.
        const QPoint at = View().EventRect(EventOf(a)).center();
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_EQ(View().SelectedEvents().size(), 1u);
        QTest::keyClick(&View(), Qt::Key_Delete);
        f.SchedulerContextMenu(View().mapToGlobal(at));
        Round();
        if (host) {
            EXPECT_EQ(host->deletes, *main ? 1 : 0) << what;
            EXPECT_EQ(host->menus, *main ? 1 : 0) << what;
        }
        // Over an event the form's own menu stays closed in all three situations; in the main
        // window the host's object menu takes its place.
        EXPECT_FALSE(f.popScheduler->isVisible()) << what;
        EXPECT_EQ(f.Aktivitaeten(), std::vector<TAktivitaet*>{a}) << what;
        // The activity is still there in the data too, not just in the list: without the main
        // window the Delete key does nothing.
        EXPECT_TRUE(KernBelongsToQueryResult(a->GetPersistenceState())) << what;
        // A widget deletes its children, but this form belongs to the unique_ptr. It is taken out
        // of the host and destroyed first, otherwise it would be deleted twice.
        f.setParent(nullptr);
        form.reset();
    }
}

TEST_F(ActivityCalendar, TheMainWindowsDeleteActsOnEveryEventSelected) {
    TAktivitaet* a = Aktivitaet("Sitzung", Day(15), At(10), 60);
    TAktivitaet* b = Aktivitaet("Rapport", Day(16), At(14), 30);
    TCalendarContainer* calendar = Kalender();
    std::unique_ptr<TfrmExplorer> main(TfrmBase::Create<TfrmExplorer>(true));
    // A fixed screen size keeps the window's layout independent of the machine the test runs on.
    main->ScreenSize = [] { return QSize(1280, 1024); };
    main->InstallMenus();
    main->show();
    main->ShowObject(calendar);
    Round();
    ASSERT_NE(main->DockedForm(), nullptr);
    TfrmAktivitaetListKalender* docked = dynamic_cast<TfrmAktivitaetListKalender*>(main->DockedForm());
    // The calendar may be the docked form itself or sit somewhere inside it, so the children are
    // searched when the direct cast gives null.
    for (QWidget* child : main->DockedForm()->findChildren<QWidget*>())
        if (!docked) docked = dynamic_cast<TfrmAktivitaetListKalender*>(child);
    ASSERT_NE(docked, nullptr) << main->DockedForm()->metaObject()->className() << " "
                               << main->DockedForm()->objectName().toStdString();
    TKalenderView& view = *docked->Scheduler;
    view.ScrollToMinute(8 * 60);
    Round();
    // Looks the event up anew at each call. The activity must be in the list, because a missing
    // one would give an index past the end.
    const auto at = [&](TAktivitaet* x) {
        const std::vector<TAktivitaet*>& list = docked->Aktivitaeten();
        return view.EventRect(static_cast<int>(std::find(list.begin(), list.end(), x) - list.begin())).center();
    };
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(a));
    EXPECT_TRUE(main->DetailSelection().empty());  // one: the current object's delete
    // Ctrl adds the second event to the selection and does not replace the first, so the main
    // window now gets both to act on.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, at(b));
    Round();
    EXPECT_EQ(main->DetailSelection(), (std::vector<TKernObject*>{a, b}));
    main.reset();
}

TEST_F(ActivityCalendar, TheViewAndTheChosenDayDecideTheDaysShownAndKeptInTheCalendar) {
    TCalendarContainer* calendar = Kalender();
    TfrmAktivitaetListKalender& f = Open(calendar);
    // The loaded period covers the two months of the navigator, widened to whole weeks. December
    // 2026 starts on a Tuesday, so it begins on Monday 30 November; 31 January 2027 is a Sunday
    // and ends it exactly.
    EXPECT_EQ(calendar->KalenderFirstDateMember()->GetAsDateTime(), Day(30, 11));
    EXPECT_EQ(calendar->KalenderLastDateMember()->GetAsDateTime(), Day(31, 1, 2027));
    struct Step {
        const char* what;
        std::function<void()> act;
        int ansicht;
        TDateTime first, last;
    };
    // The steps build on one another, so their order matters. February 2027 runs from a Monday to
    // a Sunday and needs no days of its neighbours. Going back to the week then takes the first
    // day shown, 1 February, and gives 1 to 7 February. "Today" is the pinned 17 December, hence
    // 14 to 20.
    const std::vector<Step> steps{
        {"the month", [&] { f.cmbAnsicht->setCurrentIndex(kKalenderMonat); }, kKalenderMonat, Day(30, 11),
         Day(3, 1, 2027)},
        {"a day of February in the navigator", [&] { f.DateNavigator->Month(1)->clicked(QDate(2027, 2, 10)); },
         kKalenderMonat, Day(1, 2, 2027), Day(28, 2, 2027)},
        {"back to the week", [&] { f.cmbAnsicht->setCurrentIndex(kKalenderWoche); }, kKalenderWoche, Day(1, 2, 2027),
         Day(7, 2, 2027)},
        {"a Sunday", [&] { f.DateNavigator->Month(0)->clicked(QDate(2026, 12, 27)); }, kKalenderWoche, Day(21),
         Day(27)},
        {"today", [&] { QTest::mouseClick(f.btnHeute, Qt::LeftButton); }, kKalenderWoche, Day(14), Day(20)},
    };
    for (const Step& s : steps) {
        s.act();
        Round();
        EXPECT_EQ(calendar->KalenderAnsichtMember()->GetAsInteger(), s.ansicht) << s.what;
        EXPECT_EQ(View().Monat(), s.ansicht == kKalenderMonat) << s.what;
        EXPECT_EQ(calendar->KalenderSelVonMember()->GetAsDateTime(), s.first) << s.what;
        EXPECT_EQ(calendar->KalenderSelBisMember()->GetAsDateTime(), s.last) << s.what;
        EXPECT_EQ(View().ErsterTag(), s.first) << s.what;
        // Both ends are included, hence the one added: 20 minus 14 is 6, and seven days are shown.
        EXPECT_EQ(View().TagAnzahl(), static_cast<int>(s.last - s.first) + 1) << s.what;
    }
    // Paging the navigator changes the period the calendar loads.
    f.DateNavigator->Month(0)->showNextMonth();
    Round();
    // The navigator now begins with January 2027, whose first day is a Friday, so the period
    // starts on Monday 28 December. It ends on 28 February, a Sunday.
    EXPECT_EQ(calendar->KalenderFirstDateMember()->GetAsDateTime(), Day(28, 12));
    EXPECT_EQ(calendar->KalenderLastDateMember()->GetAsDateTime(), Day(28, 2, 2027));
}

// Counts the saves.
class KalenderSaveCounter : public TKernRefCountedObject, public IUpdateDbListener {
public:
    int saves = 0;
    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IUpdateDbListener) return static_cast<IUpdateDbListener*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    // Called as a save begins, so a save that fails afterwards would be counted as well.
    void BeforeUpdate() override { ++saves; }
    void AfterUpdate() override {}
    void ObjectCreated(TKernObject*) override {}
    void ObjectDeleted(TKernObject*) override {}
    void ObjectModified(TKernObject*) override {}
};

// Lets the time of a double-click pass, after which a click asks to edit.
void KalenderEditPause() { QTest::qWait(QApplication::doubleClickInterval() + 60); }

TEST_F(ActivityCalendar, TheCaptionEditsInPlaceWithTheRightOnTheTitleAndNotRightAfterADoubleClick) {
    TAktivitaet* a = Aktivitaet("Sitzung", Day(15), At(10), 60);
    TAktivitaet* b = Aktivitaet("Rapport", Day(16), At(14), 30);
    a->SeterfasserObject(nullptr);
    TfrmAktivitaetListKalender& f = Open(Kalender());
    const int doubleClick = QApplication::doubleClickInterval();
    // Shortened because the test waits it out many times. The setting belongs to the whole
    // application, so the old value is kept and put back at the end.
    QApplication::setDoubleClickInterval(150);
    ShownErrors errors;
    // The plain pointer is for reading the count; the InterfacePtr below keeps the object alive.
    auto* counter = new KalenderSaveCounter;
    InterfacePtr<IUpdateDbListener> counting(counter);
    GetUpdateDbTracker().AddListener(counting);
    const auto at = [&](TAktivitaet* x) { return View().EventRect(EventOf(x)).center(); };

    // A click selects, a click on the selected event edits its caption.
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at(a));
    KalenderEditPause();
    // The first click only selects, and waiting does not turn it into an edit.
    EXPECT_EQ(View().CaptionEditor(), nullptr);
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at(a));
    // An editor can appear only once it is certain that no second click makes a double-click of
    // it.
    KalenderEditPause();
    QLineEdit* editor = View().CaptionEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->text(), "Sitzung");
    EXPECT_TRUE(View().EventRect(EventOf(a)).contains(editor->geometry().topLeft()));
    // The typed text replaces the old caption without anything being deleted first, so the editor
    // opens with its text selected.
    QTest::keyClicks(editor, "Besprechung");
    QTest::keyClick(editor, Qt::Key_Return);
    Round();
    EXPECT_EQ(View().CaptionEditor(), nullptr);
    EXPECT_TRUE(View().hasFocus());
    EXPECT_EQ(a->TitelMember()->GetAsString(), "Besprechung");
    EXPECT_EQ(SlotOf(a), (Slot{Day(15), At(10), 60}));
    EXPECT_EQ(View().Event(EventOf(a)).Caption, "Besprechung");
    // The new title is stored in a single save, and the slot checked above is untouched by it.
    EXPECT_EQ(counter->saves, 1);

    struct Case {
        const char* what;
        bool refusedBefore;         // no right on the title when F2 asks
        bool refusedWhileEditing;   // the right taken away while the editor is open
        std::function<void(QLineEdit*)> finish;
        std::string titel;
        int saves;
    };
    const auto enter = [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Return); };
    // All cases work on the same activity, so each expected title follows from the case before.
    // Escape leaves "Besprechung", and the click on the other event stores "Neu", which then
    // stays.
    const std::vector<Case> cases{
        {"Escape drops the text", false, false, [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Escape); }, "Besprechung", 0},
        {"a click elsewhere keeps it", false, false,
         [&](QLineEdit*) { QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at(b)); }, "Neu", 1},
        {"refused on Enter", false, true, enter, "Neu", 0},
        {"no editor without the right", true, false, nullptr, "Neu", 0},
    };
    for (const Case& c : cases) {
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at(a));
        KalenderEditPause();
        // If the event was still selected from the case before, the click above has opened an
        // editor. It is closed so that F2 starts from the same state each time.
        if (QLineEdit* open = View().CaptionEditor()) QTest::keyClick(open, Qt::Key_Escape);
        // Reset only after the preparation, so the count covers just the edit of this case.
        counter->saves = 0;
        if (c.refusedBefore) refused.insert("TITEL");
        // F2 needs no pause after it: unlike a click it cannot become a double-click, and the
        // editor is there at once.
        QTest::keyClick(&View(), Qt::Key_F2);
        QLineEdit* e = View().CaptionEditor();
        if (c.refusedBefore) {
            EXPECT_EQ(e, nullptr) << c.what;
            // The click must be turned down like F2, so the right is checked on both ways into the
            // editor.
            QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at(a));
            KalenderEditPause();
            EXPECT_EQ(View().CaptionEditor(), nullptr) << c.what;
        } else {
            ASSERT_NE(e, nullptr) << c.what;
            if (c.refusedWhileEditing) refused.insert("TITEL");
            QTest::keyClicks(e, "Neu");
            c.finish(e);
            Round();
            EXPECT_EQ(View().CaptionEditor(), nullptr) << c.what;
        }
        refused.clear();
        EXPECT_EQ(a->TitelMember()->GetAsString(), c.titel) << c.what;
        EXPECT_EQ(View().Event(EventOf(a)).Caption, c.titel) << c.what;
        EXPECT_EQ(counter->saves, c.saves) << c.what;
    }
    // One case clicks on this event while the editor is open: the text has to go to the event
    // being edited and not to the one clicked.
    EXPECT_EQ(b->TitelMember()->GetAsString(), "Rapport");

    // The click that begins a double-click does not turn into an edit, the
    // request after it is served again.
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at(a));
    KalenderEditPause();
    if (QLineEdit* open = View().CaptionEditor()) QTest::keyClick(open, Qt::Key_Escape);
    // Emptied so that the check below sees only what the double-click opens.
    opened.clear();
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at(a));
    QTest::mouseDClick(&View(), Qt::LeftButton, Qt::NoModifier, at(a));
    QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, at(a));
    // Gives an edit wrongly left waiting by the first click the time to show up before its absence
    // is checked.
    KalenderEditPause();
    EXPECT_EQ(opened, std::vector<TKernObject*>{a});
    EXPECT_EQ(View().CaptionEditor(), nullptr);
    // The double-click suppresses only the one pending edit and does not lock editing for good.
    QTest::keyClick(&View(), Qt::Key_F2);
    EXPECT_NE(View().CaptionEditor(), nullptr);
    GetUpdateDbTracker().RemoveListener(counter);
    // Put back for the tests that follow in the same process.
    QApplication::setDoubleClickInterval(doubleClick);
    // Neither the missing right on the title nor the dropped text brought up a message.
    EXPECT_TRUE(errors.texts.empty());
    EXPECT_EQ(f.GetCurrentObject(), a);
}

TEST_F(ActivityCalendar, SeveralDaysChosenInTheNavigatorStayAsTheyAre) {
    TCalendarContainer* calendar = Kalender();
    TfrmAktivitaetListKalender& f = Open(calendar);
    QCalendarWidget* month = f.DateNavigator->Month(0);
    // QCalendarWidget has no public access to its grid, so the table inside it is found by its
    // type.
    auto* days = month->findChild<QAbstractItemView*>();
    ASSERT_NE(days, nullptr);
    // The cell of a day of December between the 8th and the 24th (no other
    // month shows those numbers).
    const auto cell = [&](int day) {
        QAbstractItemModel* model = days->model();
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c) {
                // The first row and the first column are skipped because they hold headings and
                // not days.
                const QModelIndex index = model->index(r, c);
                if (r > 0 && c > 0 && model->data(index).toInt() == day) return days->visualRect(index).center();
            }
        // The test goes on with an empty point, so the failure names the missing day and the
        // checks after it fail too.
        ADD_FAILURE() << day;
        return QPoint();
    };
    struct Step {
        int day;
        bool shift;
        TDateTime first, last;
    };
    // The steps follow on one another. The 15th stays the fixed end for both Shift clicks: the
    // first gives 15 to 17, the second 10 to 15 and not 10 to 17. Days chosen with Shift are kept
    // as they are, while a plain click goes back to whole weeks.
    const Step steps[] = {
        {15, false, Day(14), Day(20)},  // a single day: its week
        {17, true, Day(15), Day(17)},   // Shift: from the day chosen before
        {10, true, Day(10), Day(15)},   // backwards too
        {23, false, Day(21), Day(27)},
    };
    for (const Step& s : steps) {
        // An item view receives its mouse events on the viewport, and the cell's rectangle is
        // given in the viewport's coordinates.
        QTest::mouseClick(days->viewport(), Qt::LeftButton, s.shift ? Qt::ShiftModifier : Qt::NoModifier, cell(s.day));
        Round();
        EXPECT_EQ(calendar->KalenderSelVonMember()->GetAsDateTime(), s.first) << s.day;
        EXPECT_EQ(calendar->KalenderSelBisMember()->GetAsDateTime(), s.last) << s.day;
        EXPECT_EQ(View().ErsterTag(), s.first) << s.day;
        // A range is shown with just its days: 15 to 17 are three, 10 to 15 are six.
        EXPECT_EQ(View().TagAnzahl(), static_cast<int>(s.last - s.first) + 1) << s.day;
    }
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(ActivityCalendar, Screenshot) {
    auto* telefon = Typ("Telefon");
    auto* sitzung = Typ("Sitzung");
    struct Row {
        const char* titel;
        int day, hour, minute;
        std::optional<int> dauer;
        TAktivitaetsTyp* typ;
    };
    // Several rows overlap in time, one is a whole day, and the last one lies in the following
    // week, so that the pictures show these situations as well.
    const Row rows[] = {
        {"Baustellenbegehung Bahnhofstrasse", 14, 8, 0, 120, sitzung},
        {"Rückruf Frau Brunner", 14, 13, 30, 30, telefon},
        {"Offerte Umbau besprechen", 15, 10, 0, 90, sitzung},
        {"Planungssitzung Team", 15, 10, 30, 60, sitzung},
        {"Messe Swissbau", 16, 0, 0, std::nullopt, nullptr},
        {"Statik prüfen", 16, 9, 0, 180, nullptr},
        {"Telefon Bauherr", 17, 8, 30, 30, telefon},
        {"Abnahme Küche", 17, 14, 0, 90, sitzung},
        {"Rapport schreiben", 18, 16, 0, 60, nullptr},
        {"Kundentermin Zürich", 18, 9, 30, 120, sitzung},
        {"Materialbestellung", 19, 10, 0, 45, nullptr},
        {"Jahresabschluss", 21, 15, 0, 60, sitzung},
    };
    for (const Row& r : rows) {
        TAktivitaet* a = Aktivitaet(r.titel, Day(r.day), At(r.hour, r.minute), r.dauer);
        if (r.typ) a->SettypObject(r.typ);
    }
    TfrmAktivitaetListKalender& f = Open(Kalender(), QSize(1100, 700));
    // The window has to be on the screen before it is photographed, or the picture could be empty.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // All twelve rows count, also the one of 21 December outside the week shown: the view holds
    // the events of the loaded period, not just the visible ones.
    EXPECT_EQ(View().EventCount(), 12);
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, View().EventRect(2).center());
    Round();
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "activity-calendar-week"));
    QTest::keyClick(&View(), Qt::Key_F2);
    ASSERT_NE(View().CaptionEditor(), nullptr);
    QTest::keyClicks(View().CaptionEditor(), "Offerte Umbau Meier");
    Round();
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "activity-calendar-week-caption"));
    // The editor is closed and its text dropped before the view changes, so the month is shown
    // with the old caption.
    QTest::keyClick(View().CaptionEditor(), Qt::Key_Escape);
    f.cmbAnsicht->setCurrentIndex(kKalenderMonat);
    Round();
    EXPECT_TRUE(View().Monat());
    // Five whole weeks, from 30 November to 3 January.
    EXPECT_EQ(View().TagAnzahl(), 35);
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "activity-calendar-month"));
}
#endif

}  // namespace
}  // namespace kalmor::test
