#pragma once
// A business object handed out as an interface, the way object-valued
// custom fields give their value to callers that take interfaces (scripts,
// automation clients). The automation layer's own object adapters answer
// the same interface id; until it is there, an object's interface is this
// plain reference to the object.
//
// Object-valued custom fields hand out the object as an interface
// (business/common/ObjectInterface.h: ObjectAsInterface, AdaptedObject, interface id of the
// automation's object adapters) until the automation layer gives objects their own adapters.
#include "base/Interface.h"

namespace kalmor {

class TKernObject;

inline const InterfaceId IID_IXonObjectAdapter = "{7AEE60E8-FBDD-11D2-81D4-0060081DF6C8}";

class IXonObjectAdapter : public virtual IInterface {
public:
    // The business object behind the interface (loaded when needed), or
    // nullptr when it no longer exists.
    virtual TKernObject* GetAdaptedObject() = 0;
};

// The object as an interface; an empty interface for nullptr.
InterfacePtr<IInterface> ObjectAsInterface(TKernObject* object);
// The business object behind an interface; nullptr when the interface is
// empty or does not stand for a business object.
TKernObject* AdaptedObject(IInterface* unknown);

}  // namespace kalmor
