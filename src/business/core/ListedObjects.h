#pragma once
// Empties a list of objects its owner made and deletes them, the last
// first: a derived list of transient rows or sums before it is derived again.
#include <vector>

#include "kern/KernList.h"
#include "kern/KernObject.h"

namespace kalmor {

inline void DeleteListedObjects(TKernObjectList* list) {
    std::vector<TKernObject*> old;
    for (int i = 0; i < list->Count(); ++i)
        if (TKernObject* o = list->GetKernObject(i)) old.push_back(o);
    list->Clear();
    for (auto it = old.rbegin(); it != old.rend(); ++it) (*it)->Delete();
}

}  // namespace kalmor
