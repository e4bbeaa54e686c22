/*
 * Keeps one process-wide pointer to the value access; InstallOclValueAccess must have run before
 * OclValues, which throws instead of returning a reference to nothing.
 */
#include "ocl/KernOclValues.h"

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

namespace {

// Installed once (by the first facade, or a test's own) and kept.
constinit ProcessValue<TKernOclValueAccess*> installed{"ocl.ValueAccess", kKeptOnReset};

TKernOclValueAccess*& Installed() { return *installed; }

}  // namespace

// The replaced object is not deleted here, so passing the returned pointer back in restores it.
TKernOclValueAccess* InstallOclValueAccess(TKernOclValueAccess* access) {
    TKernOclValueAccess* previous = Installed();
    Installed() = access;
    return previous;
}

bool HasOclValueAccess() { return Installed() != nullptr; }

TKernOclValueAccess& OclValues(const char* purpose) {
    if (!Installed())
        throw EKernFeatureNotImplementedYet(Format("OCL: no value access installed for %s", {purpose}));
    return *Installed();
}

}  // namespace kalmor
