#pragma once
// Virtual constructors of the classes that the run-time model instantiates
// by class reference: object classes, member classes, typed elements and
// object-id classes. A class registers its factory (its class token and the
// constructors it offers) once; the registrations are facts of the program,
// like the classes themselves, and are not reset between tests.
//
// Class factories (kern/KernClassFactory.h): a class that the run-time model instantiates by class
// reference registers a TKernClassFactory (its token and the constructors it offers: NewObject
// (class info, system), NewMember (owner, member info), NewElement (owner), NewId (system, id
// table)). Object and member classes also offer their size, their alignment and a constructor
// in place (PlaceObject, PlaceMember), with which an object is made in one heap block together
// with its members. The framework's own classes are found by their token names ("TKernObject",
// "TKernSingleLink", "TKernMultiLink", "TKernObjectReference", "TKernObjectList",
// "TKernMemberList"). Registrations are facts of the program and survive resets. Objects are
// always created with their class information (NewObject), so finding a class info by class
// (TKernClassRTInfoList::FindByClass) is needed only where business code names a class; it answers
// the model class the class was registered for.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kerncore/KernClass.h"

namespace kalmor {

class TKernClassRTInfo;
class TKernDirectElement;
class TKernDirectElementIdList;
class TKernElement;
class TKernMember;
class TKernMemberRTInfo;
class TKernObject;
class TKernObjectId;
class TKernSystem;

struct TKernClassFactory {
    TClass Class = nullptr;
    // A new object of the class for the class information, owned by the
    // system (the object carries its class information from creation).
    TKernObject* (*NewObject)(TKernClassRTInfo* classInfo, TKernSystem* system) = nullptr;
    // A new member of the class for the member information in its object.
    TKernMember* (*NewMember)(TKernElement* owningElement, TKernMemberRTInfo* memberInfo) = nullptr;
    // A new element of the class with its owning element (attribute and list
    // classes).
    TKernDirectElement* (*NewElement)(TKernElement* owningElement) = nullptr;
    // The id of a new object, entered into the system's id table.
    TKernObjectId* (*NewId)(TKernSystem* system, TKernDirectElementIdList& idTable) = nullptr;
    // NewObject and NewMember constructing at the given place, which holds
    // Size bytes aligned to Align (object and member classes).
    TKernObject* (*PlaceObject)(void* at, TKernClassRTInfo* classInfo, TKernSystem* system) = nullptr;
    TKernMember* (*PlaceMember)(void* at, TKernElement* owningElement, TKernMemberRTInfo* memberInfo) = nullptr;
    size_t Size = 0;
    size_t Align = 0;
};

// Registers (or replaces) the factory of factory.Class.
void RegisterKernClassFactory(const TKernClassFactory& factory);
// Removes the factory of the class (tests that stand in for a class).
void UnregisterKernClassFactory(TClass cls);
// The factory of exactly that class, or nullptr.
const TKernClassFactory* FindKernClassFactory(TClass cls);
// Counts the registrations and removals, so that what was learnt from the
// factories can tell that it is out of date.
uint64_t KernClassFactoryGeneration();
// The registered class of that name (the class token's name), or nullptr.
TClass FindKernClassByName(std::string_view name);

}  // namespace kalmor
