/*
 * Builds an object space over the business model, either on a database file or with transient ids
 * and no mapper. Both constructors hand a new system to Activate, which makes it the default and
 * registers a session, and only then create objects such as the language. The destructor clears
 * the default system, then discards the objects and frees the system.
 */
#include "business/tests/BusinessSpace.h"

#include "business/BusinessClasses.h"
#include "business/common/dmModelU.h"
#include "business/common/glbProjekt.h"
#include "kern/KernObjectId.h"
#include "kern/KernRegistries.h"
#include "kern/KernSystem.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/mapping/KernPSDescription.h"

namespace kalmor::test {

BusinessSpace::BusinessSpace(const std::string& database, bool generate, const TKernGeneratedClassInstaller& installer) {
    std::shared_ptr<TKernSystemRTInfo> info = BusinessRTModel(true, installer);
    std::unique_ptr<TKernSystemPersistenceMapper> mapper = BusinessModel().CreateSystemPersistenceMapper();
    mapper->OpenDatabase(database, "");
    if (generate) {
        // The callback has to be set before CreatePersistentStorage, which it configures: no log
        // window, and SQL generation switched on.
        static_cast<TKernSystemSQLMapper*>(mapper.get())
            ->SetOnPreparePSParams(
                [](void*, TKernPSParams& params) {
                    params.ShowLogWindow = false;
                    static_cast<TKernPSBDEParams&>(params).GenerateSQL = true;
                },
                nullptr);
        mapper->CreatePersistentStorage();
    }
    Activate(TKernSystem::CreateWithRTInfo(nullptr, std::move(mapper), std::move(info)));
    // An existing database already holds the language from the run that generated it, so a second
    // one is not created.
    if (!generate) return;
    auto* deutsch = New<TLanguage>("Language");
    deutsch->LanguageNameMember()->SetAsString("Deutsch");
    deutsch->IntValueMember()->SetAsInteger(1);
    system_->UpdateDatabase();
}

BusinessSpace::BusinessSpace(InMemory, const TKernGeneratedClassInstaller& installer) {
    // An entry already registered under this name is taken out first, so that the name then stands
    // for transient ids.
    if (ObjectIdClasses().DescriptorByName("<default>")) ObjectIdClasses().RemoveObjectIdClass("<default>");
    ObjectIdClasses().AddObjectIdClass("<default>", TKernTransientObjectId::StaticClass());
    Activate(TKernSystem::CreateWithRTInfo(nullptr, nullptr, BusinessRTModel(false, installer)));
    auto* deutsch = New<TLanguage>("Language");
    deutsch->LanguageNameMember()->SetAsString("Deutsch");
    deutsch->IntValueMember()->SetAsInteger(1);
}

// The session stays the session of the process while the objects are
// discarded: their unlinking is a member change. The process forgets it when
// it is freed with the system.
BusinessSpace::~BusinessSpace() {
    TKernSystem::SetDefaultSystem(nullptr);
    system_->Discard();
    system_->Free();
}


void BusinessSpace::Activate(TKernSystem* system) {
    // system_ must be set before New, which creates the session through it.
    system_ = system;
    TKernSystem::SetDefaultSystem(system_);
    session_ = New<TQorSession>("QorSession");
    glbProjekt::SetSession(session_);
}

TKernObject* BusinessSpace::New(const std::string& name) const { return system_->CreateNewObjectByExpressionName(name); }

TKernObject* BusinessSpace::Load(int32_t dbId) const {
    // The id object is found or made first, and the object is then obtained through it.
    return TKernDefaultObjectId::FindOrCreateId(system_, dbId)->EnsureKernObject();
}

}  // namespace kalmor::test
