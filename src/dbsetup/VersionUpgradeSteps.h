#pragma once
// The version steps of the older releases, from 4.1.0.4 to 5.4.1.10: each
// turns the data of a database that an older release left into the form the
// next release expects (keys of default objects, settings, objects a new
// feature needs, stored values). Each is named after its version.
#include <cstdint>
#include <string>

#include "dbsetup/UpgradeManager.h"

namespace kalmor {

#define KALMOR_VERSION_STEP(Class) \
    class Class : public TUpgradeHandler { public: void ConvertLate(int64_t dbVersion) override; };
#define KALMOR_EARLY_VERSION_STEP(Class) \
    class Class : public TUpgradeHandler { public: void ConvertEarly(int64_t dbVersion) override; };
#define KALMOR_TWO_PHASE_VERSION_STEP(Class)            \
    class Class : public TUpgradeHandler {              \
    public:                                             \
        void ConvertEarly(int64_t dbVersion) override;  \
        void ConvertLate(int64_t dbVersion) override;   \
    };

KALMOR_VERSION_STEP(TConv410004)
KALMOR_VERSION_STEP(TConv420400)
KALMOR_VERSION_STEP(TConv430001)
KALMOR_VERSION_STEP(TConv430015)
KALMOR_VERSION_STEP(TConv430027)
KALMOR_VERSION_STEP(TConv430201)
KALMOR_VERSION_STEP(TConv440200)
KALMOR_VERSION_STEP(TConv450204)
KALMOR_EARLY_VERSION_STEP(TPreConv450213)
KALMOR_VERSION_STEP(TConv450507)
KALMOR_VERSION_STEP(TConv500306)
KALMOR_VERSION_STEP(TConv500514)
KALMOR_VERSION_STEP(TConv500600)
KALMOR_VERSION_STEP(TConv501001)
KALMOR_VERSION_STEP(TConv510048)
KALMOR_VERSION_STEP(TConv510202)
KALMOR_TWO_PHASE_VERSION_STEP(TConv510400)
KALMOR_VERSION_STEP(TConv520000)
KALMOR_VERSION_STEP(TConv520014)
KALMOR_TWO_PHASE_VERSION_STEP(TConv520200)
KALMOR_VERSION_STEP(TConv520302)
KALMOR_VERSION_STEP(TConv520603)
KALMOR_VERSION_STEP(TConv520901)
KALMOR_VERSION_STEP(TConv521209)
KALMOR_VERSION_STEP(TConv530210)
KALMOR_VERSION_STEP(TConv530403)
KALMOR_VERSION_STEP(TConv540110)

#undef KALMOR_VERSION_STEP
#undef KALMOR_EARLY_VERSION_STEP
#undef KALMOR_TWO_PHASE_VERSION_STEP

// Registers the steps above under their numbers.
void RegisterVersionSteps(TUpgradeManager& manager);

// The owner and kind of a setting as step 4402000 reads them from its old
// kind text: prefixes Plugin, Extension_ and Ordner_ of the kind, Extension_
// and Plugin_ of the owner.
struct TSettingKind {
    int32_t AuswahlTyp = -1;  // -1: unchanged
    std::string Expression;   // set when AuswahlTyp is 6 or 3
    std::string Owner;
};
TSettingKind SettingKindOf(const std::string& oldKind, const std::string& owner, bool objectSetting);

}  // namespace kalmor
