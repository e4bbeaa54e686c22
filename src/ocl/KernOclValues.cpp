#include "ocl/KernOclValues.h"

#include "base/Exception.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

namespace {

TKernOclValueAccess*& Installed() {
    static TKernOclValueAccess* access = nullptr;
    return access;
}

}  // namespace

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
