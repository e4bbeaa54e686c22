#pragma once
// Whether an entry stands in a login's list of newly created objects (the
// entries the session validates at the next save). The list keeps an index
// of its ids once it holds more than a few, so the answer costs the same for
// a long list, where looking for the entry's position would walk it.
namespace kalmor {

class TKernObject;
class TProjektbearbeiter;

bool InNewlyCreatedObjects(TProjektbearbeiter* login, TKernObject* entry);

}  // namespace kalmor
