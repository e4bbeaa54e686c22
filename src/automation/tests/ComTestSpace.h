#pragma once
// The logged-in business space of the business tests with the automation
// layer started on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "automation/rpc/KernComAdapterFactory.h"
#include "automation/rpc/XonObjectAdapter.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/tests/LoggedInSpace.h"

namespace kalmor::test {

class ComTestSpace : public LoggedInSpace {
protected:
    void SetUp() override {
        LoggedInSpace::SetUp();
        StartComAdapters();
    }

    // Rights: every right on everything except the named member's read (and
    // the delete right when mayDelete is false).
    void DenyRead(const std::string& member, bool mayDelete = true) {
        SetAnsweredRights([member, mayDelete](TProjektbearbeiter*, int kind, TClass, TKernObject*,
                                              const std::string& name, bool) {
            if (kind == 1 && !name.empty() && text::SameText(name, member)) return false;
            if (kind == 4) return mayDelete;
            return true;
        });
    }

    TNotiz* NewNotiz(const std::string& bezeichnung) {
        auto* notiz = space_->New<TNotiz>("Notiz");
        notiz->BezeichnungMember()->SetAsString(bezeichnung);
        return notiz;
    }

    // The object's adapter as the automation object behind it.
    static TKernAutoInterfacedObject* AutoObject(const InterfacePtr<IInterface>& intf) {
        return dynamic_cast<TKernAutoInterfacedObject*>(intf.get());
    }
    static InterfacePtr<IInterface> AdapterOf(TKernObject* object) { return DefaultInterfaceOf(object); }

};

// A call by name: (result, hresult); the error description in *message.
struct CallResult {
    HRESULT Hr = S_OK;
    OleVariant Value;
    std::string Message;
    // The by-reference parameters after the call.
    std::vector<std::pair<std::string, OleVariant>> ByRef;
};
inline CallResult Call(IInterface* intf, const std::string& member, uint16_t flags, std::vector<OleVariant> args) {
    auto* object = dynamic_cast<TKernAutoInterfacedObject*>(intf);
    CallResult r;
    std::vector<int32_t> ids;
    r.Hr = object->GetIDsOfNames({member}, ids);
    if (r.Hr != S_OK) return r;
    TDispParams params;
    params.Args = std::move(args);
    TakeErrorInfo();
    r.Hr = object->Invoke(ids[0], flags, params, &r.Value, nullptr);
    if (auto info = TakeErrorInfo()) r.Message = info->Description;
    r.ByRef = params.ByRef;
    return r;
}
inline CallResult Get(IInterface* intf, const std::string& member, std::vector<OleVariant> args = {}) {
    return Call(intf, member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args));
}

}  // namespace kalmor::test
