#pragma once
// The ordinary version steps of the releases 5.4.0.17 to 5.5.0.40 (their
// work on the object space and by SQL on its database). The database steps
// of the same releases, which also act during a conversion, are declared in
// DbUpgradeHandler.h; their object-space work lives in the same unit as
// these.
#include <cstdint>

#include "dbsetup/UpgradeManager.h"

namespace kalmor {

// Flat-rate and closed phases lose their active flag; the stored shadow
// values of services are filled.
class TConv540117 : public TUpgradeHandler {
public:
    void ConvertLate(int64_t dbVersion) override;
};

// Class settings lose their icon index; a setting and four internal reports
// that the release dropped go.
class TConv540206 : public TUpgradeHandler {
public:
    void ConvertLate(int64_t dbVersion) override;
};

// Flat-rate phases whose charged sum is more than 1 away from their flat
// amount get their charged entries recalculated (change stamps stay).
class TConv550033 : public TUpgradeHandler {
public:
    void ConvertLate(int64_t dbVersion) override;
};

// The normal user group gets the rights of types 2, 3 and 4 on absences.
class TConv550039 : public TUpgradeHandler {
public:
    void ConvertLate(int64_t dbVersion) override;
};

// Evaluation periods without a currency get the lead currency.
class TConv550040 : public TUpgradeHandler {
public:
    void ConvertLate(int64_t dbVersion) override;
};

}  // namespace kalmor
