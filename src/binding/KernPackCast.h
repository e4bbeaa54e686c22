#pragma once
// The checked casts of the control packs: a renderer data or renderer of the
// class a pack needs, else EKern "<class>: Invalid class typecast to <T>".
#include "base/Exception.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

template <class T, class From>
T& KernPackCast(From* object) {
    auto* cast = dynamic_cast<T*>(object);
    if (!cast)
        throw EKern(Format("%s: Invalid class typecast to %s",
                           {object ? object->ClassName() : std::string("nil"), std::string(T::StaticClass()->Name)}));
    return *cast;
}

}  // namespace kalmor
