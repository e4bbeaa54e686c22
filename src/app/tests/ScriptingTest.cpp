/*
 * Checks how events find their scripts, how the queue is run and how ExecuteScript cleans up, with
 * a recording function in place of an interpreter. Script() creates an entry, FireEvent queues the
 * entries that match, and ExecuteEvents or a timer tick hands them to the runner, which notes each
 * call in runs. The script text steers the runner: "fail" makes it throw and "context" makes it
 * open a system context. Errors that are logged collect in errors. The queue, the runner and the
 * glbProjekt counters live outside the fixture object, so the order of calls within a test
 * matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Scripting.h"
#include "binding/ManualToolkit.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/tests/LoggedInSpace.h"
#include "app/tests/RecordingGui.h"
#include "foundation/AbstractGui.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using namespace kalmor::test;
using scripting::EventScriptManager;

namespace {

// One call of the runner. The object is a plain pointer that is not owned, good for comparing
// addresses but not for reading after the object may have been deleted.
struct ScriptRun {
    std::string name, text, eventType, member;
    TObject* object;
};


// SetUp wires the recording runner and a log listener to the fixture, so both hold a pointer to
// it. Script() and FireEvent then feed the queue, while QueuedNames shows what waits and RunNames
// what has run.
class EventScripts : public LoggedInSpace {
protected:
    void SetUp() override {
        LoggedInSpace::SetUp();
        SetScriptRunner([this](const std::string& name, const std::string& text, TObject* object, TObject*,
                               const std::string& eventType, const std::string& member) {
            runs.push_back({name, text, eventType, member, object});
            // The search covers the whole text, so the word may stand anywhere in it. The call is
            // recorded before the throw, which is why failing scripts appear in runs too.
            if (text.find("fail") != std::string::npos) {
                EScriptError error;
                // These values come back in the expected messages: the 3 as "Zeile 3", the type
                // and text as "ValueError: kaputt", followed by the source line.
                error.SetPythonFailure("ValueError", "kaputt", "<string>", 3, 1, "raise ValueError('kaputt')",
                                       "kaputt");
                throw error;
            }
            // The context is left open on purpose, so that a test can see whether ExecuteScript
            // closes it.
            if (text.find("context") != std::string::npos) glbProjekt::BeginSystemContext();
            return true;
        });
        scripting::InstallEventScriptService();
        EventScriptManager().SetEnabled(true);
        // The name is the key under which TearDown removes the listener again. Events below or
        // beside the ERROR level are ignored, so a count of errors is not disturbed by other log
        // output.
        AddLogEventAppender("scripting-test", [this](const LogEvent& e) {
            if (e.Level == "ERROR") errors.push_back(e.Message);
        });
    }
    void TearDown() override {
        // The listener writes into this fixture, so it must go before the fixture does. Removing
        // it first also keeps errors logged by the base tear-down out of the list.
        RemoveLogEventAppender("scripting-test");
        LoggedInSpace::TearDown();
    }

    // Classes are a comma list resolved one by one to class objects, while members are handed over
    // as one string. The manager is enabled on return whatever it was before, so a test that wants
    // it off must disable it after this call.
    TScriptEintrag* Script(const std::string& name, int type, const std::string& classes,
                           const std::string& members = "", const std::string& text = "#\npass") {
        // Setting the entry up fires no event of its own.
        EventScriptManager().SetEnabled(false);
        auto* script = space_->New<TScriptEintrag>("ScriptEintrag");
        script->BezeichnungMember()->SetAsString(name);
        script->EventTypeMember()->SetAsInteger(type);
        for (const std::string& cls : Split(classes))
            script->EventClassMember()->Add(
                space_->System()->GetSystemRTInfo()->FindClassByExpressionName(cls));
        script->EventMembersMember()->SetAsString(members);
        script->ScriptTextMember()->SetStringRepresentation(1, text);
        EventScriptManager().SetEnabled(true);
        return script;
    }
    static std::vector<std::string> Split(const std::string& list) {
        std::vector<std::string> parts;
        size_t start = 0;
        while (start < list.size()) {
            size_t comma = list.find(',', start);
            // The last part has no comma after it and runs to the end. For "A,B" the first part is
            // "A" and start becomes 2; then comma is set to 3, the part is "B", and start becomes
            // 4, which ends the loop. An empty list gives no parts, so a script can have no class
            // at all. Spaces are kept.
            if (comma == std::string::npos) comma = list.size();
            parts.push_back(list.substr(start, comma - start));
            start = comma + 1;
        }
        return parts;
    }
    // Gives "script:member" in queue order. It reads the name from the script of each entry, so
    // the scripts must still exist when it is called.
    std::vector<std::string> QueuedNames() const {
        std::vector<std::string> names;
        for (const auto& entry : EventScriptManager().Queue())
            names.push_back(entry->Script()->BezeichnungMember()->GetAsString() + ":" + entry->MemberName());
        return names;
    }
    std::vector<std::string> RunNames() const {
        std::vector<std::string> names;
        for (const ScriptRun& run : runs) names.push_back(run.name);
        return names;
    }

    std::vector<ScriptRun> runs;
    std::vector<std::string> errors;
};

}  // namespace

TEST_F(EventScripts, AnEventQueuesTheScriptsOfItsTypeClassAndMembers) {
    Script("change-any", 2, "Adresse");
    Script("change-name-ort", 2, "Adresse", "Bezeichnung,Ort");
    Script("change-user", 2, "Projektbearbeiter");
    Script("change-entry", 2, "UserEintrag");  // a superclass of ScriptEintrag
    Script("create", 1, "Adresse");
    Script("login", 3, "");
    // This script has no class and is chosen by its member name alone.
    Script("rate", 5, "", "CalculateRate");
    auto* address = space_->New("Adresse");
    auto* entry = space_->New("ScriptEintrag");
    EventScriptManager().ExecuteEvents();  // the new entry's own set-up
    struct Case {
        int type;
        TKernObject* object;
        std::string member;
        std::vector<std::string> queued;
    };
    // Each case gives the event and the entries it must queue. Member names match whatever their
    // case, and the entry keeps the spelling of the event, as "ORT" shows. "Plz" misses the script
    // that lists Bezeichnung and Ort but reaches the one with no list. A change without an object
    // queues nothing, nor does type 4, for which no script is set up.
    const std::vector<Case> cases = {
        {2, address, "ort", {"change-any:ort", "change-name-ort:ort"}},
        {2, address, "ORT", {"change-any:ORT", "change-name-ort:ORT"}},
        {2, address, "Plz", {"change-any:Plz"}},
        {2, entry, "Bezeichnung", {"change-entry:Bezeichnung"}},
        {2, nullptr, "Ort", {}},
        {1, address, "", {"create:"}},
        {3, user_, "", {"login:"}},
        {5, user_, "calculaterate", {"rate:calculaterate"}},
        {5, user_, "Other", {}},
        {4, address, "", {}},
    };
    for (const Case& c : cases) {
        runs.clear();
        EventScriptManager().FireEvent(c.type, c.object, c.member);
        EXPECT_EQ(QueuedNames(), c.queued) << c.type << " " << c.member;
        // Emptying the queue here lets the next case compare it from the start.
        EventScriptManager().ExecuteEvents();
        EXPECT_TRUE(EventScriptManager().Queue().empty());
    }
}

TEST_F(EventScripts, TheSameEventWaitsOnceAndAnotherMemberQueuesASecondEntry) {
    Script("s", 2, "Adresse");
    auto* address = space_->New("Adresse");
    // Script, object and member together decide whether an event is already waiting: the second
    // "Ort" is dropped, "Plz" is a new entry, so three events leave two runs.
    EventScriptManager().FireEvent(2, address, "Ort");
    EventScriptManager().FireEvent(2, address, "Ort");
    EventScriptManager().FireEvent(2, address, "Plz");
    EXPECT_EQ(QueuedNames(), (std::vector<std::string>{"s:Ort", "s:Plz"}));
    EventScriptManager().ExecuteEvents();
    ASSERT_EQ(runs.size(), 2u);
    // The number 2 of the event reaches the runner as the word "change".
    EXPECT_EQ(runs[0].eventType, "change");
    EXPECT_EQ(runs[0].member, "Ort");
    EXPECT_EQ(runs[0].object, address);
    EXPECT_EQ(runs[0].text, "#\npass");
}

TEST_F(EventScripts, NothingIsQueuedWhileDisabledOrWhileEventsAreSuspended) {
    Script("s", 2, "Adresse");
    auto* address = space_->New("Adresse");
    EventScriptManager().SetEnabled(false);
    EventScriptManager().FireEvent(2, address, "Ort");
    // An event fired while disabled is lost and not kept for later, so enabling again brings
    // nothing back. With the manager on, the second event is held back by DisableEvents alone.
    EventScriptManager().SetEnabled(true);
    glbProjekt::DisableEvents();
    EventScriptManager().FireEvent(2, address, "Ort");
    EXPECT_TRUE(QueuedNames().empty());
}

TEST_F(EventScripts, AMemberChangeRunsItsScriptAtTheNextTimerTick) {
    Script("s", 2, "Adresse", "Ort");
    TSteppedEventLoop loop;
    EventScriptManager().StartTimer(loop);
    // A second start must not add a second timer; the count below stays at 1.
    EventScriptManager().StartTimer(loop);
    auto* address = space_->New<TAdresse>("Adresse");
    // No FireEvent here: setting the member raises the change event through the service installed
    // in SetUp. The Plz change matches no script, because this one lists Ort.
    address->OrtMember()->SetAsString("Bern");
    address->PlzMember()->SetAsString("3000");
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(loop.TimerCount(), 1);
    loop.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(RunNames(), (std::vector<std::string>{"s"}));
    // The timer does not repeat: once the tick has run the queue, none is left.
    EXPECT_EQ(loop.TimerCount(), 0);
}

TEST_F(EventScripts, AnEntryWhoseObjectOrScriptIsGoneIsDroppedSilently) {
    Script("s", 2, "Adresse");
    auto* gone = space_->New("Adresse");
    auto* kept = space_->New("Adresse");
    auto* script = Script("freed", 2, "Adresse");
    EventScriptManager().FireEvent(2, gone, "Ort");
    EventScriptManager().FireEvent(2, kept, "Ort");
    // Two scripts times two objects make four entries. Deleting one object and one script spoils
    // three of them, which leaves "s" on the kept address.
    ASSERT_EQ(EventScriptManager().Queue().size(), 4u);
    gone->Delete();
    script->Delete();
    EventScriptManager().ExecuteEvents();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].object, kept);
    EXPECT_TRUE(errors.empty());
}

TEST_F(EventScripts, AFailingDeleteScriptIsLoggedAndTheDeletionGoesOn) {
    Script("on-delete", 4, "Adresse", "", "#\nfail");
    auto* address = space_->New<TAdresse>("Adresse");
    // Taken now because the address no longer exists when the log message is compared.
    const std::string shown = address->GetStringRepresentation(1);
    TKernClass* addresses = space_->System()->FindClassByExpressionName("Adresse");
    ASSERT_EQ(addresses->GetCount(), 1);
    // The delete script runs inside this call, without ExecuteEvents, since its object would be
    // gone by the next tick. Its error must therefore end in the log and not stop the deletion.
    address->DeleteEintrag();
    EXPECT_EQ(RunNames(), (std::vector<std::string>{"on-delete"}));
    EXPECT_EQ(addresses->GetCount(), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Error on Eventscript for Adresse löschen (script: on-delete, object: " + shown + "): kaputt");
}

TEST_F(EventScripts, AnInteractiveFailureNamesScriptAndEventAndStopsTheRun) {
    Script("first", 2, "Adresse", "", "#\nfail");
    Script("second", 2, "Adresse");
    auto* address = space_->New("Adresse");
    EventScriptManager().FireEvent(2, address, "Ort");
    const std::string expected =
        "Fehler in Event-Script 'first' für Adresse.Ort geändert, Zeile 3\nValueError: kaputt\nraise ValueError('kaputt')";
    // The failing entry is already off the queue when the exception leaves ExecuteEvents, so a
    // further call goes on with "second" and does not meet the same failure again.
    EXPECT_EQ(MessageOf<EScriptError>([] { EventScriptManager().ExecuteEvents(); }), expected);
    EXPECT_EQ(QueuedNames(), (std::vector<std::string>{"second:Ort"}));

    // Outside the Classic client the message is shown and the run goes on.
    glbProjekt::ClientKind() = 2;
    InterfacePtr<RecordingGui> gui(new RecordingGui);
    SetGuiHelper(gui);
    runs.clear();
    EventScriptManager().FireEvent(2, address, "Plz");
    EventScriptManager().ExecuteEvents();
    // The leading "second" is the entry left over from the stopped run; the two for Plz follow it.
    EXPECT_EQ(RunNames(), (std::vector<std::string>{"second", "first", "second"}));
    ASSERT_EQ(gui->shown.size(), 1u);
    EXPECT_EQ(gui->shown[0], "Script error|Fehler in Event-Script 'first' für Adresse.Plz geändert, Zeile 3\n"
                             "ValueError: kaputt\nraise ValueError('kaputt')|16");

    // Silent: logged only.
    EventScriptManager().SetSilent(true);
    EventScriptManager().FireEvent(2, address, "Land");
    EventScriptManager().ExecuteEvents();
    EXPECT_EQ(gui->shown.size(), 1u);
    // The count covers the whole test: neither the thrown failure nor the one shown in a box was
    // logged, so this is the silent one.
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(EventScripts, ExtendedRightsCloseWhatTheScriptLeftOpen) {
    // The last argument, true, asks for extended rights. The runner opens one context, so without
    // the reset the count below would be 1.
    ExecuteScript("#\ncontext", nullptr, nullptr, "", "", true);
    EXPECT_EQ(glbProjekt::SystemContextCount(), 0);
    EXPECT_EQ(glbProjekt::ScriptRunCount(), 0);
    // Nested: only the outermost end closes; a failing run closes too.
    SetScriptRunner([](const std::string&, const std::string& text, TObject*, TObject*, const std::string&,
                       const std::string&) {
        glbProjekt::BeginSystemContext();
        if (text == "#outer") {
            ExecuteScript("#inner", nullptr, nullptr, "", "", true);
            // One context from the outer run and one from the inner make 2. Had the inner end
            // reset the counter, it would read 1 here and the outer script would have lost its
            // context midway.
            EXPECT_EQ(glbProjekt::SystemContextCount(), 2);
            throw Exception("boom");
        }
        return true;
    });
    EXPECT_EQ(MessageOf<Exception>([] { ExecuteScript("#outer", nullptr, nullptr, "", "", true); }), "boom");
    EXPECT_EQ(glbProjekt::SystemContextCount(), 0);
    EXPECT_EQ(glbProjekt::ScriptRunCount(), 0);
    // A script that leaves more contexts than it entered does not drive the
    // counters below where they were.
    SetScriptRunner([](const std::string&, const std::string&, TObject*, TObject*, const std::string&,
                       const std::string&) {
        // Both counters stand at 0 here, so each call is one too many.
        glbProjekt::EndSystemContext();
        glbProjekt::EnableEvents();
        return true;
    });
    ExecuteScript("#leave", nullptr, nullptr, "", "", true);
    EXPECT_EQ(glbProjekt::SystemContextCount(), 0);
    EXPECT_EQ(glbProjekt::EventsDisabledCount(), 0);
    // Without extended rights nothing is reset.
    SetScriptRunner([](const std::string&, const std::string&, TObject*, TObject*, const std::string&,
                       const std::string&) {
        glbProjekt::BeginSystemContext();
        return true;
    });
    ExecuteScript("#plain", nullptr, nullptr, "", "", false);
    // The counterpart to the first check: the context opened by the script survives the run.
    EXPECT_EQ(glbProjekt::SystemContextCount(), 1);
}

TEST_F(EventScripts, WithoutARunnerEveryScriptIsRefused) {
    SetScriptRunner(nullptr);
    // The last argument is the name that the message puts in quotes.
    EXPECT_EQ(MessageOf<EScriptError>([] { ExecuteScript("#\npass", nullptr, nullptr, "", "", true, "Rechnung"); }),
              "Kein Skript-Interpreter vorhanden: das Skript \"Rechnung\" wird nicht ausgeführt.");
    // The refusal is thrown, yet the run counter must be back at 0.
    EXPECT_EQ(glbProjekt::ScriptRunCount(), 0);
}
