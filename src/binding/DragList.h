#pragma once
// The objects of a drag between object-aware controls that is in progress.
// The renderer where the drag starts fills the list and the one where it
// ends empties it; the widget layer only carries the drag and asks whether
// objects are being dragged. The list belongs to no object and no system
// and holds the objects by their ids, so that it may hold objects of any
// object space and owns none of them.
#include <memory>

namespace kalmor {

class TKernObject;
class TKernObjectList;

class TDragList {
public:
    TDragList();
    ~TDragList();
    TDragList(const TDragList&) = delete;
    TDragList& operator=(const TDragList&) = delete;

    bool IsEmpty();
    int Count();
    TKernObject* Object(int index);
    void Add(TKernObject* object);
    void Clear();
    // The list itself, for the operations of object lists (conformance of
    // the dragged objects to a link's class, say).
    TKernObjectList& Objects() { return *objects_; }

private:
    std::unique_ptr<TKernObjectList> objects_;
};

}  // namespace kalmor
