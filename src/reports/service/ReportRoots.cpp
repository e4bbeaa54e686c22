/*
 * Tests what a report may do with its root: one function narrows the root to a container by the
 * entry class it names, the other matches a project's type by its object id as text.
 */
#include "reports/service/ReportRoots.h"

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "kern/KernObjectId.h"

namespace kalmor {

TContainer* ContainerOfClass(TKernObject* root, TClass entries) {
    auto* container = dynamic_cast<TContainer*>(root);
    if (!container || !entries) return nullptr;
    TClass type = nullptr;
    try {
        type = container->GetEintraegeType();
    } catch (const Exception&) {
        return nullptr;  // a container that names no entry class
    }
    // A container that answers a null type is no match either.
    return type && type->InheritsFrom(entries) ? container : nullptr;
}

bool IsOfProjectType(TProjekt* project, const std::string& projectType) {
    if (projectType.empty()) return true;
    TProjektTyp* type = project ? project->typObject() : nullptr;
    return type && type->GetId() && type->GetId()->AsString() == projectType;
}

}  // namespace kalmor
