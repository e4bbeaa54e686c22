#pragma once
// The rules of the employee and user-group forms and of the password
// dialog that need no widget.
// - The holiday start of a group (TBenutzerGruppe.FerienMode): empty for
//   1 January, "E" for each member's entry date, else a day and month
//   written "Tag.Monat." ("1.4."). A typed day and month is valid when it
//   names a day of the leap year 2008, so "29.2." is and "31.2." is not.
// - The pages that follow the logged-in user's rights: "Berechtigungen" for
//   an administrator (right 6), also for an employee without any right
//   entry yet, so that the first one can be given here; "Buchhaltung" with
//   the write right on "ertragskontoleistungen", "Bearbeitergruppen" with
//   the write right on "gruppen".
// - The password dialog: the caption of the current password ("Aktuelles
//   Passwort", or "Passwort von %s" with the name of the administrator who
//   changes another employee's password), when OK may be pressed and when
//   the mismatch shows, and the change itself: the confirming user's own
//   current password first, then the employee's ChangePassword, which
//   checks the password rules and stores only the hash.
// Main thread only.
#include <string>

namespace kalmor {

class TKernObject;
class TKernSubscriber;
class TProjektbearbeiter;

namespace userforms {

enum class TFerienStart { Standard, Eintritt, Stichtag };

TFerienStart FerienStartOf(const std::string& ferienMode);
// The value a radio button writes, current being the value before: the
// standard start clears it, "Eintrittsdatum" writes "E", "Datum
// (Tag.Monat.)" keeps a date and writes "1.1." for none or "E".
std::string FerienModeFor(TFerienStart choice, const std::string& current);
bool IsValidStichtag(const std::string& text);

// Whether the logged-in user may see the page of the shown user (employee
// or group); a subscriber hears of a change of the answer.
bool ShowsBerechtigungen(TKernSubscriber* subscriber);
bool MayWriteMember(TKernObject* object, const std::string& member, TKernSubscriber* subscriber = nullptr);

// The password dialog.
std::string CurrentPasswordCaption(const std::string& name);
// OK is enabled while both new passwords are the same.
bool PasswordsMatch(const std::string& first, const std::string& second);
// The mismatch shows while the confirmation is not empty and differs.
bool ShowsMismatch(const std::string& first, const std::string& second);
// Sets the new password on employee once confirmer's current password is
// right; raises "Sie haben ein falsches Passwort eingegeben." or the
// message of the password rules and changes nothing then.
void ChangePassword(TProjektbearbeiter* employee, TProjektbearbeiter* confirmer, const std::string& current,
                    const std::string& password);

}  // namespace userforms
}  // namespace kalmor
