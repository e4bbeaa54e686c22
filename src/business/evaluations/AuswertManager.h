#pragma once
// What the evaluation window keeps: one evaluation master (TAuswertMaster)
// per entry and period (TAuswertManager), made on first request and deleted
// with the manager, and whether the database holds skill entries at all
// (TSkillChecker), which decides whether new masters offer the skill
// evaluations.
#include <cstdint>
#include <memory>

#include "business/evaluations/GroupQuery.h"
#include "kern/KernHashIndex.h"
#include "kern/KernIndexableList.h"

namespace kalmor {

class TAuswertMaster;
class TKernObject;

// The pair of an entry and a period; equal when both are the same objects.
class TAuswertMasterKey : public TKernKey {
public:
    TAuswertMasterKey(TKernObject* eintrag, TKernObject* periode);
    explicit TAuswertMasterKey(TAuswertMaster* master);
    uint32_t Hash() const override;
    bool operator==(const TAuswertMasterKey& other) const { return eintrag_ == other.eintrag_ && periode_ == other.periode_; }

private:
    TKernObject* eintrag_;
    TKernObject* periode_;
};

class TAuswertMasterIndex : public TKernHashIndex {
public:
    bool Match(const TKernKey& key, TObject* item) const override;
    uint32_t Hash(TObject* item) const override;
};

class TAuswertMasterList : public TKernIndexableList {
public:
    TAuswertMasterList();
    TAuswertMaster* Find(const TAuswertMasterKey& key) const;
    TAuswertMaster* Master(int32_t i) const;
};

class TAuswertManager {
public:
    TAuswertManager();
    // Deletes the masters, last first.
    ~TAuswertManager();
    TAuswertManager(const TAuswertManager&) = delete;
    TAuswertManager& operator=(const TAuswertManager&) = delete;

    // The master of the pair, made (transient, in the entry's object space)
    // with useSkills when there is none.
    TAuswertMaster* GetMaster(TKernObject* eintrag, TKernObject* periode);

    bool useSkills = false;

private:
    std::unique_ptr<TAuswertMasterList> masters_;
};

class TSkillChecker : public TBaseQuery {
public:
    using TBaseQuery::TBaseQuery;
    // The number of skill entries of the database into SkillCount.
    void CountSkills();
    int32_t SkillCount = 0;
};

}  // namespace kalmor
