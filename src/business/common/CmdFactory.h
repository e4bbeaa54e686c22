#pragma once
// Commands and the program's one registry of command classes.
//
// Every action on business objects that menus, tool bars and context menus
// offer is a command: an object of a class derived from TCommand, registered
// under an upper-case id ("CMDDELETEOBJECT", "CMDRECHBUCHEN") in
// TCmdFactory. Business objects name the ids they offer (GetCommandNames); a
// command name may carry a parameter after "_": "CMDCREATEOBJECT_Notiz"
// names the command CMDCREATEOBJECT with the parameter "Notiz" (only the
// text up to a second "_" reaches the command). The factory finds a class by
// the part before the first "_" in any case, the first registration of an id
// winning.
//
// A command made by its ordinary constructor carries the copy flag: each
// Execute runs a fresh copy of it (the copy constructor: the fields of the
// command, without the flag), so one command can be run again and again. A
// command without the flag runs itself; its owner frees it. The factory
// counts the commands made by the ordinary constructor that are still alive
// (LiveCommandCount): nothing keeps a command after its owner is done.
//
// The commands of the business classes (BusinessCommands.h) are registered
// from the start; the command framework of the application layer (proxies,
// menus, the generic commands) registers its classes into the same
// registry. The process-state reset drops what was registered later.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "kerncore/KernClass.h"
#include "platform/DateTime.h"

namespace kalmor {

class TKernElement;
class TKernObject;
class TQorSession;

// The error of a command for a missing or unusable target.
class ExonCmdError : public Exception {
public:
    using Exception::Exception;
};

class TCommand : public TObject {
    KERN_CLASS(TCommand, TObject)
public:
    // Sender: the command whose Execute ran; executed: the instance that ran.
    using TExecutedEvent = std::function<void(TCommand* sender, TCommand* executed)>;

    // Counted among the live commands, with the copy flag.
    TCommand();
    // A copy for a run: the fields of the command, without the copy flag and
    // not counted.
    TCommand(const TCommand& other);
    TCommand& operator=(const TCommand&) = delete;
    ~TCommand() override;

    // Performs the action; the object a creating command made, else nullptr.
    virtual TKernObject* DoIt() { return nullptr; }
    // Raises "<class>.Undo: not supported": no command can be undone.
    virtual void Undo();
    // The action text and the object text joined by a blank when both are
    // given, the action text when only it is, else the caption registered
    // for the command's class.
    virtual std::string GetCaption();
    virtual std::string GetObjectText() { return {}; }
    virtual std::string GetActionText() { return {}; }
    virtual std::string GetParam() { return {}; }
    virtual void SetParam(const std::string&) {}
    // A copy of the command for a run (see the copy constructor).
    virtual std::unique_ptr<TCommand> Clone() const = 0;

    // Runs the command: with the copy flag a copy of it, else itself; sets
    // the running instance's executed-at time, calls DoIt, then OnExecuted
    // (when assigned) with the running instance. A copy is freed in every
    // case, also when DoIt raised. Answers the result of DoIt.
    virtual TKernObject* Execute();

    bool GetCopyFlag() const { return copyFlag_; }
    void SetCopyFlag(bool value) { copyFlag_ = value; }
    const TExecutedEvent& GetOnExecuted() const { return onExecuted_; }
    void SetOnExecuted(TExecutedEvent handler) { onExecuted_ = std::move(handler); }
    TDateTime GetExecutedAt() const { return executedAt_; }

private:
    bool copyFlag_ = true;
    bool counted_ = true;
    TExecutedEvent onExecuted_;
    TDateTime executedAt_ = 0;
};

// Declares the class token and the copy of a concrete command class.
#define KERN_COMMAND(ThisClass, ParentClass) \
    KERN_CLASS(ThisClass, ParentClass)       \
public:                                      \
    std::unique_ptr<::kalmor::TCommand> Clone() const override { return std::make_unique<ThisClass>(*this); }

// A command on one business element.
class TCmdKern : public TCommand {
    KERN_CLASS(TCmdKern, TCommand)
public:
    TKernElement* GetElement() const { return element_; }
    void SetElement(TKernElement* element) { element_ = element; }

private:
    TKernElement* element_ = nullptr;
};

// The base of every command of the program: it carries the session that was
// current when it was made, and its Execute logs "execute command %s: %s"
// (class name, caption) at debug level to "commands".
class TQorCommand : public TCmdKern {
    KERN_CLASS(TQorCommand, TCmdKern)
public:
    TQorCommand();
    TQorCommand(const TQorCommand& other) = default;

    TKernObject* Execute() override;
    TQorSession* GetSession() const { return session_; }
    void SetSession(TQorSession* session) { session_ = session; }

private:
    TQorSession* session_;
};

using TCmdMaker = std::function<std::unique_ptr<TCommand>()>;

// An entry of the registry: the id as given, the caption (may be empty),
// whether the command runs on each object of a selection, the class (its
// token names it) and how to construct it.
struct TCmdRegistration {
    std::string Id;
    std::string Caption;
    bool IsList = false;
    TClass Class = nullptr;
    TCmdMaker Make;
};

class TCmdFactory {
public:
    // Appends an entry: the class (its token names it, make constructs it),
    // its id as given, its caption (may be empty) and whether it runs on each
    // object of a selection.
    static void Register(TClass commandClass, TCmdMaker make, const std::string& id, const std::string& caption,
                         bool isListCommand);
    template <class T>
    static void Register(const std::string& id, const std::string& caption, bool isListCommand) {
        Register(T::StaticClass(), [] { return std::make_unique<T>(); }, id, caption, isListCommand);
    }
    // The class of the first entry whose id equals the upper-cased part of
    // the command name before the first "_"; nullptr when none.
    static TClass FindCommandClass(const std::string& commandName);
    // A new command of that entry with the parameter of the command name
    // (SetParam; empty without "_"); nullptr for an unknown id.
    static std::unique_ptr<TCommand> CreateCommand(const std::string& commandName);
    // The caption of the first entry of the class; empty when none.
    static std::string CaptionOfClass(TClass commandClass);
    // The caption of the entry whose id equals the whole id, ignoring case;
    // empty when none.
    static std::string CaptionOfId(const std::string& id);
    // Whether the entry of the whole id (ignoring case) is a list command.
    static bool IsListCommand(const std::string& id);
    // The registered ids, in registration order.
    static std::vector<std::string> Ids();
    // The commands made by the ordinary constructor and still alive.
    static int LiveCommandCount();

    // "CmdX_param_rest" -> id "CMDX", parameter "param".
    static void SplitCommandName(const std::string& commandName, std::string& id, std::string& parameter);

    // Runs the command on each object in order, each on a copy of it given
    // the object as element (when it is a TCmdKern). Every object is tried;
    // when any failed, raises "Die Ausführung der Aktion hat zu Fehlern bei
    // einem oder mehreren Einträgen geführt. Die letzte Fehlermeldung lautet:
    // %s" (through the command translation) with the last message.
    static void ExecuteOnEach(const TCommand& command, const std::vector<TKernObject*>& objects);
};

// The translation of the framework's own messages: empty at start (texts
// unchanged); the start-up sets it once the session exists.
using TCommandTranslateHook = std::function<std::string(const std::string&)>;
void SetCommandTranslateHook(TCommandTranslateHook hook);
std::string CommandTranslate(const std::string& text);

}  // namespace kalmor
