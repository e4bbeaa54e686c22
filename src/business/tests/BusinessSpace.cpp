#include "BusinessSpace.h"

#include "business/BusinessClasses.h"
#include "business/glbProjekt.h"
#include "kern/KernObjectId.h"
#include "kern/KernRegistries.h"
#include "kern/KernSystem.h"
#include "kern/MoldBLDRW.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/mapping/KernPSDescription.h"

namespace kalmor::test {
namespace {

TQorSession* MakeSession(TKernSystem* system) {
    auto* session = static_cast<TQorSession*>(system->CreateNewObjectByExpressionName("QorSession"));
    glbProjekt::SetSession(session);
    return session;
}

void MakeLanguages(TKernSystem* system) {
    auto* deutsch = static_cast<TLanguage*>(system->CreateNewObjectByExpressionName("Language"));
    deutsch->LanguageNameMember()->SetAsString("Deutsch");
    deutsch->IntValueMember()->SetAsInteger(1);
}

// The session stays the session of the process while the objects are
// discarded: their unlinking is a member change.
void FreeSpace(TKernSystem* system) {
    TKernSystem::SetDefaultSystem(nullptr);
    system->Discard();
    system->Free();
    glbProjekt::SetSession(nullptr);
}

}  // namespace

BusinessSpace::BusinessSpace(const TKernGeneratedClassInstaller& installer) {
    if (ObjectIdClasses().DescriptorByName("<default>")) ObjectIdClasses().RemoveObjectIdClass("<default>");
    ObjectIdClasses().AddObjectIdClass("<default>", TKernTransientObjectId::StaticClass());
    std::unique_ptr<TKernSystemRTInfo> rt;
    if (installer) {
        model_ = TMoldBLDRW::ReadModel(BusinessModelText());
        model_->SetPersistent(false);
        rt = std::make_unique<TKernSystemRTInfo>(*model_, installer);
    } else {
        component_.SetModelAsStrings(BusinessModelText());
        rt = component_.CreateRTModel(false, true);
    }
    system_ = TKernSystem::CreateWithRTInfo(nullptr, nullptr, std::move(rt));
    TKernSystem::SetDefaultSystem(system_);
    session_ = MakeSession(system_);
    MakeLanguages(system_);
}

BusinessSpace::~BusinessSpace() { FreeSpace(system_); }

TKernObject* BusinessSpace::New(const std::string& name) { return system_->CreateNewObjectByExpressionName(name); }

StoredBusinessSpace::StoredBusinessSpace(const std::string& database, bool generate,
                                         const TKernGeneratedClassInstaller& installer) {
    model_.SetModelAsStrings(BusinessModelText());
    std::unique_ptr<TKernSystemRTInfo> info = installer ? std::make_unique<TKernSystemRTInfo>(*model_.GetMoldModel(), installer)
                                                        : model_.CreateRTModel(true, true);
    std::unique_ptr<TKernSystemPersistenceMapper> mapper = model_.CreateSystemPersistenceMapper();
    mapper->OpenDatabase(database, "");
    if (generate) {
        static_cast<TKernSystemSQLMapper*>(mapper.get())
            ->SetOnPreparePSParams(
                [](void*, TKernPSParams& params) {
                    params.ShowLogWindow = false;
                    static_cast<TKernPSBDEParams&>(params).GenerateSQL = true;
                },
                nullptr);
        mapper->CreatePersistentStorage();
    }
    system_ = TKernSystem::CreateWithRTInfo(nullptr, std::move(mapper), std::move(info));
    TKernSystem::SetDefaultSystem(system_);
    session_ = MakeSession(system_);
    if (generate) {
        MakeLanguages(system_);
        system_->UpdateDatabase();
    }
}

StoredBusinessSpace::~StoredBusinessSpace() { FreeSpace(system_); }

TKernObject* StoredBusinessSpace::New(const std::string& name) { return system_->CreateNewObjectByExpressionName(name); }

TKernObject* StoredBusinessSpace::Load(int32_t dbId) const {
    return TKernDefaultObjectId::FindOrCreateId(system_, dbId)->EnsureKernObject();
}

}  // namespace kalmor::test
