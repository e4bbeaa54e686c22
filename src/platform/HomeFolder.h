#pragma once
// The user's home folder and the configuration folder of the XDG rules (the
// data folders are in platform/SystemInfo.h).
#include <string>

namespace kalmor::os {

// $HOME, else the home folder of the password database's entry; empty when
// neither is known.
std::string HomeDir();
// The user's configuration folder ($XDG_CONFIG_HOME when it holds an
// absolute path, else ~/.config); empty when neither is known.
std::string UserConfigDir();

}  // namespace kalmor::os
