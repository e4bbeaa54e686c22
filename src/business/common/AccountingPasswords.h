#pragma once
// The stored forms of the accounting password (`xPasswordFibu` of project
// types and projects): what the project types and projects, and the save
// that stores older forms anew, use of them. The clear text for the
// accounting extension comes from AccountingPasswordOf
// (business/projects/BProjektTypen.h).
#include <cstddef>
#include <string>
#include <vector>

namespace kalmor {

class TKernObject;
class TxonString;

// The accounting password (`xPasswordFibu` of project types and projects)
// is kept at rest sealed with the installation key (foundation/SecretBox.h):
// "{S1}" + the sealed text. Older forms are still read: "{P}" + the form in
// which masked settings store their values, and a value without a mark,
// written in clear before the protection, which reads as itself; both are
// stored sealed at the object's next save. A missing or unusable key file is
// an ESecretKeyError whenever a password is sealed or a sealed one opened.
bool IsProtectedAccountingPassword(const std::string& stored);
// The longest password that is kept (in bytes).
constexpr size_t kLongestAccountingPassword = 146;
// The sealed form of a clear password; empty and protected texts stay as
// they are. Raises "Das Passwort ist zu lang." for a password whose sealed
// form does not fit the stored text (more than kLongestAccountingPassword
// bytes).
std::string ProtectAccountingPassword(const std::string& clear);
// The protected form of the value a masked setting stores (the older form),
// read but never stored.
std::string ProtectedFormOfMaskedSetting(const std::string& stored);
// The clear text of a stored password in any of its forms; a sealed text
// that does not open raises ESecretKeyError.
std::string RevealAccountingPassword(const std::string& stored);

// Replaces a password written into `xPasswordFibu` in clear (or in the
// older form) by its sealed form at once, so that only the sealed form is
// saved; a sealed text written there must open. One that cannot be sealed or
// does not open is not kept: the member gets its value before the change
// back (RestoreAcceptedSecret) and the error is raised.
void ProtectStoredPassword(TxonString* member);
// The value a member that keeps a secret holds now is its accepted one (a
// protected form that went through).
void AcceptSecret(TxonString* member);
// Gives the member back its value before a refused change: the one last
// accepted in this process, else the stored one of its object, else the
// empty text (a new object). The member-changed reaction of
// ProtectStoredPassword does not run for it.
void RestoreAcceptedSecret(TxonString* member);
// Stores a loaded password of an older form sealed; the error of a key that
// cannot be used is raised and the value kept.
void RenewStoredPassword(TxonString* member);
// The save's part (business/core/UpdateDbTracker.h): the passwords of the
// project types and projects and the masked settings among the objects to
// be written, not deleted, are stored sealed.
void RenewStoredPasswords(const std::vector<TKernObject*>& objects);

}  // namespace kalmor
