#pragma once
// Derived members computed by derivers registered by name. The derivation of
// such a member names its deriver; the registry makes a deriver for the
// object and member, lets it derive (or write a typed value back through its
// reverse derivation) and frees it, also when it fails. Names are found in
// any case; registering a name again (in any case) replaces its class.
// Registrations are facts of the program: made once when the units that
// define derivers start, never undone.
//
// Errors (plain): "TDeriverFactory: Illegal deriver request, obj=nil"
// without an object, "Unregistered Deriver:" and the name for an unknown name
// (Derive only: ReverseDerive of an unknown name does nothing), "TDeriverFactory:
// Illegal deriver request, member is no KernMember" when the reverse
// derivation is given no member, "ReverseDerive not implemented" from a
// deriver without one.
#include <map>
#include <memory>
#include <string>

#include "base/Variant.h"

namespace kalmor {

class TKernElement;
class TKernMember;
class TKernObject;
class TKernObjectList;
class TKernSubscriber;

class TDeriverBase {
public:
    TDeriverBase(TKernObject* object, TKernMember* member) : object_(object), member_(member) {}
    virtual ~TDeriverBase() = default;
    TDeriverBase(const TDeriverBase&) = delete;
    TDeriverBase& operator=(const TDeriverBase&) = delete;

    virtual void Derive(TKernSubscriber* subscriber, bool resubscribe) = 0;
    virtual void ReverseDerive(const Variant& value);

    TKernObject* GetObject() const { return object_; }
    TKernMember* GetMember() const { return member_; }

private:
    TKernObject* object_;
    TKernMember* member_;
};

// A deriver of an object list member.
class TObjectListDeriver : public TDeriverBase {
public:
    using TDeriverBase::TDeriverBase;
    // The member as an object list; an assertion error when it is none.
    TKernObjectList* GetList() const;
};

// A deriver class: makes a deriver of its class for an object and member.
using TDeriverClass = std::unique_ptr<TDeriverBase> (*)(TKernObject* object, TKernMember* member);
template <class T>
TDeriverClass DeriverClassOf() {
    return [](TKernObject* object, TKernMember* member) -> std::unique_ptr<TDeriverBase> {
        return std::make_unique<T>(object, member);
    };
}

class TDeriverFactory {
public:
    void RegisterDeriver(const std::string& name, TDeriverClass deriverClass);
    // nullptr when the name is not registered.
    TDeriverClass FindDeriver(const std::string& name) const;
    void Derive(const std::string& name, TKernObject* object, TKernMember* member, TKernSubscriber* subscriber,
                bool resubscribe) const;
    void ReverseDerive(const std::string& name, TKernObject* object, const Variant& value, TKernElement* member) const;

private:
    std::map<std::string, TDeriverClass> classes_;  // by upper-cased name
};

// The registry of the program, made on first use.
TDeriverFactory& DeriverFactory();

}  // namespace kalmor
