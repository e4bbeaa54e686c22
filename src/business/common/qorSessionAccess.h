#pragma once
// What the settings, generators and helpers need of the session: the
// session of the process, its logged-in user, the user's right kinds and
// whether the program runs as a server.
#include <cstdint>

namespace kalmor {

class TProjektbearbeiter;
class TQorSession;

// The session of the process; nullptr before the start-up created it.
TQorSession* BusinessSession();
// The logged-in user of the session; nullptr without login.
TProjektbearbeiter* SessionLogin(TQorSession* session);
// Whether the user holds the right kind (a class right on any class);
// false for no user.
bool UserHasRight(TProjektbearbeiter* user, int32_t kind);
bool BusinessServerMode();

}  // namespace kalmor
