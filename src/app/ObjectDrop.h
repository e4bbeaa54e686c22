#pragma once
// Dropping dragged business objects onto what an object form shows at the
// drop position (the rules of the form's drop; the form asks the user):
// - onto a folder or a link container, when the objects' common class is an
//   entry's: every object must be admitted (the folder's Types, the
//   container's AllowLink); then one add-to-folder or link command per
//   object, in order, each executed at once; else nothing is done and the
//   form says "Der Ordner kann die gewünschten Objekte nicht aufnehmen.";
// - onto an entry: the link roles through which the target may be linked to
//   every dragged object, in the order offered for the first; the form
//   offers them, and the chosen one links each object (PrepareDropLink).
// Errors of the commands reach the caller; commands already executed for
// earlier objects stay done. Main thread only.
#include <memory>
#include <vector>

#include "app/QorCommands.h"

namespace kalmor {

class TKernClassRTInfo;
class TKernElement;
class TKernObject;
class TLinkRolle;
class TUserEintrag;

inline constexpr const char* kFolderRefusesDrop = "Der Ordner kann die gewünschten Objekte nicht aufnehmen.";

// The most specific class of which every object is (the first object's
// class or an ancestor); nullptr for no objects.
TKernClassRTInfo* CommonClassOf(const std::vector<TKernObject*>& objects);

enum class TDropOutcome {
    None,     // no target, no objects, not entries, or no role fits
    Done,     // the objects were added or linked
    Refused,  // the folder or container does not take every object
    Roles,    // the target entry may be linked through Roles
};

struct TDropAnswer {
    TDropOutcome Outcome = TDropOutcome::None;
    std::vector<TLinkRolle*> Roles;
};

// The object a drop target stands for: the object itself, or the object
// that a reference (a link, an indirect element) holds.
TKernObject* DropTargetObject(TKernElement* target);

// Drops the objects onto the target (see above).
TDropAnswer DropObjects(TKernElement* target, const std::vector<TKernObject*>& objects);

// A link command from the target entry through the role, of the current
// session; its Target is set per dropped object before it is executed.
std::unique_ptr<TCmdMakeLink> PrepareDropLink(TUserEintrag* target, TLinkRolle* role);

}  // namespace kalmor
