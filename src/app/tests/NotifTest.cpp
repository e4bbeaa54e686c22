/*
 * Exercises the client that tells other clients about saved changes through an HTTP relay. A save
 * runs through the update tracker, whose listener turns it into text lines for posting; a tick of
 * the poller saves, fetches the lines of others and applies them to the objects. InitNotif takes
 * host, port and interval from the ini file, so WriteIni comes before it, and FinalizeNotif before
 * a start with other settings. Posting does not block the save, so the tests wait for the posts
 * before they read them.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "app/Notif.h"
#include "binding/ManualToolkit.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/BusinessStoredSpace.h"
#include "business/tests/FailingSave.h"
#include "app/tests/LoopbackRelay.h"
#include "app/tests/RecordingGui.h"
#include "foundation/AbstractGui.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernMember.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/mapping/KernDefaultMapper.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

class NotifClient : public StoredBusinessTest {
protected:
    void SetUp() override {
        StoredBusinessTest::SetUp();
        iniFile_ = (std::filesystem::temp_directory_path() / ("kalmor-notif-" + std::to_string(::getpid()) + ".ini"))
                       .string();
        WriteIni("127.0.0.1", relay_.Port());
        glbProjekt::ConfigSection() = "database";
        AddLogEventAppender("notif-test", [this](const LogEvent& e) {
            if (e.Level == "WARN" || e.Level == "ERROR") logged.push_back(e.Level + " " + e.Message);
        });
    }
    void TearDown() override {
        // The order matters: the client ends while relay, loop and object space still exist, and
        // the appender goes before the fixture does, because its function writes into logged. The
        // base class comes last.
        FinalizeNotif();
        RemoveLogEventAppender("notif-test");
        SetIniFileName("");
        std::filesystem::remove(iniFile_);
        StoredBusinessTest::TearDown();
    }
    void WriteIni(const std::string& host, int port, int interval = 30000) {
        // The temporary stream is closed at the end of the statement, so the whole text is written
        // out before SetIniFileName names the file.
        std::ofstream(iniFile_) << "[Notif]\nHost=" << host << "\nPort=" << port << "\nPollInterval=" << interval
                                << "\n";
        SetIniFileName(iniFile_);
    }
    static std::string Id(TKernObject* object) { return std::to_string(KernDbValueOf(object->GetId())); }
    static std::string ClassIndex(TKernObject* object) {
        return std::to_string(object->GetKernClassRTInfo()->GetTopSortedIndex());
    }
    void Save() { GetUpdateDbTracker().UpdateDatabase(); }
    // The posts of the relay once every line is posted.
    std::vector<std::string> Posted(LoopbackRelay& relay) {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns the posts.
        EXPECT_TRUE(WaitForNotifPosts(std::chrono::seconds(10)));
        return relay.Posts();
    }

    LoopbackRelay relay_;
    TSteppedEventLoop loop_;
    std::string iniFile_;
    std::vector<std::string> logged;
};

}  // namespace

TEST_F(NotifClient, AnotherDatabaseSectionDrawsNoIdAndPostsNothing) {
    glbProjekt::ConfigSection() = "Mandant2";
    const int listeners = GetUpdateDbTracker().GetListenerCount();
    InitNotif(space_->System(), loop_);
    EXPECT_EQ(NotifPoller(), nullptr);
    EXPECT_FALSE(IsNotifActive());
    EXPECT_EQ(GetUpdateDbTracker().GetListenerCount(), listeners);
    New<TAdresse>("Adresse")->OrtMember()->SetAsString("Bern");
    Save();
    // Read without waiting: no listener was added, so no post can be on its way.
    EXPECT_TRUE(relay_.Posts().empty());
    EXPECT_EQ(loop_.TimerCount(), 0);
}

TEST_F(NotifClient, ANewLinkedObjectPostsTheOtherEndBeforeItsCreationWithItsId) {
    auto* address = New<TAdresse>("Adresse");
    // Saved before InitNotif, so the creation of the address is not posted and the first post
    // holds just what follows.
    Save();
    InitNotif(space_->System(), loop_);
    ASSERT_NE(NotifPoller(), nullptr);
    EXPECT_EQ(loop_.TimerCount(), 1);
    auto* layout = New<TAdressLayout>("AdressLayout");
    layout->AdresseMember()->SetKernObject(address);
    Save();
    const std::string layouts = std::to_string(address->LayoutsMember()->GetKernMemberRTInfo()->GetMemberIndex());
    ASSERT_EQ(Posted(relay_).size(), 1u);
    // A line is M, id and member index for a change, or C, id and class index for a creation.
    // Setting the link also changes the Layouts end of the address, and that change comes first.
    EXPECT_EQ(relay_.Posts()[0], "M," + Id(address) + "," + layouts + "\r\nC," + Id(layout) + "," +
                                     ClassIndex(layout) + "\r\n");
    EXPECT_NE(Id(layout), "-1");

    // A change names the modified members; a delete its id.
    address->OrtMember()->SetAsString("Thun");
    Save();
    ASSERT_EQ(Posted(relay_).size(), 2u);
    EXPECT_EQ(relay_.Posts()[1], "M," + Id(address) + "," + std::to_string(address->OrtMember()->GetKernMemberRTInfo()->GetMemberIndex()) + "\r\n");
}

TEST_F(NotifClient, AReplyIsProcessedDeletedCreatedModifiedAndBadLinesAreSkipped) {
    auto* gone = New<TAdresse>("Adresse");
    auto* changed = New<TAdresse>("Adresse");
    changed->OrtMember()->SetAsString("Bern");
    Save();
    const std::string goneId = Id(gone);
    // Another client deleted the row and changed the other one.
    fbtest::Exec(*check_, {"DELETE FROM Adresse WHERE KERN_ID = " + goneId,
                           "DELETE FROM BusinessClassesRoot WHERE KERN_ID = " + goneId,
                           "UPDATE Adresse SET Ort = 'Thun' WHERE KERN_ID = " + Id(changed)});
    InitNotif(space_->System(), loop_);
    const std::string ort = std::to_string(changed->OrtMember()->GetKernMemberRTInfo()->GetMemberIndex());
    // Four lines meet in one reply: the change is loaded from the database, C,x,12 gives the one
    // warning because x is no id, C,18 lacks a field and is dropped without a warning, and D still
    // takes effect after both.
    relay_.Reply("M," + Id(changed) + "," + ort + "\r\nC,x,12\r\nC,18\r\nD," + goneId + "\r\n");
    NotifPoller()->Tick();
    EXPECT_EQ(relay_.Polls(), 1);
    EXPECT_EQ(changed->OrtMember()->GetAsString(), "Thun");
    EXPECT_EQ(logged, (std::vector<std::string>{"WARN notif:could not process message, invalid id: x"}));
    EXPECT_EQ(KernPersistenceStateName(gone->GetPersistenceState()), std::string("bpsDeletedOld"));
    // Deleted here only: the next save writes no delete and posts nothing.
    const auto dirty = space_->System()->GetDirtyObjects();
    EXPECT_EQ(std::find(dirty.begin(), dirty.end(), static_cast<TKernObject*>(gone)), dirty.end());
    Save();
    EXPECT_TRUE(Posted(relay_).empty());
    EXPECT_EQ(NotifPoller()->GetErrorCount(), 0);
}

TEST_F(NotifClient, ThePollersTimerEndsWithThePollerWhenTheObjectSpaceIsClosedAndOpenedAgain) {
    WriteIni("127.0.0.1", relay_.Port(), 50);
    for (int round = 0; round < 2; ++round) {
        InitNotif(space_->System(), loop_);
        // 60 ms pass the interval of 50 once, so each round polls once and two rounds give 2. A
        // timer left after FinalizeNotif would fire in the second advance.
        loop_.Advance(std::chrono::milliseconds(60));
        EXPECT_EQ(loop_.TimerCount(), 1);
        FinalizeNotif();
        EXPECT_EQ(loop_.TimerCount(), 0);
        loop_.Advance(std::chrono::milliseconds(60));  // no tick of the freed poller
    }
    EXPECT_EQ(relay_.Polls(), 2);
}

TEST_F(NotifClient, FiveFailuresWarnOnceAndPollingResumesAfterTwentyTicks) {
    InitNotif(space_->System(), loop_);
    WriteIni("127.0.0.1", relay_.Port());
    InterfacePtr<RecordingGui> gui(new RecordingGui);
    SetGuiHelper(gui);
    // A poller towards a port where nobody listens.
    FinalizeNotif();
    {
        httplib::Server probe;
        const int closed = probe.bind_to_any_port("127.0.0.1");
        probe.stop();
        WriteIni("127.0.0.1", closed);
    }
    InitNotif(space_->System(), loop_);
    TNotifPoller& poller = *NotifPoller();
    for (int i = 0; i < 4; ++i) poller.Tick();
    EXPECT_TRUE(poller.GetActive());
    EXPECT_TRUE(gui->shown.empty());
    poller.Tick();
    EXPECT_FALSE(poller.GetActive());
    ASSERT_EQ(gui->shown.size(), 1u);
    EXPECT_EQ(gui->shown[0], "Notif|Verbindungsaufbau zum Notif-Server fehlgeschlagen.\nDaten, die von anderen "
                             "Kalmor Benutzern bearbeitet werden, werden nicht aktualisiert.|48");
    // An inactive poller counts its ticks instead of polling: after 19 it is still off, and the
    // 20th switches it on and sets the error count to 0 without failing itself, so five more
    // failures are needed.
    for (int i = 0; i < 19; ++i) poller.Tick();
    EXPECT_FALSE(poller.GetActive());
    poller.Tick();
    EXPECT_TRUE(poller.GetActive());
    EXPECT_EQ(poller.GetErrorCount(), 0);
    // Five more failures without a success in between: no second box.
    for (int i = 0; i < 5; ++i) poller.Tick();
    EXPECT_FALSE(poller.GetActive());
    EXPECT_EQ(gui->shown.size(), 1u);
}

TEST_F(NotifClient, AFailedSaveKeepsTheEditAndASuccessResetsTheFailureCount) {
    auto* address = New<TAdresse>("Adresse");
    Save();
    InitNotif(space_->System(), loop_);
    TNotifPoller& poller = *NotifPoller();
    // Four failing saves, a success, four more: still active.
    InterfacePtr<IUpdateDbListener> failing(new FailingSave);
    address->OrtMember()->SetAsString("Bern");
    GetUpdateDbTracker().AddListener(failing);
    // A tick saves before it polls, so a failing save means no poll at all. Four failures stay one
    // under the limit of five.
    for (int i = 0; i < 4; ++i) poller.Tick();
    EXPECT_EQ(relay_.Polls(), 0);
    EXPECT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[0], "ERROR notif:error when polling for notifications: the database is gone");
    // The edit is kept.
    EXPECT_EQ(address->GetPersistenceState(), bpsModified);
    GetUpdateDbTracker().RemoveListener(failing.get());
    poller.Tick();
    EXPECT_EQ(relay_.Polls(), 1);
    EXPECT_EQ(poller.GetErrorCount(), 0);
    ASSERT_EQ(Posted(relay_).size(), 1u);
    EXPECT_EQ(relay_.Posts()[0], "M," + Id(address) + "," + std::to_string(address->OrtMember()->GetKernMemberRTInfo()->GetMemberIndex()) + "\r\n");
    GetUpdateDbTracker().AddListener(failing);
    // Without the reset by the successful tick, the first failure here would be the fifth and
    // switch the poller off.
    for (int i = 0; i < 4; ++i) poller.Tick();
    EXPECT_TRUE(poller.GetActive());
    GetUpdateDbTracker().RemoveListener(failing.get());
}

// The save hands its lines over and never waits for the relay; lines the
// relay could not take are kept and posted, in their order, once it is back.
TEST_F(NotifClient, TheSaveDoesNotWaitForTheRelayAndLinesOfAnOutageArePostedWhenItIsBack) {
    auto* address = New<TAdresse>("Adresse");
    Save();
    const std::string ort = std::to_string(address->OrtMember()->GetKernMemberRTInfo()->GetMemberIndex());
    {
        // A relay that takes the connection and never answers.
        const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 in the zeroed address lets the system choose a port, which getsockname reads
        // back.
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        // There is no accept: the kernel completes connections into the backlog, so a client gets
        // connected and then waits for an answer that does not come.
        ASSERT_EQ(::listen(silent, 4), 0);
        ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &length), 0);
        WriteIni("127.0.0.1", ntohs(at.sin_port));
        InitNotif(space_->System(), loop_);
        address->OrtMember()->SetAsString("Bern");
        const auto start = std::chrono::steady_clock::now();
        Save();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
        // The line for Bern ends with this client; the text expected below has one M line, the one
        // for Thun.
        FinalizeNotif();
        ::close(silent);
    }
    std::optional<LoopbackRelay> relay(std::in_place);
    const int port = relay->Port();
    WriteIni("127.0.0.1", port);
    InitNotif(space_->System(), loop_);
    // The relay was started to obtain a port and goes away after InitNotif, so the next two saves
    // meet an outage at an address that comes back later.
    relay.reset();
    address->OrtMember()->SetAsString("Thun");
    Save();
    auto* added = New<TAdresse>("Adresse");
    Save();
    EXPECT_FALSE(WaitForNotifPosts(std::chrono::milliseconds(300)));
    relay.emplace(port);
    ASSERT_EQ(relay->Port(), port);
    std::string posted;
    // Joined, since the kept lines may arrive in one body or several; what counts is their order.
    for (const std::string& body : Posted(*relay)) posted += body;
    EXPECT_EQ(posted, "M," + Id(address) + "," + ort + "\r\nC," + Id(added) + "," + ClassIndex(added) + "\r\n");
    const std::string failed = "ERROR Error when posting to http://127.0.0.1:" + std::to_string(port) + "/";
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const std::string& l) { return l.rfind(failed, 0) == 0; }));
}

namespace {

// Keeps the bodies in memory and answers polls with nothing, so the listener can be tested without
// a network.
class RecordingTransport : public INotifTransport {
public:
    void Post(const std::string& body) override { posts.push_back(body); }
    std::string Poll() override { return std::string(); }
    std::string Address() const override { return "http://relay:8091/7"; }
    std::vector<std::string> posts;
};

}  // namespace

TEST_F(NotifClient, ChangesSavedWhileInactiveArePostedWithTheNextActiveSave) {
    auto transport = std::make_shared<RecordingTransport>();
    // Built directly rather than by InitNotif, so that the test can switch activity itself. The
    // raw pointer stays usable because registered holds the object.
    auto* listener = new TNotifUpdateListener(transport);
    bool active = false;
    listener->SetActiveQuery([&] { return active; });
    InterfacePtr<IUpdateDbListener> registered(listener);
    GetUpdateDbTracker().AddListener(registered);
    auto* first = New<TAdresse>("Adresse");
    Save();
    EXPECT_TRUE(listener->WaitUntilPosted(std::chrono::seconds(10)));
    // Waiting succeeds although the first line was not posted: lines kept while inactive do not
    // count as outstanding.
    EXPECT_TRUE(transport->posts.empty());
    active = true;
    auto* second = New<TAdresse>("Adresse");
    Save();
    EXPECT_TRUE(listener->WaitUntilPosted(std::chrono::seconds(10)));
    ASSERT_EQ(transport->posts.size(), 1u);
    EXPECT_EQ(transport->posts[0], "C," + Id(first) + "," + ClassIndex(first) + "\r\nC," + Id(second) + "," +
                                       ClassIndex(second) + "\r\n");
    // The active query refers to a local variable, so the listener must leave the tracker before
    // the test ends.
    GetUpdateDbTracker().RemoveListener(listener);
}

TEST(NotifSettings, ValuesThatAreNoNumbersGiveTheDefaultsAndTheClientIdIsInRange) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("kalmor-notif-settings-" + std::to_string(::getpid()) + ".ini"))
            .string();
    struct Case {
        std::string section;
        std::string host;
        int32_t port, interval;
    };
    // Text that is no number gives the default, 8091 or 30000, while 0 is a number and stays 0.
    // The spaces around relay are trimmed.
    const std::vector<Case> cases = {
        {"", "", 8091, 30000},
        {"[Notif]\nHost= relay \nPort=abc\nPollInterval=x\n", "relay", 8091, 30000},
        {"[Notif]\nHost=relay\nPort=9000\nPollInterval=0\n", "relay", 9000, 0},
    };
    for (const Case& c : cases) {
        std::ofstream(file) << c.section;
        SetIniFileName(file);
        const TNotifSettings settings = ReadNotifSettings();
        EXPECT_EQ(settings.host, c.host) << c.section;
        EXPECT_EQ(settings.port, c.port) << c.section;
        EXPECT_EQ(settings.pollInterval, c.interval) << c.section;
    }
    SetIniFileName("");
    std::filesystem::remove(file);
    for (int i = 0; i < 100; ++i) {
        const int32_t id = DrawNotifClientId();
        EXPECT_GE(id, 0);
        // The upper end is one below the largest int32_t. A hundred draws sample the range and do
        // not prove it.
        EXPECT_LE(id, 2147483646);
    }
}
