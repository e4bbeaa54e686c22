#pragma once
// Project types: what code outside their classes needs of them besides the
// operations of the generated classes.
#include <string>

#include "business/BusinessClasses.h"

namespace kalmor {

// The accounting password (`xPasswordFibu` of project types and projects)
// is kept at rest in a protected form: a mark followed by the form in which
// masked settings store their values. A stored text without the mark is a
// value written in clear before the protection and reads as itself.
bool IsProtectedAccountingPassword(const std::string& stored);
// The protected form of a clear password; empty stays empty. Raises
// "Das Passwort ist zu lang." for a password whose protected form does not
// fit the stored text (more than 185 bytes).
std::string ProtectAccountingPassword(const std::string& clear);
// The clear text of a stored password, protected or written in clear.
std::string RevealAccountingPassword(const std::string& stored);

// The accounting password that the accounting extension hands to the
// accounting system for a project type, in clear: its own password, else
// the system setting "PasswordFibu". The member `PasswordFibu` is never
// readable through the rights check and holds only the protected form; this
// is the one way to the clear text.
std::string AccountingPasswordOf(TProjektTyp* type);
// The same for a project: its own password, else its type's.
std::string AccountingPasswordOf(TProjekt* projekt);

// Replaces a password written in clear into `xPasswordFibu` by its
// protected form at once, so that only the protected form is saved; one that
// cannot be protected is cleared and the error raised.
void ProtectStoredPassword(TxonString* member);

}  // namespace kalmor
