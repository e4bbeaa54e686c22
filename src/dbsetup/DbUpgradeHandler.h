#pragma once
// Version steps that also act while the database converter copies an older
// database into a new one: PrepareSource changes the source database before
// its tables are copied, AdjustColumn changes how one target column is
// filled. The converter calls both for every such step whose number is
// above the source database's version.
#include <cstdint>
#include <string>
#include <vector>

#include "dbsetup/Datapumps.h"
#include "dbsetup/UpgradeManager.h"
#include "persistence/db/KernDataFields.h"

namespace kalmor {

class IKernDataBase;
class TqorDBConverter;
class TSqlHelper;

class TDbUpgradeHandler : public TUpgradeHandler {
public:
    // The running converter, set before each call.
    TqorDBConverter* Converter = nullptr;

    // tables: the source's table names, upper case.
    virtual void PrepareSource(IKernDataBase& source, const std::vector<std::string>& tables);
    // sourceFields: the fields of the source table of the target's name;
    // targetField: the target's field of the column.
    virtual void AdjustColumn(IKernDataBase& source, const TKernFieldDefs& sourceFields, const TKernFieldDef& targetField,
                              TdpTableDef& table, TdpColDef& column);
    // Info line of the category "convert".
    void Log(const std::string& message) const;

protected:
    // The dialect of the source (Firebird without a converter).
    const TSqlHelper& SourceSql() const;
};

// The database steps of the releases 5.3.2.0 to 6.0.0.0.
class TDBConv530200 : public TDbUpgradeHandler {
public:
    void ConvertLate(int64_t dbVersion) override;
    void PrepareSource(IKernDataBase& source, const std::vector<std::string>& tables) override;
    void AdjustColumn(IKernDataBase&, const TKernFieldDefs&, const TKernFieldDef&, TdpTableDef& table, TdpColDef& column) override;
};
#define KALMOR_ADJUST_STEP(Class)                                                                                        \
    class Class : public TDbUpgradeHandler {                                                                             \
    public:                                                                                                              \
        void AdjustColumn(IKernDataBase&, const TKernFieldDefs& sourceFields, const TKernFieldDef&, TdpTableDef& table,  \
                          TdpColDef& column) override;                                                                   \
    };
KALMOR_ADJUST_STEP(TDBConv530400)
KALMOR_ADJUST_STEP(TConv5602000)
KALMOR_ADJUST_STEP(TDBConv5800000)
KALMOR_ADJUST_STEP(TDBConv5802000)
KALMOR_ADJUST_STEP(TDBConv6000000)
#undef KALMOR_ADJUST_STEP
class TConv540200 : public TDbUpgradeHandler {
public:
    void ConvertEarly(int64_t dbVersion) override;
    void ConvertLate(int64_t dbVersion) override;
    void AdjustColumn(IKernDataBase&, const TKernFieldDefs&, const TKernFieldDef&, TdpTableDef& table, TdpColDef& column) override;
};
// Column steps with a late part too (DbUpgradeSteps55.cpp).
#define KALMOR_ADJUST_LATE_STEP(Class)                                                                                   \
    class Class : public TDbUpgradeHandler {                                                                             \
    public:                                                                                                              \
        void ConvertLate(int64_t dbVersion) override;                                                                    \
        void AdjustColumn(IKernDataBase&, const TKernFieldDefs& sourceFields, const TKernFieldDef&, TdpTableDef& table,  \
                          TdpColDef& column) override;                                                                   \
    };
KALMOR_ADJUST_LATE_STEP(TDBConv5501000)
KALMOR_ADJUST_LATE_STEP(TDBConv5502000)
#undef KALMOR_ADJUST_LATE_STEP
class TConv5503000 : public TDbUpgradeHandler {
public:
    void PrepareSource(IKernDataBase& source, const std::vector<std::string>& tables) override;
};
class TDBConv5605000 : public TDbUpgradeHandler {
public:
    void PrepareSource(IKernDataBase& source, const std::vector<std::string>& tables) override;
};

// Registers the database steps under their numbers.
void RegisterDbUpgradeSteps(TUpgradeManager& manager);

namespace dbconv {

// A month's target of a user's year: the old target plus the absent minutes,
// spread over the weekdays the user was present, rounded to whole minutes.
int64_t MonthTarget(int64_t oldTarget, int64_t absentMinutes, int32_t weekdays, int32_t absentDays);
// The weekly target of a user with an employment degree (percent) below or
// above 100 of the group's weekly target, in minutes.
Currency PartTimeWeekTarget(Currency groupTarget, Currency degree);
// A flat-rate phase is recalculated when its charged sum differs from its
// flat amount by more than 1.
bool NeedsFlatRateRecalculation(Currency chargedSum, Currency flatAmount);

}  // namespace dbconv
}  // namespace kalmor
