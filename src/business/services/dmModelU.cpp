/*
 * Loads the business model text and builds run-time models from it on demand. One shared
 * component, filled on first use, serves every BusinessRTModel call, while each TdmModel loads the
 * text into its own. Built run-time models are kept and handed out again.
 */
#include "business/services/dmModelU.h"

#include <vector>

#include "base/ProcessValue.h"
#include "business/BusinessClasses.h"
#include "kern/KernRTInfo.h"
#include "kern/KernRegistries.h"

namespace kalmor {
namespace {

struct TBuiltModel {
    bool persistent;
    TClass idClass;
    std::shared_ptr<TKernSystemRTInfo> model;
};

struct TBusinessModels {
    std::unique_ptr<TKernModel> component;
    std::vector<TBuiltModel> built;
};

// Kept through the process-state reset, so a reference from BusinessModel() stays valid across it.
constinit ProcessValue<TBusinessModels> businessModels{"dmModel.BusinessModels", kKeptOnReset};

// The id class the run-time model gives the classes of such spaces.
TClass IdClassOf(bool persistent) {
    TKernObjectIdClassTypeDescriptor* d = ObjectIdClasses().DescriptorByName(persistent ? "<default>" : "<transient>");
    return d ? d->IdClass : nullptr;
}

}  // namespace

TdmModel::TdmModel() { mdlQor.SetModelAsStrings(BusinessModelText()); }

TKernModel& BusinessModel() {
    std::unique_ptr<TKernModel>& component = businessModels->component;
    if (!component) {
        component = std::make_unique<TKernModel>();
        component->SetModelAsStrings(BusinessModelText());
    }
    return *component;
}

std::shared_ptr<TKernSystemRTInfo> BusinessRTModel(bool persistent) {
    const TClass idClass = IdClassOf(persistent);
    std::vector<TBuiltModel>& built = businessModels->built;
    // Both values must match: if the id class has changed since a persistent model was built, a
    // second one is added and the old entry stays.
    for (const TBuiltModel& b : built)
        if (b.persistent == persistent && b.idClass == idClass) return b.model;
    std::shared_ptr<TKernSystemRTInfo> model = BusinessModel().CreateRTModel(persistent, true);
    built.push_back({persistent, idClass, model});
    return model;
}

}  // namespace kalmor
