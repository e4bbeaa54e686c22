#pragma once
// What the settings, generators and helpers need of the session: the
// session of the process, its logged-in user, the user's right kinds and
// whether the program runs as a server.
#include <cstdint>

namespace kalmor {

class TKernSubscriber;
class TProjektbearbeiter;
class TQorSession;

// The session of the process; nullptr before the start-up created it.
TQorSession* BusinessSession();
// The logged-in user of the session; nullptr without login.
TProjektbearbeiter* SessionLogin(TQorSession* session);
// The logged-in user of the session of the process; nullptr without one.
TProjektbearbeiter* CurrentLogin();
// Whether the user holds the right kind (a class right on any class);
// false for no user.
bool UserHasRight(TProjektbearbeiter* user, int32_t kind);
// The same for a check that a subscriber follows: it hears of a change of
// the user's rights with the requested event. A check whose answer decides
// which other sources it reads next asks RequestResubscribe (the changed
// answer reads sources nobody watched yet); one that reads no other source
// because of the answer asks RequestReevaluate.
bool UserHolds(TProjektbearbeiter* user, int32_t kind, TKernSubscriber* subscriber, int32_t requestedEvent);
bool BusinessServerMode();

}  // namespace kalmor
