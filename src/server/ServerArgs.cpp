/*
 * Turns the server's argument list into a run mode and into the service command with its names.
 * Both answers rest on the same switch test, so "-console" and "/CONSOLE" count alike. Nothing is
 * kept between calls; each one scans the list it is given.
 */
#include "server/ServerArgs.h"

#include <strings.h>

#include "server/ServiceUnit.h"

namespace kalmor {

namespace {

bool IsSwitch(const std::string& argument) { return !argument.empty() && (argument[0] == '-' || argument[0] == '/'); }

bool IsSwitchNamed(const std::string& argument, const std::string& name) {
    return IsSwitch(argument) && strcasecmp(argument.c_str() + 1, name.c_str()) == 0;
}

}  // namespace

bool HasServerSwitch(const std::vector<std::string>& args, const std::string& name) {
    for (const std::string& each : args)
        if (IsSwitchNamed(each, name)) return true;
    return false;
}

TServerMode ServerModeOf(const std::vector<std::string>& args) {
    if (HasServerSwitch(args, "NOSERVICE")) return TServerMode::Window;
    if (HasServerSwitch(args, "CONSOLE") || HasServerSwitch(args, "NOWINDOW")) return TServerMode::Console;
    return TServerMode::Service;
}

TServiceCommand ServiceCommandOf(const std::vector<std::string>& args) {
    TServiceCommand command;
    command.serviceName = DefaultServiceName();
    command.silent = HasServerSwitch(args, "SILENT");
    // Position of INSTALL or UNINSTALL: the first of the two in the list wins, while SILENT may
    // stand anywhere.
    size_t at = args.size();
    for (size_t i = 0; i < args.size(); ++i) {
        if (IsSwitchNamed(args[i], "INSTALL") || IsSwitchNamed(args[i], "UNINSTALL")) {
            command.kind = IsSwitchNamed(args[i], "INSTALL") ? TServiceCommand::Install : TServiceCommand::Uninstall;
            at = i;
            break;
        }
    }
    if (command.kind == TServiceCommand::Run) {
        if (!args.empty() && !IsSwitch(args[0])) command.serviceName = args[0];
        command.displayName = command.serviceName;
        return command;
    }
    // Names count only directly behind the switch: INSTALL Shop "Shop Server" sets both, but
    // INSTALL /SILENT Shop keeps the default name.
    if (at + 1 < args.size() && !IsSwitch(args[at + 1])) {
        command.serviceName = args[at + 1];
        if (at + 2 < args.size() && !IsSwitch(args[at + 2])) command.displayName = args[at + 2];
    }
    if (command.displayName.empty()) command.displayName = command.serviceName;
    return command;
}

}  // namespace kalmor
