#pragma once
// A listener of the update tracker whose save fails before anything is
// written: a test adds it (GetUpdateDbTracker().AddListener) to show what a
// failing save leaves behind, and removes it afterwards. It fails with
// std::runtime_error "the database is gone", or with the program's error
// (Exception) of the message it is given.
#include <stdexcept>
#include <string>
#include <utility>

#include "base/Exception.h"
#include "business/core/UpdateDbTracker.h"
#include "kerncore/KernInterfaced.h"

namespace kalmor::test {

class FailingSave : public TKernRefCountedObject, public IUpdateDbListener {
public:
    FailingSave() = default;
    explicit FailingSave(std::string message) : message_(std::move(message)) {}
    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IUpdateDbListener) return static_cast<IUpdateDbListener*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    void BeforeUpdate() override {
        if (message_.empty()) throw std::runtime_error("the database is gone");
        throw Exception(message_);
    }
    void AfterUpdate() override {}
    void ObjectCreated(TKernObject*) override {}
    void ObjectDeleted(TKernObject*) override {}
    void ObjectModified(TKernObject*) override {}

private:
    std::string message_;
};

}  // namespace kalmor::test
