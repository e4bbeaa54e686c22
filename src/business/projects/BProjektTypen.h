#pragma once
// Project types: what code outside their classes needs of them besides the
// operations of the generated classes.
#include <string>

#include "business/BusinessClasses.h"
#include "business/common/AccountingPasswords.h"

namespace kalmor {

// The accounting password that the accounting extension hands to the
// accounting system for a project type, in clear: its own password, else
// the system setting "PasswordFibu". The member `PasswordFibu` is never
// readable through the rights check and holds only the protected form; this
// is the one way to the clear text.
std::string AccountingPasswordOf(TProjektTyp* type);
// The same for a project: its own password, else its type's.
std::string AccountingPasswordOf(TProjekt* projekt);

}  // namespace kalmor
