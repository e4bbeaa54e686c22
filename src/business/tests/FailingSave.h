#pragma once
// A listener of the update tracker whose save fails before anything is
// written: a test adds it (GetUpdateDbTracker().AddListener) to show what a
// failing save leaves behind, and removes it afterwards.
#include <stdexcept>

#include "business/core/UpdateDbTracker.h"
#include "kerncore/KernInterfaced.h"

namespace kalmor::test {

class FailingSave : public TKernRefCountedObject, public IUpdateDbListener {
public:
    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IUpdateDbListener) return static_cast<IUpdateDbListener*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    void BeforeUpdate() override { throw std::runtime_error("the database is gone"); }
    void AfterUpdate() override {}
    void ObjectCreated(TKernObject*) override {}
    void ObjectDeleted(TKernObject*) override {}
    void ObjectModified(TKernObject*) override {}
};

}  // namespace kalmor::test
