#pragma once
// The version steps of the releases 5.5.0.68 to 5.6.0.22 that change the
// data of the object space: the scope of the telephony settings, relative
// document folders made absolute, the purchase VAT and expense account of
// the entries of posted creditor invoices frozen, the holidays of the users'
// targets, the creator types of the link-type folder, the document folder
// settings moved into class settings. The late parts of the database steps
// 5501000 and 5502000 (declared in DbUpgradeHandler.h) are here too.
#include <cstdint>

#include "dbsetup/UpgradeManager.h"

namespace kalmor {

#define KALMOR_LATE_STEP(Class) \
    class Class : public TUpgradeHandler { public: void ConvertLate(int64_t dbVersion) override; };

KALMOR_LATE_STEP(TConv550068)
KALMOR_LATE_STEP(TConv5500095)
KALMOR_LATE_STEP(TConv5500099)
KALMOR_LATE_STEP(TConv5501011)
KALMOR_LATE_STEP(TConv5600022)

#undef KALMOR_LATE_STEP

}  // namespace kalmor
