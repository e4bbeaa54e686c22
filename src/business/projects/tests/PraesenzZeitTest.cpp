// Presence times, the service timer and the service container of a day, on
// an embedded database with the clock pinned.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/core/Sync.h"
#include "business/projects/tests/ProjectsFixture.h"
#include "business/tests/UsersFixture.h"
#include "business/common/ObjectValues.h"
#include "business/users/RightKinds.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSubscription.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "testing/persistence/engines/EngineTestSupport.h"

namespace kalmor::test {
namespace {

// Monday, 2 March 2026 (a function: the calendar is not ready while
// constants of namespaces are made).
TDateTime Day() { return EncodeDate(2026, 3, 2); }

// Day() as a default argument is evaluated at each call, not while namespace constants are made. A
// TDateTime counts in days, so the hour is a fraction added to the date, and Day() + 1 as the last
// argument gives the same hour tomorrow.
TDateTime At(int hour, int minute, int second = 0, TDateTime day = Day()) {
    return day + EncodeTime(hour, minute, second, 0);
}

// The base constructor has already made and logged in the user when the clock is pinned here. With
// the clock at 18:00 on Day(), a new presence time gets a known date, and the timer tests can move
// the clock on by exact seconds.
class PraesenzZeiten : public ProjectsFixture {
protected:
    PraesenzZeiten() { PinClock(At(18, 0)); }

    // Without an employee the time keeps the one it gets on creation, the logged-in user. The
    // start is set before the end, because an end before the start is raised to it. Both are moved
    // onto the presence time's own day, so a caller who wants another day must set datum
    // afterwards; passing At(7, 0, 0, Day() + 1) alone still gives a time on Day().
    TPraesenzZeit* NewTime(TDateTime von, TDateTime bis, TProjektbearbeiter* employee = nullptr) {
        auto* p = space.New<TPraesenzZeit>("PraesenzZeit");
        if (employee) p->SetbearbeiterObject(employee);
        p->vonMember()->SetAsDateTime(von);
        p->bisMember()->SetAsDateTime(bis);
        return p;
    }
    // An empty result means that the time is valid.
    static std::vector<std::string> Messages(TPraesenzZeit* p) {
        std::vector<std::string> m;
        p->CheckIsValid(m, nullptr, false);
        return m;
    }
};

TEST_F(PraesenzZeiten, ANewTimeIsTodaysOfTheUserAndItsMinutesFollowItsTimesOnItsDay) {
    // The expected texts such as "02.03.2026, 08:00-12:30" depend on the format settings, so they
    // are fixed before any text is made.
    SetFormatSettings(SwissGermanFormatSettings());
    auto* p = space.New<TPraesenzZeit>("PraesenzZeit");
    EXPECT_EQ(p->datumMember()->GetAsDateTime(), Day());
    EXPECT_TRUE(p->vonMember()->IsNull());
    EXPECT_TRUE(p->bisMember()->IsNull());
    EXPECT_EQ(p->bearbeiterObject(), user);
    EXPECT_EQ(p->minutenMember()->GetAsInteger(), 0);
    EXPECT_EQ(p->GetStringRepresentation(1), "02.03.2026, -");

    p->vonMember()->SetAsDateTime(At(8, 0));
    // With only a start there is no span to measure, so the minutes stay 0 until the end is set as
    // well.
    EXPECT_EQ(p->minutenMember()->GetAsInteger(), 0);
    p->bisMember()->SetAsDateTime(At(12, 30));
    // From 8:00 to 12:30 is four and a half hours, 270 minutes.
    EXPECT_EQ(p->minutenMember()->GetAsInteger(), 270);
    EXPECT_EQ(p->GetStringRepresentation(1), "02.03.2026, 08:00-12:30");
    // An end before the start becomes the start.
    p->bisMember()->SetAsDateTime(At(7, 0));
    EXPECT_EQ(p->bisMember()->GetAsDateTime(), At(8, 0));
    EXPECT_EQ(p->minutenMember()->GetAsInteger(), 0);
    // A time of another day keeps its time of day on the presence time's day;
    // the day loses a time of day.
    p->vonMember()->SetAsDateTime(At(7, 15, 0, Day() - 1));
    EXPECT_EQ(p->vonMember()->GetAsDateTime(), At(7, 15));
    p->bisMember()->SetAsDateTime(At(9, 0, 0, Day() + 3));
    EXPECT_EQ(p->bisMember()->GetAsDateTime(), At(9, 0));
    // Setting the date at 13:00 drops the hour and takes both times along to the new day. They
    // stay 7:15 and 9:00, so the minutes are 105 as before the move.
    p->datumMember()->SetAsDateTime(At(13, 0, 0, Day() + 1));
    EXPECT_EQ(p->datumMember()->GetAsDateTime(), Day() + 1);
    EXPECT_EQ(p->vonMember()->GetAsDateTime(), At(7, 15, 0, Day() + 1));
    EXPECT_EQ(p->bisMember()->GetAsDateTime(), At(9, 0, 0, Day() + 1));
    EXPECT_EQ(p->minutenMember()->GetAsInteger(), 105);

    // Half minutes come from whole seconds and round to even.
    struct Case {
        int seconds, minutes;
    };
    // 150 seconds are 2.5 minutes and give 2, where rounding halves up would give 3; 210 seconds
    // are 3.5 and give 4, where rounding halves down would give 3. 89 and 91 lie just beside the
    // half at 90.
    for (const Case& c : {Case{150, 2}, Case{90, 2}, Case{210, 4}, Case{89, 1}, Case{91, 2}, Case{29, 0}}) {
        p->vonMember()->SetAsDateTime(At(10, 0, 0, Day() + 1));
        // Seconds divided by 86400 are a fraction of a day that binary floating point mostly
        // cannot hold exactly. A difference a hair off 150 seconds would tip the half minute to
        // the wrong side if it were not brought to whole seconds first.
        p->bisMember()->SetAsDateTime(At(10, 0, 0, Day() + 1) + c.seconds / 86400.0);
        EXPECT_EQ(p->minutenMember()->GetAsInteger(), c.minutes) << c.seconds << " seconds";
    }
}

// The rule is one-sided: of two overlapping times only the one that starts later is reported, and
// the earlier one stays valid.
TEST_F(PraesenzZeiten, ATimeThatStartsBeforeTheEndOfAnEarlierTimeOfTheDayIsInvalid) {
    const std::string overlap = "Zeitraum überschneidet sich mit anderer Präsenzzeit";
    struct Span {
        int fromHour, fromMinute, toHour, toMinute;
    };
    struct Case {
        std::vector<Span> spans;
        // Entry j belongs to spans[j], in the order of creation and not of the clock.
        std::vector<bool> valid;
    };
    // In the first row the second time starts at 12:00, exactly when the first ends, and touching
    // is allowed. In the third, 11:00 comes after the end at 10:00 but still lies inside 8:00 to
    // 17:00. The last row holds the same spans created in another order: 8:00 to 17:00 stays valid
    // although it was made second, so the start decides and not the creation.
    const std::vector<Case> cases = {
        {{{8, 0, 12, 0}, {12, 0, 17, 0}}, {true, true}},
        {{{8, 0, 12, 0}, {11, 30, 17, 0}}, {true, false}},
        // Every earlier time counts, not only the one just before.
        {{{8, 0, 17, 0}, {9, 0, 10, 0}, {11, 0, 12, 0}}, {true, false, false}},
        {{{11, 0, 12, 0}, {8, 0, 17, 0}, {9, 0, 10, 0}}, {false, true, false}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Each case gets an employee of its own, because the times of the cases before it remain
        // on the same day.
        auto* employee = space.New<TProjektbearbeiter>("Projektbearbeiter");
        std::vector<TPraesenzZeit*> times;
        for (const Span& s : cases[i].spans)
            times.push_back(NewTime(At(s.fromHour, s.fromMinute), At(s.toHour, s.toMinute), employee));
        // Another employee's time and another day do not count.
        NewTime(At(7, 0), At(18, 0));
        // The new time first lands on Day() and moves to the next day only when datum is set. Left
        // on Day(), this employee's 7:00 to 18:00 would start before every span of the case and
        // make them all invalid.
        NewTime(At(7, 0, 0, Day() + 1), At(18, 0, 0, Day() + 1), employee)->datumMember()->SetAsDateTime(Day() + 1);
        for (size_t j = 0; j < times.size(); ++j) {
            const std::vector<std::string> m = Messages(times[j]);
            EXPECT_EQ(m.empty(), cases[i].valid[j]) << "case " << i << " time " << j;
            if (!cases[i].valid[j]) {
                // Comparing the whole list also demands that the overlap is reported once and that
                // no other message comes with it.
                EXPECT_EQ(m, std::vector<std::string>{overlap}) << "case " << i << " time " << j;
            }
        }
    }
    // A time without employee is not compared.
    auto* loose = NewTime(At(9, 0), At(10, 0));
    // The user holds times from 7:00 to 18:00 from the loop above, so 9:00 would be an overlap if
    // the time still belonged to the user.
    loose->SetbearbeiterObject(nullptr);
    EXPECT_TRUE(Messages(loose).empty());
}

TEST_F(PraesenzZeiten, TheCheckOfANewTimeInsideTheSaveDoesNotSaveAgain) {
    // Every save checks the user's new entries, these among them.
    NewTime(At(8, 0), At(12, 0), user);
    TPraesenzZeit* second = NewTime(At(11, 0), At(13, 0), user);
    {
        // The braces end the capture before the checks further down, which are meant to save.
        enginetest::LogCapture log("updatedbtracker");
        GetSyncManager().UpdateDatabase();
        // The text after << is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    }
    // Both rows are written although the second time starts at 11:00, before the first ends at
    // 12:00: an invalid time does not stop the save.
    EXPECT_EQ(space.Scalar("SELECT COUNT(*) FROM PraesenzZeit").AsInteger(), 2);
    EXPECT_EQ(Messages(second), std::vector<std::string>{"Zeitraum überschneidet sich mit anderer Präsenzzeit"});
    // Outside a save the check saves first, so that it sees unsaved changes.
    second->vonMember()->SetAsDateTime(At(12, 0));
    // Moved to 12:00, the second time only touches the first. The row count in the next line finds
    // the new start in the table without a save by the test, so the check itself has written it.
    EXPECT_TRUE(Messages(second).empty());
    EXPECT_EQ(space.Scalar("SELECT COUNT(*) FROM PraesenzZeit WHERE von = '02.03.2026 12:00:00'").AsInteger(), 1);
}

TEST_F(PraesenzZeiten, OverlappingNewTimesSavedTogetherSeeEachOther) {
    // The first read of a validity saves; that save checks the user's new
    // entries before it writes a row: each check sees the other new times.
    TPraesenzZeit* first = NewTime(At(8, 0), At(12, 0), user);
    // The times form a chain: 11:30 lies before the end at 12:00, and 16:00 before the end at
    // 17:00, while the third does not touch the first. Only the first has nothing before it and is
    // valid.
    TPraesenzZeit* second = NewTime(At(11, 30), At(17, 0), user);
    TPraesenzZeit* third = NewTime(At(16, 0), At(18, 0), user);
    NewTime(At(7, 0), At(9, 0), user)->datumMember()->SetAsDateTime(Day() + 1);  // another day
    EXPECT_TRUE(first->IsValidMember()->GetAsBoolean());
    // All four rows are there, the one of the other day included, although the test has only read
    // a validity.
    EXPECT_EQ(space.Scalar("SELECT COUNT(*) FROM PraesenzZeit").AsInteger(), 4);
    EXPECT_FALSE(second->IsValidMember()->GetAsBoolean());
    EXPECT_FALSE(third->IsValidMember()->GetAsBoolean());
    EXPECT_EQ(Messages(third), std::vector<std::string>{"Zeitraum überschneidet sich mit anderer Präsenzzeit"});
}

TEST_F(PraesenzZeiten, RightsFollowTheEmployeeAndTheRecordingRights) {
    auto* other = space.New<TProjektbearbeiter>("Projektbearbeiter");
    auto* own = NewTime(At(8, 0), At(9, 0), user);
    auto* others = NewTime(At(8, 0), At(9, 0), other);
    auto* none = NewTime(At(8, 0), At(9, 0));
    none->SetbearbeiterObject(nullptr);
    auto* mayModify = space.Setting<TBooleanProperty>("ProjektleiterMayModify");
    // The result starts as false, so a true can only come from the hook. The hook must also leave
    // isFinal false, which keeps the decision open to the rest of the right check.
    auto answer = [](TPraesenzZeit* p, int right) {
        bool isFinal = false, result = false;
        p->DoCheckRight(nullptr, right, "", nullptr, isFinal, result);
        EXPECT_FALSE(isFinal);
        return result;
    };
    struct Case {
        std::vector<int> kinds;
        bool mayModify;
        bool read, write, del;
    };
    // The controller's right works whatever the setting says. A supervisor always reads, but
    // writes and deletes only with the setting on. The first row shows that the setting alone
    // gives nothing, the last that a manager has no access to another employee's time.
    const std::vector<Case> cases = {
        {{}, true, false, false, false},
        {{kRightTrackingController}, false, true, true, true},
        {{kRightSupervisor}, true, true, true, true},
        {{kRightSupervisor}, false, true, false, false},
        {{kRightManager}, true, false, false, false},
    };
    for (const Case& c : cases) {
        // Each grant replaces the one before; kinds do not add up from row to row.
        Grant(c.kinds);
        mayModify->PropertyValueMember()->SetAsBoolean(c.mayModify);
        EXPECT_EQ(answer(others, kRightRead), c.read);
        EXPECT_EQ(answer(others, kRightWrite), c.write);
        EXPECT_EQ(answer(others, kRightDelete), c.del);
        // The user's own time and one without an employee can be written and deleted in every row,
        // even with no named right at all.
        for (TPraesenzZeit* p : {own, none}) EXPECT_TRUE(answer(p, kRightWrite) && answer(p, kRightDelete));
    }
    // The team leader of the employee reads, and writes when leaders may.
    Grant({kRightTeamLeader});
    other->SetTeamleiterObject(user);
    mayModify->PropertyValueMember()->SetAsBoolean(true);
    EXPECT_TRUE(answer(others, kRightRead));
    EXPECT_TRUE(answer(others, kRightWrite));

    bool isFinal = false;
    for (int kind : {kRightSupervisor, kRightManager, kRightSelfTracking, kRightTrackingController}) {
        Grant({kind});
        // Creation is asked of the class, as there is no object yet whose employee could count.
        // Any one of the four kinds is enough by itself, while a team leader's right, tried below,
        // is not.
        EXPECT_TRUE(TPraesenzZeit::DoCheckCreate(space.Session(), nullptr, isFinal)) << kind;
    }
    Grant({kRightTeamLeader});
    EXPECT_FALSE(TPraesenzZeit::DoCheckCreate(space.Session(), nullptr, isFinal));
}

// Follows the answer of a check as a derived member follows its derivation:
// a change that renews the subscriptions runs the check again subscribed, a
// change that asks for a re-evaluation runs it again unsubscribed.
class CheckFollower : public TKernSubscriber {
public:
    // The first run is subscribed, so Answer returns this stored result until something changes.
    // The body runs after the initializers of all members, so the false in the declaration of
    // answer_ does not overwrite it.
    explicit CheckFollower(std::function<bool(TKernSubscriber*)> check) : check_(std::move(check)) { Renew(); }
    // Without this, a source that changes later would notify a subscriber that no longer exists.
    ~CheckFollower() override { CancelAllSubscriptions(); }
    // A notification only marks the answer as outdated; the check runs when Answer is called next.
    // A pending renewal is kept when a plain re-evaluation follows it, because otherwise the new
    // subscriptions would never be made.
    void Receive(TObject*, int32_t, int32_t requestedEvent) override {
        heard = true;
        stale_ = true;
        renew_ = renew_ || requestedEvent == RequestResubscribe;
    }
    // Renewal goes first, since it also computes the answer. A plain re-evaluation passes no
    // subscriber and so leaves the existing subscriptions as they are.
    bool Answer() {
        if (renew_) Renew();
        else if (stale_) answer_ = check_(nullptr);
        stale_ = renew_ = false;
        return answer_;
    }
    // Answer does not reset this; the test clears it before it waits for the next change.
    bool heard = false;

private:
    // The old subscriptions go before the check makes new ones, so that none remains on something
    // the check no longer reads.
    void Renew() {
        CancelAllSubscriptions();
        answer_ = check_(this);
    }
    std::function<bool(TKernSubscriber*)> check_;
    bool answer_ = false, stale_ = false, renew_ = false;
};

// The tracking controller's right decides whether the supervisor's setting
// is read at all: losing it renews the subscriptions, so that the setting
// read afterwards is followed too.
TEST(PraesenzZeitRights, ARightThatDecidesWhatIsReadNextRenewsTheSubscriptions) {
    UsersFixture f;
    TProjektbearbeiter* chef = f.User("chef");
    f.Login(chef);
    TBenutzerRecht* controller = f.ClassRight(chef, kRightTrackingController, true);
    f.ClassRight(chef, kRightSupervisor, true);
    f.SetBool("ProjektleiterMayModify", false);
    auto* time = f.New<TPraesenzZeit>();
    // The time belongs to another employee, because one's own can be written without any right and
    // the answer would never change.
    time->SetbearbeiterObject(f.User("anna"));

    CheckFollower follower([&](TKernSubscriber* s) {
        bool isFinal = false, result = false;
        time->DoCheckRight(nullptr, kRightWrite, "", s, isFinal, result);
        return result;
    });
    EXPECT_TRUE(follower.Answer());  // as tracking controller
    controller->GrantDenyMember()->SetAsBoolean(false);
    EXPECT_TRUE(follower.heard);
    EXPECT_FALSE(follower.Answer());  // as supervisor, while supervisors may not modify
    // Cleared so that the next expectation can only be met by the change of the setting, which the
    // follower hears only if the renewed run subscribed to it.
    follower.heard = false;
    f.SetBool("ProjektleiterMayModify", true);
    EXPECT_TRUE(follower.heard);
    EXPECT_TRUE(follower.Answer());
}

TEST_F(PraesenzZeiten, ATimeMadeInADayContainerTakesItsEmployeeAndDay) {
    auto* other = space.New<TProjektbearbeiter>("Projektbearbeiter");
    auto* container = space.New<TLeistungContainer>("LeistungContainer");
    // A week back differs from the date a new time gets by itself, so the result must come from
    // the context.
    container->VonDatumMember()->SetAsDateTime(Day() - 7);
    std::unique_ptr<TKernObjectList> context(TKernObjectList::CreateTypedList(space.System(), TEintrag::StaticClass()));
    auto* p = space.New<TPraesenzZeit>("PraesenzZeit");
    context->AddKernObject(container);
    context->AddKernObject(other);
    p->InitFromContext(space.Session(), context.get());
    EXPECT_EQ(p->bearbeiterObject(), other);
    EXPECT_EQ(p->datumMember()->GetAsDateTime(), Day() - 7);
    // An unfiltered container gives no day.
    container->FilteredMember()->SetAsBoolean(false);
    EXPECT_TRUE(TPraesenzZeit::GetMemberDefaultFromContext(space.Session(), context.get(), "DATUM", p).IsEmptyOrNull());
}

// ----------------------------------------------------------------- timer

class Timer : public PraesenzZeiten {
protected:
    // The static calls on TLeistungTimer act on the timer of the logged-in user, which is why the
    // tests can read their effect from this object.
    Timer() {
        projekt = NewProjekt("P");
        first = NewService(projekt);
        second = NewService(projekt);
        timer = user->GetTimer();
    }
    // Moves the pinned clock on; no real time passes.
    void Wait(int seconds) { PinClock(Now() + seconds / 86400.0); }
    static int32_t Minutes(TOffeneLeistung* s) { return s->MinutenIntMember()->GetAsInteger(); }
    static int32_t Seconds(TOffeneLeistung* s) { return s->timerSekundenMember()->GetAsInteger(); }

    TProjekt* projekt = nullptr;
    TOffeneLeistung* first = nullptr;
    TOffeneLeistung* second = nullptr;
    TLeistungTimer* timer = nullptr;
};

TEST_F(Timer, AStartedRunCountsFromTheTypedMinutesAndOneSecondAndRoundsUp) {
    first->MinutenIntMember()->SetAsInteger(30);
    TLeistungTimer::SetTimerLeistung(first);
    EXPECT_EQ(timer->leistungObject(), first);
    EXPECT_EQ(timer->StartZeitMember()->GetAsDateTime(), Now());
    // 30 typed minutes are 1800 seconds, and the start adds one: 1801. Rounded up to whole minutes
    // this already shows as 31.
    EXPECT_EQ(Seconds(first), 1801);
    TLeistungTimer::UpdateLeistung();
    EXPECT_EQ(Minutes(first), 31);
    Wait(125);
    EXPECT_EQ(TLeistungTimer::ElapsedSekunden(), 125);
    TLeistungTimer::UpdateLeistung();
    // 1801 and 125 seconds make 1926, or 32.1 minutes, shown as 33.
    EXPECT_EQ(Minutes(first), 33);

    // Stopped, the run is booked into the service; a second start goes on
    // from there, minutes typed since start anew.
    TLeistungTimer::StopTimer();
    EXPECT_EQ(timer->leistungObject(), nullptr);
    EXPECT_EQ(Seconds(first), 1926);
    EXPECT_EQ(Minutes(first), 33);
    EXPECT_EQ(TLeistungTimer::ElapsedSekunden(), 0);
    TLeistungTimer::SetTimerLeistung(first);
    // The 33 minutes come from the timer itself, so the seconds go on at 1926 and are not made
    // anew as 33 * 60 + 1 = 1981. The 10 minutes typed below do replace them: 10 * 60 + 1 = 601.
    EXPECT_EQ(Seconds(first), 1926);
    TLeistungTimer::StopTimer();
    first->MinutenIntMember()->SetAsInteger(10);
    TLeistungTimer::SetTimerLeistung(first);
    EXPECT_EQ(Seconds(first), 601);
}

TEST_F(Timer, MinutesRoundToTheUnitUpOrToTheNearest) {
    space.Setting<TIntegerProperty>("RundenMinuten")->PropertyValueMember()->SetAsInteger(15);
    auto* roundUp = space.Setting<TBooleanProperty>("TimerRoundUp");
    for (bool up : {true, false}) {
        roundUp->PropertyValueMember()->SetAsBoolean(up);
        TOffeneLeistung* s = NewService(projekt);
        TLeistungTimer::SetTimerLeistung(s);
        Wait(90);
        TLeistungTimer::UpdateLeistung();
        // One second from the start and 90 waited are 91, about a minute and a half. Rounded up
        // this fills a unit of 15; the nearest multiple is 0.
        EXPECT_EQ(Minutes(s), up ? 15 : 0) << up;
        TLeistungTimer::StopTimer();
    }
}

TEST_F(Timer, SwitchingBooksTheRunAndCancellingDropsIt) {
    TLeistungTimer::SetTimerLeistung(first);
    Wait(600);
    TLeistungTimer::SetTimerLeistung(second);
    EXPECT_EQ(timer->leistungObject(), second);
    EXPECT_EQ(Seconds(first), 601);
    EXPECT_EQ(Minutes(first), 11);
    EXPECT_EQ(Seconds(second), 1);
    // The same service again changes nothing.
    Wait(60);
    TLeistungTimer::SetTimerLeistung(second);
    // The start was not reset: the full 60 seconds are still counted.
    EXPECT_EQ(TLeistungTimer::ElapsedSekunden(), 60);

    // Cancelling keeps the earlier runs and drops the current one.
    TLeistungTimer::SetTimerLeistung(first);
    const int32_t before = Minutes(first);
    Wait(300);
    TLeistungTimer::UpdateLeistung();
    // 601 booked and 300 running seconds are 901, just over 15 minutes, shown as 16 after 11
    // before.
    EXPECT_EQ(Minutes(first), before + 5);
    TLeistungTimer::CancelTimer();
    EXPECT_EQ(timer->leistungObject(), nullptr);
    EXPECT_EQ(Seconds(first), 601);
    EXPECT_EQ(Minutes(first), before);
    // On a stopped timer nothing happens.
    TLeistungTimer::CancelTimer();
    TLeistungTimer::IncSekunden(60);
    TLeistungTimer::UpdateLeistung();
    EXPECT_EQ(Minutes(first), before);
}

TEST_F(Timer, AdjustingMovesTheStartButNeverToNoTimeAtAll) {
    TLeistungTimer::SetTimerLeistung(first);  // 1 second
    Wait(29);
    const TDateTime start = timer->StartZeitMember()->GetAsDateTime();
    TLeistungTimer::IncSekunden(-60);
    // 29 seconds waited and the one from the start are 30; taking off 60 would leave less than
    // nothing, so the call changes nothing.
    EXPECT_EQ(timer->StartZeitMember()->GetAsDateTime(), start);
    TLeistungTimer::IncSekunden(120);
    EXPECT_EQ(TLeistungTimer::ElapsedSekunden(), 149);
    // 149 and 1 are 150 seconds, shown as 3 minutes. The adjustment updates the service itself,
    // without a call of UpdateLeistung.
    EXPECT_EQ(Minutes(first), 3);
    TLeistungTimer::IncSekunden(-60);
    EXPECT_EQ(TLeistungTimer::ElapsedSekunden(), 89);
    EXPECT_EQ(Minutes(first), 2);
}

// ---------------------------------------------------- service container

TEST_F(PraesenzZeiten, TheDayContainerListsTheEmployeesTimesAndServicesOfItsDay) {
    auto* other = space.New<TProjektbearbeiter>("Projektbearbeiter");
    TProjekt* projekt = NewProjekt("P");
    // The afternoon is made before the morning, so the expected order shows that the list follows
    // the time and not the creation.
    TPraesenzZeit* afternoon = NewTime(At(13, 0), At(17, 0), user);
    TPraesenzZeit* morning = NewTime(At(8, 0), At(12, 0), user);
    NewTime(At(8, 0), At(12, 0), other);
    NewTime(At(8, 0, 0, Day() + 1), At(12, 0, 0, Day() + 1), user)->datumMember()->SetAsDateTime(Day() + 1);
    // NewEntry gives the entry to the user on a fixed date; both are replaced here.
    auto service = [&](const char* cls, TProjektbearbeiter* employee, TDateTime datum) {
        auto* s = NewEntry<TLeistung>(cls, projekt);
        s->SetBearbeiter(employee);
        s->DatumMember()->SetAsDateTime(datum);
        return s;
    };
    TLeistung* billed = service("VerrechneteLeistung", user, Day());
    TLeistung* open = service("OffeneLeistung", user, Day());
    service("OffeneLeistung", user, Day() - 1);
    service("OffeneLeistung", other, Day());

    auto* container = space.New<TLeistungContainer>("LeistungContainer");
    container->ParentEintragMember()->SetKernObject(user);
    container->VonDatumMember()->SetAsDateTime(Day());
    auto objects = [](TKernObjectList* list) {
        std::vector<TKernObject*> found;
        for (int i = 0; i < list->Count(); ++i) found.push_back(list->GetKernObject(i));
        return found;
    };
    EXPECT_EQ(objects(container->PraesenzEintraegeMember()), (std::vector<TKernObject*>{morning, afternoon}));
    // The open service comes first although the billed one was made before it.
    EXPECT_EQ(objects(container->VonLeistungenMember()), (std::vector<TKernObject*>{open, billed}));
    // A time made afterwards is listed (the container saves before it reads).
    TPraesenzZeit* evening = NewTime(At(18, 0), At(19, 0), user);
    EXPECT_EQ(objects(container->PraesenzEintraegeMember()), (std::vector<TKernObject*>{morning, afternoon, evening}));
    container->VonDatumMember()->SetAsDateTime(Day() + 1);
    EXPECT_EQ(container->PraesenzEintraegeMember()->Count(), 1);
    EXPECT_EQ(container->VonLeistungenMember()->Count(), 0);
    container->FilteredMember()->SetAsBoolean(false);
    // Without the filter the list is empty; it does not widen to the times of all days.
    EXPECT_EQ(container->PraesenzEintraegeMember()->Count(), 0);
}

}  // namespace
}  // namespace kalmor::test
