#pragma once
// The user's folders of the program, by the XDG base-directory rules: the
// configuration folder ($XDG_CONFIG_HOME, else ~/.config) and the data folder
// ($XDG_DATA_HOME, else ~/.local/share), each with a folder "Kalmor" below
// it, and the runtime folder ($XDG_RUNTIME_DIR, which the login session
// makes and removes). A variable that holds no absolute path counts as unset.
#include <string>

namespace kalmor {

// <config folder>/Kalmor and <data folder>/Kalmor, created (mode 0700) when
// missing. Raise an error naming the folder when there is no home folder or
// the folder cannot be made.
std::string UserConfigFolder();
std::string UserDataFolder();
// $XDG_RUNTIME_DIR. Raises "Der Laufzeitordner des Benutzers ist unbekannt
// (XDG_RUNTIME_DIR ist nicht gesetzt)." when it is not set: there is no
// private folder to fall back on.
std::string UserRuntimeFolder();

}  // namespace kalmor
