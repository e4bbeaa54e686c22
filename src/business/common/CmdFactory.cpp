#include "business/common/CmdFactory.h"

#include <map>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/common/BusinessCommands.h"

namespace kalmor {

namespace {

using TRegistry = std::map<std::string, TCmdMaker>;

TRegistry MakeRegistry() {
    TRegistry registry;
    for (auto& [id, make] : BusinessCommands()) registry[id] = std::move(make);
    return registry;
}

// The commands of the business classes are there from the start; the reset
// drops what was registered later.
constinit ProcessValue<TRegistry> registry{"CmdFactory.Registry", MakeRegistry};

}  // namespace

void TCmdFactory::SplitCommandName(const std::string& commandName, std::string& id, std::string& parameter) {
    const size_t split = commandName.find('_');
    id = text::UpperCase(commandName.substr(0, split));
    parameter = split == std::string::npos ? std::string() : commandName.substr(split + 1);
}

void TCmdFactory::Register(const std::string& id, TCmdMaker make) { (*registry)[text::UpperCase(id)] = std::move(make); }

bool TCmdFactory::IsRegistered(const std::string& commandName) {
    std::string id, parameter;
    SplitCommandName(commandName, id, parameter);
    return registry->count(id) != 0;
}

std::unique_ptr<TCmd> TCmdFactory::Create(const std::string& commandName) {
    std::string id, parameter;
    SplitCommandName(commandName, id, parameter);
    auto found = registry->find(id);
    if (found == registry->end()) return nullptr;
    std::unique_ptr<TCmd> command = found->second();
    command->SetParameter(std::move(parameter));
    return command;
}

std::vector<std::string> TCmdFactory::Ids() {
    std::vector<std::string> ids;
    for (const auto& entry : *registry) ids.push_back(entry.first);
    return ids;
}

}  // namespace kalmor
