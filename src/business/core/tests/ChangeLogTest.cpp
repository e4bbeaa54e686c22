// The change logs of the saves on an embedded database: the lines of the
// program's log, the log viewer's value lists, secrets kept out of both, and
// the registration at the start of logging.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "business/tests/BusinessStoredSpace.h"
#include "business/core/UpdateDbTracker.h"
#include "business/core/xonChangeLog.h"
#include "foundation/xonLoggerU.h"
#include "persistence/sysdb/xonSqlLog.h"
#include "platform/FormatSettings.h"
#include "testing/foundation/ScopedSecretKey.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// The lines of the loggers below "kalmor.change" and of the root logger:
// "<logger> <level> <message>".
class ChangeLines {
public:
    // The order matters: the appender is in place and the three categories are set to debug before
    // the first event is logged. That event passes neither test of the filter, so the list starts
    // empty. The prefix test takes the loggers below "kalmor.change.", the equality just the root
    // logger.
    ChangeLines() {
        AddLogEventAppender("changelines", [this](const LogEvent& e) {
            if (e.Category.rfind("kalmor.change.", 0) == 0 || e.Category == "kalmor")
                lines_.push_back(e.Category + " " + e.Level + " " + e.Message);
        });
        SetDebugCategories("kalmor.change.create,kalmor.change.update,kalmor.change.delete");
        // Debug lines reach the appenders once the logger hierarchy exists.
        LogInfo("test", "change lines");
    }
    ~ChangeLines() { RemoveLogEventAppender("changelines"); }
    // Hands over the lines and leaves an empty list, so each expectation covers what was logged
    // since the call before.
    std::vector<std::string> Take() { return std::exchange(lines_, {}); }

private:
    std::vector<std::string> lines_;
};

class ChangeLogTest : public StoredBusinessTest {
protected:
    // The base class sets up the stored space first. The number format is fixed here so that the
    // texts in the expected lines do not depend on the settings of the machine.
    void SetUp() override {
        StoredBusinessTest::SetUp();
        SetFormatSettings(SwissGermanFormatSettings());
        // Stamps would add ModifiedDateTime to every update line.
        GetUpdateDbTracker().BeginSuppressStamps();
    }
    // Saves through the tracker, whose listeners write the change lines under test.
    void Save() { GetUpdateDbTracker().UpdateDatabase(); }
    // The stored id, so a test has to save the object first; until then the log shows -1.
    static std::string Id(TKernObject* o) { return std::to_string(KernDbValueOf(o->GetId())); }
};

TEST_F(ChangeLogTest, EachSaveLogsCreatedDeletedAndChangedObjectsWithTheirChangesCut) {
    GetUpdateDbTracker().AddListener(InterfacePtr<IUpdateDbListener>(new TLog4DChangeLogListener));
    ChangeLines log;
    auto* kurs = New<TKurs>("Kurs");
    Save();
    // The line of a created object carries the id -1, as it is written before the object has the
    // id of its row.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"kalmor.change.create DEBUG ID:-1, CLASS:TKurs, LOGIN:NONE"}));

    // Two members in one save: one line, both items (expression names) in
    // member order, each text cut to 20 characters, an item with blanks
    // quoted as comma text.
    kurs->KursMember()->SetAsFloat(1.5);
    kurs->BemerkungMember()->SetStringRepresentation(1, "Kurs der Nationalbank vom Montag");
    Save();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"kalmor.change.update DEBUG ID:" + Id(kurs) +
                                                    ", CLASS:TKurs, LOGIN:NONE, CHANGES:\"bemerkung=Kurs der "
                                                    "Nationalban\",kurs=1.5"}));

    // With a login, its display text.
    auto* user = New<TProjektbearbeiter>("Projektbearbeiter");
    Save();
    // Drops the line about the new user, so that the next Take returns the delete alone. The login
    // is set after that save, which therefore still runs without one.
    log.Take();
    space_->Session()->SetLoginObject(user);
    // The line is written at the save and not here, and it still shows the stored id and the class
    // of the deleted object.
    kurs->Delete();
    Save();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"kalmor.change.delete DEBUG ID:" + Id(kurs) +
                                                    ", CLASS:TKurs, LOGIN:" + user->GetStringRepresentation(1)}));
}

TEST_F(ChangeLogTest, PasswordHashesTokensAndMaskedSettingsAreLoggedByNameOnly) {
    const ScopedSecretKey key;  // seals the accounting password
    struct Case {
        const char* name;
        const char* className;
        // The first function prepares the object before it is first saved, the second makes the
        // change whose log line is tested. That way the change is an update and not part of the
        // creation.
        std::function<void(TKernObject*)> store, change;
        const char* changes;  // the CHANGES of the update line
        const char* secret;   // a text that no line may hold
    };
    const Case cases[] = {
        {"password hash", "Projektbearbeiter", [](TKernObject*) {},
         [](TKernObject* o) {
             static_cast<TProjektbearbeiter*>(o)->passwdMember()->SetStringRepresentation(1, "$s1$081001$c2FsdA$a2V5");
         },
         "passwd", "$s1$"},
        {"access token", "AuthToken",
         [](TKernObject* o) { static_cast<TAuthToken*>(o)->HashMember()->SetStringRepresentation(1, "old"); },
         [](TKernObject* o) { static_cast<TAuthToken*>(o)->HashMember()->SetStringRepresentation(1, "tokenhash42"); },
         "hash", "tokenhash42"},
        {"masked setting", "StringProperty",
         [](TKernObject* o) { static_cast<TStringProperty*>(o)->MaskedMember()->SetAsBoolean(true); },
         [](TKernObject* o) {
             static_cast<TStringProperty*>(o)->PropertyValueMember()->SetStringRepresentation(1, "Fibu-Geheim");
         },
         "propertyValue", "Geheim"},
        {"setting unmasked in the same save", "StringProperty",
         [](TKernObject* o) { static_cast<TStringProperty*>(o)->MaskedMember()->SetAsBoolean(true); },
         [](TKernObject* o) {
             auto* p = static_cast<TStringProperty*>(o);
             p->PropertyValueMember()->SetStringRepresentation(1, "Fibu-Geheim");
             // The mask is taken off in the same save that changes the value. The value must stay
             // out of the log even so, while the new state of the mask itself is shown.
             p->MaskedMember()->SetAsBoolean(false);
         },
         "propertyValue,masked=N", "Geheim"},
        {"accounting password of a project type", "ProjektTyp", [](TKernObject*) {},
         [](TKernObject* o) { static_cast<TProjektTyp*>(o)->xPasswordFibuMember()->SetAsString("Fibu-Geheim"); },
         "xPasswordFibu", "Geheim"},
        {"plain setting", "StringProperty", [](TKernObject*) {},
         [](TKernObject* o) {
             static_cast<TStringProperty*>(o)->PropertyValueMember()->SetStringRepresentation(1, "Offen");
         },
         "propertyValue=Offen", nullptr},
    };
    GetUpdateDbTracker().AddListener(InterfacePtr<IUpdateDbListener>(new TLog4DChangeLogListener));
    std::vector<std::pair<std::string, std::string>> viewed;
    // Keeps names and values in one flat list, error texts included, so that the search for the
    // secret covers everything the listener hands over.
    class Viewer : public IChangeLogSession {
    public:
        explicit Viewer(std::vector<std::pair<std::string, std::string>>& v) : v_(v) {}
        void LogError(const std::string& text) override { v_.emplace_back("error", text); }
        void LogValueList(const std::string&, const std::vector<std::pair<std::string, std::string>>& values) override {
            for (const auto& value : values) v_.push_back(value);
        }

    private:
        std::vector<std::pair<std::string, std::string>>& v_;
    } viewer(viewed);
    GetUpdateDbTracker().AddListener(InterfacePtr<IUpdateDbListener>(new TSmartInspectChangeLogListener(&viewer)));
    ChangeLines log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKernObject* o = space_->New(c.className);
        c.store(o);
        Save();
        // Together with the next line this drops what the first save has logged, so both records
        // hold the update alone.
        log.Take();
        viewed.clear();
        c.change(o);
        Save();
        const std::vector<std::string> lines = log.Take();
        ASSERT_EQ(lines.size(), 1u);
        const std::string tail = std::string(", CHANGES:") + c.changes;
        // Compares the end of the line: one of 90 characters with a tail of 20 is cut at 70. The
        // min keeps the start at 0 for a line shorter than the tail, where the unsigned difference
        // would wrap round. As the tail ends with the line, a value after the bare name would fail
        // the test.
        EXPECT_EQ(lines[0].substr(lines[0].size() - std::min(lines[0].size(), tail.size())), tail) << lines[0];
        if (!c.secret) continue;
        EXPECT_EQ(lines[0].find(c.secret), std::string::npos);
        for (const auto& [name, value] : viewed) EXPECT_EQ(value.find(c.secret), std::string::npos) << name;
    }
}

TEST_F(ChangeLogTest, TheLogViewerListenerLogsValueListsAndErrorsWithoutSessionOrObject) {
    struct Entry {
        std::string title;
        std::vector<std::pair<std::string, std::string>> values;
    };
    class Viewer : public IChangeLogSession {
    public:
        void LogError(const std::string& text) override { entries.push_back({"error: " + text, {}}); }
        void LogValueList(const std::string& title,
                          const std::vector<std::pair<std::string, std::string>>& values) override {
            entries.push_back({title, values});
        }
        std::vector<Entry> entries;
    } viewer;
    // The test keeps its own reference besides that of the tracker, because it also calls the
    // listener directly with a null object.
    InterfacePtr<IUpdateDbListener> listener(new TSmartInspectChangeLogListener(&viewer));
    GetUpdateDbTracker().AddListener(listener);
    auto* kurs = New<TKurs>("Kurs");
    Save();
    kurs->KursMember()->SetAsFloat(2.25);
    Save();
    listener->ObjectDeleted(nullptr);
    // One entry each for the creation, the change and the null object, which is reported as an
    // error and not followed.
    ASSERT_EQ(viewer.entries.size(), 3u);
    EXPECT_EQ(viewer.entries[0].title, "Object created: Kurs, Id=-1, Login=NONE");
    EXPECT_EQ(viewer.entries[1].title, "Object modified: Kurs, Id=" + Id(kurs) + ", Login=NONE");
    // Class and id come first, then the changed members. The class is given by its model name,
    // whereas the lines of the program's log show the C++ name TKurs.
    EXPECT_EQ(viewer.entries[1].values, (std::vector<std::pair<std::string, std::string>>{
                                            {"Class", "Kurs"}, {"Id", Id(kurs)}, {"kurs", "2.25"}}));
    EXPECT_EQ(viewer.entries[2].title, "error: ChangeLog Listener: object=nil");

    ChangeLines log;
    // Without a log session the error has nowhere to go in the viewer, so it goes to the root
    // logger, which ChangeLines records by its exact name.
    TSmartInspectChangeLogListener withoutSession(nullptr);
    withoutSession.ObjectModified(kurs);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"kalmor ERROR ChangeLog Listener: log session=nil"}));
}

TEST_F(ChangeLogTest, StartingTheLogRegistersTheChangeLogWhenTheSettingsAskForIt) {
    struct Case {
        const char* ini;
        int listeners;
    };
    // The change log needs both settings: with SqlLogTable off, ChangeLog=1 has no effect, and
    // SqlLogTable alone registers no listener.
    const Case cases[] = {
        {"[Log]\nSqlLogTable=1\nChangeLog=1\n", 1},
        {"[Log]\nSqlLogTable=1\n", 0},
        {"[Log]\nSqlLogTable=false\nChangeLog=1\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        TestDir data;
        data.Write("Kalmor.ini", c.ini);
        // Listeners of the row before must not be counted again. The reset also takes the tracker
        // back from what SetUp has prepared, so the validation and the stamps are set up once
        // more.
        GetUpdateDbTracker().Reset();
        CountValidations();
        GetUpdateDbTracker().BeginSuppressStamps();
        // Both installations come before InitLogging, which is the step that reads the settings
        // and registers the listener. The settings file has to be written by then as well.
        InstallDatabaseLog();
        InstallChangeLog();
        InitLogging(false);
        EXPECT_EQ(GetUpdateDbTracker().GetListenerCount(), c.listeners);
        if (c.listeners == 0) continue;
        // The change categories log at debug level from then on.
        std::vector<std::string> lines;
        AddLogEventAppender("registered", [&](const LogEvent& e) {
            if (e.Category == "kalmor.change.create") lines.push_back(e.Message);
        });
        space_->New("Kurs");
        Save();
        // The appender refers to the local vector, so it has to go before the row ends and the
        // vector with it.
        RemoveLogEventAppender("registered");
        EXPECT_EQ(lines, (std::vector<std::string>{"ID:-1, CLASS:TKurs, LOGIN:NONE"}));
    }
}

}  // namespace
}  // namespace kalmor::test
