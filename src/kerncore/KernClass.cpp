/*
 * Answers class ancestry tests over static tokens linked to their parents, each made after its
 * parent's token.
 */
#include "kerncore/KernClass.h"

namespace kalmor {

bool TClassInfo::InheritsFrom(const TClassInfo* other) const {
    if (other == nullptr) return false;
    if (Depth >= 0 && other->Depth >= 0) {
        // only the ancestor at the other's depth can be it
        if (other->Depth > Depth) return false;
        const TClassInfo* c = this;
        // A class at depth 3 tested against one at depth 1 climbs two parents, then compares once.
        for (int d = Depth; d > other->Depth; --d) c = c->Parent;
        return c == other;
    }
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (c == other) return true;
    return false;
}

TClassInfo KernClassToken(const char* name, TClass (*parentClass)()) {
    const TClass parent = parentClass();
    // An unknown depth passes on to descendants, which sends InheritsFrom to the full walk.
    return {name, parent, parent->Depth < 0 ? -1 : parent->Depth + 1};
}

TClass TObject::StaticClass() {
    static const TClassInfo info{"TObject", nullptr, 0};
    return &info;
}

}  // namespace kalmor
