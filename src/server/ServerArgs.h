#pragma once
// The command line of the server program: switches begin with "-" or "/" and
// compare without regard to case (docs/ServerService.md).
#include <string>
#include <vector>

namespace kalmor {

// Whether args (the program's arguments without its name) hold the switch.
bool HasServerSwitch(const std::vector<std::string>& args, const std::string& name);

enum class TServerMode { Window, Console, Service };
// NOSERVICE: window mode; else CONSOLE or NOWINDOW: console mode; else the service.
TServerMode ServerModeOf(const std::vector<std::string>& args);

// What a service run does and under which name.
struct TServiceCommand {
    enum Kind { Run, Install, Uninstall } kind = Run;
    std::string serviceName;  // the default name unless the command line names one
    std::string displayName;  // the service name unless INSTALL names one
    bool silent = false;
};
// INSTALL [name [display name]] and UNINSTALL [name]: the argument after the
// switch is the name, the one after that the display name, when they are no
// switches; otherwise (a plain run) a first argument that is no switch is the
// service's name.
TServiceCommand ServiceCommandOf(const std::vector<std::string>& args);

}  // namespace kalmor
