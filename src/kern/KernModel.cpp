/*
 * Turns a stored model text into a meta model, run-time model information and a system persistence
 * mapper. The text is the source: the meta model is parsed from it on first request, and the other
 * two are built from the meta model. The meta model and the default run-time model stay cached
 * until the text is replaced, while the results of the Create methods belong to the caller.
 */
#include "kern/KernModel.h"

#include "kern/KernPersistenceMapper.h"
#include "kern/KernRegistries.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernRTInfo.h"
#include "kern/MoldBLDRW.h"
#include "kern/MoldModel.h"

namespace kalmor {

TKernModel::TKernModel() = default;

TKernModel::~TKernModel() {
    model_.clear();
    rtModel_.reset();
    moldModel_.reset();
}

// Pointers handed out earlier by GetMoldModel or GetRTModel dangle once this has run, so callers
// must ask again after the text is replaced.
void TKernModel::FreeCaches() {
    rtModel_.reset();
    moldModel_.reset();
}

void TKernModel::SetModelAsStrings(const std::vector<std::string>& lines) {
    model_ = lines;
    FreeCaches();
}

TMoldModel* TKernModel::GetMoldModel() {
    if (!moldModel_) moldModel_ = TMoldBLDRW::ReadModel(model_);
    return moldModel_.get();
}

TKernSystemRTInfo* TKernModel::GetRTModel() {
    if (!rtModel_) rtModel_ = CreateRTModel(false, false);
    return rtModel_.get();
}

std::unique_ptr<TKernSystemRTInfo> TKernModel::CreateRTModel(bool persistent, bool useGeneratedCode) {
    TMoldModel* mold = GetMoldModel();
    if (!mold) return nullptr;
    if (persistent && !mold->GetPersistent())
        throw EKern("TKernModel.CreateRTModel: Can't open non-persistent model as persistent system");
    std::string name = mold->GetExpandedExpressionName();
    // A missing descriptor is an error only when generated code was asked for; otherwise the
    // run-time model is built from the meta model alone.
    TKernGeneratedCodeDescriptor* code = GeneratedCodes().FindByModelName(name);
    if (useGeneratedCode && !code)
        throw EKern(Format("TKernModel.CreateRTModel: Generated code for model \"%s\" not registered with "
                           "framework, wnsure that it is included in project",
                           {name}));
    // A transient run-time model sees the model as not persistent; the meta
    // model keeps its own flag, so that a persistent one can follow.
    const bool wasPersistent = mold->GetPersistent();
    if (!persistent) mold->SetPersistent(false);
    // Puts the flag back on every way out, also when the constructor below throws. The return
    // value is built before this destructor runs, so it still sees the changed flag.
    struct Restore {
        TMoldModel* mold;
        bool value;
        ~Restore() { mold->SetPersistent(value); }
    } restore{mold, wasPersistent};
    if (useGeneratedCode) return std::make_unique<TKernSystemRTInfo>(*mold, code->Installer);
    return std::make_unique<TKernSystemRTInfo>(*mold);
}

std::unique_ptr<TKernSystemPersistenceMapper> TKernModel::CreateSystemPersistenceMapper() {
    TMoldModel* mold = GetMoldModel();
    if (!mold) return nullptr;
    TKernSystemPersistenceMapperDescriptor* d = SystemPersistenceMapperDescriptors().DescriptorByName(mold->GetPMapperName());
    if (!d)
        throw EKern(Format("TKernModel.CreateSystemPersistenceMapper: No system persistence mapper registered as \"%s\"",
                           {mold->GetPMapperName()}));
    return d->CreateMapper(*mold);
}

bool TKernModel::IsModelStored(const TKernModel* ancestor) const {
    if (ancestor) return model_ != ancestor->model_;
    return !model_.empty();
}

}  // namespace kalmor
