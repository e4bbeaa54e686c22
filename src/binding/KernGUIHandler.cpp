/*
 * Holds the one process-wide handler for pop-up and drag state, and decides whether the current
 * drag fits a link by checking each dragged object's class first and the number of objects last.
 */
#include "binding/KernGUIHandler.h"

#include "base/ProcessValue.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"

namespace kalmor {

namespace {
constinit ProcessValue<TKernGUIHandler> handler{"binding.KernGUIHandler"};
}  // namespace

TKernGUIHandler::TKernGUIHandler() : draggedObjects_(std::make_unique<TKernObjectList>(nullptr)) {}
// A moved-from handler has no list any more, so DraggedObjects must not be called on it.
TKernGUIHandler::TKernGUIHandler(TKernGUIHandler&&) noexcept = default;
TKernGUIHandler& TKernGUIHandler::operator=(TKernGUIHandler&&) noexcept = default;
TKernGUIHandler::~TKernGUIHandler() = default;

bool TKernGUIHandler::DraggedObjectsFitLink(TKernElement* element) {
    // A null element or one that is not a link ends up refused.
    auto* link = dynamic_cast<TKernLink*>(element);
    if (!link) return false;
    TKernRoleRTInfo* role = link->GetRoleRTInfo();
    if (!role) return false;
    TKernClassRTInfo* target = role->GetClassOfOtherEnd();
    TKernObjectList& dragged = DraggedObjects();
    // An empty drag passes this loop and so fits a single or multi link.
    for (int i = 0; i < dragged.GetCount(); ++i) {
        TKernObject* object = dragged.GetKernObject(i);
        if (!object || !object->GetKernClassRTInfo()->ConformsTo(target)) return false;
    }
    if (dynamic_cast<TKernMultiLink*>(link)) return true;
    // Zero or one object fits; with two, 2 < 2 is false and the drop is refused.
    if (dynamic_cast<TKernSingleLink*>(link)) return dragged.GetCount() < 2;
    return false;
}

TKernGUIHandler& KernGUIHandler() { return *handler; }

}  // namespace kalmor
