#pragma once
// What a report's root holds: a container whose entry class is a given
// class or derives from it (a container of projects, of invoices, of
// employees). A container of another entry class, a container that names no
// entry class and every other object hold none. And the project type a
// report over projects may be asked for.
#include <string>

#include "kerncore/KernClass.h"

namespace kalmor {

class TContainer;
class TKernObject;
class TProjekt;

// The root as a container of entries of `entries` (or of a class derived from
// it), else nullptr.
TContainer* ContainerOfClass(TKernObject* root, TClass entries);
// Whether the project is of the project type given as the text of its object
// id; every project is when none is given, none without a type when one is.
bool IsOfProjectType(TProjekt* project, const std::string& projectType);

}  // namespace kalmor
