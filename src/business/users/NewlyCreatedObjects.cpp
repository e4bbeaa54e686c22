#include "business/users/NewlyCreatedObjects.h"

#include "business/BusinessClasses.h"
#include "kern/KernMultiLink.h"

namespace kalmor {

bool InNewlyCreatedObjects(TProjektbearbeiter* login, TKernObject* entry) {
    // The association has no link objects: the list holds the entries' own
    // ids. Brought up to date first: what a fetch brings counts.
    TKernMultiLink* created = login->newlyCreatedObjectsMember();
    created->Count();
    return created->InternalCountOfId(entry->GetId()) > 0;
}

}  // namespace kalmor
