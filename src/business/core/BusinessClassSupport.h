#pragma once
// What the generated business classes use: members by index checked against
// their class, the objects of single ends checked against their target
// class, and the wiring of members derived in code.
//
// Per class: <Code>Member() gives the member at its fixed index, checked against its member class
// (EInvalidCast otherwise); single ends have <Code>Object() (checked against the target class) and
// Set<Code>Object(). Each member derived in code (derived attributes and navigable ends of derived
// associations) has a virtual
// Derive<Code>(member, subscribe) and an owned subscriber field <Code>Subscriber_, made at the
// member's first derivation; InitializeDerivedMembers wires the derive methods in member order,
// then lets derived lists allow duplicates; FinalizeDerivedMembers frees the subscribers. Model
// operations are declared by dispatch (0 plain, 1 and 4 virtual, 2 override); class operations are
// static, and one that subclasses may override is reached for a class token through
// <Operation>Of(cls, ...) of the class that introduces it (the nearest class of the token's chain
// that defines it; EInvalidCast for a token outside that class). Signatures are translated from
// the model's notation.
#include <memory>
#include <string>

#include "kern/KernElement.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "platform/RuntimeErrors.h"

namespace kalmor {

// Subscribes the subscriber to the element where there are both.
inline void Subscribe(TKernDirectElement* element, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (element && subscriber) element->DefaultSubscribe(subscriber, requestedEvent);
}

// Start level of the generated code's registration (after every member type
// and mapper it may name).
inline constexpr int KernStartGeneratedCode = 1000;

// The member at a member index, of class T; nullptr for a member the object
// does not hold. A member of another class raises EInvalidCast: generated
// code and model text disagree.
template <class T>
T* BusinessMember(const TKernObject* object, int index) {
    TKernMember* member = object->GetKernMembers(index);
    if (member && !member->InheritsFrom(T::StaticClass())) throw EInvalidCast();
    return static_cast<T*>(member);
}

// The object a single end holds (loaded when needed), of class T; nullptr
// when the end is empty. An object of another class raises EInvalidCast.
template <class T>
T* BusinessObject(TKernObjectReference* end) {
    TKernObject* object = end ? end->GetKernObject() : nullptr;
    if (object && !object->InheritsFrom(T::StaticClass())) throw EInvalidCast();
    return static_cast<T*>(object);
}

// The derivation of a member derived in code: the derive method of the
// member's object, with the object's derivation subscriber of the member,
// which is created on the first derivation and kept in the field.
template <class C, void (C::*Derive)(TKernElement*, bool), std::unique_ptr<TKernDerivedElementSubscriber> C::*Subscriber>
void BusinessDeriveMember(TKernMember* member, bool subscribe) {
    C* object = static_cast<C*>(static_cast<TKernObject*>(member->GetOwningElement()));
    std::unique_ptr<TKernDerivedElementSubscriber>& subscriber = object->*Subscriber;
    if (!subscriber) subscriber.reset(object->CreateDerivedElementSubscriber(member));
    (object->*Derive)(member, subscribe);
}

// Wires the member at the index to its derive method: the member info of
// the object's class keeps the derivation for all its objects, so that an
// object costs nothing more for its derived members until they are read.
template <class C, void (C::*Derive)(TKernElement*, bool), std::unique_ptr<TKernDerivedElementSubscriber> C::*Subscriber>
void BusinessWireDerived(C* object, int index) {
    TKernMemberRTInfo* info = object->GetKernMembers(index)->GetKernMemberRTInfo();
    info->SetDeriveHandler(&BusinessDeriveMember<C, Derive, Subscriber>);
}

// A derived list that may hold one object several times.
inline void BusinessAllowDuplicates(TKernObject* object, int index) {
    BusinessMember<TKernList>(object, index)->SetDuplicateMode(TKernList::dmAllow);
}

// The body of an operation whose hand-written code does not exist yet.
[[noreturn]] inline void BusinessNotImplemented(const char* operation) {
    throw EKernFeatureNotImplementedYet(std::string(operation) + ": not implemented");
}

}  // namespace kalmor
