#pragma once
// Takes back what one unit of work changed in an object space that lives on
// (a server's): made when the unit starts, Undo when it failed.
//
// At the start it keeps the state and the stored values (attributes and
// single links) of every object that is dirty then. Undo
// - removes the objects made since: their links go, they leave their class
//   lists and their ids are unloaded;
// - gives the objects that were dirty at the start their state and stored
//   values back, an object deleted since included (it returns to its class
//   lists);
// - unloads the stored objects that were clean at the start and were changed
//   or deleted since, so that their next use reads them from the database; a
//   deleted one keeps its place in its class lists, and the loaded lists of
//   clean objects that can hold objects of their classes are read again.
// Objects that the keep test names are left as they are.
#include <functional>
#include <memory>
#include <vector>

#include "kern/KernBusinessElement.h"

namespace kalmor {

class TKernSystem;
class TKernObject;
class TKernObjectId;

class TKernChangeUndo {
public:
    explicit TKernChangeUndo(TKernSystem* system);
    ~TKernChangeUndo();
    TKernChangeUndo(const TKernChangeUndo&) = delete;
    TKernChangeUndo& operator=(const TKernChangeUndo&) = delete;

    // Once; keep: objects to leave alone (may be empty).
    void Undo(const std::function<bool(TKernObject*)>& keep);

private:
    struct TMemberValue {
        int index = 0;
        std::unique_ptr<TKernBusinessElement> attribute;  // a copy; nullptr for a link
        bool isNull = false;
        TKernObjectId* partner = nullptr;
    };
    struct TObjectState {
        TKernObject* object = nullptr;
        TKernObjectId* id = nullptr;
        TKernPersistenceState state = bpsOld;
        std::vector<TMemberValue> values;
    };
    void Restore(TObjectState& before);

    TKernSystem* system_;
    std::vector<TObjectState> dirty_;
    bool done_ = false;
};

}  // namespace kalmor
