#pragma once
// The id steps: changes that every database receives exactly once, whatever
// version it comes from. Each names itself by its id (GetId) and its phase
// (1 early, 0 late); the registry records it in the table upgrade.
#include <string>

#include "dbsetup/UpgradeManager.h"

namespace kalmor {

// The key of the legacy form of stored user passwords (foundation
// DescrambleSetting) that "6100000" turns into hashes.
inline constexpr char kLegacyUserPasswordKey = 'U';

#define KALMOR_ID_STEP(Class, Base, Id, PhaseNumber)                  \
    class Class : public Base {                                       \
    public:                                                           \
        using Base::Base;                                             \
        static std::string GetId() { return Id; }                     \
        static int Phase() { return PhaseNumber; }                    \
        void Execute() override;                                      \
    };

KALMOR_ID_STEP(TIdConv5600000, TIdUpgradeHandler, "5600000", 1)
KALMOR_ID_STEP(TIdConv5602000, TIdUpgradeHandler, "5602000", 0)
KALMOR_ID_STEP(TIdConv5603013, TIdUpgradeHandler, "5603013", 0)
KALMOR_ID_STEP(TIdConv5605000, TIdUpgradeHandler, "5605000", 1)
KALMOR_ID_STEP(TIdConv5607005, TIdUpgradeHandler, "5607005", 1)
KALMOR_ID_STEP(TIdConv5607007, TIdUpgradeHandler, "5607007", 0)
KALMOR_ID_STEP(TIdConv5700008, TIdUpgradeHandler, "5700008", 0)
KALMOR_ID_STEP(TIdConv5700015, TIdUpgradeHandler, "5700015", 0)
KALMOR_ID_STEP(TIdConv5800000, TIdUpgradeHandler, "5800000", 0)
KALMOR_ID_STEP(TIdConv5802008, TIdUpgradeHandler, "5802008", 0)
KALMOR_ID_STEP(TIdConv5802023, TIdUpgradeHandler, "5802023", 0)
KALMOR_ID_STEP(TIdConv5803003, TIdUpgradeHandler, "5803003", 0)
KALMOR_ID_STEP(TIdConv6000000, TIdUpgradeHandler, "6000000", 0)
KALMOR_ID_STEP(TIdConv6000001, TIdUpgradeHandler, "6000001", 0)
KALMOR_ID_STEP(TIdConv6000010, TIdUpgradeHandler, "6000010", 0)
KALMOR_ID_STEP(TIdConv6000013, TIdConv6000000, "6000013", 0)
KALMOR_ID_STEP(TIdConv6100000, TIdUpgradeHandler, "6100000", 0)
KALMOR_ID_STEP(TIdConv6100001, TIdUpgradeHandler, "6100001", 0)

#undef KALMOR_ID_STEP

// Registers the id steps above.
void RegisterIdSteps(TUpgradeManager& manager);

// The language of the absence type texts of "5800000": the language name
// with the most non-blank descriptions, else (none, or a tie) the program's
// language code, "DD" read as "DE".
std::string AbsenceTextLanguage();
// The expression of a selection setting as "5802023" writes it: a head that
// starts in lower case becomes the class's instances (projekt->select(aktiv)
// gives Projekt.allInstances->select(aktiv)); anything else is kept.
std::string ClassExpressionOf(const std::string& expression);

}  // namespace kalmor
