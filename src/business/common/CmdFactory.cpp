/*
 * Keeps the registry of command classes, creates commands from names and runs them singly or over
 * a selection. A name is split into id and parameter, the first matching entry makes the command,
 * and the parameter is handed to it. Execute then runs DoIt on the command or on a copy, depending
 * on the copy flag. The registry, the list of live commands, the debug-log answer and the
 * translation hook are shared process state, and no locks are taken here.
 */
#include "business/common/CmdFactory.h"

#include <algorithm>
#include <exception>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/common/BusinessCommands.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernObject.h"

namespace kalmor {

namespace {

using TCmdEntry = TCmdRegistration;
using TRegistry = std::vector<TCmdEntry>;

TRegistry MakeRegistry() { return BusinessCommands(); }

// The commands of the business classes are there from the start; the reset
// drops what was registered later.
constinit ProcessValue<TRegistry> registry{"CmdFactory.Registry", MakeRegistry};
// The commands made by the ordinary constructor and not yet freed.
constinit ProcessValue<std::vector<const TCommand*>> liveCommands{"CmdFactory.LiveCommands"};
constinit ProcessValue<TCommandTranslateHook> translateHook{"CmdFactory.TranslateHook"};

// Whether the runs log at debug level: asked of the logging for each run,
// once for all the runs of a selection (asking costs more than a small
// command).
struct TDebugLogAnswer {
    // Counts the open scopes, so that nested selections share the answer of the outermost one and
    // only the end of that one returns to asking for each run.
    int selections = 0;
    bool enabled = false;
};
constinit ProcessValue<TDebugLogAnswer> debugLogAnswer{"CmdFactory.DebugLogAnswer"};

bool CommandsLogDebug() {
    const TDebugLogAnswer& answer = *debugLogAnswer;
    return answer.selections > 0 ? answer.enabled : IsDebugLogEnabled("commands");
}

// Holds the answer while the runs of a selection go on.
class TDebugLogAnswerScope {
public:
    TDebugLogAnswerScope() {
        TDebugLogAnswer& answer = *debugLogAnswer;
        if (answer.selections++ == 0) answer.enabled = IsDebugLogEnabled("commands");
    }
    ~TDebugLogAnswerScope() { --debugLogAnswer->selections; }
    TDebugLogAnswerScope(const TDebugLogAnswerScope&) = delete;
    TDebugLogAnswerScope& operator=(const TDebugLogAnswerScope&) = delete;
};

// Compares the whole id ignoring case, without splitting off a parameter. FindCommandClass and
// CreateCommand instead compare the upper-cased id exactly, so an entry registered in lower case
// is found here but not by them.
const TCmdEntry* FindEntry(const std::string& id) {
    for (const TCmdEntry& entry : *registry)
        if (text::SameText(entry.Id, id)) return &entry;
    return nullptr;
}

}  // namespace

// ------------------------------------------------------------------ TCommand

TCommand::TCommand() { liveCommands->push_back(this); }

// The copy is never entered in the live list, and counted_ being false makes its destructor skip
// the search. The executed-at time is not taken over and starts at 0.
TCommand::TCommand(const TCommand& other)
    : TObject(), copyFlag_(false), counted_(false), onExecuted_(other.onExecuted_) {}

TCommand::~TCommand() {
    if (!counted_) return;
    auto& live = *liveCommands;
    // Searched from the end, where the youngest commands stand. The base of a reverse iterator
    // points one element further on, hence the next before it: for b in a, b, c the plain base
    // would erase c.
    auto found = std::find(live.rbegin(), live.rend(), this);
    if (found != live.rend()) live.erase(std::next(found).base());
}

void TCommand::Undo() { throw Exception(std::string(ClassName()) + ".Undo: not supported"); }

std::string TCommand::GetCaption() {
    const std::string action = GetActionText();
    const std::string object = GetObjectText();
    if (!action.empty() && !object.empty()) return action + " " + object;
    if (!action.empty()) return action;
    return TCmdFactory::CaptionOfClass(ClassType());
}

TKernObject* TCommand::Execute() {
    // The unique_ptr frees the copy on return and also when DoIt raises.
    std::unique_ptr<TCommand> copy = copyFlag_ ? Clone() : nullptr;
    TCommand* running = copy ? copy.get() : this;
    running->executedAt_ = Now();
    TKernObject* result = running->DoIt();
    // Not reached when DoIt raises. The handler is called on the sender while the copy still
    // exists, so it must not keep the pointer to the executed instance beyond the call.
    if (onExecuted_) onExecuted_(this, running);
    return result;
}

// --------------------------------------------------------------- TQorCommand

TQorCommand::TQorCommand() : session_(BusinessSession()) {}

TKernObject* TQorCommand::Execute() {
    // The caption is built only when it is logged, as overridden caption texts may cost time.
    if (CommandsLogDebug())
        LogDebug("commands", Format("execute command %s: %s", {ClassName(), GetCaption()}));
    return TCmdKern::Execute();
}

// --------------------------------------------------------------- TCmdFactory

void TCmdFactory::SplitCommandName(const std::string& commandName, std::string& id, std::string& parameter) {
    // In "CmdX_param_rest" the separators stand at 4 and 10, so 10 - 4 - 1 = 5 characters form the
    // parameter. Without a separator the whole name is the id, and the parameter is emptied so
    // that no old value remains in it.
    const size_t split = commandName.find('_');
    id = text::UpperCase(commandName.substr(0, split));
    parameter.clear();
    if (split == std::string::npos) return;
    const size_t end = commandName.find('_', split + 1);
    parameter = commandName.substr(split + 1, end == std::string::npos ? std::string::npos : end - split - 1);
}

void TCmdFactory::Register(TClass commandClass, TCmdMaker make, const std::string& id, const std::string& caption,
                           bool isListCommand) {
    registry->push_back({id, caption, isListCommand, commandClass, std::move(make)});
}

TClass TCmdFactory::FindCommandClass(const std::string& commandName) {
    std::string id, parameter;
    SplitCommandName(commandName, id, parameter);
    for (const TCmdEntry& entry : *registry)
        if (entry.Id == id) return entry.Class;
    return nullptr;
}

std::unique_ptr<TCommand> TCmdFactory::CreateCommand(const std::string& commandName) {
    std::string id, parameter;
    SplitCommandName(commandName, id, parameter);
    for (const TCmdEntry& entry : *registry) {
        if (entry.Id != id) continue;
        // Calling an empty maker would raise bad_function_call. The first entry of the id decides,
        // so a later one with a maker is not tried.
        if (!entry.Make) return nullptr;
        std::unique_ptr<TCommand> command = entry.Make();
        if (command) command->SetParam(parameter);
        return command;
    }
    return nullptr;
}

std::string TCmdFactory::CaptionOfClass(TClass commandClass) {
    // The first entry of the class decides even if its caption is empty.
    for (const TCmdEntry& entry : *registry)
        if (entry.Class == commandClass) return entry.Caption;
    return {};
}

std::string TCmdFactory::CaptionOfId(const std::string& id) {
    const TCmdEntry* entry = FindEntry(id);
    return entry ? entry->Caption : std::string();
}

bool TCmdFactory::IsListCommand(const std::string& id) {
    const TCmdEntry* entry = FindEntry(id);
    return entry && entry->IsList;
}

std::vector<std::string> TCmdFactory::Ids() {
    std::vector<std::string> ids;
    for (const TCmdEntry& entry : *registry) ids.push_back(entry.Id);
    return ids;
}

int TCmdFactory::LiveCommandCount() { return static_cast<int>(liveCommands->size()); }

void TCmdFactory::ExecuteOnEach(const TCommand& command, const std::vector<TKernObject*>& objects) {
    std::string lastMessage;
    bool failed = false;
    // Holds the debug-log answer for the whole loop and releases it also when the function raises.
    const TDebugLogAnswerScope answer;
    // Tested once for all objects. The static_cast below relies on Clone giving an object of the
    // command's own class.
    const bool onElement = dynamic_cast<const TCmdKern*>(&command) != nullptr;
    for (TKernObject* object : objects) {
        // The clone carries no copy flag, so its Execute runs the clone itself and makes no second
        // copy.
        std::unique_ptr<TCommand> each = command.Clone();
        if (onElement) static_cast<TCmdKern*>(each.get())->SetElement(object);
        try {
            each->Execute();
        } catch (const std::exception& error) {
            // The failure is only noted, so the remaining objects still get their turn. Each
            // further failure overwrites the message, and an empty selection raises nothing.
            failed = true;
            lastMessage = error.what();
        }
    }
    if (failed)
        throw Exception(Format(CommandTranslate("Die Ausführung der Aktion hat zu Fehlern bei einem oder mehreren "
                                                "Einträgen geführt. Die letzte Fehlermeldung lautet: %s"),
                               {lastMessage}));
}

void SetCommandTranslateHook(TCommandTranslateHook hook) { *translateHook = std::move(hook); }

std::string CommandTranslate(const std::string& text) {
    const TCommandTranslateHook& hook = *translateHook;
    // Calling an empty hook would raise, so the text is returned unchanged until one is set.
    return hook ? hook(text) : text;
}

}  // namespace kalmor
