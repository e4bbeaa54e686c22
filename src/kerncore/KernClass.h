#pragma once
// The root of the object framework's classes and their class references.
//
// A class reference (TClass) is a static token per class: its name (used in
// messages, which begin with the class name) and its parent. Every class that
// can appear in a message or be looked up by class declares its token with
// KERN_CLASS(ThisClass, ParentClass) inside its body.
//
// TObject (kerncore/KernClass.h) is the root of the framework's classes. Every class declares
// its class token with KERN_CLASS(ThisClass, ParentClass); ClassType() gives the token (TClass),
// ClassName() its name for messages, InheritsFrom walks the parents. A token is made at its
// first use by an out-of-line routine, so asking for it costs only the check that it is made;
// value type informations carry a flag (KernFlagValueTypeInfo), so TKernValueTypeInfo::Of is a
// bit test. Class references (keys of class indexes, the class of a factory) are these tokens.
//
// Class tokens carry their depth, so InheritsFrom looks at the one ancestor that can match.
#include <string>

namespace kalmor {

struct TClassInfo {
    const char* Name;
    const TClassInfo* Parent;
    // The number of ancestors (TObject has none); -1 when not known, for a
    // token made by hand.
    int Depth = -1;
    // True when this class is `other` or derives from it.
    bool InheritsFrom(const TClassInfo* other) const;
};
using TClass = const TClassInfo*;

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static TClass StaticClass();
    virtual TClass ClassType() const { return StaticClass(); }
    std::string ClassName() const { return ClassType()->Name; }
    bool InheritsFrom(TClass c) const { return ClassType()->InheritsFrom(c); }
};

// The token of a class named name whose parent's token parentClass gives (its
// depth follows from the parent's). Out of line, so that the token a class
// asks for at every type test costs only the check that it is made.
TClassInfo KernClassToken(const char* name, TClass (*parentClass)());

}  // namespace kalmor

// Declares the class token of ThisClass (derived from ParentClass) and
// overrides ClassType. Place it at the start of the class body; it leaves the
// access at public.
#define KERN_CLASS(ThisClass, ParentClass)                                       \
public:                                                                          \
    static ::kalmor::TClass StaticClass() {                                      \
        static const ::kalmor::TClassInfo info =                                 \
            ::kalmor::KernClassToken(#ThisClass, &ParentClass::StaticClass);     \
        return &info;                                                            \
    }                                                                            \
    ::kalmor::TClass ClassType() const override { return StaticClass(); }
