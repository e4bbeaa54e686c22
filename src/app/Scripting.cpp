/*
 * Runs script texts through an installed runner and turns object events into script runs.
 * FireEvent selects the matching script entries and queues them; a timer of the event loop later
 * drains the queue, while delete scripts run directly. Both ways end in RunScriptEntry, which
 * calls ExecuteScript and decides whether an error is logged, shown or raised again. Events fired
 * before StartTimer wait in the queue, because only that call supplies the loop. Queued entries
 * hold plain pointers, which a subscription clears when an object is freed.
 */
#include "app/Scripting.h"

#include <chrono>
#include <exception>
#include <utility>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/core/BusinessClassesRoot.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

constinit ProcessValue<TScriptRunner> scriptRunner{"Scripting.Runner"};

constexpr TMsgStyle kErrorBox{TMsgButtons::Ok, TMsgIcon::Error};

// Counts an elevated run for its lifetime, also when the script raises.
class TElevatedRun {
public:
    explicit TElevatedRun(bool elevated) : elevated_(elevated) {
        if (elevated_) glbProjekt::BeginElevatedScriptRun();
    }
    ~TElevatedRun() {
        if (elevated_) glbProjekt::EndElevatedScriptRun();
    }
    // A copy would call EndElevatedScriptRun a second time for a single begin.
    TElevatedRun(const TElevatedRun&) = delete;
    TElevatedRun& operator=(const TElevatedRun&) = delete;

private:
    bool elevated_;
};

}  // namespace

void SetScriptRunner(TScriptRunner runner) { *scriptRunner = std::move(runner); }
bool HasScriptRunner() { return static_cast<bool>(*scriptRunner); }

bool ExecuteScript(const std::string& text, TObject* object, TObject* form, const std::string& eventType,
                   const std::string& memberName, bool extendedRights, const std::string& scriptName) {
    // Stands before the runner test, so that the run is also ended when the missing runner raises.
    TElevatedRun run(extendedRights);
    // The copy keeps the function alive if the script itself installs another runner while it
    // runs.
    const TScriptRunner runner = *scriptRunner;
    if (!runner) {
        EScriptError error;
        error.SetMessage(Format("Kein Skript-Interpreter vorhanden: das Skript \"%s\" wird nicht ausgeführt.",
                                {scriptName}));
        throw error;
    }
    return runner(scriptName, text, object, form, eventType, memberName);
}

namespace scripting {

namespace {

constinit ProcessValue<std::unique_ptr<TEventScriptManager>> manager{
    "Scripting.EventScriptManager", +[] { return std::make_unique<TEventScriptManager>(); }};

std::string ClassNameOf(TKernObject* object) {
    return object ? object->GetKernClassRTInfo()->GetExpressionName() : std::string();
}

// Gone for an event: freed, or deleted in the object space.
bool IsGone(TKernObject* object) {
    if (!object) return true;
    const TKernPersistenceState state = object->GetPersistenceState();
    return state == bpsToDelete || state == bpsDeletedNew || state == bpsDeletedOld || state == bpsInValid;
}

// Compares whole items without trimming them. For "Name,Preis" and "preis" the first pass compares
// "name", start moves to 5, and the second pass matches "preis". In "Name, Preis" the blank
// belongs to the second item, which then differs.
bool ListsMember(const std::string& eventMembers, const std::string& memberName) {
    const std::string wanted = text::LowerCase(memberName);
    size_t start = 0;
    // The last item sets start to size + 1, which ends the loop; with <= an empty item after a
    // trailing comma is still compared.
    while (start <= eventMembers.size()) {
        size_t comma = eventMembers.find(',', start);
        if (comma == std::string::npos) comma = eventMembers.size();
        if (text::LowerCase(eventMembers.substr(start, comma - start)) == wanted) return true;
        start = comma + 1;
    }
    return false;
}

bool CoversClass(TScriptEintrag* script, TKernObject* object) {
    return object && script->EventClassMember()->Accepts(object->GetKernClassRTInfo());
}

// The script entries of the default object space in extent order.
template <class Visit>
void ForEachScriptEntry(const Visit& visit) {
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    TKernClass* entries = system ? system->FindClassByExpressionName("ScriptEintrag") : nullptr;
    if (!entries) return;
    // The pointers are gathered before the first visit, so the index loop is over when a visitor
    // runs a script that adds or removes entries.
    std::vector<TScriptEintrag*> scripts;
    const int count = entries->GetCount();
    for (int i = 0; i < count; ++i)
        if (auto* script = dynamic_cast<TScriptEintrag*>(entries->GetKernObject(i))) scripts.push_back(script);
    for (TScriptEintrag* script : scripts) visit(script);
}

// Asked when an event is fired, not when the queue runs: entries already queued still run after
// events have been disabled.
bool EventsAllowed(const TEventScriptManager& m) {
    return m.GetEnabled() && glbProjekt::EventsDisabledCount() <= 0;
}

std::string DescribeEvent(int32_t eventType, TKernObject* object, const std::string& memberName) {
    switch (eventType) {
        case 1: return Format(Translate("%s neu"), {Translate(ClassNameOf(object))});
        case 2: return Format(Translate("%s.%s geändert"), {ClassNameOf(object), memberName});
        case 3: return Translate("Login");
        case 4: return Format(Translate("%s löschen"), {ClassNameOf(object)});
        default: return std::string();
    }
}

}  // namespace

std::string EventText(int32_t eventType) {
    switch (eventType) {
        case 1: return "create";
        case 2: return "change";
        case 3: return "login";
        default: return std::string();
    }
}

// Forgets the script or the target when its object is freed.
class TEventEntry::Watch : public TKernSubscriber {
public:
    explicit Watch(TEventEntry& entry) : entry_(entry) {}
    // Two separate tests, since one object can be both script and target; both pointers must then
    // be cleared.
    void Receive(TObject* originator, int32_t sentEvent, int32_t) override {
        if (sentEvent != EventDestroying) return;
        if (originator == entry_.script_) entry_.script_ = nullptr;
        if (originator == entry_.target_) entry_.target_ = nullptr;
    }

private:
    TEventEntry& entry_;
};

TEventEntry::TEventEntry(TScriptEintrag* script, TKernObject* target, int32_t eventType, std::string memberName)
    : script_(script), target_(target), eventType_(eventType), memberName_(std::move(memberName)),
      watch_(std::make_unique<Watch>(*this)) {
    if (script_) script_->AddSubscription(watch_.get(), KernEventSet({EventDestroying}), 0);
    // A script that is its own target needs no second subscription, because Receive clears both
    // pointers on one event.
    if (target_ && target_ != script_) target_->AddSubscription(watch_.get(), KernEventSet({EventDestroying}), 0);
}

// Defined here because deleting through the unique_ptr needs the complete Watch class, which the
// header only declares.
TEventEntry::~TEventEntry() = default;

TEventScriptManager::~TEventScriptManager() = default;

void TEventScriptManager::FireEvent(int32_t eventType, TKernObject* object, const std::string& memberName) {
    if (!EventsAllowed(*this)) return;
    ForEachScriptEntry([&](TScriptEintrag* script) {
        if (script->EventTypeMember()->GetAsInteger() != eventType) return;
        // Other types skip the class test: a login or business logic script is queued whatever the
        // object's class is.
        if ((eventType == 1 || eventType == 2) && !CoversClass(script, object)) return;
        if (eventType == 2 || eventType == 5) {
            const std::string members = script->EventMembersMember()->GetAsString();
            // An empty list means no restriction. With "Name,Preis" a change of "Ort" queues
            // nothing, a change of "name" does.
            if (!members.empty() && !ListsMember(members, memberName)) return;
        }
        QueueEvent(script, object, memberName, eventType);
    });
}

void TEventScriptManager::RunDeleteEvents(TKernObject* object) {
    if (!EventsAllowed(*this)) return;
    ForEachScriptEntry([&](TScriptEintrag* script) {
        if (script->EventTypeMember()->GetAsInteger() != 4 || !CoversClass(script, object)) return;
        // Interactive is false whatever silent_ says, so report answers false and a script error
        // does not reach the code that deletes the object.
        RunScriptEntry(script, object, false, std::string(), 4);
    });
}

void TEventScriptManager::QueueEvent(TScriptEintrag* script, TKernObject* object, const std::string& memberName,
                                     int32_t eventType) {
    LogDebug("scripting", Format("QueueEvent(%d), %s.%s", {eventType, ClassNameOf(object), memberName}));
    // Only waiting entries count as duplicates. Two changes of the same member before the timer
    // fires give one run, which sees the object's state at that later time.
    for (const auto& entry : queue_)
        if (entry->Target() == object && entry->EventType() == eventType && entry->MemberName() == memberName &&
            entry->Script() == script)
            return;
    queue_.push_back(std::make_unique<TEventEntry>(script, object, eventType, memberName));
    EnableTimer();
}

void TEventScriptManager::ExecuteEvents() {
    // The queue can be empty when the timer fires: a script that queues an event during a run
    // starts the timer, and the same run still drains that event.
    if (queue_.empty()) return;
    LogDebug("scripting", Format("Begin ExecuteEvents, %d events", {static_cast<int32_t>(queue_.size())}));
    struct EndLine {
        ~EndLine() { LogDebug("scripting", "End ExecuteEvents"); }
    } endLine;
    while (!queue_.empty()) {
        // Taken out before it runs, so that the same event fired by its own script is queued again
        // instead of passing for a duplicate, and an error does not leave the failing entry at the
        // front.
        std::unique_ptr<TEventEntry> entry = std::move(queue_.front());
        queue_.pop_front();
        // IsGone answers true for nullptr, so an entry queued without an object is dropped here as
        // well.
        if (!entry->Script() || IsGone(entry->Script()) || IsGone(entry->Target())) continue;
        RunScriptEntry(entry->Script(), entry->Target(), !silent_, entry->MemberName(), entry->EventType());
    }
}

void TEventScriptManager::StartTimer(IEventLoop& loop) {
    // The first loop stays; later calls are ignored, even with another loop.
    if (timerCreated_) return;
    timerCreated_ = true;
    loop_ = &loop;
    if (!queue_.empty()) EnableTimer();
}

void TEventScriptManager::TimerFired() {
    // Clears timerId_ before the scripts run. Were it still set, EnableTimer would do nothing for
    // events these scripts queue, and they would have no timer if an error ended the loop early.
    DisableTimer();
    ExecuteEvents();
}

void TEventScriptManager::EnableTimer() {
    if (!loop_ || timerId_ != 0) return;
    // alive_ ends with the manager, so the callback must test the weak pointer before it touches
    // this.
    std::weak_ptr<int> alive = alive_;
    timerId_ = loop_->StartTimer(std::chrono::milliseconds(1), [this, alive] {
        if (!alive.expired()) TimerFired();
    });
}

void TEventScriptManager::DisableTimer() {
    if (!loop_ || timerId_ == 0) return;
    loop_->StopTimer(timerId_);
    timerId_ = 0;
}

void TEventScriptManager::RunScriptEntry(TScriptEintrag* script, TKernObject* object, bool interactive,
                                         const std::string& memberName, int32_t eventType) {
    if (!script || !object) return;
    const std::string text = script->ScriptTextMember()->GetStringRepresentation(1);
    if (text.empty()) return;
    const std::string scriptName = script->GetStringRepresentation(1);
    // Answers whether the caller must raise the error again. That is so only for an interactive
    // run in the Classic client, with the message already rewritten; otherwise the error has been
    // logged or shown and ends here.
    const auto report = [&](Exception& error) {
        const std::string description = DescribeEvent(eventType, object, memberName);
        if (!interactive) {
            LogError("scripting", Format("Error on Eventscript for %s (script: %s, object: %s): %s",
                                         {description, scriptName, object->GetStringRepresentation(1), error.what()}));
            return false;
        }
        if (auto* scriptError = dynamic_cast<EScriptError*>(&error)) {
            error.SetMessage(Format(Translate("Fehler in Event-Script '%s' für %s, Zeile %d\n%s: %s"),
                                    {scriptName, description, scriptError->GetLineNumber(),
                                     scriptError->GetExceptionName(), scriptError->GetExceptionValue()}) +
                             "\n" + scriptError->GetLineText());
        } else {
            error.SetMessage(Format(Translate("Fehler in Event-Script '%s' für %s\n%s"),
                                    {scriptName, description, std::string(error.what())}));
        }
        if (!glbProjekt::IsNonClassicClient()) return true;
        GetGuiHelper()->MsgBox(error.what(), "Script error", kErrorBox);
        return false;
    };
    try {
        // No form is passed, and EventText is empty for types 4 and 5, so delete and business
        // logic scripts receive an empty event text.
        ExecuteScript(text, object, nullptr, EventText(eventType), memberName,
                      script->ExtendedRightsMember()->GetAsBoolean(), scriptName);
    } catch (Exception& error) {
        // The plain throw keeps the error's own class, such as EScriptError, together with the
        // message that report set through the reference.
        if (report(error)) throw;
    } catch (const std::exception& other) {
        // Wrapped because report needs an Exception whose message it can replace; the original
        // type is lost when this one is raised.
        Exception error(other.what());
        if (report(error)) throw error;
    }
}

TEventScriptManager& EventScriptManager() { return **manager; }

void InstallEventScriptService() {
    TEventScriptService service;
    // The manager is looked up on each call, not captured, so the service follows when the process
    // value is made anew.
    service.FireEvent = [](int kind, TKernObject* object, const std::string& memberName) {
        EventScriptManager().FireEvent(kind, object, memberName);
    };
    service.RunDeleteEvents = [](TKernObject* object) { EventScriptManager().RunDeleteEvents(object); };
    SetEventScriptService(std::move(service));
}

}  // namespace scripting

}  // namespace kalmor
