#pragma once
// The domain enumerations of the business model: value sets with German
// captions whose codes are stored. Representation 1 is the caption and 2 the
// short code, except "Geschlecht" (1 the short code, 2 the caption).
#include <string>
#include <vector>

#include "kern/KernValueSet.h"

namespace kalmor {

// Base of the domain enumerations; also compares with an integer attribute
// (its own code minus the integer).
class TXonValueSet : public TBAValueSet {
    KERN_CLASS(TXonValueSet, TBAValueSet)
public:
    using TBAValueSet::TBAValueSet;
    int CompareToAs(TKernCompareType kind, TKernElement* other) override;
};

// One row of a domain enumeration table.
struct TXonValueSetEntry {
    int32_t Code;
    const char* Caption;
    const char* ShortCode;
};

// The rows of the enumeration registered under a type name, in list order;
// empty for an unknown name.
std::vector<TXonValueSetEntry> XonValueSetEntries(const std::string& typeName);
// The registry names of the nineteen enumerations, in registration order.
const std::vector<std::string>& XonValueSetTypeNames();

#define KALMOR_XON_VALUE_SET(Name)                                                \
    class Name : public TXonValueSet {                                            \
        KERN_CLASS(Name, TXonValueSet)                                            \
    public:                                                                       \
        KALMOR_ATTRIBUTE_CREATE(Name)                                             \
        explicit Name(TKernElement* owningElement);                               \
        Name(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);         \
        TBAValueSetValueList* GetValues() override;                               \
        static TBAValueSetValueList* Values();                                    \
    };

KALMOR_XON_VALUE_SET(TBAGeschlecht)
KALMOR_XON_VALUE_SET(TBARechnungsIntervall)
KALMOR_XON_VALUE_SET(TBAProjektTyp)
KALMOR_XON_VALUE_SET(TBAPrioritaet)
KALMOR_XON_VALUE_SET(TBAProjektMWSTTyp)
KALMOR_XON_VALUE_SET(TBAKTInfoTyp)
KALMOR_XON_VALUE_SET(TBAPropertyScope)
KALMOR_XON_VALUE_SET(TBAAbfrageOperator)
KALMOR_XON_VALUE_SET(TBAAuslageStatus)
KALMOR_XON_VALUE_SET(TBAZusatzfeldType)
KALMOR_XON_VALUE_SET(TBAAuswahlTyp)
KALMOR_XON_VALUE_SET(TBAProjektphaseStatus)
KALMOR_XON_VALUE_SET(TBAProjectionType)
KALMOR_XON_VALUE_SET(TBAKontaktArt)
KALMOR_XON_VALUE_SET(TBAAbwesenheitsArt)
KALMOR_XON_VALUE_SET(TBAEventType)
KALMOR_XON_VALUE_SET(TBAPlanungsIntervall)
KALMOR_XON_VALUE_SET(TBAResourceValueType)
KALMOR_XON_VALUE_SET(TBAOutputFormat)

#undef KALMOR_XON_VALUE_SET

// Registers "XonValueSet" (not instantiable) and the nineteen enumerations;
// StopXonValueSets removes them.
void StartXonValueSets();
void StopXonValueSets();

}  // namespace kalmor
