#pragma once
// What the units of the default data share: new objects in the default
// object space, expressions on it, and the keys the defaults are found by.
#include <cstddef>
#include <string>

#include "kerncore/KernClass.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"

namespace kalmor {

class TKernClassRTInfo;

template <class T>
T* CreateDefault() {
    return TKernObject::CreateOfClass<T>(TKernSystem::DefaultSystem());
}

// The model's description of a class of the business model.
TKernClassRTInfo* ClassInfo(TClass cls);
// The text of an expression evaluated on the default object space.
std::string SpaceText(const std::string& expression);
// True when the extent expression ("projekttyp->size") gives "0".
bool ExtentEmpty(const std::string& extentSize);
// The default normal VAT type, or none.
TKernObject* NormalVatType();
// The number of settings the default data creates on a new database.
size_t DefaultSettingCount();

}  // namespace kalmor
