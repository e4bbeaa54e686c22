#pragma once
// Event scripts and the script dispatcher.
//
// ExecuteScript runs one script text through the script runner that the
// Python engine installs (automation/python/EventScriptRunner.h; the application
// layer does not know the engine). The runner decides the language: a text
// that starts with "#" is Python, any other text was written for VBScript,
// which has no engine here, and is refused with an error that names the
// script. Without a runner every script is refused.
//
// The event-script manager (scripting::EventScriptManager()) selects the
// stored script entries (TScriptEintrag) for an object event, queues them
// without duplicates and runs the queue from a 1 ms timer of the event loop,
// after the handler that fired the event has returned. Delete scripts run at
// once. InstallEventScriptService connects it to the business classes'
// TEventScriptManager, through which entries tell of creation, changes,
// logins, deletes and business-logic events.
//
// Event types (TScriptEintrag.EventType): 1 create ("create"), 2 change
// ("change"), 3 login ("login"), 4 delete, 5 business logic.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "binding/ToolkitServices.h"

namespace kalmor {

class TObject;
class TKernObject;
class TScriptEintrag;

// Runs a script text with the object (the script's argument object), the
// form, the event text and the member name; scriptName names the script in
// errors (empty when the text has no name). Answers whether it ran.
using TScriptRunner =
    std::function<bool(const std::string& scriptName, const std::string& text, TObject* object, TObject* form,
                       const std::string& eventType, const std::string& memberName)>;
// Installs the runner (the Python engine's installer); none puts the refusal
// back.
void SetScriptRunner(TScriptRunner runner);
bool HasScriptRunner();

// Runs the script text. With extended rights the run counts as an elevated
// script run (glbProjekt::BeginElevatedScriptRun): while it lasts the script
// may enter the system context and disable events; when the outermost such
// run ends, also by an error, a system context or an event suspension the
// script left open is closed again. Without a runner raises EScriptError
// "Kein Skript-Interpreter vorhanden: das Skript "<name>" wird nicht
// ausgeführt.".
bool ExecuteScript(const std::string& text, TObject* object, TObject* form, const std::string& eventType,
                   const std::string& memberName, bool extendedRights, const std::string& scriptName = "");

namespace scripting {

// The text an event type hands to its script: "create", "change", "login"
// for 1 to 3, empty otherwise.
std::string EventText(int32_t eventType);

// A queued event: the script entry, its target, the type and the member
// name. Script and target read as nullptr once their object is freed.
class TEventEntry {
public:
    TEventEntry(TScriptEintrag* script, TKernObject* target, int32_t eventType, std::string memberName);
    ~TEventEntry();
    TEventEntry(const TEventEntry&) = delete;
    TEventEntry& operator=(const TEventEntry&) = delete;

    TScriptEintrag* Script() const { return script_; }
    TKernObject* Target() const { return target_; }
    int32_t EventType() const { return eventType_; }
    const std::string& MemberName() const { return memberName_; }

private:
    class Watch;
    TScriptEintrag* script_;
    TKernObject* target_;
    int32_t eventType_;
    std::string memberName_;
    std::unique_ptr<Watch> watch_;
};

class TEventScriptManager {
public:
    TEventScriptManager() = default;
    ~TEventScriptManager();
    TEventScriptManager(const TEventScriptManager&) = delete;
    TEventScriptManager& operator=(const TEventScriptManager&) = delete;

    // Queues every script entry of the object space (in extent order) whose
    // event type is the type; for types 1 and 2 only when the object's class
    // is one of its EventClass classes or inherits from one; for types 2 and
    // 5 only when its EventMembers is empty or lists the member name (commas
    // between names, letter case ignored). Nothing while the manager is not
    // enabled or events are disabled.
    void FireEvent(int32_t eventType, TKernObject* object, const std::string& memberName);
    // Runs the delete scripts (type 4) whose EventClass covers the object's
    // class at once, not interactive: a failing script is logged, the
    // deletion goes on.
    void RunDeleteEvents(TKernObject* object);
    // Appends the event unless one with the same script, object, type and
    // member name is queued; starts the timer when there is one.
    void QueueEvent(TScriptEintrag* script, TKernObject* object, const std::string& memberName, int32_t eventType);
    // Runs the queue from the front. An entry whose script or object is gone
    // (freed or deleted) is dropped. An error that leaves a run ends the
    // loop; the rest of the queue waits for the next run.
    void ExecuteEvents();
    // Creates the timer on the loop once (1 ms, started while events wait).
    void StartTimer(IEventLoop& loop);
    void TimerFired();

    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    // When false, errors of queued scripts reach the user.
    bool GetSilent() const { return silent_; }
    void SetSilent(bool silent) { silent_ = silent; }
    const std::deque<std::unique_ptr<TEventEntry>>& Queue() const { return queue_; }
    bool TimerRunning() const { return timerId_ != 0; }

    // Runs one script entry. An error of the script, interactive: in the
    // Classic client it propagates with a message that names the script and
    // the event; in other clients that message is shown by the GUI helper
    // ("Script error") and ends there. Not interactive: logged under
    // "scripting".
    static void RunScriptEntry(TScriptEintrag* script, TKernObject* object, bool interactive,
                               const std::string& memberName, int32_t eventType);

private:
    void EnableTimer();
    void DisableTimer();

    std::deque<std::unique_ptr<TEventEntry>> queue_;
    IEventLoop* loop_ = nullptr;
    TTimerId timerId_ = 0;
    bool timerCreated_ = false;
    bool silent_ = false;
    bool enabled_ = false;
    // A timer of a freed manager does nothing (the loop may outlive it).
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The manager of the process (the process-state reset makes a new one).
TEventScriptManager& EventScriptManager();
// Connects the business classes' event entry points to the manager.
void InstallEventScriptService();

}  // namespace scripting

}  // namespace kalmor
