/*
 * Turns the business model text into one shared model component and a cache of run-time models,
 * both in process state that survives a reset. BusinessRTModel reduces each request to a key of
 * persistence, id class and installed classes, and builds only when no cached entry matches.
 */
#include "business/common/dmModelU.h"

#include <string>
#include <utility>
#include <vector>

#include "base/ProcessValue.h"
#include "business/BusinessClasses.h"
#include "kern/KernRTInfo.h"
#include "kern/KernRegistries.h"
#include "kern/MoldBLDRW.h"
#include "kern/MoldModel.h"

namespace kalmor {
namespace {

// The classes an installer puts in place, by model class name; empty for
// the generated classes themselves.
using TInstalledClasses = std::vector<std::pair<std::string, TClass>>;

// One cache entry: the first three fields are the key, the last is the model built for it.
struct TBuiltModel {
    bool persistent;
    TClass idClass;
    TInstalledClasses installed;
    std::shared_ptr<TKernSystemRTInfo> model;
};

struct TBusinessModels {
    std::unique_ptr<TKernModel> component;
    std::vector<TBuiltModel> built;
};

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

std::shared_ptr<TKernSystemRTInfo> BusinessRTModel(bool persistent, const TKernGeneratedClassInstaller& installer) {
    const TClass idClass = IdClassOf(persistent);
    TInstalledClasses installed;
    if (installer) {
        // The installer runs here just to reveal its classes for the key, so it runs on a cache
        // hit as well and must bear repeated calls. The comparison depends on order: the same
        // classes listed in another order give another model.
        TKernGeneratedClassList classes;
        installer(classes);
        for (int32_t i = 0; i < classes.Count(); ++i) {
            auto* d = static_cast<TKernGeneratedClassDescriptor*>(classes.Items(i));
            installed.emplace_back(d->ModelClassName, d->Class);
        }
    }
    std::vector<TBuiltModel>& built = businessModels->built;
    for (const TBuiltModel& b : built)
        if (b.persistent == persistent && b.idClass == idClass && b.installed == installed) return b.model;
    std::shared_ptr<TKernSystemRTInfo> model;
    if (installer) {
        std::unique_ptr<TMoldModel> mold = TMoldBLDRW::ReadModel(BusinessModelText());
        // The setting lands on a mold read for this call alone, so the shared component keeps its
        // own, and it precedes the run-time model made from the mold.
        mold->SetPersistent(persistent);
        model = std::make_shared<TKernSystemRTInfo>(*mold, installer);
    } else {
        model = BusinessModel().CreateRTModel(persistent, true);
    }
    // Stored only once the build has succeeded, so an exception leaves no half-made entry. The
    // cache shares ownership, which keeps the model alive after its callers let go.
    built.push_back({persistent, idClass, std::move(installed), model});
    return model;
}

}  // namespace kalmor
