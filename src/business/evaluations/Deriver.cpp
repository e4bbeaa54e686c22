/*
 * Keeps one table from names to derivers and runs the matching one for an object and member. A
 * name must be registered before Derive is called with it; both directions look it up, obtain a
 * deriver for that single call and hand the work to it.
 */
#include "business/evaluations/Deriver.h"

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

namespace {
constinit ProcessValue<TDeriverFactory> deriverFactory{"evaluations.DeriverFactory", kKeptOnReset};
}  // namespace

// Reached when a deriver brings no reverse of its own, so the value is refused loudly.
void TDeriverBase::ReverseDerive(const Variant&) { throw Exception("ReverseDerive not implemented"); }

// A null member fails the cast too, so the caller gets a list or an exception, never null.
TKernObjectList* TObjectListDeriver::GetList() const {
    auto* list = dynamic_cast<TKernObjectList*>(GetMember());
    if (!list) throw EKernInternal("TObjectListDeriver: the member is no object list");
    return list;
}

void TDeriverFactory::RegisterDeriver(const std::string& name, TDeriverClass deriverClass) {
    // Upper-casing here and in FindDeriver makes "Total" and "TOTAL" one entry; registering a name
    // again replaces the earlier deriver.
    classes_[text::UpperCase(name)] = deriverClass;
}

TDeriverClass TDeriverFactory::FindDeriver(const std::string& name) const {
    const auto it = classes_.find(text::UpperCase(name));
    return it == classes_.end() ? nullptr : it->second;
}

void TDeriverFactory::Derive(const std::string& name, TKernObject* object, TKernMember* member,
                             TKernSubscriber* subscriber, bool resubscribe) const {
    if (!object) throw Exception("TDeriverFactory: Illegal deriver request, obj=nil");
    const TDeriverClass deriverClass = FindDeriver(name);
    if (!deriverClass) throw Exception("Unregistered Deriver:" + name);
    deriverClass(object, member)->Derive(subscriber, resubscribe);
}

void TDeriverFactory::ReverseDerive(const std::string& name, TKernObject* object, const Variant& value,
                                    TKernElement* member) const {
    if (!object) throw Exception("TDeriverFactory: Illegal deriver request, obj=nil");
    auto* kernMember = dynamic_cast<TKernMember*>(member);
    if (!kernMember) throw Exception("TDeriverFactory: Illegal deriver request, member is no KernMember");
    // Unlike in Derive, an unregistered name is passed over silently.
    if (const TDeriverClass deriverClass = FindDeriver(name)) deriverClass(object, kernMember)->ReverseDerive(value);
}

TDeriverFactory& DeriverFactory() { return *deriverFactory; }

}  // namespace kalmor
