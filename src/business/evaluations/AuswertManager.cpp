/*
 * Keeps evaluation masters in a hash-indexed list and counts the stored skill entries. A request
 * for an entry and period becomes a key that is looked up; on a miss a master is created, given
 * its settings, entry and period, and put in the list. The index derives a master's key from its
 * members, so lookups and stored masters hash alike. The list does not own its masters; the
 * manager's destructor deletes them.
 */
#include "business/evaluations/AuswertManager.h"

#include "business/BusinessClasses.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/db/KernDataFields.h"

namespace kalmor {

TAuswertMasterKey::TAuswertMasterKey(TKernObject* eintrag, TKernObject* periode)
    : TKernKey(Kind::Object), eintrag_(eintrag), periode_(periode) {}

TAuswertMasterKey::TAuswertMasterKey(TAuswertMaster* master)
    : TAuswertMasterKey(master->EintragMember()->GetKernObject(), master->PeriodeMember()->GetKernObject()) {}

uint32_t TAuswertMasterKey::Hash() const {
    // Multiplying one part by 31 gives an entry and period in swapped places different hashes as a
    // rule; the mask clears the top bit, so the result fits a non-negative int32.
    return static_cast<uint32_t>((KernReferenceHash(eintrag_) * 31u) ^ KernReferenceHash(periode_)) & 0x7FFFFFFF;
}

bool TAuswertMasterIndex::Match(const TKernKey& key, TObject* item) const {
    return static_cast<const TAuswertMasterKey&>(key) == TAuswertMasterKey(static_cast<TAuswertMaster*>(item));
}

uint32_t TAuswertMasterIndex::Hash(TObject* item) const {
    return TAuswertMasterKey(static_cast<TAuswertMaster*>(item)).Hash();
}

TAuswertMasterList::TAuswertMasterList() {
    SetOwnsEntries(false);
    AddIndex(std::make_unique<TAuswertMasterIndex>());
}

TAuswertMaster* TAuswertMasterList::Find(const TAuswertMasterKey& key) const {
    return static_cast<TAuswertMaster*>(Indexes(0)->Find(key));
}

TAuswertMaster* TAuswertMasterList::Master(int32_t i) const { return static_cast<TAuswertMaster*>(Items(i)); }

TAuswertManager::TAuswertManager() : masters_(std::make_unique<TAuswertMasterList>()) {}

TAuswertManager::~TAuswertManager() {
    for (int32_t i = masters_->Count() - 1; i >= 0; --i) masters_->Master(i)->Delete();
}

TAuswertMaster* TAuswertManager::GetMaster(TKernObject* eintrag, TKernObject* periode) {
    if (TAuswertMaster* found = masters_->Find(TAuswertMasterKey(eintrag, periode))) return found;
    TKernSystem* system = eintrag ? eintrag->GetKernSystem() : TKernSystem::DefaultSystem();
    auto* master = TKernObject::CreateOfClass<TAuswertMaster>(system);
    master->useSkillsMember()->SetAsBoolean(useSkills);
    // Entry and period go in before Add, because TAuswertMasterIndex reads the key from them.
    master->EintragMember()->SetKernObject(eintrag);
    master->PeriodeMember()->SetKernObject(periode);
    masters_->Add(master);
    return master;
}

void TSkillChecker::CountSkills() {
    IKernQuery* query = GetQuery();
    query->Close();
    query->GetSQL() = {"select count(*) from Skilleintrag"};
    query->Open();
    query->First();
    const Variant count = query->GetFields().Fields(0).GetValue();
    SkillCount = count.IsEmptyOrNull() ? 0 : static_cast<int32_t>(count.AsInt64());
}

}  // namespace kalmor
