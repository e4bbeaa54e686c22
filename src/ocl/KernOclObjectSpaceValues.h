#pragma once
// The value access of the expression operations over the object space:
// attributes through their variant value, single references, object lists
// and member lists.
#include "ocl/KernOclValues.h"

namespace kalmor {

// Installs the object space's value access unless one is installed already.
void EnsureOclObjectSpaceValues();

}  // namespace kalmor
