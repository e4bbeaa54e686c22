// Saving through the update tracker on an embedded database: listeners,
// nested saves, modification stamps and a failing save.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/tests/BusinessStoredSpace.h"
#include "base/Exception.h"
#include "business/core/Sync.h"
#include "business/core/UpdateDbTracker.h"
#include "kern/KernDerivedElementQueue.h"
#include "kerncore/KernInterfaced.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Writes what it hears into a shared journal, "<tag>:<event> <label>", and
// runs an optional reaction for every object.
class JournalListener : public TKernRefCountedObject, public IUpdateDbListener {
public:
    JournalListener(std::string tag, std::vector<std::string>& journal) : tag_(std::move(tag)), journal_(journal) {}
    // The class has two bases, so the cast picks the IUpdateDbListener part of the object, the one
    // the tracker calls through. Requests for other interfaces go to the base class.
    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IUpdateDbListener) return static_cast<IUpdateDbListener*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    void BeforeUpdate() override { journal_.push_back(tag_ + ":before"); }
    void AfterUpdate() override { journal_.push_back(tag_ + ":after"); }
    void ObjectCreated(TKernObject* o) override { Heard("created", o); }
    void ObjectDeleted(TKernObject* o) override { Heard("deleted", o); }
    void ObjectModified(TKernObject* o) override { Heard("modified", o); }

    // Runs inside the tracker's save, so it may start a nested save or throw to make the save
    // fail. It stays empty unless a test sets it.
    std::function<void(TKernObject*)> onObject;

private:
    // The journal line is written before the reaction runs, so a reaction that throws or saves
    // again still leaves its own line first. Tag "1", event "modified" and label "changed" give
    // "1:modified changed"; an object that is no TEintrag is named by its class.
    void Heard(const char* what, TKernObject* o) {
        const std::string label = o->InheritsFrom(TEintrag::StaticClass())
                                      ? static_cast<TEintrag*>(o)->EintragIDMember()->GetStringRepresentation(1)
                                      : o->ClassName();
        journal_.push_back(tag_ + ":" + what + " " + label);
        if (onObject) onObject(o);
    }
    std::string tag_;
    // Held by reference so that several listeners interleave their lines in one vector, which is
    // how the tests see the order between them. The vector has to be alive whenever a callback
    // comes.
    std::vector<std::string>& journal_;
};

// Takes the fresh listener into a counted pointer before the tracker sees it. The returned pointer
// keeps the listener reachable, so a test can set its reaction later or hand it to RemoveListener.
InterfacePtr<IUpdateDbListener> Register(JournalListener* listener) {
    InterfacePtr<IUpdateDbListener> ptr(listener);
    GetUpdateDbTracker().AddListener(ptr);
    return ptr;
}

// A date-time far from any save's time.
constexpr TDateTime kOldStamp = 40000.5;  // 6 Jul 2009, noon

// Saves without stamping, with the old stamp in memory and in the database.
void StoreWithOldStamp(TEintrag* entry) {
    // Suppression has to start before the save, which would otherwise replace the old stamp with
    // the current time, and has to end after it, so that the test's next save stamps again. The
    // save is a full one and also writes whatever else is pending.
    TUpdateDbTracker& tracker = GetUpdateDbTracker();
    tracker.BeginSuppressStamps();
    entry->ModifiedDateTimeMember()->SetAsDateTime(kOldStamp);
    tracker.UpdateDatabase();
    tracker.EndSuppressStamps();
}

class UpdateDbTrackerTest : public StoredBusinessTest {
protected:
    // The label goes into the entry's EintragID, where both the journal and CountKurse pick it up.
    // The rate is only in memory until the next save.
    TKurs* NewKurs(const std::string& label) {
        auto* kurs = New<TKurs>("Kurs");
        kurs->EintragIDMember()->SetStringRepresentation(1, label);
        return kurs;
    }
    int CountKurse(const std::string& label) {
        // Asks the table by SQL and not the object space, so it counts only what a save has really
        // written.
        return fbtest::Column(*check_, "SELECT COUNT(*) FROM KURS WHERE EINTRAGID = '" + label + "'")[0].AsInteger();
    }
};

TEST_F(UpdateDbTrackerTest, ListenersHearEveryWrittenObjectInRegistrationOrderAndTheSaveLandsInOneStep) {
    // Both rates are saved before any listener is registered. The later save then meets them as
    // stored objects, to be modified and deleted, and the journal starts empty.
    TKurs* changed = NewKurs("changed");
    TKurs* deleted = NewKurs("deleted");
    GetUpdateDbTracker().UpdateDatabase();

    std::vector<std::string> journal;
    auto first = Register(new JournalListener("1", journal));
    auto second = Register(new JournalListener("2", journal));
    changed->KursMember()->SetAsFloat(1.25);
    deleted->Delete();
    TKurs* created = NewKurs("created");
    // Created and deleted before any save: nothing to write, nobody told.
    NewKurs("short-lived")->Delete();
    // This save goes through the sync manager instead of the tracker, and the tracker's listeners
    // hear it all the same.
    GetSyncManager().UpdateDatabase();

    // Both listeners hear one object before either hears the next, and the objects come in the
    // order in which the test touched them. The before and after lines appear once per listener,
    // around the whole save.
    EXPECT_EQ(journal, (std::vector<std::string>{"1:before", "2:before", "1:modified changed", "2:modified changed",
                                                 "1:deleted deleted", "2:deleted deleted", "1:created created",
                                                 "2:created created", "1:after", "2:after"}));
    EXPECT_TRUE(space_->System()->GetDirtyObjects().empty());
    // The count matches the two saves so far, not the five objects they wrote.
    EXPECT_EQ(validations_, 2);
    // 1.25 has an exact binary form, as have the other rates in these tests, so an exact
    // comparison of doubles holds after the trip through the database.
    EXPECT_EQ(Stored("KURS", "KURS", changed)[0].AsDouble(), 1.25);
    EXPECT_EQ(CountKurse("deleted"), 0);
    EXPECT_EQ(CountKurse("created"), 1);
    EXPECT_EQ(CountKurse("short-lived"), 0);
    EXPECT_EQ(created->GetPersistenceState(), bpsOld);

    // A removed listener hears nothing more; removing none is harmless.
    GetUpdateDbTracker().RemoveListener(first.get());
    GetUpdateDbTracker().RemoveListener(nullptr);
    journal.clear();
    changed->KursMember()->SetAsFloat(2.5);
    GetUpdateDbTracker().UpdateDatabase();
    EXPECT_EQ(journal, (std::vector<std::string>{"2:before", "2:modified changed", "2:after"}));
}

TEST_F(UpdateDbTrackerTest, AListenerThatSavesAgainIsWarnedOfTheNestedCallAndEverythingIsWritten) {
    TKurs* kurs = NewKurs("reentrant");
    GetUpdateDbTracker().UpdateDatabase();

    std::vector<std::string> journal;
    auto listener = Register(new JournalListener("l", journal));
    // The nested save reports the same object to this listener again. The flag is set before that
    // call, since without it every report would start another save.
    bool saved = false;
    static_cast<JournalListener*>(listener.get())->onObject = [&](TKernObject*) {
        if (saved) return;
        saved = true;
        // The outer save alone already counts as 1, and the warning expected below names that same
        // count.
        EXPECT_EQ(GetUpdateDbTracker().GetNestingCount(), 1);
        GetUpdateDbTracker().UpdateDatabase();
    };
    // Has to exist before the save, so that the warning falls into its lifetime.
    enginetest::LogCapture log("updatedbtracker");
    kurs->KursMember()->SetAsFloat(3.5);
    GetUpdateDbTracker().UpdateDatabase();

    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"WARN Reentrant UpdateDatabase call. Count=1"}));
    // The nested save reported the change again and wrote it; the outer one
    // then had nothing left to report.
    EXPECT_EQ(journal, (std::vector<std::string>{"l:before", "l:modified reentrant", "l:before", "l:modified reentrant",
                                                 "l:after", "l:after"}));
    EXPECT_EQ(Stored("KURS", "KURS", kurs)[0].AsDouble(), 3.5);
    EXPECT_EQ(GetUpdateDbTracker().GetNestingCount(), 0);
}

TEST_F(UpdateDbTrackerTest, ChangedEntriesAreStampedUnlessStampsAreSuppressed) {
    TKurs* kurs = NewKurs("stamped");
    StoreWithOldStamp(kurs);
    ASSERT_EQ(Stored("KURS", "MODIFIEDDATETIME", kurs)[0].AsDateTime(), kOldStamp);
    TUpdateDbTracker& tracker = GetUpdateDbTracker();

    // Suppression nests, and its end never counts below 0.
    tracker.EndSuppressStamps();
    // The unmatched end left the count at 0, so these calls take it to 1, 2 and back to 1. Had it
    // dropped to -1, the result would be 0 and this save would be stamped.
    tracker.BeginSuppressStamps();
    tracker.BeginSuppressStamps();
    tracker.EndSuppressStamps();
    EXPECT_EQ(tracker.GetSuppressStampsCount(), 1);
    kurs->KursMember()->SetAsFloat(4.0);
    tracker.UpdateDatabase();
    EXPECT_EQ(kurs->ModifiedDateTimeMember()->GetAsDateTime(), kOldStamp);
    EXPECT_EQ(Stored("KURS", "MODIFIEDDATETIME", kurs)[0].AsDateTime(), kOldStamp);

    tracker.EndSuppressStamps();
    const TDateTime before = Now();
    kurs->KursMember()->SetAsFloat(5.0);
    tracker.UpdateDatabase();
    const TDateTime stamp = kurs->ModifiedDateTimeMember()->GetAsDateTime();
    // A TDateTime counts days, so 1.0 / 86400 is one second. The tolerance allows for a stamp that
    // is kept less finely than Now().
    EXPECT_GE(stamp, before - 1.0 / 86400);
    EXPECT_LE(stamp, Now());
    EXPECT_NEAR(Stored("KURS", "MODIFIEDDATETIME", kurs)[0].AsDateTime(), stamp, 1.0 / 86400);
    // Without login there is no modifier.
    EXPECT_EQ(kurs->ModifierObject(), nullptr);
}

TEST_F(UpdateDbTrackerTest, TheLoggedInUserBecomesTheModifierOfEveryStampedEntry) {
    auto* user = New<TProjektbearbeiter>("Projektbearbeiter");
    TKurs* kurs = NewKurs("modifier");
    GetUpdateDbTracker().UpdateDatabase();
    // The user object exists and is stored by now, but it takes a login on the session to make it
    // the modifier.
    EXPECT_EQ(kurs->ModifierObject(), nullptr);

    space_->Session()->SetLoginObject(user);
    kurs->KursMember()->SetAsFloat(7.0);
    GetUpdateDbTracker().UpdateDatabase();
    EXPECT_EQ(kurs->ModifierObject(), user);
    EXPECT_EQ(Stored("KURS", "MODIFIER", kurs)[0].AsInteger(), KernDbValueOf(user->GetId()));
}

// A number that tells its subscribers when it changes.
class Number : public TKernDirectElement {
    KERN_CLASS(TTestNumber, TKernDirectElement)
public:
    double value = 0;
    std::string GetStringRepresentation(int32_t) override { return std::to_string(value); }
    // Subscribes to the value-changed event only and passes the request on unchanged, so each
    // subscriber decides what it is asked to do on a change.
    void DefaultSubscribe(TKernSubscriber* subscriber, int32_t requested) override {
        AddSubscription(subscriber, KernEventSet({EventValueChanged}), requested);
    }
    void GetAsList(TKernIndirectElement* holder) override { holder->SetReferenceValue(this); }
    // The value is set before the event goes out, because a receiver may read it at once. Setting
    // an equal value sends the event too.
    void Set(double v) {
        value = v;
        SendEvent(this, EventValueChanged);
    }
};

TEST_F(UpdateDbTrackerTest, QueuedDerivationsRunBeforeTheListenersHearTheSave) {
    TKurs* kurs = NewKurs("derived");
    // A member derived through the deferring queue whose derivation keeps a
    // stored member of the rate in step with its source.
    Number source, derived;
    // Stands between the two numbers: the derivation subscribes the queue to the source, and not
    // the derived element itself, so a change is held back until the queue is worked off.
    TKernDerivedElementQueue queue(&derived);
    std::vector<std::string> journal;
    derived.SetDerived(true);
    derived.SetEventHandler(KernDeriveHandler, [&](TKernElement*, bool subscribe) {
        if (subscribe) source.DefaultSubscribe(&queue, RequestReevaluate);
        journal.push_back("derivation");
        kurs->KursMember()->SetAsFloat(source.value);
    });
    source.Set(1.5);
    // The first derivation is what subscribes the queue to the source. Without it the later change
    // of the source would reach nobody.
    derived.BringUpToDate();
    // Saves the rate of 1.5 that the derivation has just set, so the rate is clean and carries the
    // old stamp before the part under test begins.
    StoreWithOldStamp(kurs);
    auto listener = Register(new JournalListener("l", journal));
    journal.clear();

    source.Set(8.5);
    EXPECT_TRUE(journal.empty());  // queued, not derived
    GetUpdateDbTracker().UpdateDatabase();
    // The derivation comes before "l:before", so the rate it changes still belongs to this save:
    // it is reported, stamped and written with 8.5.
    EXPECT_EQ(journal, (std::vector<std::string>{"derivation", "l:before", "l:modified derived", "l:after"}));
    EXPECT_NE(kurs->ModifiedDateTimeMember()->GetAsDateTime(), kOldStamp);
    EXPECT_EQ(Stored("KURS", "KURS", kurs)[0].AsDouble(), 8.5);
}

TEST_F(UpdateDbTrackerTest, AnOpenServiceWhoseOnlyChangesAreItsFrozenSumsKeepsItsStamp) {
    struct Case {
        const char* name;
        bool wert, minuten, other;
        bool stamped;
    };
    const Case cases[] = {
        {"value sum only", true, false, false, false},
        {"minutes sum only", false, true, false, false},
        {"both sums", true, true, false, false},
        {"a sum and another member", true, false, true, true},
        {"another member only", false, false, true, true},
    };
    // Each case gets a service of its own, so a stamp set in one case can't show up in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* service = New<TOffeneLeistung>("OffeneLeistung");
        StoreWithOldStamp(service);
        if (c.wert) service->sqlWertExtMember()->SetAsCurrency(Currency::FromDouble(120.5));
        if (c.minuten) service->sqlMinutenExtMember()->SetAsInteger(90);
        if (c.other) service->MinutenPauseMember()->SetAsInteger(15);
        GetUpdateDbTracker().UpdateDatabase();
        EXPECT_EQ(service->ModifiedDateTimeMember()->GetAsDateTime() != kOldStamp, c.stamped);
        // Keeping the stamp doesn't mean skipping the write: the 90 minutes reach the database
        // even where the entry isn't stamped.
        if (c.minuten) {
            EXPECT_EQ(Stored("OFFENELEISTUNG", "SQLMINUTENEXT", service)[0].AsInteger(), 90);
        }
    }
}

TEST_F(UpdateDbTrackerTest, AFailingSaveLeavesEveryChangeDirtyAndTheNextSaveWritesIt) {
    struct Case {
        const char* name;
        bool listenerFails;  // else the database refuses a value
    };
    for (const Case c : {Case{"the database refuses", false}, Case{"a listener raises", true}}) {
        SCOPED_TRACE(c.name);
        // The suffix gives each case its own labels, "stored-d" and "new-d" or "stored-l" and
        // "new-l", because CountKurse would also count the rows of the other case.
        TKurs* kurs = NewKurs(std::string("stored-") + (c.listenerFails ? "l" : "d"));
        auto* token = New<TAuthToken>("AuthToken");
        token->HashMember()->SetStringRepresentation(1, "hash");
        GetUpdateDbTracker().UpdateDatabase();

        std::vector<std::string> journal;
        auto listener = Register(new JournalListener("l", journal));
        // The reaction reads this flag by reference, so clearing it later lets the same listener
        // pass the second save.
        bool fail = true;
        if (c.listenerFails)
            static_cast<JournalListener*>(listener.get())->onObject = [&](TKernObject*) {
                if (fail) throw Exception("listener failed");
            };
        kurs->KursMember()->SetAsFloat(6.5);
        TKurs* created = NewKurs(std::string("new-") + (c.listenerFails ? "l" : "d"));
        // Written last, after the insert and the other update; longer than
        // its column, so that only the database refuses it.
        token->HashMember()->SetStringRepresentation(1, std::string(c.listenerFails ? 10 : 300, 'h'));
        const std::string message = MessageOf<Exception>([] { GetUpdateDbTracker().UpdateDatabase(); });
        EXPECT_NE(message.find(c.listenerFails ? "listener failed" : "string right truncation"), std::string::npos)
            << message;

        // The count has to come back to 0 although the save was left by an exception, or the next
        // save would be taken for a nested one.
        EXPECT_EQ(GetUpdateDbTracker().GetNestingCount(), 0);
        // The listeners heard the save begin, never its end.
        EXPECT_EQ(journal.front(), "l:before");
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "l:after"), 0);
        // The states are those from before the save, so the next one again updates the first rate
        // and inserts the second. With the token that makes the three dirty objects expected
        // below.
        EXPECT_EQ(kurs->GetPersistenceState(), bpsModified);
        EXPECT_EQ(created->GetPersistenceState(), bpsModifiedNew);
        EXPECT_EQ(space_->System()->GetDirtyObjects().size(), 3u);
        EXPECT_EQ(CountKurse(created->EintragIDMember()->GetStringRepresentation(1)), 0);
        EXPECT_NE(Stored("KURS", "KURS", kurs)[0].AsDouble(), 6.5);

        fail = false;
        // The database case needs a value that fits the column before it can succeed. In the
        // listener case ten characters were already short enough.
        token->HashMember()->SetStringRepresentation(1, "hash2");
        journal.clear();
        GetUpdateDbTracker().UpdateDatabase();
        EXPECT_EQ(journal.back(), "l:after");
        EXPECT_EQ(Stored("KURS", "KURS", kurs)[0].AsDouble(), 6.5);
        EXPECT_EQ(CountKurse(created->EintragIDMember()->GetStringRepresentation(1)), 1);
        EXPECT_TRUE(space_->System()->GetDirtyObjects().empty());
        // The reaction refers to variables of this loop pass. If the listener stayed registered,
        // it would still be called during the saves of the next case.
        GetUpdateDbTracker().RemoveListener(listener.get());
    }
}

TEST(UpdateDbTracker, TheTrackerReleasesItsListenersLastFirst) {
    std::vector<std::string> released;
    class Releasing : public JournalListener {
    public:
        // The base is initialised first and takes a copy of the tag; only then is the tag moved
        // into this class's own member, which is needed because the base keeps its tag private.
        Releasing(std::string tag, std::vector<std::string>& journal, std::vector<std::string>& released)
            : JournalListener(tag, journal), tag_(std::move(tag)), released_(released) {}
        ~Releasing() override { released_.push_back(tag_); }

    private:
        std::string tag_;
        std::vector<std::string>& released_;
    };
    std::vector<std::string> journal;
    TUpdateDbTracker& tracker = GetUpdateDbTracker();
    // The temporary pointer is gone after the call, so the tracker is left as the owner and the
    // destructor shows the moment it lets go.
    tracker.AddListener(InterfacePtr<IUpdateDbListener>(new Releasing("1", journal, released)));
    tracker.AddListener(InterfacePtr<IUpdateDbListener>(new Releasing("2", journal, released)));
    tracker.AddListener(nullptr);
    // The null listener was ignored, so the count is 2 and not 3.
    EXPECT_EQ(tracker.GetListenerCount(), 2);
    EXPECT_TRUE(released.empty());
    tracker.Reset();
    EXPECT_EQ(released, (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(tracker.GetListenerCount(), 0);
}

}  // namespace
}  // namespace kalmor::test
