#pragma once
// What the desktop asks of the session right after the login, without
// windows (the desktop's dialogs ask the user; these decide and store):
// - the logged-in user, and whether his stored password is empty (the first
//   run's Administrator): the desktop then offers to set one;
// - SetFirstPassword: stores the password's hash for the logged-in user and
//   saves, only while his stored password is empty (foundation's rule of
//   /setpassword); an empty password is refused;
// - StartContainer: the container the main window shows first: of the
//   user's link containers, in order, the first wrapper container whose role
//   is a wrapper role that lists WochenLeistZeile among its target classes or
//   whose entries expression is "offeneleistungen" (any case); else the
//   first container; nullptr without one.
#include <string>

namespace kalmor {

class TKernObject;
class TProjektbearbeiter;
class TUserEintrag;

TProjektbearbeiter* LoggedInUser();
bool LoggedInUserHasNoPassword();
void SetFirstPassword(const std::string& password);
TKernObject* StartContainer(TUserEintrag* user);

}  // namespace kalmor
