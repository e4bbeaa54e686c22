#pragma once
// The commands that business objects offer by id (GetCommandNames) and the
// registry of the classes that run them. Ids are upper case; a command name
// may carry a parameter after "_" ("CMDCREATEOBJECT_Notiz"): the registry
// finds the class by the part before the first "_", in any case, and hands
// the rest to the command. The command framework of the desktop (dialogs,
// the proxies that show commands) builds on this registry.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kalmor {

class TKernObject;

class TCmd {
public:
    virtual ~TCmd() = default;
    // Runs the command on the selected objects (objects of other classes
    // than the command's are left alone).
    virtual void Execute(const std::vector<TKernObject*>& selection) = 0;
    const std::string& GetParameter() const { return parameter_; }
    void SetParameter(std::string parameter) { parameter_ = std::move(parameter); }

private:
    std::string parameter_;
};

using TCmdMaker = std::function<std::unique_ptr<TCmd>()>;

class TCmdFactory {
public:
    // Registers the class of an id (stored upper case); a second
    // registration of the id replaces the first.
    static void Register(const std::string& id, TCmdMaker make);
    // Whether the id (or the id part of a command name) is registered.
    static bool IsRegistered(const std::string& commandName);
    // A new command for the command name, its parameter set; nullptr for an
    // unknown id.
    static std::unique_ptr<TCmd> Create(const std::string& commandName);
    // The registered ids, sorted.
    static std::vector<std::string> Ids();
    // "CmdX_param" -> id "CMDX", parameter "param".
    static void SplitCommandName(const std::string& commandName, std::string& id, std::string& parameter);
};

}  // namespace kalmor
